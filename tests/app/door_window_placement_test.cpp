// The Place Component click: a door or window (or, without definitions, the chosen kind) cut
// into the clicked wall and placed in the opening as one undo step under its own label; a
// plain component placed at the click; the prompt that says what comes next; the choice of
// door or window. Walls are a box built in code; the component library is the test's own.
#include "app/actions/door_window_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/actions/definition_actions.h"
#include "app/view/view_camera.h"
#include "app/chrome/chrome_mouse.h"
#include "app/commands/node_commands.h"
#include "app/toolsets/stairs_placement.h"
#include "app/document/run_command.h"
#include "app/document/wide_texts.h"
#include "core/commands/command_harness.h"
#include "core/commands/history.h"
#include "core/document/catalogs.h"
#include "core/foundation/assets.h"
#include "support/box_mesh.h"
#include "generators/opening_commands.h"
#include "tools/opening_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

ComponentDefinition definition(const std::string& id, const std::string& category, Vec3 size) {
    ComponentDefinition d;
    d.id = id;
    d.name = id + " name";
    d.category = category;
    test::add_box(d.mesh, {0, 0, 0}, size);
    return d;
}

class DoorWindowPlacement : public testing::WindowInput {
  protected:
    DoorWindowPlacement() {
        set_library_definitions_source(&library_);
        state_.document.definitions.clear();
        state_.edit.place_index = 0;
        state_.edit.place_kind = 0;
        // A wall 4 m long, 0.2 m thick and 3 m high; its front face looks along -Y.
        wall_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {4, 0.2f, 3});
        state_.root_mesh->link_shared_edges();
    }
    ~DoorWindowPlacement() override { set_library_definitions_source(nullptr); }

    std::uint32_t front() const { return wall_[2]; }
    std::uint32_t top() const { return wall_[1]; }
    bool has_vertex(Vec3 p) const {
        for (const auto& v : state_.root_mesh->vertices())
            if (v.alive && length(v.position() - p) < 1e-4f) return true;
        return false;
    }
    std::string last_label() const {
        const std::uint64_t n = state_.history.index();
        return n == 0 ? std::string() : state_.history.command_at(n - 1)->label();
    }
    SceneNode* placed() const {
        return state_.node_selection.empty() ? nullptr : state_.node_selection[0];
    }

    std::vector<ComponentDefinition> library_;
    std::vector<std::uint32_t> wall_;
};

// The opening takes the definition's extents (else the kind's defaults), its bottom at the
// wall's lowest height plus the sill (0 for a door, 0.9 for a window, whatever the window's
// own height), centred on the click.
TEST_F(DoorWindowPlacement, TheOpeningTakesTheSizeAndSillOfTheKind) {
    struct Case {
        const char* name;
        std::vector<ComponentDefinition> definitions;
        std::int32_t place_kind;
        float width, height, sill;
        const char* label;
    };
    const Case cases[] = {
        {"no definitions, door", {}, 0, 0.9f, 2.1f, 0.0f, "Place Door"},
        {"no definitions, window", {}, 1, 1.2f, 1.4f, 0.9f, "Place Window"},
        {"door definition 0.8 x 2.0",
         {definition("d", "doors", {0.8f, 0.05f, 2.0f})},
         1,
         0.8f,
         2.0f,
         0.0f,
         "Place Door"},
        {"window definition 1.0 x 1.2",
         {definition("w", "windows", {1.0f, 0.05f, 1.2f})},
         0,
         1.0f,
         1.2f,
         0.9f,
         "Place Window"},
        {"flat door definition keeps the default height",
         {definition("f", "doors", {0.7f, 0.05f, 0.0f})},
         0,
         0.7f,
         2.1f,
         0.0f,
         "Place Door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.document.definitions.clear();
        for (const ComponentDefinition& d : c.definitions) state_.document.add_definition(d);
        state_.edit.place_kind = c.place_kind;
        const std::uint64_t steps = state_.history.index();
        const Mesh before = *state_.root_mesh;
        EXPECT_TRUE(do_place_at_click({2.0f, 0.0f, 1.7f}, static_cast<std::int32_t>(front())));
        EXPECT_EQ(state_.history.index(), steps + 1);
        EXPECT_EQ(last_label(), c.label);
        EXPECT_EQ(state_.history.open_group_count(), 0u);
        const float x0 = 2.0f - c.width / 2, x1 = 2.0f + c.width / 2;
        EXPECT_TRUE(has_vertex({x0, 0, c.sill}));
        EXPECT_TRUE(has_vertex({x1, 0, c.sill + c.height}));
        // Through the wall: the far face has the hole too.
        EXPECT_TRUE(has_vertex({x1, 0.2f, c.sill + c.height}));
        ASSERT_NE(placed(), nullptr);
        EXPECT_EQ(state_.status_text,
                  node_display_name(state_.document, *placed()) +
                      " placed in a new opening. Click another wall to place one more.");
        // One undo takes back the door or window and the cut: the wall is the one it was,
        // record for record (the rebuild rewired its neighbours in place).
        state_.history.undo();
        EXPECT_FALSE(has_vertex({x0, 0, c.sill}));
        testing::expect_restored(*state_.root_mesh, before, testing::UndoCompare::KeepSlots);
        EXPECT_FALSE(state_.document.contains_node(placed()));
        state_.node_selection.clear();
    }
}

// Off a wall no cut is tried: the door stands at the click facing -Y under "Place Component".
TEST_F(DoorWindowPlacement, OffAWallTheDoorIsPlacedWithoutACut) {
    Mesh& mesh = *state_.root_mesh;
    const std::uint32_t degenerate = wall_[5];
    struct Case {
        const char* name;
        std::int32_t face;
    };
    const Case cases[] = {
        {"the wall's top (normal z 1)", static_cast<std::int32_t>(top())},
        {"no face", -1},
        {"a face id past the mesh", 100000},
        {"a face with a zero normal", static_cast<std::int32_t>(degenerate)},
    };
    mesh.faces().write(degenerate).normal = {0, 0, 0};
    const std::uint64_t faces = mesh.faces().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.node_selection.clear();
        EXPECT_TRUE(do_place_at_click({1.0f, 0.1f, 3.0f}, c.face));
        EXPECT_EQ(last_label(), "Place Component");
        EXPECT_EQ(mesh.faces().size(), faces);
        ASSERT_NE(placed(), nullptr);
        EXPECT_EQ(state_.status_text, node_display_name(state_.document, *placed()) +
                                          " placed. Click another wall to place one more.");
        Mat4 world;
        ASSERT_TRUE(state_.document.node_world_transform(placed(), world));
        for (float m : world.m) EXPECT_TRUE(std::isfinite(m));
    }
}

// A door larger than the wall is placed all the same, at the unshifted point, and says that
// the wall was not cut.
TEST_F(DoorWindowPlacement, AnOpeningThatDoesNotFitLeavesTheWallWhole) {
    state_.document.add_definition(definition("big", "doors", {6.0f, 0.05f, 2.0f}));
    const std::uint64_t faces = state_.root_mesh->faces().size();
    do_place_at_click({2.0f, 0.0f, 1.0f}, static_cast<std::int32_t>(front()));
    EXPECT_EQ(last_label(), "Place Door");
    ASSERT_NE(placed(), nullptr);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 6u);
    EXPECT_GE(state_.root_mesh->faces().size(), faces);
    EXPECT_EQ(state_.status_text,
              node_display_name(state_.document, *placed()) +
                  " placed, but its opening does not fit this wall here, so the wall was not cut. "
                  "Click another wall to place one more.");
}

// The 0.03 m shift into the wall comes only with a cut.
TEST_F(DoorWindowPlacement, OnlyACutMovesTheDoorIntoTheWall) {
    state_.document.add_definition(definition("d", "doors", {0.8f, 0.05f, 2.0f}));
    do_place_at_click({2.0f, 0.0f, 1.0f}, static_cast<std::int32_t>(front()));
    Mat4 cut_world;
    ASSERT_TRUE(state_.document.node_world_transform(placed(), cut_world));
    state_.history.undo();
    state_.document.definitions[0].mesh = Mesh();
    test::add_box(state_.document.definitions[0].mesh, {0, 0, 0}, {6.0f, 0.05f, 2.0f});
    do_place_at_click({2.0f, 0.0f, 1.0f}, static_cast<std::int32_t>(front()));
    Mat4 whole_world;
    ASSERT_TRUE(state_.document.node_world_transform(placed(), whole_world));
    const Vec3 cut_at = cut_world.transform_point({0, 0, 0});
    const Vec3 whole_at = whole_world.transform_point({0, 0, 0});
    EXPECT_NEAR(cut_at.y - whole_at.y, 0.03f, 1e-4f);
}

// A click whose ray passes through an opening already in the wall (cut before, by the Opening
// tool's command) sets the door or window into it, its bottom where the opening's is and
// centred across it, without cutting again; a jamb under the cursor is no wall to stand on.
// A click on the whole wall still cuts.
TEST_F(DoorWindowPlacement, AClickThroughAnOpeningSetsTheDoorOrWindowIntoIt) {
    Mesh& mesh = *state_.root_mesh;
    // Where the cut road stands a 0.9 x 2.1 door cut at x = 2: the reference frame.
    state_.document.add_definition(definition("d", "doors", {0.9f, 0.05f, 2.1f}));
    state_.document.add_definition(definition("w", "windows", {1.2f, 0.05f, 1.4f}));
    state_.edit.place_index = 0;
    do_place_at_click({2.0f, 0.0f, 1.0f}, static_cast<std::int32_t>(front()));
    ASSERT_NE(placed(), nullptr);
    Mat4 cut_road;
    ASSERT_TRUE(state_.document.node_world_transform(placed(), cut_road));
    state_.history.undo();
    state_.node_selection.clear();
    // A door hole at x 1.55..2.45 and a window hole at x 2.9..3.5 (0.6 wide), z 1.0..2.4.
    ASSERT_TRUE(run_command(state_, std::make_unique<CutOpeningCommand>(mesh, front(), 2, 0.9f, 2.1f,
                                                                         Vec3{2.0f, 0.0f, 1.05f}, 0.0f)));
    std::int32_t front_left = -1;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
        if (mesh.face_alive(f) && mesh.faces()[f].normal.y < -0.99f) front_left = static_cast<std::int32_t>(f);
    ASSERT_GE(front_left, 0);
    ASSERT_TRUE(run_command(state_, std::make_unique<CutOpeningCommand>(mesh, static_cast<std::uint32_t>(front_left),
                                                                         3, 0.6f, 1.4f, Vec3{3.2f, 0.0f, 1.7f}, 0.0f)));
    // The window hole's right jamb (facing -X at x = 3.5).
    std::int32_t jamb = -1;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.face_alive(f) || mesh.faces()[f].normal.x > -0.99f) continue;
        const auto ring = mesh.face_vertices(f);
        if (!ring.empty() && std::fabs(mesh.vertices()[ring[0]].position().x - 3.5f) < 1e-4f)
            jamb = static_cast<std::int32_t>(f);
    }
    ASSERT_GE(jamb, 0);
    struct Case {
        const char* name;
        std::size_t definition;
        Vec3 from, to;  // the click's ray, to the picked point
        bool hit;
        std::int32_t face;
        float centre_x, bottom;
    };
    const Case cases[] = {
        {"straight through the door's hole into the sky", 0, {2.0f, -5.0f, 1.0f}, {2.0f, 5.0f, 1.0f}, false, -1,
         2.0f, 0.0f},
        {"through the window's hole onto its far jamb", 1, {2.5f, -3.0f, 1.7f}, {3.5f, 0.1f, 1.7f}, true, jamb, 3.2f,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.edit.place_index = static_cast<std::int32_t>(c.definition);
        const std::uint64_t faces = mesh.faces().size(), alive = mesh.count_alive_faces();
        PlaceClickRay through;
        through.ray = {c.from, c.to - c.from};
        through.hit_distance = c.hit ? length(c.to - c.from) : std::numeric_limits<float>::infinity();
        EXPECT_TRUE(do_place_at_click(c.to, c.face, &through));
        EXPECT_EQ(last_label(), c.definition == 0 ? "Place Door" : "Place Window");
        EXPECT_EQ(mesh.faces().size(), faces);
        EXPECT_EQ(mesh.count_alive_faces(), alive);
        ASSERT_NE(placed(), nullptr);
        EXPECT_EQ(state_.status_text, node_display_name(state_.document, *placed()) +
                                          " placed in the opening. Click another wall to place one more.");
        Aabb box;
        ASSERT_TRUE(state_.document.node_world_bounds(placed(), box));
        EXPECT_NEAR(0.5f * (box.min.x + box.max.x), c.centre_x, 1e-3f);
        EXPECT_NEAR(box.min.z, c.bottom, 1e-3f);
        if (c.definition == 0) {
            Mat4 world;
            ASSERT_TRUE(state_.document.node_world_transform(placed(), world));
            for (int i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], cut_road.m[i], 1e-4f) << i;
        }
    }
    // On the whole wall beside the holes the click cuts a new opening.
    state_.edit.place_index = 0;
    front_left = -1;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
        if (mesh.face_alive(f) && mesh.faces()[f].normal.y < -0.99f && mesh.point_in_face(f, {0.6f, 0, 1}, 1e-4f))
            front_left = static_cast<std::int32_t>(f);
    ASSERT_GE(front_left, 0);
    const std::uint64_t alive = mesh.count_alive_faces();
    PlaceClickRay solid;
    solid.ray = {{0.6f, -5.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    solid.hit_distance = 5.0f;
    do_place_at_click({0.6f, 0.0f, 1.0f}, front_left, &solid);
    EXPECT_EQ(state_.status_text, node_display_name(state_.document, *placed()) +
                                      " placed in a new opening. Click another wall to place one more.");
    EXPECT_NE(mesh.count_alive_faces(), alive);
}

// A wall of a group (turned a quarter about Z and moved) is a wall too: the click's face in
// the group's own mesh is cut there, in the group's coordinates, and the door and then the
// window stand in their openings in the world, facing out of the wall; the root mesh is not
// touched, a click through the door's opening sets the door in it, and an undo gives the
// group its walls back.
TEST_F(DoorWindowPlacement, AWallInsideAGroupIsCutInTheGroupAndTheDoorStandsInItsOpening) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "Walls");
    ASSERT_NE(group, nullptr);
    // Its front face (local y = 0, facing -Y) faces the world's +X at x = 10.
    test::add_box(group->mesh, {0, 0, 0}, {4, 0.2f, 3});
    group->mesh.link_shared_edges();
    group->transform = Mat4::translation({10, 5, 0}) * Mat4::rotation_z(1.5707963f);
    const Mesh root_before = *state_.root_mesh;
    const Mesh walls_before = group->mesh;
    const auto has_local = [&](Vec3 p) {
        for (const auto& v : group->mesh.vertices())
            if (v.alive && length(v.position() - p) < 1e-4f) return true;
        return false;
    };
    // Clicks from +X onto the wall at world (10, y, z): local (y - 5, 0, z).
    const auto click = [&](float y, float z, std::int32_t face) {
        PlaceClickRay through;
        through.ray = {{15, y, z}, {-1, 0, 0}};
        through.hit_distance = 5.0f;
        through.hit_node = group;
        through.hit_mesh = &group->mesh;
        through.hit_face = face;
        EXPECT_TRUE(do_place_at_click({10, y, z}, -1, &through));
    };
    struct Case {
        const char* name;
        std::int32_t kind;
        float y, z, width, height, sill;
    };
    // The library's door and window, in the document's definitions 0 and 1.
    state_.document.add_definition(definition("d", "doors", {0.9f, 0.05f, 2.1f}));
    state_.document.add_definition(definition("w", "windows", {1.2f, 0.05f, 1.4f}));
    const Case cases[] = {{"the door", 0, 7.0f, 1.0f, 0.9f, 2.1f, 0.0f},
                          {"the window", 1, 8.3f, 1.5f, 1.2f, 1.4f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.edit.place_index = c.kind;
        std::int32_t face = -1;
        for (std::uint32_t f : group->mesh.alive_faces())
            if (group->mesh.faces()[f].normal.y < -0.99f &&
                group->mesh.point_in_face(f, {c.y - 5, 0, c.z}, 1e-4f))
                face = static_cast<std::int32_t>(f);
        ASSERT_GE(face, 0);
        click(c.y, c.z, face);
        EXPECT_EQ(last_label(), c.kind == 0 ? "Place Door" : "Place Window");
        const float x0 = c.y - 5 - c.width / 2, x1 = c.y - 5 + c.width / 2;
        EXPECT_TRUE(has_local({x0, 0, c.sill}));
        EXPECT_TRUE(has_local({x1, 0.2f, c.sill + c.height}));
        ASSERT_NE(placed(), nullptr);
        EXPECT_EQ(placed()->parent(), group);
        EXPECT_EQ(state_.status_text,
                  node_display_name(state_.document, *placed()) +
                      " placed in a new opening. Click another wall to place one more.");
        Aabb box;
        ASSERT_TRUE(state_.document.node_world_bounds(placed(), box));
        EXPECT_NEAR(0.5f * (box.min.y + box.max.y), c.y, 1e-3f);
        EXPECT_NEAR(box.min.z, c.sill, 1e-3f);
        // Within the wall's thickness, world x from 9.8 to 10: it faces along the wall's +X.
        EXPECT_GE(box.min.x, 9.8f - 1e-3f);
        EXPECT_LE(box.max.x, 10.0f + 1e-3f);
        EXPECT_LT(box.max.x - box.min.x, 0.2f);
    }
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), root_before.count_alive_faces());
    EXPECT_EQ(state_.root_mesh->vertices().size(), root_before.vertices().size());

    // Children of the group, the door and the window go where it goes.
    ASSERT_EQ(group->children.size(), 2u);
    std::vector<Aabb> boxes;
    for (const auto& child : group->children) {
        Aabb box;
        ASSERT_TRUE(state_.document.node_world_bounds(child.get(), box));
        boxes.push_back(box);
    }
    const Mat4 standing = group->transform;
    group->transform = Mat4::translation({2, 0, 0}) * standing;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Aabb box;
        ASSERT_TRUE(state_.document.node_world_bounds(group->children[i].get(), box));
        EXPECT_NEAR(length(box.min - (boxes[i].min + Vec3{2, 0, 0})), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(length(box.max - (boxes[i].max + Vec3{2, 0, 0})), 0.0f, 1e-4f) << i;
    }
    group->transform = standing;

    // Through the door's opening onto the room behind: set into it, no second cut.
    state_.edit.place_index = 0;
    const std::uint64_t alive = group->mesh.count_alive_faces();
    click(7.0f, 1.0f, -1);
    EXPECT_EQ(group->mesh.count_alive_faces(), alive);
    ASSERT_NE(placed(), nullptr);
    EXPECT_EQ(placed()->parent(), group);
    EXPECT_EQ(state_.status_text,
              node_display_name(state_.document, *placed()) +
                  " placed in the opening. Click another wall to place one more.");
    WallOpening opening;
    PlaceClickRay over;
    over.ray = {{15, 7.0f, 1.0f}, {-1, 0, 0}};
    over.hit_distance = std::numeric_limits<float>::infinity();
    over.hit_node = group;
    over.hit_mesh = &group->mesh;
    ASSERT_TRUE(opening_under_click(over, opening));
    EXPECT_NEAR(distance(opening.bottom_centre, Vec3{10, 7, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(distance(opening.normal, Vec3{1, 0, 0}), 0.0f, 1e-4f);
    EXPECT_NEAR(opening.width, 0.9f, 1e-4f);

    // Undone, the group has the walls it had.
    state_.history.undo();
    state_.history.undo();
    state_.history.undo();
    testing::expect_restored(group->mesh, walls_before, testing::UndoCompare::KeepSlots);
    state_.node_selection.clear();
}

// The box of the points of a preview's segments and markers.
Aabb preview_box(const ToolPreview& preview) {
    Aabb box;
    for (const auto& segment : preview.segments)
        for (const Vec3& p : segment) box.include_point(p);
    for (const PreviewMarker& m : preview.markers) box.include_point(m.point);
    return box;
}

// The ghost of a door or window is the box of the instance the click then places, wherever
// the click puts it: on the edited mesh's wall (door on the floor, window on its sill), on a
// wall of a group turned a quarter, into an opening already there, uncut where the opening
// does not fit, off any wall, and as the default slab when there are no definitions.
TEST_F(DoorWindowPlacement, TheGhostIsTheBoxOfTheInstanceTheClickPlaces) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "Walls");
    ASSERT_NE(group, nullptr);
    // Its front face (local y = 0, facing -Y) faces the world's +X at x = 10.
    test::add_box(group->mesh, {0, 0, 0}, {4, 0.2f, 3});
    group->mesh.link_shared_edges();
    group->transform = Mat4::translation({10, 5, 0}) * Mat4::rotation_z(1.5707963f);
    const auto group_face = [&](float y, float z) {
        for (std::uint32_t f : group->mesh.alive_faces())
            if (group->mesh.faces()[f].normal.y < -0.99f &&
                group->mesh.point_in_face(f, {y - 5, 0, z}, 1e-4f))
                return static_cast<std::int32_t>(f);
        return -1;
    };
    struct Case {
        const char* name;
        std::vector<ComponentDefinition> definitions;
        std::int32_t place_kind;
        bool grouped;  // on the group's wall at world (10, Y, Z), else the root's at (X, 0, Z)
        float at, z;
        std::int32_t face;  // on the root: the face clicked
        float bottom;       // where the placed instance's box starts up the wall
        bool undo;          // taken back before the next case
    };
    const ComponentDefinition door = definition("d", "doors", {0.9f, 0.05f, 2.1f});
    const ComponentDefinition window = definition("w", "windows", {1.2f, 0.05f, 1.4f});
    const ComponentDefinition wide = definition("big", "doors", {6.0f, 0.05f, 2.0f});
    const std::int32_t root_front = static_cast<std::int32_t>(front());
    const Case cases[] = {
        {"no definitions: the default door", {}, 0, false, 2.0f, 1.7f, root_front, 0.0f, true},
        {"a door on the root's wall", {door}, 0, false, 2.0f, 1.7f, root_front, 0.0f, true},
        {"a window on the root's wall", {window}, 1, false, 2.0f, 1.7f, root_front, 0.9f, true},
        {"a door too wide for the wall", {wide}, 0, false, 2.0f, 1.0f, root_front, 0.0f, true},
        {"off any wall (the wall's top)", {door}, 0, false, 1.0f, 3.0f,
         static_cast<std::int32_t>(top()), 3.0f, true},
        {"a window on the group's wall", {window}, 1, true, 8.3f, 1.5f, -1, 0.9f, true},
        {"a door on the group's wall", {door}, 0, true, 7.0f, 1.0f, -1, 0.0f, false},
        {"through the group's door opening", {door}, 0, true, 7.0f, 1.0f, -1, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.document.definitions.clear();
        for (const ComponentDefinition& d : c.definitions) state_.document.add_definition(d);
        state_.edit.place_index = 0;
        state_.edit.place_kind = c.place_kind;
        PlaceClickRay through;
        Vec3 point;
        std::int32_t face = c.face;
        if (c.grouped) {
            point = {10, c.at, c.z};
            through.ray = {{15, c.at, c.z}, {-1, 0, 0}};
            through.hit_distance = 5.0f;
            through.hit_node = group;
            through.hit_mesh = &group->mesh;
            through.hit_face = group_face(c.at, c.z);
            // Through an opening the ray meets nothing behind it.
            if (through.hit_face < 0) through.hit_distance = std::numeric_limits<float>::infinity();
            face = -1;
        } else {
            const bool on_front = c.face == root_front;
            point = {c.at, on_front ? 0.0f : 0.1f, c.z};
            through.ray = on_front ? Ray{point - Vec3{0, 5, 0}, {0, 1, 0}}
                                   : Ray{point + Vec3{0, 0, 5}, {0, 0, -1}};
            through.hit_distance = 5.0f;
        }
        ToolPreview ghost;
        ASSERT_TRUE(door_window_ghost(point, face, through, ghost));
        EXPECT_EQ(ghost.segments.size(), 12u);
        const Aabb shown = preview_box(ghost);
        EXPECT_TRUE(do_place_at_click(point, face, &through));
        ASSERT_NE(placed(), nullptr);
        Aabb box;
        ASSERT_TRUE(state_.document.node_world_bounds(placed(), box));
        EXPECT_NEAR(length(shown.min - box.min), 0.0f, 1e-4f);
        EXPECT_NEAR(length(shown.max - box.max), 0.0f, 1e-4f);
        EXPECT_NEAR(box.min.z, c.bottom, 1e-4f);
        if (c.undo) state_.history.undo();
        state_.node_selection.clear();
    }
    // A plain component has no door ghost: its own wireframe is drawn instead.
    state_.document.definitions.clear();
    state_.document.add_definition(definition("s", "stairs", {1, 3, 2.8f}));
    ToolPreview none;
    PlaceClickRay through;
    EXPECT_FALSE(door_window_ghost({2, 0, 1}, root_front, through, none));
    EXPECT_TRUE(none.segments.empty());
}

// The Opening tool on a wall of a closed group (turned a quarter and moved): the preview
// shows the opening on that wall in the world, and the click cuts it through the group's own
// walls and fits the joinery into the group, one undo step; the root mesh is not touched and
// the tool's context is the edited mesh's again. A face of the edited mesh, a locked group
// or a component's shared mesh are left to the tool's own road. With the group open the
// joinery goes into it too (it went under the root, in the group's coordinates).
TEST_F(DoorWindowPlacement, TheOpeningToolCutsAWallOfAClosedGroupInTheGroup) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "Walls");
    ASSERT_NE(group, nullptr);
    test::add_box(group->mesh, {0, 0, 0}, {4, 0.2f, 3});
    group->mesh.link_shared_edges();
    group->transform = Mat4::translation({10, 5, 0}) * Mat4::rotation_z(1.5707963f);
    std::int32_t face = -1;
    for (std::uint32_t f : group->mesh.alive_faces())
        if (group->mesh.faces()[f].normal.y < -0.99f) face = static_cast<std::int32_t>(f);
    ASSERT_GE(face, 0);
    const Mesh root_before = *state_.root_mesh;
    const Mesh walls_before = group->mesh;
    OpeningTool tool;
    tool.with_joinery = true;
    ToolContext c;
    c.mesh = state_.root_mesh;
    c.inference = &state_.inference;
    c.history = &state_.history;
    c.document = &state_.document;
    ScreenPick pick;
    pick.hit = true;
    pick.point = {10, 7, 1};
    pick.hit_node = group;
    pick.hit_mesh = &group->mesh;
    pick.hit_face = face;

    ToolPreview preview;
    ASSERT_TRUE(opening_preview_on_grouped_wall(tool, c, pick, pick.point, preview));
    EXPECT_TRUE(preview.ok) << preview.message;
    // The 0.9 x 2.1 door centred on the cursor across the wall, through its 0.2 m.
    const Aabb shown = preview_box(preview);
    EXPECT_NEAR(length(shown.min - Vec3{9.8f, 6.55f, 0.0f}), 0.0f, 1e-4f);
    EXPECT_NEAR(length(shown.max - Vec3{10.0f, 7.45f, 2.1f}), 0.0f, 1e-4f);
    EXPECT_EQ(c.mesh, state_.root_mesh);

    const std::uint64_t steps = state_.history.index();
    opening_tool_click(tool, c, pick, pick.point);
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(state_.history.index(), steps + 1);
    EXPECT_EQ(last_label(), "Door + joinery");
    EXPECT_EQ(c.mesh, state_.root_mesh);
    EXPECT_EQ(c.inference, &state_.inference);
    EXPECT_EQ(c.frame_node, nullptr);
    EXPECT_FALSE(c.has_hover);
    testing::expect_restored(*state_.root_mesh, root_before, testing::UndoCompare::KeepSlots);
    const auto has_local = [&](Vec3 p) {
        for (const auto& v : group->mesh.vertices())
            if (v.alive && length(v.position() - p) < 1e-4f) return true;
        return false;
    };
    EXPECT_TRUE(has_local({1.55f, 0, 0}));
    EXPECT_TRUE(has_local({2.45f, 0.2f, 2.1f}));
    ASSERT_EQ(group->children.size(), 1u);
    Aabb frame;
    ASSERT_TRUE(state_.document.node_world_bounds(group->children[0].get(), frame));
    // Across the opening at the wall's outer face (its frame stands out of the face a little).
    EXPECT_NEAR(0.5f * (frame.min.y + frame.max.y), 7.0f, 1e-3f);
    EXPECT_LT(frame.min.x, 10.0f);
    EXPECT_GT(frame.max.x, 9.8f);
    EXPECT_LT(frame.max.x - frame.min.x, 0.2f);
    state_.history.undo();
    testing::expect_restored(group->mesh, walls_before, testing::UndoCompare::KeepSlots);
    EXPECT_TRUE(group->children.empty());

    // Not a closed group's wall: nothing done here.
    SceneNode* instance =
        state_.document.create_instance(state_.document.root(), "x", "", Mat4{}, false);
    ASSERT_NE(instance, nullptr);
    struct Refusal {
        const char* name;
        std::int32_t face;
        const SceneNode* node;
        Mesh* mesh;
        bool locked;
    };
    const Refusal refusals[] = {
        {"a face of the edited mesh", static_cast<std::int32_t>(front()), group, &group->mesh, false},
        {"a locked group", -1, group, &group->mesh, true},
        {"a component instance", -1, instance, &instance->mesh, false},
        {"a mesh not the group's own", -1, group, &instance->mesh, false},
        {"nothing hit", -1, nullptr, nullptr, false},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        group->locked = r.locked;
        ScreenPick other = pick;
        other.face = r.face;
        other.hit_node = r.node;
        other.hit_mesh = r.mesh;
        EXPECT_FALSE(opening_preview_on_grouped_wall(tool, c, other, pick.point, preview));
    }
    group->locked = false;

    // Opened (double-clicked into), the group's walls are the edited mesh: the click cuts
    // them where the tool is told, in the group's coordinates, and the joinery still goes
    // into the group.
    state_.open_node = group;
    c.mesh = &group->mesh;
    ScreenPick inside;
    inside.hit = true;
    inside.face = face;
    inside.point = {2, 0, 1};
    inside.hit_node = group;
    inside.hit_mesh = &group->mesh;
    inside.hit_face = face;
    c.has_hover = true;  // as the window's click hands the face under the press
    c.hover_face = face;
    opening_tool_click(tool, c, inside, inside.point);
    c.has_hover = false;
    c.hover_face = -1;
    state_.open_node = nullptr;
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(c.frame_node, nullptr);
    EXPECT_TRUE(has_local({1.55f, 0, 0}));
    ASSERT_EQ(group->children.size(), 1u);
    ASSERT_TRUE(state_.document.node_world_bounds(group->children[0].get(), frame));
    EXPECT_NEAR(0.5f * (frame.min.y + frame.max.y), 7.0f, 1e-3f);
    state_.history.undo();
    EXPECT_TRUE(group->children.empty());
}

// Any definition that is neither door nor window goes in as a plain instance whose lowest
// corner sits on the click, on the current tag.
TEST_F(DoorWindowPlacement, APlainComponentIsPlacedAtItsLowestCorner) {
    ComponentDefinition stairs = definition("stair", "stairs", {1, 3, 2.8f});
    stairs.mesh.apply_transform(Mat4::translation({-0.5f, -1, 0.2f}));
    state_.document.add_definition(std::move(stairs));
    const std::uint64_t faces = state_.root_mesh->faces().size();
    do_place_at_click({5, 6, 0}, static_cast<std::int32_t>(front()));
    EXPECT_EQ(state_.root_mesh->faces().size(), faces);
    EXPECT_EQ(last_label(), "Create Instance");
    const SceneNode* node = state_.document.root()->children.back().get();
    EXPECT_EQ(node->definition_id, "stair");
    EXPECT_EQ(node->name, "stair name");
    EXPECT_EQ(node->tag, chrome_input().current_tag);
    Aabb box;
    ASSERT_TRUE(state_.document.node_world_bounds(node, box));
    EXPECT_NEAR(length(box.min - Vec3{5, 6, 0}), 0.0f, 1e-4f);
    EXPECT_EQ(state_.status_text, node_display_name(state_.document, *node) +
                                      " placed. Click to place another; Esc or Space ends.");
}

// The definition's material: found in the window's library, else taken from the built-in
// catalogue into it; an unknown name leaves the instance without one.
TEST_F(DoorWindowPlacement, TheDefinitionsMaterialIsFoundOrBroughtFromTheCatalogue) {
    MaterialLibrary catalogue;
    load_material_catalog(assets_dir(), catalogue);
    ASSERT_FALSE(catalogue.empty());
    const Material& wanted = catalogue.materials().back();
    struct Case {
        const char* name;
        bool in_library;
        std::string key;
        bool found;
    };
    const Case cases[] = {
        {"in the window's library", true, wanted.id, true},
        {"only in the catalogue", false, wanted.id, true},
        {"nowhere", false, "no_such_material", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.materials.clear();
        state_.materials.add(Material{});
        if (c.in_library) state_.materials.add(wanted);
        const std::size_t before = state_.materials.size();
        state_.document.definitions.clear();
        ComponentDefinition door = definition("d", "doors", {0.8f, 0.05f, 2.0f});
        door.default_material = c.key;
        state_.document.add_definition(std::move(door));
        do_place_at_click({2.0f, 0.0f, 1.0f}, static_cast<std::int32_t>(front()));
        ASSERT_NE(placed(), nullptr);
        if (!c.found) {
            EXPECT_LT(placed()->material, 0);
            EXPECT_EQ(state_.materials.size(), before);
        } else {
            ASSERT_GE(placed()->material, 0);
            EXPECT_EQ(state_.materials.get(static_cast<std::uint32_t>(placed()->material))->id,
                      wanted.id);
            EXPECT_EQ(state_.materials.size(), c.in_library ? before : before + 1);
        }
        state_.history.undo();
    }
}

TEST_F(DoorWindowPlacement, ThePromptNamesWhatTheNextClickPlaces) {
    // No definitions in the document nor the library: the kind and its default size.
    show_place_opening_prompt();
    EXPECT_EQ(state_.status_text,
              "Place: Door " + wide_length_text(0.9f) + " x " + wide_length_text(2.1f) +
                  ". Click a wall to place it. Press [ or ] for the other kind.");
    state_.edit.place_kind = 1;
    show_place_opening_prompt();
    EXPECT_EQ(state_.status_text,
              "Place: Window " + wide_length_text(1.2f) + " x " + wide_length_text(1.4f) +
                  ". Click a wall to place it. Press [ or ] for the other kind.");
    for (int i = 0; i < 11; ++i)
        state_.document.add_definition(definition("c" + std::to_string(i), "", {1, 1, 1}));
    state_.document.definitions[10].name.clear();
    struct Case {
        std::int32_t index;
        bool developer;
        const char* text;
    };
    const Case cases[] = {
        {10, false, "Place c10 (11/11). Click a wall to place it. Press [ or ] for another."},
        {11, false, "Place c0 name (1/11). Click a wall to place it. Press [ or ] for another."},
        {1, true, "Place c1 name (2/11) [c1]. Click a wall to place it. Press [ or ] for another."},
    };
    for (const Case& c : cases) {
        state_.edit.place_index = c.index;
        state_.developer_info = c.developer;
        show_place_opening_prompt();
        EXPECT_EQ(state_.status_text, c.text);
    }
    state_.developer_info = false;
}

// Without a definition list the first prompt brings the library in, so the door defaults
// show only when the library is empty too.
TEST_F(DoorWindowPlacement, TheFirstPromptBringsTheLibraryIn) {
    library_ = {definition("lib_door", "doors", {0.9f, 0.05f, 2.1f})};
    show_place_opening_prompt();
    EXPECT_EQ(state_.document.definitions.size(), 1u);
    EXPECT_EQ(state_.status_text,
              "Place lib_door name (1/1). Click a wall to place it. Press [ or ] for another.");
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(DoorWindowPlacement, DoorOrWindowChoosesTheFirstDefinitionOfItsCategory) {
    library_ = {definition("sofa", "furniture", {2, 1, 1}),
                definition("w1", "windows", {1, 0.1f, 1}), definition("d1", "doors", {1, 0.1f, 2}),
                definition("w2", "windows", {1, 0.1f, 1})};
    choose_door_or_window(1);
    EXPECT_EQ(state_.document.definitions.size(), 4u);
    EXPECT_EQ(state_.edit.place_index, 1);
    EXPECT_EQ(state_.edit.place_kind, 1);
    choose_door_or_window(0);
    EXPECT_EQ(state_.edit.place_index, 2);
    EXPECT_EQ(state_.edit.place_kind, 0);
    // No definition of the category: the index stays.
    state_.document.definitions[2].category = "railings";
    state_.edit.place_index = 3;
    choose_door_or_window(0);
    EXPECT_EQ(state_.edit.place_index, 3);
    // The kind follows the current definition's category, or stays for another category.
    sync_door_window_kind();
    EXPECT_EQ(state_.edit.place_kind, 1);
    state_.edit.place_index = 0;
    sync_door_window_kind();
    EXPECT_EQ(state_.edit.place_kind, 1);
}

// Y and Shift+Y choose the kind, make the Place Component tool active with that kind and show
// the prompt; a click in the viewport then goes to the placement.
TEST_F(DoorWindowPlacement, YAndShiftYStartThePlacement) {
    library_ = {definition("d1", "doors", {0.9f, 0.05f, 2.1f}),
                definition("w1", "windows", {1.2f, 0.05f, 1.4f})};
    key(VK_SHIFT);
    tap('Y');
    key(VK_SHIFT, false);
    ASSERT_EQ(state_.active_tool_kind, kToolPlaceComponent);
    auto* tool = dynamic_cast<PlaceComponentTool*>(state_.active_tool.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->place_kind, 1);
    EXPECT_EQ(state_.edit.place_index, 1);
    EXPECT_EQ(state_.status_text,
              "Place w1 name (2/2). Click a wall to place it. Press [ or ] for another.");
    tap('Y');
    EXPECT_EQ(state_.edit.place_index, 0);
    EXPECT_EQ(dynamic_cast<PlaceComponentTool*>(state_.active_tool.get())->place_kind, 0);
}

// A prepared stair goes in at the clicked ground point as a group "Stairs", turned a quarter
// counter-clockwise per turn (local +X onto world +Y for one), in one undo step; the click is
// taken only while stairs are armed, and the placement disarms them.
TEST_F(DoorWindowPlacement, ArmedStairsArePlacedTurnedAtTheClick) {
    EXPECT_FALSE(do_place_stairs(10, 10));
    state_.orbit_target = {0, 0, 0};
    state_.orbit_distance = 30;
    state_.orbit_pitch = 0.8f;
    update_camera_from_orbit();
    const Vec3 ground{-6, -5, 0};
    const auto px = pixel_of(ground);
    struct Case {
        const char* name;
        bool empty_mesh;
    };
    for (const Case c : {Case{"a stair", false}, Case{"an empty stair mesh", true}}) {
        SCOPED_TRACE(c.name);
        StairsPlacement& armed = stairs_placement();
        armed = StairsPlacement{};
        armed.active = true;
        if (!c.empty_mesh) test::add_box(armed.mesh, {0, 0, 0}, {2, 1, 1});
        armed.quarter_turns = 1;
        armed.note = "6 risers";
        const std::uint64_t steps = state_.history.index();
        press(px[0], px[1]);
        release(px[0], px[1]);
        EXPECT_FALSE(stairs_placement().active);
        EXPECT_TRUE(stairs_placement().mesh.vertices().empty());
        EXPECT_EQ(state_.history.index(), steps + 1);
        EXPECT_EQ(last_label(), "Stairs");
        EXPECT_EQ(state_.status_text, "Stairs placed: 6 risers (Ctrl+Z undoes)");
        ASSERT_NE(placed(), nullptr);
        EXPECT_EQ(placed()->name, "Stairs");
        EXPECT_LT(placed()->tag, 0);
        Aabb box;
        if (!c.empty_mesh) {
            ASSERT_TRUE(placed()->mesh.compute_aabb(box));
            // Local x 0..2, y 0..1 turned onto x -1..0, y 0..2 about the point.
            EXPECT_NEAR(box.max.x - box.min.x, 1.0f, 1e-4f);
            EXPECT_NEAR(box.max.y - box.min.y, 2.0f, 1e-4f);
            EXPECT_NEAR(box.max.x, ground.x, 0.1f);
            EXPECT_NEAR(box.min.y, ground.y, 0.1f);
        } else {
            EXPECT_EQ(placed()->mesh.count_alive_faces(), 0u);
        }
        SceneNode* group = placed();
        state_.history.undo();
        EXPECT_FALSE(state_.document.contains_node(group));
        state_.node_selection.clear();
    }
}

}  // namespace
}  // namespace zelkor
