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

    // Pushes FACE by `distance` (Alt in the context slides it instead); false, with nothing
    // changed, for a face that is not alive.
    bool push_face(ToolContext& context, std::int32_t face);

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

    // Offsets FACE by `distance`; false when the face is not alive or no face was made.
    bool offset_face(ToolContext& context, std::int32_t face);

    std::int32_t face = -1;  // the face of the last offset
    float distance = 0.2f;
};

}  // namespace zelkor
