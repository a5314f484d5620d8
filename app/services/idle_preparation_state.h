// What the idle-time preparation of large meshes keeps between housekeeping ticks: the
// warming job and its table of warmed meshes, the memos of passes that found nothing to do,
// and the spare mesh reserved for the next large Make Group with its reserve job. The jobs
// themselves are started by the window's housekeeping; commands read the spare mesh. UI
// thread only.
#pragma once
#include <array>
#include <cstdint>
#include <future>
#include <memory>

#include "core/mesh/mesh.h"

namespace zelkor {

struct AnalysisRun;

// One warmed mesh: current while mesh and serial match and no element array of the mesh
// was written since the generation was drawn.
struct WarmTableEntry {
    const Mesh* mesh = nullptr;
    std::uint64_t serial = 0;
    std::uint32_t generation = 0;
    bool full = false;
};

inline constexpr std::uint64_t kWarmGrowBudget = 50331648;  // bytes the grown copy may pre-fault

struct IdlePreparation {
    // The warming job.
    bool warm_running = false;
    Mesh* warm_mesh = nullptr;
    std::uint64_t warm_serial = 0;
    std::uint32_t warm_generation = 0;
    bool warm_partial = false;
    bool warm_idle = false;
    bool warm_grow = false;
    double warm_start_ms = 0.0;
    std::uint64_t warm_holds_at_start = 0;
    std::shared_ptr<AnalysisRun> warm_run;
    std::shared_future<void> warm_done;  // ready once the worker has left its body
    std::uint64_t warm_passes_started = 0;
    std::uint64_t warm_input_tick = 0;  // the last input when the pass started
    // The last four warming results, overwritten in turn.
    std::array<WarmTableEntry, 4> warm_table{};
    std::uint32_t warm_table_next = 0;
    // An idle pass that took nothing, with the last input it saw.
    bool idle_memo = false;
    std::uint64_t idle_memo_input_tick = 0;
    // The last mesh sent for growing.
    bool growth_memo_valid = false;
    const Mesh* growth_mesh = nullptr;
    std::uint64_t growth_serial = 0;
    std::uint64_t growth_total = 0;

    // The spare mesh for Make Group and its reserve job.
    Mesh group_spare;
    bool reserve_running = false;
    const Mesh* reserve_mesh = nullptr;
    std::uint64_t reserve_serial = 0;
    std::uint64_t reserve_total = 0;
    std::uint64_t reserve_d = 0;
    std::uint64_t reserve_e = 0;
    double reserve_start_ms = 0.0;
    std::uint64_t reserve_holds_at_start = 0;
    std::shared_future<void> reserve_done;
    std::uint64_t reserves_started = 0;
    struct ReserveMemo {
        bool valid = false;
        const Mesh* mesh = nullptr;
        std::uint64_t serial = 0;
        std::uint64_t total = 0;
        std::uint64_t selection = 0;
        std::uint64_t d = 0;
        std::uint64_t e = 0;
    } reserve_memo;
};

// The one record (kept by the housekeeping code, which replaces it for tests).
IdlePreparation& idle_preparation();

}  // namespace zelkor
