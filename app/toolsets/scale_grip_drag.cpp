// The grip scale: its start, its application (own axes of one node, world axes of several
// nodes, loose geometry) and the typed values that set or replace it. Linear in the
// selection plus the commands' own cost.
#include "app/toolsets/scale_grip_drag.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/scale_geometry.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/node_names.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/selection_bounds.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "app/view/view_frame.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/document/context_frame.h"
#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

constexpr float kFlat = 1e-6f;
constexpr float kLeastFactor = 0.001f;
constexpr float kUnchanged = 1e-4f;

const Command*& last_scale_step() {
    static const Command* step = nullptr;
    return step;
}

// The last child of a grip scale's group; changes nothing. When the history lets go of the
// step (cleared for a new or opened document, or cut off by a later command after an undo),
// the last grip scale goes with it: a cleared history can come round to the same stamp with
// another command on top, which a typed value must not undo.
class GripScaleMarker : public Command {
  public:
    ~GripScaleMarker() override {
        if (last_scale_step() == this) {
            last_scale_step() = nullptr;
            last_grip_scale() = LastGripScale{};
        }
    }
    std::string label() const override { return "Scale"; }
    void redo() override {}
    void undo() override {}
};

float axis_of(Vec3 v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// "Scaled by x, y, z. Type again to change it." in the display's number convention.
void show_scaled_status(Vec3 f) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "Scaled by %.4g, %.4g, %.4g. Type again to change it.", f.x, f.y,
                  f.z);
    app().status_text = to_display_number_list(buf);
}

// What follows a grip scale, typed or dragged: the changed state and the status. A typed
// scale always ends on the factors it used; a drag keeps the scale's own status where it
// wrote one.
void after_grip_scale(bool scaled, const std::string& status_before, bool typed) {
    AppState& s = app();
    if (scaled) {
        remember_tool_commit();
        mark_document_modified(s);
        if (typed || s.status_text == status_before) show_scaled_status(last_grip_scale().factors);
    } else if (s.status_text == status_before) {
        s.status_text = "Nothing was scaled.";
    }
}

// Runs the scale's commands and its marker in one undo group "Scale".
template <class Body>
void in_scale_group(AppState& s, Body&& body) {
    CommandGroupScope group(s.history, "Scale");
    body();
    auto marker = std::make_unique<GripScaleMarker>();
    last_scale_step() = marker.get();
    s.history.execute(std::move(marker));
}

}  // namespace

LastGripScale& last_grip_scale() {
    static LastGripScale* last = new LastGripScale;  // outlives every history
    return *last;
}

RecordLastGripScale::~RecordLastGripScale() {
    const std::uint64_t now = app().history.stamp();
    if (now == start_stamp) return;
    scale.ready = true;
    scale.stamp = now;
    last_grip_scale() = scale;
}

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

bool apply_grip_scale() {
    AppState& s = app();
    ScaleGripDrag& d = scale_grip_drag();
    const ScaleGripDrag taken = d;
    float f[3] = {taken.scale.x, taken.scale.y, taken.scale.z};
    const Vec3 extent = taken.box_max - taken.box_min;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(axis_of(extent, k)) <= kFlat) f[k] = std::fabs(f[k]);
    const Vec3 factors{f[0], f[1], f[2]};
    const bool uniform = grip_is_uniform(taken.grip, taken.uniform_toggle != 0);
    reset_scale_grip_drag(d);
    last_grip_scale().ready = false;
    if (!taken.active || taken.grip < 0) return false;

    RecordLastGripScale record;
    record.scale.grip = taken.grip;
    record.scale.uniform = uniform ? 1 : 0;
    record.scale.factors = factors;
    record.scale.box_min = taken.box_min;
    record.scale.box_max = taken.box_max;
    record.scale.anchor = taken.anchor;
    record.scale.frame = taken.frame;
    record.scale.node = taken.node;
    record.start_stamp = s.history.stamp();

    for (float v : f) {
        if (!(std::fabs(v) >= kLeastFactor)) {
            s.status_text = "Scale: a factor of 0 would flatten it; nothing was scaled.";
            return false;
        }
    }
    if (std::fabs(f[0] - 1) <= kUnchanged && std::fabs(f[1] - 1) <= kUnchanged &&
        std::fabs(f[2] - 1) <= kUnchanged)
        return false;

    const std::vector<SceneNode*> nodes = selected_nodes(s);
    if (taken.node && nodes.size() == 1 && nodes[0] == taken.node) {
        SceneNode* node = taken.node;
        const std::string name = node_display_name(s.document, *node);
        if (node->locked) {
            s.status_text = "Scale: \xe2\x80\x9c" + name + "\xe2\x80\x9d is locked.";
            return false;
        }
        Mat4 transform;
        if (!s.document.scale_node_own_axes(node, factors, taken.anchor, transform)) {
            s.status_text = "Scale: \xe2\x80\x9c" + name + "\xe2\x80\x9d could not be scaled.";
            return false;
        }
        in_scale_group(s, [&] {
            run_command(s, std::make_unique<SetNodeTransformCommand>(&s.document, node, transform));
        });
        char buf[120];
        std::snprintf(buf, sizeof buf, "Scaled by %.4g, %.4g, %.4g along its own axes.", f[0], f[1],
                      f[2]);
        s.status_text = to_display_number_list(buf);
        s.scene_dirty = true;
        return true;
    }

    // Loose geometry and the nodes' world transforms scale about the fixed point in the
    // edited mesh's coordinates.
    const Vec3 anchor = taken.frame.transform_point(taken.anchor);
    std::vector<std::uint64_t> curves = selected_curves(s);
    std::vector<std::uint32_t> vertices = selected_edge_and_vertex_ids();
    std::vector<std::uint32_t> faces = s.selected_faces;
    const bool geometry = !curves.empty() || !vertices.empty() || !faces.empty();
    const bool mirrored = f[0] * f[1] * f[2] < 0;
    if (nodes.empty()) {
        if (!geometry) return false;
        in_scale_group(s, [&] {
            scale_selected_geometry(s, std::move(vertices), std::move(faces), std::move(curves),
                                    factors, anchor, mirrored, geometry);
        });
        s.scene_dirty = true;
        return true;
    }

    const ContextFrame context = edit_context_frame(s);
    const Vec3 world_anchor = context.point_to_world(anchor);
    std::vector<std::pair<SceneNode*, Mat4>> moved;
    for (SceneNode* node : nodes) {
        const std::string name = node_display_name(s.document, *node);
        if (node->locked) {
            s.status_text = "Scale: \xc2\xab" + name + "\xc2\xbb is locked";
            return false;
        }
        Mat4 transform;
        if (!s.document.scale_node_world(node, factors, world_anchor, transform)) {
            s.status_text = "Scale: that factor would shear \xc2\xab" + name +
                            "\xc2\xbb. Scale it on its own to stretch it along its own axes.";
            return false;
        }
        moved.emplace_back(node, transform);
    }
    if (moved.empty() && !geometry) return false;
    in_scale_group(s, [&] {
        for (const auto& [node, transform] : moved)
            run_command(s, std::make_unique<SetNodeTransformCommand>(&s.document, node, transform));
        scale_selected_geometry(s, std::move(vertices), std::move(faces), std::move(curves),
                                factors, anchor, mirrored, geometry);
    });
    char buf[200];
    std::snprintf(buf, sizeof buf, "Scaled %zu group(s)/component(s)%s by %.3f, %.3f, %.3f",
                  moved.size(), geometry ? " and the geometry with them" : "", f[0], f[1], f[2]);
    s.status_text = to_display_number_list(buf);
    s.scene_dirty = true;
    return true;
}

bool finish_grip_scale_drag() {
    AppState& s = app();
    const std::uint64_t stamp = s.history.stamp();
    const std::string status = s.status_text;
    const bool scaled = apply_grip_scale();
    after_grip_scale(scaled, status, false);
    note_history_change(s, stamp);
    return scaled;
}

bool apply_typed_scale() {
    AppState& s = app();
    ScaleGripDrag& d = scale_grip_drag();
    const LastGripScale last = last_grip_scale();
    const bool again =
        !d.active && last.ready && last.stamp == s.history.stamp() && s.history.index() > 0;
    if (!d.active && !again) return false;
    const std::int32_t grip = d.active ? d.grip : last.grip;
    const Vec3 box_min = d.active ? d.box_min : last.box_min;
    const Vec3 box_max = d.active ? d.box_max : last.box_max;
    const bool uniform =
        d.active ? grip_is_uniform(d.grip, d.uniform_toggle != 0) : last.uniform != 0;
    std::string& text = typed_buffer(TypedBuffer::Scale);
    float out[3] = {1, 1, 1};
    if (!parse_typed_scale(grip, uniform, text, box_min, box_max, s.document.length_unit, out)) {
        show_scale_entry_hint();
        return true;
    }
    if (again) {
        undo_keeping_selection();  // the typed value replaces the scale it follows
        d.box_min = last.box_min;
        d.box_max = last.box_max;
        d.grip = last.grip;
        d.grip_point = scale_grip_position(last.box_min, last.box_max, last.grip);
        d.anchor = last.anchor;
        d.frame = last.frame;
        d.node = last.node;
        d.active = true;
    }
    d.scale = {out[0], out[1], out[2]};
    text.clear();
    const std::string status = s.status_text;
    const bool scaled = apply_grip_scale();
    s.left_drag = false;
    backend().release_capture();
    refresh_typed_commit();
    if (scaled) last_grip_scale().uniform = uniform ? 1 : 0;
    after_grip_scale(scaled, status, true);
    return true;
}

}  // namespace zelkor
