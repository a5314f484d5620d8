// The thicken command (journal, retry after a refusal) and Push Face (one board per face,
// unusable faces counted and left without a trace), through the command harness.
#include "core/commands/thicken_commands.h"

#include <gtest/gtest.h>

#include "core/commands/history.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::run_command_case;
using testing::run_document_case;
using testing::square;

// Only the distance differs from the defaults of ThickenOptions, so the expected numbers below
// rest on those defaults as well.
ThickenOptions thickness(float d) {
    ThickenOptions o;
    o.distance = d;
    return o;
}

void quad(Mesh& m) {
    add_face(m, square(0, 0, 1));
}

// The factory is used twice: as the command under test, and wrapped in a function that runs one
// fresh redo straight on a mesh. A second, hand-built command follows because label and result
// details are read from the concrete type.
TEST(ThickenFacesCommand, BuildsTheShellAndReplays) {
    auto make = [](Mesh& m) {
        return std::make_unique<ThickenFacesCommand>(&m, std::vector<std::uint32_t>{0},
                                                     thickness(0.1f));
    };
    run_command_case({"quad", quad, make, [&](Mesh& m) { make(m)->redo(); }});
    Mesh m;
    quad(m);
    ThickenFacesCommand c(&m, {0}, thickness(0.1f));
    EXPECT_EQ(c.label(), "Thicken");
    c.redo();
    EXPECT_FALSE(c.is_noop());
    EXPECT_EQ(c.result.message, "Thicken: ok");
    // A quad has four boundary edges, and each gives one side of the shell.
    EXPECT_EQ(c.result.sides, 4u);
}

TEST(ThickenFacesCommand, RefusalIsANoOpAndTheNextRedoTriesAgain) {
    // The empty last function marks a case in which the command is expected to change nothing.
    run_command_case({"zero",
                      quad,
                      [](Mesh& m) {
                          return std::make_unique<ThickenFacesCommand>(
                              &m, std::vector<std::uint32_t>{0}, thickness(0.0f));
                      },
                      {}});
    Mesh m;
    quad(m);
    const Mesh before = m;
    ThickenFacesCommand c(&m, {0}, thickness(0.0f));
    c.redo();
    EXPECT_TRUE(c.is_noop());
    EXPECT_EQ(c.result.message, "Thicken: distance is zero");
    // Undo after a refused redo has nothing to take back and must leave the mesh as it is.
    c.undo();
    testing::expect_same_mesh(m, before);
    // The options are read again at redo, so the same object can succeed once its distance is no
    // longer zero. The unit square pushed out by 0.2 encloses 1 x 1 x 0.2 = 0.2.
    c.options.distance = 0.2f;
    c.redo();
    EXPECT_FALSE(c.is_noop());
    EXPECT_NEAR(m.signed_volume(), 0.2f, 1e-6f);
    c.undo();
    testing::expect_restored(m, before, testing::UndoCompare::Exact);
}

TEST(PushFacesCommand, OneBoardPerUsableFace) {
    // A non-owning pointer, set when the factory hands the command over and read in the check; it
    // is valid only while that command lives.
    PushFacesCommand* raw = nullptr;
    // Two unit squares and a sliver whose corners lie on one line.
    auto build = [](Document& d) {
        Mesh& m = d.model_mesh();
        add_face(m, square(0, 0, 1));
        add_face(m, square(3, 0, 1));
        const std::uint32_t a = m.add_vertex({6, 0, 0});
        const std::uint32_t b = m.add_vertex({7, 0, 0});
        const std::uint32_t c = m.add_vertex({8, 0, 0});
        const std::uint32_t e = m.add_vertex({7, 0, 0});
        // Vertices b and e share a position but have different ids, so the ring has four distinct
        // corners and no area. The last check of this case allows for add_ngon refusing it: with
        // two face slots it expects no living face in the model, with three it expects one.
        m.add_ngon({a, b, c, e});
        for (const char* tag : {"A", "B", "Boards"}) d.tags.push_back(Tag{tag, true});
    };
    run_document_case({"boards", build,
                       [&](Document& d) {
                           // Faces 0 and 1 are the squares, 2 is the sliver and 99 does not exist.
                           // That gives two boards and two unusable faces, and the sliver standing
                           // before face 1 shows that an unusable face does not end the run.
                           auto c = std::make_unique<PushFacesCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{0, 2, 1, 99},
                               0.05f, "Board", 3);
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           EXPECT_EQ(raw->boards_made, 2u);
                           EXPECT_EQ(raw->faces_unusable, 2u);
                           ASSERT_EQ(raw->groups.size(), 2u);
                           EXPECT_EQ(raw->children.size(), 4u);
                           // Each board is a closed box of its own: six faces, no naked edge, and
                           // a volume of 1 x 1 x 0.05.
                           for (SceneNode* g : raw->groups) {
                               EXPECT_EQ(g->name, "Board");
                               EXPECT_EQ(g->tag, 3);
                               EXPECT_EQ(g->mesh.count_alive_faces(), 6u);
                               EXPECT_EQ(g->mesh.count_naked_edges(), 0u);
                               EXPECT_NEAR(g->mesh.signed_volume(), 0.05f, 1e-6f);
                           }
                           // The unusable sliver stays in the model.
                           EXPECT_EQ(d.model_mesh().count_alive_faces(),
                                     d.model_mesh().faces().size() > 2 ? 1u : 0u);
                       }});
    // No thickness: nothing is made and the command is a no-op.
    run_document_case({"zero thickness",
                       build,
                       [](Document& d) {
                           // Both faces are usable here, so the zero thickness alone has to stop
                           // the command.
                           return std::make_unique<PushFacesCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{0, 1}, 0.0f,
                               "Board", -1);
                       },
                       {}});
}

}  // namespace
}  // namespace zelkor
