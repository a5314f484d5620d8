// The readers of the window's selection: stale entries filtered, the fall-backs
// (every face of the edited mesh, the face corners) and the one-edge guard.
#include "app/selection/window_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "core/document/context_frame.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// Every test gets its own AppState from this fixture, fills the selection lists by hand and
// compares what the readers return. Ids such as 1000000 stand for entries that no longer match
// anything in the mesh.
class SelectionSets : public ::testing::Test {
  protected:
    SelectionSets() : guard_(state_) {}
    Mesh& root() { return *state_.root_mesh; }
    AppState state_;
    // Declared after state_, so it is built once the state exists and destroyed before it;
    // swapping the two members would break that.
    ScopedAppState guard_;
};

TEST_F(SelectionSets, NodeReadersSkipNullEntriesAndTheOpenGroup) {
    Document& d = state_.document;
    SceneNode* a = d.create_group(d.root(), "A");
    SceneNode* b = d.create_group(d.root(), "B");
    EXPECT_EQ(first_selected_node(state_), nullptr);
    state_.node_selection = {a, nullptr, b, a};
    EXPECT_EQ(first_selected_node(state_), a);
    EXPECT_EQ(selected_nodes(state_), (std::vector<SceneNode*>{a, b, a}));  // duplicates kept
    state_.open_node = a;
    EXPECT_EQ(first_selected_node(state_), nullptr);  // only the first entry is considered
    EXPECT_EQ(selected_nodes(state_), (std::vector<SceneNode*>{b}));
    state_.open_node = nullptr;
    state_.node_selection = {nullptr, b};
    EXPECT_EQ(first_selected_node(state_), nullptr);
}

TEST_F(SelectionSets, CurvesAreFilteredAndEachKeptOnce) {
    const auto open = root().add_curve({{0, 0, 0}, {3, 0, 0}}, false);
    const auto closed = root().add_curve({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true);
    const auto single = root().add_curve({{5, 5, 5}}, false);
    const auto bound = root().add_curve({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}}, true);
    // Otherwise this is a valid closed triangle like the one above, so only the bound flag can
    // drop it.
    root().curves()[bound].bound = 1;
    const auto dead = root().add_curve({{0, 0, 3}, {1, 0, 3}}, false);
    root().curves()[dead].alive = 0;
    // The result follows the first appearance in this list, not the id order: closed comes before
    // open although its id is higher.
    state_.selected_curve_ids = {closed, 1000000, open, closed, single, bound, dead, open};
    EXPECT_EQ(selected_curves(state_), (std::vector<std::uint64_t>{closed, open}));
    // Starts at 99 so that a count added to the old value, or never written, fails the check for
    // 1.
    std::uint64_t straight = 99;
    // The open curve gives 3. The closed one gives 1 + 1 plus the side from its last point back to
    // its first, sqrt(2).
    EXPECT_FLOAT_EQ(selected_curves_length(state_, &straight), 3.0f + 2.0f + std::sqrt(2.0f));
    EXPECT_EQ(straight, 1u);
    // The undo of an added curve takes its index out of range.
    root().curves().pop_back();
    // The dead curve was the last one added, so after the pop its id equals the size of the list,
    // one past the end.
    state_.selected_curve_ids = {dead};
    EXPECT_TRUE(selected_curves(state_).empty());
    EXPECT_EQ(selected_curves_length(state_), 0.0f);
}

TEST_F(SelectionSets, AnArcDropsOutOnceEdgesLieAlongIt) {
    const std::vector<Vec3> pts{{1, 0, 0}, {0.7071f, 0.7071f, 0}, {0, 1, 0}};
    const auto arc = root().add_curve(pts, false);
    root().curves()[arc].arc = 1;
    state_.selected_curve_ids = {arc};
    EXPECT_EQ(selected_curves(state_).size(), 1u);
    const auto a = root().add_vertex(pts[0]);
    const auto b = root().add_vertex(pts[1]);
    const auto c = root().add_vertex({0, 0, 0});
    // The side a-b runs along the first of the arc's two segments. The second has no edge on it,
    // so partial cover is enough to drop the arc.
    ASSERT_TRUE(root().add_triangle(a, b, c));
    EXPECT_TRUE(selected_curves(state_).empty());
}

TEST_F(SelectionSets, VertexIdsFromVerticesEdgesOrFaceCorners) {
    const std::vector<std::uint32_t> faces = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    std::uint32_t e = 0;
    while (!root().edges()[e].alive) ++e;
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(root().edge_endpoints(e, a, b));
    state_.selected_vertices = {7, 7, 900000, 500, 900000};
    // Unlike a stale vertex id, a stale edge id adds nothing to the result, since it has no end
    // points to give.
    state_.selected_edges = {e, 1000000};
    std::vector<std::uint32_t> expected{7, a, b};
    std::sort(expected.begin(), expected.end());
    // The edge may end at vertex 7, so the expected list must be merged as well.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    expected.push_back(500);  // stale ids after the valid ones, sorted, once
    expected.push_back(900000);
    EXPECT_EQ(selected_vertex_ids(state_), expected);
    // Nothing but a selected face: its corners.
    state_.selected_vertices.clear();
    state_.selected_edges.clear();
    state_.selected_faces = {faces[0]};
    std::vector<std::uint32_t> corners;
    root().face_vertices_into(faces[0], corners);
    // The corners come from the face in its own order, while the reader returns them sorted.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(selected_vertex_ids(state_), corners);
    // A dead face gives nothing.
    root().erase_face(faces[0]);
    EXPECT_TRUE(selected_vertex_ids(state_).empty());
}

TEST_F(SelectionSets, AllFacesFallBackToTheOpenGroupsMesh) {
    test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    Document& d = state_.document;
    SceneNode* g = d.create_group(d.root(), "G");
    const std::vector<std::uint32_t> inner = test::add_box(g->mesh, {5, 5, 5}, {6, 6, 6});
    // Face ids in the two boxes may coincide, so the missing third face is what shows that the
    // group's mesh was read and not the root's.
    g->mesh.erase_face(inner[2]);
    state_.open_node = g;
    std::vector<std::uint32_t> expected = inner;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(selected_or_all_faces(state_), expected);
    state_.selected_faces = {4000000, 1};  // the selection is returned as it stands
    EXPECT_EQ(selected_or_all_faces(state_), (std::vector<std::uint32_t>{4000000, 1}));
}

TEST_F(SelectionSets, OneEdgeGuard) {
    test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    std::vector<std::uint32_t> alive;
    for (std::uint32_t e = 0; e < root().edges().size(); ++e)
        if (root().edges()[e].alive) alive.push_back(e);
    ASSERT_GE(alive.size(), 2u);
    struct Case {
        std::vector<std::uint32_t> edges;
        std::int32_t result;
        const char* status;
    };
    const std::uint32_t e0 = alive[0], e1 = alive[1];
    // Stale ids and repeats go before the edges are counted: {e0, e0} is one edge, and so is
    // {1000000, e1}.
    for (const Case& c : std::vector<Case>{
             {{}, -1, "Select an edge first."},
             {{1000000}, -1, "Select an edge first."},
             {{e0, e0}, static_cast<std::int32_t>(e0), "kept"},
             {{1000000, e1}, static_cast<std::int32_t>(e1), "kept"},
             {{e0, e1}, -1, "Select just one edge, then try again."},
         }) {
        // Set again for each case, so that "kept" proves a successful call leaves the status
        // alone.
        state_.status_text = "kept";
        state_.selected_edges = c.edges;
        EXPECT_EQ(single_selected_edge(state_), c.result);
        EXPECT_EQ(state_.status_text, c.status);
    }
    // Only the root model's mesh counts, even inside an open group.
    Document& d = state_.document;
    state_.open_node = d.create_group(d.root(), "G");
    // The new group's mesh is empty, so e0 can only be found in the root mesh.
    state_.selected_edges = {e0};
    EXPECT_EQ(single_selected_edge(state_), static_cast<std::int32_t>(e0));
}

TEST_F(SelectionSets, ToLocalExpressesAWorldTransformInTheOpenFrame) {
    const Mat4 world = Mat4::translation({10, 0, 0});
    const ContextFrame identity;
    const Mat4 m = Mat4::translation({1, 2, 3});
    EXPECT_EQ(identity.to_local(m).transform_point({0, 0, 0}), (Vec3{1, 2, 3}));
    const ContextFrame moved = ContextFrame::from_world(world);
    // The transform takes the origin to x = 1, and the frame's own move is taken off: 1 - 10 = -9.
    // Applying the frame forwards would give 11.
    EXPECT_EQ(moved.to_local(m).transform_point({0, 0, 0}), (Vec3{-9, 2, 3}));
}

}  // namespace
}  // namespace zelkor
