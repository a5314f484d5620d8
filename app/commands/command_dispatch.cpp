// WM_COMMAND: the dispatch by command id, and the commands the window procedure carries
// out itself.
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/scene_playback.h"
#include "app/actions/section_commands.h"
#include "app/actions/solid_check.h"
#include "app/chrome/list_panels.h"
#include "app/app_state.h"
#include "app/actions/tool_switching.h"
#include "app/services/background_holders.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/document/document_files.h"
#include "app/actions/clear_annotations.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/actions/display_toggles.h"
#include "app/toolsets/divodavu_start.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/services/gui_services.h"
#include "app/commands/handler_groups.h"
#include "app/commands/commands_internal.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/selection/marquee_selection.h"
#include "app/toolsets/match_photo_session.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/commands/node_commands.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/toolsets/rodorad3_dialog.h"
#include "app/document/run_command.h"
#include "app/commands/selection_commands.h"
#include "app/selection/edit_selection.h"
#include "app/selection/node_names.h"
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
#include "core/solid/boolean_operands.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/site_commands.h"
#include "generators/terrain/subdivide_command.h"
#include "generators/mirror_selection.h"
#include "tools/arc_tools.h"
#include "tools/edit_tools.h"
#include "tools/freehand_tool.h"
#include "tools/measure_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

// The Animation Settings menu's transition and delay choices, in seconds.
constexpr float kAnimationSeconds[4] = {0.0f, 1.0f, 2.0f, 4.0f};

using namespace gui;
using namespace input_detail;
using namespace command_detail;

namespace {

// A copy of NODE's live faces through TRANSFORM; false when the node has no live face.
bool copy_node_faces(const SceneNode* node, const Mat4& transform, Mesh& out) {
    const Mesh& m = app().document.node_mesh(node);
    // A node with no live faces stops here with OUT untouched, so the caller can report missing
    // geometry before anything reaches the history.
    if (m.count_alive_faces() == 0) return false;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, m, transform, true);
    // The count covers everything in OUT, not just what was merged. The answer is therefore about
    // NODE only when OUT arrives empty, as it does from both calls in solid_tool.
    return out.count_alive_faces() > 0;
}

// The quote marks are UTF-8 bytes written as hex escapes. The name is joined on at run time; typed
// straight after an escape in the same literal, a name starting with a hex digit would be
// swallowed into it.
std::string quoted_node_name(const SceneNode* node) {
    return "\xc2\xab" + node_display_name(app().document, *node) + "\xc2\xbb";
}

// After the boolean: a result with naked edges from two closed solids is not a solid, so the
// edit is taken back (nothing left to redo) and the status says so. True when it was.
bool took_back_open_result(const std::string& name, const Mesh& result, std::uint64_t done_before) {
    AppState& s = app();
    // Counted before the undo loop, because RESULT refers to the live mesh and undoing the boolean
    // changes that mesh back. The status line below needs the number from the refused result.
    const std::uint64_t naked = boolean_naked_edges(result);
    // If the history has not grown past DONE_BEFORE there is no entry of ours to undo, and the
    // loop must not reach the user's earlier edits. With done_before 7 and the index at 8, it
    // undoes once and stops at 7.
    if (naked == 0 || s.history.index() <= done_before) return false;
    while (s.history.index() > done_before) s.history.undo();
    // An undone entry normally stays available to Redo, which would bring the open result straight
    // back. Dropping the tail removes that path.
    s.history.drop_redo_tail();
    s.status_text = name + " refused: the result came back open (" + std::to_string(naked) +
                    " naked edge(s)) from two closed solids, so it was not kept; the model is as it was.";
    return true;
}

// With two nodes selected, one is the target and the other the tool, and the result is written
// into the target's mesh. Otherwise the first selected node is the tool and the model's root mesh
// is the target. Both paths check the operands, run the boolean, delete the tool unless this is
// Trim, and take everything back if the result is open. WHICH indexes both tables unchecked, so it
// must be 0 to 4.
void solid_tool(std::int32_t which) {
    // 0 Union, 1 Subtract, 2 Trim, 3 Intersect, 4 Outer Shell.
    static const char* const names[] = {"Union", "Subtract", "Trim", "Intersect", "Outer Shell"};
    // Five tools share three operation codes. Outer Shell runs the same operation as Union (0),
    // and Trim the same as Subtract (1). Trim differs only in what happens around the boolean: its
    // cutter is kept.
    static const std::int32_t codes[] = {0, 1, 1, 2, 0};
    AppState& s = app();
    const std::string name = names[which];
    const std::int32_t op = codes[which];
    // Subtract and Trim read the selection as cutter first, solid second; the other tools keep the
    // first one picked as the target. Picking A then B makes Subtract cut B with A, while Union
    // merges B into A.
    const bool cutter_first = which == 1 || which == 2;
    const bool trim = which == 2;
    std::vector<SceneNode*> nodes = selected_nodes(app());
    if (nodes.empty()) {
        s.status_text = cutter_first ? name + ": select the cutter first, then Shift+click the solid to cut."
                                     : name + ": select a group or component first";
        return;
    }
    // Exactly two nodes work on each other and leave the root mesh alone. Any other non-empty
    // count goes on to the path against the model further down.
    if (nodes.size() == 2) {
        SceneNode* target = cutter_first ? nodes[1] : nodes[0];
        SceneNode* tool = cutter_first ? nodes[0] : nodes[1];
        if (target->locked || tool->locked) {
            s.status_text = name + ": one of the two groups is locked";
            return;
        }
        // Both meshes are tested up front, which is why the result of copy_node_faces can be
        // ignored a few lines below.
        if (s.document.node_mesh(target).count_alive_faces() == 0 ||
            s.document.node_mesh(tool).count_alive_faces() == 0) {
            s.status_text = name + ": both selected groups need geometry";
            return;
        }
        const Mat4 tw = s.document.node_world_transform_or(target, Mat4{});
        const Mat4 ow = s.document.node_world_transform_or(tool, Mat4{});
        Mesh copy;
        // The boolean works in the target's own coordinates, so the tool's faces go from tool
        // space to world (ow) and then into target space (the inverse of tw). With the target
        // moved 10 along x and the tool 12, the tool's faces land at 2 in the target's space.
        copy_node_faces(tool, tw.inverse() * ow, copy);
        // Checked on the copy, since that is the geometry the boolean will use, and before any
        // command runs, so a refusal leaves the model and the history as they were.
        const BooleanOperandCheck check = check_boolean_operands(s.document.node_mesh(target), copy);
        if (!check.ok()) {
            s.status_text = boolean_refusal_line(name, check, quoted_node_name(target), quoted_node_name(tool));
            return;
        }
        bool changed = false;
        bool taken_back = false;
        // Both marks must be read before the first command runs. The stamp lets
        // note_history_change compare against the state before the edit, and the index tells
        // took_back_open_result how far it may undo.
        const std::uint64_t stamp = s.history.stamp();
        const std::uint64_t done_before = s.history.index();
        {
            // The scope makes the boolean and the deletion of the tool one history entry, so a
            // single Ctrl+Z brings both back. The braces matter: the group closes at the end of
            // this block, before the code below may start undoing.
            GroupScopeHolder group;
            group.reset(std::make_unique<CommandGroupScope>(s.history, name));
            // The copy is moved into the command and must not be read afterwards. A null return
            // counts as no change, the same as a command that ran without executing.
            auto* c = static_cast<SolidBooleanCommand*>(run_command(
                std::make_unique<SolidBooleanCommand>(&s.document.mutable_node_mesh(target), std::move(copy), op)));
            changed = c && c->executed;
            // Decided inside the scope, ahead of the delete, so that a result about to be refused
            // does not first remove the tool.
            taken_back = changed && boolean_naked_edges(s.document.node_mesh(target)) != 0;
            if (changed && !trim && !taken_back) run_command(std::make_unique<DeleteNodeCommand>(&s.document, tool));
        }
        // The group is closed by now, so the undo acts on a finished entry. The refusal text is
        // already in the status line, and returning here keeps the success messages below from
        // replacing it.
        if (taken_back && took_back_open_result(name, s.document.node_mesh(target), done_before)) {
            note_history_change(stamp);
            refresh_inference();
            s.scene_dirty = true;
            return;
        }
        note_history_change(stamp);
        // The target survives every two-node tool, so it becomes the selection. The tool may have
        // just been deleted, and leaving it selected would keep a reference to a node no longer in
        // the document.
        select_after_edit(s, EditSelection::of_nodes({target}));
        refresh_inference();
        s.scene_dirty = true;
        if (changed) {
            const char* suffix = trim ? " — the second one picked is trimmed, the cutter is kept"
                                 : which == 1 ? " — the first one picked cut the second"
                                              : " — the result is the first one picked";
            s.status_text = "Solid: " + name + " of the two selected groups" + suffix + " (Ctrl+Z undoes)";
        } else {
            s.status_text = "Solid Tools: nothing to combine";
        }
        return;
    }
    // Only the first selected node is used from here on, and it is always the tool, whichever
    // command was picked. The root mesh takes the target's place, so Subtract and Trim cut the
    // model with the group.
    SceneNode* tool = nodes.front();
    Mesh copy;
    // The target is the root mesh, so the node's world transform alone puts the copy in the right
    // space; no inverse is needed as it is between two groups.
    if (!copy_node_faces(tool, s.document.node_world_transform_or(tool, Mat4{}), copy)) {
        s.status_text = name + ": that group has no geometry";
        return;
    }
    const BooleanOperandCheck check = check_boolean_operands(*s.root_mesh, copy);
    if (!check.ok()) {
        s.status_text = boolean_refusal_line(name, check, "the model", quoted_node_name(tool));
        return;
    }
    bool changed = false;
    bool taken_back = false;
    const std::uint64_t stamp = s.history.stamp();
    const std::uint64_t done_before = s.history.index();
    {
        GroupScopeHolder group;
        // Trim issues a single command here and already undoes in one step. The other tools follow
        // the boolean with a delete, and the group holds the two together.
        if (!trim) group.reset(std::make_unique<CommandGroupScope>(s.history, name));
        auto* c = static_cast<SolidBooleanCommand*>(
            run_command(std::make_unique<SolidBooleanCommand>(s.root_mesh, std::move(copy), op)));
        changed = c && c->executed;
        taken_back = changed && boolean_naked_edges(*s.root_mesh) != 0;
        // Trim keeps its cutter, an unchanged model has not used the tool, and a refused result
        // must leave it in place; in all other cases the tool's geometry has gone into the model
        // and the node goes away.
        if (changed && !trim && !taken_back) run_command(std::make_unique<DeleteNodeCommand>(&s.document, tool));
    }
    if (taken_back && took_back_open_result(name, *s.root_mesh, done_before)) {
        note_history_change(stamp);
        refresh_inference();
        s.scene_dirty = true;
        return;
    }
    note_history_change(stamp);
    // The model's faces are new ones: none is selected; the cutter is gone, or (Trim) kept.
    if (changed)
        select_after_edit(s, trim ? EditSelection::of_nodes({tool}) : EditSelection{});
    else
        s.selected_faces.clear();
    refresh_inference();
    s.scene_dirty = true;
    if (!changed) {
        s.status_text = "Solid Tools: nothing to combine";
    } else if (trim) {
        s.status_text = "Solid: Trim applied — the cutter is still there";
    } else {
        const char* what = which == 1 ? "the cutter was consumed" : which == 3 ? "only the overlap is left" : "the two solids are one now";
        s.status_text = "Solid: " + name + " applied — " + what + " (Ctrl+Z undoes)";
    }
}

// The command works on the root mesh and decides itself which faces it can subdivide. The status
// line is then built from what it recorded: the faces it made and the ones it replaced.
void add_detail() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Add Detail: select the triangles to subdivide first";
        return;
    }
    // Taken now because the list is moved into the command on the next line. Comparing it with the
    // replaced count shows whether some were left out: 5 asked and 3 replaced means 2 were not
    // triangles.
    const std::size_t asked = faces.size();
    auto* c = static_cast<SubdivideFacesCommand*>(
        run_command(std::make_unique<SubdivideFacesCommand>(s.root_mesh, std::move(faces))));
    // The triangles subdivided are gone; their pieces are not selected.
    if (c) select_after_edit(s);
    refresh_inference();
    s.scene_dirty = true;
    const std::uint64_t made = c ? c->new_faces : 0;
    const bool skipped = c && c->replaced.size() < asked;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Add Detail — %llu new face(s)%s", static_cast<unsigned long long>(made),
                  skipped ? " · non-triangles left alone" : "");
    s.status_text = buf;
}

// Uses one face as a footprint on the terrain. Its outline is flattened to x and y, its mean
// height becomes the level to grade to, and the reach is measured from its centre to its farthest
// corner.
void stamp() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Stamp: select exactly one face to use as the footprint";
        return;
    }
    const Mesh& m = *s.root_mesh;
    std::vector<Vec2> outline;
    Vec3 sum;
    std::size_t count = 0;
    // A dead face id leaves count at zero, so it ends in the same "no outline" message as a face
    // with too few corners.
    if (m.face_alive(faces[0])) {
        std::vector<std::uint32_t> ring;
        m.face_vertices_into(faces[0], ring);
        for (std::uint32_t v : ring) {
            const Vertex& vx = m.vertices()[v];
            const Vec3 p{vx.x, vx.y, vx.z};
            outline.push_back({p.x, p.y});
            sum = sum + p;
            ++count;
        }
    }
    // Fewer than three corners enclose no area. The test also protects the division by count just
    // below.
    if (count < 3) {
        s.status_text = "Stamp: that face has no outline";
        return;
    }
    // This is the mean of the corners, not the centre of area, so extra vertices along one edge
    // pull it that way. Its z is the height handed to the command.
    const Vec3 c = (1.0f / static_cast<float>(count)) * sum;
    // The radius starts at 0.5 so that a tiny footprint still gets some reach. For a square with
    // corners at 0 and 4 the centre is (2, 2) and the farthest corner is about 2.83 away, which
    // becomes the radius.
    float radius = 0.5f;
    for (const Vec2& q : outline) radius = std::max(radius, std::hypot(q.x - c.x, q.y - c.y));
    auto* cmd = static_cast<StampTerrainCommand*>(
        run_command(std::make_unique<StampTerrainCommand>(s.root_mesh, std::move(outline), c.z, radius)));
    refresh_inference();
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Stamp — %d vertex(es) graded", cmd ? static_cast<int>(cmd->count) : 0);
    s.status_text = buf;
}

// Numbers outside 0 to 13 are ignored. The tray is docked even when the panel is being closed, but
// the scroll request is made only on opening, since a closed panel has nothing to show.
void toggle_tray_panel(std::int32_t n) {
    if (n < 0 || n > 13) return;
    bool& open = tray_panel_open_flag(n);
    open = !open;
    app().tray_docked = true;
    if (open) tray_state().scroll_to_panel = n;
}

// The commands the window procedure carries out itself; false for one whose services
// have not landed (it then takes default handling as a gap does).
bool run_inline(WindowId window, CommandId id) {
    AppState& s = app();
    // Nine ids stand for positions in the recent files list: 3282 opens entry 2. A position past
    // the end of the list does nothing but still counts as handled.
    if (id >= 3280 && id <= 3288) {
        const auto& list = recent_files();
        const std::size_t i = id - 3280u;
        if (i < list.size()) {
            const std::string& path = list[i];
            std::error_code ec;
            // The error_code overload does not throw. A path that cannot be examined, such as one
            // on a missing drive, reads as not existing and gets the warning instead of ending the
            // command.
            if (!std::filesystem::exists(path, ec)) {
                backend().message_box(window, path + "\n\nThis file has been moved or deleted.", "Open",
                                      MB_OK | MB_ICONWARNING);
            } else if (confirm_save_changes(window)) {
                open_or_import_file(window, path);
            }
        }
        return true;
    }
    if (id >= 3700 && id <= 3707) return rodorad3_menu_command(s, window, static_cast<int>(id));
    if (id >= 2030 && id <= 2049) {
        toggle_toolbar_visible(window, static_cast<std::int32_t>(id) - 2030);
        return true;
    }
    // The fourteen ids map straight to panels 0 to 13, the full range toggle_tray_panel accepts.
    if (id >= 2060 && id <= 2073) {
        toggle_tray_panel(id - 2060);
        return true;
    }
    if (id >= 1210 && id <= 1239) {
        // The first id, 1210, gives style -1, meaning plain thickness; 1211 is entry 0 of
        // wall_styles and 1214 is entry 3. An id past the end of the list is also reported as
        // plain thickness.
        const std::int32_t style = static_cast<std::int32_t>(id) - 1211;
        g_input.wall_style = style;
        activate_tool(kToolWall);
        s.status_text = style < 0 || static_cast<std::size_t>(style) >= s.wall_styles.size()
                            ? std::string("Wall style: plain thickness")
                            : "Wall style: " + s.wall_styles[static_cast<std::size_t>(style)].name;
        return true;
    }
    switch (id) {
        case 1008:
            s.beauty = !s.beauty;
            s.status_text = toggle_text(s.beauty, "Beauty shading on.", "Beauty shading off.");
            s.scene_dirty = true;
            return true;
        case 1013:
            s.show_edges = !s.show_edges;
            s.status_text = toggle_text(s.show_edges, "Edges on.", "Edges off.");
            s.scene_dirty = true;
            return true;
        case 1020:
            s.large_tool_set = !s.large_tool_set;
            // Showing or hiding this tool set changes the room left for the view, so the viewport
            // is measured again. The scene tab commands do the same, while toggles that only
            // change what is drawn set scene_dirty.
            update_viewport_size(window);
            s.status_text = toggle_text(s.large_tool_set, "Zirev Erod Oro shown", "Zirev Erod Oro hidden");
            return true;
        case 1021:
            s.world_axes = !s.world_axes;
            s.status_text = toggle_text(s.world_axes, "Axes shown", "Axes hidden");
            s.scene_dirty = true;
            return true;
        case 1022:
            s.model_hud = !s.model_hud;
            s.status_text = toggle_text(s.model_hud, "Model counters shown", "Model counters hidden");
            return true;
        case 1023:
            s.scene_tabs = !s.scene_tabs;
            update_viewport_size(window);
            s.status_text = toggle_text(s.scene_tabs, "Scene tabs shown", "Scene tabs hidden");
            return true;
        case 1024:
            s.scale_figure = !s.scale_figure;
            s.status_text = toggle_text(s.scale_figure, "Scale figure shown", "Scale figure hidden");
            s.scene_dirty = true;
            return true;
        case 1025:
            // Once the GPU path has failed on this host the toggle is refused, so gl_enabled
            // cannot be switched on again from here.
            if (s.gl_failed) {
                s.status_text = "GPU viewport unavailable on this host — CPU raster only";
                return true;
            }
            s.gl_enabled = !s.gl_enabled;
            if (!s.gl_enabled) {
                s.scene_dirty = true;
                s.status_text = "GPU Viewport OFF — CPU ray-caster";
            } else {
                s.viewport_fresh = true;
                s.status_text = "GPU Viewport ON";
            }
            backend().invalidate(window);
            return true;
        case 1029: do_flip_along({1, 0, 0}, "red"); return true;
        case 1030: do_flip_along({0, 1, 0}, "green"); return true;
        case 1031: do_flip_along({0, 0, 1}, "blue"); return true;
        case 1896:
            activate_tool(kToolMeasure);
            // The cast gives null if the active tool is not the measure tool after activation. The
            // mode and prompt are then skipped rather than applied to some other tool.
            if (auto* measure = dynamic_cast<MeasureTool*>(s.active_tool.get())) {
                measure->set_mode(1);
                s.status_text = measure->prompt();
            }
            return true;
        case 2053:
            if (match_photo().active) finish_match_photo(true);
            return true;
        case 1817:
            if (!s.tray_docked) do_toggle_default_tray(s);
            do_solid_check();
            return true;
        case 3309:
            s.section_planes_shown = !s.section_planes_shown;
            // A hidden plane must not stay selected, or later commands could act on something the
            // user cannot see. The cut itself is not touched.
            if (!s.section_planes_shown) s.selected_section = -1;
            s.status_text =
                toggle_text(s.section_planes_shown, "Section planes shown", "Section planes hidden (the cut stays on)");
            s.scene_dirty = true;
            return true;
        case 1027:
            s.back_faces_tinted = !s.back_faces_tinted;
            s.status_text = toggle_text(s.back_faces_tinted, "Back faces shown in blue-grey — anything blue is reversed",
                                        "Back faces painted like front faces");
            s.scene_dirty = true;
            return true;
        case 1028:
            s.monochrome = !s.monochrome;
            s.status_text = toggle_text(s.monochrome, "Monochrome — materials off, shading kept", "Materials shown");
            s.scene_dirty = true;
            return true;
        case 1032:
            g_input.mirror_face_plane = !g_input.mirror_face_plane;
            // The face-plane and axis-offset ways of mirroring exclude each other, so this command
            // and 3390 each clear the other's flag before activating the tool.
            g_input.mirror_axis_offset = false;
            activate_tool(kToolMirror);
            if (g_input.mirror_face_plane) s.status_text = "Mirror: click a face to fold across its own plane (any slope)";
            return true;
        case 1041:
            // The dialog opens only when a newer version is known and no download is under way. In
            // every other case a check is started.
            if (update_ui_state().newer_known && !update_ui_state().download_running.load())
                show_update_dialog(window);
            else
                begin_update_check(window, true);
            return true;
        case 1043: {
            UpdateSettings& st = update_settings();
            st.report_crashes = !st.report_crashes;
            save_update_settings();
            s.status_text = toggle_text(st.report_crashes, "Send crash reports: on", "Send crash reports: off");
            return true;
        }
        case 1139:
            // Each use steps from off to 0.35, to 0.7 and back to off. The tests are ranges rather
            // than exact matches, so a value set elsewhere still finds its place: 0.2 goes to
            // strong, 0.6 goes to off.
            if (s.vignette <= 0.0f) {
                s.vignette = 0.35f;
                s.status_text = "Vignette Mild — beauty only";
            } else if (s.vignette < 0.5f) {
                s.vignette = 0.7f;
                s.status_text = "Vignette Strong — beauty only";
            } else {
                s.vignette = 0.0f;
                s.status_text = "Vignette OFF — View > Vignette";
            }
            s.scene_dirty = true;
            return true;
        case 1402:
            if (!do_delete_selection())
                s.status_text = "Erase: nothing selected (Select tool, click a face, edge or group, then Delete)";
            return true;
        case 1143:
            if (s.open_node) {
                close_open_container(s);
                backend().invalidate(window);
            }
            return true;
        case 1144: solid_tool(1); return true;
        case 1301:
            s.tray_instructor_open = !s.tray_instructor_open;
            s.status_text = toggle_text(s.tray_instructor_open, "Instructor shown", "Instructor hidden");
            return true;
        case 1401:
            s.tray_docked = true;
            s.tray_entity_open = true;
            s.status_text = "Entity Info shown";
            return true;
        case 1506:
            s.scene_tabs = false;
            update_viewport_size(window);
            s.status_text = "Scene tabs hidden — View ▸ Scene Tabs to restore";
            return true;
        case 1507: do_play_animation(window); return true;
        case 1986: cut_at_active_section(false); return true;
        case 1987: cut_at_active_section(true); return true;
        // Each of these scene commands changes one setting and passes -1 in the other two places.
        // Here only the loop flag is given, as the opposite of its present state.
        case 1508: set_scene_transitions(-1.0f, -1.0f, s.scene_loop ? 0 : 1); return true;
        case 1510:
        case 1511:
        case 1512:
        case 1513: set_scene_transitions(kAnimationSeconds[id - 1510], -1.0f, -1); return true;
        // The id picks the entry by its distance from the first case: 1512 gives index 2, a
        // transition of 2 seconds. The delay group below counts from 1514 in the same way.
        case 1514:
        case 1515:
        case 1516:
        case 1517: set_scene_transitions(-1.0f, kAnimationSeconds[id - 1514], -1); return true;
        // Angles are in radians, the turn around the vertical first and the tilt second. Top and
        // Bottom use 1.5533, about 89 degrees, and so stop just short of looking straight along
        // the vertical.
        case 1601: set_view_angles(-0.7854f, 0.6155f, "Iso"); return true;
        case 1602: set_view_angles(-1.5708f, 1.5533f, "Top"); return true;
        case 1603: set_view_angles(-1.5708f, -1.5533f, "Bottom"); return true;
        case 1604: set_view_angles(-1.5708f, 0.0f, "Front"); return true;
        case 1605: set_view_angles(1.5708f, 0.0f, "Back"); return true;
        case 1606: set_view_angles(3.14159f, 0.0f, "Left"); return true;
        case 1607: set_view_angles(0.0f, 0.0f, "Right"); return true;
        case 1609:
        case 1610:
            g_input.two_point_perspective = false;
            // The shared helper can only toggle, so it is called just when the camera is not
            // already in the wanted projection. Choosing Parallel while already parallel changes
            // nothing but the status line.
            if (s.view_camera.ortho != (id == 1609)) do_toggle_projection(s);
            s.status_text = id == 1609 ? "Parallel projection" : "Perspective";
            return true;
        case 1613: {
            set_nav_mode(NavMode::FieldOfView);
            update_fov_typing_status();
            return true;
        }
        case 1614:
            set_nav_mode(NavMode::ZoomWindow);
            s.status_text = "Zoom Window: drag a box around what you want to fill the view";
            return true;
        case 1615:
            s.view_camera.ortho = false;
            // The history is pushed before the pitch is levelled, so the tilt being left is still
            // there to record. A level view direction is what keeps vertical lines upright in
            // two-point perspective.
            push_view_history();
            s.orbit_pitch = 0.0f;
            camera_changed();
            g_input.two_point_perspective = true;
            g_input.walk_mode = false;
            set_nav_mode(NavMode::Pan);
            s.status_text = "Two-point perspective. Drag to pan; orbiting leaves it.";
            s.scene_dirty = true;
            return true;
        case 1616:
            set_nav_mode(NavMode::Orbit);
            if (!g_input.walk_mode) g_input.look_around = true;
            s.status_text = "Drag to look around. The eye stays where it is.";
            return true;
        case 1617:
            set_nav_mode(NavMode::PositionCamera);
            s.status_text = "Position Camera — click where you want to stand";
            return true;
        case 1619:
            activate_tool(kToolSelect);
            // Lasso mode is set after the Select tool is activated, and points left from an
            // earlier loop are dropped so that the new one starts empty.
            g_input.lasso_mode = true;
            g_input.lasso_points.clear();
            s.status_text =
                "Drag a loop around what you want to select. Shift = Add/Subtract. Ctrl = Add. Shift + Ctrl = Subtract.";
            return true;
        case 1622:
            s.drawing_axes = Mat4{};
            s.status_text = "Axes reset to the world frame";
            s.scene_dirty = true;
            return true;
        case 1626: add_detail(); return true;
        case 1627: solid_tool(0); return true;
        case 1628: solid_tool(2); return true;
        case 1629: solid_tool(3); return true;
        case 1630: solid_tool(4); return true;
        case 1631: stamp(); return true;
        case 1632:
            // 2D and 3D text share one tool, and this flag tells them apart. It is set before
            // activation so the tool starts in the right mode.
            g_input.text3d = false;
            activate_tool(kToolText);
            return true;
        case 1633:
            g_input.text3d = true;
            activate_tool(kToolText);
            s.status_text = "3D Text — click where it goes, type, then Enter";
            return true;
        case 1640: case 1641: case 1642: case 1643: case 1644: {
            static const char* const fonts[] = {"Arial", "Times New Roman", "Tahoma", "Courier New", "Verdana"};
            s.text3d_font = fonts[id - 1640];
            s.status_text = std::string("3D Text font: ") + fonts[id - 1640];
            return true;
        }
        case 1645: case 1646: case 1647: {
            static const char* const how[] = {"left", "centered", "right"};
            s.text3d_align = std::clamp(static_cast<int>(id) - 1645, 0, 2);
            s.status_text = std::string("3D Text aligned ") + how[s.text3d_align];
            return true;
        }
        case 1648:
            g_input.text3d_filled = !g_input.text3d_filled;
            s.status_text = toggle_text(g_input.text3d_filled, "3D Text: filled", "3D Text: outline only");
            return true;
        case 1649:
            g_input.text3d_extruded = !g_input.text3d_extruded;
            s.status_text = toggle_text(g_input.text3d_extruded, "3D Text: extruded", "3D Text: flat");
            return true;
        case 1703:
            select_none();
            return true;
        case 2091:
            soften_edges_command();
            s.tray_soften_open = true;
            return true;
        case 2056:
            s.developer_info = !s.developer_info;
            save_settings_if_changed();
            s.status_text = toggle_text(s.developer_info, "Developer Info on.", "Developer Info off.");
            s.scene_dirty = true;
            return true;
        case 2074:
            for (int n = 0; n < 14; ++n) {
                // toggle_tray_panel is called for its docking of the tray, but it would open a
                // panel that was closed. The next line forces the flag to false, so all fourteen
                // end up closed whatever their state was.
                toggle_tray_panel(n);
                tray_panel_open_flag(n) = false;
            }
            // Each panel that was briefly opened in the loop left a scroll request behind. With
            // everything closed, the last of them has to be withdrawn.
            tray_state().scroll_to_panel = -1;
            return true;
        case 3215: {
            const std::vector<SceneNode*> nodes = selected_nodes(app());
            // Only the first selected node is opened. An empty selection or a locked node is
            // passed over without a message, and the command still counts as handled.
            if (!nodes.empty() && !nodes.front()->locked) open_container_node(s, nodes.front());
            return true;
        }
        case 3219: {
            SolidInspectionOptions options;
            options.planarity_tolerance = 1e-4f;
            options.area_tolerance = 1e-9f;
            // The repair runs on the mesh being edited, which inside an open group need not be the
            // root mesh that Add Detail and Stamp work on.
            run_command(std::make_unique<RepairSolidCommand>(&active_mesh_of(s), 7, options));
            refresh_inference();
            s.scene_dirty = true;
            s.status_text = "Faces oriented to match their neighbours.";
            return true;
        }
        case 3300:
            s.shadows_on = !s.shadows_on;
            s.status_text = toggle_text(s.shadows_on, "Shadows on.", "Shadows off.");
            s.scene_dirty = true;
            return true;
        case 3301:
            // Fog is a strength rather than a flag, so turning it off stores the value for the
            // next time. A strength of 0.4 goes to 0 and comes back as 0.4.
            if (s.fog > 0.0f) {
                g_input.remembered_fog = s.fog;
                s.fog = 0.0f;
            } else {
                s.fog = g_input.remembered_fog;
            }
            s.status_text = s.fog > 0.0f ? "Fog on." : "Fog off.";
            s.scene_dirty = true;
            return true;
        case 3302:
            // The prompt needs a face to act on, so an empty target stops here with both a status
            // line and a message box.
            if (target_faces().empty()) {
                s.status_text = "Push Face: chọn mặt trước, rồi bấm Push Face";
                backend().message_box(window, "Chỉ áp dụng cho [Face/Mặt phẳng] hoặc [Edge/Cạnh] kín.", "Push Face",
                                      MB_OK | MB_ICONWARNING);
                return true;
            }
            open_push_face_prompt();
            return true;
        case 1033:
        case 1034:
        case 1035: open_size_prompt(static_cast<std::int32_t>(id - 1033)); return true;
        case 3306:
        case 3307: open_quick_rotate_prompt(id == 3306); return true;
        case 3910:
            g_input.mirror_tamix = !g_input.mirror_tamix;
            g_input.mirror_face_plane = false;
            g_input.mirror_axis_offset = false;
            activate_tool(kToolMirror);
            if (g_input.mirror_tamix) s.status_text = tamix_mirror_prompt(false);
            return true;
        case 3390:
            g_input.mirror_axis_offset = !g_input.mirror_axis_offset;
            g_input.mirror_face_plane = false;
            activate_tool(kToolMirror);
            if (g_input.mirror_axis_offset) s.status_text = "Mirror: click a face, then an offset — plane snaps to XY/XZ/YZ";
            return true;
        default: return false;
    }
}

}  // namespace

// The table entry for ID decides the route: "inline" goes to run_inline, other names go to a
// registered handler with the entry's argument. Whatever is unknown or declined ends in the
// default window procedure; handled commands repaint the window and return 0.
LRESULT dispatch_menu_command(WindowId window, CommandId id) {
    const CommandEntry* e = find_command(id);
    if (!e) return backend().def_window_proc(window, WM_COMMAND, id, 0);
    // The close message is posted, not sent, so this command returns before the window deals with
    // it. Exit then takes the same route as any other WM_CLOSE.
    if (id == 1005) {
        backend().post_message(window, WM_CLOSE, 0, 0);
        return 0;
    }
    // New and the sample models replace the model on screen: they ask about unsaved changes
    // first, as New's key does.
    if ((e->handler == "do_new_document" || e->handler == "do_load_demo_model") &&
        !confirm_save_changes(window))
        return 0;
    bool handled = false;
    // Lives until the function returns, so its destructor runs after the command on every path
    // below. It is created after the unsaved-changes question, so a cancelled command never enters
    // the scope.
    const CommandSelectionScope settle_selection(app());
    if (e->handler == "inline") {
        handled = run_inline(window, id);
    } else if (const CommandHandler* h = find_handler(e->handler)) {
        (*h)(window, e->argument);
        handled = true;
    }
    // Reached when run_inline returned false or when no handler is registered under the entry's
    // name. No repaint is requested in that case.
    if (!handled) return backend().def_window_proc(window, WM_COMMAND, id, 0);
    backend().invalidate(window);
    return 0;
}

}  // namespace zelkor
