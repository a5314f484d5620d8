// The push-pull, offset, inset, extrusion, chamfer and round, and face visibility commands:
// what their first run builds, that undo gives back the mesh before and redo the mesh after
// (through the command harness), and the refusals that make them no-ops.
#include "core/commands/modelling_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing::add_cube;
using testing::add_face;
using testing::CommandCase;
using testing::run_command_case;
using testing::square;
using testing::UndoCompare;

// Both values probe the refusals: a NaN fails every ordered comparison, so a test such as
// "distance below the limit" lets it through, and an infinity passes a mere minimum-length test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kTop = 1;  // the cube's +z face

// Plain functions rather than lambdas, so that the push-pull test can keep them as pointers in its
// rows and compare r.build with cube or lone_square.
void cube(Mesh& m) {
    add_cube(m, 1.0f);
}
// One square of side 1, which becomes face 0 of the mesh; the areas and volumes expected below
// rest on that side.
void lone_square(Mesh& m) {
    add_face(m, square(0, 0, 1));
}

// The expected mesh of a case: the same command run once on a copy of the starting mesh.
template <class Make>
std::function<void(Mesh&)> run_once(Make make) {
    // Captures make by value, as the returned function outlives the call. The command is built on
    // the mesh it is given, run once without a history and destroyed on return; its edits stay in
    // the mesh. Taking any callable lets make return a pointer to a derived command, which
    // converts to Command here.
    return [make](Mesh& m) {
        std::unique_ptr<Command> c = make(m);
        c->redo();
    };
}

// ---------------------------------------------------------------- push-pull

TEST(PushPullCommand, GrowsABoxOrBuildsAPrismAndUndoesExactly) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
        std::uint32_t face;
        float distance;
        bool keep_base;
        std::uint64_t faces;
        float volume;
    };
    // Face counts: the pulled box has its 5 other faces, 4 new walls and a new top, 10 in total;
    // keeping the old top makes 11. The lone square gives a base, 4 walls and a cap, 6. With a
    // base of area 1 the volumes are the heights 1 + 0.5, 1 - 0.25 and 2. A negative volume skips
    // that check.
    const Row rows[] = {
        // The top of a box is part of a larger surface: it goes, and the box is 1.5 tall.
        {"box top pulled", cube, kTop, 0.5f, false, 10, 1.5f},
        // Pushed in, the top moves down the walls: the box is 0.75 tall and keeps six faces.
        {"box top pushed in", cube, kTop, -0.25f, false, 6, 0.75f},
        // Kept base: the old top stays inside the solid (its volume is not measured).
        {"box top kept", cube, kTop, 0.5f, true, 11, -1.0f},
        // A lone face stays as the base of a closed prism.
        {"lone face", lone_square, 0, 2.0f, false, 6, 2.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Copies the row, because run_once stores this function inside the case.
        auto make = [r](Mesh& m) {
            return std::make_unique<PushPullCommand>(&m, r.face, r.distance, r.keep_base);
        };
        run_command_case({r.name, r.build, make, run_once(make)});

        // A second run outside the harness, on a fresh mesh, so that the command and the counts
        // after its first run can be looked at directly.
        Mesh m;
        r.build(m);
        PushPullCommand c(&m, r.face, r.distance, r.keep_base);
        c.redo();
        EXPECT_FALSE(c.is_noop());
        EXPECT_EQ(m.count_alive_faces(), r.faces);
        if (r.volume > 0) {
            // fabs leaves the winding open: a mesh whose faces all point inward would give the
            // same amount with a minus sign.
            EXPECT_NEAR(std::fabs(m.signed_volume()), r.volume, 1e-5f);
        }
        if (r.build == cube && !r.keep_base) {
            EXPECT_EQ(m.count_naked_edges(), 0u);
        }
        // The conditional covers the whole || chain, so the original face is expected dead in one
        // row, the box top pulled outward. Pushed inward, the same face id stays alive at its
        // lower height.
        EXPECT_EQ(m.faces()[r.face].alive,
                  r.keep_base || r.build == lone_square || r.distance < 0.0f ? 1 : 0);
    }
}

TEST(PushPullCommand, ZeroOrNonFiniteDistanceIsRefusedUntouched) {
    // 1e-6 and -1e-6 are in the list themselves, so a distance of exactly that size must still
    // count as zero. An empty last member of the case, here and below, goes with a command that
    // must change nothing.
    for (float d : {0.0f, 1e-7f, -1e-6f, 1e-6f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(d);
        run_command_case(
            {"refused",
             cube,
             [d](Mesh& m) { return std::make_unique<PushPullCommand>(&m, kTop, d, false); },
             {}});
    }
    // A dead or unknown face: the push-pull fails and nothing is recorded.
    for (std::uint32_t face : {6u, 99u}) {
        run_command_case(
            {"bad face",
             cube,
             [face](Mesh& m) { return std::make_unique<PushPullCommand>(&m, face, 1.0f, false); },
             {}});
    }
}

// ---------------------------------------------------------------- offset

TEST(OffsetFaceCommand, LoneFaceAndSurfaceFormsUndoExactly) {
    // Two coplanar squares joined by a soft edge make one flat surface.
    auto two_squares = [](Mesh& m) {
        const std::uint32_t a = add_face(m, square(0, 0, 1));
        (void)a;
        // The second square reuses vertices 1 and 2 of the first. Its ring 1, (2,0,0), (2,1,0), 2
        // closes from 2 back to 1, against the direction in which the first square runs along that
        // edge, so both squares face the same way.
        std::vector<std::uint32_t> ring;
        ring.push_back(1);
        ring.push_back(m.add_vertex({2, 0, 0}));
        ring.push_back(m.add_vertex({2, 1, 0}));
        ring.push_back(2);
        m.add_ngon(ring);
        // Linking comes before the soft mark: it joins the two sides into the one edge between 1
        // and 2, which edge_between then finds.
        m.link_shared_edges();
        m.set_edge_soft(query_fixtures::edge_between(m, 1, 2), 1);
    };
    struct Row {
        const char* name;
        std::function<void(Mesh&)> build;
        bool surface;
    };
    const Row rows[] = {{"lone face", lone_square, false}, {"flat surface", two_squares, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto make = [](Mesh& m) { return std::make_unique<OffsetFaceCommand>(&m, 0, 0.1f); };
        Mesh probe;
        r.build(probe);
        // Counted before the offset edits the probe. The assertion after it checks the fixture
        // itself: one face for the lone square, two or more for the joined pair, so a broken
        // fixture cannot pass as the wrong form.
        const std::size_t surface_faces = probe.flat_surface_faces(0).size();
        ASSERT_EQ(surface_faces >= 2, r.surface);
        OffsetFaceCommand c(&probe, 0, 0.1f);
        c.redo();
        EXPECT_FALSE(c.is_noop());
        EXPECT_TRUE(c.applied);
        EXPECT_EQ(c.surface, r.surface);
        // The surface form must come back exactly, while the lone form is compared with KeepSlots,
        // like the inset and extrusion cases below.
        run_command_case({r.name, r.build, make, run_once(make),
                          r.surface ? UndoCompare::Exact : UndoCompare::KeepSlots});
    }
}

TEST(OffsetFaceCommand, CollapsingOffsetStaysRefused) {
    Mesh m;
    lone_square(m);
    const Mesh before = m;
    // An offset of 5 is far more than half the square's side of 1, so no inner ring is left.
    OffsetFaceCommand c(&m, 0, 5.0f);
    c.redo();
    EXPECT_TRUE(c.failed);
    EXPECT_TRUE(c.is_noop());
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
    c.redo();  // stays refused: nothing is tried again
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
}

// ---------------------------------------------------------------- inset and extrusion

TEST(InsetAndExtrudeCommands, AppendAndUndoByAliveFlags) {
    auto inset = [](Mesh& m) { return std::make_unique<InsetFaceCommand>(&m, 0, 0.2f); };
    run_command_case({"inset", lone_square, inset, run_once(inset), UndoCompare::KeepSlots});
    auto extrude = [](Mesh& m) {
        // The vector type is spelled out because make_unique cannot deduce a braced list. The
        // slanted direction (0.5, 0, 1) tells a move along the vector from one along the face
        // normal.
        return std::make_unique<ExtrudeFacesAlongVectorCommand>(
            &m, std::vector<std::uint32_t>{kTop}, Vec3{0.5f, 0, 1});
    };
    run_command_case({"extrude", cube, extrude, run_once(extrude), UndoCompare::KeepSlots});

    Mesh m;
    lone_square(m);
    InsetFaceCommand c(&m, 0, 0.2f);
    c.redo();
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(m.count_alive_faces(), 2u);
    // Insetting by 0.2 on both sides leaves a square of side 1 - 2 * 0.2 = 0.6, with area 0.36.
    EXPECT_NEAR(m.face_area(c.new_face), 0.36f, 1e-5f);
}

TEST(InsetAndExtrudeCommands, FailedRunLeavesNothingAliveAndRetries) {
    Mesh m;
    lone_square(m);
    const Mesh before = m;
    InsetFaceCommand inset(&m, 0, 3.0f);  // collapses the ring
    inset.redo();
    EXPECT_FALSE(inset.ok);
    EXPECT_FALSE(inset.applied);
    EXPECT_TRUE(inset.normals.empty());
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
    // An undo after a run that did not apply must be harmless, so the mesh is compared again.
    inset.undo();
    testing::expect_restored(m, before, UndoCompare::KeepSlots);

    // Too short, not a number, or infinitely long: nothing is built.
    for (const Vec3 bad :
         {Vec3{0, 0, 1e-8f}, Vec3{0, kNaN, 1}, Vec3{0, 0, kInf}, Vec3{-kInf, 0, 0}}) {
        ExtrudeFacesAlongVectorCommand refused(&m, {0}, bad);
        refused.redo();
        EXPECT_FALSE(refused.applied);
        EXPECT_TRUE(refused.new_faces.empty());
        EXPECT_EQ(m.count_alive_faces(), 1u);
        // Walks dead slots as well as live ones, so an infinite or NaN vector may not leave its
        // coordinates even in a vertex that no face uses.
        for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
            EXPECT_TRUE(std::isfinite(m.vertices()[v].z)) << v;
        }
    }
    // Face 77 does not exist. It is left out rather than failing the command: with the usable
    // vector below, face 0 alone yields its base, 4 walls and a cap, the 6 faces expected.
    ExtrudeFacesAlongVectorCommand extrude(&m, {0, 77}, Vec3{0, 0, 1e-8f});
    extrude.redo();
    EXPECT_FALSE(extrude.applied);
    // The retry runs the operation again with a usable vector.
    extrude.vector = {0, 0, 1};
    // Unlike the collapsed offset above, a failed extrusion is not remembered: redo reads the
    // vector again and builds.
    extrude.redo();
    EXPECT_TRUE(extrude.applied);
    EXPECT_EQ(m.count_alive_faces(), 6u);
}

// ---------------------------------------------------------------- chamfer and round

std::vector<std::uint32_t> verticals(const Mesh& m) {
    // Vertices 0 to 3 are the bottom of the box and 4 to 7 sit above them in the same order. No
    // two of these edges share a vertex. The ids are looked up on the mesh passed in, so call this
    // before the mesh is edited.
    return {edge_between(m, 0, 4), edge_between(m, 1, 5), edge_between(m, 2, 6),
            edge_between(m, 3, 7)};
}

std::vector<std::uint32_t> all_edges(const Mesh& m) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive) out.push_back(e);
    }
    return out;
}

void box2(Mesh& m) {
    add_cube(m, 2.0f);
}

TEST(BevelCommands, RoundingFourBoxEdges) {
    Mesh m;
    box2(m);
    CommandHistory history;
    history.execute(std::make_unique<RoundEdgesCommand>(&m, verticals(m), 0.1f, 8));
    ASSERT_EQ(history.size(), 1u);
    // The history owns the command now, so its result is read through the stored object; `r` below
    // stays valid as long as the history keeps that command.
    auto* done = dynamic_cast<RoundEdgesCommand*>(history.command_at(0));
    ASSERT_NE(done, nullptr);
    const BevelResult& r = done->result;
    ASSERT_EQ(r.status, BevelStatus::kOk) << bevel_error_text(r.status);
    EXPECT_NEAR(r.radius_min, 0.1f, 1e-5f);
    EXPECT_NEAR(r.radius_max, 0.1f, 1e-5f);
    // Both ends of the 4 edges go, 8 vertices. The faces are the 6 of the box plus 4 * 8 strips,
    // 38.
    EXPECT_EQ(r.vertices_retired, 8u);
    EXPECT_EQ(m.count_alive_faces(), 38u);
    EXPECT_EQ(m.count_naked_edges(), 0u);
    // Each edge loses its corner square less a fan of 8 triangles: 0.01 * (1 - 4 * sin 11.25°) =
    // 0.0021964. Over height 2 and 4 edges that is 0.01757, and 8 - 0.01757 = 7.98243. A true arc
    // would give 7.98283, outside the tolerance, so the segment count is tested too.
    EXPECT_NEAR(m.signed_volume(), 7.98243f, 1e-4f);
    EXPECT_EQ(done->label(), "Round Edges");
}

TEST(BevelCommands, HarnessAndRefusals) {
    auto round4 = [](Mesh& m) {
        return std::make_unique<RoundEdgesCommand>(&m, verticals(m), 0.1f, 8);
    };
    run_command_case({"round four", box2, round4, run_once(round4)});
    auto chamfer1 = [](Mesh& m) {
        return std::make_unique<ChamferEdgesCommand>(
            &m, std::vector<std::uint32_t>{edge_between(m, 0, 4)}, 0.2f);
    };
    run_command_case({"chamfer one", box2, chamfer1, run_once(chamfer1)});

    // Refusals: the status stays in the result and the mesh is bit for bit as before.
    struct Row {
        const char* name;
        // Returns the common bevel base instead of Command, so that the loop can read `result`
        // without a cast.
        std::function<std::unique_ptr<BevelEdgesCommand>(Mesh&)> make;
        BevelStatus status;
    };
    const Row rows[] = {
        {"round all twelve",
         [](Mesh& m) { return std::make_unique<RoundEdgesCommand>(&m, all_edges(m), 0.1f, 8); },
         BevelStatus::kRoundNeedsSeparateEdges},
        {"no edges",
         [](Mesh& m) {
             return std::make_unique<ChamferEdgesCommand>(&m, std::vector<std::uint32_t>{}, 0.1f);
         },
         BevelStatus::kNoEdges},
        {"negative segments",
         [](Mesh& m) { return std::make_unique<RoundEdgesCommand>(&m, verticals(m), 0.1f, -3); },
         BevelStatus::kRoundSegmentsOutOfRange},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        run_command_case({r.name, box2, r.make, {}});
        // The harness call shows that nothing changed; this separate run is needed to read which
        // status the refusal left in the command.
        Mesh m;
        box2(m);
        auto c = r.make(m);
        c->redo();
        EXPECT_EQ(c->result.status, r.status) << bevel_error_text(c->result.status);
        EXPECT_TRUE(c->is_noop());
        if (r.status == BevelStatus::kRoundNeedsSeparateEdges) {
            // With all twelve edges picked, 3 of them meet at a cube corner, where rounding
            // accepts 1.
            EXPECT_EQ(c->result.measured, 3.0f);
            EXPECT_EQ(c->result.limit, 1.0f);
        }
    }
    // Besides zero, negative and non-finite values, 5.0 is longer than the box's side of 2 and
    // cannot fit on its faces.
    for (float setback : {0.0f, -0.1f, kNaN, kInf, 5.0f}) {
        SCOPED_TRACE(setback);
        run_command_case({"bad setback",
                          box2,
                          [setback](Mesh& m) {
                              return std::make_unique<ChamferEdgesCommand>(
                                  &m, std::vector<std::uint32_t>{edge_between(m, 0, 4)}, setback);
                          },
                          {}});
    }
}

// ---------------------------------------------------------------- face visibility

TEST(FaceVisibilityCommands, KeepOnlyTheFacesTheyChanged) {
    // Face 2 hidden beforehand, face 5 dead; the list repeats and names unknown ids.
    auto build = [](Mesh& m) {
        cube(m);
        m.hide_face(2);
        m.erase_face(5);
    };
    // Of this list just 0 and 3 can change: 2 is hidden already, the second 0 is a repeat, 5 is
    // dead and 99 does not exist.
    auto hide = [](Mesh& m) {
        return std::make_unique<HideFacesCommand>(&m,
                                                  std::vector<std::uint32_t>{0, 2, 0, 5, 99, 3});
    };
    run_command_case({"hide", build, hide, [](Mesh& m) {
                          m.hide_face(0);
                          m.hide_face(3);
                      }});
    Mesh m;
    build(m);
    HideFacesCommand h(&m, {0, 2, 0, 5, 99, 3});
    h.redo();
    // The run narrows the list to the faces it really hid. Undo relies on that: showing every face
    // of the original list would also reveal face 2, which was hidden before.
    EXPECT_EQ(h.faces, (std::vector<std::uint32_t>{0, 3}));
    h.undo();
    EXPECT_EQ(m.faces()[2].visible, 0) << "a face hidden before stays hidden";

    // Face 1 is visible already, so the expected change is face 2 alone, and an undo must not hide
    // face 1.
    auto show = [](Mesh& m) {
        return std::make_unique<ShowFacesCommand>(&m, std::vector<std::uint32_t>{1, 2});
    };
    run_command_case({"show", build, show, [](Mesh& m) { m.show_face(2); }});

    // Nothing to change: no step is recorded.
    auto nothing = [](Mesh& m) {
        return std::make_unique<ShowFacesCommand>(&m, std::vector<std::uint32_t>{0, 1});
    };
    run_command_case({"nothing", build, nothing, {}});
}

}  // namespace
}  // namespace zelkor
