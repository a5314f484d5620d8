// Push-pull: element order, orientation table, seam softening, refusals, closed solids, and
// the distance check its callers run.
#include "core/edit/push_pull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::expect_sides_consistent;
using testing::square;

struct Counts {
    std::uint64_t vertices, faces, edges;
};
Counts counts(const Mesh& m) {
    return {m.vertices().size(), m.faces().size(), m.edges().size()};
}

// The soft flags of the edges joining a and b, in edge order.
std::vector<int> soft_between(const Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    std::vector<int> out;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (!mesh.edge_endpoints(e, x, y)) continue;
        if ((x == a && y == b) || (x == b && y == a)) out.push_back(mesh.edges()[e].soft);
    }
    return out;
}

std::vector<Vec3> regular_polygon(int n, float r) {
    std::vector<Vec3> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        pts.push_back(
            Vec3{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
    }
    return pts;
}

TEST(PushPull, FreeSquarePulledMakesClosedBox) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const Counts before = counts(mesh);
    const auto top = mesh.push_pull(f, 1.0f);
    ASSERT_TRUE(top.has_value());
    const Counts after = counts(mesh);
    EXPECT_EQ(after.vertices - before.vertices, 4u);
    EXPECT_EQ(after.faces - before.faces, 5u);
    EXPECT_EQ(after.edges - before.edges, 20u);
    EXPECT_EQ(*top, after.faces - 1);  // the top comes last, after the four side quads
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(mesh.faces()[*top].normal, (Vec3{0, 0, 1}));
    // Top vertices follow the base ring; side quad i starts at ring corner i.
    const std::vector<std::uint32_t> side0 = mesh.face_vertices(f + 1);
    EXPECT_EQ(side0, (std::vector<std::uint32_t>{0, 1, 5, 4}));
    expect_sides_consistent(mesh, f);
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_NEAR(mesh.signed_volume(), 1.0f, 1e-5f);
}

TEST(PushPull, FreeSquarePushedBuildsBoxBelow) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 2));
    const auto top = mesh.push_pull(f, -1.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, 1}));  // base keeps its winding
    EXPECT_EQ(mesh.faces()[*top].normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(mesh.face_vertices(f + 1), (std::vector<std::uint32_t>{1, 0, 4, 5}));
    EXPECT_EQ(mesh.face_vertices(*top), (std::vector<std::uint32_t>{4, 7, 6, 5}));
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_NEAR(mesh.signed_volume(), 4.0f, 1e-5f);
}

// Every side of every alive face has a twin on an alive face.
bool sides_all_linked(const Mesh& mesh) {
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            if (!mesh.half_edge_has_face(mesh.half_edges()[h].twin)) return false;
        }
    }
    return true;
}

// The push/pull command's road on a face of a closed box: push, erase the base that had
// neighbours, relink round the face's corners and the new ones.
TEST(PushPull, FaceOfBoxPulledAndPushedStaysClosed) {
    for (float distance : {1.0f, -0.5f}) {
        Mesh mesh;
        testing::add_cube(mesh, 2.0f);
        const std::uint32_t top_face = 1;  // the z = 2 side
        const std::vector<std::uint32_t> corners = mesh.face_vertices(top_face);
        const std::uint32_t first_new = static_cast<std::uint32_t>(mesh.vertices().size());
        ASSERT_TRUE(mesh.push_pull(top_face, distance).has_value());
        for (std::uint32_t h : mesh.face_half_edges(top_face)) {
            mesh.half_edges().write(h).face = kNoId;
        }
        mesh.faces().write(top_face).alive = 0;
        std::vector<std::uint32_t> near = corners;
        for (std::uint32_t v = first_new; v < mesh.vertices().size(); ++v) near.push_back(v);
        mesh.relink_edges_near_vertices(near);
        EXPECT_TRUE(sides_all_linked(mesh)) << distance;
        EXPECT_NEAR(mesh.signed_volume(), 4.0f * (2.0f + distance), 1e-4f) << distance;
    }
}

TEST(PushPull, FaceWithNeighbourOpensPocket) {
    Mesh mesh;
    // Two squares sharing the side x = 1.
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0}), d = mesh.add_vertex({0, 1, 0});
    const std::uint32_t e = mesh.add_vertex({2, 0, 0}), g = mesh.add_vertex({2, 1, 0});
    const std::uint32_t f = *mesh.add_quad(a, b, c, d);
    mesh.add_quad(b, e, g, c);
    const auto top = mesh.push_pull(f, -1.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(mesh.face_vertices(f), (std::vector<std::uint32_t>{a, b, c, d}));
    EXPECT_EQ(mesh.faces()[*top].normal, (Vec3{0, 0, 1}));  // the pocket floor faces up
    // The wall along a-b (y = 0) faces into the pocket (+y).
    EXPECT_NEAR(mesh.faces()[f + 2].normal.y, 1.0f, 1e-6f);
}

TEST(PushPull, PentagonPushedGetsReversedNgonFloor) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, regular_polygon(5, 1.0f));
    const auto top = mesh.push_pull(f, -0.5f);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(mesh.face_vertices(*top), (std::vector<std::uint32_t>{9, 8, 7, 6, 5}));
    EXPECT_NEAR(mesh.faces()[*top].normal.z, -1.0f, 1e-6f);
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_GT(mesh.signed_volume(), 0.0f);
}

TEST(PushPull, SmoothProfilesSoftenSeamsBoxesStayHard) {
    for (float distance : {2.0f, -2.0f}) {
        Mesh mesh;
        const std::uint32_t f = add_face(mesh, regular_polygon(24, 3.0f));
        ASSERT_TRUE(mesh.push_pull(f, distance).has_value());
        for (std::uint32_t i = 0; i < 24; ++i) {
            EXPECT_EQ(soft_between(mesh, i, 24 + i), (std::vector<int>{1, 1})) << i;
        }
        EXPECT_EQ(mesh.soft_edge_count(), 48u);
    }
    Mesh box;
    ASSERT_TRUE(box.push_pull(add_face(box, square(0, 0, 1)), 1.0f).has_value());
    EXPECT_EQ(box.soft_edge_count(), 0u);
}

// A ring of unit edges whose corner k turns by turn_k degrees (the ring closes with one last
// edge, away from the corner under test).
std::vector<Vec3> ring_with_turns(const std::vector<float>& turns) {
    std::vector<Vec3> pts{{0, 0, 0}};
    double heading = 0.0;
    for (std::size_t i = 0; i + 1 < turns.size(); ++i) {
        const Vec3 p = pts.back();
        pts.push_back(p + Vec3{static_cast<float>(std::cos(heading)),
                               static_cast<float>(std::sin(heading)), 0});
        heading += turns[i + 1] * M_PI / 180.0;
    }
    return pts;
}

TEST(PushPull, SofteningWindowRule) {
    struct Case {
        std::size_t n;
        float neighbour_turn;
        int expected_soft;
    };
    // Corner 4 turns by 25 degrees; its four nearest corners by neighbour_turn.
    const Case cases[] = {{16, 10.0f, 1}, {16, 30.0f, 0}, {8, 10.0f, 0}};
    for (const Case& c : cases) {
        std::vector<float> turns(c.n, 0.0f);
        const std::size_t k = 4;
        turns[k] = 25.0f;
        for (std::size_t d : {k - 2, k - 1, k + 1, k + 2}) turns[d] = c.neighbour_turn;
        float used = 0.0f;
        for (float t : turns) used += t;
        for (std::size_t i = 0; i < c.n; ++i) {
            if (i + 2 < k || i > k + 2) turns[i] = (360.0f - used) / (c.n - 5);
        }
        Mesh mesh;
        const std::uint32_t f = add_face(mesh, ring_with_turns(turns));
        ASSERT_TRUE(mesh.push_pull(f, 1.0f).has_value());
        const std::vector<int> flags = soft_between(mesh, k, c.n + k);
        EXPECT_EQ(flags, (std::vector<int>(2, c.expected_soft))) << c.n << " " << c.neighbour_turn;
    }
    Mesh twelve;
    ASSERT_TRUE(twelve.push_pull(add_face(twelve, regular_polygon(12, 2.0f)), 1.0f).has_value());
    EXPECT_EQ(twelve.soft_edge_count(), 0u);
}

TEST(PushPull, ZeroDistanceIsNotRefusedByTheCore) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const auto top = mesh.push_pull(f, 0.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(mesh.faces()[f + 1].normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.soft_edge_count(), 0u);
}

TEST(PushPull, RefusalsAppendNothing) {
    Mesh mesh;
    const std::uint32_t dead = add_face(mesh, square(0, 0, 1));
    mesh.faces().write(dead).alive = 0;
    const std::uint32_t flat = add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const Counts before = counts(mesh);
    EXPECT_FALSE(mesh.push_pull(dead, 1.0f).has_value());
    EXPECT_FALSE(mesh.push_pull(flat, 1.0f).has_value());
    EXPECT_FALSE(mesh.push_pull(1234, 1.0f).has_value());
    const Counts after = counts(mesh);
    EXPECT_EQ(after.vertices, before.vertices);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges, before.edges);
}

// A concave face that runs round a hole through a slit (the ring visits the two slit corners
// twice) pulls into a closed solid with the hole through it.
TEST(PushPull, ConcaveFaceWithHoleMakesClosedSolid) {
    Mesh mesh;
    std::vector<std::uint32_t> o;
    for (const Vec3& p :
         std::vector<Vec3>{{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {3, 2, 0}, {3, 6, 0}, {0, 6, 0}}) {
        o.push_back(mesh.add_vertex(p));
    }
    std::vector<std::uint32_t> h;  // clockwise hole in the wide part of the L
    for (const Vec3& p : std::vector<Vec3>{{1, 1, 0}, {1, 4, 0}, {2, 4, 0}, {2, 1, 0}}) {
        h.push_back(mesh.add_vertex(p));
    }
    // The slit joins outer corner 0 to hole corner 0.
    const std::vector<std::uint32_t> keyhole{o[0], h[0], h[1], h[2], h[3], h[0],
                                             o[0], o[1], o[2], o[3], o[4], o[5]};
    const std::uint32_t f = *mesh.add_ngon(keyhole);
    EXPECT_NEAR(mesh.faces()[f].normal.z, 1.0f, 1e-6f);
    ASSERT_TRUE(mesh.push_pull(f, 1.5f).has_value());
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_NEAR(mesh.signed_volume(), (6 * 2 + 3 * 4 - 3) * 1.5f, 1e-4f);
}

// Every record field that a push writes, dead records included, floats by their bits.
std::vector<std::uint64_t> push_records(const Mesh& m) {
    std::vector<std::uint64_t> out;
    auto bits = [&](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        out.push_back(u);
    };
    for (std::uint64_t i = 0; i < m.vertices().size(); ++i) {
        const Vertex& v = m.vertices()[i];
        bits(v.x), bits(v.y), bits(v.z), out.push_back(v.alive);
    }
    for (std::uint64_t i = 0; i < m.half_edges().size(); ++i) {
        const HalfEdge& h = m.half_edges()[i];
        out.insert(out.end(), {h.vertex, h.twin, h.next, h.prev, h.face, h.edge, h.alive});
    }
    for (std::uint64_t i = 0; i < m.edges().size(); ++i) {
        const Edge& e = m.edges()[i];
        out.insert(out.end(), {e.half_edge, std::uint64_t(e.soft), e.visible, e.alive, e.seam});
    }
    for (std::uint64_t i = 0; i < m.faces().size(); ++i) {
        const Face& f = m.faces()[i];
        out.insert(out.end(), {f.first_half_edge, f.alive, f.visible});
        bits(f.normal.x), bits(f.normal.y), bits(f.normal.z);
    }
    return out;
}

// A face made on new corners pushed without the neighbour search gives the records of the
// plain push, beside other faces or alone, either way, for quads, triangles and n-gons.
TEST(PushPullFreshFace, GivesTheRecordsOfThePlainPush) {
    const std::vector<std::vector<Vec3>> rings = {
        square(0, 0, 1), {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, regular_polygon(5, 1.0f),
        regular_polygon(24, 2.0f), {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}};
    for (const auto& ring : rings) {
        for (float distance : {1.5f, -0.75f, 0.0f}) {
            for (bool beside : {false, true}) {
                Mesh a;
                if (beside) {
                    // A box already there, touching the new face at its corners' positions
                    // but sharing none of its vertices.
                    const std::uint32_t box = add_face(a, square(0, 0, 1));
                    ASSERT_TRUE(a.push_pull(box, 1.0f).has_value());
                }
                Mesh b = a;
                const std::uint32_t fa = add_face(a, ring);
                const std::uint32_t fb = add_face(b, ring);
                const auto ta = a.push_pull(fa, distance);
                const auto tb = b.push_pull_fresh_face(fb, distance);
                ASSERT_EQ(ta, tb) << ring.size() << " " << distance << " " << beside;
                EXPECT_EQ(push_records(a), push_records(b)) << ring.size() << " " << distance;
            }
        }
    }
}

TEST(PushPullDistance, UsableOnlyBeyondTheLeastDistance) {
    struct Case {
        float distance;
        bool usable;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{1.0f, true},   {-0.5f, true},   {2e-6f, true},
                          {1e-6f, false}, {-1e-6f, false}, {0.0f, false},
                          {-0.0f, false}, {inf, false},    {std::nanf(""), false}};
    for (const Case& c : cases)
        EXPECT_EQ(push_pull_distance_usable(c.distance), c.usable) << c.distance;
}

}  // namespace
}  // namespace zelkor
