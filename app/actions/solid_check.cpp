/*
 * Keeps one stored inspection of the active mesh and renews it either at once on the calling
 * thread or through a background scan. ensure_solid_inspection takes a key, snapshots the mesh and
 * starts the scan; the worker inspects the snapshot, fills the result slot under the mutex and
 * posts a message; collect_solid_inspection then moves the result into the stored inspection. The
 * key decides whether a scan is needed, the shape hash whether the synchronous path can be
 * skipped. Both paths share the same function-local statics, so starting, collecting and
 * abandoning belong on one thread.
 */
#include "app/actions/solid_check.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "core/foundation/background.h"
#include "core/mesh/stamped_array.h"
#include "core/solid/document_inspection.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {


// Shared by the scan and the synchronous inspection: with differing tolerances the same mesh could
// get two different reports.
SolidInspectionOptions scan_options() {
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    return options;
}

// The comparison is strict: a stamp equal to the generation already counts as a write after the
// key was taken. With generation 8, stamps 7, 5, 5 and 2 pass, while a single 8 means a changed
// mesh.
bool arrays_below(const Mesh& m, std::uint32_t generation) {
    return m.vertices().array_stamp() < generation && m.half_edges().array_stamp() < generation &&
           m.edges().array_stamp() < generation && m.faces().array_stamp() < generation;
}

}  // namespace

SolidInspection& solid_inspection() {
    static SolidInspection current;
    return current;
}

SolidScanState& solid_scan() {
    static SolidScanState scan;
    return scan;
}

SolidCheckFlags& solid_check_flags() {
    static SolidCheckFlags flags;
    return flags;
}

// Each count has its own multiplier so that equal counts do not cancel: 5 faces and 5 vertices
// XORed bare would give 0. Products wrap modulo 2^64. Callers here pass the history stamp as the
// salt, so the same shape under another stamp gets another hash.
std::uint64_t mesh_shape_hash(const Mesh& mesh, std::uint64_t salt) {
    return (mesh.count_alive_faces() * 0x9e3779b97f4a7c15ull) ^ (mesh.count_alive_edges() * 0xc2b2ae3d27d4eb4full) ^
           (mesh.count_alive_vertices() * 0x165667b19e3779f9ull) ^ mesh.content_fingerprint() ^
           (salt * 0xd6e8feb86659fd93ull);
}

SolidInspectionKey make_inspection_key() {
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    SolidInspectionKey key;
    key.mesh = &mesh;
    key.generation = open_block_epoch();
    key.serial = mesh.serial();
    key.stamp = s.history.stamp();
    key.valid = true;
    return key;
}

bool inspection_key_is_current(const SolidInspectionKey& key) {
    if (!key.valid) return false;
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    // The stored mesh pointer is only compared, never followed, so a key may outlive its mesh.
    return key.mesh == &mesh && key.serial == mesh.serial() && key.stamp == s.history.stamp() &&
           arrays_below(mesh, key.generation);
}

SolidScanStarter default_solid_scan_starter() {
    return [](std::function<void()> body) {
        // Read before the worker starts, so that the worker need not call app().
        const gui::WindowId window = app().main_window;
        return shell().workers.start("solid check", platform::ThreadPriority::BelowNormal,
                                     [body = std::move(body), window] {
                                         try {
                                             body();
                                         } catch (const background::Cancelled&) {
                                             return;  // closing: nothing is posted
                                         }
                                         // Posted only after the body returned, so the result is
                                         // already in its slot when the message is handled.
                                         backend().post_message(window, kMsgSolidInspection, 0, 0);
                                     });
    };
}

// False means no current answer yet, whether a scan was just started, is still running or could
// not start. A running scan is left alone even when an edit has made it stale: its result keeps
// the old key, so a call after its collection sees that and scans again.
bool ensure_solid_inspection(const SolidScanStarter& start) {
    if (inspection_key_is_current(solid_inspection().key)) return true;
    SolidScanState& scan = solid_scan();
    if (scan.running) return false;
    AppState& s = app();
    // Taken before the snapshot, so an edit made while the scan runs leaves this key stale.
    scan.key = make_inspection_key();
    scan.stamp = s.history.stamp();
    if (scan.snapshot) scan.snapshot->detach();
    scan.snapshot = std::make_unique<MeshSnapshot>(active_mesh(s), false);
    scan.running = true;
    {
        std::lock_guard<std::mutex> lock(scan.mutex);
        scan.done = false;
    }
    // The worker gets a bare pointer; the scan state stays the owner and must keep the snapshot
    // until the body has ended.
    MeshSnapshot* snapshot = scan.snapshot.get();
    const std::uint64_t stamp = scan.stamp;
    const bool started = start([&scan, snapshot, stamp] {
        // Cancelled propagates out of here at the safe points; the slots stay untouched.
        snapshot->complete();
        background::checkpoint();
        SolidInspection result;
        // Salted with the stamp from the start of the scan, so inspect_active_mesh_now can match
        // this result and skip its own pass while mesh and history are unchanged.
        result.hash = mesh_shape_hash(snapshot->mesh(), stamp);
        result.report = inspect_solid(snapshot->mesh(), scan_options());
        background::checkpoint();
        result.border_edges = flat_sheet_naked_edges(snapshot->mesh(), result.report);
        result.filled = true;
        snapshot->mesh() = Mesh();
        std::lock_guard<std::mutex> lock(scan.mutex);
        result.key = scan.key;
        scan.result = std::move(result);
        // Set under the same lock as the result, so a reader that sees done also sees the whole
        // result.
        scan.done = true;
    });
    // Takes the preparation back; if running stayed true, no later call could start a scan.
    if (!started) {
        scan.snapshot->detach();
        scan.snapshot.reset();
        scan.running = false;
    }
    return false;
}

bool ensure_solid_inspection() { return ensure_solid_inspection(default_solid_scan_starter()); }

void collect_solid_inspection(std::uint64_t window) {
    SolidScanState& scan = solid_scan();
    // A message handled after abandon_solid_scan finds nothing running and changes nothing.
    if (!scan.running) return;
    {
        std::lock_guard<std::mutex> lock(scan.mutex);
        if (!scan.done) return;
        scan.running = false;
        scan.done = false;
        if (scan.snapshot) {
            // Done was seen under the lock, so the body no longer uses the snapshot.
            scan.snapshot->detach();
            scan.snapshot.reset();
        }
        SolidInspection& current = solid_inspection();
        // An edit or a synchronous inspection that overtook the scan keeps its answer.
        if (!(inspection_key_is_current(current.key) && !inspection_key_is_current(scan.result.key)))
            current = std::move(scan.result);
        scan.result = SolidInspection{};
    }
    AppState& s = app();
    SolidCheckFlags& flags = solid_check_flags();
    const gui::WindowId w = static_cast<gui::WindowId>(window);
    // The flag serves once: left set, a later scan that no command waits for would overwrite the
    // status line. With a window of 0 the text is still written, only the repaint is left out.
    if (flags.scan_pending) {
        flags.scan_pending = false;
        s.status_text = "Solid Check: " + solid_check_summary() + flags.suffix;
        if (w) backend().invalidate(w);
    } else if (w) {
        backend().invalidate(w);  // the tray's page shows the new rows
    }
}

// A live scan body would still read the snapshot destroyed here, so the workers must have ended.
// The stored inspection is kept.
void abandon_solid_scan() {
    SolidScanState& scan = solid_scan();
    scan.running = false;
    if (scan.snapshot) {
        scan.snapshot->detach();
        scan.snapshot.reset();
    }
    {
        std::lock_guard<std::mutex> lock(scan.mutex);
        scan.done = false;
        scan.result = SolidInspection{};
    }
    solid_check_flags().scan_pending = false;
}

void inspect_active_mesh_now(bool force) {
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    SolidInspection& current = solid_inspection();
    const std::uint64_t h = mesh_shape_hash(mesh, s.history.stamp());
    // filled is tested too because the hash starts at 0, which an inspection never made would
    // otherwise offer as a possible match.
    if (!force && current.filled && h == current.hash) return;
    current.key = make_inspection_key();
    current.report = inspect_solid(mesh, scan_options());
    current.border_edges = flat_sheet_naked_edges(mesh, current.report);
    current.hash = h;
    current.filled = true;
}

// Words whatever is stored without asking whether it is current, so the inspection must be brought
// up to date first.
std::string solid_check_summary() {
    const SolidInspection& current = solid_inspection();
    return inspection_summary(current.report, current.border_edges.size());
}


void select_defect_class(AppState& s, DefectClass c) {
    inspect_active_mesh_now(false);
    const SolidInspection& current = solid_inspection();
    std::vector<std::uint32_t> ids = current.report.ids(c);
    // With naked edges 3, 7 and 9 and border edge 7, edges 3 and 9 remain. The borders are sorted
    // in a copy because binary_search needs order and the stored list is not to change.
    if (c == DefectClass::naked_edges && !current.border_edges.empty()) {
        std::vector<std::uint32_t> borders = current.border_edges;
        std::sort(borders.begin(), borders.end());
        std::erase_if(ids, [&](std::uint32_t e) { return std::binary_search(borders.begin(), borders.end(), e); });
    }
    const std::string name(defect_class_name(c));
    // An empty class leaves the existing selection as it was.
    if (ids.empty()) {
        s.status_text = name + ": none";
        s.scene_dirty = true;
        return;
    }
    auto* select = dynamic_cast<SelectTool*>(s.active_tool.get());
    // Counted before the ids are moved away below.
    const std::size_t count = ids.size();
    switch (c) {
        case DefectClass::degenerate_faces:
        case DefectClass::non_planar_faces:
        case DefectClass::duplicate_faces:
        case DefectClass::internal_faces:
        case DefectClass::reversed_faces: replace_face_selection(s, std::move(ids)); break;
        case DefectClass::stray_edges:
        case DefectClass::naked_edges: select_edges(s, std::move(ids)); break;
        // The select tool keeps its own vertex list, so both it and the application state are
        // written. The state gets a copy first, because the tool then takes the ids by move; with
        // another tool active, select is null.
        case DefectClass::non_manifold_vertices:
            s.selected_faces.clear();
            s.selected_edges.clear();
            s.primary_face = -1;
            s.selected_vertices = ids;
            if (select) {
                select->set_selection({}, {});
                select->vertices = std::move(ids);
                select->primary_face = -1;
            }
            break;
        default: return;
    }
    s.status_text = name + ": selected " + std::to_string(count) + " " + std::string(defect_element_kind(c)) + "(s)";
    s.scene_dirty = true;
}

}  // namespace zelkor
