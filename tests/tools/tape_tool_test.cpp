// The Tape tool: point and parallel modes, the edge searches in the edited mesh and in
// scaled instances, Ctrl measuring only, typed lengths and the resize offer of the prompt.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/tape_tool.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

struct TapeFixture {
    TapeFixture() : replay(std::make_unique<TapeTool>()) {
        // An edge from (0, 0, 0) to (3, 0, 0) in the edited mesh.
        Mesh& mesh = replay.mesh();
        // The third corner lies below the edge, so clicks with a small positive y are nearest to
        // the edge on the x axis.
        const std::uint32_t a = mesh.add_vertex({0, 0, 0});
        const std::uint32_t b = mesh.add_vertex({3, 0, 0});
        const std::uint32_t c = mesh.add_vertex({3, -1, 0});
        mesh.add_triangle(a, b, c);
    }
    TapeTool& tool() { return static_cast<TapeTool&>(*replay.tool); }
    ToolReplay replay;
};

TEST(TapeTool, EndsAndMidpointStartPointModeInsideAnEdgeStartsParallelMode) {
    struct Case {
        Vec3 first;
        bool parallel;
    };
    // An end or the midpoint is a point to measure from, even 0.0005 off the edge. Elsewhere on
    // the edge 0.0005 is close enough for parallel mode, while 0.002 is not and falls back to
    // point mode, as does empty space.
    const Case cases[] = {{{0, 0, 0}, false},        {{3, 0, 0}, false},    {{1.5f, 0.0005f, 0}, false},
                          {{1.0f, 0.0005f, 0}, true}, {{1.0f, 0.002f, 0}, false}, {{5, 5, 0}, false}};
    for (const Case& c : cases) {
        // The first click leaves the tool busy, and a second would finish the measurement, so each
        // case needs its own fixture.
        TapeFixture f;
        f.replay.handle(exact_press(c.first));
        EXPECT_TRUE(f.tool().is_busy());
        EXPECT_EQ(f.tool().parallel, c.parallel) << c.first.x << "," << c.first.y;
    }
}

TEST(TapeTool, ParallelModeLaysAnInfiniteGuideAtTheOffset) {
    TapeFixture f;
    f.replay.handle(exact_press({1.0f, 0.0005f, 0}));
    EXPECT_EQ(f.replay.status,
              "Move off the edge and click \xe2\x80\x94 or type the distance \xe2\x80\x94 to lay a guide parallel "
              "to it (Ctrl: measure only)");
    // The click moves 1 along the edge and 2 away from it. Only the part across the edge counts,
    // so the distance is 2 and not the straight 2.236.
    f.replay.handle(exact_press({2.0f, 2.0005f, 0}));
    EXPECT_FALSE(f.tool().is_busy());
    EXPECT_NEAR(f.tool().distance, 2.0f, 1e-5f);
    ASSERT_EQ(f.replay.mesh().guides().size(), 1u);
    const Guide& g = f.replay.mesh().guides()[0];
    EXPECT_EQ(g.infinite, 1);
    EXPECT_NEAR(g.a.y, 2.0005f, 1e-5f);
    // An infinite guide is kept as a point and a second one a unit step along the edge, so b - a
    // carries the direction.
    EXPECT_NEAR(g.b.x - g.a.x, 1.0f, 1e-6f);
    EXPECT_EQ(f.replay.history.command_at(0)->label(), "Tape");
    EXPECT_FALSE(f.tool().measured) << "a parallel commit offers no resize";
}

TEST(TapeTool, PointModeGuidesCtrlMeasuresOnlyAndTheResizeOffer) {
    TapeFixture f;
    f.replay.handle(exact_press({0, 5, 0}));
    // A zero distance still lays a guide, a finite one, but there is no length to scale from, so
    // the prompt makes no resize offer.
    f.replay.handle(exact_press({0, 5, 0}));  // same point: distance 0
    EXPECT_EQ(f.tool().distance, 0.0f);
    EXPECT_EQ(f.replay.status, "Click the point or edge to measure from");
    ASSERT_EQ(f.replay.mesh().guides().size(), 1u);
    EXPECT_EQ(f.replay.mesh().guides()[0].infinite, 0);
    f.replay.handle(exact_press({0, 5, 0}));
    // The last argument is Ctrl: the distance of 2 is measured and offered for resizing, yet the
    // guide count stays at 1.
    f.replay.handle(exact_press({0, 7, 0}, -1, true));
    EXPECT_EQ(f.replay.mesh().guides().size(), 1u) << "Ctrl lays no guide";
    EXPECT_NEAR(f.tool().distance, 2.0f, 1e-6f);
    EXPECT_EQ(f.replay.status,
              "Click the point or edge to measure from \xe2\x80\x94 or type a new length for the distance just "
              "measured to resize the model");
    // Reset withdraws the resize offer and returns the plain prompt.
    f.tool().reset();
    EXPECT_EQ(f.tool().prompt(), "Click the point or edge to measure from");
    // Without a history the guide goes straight into the mesh.
    f.replay.context.history = nullptr;
    f.replay.handle(exact_press({0, 5, 0}));
    f.replay.handle(exact_press({1, 5, 0}));
    EXPECT_EQ(f.replay.mesh().guides().size(), 2u);
    // The one entry is from the first guide; neither the Ctrl measurement nor the guide laid
    // without a history adds another.
    EXPECT_EQ(f.replay.history.size(), 1u);
}

TEST(TapeTool, TypedLengthsFollowTheCursorsSideAndRefuseBadInput) {
    TapeFixture f;
    EXPECT_FALSE(f.tool().apply_typed_length(f.replay.context, 1.5f)) << "not started";
    f.replay.handle(exact_press({1.0f, 0.0005f, 0}));
    // The typed number has no sign for the side, so the tool needs a cursor position before it can
    // place the guide.
    EXPECT_FALSE(f.tool().apply_typed_length(f.replay.context, 1.5f)) << "no cursor yet";
    // The cursor is 7 below the edge. It gives only the side; the typed 1.5 gives the distance.
    f.replay.handle(test::move_to({2.0f, -7.0f, 0}, 0, 0));
    EXPECT_FALSE(f.tool().apply_typed_length(f.replay.context, 0.0f));
    // The refused zero above left the measurement running, so this length still applies. The guide
    // lands at 0.0005 - 1.5 = -1.4995.
    ASSERT_TRUE(f.tool().apply_typed_length(f.replay.context, 1.5f));
    ASSERT_EQ(f.replay.mesh().guides().size(), 1u);
    EXPECT_NEAR(f.replay.mesh().guides()[0].a.y, 0.0005f - 1.5f, 1e-5f);
    // A cursor on the edge line gives no direction in parallel mode.
    f.replay.handle(exact_press({1.0f, 0.0005f, 0}));
    // The cursor slides along the edge's own line, so its offset across the edge is zero and
    // neither side can be chosen.
    f.replay.handle(test::move_to({2.5f, 0.0005f, 0}, 0, 0));
    EXPECT_FALSE(f.tool().apply_typed_length(f.replay.context, 1.0f));
}

TEST(TapeTool, EdgesOfAScaledInstanceAreFoundInItsOwnScale) {
    TapeFixture f;
    Document& document = f.replay.document;
    ComponentDefinition beam;
    beam.id = "beam";
    beam.name = "Beam";
    const std::uint32_t a = beam.mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = beam.mesh.add_vertex({0, 1, 0});
    const std::uint32_t c = beam.mesh.add_vertex({-1, 1, 0});
    beam.mesh.add_triangle(a, b, c);
    // The definition is moved into the document, so its mesh has to be filled before this call.
    document.add_definition(std::move(beam));
    // Scaled by 10 and placed at x = 20: its edge runs from (20, 0, 0) to (20, 10, 0).
    Mat4 place = Mat4::translation({20, 0, 0}) * Mat4::scale({10, 10, 10});
    // The scale acts first and the shift second. In the other order the shift would be scaled too
    // and the edge would stand at x = 200.
    ASSERT_NE(document.create_instance(document.root(), "beam", "", place, true), nullptr);
    Vec3 dir;
    EXPECT_TRUE(scene_edge_direction_at_point(f.replay.context, {20.0008f, 3.0f, 0}, dir));
    EXPECT_NEAR(dir.y, 1.0f, 1e-5f);
    // The midpoint of the scaled edge is y = 5, and it is left to point mode just as in the edited
    // mesh.
    EXPECT_FALSE(scene_edge_direction_at_point(f.replay.context, {20.0f, 5.0f, 0}, dir)) << "midpoint";
    // 0.01 off in the scene is only 0.001 in the beam's own units, and it is still too far.
    EXPECT_FALSE(scene_edge_direction_at_point(f.replay.context, {20.01f, 3.0f, 0}, dir));
    // The same search serves a real click: an edge inside an instance starts parallel mode too.
    f.replay.handle(exact_press({20.0008f, 3.0f, 0}));
    EXPECT_TRUE(f.tool().parallel);
    // Seen from inside a group rotated a quarter turn, the direction is brought into it.
    f.replay.context.frame = ContextFrame::from_world(Mat4::rotation_z(1.5707964f));
    // The quarter turn takes the scene point (20.0008, 3) to (3, -20.0008) in the group, and the
    // edge's direction from y to x.
    ASSERT_TRUE(scene_edge_direction_at_point(f.replay.context, {3.0f, -20.0008f, 0}, dir));
    EXPECT_NEAR(dir.x, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace zelkor
