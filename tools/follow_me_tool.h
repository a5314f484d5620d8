// The Follow Me tool: sweeps a profile face along a path (the selection given at activation,
// clicked points, a guide or another face's outline) in one undoable step; a straight path
// along the profile's normal pushes or pulls it, and a closed path around the solid the
// profile sits on carves the swept shape out of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

class FollowMeTool : public Tool {
  public:
    ToolKind kind() const override { return kToolFollowMe; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return profile != -1 || !clicked_path.empty() || !preset_path.empty(); }

    void set_path(std::vector<Vec3> path, bool closed) {
        preset_path = std::move(path);
        preset_closed = closed;
    }
    bool finish_path(ToolContext& context);
    bool sweep(ToolContext& context, const std::vector<Vec3>& path);

    std::int32_t profile = -1;
    std::vector<Vec3> clicked_path;
    std::vector<Vec3> preset_path;
    bool preset_closed = false;
    std::string message;
    float swept_length = 0.0f;
    std::uint64_t folded_corners = 0;
    bool swept = false;

  private:
    bool profile_valid(const Mesh& mesh) const;
    void anchor_on_profile(ToolContext& context) const;
    void done(ToolContext& context);
};

}  // namespace zelkor
