// The Array tool: copies one face of the edited mesh (or, after a component placement,
// instances of that component) along the run between two clicks, copy i of n at i / n of
// the run, so the last copy lands on the end point; the copies become the selection.
#pragma once
#include <cstdint>
#include <string>

#include "tools/tool.h"
#include "tools/transform_ops.h"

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
    // After a run: selects the copies it made (through `select`).
    void select_result(const ToolContext& context);

    std::int32_t copies = 3;
    std::int32_t face = -1;
    std::string definition;  // the component placed along the run; empty for a face array
    bool started = false;
    Vec3 start;
    // What the last run made: its instances or its faces.
    std::vector<SceneNode*> made_nodes;
    std::vector<std::uint32_t> made_faces;
    SelectMadeCallback select;
};

}  // namespace zelkor
