/*
 * The plan is a horizontal section through the root mesh at the storey base plus the cut height,
 * held with its snap data in one shared PlanViewState. A change of storey or mode first sets the
 * cut plane, then refreshes the section, and only then builds the summary, which reads the
 * refreshed drawing. Hovering and picking search the snap data of the last refresh and store their
 * hit in the same state. The summary is remembered in plan_text, so that the tool prompt does not
 * replace it at once.
 */
#include "app/actions/plan_view.h"

#include <algorithm>
#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "app/actions/display_toggles.h"
#include "app/selection/screen_picking.h"
#include "app/services/gui_services.h"
#include "app/document/wide_texts.h"
#include "core/foundation/units.h"
#include "core/view/plan_line.h"
#include "tools/snap_cursor.h"

namespace zelkor {

PlanViewState& plan_state() {
    return app().plan;
}

namespace {

// The settings are copied, changed and handed back as a whole, so the others keep their values. A
// base of 3.3 with a cut height of 1.2 puts the plane at 4.5.
void set_cut_plane(PlanViewState& p) {
    PlanSettings settings = p.section.settings;
    settings.section_z = p.storey_base + p.plan_cut_height;
    p.section.set_settings(settings);
}

// The mesh the section cuts: the root mesh itself, or with curve segments of the shown
// groups and components the scratch copy of the root that holds them as open curves.
const Mesh& cut_mesh(AppState& s, PlanViewState& p) {
    if (s.curve_segments.empty()) return *s.root_mesh;
    const std::uint64_t print = s.root_mesh->content_fingerprint();
    // The copy is reused until the root's content or the curve generation changes, which spares
    // copying the whole mesh on each refresh. The scratch_made flag covers the first use, when the
    // stored keys describe no copy yet. Adding the curves to the copy keeps them out of the
    // document's own mesh.
    if (!p.scratch_made || print != p.scratch_fingerprint ||
        s.curve_snap_generation != p.scratch_revision) {
        p.scratch = *s.root_mesh;
        for (const CurveSegment& c : s.curve_segments) p.scratch.add_curve({c.a, c.b}, false);
        p.scratch_made = true;
        p.scratch_fingerprint = print;
        p.scratch_revision = s.curve_snap_generation;
    }
    return p.scratch;
}

std::string count_text(std::uint64_t n) {
    return std::to_string(n);
}

}  // namespace

// In perspective the scale holds at the orbit distance, where the visible height is 2 · distance ·
// tan(fov / 2) with fov in degrees: 90 degrees, distance 10 and 1000 pixels give 0.02. In
// orthographic view it is the same at every depth. A view without height gets 0.05, which avoids a
// division by zero.
float model_units_per_pixel() {
    const AppState& s = app();
    if (s.view_height <= 0) return 0.05f;
    const float h = static_cast<float>(s.view_height);
    if (s.view_camera.ortho) return s.view_camera.ortho_height / h;
    return std::tan(s.view_camera.fov * 0.5f * 3.1415927f / 180.0f) * s.orbit_distance * 2.0f / h;
}

void do_toggle_plan_view() {
    AppState& s = app();
    PlanViewState& p = s.plan;
    p.plan_view = !p.plan_view;
    if (!p.plan_view) {
        // Leaving drops the hit, the snap data and the remembered summary. The storey base and the
        // camera stay as they are, so turning the plan on again cuts at the same storey.
        p.snap_data = PlanSnapEngine{};
        p.snap = PlanPickHit{};
        p.plan_text.clear();
        s.status_text = "Plan view OFF";
        s.scene_dirty = true;
        return;
    }
    set_view_angles(-1.5708f, 1.5533f, "Top");
    // The call flips the projection, so without the test a view that is already orthographic would
    // turn to perspective.
    if (!s.view_camera.ortho) do_toggle_projection(s);
    // Sectioning must only read the model. The fingerprint and face count taken here are compared
    // after the refresh, and a difference is reported in the status text.
    const std::uint64_t print = s.root_mesh->content_fingerprint();
    const std::uint64_t faces = s.root_mesh->count_alive_faces();
    set_cut_plane(p);
    refresh_plan_section();
    std::string text = plan_summary_text();
    if (s.root_mesh->content_fingerprint() != print || s.root_mesh->count_alive_faces() != faces)
        text += "  [BUG: the model changed]";
    text += "  [View > Plan Storey Up/Down]";
    s.status_text = text;
    p.plan_text = text;
    s.scene_dirty = true;
}

void do_plan_storey_step(std::int32_t step) {
    AppState& s = app();
    PlanViewState& p = s.plan;
    // Each step is 3.3 model units, so two steps up from 0 give 6.6, and negative steps can go
    // below 0. With the plan off, just the base and the cut plane are stored, and the next turn-on
    // uses them.
    p.storey_base += static_cast<float>(step) * 3.3f;
    set_cut_plane(p);
    if (p.plan_view) {
        refresh_plan_section();
        p.plan_text = plan_summary_text();
        s.status_text = p.plan_text;
        s.scene_dirty = true;
    } else {
        s.status_text = "Plan storey base " + wide_length_text(p.storey_base) +
                        " (plan view is off — View > 2D Plan View)";
    }
}

bool refresh_plan_section() {
    AppState& s = app();
    PlanViewState& p = s.plan;
    if (!p.plan_view || !s.root_mesh) return false;
    // A false result from sync leaves the current hit in place. After a true one the hit is
    // cleared, because it was found in the snap data from before the call.
    if (!p.section.sync(p.snap_data, cut_mesh(s, p))) return false;
    p.snap = PlanPickHit{};
    return true;
}

void refresh_plan_hover() {
    AppState& s = app();
    PlanViewState& p = s.plan;
    // The last mouse position is searched again, so a hit can be renewed without a mouse move.
    // With no tool, or one that doesn't use plan snaps, the old hit is cleared.
    if (p.plan_view && s.active_tool && uses_plan_snaps(s.active_tool_kind))
        plan_snap_at_screen(s.last_mouse[0], s.last_mouse[1]);
    else
        p.snap = PlanPickHit{};
}

const PlanPickHit& plan_snap_at_screen(std::int32_t x, std::int32_t y) {
    PlanViewState& p = app().plan;
    // The tolerance is worked out from the current scale on each call, so it follows the zoom. The
    // returned reference is to the shared hit, which the next search or refresh overwrites; copy
    // it to keep it.
    p.plan_snap_tolerance = plan_snap_radius(model_units_per_pixel(), 12.0f);
    const Ray ray = screen_ray(x, y);
    p.snap =
        plan_pick(p.snap_data, p.storey_base, ray.origin, ray.direction, p.plan_snap_tolerance);
    return p.snap;
}

Vec3 plan_pick_at_screen(std::int32_t x, std::int32_t y) {
    PlanViewState& p = app().plan;
    const PlanPickHit& snap = plan_snap_at_screen(x, y);
    // Picking a point ends the summary's hold on the status line, so the next prompt update can
    // write there.
    p.plan_text.clear();
    return snap.on_plane ? snap.world : pick_at_screen(x, y).point;
}

std::string plan_summary_text() {
    const AppState& s = app();
    const PlanViewState& p = s.plan;
    // The counts describe the last synced section, so refresh before calling this when the storey
    // or the mesh has changed.
    const PlanDrawing& d = p.section.plan;
    const std::uint64_t cut = count_plan_lines_of_kind(d.lines, kPlanLineCut);
    const std::uint64_t beyond = count_plan_lines_of_kind(d.lines, kPlanLineBeyond);
    const std::uint64_t junctions = d.junction_nodes, open = d.open_chains,
                        duplicates = d.duplicates_dropped;
    const LengthUnit unit = s.document.length_unit;
    std::string t;
    if (s.developer_info) {
        t = "Plan · storey " + format_length_approx(p.storey_base, unit) + " · cut " +
            format_length_approx(p.plan_cut_height, unit) + " above the floor (z " +
            format_length_approx(d.section_z, unit) + ") · " + count_text(cut) + " cut, " +
            count_text(beyond) + " beyond, poche " + count_text(d.poche_rings.size()) + " ring(s)";
        if (junctions != 0 || open != 0)
            t += "  [approx: " + count_text(junctions) + " junction(s), " + count_text(open) +
                 " open]";
        if (duplicates != 0)
            t += "  [" + count_text(duplicates) + " duplicate face(s) -- run Solid Check]";
        return t;
    }
    t = "Plan view of the storey at " + wide_length_text(p.storey_base) + ", cut " +
        wide_length_text(p.plan_cut_height) + " above the floor.";
    if (junctions != 0 || open != 0) t += " Some walls do not close, so their fill is approximate.";
    if (duplicates != 0) t += " The model has overlapping faces; Solid Check can find them.";
    return t;
}

void update_plan_prompt(const PlanPickHit& snap) {
    AppState& s = app();
    PlanViewState& p = s.plan;
    // The summary stays while it is still the status text and no snap is found. The first snap, or
    // a status written by something else, drops it, and later calls then write the prompt
    // directly.
    if (!p.plan_text.empty()) {
        if (s.status_text == p.plan_text && snap.snap.kind == 0) return;
        p.plan_text.clear();
    }
    std::string prompt = s.active_tool ? s.active_tool->prompt() : std::string();
    if (prompt.empty()) prompt = std::string("Plan: ") + tool_display_name(s.active_tool_kind);
    std::string t = end_sentence(prompt) + " Storey at " +
                    format_length_approx(p.storey_base, s.document.length_unit) + ".";
    // The order must match the snap kind numbers, as kind indexes this array: 3 gives "Midpoint".
    // The range test below keeps other kinds from reading outside it.
    const char* names[] = {"", "Endpoint",
                           snap.snap.extended ? "Intersection (extended)" : "Intersection",
                           "Midpoint", "On Line"};
    if (snap.snap.kind >= 1 && snap.snap.kind <= 4) {
        t += std::string(" ") + names[snap.snap.kind];
        if (snap.snap.held) t += " (held)";
    }
    s.status_text = t;
    reset_tool_hint_state();
}

}  // namespace zelkor
