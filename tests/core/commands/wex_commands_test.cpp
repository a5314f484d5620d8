// The clean-up toolset: the byte-wise name rules and the fixed tag lists, then each command
// through execute, undo and redo cycles (the whole model compared), with the edge cases
// that decide what is kept: quick tags that exist or moved, rename modes, toggling that
// never touches tag 0, deleting by tag (nesting, faces, refusals), the purge's order and
// stops, and the explode of nested groups.
#include "core/commands/wex_commands.h"

#include <gtest/gtest.h>

#include "core/commands/definition_commands.h"
#include "core/commands/material_commands.h"
#include "core/commands/tag_commands.h"
#include "core/commands/wex_names.h"
#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::add_flat_triangle;
using testing::Model;
using testing::run_model_case;

// ---------------------------------------------------------------- name rules

TEST(WexNames, RulesWorkOnBytesWithTheirExamples) {
    // Each row is one call: the mode, the raw name and the name expected back.
    struct Case {
        int mode;
        const char* in;
        const char* out;
    };
    // Mode 0 removes "copy" with its number wherever they stand, so "Beam copy 7 copy 8" loses
    // both and a name that is only the suffix becomes empty. Mode 1 removes a double underscore,
    // digits and a dot as one piece, so "Panel__12.Left" joins up as "PanelLeft". If the digits or
    // the dot are missing, the underscores turn into a space instead, as in "A__12". The bracket
    // rule needs a leading number in brackets followed by a space.
    const Case cases[] = {
        {0, "Wall copy 2", "Wall"},
        {0, "Door copy 12 left", "Door left"},
        {0, "Box copy 2", "Box"},
        {0, "Copy 3", "Copy 3"},  // case-sensitive
        {0, "Beam copy 7 copy 8", "Beam"},
        {0, "Box copy copy", "Box copy"},
        {0, "Wall  copy", "Wall copy"},
        {0, "copy 5", ""},
        {0, "Panel\tcopy 2", "Panel\t"},  // a tab is not a space
        {1, "Panel__12.Left", "PanelLeft"},
        {1, "Door__12.Leaf", "DoorLeaf"},
        {1, "A__12", "A 12"},
        {1, "A__.B", "A .B"},
        {1, "A__B", "A B"},
        {1, "End__", "End__"},
        {1, "Gap__ x", "Gap__ x"},
        {2, "[3] Shelf", "Shelf"},
        {2, "[7] Panel", "Panel"},
        {2, "[3]Shelf", "[3]Shelf"},
        {2, "Panel [x] 2", "Panel [x] 2"},
        {2, "  [12] Cửa__sổ  ", "Cửa sổ"},
        {5, "[3] Shelf", "Shelf"},  // any other mode is the bracket rule
    };
    // One loop runs the whole table, so the mode and input are streamed into the message. Without
    // them a failure would not tell which row it came from.
    for (const Case& c : cases) {
        EXPECT_EQ(clean_group_name(c.mode, c.in), c.out) << c.mode << " '" << c.in << "'";
    }
    // "copy" with no digit after it is a word of the name, not a suffix.
    EXPECT_EQ(strip_copy_suffix("Wall copy"), "Wall copy");
    EXPECT_EQ(collapse_spaces("  a   b  "), "a b");
    EXPECT_EQ(collapse_spaces("\xC2\xA0x"), "\xC2\xA0x");  // only 0x20 is a space
    // The scan goes from the left: the first two of three underscores become the space and the
    // third stays, giving "a _b" and not "a_ b". A pair at the very end is left as it is.
    EXPECT_EQ(double_underscore_to_space("a___b"), "a _b");
    EXPECT_EQ(double_underscore_to_space("a__"), "a__");
    // Any bytes go through: an invalid UTF-8 byte and a zero byte are copied.
    const std::string odd("x\xFF\0y copy 3", 11);
    // The lengths are given because a literal read as a C string would end at the zero byte. The
    // input has 11 bytes, and removing the 7 of " copy 3" leaves the 4 expected here.
    EXPECT_EQ(strip_copy_suffix(odd), std::string("x\xFF\0y", 4));
}

TEST(WexNames, PresetAndJunkTagListsAreFixed) {
    const std::vector<QuickTagPreset>& presets = wex_quick_tag_presets();
    // The order counts: names are compared index by index, and the quick tag command creates the
    // missing presets in the same order.
    const char* names[] = {"Mặt bằng",    "Cánh/MNK",    "Acrylic",     "Nhôm Kính",
                           "Đã Sản Xuất", "Không Sản Xuất", "Đang Sửa", "Đã Sửa",
                           "Chưa Sửa",    "Phòng Khách", "Phòng Bếp",   "Phòng Ngủ 1",
                           "Phòng Ngủ 2", "Phòng Ngủ 3", "Đèn Led"};
    // An ASSERT, because the loop below indexes names by the positions in presets. A longer list
    // would read past the end of the array.
    ASSERT_EQ(presets.size(), 15u);
    for (std::size_t i = 0; i < presets.size(); ++i) EXPECT_EQ(presets[i].name, names[i]) << i;
    EXPECT_EQ(presets[0].line_style, "Double-dash triple-dot");
    EXPECT_EQ(presets[2].line_style, "Long-dash dash");
    EXPECT_EQ(presets[3].line_style, "Long-dash double-dash");
    EXPECT_EQ(presets[5].line_style, "Dot");
    EXPECT_EQ(presets[1].line_style, "");
    EXPECT_EQ(presets[14].line_style, "");
    // Compares addresses and not contents, so both calls must return the very same vector.
    EXPECT_EQ(&presets, &wex_quick_tag_presets());  // built once
    const std::vector<std::string> junk{"orvahome_nesting_hidden", "orvahome_dash_lines",
                                        "Wex_Del_Scale", "Wex_Del", "Del", "Net", "NetD", "rac",
                                        "Ray- Xoa", "Wex_Định vị NK"};
    // Compared as a whole vector, so the order, the letter case and the inner space of "Ray- Xoa"
    // count too.
    EXPECT_EQ(wex_rodorad_tag_names(), junk);
}

// ---------------------------------------------------------------- quick tags

TEST(WexQuickTagsCommand, CreatesTheMissingPresetsInOrderAndUndoRemovesThem) {
    WexQuickTagsCommand* kept = nullptr;
    run_model_case({"Acrylic already there",
                    [](Model& m) { m.document.ensure_tag("Acrylic"); },
                    [&](Model& m) {
                        auto c = std::make_unique<WexQuickTagsCommand>(&m.document);
                        kept = c.get();
                        return c;
                    },
                    [&](Model& m) {
                        const Document& d = m.document;
                        // Fifteen presets less the existing Acrylic gives 14 created. With tag 0
                        // and Acrylic itself the document then holds 16 tags.
                        EXPECT_EQ(kept->created_count, 14u);
                        ASSERT_EQ(d.tags.size(), 16u);
                        EXPECT_EQ(d.tags[1].name, "Acrylic");
                        // Acrylic keeps index 1 from the setup, so the created tags start at 2.
                        // The index advances only for presets that are not skipped, because the
                        // new tags lie next to each other with no gap.
                        std::size_t at = 2;
                        for (const QuickTagPreset& p : wex_quick_tag_presets()) {
                            if (p.name == "Acrylic") continue;
                            EXPECT_EQ(d.tags[at++].name, p.name);
                        }
                    }});
    // With each preset made beforehand there is nothing to create. The null check at the end asks
    // that the document stay as it was.
    run_model_case({"every preset present",
                    [](Model& m) {
                        for (const QuickTagPreset& p : wex_quick_tag_presets())
                            m.document.ensure_tag(p.name);
                    },
                    [](Model& m) { return std::make_unique<WexQuickTagsCommand>(&m.document); },
                    nullptr});
    // Asking for the label must work without a document, so label() may not depend on one.
    EXPECT_EQ(WexQuickTagsCommand(nullptr).label(), "Add Tag");
}

TEST(WexQuickTagsCommand, UndoLeavesATagWhoseIndexMoved) {
    Document d;
    d.ensure_tag("Keep");
    WexQuickTagsCommand command(&d);
    command.redo();
    // Tag 0, Keep and the fifteen presets make 17.
    ASSERT_EQ(d.tags.size(), 17u);
    // Deleting the earlier tag moves every created tag down by one: none matches now.
    ASSERT_TRUE(d.delete_tag(1));
    // Undo deletes a created tag only if it is still found at its recorded index. The first preset
    // has moved from 2 to 1 and the others have moved likewise, so the fifteen presets stay and 16
    // tags remain with tag 0.
    command.undo();
    EXPECT_EQ(d.tags.size(), 16u);
    // The last created tag deleted directly: the walk deletes the other fourteen.
    Document e;
    WexQuickTagsCommand second(&e);
    second.redo();
    const std::size_t full = e.tags.size();
    ASSERT_TRUE(e.delete_tag(static_cast<int>(full - 1)));
    second.undo();
    // full is 16, so 15 tags are left after the direct delete and still 15 after undo. The walk
    // begins with the tag created last, and since that one is gone it ends before deleting an
    // earlier one.
    EXPECT_EQ(e.tags.size(), full - 1);  // the walk stops at the missing last one
}

// ---------------------------------------------------------------- rename

TEST(WexRenameGroupsCommand, CleansGroupNamesByModeAtAnyDepth) {
    // group and nested are the names before the command, and the expect fields are the names after
    // it. The nested group proves that the walk goes below the root's children.
    struct Case {
        int mode;
        const char* group;
        const char* nested;
        const char* expect_group;
        const char* expect_nested;
        const char* label;
    };
    // The label depends on the mode: mode 2 has one of its own, while modes 0 and 1 share
    // "Rename".
    const Case cases[] = {
        {0, "Door copy 12 left", "Box copy copy", "Door left", "Box copy", "Rename"},
        {1, "Panel__12.Left", "A__B", "PanelLeft", "A B", "Rename"},
        {2, "[3] Shelf", "[7] Panel", "Shelf", "Panel", "Clean Model"},
    };
    for (const Case& c : cases) {
        run_model_case({std::string("mode ") + std::to_string(c.mode),
                        [&](Model& m) {
                            SceneNode* g = m.document.create_group(m.document.root(), c.group);
                            m.document.create_group(g, c.nested);
                            // An instance is never renamed, whatever its name.
                            SceneNode* inst = m.document.create_group(g, c.group);
                            // The name is one that the rule would change, so only the kind
                            // protects this node. The check reads it back as children[1] with its
                            // name intact.
                            inst->kind = SceneNode::ComponentInstance;
                        },
                        [&](Model& m) {
                            auto command = std::make_unique<WexRenameGroupsCommand>(&m.document,
                                                                                   c.mode);
                            EXPECT_EQ(command->label(), c.label);
                            return command;
                        },
                        [&](Model& m) {
                            const SceneNode* g = m.document.root()->children[0].get();
                            EXPECT_EQ(g->name, c.expect_group);
                            EXPECT_EQ(g->children[0]->name, c.expect_nested);
                            EXPECT_EQ(g->children[1]->name, c.group);
                        }});
    }
    // The brackets hold no number and do not lead the name, so the rule for mode 2 finds nothing
    // to remove and the command must be a no-op.
    run_model_case({"nothing to clean",
                    [](Model& m) { m.document.create_group(m.document.root(), "Panel [x] 2"); },
                    [](Model& m) { return std::make_unique<WexRenameGroupsCommand>(&m.document, 2); },
                    nullptr});
}

// ---------------------------------------------------------------- toggle tags

TEST(WexToggleTagsCommand, ShowsAllWhenAnyIsHiddenElseHidesAllButTagZero) {
    run_model_case({"one hidden: show all",
                    [](Model& m) {
                        m.document.tags[0].visible = false;  // tag 0 is never touched
                        for (const char* n : {"A", "B", "C"}) m.document.ensure_tag(n);
                        // C, at index 3, is hidden while A and B are shown, and that one tag is
                        // enough to make the command show tags instead of hiding them. Tag 0 was
                        // hidden as well and must come out still hidden.
                        m.document.tags[3].visible = false;
                    },
                    [](Model& m) { return std::make_unique<WexToggleTagsCommand>(&m.document); },
                    [](Model& m) {
                        const auto& t = m.document.tags;
                        EXPECT_FALSE(t[0].visible);
                        EXPECT_TRUE(t[1].visible && t[2].visible && t[3].visible);
                    }});
    run_model_case({"all shown: hide all but tag 0",
                    [](Model& m) {
                        for (const char* n : {"A", "B"}) m.document.ensure_tag(n);
                    },
                    [](Model& m) { return std::make_unique<WexToggleTagsCommand>(&m.document); },
                    [](Model& m) {
                        const auto& t = m.document.tags;
                        EXPECT_TRUE(t[0].visible);
                        EXPECT_FALSE(t[1].visible || t[2].visible);
                    }});
    // Tag 0 alone leaves nothing to toggle. The null setup keeps the model as created, and the
    // null check expects no change.
    run_model_case({"only the untagged tag", nullptr,
                    [](Model& m) { return std::make_unique<WexToggleTagsCommand>(&m.document); },
                    nullptr});
}

TEST(WexToggleTagsCommand, RunningItTwiceShowsWhatTheFirstHid) {
    Document d;
    d.ensure_tag("A");
    d.ensure_tag("B");
    WexToggleTagsCommand hide(&d);
    hide.redo();
    // value records the direction taken, 0 for hiding and 1 for showing. The second command is
    // built once A and B are hidden, so it goes the other way.
    EXPECT_EQ(hide.value, 0);
    WexToggleTagsCommand show(&d);
    show.redo();
    EXPECT_EQ(show.value, 1);
    EXPECT_TRUE(d.tags[1].visible && d.tags[2].visible);
}

// ---------------------------------------------------------------- delete tagged

SceneNode* tagged_group(Document& d, SceneNode* parent, const char* name, std::int32_t tag) {
    // The parent's children list owns the node, so the returned pointer is only borrowed. The tag
    // is an index into the document's tags and not a name, so it has to be renumbered when a tag
    // before it is deleted.
    SceneNode* node = d.create_group(parent, name);
    node->tag = tag;
    return node;
}

// Nodes and faces go first so that nothing still refers to a tag when it is deleted. Tags then go
// from the highest index down, because deleting one shifts those after it: Net at 3 goes before
// Del at 1, and Del's index is still right when its turn comes.
TEST(WexDeleteTaggedCommand, DeletesNodesFacesThenTagsHighestFirst) {
    WexDeleteTaggedCommand* kept = nullptr;
    run_model_case({"Del holding Net, loose faces on Net, a missing name and tag 0's name",
                    [](Model& m) {
                        Document& d = m.document;
                        const int del = d.ensure_tag("Del");   // 1
                        const int keep = d.ensure_tag("Keep"); // 2
                        const int net = d.ensure_tag("Net");   // 3
                        // inner is on a listed tag and also lies inside a node that is deleted.
                        // Both count, which makes groups_removed 2, and inner must not be deleted
                        // a second time after outer has gone.
                        SceneNode* outer = tagged_group(d, d.root(), "outer", del);
                        tagged_group(d, outer, "inner", net);
                        SceneNode* other = tagged_group(d, d.root(), "other", keep);
                        // The fourth argument is the face's tag index. The mesh of other and the
                        // model mesh each get one face on Net and one that is not on a listed tag,
                        // so one living face must remain in each.
                        add_flat_triangle(other->mesh, 0, 1, net);  // a node's loose face
                        add_flat_triangle(other->mesh, 0, 1, keep);
                        add_flat_triangle(m.mesh(), 0, 1, net);
                        add_flat_triangle(m.mesh(), 2, 3, 0);
                    },
                    [&](Model& m) {
                        // The list is untidy on purpose: Net twice, a name that no tag has, and
                        // tag 0's name, which must not lead to a deletion. The repeat may count
                        // only once, because after a deletion the same index can belong to a
                        // different tag.
                        auto c = std::make_unique<WexDeleteTaggedCommand>(
                            &m.document, &m.mesh(),
                            std::vector<std::string>{"Net", "Nope", m.document.tags[0].name,
                                                     "Del", "Net"});
                        kept = c.get();
                        return c;
                    },
                    [&](Model& m) {
                        const Document& d = m.document;
                        EXPECT_EQ(kept->groups_removed, 2u);
                        EXPECT_EQ(kept->tags_deleted, 2u);
                        ASSERT_EQ(d.tags.size(), 2u);  // "Keep" survives the repeated name
                        EXPECT_EQ(d.tags[1].name, "Keep");
                        ASSERT_EQ(d.root()->children.size(), 1u);
                        const SceneNode* other = d.root()->children[0].get();
                        EXPECT_EQ(other->name, "other");
                        // Keep moved from index 2 to 1 when Del was deleted, and the node's tag
                        // had to follow or it would point at the wrong entry.
                        EXPECT_EQ(other->tag, 1);
                        EXPECT_EQ(other->mesh.count_alive_faces(), 1u);
                        EXPECT_EQ(m.document.root()->mesh.count_alive_faces(), 1u);
                    }});
    run_model_case({"no listed tag exists",
                    [](Model& m) { m.document.ensure_tag("Other"); },
                    [](Model& m) {
                        return std::make_unique<WexDeleteTaggedCommand>(
                            &m.document, &m.mesh(), std::vector<std::string>{"Del"});
                    },
                    nullptr});
    EXPECT_EQ(WexDeleteTaggedCommand(nullptr, nullptr, {}).label(), "Dọn rác file");
}

TEST(WexDeleteTaggedCommand, ADefinitionFaceOnAListedTagKeepsThatTag) {
    Model m;
    Document& d = m.document;
    const int del = d.ensure_tag("Del");
    const int net = d.ensure_tag("Net");
    ComponentDefinition def;
    def.id = "door";
    // The command does not remove faces from definition meshes, so this face goes on using Net.
    // Deleting the tag would leave the face with an index that no longer means Net.
    add_flat_triangle(def.mesh, 0, 1, net);
    d.add_definition(std::move(def));
    tagged_group(d, d.root(), "g", del);
    WexDeleteTaggedCommand command(&d, &m.mesh(), {"Del", "Net"});
    command.redo();
    EXPECT_EQ(command.tags_deleted, 1u);
    // Net was at 2 and moves to 1 because Del before it is gone. find_tag returns -1 for a name
    // that no tag has.
    EXPECT_EQ(d.find_tag("Net"), 1);
    EXPECT_EQ(d.find_tag("Del"), -1);
    EXPECT_EQ(d.definitions[0].mesh.count_alive_faces(), 1u);  // definition meshes stay
}

// ---------------------------------------------------------------- purge

Material named(const char* name) {
    Material material;
    material.id = name;
    material.name = name;
    return material;
}

// Replaces the contents of the library, so that a material's index equals the number in its name.
// The clear has to come first, since entries already there would shift those indices.
void eight_materials(Model& m) {
    m.library.clear();
    for (const char* n : {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"})
        m.library.add(named(n));
}

TEST(WexPurgeUnusedCommand, RemovesUnusedDefinitionsTagsAndTrailingMaterials) {
    WexPurgeUnusedCommand* kept = nullptr;
    run_model_case({"two unused definitions, two unused tags, 7 6 5 unused",
                    [](Model& m) {
                        Document& d = m.document;
                        eight_materials(m);
                        // Only "b" gets an instance below, which leaves "a" and "c" unused on
                        // either side of it.
                        for (const char* id : {"a", "b", "c"}) {
                            ComponentDefinition def;
                            def.id = id;
                            add_flat_triangle(def.mesh, 0, 1, 0, 2);
                            d.add_definition(std::move(def));
                        }
                        SceneNode* inst = d.create_group(d.root(), "b1");
                        inst->kind = SceneNode::ComponentInstance;
                        inst->definition_id = "b";
                        // These take indices 1 to 4. The node uses 1 and a face uses 3, so 2 and 4
                        // are free to go.
                        for (const char* t : {"used by node", "unused", "used by face", "unused2"})
                            d.ensure_tag(t);
                        inst->tag = 1;
                        // Material 4 is the highest one in use, so the unused run at the end is 7,
                        // 6 and 5, and 8 - 3 = 5 materials remain. Material 3 is unused too but
                        // stays, because the purge works from the end and stops at the first
                        // material in use.
                        add_flat_triangle(m.mesh(), 0, 1, 3, 4);  // material 4 in use
                        add_flat_triangle(m.mesh(), 2, 3, 0, 1);
                        // A dead face does not count as a use.
                        const std::uint32_t dead = add_flat_triangle(m.mesh(), 4, 5, 0, 7);
                        // Were dead faces counted, material 7 would be in use and the purge could
                        // not remove a single material.
                        m.mesh().faces().write(dead).alive = 0;
                    },
                    [&](Model& m) {
                        auto c = std::make_unique<WexPurgeUnusedCommand>(&m.document, &m.mesh(),
                                                                         &m.library);
                        kept = c.get();
                        return c;
                    },
                    [&](Model& m) {
                        const Document& d = m.document;
                        EXPECT_EQ(kept->definitions_removed, 2u);
                        ASSERT_EQ(d.definitions.size(), 1u);
                        EXPECT_EQ(d.definitions[0].id, "b");
                        EXPECT_EQ(kept->tags_removed, 2u);
                        ASSERT_EQ(d.tags.size(), 3u);
                        EXPECT_EQ(d.tags[1].name, "used by node");
                        EXPECT_EQ(d.tags[2].name, "used by face");
                        // The face on the tag above the deleted "unused" follows its tag down.
                        EXPECT_EQ(m.mesh().faces()[0].layer, 2);
                        EXPECT_EQ(kept->materials_removed, 3u);
                        EXPECT_EQ(m.library.size(), 5u);
                        // One definition batch, one tag batch and three single material deletions
                        // make 5 children. The ASSERT guards the indexing up to children[4] below.
                        ASSERT_EQ(kept->children.size(), 5u);
                        // The definitions in one batch, then the tags in one batch, then
                        // materials 7, 6, 5.
                        const auto* first =
                            dynamic_cast<const DeleteDefinitionsCommand*>(kept->children[0].get());
                        ASSERT_NE(first, nullptr);
                        // These are the positions before the removal: "a" at 0 and "c" at 2. Taken
                        // out one after the other, "c" would have been found at 1.
                        EXPECT_EQ(first->taken_at, (std::vector<std::size_t>{0, 2}));
                        const auto* tags =
                            dynamic_cast<const DeleteTagsCommand*>(kept->children[1].get());
                        ASSERT_NE(tags, nullptr);
                        EXPECT_EQ(tags->deleted_count(), 2u);
                        const auto* last =
                            dynamic_cast<const DeleteMaterialCommand*>(kept->children[4].get());
                        ASSERT_NE(last, nullptr);
                        // The materials go as 7, 6, 5. Working from the top means that no deletion
                        // shifts an index still to be deleted or still in use.
                        EXPECT_EQ(last->index, 5);
                    }});
}

TEST(WexPurgeUnusedCommand, StopsAtTheFirstUsedMaterialAndFindsNothingTheSecondTime) {
    run_model_case({"last material used by a back face",
                    [](Model& m) {
                        eight_materials(m);
                        const std::uint32_t f = add_flat_triangle(m.mesh(), 0, 1, 0, 0);
                        // The front material is 0, but the back side counts as a use as well.
                        // Since 7 is the last index, the purge stops at once and leaves the unused
                        // materials below it.
                        m.mesh().faces().write(f).extras.back_material = 7;
                    },
                    [](Model& m) {
                        return std::make_unique<WexPurgeUnusedCommand>(&m.document, &m.mesh(),
                                                                       &m.library);
                    },
                    nullptr});
    run_model_case({"last material used by a node",
                    [](Model& m) {
                        eight_materials(m);
                        // A material set on a node counts as a use just as one on a face does,
                        // even though this group has no faces.
                        m.document.create_group(m.document.root(), "g")->material = 7;
                    },
                    [](Model& m) {
                        return std::make_unique<WexPurgeUnusedCommand>(&m.document, &m.mesh(),
                                                                       &m.library);
                    },
                    nullptr});
    Model m;
    eight_materials(m);
    // With material 3 in use, 7, 6, 5 and 4 are removed and the four from 0 to 3 remain.
    add_flat_triangle(m.mesh(), 0, 1, 0, 3);
    CommandHistory history;
    history.execute(std::make_unique<WexPurgeUnusedCommand>(&m.document, &m.mesh(), &m.library));
    EXPECT_EQ(m.library.size(), 4u);
    EXPECT_EQ(history.size(), 1u);
    // Material 3 is now the last entry and in use, so nothing is left to remove. An execute that
    // changes nothing must not add an entry to the history.
    history.execute(std::make_unique<WexPurgeUnusedCommand>(&m.document, &m.mesh(), &m.library));
    EXPECT_EQ(history.size(), 1u);  // the second purge is a no-op
    EXPECT_EQ(m.library.size(), 4u);
}

// ---------------------------------------------------------------- explode

Mat4 moved(float x, float y, float z) {
    Mat4 m;
    // Elements 12 to 14 hold the translation. The others keep their default values, so the matrix
    // only shifts by (x, y, z).
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

TEST(WexExplodeCommand, PromotesChildrenOfNestedGroupsAndResetsTheInnermost) {
    using testing::DocumentCommandCase;
    WexExplodeCommand* kept = nullptr;
    SceneNode* a = nullptr;
    SceneNode* b = nullptr;
    SceneNode* c = nullptr;
    DocumentCommandCase two_levels{
        "A holds B and C; C holds only an instance",
        [&](Document& d) {
            a = d.create_group(d.root(), "A");
            a->transform = moved(10, 0, 0);
            a->material = 3;
            a->tag = d.ensure_tag("T");
            // A's own triangle has no child group to go to. When A is exploded it moves into the
            // model mesh, which is why the check finds one living face there.
            add_flat_triangle(a->mesh, 0, 1);
            b = d.create_group(a, "B");
            b->transform = moved(0, 5, 0);
            add_flat_triangle(b->mesh, 0, 1);
            c = d.create_group(a, "C");
            c->material = 1;  // keeps its own
            add_flat_triangle(c->mesh, 2, 3);
            // An instance is not a group, so C counts as innermost and is not exploded in spite of
            // having a child.
            SceneNode* inst = d.create_group(c, "I");
            inst->kind = SceneNode::ComponentInstance;
        },
        [&](Document& d) {
            // The null pointer and the root must be skipped without harm, which leaves A as the
            // only group to work on.
            auto command = std::make_unique<WexExplodeCommand>(
                &d, &d.model_mesh(), std::vector<SceneNode*>{nullptr, d.root(), a});
            kept = command.get();
            EXPECT_EQ(command->label(), "WEX Explode");
            return command;
        },
        [&](Document& d) {
            EXPECT_EQ(kept->groups_exploded, 1u);
            // A is gone, and B and C now hang from the root in their former order. The pointers
            // saved in the setup still match, so the nodes were moved and not copied.
            EXPECT_EQ(kept->innermost_groups, (std::vector<SceneNode*>{b, c}));
            ASSERT_EQ(d.root()->children.size(), 2u);
            EXPECT_EQ(d.root()->children[0].get(), b);
            EXPECT_EQ(d.root()->children[1].get(), c);
            // B had no material of its own and takes A's 3, while C keeps its 1. B also takes over
            // A's tag, which has index 1.
            EXPECT_EQ(b->material, 3);
            EXPECT_EQ(c->material, 1);
            EXPECT_EQ(b->tag, 1);
            EXPECT_EQ(d.model_mesh().count_alive_faces(), 1u);  // A's own triangle
            // World placement kept: B's first corner sits at (10, 5, 0).
            Mat4 world;
            // Compared in world space, because B's parent has changed and its local transform
            // alone would not prove the placement. A's shift of 10 in x and B's shift of 5 in y
            // must both still apply.
            ASSERT_TRUE(d.node_world_transform(b, world));
            const Vec3 corner = world.transform_point(b->mesh.vertices()[0].position());
            EXPECT_NEAR(corner.x, 10.0f, 1e-5f);
            EXPECT_NEAR(corner.y, 5.0f, 1e-5f);
        },
        // The exploded geometry stays in the model mesh as dead slots.
        testing::UndoCompare::KeepSlots};
    testing::run_document_case(two_levels);
}

TEST(WexExplodeCommand, ThreeLevelsFlattenTheOuterTwoAndLoneGroupsOnlyReset) {
    using testing::DocumentCommandCase;
    WexExplodeCommand* kept = nullptr;
    SceneNode* inner = nullptr;
    testing::run_document_case(
        {"A holds B holds C",
         [&](Document& d) {
             SceneNode* a = d.create_group(d.root(), "A");
             // Each level shifts along a different axis, so a transform that is dropped or applied
             // twice shows up in its own coordinate of the final (1, 2, 3).
             a->transform = moved(1, 0, 0);
             SceneNode* b = d.create_group(a, "B");
             b->transform = moved(0, 2, 0);
             inner = d.create_group(b, "C");
             inner->transform = moved(0, 0, 3);
             add_flat_triangle(inner->mesh, 0, 1);
         },
         [&](Document& d) {
             // Only the outermost group is passed in. B has to be found by working down from A.
             auto command = std::make_unique<WexExplodeCommand>(
                 &d, &d.model_mesh(), std::vector<SceneNode*>{d.root()->children[0].get()});
             kept = command.get();
             return command;
         },
         [&](Document& d) {
             // A and B each hold a group and are exploded, which makes 2. C holds none, so it ends
             // up directly under the root as the one innermost group.
             EXPECT_EQ(kept->groups_exploded, 2u);
             EXPECT_EQ(kept->innermost_groups, std::vector<SceneNode*>{inner});
             ASSERT_EQ(d.root()->children.size(), 1u);
             EXPECT_EQ(d.root()->children[0].get(), inner);
             Mat4 world;
             ASSERT_TRUE(d.node_world_transform(inner, world));
             const Vec3 p = world.transform_point(inner->mesh.vertices()[0].position());
             EXPECT_NEAR(p.x, 1.0f, 1e-5f);
             EXPECT_NEAR(p.y, 2.0f, 1e-5f);
             EXPECT_NEAR(p.z, 3.0f, 1e-5f);
         },
         testing::UndoCompare::KeepSlots});
    // An instance explodes nothing; a group without groups is only listed for the reset.
    Document d;
    SceneNode* inst = d.create_group(d.root(), "I");
    inst->kind = SceneNode::ComponentInstance;
    SceneNode* lone = d.create_group(d.root(), "G");
    add_flat_triangle(lone->mesh, 5, 6);
    // Both nodes stay under the root: the instance is passed over, and G has no child group to
    // promote. That is why groups_exploded is 0 while innermost_groups still lists G.
    WexExplodeCommand command(&d, &d.model_mesh(), {inst, lone});
    command.redo();
    EXPECT_EQ(command.groups_exploded, 0u);
    EXPECT_EQ(command.innermost_groups, std::vector<SceneNode*>{lone});
    EXPECT_EQ(d.root()->children.size(), 2u);
}

}  // namespace
}  // namespace zelkor
