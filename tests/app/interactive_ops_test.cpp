#include "app/interactive_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "core/commands/history.h"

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

}  // namespace
}  // namespace zelkor
