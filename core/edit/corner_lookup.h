// The faces with a corner in a box, kept current across a run of local edits, for the loops
// that rebuild one region after another (the coplanar merges, remove-lines) without bringing
// the mesh's spatial index up to date after every edit. Costs: a build of one pass over the
// vertices and faces; a ring change its length times the tree's depth; a query the corners it
// finds plus the tree nodes round them, after a refresh of the blocks written since the last.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/stamped_array.h"
#include "core/spatial/bvh.h"

namespace zelkor {

class Mesh;

// Every record below the old count in a block stamped since the epoch, and every record
// appended after it, in id order.
template <class T, class Visit>
void for_each_record_changed_since(const StampedArray<T>& array, std::uint32_t epoch,
                                   std::uint64_t old_count, Visit visit) {
    const std::uint64_t size = array.size();
    // No block of an array written before the epoch carries a stamp from it.
    if (array.array_stamp() >= epoch) {
        const auto& stamps = array.block_stamps();
        const std::uint32_t* stamp = stamps.data();
        const std::uint64_t blocks =
            std::min<std::uint64_t>(stamps.size(), block_count_for(old_count));
        // The dirty blocks first, in a plain loop over the stamps: the visits may write
        // anywhere, which would keep the compiler from keeping the scan tight.
        std::vector<std::uint64_t> dirty;
        constexpr std::uint64_t kRun = 64;
        std::uint64_t k = 0;
        for (; k + kRun <= blocks; k += kRun) {
            // A branch-free test of a whole run, which the compiler turns into vector compares.
            std::uint32_t hit = 0;
            for (std::uint64_t j = 0; j < kRun; ++j) hit |= stamp[k + j] >= epoch ? 1u : 0u;
            if (hit == 0) continue;
            for (std::uint64_t j = 0; j < kRun; ++j) {
                if (stamp[k + j] >= epoch) dirty.push_back(k + j);
            }
        }
        for (; k < blocks; ++k) {
            if (stamp[k] >= epoch) dirty.push_back(k);
        }
        for (const std::uint64_t k : dirty) {
            const std::uint64_t end = std::min({(k + 1) * kBlockSize, old_count, size});
            for (std::uint64_t i = k * kBlockSize; i < end; ++i) visit(i);
        }
    }
    for (std::uint64_t i = old_count; i < size; ++i) visit(i);
}

// A box tree over the vertex positions (fixed while no vertex moves; vertices added later wait
// in a list until it is rebuilt), a count per tree node of the vertices in it that some face
// uses, so a walk skips what no face reaches, and the faces using each vertex. The caller
// tells it which faces use which vertices.
class CornerLookup {
  public:
    // The tree over the mesh's vertices as they are now; the uses stay.
    void rebuild(const Mesh& mesh);
    // Vertices the mesh added since the tree was built, and vertices it moved (which rebuild
    // the tree); `changed` lists ids below the mesh's vertex count.
    void vertices_changed(const Mesh& mesh, const std::vector<std::uint32_t>& changed);
    void add(std::uint32_t face, const std::vector<std::uint32_t>& distinct_ring);
    void remove(std::uint32_t face, const std::vector<std::uint32_t>& distinct_ring);
    // Appends the faces using a vertex inside the box (inclusive), with repeats.
    void query(const Aabb& box, std::vector<std::uint32_t>& out) const;
    // Appends the faces using the vertex.
    void faces_at(std::uint32_t vertex, std::vector<std::uint32_t>& out) const {
        if (vertex < users_.size())
            out.insert(out.end(), users_[vertex].begin(), users_[vertex].end());
    }

  private:
    void count_up(std::uint32_t v, std::int64_t step);

    Bvh tree_;
    std::uint64_t tree_vertices_ = 0;
    std::vector<std::uint32_t> item_vertex_;  // tree item -> vertex
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> leaf_of_;
    std::vector<std::uint64_t> live_;
    std::vector<Vec3> positions_;
    std::vector<std::uint32_t> extra_;  // ascending, past the tree
    std::vector<std::vector<std::uint32_t>> users_;
};

// A CornerLookup over every alive face of one mesh that brings itself up to date before each
// query: watchers on the vertex, face and half-edge arrays name the blocks written since the
// last query (when nothing was written, nothing is read), so a refresh costs what changed,
// not the mesh. Each answer is that of the mesh as it is at the query. The mesh must outlive
// it; edit journals begun on the mesh while it lives end before it does.
class LiveFaceCorners {
  public:
    explicit LiveFaceCorners(Mesh& mesh);
    ~LiveFaceCorners();
    LiveFaceCorners(const LiveFaceCorners&) = delete;
    LiveFaceCorners& operator=(const LiveFaceCorners&) = delete;
    // Appends every alive face with a ring vertex inside the box (inclusive), with repeats.
    void query(const Aabb& box, std::vector<std::uint32_t>& out);
    // Appends every alive face whose ring holds the vertex.
    void faces_at(std::uint32_t vertex, std::vector<std::uint32_t>& out);

  private:
    struct Watch;
    void refresh();
    void refresh_face(std::uint32_t face);

    std::vector<std::uint32_t> ring_;     // scratch
    std::vector<std::uint32_t> changed_;  // scratch
    std::vector<std::uint32_t> moved_;    // scratch

    Mesh& mesh_;
    std::unique_ptr<Watch> watch_;
    CornerLookup corners_;
    std::vector<std::vector<std::uint32_t>> distinct_;  // per face: its sorted ring, alive ones
    std::uint64_t vertex_count_ = 0;
    std::uint64_t face_count_ = 0;
    std::uint64_t half_edge_count_ = 0;
};

}  // namespace zelkor
