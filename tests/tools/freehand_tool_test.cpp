// The Freehand tool through recorded strokes: thinning, closing into a face, ends pulled
// onto drawn curves, the stroke's plane and the spacing unit.
#include <gtest/gtest.h>

#include <memory>

#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/tool_replay.h"
#include "tools/freehand_tool.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::move_to;
using test::release_at;
using test::ToolReplay;

// Plays clicks, moves and releases through a ToolReplay that owns a FreehandTool, then checks the
// samples kept, the curve and face left in the mesh, the undo history and the status text. The
// pick radius must be set before the first event because the spacing is taken from it. A stroke
// starts with a click, gathers moves as samples and ends with a release or a second click, which
// commits it if there is enough to commit.
struct Stroke {
    ToolReplay r{std::make_unique<FreehandTool>()};
    explicit Stroke(float pick_radius) {
        r.pick_radius = pick_radius;
        // The cast is unchecked and holds only because r is built with a FreehandTool; another
        // tool in r would break both this and tool().
        r.freehand_samples = [](const Tool& t) {
            return static_cast<const FreehandTool&>(t).samples.size();
        };
    }
    FreehandTool& tool() { return static_cast<FreehandTool&>(*r.tool); }
};

TEST(FreehandTool, MovesCloserThanAQuarterOfTheSpacingAreDropped) {
    Stroke s(0.04f);
    s.r.play({exact_click({0, 0, 0})});
    EXPECT_EQ(s.r.status, "Drawing \xe2\x80\x94 let go, or click again, to finish the stroke");
    // The spacing is 0.04, so a sample needs a gap of 0.01 from the last kept one, not from the
    // last move: 0.0125 is kept, 0.02 is dropped for being only 0.0075 further on, and 0.03 is
    // kept at 0.0175.
    s.r.play({move_to({0.005f, 0, 0}, 1, 0), move_to({0.0075f, 0, 0}, 2, 0)});
    EXPECT_EQ(s.tool().samples.size(), 1u);
    s.r.play({move_to({0.0125f, 0, 0}, 3, 0), move_to({0.02f, 0, 0}, 4, 0)});
    EXPECT_EQ(s.tool().samples.size(), 2u);
    s.r.play({move_to({0.03f, 0, 0}, 5, 0)});
    EXPECT_EQ(s.tool().samples.size(), 3u);
    ToolContext context;
    EXPECT_EQ(freehand_spacing(context), 0.2f);
    context.pick_radius = 0.04f;
    EXPECT_EQ(freehand_spacing(context), 0.04f);
}

TEST(FreehandTool, AStrokeEndingNearItsStartClosesIntoAFace) {
    Stroke s(0.04f);
    std::vector<test::InputEvent> events{exact_click({0, 0, 0})};
    int x = 0;
    for (const Vec3 p : {Vec3{0.5f, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0.5f, 0}, Vec3{1, 1, 0},
                         Vec3{0.5f, 1, 0}, Vec3{0, 1, 0}, Vec3{0, 0.5f, 0}, Vec3{0.01f, 0.012f, 0}}) {
        events.push_back(move_to(p, x += 10, 0));
    }
    // The release repeats the last move's place, 0.0156 from the start, which is inside the
    // closing distance of half the pick radius, 0.02.
    events.push_back(release_at({0.01f, 0.012f, 0}, x, 0));
    s.r.play(events);
    EXPECT_FALSE(s.r.tool->is_busy());
    // The curve stays in the list after the face takes it, only marked dead, so the size is still
    // 1; after the undos live curves have to be counted instead.
    ASSERT_EQ(s.r.mesh().curves().size(), 1u);
    const Curve& curve = s.r.mesh().curves()[0];
    EXPECT_EQ(curve.points.back(), curve.points.front());
    EXPECT_FALSE(curve.alive);  // consumed by the face
    EXPECT_EQ(s.r.mesh().alive_faces().size(), 1u);
    s.r.history.undo();
    s.r.history.undo();
    EXPECT_TRUE(s.r.mesh().alive_faces().empty());
    EXPECT_EQ(s.r.mesh().count_alive_curves(), 0u);
}

TEST(FreehandTool, OpenEndsArePulledOntoDrawnCurveEndsAndHeightIsIgnored) {
    Stroke s(0.04f);
    s.r.mesh().add_curve({Vec3{5, 0, 0}, Vec3{6, 0, 0}}, false);
    // The stroke lies in the plane of its first point, z = 0. With its height the last point would
    // be 3 away from the drawn end at (5, 0, 0); flattened it is 0.014 away and is pulled.
    s.r.play({exact_click({0, 0, 0}), move_to({2, 1, 0.7f}, 20, 0), move_to({4, 0.5f, 1.2f}, 40, 0),
              move_to({4.99f, 0.01f, 3}, 60, 0), release_at({4.99f, 0.01f, 3}, 60, 0)});
    ASSERT_EQ(s.r.mesh().curves().size(), 2u);
    const Curve& stroke = s.r.mesh().curves()[1];
    EXPECT_TRUE(stroke.alive);
    EXPECT_EQ(stroke.points.back(), (Vec3{5, 0, 0}));
    for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i) EXPECT_EQ(stroke.points[i].z, 0.0f);
    EXPECT_EQ(test::undo_label(s.r.history), "Freehand");
    EXPECT_TRUE(s.r.mesh().alive_faces().empty());
}

TEST(FreehandTool, AOneSampleStrokeMakesNothing) {
    Stroke s(0.04f);
    // The second click falls on the only sample and adds none, so the stroke ends without a curve
    // or a history entry.
    s.r.play({exact_click({1, 1, 0}), exact_click({1, 1, 0})});
    EXPECT_FALSE(s.r.tool->is_busy());
    EXPECT_TRUE(s.r.mesh().curves().empty());
    EXPECT_EQ(s.r.history.size(), 0u);
    EXPECT_EQ(s.r.status, "Hold the button and draw \xe2\x80\x94 or click once, trace, and click again");
    EXPECT_FALSE(s.tool().finish(s.r.context));
    // The preview follows the samples and the cursor.
    s.r.play({exact_click({0, 0, 0}), move_to({1, 0, 0}, 10, 0)});
    // Two samples give one segment, and the cursor at x = 2 adds the second.
    const ToolPreview p = s.r.tool->preview(s.r.context, {2, 0, 0});
    EXPECT_EQ(p.segments.size(), 2u);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(s.r.tool->plane_point(), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(FreehandTool, AClosingClickReplacesANearLastSampleAndTrimsTheTail) {
    // T = 0.04: a click replaces a last sample under 0.005 away, the stroke closes within
    // 0.02 of its start, and a stub under 0.0075 from the start is trimmed.
    struct Case {
        Vec3 last_move;
        Vec3 click;
    };
    // First row: the click is 0.0036 from the last sample and 0.012 from the start. Second row:
    // the click is 0.0136 from the last sample and 0.018 from the start, which leaves that sample
    // as a stub 0.0064 from the start.
    const Case cases[] = {
        {{0.012f, 0.01f, 0}, {0.009f, 0.008f, 0}},  // replaced, then closed
        {{0.005f, 0.004f, 0}, {0.018f, 0.0f, 0}},   // appended, closed, the stub trimmed
    };
    for (const Case& c : cases) {
        Stroke s(0.04f);
        s.r.play({test::exact_click({0, 0, 0})});
        for (const Vec3 p : {Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, c.last_move}) {
            s.tool().on_move(s.r.context, p);
        }
        ASSERT_EQ(s.tool().samples.size(), 5u);
        s.r.play({test::exact_click(c.click)});
        const Curve& curve = s.r.mesh().curves().back();
        ASSERT_EQ(curve.points.size(), 5u) << c.click.x;
        // Index 3 is the last corner and index 4 the start again, so nothing of the last move is
        // left between them.
        EXPECT_EQ(curve.points[3], (Vec3{0, 1, 0}));
        EXPECT_EQ(curve.points.back(), (Vec3{0, 0, 0}));
    }
}

}  // namespace
}  // namespace zelkor
