#include "app/shell/idle_preparation.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "app/app_state.h"
#include "app/shell/idle_workers.h"
#include "app/selection/inference_refresh.h"
#include "app/actions/interactive_ops.h"
#include "app/input/typing_axis_utilities.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "core/foundation/background.h"
#include "core/mesh/erase.h"
#include "core/mesh/snapshot.h"
#include "tools/inference.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kIdleInputMs = 1000;
constexpr std::uint64_t kFullPassInputMs = 4000;
constexpr std::uint64_t kLargeFaces = 50000;
constexpr std::uint64_t kHugeFaces = 100000;
constexpr std::uint64_t kShortHalfEdges = 100000;
constexpr std::uint32_t kInputKinds = gui::QS_KEY | gui::QS_MOUSEMOVE | gui::QS_MOUSEBUTTON |
                                      gui::QS_RAWINPUT | gui::QS_TOUCH | gui::QS_POINTER;

std::unique_ptr<IdlePreparation>& prep_slot() {
    static std::unique_ptr<IdlePreparation> slot = std::make_unique<IdlePreparation>();
    return slot;
}

std::uint64_t ms_since_input() {
    const std::uint64_t now = shell_tick_ms();
    const std::uint64_t last = perf_trace().last_input_tick;
    return now >= last ? now - last : 0;
}

bool drag_or_capture(const AppState& s) {
    return s.left_drag || s.middle_drag || backend().get_capture() != 0;
}

bool painter_busy(AppState& s) {
    std::lock_guard lock(s.render_thread.mutex);
    return s.render_thread.busy;
}

bool input_waiting() {
    return (backend().queue_status(kInputKinds) >> 16) != 0;
}

// The stop test and the post of one worker, bound to the shell that started it.
WorkerControls controls_for(gui::WindowId window, std::uint32_t message) {
    ShellState* sh = &shell();
    gui::Backend* be = &backend();
    WorkerControls c;
    // The flag is taken here, on the UI thread: the worker reads it without asking the shell.
    c.shutting_down = [sh, stop = &rebuild_cancel_flag()] {
        return stop->load(std::memory_order_acquire) != 0 || sh->workers.cancel_requested();
    };
    c.post = [be, window, message] { be->post_message(window, message, 0, 0); };
    return c;
}

// Runs BODY on a lowest-priority registry worker; FUTURE becomes ready when it has left the
// body, so that a completion handler called before the message (the window closing) can
// wait for it. False when no worker could start.
bool start_joinable(const char* name, std::function<void()> body,
                    std::shared_future<void>& future) {
    auto done = std::make_shared<std::promise<void>>();
    future = done->get_future().share();
    const bool started = shell().workers.start(name, platform::ThreadPriority::Lowest,
                                               [body = std::move(body), done] {
                                                   struct Signal {
                                                       std::promise<void>& p;
                                                       ~Signal() { p.set_value(); }
                                                   } signal{*done};
                                                   body();
                                               });
    if (!started) future = {};
    return started;
}

// Waits for a worker started by start_joinable (its stop request is set when closing).
void join_worker(std::shared_future<void>& future) {
    if (future.valid()) future.wait();
    future = {};
}

// Frees a large mesh on a low-priority worker, so that the UI does not pay for it; here when
// no worker can start (the window is closing).
void release_in_background(std::unique_ptr<Mesh> mesh) {
    if (!mesh) return;
    auto shared = std::make_shared<std::unique_ptr<Mesh>>(std::move(mesh));
    if (!shell().workers.start("mesh release", platform::ThreadPriority::Lowest,
                               [shared] { shared->reset(); }))
        shared->reset();
}

// The Select tool's own faces when it is the active tool.
std::uint64_t select_tool_face_count(const AppState& s) {
    if (s.active_tool_kind != kToolSelect || !s.active_tool) return 0;
    const auto* tool = dynamic_cast<const SelectTool*>(s.active_tool.get());
    return tool ? tool->faces.size() : 0;
}

Mesh* first_selected_mesh(AppState& s) {
    SceneNode* node = first_selected_node(s);
    return node ? &s.document.mutable_node_mesh(node) : nullptr;
}

}  // namespace

std::uint64_t mesh_element_total(const Mesh& mesh) {
    return mesh.vertices().size() + mesh.half_edges().size() + mesh.edges().size() +
           mesh.faces().size();
}

bool halfedge_capacity_short(const Mesh& mesh) {
    const std::uint64_t size = mesh.half_edges().size();
    return size >= kShortHalfEdges && mesh.half_edges().capacity() - size < size;
}

IdlePreparation& idle_preparation() {
    return *prep_slot();
}

void reset_idle_preparation_for_testing() {
    IdlePreparation& p = idle_preparation();
    join_worker(p.warm_done);
    join_worker(p.reserve_done);
    if (p.warm_run && p.warm_run->snapshot) p.warm_run->snapshot->detach();
    prep_slot() = std::make_unique<IdlePreparation>();
}

bool warm_table_current(const IdlePreparation& prep, const Mesh& mesh, bool need_full) {
    for (const WarmTableEntry& e : prep.warm_table) {
        if (e.mesh != &mesh || e.serial != mesh.serial() || (need_full && !e.full)) continue;
        if (mesh.vertices().array_stamp() < e.generation &&
            mesh.half_edges().array_stamp() < e.generation &&
            mesh.edges().array_stamp() < e.generation && mesh.faces().array_stamp() < e.generation)
            return true;
    }
    return false;
}

void start_idle_cache_warming(gui::WindowId window) {
    AppState& s = app();
    IdlePreparation& p = idle_preparation();
    if (p.warm_running) return;
    const bool request = s.edit.idle_work_requested || inference_index_pending;
    const std::uint64_t since = ms_since_input();
    if (!request && since < kIdleInputMs) return;
    if (drag_or_capture(s)) return;
    if (!request && painter_busy(s)) return;
    if (input_waiting()) return;

    Mesh* candidate = nullptr;
    bool partial = false;
    bool idle = false;
    if (s.edit.idle_work_requested) {
        s.edit.idle_work_requested = false;
        Mesh* m = first_selected_mesh(s);
        if (m && m->faces().size() >= kLargeFaces && !warm_table_current(p, *m, false) &&
            m->count_alive_faces() >= kLargeFaces) {
            candidate = m;
            partial = true;
        }
    }
    Mesh& active = active_mesh(s);
    if (inference_index_pending) {
        inference_index_pending = false;
        // The engine here is always enabled: there is no switch that turns inference off.
        if (active.faces().size() >= kLargeFaces) {
            candidate = &active;
            partial = true;
        }
    }
    if (!candidate) {
        const bool idle_allowed =
            !request && !(p.idle_memo && p.idle_memo_input_tick == perf_trace().last_input_tick);
        if (!idle_allowed) return;
        const std::uint64_t total = mesh_element_total(active);
        if (halfedge_capacity_short(active) && active.faces().size() >= kLargeFaces &&
            !(p.growth_memo_valid && p.growth_mesh == &active &&
              p.growth_serial == active.serial() && p.growth_total == total)) {
            p.growth_memo_valid = true;
            p.growth_mesh = &active;
            p.growth_serial = active.serial();
            p.growth_total = total;
            candidate = &active;
            partial = true;
            idle = true;
        } else if (since >= kFullPassInputMs) {
            for (Mesh* m : {first_selected_mesh(s), &active}) {
                if (m && m->faces().size() >= kHugeFaces && !warm_table_current(p, *m, true) &&
                    m->count_alive_faces() >= kHugeFaces) {
                    candidate = m;
                    break;
                }
            }
            if (!candidate) {
                // Nothing to do until the user does something.
                p.idle_memo = true;
                p.idle_memo_input_tick = perf_trace().last_input_tick;
                return;
            }
            partial = false;
            idle = true;
        } else {
            return;
        }
    }

    p.warm_start_ms = perf_clock_ms();
    p.warm_input_tick = perf_trace().last_input_tick;
    p.warm_holds_at_start = background::hold_count();
    p.warm_partial = partial;
    p.warm_idle = idle;
    p.warm_mesh = candidate;
    p.warm_serial = candidate->serial();
    // Drawn before the snapshot: a write after it stamps at least this value.
    p.warm_generation = open_block_epoch();
    if (p.warm_run && p.warm_run->snapshot) p.warm_run->snapshot->detach();
    auto run = std::make_shared<AnalysisRun>();
    run->snapshot = std::make_unique<MeshSnapshot>(*candidate, true);
    p.warm_grow = candidate == &active && halfedge_capacity_short(*candidate);
    if (p.warm_grow) run->snapshot->reserve_headroom(kWarmGrowBudget);
    run->index_only = partial;
    run->may_hold = true;
    run->keep_mesh = p.warm_grow;
    p.warm_run = run;
    p.warm_running = true;
    ++p.warm_passes_started;
    const WorkerControls controls = controls_for(window, kMsgWarmTablesDone);
    if (!start_joinable(
            "cache warming", [run, controls] { warm_snapshot_caches(*run, controls); },
            p.warm_done)) {
        run->snapshot->detach();
        p.warm_run.reset();
        p.warm_running = false;
    }
}

void start_group_spare_reserve(gui::WindowId window) {
    AppState& s = app();
    IdlePreparation& p = idle_preparation();
    if (p.reserve_running || p.warm_running) return;
    if (ms_since_input() < kIdleInputMs) return;
    if (drag_or_capture(s)) return;
    if (painter_busy(s)) return;
    if (input_waiting()) return;

    const std::uint64_t selection =
        !s.selected_faces.empty() ? s.selected_faces.size() : select_tool_face_count(s);
    if (selection < kLargeFaces) return;
    const Mesh& m = active_mesh(s);
    const std::uint64_t total = mesh_element_total(m);
    IdlePreparation::ReserveMemo& memo = p.reserve_memo;
    if (!(memo.valid && memo.mesh == &m && memo.serial == m.serial() && memo.total == total &&
          memo.selection == selection)) {
        std::uint64_t d = 0, e = 0;
        const std::uint64_t faces = m.faces().size();
        if (faces >= kLargeFaces) {
            e = std::min(faces, selection);
            const double per_face =
                static_cast<double>(m.half_edges().size()) / (2.0 * static_cast<double>(faces));
            d = static_cast<std::uint64_t>(per_face * static_cast<double>(e) * 1.01) + 64;
        }
        memo = {true, &m, m.serial(), total, selection, d, e};
    }
    const std::uint64_t d = memo.d, e = memo.e;
    if (d == 0) return;
    const Mesh& spare = p.group_spare;
    if (spare.half_edges().capacity() >= 2 * d && spare.faces().capacity() >= e &&
        spare.vertices().capacity() >= d && spare.edges().capacity() >= d)
        return;

    p.reserve_mesh = &m;
    p.reserve_serial = m.serial();
    p.reserve_total = total;
    p.reserve_d = d;
    p.reserve_e = e;
    p.reserve_start_ms = perf_clock_ms();
    p.reserve_holds_at_start = background::hold_count();
    p.reserve_running = true;
    ++p.reserves_started;
    const SpareMeshRequest request{d, e, shell().big_block_cache_enabled};
    const WorkerControls controls = controls_for(window, kMsgGroupSpareDone);
    if (!start_joinable(
            "group spare",
            [request, controls] { prepare_spare_mesh(request, spare_mesh_slot(), controls); },
            p.reserve_done))
        p.reserve_running = false;
}

void finish_group_spare() {
    IdlePreparation& p = idle_preparation();
    if (!p.reserve_running) return;
    join_worker(p.reserve_done);
    p.reserve_running = false;
    std::unique_ptr<Mesh> mesh;
    double cpu_ms = 0.0;
    {
        SpareMeshSlot& slot = spare_mesh_slot();
        std::lock_guard lock(slot.mutex);
        mesh = std::move(slot.mesh);
        cpu_ms = slot.cpu_ms;
    }
    const Mesh& active = active_mesh(app());
    const bool taken = mesh && &active == p.reserve_mesh && active.serial() == p.reserve_serial;
    if (taken) p.group_spare = std::move(*mesh);
    if (std::FILE* f = perf_log_file()) {
        std::fprintf(
            f, "%.3f groupspare %.2f corners %zu faces %zu taken %d cpu %.1f held %llu\n",
            p.reserve_start_ms, perf_clock_ms() - p.reserve_start_ms,
            static_cast<std::size_t>(2 * p.reserve_d), static_cast<std::size_t>(p.reserve_e),
            taken ? 1 : 0, cpu_ms,
            static_cast<unsigned long long>(background::hold_count() - p.reserve_holds_at_start));
        std::fflush(f);
    }
    if (taken)
        mesh.reset();  // the moved-from shell holds nothing
    else
        release_in_background(std::move(mesh));
}

void finish_warm_tables() {
    IdlePreparation& p = idle_preparation();
    if (!p.warm_running) return;
    join_worker(p.warm_done);
    p.warm_running = false;
    std::shared_ptr<AnalysisRun> run = std::move(p.warm_run);
    if (!run) return;
    AppState& s = app();
    MeshCacheSet handles;
    bool cancelled = false;
    double cpu_ms = 0.0;
    {
        std::lock_guard lock(run->mutex);
        handles = std::move(run->handles);
        run->handles = MeshCacheSet{};
        cancelled = run->cancelled;
        cpu_ms = run->cpu_ms;
    }
    const bool stopped = !run->snapshot || run->snapshot->was_sealed() || cancelled ||
                         rebuild_cancel_requested() ||
                         shell().workers.cancel_requested();
    if (run->snapshot) run->snapshot->detach();
    Mesh& active = active_mesh(s);
    Mesh* target = nullptr;
    if (p.warm_mesh == &active)
        target = &active;
    else if (p.warm_mesh && p.warm_mesh == first_selected_mesh(s))
        target = p.warm_mesh;
    bool taken = false;
    bool grown = false;
    if (!stopped && target && target->serial() == p.warm_serial) {
        taken = adopt_caches(*target, handles, p.warm_generation);
        if (taken) {
            p.warm_table[p.warm_table_next % p.warm_table.size()] = {
                target, p.warm_serial, p.warm_generation, !p.warm_partial};
            ++p.warm_table_next;
            if (target == &active && s.inference.no_index) refresh_active_inference(s);
            if (p.warm_grow && target == &active) {
                target->swap_array_storage(run->snapshot->mesh());
                grown = true;
            }
        }
    }
    handles = MeshCacheSet{};
    // The copy (with the old, smaller storage after a swap) is freed off the UI thread.
    std::unique_ptr<Mesh> copy;
    if (run->snapshot) {
        copy = std::make_unique<Mesh>(std::move(run->snapshot->mesh()));
        run->snapshot.reset();
    }
    release_in_background(std::move(copy));
    // The memo waits for input newer than what the pass saw: an edit typed while it ran
    // (which is why it took nothing) is such input, and the changed model is warmed in turn.
    if (p.warm_idle && !taken) {
        p.idle_memo = true;
        p.idle_memo_input_tick = p.warm_input_tick;
    }
    if (std::FILE* f = perf_log_file()) {
        std::fprintf(
            f,
            "%.3f warmtables %.2f taken %d grown %d full %d idle %d cpu %.1f held %llu stopped "
            "%d\n",
            p.warm_start_ms, perf_clock_ms() - p.warm_start_ms, taken ? 1 : 0, grown ? 1 : 0,
            p.warm_partial ? 0 : 1, p.warm_idle ? 1 : 0, cpu_ms,
            static_cast<unsigned long long>(background::hold_count() - p.warm_holds_at_start),
            stopped ? 1 : 0);
        std::fflush(f);
    }
}

}  // namespace zelkor
