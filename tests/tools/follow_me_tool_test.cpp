// The Follow Me tool: straight paths along the profile's normal push or pull it, guides and
// clicked corners sweep from the profile's centre, preset paths are turned to start on the
// profile, and a preset path that misses the profile keeps waiting with its reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/mesh.h"
#include "core/solid/solid_inspection.h"
#include "support/carve_fixtures.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/follow_me_tool.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

FollowMeTool& tool_of(ToolReplay& replay) {
    return static_cast<FollowMeTool&>(*replay.tool);
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FollowMeTool, AStraightClickedPathAlongTheNormalPushesOrPulls) {
    for (const float height : {2.0f, -2.0f}) {
        ToolReplay replay(std::make_unique<FollowMeTool>());
        const std::uint32_t face = test::add_square(replay.mesh(), {0, 0, 0});
        EXPECT_EQ(replay.tool->prompt(), "Click the face to sweep");
        replay.handle(exact_press({0.5f, 0.5f, 0}, std::int32_t(face)));
        EXPECT_EQ(tool_of(replay).profile, std::int32_t(face));
        EXPECT_EQ(replay.status.rfind("Click a Tape guide end, or the start of the path", 0), 0u);
        replay.handle(exact_press({7, 7, 0}));
        EXPECT_EQ(replay.status.rfind("Click the end of the path", 0), 0u);
        replay.handle(exact_press({7, 7, height}));
        ASSERT_EQ(replay.history.size(), 1u) << height;
        EXPECT_EQ(replay.history.command_at(0)->label(), "Push/Pull");
        EXPECT_FLOAT_EQ(tool_of(replay).swept_length, height);
        EXPECT_FALSE(tool_of(replay).swept);
        EXPECT_EQ(tool_of(replay).profile, -1);
        EXPECT_TRUE(ends_with(replay.status, "click another face to sweep again")) << replay.status;
    }
}

TEST(FollowMeTool, AGuideSweepsFromTheCentreWhicheverEndIsClicked) {
    ToolReplay replay(std::make_unique<FollowMeTool>());
    const std::uint32_t face = test::add_square(replay.mesh(), {0, 0, 0});
    replay.mesh().add_guide({5, 5, 0}, {5, 5, 1.5f}, 0);
    replay.handle(exact_press({0.5f, 0.5f, 0}, std::int32_t(face)));
    replay.handle(exact_press({5.1f, 5, 1.5f}));  // within 0.15 of the guide's second end
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_FLOAT_EQ(tool_of(replay).swept_length, 1.5f);
}

TEST(FollowMeTool, CtrlCornersThenEnterSweepAlongTheMovedPath) {
    ToolReplay replay(std::make_unique<FollowMeTool>());
    FollowMeTool& tool = tool_of(replay);
    // A vertical profile facing +X, swept along X then Y then Z.
    Mesh& mesh = replay.mesh();
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({0, 0.2f, 0});
    const std::uint32_t c = mesh.add_vertex({0, 0.2f, 0.2f});
    const std::uint32_t d = mesh.add_vertex({0, 0, 0.2f});
    const std::uint32_t face = *mesh.add_quad(a, d, c, b);
    replay.handle(exact_press({0, 0.1f, 0.1f}, std::int32_t(face)));
    replay.handle(exact_press({10, 10, 0}));
    for (Vec3 p : {Vec3{12, 10, 0}, Vec3{12, 12, 0}, Vec3{12, 12, 2}}) {
        replay.handle(exact_press(p, -1, true));
    }
    EXPECT_EQ(tool.clicked_path.size(), 4u);
    EXPECT_EQ(replay.status.rfind("Path: 4 points", 0), 0u);
    const ToolPreview preview = tool.preview(replay.context, {12, 12, 3});
    EXPECT_EQ(preview.markers.size(), 1u + 4u + 1u);
    ASSERT_TRUE(tool.finish_path(replay.context));
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Follow Me");
    EXPECT_NEAR(tool.swept_length, 6.0f, 1e-4f);
    EXPECT_TRUE(tool.swept);
    EXPECT_GT(mesh.count_alive_faces(), 10u);
}

TEST(FollowMeTool, PresetPathsAreTurnedToStartOnTheProfileOrKeepWaiting) {
    struct Case {
        const char* what;
        std::vector<Vec3> path;
        bool ok;
    };
    const Case cases[] = {
        {"ends on the profile", {{0.5f, 0.5f, 3}, {0.5f, 0.5f, 0}}, true},
        {"starts on the profile", {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 3}}, true},
        {"misses the profile", {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}, false},
    };
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<FollowMeTool>());
        FollowMeTool& tool = tool_of(replay);
        const std::uint32_t face = test::add_square(replay.mesh(), {0, 0, 0});
        tool.set_path(c.path, false);
        EXPECT_TRUE(tool.is_busy());
        EXPECT_EQ(tool.prompt(), "Click the profile face \xe2\x80\x94 it sweeps along the selected path");
        replay.handle(exact_press({0.5f, 0.5f, 0}, std::int32_t(face)));
        EXPECT_EQ(tool.profile, -1) << c.what;
        if (c.ok) {
            EXPECT_FLOAT_EQ(tool.swept_length, 3.0f) << c.what;
            EXPECT_TRUE(tool.preset_path.empty());
        } else {
            EXPECT_EQ(replay.history.size(), 0u);
            EXPECT_EQ(tool.preset_path.size(), 3u);
            EXPECT_EQ(replay.status,
                      "Follow Me \xe2\x80\x94 the profile has to touch the selected path: it must start (or end) "
                      "on that face. Click the profile again");
            replay.handle(test::key(test::InputType::Escape));
            EXPECT_EQ(replay.status, "Click the face to sweep");
            EXPECT_TRUE(tool.preset_path.empty());
        }
    }
}

// The chamfer round a box's top: the profile drawn at the top corner of a side, the top's
// outline (with the corner the drawing put on its edge) as the preset path. The loop passes the
// profile's corner, so the segment through the profile decides where it sits on the solid,
// and the imprinted point one profile width from that corner is no fold.
TEST(FollowMeTool, AChamferAtTheTopCornerOfASideIsCarvedRoundTheBoxTop) {
    ToolReplay replay(std::make_unique<FollowMeTool>());
    FollowMeTool& tool = tool_of(replay);
    Mesh& mesh = replay.mesh();
    const std::uint32_t profile = test::box_with_corner_chamfer(mesh);
    ASSERT_EQ(mesh.naked_edge_count(), 0u);
    const std::uint64_t faces = mesh.count_alive_faces();
    tool.set_path(test::kBoxTopOutline, true);
    replay.handle(exact_press({2, 0.05f, 0.95f}, std::int32_t(profile)));
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Subtract");
    EXPECT_TRUE(tool.swept);
    EXPECT_FLOAT_EQ(tool.swept_length, 7.0f);
    EXPECT_TRUE(ends_with(replay.status, "click another face to sweep again")) << replay.status;
    // Triangle area 0.02 along its centroid's mitred loop, 7 - 8 x 0.2 / 3 long.
    EXPECT_NEAR(mesh.compute_volume(), 3.0f - 0.02f * (7.0f - 8.0f * 0.2f / 3.0f), 1e-4f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_EQ(inspect_solid(mesh, {}).total(), 0u);
    EXPECT_EQ(mesh.count_alive_faces(), 10u);  // six sides and the four chamfer faces
    replay.history.undo();
    EXPECT_NEAR(mesh.compute_volume(), 3.0f, 1e-5f);
    EXPECT_EQ(mesh.count_alive_faces(), faces);
    replay.history.redo();
    EXPECT_NEAR(mesh.compute_volume(), 3.0f - 0.02f * (7.0f - 8.0f * 0.2f / 3.0f), 1e-4f);
}

}  // namespace
}  // namespace zelkor
