// Memoised results over a selection of element ids: the chrome and the viewport ask the same
// question about the same selection on every paint, so each answer is kept in one of two
// slots (short lists below 4096 ids, long lists) until the mesh or the list changes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

// Lists of this many ids or more use the long-list slot.
inline constexpr std::size_t kLongSelection = 4096;

template <class Result>
class SelectionResultCache {
  public:
    // The result for MESH and IDS: the kept one when its slot answers (same mesh and
    // revision, no element array written since it was kept, the same list), else COMPUTE().
    template <class Compute>
    const Result& get(const Mesh& mesh, const std::vector<std::uint32_t>& ids, Compute&& compute) {
        Slot& s = slots_[ids.size() >= kLongSelection ? 1 : 0];
        if (s.filled && s.mesh == &mesh && s.serial == mesh.serial() && s.revision == mesh.revision() &&
            s.stamp > mesh.vertices().array_stamp() && s.stamp > mesh.half_edges().array_stamp() &&
            s.stamp > mesh.edges().array_stamp() && s.stamp > mesh.faces().array_stamp() && s.ids == ids)
            return s.result;
        ++computations_;
        s.result = compute();
        s.filled = true;
        s.mesh = &mesh;
        s.serial = mesh.serial();
        s.revision = mesh.revision();
        s.ids = ids;
        // Writes after this carry a stamp of at least this value, so the test above sees them.
        s.stamp = open_block_epoch();
        return s.result;
    }
    // How many times a result was computed (statistics).
    std::uint64_t computations() const { return computations_; }

  private:
    struct Slot {
        bool filled = false;
        const Mesh* mesh = nullptr;
        std::uint64_t serial = 0, revision = 0;
        std::uint32_t stamp = 0;
        std::vector<std::uint32_t> ids;
        Result result{};
    };
    Slot slots_[2];
    std::uint64_t computations_ = 0;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using SharedIds = std::shared_ptr<const std::vector<std::uint32_t>>;

// The unique-edge mask of an edge selection and the number of distinct edges, memoised
// under the same key.
struct EdgeMaskCache {
    SelectionResultCache<SharedBytes> masks;
    SelectionResultCache<std::uint64_t> counts;
};

// One byte per listed edge, set for one edge of each distinct endpoint pair.
SharedBytes cached_unique_edge_mask(EdgeMaskCache& cache, Mesh& mesh, const std::vector<std::uint32_t>& edges);
// The number of distinct edges of the list (the set bytes of the mask).
std::uint64_t cached_selection_flag_count(EdgeMaskCache& cache, Mesh& mesh, const std::vector<std::uint32_t>& edges);
// The edges of the listed faces, sorted and unique; SKIP_SEAMS leaves seam edges out.
// Callers keep one cache per mode.
SharedIds cached_selection_elements(SelectionResultCache<SharedIds>& cache, const Mesh& mesh,
                                    const std::vector<std::uint32_t>& faces, bool skip_seams);
// A copy of the edges of the listed faces (seams kept), memoised in the window's first cache
// when SECOND is clear and its second when it is set, so that two callers asking about
// different selections do not evict each other. UI thread only.
std::vector<std::uint32_t> cached_selection_elements_copy(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                                          bool second);

}  // namespace zelkor
