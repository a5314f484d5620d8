// Push/Pull and Offset on a single click: pulled, moved with Alt, offset; nothing without a
// face under the click, and Offset straight into the mesh without a history.
#include <gtest/gtest.h>

#include <memory>

#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/face_tools.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// Runs the same click twice, without and then with Alt. Both runs lift the top of the unit box by
// 0.5, so the height cannot tell them apart. The face count can: a pull adds side walls, while a
// move leaves the count as it was and goes into the history under its own label.
TEST(PushPullTool, PullsTheHoveredFaceAndAltMovesItInstead) {
    EXPECT_EQ(PushPullTool().distance, 3.0f);
    EXPECT_EQ(OffsetTool().distance, 0.2f);
    for (const bool alt : {false, true}) {
        ToolReplay r(std::make_unique<PushPullTool>());
        const auto faces = test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
        // The index relies on the order in which add_box returns its faces. Entry 1 has to be the
        // face at z = 1, since the click point and the height check below assume it.
        const std::uint32_t top = faces[1];
        auto& tool = static_cast<PushPullTool&>(*r.tool);
        tool.distance = 0.5f;
        const std::uint64_t before = r.mesh().alive_faces().size();
        r.play({exact_click({0.5f, 0.5f, 1}, false, false, alt, std::int32_t(top))});
        EXPECT_EQ(tool.face, std::int32_t(top));
        ASSERT_EQ(r.history.size(), 1u) << alt;
        if (alt) {
            EXPECT_EQ(test::undo_label(r.history), "Translate Faces");
            EXPECT_EQ(r.mesh().alive_faces().size(), before);
        } else {
            EXPECT_GT(r.mesh().alive_faces().size(), before);
        }
        // The bounds take in live vertices alone, because the vertex array can also hold dead
        // ones. The top starts at z = 1 and the distance is 0.5, so the box must reach 1.5.
        Aabb box;
        for (std::uint32_t v = 0; v < r.mesh().vertices().size(); ++v) {
            if (r.mesh().vertex_alive(v)) box.include_point(r.mesh().vertices()[v].position());
        }
        EXPECT_FLOAT_EQ(box.max.z, 1.5f) << alt;
        r.history.undo();
        EXPECT_EQ(r.mesh().alive_faces().size(), before);
    }
}

TEST(PushPullTool, NothingHappensWithoutAFaceOrAHistory) {
    ToolReplay r(std::make_unique<PushPullTool>());
    test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
    // Hovering but over no face: faces near the point do not count.
    r.play({exact_click({0.5f, 0.5f, 1})});
    EXPECT_EQ(r.history.size(), 0u);
    r.context.history = nullptr;
    // This click does name a face, so the missing history is what stops the pull. The box keeps
    // its six faces and the prompt stays up.
    r.play({exact_click({0.5f, 0.5f, 1}, false, false, false, 1)});
    EXPECT_EQ(r.mesh().alive_faces().size(), 6u);
    EXPECT_EQ(r.status,
              "Click the face to push or pull \xe2\x80\x94 or type a distance and press Enter");
}

TEST(OffsetTool, OffsetsThroughTheHistoryOrStraightIntoTheMesh) {
    for (const bool with_history : {true, false}) {
        ToolReplay r(std::make_unique<OffsetTool>());
        if (!with_history) r.context.history = nullptr;
        const auto faces = test::add_box(r.mesh(), {0, 0, 0}, {1, 1, 1});
        // The distance is left at its default of 0.2, and the offset face must add to the box's
        // six with or without a history.
        r.play({exact_click({0.5f, 0.5f, 1}, false, false, false, std::int32_t(faces[1]))});
        EXPECT_GT(r.mesh().alive_faces().size(), 6u) << with_history;
        EXPECT_EQ(r.history.size(), with_history ? 1u : 0u);
        r.play({exact_click({0.5f, 0.5f, 1})});  // no face under the click
        EXPECT_EQ(r.history.size(), with_history ? 1u : 0u);
        EXPECT_EQ(r.status, "Click the face to offset \xe2\x80\x94 or type a distance and press Enter");
    }
}

}  // namespace
}  // namespace zelkor
