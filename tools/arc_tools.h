// The arc tools. Pie and Arc: a centre, a start (radius and start direction) and an end
// direction; the Pie makes a pie-slice face, the Arc an open drawn curve flagged as an arc
// that may divide or close faces. 2 Point Arc: the chord's ends, then the bulge (the plane
// tilts to pass through a bulge point off it). 3 Point Arc: start, a point on the arc, end.
// Also the commit group the curve arcs share. O(segments) per call apart from the edits.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/snap_cursor.h"
#include "tools/tool.h"

namespace zelkor {

class Mesh;
class Command;
class CompoundCommand;
class AddCurveCommand;

// A group of the curve command, a split of the faces along the arc and, when a dry run
// says the arc closes a ring through existing coplanar edges (and does not divide a face),
// the closing of that ring.
std::unique_ptr<CompoundCommand> arc_command_group(Mesh& mesh,
                                                   std::unique_ptr<AddCurveCommand> curve,
                                                   const std::vector<Vec3>& points,
                                                   const std::string& label);

// (q.y - a.y)(b.x - a.x) - (q.x - a.x)(b.y - a.y) over |b - a|: positive left of a to b;
// 0 for a chord under 1e-6.
float signed_chord_offset(Vec3 a, Vec3 b, Vec3 q);

// Sweep of an end click: counter-clockwise from the start direction to the end direction,
// above 1e-4 and at most a full turn.
float click_sweep(float start_angle, float end_angle);

// Pie (kind 15) and Arc (kind 16): the same click logic on their own fields.
class CentreArcBase : public Tool {
  public:
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_centre = false;
        has_start = false;
    }
    std::optional<Vec3> plane_point() const override;
    std::optional<Vec3> plane_normal() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_centre; }

    virtual bool place(ToolContext& context, float sweep) = 0;
    void arm_radius(float radius);
    bool set_typed_radius(ToolContext& context, float radius);
    bool place_typed_angle(ToolContext& context, float degrees);
    // Plane coordinates: about the centre in (u, v) on a tilted plane, else world x, y, z.
    Vec3 to_plane_local(Vec3 p) const;
    Vec3 to_world(Vec3 local) const;

    DrawingPlane plane;
    bool has_centre = false;
    bool has_start = false;
    bool radius_armed = false;
    float armed_radius = 1.0f;
    Vec3 centre;
    Vec3 start;
    std::int32_t segment_count = 12;

  protected:
    explicit CentreArcBase(bool pie) : pie_(pie) {}
    // The arc points of a sweep in world coordinates (max(2, segment_count) + 1 of them).
    std::vector<Vec3> arc_world_points(float sweep) const;
    // The refusal of a degenerate radius: the tool resets and the anchor is emptied.
    bool radius_refused(ToolContext& context);

  private:
    void place_start(ToolContext& context, float radius);
    bool pie_;
};

class ArcTool : public CentreArcBase {
  public:
    ArcTool() : CentreArcBase(true) {}
    ToolKind kind() const override { return kToolPie; }
    std::string prompt() const override;
    bool place(ToolContext& context, float sweep) override;

    std::uint32_t last_face = 0xFFFFFFFFu;
};

class CenterArcTool : public CentreArcBase {
  public:
    CenterArcTool() : CentreArcBase(false) {}
    ToolKind kind() const override { return kToolCenterArc; }
    std::string prompt() const override;
    bool place(ToolContext& context, float sweep) override;

    std::uint64_t last_curve = 0;
    bool last_open = false;
};

// The 2 Point and 3 Point Arc tools' shared fields: plane coordinates relative to the start
// and the commit of an arc made from them.
class EndPointArcBase : public Tool {
  public:
    std::optional<Vec3> plane_point() const override;
    std::optional<Vec3> plane_normal() const override;
    bool is_busy() const override { return has_start; }
    // (p - start) along u and v on a tilted plane, else world x, y, z.
    Vec3 to_plane_local(Vec3 p) const;
    Vec3 to_world(Vec3 local) const;

    bool has_start = false;
    Vec3 start;
    DrawingPlane plane;
    std::int32_t segment_count = 12;
    std::uint64_t last_curve = 0;
    bool last_open = false;

  protected:
    // The arc's world points with max(minimum, segment_count) segments.
    std::vector<Vec3> arc_world_points(const ArcDef& arc, std::int32_t minimum) const;
    // Draws the arc as a curve, resets and rebuilds the inference cache; false (nothing
    // changed) when it gives fewer than two points.
    bool commit(ToolContext& context, const ArcDef& arc);
    // The first click: the plane from the context, the start and the anchor.
    void place_start(ToolContext& context, Vec3 p);
    // The point `length` from the start towards a point, in the plane; false for a length
    // not above 1e-6 or a direction under 1e-6.
    bool point_towards(Vec3 towards, float length, Vec3& out) const;
    // The plane follows the context while the placed points stay on it.
    void follow(ToolContext& context, bool two_points, Vec3 other);
};

class TwoPointArcTool : public EndPointArcBase {
  public:
    ToolKind kind() const override { return kToolTwoPointArc; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_start = false;
        has_end = false;
        has_cursor = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;

    bool place(ToolContext& context, float bulge);
    bool place_typed_bulge(ToolContext& context, float bulge);
    bool place_typed_chord(ToolContext& context, float length);
    void tilt_plane_to(Vec3 q);

    bool has_end = false;
    bool has_cursor = false;
    Vec3 end;
    Vec3 cursor;

  private:
    float bulge_of(Vec3 q) const;
};

class ThreePointArcTool : public EndPointArcBase {
  public:
    ToolKind kind() const override { return kToolThreePointArc; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override {
        has_start = false;
        has_second = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;

    bool place(ToolContext& context, Vec3 end_point);
    bool place_typed_second(ToolContext& context, float distance, Vec3 cursor_point);
    bool place_typed_angle(ToolContext& context, float degrees, Vec3 cursor_point);

    bool has_second = false;
    Vec3 second;
};

}  // namespace zelkor
