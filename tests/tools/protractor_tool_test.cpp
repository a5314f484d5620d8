// The Protractor tool: measured angles and their guides, typed angles about the plane's
// normal, refusals, the preview's arc and the rotation frame shared with the Rotate tool.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/mesh/mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/protractor_tool.h"
#include "tools/rotate_tool.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

// The cast is unchecked, so the replay must have been built with a ProtractorTool.
ProtractorTool& protractor_of(ToolReplay& replay) {
    return static_cast<ProtractorTool&>(*replay.tool);
}

// The clicks set the centre, the base ray and the measured direction, in that order. From +X to +Y
// is 90 degrees, and the infinite guide keeps the third click as its second point.
TEST(ProtractorTool, ThreeClicksMeasureNinetyDegreesAndLayAGuide) {
    ToolReplay replay(std::make_unique<ProtractorTool>());
    EXPECT_EQ(replay.tool->prompt(), "Click to set the center of the protractor");
    replay.handle(exact_press({0, 0, 0}));
    EXPECT_EQ(replay.status, "Click where the angle starts from");
    // A base on the centre would have no direction, so the tool goes on waiting for one.
    replay.handle(exact_press({0, 0, 0}));  // on the centre: ignored
    EXPECT_FALSE(protractor_of(replay).has_base);
    replay.handle(exact_press({2, 0, 0}));
    EXPECT_EQ(replay.status,
              "Click to measure the angle \xe2\x80\x94 or type one and press Enter \xc2\xb7 leaves a guide (Ctrl: "
              "measure only)");
    replay.handle(exact_press({0, 3, 0}));
    EXPECT_FALSE(replay.tool->is_busy());
    EXPECT_NEAR(protractor_of(replay).last_angle, 90.0f, 1e-4f);
    ASSERT_EQ(replay.mesh().guides().size(), 1u);
    EXPECT_EQ(replay.mesh().guides()[0].infinite, 1);
    EXPECT_EQ(replay.mesh().guides()[0].b, (Vec3{0, 3, 0}));
}

TEST(ProtractorTool, TypedAnglesTurnTheBaseRayEitherWay) {
    for (const float degrees : {30.0f, -30.0f}) {
        ToolReplay replay(std::make_unique<ProtractorTool>());
        ProtractorTool& tool = protractor_of(replay);
        EXPECT_FALSE(tool.apply_typed_angle(replay.context, degrees)) << "no base yet";
        replay.handle(exact_press({1, 1, 0}));
        replay.handle(exact_press({2, 1, 0}));
        // An angle this close to zero is refused without losing the centre or base, which is why
        // the next call can succeed.
        EXPECT_FALSE(tool.apply_typed_angle(replay.context, 5e-5f));
        ASSERT_TRUE(tool.apply_typed_angle(replay.context, degrees));
        const Guide& g = replay.mesh().guides()[0];
        // The guide's second point is one unit from its first: 30 degrees gives (0.866, 0.5) and
        // -30 gives (0.866, -0.5). The stored angle is 30 for both.
        EXPECT_NEAR(g.b.x - g.a.x, 0.8660254f, 1e-5f);
        EXPECT_NEAR(g.b.y - g.a.y, degrees > 0 ? 0.5f : -0.5f, 1e-5f);
        EXPECT_NEAR(tool.last_angle, 30.0f, 1e-3f);
    }
}

TEST(ProtractorTool, CtrlOnlyMeasuresAndWithoutHistoryTheGuideIsDirect) {
    ToolReplay replay(std::make_unique<ProtractorTool>());
    replay.handle(exact_press({0, 0, 0}));
    replay.handle(exact_press({1, 0, 0}));
    replay.handle(exact_press({-1, 1, 0}, -1, true));
    EXPECT_NEAR(protractor_of(replay).last_angle, 135.0f, 1e-3f);
    EXPECT_TRUE(replay.mesh().guides().empty());
    replay.context.history = nullptr;
    replay.handle(exact_press({0, 0, 0}));
    replay.handle(exact_press({1, 0, 0}));
    // This point is practically on the centre and gives no usable direction. The commit fails but
    // the tool stays busy, so the third click can be tried again.
    EXPECT_FALSE(protractor_of(replay).commit_direction(replay.context, {0, 0, 1e-7f}));
    EXPECT_TRUE(replay.tool->is_busy());
    replay.handle(exact_press({1, -1, 0}));
    EXPECT_EQ(replay.mesh().guides().size(), 1u);
    // With no history attached the guide went straight into the mesh, so it cannot be undone from
    // there.
    EXPECT_EQ(replay.history.size(), 0u);
}

TEST(ProtractorTool, PreviewArcIsSignedAndTheAngleUnsigned) {
    ToolReplay replay(std::make_unique<ProtractorTool>());
    ProtractorTool& tool = protractor_of(replay);
    replay.handle(exact_press({0, 0, 0}));
    replay.handle(exact_press({1, 0, 0}));
    struct Case {
        float alpha;
        std::size_t pieces;
    };
    for (const Case& c : {Case{0.2f, 2}, Case{1.5707964f, 12}, Case{-1.5707964f, 12}}) {
        const ToolPreview p = tool.preview(replay.context, {std::cos(c.alpha), std::sin(c.alpha), 0});
        ASSERT_TRUE(p.ok);
        // Two segments come on top of the arc pieces. A quarter turn takes 12 pieces of 7.5
        // degrees, and 0.2 radians, about 11.5 degrees, takes 2.
        EXPECT_EQ(p.segments.size(), 2u + c.pieces) << c.alpha;
        RotationFrame frame;
        ASSERT_TRUE(tool.rotation_frame({std::cos(c.alpha), std::sin(c.alpha), 0}, frame));
        EXPECT_NEAR(frame.angle, c.alpha, 1e-5f) << "the Rotate tool's sign convention";
    }
    // Both sides of the base ray measure the same unsigned angle.
    replay.handle(exact_press({0, -1, 0}, -1, true));
    EXPECT_NEAR(tool.last_angle, 90.0f, 1e-4f);
    // A base ray up the rotation axis fails the preview.
    replay.handle(exact_press({0, 0, 0}));
    replay.handle(exact_press({0, 0, 2}));
    // The base point was accepted on its click although it is straight above the centre. It has no
    // part in the plane of rotation to measure from, so the failure appears here.
    const ToolPreview up = tool.preview(replay.context, {1, 0, 0});
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(up.message, "Protractor: the base ray points straight up the rotation axis");
}

}  // namespace
}  // namespace zelkor
