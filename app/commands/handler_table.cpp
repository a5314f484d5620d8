// The named command handlers the menu dispatch and the key tables call, with the mesh
// repair and face commands written here.
#include "app/selection/edit_selection.h"
#include "app/selection/inference_refresh.h"
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/actions/plan_view.h"
#include "app/toolsets/match_photo_session.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/welcome_window.h"
#include "app/actions/clear_annotations.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/actions/display_toggles.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/services/gui_services.h"
#include "app/actions/tool_switching.h"
#include "app/chrome/chrome_mouse.h"
#include "app/document/document_files.h"
#include "app/commands/handler_groups.h"
#include "app/commands/commands_internal.h"
#include "app/input/edit_history.h"
#include "app/actions/path_trace_samples.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/selection/marquee_selection.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/commands/node_commands.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/document/run_command.h"
#include "app/commands/selection_commands.h"
#include "app/selection/window_selection.h"
#include "app/input/session_routing.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/dialogs/shortcuts_window.h"
#include "app/toolsets/stairs_placement.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/document/update_settings.h"
#include "app/update/update_ui.h"
#include "app/view/view_frame.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/edit/make_planar.h"
#include "core/edit/thicken.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/site_commands.h"
#include "generators/terrain/subdivide_command.h"
#include "tools/arc_tools.h"
#include "tools/edit_tools.h"
#include "tools/freehand_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;
using namespace input_detail;
using namespace command_detail;

// --- handlers ------------------------------------------------------------------------

namespace command_detail {

// Soften at the stored angle among the selected edges and the edges around the target faces;
// with none of either, over the whole edited mesh. One undo step.
void soften_edges_command() {
    AppState& s = app();
    Mesh& mesh = active_mesh_of(s);
    // The angle is read before the typed text is cleared below; the other way round a typed value
    // would be gone before it could count.
    const float angle = typed_soften_angle();
    std::string& typed = typed_buffer(TypedBuffer::Soften);
    if (!typed.empty()) {  // a typed angle becomes the one the next soften uses too
        s.soften_angle_deg = angle;
        typed.clear();
    }
    // Works on a copy, so adding the edges around faces doesn't widen the user's own selection.
    std::vector<std::uint32_t> edges = s.selected_edges;
    for (std::uint32_t f : target_faces()) {
        // The range test has to come first, since it guards the indexing beside it. Stale ids and
        // dead faces are passed over and the rest still count.
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        const std::vector<std::uint32_t> around = mesh.face_edges(f);
        edges.insert(edges.end(), around.begin(), around.end());
    }
    // Two neighbouring faces both bring in the edge they share, and a selected edge may border a
    // target face. Sorting puts equal ids side by side, which std::unique needs: 7, 3, 7 becomes
    // 3, 7, 7 and then 3, 7.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Must be noted before the list is moved into the command, because the status line below still
    // asks for it. Faces that all turn out dead, with no edge selected, leave the list empty and
    // so mean the whole mesh.
    const bool in_selection = !edges.empty();
    auto command = in_selection ? std::make_unique<SoftenEdgesCommand>(&mesh, angle, std::move(edges))
                                : std::make_unique<SoftenEdgesCommand>(&mesh, angle);
    auto* c = static_cast<SoftenEdgesCommand*>(run_command(std::move(command)));
    char buf[128];
    // A null command counts as 0 softened edges. %g drops trailing zeros, so 20 is written as 20
    // and 22.5 as 22.5.
    std::snprintf(buf, sizeof buf, "Softened %d edges (%g\u00b0)%s", c ? static_cast<int>(c->count) : 0,
                  static_cast<double>(angle), in_selection ? " in the selection" : " in the model");
    s.status_text = buf;
    refresh_inference();
}

// Never throws: text with no leading number and numbers too large for an int both give 0.
// std::stoi stops at the first character that doesn't fit, so "12abc" gives 12. Callers can't tell
// a failed parse from a real 0.
int arg_int(const std::string& a) {
    try {
        return std::stoi(a);
    } catch (...) {
        return 0;
    }
}

// Arguments of the tables are written with a point whatever the user's locale.
float arg_float(std::string_view a) {
    while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
    // std::from_chars reads no leading blanks, hence the trimming above, and it takes no plus
    // sign. The error code is ignored: text that isn't a number leaves v at 0, and anything after
    // the number is dropped.
    float v = 0.0f;
    std::from_chars(a.data(), a.data() + a.size(), v);
    return v;
}

// "x, y, z".
Vec3 arg_vec3(const std::string& a) {
    // Parts that are absent stay 0, so "1, 2" gives (1, 2, 0): the first comma is at 1, the next
    // part starts at 2 with a blank that arg_float skips, and finding no further comma ends the
    // loop. A fourth part is never read.
    float v[3] = {0, 0, 0};
    std::size_t start = 0;
    // start can equal the size when the text ends in a comma, as in "1,". substr allows that
    // position and gives an empty piece, which reads as 0.
    for (int i = 0; i < 3 && start <= a.size(); ++i) {
        const std::size_t comma = a.find(',', start);
        v[i] = arg_float(std::string_view(a).substr(start, comma == std::string::npos ? a.npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {v[0], v[1], v[2]};
}

}  // namespace command_detail

namespace {

// A toolbar command button: file, edit and navigation act here, the others send their
// menu command to the window as a menu choice would. Ids that are no button do nothing.
void run_toolbar_command(WindowId window, int id) {
    AppState& s = app();
    // Goes through the same table as the menus and keys, so a button and its menu entry share one
    // handler. A name without a handler is passed over silently.
    const auto run = [window](const char* handler, const std::string& argument) {
        if (const CommandHandler* h = find_handler(handler)) (*h)(window, argument);
    };
    switch (id) {
        // The question comes first, and the new document is made only if it returns true; on a
        // refusal the model stays and the window is merely repainted.
        case 2001:
            if (confirm_save_changes(window)) run("do_new_document", "");
            break;
        case 2002: run("do_open", "hwnd"); break;
        case 2003: run("do_save", "hwnd, true"); break;
        case 2004: do_undo(); break;
        case 2005: do_redo(); break;
        // look_around is switched off as well, so that one left on earlier doesn't carry over into
        // the orbit drags.
        case 2006:
            set_nav_mode(NavMode::Orbit);
            g_input.look_around = false;
            s.status_text = "Drag to orbit. Hold the scroll wheel to orbit from any tool.";
            break;
        case 2007:
            set_nav_mode(NavMode::Pan);
            s.status_text = "Drag to pan. Hold Shift and the scroll wheel to pan from any tool.";
            break;
        // This button acts once instead of arming a mode, so it leaves whichever navigation mode
        // was on. The scene is marked dirty by hand here, as the table's own zoom_extents entry
        // also does.
        case 2008:
            set_nav_mode(NavMode::None);
            zoom_extents();
            s.scene_dirty = true;
            break;
        case 2009:
            set_nav_mode(NavMode::Zoom);
            s.status_text =
                "Drag up or down to zoom. Roll the scroll wheel to zoom from any tool. Shift = Field of View.";
            break;
        default: {
            // 0 means that the id belongs to no button, and the return skips the repaint too. Any
            // other value goes out as a WM_COMMAND with lParam 0, the form a menu choice has, so
            // it takes the path of the menu.
            const std::int32_t menu = toolbar_command_menu_id(id);
            if (menu == 0) return;
            backend().send_message(window, WM_COMMAND, static_cast<WPARAM>(menu), 0);
            break;
        }
    }
    backend().invalidate(window);
}

// Works on the root mesh even while a group is open. The tolerance of 1e-4 is the one that
// stitching, hole filling and repair in this file also use; changing it in one place makes them
// disagree about which points meet. A null command is summed up as an empty weld.
void weld_command() {
    AppState& s = app();
    auto* c = static_cast<WeldVerticesCommand*>(run_command(std::make_unique<WeldVerticesCommand>(s.root_mesh, 1e-4f)));
    s.status_text = weld_summary(c ? SettledWeld{c->welded, c->collapsed} : SettledWeld{});
    refresh_inference();
    s.scene_dirty = true;
}

void triangulate_all_command() {
    AppState& s = app();
    auto* c = static_cast<TriangulateAllCommand*>(run_command(std::make_unique<TriangulateAllCommand>(s.root_mesh)));
    const std::uint64_t n = c ? c->count : 0;
    // The selection is renewed only if some face was really split; with a count of 0 the user's
    // selection is left alone.
    if (n != 0) select_after_edit(s);
    s.status_text = n == 0 ? "Triangulated 0 faces (already all triangles)"
                    : n == 1 ? "Triangulated 1 face"
                             : format("Triangulated %llu faces", n);
    refresh_inference();
    s.scene_dirty = true;
}

void stitch_command() {
    AppState& s = app();
    // Has to be counted before the command runs, since the status line sets it against the count
    // taken afterwards: 12 open edges before and 4 after read as "12 -> 4".
    const std::uint64_t before = s.root_mesh->count_naked_edges();
    auto* c = static_cast<StitchNakedEdgesCommand*>(
        run_command(std::make_unique<StitchNakedEdgesCommand>(s.root_mesh, 1e-4f)));
    const std::uint64_t after = s.root_mesh->count_naked_edges();
    char buf[160];
    std::snprintf(buf, sizeof buf, "Stitched %llu edge pair(s) (open edges: %llu -> %llu)",
                  static_cast<unsigned long long>(c ? c->stitched : 0), static_cast<unsigned long long>(before),
                  static_cast<unsigned long long>(after));
    s.status_text = buf;
    refresh_inference();
    s.scene_dirty = true;
}

// One routine serves four table entries: BY_LAYER picks the key and VISIBLE the direction. The key
// is the current tag or the current material, not one taken from the selected faces, and the faces
// are those of the root mesh.
void faces_visible_command(bool by_layer, bool visible) {
    AppState& s = app();
    const std::int32_t key = by_layer ? s.tool_context.tag : s.current_material_index;
    // Held through the base class, so that both kinds share the run and the report below.
    // faces_changed belongs to that base, which is why the cast back goes no further down.
    std::unique_ptr<SetFacesVisibleByKeyCommand> cmd;
    if (by_layer)
        cmd = std::make_unique<SetFacesVisibleByLayerCommand>(s.root_mesh, key, visible);
    else
        cmd = std::make_unique<SetFacesVisibleByMaterialCommand>(s.root_mesh, key, visible);
    auto* c = static_cast<SetFacesVisibleByKeyCommand*>(run_command(std::move(cmd)));
    const std::uint64_t n = c ? c->faces_changed.size() : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %llu face(s) %s %u", visible ? "Showed" : "Hid", static_cast<unsigned long long>(n),
                  by_layer ? "layer" : "mat", static_cast<unsigned>(key));
    s.status_text = buf;
    refresh_inference();
    s.scene_dirty = true;
}

// The root mesh's faces of material 0 painted with the current material; one undo step.
void reassign_material0_faces_command() {
    AppState& s = app();
    // The target is the material that is current when the command runs. The count comes from the
    // faces the command recorded as moved, and is 0 if it returned null.
    auto* c = static_cast<ReplaceMaterialIdCommand*>(
        run_command(std::make_unique<ReplaceMaterialIdCommand>(s.root_mesh, 0, s.current_material_index)));
    char buf[160];
    std::snprintf(buf, sizeof buf, "Reassigned %zu face(s) mat 0\u2192%u", c ? c->faces_moved.size() : std::size_t{0},
                  static_cast<unsigned>(s.current_material_index));
    s.status_text = buf;
    refresh_inference();
    s.scene_dirty = true;
}

// Only counts and reports, so it leaves no undo step. The cases 0 and 1 have their own texts
// because the last one is worded for a plural.
void count_open_edges() {
    AppState& s = app();
    const std::uint64_t n = s.root_mesh->count_naked_edges();
    s.status_text = n == 0 ? "0 open edges — mesh is a fully closed/watertight solid"
                    : n == 1 ? "1 open/boundary edge (0 = watertight; nonzero is normal for flat/open geometry)"
                             : format("%llu open/boundary edges (0 = watertight; nonzero is normal for flat/open geometry)", n);
}

void select_soft_hidden_faces() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = s.root_mesh->soft_hidden_faces();
    // Taken before the list is moved into the selection; afterwards faces.size() could no longer
    // be relied on.
    const std::uint64_t n = faces.size();
    // Replaces the current selection and passes an empty second list along with the faces. This
    // changes what is selected and not the mesh, so no command is run.
    set_selection(std::move(faces), {});
    s.scene_dirty = true;
    s.status_text = format("Selected %llu soft-hidden face(s)", n);
}

void report_mesh_volume() {
    AppState& s = app();
    // The volume is computed afresh from the root mesh at each call and written in the document's
    // length unit. Nothing is changed, so there is neither an undo step nor a redraw.
    s.status_text = "Mesh volume: " + format_volume(s.root_mesh->compute_volume(), s.document.length_unit);
}

void report_selection_area() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    // Stops here so that an empty target isn't reported as an area of 0.
    if (faces.empty()) {
        s.status_text = "Selection area: no faces selected";
        return;
    }
    char buf[64];
    // The longest count of 20 digits makes 31 characters, well within the buffer. The area text is
    // joined on as a string outside it, so its length doesn't matter here.
    std::snprintf(buf, sizeof buf, " (%zu face(s))", faces.size());
    s.status_text = "Selection area: " + format_area(s.root_mesh->area_of_faces(faces), s.document.length_unit) + buf;
}

// Ctrl+Alt+E and Ctrl+Alt+F: every soft edge of the model's own mesh hardened, every face of
// it turned over (they take no ids, so an open group does not change their mesh); one undo
// step each.
void harden_edges_command() {
    AppState& s = app();
    auto* c = static_cast<HardenEdgesCommand*>(run_command(std::make_unique<HardenEdgesCommand>(s.root_mesh)));
    // The count is the command's own; a null command reports 0 edges.
    s.status_text = format("Hardened %llu edges", c ? c->count : 0);
    refresh_inference();
}

void reverse_all_faces_command() {
    AppState& s = app();
    auto* c = static_cast<ReverseFacesCommand*>(run_command(std::make_unique<ReverseFacesCommand>(s.root_mesh)));
    s.status_text = format("Reversed %llu faces", c ? c->count : 0);
    refresh_inference();
}

// The selected (else hovered) faces of the edited mesh turned over; one undo step.
void reverse_faces_command() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Reverse Faces: select at least 1 face";
        return;
    }
    // The list is moved into the command next, so its length is kept for the report. The command
    // counts what it really turned, and the two can differ, as in "Reversed 3 of 5".
    const std::size_t wanted = faces.size();
    auto* c = static_cast<ReverseFaceSubsetCommand*>(
        run_command(std::make_unique<ReverseFaceSubsetCommand>(&active_mesh_of(s), std::move(faces))));
    char buf[128];
    std::snprintf(buf, sizeof buf, "Reversed %d of %zu selected face(s)", c ? static_cast<int>(c->count) : 0, wanted);
    s.status_text = buf;
    refresh_inference();
}

// Holes of the model's own mesh filled, then the open edges left over stitched, as one undo
// step.
void fill_holes_command() {
    AppState& s = app();
    Mesh& mesh = *s.root_mesh;
    const std::uint64_t before = mesh.count_naked_edges();
    std::uint64_t filled = 0, stitched = 0;
    // Read before anything can be recorded and handed to note_history_change after the block,
    // which gives that call the earlier state to compare with. On a closed mesh no command runs in
    // between.
    const std::uint64_t stamp = s.history.stamp();
    // Holes and stitches both start at open edges: a closed mesh makes no undo step.
    if (before > 0) {
        // The scope object holds the group open until the closing brace, so both commands fall
        // into one undo step. Moving the history note inside the block would run it while the
        // group is still open.
        CommandGroupScope group(s.history, "Fill Holes");
        auto* f = static_cast<FillHolesCommand*>(run_command(std::make_unique<FillHolesCommand>(&mesh)));
        filled = f ? f->filled : 0;
        // Has to follow the filling: stitching works on the open edges that are left, and run
        // first it would change the outlines the filling starts from.
        auto* st = static_cast<StitchNakedEdgesCommand*>(
            run_command(std::make_unique<StitchNakedEdgesCommand>(&mesh, 1e-4f)));
        stitched = st ? st->stitched : 0;
    }
    note_history_change(stamp);
    char buf[160];
    // The second edge count is taken here, after both commands. On a closed mesh the line still
    // appears, with zeros throughout.
    std::snprintf(buf, sizeof buf, "Filled %zu hole(s), stitched %zu pair(s) (open edges: %zu -> %zu)",
                  static_cast<std::size_t>(filled), static_cast<std::size_t>(stitched),
                  static_cast<std::size_t>(before), static_cast<std::size_t>(mesh.count_naked_edges()));
    s.status_text = buf;
    refresh_inference();
}

void repair_mesh_command() {
    AppState& s = app();
    Mesh& mesh = *s.root_mesh;
    const std::uint64_t before = mesh.count_naked_edges();
    // Welding, stitching and filling are all done inside this single command, so no group scope is
    // needed, unlike in fill_holes_command. It is run even on a mesh without open edges, because
    // welding isn't tied to them.
    auto* c = static_cast<RepairTopologyCommand*>(run_command(std::make_unique<RepairTopologyCommand>(&mesh, 1e-4f)));
    char buf[192];
    std::snprintf(buf, sizeof buf, "Repaired mesh: welded %zu, stitched %zu, filled %zu (open edges: %zu -> %zu)",
                  static_cast<std::size_t>(c ? c->welded : 0), static_cast<std::size_t>(c ? c->stitched : 0),
                  static_cast<std::size_t>(c ? c->filled : 0), static_cast<std::size_t>(before),
                  static_cast<std::size_t>(mesh.count_naked_edges()));
    s.status_text = buf;
    // Added after the assignment from buf, which would otherwise overwrite it, and to the string,
    // so the fixed buffer doesn't limit it. The weld part may be absent, hence its own null test.
    if (c && c->weld) s.status_text += collapsed_summary(c->weld->collapsed);
    refresh_inference();
}

// Each entry adapts one function to the common signature of window and text argument. The keys are
// what the menu and key tables look up, so renaming one here alone turns it into a gap. Arguments
// are parsed on the spot by the arg_ functions, and a bad one becomes 0 instead of an error.
// do_lock_node passes true only for the exact text "true"; any other text passes false.
HandlerTable build_handlers() {
    HandlerTable table = {
        {"activate_tool", [](WindowId, const std::string& a) { activate_tool(arg_int(a)); }},
        {"do_undo", [](WindowId, const std::string&) { do_undo(); }},
        {"do_redo", [](WindowId, const std::string&) { do_redo(); }},
        {"do_toggle_walk", [](WindowId, const std::string&) {
             // A walk begins outside the navigation modes: its drags are the plain left drag.
             set_nav_mode(NavMode::None);
             // Cleared before the walk is toggled, so that its drags don't start out in
             // look-around. The same entry also ends a walk, and then resets both settings too.
             g_input.look_around = false;
             do_toggle_walk();
         }},
        {"do_zoom_selection", [](WindowId, const std::string&) { do_zoom_selection(); }},
        {"do_toggle_plan_view", [](WindowId, const std::string&) { do_toggle_plan_view(); }},
        {"do_plan_storey_step", [](WindowId, const std::string& a) { do_plan_storey_step(arg_int(a)); }},
        {"zoom_extents", [](WindowId, const std::string&) {
             // The scene is marked dirty here as well, since the key and menu path doesn't pass
             // through the toolbar's case.
             zoom_extents();
             app().scene_dirty = true;
         }},
        {"start_opening_tool", [](WindowId, const std::string& a) { start_opening_tool(arg_int(a)); }},
        {"step_scene", [](WindowId w, const std::string& a) { step_scene(w, arg_int(a)); }},
        {"run_toolbar_command", [](WindowId w, const std::string& a) { run_toolbar_command(w, arg_int(a)); }},
        {"go_to_previous_view", [](WindowId, const std::string&) { go_to_previous_view(); }},
        {"go_to_next_view", [](WindowId, const std::string&) { go_to_next_view(); }},
        {"step_path_trace_samples", [](WindowId, const std::string& a) { step_path_trace_samples(arg_int(a)); }},
        {"weld", [](WindowId, const std::string&) { weld_command(); }},
        {"triangulate_all", [](WindowId, const std::string&) { triangulate_all_command(); }},
        {"stitch", [](WindowId, const std::string&) { stitch_command(); }},
        {"hide_layer_faces", [](WindowId, const std::string&) { faces_visible_command(true, false); }},
        {"show_layer_faces", [](WindowId, const std::string&) { faces_visible_command(true, true); }},
        {"show_material_faces", [](WindowId, const std::string&) { faces_visible_command(false, true); }},
        {"do_hide_material_faces", [](WindowId, const std::string&) { faces_visible_command(false, false); }},
        {"do_reassign_material0_faces", [](WindowId, const std::string&) { reassign_material0_faces_command(); }},
        {"count_open_edges", [](WindowId, const std::string&) { count_open_edges(); }},
        {"select_soft_hidden_faces", [](WindowId, const std::string&) { select_soft_hidden_faces(); }},
        {"set_axis_lock", [](WindowId, const std::string& a) { set_axis_lock(arg_int(a)); }},
        {"report_mesh_volume", [](WindowId, const std::string&) { report_mesh_volume(); }},
        {"report_selection_area", [](WindowId, const std::string&) { report_selection_area(); }},
        {"show_keyboard_shortcuts", [](WindowId w, const std::string&) { show_keyboard_shortcuts(w); }},
        {"show_model_info", [](WindowId w, const std::string&) { show_model_info(w); }},
        {"show_preferences", [](WindowId w, const std::string&) { show_preferences(w); }},
        {"show_welcome_window", [](WindowId w, const std::string&) { show_welcome_window(w); }},
        {"connect_ai_apps", [](WindowId w, const std::string&) { connect_ai_apps(w); }},
        {"begin_update_check", [](WindowId w, const std::string&) { begin_update_check(w, true); }},
        {"do_select_all", [](WindowId, const std::string&) { do_select_all(); }},
        {"do_invert_selection", [](WindowId, const std::string&) { do_invert_selection(); }},
        {"do_grow_selection", [](WindowId, const std::string&) { do_grow_selection(); }},
        {"do_shrink_selection", [](WindowId, const std::string&) { do_shrink_selection(); }},
        {"do_select_connected", [](WindowId, const std::string&) { do_select_connected(); }},
        {"do_select_coplanar", [](WindowId, const std::string&) { do_select_coplanar(); }},
        {"do_select_up_facing", [](WindowId, const std::string&) { do_select_up_facing(); }},
        {"do_select_edge_loop", [](WindowId, const std::string&) { do_select_edge_loop(); }},
        {"do_select_edge_ring", [](WindowId, const std::string&) { do_select_edge_ring(); }},
        {"do_select_face_loop", [](WindowId, const std::string&) { do_select_face_loop(); }},
        {"do_select_quad_loop", [](WindowId, const std::string&) { do_select_quad_loop(); }},
        {"do_select_boundary_edges", [](WindowId, const std::string&) { do_select_boundary_edges(); }},
        {"do_select_in_region", [](WindowId, const std::string&) { do_select_in_region(); }},
        {"do_select_similar_area", [](WindowId, const std::string&) { do_select_similar_area(); }},
        {"do_selection_centroid", [](WindowId, const std::string&) { do_report_selection_centroid(); }},
        {"do_selection_perimeter", [](WindowId, const std::string&) { do_report_selection_perimeter(); }},
        {"do_toggle_guides", [](WindowId, const std::string&) { do_toggle_guides(app()); }},
        {"do_toggle_dimensions", [](WindowId, const std::string&) { do_toggle_dimensions(app()); }},
        {"toggle_hidden_geometry", [](WindowId, const std::string&) { toggle_hidden_geometry(app()); }},
        {"toggle_profiles", [](WindowId, const std::string&) { toggle_profiles(app()); }},
        {"do_toggle_xray", [](WindowId, const std::string&) { do_toggle_xray(app()); }},
        {"do_toggle_wireframe", [](WindowId, const std::string&) { do_toggle_wireframe(app()); }},
        {"do_toggle_hidden_line", [](WindowId, const std::string&) { do_toggle_hidden_line(app()); }},
        {"do_toggle_antialiasing", [](WindowId, const std::string&) { do_toggle_antialiasing(app()); }},
        {"do_toggle_projection", [](WindowId, const std::string&) { do_toggle_projection(app()); }},
        {"do_toggle_default_tray", [](WindowId, const std::string&) { do_toggle_default_tray(app()); }},
        {"toggle_display_flag", [](WindowId, const std::string& a) { toggle_edge_style_named(app(), a); }},
        {"show_selection_area", [](WindowId w, const std::string&) { show_selection_area(w); }},
        {"do_lock_node", [](WindowId, const std::string& a) { do_lock_node(a == "true"); }},
        {"do_unlock_all", [](WindowId, const std::string&) { do_unlock_all(); }},
        {"do_toggle_node_hidden", [](WindowId, const std::string&) { do_toggle_node_hidden(); }},
        {"do_nudge", [](WindowId, const std::string& a) { do_nudge(arg_vec3(a)); }},
        {"do_rotate_node", [](WindowId, const std::string& a) { do_rotate_node(arg_float(a)); }},
        {"do_scale_node", [](WindowId, const std::string& a) { do_scale_node(arg_float(a)); }},
        {"do_reset_scale", [](WindowId, const std::string&) { do_reset_scale(); }},
        {"do_zero_translation", [](WindowId, const std::string&) { do_zero_translation(); }},
        {"do_delete_guides", [](WindowId, const std::string&) { do_clear_guides(); }},
        {"do_clear_dimensions", [](WindowId, const std::string&) { do_clear_dimensions(); }},
        {"do_harden_edges", [](WindowId, const std::string&) { harden_edges_command(); }},
        {"do_reverse_all_faces", [](WindowId, const std::string&) { reverse_all_faces_command(); }},
        {"do_reverse_faces", [](WindowId, const std::string&) { reverse_faces_command(); }},
        {"do_fill_holes", [](WindowId, const std::string&) { fill_holes_command(); }},
        {"do_repair_mesh", [](WindowId, const std::string&) { repair_mesh_command(); }},
        {"do_triangulate_face", [](WindowId, const std::string&) { triangulate_face_command(); }},
        {"do_flatten_selection", [](WindowId, const std::string&) { flatten_selection_command(); }},
        {"start_divodavu",
         [](WindowId, const std::string&) {
             // Nodes are handed over as a list, loose geometry only as a number: 2 target faces
             // and 3 selected edges arrive as 5.
             AppState& s = app();
             start_divodavu(s.node_selection, target_faces().size() + s.selected_edges.size());
         }},
        {"do_soften_edges", [](WindowId, const std::string&) { soften_edges_command(); }},
        {"do_rotate_faces", [](WindowId, const std::string& a) { rotate_faces_command(arg_float(a)); }},
        {"do_scale_faces", [](WindowId, const std::string& a) { scale_faces_command(arg_float(a)); }},
        {"do_translate_faces", [](WindowId, const std::string& a) { translate_faces_command(arg_vec3(a)); }},
        {"do_mirror_faces_by_view", [](WindowId, const std::string&) { mirror_faces_by_view_command(); }},
        {"do_duplicate_faces", [](WindowId, const std::string&) { duplicate_faces_command(); }},
        {"do_extrude_along_view", [](WindowId, const std::string&) { extrude_along_view_command(); }},
        {"do_inset_face", [](WindowId, const std::string&) { inset_face_command(); }},
        {"do_split_face", [](WindowId, const std::string&) { split_face_command(); }},
        {"do_join_coplanar_edges", [](WindowId, const std::string&) { join_coplanar_edges_command(); }},
    };
    // Each group puts its names into the same table. A group that isn't called here compiles all
    // the same, but its names stay gaps, so a new group needs a line here as well as its
    // declaration.
    add_document_handlers(table);
    add_edit_handlers(table);
    add_typing_handlers(table);
    add_session_handlers(table);
    add_site_board_handlers(table);
    add_section_handlers(table);
    add_scene_light_handlers(table);
    add_building_handlers(table);
    add_toolset_handlers(table);
    add_collection_handlers(table);
    add_local_topology_handlers(table);
    add_repair_handlers(table);
    add_intersect_handlers(table);
    add_reshape_handlers(table);
    add_centre_handlers(table);
    return table;
}

const HandlerTable& handlers() {
    // A function-local static is built on the first call and only once, which avoids any
    // dependence on the start-up order of other files. It is const, so no names can be added after
    // that.
    static const HandlerTable table = build_handlers();
    return table;
}

}  // namespace

// Uses find because the table is const and a lookup must not add an entry for an unknown name. The
// pointer leads into the static table, so callers don't own it and may keep it while the program
// runs; they have to test for null before calling through it.
const CommandHandler* find_command_handler(const std::string& name) {
    const auto& t = handlers();
    const auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

}  // namespace zelkor
