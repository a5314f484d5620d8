// The Freehand tool: a stroke that follows the pointer becomes one drawn curve, offered to
// the drawn-run closing so that a closed stroke becomes a face. Samples are never snapped;
// they lie in the plane of the first one and are thinned by a spacing that follows the
// pick radius. A move is O(1); finishing costs the curve list once plus the closing.
#pragma once
#include <vector>

#include "tools/tool.h"

namespace zelkor {

class FreehandTool : public Tool {
  public:
    ToolKind kind() const override { return kToolFreehand; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void on_move(ToolContext& context, const Vec3& point) override;
    void reset() override {
        drawing = false;
        samples.clear();
    }
    std::string prompt() const override;
    std::optional<Vec3> plane_point() const override;
    std::optional<Vec3> plane_normal() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return drawing; }

    // Ends the stroke; true when a curve was made.
    bool finish(ToolContext& context);

    bool drawing = false;
    std::vector<Vec3> samples;
    DrawingPlane plane;

  private:
    Vec3 project(Vec3 p) const;
};

// The spacing unit of strokes: the pick radius when above 1e-6, else 0.2.
float freehand_spacing(const ToolContext& context);

}  // namespace zelkor
