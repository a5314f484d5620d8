// Closing drawn runs: loops, paths of other drawn curves (walked either way, closed curves
// never), the healer as last resort, the search budget on a dense web, the orientation of
// a loop to its face and the dry-run scope.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "tools/drawn_run.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

// Curves are put straight into a mesh, and the functions that turn a drawn run into a face are
// called without any tool. Bench ties a mesh, a history and an inference engine together through
// the ToolContext those functions take. Closing a run first looks for a path of other curves back
// to its start, then makes the face and retires the curves used. The path search, the loop
// orientation and the dry run need just the mesh and are tested on one alone.
struct Bench {
    Mesh mesh;
    CommandHistory history;
    InferenceEngine engine;
    ToolContext context;
    explicit Bench(bool with_history = true) {
        // The context points at the bench's own members, so a bench must stay where it was built;
        // a copy would still refer to the first one.
        context.mesh = &mesh;
        context.inference = &engine;
        // The history member exists even when it is not handed over, so a test can check that it
        // stayed empty.
        context.history = with_history ? &history : nullptr;
    }
};

std::uint64_t alive_faces(const Mesh& mesh) {
    return mesh.alive_faces().size();
}

TEST(DrawnRun, ARunJoinedBackByOtherCurvesBecomesOneFaceAndRetiresThemAll) {
    for (const bool with_history : {true, false}) {
        Bench b(with_history);
        const Vec3 A{0, 0, 0}, B{2, 0, 0}, C{1, 2, 0};
        const std::uint64_t bc = b.mesh.add_curve({B, C}, false);
        const std::uint64_t ac = b.mesh.add_curve({A, C}, false);  // met backwards from C
        const std::uint64_t ab = b.mesh.add_curve({A, B}, false);
        // Set beforehand so that the test can see a successful close clear it.
        b.engine.anchor = B;
        // The run goes from A to B. The search continues from B along bc to C and returns to A by
        // walking ac from its end to its start.
        ASSERT_TRUE(try_close_drawn_run(b.context, {A, B}, {ab}, "Line")) << with_history;
        EXPECT_EQ(alive_faces(b.mesh), 1u);
        for (std::uint64_t id : {bc, ac, ab}) EXPECT_FALSE(b.mesh.curves()[id].alive) << id;
        EXPECT_FALSE(b.engine.anchor.has_value());
        EXPECT_EQ(b.history.size(), with_history ? 1u : 0u);
        if (with_history) {
            EXPECT_EQ(test::undo_label(b.history), "Line");
            // One undo removes the face and also brings back the curves that the close retired.
            b.history.undo();
            EXPECT_EQ(alive_faces(b.mesh), 0u);
            EXPECT_TRUE(b.mesh.curves()[ac].alive);
        }
    }
}

TEST(DrawnRun, PathsWalkCurvesEitherWayButNeverClosedOnes) {
    Mesh mesh;
    const Vec3 A{0, 0, 0}, B{2, 0, 0}, C{1, 2, 0};
    mesh.add_curve({C, Vec3{1.5f, 1, 0}, B}, false);  // from B it is walked backwards
    std::vector<Vec3> points{B};
    std::vector<std::uint64_t> ids;
    // From B the search reaches C and finds nothing leading on to A. A failed search must leave
    // points and ids as they were, which the next calls rely on.
    EXPECT_FALSE(find_curve_path(mesh, B, A, {}, points, ids));
    EXPECT_EQ(points.size(), 1u);
    EXPECT_TRUE(ids.empty());

    const std::uint64_t closed = mesh.add_curve({C, Vec3{0.5f, 1, 0}, A}, true);
    EXPECT_FALSE(find_curve_path(mesh, B, A, {}, points, ids));
    // Clearing the flag is the only change, so the success below shows that the flag alone had
    // blocked the path.
    mesh.curves()[closed].closed = 0;
    ASSERT_TRUE(find_curve_path(mesh, B, A, {}, points, ids));
    // The ids come in walking order; 0 is the first curve added, the one between C and B.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, closed}));
    // The caller supplies B as the first point. The inner points of both curves are included, and
    // C, where they meet, appears once.
    const std::vector<Vec3> expected{B, Vec3{1.5f, 1, 0}, C, Vec3{0.5f, 1, 0}, A};
    EXPECT_EQ(points, expected);
    // Left-out curves are not followed.
    std::vector<Vec3> again{B};
    std::vector<std::uint64_t> again_ids;
    EXPECT_FALSE(find_curve_path(mesh, B, A, {closed}, again, again_ids));
}

TEST(DrawnRun, AnUnjoinedRunGoesToTheHealerAndFailsWithoutChange) {
    Bench b;
    const std::uint64_t id = b.mesh.add_curve({Vec3{0, 0, 0}, Vec3{1, 0, 0}}, false);
    EXPECT_FALSE(try_close_drawn_run(b.context, {Vec3{0, 0, 0}, Vec3{1, 0, 0}}, {id}, "Line"));
    EXPECT_EQ(alive_faces(b.mesh), 0u);
    // Neither the path search nor the healer closes a lone segment, so the curve must stay alive
    // and nothing may be recorded.
    EXPECT_TRUE(b.mesh.curves()[id].alive);
    EXPECT_EQ(b.history.size(), 0u);
    // Refusals: no mesh, too short a run.
    EXPECT_FALSE(try_close_drawn_run(b.context, {Vec3{0, 0, 0}}, {}, "Line"));
    b.context.mesh = nullptr;
    EXPECT_FALSE(try_close_drawn_run(b.context, {Vec3{0, 0, 0}, Vec3{1, 0, 0}}, {}, "Line"));
    EXPECT_FALSE(heal_stroke_into_face(b.context, {Vec3{0, 0, 0}, Vec3{1, 0, 0}}, "Line"));
}

// A 100 x 100 web of drawn lines split at every crossing: every junction branches three
// ways, so only the budget keeps a search for an unreachable point short.
TEST(DrawnRun, ADenseWebIsSearchedWithinTheBudget) {
    Mesh mesh;
    const int n = 100;
    for (int j = 0; j < n; ++j) {
        // Each of the 100 rows and 100 columns gets 99 unit segments, which makes 19,800 curves.
        for (int i = 0; i + 1 < n; ++i) {
            mesh.add_curve({Vec3{float(i), float(j), 0}, Vec3{float(i + 1), float(j), 0}}, false);
            mesh.add_curve({Vec3{float(j), float(i), 0}, Vec3{float(j), float(i + 1), 0}}, false);
        }
    }
    std::vector<Vec3> points{Vec3{0, 0, 0}};
    std::vector<std::uint64_t> ids;
    // (0.5, 0.5, 0) is the middle of a cell and lies on no curve, so the search cannot succeed and
    // has to give up.
    EXPECT_FALSE(find_curve_path(mesh, Vec3{0, 0, 0}, Vec3{0.5f, 0.5f, 0}, {}, points, ids));
    EXPECT_EQ(points.size(), 1u);
    EXPECT_TRUE(ids.empty());
    // A reachable point along the first row is still found, curve by curve.
    ASSERT_TRUE(find_curve_path(mesh, Vec3{0, 0, 0}, Vec3{5, 0, 0}, {}, points, ids));
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(points.back(), (Vec3{5, 0, 0}));
    // Beyond sixteen curves nothing is found.
    std::vector<Vec3> far{Vec3{0, 0, 0}};
    std::vector<std::uint64_t> far_ids;
    // Seventeen unit curves would be needed to reach x = 17, one more than the limit.
    EXPECT_FALSE(find_curve_path(mesh, Vec3{0, 0, 0}, Vec3{17, 0, 0}, {}, far, far_ids));
}

TEST(DrawnRun, LoopsTurnToTheFaceTheyLieOn) {
    Mesh mesh;
    ASSERT_TRUE(mesh.add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 1e-4f,
                                          1e-4f));
    const std::vector<Vec3> clockwise{{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
    std::vector<Vec3> loop = clockwise;
    orient_loop_to_face(mesh, loop);
    // The face runs counter-clockwise seen from above and the loop clockwise, so the whole list is
    // reversed and the old last point comes first.
    EXPECT_EQ(loop, (std::vector<Vec3>{{2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}}));
    orient_loop_to_face(mesh, loop);  // already along the face
    // A second call must not turn the loop back, so calling it on a loop that already agrees does
    // no harm.
    EXPECT_EQ(loop.front(), (Vec3{2, 1, 0}));
    // Off every face, or degenerate: unchanged.
    std::vector<Vec3> off{{1, 1, 1}, {1, 2, 1}, {2, 2, 1}};
    orient_loop_to_face(mesh, off);
    EXPECT_EQ(off.front(), (Vec3{1, 1, 1}));
    // Three points in line have no normal to compare with the face.
    std::vector<Vec3> line{{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    orient_loop_to_face(mesh, line);
    EXPECT_EQ(line.front(), (Vec3{1, 1, 0}));
}

TEST(DrawnRun, ADryRunLeavesTheMeshAsItWasEvenWhenLeftByAnException) {
    Mesh mesh;
    ASSERT_TRUE(mesh.add_face_from_points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1e-4f, 1e-4f));
    // Nothing has been removed yet, so the full size equals the number of alive vertices it is
    // compared with later.
    const std::uint64_t vertices = mesh.vertices().size();
    const std::uint64_t revision = mesh.revision();
    {
        DryRunScope dry(mesh);
        mesh.add_face_from_points({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}}, 1e-4f, 1e-4f);
        mesh.add_curve({Vec3{0, 0, 0}, Vec3{5, 5, 0}}, false);
        // Inside the scope the trial edits are real and can be queried; they are taken back when
        // the scope ends.
        EXPECT_EQ(alive_faces(mesh), 2u);
    }
    EXPECT_EQ(alive_faces(mesh), 1u);
    EXPECT_EQ(mesh.count_alive_curves(), 0u);
    EXPECT_EQ(mesh.count_alive_vertices(), vertices);
    // The revision is not wound back with the contents: it moves on, so a value remembered from
    // before the dry run no longer matches.
    EXPECT_GT(mesh.revision(), revision);
    try {
        DryRunScope dry(mesh);
        mesh.add_face_from_points({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}}, 1e-4f, 1e-4f);
        // Unwinding destroys the scope before the handler is entered, so the checks after the
        // catch see the restored mesh.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(alive_faces(mesh), 1u);
    EXPECT_EQ(mesh.count_alive_vertices(), vertices);
}

}  // namespace
}  // namespace zelkor
