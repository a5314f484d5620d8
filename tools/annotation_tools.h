// Three tools that place data rather than geometry: Axes (new drawing axes from an origin,
// a red-axis point and a green-axis point), Text (a note with an optional leader, or one
// fixed on the screen) and Dimension Run (every wall a ray crosses dimensioned in one undo
// step). O(1) per click apart from Dimension Run's ray cast.
#pragma once
#include <array>
#include <string>

#include "core/document/dimension_builders.h"
#include "tools/tool.h"

namespace zelkor {

// Rows (x, 0), (y, 0), (z, 0), (origin, 1).
using AxesFrame = std::array<std::array<float, 4>, 4>;

// The frame whose x axis runs from o to r and whose y axis leans towards g; false when r
// lies within 1e-6 of o or g within 1e-6 of the red axis line.
bool axes_frame_from_points(Vec3 o, Vec3 r, Vec3 g, AxesFrame& out);

class AxesTool : public Tool {
  public:
    ToolKind kind() const override { return kToolAxes; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        started = false;
        has_red = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    bool started = false;
    bool has_red = false;
    bool axes_done = false;
    Vec3 origin;
    Vec3 red_point;
    AxesFrame axes{};
};

class TextTool : public Tool {
  public:
    ToolKind kind() const override { return kToolText; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        started = false;
        has_label_point = false;
        screen_text = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }
    // Places the typed note; false (nothing changed) without a mesh, an anchor or text.
    bool commit_text(ToolContext& context, const std::string& text);

    bool started = false;
    bool has_label_point = false;
    Vec3 anchor;
    Vec3 label_point;
    bool screen_text = false;
    float screen_x = 0.0f;
    float screen_y = 0.0f;
};

class DimRayTool : public Tool {
  public:
    ToolKind kind() const override { return kToolDimensionRun; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { started = false; }
    std::string prompt() const override;
    // Once started: the rubber line from the start to the cursor, which the run follows.
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    bool started = false;
    Vec3 start;
    DimensionChainOptions options;
};

}  // namespace zelkor
