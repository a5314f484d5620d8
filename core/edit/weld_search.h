// How Mesh::weld_vertices looks for the vertex each one joins: serially, through a grid of
// the survivors settled so far, or in parallel, through cells of every vertex built up front
// and queried by every thread at once, after setting aside (or not) the vertices with no
// other vertex within reach, which no weld changes, and after joining (or not) the exact
// copies of each position, which join what their lowest copy joins. Every way gives the same result. The
// serial search does about a third of the work, so the parallel one is chosen only for
// millions of vertices with several threads free; tests hold the choice to reach each
// search on small meshes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/memory.h"

namespace zelkor {

class Mesh;

enum class WeldSearch {
    by_size,   // sieved from 65,536 vertices with two corners or more a vertex; then
               // the serial search unless the vertices left are millions and threads are free
    serial,    // always the serial search of every vertex
    parallel,  // always the parallel search of every vertex (any size, any thread count)
    sieved,    // always set aside the vertices with nothing within reach (in parallel),
               // then search the rest serially (any size, any thread count)
    copies_first,  // always join the exact copies of a position first (in parallel), then
                   // search the distinct positions serially or in parallel by size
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

// What MESH.weld_vertices(TOLERANCE) would do to the vertices, changing nothing: for a
// builder that welds before its faces exist and then builds them on the survivors.
struct WeldPlan {
    platform::HugeArray<std::uint32_t> target;  // per vertex: the one it joins, else itself
    std::uint64_t joins = 0;                    // vertices that join another
};
// HALF_EDGES is the number of half-edge records the mesh will hold when it welds; it picks
// the search as the weld would (never the result).
WeldPlan plan_weld(const Mesh& mesh, float tolerance, std::uint64_t half_edges);

// True when no two usable vertices of MESH lie within the reach of TOLERANCE of each other,
// so that MESH.weld_vertices(TOLERANCE) would join none and a plan would send every vertex to
// itself; false when two do, or when the vertices crowd too many of them into shared cells
// for a quick answer (the weld's own search then decides). Worth asking where a file shares
// its corners, so that nearly every vertex stands apart: a dense grid counted in order
// instead of the search's hashed cells.
bool weld_joins_nothing(const Mesh& mesh, float tolerance);

// The weld's change to the vertex records: every vertex PLAN sends to another is cleared
// (through the array's write access, as the weld writes it). Faces are left alone.
void retire_joined_vertices(Mesh& mesh, const WeldPlan& plan);

}  // namespace zelkor
