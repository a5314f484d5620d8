#include "app/shell/idle_workers.h"

#include <time.h>

#ifdef ZELKOR_REPLACED_ALLOCATOR
#include "core/alloc/big_block.h"
#endif
#include "core/foundation/background.h"

namespace zelkor {

namespace {

// Registers the calling thread as a background worker with CONTROLS' stop test (and, for
// warming, the snapshot's seal) for the life of the scope, on every way out.
class WorkerScope {
  public:
    WorkerScope(bool may_hold, const WorkerControls& controls, const MeshSnapshot* snapshot)
        : controls_(controls), snapshot_(snapshot) {
        background::enter_worker(may_hold, &WorkerScope::stop, this);
    }
    ~WorkerScope() { background::leave_worker(); }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

  private:
    static bool stop(void* self) {
        auto* s = static_cast<WorkerScope*>(self);
        if (s->snapshot_ && s->snapshot_->was_sealed()) return true;
        return s->controls_.shutting_down && s->controls_.shutting_down();
    }
    const WorkerControls& controls_;
    const MeshSnapshot* snapshot_;
};

void post(const WorkerControls& controls) {
    if (controls.post) controls.post();
}

}  // namespace

double thread_cpu_ms() {
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<std::uint64_t> spare_prewarm_sizes(std::uint64_t v, std::uint64_t f) {
    const std::uint64_t all[17] = {12 * v, 8 * v, 28 * f, 4 * v, 4 * v, 4 * v, 4 * v, 4 * v, 4 * v,
                                   16 * f, 3 * v, 3 * v,  2 * v, 8 * f, 4 * f, 4 * f, 4 * f};
    std::vector<std::uint64_t> kept;
    std::uint64_t total = 0;
    for (std::uint64_t size : all) {
        // A later, smaller size may still fit when a larger one did not.
        if (size > kSparePrewarmBudget - total) continue;
        total += size;
        kept.push_back(size);
    }
    return kept;
}

SpareMeshSlot& spare_mesh_slot() {
    static SpareMeshSlot slot;
    return slot;
}

void prepare_spare_mesh(const SpareMeshRequest& request, SpareMeshSlot& slot,
                        const WorkerControls& controls) {
    WorkerScope scope(true, controls, nullptr);
    auto mesh = std::make_unique<Mesh>();
    try {
        mesh->reserve_more(request.vertices, 2 * request.vertices, request.vertices, request.faces);
        mesh->prefault_capacity(kSparePrefaultBudget);
    } catch (const background::Cancelled&) {
        // Stopped while reserving: nothing is published, the window still hears back.
        {
            std::lock_guard lock(slot.mutex);
            slot.cpu_ms = thread_cpu_ms();
        }
        mesh.reset();
        post(controls);
        return;
    }
#ifdef ZELKOR_REPLACED_ALLOCATOR
    // Only the replacement allocator keeps a block cache to warm (sanitizer builds have none).
    if (request.warm) {
        const std::vector<std::uint64_t> sizes =
            spare_prewarm_sizes(request.vertices, request.faces);
        try {
            prewarm_big_blocks(sizes.data(), sizes.size());
        } catch (const background::Cancelled&) {
            // The mesh is ready; only the warming stops.
        }
    }
#endif
    std::unique_ptr<Mesh> replaced;
    {
        std::lock_guard lock(slot.mutex);
        replaced = std::move(slot.mesh);
        slot.mesh = std::move(mesh);
        slot.cpu_ms = thread_cpu_ms();
        ++slot.runs_published;
    }
    replaced.reset();  // outside the lock: freeing a large mesh takes time
    post(controls);
}

void warm_snapshot_caches(AnalysisRun& run, const WorkerControls& controls) {
    {
        std::lock_guard lock(run.mutex);
        run.cancelled = false;
    }
    bool cancelled = false;
    bool sealed = true;
    if (run.snapshot) {
        WorkerScope scope(run.may_hold, controls, run.snapshot.get());
        try {
            run.snapshot->complete();
            sealed = run.snapshot->was_sealed();
            if (!sealed) {
                Mesh& mesh = run.snapshot->mesh();
                mesh.prepare_caches(1e-5f, run.index_only);
                const MeshCacheSet handles = mesh.shared_caches();
                std::lock_guard lock(run.mutex);
                run.handles = handles;
            }
        } catch (const background::Cancelled&) {
            cancelled = true;
            std::lock_guard lock(run.mutex);
            run.cancelled = true;
            run.handles = MeshCacheSet{};
        }
        sealed = run.snapshot->was_sealed();
    }
    if (run.snapshot && !(run.keep_mesh && !sealed && !cancelled)) run.snapshot->mesh() = Mesh();
    {
        std::lock_guard lock(run.mutex);
        run.cpu_ms = thread_cpu_ms();
    }
    post(controls);
}

}  // namespace zelkor
