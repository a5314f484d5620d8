// The Push/Pull and Offset tool objects: they keep the distance of the face-editing
// gestures and push, pull, move or offset the face under a single click. The drags with
// live feedback belong to the input layer. O(1) apart from the edit itself.
#pragma once
#include <cstdint>

#include "tools/tool.h"

namespace zelkor {

class PushPullTool : public Tool {
  public:
    ToolKind kind() const override { return kToolPushPull; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override {
        return "Click the face to push or pull \xe2\x80\x94 or type a distance and press Enter";
    }

    std::int32_t face = -1;
    float distance = 3.0f;  // metres along the face normal; positive pulls outwards
};

class OffsetTool : public Tool {
  public:
    ToolKind kind() const override { return kToolOffset; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override {
        return "Click the face to offset \xe2\x80\x94 or type a distance and press Enter";
    }

    float distance = 0.2f;
};

}  // namespace zelkor
