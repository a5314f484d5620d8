/*
 * Runs commands that change a node's or definition's properties and checks the result, the undo
 * and the refusals. Two tests are tables: each row pairs a factory for a command with a check, and
 * a shared runner builds a fresh document for the row and hands everything to the command harness.
 * The remaining tests drive commands by hand, either through redo and undo directly or through a
 * CommandHistory, because they look at states between steps or at commands that must do nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/node_properties.h"
#include "core/commands/tree_edits.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::DocumentCommandCase;
using testing::run_document_case;
using testing_fixtures::add_cube_group;

// A document with one cube group "N" (locked false, material -1, one attribute pair list),
// one tag and one definition; `node` names the group.
struct PropertyCase {
    std::string name;
    std::function<std::unique_ptr<Command>(Document&, SceneNode*)> make;
    std::function<void(Document&, SceneNode*)> check;  // empty: must be a no-op
};

void run_property_case(const PropertyCase& c) {
    // Written by the setup lambda and read by the later ones through reference captures, so setup
    // has to run before make or check. The variable lives until the harness call returns, which
    // keeps those captures valid.
    SceneNode* node = nullptr;
    run_document_case({c.name,
                       [&](Document& d) {
                           // Gives the document a tag at index 0, which the "tag" row assigns;
                           // without it that index would be out of range.
                           d.tags.push_back({"Walls", true});
                           ComponentDefinition def;
                           def.id = "door";
                           def.name = "Door";
                           d.add_definition(std::move(def));
                           node = add_cube_group(d, d.root(), "N");
                           // A translation other than zero lets the rows tell results apart: a
                           // nudge by 1 along x must give 2 in m[12], and baking has an offset to
                           // move into the mesh.
                           node->transform = Mat4::translation({1, 2, 3});
                           // The key "a" appears twice on purpose, so that removing the first pair
                           // differs from removing every pair with that key.
                           node->attributes = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
                       },
                       [&](Document& d) { return c.make(d, node); },
                       c.check ? [&](Document& d) { c.check(d, node); }
                               : std::function<void(Document&)>()});
}

TEST(NodePropertyCommands, ChangeOneValueAndUndoRestoresIt) {
    const PropertyCase cases[] = {
        {"lock", [](Document& d, SceneNode* n) { return std::make_unique<SetNodeLockedCommand>(&d, n, true); },
         [](Document&, SceneNode* n) { EXPECT_TRUE(n->locked); }},
        {"paint", [](Document&, SceneNode* n) { return std::make_unique<SetNodeMaterialCommand>(n, 5); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->material, 5); }},
        {"one shadow flag",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeShadowsCommand>(n, true, false); },
         [](Document&, SceneNode* n) {
             // The command takes both flags at once; setting true and false shows that each
             // argument reaches its own field.
             EXPECT_TRUE(n->cast_shadows);
             EXPECT_FALSE(n->receive_shadows);
         }},
        {"remove the first pair of a key",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "a", ""); },
         [](Document&, SceneNode* n) {
             // Removing "a" takes out the pair with value "1" and keeps the later "a" and the
             // order: {a1, b2, a3} becomes {b2, a3}.
             EXPECT_EQ(n->attributes, (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "3"}}));
         }},
        {"replace a value",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "b", "9"); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->attributes[1].second, "9"); }},
        {"append a pair",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "c", "4"); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->attributes.back().first, "c"); }},
        {"tag", [](Document& d, SceneNode* n) { return std::make_unique<SetNodeTagCommand>(&d, n, 0); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->tag, 0); }},
        {"transform",
         [](Document& d, SceneNode* n) {
             return std::make_unique<SetNodeTransformCommand>(&d, n, Mat4::rotation_z(0.7f));
         },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->transform, Mat4::rotation_z(0.7f)); }},
        {"rename", [](Document& d, SceneNode* n) { return std::make_unique<RenameNodeCommand>(&d, n, "M"); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->name, "M"); }},
        {"rename definition",
         [](Document& d, SceneNode*) { return std::make_unique<RenameDefinitionCommand>(&d, 0, "Gate"); },
         [](Document& d, SceneNode*) {
             EXPECT_EQ(d.definitions[0].name, "Gate");
             // Renaming touches the display name and must leave the id as it was.
             EXPECT_EQ(d.definitions[0].id, "door");
         }},
        {"category",
         [](Document& d, SceneNode*) { return std::make_unique<SetDefinitionCategoryCommand>(&d, 0, "Openings"); },
         [](Document& d, SceneNode*) { EXPECT_EQ(d.definitions[0].category, "Openings"); }},
        {"nudge",
         [](Document& d, SceneNode* n) { return std::make_unique<NodeTransformCommand>(&d, n, 0, Vec3{1, 0, 0}, 0.0f); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->transform.m[12], 2.0f); }},
        {"set translation",
         [](Document& d, SceneNode* n) { return std::make_unique<NodeTransformCommand>(&d, n, 1, Vec3{7, 8, 9}, 0.0f); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->transform.m[13], 8.0f); }},
        {"scale",
         [](Document& d, SceneNode* n) { return std::make_unique<NodeTransformCommand>(&d, n, 2, Vec3{}, 3.0f); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->transform.m[0], 3.0f); }},
        {"set scale",
         [](Document& d, SceneNode* n) { return std::make_unique<NodeTransformCommand>(&d, n, 3, Vec3{}, 0.5f); },
         [](Document&, SceneNode* n) { EXPECT_EQ(n->transform.m[5], 0.5f); }},
        {"rotate",
         [](Document& d, SceneNode* n) {
             return std::make_unique<NodeTransformCommand>(&d, n, 4, Vec3{0, 0, 0.3f}, 0.0f);
         },
         [](Document&, SceneNode* n) { EXPECT_NE(n->transform.m[1], 0.0f); }},
        {"bake",
         [](Document& d, SceneNode* n) { return std::make_unique<BakeNodeTransformCommand>(&d, n); },
         [](Document&, SceneNode* n) {
             // Baking moves the transform into the geometry: the node ends at identity, and the
             // translation of 1 along x shows up in the first vertex instead.
             EXPECT_EQ(n->transform, Mat4{});
             EXPECT_EQ(n->mesh.vertices()[0].x, 1.0f);
         }},
    };
    for (const PropertyCase& c : cases) run_property_case(c);
}

TEST(NodePropertyCommands, ValuesAlreadyInPlaceAreNoOps) {
    // Each row asks for the state the setup already made, or for an edit with nothing to act on.
    // The check is left empty, which tells the runner to expect no change.
    const PropertyCase cases[] = {
        {"unlock an unlocked node",
         [](Document& d, SceneNode* n) { return std::make_unique<SetNodeLockedCommand>(&d, n, false); }, {}},
        {"paint the same material",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeMaterialCommand>(n, -1); }, {}},
        {"same shadow flags",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeShadowsCommand>(n, true, true); }, {}},
        {"remove an absent key",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "z", ""); }, {}},
        {"the value it has",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "b", "2"); }, {}},
        {"an empty key",
         [](Document&, SceneNode* n) { return std::make_unique<SetNodeAttributeCommand>(n, "", "x"); }, {}},
    };
    for (const PropertyCase& c : cases) run_property_case(c);
}

TEST(NodePropertyCommands, RefusedDocumentOperationsChangeNothing) {
    // This document has no tags and no definitions, so index 0 is already past the end of both
    // lists.
    Document d;
    SceneNode* n = add_cube_group(d, d.root(), "N");
    const Mat4 root_before = d.root()->transform;
    std::vector<std::unique_ptr<Command>> refused;
    refused.push_back(std::make_unique<BakeNodeTransformCommand>(&d, d.root()));
    refused.push_back(std::make_unique<RenameDefinitionCommand>(&d, 0, "X"));  // index == count
    refused.push_back(std::make_unique<SetDefinitionCategoryCommand>(&d, -1, "X"));
    refused.push_back(std::make_unique<SetNodeTagCommand>(&d, n, 4));  // no such tag
    refused.push_back(std::make_unique<RenameNodeCommand>(&d, d.root(), "R"));
    // Operation 2 scales, and a negative factor is refused rather than turned into a mirror.
    refused.push_back(std::make_unique<NodeTransformCommand>(&d, n, 2, Vec3{}, -1.0f));
    // Operation 9 lies outside the 0 to 5 used by the other tests; the vector and factor are
    // plausible, so the refusal must come from the operation number.
    refused.push_back(std::make_unique<NodeTransformCommand>(&d, n, 9, Vec3{1, 1, 1}, 1.0f));
    // Undo is called even though redo refused, since an undo that restored unset saved values
    // would damage the document too.
    for (auto& c : refused) {
        c->redo();
        c->undo();
    }
    EXPECT_EQ(d.root()->transform, root_before);
    EXPECT_EQ(n->name, "N");
    EXPECT_EQ(n->tag, -1);
    EXPECT_EQ(n->transform, Mat4{});
    // Labels are read from commands that never ran, so they depend on the constructor arguments
    // alone: an unknown operation falls back to a general name, and tag -1 or locked false select
    // the opposite wording.
    EXPECT_EQ(NodeTransformCommand(&d, n, 9, {}, 0).label(), "Transform");
    EXPECT_EQ(SetNodeTagCommand(&d, n, -1).label(), "Untag");
    EXPECT_EQ(SetNodeLockedCommand(&d, n, false).label(), "Unlock");
}

TEST(NodeTransformCommand, MirrorUndoMirrorsAgainAndEndsMirroredAfterThreeMirrors) {
    Document d;
    SceneNode* n = add_cube_group(d, d.root(), "N");
    n->transform = Mat4::translation({1, 2, 3});
    CommandHistory history;
    history.execute(std::make_unique<NodeTransformCommand>(&d, n, 5, Vec3{1, 0, 0}, 0.0f));
    // A mirror along one axis flips the sign of the determinant, here from 1 to -1, so the sign
    // tells whether the node is mirrored at each step.
    EXPECT_LT(n->transform.det3(), 0.0f);
    history.undo();
    EXPECT_GT(n->transform.det3(), 0.0f);
    history.redo();
    EXPECT_LT(n->transform.det3(), 0.0f);
    EXPECT_EQ(n->transform.m[0], -1.0f);
    // The x translation stays 1 rather than becoming -1: the mirror acts about the node's own
    // origin, not the parent's.
    EXPECT_EQ(n->transform.m[12], 1.0f);
}

TEST(NodePropertyCommands, ANodeDeletedAndRestoredIsTheSameObjectForEarlierCommands) {
    Document d;
    SceneNode* n = add_cube_group(d, d.root(), "N");
    CommandHistory history;
    history.execute(std::make_unique<SetNodeTransformCommand>(&d, n, Mat4::translation({4, 0, 0})));
    history.execute(std::make_unique<DeleteNodeCommand>(&d, n));
    // The first undo brings the deleted node back, the second undoes the transform through the
    // pointer that command took earlier. Deletion must therefore keep the same object; a copy
    // would leave the older command pointing at the wrong node.
    history.undo();
    history.undo();
    EXPECT_EQ(d.root()->children[0].get(), n);
    EXPECT_EQ(n->transform, Mat4{});
    // A set that fails because the node left the tree clears the flag for its undo.
    SetNodeTransformCommand set(&d, n, Mat4::translation({1, 0, 0}));
    set.redo();
    EXPECT_TRUE(set.executed);
    // Holds the node after it is detached, so that `n` still points to a live object when redo
    // runs again.
    SceneNodePtr held;
    d.root()->detach_child(n, held);
    set.redo();
    // The flag has to follow the latest redo; left true from the first one, it would report a
    // change that did not happen.
    EXPECT_FALSE(set.executed);
}

}  // namespace
}  // namespace zelkor
