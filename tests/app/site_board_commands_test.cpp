// The Site and Panel menus' commands through the window's ids and the typed prompt: contour
// checks and repairs, moving, draping, flattening and cropping, buildings, merges and roads,
// boards and their joints, Push Face, and the align and numbering of the top-level parts.
// Each edit is one undo step; each refusal writes its sentence and leaves the model alone.
#include "app/commands/site_board_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/actions/board_reports.h"
#include "app/actions/plan_view.h"
#include "app/actions/selection_linework.h"
#include "app/input/typed_value.h"
#include "generators/joinery.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// Undo is sent as a window command like the edits themselves. One such command has to take back
// everything a single edit did.
constexpr CommandId kUndoId = 1006;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
// A search from the back that may start only at position 0 compares just the head and does not
// scan the rest of the text.
bool starts(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

// Adds geometry builders and measuring helpers to the window input fixture. Commands go in by id,
// values through the typed prompt, and results are read from the status text, the mesh and the
// history stamp.
class SiteBoardCommands : public testing::WindowInput {
  protected:
    Mesh& root() { return *state_.root_mesh; }
    std::size_t alive_faces(const Mesh& m) const {
        // Faces with alive false still stand in the array, so its size would count too many.
        std::size_t n = 0;
        for (const Face& f : m.faces()) n += f.alive ? 1 : 0;
        return n;
    }
    // Opens the prompt of ID, types TEXT into it (nothing: the proposal) and presses Enter.
    void prompt(CommandId id, const std::string& text = "") {
        command(id);
        // ASSERT leaves only this helper, not the test that called it, so the test goes on after a
        // prompt that failed to open.
        ASSERT_NE(state_.typing.prompt.kind, 0) << id;
        // Replaces whatever the prompt holds. With an empty text, Enter takes the proposed value.
        state_.typing.prompt.text = text;
        tap(VK_RETURN);
    }
    std::uint32_t quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        // C++ leaves the order of evaluating these arguments open, so the vertex ids need not rise
        // from a to d. The corners still arrive in the right order; tests should not rely on the
        // ids.
        const auto f =
            m.add_quad(m.add_vertex(a), m.add_vertex(b), m.add_vertex(c), m.add_vertex(d));
        // A refused quad is reported here, because the 0 returned in its place is also a valid
        // face id.
        EXPECT_TRUE(f.has_value());
        return f ? *f : 0;
    }
    // A flat square on the ground from (lo, lo) to (hi, hi) at height Z, facing up.
    std::uint32_t level_square(Mesh& m, float lo, float hi, float z) {
        // The corners run counterclockwise seen from above, which makes the normal point up.
        return quad(m, {lo, lo, z}, {hi, lo, z}, {hi, hi, z}, {lo, hi, z});
    }
    // Four points give four segments when closed and three when open.
    std::uint32_t square_curve(Mesh& m, float lo, float hi, float z, bool closed = true) {
        return m.add_curve({{lo, lo, z}, {hi, lo, z}, {hi, hi, z}, {lo, hi, z}}, closed);
    }
    SceneNode* group(const std::string& name, Vec3 lo, Vec3 hi) {
        SceneNode* g = state_.document.create_group(state_.document.root(), name);
        test::add_box(g->mesh, lo, hi);
        // Boxes need their shared edges linked before commands that follow edges from face to face
        // can treat them as one body.
        g->mesh.link_shared_edges();
        return g;
    }
    Aabb bounds(const SceneNode* n) const {
        Aabb b;
        EXPECT_TRUE(state_.document.node_world_bounds(n, b));
        return b;
    }
    // Measures alive faces only, so vertices left without a face do not widen the box. A mesh
    // without alive faces makes the expectation fail.
    Aabb mesh_bounds(const Mesh& m) const {
        Aabb b;
        EXPECT_TRUE(m.compute_aabb_of_faces(m.alive_faces(), b));
        return b;
    }
    // The stamp moves with the undo history. Equal values before and after a command mean that it
    // added no undo step.
    std::uint64_t stamp() const { return state_.history.stamp(); }
};

// ---------------------------------------------------------------- the dispatch

TEST_F(SiteBoardCommands, EveryHandlerOfTheMenusJoinsTheDispatch) {
    for (const char* name :
         {"do_check_contours", "do_join_contours", "do_extrude_up_to_contours", "do_drape",
          "do_move_to_plane", "do_crop_to_boundary", "do_merge_buildings", "set_align_axis",
          "do_align_parts", "do_number_parts"})
        EXPECT_NE(find_handler(name), nullptr) << name;
    // These names must stay unknown to the lookup; an entry under one of them would make the test
    // fail.
    for (const char* name : {"do_join_contour_ends", "do_extrude_to_contours",
                             "do_move_to_face_plane", "do_merge_building_masses"})
        EXPECT_EQ(find_handler(name), nullptr) << name;
}

// ---------------------------------------------------------------- contours

TEST_F(SiteBoardCommands, ContourCommandsSayWhatIsMissingBeforeLookingFurther) {
    struct Case {
        CommandId id;
        const char* status;
    };
    const Case cases[] = {
        {1900,
         "Check Contours: this model has no contour lines. Open a site plan, or import a DXF whose "
         "contours "
         "are drawn as splines."},
        {1901, "Join contours: this model holds no contour curves to repair"},
        // No face selected refuses before the curves are looked at.
        {1902,
         "Extrude up to contours: select the flat site face(s) first (Edit \xe2\x96\xb8 Select "
         "All, "
         "Ctrl+Alt+A, takes the whole plan)"},
    };
    // Taken before the loop and compared at the very end, so one check covers all four refusals.
    const std::uint64_t before = stamp();
    for (const Case& c : cases) {
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status) << c.id;
    }
    // With a face selected, the same command gets past its first check and now reports the missing
    // contours.
    state_.selected_faces = {level_square(root(), 0, 4, 0)};
    command(1902);
    EXPECT_EQ(state_.status_text,
              "Extrude up to contours: this model holds no contour curves to measure against");
    EXPECT_EQ(stamp(), before);
}

TEST_F(SiteBoardCommands, CrossingContoursAreNamedByCheckAndRefusedByExtrudeUp) {
    // In plan the two squares overlap and cross at (10, 5) and (5, 10), one at height 0 and the
    // other at height 1. Two heights at one point are a contradiction for contours.
    square_curve(root(), 0, 10, 0);
    square_curve(root(), 5, 15, 1);
    // Without a selected face, Extrude up would refuse for that reason and not reach the crossing.
    state_.selected_faces = {level_square(root(), 1, 3, 0)};
    // Cleared after the set-up so that the flag can only be set by the check itself.
    state_.scene_dirty = false;
    command(1900);
    EXPECT_TRUE(starts(state_.status_text, "Check contours REFUSED: ")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "| contour 0 vs 1 at (")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "z 0.000 / 1.000")) << state_.status_text;
    EXPECT_FALSE(state_.scene_dirty);  // a check changes nothing, not even the picture
    const std::uint64_t before = stamp();
    command(1902);
    EXPECT_TRUE(starts(state_.status_text, "Extrude up refused: ")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "| contour 0 vs 1 at (")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "\xe2\x80\x94 run Site \xe2\x96\xb8 Check Contours"))
        << state_.status_text;
    EXPECT_EQ(stamp(), before);
}

TEST_F(SiteBoardCommands, OpenContoursAreCountedAndCannotSetALevel) {
    // The four points without a closing side explain the 3 segments in the report.
    square_curve(root(), 0, 10, 2, false);
    command(1900);
    EXPECT_TRUE(starts(state_.status_text, "Check contours OK | 0 closed, 1 open, 3 segment(s) | "))
        << state_.status_text;
    // The face lies inside the outline in plan, so what refuses it is the open curve and not its
    // position.
    state_.selected_faces = {level_square(root(), 1, 3, 0)};
    command(1902);
    EXPECT_EQ(state_.status_text,
              "Extrude up refused: no closed contour -- an open contour encloses nothing and "
              "cannot set a level (1 "
              "face(s) in, 1 contour(s))");
}

TEST_F(SiteBoardCommands, JoiningClosedContoursRepairsNothing) {
    square_curve(root(), 0, 10, 0);
    const std::uint64_t before = stamp();
    command(1901);
    EXPECT_TRUE(starts(state_.status_text, "Join contours \xc2\xb7 0 joined, 0 loop(s) closed"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing to repair")) << state_.status_text;
    // A repair that finds nothing must not leave an empty undo step behind, which the user would
    // have to step through.
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(root().curves().size(), 1u);
}

TEST_F(SiteBoardCommands, ExtrudeUpRaisesTheSiteFaceToItsContourInOneUndoStep) {
    // The contour reaches from -1 to 5 around a face from 0 to 4 and lies at height 2. The 4 by 4
    // face raised by 2 gives the 32.0 m³ in the report.
    square_curve(root(), -1, 5, 2);
    state_.selected_faces = {level_square(root(), 0, 4, 0)};
    const std::size_t faces = alive_faces(root());
    command(1902);
    EXPECT_TRUE(starts(state_.status_text, "Extrude up \xc2\xb7 1 of 1 face(s) built | "))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text,
                    "1 level(s) 2.00\xe2\x80\x93"
                    "2.00 m"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "32.0 m\xc2\xb3")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    EXPECT_GT(alive_faces(root()), faces);
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 2.0f);
    command(kUndoId);
    // Both the face count and the height are compared, so walls left behind by the undo would
    // show.
    EXPECT_EQ(alive_faces(root()), faces);
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 0.0f);
}

// ---------------------------------------------------------------- moving, draping, flattening

TEST_F(SiteBoardCommands, MoveToZProposesThePlanStoreyAndUndoesInOneStep) {
    const auto box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    state_.selected_faces = {box[1]};  // the top
    // The prompt proposes the base of the current plan storey. The top face lies at 1, so going to
    // 3.3 is a move of 2.3 m.
    plan_state().storey_base = 3.3f;
    prompt(1905);
    EXPECT_EQ(state_.status_text,
              "Move to Z 3.300 m \xc2\xb7 4 of 4 vertex/vertices moved | 0 already there | largest "
              "move 2.300 m "
              "\xc2\xb7 Ctrl+Z undoes");
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 3.3f);
    // The same height again moves nothing and records nothing. That is why the single undo below
    // goes back to height 1 and not to 3.3.
    prompt(1905, "3.3");
    EXPECT_TRUE(has(state_.status_text, "0 of 4 vertex/vertices moved | 4 already there"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing moved")) << state_.status_text;
    command(kUndoId);
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 1.0f);
    state_.selected_faces.clear();
    // The prompt opens even with an empty selection; the refusal comes after Enter.
    prompt(1905);
    EXPECT_EQ(state_.status_text,
              "Move to Z: select the geometry to lift first (vertices, edges or faces)");
}

TEST_F(SiteBoardCommands, MoveToPlaneTakesThePlaneFromTheLastFaceAndMovesOnlyVerticesAndEdges) {
    const auto box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    const std::uint32_t plane = level_square(root(), 3, 4, 5);
    // The last face of the selection supplies the plane, at height 5. The box's top is selected as
    // a face too, but faces are not moved, so there is nothing to move yet.
    state_.selected_faces = {box[1], plane};
    command(1912);
    EXPECT_EQ(state_.status_text,
              "Move to Plane: select the vertices or edges to move as well as the target face");
    // The top's four corners go from height 1 to height 5, the 4.000 m of the report.
    state_.selected_vertices = root().face_vertices(box[1]);
    command(1912);
    EXPECT_EQ(state_.status_text,
              "Move to Plane of face " + std::to_string(plane) +
                  " \xc2\xb7 4 of 4 vertex/vertices moved | 0 already on it | largest move 4.000 m "
                  "\xc2\xb7 Ctrl+Z undoes");
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 5.0f);
    // This id lies far beyond the few faces of the mesh, so the selection is not empty but names
    // no face that could give a plane.
    state_.selected_faces = {box[1] + 1000};
    command(1912);
    EXPECT_EQ(
        state_.status_text,
        "Move to Plane: select the target FACE as well \xe2\x80\x94 it is what supplies the plane");
}

TEST_F(SiteBoardCommands, DrapeLandsOnTheOtherVisibleGeometryAndThenFindsItAlreadyThere) {
    command(1903);
    EXPECT_EQ(state_.status_text,
              "Project down: select the linework to drape first (vertices, edges or faces)");
    // The ground is in a group of its own, apart from the root mesh that holds the selected
    // square, so the drape has other geometry to land on.
    SceneNode* ground = state_.document.create_group(state_.document.root(), "Ground");
    level_square(ground->mesh, -10, 10, 0);
    // At height 2 and well inside the ground in plan, all four corners find something below them.
    state_.selected_faces = {level_square(root(), 0, 1, 2)};
    command(1903);
    EXPECT_TRUE(starts(state_.status_text,
                       "Project down \xc2\xb7 4 of 4 vertex/vertices moved | 0 already on the "
                       "ground, 0 found none | largest move 2.000 m"))
        << state_.status_text;
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 0.0f);
    // Taken after the first drape, so the repeated drape and the magnet up must both leave the
    // history alone.
    const std::uint64_t before = stamp();
    command(1903);
    EXPECT_TRUE(has(state_.status_text, "0 of 4 vertex/vertices moved | 4 already on the ground"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing moved")) << state_.status_text;
    EXPECT_EQ(stamp(), before);
    command(1904);  // up onto what lies above: the vertices already sit on the ground's level
    EXPECT_TRUE(starts(state_.status_text, "Magnet up \xc2\xb7 0 of 4 vertex/vertices moved"))
        << state_.status_text;
    EXPECT_EQ(stamp(), before);
}

TEST_F(SiteBoardCommands, FlattenTakesOnlyTheFirstSelectedNode) {
    prompt(1906);
    EXPECT_TRUE(starts(state_.status_text, "Flatten: pick a group or component first"))
        << state_.status_text;
    // The root is refused as well, although it is a node like others: its loose geometry is not
    // reached through the node.
    state_.node_selection = {state_.document.root()};
    prompt(1906);
    EXPECT_TRUE(starts(state_.status_text,
                       "Flatten: the root's loose geometry lives in this shell's own mesh buffer"))
        << state_.status_text;
    SceneNode* a = group("A", {0, 0, 2}, {1, 1, 3});
    SceneNode* b = group("B", {3, 0, 2}, {4, 1, 3});
    // Both groups are selected and both have their tops at 3. Only the first may come down to 0,
    // and the second keeps its height.
    state_.node_selection = {a, b};
    prompt(1906);  // the proposal is 0
    EXPECT_TRUE(
        starts(state_.status_text, "Flatten to z 0.000 m \xc2\xb7 1 node(s), 1 with geometry"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    EXPECT_FLOAT_EQ(bounds(a).max.z, 0.0f);
    EXPECT_FLOAT_EQ(bounds(b).max.z, 3.0f);
}

TEST_F(SiteBoardCommands, CropNeedsOneConvexOutlineAndUndoesInOneStep) {
    test::add_box(root(), {0, 0, 0}, {4, 4, 1});
    root().link_shared_edges();
    command(1907);
    EXPECT_TRUE(starts(state_.status_text, "Crop to boundary: select exactly ONE face"))
        << state_.status_text;
    Mesh& m = root();
    // An L with its inner corner at (2, 2), which makes the outline concave. A braced list is
    // evaluated from left to right, so here the vertices are made in the order written.
    const auto l =
        m.add_ngon({m.add_vertex({1, 1, 0}), m.add_vertex({3, 1, 0}), m.add_vertex({3, 2, 0}),
                    m.add_vertex({2, 2, 0}), m.add_vertex({2, 3, 0}), m.add_vertex({1, 3, 0})});
    ASSERT_TRUE(l.has_value());
    state_.selected_faces = {*l};
    const std::size_t faces = alive_faces(root());
    command(1907);
    EXPECT_TRUE(starts(state_.status_text, "Crop to boundary refused: ")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text,
                    "| 6-point outline, concave or undecided in plan (the concave path is off"))
        << state_.status_text;
    EXPECT_EQ(alive_faces(root()), faces);
    // A square takes the place of the L as the selection. It lies at height 0.5, inside the box,
    // so the outline counts in plan and not by its height.
    state_.selected_faces = {level_square(root(), 1, 3, 0.5f)};
    command(1907);
    EXPECT_TRUE(starts(state_.status_text, "Crop to boundary \xc2\xb7 4-point convex outline, "))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    // The selection is emptied along with the crop; the outline face is not left selected.
    EXPECT_TRUE(state_.selected_faces.empty());
    // The box went from 0 to 4 and now ends at the outline's 1 and 3.
    const Aabb cropped = mesh_bounds(root());
    EXPECT_FLOAT_EQ(cropped.min.x, 1.0f);
    EXPECT_FLOAT_EQ(cropped.max.y, 3.0f);
    command(kUndoId);
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.x, 4.0f);
}

// While a group is open the selected ids are the group's, and the engines read the root
// model's mesh: the commands that take selected ids refuse instead of editing other faces.
TEST_F(SiteBoardCommands, CommandsThatReadSelectedIdsRefuseWhileAGroupIsOpen) {
    // The root holds a board and a contour, so the commands in the table would have something to
    // work on if they overlooked the open group.
    const auto box = test::add_box(root(), {0, 0, 0}, {0.6f, 0.4f, 0.018f});
    root().link_shared_edges();
    square_curve(root(), -1, 5, 2);
    SceneNode* g = group("Open", {5, 0, 0}, {6, 1, 1});
    state_.open_node = g;
    // These ids are valid in the root mesh too. A command that took them for root faces and edges
    // would change the board instead of failing by itself.
    state_.selected_faces = {box[1]};
    state_.selected_edges = {0, 1};
    struct Case {
        CommandId id;
        // Tells whether the command asks for a value first. For those the refusal is expected
        // after Enter, not when the prompt opens.
        bool prompt;
        const char* command;
    };
    const Case cases[] = {{1902, false, "Extrude up to contours"},
                          {1903, false, "Project down"},
                          {1904, false, "Magnet up"},
                          {1905, true, "Move to Z"},
                          {1907, false, "Crop to boundary"},
                          {1912, false, "Move to Plane"},
                          {1908, true, "Generate buildings"},
                          {1910, true, "Road profile"},
                          {1921, true, "Groove"},
                          {1924, true, "Rabbet"},
                          {1925, true, "Tenon"},
                          {1928, true, "Mortise"},
                          {1931, true, "Drill"},
                          {1990, true, "Rabbet Pair"}};
    // A full copy of the mesh, so face and vertex counts can be compared after all the commands
    // have run.
    const Mesh before = root();
    const std::uint64_t at = stamp();
    for (const Case& c : cases) {
        if (c.prompt)
            prompt(c.id);
        else
            command(c.id);
        EXPECT_TRUE(
            starts(state_.status_text, std::string(c.command) + ": a group or component is open"))
            << c.id << " " << state_.status_text;
        EXPECT_TRUE(has(state_.status_text, "close the group first")) << c.id;
    }
    EXPECT_EQ(stamp(), at);
    EXPECT_EQ(alive_faces(root()), alive_faces(before));
    EXPECT_EQ(root().vertices().size(), before.vertices().size());
}

// ---------------------------------------------------------------- buildings and roads

TEST_F(SiteBoardCommands, GenerateBuildingsExtrudesAClosedCurveToTheTypedHeight) {
    // The outline is 10 by 10, which with the proposed 3 m gives the 300.0 m³ below.
    square_curve(root(), 0, 10, 0);
    prompt(1908);  // the proposal, 3 m
    EXPECT_TRUE(
        starts(state_.status_text, "Generate buildings \xc2\xb7 1 built of 1, 0 skipped | "))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "300.0 m\xc2\xb3 at z 0.00")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "linework: 1 ring(s)")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    EXPECT_FLOAT_EQ(mesh_bounds(root()).max.z, 3.0f);
    command(kUndoId);
    // Only the curve was there before, so after the undo no face may be alive.
    EXPECT_EQ(alive_faces(root()), 0u);
}

TEST_F(SiteBoardCommands, GenerateBuildingsRefusesBadHeightsAndMissingLinework) {
    const std::uint64_t at = stamp();
    // Called directly, without the prompt, so that NaN can be passed in. NaN is neither above nor
    // below zero, and a test for h <= 0 alone would let it through.
    for (float h : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        apply_generate_buildings(h);
        EXPECT_EQ(state_.status_text, "Generate buildings: the height has to be positive") << h;
    }
    prompt(1908, "0");
    EXPECT_EQ(state_.status_text, "Generate buildings: the height has to be positive");
    prompt(1908);
    EXPECT_EQ(state_.status_text,
              "Generate buildings: no site linework \xe2\x80\x94 no guides, no curves, and no face "
              "selected to take a "
              "plan outline from");
    // Three points left open give two segments and enclose nothing. There is linework now, so the
    // command gets further than before and fails at chaining it.
    root().add_curve({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, false);  // no closed region
    prompt(1908);
    EXPECT_TRUE(
        starts(state_.status_text, "Generate buildings: the linework will not chain \xe2\x80\x94 "))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, "| 2 segment(s) (0 guide, 2 curve, 0 face-ring)"))
        << state_.status_text;
    EXPECT_EQ(stamp(), at);
}

TEST_F(SiteBoardCommands, LineworkWithASpurStillChains) {
    square_curve(root(), 0, 10, 0);
    root().add_guide({10, 10, 0}, {14, 14, 0}, 0);  // dangles off a corner
    root().add_guide({20, 20, 0}, {30, 30, 0}, 1);  // an endless guide is no linework
    SiteLineworkCounts counts;
    // Four sides of the square and the one finite guide make five segments. The endless guide is
    // left out of both the list and the count.
    EXPECT_EQ(site_linework(state_, counts).size(), 5u);
    EXPECT_EQ(counts.guides, 1u);
    EXPECT_EQ(counts.curves, 4u);
    prompt(1908, "2");
    EXPECT_TRUE(starts(state_.status_text, "Generate buildings \xc2\xb7 1 built of 1"))
        << state_.status_text;
    // 10 by 10 by the typed 2 m: the guide hanging off the corner adds nothing to the volume.
    EXPECT_TRUE(has(state_.status_text, "200.0 m\xc2\xb3")) << state_.status_text;
    // The space before the 0 matters, because without it a count such as 10 would match as well.
    EXPECT_FALSE(has(state_.status_text, " 0 spur segment(s) pruned")) << state_.status_text;
}

TEST_F(SiteBoardCommands, MergeWithoutTouchingMassesHasNothingToMerge) {
    command(1909);
    EXPECT_EQ(state_.status_text, "Merge buildings refused: mesh has no alive faces");
    test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    // The boxes stand 4 m apart, so they share no wall and no vertex that could be welded.
    test::add_box(root(), {5, 0, 0}, {6, 1, 1});
    root().link_shared_edges();
    // Taken after the boxes exist, so it covers the merge that finds nothing to do.
    const std::uint64_t at = stamp();
    command(1909);
    EXPECT_TRUE(starts(state_.status_text,
                       "Merge buildings \xc2\xb7 0 vertex/vertices welded, 0 party-wall face(s) "
                       "retired"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing to merge")) << state_.status_text;
    EXPECT_EQ(stamp(), at);
}

// The edges of a box's top face and its corners' vertical edges make every shape of run.
class RoadCenterlines : public SiteBoardCommands {
  protected:
    // The edges are linked before the top's edges are read, so a neighbouring face refers to the
    // same edges.
    RoadCenterlines() {
        box_ = test::add_box(root(), {0, 0, 0}, {4, 2, 1});
        root().link_shared_edges();
        top_ = root().face_edges(box_[1]);
    }
    // The edge of the mesh between two corner positions.
    std::uint32_t edge(Vec3 a, Vec3 b) {
        const Mesh& m = root();
        // Searches the edges one by one and accepts either direction. Comparing floats exactly
        // works because the corners used are small whole numbers, which a float holds exactly.
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t u = 0, v = 0;
            if (!m.edges()[e].alive || !m.edge_endpoints(e, u, v)) continue;
            const Vec3 p = m.vertices()[u].position(), q = m.vertices()[v].position();
            if ((p == a && q == b) || (p == b && q == a)) return e;
        }
        // Reported as a failure, because the 0 returned next is itself a possible edge id.
        ADD_FAILURE() << "no edge";
        return 0;
    }
    std::vector<std::uint32_t> box_;
    // The four edges around the top face, used as the closed loop.
    std::vector<std::uint32_t> top_;
};

TEST_F(RoadCenterlines, OnlyOneOpenRunOfAliveEdgesIsACenterline) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> edges;
        const char* error;
    };
    // ab and bc meet at the corner (4, 0, 1). down starts at that same corner, so all three
    // together make a fork. far runs along the opposite side and shares no corner with ab, so
    // those two are separate runs.
    const std::uint32_t ab = edge({0, 0, 1}, {4, 0, 1}), bc = edge({4, 0, 1}, {4, 2, 1});
    const std::uint32_t down = edge({4, 0, 1}, {4, 0, 0}), far = edge({0, 2, 1}, {4, 2, 1});
    const Case cases[] = {
        {"none",
         {},
         "select the centerline as a run of edges first (Edit \xe2\x96\xb8 Select \xe2\x96\xb8 "
         "Edge Loop, or pick edges "
         "with the Select tool)"},
        {"dead", {100000}, "none of the selected edges is alive"},
        {"loop", top_,
         "the selected edges close a loop \xe2\x80\x94 a road centerline has to be open, because "
         "the two ends would "
         "overlap at the seam"},
        {"fork",
         {ab, bc, down},
         "the selected edges branch \xe2\x80\x94 a road centerline cannot fork"},
        {"apart", {ab, far}, "the selected edges are not one single run"},
    };
    for (const Case& c : cases) {
        state_.selected_edges = c.edges;
        // Starts with a point in it, so the check for an empty list shows that a refusal clears
        // what the caller passed in.
        std::vector<Vec3> points{{9, 9, 9}};
        std::string error;
        EXPECT_FALSE(road_centerline_from_selection(state_, points, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(points.empty()) << c.name;
    }
    // Given in reverse order on purpose: the points are chained by their shared corner, not by the
    // order of selection. The test fixes the middle point and leaves open at which end the run
    // starts.
    state_.selected_edges = {bc, ab};
    std::vector<Vec3> points;
    std::string error;
    ASSERT_TRUE(road_centerline_from_selection(state_, points, error)) << error;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], (Vec3{4, 0, 1}));  // the shared corner in the middle
}

TEST_F(RoadCenterlines, ARoadIsBuiltAlongTheRunAndADropOfZeroIsRefused) {
    state_.selected_edges = {edge({0, 0, 1}, {4, 0, 1})};
    const std::size_t faces = alive_faces(root());
    // Zero is accepted by the prompt and refused by the road itself, which then must not have
    // added faces.
    prompt(1910, "0");
    EXPECT_EQ(state_.status_text,
              "Road profile refused: drop is zero: there is no embankment to build (2 centerline "
              "point(s)) | the model "
              "was not touched");
    EXPECT_EQ(alive_faces(root()), faces);
    // With the proposed drop of 1 m the batter runs out 2 m, twice the drop, and the single edge
    // gives a centerline of 4 m over two points.
    prompt(1910);  // the proposal, 1 m
    EXPECT_TRUE(starts(state_.status_text, "Road profile \xc2\xb7 ")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text,
                    "| 7.0 m wide, drop 1.00 m, batter run 2.00 m | centerline 4.00 m over 2 "
                    "point(s)"))
        << state_.status_text;
    EXPECT_GT(alive_faces(root()), faces);
    command(kUndoId);
    EXPECT_EQ(alive_faces(root()), faces);
    // The loop is refused by the whole command too, with the same sentence that the centerline
    // helper gives.
    state_.selected_edges = top_;
    prompt(1910);
    EXPECT_TRUE(starts(state_.status_text, "Road profile: the selected edges close a loop"))
        << state_.status_text;
}

// ---------------------------------------------------------------- boards and joints

TEST_F(SiteBoardCommands, NewBoardMakesASoundBoardOfTheTypedThickness) {
    // Values are typed in metres and reported in millimetres: 0.018 becomes 18.0 mm, and 0.6 by
    // 0.4 by 0.018 gives the 0.004320 m³ below.
    prompt(1920, "0.018");
    // Cuts the report at its first bar, so the opening part can be compared in full.
    EXPECT_EQ(state_.status_text.substr(0, state_.status_text.find(" | ")),
              "New board 600 \xc3\x97 400 \xc3\x97 18.0 mm \xc2\xb7 6 face(s), 12 seam(s) linked "
              "(mesh-wide)");
    EXPECT_TRUE(has(state_.status_text,
                    "| solid OK: V 8 - E 12 + F 6 = 2, 0 open, 0 reversed | 0.004320 m\xc2\xb3 "
                    "\xc2\xb7 Ctrl+Z undoes"))
        << state_.status_text;
    const Aabb b = mesh_bounds(root());
    EXPECT_NEAR(b.max.x - b.min.x, 0.6f, 1e-6f);
    EXPECT_NEAR(b.max.y - b.min.y, 0.4f, 1e-6f);
    EXPECT_NEAR(b.max.z - b.min.z, 0.018f, 1e-6f);
    command(kUndoId);
    EXPECT_EQ(alive_faces(root()), 0u);
    // The refusal follows the undo, so it is tested on an empty model.
    prompt(1920, "0");
    EXPECT_EQ(state_.status_text, "New board: the thickness has to be positive");
}

TEST_F(SiteBoardCommands, AGrooveReportsTheDadoAndTheSameRemovedVolumeAsTheEngine) {
    prompt(1920, "0.018");
    // The engine on a copy of the same board is the reference.
    Mesh twin = root();
    PanelBox box;
    std::size_t measured = 0;
    // With nothing selected, the whole model is measured as the board, which is why six faces are
    // counted.
    ASSERT_TRUE(selected_board(state_, box, measured));
    EXPECT_EQ(measured, 6u);
    // The cut is made in the copy, so the document still holds the whole board when the command
    // runs with the same offset of 0.032.
    const GrooveResult expected = cut_groove(
        twin, box, groove_for_hardware(0, kThicknessMax, kPanelLength, 0.032f), PanelOptions{});
    ASSERT_TRUE(expected.ok) << expected.message;
    prompt(1921);  // LED strip, the proposal 0.032
    EXPECT_TRUE(starts(state_.status_text,
                       "Groove led-strip 12.0 \xc3\x97 8.0 mm at 32.0 mm \xc2\xb7 through dado, 2 "
                       "open end(s) | 0.600 m long"))
        << state_.status_text;
    char removed[64];
    // Rounded to six decimals as the report does. Comparing texts avoids a tolerance and still
    // ties the reported volume to the engine's own.
    std::snprintf(removed, sizeof removed, "removed %.6f m\xc2\xb3",
                  static_cast<double>(expected.removed_volume));
    EXPECT_TRUE(has(state_.status_text, removed)) << state_.status_text << " / " << removed;
    EXPECT_TRUE(has(state_.status_text, "| solid OK: ")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    // The report is limited in UTF-16 units, and one unit takes at most three bytes in UTF-8. 512
    // units can therefore be no longer than 1536 bytes.
    EXPECT_LE(state_.status_text.size(), 3u * 512u);
    EXPECT_EQ(alive_faces(root()), alive_faces(twin));
    command(kUndoId);
    EXPECT_EQ(alive_faces(root()), 6u);
}

TEST_F(SiteBoardCommands, CutsRefuseWithTheEnginesWordsAndChangeNothing) {
    prompt(1920, "0.018");
    struct Case {
        CommandId id;
        const char* typed;
        const char* head;
    };
    // Each value sits on its limit: a pitch of 8 mm equals the hole's diameter, so neighbouring
    // holes would touch, and a groove at offset 0 lies flush with the edge.
    const Case cases[] = {
        {1931, "0.008",
         "Drill refused: pitch is not larger than the diameter -- the holes would intersect | 2 "
         "\xc3\x97 \xc3\xb8"
         "8.0 mm at 8.0 mm pitch, 11.5 deep, 9.0 mm in from the face"},
        {1921, "0",
         "Groove refused: groove flush with an edge is a rabbet -- use cut_rabbet | led-strip"},
    };
    const std::uint64_t at = stamp();
    for (const Case& c : cases) {
        prompt(c.id, c.typed);
        EXPECT_TRUE(starts(state_.status_text, c.head)) << state_.status_text;
        // A refusal also names the measured board, so the user can tell which piece the command
        // took.
        EXPECT_TRUE(has(state_.status_text,
                        "600.0 \xc3\x97 400.0 \xc3\x97 18.0 mm board (6 face(s) measured)"))
            << state_.status_text;
    }
    EXPECT_EQ(stamp(), at);
    EXPECT_EQ(alive_faces(root()), 6u);
}

TEST_F(SiteBoardCommands, ASingleFlatFaceIsNoBoardForAnyCut) {
    // The square has no extent in z, and one measured face is the count in the sentence. The five
    // commands must give the same wording after their own name.
    state_.selected_faces = {level_square(root(), 0, 1, 0)};
    struct Case {
        CommandId id;
        const char* word;
    };
    const Case cases[] = {
        {1921, "Groove"}, {1924, "Rabbet"}, {1925, "Tenon"}, {1928, "Mortise"}, {1931, "Drill"}};
    for (const Case& c : cases) {
        prompt(c.id);
        EXPECT_EQ(state_.status_text, std::string(c.word) +
                                          ": no board to cut \xe2\x80\x94 select one rectangular "
                                          "board first (Edit \xe2\x96\xb8 Select All, "
                                          "Ctrl+Alt+A, takes the whole model, which is the same "
                                          "board on a one-board document). 1 alive "
                                          "face(s) measured; a board needs three strictly positive "
                                          "extents, so a single flat face is not "
                                          "one");
    }
}

TEST_F(SiteBoardCommands, AMortiseIsSunkIntoThePositiveEndAndATenonStandsOut) {
    prompt(1920, "0.018");
    // The volume of the whole board is the base for both joints: a mortise takes away from it and
    // a tenon adds to it.
    const float before = root().compute_volume();
    prompt(1928, "12");  // typed as millimetres by mistake: 12 m is refused
    EXPECT_TRUE(starts(state_.status_text, "Mortise refused: ")) << state_.status_text;
    prompt(1928, "0.012");  // along the length
    EXPECT_TRUE(
        starts(state_.status_text, "Mortise mong cho length \xc2\xb7 30.0 \xc3\x97 9.0 mm, "))
        << state_.status_text;
    // The pocket is 30 by 9 mm and 12 mm deep, which is 0.00000324 m³. The tolerance of 1e-7 is
    // small against that, so a wrong depth would be noticed.
    EXPECT_NEAR(root().compute_volume(), before - 0.030f * 0.009f * 0.012f, 1e-7f);
    // The mortise is taken back so that the tenon is compared with the whole board.
    command(kUndoId);
    prompt(1926, "0.010");  // a tenon across the width
    EXPECT_TRUE(starts(state_.status_text,
                       "Tenon mong cho width \xc2\xb7 9.0 \xc3\x97 12.0 mm, 10.0 mm projection"))
        << state_.status_text;
    EXPECT_GT(root().compute_volume(), before);
}

TEST_F(SiteBoardCommands, ARabbetPairNeedsFacesOnExactlyTwoBoards) {
    // Boards are 0.6 m long and start 1 m apart, so a gap of 0.4 m keeps them separate bodies.
    // Each box adds six faces, so board n owns the ids from 6n to 6n + 5.
    auto board = [&](float x) {
        test::add_box(root(), {x, 0, 0}, {x + 0.6f, 0.4f, 0.018f});
        root().link_shared_edges();
    };
    board(0);
    board(1);
    board(2);
    prompt(1990);  // nothing selected: every face, three boards
    EXPECT_EQ(state_.status_text,
              "Rabbet Pair needs exactly two boards \xe2\x80\x94 the selection spans 3. Select "
              "some faces on each of the "
              "two boards.");
    // Ids 1 and 7 are the same face of the first and second board. Two boards are found, but each
    // part of the selection has only two extents.
    state_.selected_faces = {1, 7};  // one face of each: a flat selection is no board
    prompt(1990);
    EXPECT_EQ(
        state_.status_text,
        "Rabbet Pair: one of the two selections is flat \xe2\x80\x94 a board needs three extents");
    // Ids 0 to 11 are all the faces of the first two boards; the third board stays out of the
    // selection.
    state_.selected_faces = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // the first two boards
    const std::uint64_t at = stamp();
    prompt(1990);
    EXPECT_TRUE(starts(state_.status_text, "Rabbet Pair \xc2\xb7 lap 12.0 mm | tongues "))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    EXPECT_TRUE(state_.selected_faces.empty());
    // The earlier refusals are not covered by this stamp; it is taken just before the cut and must
    // differ after it.
    EXPECT_NE(stamp(), at);
}

TEST_F(SiteBoardCommands, PushFaceTakesTwoEntersAndKeepsTheLastThickness) {
    const auto box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    command(3302);
    EXPECT_EQ(state_.status_text, "Push Face: chọn mặt trước, rồi bấm Push Face");
    // A missing face is reported twice, in the status line and in a message box.
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    state_.selected_faces = {box[1]};
    command(3302);
    ASSERT_EQ(state_.typing.prompt.kind, 24);
    tap(VK_RETURN);  // nothing typed: the first proposal
    EXPECT_EQ(state_.status_text, "Push Face: 1 tấm dày 17.5 mm • Ctrl+Z để hoàn tác");
    // The new board becomes the node selection and the face selection is emptied, so another face
    // must be picked before the next push.
    ASSERT_EQ(state_.node_selection.size(), 1u);
    SceneNode* first = state_.node_selection.front();
    EXPECT_EQ(first->name.rfind("Board", 0), 0u);
    EXPECT_TRUE(state_.selected_faces.empty());
    state_.selected_faces = {box[0]};
    command(3302);
    // This prompt takes millimetres: 5 is stored as 0.005 m.
    state_.typing.prompt.text = "5";
    tap(VK_RETURN);  // the first Enter stores the thickness
    // The selected node is still the first board, which shows that the first Enter with a typed
    // value has not made another.
    EXPECT_EQ(state_.node_selection.front(), first);
    tap(VK_RETURN);  // the second makes the board
    EXPECT_EQ(state_.status_text, "Push Face: 1 tấm dày 5 mm • Ctrl+Z để hoàn tác");
    EXPECT_FLOAT_EQ(state_.typing.prompt.push_face_thickness, 0.005f);
    state_.selected_faces = {box[2]};
    command(3302);
    // Opening the prompt again offers the stored thickness instead of the first proposal of 17.5
    // mm.
    EXPECT_EQ(modal_prompt_value(), 0.005f);  // the next opening proposes it
}

TEST(BoardCutReport, SaysBrokenAndNothingCutAsTheRecordHoldsThem) {
    // The record is filled by hand, with different numbers where they could be confused, so two
    // swapped values in the report would show. 16 - 25 + 10 gives the 1 written as the sum.
    ReringStats stats;
    stats.faces_erased = 3;
    stats.faces_added = 7;
    stats.vertices_added = 8;
    stats.linked_pairs = 22;
    stats.stray_edges_retired = 2;
    stats.half_edge_naked_edges = 1;
    stats.solid.vertices = 16;
    stats.solid.edges = 25;
    stats.solid.faces = 10;
    stats.solid.euler = 1;
    stats.solid.open_edges = 2;
    stats.solid.volume = 0.0042624f;
    EXPECT_EQ(board_cut_report(stats, false),
              " | 3 face(s) erased, 7 added, 8 vertex/vertices minted | 22 seam(s) linked, 2 stray "
              "edge(s) retired, 0 "
              "edge record(s) re-homed | solid BROKEN: V 16 - E 25 + F 10 = 1, 2 open, 0 "
              "non-manifold, 0 reversed, 1 "
              "naked | 0.004262 m\xc2\xb3 \xc2\xb7 nothing cut");
    // Only this flag turns BROKEN into OK; the numbers stay as they are and are not judged again
    // by the report.
    stats.solid.is_solid = true;
    const std::string cut = board_cut_report(stats, true);
    EXPECT_NE(cut.find("| solid OK: "), std::string::npos) << cut;
    // The ending is 17 bytes long: 16 characters, of which the middle dot takes two bytes.
    EXPECT_EQ(cut.substr(cut.size() - 17), " \xc2\xb7 Ctrl+Z undoes");
    // The widest record still fits the report's buffer of 512 units, the terminator included.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Sets the counters through pointers to the largest 64-bit value, which has 20 digits. A
    // counter added to the report belongs in this list too, or the widest case is no longer
    // tested.
    for (std::uint64_t* n :
         {&stats.faces_erased, &stats.faces_added, &stats.vertices_added, &stats.linked_pairs,
          &stats.stray_edges_retired, &stats.edge_records_rehomed, &stats.half_edge_naked_edges,
          &stats.solid.vertices, &stats.solid.edges, &stats.solid.faces, &stats.solid.open_edges,
          &stats.solid.nonmanifold, &stats.solid.reversed_pairs})
        *n = most;
    // The smallest value is the longest to print, because of its minus sign.
    stats.solid.euler = std::numeric_limits<std::int32_t>::min();
    stats.solid.volume = std::numeric_limits<float>::max();
    const std::string widest = board_cut_report(stats, true);
    EXPECT_EQ(widest.rfind(" | 18446744073709551615 face(s) erased, 18446744073709551615 added", 0),
              0u);
    // Cutting to 512 units changes nothing, so the report had not needed cutting.
    EXPECT_EQ(widest, bounded_status(widest, 512));
    EXPECT_LE(widest.size(), 511u + 4u);  // two characters of two bytes, the rest ASCII
}

TEST(BoundedStatus, CutsAtTheBufferSizeWithoutSplittingACodePoint) {
    // The capacity counts UTF-16 units and includes the terminator, while the texts are UTF-8.
    // Both kinds of length therefore differ as soon as a character is not ASCII.
    struct Case {
        std::string text;
        std::size_t capacity;
        std::string kept;
    };
    const std::string face = "\xf0\x9f\x99\x82";  // two UTF-16 units
    // With capacity 4 there is room for three units: "ab" and the middle dot fit although they
    // take four bytes. The face needs two units, so it is dropped whole at capacity 4 and kept at
    // 5. Capacity 0 gives an empty text. The literal with the dot is split because c and d would
    // be read as hexadecimal digits.
    const Case cases[] = {
        {"abcdef", 4, "abc"},  // the terminator takes one place
        {"ab\xc2\xb7"
         "cd",
         4, "ab\xc2\xb7"},       // a two-byte character is one unit
        {"ab" + face, 4, "ab"},  // the pair does not fit in the one place left
        {"ab" + face, 5, "ab" + face},
        {"short", 640, "short"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bounded_status(c.text, c.capacity), c.kept) << c.text << " " << c.capacity;
}

// ---------------------------------------------------------------- the top-level parts

TEST_F(SiteBoardCommands, AlignMinOnYGivesThePartsOneMinimumAndThenMovesNothing) {
    // The minima on y are 0, 3 and -2. The lowest is the target, so C stays and the other two
    // move, which is the 2 of 3 in the report.
    SceneNode* a = group("A", {0, 0, 0}, {1, 1, 1});
    SceneNode* b = group("B", {2, 3, 0}, {3, 4, 1});
    SceneNode* c = group("C", {4, -2, 0}, {5, 0, 1});
    // Chooses the axis for the commands that follow and moves nothing yet.
    command(1934);
    EXPECT_EQ(
        state_.status_text,
        "Align axis: y \xe2\x80\x94 Min / Center / Max / Distribute on the same submenu act on it");
    state_.open_node = a;  // an open group does not narrow the parts
    command(1936);
    EXPECT_TRUE(
        starts(state_.status_text,
               "Align min y \xc2\xb7 2 of 3 part(s) moved | 3 considered, 0 duplicate(s), 0 "
               "skipped (hidden or empty) | target -2.000 m"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    for (SceneNode* n : {a, b, c}) EXPECT_FLOAT_EQ(bounds(n).min.y, -2.0f) << n->name;
    // The second align finds the parts in place and records no step, so the undo below reaches
    // back to the first one.
    const std::uint64_t at = stamp();
    command(1936);
    EXPECT_TRUE(has(state_.status_text, "0 of 3 part(s) moved")) << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing moved")) << state_.status_text;
    EXPECT_EQ(stamp(), at);
    // The group is closed again before the undo, so the undo runs at the top level.
    state_.open_node = nullptr;
    command(kUndoId);
    EXPECT_FLOAT_EQ(bounds(b).min.y, 3.0f);
}

TEST_F(SiteBoardCommands, AlignNeedsTwoVisibleParts) {
    group("Shown", {0, 0, 0}, {1, 1, 1});
    SceneNode* hidden = group("Hidden", {2, 0, 0}, {3, 1, 1});
    // The hidden part still exists at the top level; it is counted as skipped, which leaves one
    // part to align.
    hidden->visible = false;
    // No axis was chosen in this test, and the message names x.
    command(1936);
    EXPECT_EQ(state_.status_text,
              "Align min x: needs two or more top-level parts with visible geometry \xe2\x80\x94 "
              "this model offers 1 (1 "
              "skipped as hidden or empty). Ctrl+G makes a part out of a selection");
}

TEST_F(SiteBoardCommands, NumberingPreviewsRenamesAndThenHasNothingToChange) {
    command(1941);
    EXPECT_EQ(state_.status_text,
              "Number parts: this model has no top-level group or component to number (Ctrl+G "
              "makes one out of a "
              "selection)");
    std::vector<SceneNode*> parts;
    for (const char* name : {"left", "right", "top"})
        parts.push_back(group(name, {0, 0, 0}, {1, 1, 1}));
    // The preview must leave both the names and the history as they are; the same stamp shows that
    // it recorded nothing.
    const std::uint64_t at = stamp();
    command(1940);
    EXPECT_EQ(state_.status_text,
              "Number parts PREVIEW \xc2\xb7 3 of 3 part(s) would change, 0 already named that, 0 "
              "collision(s) | "
              "\xe2\x80\x9cPart 01\xe2\x80\x9d \xe2\x80\xa6 \xe2\x80\x9cPart 03\xe2\x80\x9d "
              "\xc2\xb7 nothing renamed");
    EXPECT_EQ(parts[0]->name, "left");
    EXPECT_EQ(stamp(), at);
    // The real run gives the names that the preview announced, in the order in which the groups
    // were made.
    command(1941);
    EXPECT_TRUE(starts(state_.status_text, "Number parts \xc2\xb7 3 of 3 part(s) renamed"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 Ctrl+Z undoes")) << state_.status_text;
    EXPECT_EQ(parts[0]->name, "Part 01");
    EXPECT_EQ(parts[2]->name, "Part 03");
    // The third run finds the names already right and adds no step, so one undo brings back the
    // first names.
    command(1941);
    EXPECT_TRUE(has(state_.status_text, "0 of 3 part(s) renamed, 3 already named that"))
        << state_.status_text;
    EXPECT_TRUE(has(state_.status_text, " \xc2\xb7 nothing to change")) << state_.status_text;
    command(kUndoId);
    EXPECT_EQ(parts[1]->name, "right");
}

TEST_F(SiteBoardCommands, NumberingPadsToTwoDigitsWithoutCuttingLongerNumbers) {
    std::vector<SceneNode*> parts;
    // A hundred parts are the fewest that reach a three-digit number, since numbering starts at 1.
    for (int i = 0; i < 100; ++i)
        parts.push_back(group("p" + std::to_string(i), {0, 0, 0}, {1, 1, 1}));
    command(1941);
    EXPECT_EQ(parts[0]->name, "Part 01");
    EXPECT_EQ(parts[10]->name, "Part 11");
    // Two digits are the least width and not a limit: 1 becomes 01, 11 stays, and 100 keeps all
    // its digits.
    EXPECT_EQ(parts[99]->name, "Part 100");
}

}  // namespace
}  // namespace zelkor
