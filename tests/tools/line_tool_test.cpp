// The Line tool through recorded input: loops closed into faces, chords knifed across
// faces, segments along existing edges, typed lengths, refusals and chains that cross
// themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/tool_replay.h"
#include "tools/line_tool.h"

namespace zelkor {
namespace {

using test::InputEvent;
using test::InputType;
using test::ToolReplay;

InputEvent click(Vec3 p) {
    return test::exact_click(p);
}

// The cast is unchecked. It holds because each replay in these tests is built with a LineTool; a
// replay around another tool would make every access through this reference undefined.
LineTool& line(ToolReplay& r) {
    return static_cast<LineTool&>(*r.tool);
}

TEST(LineTool, FourClicksOnEmptyGroundMakeThreeCurvesThenOneFace) {
    ToolReplay r(std::make_unique<LineTool>());
    EXPECT_EQ(r.tool->prompt(), "Click the start point");
    // Clockwise seen from above: the face still comes out facing up.
    const Vec3 A{0, 0, 0}, B{0, 3, 0}, C{3, 3, 0};
    // Seen from above, A, B, C run clockwise: the signed area is -4.5. A face that simply kept the
    // drawn order would have its normal along -z, so the check on normal.z below proves that the
    // ring is turned over.
    r.play({click(A), click(B), click(C)});
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_EQ(r.status, "Click the end point \xe2\x80\x94 or type a length and press Enter");
    EXPECT_EQ(r.mesh().count_alive_curves(), 2u);
    r.play({click(A)});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.mesh().count_alive_curves(), 0u);
    // Curves used up by the face die but keep their slots, so the list still has three entries
    // while none is alive. Ids taken earlier stay valid indices.
    EXPECT_EQ(r.mesh().curves().size(), 3u);
    const auto faces = r.mesh().alive_faces();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(r.mesh().faces()[faces[0]].normal.z, 0.99f);
    EXPECT_EQ(test::undo_label(r.history), "Line");
    EXPECT_FALSE(r.inference.anchor.has_value());
    // One undo takes back the face alone. The third segment is an earlier step of its own, which
    // is why three live curves return and not two.
    r.history.undo();
    EXPECT_TRUE(r.mesh().alive_faces().empty());
    EXPECT_EQ(r.mesh().count_alive_curves(), 3u);
}

TEST(LineTool, WithoutAHistoryTheSameEditsGoStraightIntoTheMesh) {
    ToolReplay r(std::make_unique<LineTool>());
    // Only the pointer in the context is cleared. The replay's own history object still exists, so
    // its size can show below that nothing was recorded.
    r.context.history = nullptr;
    r.play({click({0, 0, 0}), click({3, 0, 0}), click({3, 3, 0}), click({0, 0, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
    EXPECT_EQ(r.mesh().count_alive_curves(), 0u);
    EXPECT_EQ(r.history.size(), 0u);
}

TEST(LineTool, AChordBetweenTwoEdgesOfAFaceKnifesIt) {
    ToolReplay r(std::make_unique<LineTool>());
    ASSERT_TRUE(r.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                              1e-4f, 1e-4f));
    rebuild_inference_with_index(r.inference, r.mesh());
    // Both ends lie inside edges, not on corners. The cut at y = 1 parts the 4 by 4 square into
    // pieces of 4 by 1 and 4 by 3, and the chord leaves no live curve behind.
    r.play({click({0, 1, 0}), click({4, 1, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.mesh().alive_faces().size(), 2u);
    EXPECT_EQ(r.mesh().count_alive_curves(), 0u);
    EXPECT_EQ(r.history.size(), 1u);
    EXPECT_EQ(test::undo_label(r.history), "Line");
    r.history.undo();
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
}

TEST(LineTool, RedrawingAlongAnEdgeAddsNoCurveAndTheChainGoesOn) {
    ToolReplay r(std::make_unique<LineTool>());
    ASSERT_TRUE(r.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                              1e-4f, 1e-4f));
    r.play({click({0, 0, 0}), click({4, 0, 0})});
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_EQ(r.mesh().curves().size(), 0u);
    EXPECT_EQ(line(r).chain_points.size(), 2u);
    // Although nothing was drawn, the end of the segment becomes the next start, and the inference
    // anchor follows it. The next click therefore continues from (4, 0, 0).
    EXPECT_EQ(line(r).start, (Vec3{4, 0, 0}));
    EXPECT_EQ(r.inference.anchor, (Vec3{4, 0, 0}));
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
}

TEST(LineTool, TypedLengthsGoAlongTheDirectionAndBadOnesAreRefused) {
    ToolReplay r(std::make_unique<LineTool>());
    LineTool& tool = line(r);
    EXPECT_FALSE(tool.apply_typed_length(r.context, 2.0f, {1, 0, 0}));  // not drawing
    r.play({click({1, 1, 0})});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float length;
        Vec3 direction;
    };
    // Each case must be refused without touching the chain. A NaN compares false with everything,
    // so a lone "shorter than the limit" check would let it through; 5e-5 shows that a positive
    // length can still be too short.
    for (const Case& c : {Case{2.0f, {0, 0, 0}}, Case{5e-5f, {1, 0, 0}}, Case{nan, {1, 0, 0}},
                          Case{inf, {1, 0, 0}}, Case{2.0f, {nan, 0, 0}}, Case{1e30f, {inf, 0, 0}}}) {
        EXPECT_FALSE(tool.apply_typed_length(r.context, c.length, c.direction)) << c.length;
    }
    EXPECT_EQ(tool.chain_points.size(), 1u);
    // The direction is brought to unit length first and the sign of the length is kept: {3, 0, 0}
    // becomes {1, 0, 0}, times -2 gives {-2, 0, 0}, and from the start (1, 1, 0) that lands on
    // (-1, 1, 0).
    ASSERT_TRUE(tool.apply_typed_length(r.context, -2.0f, {3, 0, 0}));
    EXPECT_EQ(tool.chain_points.back(), (Vec3{-1, 1, 0}));
    EXPECT_EQ(r.mesh().count_alive_curves(), 1u);
}

TEST(LineTool, AClickOnTheStartChangesNothingAndThePreviewRefusesIt) {
    ToolReplay r(std::make_unique<LineTool>());
    EXPECT_TRUE(r.tool->preview(r.context, {1, 1, 1}).ok);
    r.play({click({1, 1, 0})});
    const ToolPreview same = r.tool->preview(r.context, {1, 1, 0});
    EXPECT_FALSE(same.ok);
    EXPECT_EQ(same.message, "Line: start and end are the same point");
    EXPECT_TRUE(same.segments.empty());
    const ToolPreview band = r.tool->preview(r.context, {2, 1, 0});
    ASSERT_EQ(band.segments.size(), 1u);
    ASSERT_EQ(band.markers.size(), 2u);
    EXPECT_EQ(band.markers[0].kind, 1);
    r.play({click({1, 1, 0})});
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_EQ(r.history.size(), 0u);
    EXPECT_EQ(r.mesh().curves().size(), 0u);
    // Esc ends the chain.
    r.play({test::key(InputType::Escape)});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_TRUE(line(r).chain_points.empty());
}

TEST(LineTool, ACrossingSegmentSplitsAnEarlierOneAndItsPiecesStayInTheChain) {
    ToolReplay r(std::make_unique<LineTool>());
    // The last segment, from (4, 2) to (2, -2), meets the first one at (3, 0). Both are cut there,
    // so three drawn segments become 2 + 1 + 2 = 5 live curves.
    r.play({click({0, 0, 0}), click({4, 0, 0}), click({4, 2, 0}), click({2, -2, 0})});
    ASSERT_TRUE(r.tool->is_busy());
    // This is a copy because the closing click below ends the chain, while the ids are needed
    // afterwards to check that each piece was used up by a face.
    const std::vector<std::uint64_t> chain = line(r).chain_curves;
    for (std::uint64_t id = 0; id < r.mesh().curves().size(); ++id) {
        if (!r.mesh().curves()[id].alive) continue;
        EXPECT_NE(std::find(chain.begin(), chain.end(), id), chain.end()) << id;
    }
    EXPECT_EQ(r.mesh().count_alive_curves(), 5u);
    r.play({click({0, 0, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_FALSE(r.mesh().alive_faces().empty());
    for (std::uint64_t id : chain) EXPECT_FALSE(r.mesh().curves()[id].alive) << id;
}

TEST(LineTool, NoMeshOrNoEngineMakesClicksDoNothing) {
    ToolReplay r(std::make_unique<LineTool>());
    r.context.inference = nullptr;
    r.tool->on_click(r.context, {1, 1, 0});
    EXPECT_FALSE(r.tool->is_busy());
}

}  // namespace
}  // namespace zelkor
