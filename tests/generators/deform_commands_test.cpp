// The deform command: positions before and after over the selection's distinct vertices,
// labels by kind, and a deform that moves nothing is a no-op that keeps its lists.
#include "generators/deform_commands.h"

#include <gtest/gtest.h>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::run_command_case;

void cube(Mesh& m) {
    testing::add_cube(m, 1.0f);
}

// The twist turns about the vertical line through (0.5, 0.5), growing from nothing at z = 0 to the
// full amount, in radians, at z = 1. Vertices in the z = 0 plane therefore stay put.
DeformSpec twist(float amount) {
    DeformSpec s;
    s.kind = kDeformTwist;
    s.origin = {0.5f, 0.5f, 0};
    s.axis = {0, 0, 1};
    s.up = {1, 0, 0};
    s.extent = 1.0f;
    s.amount = amount;
    return s;
}

TEST(DeformFacesCommand, TwistsAndReplays) {
    // Builds a fresh command on whichever mesh it is given, so the harness and the direct redo
    // share no command state.
    auto make = [](Mesh& m) {
        return std::make_unique<DeformFacesCommand>(
            &m, std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}, twist(0.5f));
    };
    run_command_case({"twist", cube, make, [&](Mesh& m) { make(m)->redo(); }});
    Mesh m;
    cube(m);
    // Face 1 is listed twice and 99 names no face. Neither adds anything: the ids are the face's
    // four vertices, once each, with matching before and after lists.
    DeformFacesCommand c(&m, {1, 1, 99}, twist(0.5f));
    c.redo();
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.ids, (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(c.before.size(), 4u);
    EXPECT_EQ(c.after.size(), 4u);
}

TEST(DeformFacesCommand, NothingMovedIsANoOpAndLabelsFollowTheKind) {
    run_command_case({"zero amount",
                      cube,
                      [](Mesh& m) {
                          return std::make_unique<DeformFacesCommand>(
                              &m, std::vector<std::uint32_t>{1}, twist(0.0f));
                      },
                      {}});
    Mesh m;
    cube(m);
    // The command is run before it is asked whether it is a no-op, since the lists being compared
    // are checked only after redo.
    DeformFacesCommand c(&m, {1}, twist(0.0f));
    c.redo();
    EXPECT_TRUE(c.is_noop());
    EXPECT_EQ(c.before.size(), 4u) << "the lists are kept";
    EXPECT_EQ(c.after, c.before);
    // Kinds outside 0 to 5, here 9 and -1, get the generic label.
    const std::pair<DeformKind, const char*> names[] = {
        {0, "Bend"},         {1, "Taper"},       {2, "Twist"},  {3, "Shear"},
        {4, "Radial Twist"}, {5, "Radial Bend"}, {9, "Deform"}, {-1, "Deform"}};
    for (const auto& [kind, name] : names) {
        DeformSpec s;
        s.kind = kind;
        // The label needs only the kind, so an empty selection and no redo are enough.
        EXPECT_EQ(DeformFacesCommand(&m, {}, s).label(), name);
    }
}

}  // namespace
}  // namespace zelkor
