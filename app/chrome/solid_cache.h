// The "Solid" line of Entity Info: whether a group's mesh is a closed solid and
// its volume, cached for the four meshes shown last. Meshes of more than 4000
// faces are analysed on a joinable worker from a snapshot, so the paint never
// waits; the worker's message fills the cache.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/services/background_holders.h"
#include "core/mesh/mesh.h"
#include "core/mesh/snapshot.h"

namespace zelkor {

struct SolidInfo {
    const Mesh* mesh = nullptr;
    std::uint64_t revision = 0;
    std::uint32_t stamp = 0;  // a block epoch opened when computed
    std::uint64_t last_use = 0;
    bool is_solid = false;
    float volume = 0.0f;
};

struct SolidInfoCache {
    std::array<SolidInfo, 4> entries;
    std::uint64_t use_counter = 0;
};

struct SolidAnalysisJob {
    bool busy = false;  // UI thread only
    SnapshotHolder snapshot;
    // The window's closing flag, which stops the analysis at its next safe point (none in
    // tests that drive the job themselves).
    const std::atomic<int>* shutdown = nullptr;
    const Mesh* mesh = nullptr;
    std::uint64_t revision = 0;
    std::uint32_t stamp = 0;
    std::mutex mutex;  // guards the results below
    bool done = false;
    bool is_solid = false;
    float volume = 0.0f;
};

inline constexpr std::uint64_t kBackgroundSolidFaces = 4000;

// Solid and volume of MESH: it has alive faces and no naked edge; the volume
// only when solid.
void analyse_solid(const Mesh& mesh, bool& is_solid, float& volume);

// Starts the worker for JOB (its snapshot taken); it posts the result message.
using SolidWorkerStarter = std::function<bool(std::function<void()> body)>;

// The cache's entry for MESH, or none while a background analysis is pending.
std::optional<SolidInfo> cached_solid_info(SolidInfoCache& cache, SolidAnalysisJob& job, Mesh& mesh,
                                           const SolidWorkerStarter& start_worker);
// The shell's cache, job and worker (the main window's registry, message 0x8CA3).
std::optional<SolidInfo> cached_solid_info(Mesh& mesh);
// The result message: moves the worker's result into the cache and frees the job.
void finish_solid_analysis(SolidInfoCache& cache, SolidAnalysisJob& job);
void finish_solid_analysis();

SolidInfoCache& solid_info_cache();
SolidAnalysisJob& solid_analysis_job();

}  // namespace zelkor
