// The cutting tools: Slice cuts the whole mesh by the plane through a dragged line and the
// view direction, drops one side and caps it; Knife cuts a clicked path across the faces
// that hold it; Split Edge puts a vertex in the middle of the clicked edge. O(1) per call
// apart from the edits.
#pragma once
#include <cstdint>
#include <vector>

#include "core/edit/knife.h"
#include "core/edit/plane_cuts.h"
#include "tools/tool.h"

namespace zelkor {

class SliceTool : public Tool {
  public:
    ToolKind kind() const override { return kToolSlice; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        started = false;
        last_ok = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    bool slice(ToolContext& context, Vec3 end);

    bool started = false;
    Vec3 start;
    Vec3 view_dir{0.0f, -1.0f, 0.0f};  // camera target minus eye
    bool keep_side = false;
    bool cap = true;
    bool last_ok = false;
    SliceResult last_result;
};

class KnifeTool : public Tool {
  public:
    ToolKind kind() const override { return kToolKnife; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        points.clear();
        last_result = KnifeResult{};
    }
    std::string prompt() const override;
    bool is_busy() const override { return !points.empty(); }

    bool cut(ToolContext& context);
    // Enter: cuts the path drawn so far (two points or more).
    bool finish(ToolContext& context);

    std::vector<Vec3> points;
    KnifeResult last_result;
};

class SplitEdgeTool : public Tool {
  public:
    ToolKind kind() const override { return kToolSplitEdge; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { last_edge = -1; }
    std::string prompt() const override;

    float t = 0.5f;
    std::int32_t last_edge = -1;
};

}  // namespace zelkor
