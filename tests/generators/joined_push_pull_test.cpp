// Joined Push Pull's engine on small meshes made in code: which faces count, the refusals,
// the joint offset (loose sets closed into shells, mitred folds), the Vector, Normal and
// Extrude rules, and offsets too large for a float coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <limits>
#include <vector>

#include "core/edit/thicken.h"
#include "core/mesh/mesh.h"
#include "generators/joined_push_pull.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using Ids = std::vector<std::uint32_t>;

std::uint32_t quad(Mesh& mesh, std::vector<Vec3> corners) {
    Ids ring;
    for (const Vec3& p : corners) ring.push_back(mesh.find_or_add_vertex(p, 1e-6f));
    const auto face = mesh.add_ngon(ring);
    EXPECT_TRUE(face.has_value());
    return face.value_or(0);
}

JppParams params(std::int32_t mode, double offset, Vec3 vector = {1, 0, 0}) {
    JppParams p;
    p.mode = mode;
    p.offset = offset;
    p.vector = vector;
    return p;
}

bool closed(const Mesh& mesh) { return naked_edge_count_of_faces(mesh, mesh.alive_faces()) == 0; }

bool all_finite(const Mesh& mesh) {
    for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

// A 2 x 1 x 1 box whose top is two unit squares; returns the two top faces.
Ids split_top_box(Mesh& mesh) {
    const auto P = [](float x, float y, float z) { return Vec3{x, y, z}; };
    quad(mesh, {P(0, 0, 0), P(0, 1, 0), P(2, 1, 0), P(2, 0, 0)});              // bottom
    const std::uint32_t a = quad(mesh, {P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)});
    const std::uint32_t b = quad(mesh, {P(1, 0, 1), P(2, 0, 1), P(2, 1, 1), P(1, 1, 1)});
    quad(mesh, {P(0, 0, 0), P(2, 0, 0), P(2, 0, 1), P(1, 0, 1), P(0, 0, 1)});  // front
    quad(mesh, {P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(2, 1, 1), P(2, 1, 0)});  // back
    quad(mesh, {P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0)});              // left
    quad(mesh, {P(2, 0, 0), P(2, 1, 0), P(2, 1, 1), P(2, 0, 1)});              // right
    mesh.link_shared_edges();
    return {a, b};
}

// Two unit squares meeting at a right angle along x = 1: a roof (+z) and a wall (+x).
Ids l_shape(Mesh& mesh) {
    const std::uint32_t roof = quad(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t wall = quad(mesh, {{1, 0, 0}, {1, 0, -1}, {1, 1, -1}, {1, 1, 0}});
    mesh.link_shared_edges();
    return {roof, wall};
}

TEST(JoinedPushPull, OnlyAliveDistinctFacesCount) {
    Mesh mesh;
    const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    mesh.erase_face(box[5]);
    EXPECT_EQ(jpp_valid_faces(mesh, {box[2], box[0], box[2], 4294967295u, box[5], box[0]}), (Ids{box[2], box[0]}));
    const Ids repeated(1000000, box[1]);
    EXPECT_EQ(jpp_valid_faces(mesh, repeated), Ids{box[1]});
    for (const Ids& none : {Ids{}, Ids{box[5]}, Ids{4294967295u}, Ids{box[5], box[5]}}) {
        const JppResult r = joined_push_pull(mesh, none, params(1, 0.1));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "no face to push-pull");
        EXPECT_EQ(r.faces, 0u);
    }
}

TEST(JoinedPushPull, ZeroOrUnusableOffsetsLeaveTheMeshAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double offset : {0.0, 1e-7, -1e-6, std::nan(""), inf, -inf, 1e39}) {
        Mesh mesh;
        const Ids box = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
        const std::uint64_t faces = mesh.faces().size();
        const JppResult r = joined_push_pull(mesh, {box[1]}, params(1, offset));
        EXPECT_FALSE(r.ok) << offset;
        EXPECT_EQ(r.message, "the offset is zero") << offset;
        EXPECT_EQ(mesh.faces().size(), faces) << offset;
    }
}

TEST(JoinedPushPull, JointClosesLooseFacesIntoShells) {
    // One loose square: the plain push-pull, a closed box of six faces.
    Mesh one;
    const std::uint32_t f = quad(one, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    JppResult r = joined_push_pull(one, {f}, params(1, 0.1));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pushed, 1u);
    EXPECT_EQ(one.count_alive_faces(), 6u);
    EXPECT_TRUE(closed(one));

    // Two coplanar squares sharing an edge: one shell of ten faces, no quad on the shared edge.
    Mesh two;
    const std::uint32_t a = quad(two, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t b = quad(two, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
    two.link_shared_edges();
    r = joined_push_pull(two, {a, b}, params(1, 0.1));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.faces, 2u);
    EXPECT_EQ(r.pushed, 2u);
    EXPECT_EQ(two.count_alive_faces(), 10u);
    EXPECT_TRUE(closed(two));
    for (std::uint32_t base : {a, b}) {
        two.update_face_normal(base);
        EXPECT_NEAR(two.faces()[base].normal.z, -1.0f, 1e-6f);  // the bottoms face down
    }
    float top = 0.0f;
    for (std::uint64_t v = 0; v < two.vertices().size(); ++v) top = std::max(top, two.vertices()[v].z);
    EXPECT_NEAR(top, 0.1f, 1e-6f);
    EXPECT_TRUE(is_loose_face_set(two, {a, b}) == false);  // the shell's faces now border them
}

TEST(JoinedPushPull, TheFoldOfAnLMovesByTheMitredOffset) {
    Mesh mesh;
    const Ids l = l_shape(mesh);
    ASSERT_TRUE(is_loose_face_set(mesh, l));
    const std::uint64_t before = mesh.vertices().size();
    const JppResult r = joined_push_pull(mesh, l, params(1, 0.1));
    ASSERT_TRUE(r.ok);
    // New vertices in ascending order of their sources: (0,0,0) (1,0,0) (1,1,0) (0,1,0)
    // (1,0,-1) (1,1,-1); the fold's two move along the bisector by 0.1 x 1.414.
    const Vec3 expected[6] = {{0, 0, 0.1f}, {1.1f, 0, 0.1f}, {1.1f, 1, 0.1f},
                              {0, 1, 0.1f}, {1.1f, 0, -1}, {1.1f, 1, -1}};
    ASSERT_EQ(mesh.vertices().size(), before + 6);
    for (int i = 0; i < 6; ++i) {
        const Vec3 p = mesh.vertices()[before + i].position();
        EXPECT_NEAR(p.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(p.z, expected[i].z, 1e-5f) << i;
    }
    const Vec3 fold = mesh.vertices()[before + 1].position() - Vec3{1, 0, 0};
    EXPECT_NEAR(length(fold), 0.1f * std::sqrt(2.0f), 1e-5f);
    EXPECT_TRUE(closed(mesh));
}

TEST(JoinedPushPull, RefusalsOfTheJointRule) {
    // Two faces over the same corners, facing apart: no vertex has an outward side.
    Mesh mesh;
    const std::uint32_t a = quad(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const auto b = mesh.add_ngon(Ids{3, 2, 1, 0});
    ASSERT_TRUE(b.has_value());
    const std::uint64_t faces = mesh.faces().size(), vertices = mesh.vertices().size();
    JppResult r = joined_push_pull(mesh, {a, *b}, params(0, -0.1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "the selection folds back on itself (a vertex has no outward side)");
    EXPECT_EQ(r.skipped, 2u);
    EXPECT_EQ(mesh.faces().size(), faces);
    EXPECT_EQ(mesh.vertices().size(), vertices);

    // An offset that is finite as a float but not once mitred: nothing is written.
    Mesh l;
    const Ids faces_l = l_shape(l);
    const std::uint64_t lv = l.vertices().size();
    r = joined_push_pull(l, faces_l, params(1, 3e38));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "nothing could be push-pulled");
    EXPECT_EQ(l.vertices().size(), lv);
    EXPECT_TRUE(all_finite(l));

    // A mode outside the table pushes nothing.
    Mesh one;
    const std::uint32_t f = quad(one, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    for (std::int32_t mode : {7, -1}) {
        r = joined_push_pull(one, {f}, params(mode, 0.1));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "nothing could be push-pulled") << mode;
        EXPECT_EQ(one.count_alive_faces(), 1u);
    }
}

TEST(JoinedPushPull, NormalAndExtrudeSlideFacesWhoseNeighboursRunAlongThem) {
    struct Case {
        std::int32_t mode;
        bool both;  // both halves of the split top, else one
    };
    for (const Case c : {Case{4, true}, Case{5, true}, Case{6, true}}) {
        Mesh mesh;
        const Ids top = split_top_box(mesh);
        const Ids chosen = c.both ? top : Ids{top[0]};
        const std::uint64_t faces = mesh.faces().size();
        ASSERT_TRUE(neighbours_parallel_to(mesh, top[0], {0, 0, 1}, chosen));
        EXPECT_FALSE(neighbours_parallel_to(mesh, top[0], {1, 0, 0}, chosen));
        const JppResult r = joined_push_pull(mesh, chosen, params(c.mode, 0.5));
        EXPECT_TRUE(r.ok) << c.mode;
        EXPECT_EQ(r.pushed, chosen.size()) << c.mode;
        EXPECT_EQ(r.moved, chosen.size()) << c.mode;
        EXPECT_EQ(mesh.faces().size(), faces) << c.mode;  // slid, nothing built
        for (std::uint32_t f : chosen) EXPECT_NEAR(mesh.face_center(f).z, 1.5f, 1e-6f) << c.mode;
    }
    // One half alone: the other half faces the same way, so it is pushed out, not slid, and
    // its base (inside the solid now) goes.
    Mesh half;
    const Ids halves = split_top_box(half);
    EXPECT_FALSE(neighbours_parallel_to(half, halves[0], {0, 0, 1}, {halves[0]}));
    const JppResult one = joined_push_pull(half, {halves[0]}, params(4, 0.5));
    EXPECT_EQ(one.pushed, 1u);
    EXPECT_EQ(one.moved, 0u);
    EXPECT_FALSE(half.faces()[halves[0]].alive);
    // A box's top in Normal mode: its side faces stretch.
    Mesh box;
    const Ids b = test::add_box(box, {0, 0, 0}, {1, 1, 1});
    box.link_shared_edges();
    const JppResult r = joined_push_pull(box, {b[1]}, params(4, 0.25));
    EXPECT_EQ(r.pushed, 1u);
    EXPECT_EQ(r.moved, 1u);
    EXPECT_EQ(box.count_alive_faces(), 6u);
    EXPECT_NEAR(box.face_center(b[1]).z, 1.25f, 1e-6f);
    EXPECT_NEAR(box.face_area(b[2]), 1.25f, 1e-5f);
}

TEST(JoinedPushPull, NormalExtrudesFacesItCannotSlide) {
    // A loose square has no neighbour to slide along: it is pushed into a box and stays as
    // its bottom. Extrude with one face does the same.
    for (std::int32_t mode : {4, 5}) {
        Mesh mesh;
        const std::uint32_t f = quad(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        const JppResult r = joined_push_pull(mesh, {f}, params(mode, 0.2));
        EXPECT_TRUE(r.ok) << mode;
        EXPECT_EQ(r.moved, 0u) << mode;
        EXPECT_EQ(mesh.count_alive_faces(), 6u) << mode;
        EXPECT_TRUE(mesh.faces()[f].alive) << mode;
        EXPECT_TRUE(closed(mesh)) << mode;
    }
    // A slide that would leave the float range is skipped.
    Mesh far;
    const Ids b = test::add_box(far, {0, 0, 0}, {1, 1, 3e38f});
    far.link_shared_edges();
    const JppResult r = joined_push_pull(far, {b[1]}, params(4, 3e38));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_TRUE(all_finite(far));
}

TEST(JoinedPushPull, VectorExtrudesAlongOneDirectionOrSweepsInThePlane) {
    // Out of the face's plane: a closed box along the vector, whatever the vector's length.
    Mesh up;
    const std::uint32_t f = quad(up, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    JppResult r = joined_push_pull(up, {f}, params(3, 0.5, {0, 3, 4}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(up.count_alive_faces(), 6u);
    EXPECT_TRUE(closed(up));
    float top = 0.0f;
    for (std::uint64_t v = 0; v < up.vertices().size(); ++v) top = std::max(top, up.vertices()[v].z);
    EXPECT_NEAR(top, 0.4f, 1e-6f);

    // In the plane of a loose face: the face and its moved copy as regions.
    Mesh flat;
    const std::uint32_t g = quad(flat, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    r = joined_push_pull(flat, {g}, params(3, 0.5));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(flat.faces()[g].alive);
    EXPECT_EQ(flat.count_alive_faces(), 3u);
    EXPECT_NEAR(flat.total_area(), 1.5f, 1e-5f);
    for (std::uint32_t id : flat.alive_faces()) EXPECT_NEAR(flat.faces()[id].normal.z, 1.0f, 1e-6f);

    // In the plane of a face of a solid: skipped.
    Mesh box;
    const Ids b = test::add_box(box, {0, 0, 0}, {1, 1, 1});
    box.link_shared_edges();
    r = joined_push_pull(box, {b[1]}, params(3, 0.5));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.message, "the vector lies in the plane of a face that belongs to a solid");
    // A zero or NaN vector reads as the X axis.
    for (Vec3 v : {Vec3{0, 0, 0}, Vec3{std::nanf(""), 0, 0}}) {
        Mesh m;
        const std::uint32_t h = quad(m, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});  // faces +x
        r = joined_push_pull(m, {h}, params(3, 0.5, v));
        EXPECT_TRUE(r.ok);
        float low = 0.0f;
        for (std::uint64_t i = 0; i < m.vertices().size(); ++i) low = std::min(low, m.vertices()[i].x);
        EXPECT_NEAR(low, 0.0f, 1e-6f);
        float high = 0.0f;
        for (std::uint64_t i = 0; i < m.vertices().size(); ++i) high = std::max(high, m.vertices()[i].x);
        EXPECT_NEAR(high, 0.5f, 1e-6f);
    }
}

TEST(JoinedPushPull, ASweepWhoseRegionsAllWeldAwayKeepsTheFace) {
    // A face narrower than the weld tolerance swept by less than it: every region's corners
    // weld together, so no region face can be made. The face must not be lost.
    Mesh mesh;
    const std::uint32_t thin = quad(mesh, {{0, 0, 0}, {5e-5f, 0, 0}, {5e-5f, 1, 0}, {0, 1, 0}});
    const std::uint32_t other = quad(mesh, {{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}});
    const float area = mesh.total_area();
    const JppResult r = joined_push_pull(mesh, {thin, other}, params(3, 2e-5));
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.pushed, 1u);  // the wide face did sweep
    EXPECT_EQ(r.message, "the vector lies in the plane of a face that belongs to a solid");
    EXPECT_NEAR(mesh.total_area(), area, 1e-4f);  // the wide face's strips weld too
    std::uint32_t thin_faces = 0;
    for (std::uint32_t f : mesh.alive_faces())
        if (mesh.face_center(f).x < 1.0f) ++thin_faces;
    EXPECT_EQ(thin_faces, 1u);
}

// Each side of every alive face is met by exactly one other face running it the other way,
// and no alive edge is left without a face: a closed, consistently turned solid with no face
// inside it (a face left inside would give its sides a third face).
::testing::AssertionResult closed_solid(const Mesh& mesh) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> runs;  // directed side -> count
    for (std::uint32_t f : mesh.alive_faces()) {
        const Ids ring = mesh.face_vertices(f);
        for (std::size_t k = 0; k < ring.size(); ++k) ++runs[{ring[k], ring[(k + 1) % ring.size()]}];
    }
    for (const auto& [side, count] : runs) {
        const auto back = runs.find({side.second, side.first});
        if (count != 1 || back == runs.end() || back->second != 1) {
            return ::testing::AssertionFailure() << "side " << side.first << "-" << side.second << " runs "
                                                 << count << " times one way and "
                                                 << (back == runs.end() ? 0 : back->second) << " the other";
        }
    }
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (mesh.edges()[e].alive && !mesh.half_edge_has_face(h) &&
            !mesh.half_edge_has_face(mesh.half_edges()[h].twin)) {
            return ::testing::AssertionFailure() << "edge " << e << " has no face";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every mode on faces of a closed unit box ends in a closed box with no face left inside:
// pulled faces of a solid extend it, as the push-pull command does, whether one face is
// pushed (the plain push-pull of the joint modes, the extrusion of Vector) or several as one
// piece (the joint offset), or the faces slide (Normal, Follow, Extrude).
TEST(JoinedPushPull, EveryModeOnAClosedBoxGivesAClosedBoxWithNoFaceInside) {
    enum Faces { top, top_and_front };
    const struct {
        std::int32_t mode;
        Faces faces;
        Vec3 vector;
        std::uint64_t face_count;
        float volume;
    } cases[] = {
        {0, top, {1, 0, 0}, 10, 1.25f},
        {1, top, {1, 0, 0}, 10, 1.25f},
        {2, top, {1, 0, 0}, 10, 1.25f},
        {3, top, {0, 0, 1}, 10, 1.25f},
        {3, top, {0, 3, 4}, 10, 1.2f},  // slanted: 0.25 along (0, 0.6, 0.8), a prism 0.2 high
        {4, top, {1, 0, 0}, 6, 1.25f},
        {5, top, {1, 0, 0}, 6, 1.25f},
        {6, top, {1, 0, 0}, 6, 1.25f},
        // Top and front as one piece: every face plane moves out by the offset.
        {0, top_and_front, {1, 0, 0}, 12, 1.5625f},
        {1, top_and_front, {1, 0, 0}, 12, 1.5625f},
        {2, top_and_front, {1, 0, 0}, 12, 1.5625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.faces == top ? " top" : " top and front")
                                          << " vector " << c.vector.x << "," << c.vector.y << "," << c.vector.z);
        Mesh mesh;
        const Ids b = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
        mesh.link_shared_edges();
        ASSERT_TRUE(closed_solid(mesh));
        const Ids chosen = c.faces == top ? Ids{b[1]} : Ids{b[1], b[2]};
        const JppResult r = joined_push_pull(mesh, chosen, params(c.mode, 0.25, c.vector));
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.pushed, chosen.size());
        EXPECT_TRUE(closed_solid(mesh));
        EXPECT_EQ(mesh.count_alive_faces(), c.face_count);
        EXPECT_NEAR(mesh.signed_volume(), c.volume, 1e-5f);
    }
}

}  // namespace
}  // namespace zelkor
