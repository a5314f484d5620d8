// The Entity Info solid cache and its background analysis.
#include "app/chrome/solid_cache.h"

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/background.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {
namespace {

// The address and revision alone do not prove an entry current: each element array must also carry
// a stamp strictly below the entry's. With an entry stamp of 12, a faces array stamped 12 is a
// miss. An unused entry has a null mesh and cannot match.
bool entry_matches(const SolidInfo& e, const Mesh& mesh) {
    return e.mesh == &mesh && e.revision == mesh.revision() && mesh.faces().array_stamp() < e.stamp &&
           mesh.edges().array_stamp() < e.stamp && mesh.vertices().array_stamp() < e.stamp &&
           mesh.half_edges().array_stamp() < e.stamp;
}

SolidInfo& store(SolidInfoCache& cache, const Mesh* mesh, std::uint64_t revision, std::uint32_t stamp, bool is_solid,
                 float volume) {
    // Unused entries keep last_use 0 while stored ones start at 1, so free slots are filled before
    // the entry used longest ago is replaced.
    SolidInfo* slot = &cache.entries[0];
    for (SolidInfo& e : cache.entries)
        if (e.last_use < slot->last_use) slot = &e;
    *slot = SolidInfo{mesh, revision, stamp, ++cache.use_counter, is_solid, volume};
    return *slot;
}

}  // namespace

void analyse_solid(const Mesh& mesh, bool& is_solid, float& volume) {
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    // The face count is tested first because a mesh without faces has no naked edge either and
    // would pass as solid.
    is_solid = mesh.count_alive_faces() > 0 && inspect_solid(mesh, options).naked_edges.empty();
    volume = is_solid ? mesh.compute_volume() : 0.0f;
}

std::optional<SolidInfo> cached_solid_info(SolidInfoCache& cache, SolidAnalysisJob& job, Mesh& mesh,
                                           const SolidWorkerStarter& start_worker) {
    for (SolidInfo& e : cache.entries) {
        if (entry_matches(e, mesh)) {
            e.last_use = ++cache.use_counter;
            return e;
        }
    }
    if (mesh.count_alive_faces() > kBackgroundSolidFaces) {
        // One background job at a time: a second large mesh gets no answer until the running job
        // is finished and a later call asks again.
        if (job.busy) return std::nullopt;
        job.mesh = &mesh;
        job.revision = mesh.revision();
        // The revision and stamp are taken before the snapshot and stored with the result, so an
        // edit made during the analysis turns the entry into a miss.
        job.stamp = open_block_epoch();
        job.snapshot.reset(std::make_unique<MeshSnapshot>(mesh, false));
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.done = false;
        }
        job.busy = true;
        MeshSnapshot* snapshot = job.snapshot.get();
        const std::atomic<int>* shutdown = job.shutdown;
        const bool started = start_worker([&job, snapshot, shutdown] {
            bool solid = false;
            float volume = 0.0f;
            try {
                const AnalysisWorkerScope scope(*snapshot, shutdown);
                snapshot->complete();
                background::checkpoint();
                analyse_solid(snapshot->mesh(), solid, volume);
                // Releases the copied mesh on the worker, leaving little for the UI thread to free
                // when it resets the snapshot.
                snapshot->mesh() = Mesh();
            } catch (const background::Cancelled&) {
                // Cancellation still falls through to done = true, with not solid and volume 0 as
                // the result.
                solid = false;
                volume = 0.0f;
            }
            std::lock_guard<std::mutex> lock(job.mutex);
            job.is_solid = solid;
            job.volume = volume;
            job.done = true;
        });
        if (!started) {
            // No worker: the job is dropped and asked again at the next paint.
            job.snapshot.reset();
            job.busy = false;
        }
        return std::nullopt;
    }
    bool solid = false;
    float volume = 0.0f;
    const std::uint32_t stamp = open_block_epoch();
    analyse_solid(mesh, solid, volume);
    return store(cache, &mesh, mesh.revision(), stamp, solid, volume);
}

void finish_solid_analysis(SolidInfoCache& cache, SolidAnalysisJob& job) {
    if (!job.busy) return;
    bool done = false, solid = false;
    float volume = 0.0f;
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        done = job.done;
        solid = job.is_solid;
        volume = job.volume;
    }
    // Until the worker has set done the snapshot is still in use, so the job must stay as it is.
    if (!done) return;
    job.snapshot.reset();
    store(cache, job.mesh, job.revision, job.stamp, solid, volume);
    job.busy = false;
}

SolidInfoCache& solid_info_cache() {
    static SolidInfoCache cache;
    return cache;
}

SolidAnalysisJob& solid_analysis_job() {
    static SolidAnalysisJob job;
    return job;
}

std::optional<SolidInfo> cached_solid_info(Mesh& mesh) {
    // Set before each request because the pointer is copied for the worker when a job is started.
    solid_analysis_job().shutdown = &shell().table_workers_stop;
    return cached_solid_info(solid_info_cache(), solid_analysis_job(), mesh, [](std::function<void()> body) {
        const gui::WindowId window = app().main_window;
        return shell().workers.start("solid volume", platform::ThreadPriority::BelowNormal,
                                     [body = std::move(body), window] {
                                         // The body sets done before the message is posted, so the
                                         // handler finds a finished result.
                                         body();
                                         backend().post_message(window, kMsgSolidVolume, 0, 0);
                                     });
    });
}

void finish_solid_analysis() { finish_solid_analysis(solid_info_cache(), solid_analysis_job()); }

}  // namespace zelkor
