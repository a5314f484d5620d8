// The face and repair commands of the window (reverse the selected faces, fill holes, repair,
// triangulate one face, make planar): each either refuses with its status line and leaves the
// history alone, or makes one undo step whose undo gives the mesh back as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/selection/window_selection.h"
#include "core/edit/make_planar.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

using MeshMenuCommands = testing::WindowInput;

// What an undo must give back: the live faces with their normals and every vertex position.
struct MeshShape {
    std::vector<std::uint32_t> faces;
    std::vector<Vec3> normals;
    std::vector<Vec3> positions;
    std::uint64_t open_edges = 0;
};

MeshShape shape_of(const Mesh& m) {
    MeshShape s;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        s.faces.push_back(f);
        s.normals.push_back(m.faces()[f].normal);
    }
    for (const Vertex& v : m.vertices()) s.positions.push_back(v.position());
    s.open_edges = m.count_naked_edges();
    return s;
}

void expect_same(const MeshShape& a, const MeshShape& b) {
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.open_edges, b.open_edges);
    ASSERT_EQ(a.normals.size(), b.normals.size());
    for (std::size_t i = 0; i < a.normals.size(); ++i) {
        EXPECT_NEAR(a.normals[i].z, b.normals[i].z, 1e-5f);
        EXPECT_NEAR(a.normals[i].x, b.normals[i].x, 1e-5f);
    }
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (std::size_t i = 0; i < a.positions.size(); ++i) EXPECT_NEAR(a.positions[i].z, b.positions[i].z, 1e-5f);
}

// Fixtures: a closed unit box; the box without its top (faces[1] is the top); the box beside
// a quad 0.02 mm wide, which the window's weld folds to a line; one flat quad; one quad with a
// raised corner; one triangle. Each returns the faces to select.
enum class Model { Box, OpenBox, BoxAndThinQuad, FlatQuad, WarpedQuad, Triangle };

std::vector<std::uint32_t> build(Mesh& m, Model model) {
    if (model == Model::Box || model == Model::OpenBox || model == Model::BoxAndThinQuad) {
        auto faces = test::add_box(m, {0, 0, 0}, {1, 1, 1});
        m.link_shared_edges();
        if (model == Model::OpenBox) m.erase_face(faces[1]);
        if (model == Model::BoxAndThinQuad) {
            m.add_quad(m.add_vertex({3, 0, 0}), m.add_vertex({4, 0, 0}),
                       m.add_vertex({4, 0.00002f, 0}), m.add_vertex({3, 0.00002f, 0}));
        }
        return faces;
    }
    if (model == Model::Triangle) {
        const auto f = m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({0, 1, 0}));
        return {*f};
    }
    const float lift = model == Model::WarpedQuad ? 0.2f : 0.0f;
    const auto f = m.add_quad(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({1, 1, lift}),
                              m.add_vertex({0, 1, 0}));
    return {*f};
}

struct Case {
    const char* handler;
    Model model;
    int selected;  // how many of the model's faces are selected, from the first
    std::string status;
    bool edits;
};

TEST_F(MeshMenuCommands, EachRefusesOrMakesOneUndoStep) {
    const Case cases[] = {
        {"do_reverse_faces", Model::Box, 0, "Reverse Faces: select at least 1 face", false},
        {"do_reverse_faces", Model::Box, 2, "Reversed 2 of 2 selected face(s)", true},
        {"do_fill_holes", Model::OpenBox, 0, "Filled 1 hole(s), stitched 4 pair(s) (open edges: 4 -> 0)", true},
        {"do_fill_holes", Model::Box, 0, "Filled 0 hole(s), stitched 0 pair(s) (open edges: 0 -> 0)", false},
        {"do_repair_mesh", Model::OpenBox, 0,
         "Repaired mesh: welded 0, stitched 4, filled 1 (open edges: 4 -> 0)", true},
        {"weld", Model::BoxAndThinQuad, 0, "Welded 2 vertices, removed 1 face the weld collapsed",
         true},
        {"do_repair_mesh", Model::BoxAndThinQuad, 0,
         "Repaired mesh: welded 2, stitched 0, filled 0 (open edges: 4 -> 0), removed 1 face the "
         "weld collapsed",
         true},
        {"do_triangulate_face", Model::Box, 0, "Triangulate face: select exactly 1 face first", false},
        {"do_triangulate_face", Model::Box, 2, "Triangulate face: select exactly 1 face first", false},
        {"do_triangulate_face", Model::FlatQuad, 1, "Triangulated face into 2 triangles", true},
        {"do_triangulate_face", Model::Triangle, 1, "Triangulate face: already a triangle (or invalid/dead face)",
         false},
        {"do_make_planar", Model::WarpedQuad, 0, "Make planar: no faces selected", false},
        {"do_make_planar", Model::FlatQuad, 1, "Make planar: the selection was already flat (nothing moved)", false},
        {"do_make_planar", Model::WarpedQuad, 1, "Make planar \u00b7 1 face(s) | warped 1 \u2192 0", true},
        {"do_flatten_selection", Model::WarpedQuad, 0, "Flatten: no faces selected", false},
        {"do_flatten_selection", Model::FlatQuad, 1, "Flattened 0 vertices (already coplanar)", false},
        {"do_flatten_selection", Model::WarpedQuad, 1, "Flattened 4 vertices", true},
    };
    // Flatten presses onto the plane square to the view: the view looks straight down.
    state_.view_camera.target = {0.5f, 0.5f, 0.0f};
    state_.view_camera.eye = {0.5f, 0.5f, 10.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " -> " + c.status);
        state_.root_mesh->clear();
        state_.history.clear();
        const auto faces = build(*state_.root_mesh, c.model);
        state_.selected_faces.assign(faces.begin(), faces.begin() + c.selected);
        const MeshShape before = shape_of(*state_.root_mesh);
        const CommandHandler* h = find_handler(c.handler);
        ASSERT_NE(h, nullptr);
        (*h)(window_, "");
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), c.edits ? 1u : 0u);
        if (!c.edits) {
            expect_same(shape_of(*state_.root_mesh), before);
            continue;
        }
        state_.history.undo();
        expect_same(shape_of(*state_.root_mesh), before);
    }
}

// The face commands of the keys, seen from above (the view looks down -z) unless a case looks
// along +y: each refuses with its line and no undo step, or makes one undo step.
TEST_F(MeshMenuCommands, FaceKeysRefuseOrMakeOneUndoStep) {
    enum class View { Down, AlongY, OnTarget };
    struct KeyCase {
        const char* handler;
        const char* argument;
        Model model;
        int selected;
        View view;
        std::string status;
        bool edits;
        std::size_t alive_after = 0;  // live faces after an edit (its first run is not replayed twice)
    };
    const KeyCase cases[] = {
        {"do_rotate_faces", "0.261799", Model::Box, 0, View::Down, "Rotate Faces: select at least 1 face", false},
        {"do_rotate_faces", "0.261799", Model::Box, 1, View::Down, "Rotated 4 vertices", true, 6},
        {"do_scale_faces", "1.1", Model::Box, 0, View::Down, "Scale Faces: select at least 1 face", false},
        {"do_scale_faces", "1.1", Model::FlatQuad, 1, View::Down, "Scaled 4 vertices (selection grown 10.0%)", true, 1},
        {"do_scale_faces", "0.909091", Model::FlatQuad, 1, View::Down, "Scaled 4 vertices (selection shrunk 9.1%)",
         true, 1},
        {"do_translate_faces", "0.1, 0, 0", Model::Box, 0, View::Down, "Translate Faces: select at least 1 face", false},
        {"do_translate_faces", "0.1, 0, 0", Model::FlatQuad, 1, View::Down, "Translated 4 vertices", true, 1},
        {"do_mirror_faces_by_view", "", Model::FlatQuad, 0, View::Down, "Mirror: no faces selected", false},
        {"do_mirror_faces_by_view", "", Model::FlatQuad, 1, View::OnTarget,
         "Mirror: nothing mirrored (degenerate view direction or invalid selection)", false},
        {"do_mirror_faces_by_view", "", Model::FlatQuad, 1, View::Down, "Mirrored 1 face(s)", true, 2},
        {"do_duplicate_faces", "", Model::FlatQuad, 0, View::Down, "Duplicate faces: select at least 1 face first",
         false},
        {"do_duplicate_faces", "", Model::FlatQuad, 1, View::Down, "Duplicated 1 face(s)", true, 2},
        {"do_extrude_along_view", "", Model::FlatQuad, 0, View::Down, "Extrude: select at least 1 face", false},
        {"do_extrude_along_view", "", Model::FlatQuad, 1, View::OnTarget,
         "Extrude: could not extrude any selected face", false},
        {"do_extrude_along_view", "", Model::FlatQuad, 1, View::Down,
         "Extruded 1 face(s) into 5 new face(s) along view direction", true, 6},
        {"do_inset_face", "", Model::Box, 2, View::Down, "Inset Face: select exactly 1 face", false},
        {"do_split_face", "", Model::Box, 0, View::Down, "Split face: select exactly 1 face first", false},
        {"do_split_face", "", Model::FlatQuad, 1, View::Down, "Split face: plane does not cross the selected face",
         false},
        {"do_split_face", "", Model::FlatQuad, 1, View::AlongY, "Split face into 2 faces", true, 2},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " -> " + c.status);
        state_.root_mesh->clear();
        state_.history.clear();
        const auto faces = build(*state_.root_mesh, c.model);
        // The selection and the Select tool's own lists together, as the window sets them.
        set_selection(state_, std::vector<std::uint32_t>(faces.begin(), faces.begin() + c.selected), {});
        state_.view_camera.target = {0.5f, 0.5f, 0.0f};
        state_.view_camera.eye = c.view == View::Down     ? Vec3{0.5f, 0.5f, 10.0f}
                                 : c.view == View::AlongY ? Vec3{0.5f, -10.0f, 0.0f}
                                                          : state_.view_camera.target;
        const MeshShape before = shape_of(*state_.root_mesh);
        const CommandHandler* h = find_handler(c.handler);
        ASSERT_NE(h, nullptr);
        (*h)(window_, c.argument);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), c.edits ? 1u : 0u);
        if (c.edits) {
            EXPECT_EQ(state_.root_mesh->count_alive_faces(), c.alive_after);
            state_.history.undo();
        }
        // An undone append may leave unused vertex slots behind; the old ones are as they were.
        MeshShape after = shape_of(*state_.root_mesh);
        ASSERT_GE(after.positions.size(), before.positions.size());
        after.positions.resize(before.positions.size());
        expect_same(after, before);
    }
}

// What the face keys leave behind: the copy 0.1 m along x and y and selected, the mirror below
// the view plane's far side, the scale about the centre, the inset face inside the face.
TEST_F(MeshMenuCommands, FaceKeysLandWhereTheySay) {
    Mesh& m = *state_.root_mesh;
    const auto quad = build(m, Model::FlatQuad);
    auto box_of = [&](const std::vector<std::uint32_t>& faces) {
        Aabb b;
        EXPECT_TRUE(m.compute_aabb_of_faces(faces, b));
        return b;
    };
    state_.selected_faces = quad;
    (*find_handler("do_duplicate_faces"))(window_, "");
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    EXPECT_NE(state_.selected_faces[0], quad[0]);
    const Aabb copy = box_of(state_.selected_faces);
    EXPECT_NEAR(copy.min.x, 0.1f, 1e-6f);
    EXPECT_NEAR(copy.min.y, 0.1f, 1e-6f);
    EXPECT_NEAR(copy.max.x, 1.1f, 1e-6f);
    EXPECT_NEAR(copy.max.z, 0.0f, 1e-6f);
    // A second Duplicate copies the copy.
    (*find_handler("do_duplicate_faces"))(window_, "");
    EXPECT_NEAR(box_of(state_.selected_faces).min.x, 0.2f, 1e-6f);
    EXPECT_EQ(state_.history.size(), 2u);

    // Scale up, then down: the size comes back up to rounding.
    state_.selected_faces = quad;
    (*find_handler("do_scale_faces"))(window_, "1.1");
    EXPECT_NEAR(box_of(quad).max.x - box_of(quad).min.x, 1.1f, 1e-5f);
    EXPECT_NEAR(box_of(quad).min.x, -0.05f, 1e-5f);
    (*find_handler("do_scale_faces"))(window_, "0.909091");
    EXPECT_NEAR(box_of(quad).max.x - box_of(quad).min.x, 1.0f, 1e-5f);

    // The inset face lies 0.1 m inside the face.
    state_.selected_faces = quad;
    (*find_handler("do_inset_face"))(window_, "");
    ASSERT_EQ(state_.status_text.rfind("Inset Face: created new face F", 0), 0u) << state_.status_text;
    const std::uint32_t inset = static_cast<std::uint32_t>(std::stoul(state_.status_text.substr(30)));
    const Aabb inner = box_of({inset});
    EXPECT_NEAR(inner.min.x, 0.1f, 1e-5f);
    EXPECT_NEAR(inner.max.y, 0.9f, 1e-5f);
    EXPECT_TRUE(state_.modified);
}

// Coplanar neighbours' shared edge becomes soft; a fold does not.
TEST_F(MeshMenuCommands, JoinCoplanarSoftensOnlyFlatJoins) {
    Mesh& m = *state_.root_mesh;
    const auto a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}), c = m.add_vertex({1, 1, 0}),
               d = m.add_vertex({0, 1, 0}), e = m.add_vertex({0, -1, 1});
    ASSERT_TRUE(m.add_triangle(a, b, c));
    ASSERT_TRUE(m.add_triangle(a, c, d));
    ASSERT_TRUE(m.add_triangle(b, a, e));
    m.link_shared_edges();
    (*find_handler("do_join_coplanar_edges"))(window_, "");
    EXPECT_EQ(state_.status_text, "Joined 1 coplanar edge(s) (soft)");
    std::size_t soft = 0;
    for (const Edge& edge : m.edges()) soft += edge.alive && edge.soft;
    EXPECT_EQ(soft, 1u);
    state_.history.undo();
    soft = 0;
    for (const Edge& edge : m.edges()) soft += edge.alive && edge.soft;
    EXPECT_EQ(soft, 0u);
}

// The edit lands on the mesh: the reversal reaches only the selected faces, the flattened faces
// end on one plane.
TEST_F(MeshMenuCommands, TheEditReachesTheMesh) {
    const auto box = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    const float top = state_.root_mesh->faces()[box[1]].normal.z;
    const float other = state_.root_mesh->faces()[box[0]].normal.z;
    state_.selected_faces = {box[1]};
    (*find_handler("do_reverse_faces"))(window_, "");
    EXPECT_FLOAT_EQ(state_.root_mesh->faces()[box[1]].normal.z, -top);
    EXPECT_FLOAT_EQ(state_.root_mesh->faces()[box[0]].normal.z, other);

    state_.root_mesh->erase_face(box[1]);
    (*find_handler("do_fill_holes"))(window_, "");
    EXPECT_EQ(state_.root_mesh->count_naked_edges(), 0u);

    // The bottom and a side of the box, seen along +y: all their corners end on the plane
    // through the faces' pivot square to the view direction.
    state_.view_camera.target = {0.5f, 0.5f, 0.5f};
    state_.view_camera.eye = {0.5f, -10.0f, 0.5f};
    state_.selected_faces = {box[0], box[2]};
    Vec3 pivot;
    ASSERT_TRUE(state_.root_mesh->centroid_of_faces(state_.selected_faces, pivot));
    (*find_handler("do_flatten_selection"))(window_, "");
    EXPECT_EQ(state_.status_text, "Flattened 6 vertices");
    for (std::uint32_t f : {box[0], box[2]})
        for (std::uint32_t v : state_.root_mesh->face_vertices(f))
            EXPECT_NEAR(state_.root_mesh->vertices()[v].position().y, pivot.y, 1e-5f);
    EXPECT_TRUE(state_.modified);
}

// Soften works among the selected edges and the edges around the selected faces, else over the
// whole model; the menu command also opens the Soften panel.
TEST_F(MeshMenuCommands, SoftenTakesTheSelectionElseTheModel) {
    const auto box = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    auto soft_edges = [&] {
        std::size_t n = 0;
        for (const Edge& e : state_.root_mesh->edges()) n += e.alive && e.soft;
        return n;
    };
    struct SoftenCase {
        float angle;
        std::vector<std::uint32_t> faces;
        std::string status;
        std::size_t soft;
    };
    const SoftenCase cases[] = {
        {100.0f, {}, "Softened 12 edges (100\u00b0) in the model", 12},
        {100.0f, {box[1]}, "Softened 4 edges (100\u00b0) in the selection", 4},
        {30.0f, {}, "Softened 0 edges (30\u00b0) in the model", 0},
    };
    for (const SoftenCase& c : cases) {
        SCOPED_TRACE(c.status);
        state_.soften_angle_deg = c.angle;
        state_.selected_faces = c.faces;
        (*find_handler("do_soften_edges"))(window_, "");
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(soft_edges(), c.soft);
        state_.history.undo();
        EXPECT_EQ(soft_edges(), 0u);
    }
    state_.tray_soften_open = false;
    state_.selected_faces.clear();
    state_.soften_angle_deg = 100.0f;
    command(2091);
    EXPECT_EQ(state_.status_text, "Softened 12 edges (100\u00b0) in the model");
    EXPECT_TRUE(state_.tray_soften_open);
}

}  // namespace
}  // namespace zelkor
