// Stairs in the window. The dialog's last confirmed values are remembered for the process.
#include "app/toolsets/stairs_placement.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/view/view_camera.h"
#include "app/dialogs/dialogs.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/foundation/units.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/stair_geometry.h"
#include "generators/stair_solver.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// The one pending placement. Assigning a fresh StairsPlacement ends it and drops its mesh and note
// together.
StairsPlacement g_stairs;

// Kept as text, so the dialog shows the units the user typed.
struct StairsDialogValues {
    std::string rise = "3300mm";
    std::string width = "900mm";
    std::int32_t direction = 0;
};
StairsDialogValues g_values;

// A number without a unit is read in the document's length unit. Zero, negative and NaN values
// count as no length.
std::optional<float> positive_length(const std::string& text) {
    const std::optional<double> v = parse_length_text(text, app().document.length_unit);
    if (!v || !(*v > 0.0)) return std::nullopt;
    return static_cast<float>(*v);
}

}  // namespace

StairsPlacement& stairs_placement() { return g_stairs; }

void do_stairs(std::int32_t layout, const std::string& kind) {
    AppState& s = app();
    std::string rise_text = g_values.rise, width_text = g_values.width;
    std::int32_t direction = g_values.direction;
    // A cancelled dialog, like each failure below, returns before g_stairs is touched, so a
    // placement already pending stays as it was.
    if (!prompt_stairs("The " + kind + " stair:", rise_text, width_text, direction)) return;
    const std::optional<float> rise = positive_length(rise_text);
    if (!rise) {
        s.status_text = "Stairs: the rise is not a length";
        return;
    }
    const std::optional<float> width = positive_length(width_text);
    if (!width) {
        s.status_text = "Stairs: the width is not a length";
        return;
    }
    // Stored once both lengths have parsed, so a mistyped one is not offered next time; a solver
    // failure later still keeps them.
    g_values = {rise_text, width_text, direction};

    StairSpec spec;
    // Lengths are in metres: the 0.05 tread thickness is 50 mm.
    spec.total_rise = *rise;
    spec.run_length = 0.0f;
    spec.width = *width;
    spec.tread_thickness = 0.05f;
    spec.nosing = 0.025f;
    spec.open_risers = false;
    spec.riser_thickness = 0.02f;
    spec.shape = layout;
    spec.landing_after = 0;
    spec.landing_depth = 0.0f;
    spec.landing_thickness = 0.12f;
    spec.well_gap = 0.15f;
    spec.stringer_left = kStringerSawtooth;
    spec.stringer_right = kStringerHoused;
    spec.stringer_thickness = 0.05f;
    spec.stringer_depth = 0.3f;
    spec.housed_cover = 0.06f;
    spec.code = StairCode{};
    const StairSolution solution = solve_stair(spec);
    if (!solution.ok) {
        s.status_text = "Stairs: " + solution.message;
        return;
    }
    Mesh mesh = build_stair_mesh(spec, solution, &s.materials);
    Aabb box;
    // Besides catching an empty result, this fills the box that the shift below needs.
    if (mesh.count_alive_faces() == 0 || !mesh.compute_aabb(box)) {
        s.status_text = "Stairs: the generator produced nothing";
        return;
    }
    // Puts the low corner of the bounds at the origin, making it the pivot for turns and the point
    // that lands on the click.
    mesh.apply_transform(Mat4::translation(-box.min));
    g_stairs = StairsPlacement{};
    g_stairs.active = true;
    g_stairs.mesh = std::move(mesh);
    // Masking keeps the value in 0 to 3, the range of the direction names.
    g_stairs.quarter_turns = direction & 3;
    char note[256];
    std::snprintf(note, sizeof note, "%d risers x %.0f mm, going %.0f mm, 2R+G = %.0f mm, %.2f x %.2f m",
                  static_cast<int>(solution.risers), static_cast<double>(solution.riser_height) * 1000.0,
                  static_cast<double>(solution.going) * 1000.0, static_cast<double>(solution.blondel) * 1000.0,
                  static_cast<double>(solution.footprint_x), static_cast<double>(solution.footprint_y));
    g_stairs.note = note;
    update_stairs_placement_status();
}

void update_stairs_placement_status() {
    // Indexed by quarter turns, so the order must follow the rotation in
    // stair_placement_transform.
    static const char* const kDirections[4] = {"+X", "+Y", "-X", "-Y"};
    app().status_text = std::string("Click to place the stairs (they climb toward ") +
                        kDirections[g_stairs.quarter_turns & 3] +
                        "). Left and Right arrows turn them 90°; Esc cancels. " + g_stairs.note;
}

// False means nothing was pending, and the status is left alone.
bool cancel_stairs_placement() {
    if (!g_stairs.active) return false;
    g_stairs = StairsPlacement{};
    app().status_text = "Stairs cancelled";
    return true;
}

bool turn_stairs_placement(std::uint32_t key) {
    if (!g_stairs.active || (key != gui::VK_LEFT && key != gui::VK_RIGHT)) return false;
    // Adding 3 is one step back modulo 4 without going negative: from 0 (+X), Right gives 3 (-Y)
    // and Left gives 1 (+Y).
    g_stairs.quarter_turns = (g_stairs.quarter_turns + (key == gui::VK_LEFT ? 1 : 3)) & 3;
    update_stairs_placement_status();
    app().scene_dirty = true;
    return true;
}

void update_stairs_placement_point(std::int32_t x, std::int32_t y) {
    if (!g_stairs.active) return;
    AppState& s = app();
    // The ray below is built from view_camera, so the camera must first catch up with the orbit.
    update_camera_from_orbit();
    // The half pixel aims the ray through the pixel's centre.
    const Ray ray = ray_through_pixel(s.view_camera, s.view_width, s.view_height, static_cast<float>(x) + 0.5f,
                                      static_cast<float>(y) + 0.5f);
    const DocumentFaceHit hit = pick_shown_face(ray, nullptr);
    if (hit.found && hit.mesh && hit.face >= 0) {
        Vec3 n = hit.mesh->faces()[static_cast<std::uint32_t>(hit.face)].normal;
        // The stored normal is in the mesh's own space; a face inside a node must be turned into
        // world space before its slope is judged.
        if (hit.node) n = s.document.node_world_transform_or(hit.node, Mat4{}).transform_vector(n);
        // A z above 0.7 accepts slopes up to about 45 degrees. The length test keeps a degenerate
        // normal out of normalize.
        if (length_squared(n) > 0.0f && normalize(n).z > 0.7f) {
            g_stairs.point = hit.point;
            g_stairs.has_point = true;
            return;
        }
    }
    // Not on a face that faces up: the ground z = 0 in front of the eye, else the picked
    // point itself (a wall seen level or from below).
    const float t = std::fabs(ray.direction.z) > 1e-6f ? -ray.origin.z / ray.direction.z : 0.0f;
    // An eye at z = 2 with direction z = -0.5 gives t = 4. A level ray gives 0 and ground behind
    // the eye a negative value, so both fall to the picked point.
    if (t > 0.0f) {
        g_stairs.point = ray.origin + t * ray.direction;
    } else if (hit.found) {
        g_stairs.point = hit.point;
    } else {
        // With neither ground nor face, the last point stays in place.
        return;
    }
    g_stairs.has_point = true;
}

Mat4 stair_placement_transform() {
    // The right-hand factor acts first: the stairs turn about their corner at the origin, then
    // move to the point. The reverse order would swing them around the world origin.
    return Mat4::translation(g_stairs.point) *
           Mat4::rotation_z(static_cast<float>(g_stairs.quarter_turns) * 1.5707963f);
}

// True means a placement was pending and has been ended, even if the group could not be created.
bool do_place_stairs(std::int32_t x, std::int32_t y) {
    if (!g_stairs.active) return false;
    AppState& s = app();
    update_stairs_placement_point(x, y);
    Mesh mesh = g_stairs.mesh;
    mesh.apply_transform(stair_placement_transform());
    // Copied out because the reset on the next line clears it.
    const std::string note = g_stairs.note;
    g_stairs = StairsPlacement{};
    // Taken before the group opens, so note_history_change has the earlier stamp to compare with.
    const std::uint64_t stamp = s.history.stamp();
    // Creating the group and filling its mesh become one undo step.
    s.history.begin_group("Stairs");
    auto create = std::make_unique<CreateGroupCommand>(&s.document, s.document.root(), "Stairs", -1);
    // Ownership moves into run_command, so this pointer is kept to reach the created node. It is
    // read only when run_command returns non-null.
    CreateGroupCommand* group = create.get();
    const bool made = run_command(s, std::move(create)) != nullptr && group->created;
    if (made) run_command(s, std::make_unique<ReplaceMeshCommand>(&group->created->mesh, std::move(mesh), nullptr));
    // Closed on failure too; otherwise later commands would join this group.
    s.history.end_group();
    note_history_change(s, stamp);
    if (!made) {
        s.status_text = "Stairs: could not create the group";
        return true;
    }
    select_after_edit(s, EditSelection::of_nodes({group->created}));
    // Inference is rebuilt for the mesh being edited: the open node's, or the root mesh when none
    // is open.
    rebuild_inference_with_index(s.inference, s.open_node ? s.open_node->mesh : *s.root_mesh);
    s.status_text = "Stairs placed: " + note + " (Ctrl+Z undoes)";
    s.scene_dirty = true;
    return true;
}

}  // namespace zelkor
