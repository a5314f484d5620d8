// The Tape tool: measures from a point (leaving a finite guide to the second point) or from
// an edge or drawn-curve segment of the edited mesh or of any visible group or component
// (leaving an infinite guide parallel to it through the offset point); Ctrl only measures.
// The first click's edge searches use the spatial indexes around the point.
#pragma once
#include <string>

#include "tools/tool.h"

namespace zelkor {

// The unit direction of the first edge (ascending ids), else drawn-curve segment, of the
// mesh that passes within 0.001 of the point away from its ends and midpoint.
bool edge_direction_at_point(Mesh& mesh, Vec3 point, Vec3& direction);
// The same over the other visible meshes of the document, tested in world coordinates and
// returned in the edit context's coordinates.
bool scene_edge_direction_at_point(const ToolContext& context, Vec3 point, Vec3& direction);

class TapeTool : public Tool {
  public:
    ToolKind kind() const override { return kToolTape; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    void commit_point(ToolContext& context, Vec3 point);
    bool apply_typed_length(ToolContext& context, float length);

    bool started = false;
    bool parallel = false;
    bool has_hover = false;
    bool measured = false;
    Vec3 start;
    Vec3 edge_dir;
    Vec3 hover;
    float distance = 0.0f;
};

}  // namespace zelkor
