// The Rotate tool: turns the selection (groups and instances by their local transform,
// vertices of the edited mesh, free curves), or what lies under the cursor, about an axis
// through a centre: centre, start ray and end clicks, or a typed angle. With the copy
// modifier it leaves a turned copy, which a typed count repeats about the centre; what the
// copies made becomes the selection.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"
#include "tools/transform_ops.h"

namespace zelkor {

// The rotation at the cursor as the measurement box and the viewport read it.
struct RotationFrame {
    Vec3 pivot;
    Vec3 axis{0.0f, 0.0f, 1.0f};  // unit
    Vec3 start;                   // unit, in the rotation plane, when has_start
    bool has_start = false;
    float angle = 0.0f;  // radians, counter-clockwise about the axis
};

// The part of v across the unit axis n: v - n (v . n).
Vec3 across_axis(Vec3 v, Vec3 n);

// atan2((r x w) . n, r . w) of the parts of r and w across the unit axis n, in (-pi, pi];
// 0 when either part has a squared length below 1e-8.
float signed_angle_about(Vec3 n, Vec3 r, Vec3 w);

class RotateTool : public Tool {
  public:
    ToolKind kind() const override { return kToolRotate; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        started = false;
        has_ray = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    void apply_rotation(ToolContext& context, float angle);
    bool rotate_selection(ToolContext& context, float angle);
    std::vector<std::uint32_t> vertices_to_rotate(const Mesh& mesh) const;
    bool copy_faces_rotated(ToolContext& context, Vec3 about, float angle);
    float angle_to(Vec3 point) const;
    bool rotation_frame(Vec3 cursor, RotationFrame& out) const;
    bool apply_typed_angle(ToolContext& context, float degrees, Vec3 about);
    bool reapply_last(ToolContext& context, float degrees);
    bool make_polar_array(ToolContext& context, std::int32_t count);
    // After a turned copy or a polar array: selects what the copies made (through `select`).
    void select_result(const ToolContext& context);

    bool locked_skipped = false;
    bool last_plain = false;
    Vec3 last_pivot;
    Vec3 last_axis{0.0f, 0.0f, 1.0f};
    bool repeatable = false;
    float copy_angle = 0.0f;
    Vec3 copy_axis{0.0f, 0.0f, 1.0f};
    Vec3 copy_pivot;
    SceneNode* copy_node = nullptr;
    std::vector<std::uint32_t> sel_vertices;
    std::vector<std::uint32_t> sel_faces;
    std::vector<std::uint32_t> picked_vertices;
    std::vector<std::uint32_t> picked_faces;
    Vec3 axis{0.0f, 0.0f, 1.0f};
    bool axis_locked = false;
    bool started = false;
    bool has_ray = false;
    Vec3 start_ray;
    Vec3 centre;
    // What the last turned copy made, with what a polar array after it added.
    std::vector<SceneNode*> made_nodes;
    std::vector<std::uint32_t> made_faces;
    std::vector<std::uint64_t> made_curves;
    SelectMadeCallback select;

  private:
    const std::vector<std::uint32_t>& face_source() const {
        return sel_faces.empty() ? picked_faces : sel_faces;
    }
    void end_gesture(ToolContext& context);
};

}  // namespace zelkor
