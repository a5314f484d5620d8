// The Dimension tool: linear dimensions between two points or along a clicked edge (fastened
// to its vertices), radius and diameter dimensions of arcs and circles, and angle dimensions
// from a corner and two sides or from two edges that meet. Each is one undoable command.
#pragma once
#include <cstdint>
#include <string>

#include "core/mesh/dimension.h"
#include "tools/tool.h"

namespace zelkor {

// The edge a click means: the given edge when alive, else the nearest within 1e-4; -1 when
// none or when the point lies within 1e-4 of an end or of the midpoint (a point click).
std::int32_t edge_for_dimension(const Mesh& mesh, Vec3 point, std::int32_t edge);

class MeasureTool : public Tool {
  public:
    ToolKind kind() const override { return kToolMeasure; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return has_first; }

    bool set_angle_from_edges(const Mesh& mesh, std::int32_t i, std::int32_t j);
    Vec3 offset_to(Vec3 x) const;
    void place_angle_dimension(ToolContext& context, Vec3 p);
    float current_angle() const;
    // A fresh gesture in MODE: 1 measures angles (the Angle Dimension command), any other
    // value lengths.
    void set_mode(std::int32_t mode) {
        reset();
        angle_mode = mode == 1;
    }

    bool has_first = false;
    bool has_second = false;
    bool circle_mode = false;
    bool diameter = false;
    bool angle_mode = false;
    bool angle_active = false;
    std::int32_t angle_step = 0;
    std::int32_t first_edge = -1;
    Vec3 a;
    Vec3 b;
    Vec3 arc_center;
    Vec3 corner;
    Vec3 arc_axis;
    float length = 0.0f;
    DimensionAnchor anchor_a;
    DimensionAnchor anchor_b;

  private:
    Dimension angle_dimension(Vec3 p, bool move_points) const;
    void add(ToolContext& context, Dimension dimension);
    void place_circle_dimension(ToolContext& context, Vec3 p);
};

}  // namespace zelkor
