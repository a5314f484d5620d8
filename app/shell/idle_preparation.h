// Idle-time preparation of large meshes: on every housekeeping tick the window decides
// whether to warm the caches of a large mesh on a snapshot and whether to reserve a spare
// mesh for the next large Make Group, and starts the job on a registry worker; the two
// completion handlers adopt the results when the mesh they were made for is unchanged.
// The checks cost O(1) per tick unless a mesh is a candidate (then one count of its alive
// faces); nothing is allocated when no job starts. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <future>
#include <memory>

#include "core/mesh/mesh.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct AnalysisRun;

// The sizes of the vertex, half-edge, edge and face arrays added together (dead elements
// included).
std::uint64_t mesh_element_total(const Mesh& mesh);
// True when the half-edge array holds at least 100,000 entries and its spare capacity is
// smaller than its size.
bool halfedge_capacity_short(const Mesh& mesh);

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

IdlePreparation& idle_preparation();
// A fresh record (tests); the caller has joined the workers first.
void reset_idle_preparation_for_testing();

// True when the warm table holds a current entry for MESH (with the full flag when
// NEED_FULL).
bool warm_table_current(const IdlePreparation& prep, const Mesh& mesh, bool need_full);

// The housekeeping tick's two starters, in this order.
void start_idle_cache_warming(gui::WindowId window);
void start_group_spare_reserve(gui::WindowId window);

}  // namespace zelkor
