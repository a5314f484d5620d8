// How Mesh::weld_vertices looks for the vertex each one joins: serially, through a grid of
// the survivors settled so far, or in parallel, through cells of every vertex built up front
// and queried by every thread at once. Both give the same result. The serial search does
// about a third of the work, so the parallel one is chosen only for millions of vertices
// with several threads free; tests hold the choice to reach each search on small meshes.
#pragma once

namespace zelkor {

enum class WeldSearch {
    by_size,   // the serial search unless the mesh is large and threads are free
    serial,    // always the serial search
    parallel,  // always the parallel search (any size, any thread count)
};

// Holds every weld of the process to SEARCH while it lives; the previous choice comes back
// when it ends. Not meant for use while welds run on other threads.
class WeldSearchOverride {
  public:
    explicit WeldSearchOverride(WeldSearch search);
    ~WeldSearchOverride();
    WeldSearchOverride(const WeldSearchOverride&) = delete;
    WeldSearchOverride& operator=(const WeldSearchOverride&) = delete;

  private:
    WeldSearch previous_;
};

}  // namespace zelkor
