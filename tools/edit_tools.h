// The one-click edit tools: Erase (erases, dissolves, heals, softens or hides linework and
// faces), Paint (paints the surface a face belongs to, every matching face or the connected
// matching faces), Tag (gives a face the current tag) and Interact (works component instances that
// carry an interact rotation, through toggle_interact). None of them is ever busy. Costs: one pick
// per click, plus one pass over the faces for Paint's fills.
#pragma once
#include <cstdint>
#include <string>

#include "tools/tool.h"

namespace zelkor {

class EraseTool : public Tool {
  public:
    ToolKind kind() const override { return kToolErase; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { last_action = 0; }
    std::string prompt() const override;
    // Erases the free curve, guide or edge under the point (an edge of a bound arc or circle
    // takes the whole curve with it); true when one was handled. Faces are left alone.
    bool erase_linework(ToolContext& context, const Vec3& point);

    std::int32_t last_action = 0;  // 0 nothing, 1 a face erased, 2 an edge changed
};

class PaintTool : public Tool {
  public:
    ToolKind kind() const override { return kToolPaint; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override { return std::string(); }

    std::uint64_t painted_count = 0;
};

class TagTool : public Tool {
  public:
    ToolKind kind() const override { return kToolTag; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override;
};

class InteractTool : public Tool {
  public:
    ToolKind kind() const override { return kToolInteract; }
    void on_click(ToolContext&, const Vec3&) override {}
    std::string prompt() const override;
};

// Swings a component instance by its definition's interact angle about its interact axis
// (back again when it is open) and flips its open flag; through the history when given.
// False for anything else, or an angle not above 1e-4 degrees.
bool toggle_interact(Document& document, SceneNode* node, CommandHistory* history);

}  // namespace zelkor
