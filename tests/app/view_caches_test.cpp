// The caches the painters read: the section cut overlay and its key, the atlas test with its
// incremental rescan, the software frame's fingerprint, the deferred selection count and the
// view cube's patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/hud/view_cube_geometry.h"
#include "app/hud/section_cut_cache.h"
#include "app/view/material_atlas.h"
#include "app/view/scene_fingerprint.h"
#include "app/selection/selection_summary.h"
#include "app/services/ui_scale.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"

namespace zelkor::testing {
namespace {

class ViewCaches : public ShellTest {
  protected:
    ViewCaches() {
        state_.root_mesh = &state_.document.model_mesh();
        state_.root_mesh->clear();
        reset_section_cut_cache();
        texture_atlas() = TextureAtlasState{};
        state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    }
    ~ViewCaches() override { texture_atlas() = TextureAtlasState{}; }

    SectionPlane cut_plane() {
        SectionPlane p;
        p.point = {0.5f, 0.5f, 0.5f};
        p.normal = {0.0f, 0.0f, 1.0f};
        p.active = true;
        return p;
    }
    std::uint32_t triangle(Mesh& m, std::int32_t material) {
        const std::uint32_t a = m.add_vertex({0, 0, 0});
        const std::uint32_t b = m.add_vertex({1, 0, 0});
        const std::uint32_t c = m.add_vertex({0, 1, 0});
        const std::uint32_t f = *m.add_triangle(a, b, c);
        m.faces().write(f).material = material;
        return f;
    }
};

TEST_F(ViewCaches, TheCutIsBuiltOnceUntilTheHistoryThePlaneATagOrTheModelChanges) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.document.sections = {cut_plane()};
    const SectionPlane& plane = state_.document.sections[0];
    const SectionCutCache& first = plane.cut_overlay();
    EXPECT_EQ(first.rebuilds.load(), 1u);
    EXPECT_EQ(first.lines.size(), 8u);  // four segments round the box
    EXPECT_FALSE(first.fill.empty());
    const SectionCutCache& again = plane.cut_overlay();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.rebuilds.load(), 1u);

    // A tag hidden and shown again: two rebuilds.
    state_.document.tags[1].visible = false;
    plane.cut_overlay();
    EXPECT_EQ(section_cut_cache().rebuilds.load(), 2u);
    state_.document.tags[1].visible = true;
    plane.cut_overlay();
    EXPECT_EQ(section_cut_cache().rebuilds.load(), 3u);
    // The plane moved.
    state_.document.sections[0].point.z = 0.25f;
    plane.cut_overlay();
    EXPECT_EQ(section_cut_cache().rebuilds.load(), 4u);
    // A model edit that keeps every count (a vertex moved in place) still shows.
    state_.root_mesh->apply_vertex_moves({VertexMove{0, {-1, -1, 0}}});
    plane.cut_overlay();
    EXPECT_EQ(section_cut_cache().rebuilds.load(), 5u);
    plane.cut_overlay();
    EXPECT_EQ(section_cut_cache().rebuilds.load(), 5u);
}

TEST_F(ViewCaches, TheAtlasCountsWhatIsShownAndRescansOnlyWrittenBlocks) {
    texture_atlas().atlas_slot_of_material = {-1, 3};
    // A definition's tiled face counts only with an instance.
    ComponentDefinition def;
    def.id = "chair";
    triangle(def.mesh, 1);
    state_.document.add_definition(std::move(def));
    EXPECT_FALSE(document_uses_atlas());
    SceneNode* chair = state_.document.create_instance(state_.document.root(), "chair", "Chair", Mat4{}, false);
    ASSERT_NE(chair, nullptr);
    EXPECT_TRUE(document_uses_atlas());
    state_.document.root()->children.clear();
    EXPECT_FALSE(document_uses_atlas());
    // A node's own material.
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    g->material = 1;
    EXPECT_TRUE(document_uses_atlas());
    g->material = -1;

    // The root mesh: 200 plain faces, then one written far down is seen by the block rescan.
    std::vector<std::uint32_t> faces;
    for (int i = 0; i < 200; ++i) faces.push_back(triangle(*state_.root_mesh, 0));
    EXPECT_FALSE(document_uses_atlas());
    EXPECT_FALSE(document_uses_atlas());
    state_.root_mesh->faces().write(faces[150]).material = 1;
    EXPECT_TRUE(document_uses_atlas());
    state_.root_mesh->faces().write(faces[150]).material = 0;
    EXPECT_FALSE(document_uses_atlas());  // after a hit the next call scans in full
    state_.root_mesh->faces().write(faces[7]).extras.back_material = 1;
    EXPECT_TRUE(document_uses_atlas());
    // A new slot table is a full scan again.
    state_.root_mesh->faces().write(faces[7]).extras.back_material = -1;
    EXPECT_FALSE(document_uses_atlas());
    texture_atlas().atlas_slot_of_material = {3, -1};
    EXPECT_TRUE(document_uses_atlas());
}

TEST_F(ViewCaches, TheViewFingerprintComesBackWhenATagIsShownAgain) {
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    test::add_box(g->mesh, {0, 0, 0}, {1, 1, 1});
    const std::uint64_t shown = view_fingerprint(state_.document);
    state_.document.tags[1].visible = false;
    const std::uint64_t hidden = view_fingerprint(state_.document);
    EXPECT_NE(hidden, shown);
    state_.document.tags[1].visible = true;
    EXPECT_EQ(view_fingerprint(state_.document), shown);
}

TEST_F(ViewCaches, CountingIsDeferredFrom20000EdgesAndFaces) {
    state_.main_window = 1;
    for (std::size_t n : {19999u, 20000u}) {
        state_.selected_faces.assign(n / 2, 0);
        state_.selected_edges.assign(n - n / 2, 0);
        EXPECT_EQ(defer_selection_counts_if_large(state_), n == 20000u) << n;
        EXPECT_EQ(state_.summary_pending, n == 20000u) << n;
    }
    state_.main_window = 0;  // without the window nothing is deferred
    EXPECT_FALSE(defer_selection_counts_if_large(state_));
}

TEST_F(ViewCaches, ViewCubePatchesSpanTheirThirdsOfAFace) {
    state_.view_width = 1000;
    state_.orbit_yaw = -1.5708f;  // from the front
    state_.orbit_pitch = 0.0f;
    const ViewCubeRect r = view_cube_rect();
    const float cx = 0.5f * static_cast<float>(r.left + r.right), cy = 0.5f * static_cast<float>(r.top + r.bottom);
    const float k = 78 * 0.3f;
    // The FRONT face has |d.z| <= 0.5: Z is the auxiliary axis and neither axis is zero.
    Vec3 u, v;
    kStandardViews[3].cross_axes(u, v);
    EXPECT_EQ(u, (Vec3{-1, 0, 0}));
    EXPECT_EQ(v, (Vec3{0, 0, -1}));
    struct Case {
        std::int32_t sx, sy;
        float x0, x1, y0, y1;  // the patch's extent on the screen, in units of k
    };
    // u runs to the screen's left and v down, so sx = 1 lies left and sy = 1 low.
    const Case cases[] = {{0, 0, -0.6f, 0.6f, -0.6f, 0.6f}, {1, 1, -1.0f, -0.6f, 0.6f, 1.0f},
                          {-1, 0, 0.6f, 1.0f, -0.6f, 0.6f}, {0, -1, -0.6f, 0.6f, -1.0f, -0.6f}};
    for (const Case& c : cases) {
        std::array<std::array<float, 2>, 4> out{};
        ViewCubePatch{3, c.sx, c.sy}.corners(out);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const auto& p : out) {
            x0 = std::min(x0, (p[0] - cx) / k), x1 = std::max(x1, (p[0] - cx) / k);
            y0 = std::min(y0, (p[1] - cy) / k), y1 = std::max(y1, (p[1] - cy) / k);
        }
        EXPECT_NEAR(x0, c.x0, 1e-3f) << c.sx << " " << c.sy;
        EXPECT_NEAR(x1, c.x1, 1e-3f) << c.sx << " " << c.sy;
        EXPECT_NEAR(y0, c.y0, 1e-3f) << c.sx << " " << c.sy;
        EXPECT_NEAR(y1, c.y1, 1e-3f) << c.sx << " " << c.sy;
    }
}

}  // namespace
}  // namespace zelkor::testing
