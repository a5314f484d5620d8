// The tool interface and the snapping engine as the application shell uses
// them. The tools themselves and the engine's snapping belong to the tools
// layer; until they land, this header holds only what the shell calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/foundation/units.h"
#include "core/math/vec.h"

namespace zelkor {

class CommandHistory;
class InferenceEngine;

// The 32-bit kind id of a tool: 0 Select, 1 Line, 2 Rectangle, 3 Push/Pull, ...
using ToolKind = std::int32_t;
inline constexpr ToolKind kToolSelect = 0;

// What every tool call is given.
struct ToolContext {
    Mesh* mesh = nullptr;
    InferenceEngine* engine = nullptr;
    CommandHistory* history = nullptr;
    Document* document = nullptr;
    std::int32_t current_material = -1;
    std::int32_t hovered_face = -1;
    std::int32_t hovered_edge = -1;
    float pick_tolerance = 0.2f;
    float scale = 1.0f;
    bool shift = false;
    bool copy = false;
    bool alt = false;
    bool hovered_face_valid = false;
    bool snapped = false;
    Vec3 hover_point;
    Vec3 snapped_point;
    std::vector<std::uint32_t> selected_faces;
    std::vector<std::uint32_t> selected_edges;
};

// An interactive tool; the application object owns the active one.
class Tool {
  public:
    virtual ~Tool() = default;
    virtual bool busy() const { return false; }
    virtual void on_click(ToolContext&, Vec3) {}
    virtual void on_move(ToolContext&, Vec3) {}
    virtual std::string prompt() const { return {}; }
    virtual void reset() {}
    LengthUnit unit = kUnitMetres;
};

// Snapping: only the operations the shell calls.
class InferenceEngine {
  public:
    InferenceEngine() = default;
    void clear_anchor() { anchor_ = false; anchor_value_ = 0; }
    void clear_hover() { hover_a_ = 0; hover_b_ = 0; }
    // Advances the hover dwell; true when the shown inference changed.
    bool dwell(int, float) { return false; }
    int locked_axis() const { return 0; }
    bool has_anchor() const { return anchor_; }

  private:
    bool anchor_ = false;
    int anchor_value_ = 0;
    int hover_a_ = 0;
    int hover_b_ = 0;
};

}  // namespace zelkor
