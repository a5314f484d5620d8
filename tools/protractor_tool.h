// The Protractor tool: a centre, a base ray and a second ray (clicked, or the base ray turned
// by a typed angle about the plane's normal); measures the plain angle between the rays and
// lays an infinite guide along the second one (Ctrl only measures).
#pragma once
#include <optional>
#include <string>

#include "tools/rotate_tool.h"
#include "tools/tool.h"

namespace zelkor {

class ProtractorTool : public Tool {
  public:
    ToolKind kind() const override { return kToolProtractor; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_center = false;
        has_base = false;
        last_angle = 0.0f;
    }
    std::string prompt() const override;
    std::optional<Vec3> plane_point() const override {
        return has_center ? std::optional<Vec3>(center) : std::nullopt;
    }
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_center; }

    bool commit_direction(ToolContext& context, Vec3 direction);
    bool apply_typed_angle(ToolContext& context, float degrees);
    // The signed angle at the cursor, as the Rotate tool gives it.
    bool rotation_frame(Vec3 cursor, RotationFrame& out) const;

    bool has_center = false;
    bool has_base = false;
    float last_angle = 0.0f;  // degrees, 0 to 180
    Vec3 center;
    Vec3 base_dir{1.0f, 0.0f, 0.0f};
    DrawingPlane plane;
    float base_length = 0.0f;
};

}  // namespace zelkor
