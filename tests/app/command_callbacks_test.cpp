// The small operations that command handlers and dialogs run as callbacks: imported face
// layers put on the document's tags, the faces Intersect collects from the other nodes, a
// box merged into the selection's bounds, the typed text with its cursor, the developer-build
// answer, a model reopened quietly, and a typed scale of loose geometry (scale, reverse and
// curve transform in that order inside one "Scale" step).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/actions/intersect_polygons.h"
#include "app/actions/scale_geometry.h"
#include "app/update/crash_report.h"
#include "app/document/document_import.h"
#include "app/selection/selection_bounds.h"
#include "app/document/settings_store.h"
#include "app/input/typed_value.h"
#include "app/update/update_restore.h"
#include "app/update/update_ui.h"
#include "core/commands/command.h"
#include "core/commands/curve_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/persist/native_file.h"
#include "platform/paths.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

// A unit square face in MESH at height Z; its face id.
std::uint32_t square(Mesh& mesh, float z = 0) {
    const std::uint32_t a = mesh.add_vertex({0, 0, z});
    const std::uint32_t b = mesh.add_vertex({1, 0, z});
    const std::uint32_t c = mesh.add_vertex({1, 1, z});
    const std::uint32_t d = mesh.add_vertex({0, 1, z});
    return *mesh.add_quad(a, b, c, d);
}

TEST(ImportedFaceLayers, LayersInsideTheTableMoveAndLayersZeroAndMinusOneStay) {
    struct Case {
        std::int32_t layer;
        bool alive;
        std::int32_t after;
    };
    const Case cases[] = {
        {0, true, 0},   {-1, true, -1}, {1, true, 5},
        {2, true, 6},   {3, true, 3},  // beyond a table of three entries: kept
        {-2, true, -2}, {2, false, 2},
    };
    Mesh mesh;
    std::vector<std::uint32_t> faces;
    for (const Case& c : cases) {
        const std::uint32_t f = square(mesh, static_cast<float>(faces.size()));
        mesh.faces().write(f).layer = c.layer;
        if (!c.alive) mesh.faces().write(f).alive = 0;
        faces.push_back(f);
    }
    remap_imported_face_layers(mesh, {9, 5, 6});
    for (std::size_t i = 0; i < faces.size(); ++i)
        EXPECT_EQ(mesh.faces()[faces[i]].layer, cases[i].after) << "layer " << cases[i].layer;
    // An empty table moves nothing.
    Mesh other;
    const std::uint32_t f = square(other);
    other.faces().write(f).layer = 1;
    remap_imported_face_layers(other, {});
    EXPECT_EQ(other.faces()[f].layer, 1);
}

TEST(IntersectPolygons, TheOpenGroupIsPassedOverButItsChildrenAndOtherNodesAreCollected) {
    Document doc;
    SceneNode* open = doc.create_group(doc.root(), "Open");
    open->transform = Mat4::translation({10, 0, 0});
    square(open->mesh);
    SceneNode* inner = doc.create_group(open, "Inner");
    inner->transform = Mat4::translation({0, 0, 1});
    square(inner->mesh);
    SceneNode* other = doc.create_group(doc.root(), "Other");
    other->transform = Mat4::translation({0, 5, 0});
    const std::uint32_t dead = square(other->mesh);
    square(other->mesh, 2);
    other->mesh.faces().write(dead).alive = 0;
    ComponentDefinition def;
    def.id = "Box";
    square(def.mesh, 3);
    doc.add_definition(std::move(def));
    doc.create_instance(doc.root(), "Box", "Box#1", Mat4::translation({0, 0, 0}), false);

    // In the open group's coordinates: its inverse moves everything back by 10 in x.
    const Mat4 inverse = Mat4::translation({-10, 0, 0});
    std::vector<std::vector<Vec3>> polygons;
    std::uint64_t count = 0;
    collect_node_face_polygons(doc, *doc.root(), open, inverse, polygons, count);
    ASSERT_EQ(count, 3u);
    ASSERT_EQ(polygons.size(), 3u);
    // Depth first, children in order: Inner (below Open), Other's live face, the instance's
    // definition face.
    const Vec3 first_corners[] = {{0, 0, 1}, {-10, 5, 2}, {-10, 0, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(polygons[i].size(), 4u);
        EXPECT_FLOAT_EQ(polygons[i][0].x, first_corners[i].x) << i;
        EXPECT_FLOAT_EQ(polygons[i][0].y, first_corners[i].y) << i;
        EXPECT_FLOAT_EQ(polygons[i][0].z, first_corners[i].z) << i;
    }
}

TEST(SelectionBoundsMerge, BoxesGrowTheBoundsAndMissingOnesLeaveThem) {
    Aabb bounds;
    Aabb a;
    a.include_point({0, 0, 0});
    a.include_point({1, 2, 3});
    EXPECT_TRUE(merge_box_into_bounds(a, true, bounds));
    Aabb b;
    b.include_point({-1, 1, 1});
    b.include_point({0.5f, 5, 2});
    EXPECT_TRUE(merge_box_into_bounds(b, true, bounds));
    Aabb far;
    far.include_point({100, 100, 100});
    EXPECT_TRUE(merge_box_into_bounds(far, false, bounds));  // no box: unchanged, walk goes on
    EXPECT_EQ(bounds.min.x, -1);
    EXPECT_EQ(bounds.min.y, 0);
    EXPECT_EQ(bounds.min.z, 0);
    EXPECT_EQ(bounds.max.x, 1);
    EXPECT_EQ(bounds.max.y, 5);
    EXPECT_EQ(bounds.max.z, 3);
}

TEST(TypedTextWithCursor, TheTypedTextIsFollowedByTheCursor) {
    for (const char* typed : {"2.5", "", "1,5;2"}) {
        MeasurementBoxContent box{"Length", "old", false};
        typed_text_with_cursor(typed, box);
        EXPECT_TRUE(box.typing);
        EXPECT_EQ(box.value, std::string(typed) + "_");
        EXPECT_EQ(box.label, "Length");
    }
}

TEST(DeveloperBuildHere, AnswersForTheRunningProgramsFolder) {
    const std::filesystem::path folder = platform::executable_dir();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(is_developer_build_here(), is_developer_build(folder, false, {}));
    EXPECT_EQ(is_developer_build_here(), is_developer_build_here());  // asked once, kept
}

class QuietReopen : public testing::ShellTest {};

TEST_F(QuietReopen, TheModelOpensWithoutARecentFilesEntry) {
    Document doc;
    square(doc.model_mesh());
    MaterialLibrary materials;
    materials.add(Material{});
    const std::string path = (root_ / "kept.zelk").string();
    ASSERT_TRUE(save_native_model(path, doc, materials, nullptr));
    recent_files() = {"/elsewhere/a.zelk"};
    EXPECT_TRUE(open_and_check_current(path));
    EXPECT_EQ(state_.document_path, path);
    EXPECT_EQ(recent_files(), std::vector<std::string>{"/elsewhere/a.zelk"});
    // A later open by the user is listed again.
    open_model_file(path);
    EXPECT_EQ(recent_files().size(), 2u);
    // A file that is not there leaves the document as it was: not current.
    EXPECT_FALSE(open_and_check_current((root_ / "missing.zelk").string()));
    EXPECT_EQ(state_.document_path, path);
}

class TypedScale : public testing::ShellTest {
  protected:
    TypedScale() { state_.root_mesh = &state_.document.model_mesh(); }
};

TEST_F(TypedScale, ScaleReverseAndCurveTransformInThatOrderInOneStep) {
    Mesh& mesh = *state_.root_mesh;
    const std::uint32_t f = square(mesh);
    const std::uint32_t curve = mesh.add_curve({{0, 0, 1}, {1, 0, 1}}, false);
    state_.history.begin_group("Scale");
    scale_selected_geometry(state_, {}, {f}, {curve}, {2, 2, 2}, {0, 0, 0}, true, true);
    state_.history.end_group();
    ASSERT_EQ(state_.history.size(), 1u);
    auto* group = dynamic_cast<CompoundCommand*>(state_.history.command_at(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label(), "Scale");
    ASSERT_EQ(group->children.size(), 3u);
    EXPECT_NE(dynamic_cast<ScaleFacesCommand*>(group->children[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ReverseFaceSubsetCommand*>(group->children[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<TransformCurvesCommand*>(group->children[2].get()), nullptr);
    EXPECT_EQ(mesh.curves()[curve].points[1].x, 2.0f);
    EXPECT_EQ(mesh.curves()[curve].points[1].z, 2.0f);
}

TEST_F(TypedScale, VertexIdsTakeTheRingsOfTheAliveFacesOnceEach) {
    Mesh& mesh = *state_.root_mesh;
    const std::uint32_t f = square(mesh);
    const std::uint32_t g = square(mesh, 1);
    const std::vector<std::uint32_t> dead_ring = mesh.face_vertices(g);
    mesh.faces().write(g).alive = 0;
    const std::uint32_t loose = mesh.add_vertex({3, 0, 0});
    scale_selected_geometry(state_, {loose, mesh.face_vertices(f)[2]}, {f, g, 999}, {}, {2, 1, 1},
                            {0, 0, 0}, false, true);
    ASSERT_EQ(state_.history.size(), 1u);
    EXPECT_NE(dynamic_cast<ScaleVerticesCommand*>(state_.history.command_at(0)), nullptr);
    EXPECT_EQ(mesh.vertices()[loose].position().x, 6.0f);
    EXPECT_EQ(mesh.vertices()[mesh.face_vertices(f)[1]].position().x, 2.0f);
    // The dead face's ring stays where it was.
    EXPECT_EQ(mesh.vertices()[dead_ring[1]].position().x, 1.0f);
}

}  // namespace
}  // namespace zelkor
