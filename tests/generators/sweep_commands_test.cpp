// Follow Me, profile sweep and loft commands: the build through the command harness (undo
// kills what was appended and puts the links back), the profile face taken and given back,
// the meeting test of path and profile, and failures that are final no-ops.
#include "generators/sweep_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::run_command_case;
using testing::square;
using testing::UndoCompare;

// On an empty mesh the face gets id 0 and vertices 0 to 3, and the cases below pass that id as the
// profile. Its area is 1, which the volume check relies on.
void lone_square(Mesh& m) {
    add_face(m, square(0, 0, 1));
}

TEST(SweepAlongPathCommand, FollowMeOverALoneFace) {
    // The path starts at the middle of the square, so it meets the profile, and rises 2 along z.
    const std::vector<Vec3> up{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 2}};
    auto make = [&](Mesh& m) {
        return std::make_unique<SweepAlongPathCommand>(&m, 0, up, SweepOptions{});
    };
    // make serves twice: it builds the command under test, and its redo called directly gives the
    // reference build.
    run_command_case({"lone face", lone_square, make, [&](Mesh& m) { make(m)->redo(); },
                      UndoCompare::KeepSlots});
    Mesh m;
    lone_square(m);
    SweepAlongPathCommand c(&m, 0, up, SweepOptions{});
    c.redo();
    ASSERT_TRUE(c.result.ok) << c.result.message;
    EXPECT_FALSE(c.is_noop());
    EXPECT_TRUE(c.profile_erased);
    EXPECT_EQ(m.faces()[0].alive, 0);
    // An area of 1 swept over a height of 2 gives a volume of 2. The sign depends on how the faces
    // wind, so only the size is compared.
    EXPECT_NEAR(std::fabs(m.signed_volume()), 2.0f, 1e-5f);
    EXPECT_EQ(c.label(), "Follow Me");
    c.undo();
    EXPECT_EQ(m.faces()[0].alive, 1) << "undo gives the profile back";
    // Being alive again is not enough: the ring must name the same vertices in the same order.
    EXPECT_EQ(m.face_vertices(0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    c.redo();
    EXPECT_EQ(m.faces()[0].alive, 0);
}

TEST(SweepAlongPathCommand, RefusalsAreFinal) {
    struct Row {
        const char* name;
        std::uint32_t face;
        std::vector<Vec3> path;
        const char* message;
    };
    // Face 5 does not exist, though its path would meet the square. The next two paths stay clear
    // of the square, one open and one closed by repeating its first point. The empty path is
    // refused for its length, not for missing the profile.
    const Row rows[] = {
        {"dead face",
         5,
         {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}},
         "source face is invalid or already dead"},
        {"apart", 0, {{5, 5, 0}, {5, 5, 1}}, "the profile and the path do not meet"},
        {"far loop",
         0,
         {{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {10, 0, 0}},
         "the profile and the path do not meet"},
        {"empty path", 0, {}, "path needs at least 2 distinct points"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        lone_square(m);
        // Copied before the command runs, so the first refusal and the second redo are both
        // measured against the untouched mesh.
        const Mesh before = m;
        SweepAlongPathCommand c(&m, row.face, row.path, SweepOptions{});
        c.redo();
        EXPECT_FALSE(c.result.ok);
        EXPECT_STREQ(c.result.message, row.message);
        EXPECT_TRUE(c.is_noop());
        EXPECT_FALSE(c.profile_erased);
        testing::expect_restored(m, before, UndoCompare::KeepSlots);
        EXPECT_EQ(m.faces()[0].alive, 1);
        c.redo();  // not tried again
        testing::expect_restored(m, before, UndoCompare::KeepSlots);
    }
}

TEST(SweepAlongPathCommand, AClosedPathNearACornerMeetsTheProfile) {
    // A standing profile; the loop passes 0.14 from its corner (1, 0, 0), inside a quarter of
    // the profile's box diagonal (0.35), without starting on the face.
    Mesh m;
    add_face(m, {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}});
    // The first leg runs along x = 1.1 and crosses the profile's plane y = 0 at (1.1, 0, 0.1). The
    // last point repeats the first, which closes the loop.
    const std::vector<Vec3> loop{
        {1.1f, -1, 0.1f}, {1.1f, 1, 0.1f}, {-3, 1, 0.1f}, {-3, -1, 0.1f}, {1.1f, -1, 0.1f}};
    SweepAlongPathCommand c(&m, 0, loop, SweepOptions{});
    c.redo();
    // Only the refusal for not meeting is ruled out; whether the build itself succeeds is not
    // asserted.
    EXPECT_STRNE(c.result.message, "the profile and the path do not meet");
}

TEST(SweepProfileAndLoftCommands, BuildAndReplay) {
    Profile profile;
    profile.id = "box";
    profile.outline = {{0, 0}, {0.1f, 0}, {0.1f, 0.1f}, {0, 0.1f}};
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}};
    auto sweep = [&](Mesh& m) {
        return std::make_unique<SweepProfileCommand>(&m, profile, path, ProfilePlacement{},
                                                     SweepOptions{});
    };
    run_command_case({"profile", lone_square, sweep, [&](Mesh& m) { sweep(m)->redo(); },
                      UndoCompare::KeepSlots});
    // The sections are made inside the lambda because each call moves them into its command, so
    // every command needs a fresh list.
    auto loft = [](Mesh& m) {
        std::vector<LoftSection> sections{{square(0, 0, 1, 1), true}, {square(0, 0, 2, 3), true}};
        return std::make_unique<LoftSectionsCommand>(&m, std::move(sections), LoftOptions{});
    };
    run_command_case(
        {"loft", lone_square, loft, [&](Mesh& m) { loft(m)->redo(); }, UndoCompare::KeepSlots});
    // This mesh starts empty so that the naked edge count concerns the loft alone; the open edges
    // of a lone square would spoil the zero.
    Mesh m;
    auto c = loft(m);
    c->redo();
    ASSERT_TRUE(c->result.ok) << c->result.message;
    EXPECT_EQ(c->label(), "Loft");
    EXPECT_EQ(m.count_naked_edges(), 0u);

    // Failed builds are final no-ops.
    run_command_case({"one section",
                      lone_square,
                      [](Mesh& m) {
                          std::vector<LoftSection> one{{square(0, 0, 1, 1), true}};
                          return std::make_unique<LoftSectionsCommand>(&m, std::move(one),
                                                                       LoftOptions{});
                      },
                      {}});
    // A single point leaves no segment to sweep along. The empty last initialiser means there is
    // no reference build to compare with.
    run_command_case({"no path",
                      lone_square,
                      [&](Mesh& m) {
                          return std::make_unique<SweepProfileCommand>(
                              &m, profile, std::vector<Vec3>{{0, 0, 0}}, ProfilePlacement{},
                              SweepOptions{});
                      },
                      {}});
}

}  // namespace
}  // namespace zelkor
