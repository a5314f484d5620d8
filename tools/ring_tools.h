// The Circle and Polygon tools: a closed ring of `sides` corners about a clicked centre,
// with the rim from a second click or a typed radius (armed before the centre, or typed
// after it), and the last ring rebuilt in place by a retyped radius or sides count. Also
// the ring corners of a drawing plane and the "<n>s" form of a typed sides count.
// O(sides) per call apart from the commands.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

// max(3, n) points c + r cos t u + r sin t v, t = 2 pi i / max(3, n), counter-clockwise
// about the plane's normal from its u axis.
std::vector<Vec3> ring_points(const DrawingPlane& plane, Vec3 centre, float radius, std::int32_t n);

// "<n>s" or "<n>S" with blanks around the digits and after the letter; n, or 0 for any
// other text and for n above 100000.
std::int32_t parse_sides_suffix(std::string_view text);

// The shared fields and click logic of the two ring tools.
class RingTool : public Tool {
  public:
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override { has_centre = false; }
    std::optional<Vec3> plane_point() const override;
    std::optional<Vec3> plane_normal() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_centre; }

    // The face id made, or kNoId (all bits set) when nothing was built.
    std::uint32_t place(ToolContext& context, float radius);
    void arm_radius(float radius);
    bool commit_typed_radius(ToolContext& context, float radius);
    bool redraw_last(ToolContext& context, float radius, std::int32_t sides_count);
    // The rim radius of a point: in the plane on a tilted plane, else the 3-D distance.
    bool radius_to(Vec3 point, float& radius) const;

    DrawingPlane plane;
    bool has_centre = false;
    bool radius_armed = false;
    float armed_radius = 1.0f;
    Vec3 centre;
    std::int32_t sides = 24;
    std::uint32_t last_id = 0xFFFFFFFFu;
    bool has_last = false;
    Vec3 last_centre;
    DrawingPlane last_plane;
    float last_radius = 0.0f;

  protected:
    explicit RingTool(bool polygon, std::int32_t initial_sides)
        : sides(initial_sides), polygon_(polygon) {}
    // The ring of the current plane: the plane's own on a tilted plane, else level.
    std::vector<Vec3> current_ring(float radius) const;

  private:
    bool polygon_;
};

class CircleTool : public RingTool {
  public:
    CircleTool() : RingTool(false, 24) {}
    ToolKind kind() const override { return kToolCircle; }
    std::string prompt() const override;
};

class PolygonTool : public RingTool {
  public:
    PolygonTool() : RingTool(true, 6) {}
    ToolKind kind() const override { return kToolPolygon; }
    std::string prompt() const override;
};

}  // namespace zelkor
