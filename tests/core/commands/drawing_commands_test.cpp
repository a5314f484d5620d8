// Shape, loop and curve commands: what each first run makes, undo back to the state before
// (the imprint reversed first), redo to the state after, and the degenerate inputs that make
// nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "command_harness.h"
#include "core/commands/curve_commands.h"
#include "core/commands/shape_commands.h"
#include "core/mesh/curve_measure.h"
#include "topology_fixtures.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::run_command_case;
using testing::UndoCompare;
using namespace topology_fixtures;

// Covers x and y from 1 to 2 in the plane z = 0. A 3 by 3 rectangle from the origin contains it
// without touching its border, which is what the imprint cases need.
void small_square(Mesh& m) { quad(m, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}); }

TEST(ShapeCommands, HarnessCases) {
    const auto empty = [](Mesh&) {};
    // A case names a start mesh, a command and a second callable that reaches the expected result
    // by calling the mesh functions directly. Where that callable is empty or null, the command is
    // expected to change nothing. Undo switches created elements off and leaves their slots in the
    // arrays, hence KeepSlots.
    const std::vector<CommandCase> cases = {
        {"rectangle", empty,
         [](Mesh& m) { return std::make_unique<CreateRectangleCommand>(&m, Vec3{}, 2.0f, 1.0f, 0.0f); },
         [](Mesh& m) { ASSERT_NE(m.create_rectangle({}, 2, 1, 0), kNoId); }, UndoCompare::KeepSlots},
        {"rectangle of width 0", empty,
         [](Mesh& m) { return std::make_unique<CreateRectangleCommand>(&m, Vec3{}, 0.0f, 1.0f, 0.0f); },
         {}, UndoCompare::KeepSlots},
        {"quad", empty,
         [](Mesh& m) {
             return std::make_unique<CreateQuadCommand>(&m, Vec3{0, 0, 0}, Vec3{1, 0, 0},
                                                        Vec3{1, 0, 1}, Vec3{0, 0, 1});
         },
         [](Mesh& m) { quad(m, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}); },
         UndoCompare::KeepSlots},
        {"arc", empty,
         [](Mesh& m) {
             return std::make_unique<CreateArcCommand>(&m, Vec3{}, Vec3{1, 0, 0}, 1.5f, 12, false);
         },
         [](Mesh& m) { ASSERT_NE(m.create_arc_xy({}, {1, 0, 0}, 1.5f, 12, false), kNoId); },
         UndoCompare::KeepSlots},
        {"horizontal circle", empty,
         [](Mesh& m) { return std::make_unique<CreateCircleCommand>(&m, Vec3{}, 1.0f, 24); },
         [](Mesh& m) {
             // The command makes two things, the face and a closed curve around it, so both are
             // built here. With 24 segments, point 6 lies at 0.25 * 6.2831855 = 1.5707964 radians,
             // a quarter turn.
             ASSERT_NE(m.create_circle_xy({}, 1.0f, 24), kNoId);
             std::vector<Vec3> rim;
             for (int i = 0; i < 24; ++i) {
                 const float a = (float(i) / 24.0f) * 6.2831855f;
                 rim.push_back({std::cos(a), std::sin(a), 0});
             }
             // The bound flag ties the outline to its face; copying and transforming curves leave
             // such a curve alone.
             m.curves()[m.add_curve(rim, true)].bound = 1;
         },
         UndoCompare::KeepSlots},
        {"rectangle around a square imprints it", small_square,
         [](Mesh& m) { return std::make_unique<CreateRectangleCommand>(&m, Vec3{}, 3.0f, 3.0f, 0.0f); },
         [](Mesh& m) {
             ImprintRecord record;
             // The rectangle has to exist before the imprint, which takes its face index and looks
             // for faces lying inside it.
             const std::uint32_t f = m.create_rectangle({}, 3, 3, 0);
             imprint_contained_faces(record, m, std::int32_t(f));
             EXPECT_TRUE(record.done);
         },
         UndoCompare::KeepSlots},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(ShapeCommands, DegenerateShapesKillWhatTheyAppended) {
    Mesh m;
    // Refusal is reported as face -1. The vertex array is checked by size, not by alive entries,
    // so a shape that fails may not even leave dead slots behind.
    CreatePolygonCommand tiny(&m, {}, 1e-4f, 6);
    tiny.redo();
    EXPECT_EQ(tiny.face, -1);
    EXPECT_EQ(m.vertices().size(), 0u);
    // One good side does not help: 2 by 0.0001 is still too thin for a face.
    CreateRectangleCommand thin(&m, {}, 2.0f, 1e-4f, 0.0f);
    thin.redo();
    EXPECT_EQ(thin.face, -1);
    EXPECT_FALSE(thin.executed);
    EXPECT_EQ(m.vertices().size(), 0u);
    CreateCircleCommand flat(&m, {}, 1e-4f, 12, {1, 0, 0}, {0, 0, 1});
    flat.redo();
    EXPECT_EQ(flat.face, -1);
    // Without a face there must be no outline curve either.
    EXPECT_EQ(m.curves().size(), 0u);
}

TEST(ShapeCommands, PolygonAndCircleCornersInTheirFrame) {
    Mesh m;
    // Two sides are asked for and three are made, the fewest that enclose an area. The circle
    // below raises its segment count in the same way.
    CreatePolygonCommand triangle(&m, {0, 0, 5}, 2.0f, 2);
    triangle.redo();
    ASSERT_GE(triangle.face, 0);
    EXPECT_EQ(m.face_vertices(std::uint32_t(triangle.face)).size(), 3u);
    EXPECT_EQ(triangle.label(), "Polygon");
    CreateCircleCommand upright(&m, {0, 0, 0}, 1.0f, 2, {1, 0, 0}, {0, 0, 1});
    upright.redo();
    ASSERT_GE(upright.face, 0);
    const std::vector<std::uint32_t> ring = m.face_vertices(std::uint32_t(upright.face));
    ASSERT_EQ(ring.size(), 3u);
    // Corner 1 of 3 lies at a third of a turn, about 2.094 radians, which gives x = -0.5 and z =
    // 0.866. The comparisons are exact, so the angle has to be worked out with the same float
    // steps as in the command.
    const float a = (1.0f / 3.0f) * 6.2831855f;
    const Vec3 second = m.vertices()[ring[1]].position();
    EXPECT_EQ(second.x, std::cos(a));
    EXPECT_EQ(second.z, std::sin(a));
    EXPECT_EQ(second.y, 0.0f);
    // The new curves are the range from curve_first up to but excluding curve_end.
    ASSERT_EQ(upright.curve_end - upright.curve_first, 1u);
    const Curve& outline = m.curves()[upright.curve_first];
    // Three points for three sides: the closed flag supplies the last side, and the first point is
    // not repeated.
    EXPECT_EQ(outline.points.size(), 3u);
    EXPECT_TRUE(outline.closed && outline.bound && outline.alive);
    upright.undo();
    // The index stays valid after undo because the curve is switched off, not removed. Redo can
    // then switch the same one on again.
    EXPECT_FALSE(m.curves()[upright.curve_first].alive);
    upright.redo();
    EXPECT_TRUE(m.curves()[upright.curve_first].alive);
}

TEST(ShapeCommands, UndoRestoresTheInnerFaceOfAnImprint) {
    Mesh m;
    small_square(m);
    const Mesh before = m;
    CommandHistory history;
    auto owned = std::make_unique<CreateRectangleCommand>(&m, Vec3{}, 3.0f, 3.0f, 0.0f);
    CreateRectangleCommand* rect = owned.get();
    history.execute(std::move(owned));
    ASSERT_TRUE(rect->imprint.done);
    // The imprint produces a face of its own, so the command has to report that one and not the
    // plain rectangle it made first.
    EXPECT_EQ(rect->face, rect->imprint.result_face);
    EXPECT_TRUE(m.faces()[rect->face].alive);
    history.undo();
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
}

// ---------------------------------------------------------------- loops

TEST(CloseLoopCommand, OrientsHorizontalLoopsUpAndConsumesCurves) {
    struct Case {
        const char* name;
        float raise;
        float normal_z;
    };
    // Both loops run clockwise seen from above. The flat one is turned round to face up. Lifting
    // one corner by 0.0001 is enough for the loop not to count as horizontal, so it keeps its
    // direction and faces down.
    const Case cases[] = {{"clockwise square", 0.0f, 1.0f}, {"raised corner", 1e-4f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        // Gives the curves ids 0 to 3. They do not trace the loop at all, which shows that curves
        // are consumed by the ids passed in and not by matching geometry.
        for (int i = 0; i < 4; ++i) m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
        std::vector<Vec3> cw{{0, 0, 0}, {0, 1, 0}, {1, 1, c.raise}, {1, 0, 0}};
        CommandHistory history;
        // Id 99 belongs to no curve and has to be passed over, while the four real ones are
        // consumed.
        auto owned = std::make_unique<CloseLoopIntoFaceCommand>(
            &m, std::move(cw), std::vector<std::uint64_t>{0, 1, 2, 3, 99}, "Face Maker", true);
        CloseLoopIntoFaceCommand* loop = owned.get();
        history.execute(std::move(owned));
        ASSERT_GE(loop->face, 0);
        EXPECT_NEAR(m.faces()[loop->face].normal.z, c.normal_z, 1e-3f);
        EXPECT_EQ(m.count_alive_curves(), 0u);
        history.undo();
        EXPECT_EQ(m.count_alive_curves(), 4u);
        EXPECT_EQ(m.count_alive_faces(), 0u);
        history.redo();
        EXPECT_EQ(m.count_alive_curves(), 0u);
        EXPECT_EQ(m.count_alive_faces(), 1u);
    }
}

TEST(CloseLoopCommand, ALoopThatMakesNoFaceIsANoOp) {
    const std::vector<CommandCase> cases = {
        {"two points", [](Mesh&) {},
         [](Mesh& m) {
             // Two points enclose no area, so no face can come of them.
             return std::make_unique<CloseLoopIntoFaceCommand>(
                 &m, std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, std::vector<std::uint64_t>{},
                 "Face Maker", false);
         },
         nullptr},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

// ---------------------------------------------------------------- curves

TEST(CurveCommands, AddWithASplitRestoresTheListBothWays) {
    Mesh m;
    // Runs along y and meets the new line at the origin, so both curves are cut there.
    m.add_curve({{0, -1, 0}, {0, 1, 0}}, false);
    const std::vector<Curve> before = m.curves();
    AddCurveCommand add(&m, {{-1, 0, 0}, {1, 0, 0}}, false, "Line");
    // Has to be set before the first redo, since that run does the splitting.
    add.split_at_crossings = true;
    add.redo();
    EXPECT_EQ(add.crossing_count, 1u);
    EXPECT_EQ(add.curve_ids.size(), 2u);
    EXPECT_FALSE(add.crossings.empty());
    const std::vector<Curve> after = m.curves();
    ASSERT_GT(after.size(), 2u);
    add.undo();
    // Undo does not shorten the list. The old curves get their points back, and the entries added
    // by the split stay as dead ones without points, so curve ids keep their meaning.
    ASSERT_EQ(m.curves().size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(m.curves()[i].points, before[i].points);
        EXPECT_EQ(m.curves()[i].alive, before[i].alive);
    }
    for (std::size_t i = before.size(); i < after.size(); ++i) {
        EXPECT_FALSE(m.curves()[i].alive);
        EXPECT_TRUE(m.curves()[i].points.empty());
    }
    add.redo();
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(m.curves()[i].points, after[i].points);
}

TEST(CurveCommands, AddWithoutCrossingOnlyTogglesTheNewCurve) {
    Mesh m;
    AddCurveCommand add(&m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, "Arc");
    add.split_at_crossings = true;
    add.arc = true;
    add.redo();
    EXPECT_EQ(add.crossing_count, 0u);
    // With no crossing the existing curves are untouched, so no copy of the list is kept, and undo
    // and redo just flip the new curve's alive flag.
    EXPECT_TRUE(add.curves_before.empty());
    EXPECT_EQ(m.curves()[add.curve_index].arc, 1);
    add.undo();
    EXPECT_FALSE(m.curves()[add.curve_index].alive);
    add.redo();
    EXPECT_TRUE(m.curves()[add.curve_index].alive);
    EXPECT_EQ(add.label(), "Arc");
}

TEST(CurveCommands, CopyAndTransformSkipBoundDeadAndUnknownCurves) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);                       // 0
    m.curves()[m.add_curve({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)].bound = 1;  // 1
    m.add_curve({{5, 5, 5}, {6, 6, 6}}, false);                       // 2
    m.erase_curve(2);
    Mat4 move;
    move.m[12] = 10.0f;
    // Of the four ids, 1 is bound, 2 is erased and 40 does not exist, leaving curve 0 to copy. Its
    // end at x = 1 moves by 10 to 11.
    CopyCurvesCommand copy(&m, {0, 1, 2, 40}, move);
    copy.redo();
    ASSERT_EQ(copy.copies.size(), 1u);
    EXPECT_EQ(m.curves()[copy.copies[0]].points[1].x, 11.0f);
    copy.undo();
    EXPECT_FALSE(m.curves()[copy.copies[0]].alive);
    copy.redo();
    EXPECT_TRUE(m.curves()[copy.copies[0]].alive);
    // Three curves plus one copy: redo revives the first copy instead of adding another.
    EXPECT_EQ(m.curves().size(), 4u);

    TransformCurvesCommand transform(&m, {3, 0, 3, 1}, move, "Move");
    // The list is sorted and freed of repeats. Without that, curve 3 would be moved twice, to 30
    // instead of 20. The bound curve 1 stays in the list but is not moved when the command runs.
    EXPECT_EQ(transform.curves, (std::vector<std::uint64_t>{0, 1, 3}));
    transform.redo();
    EXPECT_EQ(m.curves()[0].points[0].x, 10.0f);
    EXPECT_EQ(m.curves()[3].points[0].x, 20.0f);
    EXPECT_EQ(m.curves()[1].points[0].x, 0.0f);
    transform.undo();
    EXPECT_EQ(m.curves()[0].points[0].x, 0.0f);
    EXPECT_EQ(m.curves()[3].points[0].x, 10.0f);
}

TEST(CurveCommands, AssignCurvesPadsAndKeepsTheTail) {
    std::vector<Curve> target(3);
    target[2].points = {{9, 9, 9}};
    std::vector<Curve> source(2);
    source[0].points = {{1, 0, 0}};
    source[1].alive = 0;
    // Overwrites the leading entries from the source. The target keeps what lies beyond the
    // source's length, as entry 2 shows, and grows when it is the shorter one.
    assign_curves(target, source);
    ASSERT_EQ(target.size(), 3u);
    EXPECT_EQ(target[0].points.size(), 1u);
    EXPECT_EQ(target[1].alive, 0);
    EXPECT_EQ(target[2].points[0].x, 9.0f);
    std::vector<Curve> shorter;
    assign_curves(shorter, source);
    EXPECT_EQ(shorter.size(), 2u);
}

TEST(CurveCommands, EditArcLabelsAndRefusal) {
    Mesh m;
    std::vector<Vec3> arc_points;
    for (int i = 0; i <= 6; ++i) {
        const float a = float(i) * 0.2f;
        arc_points.push_back({std::cos(a), std::sin(a), 0});
    }
    const std::uint64_t arc = m.add_curve(arc_points, false);
    m.curves()[arc].arc = 1;
    CreatePolygonCommand octagon(&m, {5, 0, 0}, 1.0f, 8);
    CreateCircleCommand circle(&m, {10, 0, 0}, 1.0f, 24);
    circle.redo();
    CreateCircleCommand small(&m, {20, 0, 0}, 1.0f, 8);
    small.redo();
    EXPECT_EQ(EditArcCommand(&m, arc, 10, 0.0f).label(), "Edit Arc");
    // The label depends on the curve: the 24-sided outline reads as a circle and the 8-sided one
    // as a polygon. An id without a curve falls back to "Edit Arc".
    EXPECT_EQ(EditArcCommand(&m, circle.curve_first, 10, 0.0f).label(), "Edit Circle");
    EXPECT_EQ(EditArcCommand(&m, small.curve_first, 10, 0.0f).label(), "Edit Polygon");
    EXPECT_EQ(EditArcCommand(&m, 999, 10, 0.0f).label(), "Edit Arc");

    const Mesh before = m;
    // One more than the largest count allowed. The refusal has to come before anything is written,
    // since the mesh is compared with its copy afterwards.
    EditArcCommand refused(&m, arc, 1000, 0.0f);
    refused.redo();
    EXPECT_TRUE(refused.is_noop());
    EXPECT_EQ(refused.result.message, "segments must be between 2 and 999");
    testing::expect_same_mesh(m, before);
}

TEST(CurveCommands, EditArcHarness) {
    const auto arc_mesh = [](Mesh& m) {
        std::vector<Vec3> pts;
        for (int i = 0; i <= 6; ++i) {
            const float a = float(i) * 0.25f;
            pts.push_back({2 * std::cos(a), 2 * std::sin(a), 0});
        }
        m.curves()[m.add_curve(pts, false)].arc = 1;
    };
    run_command_case({"re-divide an arc", arc_mesh,
                      [](Mesh& m) { return std::make_unique<EditArcCommand>(&m, 0u, 3, 0.0f); },
                      [](Mesh& m) {
                          // A radius of 0 keeps the arc's own.
                          const float r = measure_curve(m.curves()[0]).radius;
                          // Resampling is given the measured radius, about 2 here, so that passing
                          // 0 to the command and passing the arc's own radius must come to the
                          // same result.
                          EXPECT_TRUE(resample_arc(m, 0, 3, r).ok);
                      },
                      UndoCompare::KeepSlots});
}

}  // namespace
}  // namespace zelkor
