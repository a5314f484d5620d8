// The Scale tool's own two-click protocol: a centre, then a click at the factor's distance
// from it; the given face's ring (or what the first click picked) and the free curves are
// scaled uniformly about the centre. The grip scaling belongs to the tool-input layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

class ScaleTool : public Tool {
  public:
    ToolKind kind() const override { return kToolScale; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { started = false; }
    std::string prompt() const override;
    bool is_busy() const override { return started; }

    bool apply_factor(ToolContext& context, float factor);

    std::int32_t face = -1;
    std::vector<std::uint32_t> picked_vertices;
    bool started = false;
    Vec3 centre;
};

}  // namespace zelkor
