#include "app/scale_grip_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/interactive_ops.h"
#include "app/run_command.h"
#include "app/scale_grips.h"
#include "app/selection_bounds.h"
#include "app/selection_sets.h"
#include "app/typed_value.h"
#include "app/typed_value_internal.h"
#include "app/view_frame.h"
#include "core/commands/curve_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/document/context_frame.h"
#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

constexpr float kFlat = 1e-6f;
constexpr float kLeastFactor = 0.001f;
constexpr float kUnchanged = 1e-4f;

// The drag a typed value may still replace: the committed drag's grip, box, frame, node,
// fixed point and toggle, with the history stamp its commit left.
struct CommittedGripScale {
    bool ready = false;
    ScaleGripDrag drag;
    std::uint64_t stamp = 0;
    const Command* step = nullptr;  // the commit's marker, while the history holds it
};

CommittedGripScale& committed() {
    static CommittedGripScale* c = new CommittedGripScale;  // outlives every history
    return *c;
}

// The last child of a committed grip scale; changes nothing. When the history lets go of
// the step (cleared for a new or opened document, or cut off by a later command after an
// undo), the remembered drag goes with it: a cleared history can come round to the same
// stamp with another command on top, which a typed value must not undo.
class GripScaleMarker : public Command {
  public:
    ~GripScaleMarker() override {
        if (committed().step == this) committed() = CommittedGripScale{};
    }
    std::string label() const override { return "Scale"; }
    void redo() override {}
    void undo() override {}
};

float axis_of(Vec3 v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// The corners of the selected faces, the ends of the selected edges and the selected
// vertices of MESH, alive, ascending, once each.
std::vector<std::uint32_t> vertices_to_scale(AppState& s, const Mesh& mesh) {
    std::vector<std::uint32_t> ids = selected_edge_and_vertex_ids();
    for (std::uint32_t f : s.selected_faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        const std::vector<std::uint32_t> corners = mesh.face_vertices(f);
        ids.insert(ids.end(), corners.begin(), corners.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::erase_if(
        ids, [&](std::uint32_t v) { return v >= mesh.vertices().size() || !mesh.vertex_alive(v); });
    return ids;
}

// Scales the selection by FACTORS about the drag's fixed point in its box frame. The frame
// is that of the edited mesh (the box of elements, or of several nodes) or one node's own
// (then only that node is selected); either way the change in the edited mesh's frame is
// frame x scale x inverse frame. True when the model changed; MARKER is then the step's
// marker.
bool scale_selection(AppState& s, const ScaleGripDrag& d, Vec3 factors, const Command*& marker) {
    bool any = false;
    const auto run = [&](std::unique_ptr<Command> command) {
        s.history.execute(std::move(command));
        any = true;
    };
    const Mat4 in_box =
        Mat4::translation(d.anchor) * Mat4::scale(factors) * Mat4::translation(-d.anchor);
    const Mat4 change = d.frame * in_box * d.frame.inverse();
    Mesh& mesh = active_mesh(s);
    const ContextFrame context = edit_context_frame(s);
    const std::uint64_t stamp = s.history.stamp();
    {
        CommandGroupScope group(s.history, "Scale");
        for (SceneNode* node : selected_nodes(s)) {
            Mat4 world;
            if (!s.document.node_world_transform(node, world)) continue;
            // The node's transform in the edited mesh's frame, and its parent's.
            Mat4 parent_world;
            const SceneNode* parent = s.document.parent_of(node);
            if (!parent || !s.document.node_world_transform(parent, parent_world))
                parent_world = Mat4{};
            const Mat4 local_parent = context.to_local(parent_world);
            const Mat4 moved = change * context.to_local(world);
            run(std::make_unique<SetNodeTransformCommand>(&s.document, node,
                                                          local_parent.inverse() * moved));
        }
        if (!d.node) {
            std::vector<std::uint32_t> vertices = vertices_to_scale(s, mesh);
            if (!vertices.empty())
                run(std::make_unique<ScaleVerticesCommand>(&mesh, std::move(vertices), d.anchor,
                                                           factors));
            std::vector<std::uint64_t> curves = selected_curves(s);
            if (!curves.empty())
                run(std::make_unique<TransformCurvesCommand>(&mesh, std::move(curves), in_box,
                                                             std::string("Scale")));
        }
        // Only beside a real change: a group of the marker alone would count as one.
        if (any) {
            auto m = std::make_unique<GripScaleMarker>();
            marker = m.get();
            s.history.execute(std::move(m));
        }
    }
    if (s.history.stamp() == stamp) return false;
    refresh_inference_after_edit(s, mesh, 0);
    return true;
}

// Applies FACTORS for drag D: the refusals and the sign rule, then the scale; the status
// says what happened. True when the model changed.
bool apply_grip_factors(AppState& s, const ScaleGripDrag& d, Vec3 factors) {
    float f[3] = {factors.x, factors.y, factors.z};
    for (float v : f) {
        if (!(std::fabs(v) >= kLeastFactor)) {
            s.status_text = "Scale: a factor of 0 would flatten it; nothing was scaled.";
            return false;
        }
    }
    const Vec3 extent = d.box_max - d.box_min;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(axis_of(extent, k)) <= kFlat) f[k] = std::fabs(f[k]);
    const bool unchanged = std::fabs(f[0] - 1) <= kUnchanged && std::fabs(f[1] - 1) <= kUnchanged &&
                           std::fabs(f[2] - 1) <= kUnchanged;
    const Command* marker = nullptr;
    if (unchanged || !scale_selection(s, d, {f[0], f[1], f[2]}, marker)) {
        s.status_text = "Nothing was scaled.";
        return false;
    }
    remember_tool_commit();
    s.typing.last_scale_ready = false;  // a typed value now replaces this commit
    CommittedGripScale& c = committed();
    c.ready = true;
    c.drag = d;
    c.drag.active = false;
    c.stamp = s.history.stamp();
    c.step = marker;
    char buf[120];
    std::snprintf(buf, sizeof buf, "Scaled by %.4g, %.4g, %.4g. Type again to change it.", f[0],
                  f[1], f[2]);
    s.status_text = to_display_number_list(buf);
    return true;
}

void reset_drag(ScaleGripDrag& d) {
    d.active = false;
    d.grip = -1;
    d.scale = {1, 1, 1};
    d.frame = Mat4{};
    d.node = nullptr;
}

}  // namespace

bool begin_scale_grip_drag(std::int32_t x, std::int32_t y, bool about_centre) {
    // The box, its frame and the grips in the edited mesh's frame, as the hover sees them.
    const ViewCameraScope scope;
    const std::int32_t grip = scale_grip_at_screen(x, y);
    if (grip < 0) return false;
    Aabb box;
    Mat4 frame;
    SceneNode* node = nullptr;
    if (!selection_bounds(box, &frame, &node)) return false;
    ScaleGripDrag& d = scale_grip_drag();
    d.grip = grip;
    d.box_min = box.min;
    d.box_max = box.max;
    d.frame = frame;
    d.node = node;
    d.about_centre = about_centre ? 1 : 0;
    d.grip_point = scale_grip_position(box.min, box.max, grip);
    d.anchor = scale_anchor(box.min, box.max, grip, about_centre);
    d.scale = {1, 1, 1};
    d.hovered_grip = grip;
    d.cursor_x = x;
    d.cursor_y = y;
    d.active = true;
    return true;
}

bool commit_scale_grip_drag() {
    ScaleGripDrag& d = scale_grip_drag();
    if (!d.active) return false;
    const ScaleGripDrag taken = d;
    reset_drag(d);
    AppState& s = app();
    const std::uint64_t stamp = s.history.stamp();
    const bool scaled = apply_grip_factors(s, taken, taken.scale);
    note_history_change(s, stamp);  // a typed value's Enter notes its change itself
    return scaled;
}

bool cancel_scale_grip_drag() {
    ScaleGripDrag& d = scale_grip_drag();
    if (!d.active) return false;
    reset_drag(d);
    return true;
}

bool apply_typed_grip_scale(std::string& text) {
    AppState& s = app();
    ScaleGripDrag& d = scale_grip_drag();
    CommittedGripScale& c = committed();
    const bool again =
        !d.active && c.ready && c.stamp == s.history.stamp() && last_commit_is_tool(kToolScale);
    if (!d.active && !again) return false;
    const ScaleGripDrag base = d.active ? d : c.drag;
    const bool uniform = grip_is_uniform(base.grip, base.uniform_toggle != 0);
    float out[3] = {1, 1, 1};
    if (!parse_typed_scale(base.grip, uniform, text, base.box_min, base.box_max,
                           s.document.length_unit, out)) {
        show_scale_entry_hint();
        return true;
    }
    text.clear();
    if (d.active)
        reset_drag(d);
    else
        undo_keeping_selection();  // the typed value replaces the commit it follows
    c.ready = false;
    apply_grip_factors(s, base, {out[0], out[1], out[2]});
    return true;
}

void forget_committed_grip_scale() {
    committed() = CommittedGripScale{};
}

}  // namespace zelkor
