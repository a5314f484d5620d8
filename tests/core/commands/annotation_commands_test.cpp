// Guide, dimension and text note commands through undo and redo cycles, the positions they
// return to, indices outside the lists, and each added annotation or section kept whole
// while the geometry edits before and after it are undone and redone.
#include "core/commands/annotation_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/commands/modelling_commands.h"
#include "core/commands/scene_commands.h"
#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::Model;
using testing::ModelCase;
using testing::RefusedCase;
using testing::run_model_case;
using testing::run_refused_case;

// Three guides and four dimensions, one with its own text.
void build_annotations(Model& m) {
    Mesh& mesh = m.mesh();
    for (int i = 0; i < 3; ++i)
        mesh.add_guide({float(i), 0, 0}, {float(i), 1, 0}, static_cast<std::uint8_t>(i % 2));
    for (int i = 0; i < 4; ++i)
        mesh.dimensions().add({0, 0, 0}, {float(i + 1), 0, 0}, i == 2 ? "door" : "");
}

TEST(AnnotationCommands, MainPaths) {
    Dimension added;
    added.a = {0, 0, 1};
    added.b = {0, 0, 4};
    added.text = "height";
    added.kind = kDimAlong;
    added.direction = {0, 0, 1};
    const std::vector<ModelCase> cases = {
        {"add a guide", build_annotations,
         [](Model& m) {
             return std::make_unique<AddGuideCommand>(&m.mesh(), Vec3{5, 5, 0}, Vec3{6, 5, 0}, 1);
         },
         [](Model& m) {
             ASSERT_EQ(m.mesh().guides().size(), 4u);
             EXPECT_EQ(m.mesh().guides()[3].a.x, 5.0f);
         }},
        {"erase guide 0 of three", build_annotations,
         [](Model& m) { return std::make_unique<EraseGuideCommand>(&m.mesh(), 0); },
         [](Model& m) {
             ASSERT_EQ(m.mesh().guides().size(), 2u);
             EXPECT_EQ(m.mesh().guides()[0].a.x, 1.0f);
         }},
        {"clear guides", build_annotations,
         [](Model& m) { return std::make_unique<ClearGuidesCommand>(&m.mesh()); },
         [](Model& m) { EXPECT_TRUE(m.mesh().guides().empty()); }},
        {"add a dimension", build_annotations,
         [added](Model& m) { return std::make_unique<AddDimensionCommand>(&m.mesh(), added); },
         [](Model& m) {
             ASSERT_EQ(m.mesh().dimensions().size(), 5u);
             EXPECT_EQ(m.mesh().dimensions()[4].text, "height");
         }},
        {"clear four dimensions", build_annotations,
         [](Model& m) { return std::make_unique<ClearDimensionsCommand>(&m.mesh()); },
         [](Model& m) { EXPECT_TRUE(m.mesh().dimensions().empty()); }},
    };
    for (const ModelCase& c : cases) run_model_case(c);
}

TEST(AnnotationCommands, IndicesOutsideTheListsChangeNothing) {
    const std::vector<RefusedCase> cases = {
        {"erase the guide at the count", build_annotations,
         [](Model& m) { return std::make_unique<EraseGuideCommand>(&m.mesh(), 3); }},
        {"erase a guide of a null mesh", build_annotations,
         [](Model&) { return std::make_unique<EraseGuideCommand>(nullptr, 0); }},
        {"clear the dimensions of a null mesh", build_annotations,
         [](Model&) { return std::make_unique<ClearDimensionsCommand>(nullptr); }},
        {"note in a null mesh", build_annotations,
         [](Model&) {
             return std::make_unique<AddTextNoteCommand>(nullptr, Vec3{}, Vec3{}, "x");
         }},
    };
    for (const RefusedCase& c : cases) run_refused_case(c);
}

// A guide or dimension returns to its position, clamped when the list grew shorter.
TEST(AnnotationCommands, ReturnToClampedPositions) {
    Model m;
    build_annotations(m);
    EraseGuideCommand erase(&m.mesh(), 2);
    erase.redo();
    m.mesh().guides().clear();
    erase.undo();
    ASSERT_EQ(m.mesh().guides().size(), 1u);
    EXPECT_EQ(m.mesh().guides()[0].a.x, 2.0f);

    AddDimensionCommand add(&m.mesh(), Dimension{});
    add.redo();
    EXPECT_EQ(add.index, 4u);
    add.undo();
    m.mesh().dimensions().clear();
    add.undo();  // nothing left at the position: nothing happens
    add.redo();
    EXPECT_EQ(m.mesh().dimensions().size(), 1u);

    AddGuideCommand guide(&m.mesh(), {1, 1, 1}, {2, 2, 2}, 0);
    guide.redo();
    guide.undo();
    m.mesh().guides().clear();
    guide.redo();
    ASSERT_EQ(m.mesh().guides().size(), 1u);
    EXPECT_EQ(guide.index, 0u);
}

TEST(AnnotationCommands, ClearingAndUndoingKeepsOrderAndTexts) {
    Model m;
    build_annotations(m);
    CommandHistory history;
    history.execute(std::make_unique<ClearDimensionsCommand>(&m.mesh()));
    history.undo();
    ASSERT_EQ(m.mesh().dimensions().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.mesh().dimensions()[i].b.x, float(i + 1));
    EXPECT_EQ(m.mesh().dimensions()[2].text, "door");
    // A redo after the undo copies the list afresh.
    m.mesh().dimensions().erase(0);
    history.redo();
    history.undo();
    EXPECT_EQ(m.mesh().dimensions().size(), 3u);
}

// A text note is killed, never removed: undo keeps the count and redo revives the same note.
TEST(AddTextNoteCommand, KilledAndRevivedInPlace) {
    Model m;
    m.mesh().notes().push_back(TextNote{});
    CommandHistory history;
    auto command = std::make_unique<AddTextNoteCommand>(&m.mesh(), Vec3{1, 2, 3}, Vec3{1, 2, 4},
                                                        "North wall");
    command->screen_text = true;
    command->screen_x = 0.25f;
    command->screen_y = 0.75f;
    history.execute(std::move(command));
    ASSERT_EQ(m.mesh().notes().size(), 2u);
    const TextNote& note = m.mesh().notes()[1];
    EXPECT_EQ(note.text, "North wall");
    EXPECT_EQ(note.screen_text, 1);
    EXPECT_EQ(note.screen_y, 0.75f);
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        ASSERT_EQ(m.mesh().notes().size(), 2u);
        EXPECT_EQ(m.mesh().notes()[1].alive, 0);
        EXPECT_EQ(m.mesh().notes()[0].alive, 1);
        history.redo();
        ASSERT_EQ(m.mesh().notes().size(), 2u);
        EXPECT_EQ(m.mesh().notes()[1].alive, 1);
    }
}

// The model as the user sees it: a dead text note is no note.
std::string shown(Model& m) {
    std::istringstream in(testing::describe_model(m.document, &m.library));
    std::string out, line;
    while (std::getline(in, line))
        if (!(line.rfind(" note ", 0) == 0 && line.find("' a0 s") != std::string::npos))
            out += line + "\n";
    return out;
}

// Two lone squares, each pushed into a box by its own command, one before and one after the
// command that adds a guide, a dimension, a text note or a section. Every walk of undo and
// redo through the three must show at each step the model of that point of the history:
// the push-pulls' own copies of the annotation lists (taken before the later command ran, or
// before the earlier one) must not lose or bring back the added one.
TEST(AnnotationCommands, AddedAnnotationsSurviveTheUndoOfTheEditsAroundThem) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Command>(Model&)> make;
    };
    Dimension dimension;
    dimension.a = {0, 0, 0};
    dimension.b = {1, 0, 0};
    dimension.text = "width";
    const std::vector<Row> rows = {
        {"guide",
         [](Model& m) {
             return std::make_unique<AddGuideCommand>(&m.mesh(), Vec3{0, 0, 2}, Vec3{1, 0, 2}, 0);
         }},
        {"dimension",
         [dimension](Model& m) {
             return std::make_unique<AddDimensionCommand>(&m.mesh(), dimension);
         }},
        {"text",
         [](Model& m) {
             return std::make_unique<AddTextNoteCommand>(&m.mesh(), Vec3{0, 0, 1}, Vec3{0, 0, 2},
                                                         "TX");
         }},
        {"section",
         [](Model& m) { return std::make_unique<AddSectionCommand>(&m.document, SectionPlane{}); }},
    };
    // u undoes one step, r redoes one.
    const char* const walks[] = {"uuurrr", "uurr", "uuururrr", "urur", "uuruurrr"};
    for (const Row& row : rows) {
        for (const char* walk : walks) {
            SCOPED_TRACE(std::string(row.name) + " " + walk);
            Model m;
            Mesh& mesh = m.mesh();
            for (float x : {0.0f, 5.0f}) {
                const auto a = mesh.add_vertex({x, 0, 0}), b = mesh.add_vertex({x + 1, 0, 0}),
                           c = mesh.add_vertex({x + 1, 1, 0}), d = mesh.add_vertex({x, 1, 0});
                ASSERT_TRUE(mesh.add_quad(a, b, c, d).has_value());
            }
            CommandHistory history;
            std::vector<std::string> states{shown(m)};
            history.execute(std::make_unique<PushPullCommand>(&mesh, 0, 1.0f, false));
            states.push_back(shown(m));
            history.execute(row.make(m));
            states.push_back(shown(m));
            ASSERT_NE(states[2], states[1]) << "nothing was added";
            history.execute(std::make_unique<PushPullCommand>(&mesh, 1, 2.0f, false));
            states.push_back(shown(m));
            ASSERT_EQ(history.size(), 3u);
            std::size_t at = 3;
            for (const char* step = walk; *step; ++step) {
                if (*step == 'u') {
                    history.undo();
                    --at;
                } else {
                    history.redo();
                    ++at;
                }
                EXPECT_EQ(shown(m), states[at]) << "at step " << (step - walk) + 1;
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
