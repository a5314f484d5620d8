// Tag list commands: the delete's renumbering of faces in every kind of mesh with the node
// and label tags around it, its refusals, and the small list edits, each run through undo
// and redo cycles.
#include "core/commands/tag_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::add_flat_triangle;
using testing::Model;
using testing::ModelCase;
using testing::run_model_case;
using testing::run_refused_case;

// Replaces the new document's default tag with T0, T1, ...
void add_tags(Document& d, int count) {
    // Clearing first makes a tag's position equal the number in its name. After a delete the name
    // then shows which tag now stands at a position, as in tags[2].name being "T3" once tag 2 of
    // five is gone.
    d.tags.clear();
    for (int i = 0; i < count; ++i) d.ensure_tag("T" + std::to_string(i));
}

// The tag is written straight to the node with no check against the list, so -1 can stand for an
// untagged node and a test can place a node on whichever index it needs.
SceneNode* add_group(Document& d, SceneNode* parent, const std::string& name, std::int32_t tag) {
    SceneNode* node = d.create_group(parent, name);
    node->tag = tag;
    return node;
}

// Gives one layer per face in the order of the face array, so comparing with an expected list also
// catches a face that was lost, added or moved, not only a wrong number.
std::vector<std::int32_t> face_layers(const Mesh& mesh) {
    std::vector<std::int32_t> out;
    for (const Face& f : mesh.faces()) out.push_back(f.layer);
    return out;
}

// Five tags; nodes on 2 (one nested below a node on 3) and on 4; model faces on 2, 2, 2, 4
// and on 0, 1, 3; a face with no layer; labels on 1, 2 and 4; the third tag hidden.
void build_five_tags(Model& m) {
    Document& d = m.document;
    add_tags(d, 5);
    // The hidden flag lets a test see that undo brings the tag back whole, not just its name.
    d.tags[2].visible = false;
    SceneNode* a = add_group(d, d.root(), "a", 2);
    SceneNode* b = add_group(d, d.root(), "b", 3);
    // The nesting crosses the tags on purpose: b2 stands on 2 below a node on 3, and a4 on 4 below
    // a node on 2. When tag 2 goes, a parent and its child must therefore change by different
    // rules, which a walk that only looks at the top level would miss.
    add_group(d, b, "b2", 2);
    add_group(d, a, "a4", 4);
    for (std::int32_t layer : {2, 2, 2, 4, 0, 1, 3}) add_flat_triangle(m.mesh(), 0, 1, layer);
    // The eighth face is made on layer 0 and then set to -1 through write(). Renumbering has to
    // leave that -1 alone, since it marks a face without a layer and is not an index to lower.
    const std::uint32_t none = add_flat_triangle(m.mesh(), 0, 1, 0);
    m.mesh().faces().write(none).layer = -1;
    for (std::int32_t tag : {1, 2, 4}) d.labels.push_back({"L" + std::to_string(tag), {}, 0.3f, tag});
}

TEST(DeleteTagCommand, MovesContentsAndRenumbersEverythingAboveTheTag) {
    run_model_case({"tag 2 of five with its contents",
                    build_five_tags,
                    [](Model& m) {
                        // The last argument allows the delete although nodes and faces use the
                        // tag. With false, a used tag is refused, as the rows in
                        // RefusalsChangeNothing show.
                        return std::make_unique<DeleteTagCommand>(&m.document, 2, true);
                    },
                    [](Model& m) {
                        Document& d = m.document;
                        ASSERT_EQ(d.tag_count(), 4u);
                        EXPECT_EQ(d.tags[2].name, "T3");
                        // Faces on the deleted tag 2 fall to layer 0, while nodes and labels on it
                        // become -1. Higher layers drop by one, so 4 becomes 3 and 3 becomes 2;
                        // layers 0 and 1 and the face at -1 stay.
                        EXPECT_EQ(face_layers(m.mesh()),
                                  (std::vector<std::int32_t>{0, 0, 0, 3, 0, 1, 2, -1}));
                        EXPECT_EQ(d.find_node_by_name("a")->tag, -1);
                        EXPECT_EQ(d.find_node_by_name("b2")->tag, -1);
                        EXPECT_EQ(d.find_node_by_name("b")->tag, 2);
                        // a4 only shifts from 4 to 3 although its parent lost its tag: untagging a
                        // node does not reach its children.
                        EXPECT_EQ(d.find_node_by_name("a4")->tag, 3);
                        EXPECT_EQ(d.labels[0].tag_index, 1);
                        EXPECT_EQ(d.labels[1].tag_index, -1);
                        EXPECT_EQ(d.labels[2].tag_index, 3);
                    }});
}

TEST(DeleteTagCommand, ReportsWhatMovedToTheUntaggedState) {
    Model m;
    build_five_tags(m);
    DeleteTagCommand command(&m.document, 2, true);
    command.redo();
    ASSERT_TRUE(command.deleted);
    // The two are a and its counterpart b2 below b. Nodes b and a4 stand above the tag and are
    // only renumbered, so they do not count here.
    EXPECT_EQ(command.untagged_nodes.size(), 2u);
    EXPECT_EQ(command.faces_on_tag, 3u);
    command.undo();
    // The labels that stood on the tag get it back, not only those above it.
    EXPECT_EQ(m.document.labels[1].tag_index, 2);
    EXPECT_EQ(m.document.tags[2].name, "T2");
    EXPECT_FALSE(m.document.tags[2].visible);
}

TEST(DeleteTagCommand, TagZeroRenumbersHigherLayers) {
    run_model_case({"tag 0 with faces on 0, 1 and 2",
                    [](Model& m) {
                        add_tags(m.document, 3);
                        for (std::int32_t layer : {0, 1, 2}) add_flat_triangle(m.mesh(), 0, 1, layer);
                    },
                    [](Model& m) {
                        // The delete goes through without the untag flag although a face lies on
                        // tag 0. Such a face already has the layer that faces of a deleted tag
                        // fall to.
                        return std::make_unique<DeleteTagCommand>(&m.document, 0, false);
                    },
                    [](Model& m) {
                        EXPECT_EQ(m.document.tags[0].name, "T1");
                        // Old layers 0, 1 and 2 become 0, 0 and 1. The first two faces now share a
                        // layer, so undo cannot work out the old numbers from the new ones alone.
                        EXPECT_EQ(face_layers(m.mesh()), (std::vector<std::int32_t>{0, 0, 1}));
                    }});
}

TEST(DeleteTagCommand, OnlyTagLeavesTheDefaultTag) {
    run_model_case({"only tag",
                    [](Model& m) {
                        add_tags(m.document, 1);
                        // Hiding the tag first makes the later visibility check mean something: a
                        // visible "Layer0" shows that the old tag was replaced by a fresh default
                        // and not just renamed.
                        m.document.tags[0].visible = false;
                    },
                    [](Model& m) {
                        return std::make_unique<DeleteTagCommand>(&m.document, 0, false);
                    },
                    [](Model& m) {
                        ASSERT_EQ(m.document.tag_count(), 1u);
                        EXPECT_EQ(m.document.tags[0].name, "Layer0");
                        EXPECT_TRUE(m.document.tags[0].visible);
                    }});
}

// Faces of node meshes and definition meshes are renumbered too; the definition's mesh is
// found again by its id.
TEST(DeleteTagCommand, RenumbersNodeAndDefinitionMeshes) {
    run_model_case({"definition and node faces",
                    [](Model& m) {
                        add_tags(m.document, 4);
                        ComponentDefinition def;
                        def.id = "door";
                        add_flat_triangle(def.mesh, 0, 1, 1);
                        // One definition face is on the deleted tag 1 and one above it, so both
                        // rules are tested in the same mesh: 1 falls to 0 and 3 drops to 2.
                        add_flat_triangle(def.mesh, 0, 1, 3);
                        m.document.add_definition(std::move(def));
                        // The node itself is untagged while its mesh holds a face on layer 2. Node
                        // tags and face layers are separate numbers, and the face must be lowered
                        // to 1 even though the node's -1 stays.
                        SceneNode* g = add_group(m.document, m.document.root(), "g", -1);
                        SceneNode* inner = add_group(m.document, g, "inner", 0);
                        add_flat_triangle(g->mesh, 0, 1, 2);
                        add_flat_triangle(inner->mesh, 0, 1, 1);
                    },
                    [](Model& m) {
                        // The untag flag is needed here because the definition and the inner node
                        // both have a face on tag 1, and a definition face alone is enough for a
                        // refusal without it.
                        return std::make_unique<DeleteTagCommand>(&m.document, 1, true);
                    },
                    [](Model& m) {
                        EXPECT_EQ(face_layers(m.document.definitions[0].mesh),
                                  (std::vector<std::int32_t>{0, 2}));
                        EXPECT_EQ(face_layers(m.document.find_node_by_name("g")->mesh),
                                  (std::vector<std::int32_t>{1}));
                        EXPECT_EQ(face_layers(m.document.find_node_by_name("inner")->mesh),
                                  (std::vector<std::int32_t>{0}));
                    }});
}

// Only nodes below the root count as users, so the root may carry the deleted tag; undo must
// give it that tag back, not the index raised past it.
TEST(DeleteTagCommand, UndoGivesTheRootItsDeletedTagBack) {
    run_model_case(
        {"the root on the deleted tag",
         [](Model& m) {
             add_tags(m.document, 3);
             m.document.root()->tag = 1;
         },
         [](Model& m) { return std::make_unique<DeleteTagCommand>(&m.document, 1, false); },
         [](Model& m) {
             ASSERT_EQ(m.document.tags.size(), 2u);
             // The root keeps the number 1, which now means T2. A root that had been on T2 would
             // also read 1 by now, so undo cannot decide from the number and needs to know what
             // the root carried before.
             EXPECT_EQ(m.document.root()->tag, 1);
         }});
}

TEST(DeleteTagCommand, RefusalsChangeNothing) {
    const auto five = [](Model& m) { build_five_tags(m); };
    const auto tag_on_definition_face = [](Model& m) {
        add_tags(m.document, 3);
        ComponentDefinition def;
        def.id = "d";
        add_flat_triangle(def.mesh, 0, 1, 2);
        m.document.add_definition(std::move(def));
    };
    const auto tag_on_node = [](Model& m) {
        add_tags(m.document, 3);
        add_group(m.document, m.document.root(), "n", 1);
    };
    struct Row {
        const char* name;
        std::function<void(Model&)> build;
        std::int32_t index;
        bool untag;
    };
    // Five tags have positions 0 to 4, so 5 is the first index past the end. Index 4 is used by a
    // model face and also by node a4; the last two rows have a single user each, so they show that
    // a definition face or a node is enough to refuse.
    const Row rows[] = {
        {"negative index", five, -1, true},
        {"index past the end", five, 5, true},
        {"tag 0 with the untag flag", five, 0, true},
        {"model faces without the untag flag", five, 4, false},
        {"definition face without the untag flag", tag_on_definition_face, 2, false},
        {"node on the tag without the untag flag", tag_on_node, 1, false},
    };
    // The lambda holds the row by reference, which works because the case is built and run within
    // the same pass of the loop.
    for (const Row& row : rows) {
        run_refused_case({row.name, row.build, [&](Model& m) -> std::unique_ptr<Command> {
                              return std::make_unique<DeleteTagCommand>(&m.document, row.index,
                                                                        row.untag);
                          }});
    }
}

TEST(DeleteTagCommand, RefusedRunIsTriedAgainOnTheNextRedo) {
    Model m;
    add_tags(m.document, 3);
    SceneNode* n = add_group(m.document, m.document.root(), "n", 1);
    DeleteTagCommand command(&m.document, 1, false);
    // A refused redo leaves deleted false and the node untouched. The next redo checks the
    // document as it is then, so the same command succeeds once the node has left the tag. The
    // imprint push-pull command behaves differently: its refusal is final.
    command.redo();
    EXPECT_FALSE(command.deleted);
    EXPECT_EQ(n->tag, 1);
    n->tag = -1;
    command.redo();
    EXPECT_TRUE(command.deleted);
    EXPECT_EQ(m.document.tag_count(), 2u);
}

TEST(DeleteTagCommand, UndoWithTheListShortenedRestoresFacesOnly) {
    Model m;
    add_tags(m.document, 4);
    add_flat_triangle(m.mesh(), 0, 1, 3);
    DeleteTagCommand command(&m.document, 3, true);
    command.redo();
    EXPECT_EQ(m.mesh().faces()[0].layer, 0);
    // The redo left three tags, and cutting the list to one takes away the place where the deleted
    // tag 3 would go back in.
    m.document.tags.resize(1);
    command.undo();
    // The face gets its old layer 3 back although the list now has only tag 0, so after such an
    // undo a face may carry a layer past the end of the list.
    EXPECT_EQ(m.mesh().faces()[0].layer, 3);
    EXPECT_EQ(m.document.tag_count(), 1u);
}

TEST(EnsureTagCommand, AddsOnlyAMissingTag) {
    run_model_case({"new name",
                    [](Model& m) { add_tags(m.document, 2); },
                    [](Model& m) { return std::make_unique<EnsureTagCommand>(&m.document, "Roof"); },
                    [](Model& m) {
                        ASSERT_EQ(m.document.tag_count(), 3u);
                        EXPECT_EQ(m.document.tags[2].name, "Roof");
                    }});
    Model m;
    add_tags(m.document, 2);
    CommandHistory history;
    auto command = std::make_unique<EnsureTagCommand>(&m.document, "T1");
    // The plain pointer is taken before the command is moved into the history, which owns it from
    // then on. It can be read only as long as the history keeps the command.
    EnsureTagCommand* ensure = command.get();
    history.execute(std::move(command));
    EXPECT_EQ(ensure->index, 1);
    EXPECT_FALSE(ensure->created);
    // T1 was there before the command, so undo must not remove it; created being false is what
    // tells this case from a tag the command added.
    history.undo();
    EXPECT_EQ(m.document.tag_count(), 2u);
    run_refused_case({"empty name", [](Model& m) { add_tags(m.document, 1); },
                      [](Model& m) { return std::make_unique<EnsureTagCommand>(&m.document, ""); }});
}

TEST(RenameTagCommand, RenamesAndRefusesBadInput) {
    run_model_case({"rename",
                    [](Model& m) { add_tags(m.document, 2); },
                    [](Model& m) {
                        return std::make_unique<RenameTagCommand>(&m.document, 1, "Walls");
                    },
                    [](Model& m) { EXPECT_EQ(m.document.tags[1].name, "Walls"); }});
    struct Row {
        const char* name;
        std::int32_t index;
        const char* text;
    };
    // With two tags, index 2 is the first past the end. The last row gives tag 0 the name that tag
    // 1 already has.
    for (const Row& row : {Row{"bad index", 2, "X"}, Row{"empty name", 0, ""},
                           Row{"taken name", 0, "T1"}}) {
        run_refused_case({row.name, [](Model& m) { add_tags(m.document, 2); }, [&](Model& m) {
                              return std::make_unique<RenameTagCommand>(&m.document, row.index,
                                                                        row.text);
                          }});
    }
}

TEST(DuplicateTagCommand, CopiesAndRemovesTheCopy) {
    run_model_case({"duplicate",
                    [](Model& m) { add_tags(m.document, 2); },
                    [](Model& m) { return std::make_unique<DuplicateTagCommand>(&m.document, 0); },
                    [](Model& m) {
                        ASSERT_EQ(m.document.tag_count(), 3u);
                        // The copy goes to the end of the list and not next to its source, so the
                        // positions of the tags already there do not change. Its name is the
                        // source's name with " copy" added.
                        EXPECT_EQ(m.document.tags[2].name, "T0 copy");
                    }});
    run_refused_case({"bad source", [](Model& m) { add_tags(m.document, 2); },
                      [](Model& m) { return std::make_unique<DuplicateTagCommand>(&m.document, 7); }});
    // A copy that a node took meanwhile cannot be deleted; the copy index stays.
    Model m;
    add_tags(m.document, 1);
    DuplicateTagCommand command(&m.document, 0);
    command.redo();
    // With a single tag in the list the copy lands at index 1. Putting a node on that index before
    // the undo makes the copy a tag in use.
    add_group(m.document, m.document.root(), "n", command.copy_index);
    command.undo();
    EXPECT_EQ(command.copy_index, 1);
    EXPECT_EQ(m.document.tag_count(), 2u);
}

TEST(SetTagVisibleCommand, OneOrEveryTag) {
    const auto build = [](Model& m) {
        add_tags(m.document, 3);
        // A mixed start, visible, hidden, visible, matters for hiding all: an undo that simply
        // showed them all again would leave tag 1 visible and fail.
        m.document.tags[1].visible = false;
    };
    run_model_case({"hide all", build,
                    [](Model& m) {
                        // Index -1 stands for the whole list, so it is not a bad index here as it
                        // is for DeleteTagCommand. The refused case below uses 3, the first index
                        // past three tags.
                        return std::make_unique<SetTagVisibleCommand>(&m.document, -1, false);
                    },
                    [](Model& m) {
                        for (const Tag& t : m.document.tags) EXPECT_FALSE(t.visible);
                    }});
    run_model_case({"show one", build,
                    [](Model& m) {
                        return std::make_unique<SetTagVisibleCommand>(&m.document, 1, true);
                    },
                    [](Model& m) { EXPECT_TRUE(m.document.tags[1].visible); }});
    run_refused_case({"bad index", build, [](Model& m) {
                          return std::make_unique<SetTagVisibleCommand>(&m.document, 3, true);
                      }});
    struct Row {
        std::int32_t index;
        bool visible;
        const char* label;
    };
    // The label depends on two things: a -1 index chooses the plural wording, and the flag chooses
    // between show and hide. The document is null, so building the command and asking for its
    // label must not read it.
    for (const Row& row : {Row{-1, true, "Show All Tags"}, Row{0, true, "Show Tag"},
                           Row{-1, false, "Hide All Tags"}, Row{2, false, "Hide Tag"}})
        EXPECT_EQ(SetTagVisibleCommand(nullptr, row.index, row.visible).label(), row.label);
}

TEST(SetTagVisibleCommand, UndoAfterTheTagCountChangedDoesNothing) {
    Model m;
    add_tags(m.document, 2);
    SetTagVisibleCommand command(&m.document, -1, false);
    command.redo();
    // The redo ran with two tags. The third makes the count differ at undo, so the flags from
    // before no longer match the list and both tags stay hidden.
    m.document.ensure_tag("extra");
    command.undo();
    EXPECT_FALSE(m.document.tags[0].visible);
    EXPECT_FALSE(m.document.tags[1].visible);
}

// ---------------------------------------------------------------- DeleteTagsCommand

// Eight tags. Nodes on 2 and on 5 (nested below a node on 2); the root on 3. Model faces on
// 0, 2, 5 and 7, a face past the list (9) and one with no layer; node faces on 5 and 7; a
// definition face on 6 and one on 7; labels on 1, 3, 4 and 7; tag 4 hidden.
void build_eight_tags(Model& m) {
    Document& d = m.document;
    add_tags(d, 8);
    d.tags[4].visible = false;
    d.root()->tag = 3;
    SceneNode* a = add_group(d, d.root(), "a", 2);
    SceneNode* b = add_group(d, a, "b", 5);
    add_group(d, d.root(), "c", -1);
    // Layer 9 lies past the eight tags, yet it is lowered like the others: deleting tags 1, 3 and
    // 4 turns it into 6.
    for (std::int32_t layer : {0, 2, 5, 7, 9}) add_flat_triangle(m.mesh(), 0, 1, layer);
    const std::uint32_t none = add_flat_triangle(m.mesh(), 0, 1, 0);
    m.mesh().faces().write(none).layer = -1;
    // Node a is on tag 2 with a face on 5, and b is on 5 with a face on 7, so a mistake that mixes
    // up a node's tag with the layers in its mesh shows.
    add_flat_triangle(a->mesh, 0, 1, 5);
    add_flat_triangle(b->mesh, 0, 1, 7);
    ComponentDefinition def;
    def.id = "door";
    // This face is the only user of tag 6. That T6 survives in the tests below shows that a face
    // in a definition's mesh keeps a tag from being deleted.
    add_flat_triangle(def.mesh, 0, 1, 6);
    add_flat_triangle(def.mesh, 0, 1, 7);
    d.add_definition(std::move(def));
    // Tags 1, 3 and 4 have labels but no nodes below the root and no faces. They are deleted all
    // the same, so a label does not hold a tag in place.
    for (std::int32_t tag : {1, 3, 4, 7})
        d.labels.push_back({"L" + std::to_string(tag), {}, 0.3f, tag});
}

// The model that deleting the listed tags one at a time, highest first, leaves.
std::string deleted_one_by_one(std::vector<std::int32_t> positions) {
    Model m;
    build_eight_tags(m);
    // Going from the highest down keeps the positions still to come valid. For 1, 3 and 4,
    // deleting 1 first would move the old tag 4 to position 3, and the next step would hit the
    // wrong tag.
    std::sort(positions.begin(), positions.end(), std::greater<>());
    // unique() only removes neighbours that are equal, so it relies on the sort. A second 4 left
    // in the list would point at the old tag 5, which has moved down to 4.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (std::int32_t t : positions) {
        if (t <= 0) continue;  // the batch never deletes tag 0
        // Without the untag flag a tag in use is refused and stays, and so is a position past the
        // end such as 99. That is how the list is filtered here, with no separate check.
        DeleteTagCommand single(&m.document, t, false);
        single.redo();
    }
    return testing::describe_model(m.document, &m.library);
}

TEST(DeleteTagsCommand, EndsAsDeletingOneByOneAndUndoGivesTheModelBack) {
    struct Row {
        const char* name;
        std::vector<std::int32_t> positions;
        std::vector<std::string> tags_left;
    };
    const std::vector<Row> rows = {
        {"every tag listed: those on nodes and faces stay",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {"T0", "T2", "T5", "T6", "T7"}},
        {"repeats, out of the list and out of order",
         {4, 99, 1, -3, 4, 3},
         {"T0", "T2", "T5", "T6", "T7"}},
        {"one tag below every face", {1}, {"T0", "T2", "T3", "T4", "T5", "T6", "T7"}},
        {"the tag the root carries", {3}, {"T0", "T1", "T2", "T4", "T5", "T6", "T7"}},
    };
    for (const Row& row : rows) {
        const std::string expected = deleted_one_by_one(row.positions);
        run_model_case({row.name, build_eight_tags,
                        [&](Model& m) {
                            // The positions are passed as listed, with repeats, negatives and
                            // mixed order, so the command has to sort them out itself to match the
                            // one-by-one result.
                            return std::make_unique<DeleteTagsCommand>(&m.document, row.positions);
                        },
                        [&](Model& m) {
                            std::vector<std::string> names;
                            for (const Tag& t : m.document.tags) names.push_back(t.name);
                            EXPECT_EQ(names, row.tags_left);
                            // Comparing the whole description covers what the names do not: node
                            // tags, face layers and labels must also end as they do after single
                            // deletes.
                            EXPECT_EQ(testing::describe_model(m.document, &m.library), expected);
                        }});
    }
}

TEST(DeleteTagsCommand, RenumbersAcrossTheGaps) {
    Model m;
    build_eight_tags(m);
    DeleteTagsCommand command(&m.document, {1, 3, 4});
    command.redo();
    ASSERT_TRUE(command.deleted);
    EXPECT_EQ(command.deleted_count(), 3u);
    const Document& d = m.document;
    // Tags 0, 2, 5, 6, 7 stay at 0 to 4; the root's deleted tag 3 takes the next tag's place.
    EXPECT_EQ(face_layers(m.mesh()), (std::vector<std::int32_t>{0, 1, 2, 4, 6, -1}));
    EXPECT_EQ(face_layers(d.definitions[0].mesh), (std::vector<std::int32_t>{3, 4}));
    // Deleting one by one gives the same 2: the root stays at 3 when 4 goes, stays at 3 again when
    // its own tag goes, and drops to 2 when 1 goes. Position 2 now holds T5.
    EXPECT_EQ(d.root()->tag, 2);
    EXPECT_EQ(d.find_node_by_name("a")->tag, 1);
    EXPECT_EQ(d.find_node_by_name("b")->tag, 2);
    EXPECT_EQ(d.find_node_by_name("c")->tag, -1);
    std::vector<std::int32_t> labels;
    for (const TextLabel& l : d.labels) labels.push_back(l.tag_index);
    // Labels on the deleted tags 1, 3 and 4 lose their tag, while the one on 7 has three deleted
    // tags below it and moves to 4.
    EXPECT_EQ(labels, (std::vector<std::int32_t>{-1, -1, -1, 4}));
}

TEST(DeleteTagsCommand, NothingToDeleteIsANoOp) {
    run_model_case({"only used tags listed", build_eight_tags,
                    [](Model& m) {
                        // The vector type is spelled out because make_unique cannot deduce a type
                        // from a bare braced list. Of the positions, 2, 5, 6 and 7 are in use, 0
                        // is never deleted by the batch, and 8 is just past the end, so nothing is
                        // left to delete.
                        return std::make_unique<DeleteTagsCommand>(
                            &m.document, std::vector<std::int32_t>{0, 2, 5, 6, 7, 8});
                    },
                    nullptr});
}

}  // namespace
}  // namespace zelkor
