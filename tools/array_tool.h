// The Array tool: copies one face of the edited mesh (or, after a component placement,
// instances of that component) along the run between two clicks, copy i of n at i / n of
// the run, so the last copy lands on the end point.
#pragma once
#include <cstdint>
#include <string>

#include "tools/tool.h"

namespace zelkor {

class ArrayTool : public Tool {
  public:
    ToolKind kind() const override { return kToolArray; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { started = false; }
    std::string prompt() const override;
    bool is_busy() const override { return started; }

    // The component placed along the run instead of the face.
    void set_definition(std::string name) { definition = std::move(name); }
    std::int32_t copies = 3;
    std::int32_t face = -1;
    std::string definition;  // the component placed along the run; empty for a face array
    bool started = false;
    Vec3 start;
};

}  // namespace zelkor
