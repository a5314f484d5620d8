// Label add and delete through undo and redo cycles, refusals that change
// nothing, and the console's small document services beside them.
#include "core/commands/label_commands.h"

#include <gtest/gtest.h>

#include "core/commands/history.h"
#include "core/document/console_services.h"
#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::Model;
using testing::ModelCase;
using testing::RefusedCase;
using testing::run_model_case;
using testing::run_refused_case;

// Text and x tell labels apart, while y, z and height are fixed. A tag of -1 means no tag.
TextLabel label_of(const std::string& text, float x, std::int32_t tag = -1) {
    TextLabel l;
    l.text = text;
    l.position = {x, 2.0f, 3.0f};
    l.height = 0.5f;
    l.tag_index = tag;
    return l;
}

// Fills slots 0 to 2 with "L0", "L1" and "L2", so a label's text reveals which slot it started in.
void three_labels(Model& m) {
    for (int i = 0; i < 3; ++i) m.document.add_label(label_of("L" + std::to_string(i), float(i)));
}

TEST(LabelCommands, AddAndDeleteCycle) {
    const std::vector<ModelCase> cases = {
        {"add to three labels", three_labels,
         [](Model& m) { return std::make_unique<AddLabelCommand>(&m.document, label_of("K", 9, 7)); },
         [](Model& m) {
             // The new label goes to the end, at slot 3, and keeps the tag it was given.
             ASSERT_EQ(m.document.labels.size(), 4u);
             EXPECT_EQ(m.document.labels[3].text, "K");
             EXPECT_EQ(m.document.labels[3].tag_index, 7);
         }},
        {"delete slot 0", three_labels,
         [](Model& m) { return std::make_unique<DeleteLabelCommand>(&m.document, 0); },
         [](Model& m) {
             // Deleting closes the gap: "L1" moves from slot 1 to slot 0, so slots held elsewhere
             // shift after a delete.
             ASSERT_EQ(m.document.labels.size(), 2u);
             EXPECT_EQ(m.document.labels[0].text, "L1");
         }},
        {"delete the last slot", three_labels,
         [](Model& m) { return std::make_unique<DeleteLabelCommand>(&m.document, 2); },
         [](Model& m) { EXPECT_EQ(m.document.labels.size(), 2u); }},
    };
    for (const ModelCase& c : cases) run_model_case(c);
}

TEST(LabelCommands, FlagsAndIndex) {
    Model m;
    three_labels(m);
    CommandHistory history;
    auto add = std::make_unique<AddLabelCommand>(&m.document, label_of("K", 9));
    AddLabelCommand* a = add.get();
    // No slot is known until the command has run.
    EXPECT_EQ(a->index, -1);
    history.execute(std::move(add));
    EXPECT_TRUE(a->added);
    EXPECT_EQ(a->index, 3);
    history.undo();
    // Undo clears the index, since the label no longer has a slot, but added stays true. That flag
    // records that the command took effect, not that the label is present now.
    EXPECT_EQ(a->index, -1);
    EXPECT_TRUE(a->added);
    history.redo();
    EXPECT_EQ(a->index, 3);
    EXPECT_EQ(a->label(), "Add Label");

    auto del = std::make_unique<DeleteLabelCommand>(&m.document, 0);
    DeleteLabelCommand* d = del.get();
    history.execute(std::move(del));
    EXPECT_TRUE(d->deleted);
    // The command keeps a copy of the removed label, which still holds its contents once the slot
    // is gone.
    EXPECT_EQ(d->saved.text, "L0");
    EXPECT_EQ(d->label(), "Delete Label");
}

TEST(LabelCommands, RefusalsChangeNothing) {
    // With three labels the valid slots are 0 to 2, so 3 is the closest refused value above and -1
    // the closest below.
    const std::vector<RefusedCase> cases = {
        {"empty text", three_labels,
         [](Model& m) { return std::make_unique<AddLabelCommand>(&m.document, label_of("", 0)); }},
        {"slot past the end", three_labels,
         [](Model& m) { return std::make_unique<DeleteLabelCommand>(&m.document, 5); }},
        {"slot equal to the count", three_labels,
         [](Model& m) { return std::make_unique<DeleteLabelCommand>(&m.document, 3); }},
        {"negative slot", three_labels,
         [](Model& m) { return std::make_unique<DeleteLabelCommand>(&m.document, -1); }},
        {"no document", three_labels,
         [](Model&) { return std::make_unique<DeleteLabelCommand>(nullptr, 0); }},
    };
    for (const RefusedCase& c : cases) run_refused_case(c);
    // Null document and empty text together: redo() has to return without touching the document,
    // leaving the flag and index at their initial values.
    AddLabelCommand empty(nullptr, label_of("", 0));
    empty.redo();
    EXPECT_FALSE(empty.added);
    EXPECT_EQ(empty.index, -1);
}

TEST(ConsoleServices, LabelTagText) {
    // The three names cover a default first layer, an ordinary name and an empty one.
    const std::vector<std::string> layer0 = {"Layer0", "Walls", ""};
    // Index 0 reads as untagged because its layer is called "Layer0"; the same index with "Base"
    // further down shows the name.
    EXPECT_EQ(label_tag_text(0, layer0), "Untagged");
    EXPECT_EQ(label_tag_text(1, layer0), "Walls");
    EXPECT_EQ(label_tag_text(2, layer0), "(unnamed)");
    EXPECT_EQ(label_tag_text(3, layer0), "(missing)");
    EXPECT_EQ(label_tag_text(-1, layer0), "Untagged");
    EXPECT_EQ(label_tag_text(0, {"Base", "Walls"}), "Base");
    // With no layers, index 0 is out of range and counts as missing rather than untagged.
    EXPECT_EQ(label_tag_text(0, {}), "(missing)");
}

TEST(ConsoleServices, LabelsScenesLights) {
    Document doc;
    doc.add_label(label_of("A", 0));
    doc.add_label(label_of("B", 1));
    EXPECT_EQ(label_count(doc), 2u);
    // Two labels exist, so 2 is one past the end. Both refused calls must leave the count alone,
    // or the removal that follows would hit the wrong label.
    EXPECT_FALSE(remove_label(doc, 2));
    EXPECT_FALSE(remove_label(doc, -1));
    EXPECT_TRUE(remove_label(doc, 0));
    ASSERT_EQ(label_count(doc), 1u);
    EXPECT_EQ(doc.labels[0].text, "B");

    Scene s;
    s.name = "S";
    s.photo = "p.png";
    doc.add_scene(s);
    EXPECT_FALSE(update_scene_camera(doc, 1, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 30.0f));
    EXPECT_FALSE(update_scene_camera(doc, -1, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 30.0f));
    // The refused updates asked for 30, so 45 shows that the scene kept its initial field of view.
    EXPECT_EQ(doc.scenes[0].fov, 45.0f);
    ASSERT_TRUE(update_scene_camera(doc, 0, {1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 30.0f));
    EXPECT_EQ(doc.scenes[0].eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(doc.scenes[0].target, (Vec3{4, 5, 6}));
    EXPECT_EQ(doc.scenes[0].up, (Vec3{0, 1, 0}));
    EXPECT_EQ(doc.scenes[0].fov, 30.0f);
    // Updating the camera replaces eye, target, up and fov, and must not disturb the scene's name
    // or photo.
    EXPECT_EQ(doc.scenes[0].name, "S");
    EXPECT_EQ(doc.scenes[0].photo, "p.png");

    Light l;
    l.name = "Sun";
    doc.add_light(l);
    l.name = "Lamp";
    doc.add_light(l);
    // The result is the light's position in the document, here 1 for the second one added.
    // Matching is case-sensitive, and a name that is not found gives -1.
    EXPECT_EQ(find_light(doc, "Lamp"), 1);
    EXPECT_EQ(find_light(doc, "lamp"), -1);
}

}  // namespace
}  // namespace zelkor
