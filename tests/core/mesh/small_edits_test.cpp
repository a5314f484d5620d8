// Small mesh edits: capping holes, flattening faces onto a plane and the inset copy of a face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Starting the ring at a known id lets two outlines be compared whatever corner they begin at,
// while the winding still counts: {7, 6, 4, 5} rotated to 4 gives {4, 5, 7, 6}. An id that is not
// in the ring leaves it as it was, so the comparison fails instead of rotating from the end.
std::vector<std::uint32_t> rotated_to(std::vector<std::uint32_t> ring, std::uint32_t first) {
    const auto at = std::find(ring.begin(), ring.end(), first);
    if (at != ring.end()) std::rotate(ring.begin(), at, ring.end());
    return ring;
}

// ---------------------------------------------------------------- fill_holes

TEST(FillHoles, ClosedMeshIsLeftAlone) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(m.fill_holes(), 0u);
    EXPECT_EQ(m.revision(), revision);
    EXPECT_EQ(m.faces().size(), 6u);
}

TEST(FillHoles, OpenBoxGetsACapFacingOutWithTheReversedLoop) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    // The top gets a material other than the default before it is erased, so a cap that inherited
    // from the removed face would show 6 rather than 0.
    m.set_face_material(1, 6);
    m.erase_face(1);  // the top: 4 5 7 6
    // The loop is read before the fill, because the cap's corners are compared with it afterwards.
    const std::vector<std::uint32_t> loop = m.boundary_loops().at(0);
    ASSERT_EQ(m.fill_holes(), 1u);
    ASSERT_EQ(m.faces().size(), 7u);
    // Erasing keeps the dead face's slot, so the six faces of the cube still hold ids 0 to 5 and
    // the appended cap is 6.
    const std::uint32_t cap = 6;
    // Two faces that share an edge must run along it in opposite directions. The cap therefore
    // takes the loop backwards, which gives 4 5 7 6 again, the winding of the erased top.
    std::vector<std::uint32_t> reversed(loop.rbegin(), loop.rend());
    EXPECT_EQ(m.face_vertices(cap), reversed);
    EXPECT_EQ(rotated_to(m.face_vertices(cap), 4), (std::vector<std::uint32_t>{4, 5, 7, 6}));
    EXPECT_NEAR(m.faces()[cap].normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(m.faces()[cap].material, 0) << "a cap takes the defaults of a new face";
    EXPECT_EQ(m.faces()[cap].layer, 0);
    EXPECT_EQ(m.faces()[cap].visible, 1);
    // The cap is an island until the caller links it.
    EXPECT_GT(m.count_naked_edges(), 0u);
    m.link_shared_edges();
    EXPECT_EQ(m.count_naked_edges(), 0u);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-6f);
}

TEST(FillHoles, EveryLoopGetsItsOwnCap) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    m.erase_face(0);  // bottom
    m.erase_face(1);  // top
    EXPECT_EQ(m.fill_holes(), 2u);
    m.link_shared_edges();
    // Linking has to come first here too, since the caps start out unconnected. No naked edge then
    // means that both openings are closed.
    EXPECT_EQ(m.count_naked_edges(), 0u);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-6f);
}

// ---------------------------------------------------------------- flattening

// A square 0.5 above the floor and a sloping quad sharing its side x = 1.
struct RaisedSquare {
    Mesh m;
    std::vector<std::uint32_t> v;
    std::uint32_t square = kNoId;
    std::uint32_t slope = kNoId;
    RaisedSquare() {
        v = add_points(m, {{0, 0, 0.5f},
                           {1, 0, 0.5f},
                           {1, 1, 0.5f},
                           {0, 1, 0.5f},
                           {2, 0, 1.5f},
                           {2, 1, 1.5f}});
        square = *m.add_quad(v[0], v[1], v[2], v[3]);
        // The square runs along the shared side from v[1] to v[2] and this quad closes from v[2]
        // to v[1], so the two half-edges can be linked. It climbs from 0.5 to 1.5 over one unit of
        // x.
        slope = *m.add_quad(v[1], v[4], v[5], v[2]);
        m.link_shared_edges();
    }
};

TEST(FlattenFaces, MovesCornersOntoThePlaneAndRefreshesEveryFaceUsingThem) {
    RaisedSquare s;
    // The normal may have any length.
    EXPECT_EQ(s.m.flatten_faces_to_plane({s.square}, {5, 5, 0}, {0, 0, 3}), 4u);
    // An exact zero can be expected: the plane through (5, 5, 0) with normal (0, 0, 3) is z = 0,
    // although the given point lies outside the square.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.m.vertices()[s.v[k]].z, 0.0f);
    EXPECT_EQ(s.m.vertices()[s.v[4]].z, 1.5f) << "corners of other faces stay";
    // The neighbour took the moved shared corners, and its stored normal follows them.
    const Vec3 expected = normalize(Vec3{-1.5f, 0, 1});
    // The shared corners drop to 0 while the far side stays at 1.5, so the quad now climbs 1.5
    // over one unit. Its normal turns from about (-0.71, 0, 0.71) to about (-0.83, 0, 0.55).
    const Vec3 stored = s.m.faces()[s.slope].normal;
    EXPECT_NEAR(stored.x, expected.x, 1e-5f);
    EXPECT_NEAR(stored.z, expected.z, 1e-5f);
    // Already on the plane: nothing more to move, which is no failure.
    EXPECT_EQ(s.m.flatten_faces_to_plane({s.square}, {0, 0, 0}, {0, 0, 1}), 0u);
}

TEST(FlattenFaces, RefusalsAndNothingToMoveChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> faces;  // 100 stands for the square, 101 for a dead face
        Vec3 point;
        Vec3 normal;
    };
    const std::vector<Case> cases = {
        {"zero normal", {100}, {0, 0, 0}, {0, 0, 0}},
        {"normal shorter than 1e-12", {100}, {0, 0, 0}, {0, 0, 1e-13f}},
        {"normal not a number", {100}, {0, 0, 0}, {0, kNaN, 1}},
        {"point not finite", {100}, {0, 0, kInf}, {0, 0, 1}},
        {"no listed face", {}, {0, 0, 0}, {0, 0, 1}},
        {"ids beyond the faces or dead", {77, 101, kNoId}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaisedSquare s;
        // The erased face keeps an id within range, so this case reaches the check for live faces
        // and not just the one for the id's range.
        const std::uint32_t dead = add_unit_square(s.m, 3.0f);
        s.m.erase_face(dead);
        std::vector<std::uint32_t> faces;
        // The real ids exist only once the fixture is built, so the placeholders are replaced
        // here. Other ids, such as 77 and kNoId, pass through unchanged.
        for (std::uint32_t f : c.faces) faces.push_back(f == 100 ? s.square : f == 101 ? dead : f);
        // The baseline is taken after the setup edits, so that a difference can only come from the
        // refused call.
        const std::uint64_t revision = s.m.revision();
        EXPECT_EQ(s.m.flatten_faces_to_plane(faces, c.point, c.normal), 0u);
        EXPECT_EQ(s.m.revision(), revision);
        EXPECT_EQ(s.m.vertices()[s.v[0]].z, 0.5f);
    }
}

TEST(FlattenFaces, ACornerWithinAMillionthOfThePlaneStays) {
    Mesh m;
    // The heights above the plane are 5e-7, 0, 0.25 and 0, so one corner lies inside the
    // tolerance, two lie on the plane and one has to move.
    const auto v = add_points(m, {{0, 0, 5e-7f}, {1, 0, 0}, {1, 1, 0.25f}, {0, 1, 0}});
    const std::uint32_t f = *m.add_quad(v[0], v[1], v[2], v[3]);
    EXPECT_EQ(m.flatten_faces_onto_plane({f, f}, Plane{{0, 0, 0}, {0, 0, 1}}), 1u)
        << "only the corner 0.25 off moves, and a repeated id counts its corners once";
    // The comparison is exact because a corner within the tolerance must keep its own height and
    // not be snapped to 0.
    EXPECT_EQ(m.vertices()[v[0]].z, 5e-7f);
    EXPECT_EQ(m.vertices()[v[2]].z, 0.0f);
    EXPECT_NEAR(m.faces()[f].normal.z, 1.0f, 1e-6f);
}

// ---------------------------------------------------------------- inset

TEST(InsetFace, CopiesTheMovedOutlineOnTopWithTheFaceAttributes) {
    struct Case {
        float distance;
        float lo;
        float hi;
    };
    // A positive distance shrinks the outline and a negative one grows it: on the unit square 0.1
    // gives corners at 0.1 and 0.9, and -0.1 gives -0.1 and 1.1.
    for (const Case& c : {Case{0.1f, 0.1f, 0.9f}, Case{-0.1f, -0.1f, 1.1f}}) {
        SCOPED_TRACE(c.distance);
        Mesh m;
        const std::uint32_t f = add_unit_square(m);
        // Material, layer, visibility and extras are all set away from their defaults, otherwise a
        // copy that dropped them would look the same as one that kept them.
        m.set_face_material(f, 4);
        m.set_face_layer(f, 2);
        m.hide_face(f);
        FaceExtras extras;
        extras.back_material = 9;
        extras.receives_shadows = 0;
        m.set_face_extras(f, extras);
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        const auto made = m.inset_face(f, c.distance);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(m.face_vertices(f), ring) << "the face itself is not changed";
        EXPECT_TRUE(m.faces()[f].alive);
        EXPECT_EQ(m.vertices().size(), 8u);
        const std::vector<std::uint32_t> inner = m.face_vertices(*made);
        ASSERT_EQ(inner.size(), 4u);
        const Vec3 expected[4] = {{c.lo, c.lo, 0}, {c.hi, c.lo, 0}, {c.hi, c.hi, 0}, {c.lo, c.hi, 0}};
        for (int k = 0; k < 4; ++k) {
            // The square owns vertices 0 to 3, so the copy's corners must be 4 to 7, with corner k
            // of the copy belonging to corner k of the face.
            EXPECT_EQ(inner[k], 4u + k) << "fresh vertices in ring order";
            const Vec3 p = m.vertices()[inner[k]].position();
            EXPECT_NEAR(p.x, expected[k].x, 1e-6f);
            EXPECT_NEAR(p.y, expected[k].y, 1e-6f);
            EXPECT_EQ(p.z, 0.0f);
        }
        EXPECT_NEAR(m.faces()[*made].normal.z, 1.0f, 1e-6f) << "same winding";
        const Face& g = m.faces()[*made];
        EXPECT_EQ(g.material, 4);
        EXPECT_EQ(g.layer, 2);
        EXPECT_EQ(g.visible, 0);
        EXPECT_EQ(g.extras, extras);
    }
}

TEST(InsetFace, RefusesWithoutAddingAnything) {
    struct Case {
        const char* name;
        std::uint32_t face;  // 100 stands for the square, 101 for a dead face
        float distance;
    };
    // The middle of the unit square is 0.5 from its sides. A distance of 0.5 puts the four corners
    // on one point, and 0.6 would place the low side at 0.6 and the high side at 0.4.
    const std::vector<Case> cases = {
        {"distance 0", 100, 0.0f},
        {"ring would turn over", 100, 0.6f},
        {"ring would collapse to a point", 100, 0.5f},
        {"distance not a number", 100, kNaN},
        {"infinite distance", 100, -kInf},
        {"dead face", 101, 0.1f},
        {"id beyond the faces", 77, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        const std::uint32_t square = add_unit_square(m);
        const std::uint32_t dead = add_unit_square(m, 1.0f);
        m.erase_face(dead);
        const std::uint64_t vertices = m.vertices().size();
        const std::uint64_t faces = m.faces().size();
        const std::uint32_t id = c.face == 100 ? square : c.face == 101 ? dead : c.face;
        EXPECT_FALSE(m.inset_face(id, c.distance).has_value());
        EXPECT_EQ(m.vertices().size(), vertices);
        EXPECT_EQ(m.faces().size(), faces);
    }
}

TEST(InsetFace, ConcaveFaceInsetsEveryCornerAlongItsBisector) {
    Mesh m;
    // An L of area 3 in the plane x = 0, wound about +x.
    const auto v =
        add_points(m, {{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}});
    const std::uint32_t f = *m.add_ngon(v);
    const auto made = m.inset_face(f, 0.25f);
    ASSERT_TRUE(made.has_value());
    // The inset L splits into a 1.5 by 0.5 bar and a 0.5 by 1 bar, so its area is 0.75 + 0.5 =
    // 1.25.
    EXPECT_NEAR(m.face_area(*made), 1.25f, 1e-5f);
    // Ring order is kept, so index 3 is still the inner corner that started at y = 1, z = 1. It
    // moves into the face, away from the notch, to 0.75 on both axes.
    const Vec3 reflex = m.vertices()[m.face_vertices(*made)[3]].position();
    EXPECT_NEAR(reflex.y, 0.75f, 1e-6f);
    EXPECT_NEAR(reflex.z, 0.75f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
