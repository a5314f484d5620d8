#include "app/actions/interactive_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "app/view/viewport_presentation.h"
#include "core/commands/history.h"
#include "tools/ring_tools.h"

namespace zelkor {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(ArcPoints, CountsRadiusAndPlane) {
    const auto full = sample_arc_points({1, 1, 5}, {3, 1, 7}, 2 * kPi, 12, true);
    ASSERT_EQ(full.size(), 13u);
    EXPECT_NEAR(full.front().x, full.back().x, 1e-5f);
    EXPECT_NEAR(full.front().y, full.back().y, 1e-5f);
    const float r = std::sqrt(8.0f);  // the distance in all three axes
    for (const Vec3& p : full) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), r, 1e-5f);
        EXPECT_EQ(p.z, 5.0f);  // the horizontal plane through the centre
    }
    EXPECT_EQ(sample_arc_points({0, 0, 0}, {1, 0, 0}, kPi / 2, 24, false).size(), 7u);
    EXPECT_EQ(sample_arc_points({0, 0, 0}, {1, 0, 0}, 4 * kPi, 24, false).size(), 25u);  // at most a turn
    EXPECT_EQ(sample_arc_points({0, 0, 0}, {1, 0, 0}, 2 * kPi, 1, false).size(), 4u);    // at least 3 a turn
    EXPECT_EQ(sample_arc_points({0, 0, 0}, {1, 0, 0}, 0.5f, 1, true).size(), 3u);        // at least 2
    const auto quarter = sample_arc_points({0, 0, 0}, {0, 2, 0}, -kPi / 2, 2, true);
    ASSERT_EQ(quarter.size(), 3u);
    EXPECT_NEAR(quarter.back().x, 2.0f, 1e-5f);
    EXPECT_NEAR(quarter.back().y, 0.0f, 1e-5f);
    EXPECT_TRUE(sample_arc_points({0, 0, 0}, {1e-5f, 0, 0}, 1, 8, true).empty());
    EXPECT_TRUE(sample_arc_points({0, 0, 0}, {1, 0, 0}, 1e-5f, 8, true).empty());
}

TEST(FreeNames, TagsAndGroups) {
    Document doc;
    EXPECT_EQ(next_free_tag_name(doc), "Tag");
    doc.tags.push_back({"Tag", true});
    doc.tags.push_back({"Tag1", true});
    doc.tags.push_back({"tag2", true});  // names compare exactly
    EXPECT_EQ(next_free_tag_name(doc), "Tag2");
    EXPECT_EQ(next_free_group_name(doc).name, "Group 1");
    doc.create_group(doc.root(), "Group 1");
    SceneNode* deep = doc.create_group(doc.root(), "Walls");
    doc.create_group(deep, "Group 3");
    const FreeGroupName g = next_free_group_name(doc);
    EXPECT_EQ(g.name, "Group 2");
    EXPECT_EQ(g.number, 2u);
}

TEST(Navigation, MiddleDragsAndNavigationModes) {
    AppState s;
    EXPECT_FALSE(is_navigating(s));
    s.left_drag = true;  // a plain left drag is a tool's
    EXPECT_FALSE(is_navigating(s));
    s.left_drag = false;
    s.middle_drag = true;
    EXPECT_TRUE(is_navigating(s));
    s.middle_drag_pans = true;
    EXPECT_TRUE(is_navigating(s));
}

class FacePlane : public ::testing::Test {
  protected:
    FacePlane() {
        // A square in the plane z = 2, facing up.
        face_ = *mesh_.add_quad(mesh_.add_vertex({0, 0, 2}), mesh_.add_vertex({4, 0, 2}), mesh_.add_vertex({4, 4, 2}),
                                mesh_.add_vertex({0, 4, 2}));
    }
    Mesh mesh_;
    std::uint32_t face_ = 0;
};

TEST_F(FacePlane, TheRayMeetsThePlaneInFrontOfTheEye) {
    Vec3 out{-1, -1, -1};
    ASSERT_TRUE(cursor_point_on_face_plane(mesh_, face_, {10, 10, 12}, {0, 0, -1}, out));
    EXPECT_EQ(out, (Vec3{10, 10, 2}));  // the plane, not just the face
    ASSERT_TRUE(cursor_point_on_face_plane(mesh_, face_, {0, 0, 0}, {1, 0, 1}, out));
    EXPECT_NEAR(out.x, 2.0f, 1e-6f);
    EXPECT_NEAR(out.z, 2.0f, 1e-6f);
}

TEST_F(FacePlane, RefusalsLeaveTheOutputAlone) {
    const Vec3 untouched{7, 7, 7};
    struct Case {
        std::uint32_t face;
        Vec3 origin, direction;
        const char* why;
    };
    const Case cases[] = {
        {face_, {0, 0, 5}, {1, 0, 0}, "edge-on"},
        {face_, {0, 0, 5}, {0, 0, 1}, "behind the eye"},
        {face_ + 1, {0, 0, 5}, {0, 0, -1}, "past the end"},
    };
    for (const Case& c : cases) {
        Vec3 out = untouched;
        EXPECT_FALSE(cursor_point_on_face_plane(mesh_, c.face, c.origin, c.direction, out)) << c.why;
        EXPECT_EQ(out, untouched) << c.why;
    }
    mesh_.faces().write(face_).alive = 0;
    Vec3 out = untouched;
    EXPECT_FALSE(cursor_point_on_face_plane(mesh_, face_, {0, 0, 5}, {0, 0, -1}, out));
    EXPECT_EQ(out, untouched);
}

TEST(ActiveMesh, AnOpenGroupsMeshIsTheOneToolsEdit) {
    AppState s;
    EXPECT_EQ(&active_mesh(s), s.root_mesh);
    SceneNode* g = s.document.create_group(s.document.root(), "G");
    Mesh& gm = s.document.mutable_node_mesh(g);
    gm.add_triangle(gm.add_vertex({0, 0, 0}), gm.add_vertex({1, 0, 0}), gm.add_vertex({0, 1, 0}));
    s.open_node = g;
    EXPECT_EQ(&active_mesh(s), &gm);
    Vec3 out;
    EXPECT_TRUE(cursor_point_on_face_plane(active_mesh(s), 0, {0.2f, 0.2f, 3}, {0, 0, -1}, out));
    EXPECT_FALSE(cursor_point_on_face_plane(*s.root_mesh, 0, {0.2f, 0.2f, 3}, {0, 0, -1}, out));
}

TEST(ThickenFactory, KeepsTheFacesAndTakesTheLabel) {
    Mesh mesh;
    std::vector<std::uint32_t> ring;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}})
        ring.push_back(mesh.add_vertex(p));
    mesh.add_ngon(ring);
    const std::vector<std::uint32_t> faces{0};
    ThickenOptions options;
    options.distance = 0.2f;
    auto command = make_thicken_command(&mesh, faces, options, "Push/Pull");
    EXPECT_EQ(faces, (std::vector<std::uint32_t>{0})) << "the caller's list is copied";
    EXPECT_EQ(command->label(), "Push/Pull");
    EXPECT_EQ(command->faces, faces);
    CommandHistory history;
    history.execute(std::move(command));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(mesh.count_alive_faces(), 6u);
    history.undo();
    EXPECT_EQ(history.last_label(), "Push/Pull");
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    // A refused thicken keeps its label and is held aside as a no-op.
    options.distance = 0.0f;
    history.execute(make_thicken_command(&mesh, faces, options, "Push/Pull"));
    ASSERT_NE(history.last_noop(), nullptr);
    EXPECT_EQ(history.last_noop()->label(), "Push/Pull");
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
}

// A ring placed by two clicks on the ground of the application's root mesh, with the stamp
// the window saves after such a click.
class AmendRing : public ::testing::Test {
  protected:
    AmendRing() {
        s_.tool_context.mesh = s_.root_mesh;
        s_.tool_context.history = &s_.history;
        s_.tool_context.inference = &s_.inference;
        s_.tool_context.exact_point = true;
    }
    template <class T>
    void place(T& tool, Vec3 centre, Vec3 rim) {
        tool.on_click(s_.tool_context, centre);
        tool.on_click(s_.tool_context, rim);
        s_.ring_commit_stamp = s_.history.stamp();
    }
    // The corners of the newest alive face of the root mesh, and their distances from C.
    std::vector<float> newest_ring_radii(Vec3 c) const {
        const Mesh& m = *s_.root_mesh;
        for (std::uint64_t f = m.faces().size(); f-- > 0;) {
            if (!m.faces()[f].alive) continue;
            std::vector<float> out;
            for (std::uint32_t v : m.face_vertices(std::uint32_t(f))) out.push_back(distance(m.vertices()[v].position(), c));
            return out;
        }
        return {};
    }
    AppState s_;
    ScopedAppState guard_{s_};
};

TEST_F(AmendRing, ATypedValueRemakesTheLastRingInPlace) {
    CircleTool circle;
    place(circle, {1, 1, 0}, {2, 1, 0});
    ASSERT_EQ(s_.history.size(), 1u);
    ASSERT_TRUE(amend_last_circle(s_, circle, 2.5f, 12));
    EXPECT_EQ(s_.history.size(), 1u);  // the old ring's command was undone and replaced
    EXPECT_EQ(s_.root_mesh->count_alive_faces(), 1u);
    const std::vector<float> radii = newest_ring_radii({1, 1, 0});
    ASSERT_EQ(radii.size(), 12u);
    for (float r : radii) EXPECT_NEAR(r, 2.5f, 1e-4f);
    EXPECT_EQ(s_.status_text, "Undo: Circle");
    EXPECT_TRUE(s_.modified);
    EXPECT_TRUE(s_.modified_since_autosave);
    EXPECT_EQ(s_.change_count, 0);  // marked outside the command road: not counted for the autosave
    EXPECT_EQ(s_.ring_commit_stamp, s_.history.stamp());
    // The saved stamp lets the next value amend again; one undo then removes the ring.
    ASSERT_TRUE(amend_last_circle(s_, circle, 0.5f, 5));
    EXPECT_EQ(newest_ring_radii({1, 1, 0}).size(), 5u);
    s_.history.undo();
    EXPECT_EQ(s_.root_mesh->count_alive_faces(), 0u);

    // The polygon clamps its sides where the circle refuses.
    PolygonTool polygon;
    place(polygon, {10, 0, 0}, {11, 0, 0});
    ASSERT_TRUE(amend_last_polygon(s_, polygon, 1.0f, 1000));
    EXPECT_EQ(newest_ring_radii({10, 0, 0}).size(), 256u);
    ASSERT_TRUE(amend_last_polygon(s_, polygon, 1.0f, 1));
    EXPECT_EQ(newest_ring_radii({10, 0, 0}).size(), 3u);
}

TEST_F(AmendRing, NothingIsAmendedOnceTheHistoryMoved) {
    CircleTool circle;
    place(circle, {0, 0, 0}, {1, 0, 0});
    CircleTool other;
    other.on_click(s_.tool_context, {5, 5, 0});  // another command ran since
    other.on_click(s_.tool_context, {6, 5, 0});
    const std::uint64_t stamp = s_.history.stamp();
    EXPECT_FALSE(amend_last_circle(s_, circle, 3.0f, 24));
    EXPECT_EQ(s_.history.stamp(), stamp);
    EXPECT_EQ(s_.root_mesh->count_alive_faces(), 2u);
    EXPECT_FALSE(s_.modified);
    EXPECT_EQ(s_.change_count, 0);
    // An undo since the commit moves the stamp as well.
    s_.ring_commit_stamp = s_.history.stamp();
    s_.history.undo();
    EXPECT_FALSE(amend_last_circle(s_, other, 3.0f, 24));
    // Nothing done, or a tool that placed nothing: refused.
    s_.history.undo();
    s_.ring_commit_stamp = s_.history.stamp();
    EXPECT_FALSE(amend_last_circle(s_, circle, 3.0f, 24));
    CircleTool fresh;
    s_.history.redo();
    s_.ring_commit_stamp = s_.history.stamp();
    EXPECT_FALSE(amend_last_circle(s_, fresh, 3.0f, 24));
    EXPECT_EQ(s_.root_mesh->count_alive_faces(), 1u);
}

TEST_F(AmendRing, ARefusedValueLeavesTheUndoDone) {
    struct Case {
        float radius;
        std::int32_t sides;
        const char* why;
    };
    const Case cases[] = {{2.0f, 2, "too few sides"}, {1e-5f, 24, "radius too small"}};
    float x = 0.0f;
    for (const Case& c : cases) {
        PolygonTool first;
        place(first, {x, 0, 0}, {x + 1, 0, 0});
        CircleTool circle;
        place(circle, {x, 5, 0}, {x + 1, 5, 0});
        x += 10.0f;
        const std::uint64_t faces = s_.root_mesh->count_alive_faces();
        const std::uint64_t index = s_.history.index();
        EXPECT_FALSE(amend_last_circle(s_, circle, c.radius, c.sides)) << c.why;
        EXPECT_EQ(s_.root_mesh->count_alive_faces(), faces - 1) << c.why;
        EXPECT_EQ(s_.history.index(), index - 1) << c.why;
        EXPECT_TRUE(s_.modified) << c.why;
        // The stamp was not saved: a second value amends nothing, not even the ring before.
        EXPECT_FALSE(amend_last_circle(s_, circle, 2.0f, 24)) << c.why;
        EXPECT_EQ(s_.history.index(), index - 1) << c.why;
        s_.history.redo();  // the ring comes back; its redo tail is the next case's to cut
    }
}

}  // namespace
}  // namespace zelkor
