// The Mesh Edit commands of the window: the local topology commands around one edge or point,
// the edge set commands run by the typed prompt, the repair and clean-up commands, Intersect
// Faces and the solid split, Thicken, Deform and Soft Move, Shape Bend, Loft and Sweep
// Profile, and the centre finders. Each either refuses with its line and leaves the model and
// the history alone, or makes one undo step that gives the model back.
#include "app/commands/mesh_edit_commands.h"
#include "app/input/tray_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/selection/window_selection.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// The fixture adds mesh builders and a by-name command runner to the window fixture. The tests
// share one pattern: build geometry straight on a mesh, set the selection in state_, run a
// command, then check state_.status_text and state_.history.size(). Geometry built this way adds
// no history entry, so the sizes checked count command steps alone.
class MeshEditCommands : public testing::WindowInput {
  protected:
    // This is the model's own mesh. Tests that open a group must build and check group->mesh
    // instead, because the selected ids then index that mesh.
    Mesh& root() { return *state_.root_mesh; }
    // The argument is passed as text, in the form the handler parses itself, such as "0", "1" or
    // "true".
    void run(const char* handler, const std::string& argument = "") {
        const CommandHandler* h = find_handler(handler);
        // ASSERT_NE returns from run() only, not from the test that called it. With an unknown
        // name the test carries on and its next checks see the status text left by the previous
        // command.
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
    // Puts the window back to an empty model so that one test can hold several independent cases.
    // The selections go too, since their ids would point into the cleared mesh. The typed prompt's
    // values, guides_visible, status_text and the groups in the document are left as they were.
    void reset() {
        state_.open_node = nullptr;
        state_.node_selection.clear();
        clear_element_selection(state_);
        state_.selected_curve_ids.clear();
        state_.developer_info = false;
        // Cases that run after a reset ask for vertices 0 and 1 by number, so clearing the mesh
        // has to restart the vertex ids.
        root().clear();
        state_.history.clear();
    }
    // Finds an edge by scanning the edge slots and comparing the ends in either direction, so (a,
    // b) and (b, a) give the same id. Callers link the shared edges first, so that two faces
    // meeting on a side have one edge there.
    std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t x = 0, y = 0;
            // A slot for which edge_endpoints gives false is skipped before x and y are compared.
            if (m.edge_endpoints(e, x, y) && ((x == a && y == b) || (x == b && y == a))) return e;
        }
        // The failure is recorded without stopping the test, and the 0 returned next is also a
        // possible real edge id. Read this message before the failures that follow it.
        ADD_FAILURE() << "no edge " << a << "-" << b;
        return 0;
    }
    // Two triangles over the unit square sharing the diagonal 0-2; LIFT raises corner 3.
    std::uint32_t two_triangles(float lift = 0.0f) {
        // With LIFT 0 both triangles have the normal (0, 0, 1). With LIFT 0.5 the second one's
        // normal runs along (0.5, -0.5, 1), about 35 degrees off, which makes the diagonal a fold.
        Mesh& m = root();
        const auto a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                   c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, lift});
        // The diagonal runs from c to a in this triangle and from a to c in the next one. Opposite
        // directions on the shared side keep both faces turned the same way.
        m.add_triangle(a, b, c);
        m.add_triangle(a, c, d);
        m.link_shared_edges();
        return edge_between(m, a, c);
    }
    // Adds a box between two corners, the unit cube by default, and links its edges so that it is
    // closed. The six face ids come back in the order add_box gives them; tests pick faces by
    // index and rely on no particular side.
    std::vector<std::uint32_t> unit_box(Mesh& m, Vec3 lo = {0, 0, 0}, Vec3 hi = {1, 1, 1}) {
        auto faces = test::add_box(m, lo, hi);
        m.link_shared_edges();
        return faces;
    }
    // The corners run counter-clockwise seen from above, so the normal is +z. Four new vertices
    // are added per call, so two squares share no point. Edges are not linked here: a test that
    // looks up an edge id links them itself.
    std::uint32_t square(Mesh& m, float z = 0.0f, float size = 1.0f) {
        const auto f = m.add_quad(m.add_vertex({0, 0, z}), m.add_vertex({size, 0, z}),
                                  m.add_vertex({size, size, z}), m.add_vertex({0, size, z}));
        return *f;
    }
};

// Flip, Collapse, Dissolve and Add Point take exactly one alive edge; a refusal by the dry run
// or by the unchanged counts adds no history entry.
TEST_F(MeshEditCommands, EdgeOperatorsRefuseOrMakeOneStep) {
    // Folded and flat diagonals separate the planarity refusals from the successes; the quad
    // supplies a border edge, the coincident points a pinch, and the box a surface with no border.
    enum class Fixture { Diagonal, FoldedDiagonal, Quad, Coincident, Box };
    // One row is one command on a fresh fixture. The edits flag sets both the expected history
    // size and whether undo is tried afterwards.
    struct Case {
        const char* handler;
        Fixture fixture;
        int edges;  // 0 none, 1 the picked edge, 2 two edges, -1 a dead edge
        bool developer;
        std::string status;
        bool edits;
    };
    // A dead edge must give the same line as no edge at all: ids that name no live edge are not
    // counted as a selection. With two live edges the four operators share one refusal.
    const Case cases[] = {
        {"do_flip_edge", Fixture::Diagonal, 2, false, "Select just one edge, then try again.",
         false},
        {"do_collapse_edge", Fixture::Diagonal, 2, false, "Select just one edge, then try again.",
         false},
        {"do_dissolve_edge", Fixture::Diagonal, 2, false, "Select just one edge, then try again.",
         false},
        {"do_add_point_at_edge_middle", Fixture::Diagonal, 2, false,
         "Select just one edge, then try again.", false},
        {"do_collapse_edge", Fixture::Diagonal, -1, false, "Select an edge first.", false},
        {"do_flip_edge", Fixture::Diagonal, 0, false, "Select an edge first.", false},
        {"do_flip_edge", Fixture::Diagonal, 1, false, "Edge flipped.", true},
        {"do_flip_edge", Fixture::FoldedDiagonal, 1, false,
         "Could not flip that edge (non planar).", false},
        {"do_dissolve_edge", Fixture::Diagonal, 1, false,
         "Edge dissolved; its two faces are now one.", true},
        {"do_dissolve_edge", Fixture::Quad, 1, false,
         "Only an edge between two faces can be dissolved; that one borders a single face.", false},
        {"do_dissolve_edge", Fixture::FoldedDiagonal, 1, false,
         "The two faces on that edge are not flat with each other, so they cannot be merged.",
         false},
        {"do_collapse_edge", Fixture::Coincident, 1, false,
         "Both ends of that edge are on the border, so collapsing it would pinch the surface.",
         false},
        {"do_collapse_edge", Fixture::Box, 1, false, "Edge collapsed to one point.", true},
        {"do_add_point_at_edge_middle", Fixture::Quad, 1, false,
         "Point added at the middle of the edge.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " -> " + c.status);
        // The rows share one window, so without this the geometry, selection and history of one
        // row would leak into the next.
        reset();
        Mesh& m = root();
        std::uint32_t edge = 0;
        switch (c.fixture) {
            case Fixture::Diagonal:
                edge = two_triangles();
                break;
            case Fixture::FoldedDiagonal:
                edge = two_triangles(0.5f);
                break;
            case Fixture::Quad:
                square(m);
                m.link_shared_edges();
                // Side 0-1 belongs to the quad alone. Dissolve needs a face on both sides and
                // refuses it, while Add Point needs no second face and accepts it.
                edge = edge_between(m, 0, 1);
                break;
            // Points a and b lie at the same place, so edge a-b has no length, yet two faces share
            // it. Sides a-e and b-d each belong to one triangle, which puts both ends on the
            // border although the edge itself is inside. Joining them would leave two parts of the
            // surface hanging on one point.
            case Fixture::Coincident: {
                const auto a = m.add_vertex({0, 0, 0}), b = m.add_vertex({0, 0, 0}),
                           d = m.add_vertex({1, 0, 0}), e = m.add_vertex({0, 1, 0}),
                           f = m.add_vertex({0, -1, 0});
                m.add_triangle(a, b, e);
                m.add_triangle(b, a, f);
                m.add_triangle(b, d, e);
                m.link_shared_edges();
                edge = edge_between(m, a, b);
                break;
            }
            // A closed box has no border, so the pinch refusal of the Coincident case cannot apply
            // and the collapse goes through.
            case Fixture::Box: {
                const auto faces = unit_box(m);
                m.triangulate_face(faces[1]);
                edge = m.face_edges(faces[0])[0];
                break;
            }
        }
        if (c.edges == 1) state_.selected_edges = {edge};
        // The second id is 1, or 0 when the picked edge is itself 1 or higher is not a concern:
        // what matters is that it differs from the first. The diagonal fixture has five edges, so
        // both ids exist.
        if (c.edges == 2)
            state_.selected_edges = {edge, static_cast<std::uint32_t>(edge == 0 ? 1 : 0)};
        // This id lies past the end of the edge list. With five edges it is 8, so the command has
        // to check the range before it reads the edge.
        if (c.edges == -1)
            state_.selected_edges = {static_cast<std::uint32_t>(m.edges().size() + 3)};
        state_.developer_info = c.developer;
        // The counts are taken after the fixture is built and before the command runs, so they are
        // what undo has to give back.
        const std::uint64_t faces = m.count_alive_faces(), vertices = m.count_alive_vertices();
        run(c.handler);
        EXPECT_EQ(state_.status_text, c.status);
        // A success must be exactly one step, so that one Ctrl+Z takes the whole operation back.
        EXPECT_EQ(state_.history.size(), c.edits ? 1u : 0u);
        if (c.edits) {
            state_.history.undo();
            EXPECT_EQ(m.count_alive_faces(), faces);
            EXPECT_EQ(m.count_alive_vertices(), vertices);
        } else {
            EXPECT_EQ(m.count_alive_faces(), faces);
        }
    }
}

// With Developer Info on, a dry-run refusal ends with the edge id and the operator's failure
// name, and a success reports its counts.
TEST_F(MeshEditCommands, DeveloperInfoTails) {
    square(root());
    root().link_shared_edges();
    // The border edge's id is kept because the expected text is built from it, rather than from a
    // number that depends on the order of linking.
    const std::uint32_t border = edge_between(root(), 0, 1);
    state_.selected_edges = {border};
    state_.developer_info = true;
    run("do_dissolve_edge");
    // The usual refusal line stays in front and the tail adds the edge id and the failure name.
    EXPECT_EQ(
        state_.status_text,
        "Only an edge between two faces can be dissolved; that one borders a single face. Edge " +
            std::to_string(border) + ", naked-edge.");
    reset();
    const std::uint32_t diagonal = two_triangles(0.5f);
    state_.selected_edges = {diagonal};
    // reset() turned Developer Info off, so it has to be switched on again before each command
    // here.
    state_.developer_info = true;
    run("do_flip_edge");
    // The reason is already in the brackets of this line, so its tail holds the edge id alone.
    EXPECT_EQ(state_.status_text,
              "Could not flip that edge (non planar). Edge " + std::to_string(diagonal) + ".");
    reset();
    const std::uint32_t flat = two_triangles();
    state_.selected_edges = {flat};
    state_.developer_info = true;
    run("do_dissolve_edge");
    // On success the counts replace the plain sentence instead of following it: two triangles
    // became one face.
    EXPECT_EQ(state_.status_text,
              "Dissolve edge " + std::to_string(flat) + " \u00b7 faces 2 \u2192 1");
    // The dissolved edge no longer exists, so its id must not stay selected for the next command.
    EXPECT_TRUE(state_.selected_edges.empty());
}

// The point commands read the selected vertices directly.
TEST_F(MeshEditCommands, PointCommands) {
    Mesh& m = root();
    // Three points stacked at the origin (corners of three triangles) and one apart.
    const auto a = m.add_vertex({0, 0, 0}), b = m.add_vertex({0, 0, 0}),
               c = m.add_vertex({0, 0, 0});
    // This point has its own triangle but nothing stacked on it. It serves as the point that
    // cannot merge and later as the one with too few faces.
    const auto far = m.add_vertex({5, 5, 0});
    m.add_triangle(a, m.add_vertex({1, 0, 0}), m.add_vertex({0, 1, 0}));
    m.add_triangle(b, m.add_vertex({-1, 0, 0}), m.add_vertex({0, -1, 0}));
    m.add_triangle(c, m.add_vertex({1, 1, 1}), m.add_vertex({0, 1, 1}));
    m.add_triangle(far, m.add_vertex({6, 5, 0}), m.add_vertex({5, 6, 0}));
    m.link_shared_edges();
    state_.selected_vertices = {a};
    run("do_merge_points");
    EXPECT_EQ(state_.status_text,
              "Merge points: select two or more points that sit on top of each other first.");
    // Two points pass the count check, but they lie at (0, 0, 0) and (5, 5, 0), so there is
    // nothing to merge.
    state_.selected_vertices = {a, far};
    run("do_merge_points");
    EXPECT_EQ(state_.status_text,
              "Merge points: none of the selected points sit on top of each other.");
    EXPECT_EQ(state_.history.size(), 0u);
    state_.selected_vertices = {a, b, c, far};
    run("do_merge_points");
    // Three of the four points are stacked. One of them stays and two are merged into it, which
    // gives the 2; the point apart is selected but untouched.
    EXPECT_EQ(state_.status_text, "Merged 2 of the 4 selected points.");
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_TRUE(state_.selected_vertices.empty());

    // The merged point now joins three faces: separating gives two new corners.
    state_.selected_vertices = {};
    run("do_separate_faces_at_point");
    EXPECT_EQ(state_.status_text, "Select a point first.");
    state_.selected_vertices = {a, far};
    run("do_separate_faces_at_point");
    EXPECT_EQ(state_.status_text, "Select just one point, then try again.");
    // Only one triangle uses this point, so there is no second face to part it from.
    state_.selected_vertices = {far};
    run("do_separate_faces_at_point");
    EXPECT_EQ(state_.status_text, "Nothing to separate: fewer than two faces meet at this point.");
    // The one entry is the merge above; the three refusals added none.
    EXPECT_EQ(state_.history.size(), 1u);
    // The test does not depend on which stacked point survives the merge. It takes the first of
    // the three that is still alive.
    const std::uint32_t kept = m.vertices()[a].alive ? a : m.vertices()[b].alive ? b : c;
    state_.selected_vertices = {kept};
    run("do_separate_faces_at_point");
    // Three faces need three corners of their own. One keeps the existing point, so two new ones
    // are made.
    EXPECT_EQ(state_.status_text,
              "Faces separated at the point (2 new corners). Use Move to pull them apart.");
    EXPECT_EQ(state_.history.size(), 2u);
}

// Make Planar counts the warped target faces before and after; a flat selection adds nothing.
TEST_F(MeshEditCommands, MakePlanarReportsWarpedCounts) {
    Mesh& m = root();
    // Three corners lie at z 0 and the fourth at 0.2, so no single plane holds all four.
    const auto warped = *m.add_quad(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                                    m.add_vertex({1, 1, 0.2f}), m.add_vertex({0, 1, 0}));
    // At z 3 this square shares no point with the warped one, so flattening that face cannot move
    // it.
    const auto flat = square(m, 3.0f);
    state_.selected_faces = {flat};
    run("do_make_planar");
    EXPECT_EQ(state_.status_text, "Make planar: the selection was already flat (nothing moved)");
    EXPECT_EQ(state_.history.size(), 0u);
    state_.selected_faces = {warped, flat};
    run("do_make_planar");
    // The face count covers the whole selection, flat square included, while the warped count
    // covers only the faces that were out of plane: one before, none after.
    EXPECT_EQ(state_.status_text, "Make planar \u00b7 2 face(s) | warped 1 \u2192 0");
    EXPECT_EQ(state_.history.size(), 1u);
}

// While a group is open the selected ids are the group's: the edge command edits the group's
// mesh and leaves the model's own mesh alone.
TEST_F(MeshEditCommands, OpenGroupEditsItsOwnMesh) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    // The model's own mesh gets edges too, so its ids overlap with the group's. A command that
    // read the selected id against the wrong mesh would reach a border edge or no edge there.
    square(root());
    root().link_shared_edges();
    Mesh& g = group->mesh;
    const auto a = g.add_vertex({0, 0, 0}), b = g.add_vertex({1, 0, 0}),
               c = g.add_vertex({1, 1, 0}), d = g.add_vertex({0, 1, 0});
    g.add_triangle(a, b, c);
    g.add_triangle(a, c, d);
    g.link_shared_edges();
    state_.open_node = group;
    state_.selected_edges = {edge_between(g, a, c)};
    run("do_dissolve_edge");
    EXPECT_EQ(state_.status_text, "Edge dissolved; its two faces are now one.");
    EXPECT_EQ(g.count_alive_faces(), 1u);
    // The square had one face from the start and must still have it; the group went from two faces
    // to one.
    EXPECT_EQ(root().count_alive_faces(), 1u);
    state_.open_node = nullptr;
}

// Chamfer and Round refuse without edges (naming themselves) and on a failed dry run; a
// bevel reports its counts; Round runs with the stored segment count, 8 by default.
TEST_F(MeshEditCommands, ChamferAndRound) {
    const auto box = unit_box(root());
    do_bevel_selected_edges(false, 0.1f);
    // rfind with start 0 matches only at the beginning of the text, so this is a prefix test. The
    // rest of the line may change without breaking it; the whole line is printed when it does not
    // match.
    EXPECT_EQ(state_.status_text.rfind("Chamfer: pick one or more edges first", 0), 0u)
        << state_.status_text;
    do_bevel_selected_edges(true, 0.1f);
    EXPECT_EQ(state_.status_text.rfind("Round: pick one or more edges first", 0), 0u)
        << state_.status_text;

    const std::uint32_t edge = root().face_edges(box[1])[0];
    state_.selected_edges = {edge};
    // The box sides are 1 long, so a chamfer of 2 cannot fit and the dry run stops it before the
    // mesh changes.
    do_bevel_selected_edges(false, 2.0f);
    EXPECT_EQ(state_.status_text.rfind("Chamfer 1 edge(s) at 2.0000 m refused: ", 0), 0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);

    do_bevel_selected_edges(false, 0.1f);
    EXPECT_EQ(state_.status_text.rfind("Chamfer 1 edge(s) at 0.1000 m \u00b7 strips ", 0), 0u)
        << state_.status_text;
    // No open edges and an Euler number of 2 show that the solid is still closed after the cut.
    // The plain box gives the same: 8 vertices - 12 edges + 6 faces = 2.
    EXPECT_NE(state_.status_text.find("naked 0, euler 2 |"), std::string::npos)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_TRUE(state_.selected_edges.empty());
    // The undo also has to bring the edge back under its old id, because Round below selects the
    // same number again.
    state_.history.undo();
    EXPECT_EQ(root().count_alive_faces(), 6u);

    EXPECT_EQ(state_.typing.prompt.fillet_segments, 8);
    state_.selected_edges = {edge};
    do_bevel_selected_edges(true, 0.1f);
    EXPECT_EQ(
        state_.status_text.rfind("Round 1 edge(s) at 0.1000 m \u00b7 8 segment(s), radius ", 0), 0u)
        << state_.status_text;
    // The undone chamfer no longer counts, so Round is the only step.
    EXPECT_EQ(state_.history.size(), 1u);
}

// Divide refuses no edges and a step not above 0; a step longer than the edge divides nothing.
TEST_F(MeshEditCommands, DivideEdges) {
    const auto box = unit_box(root());
    do_divide_edges(0.25f);
    EXPECT_EQ(state_.status_text.rfind("Divide edges: select the edges to subdivide first", 0), 0u);
    const std::uint32_t edge = root().face_edges(box[1])[0];
    state_.selected_edges = {edge};
    // Zero would make the number of pieces endless and a negative step has no meaning, so both
    // stop at the same line.
    for (float bad : {0.0f, -1.0f}) {
        do_divide_edges(bad);
        EXPECT_EQ(state_.status_text, "Divide edges: the grid step has to be positive");
    }
    // The edge is 1 long, shorter than the step of 5. That is reported as nothing to divide, not
    // as a bad step, and adds no history.
    do_divide_edges(5.0f);
    EXPECT_NE(state_.status_text.find("1 already shorter than the step"), std::string::npos)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(" \u00b7 nothing to divide"), std::string::npos)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
    do_divide_edges(0.25f);
    EXPECT_EQ(state_.status_text.rfind("Divide edges at 0.250 m \u00b7 1 of 1 divided", 0), 0u)
        << state_.status_text;
    // An edge of length 1 at a step of 0.25 gives four pieces, and four pieces need three cuts.
    EXPECT_NE(state_.status_text.find("3 split(s)"), std::string::npos) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" \u00b7 Ctrl+Z undoes"), std::string::npos);
    EXPECT_EQ(state_.history.size(), 1u);
}

// Two sides of the unit cube give 1 + 1 = 2. Repeating the first id must still give 2 rather than
// 3, and an empty selection gives 0.
TEST_F(MeshEditCommands, SelectedEdgesLengthCountsAPairOnce) {
    const auto box = unit_box(root());
    const std::vector<std::uint32_t> top = root().face_edges(box[1]);
    EXPECT_FLOAT_EQ(selected_edges_length(root(), {top[0], top[1]}), 2.0f);
    EXPECT_FLOAT_EQ(selected_edges_length(root(), {top[0], top[0], top[1]}), 2.0f);
    EXPECT_FLOAT_EQ(selected_edges_length(root(), {}), 0.0f);
}

// The typed prompt hands its value to the edge and reshape commands on Enter.
TEST_F(MeshEditCommands, TypedPromptRunsTheCommands) {
    // Nothing is selected, so Thicken falls back to the whole model, which is this one square.
    square(root());
    open_typed_prompt(1, 0);
    EXPECT_TRUE(apply_typed_prompt());  // nothing typed: the default 0.1
    // The one face becomes a closed slab: the square, its copy 0.1 away and four side walls make
    // six faces, and the four open edges of the square are all covered.
    EXPECT_EQ(state_.status_text, "Thicken 0.1 m: 1 face(s) \u2192 6, open edges 4 \u2192 0");
    EXPECT_EQ(root().count_naked_edges(), 0u);
    EXPECT_EQ(state_.history.size(), 1u);
    // Kind 22 is the chamfer prompt. The refusal comes from the command itself, which shows that
    // the prompt passed its value on although no edge was selected.
    open_typed_prompt(22, 0);
    apply_typed_prompt();
    EXPECT_EQ(state_.status_text.rfind("Chamfer: pick one or more edges first", 0), 0u)
        << state_.status_text;
}

TEST_F(MeshEditCommands, ThickenDeformAndSoftMoveRefusals) {
    // With an empty model, Thicken and Deform have no whole model to fall back on. Soft Move has
    // no such fallback and asks for its faces.
    do_thicken(0.1f);
    EXPECT_EQ(state_.status_text, "Thicken: nothing selected and nothing in the model");
    do_deform_apply(false, DeformSpec{}, "Bend");
    EXPECT_EQ(state_.status_text, "Deform: nothing selected and nothing in the model");
    do_soft_move(0.05f);
    EXPECT_EQ(state_.status_text.rfind(
                  "Soft move: select the face(s) at the middle of the pull first", 0),
              0u);

    const std::uint32_t f = square(root());
    do_thicken(0.0f);
    EXPECT_EQ(state_.status_text,
              "Thicken refused \u2014 zero distance, or the selection folds back on itself");
    EXPECT_EQ(state_.history.size(), 0u);
    // A distance whose square no float holds would leave faces without a normal.
    do_thicken(1e30f);
    // The square of 1e30 is 1e60, far above the largest float of about 3.4e38, so the length used
    // for a normal would overflow to infinity.
    EXPECT_EQ(state_.status_text,
              "Thicken refused \u2014 1e+30 m is too far for the model's coordinates");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(root().count_alive_faces(), 1u);
    state_.selected_faces = {f};
    do_soft_move(1e30f);
    // The refusal still reports how the pull was set up: the face's four corners as handles and
    // the radius of 1.
    EXPECT_EQ(state_.status_text.rfind(
                  "Soft move refused: the distance is too far for the model's coordinates | 4 "
                  "handle(s), radius 1.000 m",
                  0),
              0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
    state_.selected_faces.clear();

    // A thin panel's two faces: their normals cancel.
    Mesh& m = root();
    // This is the same unit square with its corners in the other order, on vertices of its own.
    // Its normal (0, 0, -1) added to (0, 0, 1) gives zero, which leaves no direction.
    const auto back = *m.add_quad(m.add_vertex({0, 1, 0}), m.add_vertex({1, 1, 0}),
                                  m.add_vertex({1, 0, 0}), m.add_vertex({0, 0, 0}));
    state_.selected_faces = {f, back};
    do_soft_move(0.05f);
    EXPECT_EQ(state_.status_text.rfind(
                  "Soft move: 2 selected face(s) give no direction to pull along", 0),
              0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(MeshEditCommands, SoftMovePullsAlongTheNormal) {
    // A 4 x 4 grid of quads; the middle one pulled up drags its neighbours less.
    Mesh& m = root();
    std::uint32_t v[5][5];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            v[i][j] = m.add_vertex({static_cast<float>(i), static_cast<float>(j), 0});
    // The picked quad spans (1, 1) to (2, 2), so it has neighbours on all four sides.
    std::uint32_t middle = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const auto f = *m.add_quad(v[i][j], v[i + 1][j], v[i + 1][j + 1], v[i][j + 1]);
            if (i == 1 && j == 1) middle = f;
        }
    m.link_shared_edges();
    state_.selected_faces = {middle};
    state_.typing.prompt.falloff_radius = 2.0f;
    do_soft_move(0.5f);
    EXPECT_EQ(state_.status_text.rfind("Soft move 0.500 m along (0.00, 0.00, 1.00) \u00b7 ", 0), 0u)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find("4 handle(s), radius 2.000 m"), std::string::npos)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(" \u00b7 Ctrl+Z undoes"), std::string::npos);
    // A handle corner moves the full 0.5, not a share of it.
    EXPECT_NEAR(m.vertices()[v[1][1]].position().z, 0.5f, 1e-5f);
    EXPECT_EQ(state_.history.size(), 1u);
    // The second pull must start from a flat grid. Corner (1, 1) is at 0.5 after the first pull,
    // and the last check below would fail if it stayed there.
    state_.history.undo();

    // A selected vertex is the only handle; the face still gives the direction.
    state_.selected_faces = {middle};
    // Selected points take the place of the face's corners as handles, so the count falls from
    // four to one.
    state_.selected_vertices = {v[2][2]};
    do_soft_move(0.5f);
    EXPECT_NE(state_.status_text.find("| 1 handle(s), radius 2.000 m"), std::string::npos)
        << state_.status_text;
    EXPECT_NEAR(m.vertices()[v[2][2]].position().z, 0.5f, 1e-5f);
    // This corner is about 1.41 from the handle, inside the radius of 2 but no longer a handle, so
    // it must end below the full distance.
    EXPECT_LT(m.vertices()[v[1][1]].position().z, 0.5f);
}

// Fix Defect Class: naked edges go through Repair Mesh; a class without defects says so and
// adds nothing.
TEST_F(MeshEditCommands, FixDefectClass) {
    const auto box = unit_box(root());
    // Taking one side off the box leaves a square hole with four open edges.
    root().erase_face(box[1]);
    fix_defect_class(5);
    // The four hole edges are stitched into one loop and one face fills it, so the open edges go
    // from 4 to 0.
    EXPECT_EQ(state_.status_text,
              "Repaired mesh: welded 0, stitched 4, filled 1 (open edges: 4 -> 0)");
    EXPECT_EQ(state_.history.size(), 1u);
    fix_defect_class(4);
    EXPECT_EQ(state_.status_text, "Stray edges: nothing to fix");
    EXPECT_EQ(state_.history.size(), 1u);
    // One face turned over: re-oriented.
    root().reverse_face(box[0]);
    // The face was turned over straight on the mesh, which adds no history entry. The second entry
    // checked below is the re-orienting alone.
    fix_defect_class(7);
    EXPECT_EQ(state_.status_text.rfind("Reversed faces: re-oriented 1, 0 remain \u00b7 ", 0), 0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 2u);
}

TEST_F(MeshEditCommands, RedundantLinesAndDimensions) {
    run("do_remove_stray_edges");
    EXPECT_EQ(state_.status_text,
              "X\u00f3a n\u00e9t d\u01b0 th\u1eeba: ch\u1ecdn group/component tr\u01b0\u1edbc");
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    state_.open_node = group;
    // The selected group is also the open one. That counts as no selection here, so the line is
    // the same as with nothing selected.
    state_.node_selection = {group};
    run("do_remove_stray_edges");
    EXPECT_EQ(state_.status_text,
              "X\u00f3a n\u00e9t d\u01b0 th\u1eeba: ch\u1ecdn group/component tr\u01b0\u1edbc");
    // With the group closed, the same selection is accepted and the command goes on to find
    // nothing to remove.
    state_.open_node = nullptr;
    run("do_remove_stray_edges");
    EXPECT_EQ(state_.status_text,
              "X\u00f3a n\u00e9t d\u01b0 th\u1eeba: kh\u00f4ng c\u00f3 n\u00e9t d\u01b0 th\u1eeba "
              "n\u00e0o");

    run("do_delete_all_dimensions");
    EXPECT_EQ(state_.status_text, "Kh\u00f4ng c\u00f3 Dimension n\u00e0o trong file");
    EXPECT_EQ(state_.history.size(), 0u);
    // The definition has dimensions but no instance of it is placed. The command must therefore go
    // through the definitions themselves and not just the nodes in the tree.
    ComponentDefinition def;
    def.id = "D";
    def.mesh.dimensions().add({0, 0, 0}, {1, 0, 0}, "");
    def.mesh.dimensions().add({0, 0, 0}, {0, 1, 0}, "");
    // The definition is moved into the document, so def must not be used afterwards; the checks
    // look it up by its id.
    state_.document.add_definition(std::move(def));
    group->mesh.dimensions().add({0, 0, 0}, {0, 0, 1}, "");
    run("do_delete_all_dimensions");
    EXPECT_EQ(state_.status_text,
              "\u0110\u00e3 x\u00f3a s\u1ea1ch Dimension trong file \u2022 Ctrl+Z \u0111\u1ec3 "
              "ho\u00e0n t\u00e1c");
    EXPECT_TRUE(group->mesh.dimensions().empty());
    EXPECT_TRUE(state_.document.find_definition("D")->mesh.dimensions().empty());
    // Two meshes were emptied, in a definition and in a group, yet it is one step, and the undo
    // below has to refill both.
    EXPECT_EQ(state_.history.size(), 1u);
    state_.history.undo();
    EXPECT_EQ(state_.document.find_definition("D")->mesh.dimensions().size(), 2u);
    EXPECT_EQ(group->mesh.dimensions().size(), 1u);
}

// Intersect Faces on a copy first: nothing crossing leaves the history alone.
TEST_F(MeshEditCommands, IntersectFaces) {
    const auto a = unit_box(root());
    // The argument picks the command's name and scope: "true" is With Model and "false" is With
    // Context.
    run("do_intersect_faces_with", "true");
    EXPECT_EQ(state_.status_text, "Intersect With Model: select the faces to intersect first");
    state_.selected_faces = a;
    run("do_intersect_faces_with", "false");
    // The faces of a single box meet only along edges they already share, so there is no new line
    // to cut.
    EXPECT_EQ(state_.status_text, "Intersect With Context: nothing crosses the selected faces");
    EXPECT_EQ(state_.history.size(), 0u);
    state_.selected_faces = {a[0]};
    run("do_intersect_with_selection");
    EXPECT_EQ(state_.status_text, "Intersect Faces: select at least 2 faces");

    // A second box through the first, in the model's own mesh: no group is included.
    unit_box(root(), {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    // The two boxes overlap between 0.5 and 1 on each axis, so faces of the second box now cross
    // the selected ones.
    state_.selected_faces = a;
    const std::uint64_t faces = root().count_alive_faces(), edges = root().count_alive_edges();
    run("do_intersect_faces_with", "true");
    EXPECT_EQ(state_.status_text.rfind("Intersect With Model: ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" crossing(s), "), std::string::npos) << state_.status_text;
    // Both boxes are in the model's own mesh and there is no group, so the line must not claim
    // that one was included.
    EXPECT_EQ(state_.status_text.find("(groups included)"), std::string::npos)
        << state_.status_text;
    EXPECT_GT(root().count_alive_edges(), edges) << state_.status_text;
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.history.size(), 1u);
    // The cuts add edges and may split faces, so both counts have to return to what they were.
    state_.history.undo();
    EXPECT_EQ(root().count_alive_faces(), faces);
    EXPECT_EQ(root().count_alive_edges(), edges);
}

TEST_F(MeshEditCommands, IntersectWithModelInsideAGroup) {
    unit_box(root(), {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    group->transform = Mat4::translation({1, 0, 0});
    // In the group's own frame this box ends at x 0, while the model's box starts at 0.5, so they
    // would miss each other. The group's shift of 1 puts it at 0 to 1, where they do overlap. A
    // crossing is found only if the transform is applied.
    const auto a = unit_box(group->mesh, {-1, 0, 0}, {0, 1, 1});
    state_.open_node = group;
    state_.selected_faces = a;
    run("do_intersect_faces_with", "true");
    EXPECT_NE(state_.status_text.find(" (groups included)"), std::string::npos)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 1u);

    // A group flattened on an axis has no inverse: refused before anything runs.
    state_.history.clear();
    group->transform = Mat4::scale({1, 0, 1});
    // The faces are selected again because a successful intersect empties the selection.
    state_.selected_faces = a;
    run("do_intersect_faces_with", "true");
    EXPECT_EQ(state_.status_text.rfind("Intersect With Model: the open group is scaled flat", 0),
              0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
    state_.open_node = nullptr;
}

TEST_F(MeshEditCommands, SolidSplit) {
    // The refusals are reached one at a time in the order the command checks them: a selected
    // node, geometry in that node, geometry in the model, then a real overlap.
    run("do_solid_split");
    EXPECT_EQ(state_.status_text, "Solid Tools: select a group or component first");
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    state_.node_selection = {group};
    run("do_solid_split");
    EXPECT_EQ(state_.status_text, "Solid Tools: that node has no geometry");
    unit_box(group->mesh);
    run("do_solid_split");
    EXPECT_EQ(state_.status_text, "Solid Tools: the model has no geometry to split against");
    // This box spans 5 to 6 and the group's box 0 to 1, so both sides have geometry but do not
    // touch.
    unit_box(root(), {5, 5, 5}, {6, 6, 6});
    run("do_solid_split");
    EXPECT_EQ(state_.status_text, "Solid Tools: Split \u2014 the two solids do not overlap");
    EXPECT_EQ(state_.history.size(), 0u);

    // Scaling x by 0 leaves the node without volume and its transform without an inverse, so the
    // command refuses it before splitting.
    group->transform = Mat4::scale({0, 1, 1});
    run("do_solid_split");
    EXPECT_EQ(state_.status_text.rfind("Solid Tools: that node is scaled flat", 0), 0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);

    // The group's box now spans 4.5 to 5.5 and overlaps the model's box from 5 to 5.5 on each
    // axis. That gives three pieces: the common corner and what is left of either box.
    group->transform = Mat4::translation({4.5f, 4.5f, 4.5f});
    const std::size_t children = state_.document.root()->children.size();
    run("do_solid_split");
    EXPECT_EQ(state_.status_text, "Solid: Split applied \u2014 three pieces");
    EXPECT_EQ(state_.history.size(), 1u);
    // ASSERT is used because the lines below call back() on this list and read the new node. The
    // result is one added child at the end of the list.
    ASSERT_EQ(state_.document.root()->children.size(), children + 1);
    EXPECT_EQ(state_.document.root()->children.back()->name, "Split Result");
    EXPECT_GT(state_.document.root()->children.back()->mesh.count_alive_faces(), 0u);
    state_.history.undo();
    EXPECT_EQ(state_.document.root()->children.size(), children);
    // One undo has to restore both solids as well as take the result node away.
    EXPECT_EQ(root().count_alive_faces(), 6u);
    EXPECT_EQ(group->mesh.count_alive_faces(), 6u);
}

TEST_F(MeshEditCommands, ShapeBend) {
    // A bar 4 long and 0.2 thick along x, the same length as the first curve added below, 2 + 2.
    const auto box = unit_box(root(), {0, 0, 0}, {4, 0.2f, 0.2f});
    run("do_shape_bend", "0");
    EXPECT_EQ(state_.status_text.rfind("Shape Bend: select the geometry to bend first", 0), 0u);
    state_.selected_faces = box;
    run("do_shape_bend", "0");
    EXPECT_EQ(state_.status_text.rfind("Shape Bend: this model holds no curve to bend onto.", 0),
              0u);
    root().add_curve({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
    root().add_curve({{0, 5, 0}, {1, 5, 0}}, false);
    run("do_shape_bend", "0");
    EXPECT_EQ(state_.status_text.rfind(
                  "Shape Bend: this model holds 2 curves and there is no way to pick one", 0),
              0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
    // Only live curves count. Marking the second one dead leaves a single curve, so the command no
    // longer has to ask which one is meant.
    root().curves()[1].alive = false;
    run("do_shape_bend", "1");
    EXPECT_EQ(state_.status_text.rfind("Shape Bend (keep length) \u00b7 ", 0), 0u)
        << state_.status_text;
    // Undo goes back to just before the bend, when the second curve was already dead, so the next
    // run again finds one curve and a straight bar.
    state_.history.undo();
    // The faces are not selected again, so the bend and its undo have to leave the selection
    // usable between them.
    run("do_shape_bend", "0");
    EXPECT_EQ(state_.status_text.rfind("Shape Bend (stretch) \u00b7 ", 0), 0u)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(" \u00b7 Ctrl+Z undoes"), std::string::npos);
}

TEST_F(MeshEditCommands, Loft) {
    Mesh& m = root();
    const std::uint32_t a = square(m, 0.0f), b = square(m, 1.0f);
    state_.selected_faces = {a};
    run("do_loft", "0");
    EXPECT_EQ(state_.status_text,
              "Loft: select at least two faces \u2014 each one's outline becomes a station");
    state_.selected_faces = {a, b};
    // Argument "1" closes the loft into a ring, which needs three stations; the same two faces are
    // enough for the open loft below.
    run("do_loft", "1");
    EXPECT_EQ(state_.status_text,
              "Loft as Ring: select at least three faces, in order round the ring");
    EXPECT_EQ(state_.history.size(), 0u);
    run("do_loft", "0");
    // Two outlines of four points have one gap between them, and each side of the outline gives
    // one quad across it: four quads.
    EXPECT_EQ(
        state_.status_text.rfind("Loft \u00b7 2 station(s) at 4 point(s) each \u2192 4 quad(s)", 0),
        0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 1u);

    std::vector<std::uint32_t> many;
    // Thirty-three squares at heights 3 to 35 are one more than the limit of 32.
    for (int i = 0; i < 33; ++i) many.push_back(square(m, 3.0f + static_cast<float>(i)));
    state_.selected_faces = many;
    run("do_loft", "0");
    EXPECT_EQ(
        state_.status_text,
        "Loft: 33 faces selected, and 32 stations is the limit \u2014 select the few outlines "
        "to skin between, not the whole model");
    EXPECT_EQ(state_.history.size(), 1u);
}

TEST_F(MeshEditCommands, SweepProfileRefusals) {
    // An index far past the end of the catalogue must be refused before it is used to look up an
    // entry. The model is empty here, so this check comes ahead of those on the geometry.
    run("do_sweep_profile", "100000");
    EXPECT_EQ(state_.status_text,
              "Sweep Profile: that catalogue entry is gone \u2014 reopen the menu");
}

TEST_F(MeshEditCommands, CircleCentreFromTwoChords) {
    Mesh& m = root();
    // The three points lie on a circle of radius 2 about the origin.
    const auto p = m.add_vertex({2, 0, 0}), q = m.add_vertex({0, 2, 0}),
               r = m.add_vertex({-2, 0, 0});
    m.add_triangle(p, q, r);
    m.link_shared_edges();
    const std::uint32_t pq = edge_between(m, p, q), qr = edge_between(m, q, r),
                        rp = edge_between(m, r, p);
    state_.selected_edges = {pq, qr, rp};
    run("do_find_circle_centre");
    EXPECT_EQ(state_.status_text,
              "T\u00ecm t\u00e2m \u0111\u01b0\u1eddng tr\u00f2n: ch\u1ecdn \u0111\u00fang 2 "
              "\u0111o\u1ea1n th\u1eb3ng tr\u00ean cung tr\u00f2n");
    // The same edge twice passes the count of two, but its two bisectors are parallel and never
    // meet in one point. It gets the second refusal, not the first.
    state_.selected_edges = {pq, pq};
    run("do_find_circle_centre");
    EXPECT_EQ(state_.status_text,
              "T\u00ecm t\u00e2m \u0111\u01b0\u1eddng tr\u00f2n: 2 \u0111o\u1ea1n th\u1eb3ng song "
              "song ho\u1eb7c "
              "kh\u00f4ng c\u00f9ng m\u1eb7t ph\u1eb3ng");
    EXPECT_EQ(state_.history.size(), 0u);
    // Guides are hidden first to show that the command turns them on; otherwise the new centre
    // point would not be seen.
    state_.guides_visible = false;
    state_.selected_edges = {pq, qr};
    run("do_find_circle_centre");
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_TRUE(state_.guides_visible);
    ASSERT_EQ(m.guides().size(), 1u);
    // The bisector of the first chord passes through (1, 1) and that of the second through (-1,
    // 1). Both run through the origin, which is the centre.
    EXPECT_NEAR(m.guides()[0].a.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.guides()[0].a.y, 0.0f, 1e-5f);
}

TEST_F(MeshEditCommands, ObjectCentres) {
    run("do_find_centres");
    EXPECT_EQ(state_.status_text,
              "T\u00ecm t\u00e2m: ch\u1ecdn m\u1eb7t, c\u1ea1nh ho\u1eb7c group/component "
              "tr\u01b0\u1edbc");
    SceneNode* open = state_.document.create_group(state_.document.root(), "Open");
    open->transform = Mat4::translation({10, 0, 0});
    SceneNode* other = state_.document.create_group(state_.document.root(), "Other");
    unit_box(other->mesh, {0, 0, 0}, {2, 2, 2});
    Mesh& g = open->mesh;
    // A right triangle: the box centre (0.5, 0.5) differs from the vertex average.
    const auto a = g.add_vertex({0, 0, 0}), b = g.add_vertex({1, 0, 0}),
               c = g.add_vertex({0, 1, 0});
    const std::uint32_t tri = *g.add_triangle(a, b, c);
    g.link_shared_edges();
    state_.open_node = open;
    state_.selected_faces = {tri};
    state_.selected_edges = {edge_between(g, a, b)};
    // The open group is in the node selection as well. It gets no centre of its own, so the face,
    // the edge and the other group make three points, not four.
    state_.node_selection = {other, open};
    run("do_find_centres");
    EXPECT_EQ(state_.status_text,
              "T\u00ecm t\u00e2m: \u0111\u1eb7t 3 \u0111i\u1ec3m t\u00e2m \u2022 Ctrl+Z "
              "\u0111\u1ec3 ho\u00e0n t\u00e1\u0063");
    ASSERT_EQ(g.guides().size(), 3u);
    // The guides come in the order face, edge, node. The face's point is the middle of its
    // bounding box, (0.5, 0.5); the average of its corners would be about (0.33, 0.33).
    EXPECT_NEAR(g.guides()[0].a.x, 0.5f, 1e-5f);
    EXPECT_NEAR(g.guides()[0].a.y, 0.5f, 1e-5f);
    // The second guide is the middle of edge a-b, halfway from (0, 0) to (1, 0).
    EXPECT_NEAR(g.guides()[1].a.x, 0.5f, 1e-5f);
    EXPECT_NEAR(g.guides()[1].a.y, 0.0f, 1e-5f);
    // The other group's centre (1, 1, 1) in the open group's frame.
    EXPECT_NEAR(g.guides()[2].a.x, -9.0f, 1e-5f);
    EXPECT_NEAR(g.guides()[2].a.z, 1.0f, 1e-5f);
    // The three points were placed as one step, so one undo removes them together.
    state_.history.undo();
    EXPECT_EQ(g.guides().size(), 0u);
    state_.open_node = nullptr;
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// The command ids reach the handlers through the window's dispatch: Thicken's prompt (1810)
// at its default on a rectangle closes a slab, Dissolve Edge (1822) on a border edge refuses
// without a history entry, Loft (1989) over two squares reports its quads, Shape Bend (1983)
// with two curves names them.
TEST_F(MeshEditCommands, CommandIdsReachTheHandlers) {
    const std::uint32_t base = square(root());
    root().link_shared_edges();
    state_.selected_edges = {edge_between(root(), 0, 1)};
    // command() goes through the window by number, unlike run(), which finds the handler by name.
    // A wrong entry in the dispatch shows up here.
    command(1822);
    EXPECT_EQ(state_.status_text,
              "Only an edge between two faces can be dissolved; that one borders a single face.");
    EXPECT_EQ(state_.history.size(), 0u);

    state_.selected_edges.clear();
    state_.selected_faces = {base};
    command(1810);
    // The menu command only opens the prompt. The square is thickened when Enter is pressed, with
    // the default of 0.1 since nothing was typed.
    EXPECT_EQ(state_.typing.prompt.kind, 1);
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "Thicken 0.1 m: 1 face(s) \u2192 6, open edges 4 \u2192 0");
    EXPECT_EQ(root().count_naked_edges(), 0u);
    // The refused dissolve and the opening of the prompt added nothing, so the slab is the only
    // step.
    EXPECT_EQ(state_.history.size(), 1u);

    reset();
    const std::uint32_t a = square(root(), 0.0f), b = square(root(), 2.0f);
    state_.selected_faces = {a, b};
    command(1989);
    EXPECT_EQ(
        state_.status_text.rfind("Loft \u00b7 2 station(s) at 4 point(s) each \u2192 4 quad(s)", 0),
        0u)
        << state_.status_text;
    // Shape Bend looks for selected geometry before it looks at the curves, so a face has to be
    // selected to reach the line about two curves.
    state_.selected_faces = {a};
    root().add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    root().add_curve({{0, 1, 0}, {1, 1, 0}}, false);
    command(1983);
    EXPECT_EQ(state_.status_text.rfind("Shape Bend: this model holds 2 curves", 0), 0u)
        << state_.status_text;
}

}  // namespace
}  // namespace zelkor
