// Two background bodies of idle-time preparation and what they leave for the window: the
// spare mesh (an empty mesh with room reserved for a large edit, its pages touched, and the
// block sizes that edit will ask for warmed) and the cache warming of a snapshot of a large
// mesh (its position sets, edge pairs, face rings and spatial index, shared into one handle
// record). Both run on joinable workers of the shell's registry at the lowest priority,
// pass safe points where the window's closing (and, for warming, a write to the live mesh)
// stops them, publish under a mutex before they post 0x8C15 or 0x8C14, and leave nothing
// running once the registry is joined. The spare mesh costs its reserve (about 100 bytes
// per vertex) and at most 96 MiB of page touches; warming is linear in the mesh.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"
#include "core/mesh/snapshot.h"

namespace zelkor {

// The calling thread's CPU time (user and system) in milliseconds; 0 when it cannot be read.
double thread_cpu_ms();

inline constexpr std::uint64_t kSparePrefaultBudget = 96ull << 20;
inline constexpr std::uint64_t kSparePrewarmBudget = 64ull << 20;
// The block sizes a large edit of V vertices and F faces asks for, in order (12V, 8V, 28F,
// 4V six times, 16F, 3V twice, 2V, 8F, 4F three times), keeping each whose addition leaves
// the running total at most 64 MiB.
std::vector<std::uint64_t> spare_prewarm_sizes(std::uint64_t vertices, std::uint64_t faces);

// The body's controls: the window is closing (a safe point then stops the body) and the
// post of its message.
struct WorkerControls {
    std::function<bool()> shutting_down;
    std::function<void()> post;
};

struct SpareMeshRequest {
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    bool warm = false;
};
// The spare mesh the window adopts; written by the worker before its message.
struct SpareMeshSlot {
    std::mutex mutex;
    std::unique_ptr<Mesh> mesh;
    double cpu_ms = 0.0;
    std::uint64_t runs_published = 0;
};
SpareMeshSlot& spare_mesh_slot();

// Builds the spare mesh and publishes it (replacing the previous one), then posts. A stop
// while reserving or touching pages publishes nothing; a stop while warming publishes.
void prepare_spare_mesh(const SpareMeshRequest& request, SpareMeshSlot& slot,
                        const WorkerControls& controls);

// One warming run, set by its starter before the worker starts.
struct AnalysisRun {
    std::unique_ptr<MeshSnapshot> snapshot;
    bool index_only = false;
    bool may_hold = true;
    bool keep_mesh = false;
    std::mutex mutex;  // guards the results below
    bool cancelled = false;
    double cpu_ms = 0.0;
    MeshCacheSet handles;  // the snapshot mesh's caches (Mesh::shared_caches)
};

// Completes the snapshot and, unless it was sealed, warms its mesh's caches
// (Mesh::prepare_caches at 1e-5) and shares them into the run's handles; a stop leaves the
// cancelled flag and empty handles. The snapshot's mesh is kept only when asked, not sealed and not
// cancelled; else freed. Always posts.
void warm_snapshot_caches(AnalysisRun& run, const WorkerControls& controls);

}  // namespace zelkor
