// Node selection by name (modes, ASCII folding, pre-order), node deletion and
// the plane mirror, on small trees and on a chain deep enough to overflow a
// recursive walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/document/node_search.h"
#include "core/document/purge_report.h"

namespace zelkor {
namespace {

// Keeps the order of the nodes, so comparing the result with a list checks the search order as
// well as the matches.
std::vector<std::string> names_of(const std::vector<SceneNode*>& nodes) {
    std::vector<std::string> out;
    for (const SceneNode* n : nodes) out.push_back(n->name);
    return out;
}

TEST(NodeSearch, ModesAndFolding) {
    struct Case {
        std::string text;
        std::uint8_t mode;
        bool case_sensitive;
        std::string name;
        bool match;
    };
    // Empty text matches every name in the contains, prefix and suffix modes, but only an empty
    // name in the exact mode. Mode 7 matches nothing even though text and name are equal. In the
    // last row the text is longer than the name, where an unsigned length difference would wrap.
    // The byte escapes are split from the letter a because it is a hex digit and would be read as
    // part of the escape.
    const Case cases[] = {
        {"Wall", kNodeMatchContains, true, "Wall", true},
        {"Wall", kNodeMatchContains, true, "Wall 2", true},
        {"Wall", kNodeMatchContains, true, "OuterWall", true},
        {"Wall", kNodeMatchPrefix, true, "Wall 2", true},
        {"Wall", kNodeMatchPrefix, true, "OuterWall", false},
        {"Wall", kNodeMatchSuffix, true, "OuterWall", true},
        {"Wall", kNodeMatchSuffix, true, "Wall 2", false},
        {"Wall", kNodeMatchExact, true, "Wall", true},
        {"Wall", kNodeMatchExact, true, "Wall 2", false},
        {"Wall", kNodeMatchExact, true, "wall", false},
        {"tuong", kNodeMatchContains, false, "Tuong", true},
        {"tuong", kNodeMatchContains, false, "TUONG", true},
        // A capital outside ASCII is not folded: "Đ" against "đ".
        {"\xC4\x91" "a", kNodeMatchExact, false, "\xC4\x90" "a", false},
        {"\xC4\x91" "a", kNodeMatchExact, false, "\xC4\x91" "A", true},
        {"", kNodeMatchContains, true, "x", true},
        {"", kNodeMatchPrefix, true, "x", true},
        {"", kNodeMatchSuffix, true, "x", true},
        {"", kNodeMatchExact, true, "x", false},
        {"", kNodeMatchExact, true, "", true},
        {"x", 7, true, "x", false},
        {"Wall 2", kNodeMatchSuffix, true, "2", false},
    };
    for (const Case& c : cases) {
        SceneNode node;
        node.name = c.name;
        const NodeQuery query{c.text, c.mode, c.case_sensitive};
        // The mode is printed as an int because a uint8_t would stream as a character.
        EXPECT_EQ(node_name_matches(node, query), c.match)
            << c.text << " " << int(c.mode) << " " << c.name;
    }
}

TEST(NodeSearch, PreOrderWithoutTheRoot) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "A");
    doc.create_group(a, "A1");
    doc.create_group(doc.create_group(a, "A2"), "A2x");
    doc.create_group(doc.root(), "B");
    doc.root()->name = "Model";
    // A default query matches every node below the root. A2x comes before B because a node's whole
    // subtree is listed before its next sibling.
    EXPECT_EQ(names_of(find_nodes(doc, NodeQuery{})),
              (std::vector<std::string>{"A", "A1", "A2", "A2x", "B"}));
    EXPECT_EQ(names_of(find_nodes(doc, NodeQuery{"A2", kNodeMatchPrefix, true})),
              (std::vector<std::string>{"A2", "A2x"}));
    EXPECT_TRUE(find_nodes(doc, NodeQuery{"Model", kNodeMatchExact, true}).empty());
    // Exact with empty text is not the match-all of the default query: it asks for nodes without a
    // name, and every group here has one.
    EXPECT_TRUE(find_nodes(doc, NodeQuery{"", kNodeMatchExact, true}).empty());
}

TEST(NodeSearch, DeleteNodeRemovesTheSubtreeOnly) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "A");
    SceneNode* a1 = doc.create_group(a, "A1");
    doc.create_group(a1, "A1x");
    doc.create_group(a, "A2");
    doc.create_group(doc.root(), "B");
    // The refused calls come before the real deletion, so the final list also shows that they
    // removed nothing.
    EXPECT_FALSE(delete_node(doc, doc.root()));
    SceneNode stray;
    EXPECT_FALSE(delete_node(doc, &stray));
    EXPECT_FALSE(delete_node(doc, nullptr));
    // A1x goes with its parent, while the sibling A2 stays. The pointer a1 must not be used after
    // this.
    EXPECT_TRUE(delete_node(doc, a1));
    EXPECT_EQ(names_of(find_nodes(doc, NodeQuery{})), (std::vector<std::string>{"A", "A2", "B"}));
}

TEST(NodeSearch, MirrorAboutPlane) {
    Document doc;
    SceneNode* parent = doc.create_group(doc.root(), "P");
    SceneNode* node = doc.create_group(parent, "N");
    node->transform = Mat4::translation({1, 2, 3});
    const Mat4 before = node->transform;
    // Refused normals: squared length 0.5 exactly, below it, NaN; and the root.
    EXPECT_FALSE(mirror_node_about_plane(doc, node, {0, 0, 0}, {0.5f, 0.5f, 0}));
    EXPECT_FALSE(mirror_node_about_plane(doc, node, {0, 0, 0}, {0.1f, 0, 0}));
    // Every ordered comparison with NaN is false, so a test that only refuses lengths at or below
    // the limit would let this normal through.
    EXPECT_FALSE(mirror_node_about_plane(doc, node, {0, 0, 0}, {std::nanf(""), 0, 0}));
    EXPECT_FALSE(mirror_node_about_plane(doc, doc.root(), {0, 0, 0}, {0, 0, 1}));
    SceneNode stray;
    EXPECT_FALSE(mirror_node_about_plane(doc, &stray, {0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(node->transform, before);

    // The horizontal plane z = 1 in the parent's space: z = 3 goes to -1.
    ASSERT_TRUE(mirror_node_about_plane(doc, node, {0, 0, 1}, {0, 0, 2}));
    // The normal (0, 0, 2) is not of unit length, so these values also show that its length is
    // divided out: z = 3 lies 2 above the plane and lands at 1 - 2 = -1. Used as it stands, the
    // normal would give 3 - 2 * 4 * 2 = -13. Elements 12 to 14 hold the translation.
    EXPECT_FLOAT_EQ(node->transform.m[12], 1.0f);
    EXPECT_FLOAT_EQ(node->transform.m[13], 2.0f);
    EXPECT_FLOAT_EQ(node->transform.m[14], -1.0f);
    // A reflection reverses handedness, which shows as a negative determinant.
    EXPECT_LT(node->transform.det3(), 0.0f);
    // Mirroring twice about one plane restores the node, here z from -1 back to 3. The comparison
    // has a tolerance because the products may round.
    ASSERT_TRUE(mirror_node_about_plane(doc, node, {0, 0, 1}, {0, 0, 2}));
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(node->transform.m[k], before.m[k], 1e-6f) << k;
}

// A chain of groups 100,000 deep: every walk of the search and the inventory
// is iterative, and the order is the chain's.
TEST(NodeSearch, DeepChainWalksWithoutRecursion) {
    constexpr int kDepth = 100000;
    Document doc;
    SceneNode* at = doc.root();
    for (int i = 0; i < kDepth; ++i) {
        // Built by hand: the document's own create checks membership with a walk.
        at->children.push_back(make_scene_node());
        at = at->children.back().get();
        // The name is the node's depth index, so the first and last results reveal whether the
        // order is the chain's.
        at->name = std::to_string(i);
    }
    // The only face sits at the very bottom. It keeps every node above it from counting as empty,
    // so the walks must reach the end of the chain to answer correctly.
    at->mesh.add_triangle(at->mesh.add_vertex({0, 0, 0}), at->mesh.add_vertex({1, 0, 0}),
                          at->mesh.add_vertex({0, 1, 0}));

    const std::vector<SceneNode*> all = find_nodes(doc, NodeQuery{});
    ASSERT_EQ(all.size(), std::size_t(kDepth));
    EXPECT_EQ(all.front()->name, "0");
    EXPECT_EQ(all.back()->name, std::to_string(kDepth - 1));

    std::vector<const Mesh*> meshes;
    // The walk starts at the root's child and includes it, which gives exactly one mesh for each
    // node of the chain.
    collect_node_meshes(*doc.root()->children.front(), meshes);
    EXPECT_EQ(meshes.size(), std::size_t(kDepth));
    EXPECT_TRUE(subtree_has_faces(*doc.root()->children.front()));
    const PurgeReport r = build_purge_report(doc, MaterialLibrary{});
    EXPECT_EQ(r.meshes_scanned, std::uint64_t(kDepth) + 1);
    EXPECT_EQ(r.empty_nodes, 0u);

    // Without the face at the bottom, the whole chain is one empty subtree.
    at->mesh.clear();
    std::uint64_t empty = 0;
    count_empty_nodes(*doc.root()->children.front(), false, empty);
    EXPECT_EQ(empty, 1u);
    // Node 50,000 leaves together with the 49,999 below it, so indices 0 to 49,999 remain, which
    // is kDepth / 2 nodes. The entries of the earlier result from that index on, and the pointer
    // to the bottom node, are dead afterwards.
    EXPECT_TRUE(delete_node(doc, all[kDepth / 2]));
    EXPECT_EQ(find_nodes(doc, NodeQuery{}).size(), std::size_t(kDepth / 2));
}

}  // namespace
}  // namespace zelkor
