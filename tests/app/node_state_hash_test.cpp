// The node-state hash and the view fingerprint built on it: what changes them and what
// does not.
#include <gtest/gtest.h>

#include <functional>

#include "app/view/scene_fingerprint.h"
#include "core/document/document.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

TEST(NodeStateHash, ChangesOnlyWithWhatTheFrameShows) {
    struct Case {
        const char* name;
        std::function<void(Document&, SceneNode&)> change;
        // False is a firm expectation too: after such a change the fingerprint must come out
        // equal, as for a material of 3.
        bool changes;
    };
    const Case cases[] = {
        {"moved", [](Document&, SceneNode& n) { n.transform.m[12] += 1.0f; }, true},
        {"scaled", [](Document&, SceneNode& n) { n.transform.m[0] = 2.0f; }, true},
        {"hidden", [](Document&, SceneNode& n) { n.visible = false; }, true},
        {"tagged", [](Document&, SceneNode& n) { n.tag = 0; }, true},
        {"material", [](Document&, SceneNode& n) { n.material = 3; }, false},
        {"a vertex moved",
         [](Document&, SceneNode& n) {
             // Vertex 0 moves but no face comes or goes, and the fingerprint stays equal, so it
             // cannot serve alone to notice geometry edits.
             n.mesh.apply_vertex_moves({VertexMove{0, {5, 5, 5}}});
         },
         false},
        {"a face added",
         [](Document&, SceneNode& n) {
             zelkor::test::add_box(n.mesh, {3, 3, 3}, {4, 4, 4});
         },
         true},
        {"a tag hidden", [](Document& d, SceneNode&) { d.tags[0].visible = false; }, true},
    };
    for (const Case& c : cases) {
        // The changes are never undone, so each case needs its own document. The tag pushed next
        // guarantees that d.tags[0] exists for the case that hides it.
        Document d;
        d.tags.push_back(Tag{"Walls", true});
        SceneNode* group = d.create_group(d.root(), "Box");
        zelkor::test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
        d.create_group(group, "Inner");
        const std::uint64_t before = view_fingerprint(d);
        // A hash that varied from call to call would let every case expecting a change pass for
        // the wrong reason.
        EXPECT_EQ(view_fingerprint(d), before) << c.name;
        c.change(d, *group);
        EXPECT_EQ(view_fingerprint(d) != before, c.changes) << c.name;
    }
}

TEST(NodeStateHash, FoldsDepthFirstInChildOrder) {
    // Both trees hold the offsets 1 and 2, in opposite child order. A fold that ignored order,
    // such as a sum, would give 3 for both and fail here.
    Document a, b;
    SceneNode* a1 = a.create_group(a.root(), "One");
    SceneNode* a2 = a.create_group(a.root(), "Two");
    a1->transform.m[12] = 1.0f;
    a2->transform.m[12] = 2.0f;
    SceneNode* b1 = b.create_group(b.root(), "One");
    SceneNode* b2 = b.create_group(b.root(), "Two");
    b1->transform.m[12] = 2.0f;
    b2->transform.m[12] = 1.0f;
    EXPECT_NE(view_fingerprint(a), view_fingerprint(b));
    // The same hash from any starting value when folded twice from equal trees.
    std::uint64_t h1 = 7, h2 = 7;
    // The hash is folded into the variable passed in, so h1 and h2 must start equal to be
    // comparable.
    hash_node_state(*a.root(), h1);
    hash_node_state(*a.root(), h2);
    EXPECT_EQ(h1, h2);
    // A deep chain is walked without recursion.
    Document deep;
    SceneNode* n = deep.root();
    // Each new group becomes the parent of the next, giving one branch 100000 levels deep.
    for (int i = 0; i < 100000; ++i) n = deep.create_group(n, "");
    std::uint64_t h = 0;
    hash_node_state(*deep.root(), h);
    EXPECT_NE(h, 0u);
}

}  // namespace
}  // namespace zelkor
