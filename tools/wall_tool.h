// The Wall tool: corners clicked in plan become a run of walls built by the wall-run
// builder in one undoable step; curved mode places a far end, then a point the curve passes
// through. All corners after the first lie at the first one's height. The preview shows the
// band outline the builder would extrude (near linear in the corner count).
#pragma once
#include <cstdint>
#include <vector>

#include "generators/wall_runs.h"
#include "generators/wall_styles.h"
#include "tools/tool.h"

namespace zelkor {

class MaterialLibrary;

// The points of the arc from a through b to c in the level plane through a, without a and
// ending exactly on c: at least 12 steps by the angle rule (one per step_degrees), at most
// one per min_length of arc (when above 0), never fewer than 2. Just c when no arc passes
// through the three points.
std::vector<Vec3> wall_arc_points(Vec3 a, Vec3 b, Vec3 c, float step_degrees, float min_length);

class WallTool : public Tool {
  public:
    ToolKind kind() const override { return kToolWall; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return !points.empty(); }

    // Builds the run drawn so far; the builder's ok flag (false for the tool's refusals).
    bool build_run(ToolContext& context, bool closed);
    // A typed length towards the cursor, or the bulge of a pending curved wall.
    bool apply_typed_length(ToolContext& context, float value, Vec3 cursor);
    // A layered style: its layers build the walls and its total sets the thickness.
    void set_style(const WallStyle& chosen, const MaterialLibrary* library);
    void add_point(ToolContext& context, Vec3 q);
    void commit_arc(ToolContext& context, Vec3 through);

    std::vector<Vec3> points;
    bool curved = false;
    bool arc_pending = false;
    Vec3 arc_end;
    float height = 3.0f;
    float thickness = 0.11f;
    std::int32_t justification = 1;
    bool has_style = false;
    WallStyle style;
    const MaterialLibrary* materials = nullptr;
    WallRunResult last_result;
};

}  // namespace zelkor
