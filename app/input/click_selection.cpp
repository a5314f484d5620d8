/*
 * Turns one click in the viewport into a selection held in AppState, trying the possible targets
 * in a fixed order and stopping where one claims the click. The left click reads its pending press
 * from g_input; the right click tests planes and nodes itself, then stages such a press and runs
 * the same left-click code. The Scale tool's click goes through a temporary Select tool instead,
 * so the active tool is left alone. Picked faces, edges and vertices live both in the Select tool
 * and in AppState, and the two have to be kept in step.
 */
#include "app/input/click_selection.h"

#include <algorithm>
#include <vector>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "app/selection/curve_picking.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/marquee_selection.h"
#include "app/document/open_container.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/selection/selection_summary.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/wide_texts.h"
#include "core/document/element_selection.h"
#include "core/mesh/curve_measure.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace input_detail;

namespace {

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// HIT is meant to be read only after a true result.
bool guide_under(std::array<std::int32_t, 2> p, GuideScreenHit& hit) {
    return guide_at_screen(gui::Point{p[0], p[1]}, hit);
}

// Sets the guide index and nothing else; clearing the other kinds of selection is up to the
// caller.
void select_guide(AppState& s, const GuideScreenHit& hit) {
    s.selected_guide = static_cast<std::int32_t>(hit.guide);
}

// The Select tool's click at the press point, as the window forwards it.
// The picked face (-1 for none) stands as the hovered face, so the tool never falls back to
// the face whose centre lies nearest a click on empty space.
void forward_click(AppState& s, SelectTool& tool, const ScreenPick& pick, bool shift, bool ctrl) {
    fill_tool_context(shift, ctrl, false, pick, false, pick.point);
    s.tool_context.has_hover = true;
    s.tool_context.hover_face = pick.face;
    tool.on_click(s.tool_context, pick.point);
    // Cleared after on_click, because the tool receives the same context and reads this click from
    // it.
    s.tool_context.clear_event_fields();
}

// CURVE must be a valid index, which the caller checks. A closed curve that measures as a circle
// is called a polygon below 12 points: 6 points give the polygon text, 24 the circle text.
const char* ring_text(Mesh& mesh, std::uint64_t curve) {
    const Curve& c = mesh.curves()[curve];
    if (c.is_closed_bound())
        return measure_circle(c.points).ok && c.points.size() < 12
                   ? "Polygon selected. Change its sides or radius in Entity Info."
                   : "Circle selected. Change its segments or radius in Entity Info.";
    return "Arc selected. Change its segments or radius in Entity Info.";
}

}  // namespace

// An index that is negative or past the end changes nothing, not even the status text.
void select_section_plane(std::int32_t index) {
    AppState& s = app();
    if (index < 0 || static_cast<std::size_t>(index) >= s.document.sections.size()) return;
    clear_face_selection(s);
    s.node_selection.clear();
    s.selected_section = index;
    s.status_text = "Section plane \xe2\x80\x9c" + s.document.sections[static_cast<std::size_t>(index)].name +
                    "\xe2\x80\x9d selected. Right-click for Reverse and Active Cut.";
    s.scene_dirty = true;
}

// The numbered steps run from the most specific gesture to the loosest one, and their order
// decides what wins when several things lie under the cursor. A drag, a plane or a node ends the
// function early; the later steps refine what the Select tool picked.
void select_tool_click(bool shift, bool ctrl) {
    AppState& s = app();
    WindowInputState& in = g_input;
    // The destructor runs at every return, including the early one just below, so a press can
    // never stay pending after the release.
    struct EndClick {
        WindowInputState& in;
        ~EndClick() {
            in.marquee_active = false;
            in.marquee_dragged = false;
        }
    } end{in};
    // The cast gives null for an absent tool or one of another class, so the kind and the object
    // are both checked before use.
    auto* tool = dynamic_cast<SelectTool*>(s.active_tool.get());
    if (!in.marquee_active || s.active_tool_kind != kToolSelect || !tool) return;
    const bool plain = !shift && !ctrl;
    // 1. The curve list keeps only curves that are still valid; a plain click starts afresh.
    s.picked_arc = -1;
    s.selected_curve_ids = selected_curves(s);
    // With a modifier held the list survives, since step 13 adds to it or removes from it.
    if (plain) s.selected_curve_ids.clear();
    // 2, 3. A lasso of three points or more, else a drag: the marquee glue.
    if (in.lasso_mode && in.lasso_points.size() >= 3) {
        // The points are passed on before they are cleared; the next lasso must start from an
        // empty list.
        select_in_lasso(s, in.lasso_points, shift, ctrl);
        in.lasso_points.clear();
        return;
    }
    if (in.marquee_dragged) {
        select_in_marquee(s, in.marquee_start, in.marquee_current, shift, ctrl);
        return;
    }
    // Drops the one or two points of a lasso too short for step 2.
    in.lasso_points.clear();
    // The click counts where the button went down, not where it was released.
    const std::array<std::int32_t, 2> press = in.marquee_start;
    // 4. A plane's outline, on a plain click only.
    if (plain) {
        const std::int32_t plane = section_plane_at_screen(press[0], press[1]);
        if (plane >= 0) {
            s.node_selection.clear();
            select_section_plane(plane);
            return;
        }
        // A plain click that misses the planes gives up the selected one; a click with a modifier
        // keeps it.
        s.selected_section = -1;
    }
    // 5, 6. A node under the cursor (a guide in front of it wins on a plain click).
    const ScreenPick pick = pick_at_screen(press[0], press[1]);
    if (pick.node) {
        SceneNode* node = const_cast<SceneNode*>(pick.node);
        GuideScreenHit hit;
        // Both keys together are tested first; otherwise Shift alone would catch the case and
        // toggle instead of remove.
        if (shift && ctrl) {
            remove_node(s.node_selection, node);
        } else if (shift) {
            toggle_node(s.node_selection, node);
        } else if (ctrl) {
            add_node_unique(s.node_selection, node);
        } else if (guide_under(press, hit)) {
            clear_face_selection(s);
            s.selected_edges.clear();
            s.selected_vertices.clear();
            s.node_selection.clear();
            // The tool keeps lists of its own, so they are emptied along with the state's; step 7
            // would otherwise start from stale faces, edges and vertices.
            if (tool) tool->set_selection({}, {});
            select_guide(s, hit);
        } else {
            clear_face_selection(s);
            s.selected_edges.clear();
            s.selected_vertices.clear();
            if (tool) tool->set_selection({}, {});
            s.selected_guide = -1;
            s.node_selection = {node};
        }
        update_selection_summary(s);
        s.scene_dirty = true;
        return;
    }
    // 7. The Select tool takes the click.
    if (plain) s.node_selection.clear();
    // Copied before the click because the tool changes its lists in place. Step 8 compares against
    // the copies and step 13 puts the old faces and edges back.
    const std::vector<std::uint32_t> before_faces = tool->faces, before_edges = tool->edges,
                                     before_vertices = tool->vertices;
    forward_click(s, *tool, pick, shift, ctrl);
    refresh_inference();
    s.scene_dirty = true;
    sync_selection_from_select_tool(s);
    // 8. Did the click select edges or vertices?
    const bool changed = plain ? (!s.selected_edges.empty() || !s.selected_vertices.empty())
                               : (s.selected_edges != before_edges || s.selected_vertices != before_vertices);
    // 9. A guide under the cursor when no edge or vertex was hit.
    s.selected_guide = -1;
    GuideScreenHit hit;
    // An edge or vertex beats a guide, and a guide beats a face: when the guide wins, the faces
    // just picked are dropped.
    if (s.selected_edges.empty() && s.selected_vertices.empty() && guide_under(press, hit)) {
        select_guide(s, hit);
        clear_face_selection(s);
    }
    // 10.
    update_selection_summary(s);
    Mesh& mesh = active_mesh(s);
    // 11. Empty space inside an open group leaves every open group up to the top.
    if (pick.face < 0 && s.open_node && plain && s.selected_faces.empty() && s.selected_edges.empty() &&
        s.selected_vertices.empty() && s.selected_guide < 0 && !pick_curve_at_screen(press[0], press[1], false)) {
        // The click has to have found nothing at all, neither face, edge, vertex, guide nor curve,
        // and carry no modifier before groups are closed.
        clear_selection();
        in.marquee_active = false;
        in.marquee_dragged = false;
        while (s.open_node) {
            const SceneNode* before = s.open_node;
            close_open_container(s);
            // Each pass closes one level. If the open node did not change, stop, or the loop would
            // never end.
            if (s.open_node == before) break;
        }
        s.status_text = "Closed the group";
        s.scene_dirty = true;
        return;
    }
    // 12. A whole arc, circle or polygon.
    if (s.selected_guide < 0 && plain && s.selected_vertices.empty() && s.selected_edges.size() <= 1) {
        std::optional<std::uint64_t> curve;
        if (s.selected_edges.size() == 1) {
            // A single picked edge stands for the curve it belongs to; an edge without a curve
            // leaves the optional empty and stays selected by itself.
            curve = mesh.curve_for_edge(s.selected_edges.front());
        } else {
            curve = pick_curve_at_screen(press[0], press[1], true);
        }
        // The bound is checked because ring_text indexes the curve array directly.
        if (curve && *curve < mesh.curves().size()) {
            s.picked_arc = static_cast<std::int64_t>(*curve);
            // One segment grows to the whole curve: a click on one side of a circle with 24 edges
            // selects all 24.
            set_selection(s, {}, mesh.curve_edges(*curve));
            s.status_text = ring_text(mesh, *curve);
        }
    }
    // 13. A loose curve, unless the click selected edges or vertices.
    if (!changed) {
        // The flag from step 8 was taken before step 12 ran, so an arc found there through the
        // curve pick still reaches this point.
        const std::optional<std::uint64_t> hit_curve = pick_curve_at_screen(press[0], press[1], false);
        if (hit_curve && mesh.curve_selectable(*hit_curve)) {
            const std::uint64_t c = *hit_curve;
            std::vector<std::uint64_t>& curves = s.selected_curve_ids;
            s.selected_guide = -1;
            if (!plain) {
                // The tool's click may have changed the faces; they are put back so that a click
                // with a modifier alters the curve list alone.
                set_selection(s, before_faces, before_edges);
                const auto at = std::find(curves.begin(), curves.end(), c);
                // With curves 4 and 9 selected and 9 clicked, Shift+Ctrl and Shift both leave 4,
                // while Ctrl keeps 4 and 9. With 7 clicked, Shift+Ctrl changes nothing and the
                // other two append 7.
                if (shift && ctrl) {
                    if (at != curves.end()) curves.erase(at);
                } else if (shift) {
                    if (at != curves.end())
                        curves.erase(at);
                    else
                        curves.push_back(c);
                } else if (at == curves.end()) {
                    curves.push_back(c);
                }
                update_selection_summary(s);
            } else {
                // If step 12 has just selected this curve's edges, they stay; for another curve,
                // faces and edges are emptied and the curve stands alone.
                if (static_cast<std::int64_t>(c) != s.picked_arc) set_selection(s, {}, {});
                curves = {c};
                if (static_cast<std::int64_t>(c) == s.picked_arc) {
                    s.status_text = "Arc selected. Change its segments or radius in Entity Info.";
                } else {
                    const Curve& record = mesh.curves()[c];
                    s.status_text = std::string(record.points.size() <= 2 ? "Line" : "Curve") + " selected: " +
                                    wide_length_text_fine(record.length()) + ". Press Delete to erase it.";
                }
            }
        }
    }
    // 14.
    s.scene_dirty = true;
}

// Takes client coordinates and converts them; a point outside the viewport, or one with no plane,
// node or face under it, leaves the selection as it was.
void select_under_right_click(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    const auto p = client_to_viewport(x, y);
    if (!inside_viewport(p)) return;
    update_camera_from_orbit();
    const std::int32_t plane = section_plane_at_screen(p[0], p[1]);
    if (plane >= 0) {
        select_section_plane(plane);
        return;
    }
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    if (pick.node) {
        SceneNode* node = const_cast<SceneNode*>(pick.node);
        // A node that is already selected keeps the whole set, so the menu can act on several
        // nodes at once.
        if (std::find(s.node_selection.begin(), s.node_selection.end(), node) != s.node_selection.end()) return;
        clear_face_selection(s);
        s.selected_section = -1;
        s.node_selection = {node};
        s.scene_dirty = true;
        return;
    }
    if (pick.face < 0) return;
    const std::uint32_t f = static_cast<std::uint32_t>(pick.face);
    const std::vector<std::uint32_t> targets = target_faces();
    if (contains(targets, f)) return;  // the menu acts on the current selection
    // Saved now because the staged click below replaces both lists.
    const std::vector<std::uint32_t> edges_before = s.selected_edges, vertices_before = s.selected_vertices;
    // Without a Select tool there is nothing to forward a click to, so the face is selected
    // directly.
    if (s.active_tool_kind != kToolSelect || !dynamic_cast<SelectTool*>(s.active_tool.get())) {
        s.node_selection.clear();
        s.selected_section = -1;
        set_selection(s, {f}, {});
        return;
    }
    // Stages a press without a drag: select_tool_click returns at once unless the active flag is
    // set, and a dragged flag would send it to the marquee. It clears both flags itself.
    g_input.marquee_active = true;
    g_input.marquee_dragged = false;
    g_input.marquee_start = g_input.marquee_current = p;
    select_tool_click(false, false);
    if (s.selected_edges.empty() || !s.selected_faces.empty()) {
        s.node_selection.clear();
        s.selected_section = -1;
    }
    if (s.selected_faces.empty() && !s.selected_edges.empty()) {
        // Decides whether the click stayed inside the old edge selection. With edges 3, 8 and 12
        // selected and 8 hit, 8 is known, so all three come back together with the earlier faces
        // and vertices.
        const bool all_known = std::all_of(s.selected_edges.begin(), s.selected_edges.end(),
                                           [&](std::uint32_t e) { return contains(edges_before, e); });
        if (all_known) {
            set_selection(s, targets, edges_before);
            s.selected_vertices = vertices_before;
        } else {
            s.node_selection.clear();
            s.selected_section = -1;
        }
    }
}

// Takes viewport pixels, unlike the right click above, which converts from client coordinates.
bool select_under_cursor(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    const ScreenPick pick = pick_at_screen(x, y);
    if (pick.node) {
        clear_face_selection(s);
        s.selected_edges.clear();
        s.selected_vertices.clear();
        s.selected_guide = -1;
        s.picked_arc = -1;
        s.selected_curve_ids.clear();
        s.node_selection = {const_cast<SceneNode*>(pick.node)};
    } else {
        // A Select tool of its own: the active Scale tool keeps its state.
        SelectTool fresh;
        forward_click(s, fresh, pick, false, false);
        // Returns before any selection list is touched, so a miss keeps the previous selection.
        if (fresh.faces.empty() && fresh.edges.empty() && fresh.vertices.empty()) return false;
        s.node_selection.clear();
        clear_face_selection(s);
        s.selected_guide = -1;
        s.picked_arc = -1;
        s.selected_curve_ids.clear();
        s.selected_faces = fresh.faces;
        // The first face picked becomes the primary one; -1 means there is none, as when an edge
        // was hit.
        s.primary_face = fresh.faces.empty() ? -1 : static_cast<std::int32_t>(fresh.faces.front());
        s.selected_edges = fresh.edges;
        s.selected_vertices = fresh.vertices;
    }
    last_grip_scale().ready = false;  // a typed value must not replace a scale of another selection
    scale_grip_drag().hovered_grip = -1;
    s.scene_dirty = true;
    return true;
}

}  // namespace zelkor
