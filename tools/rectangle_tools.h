// The Rectangle and Rotated rectangle tools. Rectangle: two clicks (first corner or centre,
// then the opposite corner), axis-aligned on a level plane and in the plane's frame on a
// tilted one; sizes can be armed before, typed after the first corner, or retyped to rebuild
// the last rectangle. Rotated rectangle: two clicks give the first edge, a third click or a
// typed width (with an optional tilt) the width. O(1) per call apart from the commands.
#pragma once
#include <array>
#include <cstdint>

#include "tools/tool.h"

namespace zelkor {

// b, b + a u, b + a u + c v, b + c v; reversed when a c < 0, so the corners always run
// counter-clockwise about the plane's normal.
std::array<Vec3, 4> rectangle_corners(const DrawingPlane& plane, Vec3 base, float a, float c);

class RectangleTool : public Tool {
  public:
    ToolKind kind() const override { return kToolRectangle; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_corner = false;
        refused = false;
    }
    std::string prompt() const override;
    std::optional<Vec3> plane_point() const override;
    std::optional<Vec3> plane_normal() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_corner; }

    void arm_size(float width, float depth);
    bool apply_typed_size(ToolContext& context, float width, float depth);
    bool redraw_last(ToolContext& context, float width, float depth);
    void remember_last(float size_u, float size_v);
    // The size the measurement box shows for a cursor point; false before the first point.
    bool current_size(Vec3 point, float& width, float& depth) const;

    DrawingPlane plane;
    bool has_last = false;
    Vec3 last_corner;
    DrawingPlane last_plane;
    bool last_from_centre = false;
    float last_sign_u = 1.0f;
    float last_sign_v = 1.0f;
    char separator = 'x';
    bool has_corner = false;
    bool refused = false;
    bool from_centre = false;
    bool size_armed = false;
    float armed_width = 1.0f;
    float armed_depth = 1.0f;
    Vec3 corner;
    Vec3 hover_point;
    bool has_hover_point = false;
    std::int32_t last_face = -1;

  private:
    // (a, c): the point's coordinates along u and v from the corner on a tilted plane, else
    // its x and y differences.
    void plane_coordinates(Vec3 p, float& a, float& c) const;
    bool build_from_corner(ToolContext& context, float width, float depth);
    void build(ToolContext& context, const DrawingPlane& on, Vec3 base, float a, float c,
               Vec3 lower_left, float width, float depth);
};

class RotatedRectangleTool : public Tool {
  public:
    ToolKind kind() const override { return kToolRotatedRectangle; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_first = false;
        has_edge = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_first; }

    float signed_width(Vec3 point) const;
    bool corners_for(Vec3 point, std::array<Vec3, 4>& out) const;
    bool place(ToolContext& context, std::array<Vec3, 4> c);
    bool apply_typed_width(ToolContext& context, float width);
    bool apply_typed_width_angle(ToolContext& context, float width, float degrees);

    bool has_first = false;
    bool has_edge = false;
    Vec3 first;
    Vec3 second;
    DrawingPlane plane;
    std::int32_t last_face = -1;

  private:
    // The unit side direction n x e / |e|; false for an edge under 1e-6.
    bool side(Vec3& s) const;
    bool place_with_side(ToolContext& context, Vec3 offset);
};

}  // namespace zelkor
