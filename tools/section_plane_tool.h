// The Section Plane tool: a click on a face (or, off the edited mesh, on the hover plane)
// adds a section plane in that plane at the foot of the cursor and makes it the only
// active one; Ctrl faces it the other way; a typed distance pushes the last one into the
// model. Section planes are stored in world coordinates.
#pragma once
#include <cstdint>
#include <string>

#include "tools/tool.h"

namespace zelkor {

class SectionPlaneTool : public Tool {
  public:
    ToolKind kind() const override { return kToolSectionPlane; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override {
        placed = false;
        no_face = false;
    }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool offset_by(ToolContext& context, float distance);

    bool placed = false;
    bool no_face = false;
    Vec3 point;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    std::int32_t section = -1;
};

}  // namespace zelkor
