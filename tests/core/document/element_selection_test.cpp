// Element selections (normalising and the three combining operations, in unsigned order)
// and the node list (unique add, toggle, removal, pruning of nodes no longer in the tree).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/document.h"
#include "core/document/element_selection.h"
#include "core/document/node_search.h"

namespace zelkor {
namespace {

using Ids = std::vector<std::uint32_t>;
using Ids64 = std::vector<std::uint64_t>;

// normalize() leaves each list ascending and without repeats, the form that the sorted-id
// functions tested further down work on. The lists are handled separately, and an empty one stays
// empty.
TEST(ElementSelection, NormalizeSortsAndDropsRepeatsInEveryList) {
    ElementSelection s;
    s.faces = {7, 3, 7, 1};
    // Read as signed numbers, the two large ids would be negative and sort before 5.
    s.edges = {0x80000000u, 5, 0xFFFFFFFFu, 5};
    s.vertices = {};
    // 2^40 does not fit in 32 bits; cut down to them it would become 0 and sort before 2.
    s.curves = {1ull << 40, 2, 2};
    s.normalize();
    EXPECT_EQ(s.faces, (Ids{1, 3, 7}));
    EXPECT_EQ(s.edges, (Ids{5, 0x80000000u, 0xFFFFFFFFu}));  // ids at and above 2^31 sort last
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.curves, (Ids64{2, 1ull << 40}));
    // from_faces() normalises what it is given, so a caller may pass ids in any order and with
    // repeats.
    EXPECT_EQ(ElementSelection::from_faces({4, 4, 2}).faces, (Ids{2, 4}));
    EXPECT_TRUE(ElementSelection::from_faces({4}).edges.empty());
}

// Both operands start unsorted, and this one holds face 2 twice. Normalised, the faces are 1 2 3
// and 2 4: add gives 1 2 3 4, subtract gives 1 3, and toggle drops the shared 2 and gives 1 3 4.
// The doubled 2 counts once, or toggling could leave one behind.
TEST(ElementSelection, CombiningListByList) {
    struct Case {
        const char* op;
        Ids faces;
        Ids edges;
        Ids64 curves;
    };
    // This: faces 3 1 2 2, edges 9, curves 5. Other: faces 4 2, edges 2^31 9, curves 6 5.
    const Case cases[] = {
        {"add", {1, 2, 3, 4}, {9, 0x80000000u}, {5, 6}},
        {"subtract", {1, 3}, {}, {}},
        {"toggle", {1, 3, 4}, {0x80000000u}, {6}},
    };
    for (const Case& c : cases) {
        ElementSelection self;
        self.faces = {3, 1, 2, 2};
        self.edges = {9};
        self.curves = {5};
        ElementSelection other;
        other.faces = {4, 2};
        other.edges = {0x80000000u, 9};
        other.curves = {6, 5};
        // Kept to show that the operation sorts no list of its argument in place: the faces must
        // still read 4 2 afterwards.
        const ElementSelection other_before = other;
        const std::string op = c.op;
        if (op == "add") self.add(other);
        if (op == "subtract") self.subtract(other);
        if (op == "toggle") self.toggle(other);
        EXPECT_EQ(self.faces, c.faces) << op;
        EXPECT_EQ(self.edges, c.edges) << op;
        EXPECT_TRUE(self.vertices.empty()) << op;
        EXPECT_EQ(self.curves, c.curves) << op;
        EXPECT_EQ(other.faces, other_before.faces) << op;  // the other is left as it was
        EXPECT_EQ(other.edges, other_before.edges) << op;
    }
}

// An empty argument changes no membership, but returning early for it would leave this selection
// unsorted. Callers can rely on a normalised result from all three operations.
TEST(ElementSelection, AnEmptyOtherStillNormalises) {
    for (int op = 0; op < 3; ++op) {
        ElementSelection self;
        self.faces = {7, 3, 7, 1};
        self.vertices = {2, 2};
        const ElementSelection empty;
        if (op == 0) self.add(empty);
        if (op == 1) self.subtract(empty);
        if (op == 2) self.toggle(empty);
        EXPECT_EQ(self.faces, (Ids{1, 3, 7})) << op;
        EXPECT_EQ(self.vertices, Ids{2}) << op;
    }
}

// These functions expect both lists ascending and free of repeats, and keep the first one so. The
// same list runs through the steps, so each expected value is the input of the next.
TEST(ElementSelection, SortedIdOperationsOnBothWidths) {
    Ids a{1, 5, 0xFFFFFFFFu};
    // 5 is in both lists and must come out once.
    merge_sorted_ids(a, Ids{0, 5, 6});
    EXPECT_EQ(a, (Ids{0, 1, 5, 6, 0xFFFFFFFFu}));
    // 7 is not in the list, and subtracting it has no effect.
    subtract_sorted_ids(a, Ids{1, 6, 7});
    EXPECT_EQ(a, (Ids{0, 5, 0xFFFFFFFFu}));
    // 5 is present and leaves; 8 is absent and goes in at its sorted place, before the largest id.
    toggle_sorted_ids(a, Ids{5, 8});
    EXPECT_EQ(a, (Ids{0, 8, 0xFFFFFFFFu}));
    subtract_sorted_ids(a, Ids{});
    EXPECT_EQ(a, (Ids{0, 8, 0xFFFFFFFFu}));

    // 2^63 would be negative as a signed number, and 2^33 would be 0 in 32 bits, so either mistake
    // would upset the order.
    Ids64 b{3, 1ull << 63};
    merge_sorted_ids(b, Ids64{2, 1ull << 33});
    EXPECT_EQ(b, (Ids64{2, 3, 1ull << 33, 1ull << 63}));
    toggle_sorted_ids(b, Ids64{3, 4});
    EXPECT_EQ(b, (Ids64{2, 4, 1ull << 33, 1ull << 63}));
    subtract_sorted_ids(b, Ids64{1ull << 63});
    EXPECT_EQ(b, (Ids64{2, 4, 1ull << 33}));
    Ids64 empty;
    toggle_sorted_ids(empty, Ids64{9});
    EXPECT_EQ(empty, Ids64{9});
}

// The list holds plain pointers and does not own the nodes, which live on the stack here. A null
// is ignored by both add and toggle, and adding a node already listed keeps its first place.
TEST(NodeList, AddToggleAndRemoveKeepOrder) {
    SceneNode a, b, c;
    NodeList list;
    add_node_unique(list, &a);
    add_node_unique(list, nullptr);
    add_node_unique(list, &b);
    add_node_unique(list, &a);
    EXPECT_EQ(list, (NodeList{&a, &b}));
    EXPECT_TRUE(node_list_contains(list, &b));
    EXPECT_FALSE(node_list_contains(list, &c));

    toggle_node(list, nullptr);
    toggle_node(list, &c);
    EXPECT_EQ(list, (NodeList{&a, &b, &c}));
    list.push_back(&a);  // listed twice by a caller that bypassed the operations
    toggle_node(list, &a);
    EXPECT_EQ(list, (NodeList{&b, &c}));  // every entry of it goes

    list = {&a, &b, &a, &c};
    // Both entries of the node go, at positions 0 and 2, and the rest close up in their old order.
    remove_node(list, &a);
    EXPECT_EQ(list, (NodeList{&b, &c}));
}

// Pruning drops null entries and nodes that are no longer in the document, and returns how many
// entries it dropped. It does not remove repeats: the extra entries of one node all stay.
TEST(NodeList, PruningKeepsTheRootAndTheOrder) {
    // Short lists and long ones (more than a handful of entries) take different roads.
    for (int extra : {0, 12}) {
        Document doc;
        SceneNode* root = doc.root();
        SceneNode* keep = doc.create_group(root, "keep");
        SceneNode* inner = doc.create_group(keep, "inner");
        SceneNode* gone = doc.create_group(root, "gone");
        // Take the node out of the tree without destroying it, as an undone creation does.
        std::unique_ptr<SceneNode> detached;
        for (auto it = root->children.begin(); it != root->children.end(); ++it)
            if (it->get() == gone) {
                // take() hands over ownership, so the node stays alive and its pointer in the list
                // can still be compared. The loop ends at once because the iterator's element has
                // left the container.
                detached = root->children.take(it);
                break;
            }
        ASSERT_FALSE(doc.contains_node(gone));

        NodeList list{inner, nullptr, gone, root, keep};
        // Twelve more entries make 17 in all, which sends the list down the path for long ones.
        for (int i = 0; i < extra; ++i) list.push_back(keep);
        EXPECT_EQ(prune_missing_nodes(doc, list), 2u) << extra;
        NodeList expected{inner, root, keep};
        for (int i = 0; i < extra; ++i) expected.push_back(keep);
        EXPECT_EQ(list, expected) << extra;
        // A second pass finds nothing left to drop.
        EXPECT_EQ(prune_missing_nodes(doc, list), 0u) << extra;
    }
}

}  // namespace
}  // namespace zelkor
