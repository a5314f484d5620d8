// The Edit ▸ Select commands and their keys through the window: the face commands share
// one ending (faces replaced, edges and points emptied, nodes kept), the loop commands
// need exactly one live edge, and every refusal leaves the selection as it was.
#include "app/commands/selection_commands.h"

#include <gtest/gtest.h>

#include "app/document/open_container.h"
#include "app/selection/window_selection.h"
#include "core/mesh/quad_queries.h"
#include "app/selection/selection_summary.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class SelectionCommands : public testing::WindowInput {
  protected:
    SelectionCommands() {
        faces_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});  // bottom, top, front, back, left, right
        state_.root_mesh->link_shared_edges();
        group_ = state_.document.create_group(state_.document.root(), "Kitchen");
    }
    // The edge shared by two faces of the box.
    std::uint32_t edge_between(std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t e = 0; e < state_.root_mesh->edges().size(); ++e) {
            const auto f = state_.root_mesh->edge_faces(e);
            if (f.size() == 2 && ((f[0] == a && f[1] == b) || (f[0] == b && f[1] == a))) return e;
        }
        ADD_FAILURE() << "no edge between " << a << " and " << b;
        return 0;
    }
    void ctrl_alt_shift(std::uint32_t vk) {
        key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        send(WM_KEYDOWN, VK_SHIFT, 1);
        key(vk);
        key(VK_SHIFT, false);
        key(VK_CONTROL, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    }
    std::vector<std::uint32_t> faces_;
    SceneNode* group_ = nullptr;
};

TEST_F(SelectionCommands, FaceCommandsReplaceTheFacesAndKeepTheNodes) {
    const std::uint32_t top = faces_[1];
    struct Case {
        CommandId id;
        std::vector<std::uint32_t> from;
        std::size_t faces;
        const char* status;
    };
    const Case cases[] = {
        {1708, {top}, 5, "Selection grown to 5 face(s)."},
        {1709, {top}, 0, "Selection shrunk by 1 face(s); 0 remain."},
        {1709, faces_, 6, "Nothing to shrink: 6 face(s) still selected."},
        {1704, {top}, 5, "Selection inverted: 5 face(s)."},
        {1704, {}, 6, "Selection inverted: 6 face(s)."},
        {1711, {top}, 1, "Selected 1 coplanar face(s)"},
        {1714, {faces_[2]}, 1, "Selected 1 up-facing face(s)"},
    };
    for (const Case& c : cases) {
        set_selection(state_, c.from, {3});
        state_.selected_vertices = {1};
        state_.node_selection = {group_};
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status) << c.id;
        EXPECT_EQ(state_.selected_faces.size(), c.faces) << c.id;
        EXPECT_EQ(state_.primary_face,
                  state_.selected_faces.empty() ? -1 : static_cast<std::int32_t>(state_.selected_faces[0]))
            << c.id;
        EXPECT_TRUE(state_.selected_edges.empty()) << c.id;
        EXPECT_TRUE(state_.selected_vertices.empty()) << c.id;
        EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{group_}) << c.id;
    }
    // The top face grown is the top and its four sides; the bottom stays out.
    set_selection(state_, {top}, {});
    command(1708);
    EXPECT_EQ(std::count(state_.selected_faces.begin(), state_.selected_faces.end(), faces_[0]), 0);
}

TEST_F(SelectionCommands, ConnectedFacesComeWithTheirEdgesAndSelectAllTakesEverythingShown) {
    set_selection(state_, {faces_[1]}, {});
    command(1710);
    EXPECT_EQ(state_.status_text, "Selected 6 connected face(s), 12 edge(s)");
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    EXPECT_EQ(state_.selected_edges.size(), 12u);
    // Select All: the shown faces and edges, the loose curves and the shown parts.
    state_.root_mesh->curves().push_back(Curve{{{5, 5, 0}, {6, 5, 0}}});
    SceneNode* hidden = state_.document.create_group(state_.document.root(), "Hidden");
    hidden->visible = false;
    clear_selection();
    command(1702);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    EXPECT_EQ(state_.selected_edges.size(), 12u);
    EXPECT_EQ(state_.selected_curve_ids.size(), 1u);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{group_});
    EXPECT_EQ(state_.status_text, "20 entities selected");
    // Ctrl+A does the same; Ctrl+T and the menu's Select None empty it again.
    command(1703);
    EXPECT_EQ(selection_summary_text(state_), "Nothing selected");
    key(VK_CONTROL);
    key('A');
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    // An erased seed refuses and keeps the selection.
    ASSERT_TRUE(state_.root_mesh->erase_face(faces_[1]));
    set_selection(state_, {faces_[1]}, {});
    command(1710);
    EXPECT_EQ(state_.status_text, "Select connected: no face selected");
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{faces_[1]});
}

// While the active section cuts the view, Select All passes over what it takes away whole, as
// over hidden geometry: a second box, a curve and a group beyond the cut stay out; a face or an
// edge the cut only crosses is taken; with Section Cut off, everything shown is taken again.
TEST_F(SelectionCommands, SelectAllPassesOverWhatTheSectionCutsAway) {
    test::add_box(*state_.root_mesh, {5, 0, 0}, {6, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.root_mesh->curves().push_back(Curve{{{5, 5, 0}, {6, 5, 0}}});
    state_.root_mesh->curves().push_back(Curve{{{1, 5, 0}, {6, 5, 0}}});
    test::add_box(group_->mesh, {7, 0, 0}, {8, 1, 1});
    cut_with_section({4, 0, 0}, {1, 0, 0});
    command(1702);
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>(faces_.begin(), faces_.end()));
    EXPECT_EQ(state_.selected_edges.size(), 12u);
    EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{1})
        << "the curve the cut crosses";
    EXPECT_TRUE(state_.node_selection.empty());
    state_.section_cut_on = false;
    command(1702);
    EXPECT_EQ(state_.selected_faces.size(), 12u);
    EXPECT_EQ(state_.selected_edges.size(), 24u);
    EXPECT_EQ(state_.selected_curve_ids.size(), 2u);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{group_});
}

TEST_F(SelectionCommands, LoopsWalkFromExactlyOneLiveEdge) {
    const std::uint32_t vertical = edge_between(faces_[2], faces_[5]);  // front and right
    struct Case {
        CommandId id;
        std::size_t faces;
        std::size_t edges;
        const char* status;
    };
    const Case cases[] = {
        {1716, 0, 4, "Edge ring selected: 4 edge(s)."},
        {1715, 0, 1, "No edge loop runs through this edge (a pole, a border, or unwelded geometry)."},
        {1717, 4, 0, "Face loop selected: 4 face(s)."},
        {1719, 4, 0, "Quad loop · 4 quad(s)"},
    };
    for (const Case& c : cases) {
        set_selection(state_, {}, {vertical, vertical});  // one edge listed twice counts once
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status) << c.id;
        EXPECT_EQ(state_.selected_faces.size(), c.faces) << c.id;
        EXPECT_LE(state_.selected_edges.size(), c.edges) << c.id;
        if (c.edges) {
            EXPECT_EQ(state_.selected_edges.size(), c.edges) << c.id;
        }
    }
    // The edge ring of a vertical edge is the four vertical edges, the face loop the four sides.
    set_selection(state_, {}, {vertical});
    command(1717);
    for (std::uint32_t side : {faces_[2], faces_[3], faces_[4], faces_[5]})
        EXPECT_EQ(std::count(state_.selected_faces.begin(), state_.selected_faces.end(), side), 1) << side;
    // No edge, two edges, or a dead one: the selection stays and the reason is given.
    struct Refusal {
        std::vector<std::uint32_t> edges;
        const char* status;
    };
    const std::uint32_t other = edge_between(faces_[1], faces_[2]);
    const std::uint32_t past_end = static_cast<std::uint32_t>(state_.root_mesh->edges().size()) + 5;
    for (const Refusal& r : {Refusal{{}, "Select an edge first."}, Refusal{{past_end}, "Select an edge first."},
                             Refusal{{vertical, other}, "Select just one edge, then try again."}}) {
        for (CommandId id : {1715, 1716, 1717, 1719}) {
            set_selection(state_, {faces_[0]}, r.edges);
            command(id);
            EXPECT_EQ(state_.status_text, r.status) << id;
            EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{faces_[0]}) << id;
            EXPECT_EQ(state_.selected_edges, r.edges) << id;
        }
    }
}

TEST_F(SelectionCommands, InsideAnOpenGroupTheLoopsWalkTheGroupsOwnMesh) {
    // The group's box comes after a loose triangle, so its ids name other elements at the root.
    Mesh& inner = group_->mesh;
    inner.add_triangle(inner.add_vertex({9, 9, 0}), inner.add_vertex({10, 9, 0}), inner.add_vertex({9, 10, 0}));
    const std::vector<std::uint32_t> box = test::add_box(inner, {4, 0, 0}, {6, 2, 2});
    inner.link_shared_edges();
    std::uint32_t vertical = 0;
    for (std::uint32_t e = 0; e < inner.edges().size(); ++e) {
        const auto f = inner.edge_faces(e);
        if (f.size() == 2 && ((f[0] == box[2] && f[1] == box[5]) || (f[0] == box[5] && f[1] == box[2]))) vertical = e;
    }
    ASSERT_NE(vertical, 0u);
    open_container_node(state_, group_);
    ASSERT_EQ(state_.open_node, group_);
    const auto sorted = [](std::vector<std::uint32_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    struct Case {
        CommandId id;
        std::vector<std::uint32_t> edges;
        std::vector<std::uint32_t> faces;
    };
    const Case cases[] = {
        {1716, inner.edge_ring(vertical), {}},
        {1717, {}, inner.face_loop(inner.edge_faces(vertical).front(), vertical)},
        {1719, {}, quad_loop_faces(inner, vertical)},
    };
    ASSERT_NE(sorted(cases[0].edges), sorted(state_.root_mesh->edge_ring(vertical)));
    for (const Case& c : cases) {
        set_selection(state_, {}, {vertical});
        command(c.id);
        EXPECT_EQ(sorted(state_.selected_edges), sorted(c.edges)) << c.id;
        EXPECT_EQ(sorted(state_.selected_faces), sorted(c.faces)) << c.id;
        EXPECT_FALSE(c.edges.empty() && c.faces.empty()) << c.id;
    }
}

TEST_F(SelectionCommands, OutlineRegionAreaAndReports) {
    set_selection(state_, {faces_[1]}, {});
    command(1718);
    EXPECT_EQ(state_.status_text, "Outline selected: 4 edge(s).");
    EXPECT_EQ(state_.selected_edges.size(), 4u);
    EXPECT_TRUE(state_.selected_faces.empty());
    // The region grown 0.5 round the top takes the faces whose centres lie in it: not the
    // sides (centres 1 below), not a far square, but a small square just beside it.
    const auto far = state_.root_mesh->add_quad(state_.root_mesh->add_vertex({10, 10, 0}),
                                                state_.root_mesh->add_vertex({11, 10, 0}),
                                                state_.root_mesh->add_vertex({11, 11, 0}),
                                                state_.root_mesh->add_vertex({10, 11, 0}));
    ASSERT_TRUE(far.has_value());
    // A 2 x 0.5 upright square 0.4 beside the top, whose centre is in the top's grown box.
    const auto near = state_.root_mesh->add_quad(state_.root_mesh->add_vertex({2.4f, 0, 1.5f}),
                                                 state_.root_mesh->add_vertex({2.4f, 2, 1.5f}),
                                                 state_.root_mesh->add_vertex({2.4f, 2, 2}),
                                                 state_.root_mesh->add_vertex({2.4f, 0, 2}));
    ASSERT_TRUE(near.has_value());
    set_selection(state_, {faces_[1]}, {});
    ctrl_alt_shift('Z');
    EXPECT_EQ(state_.status_text, "Selected 2 face(s) in expanded region");
    EXPECT_EQ(std::count(state_.selected_faces.begin(), state_.selected_faces.end(), *near), 1);
    // Similar area: the 4 m² sides, not the 1 m² squares; from a square, both squares.
    set_selection(state_, {faces_[2]}, {});
    ctrl_alt_shift('T');
    EXPECT_EQ(state_.status_text, "Selected 6 face(s) with similar area");
    set_selection(state_, {*far}, {});
    ctrl_alt_shift('T');
    EXPECT_EQ(state_.status_text, "Selected 2 face(s) with similar area");
    // The reports leave the selection alone.
    set_selection(state_, {faces_[1]}, {});
    ctrl_alt_shift('O');
    EXPECT_EQ(state_.status_text.rfind("Selection centroid: (1", 0), 0u) << state_.status_text;
    ctrl_alt_shift('R');
    EXPECT_EQ(state_.status_text.rfind("Selection perimeter: 8", 0), 0u) << state_.status_text;
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{faces_[1]});
}

TEST_F(SelectionCommands, NothingSelectedRefusesByName) {
    struct Case {
        CommandId id;
        std::uint32_t key;  // Ctrl+Alt+Shift key when the command has no id
        const char* status;
    };
    const Case cases[] = {
        {1708, 0, "Grow: no faces selected"},
        {1709, 0, "Shrink: no faces selected"},
        {1710, 0, "Select connected: no face selected"},
        {1711, 0, "Select coplanar: no face selected"},
        {1718, 0, "Boundary edges: no faces selected"},
        {0, 'Z', "Select in region: no faces selected"},
        {0, 'T', "Select similar area: no reference face"},
        {0, 'O', "Selection centroid: no faces selected"},
        {0, 'R', "Selection perimeter: no faces selected"},
    };
    for (const Case& c : cases) {
        clear_selection();
        state_.hovered_face = -1;
        state_.selected_curve_ids = {7};
        if (c.id)
            command(c.id);
        else
            ctrl_alt_shift(c.key);
        EXPECT_EQ(state_.status_text, c.status) << c.id << " " << c.key;
        EXPECT_TRUE(state_.selected_faces.empty());
        EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{7});
    }
    // Up-facing with nothing facing up empties the faces and says so.
    ASSERT_TRUE(state_.root_mesh->erase_face(faces_[1]));
    set_selection(state_, {faces_[0]}, {});
    command(1714);
    EXPECT_EQ(state_.status_text, "Select up-facing: no matching faces");
    EXPECT_TRUE(state_.selected_faces.empty());
}

TEST(SelectionSummary, NamesTheKindsCountsAndMeasures) {
    AppState s;
    ScopedAppState guard(s);
    test::add_box(*s.root_mesh, {0, 0, 0}, {1, 1, 1});
    s.root_mesh->link_shared_edges();
    SceneNode* kitchen = s.document.create_group(s.document.root(), "Kitchen");
    EXPECT_EQ(selection_summary_text(s), "Nothing selected");
    s.node_selection = {kitchen};
    EXPECT_EQ(selection_summary_text(s), "1 group selected: Kitchen");
    s.node_selection.clear();
    s.selected_faces = {0, 1, 2};
    EXPECT_EQ(selection_summary_text(s).rfind("3 faces selected · Area 3", 0), 0u) << selection_summary_text(s);
    s.selected_faces.clear();
    s.selected_edges = {0, 0};
    EXPECT_EQ(selection_summary_text(s).rfind("1 edge selected · Length ", 0), 0u) << selection_summary_text(s);
    s.selected_vertices = {2};
    EXPECT_EQ(selection_summary_text(s), "2 entities selected");
}

}  // namespace
}  // namespace zelkor
