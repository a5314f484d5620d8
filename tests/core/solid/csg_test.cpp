#include "core/solid/csg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/solid/solid_inspection.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::box_mesh;

CsgPolygon polygon(std::vector<Vec3> pts) {
    CsgPolygon p;
    p.plane = plane_from_points(pts);
    p.points = std::move(pts);
    return p;
}

float area(const std::vector<CsgPolygon>& polys) {
    float a = 0.0f;
    for (const CsgPolygon& p : polys) {
        Vec3 s;
        for (std::size_t k = 1; k + 1 < p.points.size(); ++k) {
            s += cross(p.points[k] - p.points[0], p.points[k + 1] - p.points[0]);
        }
        a += 0.5f * length(s);
    }
    return a;
}

TEST(CsgPlane, PlaneFromPoints) {
    const CsgPlane p = plane_from_points({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.normal, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(p.w, 2.0f);
    EXPECT_FALSE(plane_from_points({{0, 0, 0}, {1, 0, 0}}).valid);
    EXPECT_FALSE(plane_from_points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}).valid);
    EXPECT_FALSE(plane_from_points({{0, 0, 0}, {1, 0, 0}, {0, NAN, 0}}).valid);
    const CsgPlane fresh;
    EXPECT_FALSE(fresh.valid);
    EXPECT_EQ(fresh.normal, (Vec3{0, 0, 1}));
}

TEST(CsgPlane, ClassificationBandAndSplits) {
    const CsgPlane ground = plane_from_points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    struct Case {
        float z;
        int side;  // 0 coplanar-front, 2 front
    };
    for (const Case c : {Case{1e-5f, 0}, Case{-1e-5f, 0}, Case{1.1e-5f, 2}}) {
        std::vector<CsgPolygon> lists[4];
        ground.split_polygon(polygon({{0, 0, c.z}, {1, 0, c.z}, {0, 1, c.z}}), lists[0], lists[1],
                             lists[2], lists[3]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(lists[k].size(), k == c.side ? 1u : 0u) << c.z;
    }
    // FRONT, FRONT, COPLANAR, BACK: the coplanar corner and one crossing join both pieces.
    const CsgPlane wall = plane_from_points({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});  // normal +x
    std::vector<CsgPolygon> cf, cb, f, b;
    wall.split_polygon(polygon({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}}), cf, cb, f, b);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(f[0].points.size(), 4u);
    EXPECT_EQ(b[0].points.size(), 3u);
    EXPECT_EQ(f[0].plane.normal, b[0].plane.normal);  // pieces keep the source plane
    // One FRONT point and two COPLANAR: front as a whole.
    f.clear();
    b.clear();
    wall.split_polygon(polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), cf, cb, f, b);
    EXPECT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].points.size(), 3u);
    EXPECT_TRUE(b.empty());
    // Coplanar facing the other way goes to coplanar-back.
    cf.clear();
    ground.split_polygon(polygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}), cf, cb, f, b);
    EXPECT_TRUE(cf.empty());
    EXPECT_EQ(cb.size(), 1u);
    // A polygon lent (not handed over) is copied whole or split, and stays as it was.
    const CsgPolygon kept = polygon({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}});
    std::vector<CsgPolygon> lf, lb, mf, mb;
    wall.split_polygon(kept, cf, cb, lf, lb);
    wall.split_polygon(polygon({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}}), cf, cb, mf, mb);
    EXPECT_EQ(kept.points.size(), 4u);
    ASSERT_EQ(lf.size(), 1u);
    ASSERT_EQ(mf.size(), 1u);
    EXPECT_EQ(lf[0].points, mf[0].points);
    ASSERT_EQ(lb.size(), 1u);
    ASSERT_EQ(mb.size(), 1u);
    EXPECT_EQ(lb[0].points, mb[0].points);
    std::vector<CsgPolygon> whole;
    ground.split_polygon(kept, whole, whole, whole, whole);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].points, kept.points);
}

// A polygon's ball sends it to the side every point's own class gives, or leaves the points
// to be read: the lists come out as without a ball, for polygons right beside the epsilon band
// and far off, at small and large coordinates (where the classes' rounding exceeds the band).
TEST(CsgPlane, ABallSplitsAsThePointsDo) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float scales[] = {1.0f, 100.0f, 10000.0f};
    const float gaps[] = {0.0f, 0.5e-5f, 0.99e-5f, 1.01e-5f, 2e-5f, 1e-4f, 1e-3f, 1.0f};
    int sided = 0;
    for (int round = 0; round < 20000; ++round) {
        const float scale = scales[round % 3];
        Vec3 n{unit(rng), unit(rng), unit(rng)};
        if (length(n) < 0.1f) continue;
        n = normalize(n);
        CsgPlane plane;
        plane.normal = n;
        plane.w = unit(rng) * scale;
        plane.valid = 1;
        // A triangle with a corner `gap` off the plane (either side), up to `scale` from the
        // origin, as wide as a thousandth of that or 1e-4 (small beside its coordinates).
        const float gap = gaps[round % 8] * (round % 16 < 8 ? 1.0f : -1.0f);
        const Vec3 on = n * plane.w + Vec3{unit(rng), unit(rng), unit(rng)} * (0.01f * scale);
        const Vec3 base = on - n * dot(n, on - n * plane.w);  // back onto the plane
        std::vector<Vec3> pts = {base + n * gap};
        // The other corners beside the first, as far off the plane or farther on its side, or
        // off it to either side (so that some triangles span the band while their centre
        // lies beyond it).
        const bool spanning = round % 32 >= 16;
        const float farther = unit(rng) > 0.0f ? 0.0f : std::fabs(unit(rng)) * 1e-3f;
        for (int k = 0; k < 2; ++k) {
            Vec3 t{unit(rng), unit(rng), unit(rng)};
            t = t - n * dot(n, t);
            const float off =
                spanning ? unit(rng) * 3e-5f * float(k + 1) : (gap < 0 ? -farther : farther);
            pts.push_back(pts[0] + t * (round % 2 == 0 ? 0.001f * scale : 1e-4f) + n * off);
        }
        CsgPolygon with_ball = polygon(pts);
        if (!with_ball.plane.valid) continue;
        with_ball.ball = csg_ball_of(with_ball.points);
        ASSERT_TRUE(with_ball.ball.known);
        CsgPolygon without = with_ball;
        without.ball = CsgBall{};
        std::vector<CsgPolygon> a[4], b[4];
        plane.split_polygon(with_ball, a[0], a[1], a[2], a[3]);
        plane.split_polygon(without, b[0], b[1], b[2], b[3]);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(a[k].size(), b[k].size()) << "round " << round << " list " << k;
            for (std::size_t i = 0; i < a[k].size(); ++i) {
                EXPECT_EQ(a[k][i].points, b[k][i].points) << "round " << round;
            }
        }
        sided += a[2].size() + a[3].size() == 1 && a[0].empty() && a[1].empty() ? 1 : 0;
    }
    EXPECT_GT(sided, 5000);  // many whole polygons on one side, where the ball decides
}

TEST(CsgNode, ClipWithFreshAndCubeTrees) {
    const std::vector<CsgPolygon> in = {polygon({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}})};
    const CsgNode fresh;
    EXPECT_EQ(fresh.clip_polygons(in).size(), 1u);

    CsgNode cube;
    cube.build(mesh_to_polygons(box_mesh({0, 0, 0}, {1, 1, 1})));
    // Inside: removed. Outside: kept at full area (maybe in pieces). Crossing a face: the
    // outside half survives.
    EXPECT_TRUE(cube.clip_polygons({polygon({{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f},
                                              {0.2f, 0.8f, 0.5f}})})
                    .empty());
    const std::vector<CsgPolygon> outside = {polygon({{2, -1, 0.5f}, {3, -1, 0.5f}, {3, 3, 0.5f},
                                                      {2, 3, 0.5f}})};
    EXPECT_NEAR(area(cube.clip_polygons(outside)), area(outside), 1e-5f);
    const std::vector<CsgPolygon> crossing = {polygon({{0.5f, 0.25f, 0.5f}, {1.5f, 0.25f, 0.5f},
                                                       {1.5f, 0.75f, 0.5f}, {0.5f, 0.75f, 0.5f}})};
    EXPECT_NEAR(area(cube.clip_polygons(crossing)), 0.25f, 1e-5f);
}

TEST(CsgNode, InvertTwiceRestoresTheTree) {
    CsgNode t;
    t.build(mesh_to_polygons(box_mesh({0, 0, 0}, {1, 2, 3})));
    std::vector<CsgPolygon> before, after;
    t.all_polygons(before);
    t.invert();
    t.invert();
    t.all_polygons(after);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].points, after[i].points);
        EXPECT_EQ(before[i].plane.normal, after[i].plane.normal);
        EXPECT_EQ(before[i].plane.w, after[i].plane.w);
    }
    // A convex solid builds a chain of back children, one node per plane, so the first
    // polygon's node holds it and the rest lie behind.
    EXPECT_FALSE(t.front);
    ASSERT_TRUE(t.back);
}

TEST(CsgNode, DeepTreesNeedNoRecursion) {
    // Stacked horizontal triangles: each lies in front of the last, so build makes a chain
    // of front children as deep as the list.
    {
        std::vector<CsgPolygon> polys;
        for (int k = 0; k < 2000; ++k) {
            const float z = static_cast<float>(k) * 0.001f;
            polys.push_back(polygon({{0, 0, z}, {1, 0, z}, {0, 1, z}}));
        }
        CsgNode tree;
        tree.build(std::move(polys));
        int depth = 0;
        for (const CsgNode* n = &tree; n->front; n = n->front.get()) ++depth;
        EXPECT_EQ(depth, 1999);
    }
    // The same chain 300,000 deep, linked directly (building it is quadratic): every walk
    // and the destruction keep their own stacks.
    const int n = 300000;
    auto tree = std::make_unique<CsgNode>();
    CsgNode* tip = tree.get();
    for (int k = 0; k < n; ++k) {
        const float z = static_cast<float>(k) * 0.001f;
        tip->polygons.push_back(polygon({{0, 0, z}, {1, 0, z}, {0, 1, z}}));
        tip->plane = tip->polygons.back().plane;
        if (k + 1 < n) {
            tip->front = std::make_unique<CsgNode>();
            tip = tip->front.get();
        }
    }
    EXPECT_EQ(tree->clip_polygons({polygon({{0, 0, 500}, {1, 0, 500}, {0, 1, 500}})}).size(), 1u);
    std::vector<CsgPolygon> all;
    tree->all_polygons(all);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(all.front().points[0].z, 0.0f);  // own polygons before the front subtree
    tree->invert();
    EXPECT_FALSE(tree->front);
    EXPECT_TRUE(tree->back);  // the chain now runs along back children
    CsgNode cube;
    cube.build(mesh_to_polygons(box_mesh({-1, -1, -1}, {2, 2, 400})));
    tree->clip_to(cube);  // every triangle lies inside the box: all removed
    all.clear();
    tree->all_polygons(all);
    EXPECT_TRUE(all.empty());
    tree.reset();
}

// A clip given the tree's chains gives the list the node by node walk gives, piece for
// piece: on chains of back children (convex solids) and of front children (the same
// inverted, stacked planes), on branching trees (a torus, a box with a hole, loose
// triangles), on a chain that ends in nodes without a plane, for polygons inside, outside
// and across, of any size, and for polygons without a ball.
TEST(CsgNode, ClipsThroughChainsMatchTheNodeWalk) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.5f, 1.5f), size(0.001f, 0.6f);
    auto loose_triangles = [&](int n) {
        std::vector<CsgPolygon> out;
        for (int k = 0; k < n; ++k) {
            const Vec3 c{unit(rng), unit(rng), unit(rng)};
            const float s = size(rng);
            std::vector<Vec3> pts = {c, c + Vec3{s, unit(rng) * s, 0},
                                     c + Vec3{0, s, unit(rng) * s}};
            CsgPolygon p = polygon(pts);
            p.ball = csg_ball_of(p.points);
            if (k % 11 == 5) p.ball = CsgBall{};
            out.push_back(std::move(p));
        }
        return out;
    };
    auto stacked = [] {
        std::vector<CsgPolygon> out;
        for (int k = 0; k < 300; ++k) {
            const float z = -1.0f + static_cast<float>(k) * 0.007f;
            CsgPolygon p = polygon({{-1, -1, z}, {1, -1, z}, {-1, 1, z}});
            p.ball = csg_ball_of(p.points);
            out.push_back(std::move(p));
        }
        return out;
    };
    struct Tree {
        const char* name;
        std::vector<CsgPolygon> polygons;
        bool inverted;
        bool planeless_ends = false;  // planeless nodes after the chain's end and off its middle
    };
    const Mesh sphere = test::uv_sphere({0.1f, 0, 0}, 1, 16, 12);
    const Mesh ring = test::torus({0, 0, 0}, 0.9f, 0.35f, 14, 8);
    const Mesh holed = test::box_with_hole({-1, -1, -1}, {1, 1, 1}, 0.4f);
    std::vector<Tree> trees;
    trees.push_back({"sphere", mesh_to_polygons(sphere), false});
    trees.push_back({"sphere inverted", mesh_to_polygons(sphere), true});
    trees.push_back({"torus", mesh_to_polygons(ring), false});
    trees.push_back({"torus inverted", mesh_to_polygons(ring), true});
    trees.push_back({"box with a hole", mesh_to_polygons(holed), false});
    trees.push_back({"stacked planes", stacked(), false});
    trees.push_back({"stacked planes inverted", stacked(), true});
    trees.push_back({"loose triangles", loose_triangles(120), false});
    trees.push_back({"sphere with planeless ends", mesh_to_polygons(sphere), false, true});
    std::vector<CsgPolygon> lists[3] = {
        mesh_to_polygons(test::uv_sphere({0.4f, 0.3f, 0.2f}, 0.8f, 14, 10)),
        mesh_to_polygons(test::torus({0.2f, 0, 0.1f}, 0.7f, 0.3f, 12, 6)), loose_triangles(400)};
    for (Tree& t : trees) {
        CsgNode tree;
        tree.build(std::move(t.polygons));
        if (t.inverted) tree.invert();
        if (t.planeless_ends) {
            CsgNode* node = &tree;
            for (int k = 0; node->back; ++k, node = node->back.get()) {
                if (k == 40) node->front = std::make_unique<CsgNode>();
            }
            // The walk stops at a node without a plane, whatever lies below it.
            node->back = std::make_unique<CsgNode>();
            node->back->back = std::make_unique<CsgNode>();
            node->back->back->plane = plane_from_points({{0, 0, 0.3f}, {1, 0, 0.3f}, {0, 1, 0.3f}});
        }
        const CsgChains chains(tree);
        auto same_pieces = [&](const std::vector<CsgPolygon>& list) {
            const std::vector<CsgPolygon> walked = tree.clip_polygons(list);
            const std::vector<CsgPolygon> chained = tree.clip_polygons(list, &chains);
            ASSERT_EQ(walked.size(), chained.size()) << t.name;
            for (std::size_t i = 0; i < walked.size(); ++i) {
                EXPECT_EQ(walked[i].points, chained[i].points) << t.name << " " << i;
                EXPECT_EQ(walked[i].plane.normal, chained[i].plane.normal) << t.name;
                EXPECT_EQ(walked[i].plane.w, chained[i].plane.w) << t.name;
                EXPECT_EQ(walked[i].ball.known, chained[i].ball.known) << t.name;
            }
        };
        for (const std::vector<CsgPolygon>& list : lists) same_pieces(list);
        // Each polygon alone, as the booleans clip a node's own few polygons.
        for (const CsgPolygon& p : lists[2]) same_pieces({p});
    }
    // A tree without a plane, as a fresh node: everything comes through.
    const CsgNode fresh;
    const CsgChains none(fresh);
    EXPECT_EQ(fresh.clip_polygons(lists[2], &none).size(), lists[2].size());
}

// The plain recursive build: the node takes its first polygon's plane and every polygon goes
// through split_polygon, coplanar ones to the node.
void plain_build(CsgNode& node, std::vector<CsgPolygon> polys) {
    if (polys.empty()) return;
    if (!node.plane.valid) node.plane = polys.front().plane;
    std::vector<CsgPolygon> f, b;
    for (const CsgPolygon& p : polys)
        node.plane.split_polygon(p, node.polygons, node.polygons, f, b);
    if (!f.empty()) {
        if (!node.front) node.front = std::make_unique<CsgNode>();
        plain_build(*node.front, std::move(f));
    }
    if (!b.empty()) {
        if (!node.back) node.back = std::make_unique<CsgNode>();
        plain_build(*node.back, std::move(b));
    }
}

void expect_same_tree(const CsgNode& a, const CsgNode& b, const char* name) {
    std::vector<std::pair<const CsgNode*, const CsgNode*>> stack{{&a, &b}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ASSERT_EQ(x->plane.normal, y->plane.normal) << name;
        ASSERT_EQ(x->plane.w, y->plane.w) << name;
        ASSERT_EQ(x->polygons.size(), y->polygons.size()) << name;
        for (std::size_t i = 0; i < x->polygons.size(); ++i) {
            ASSERT_EQ(x->polygons[i].points, y->polygons[i].points) << name;
        }
        ASSERT_EQ(!x->front, !y->front) << name;
        ASSERT_EQ(!x->back, !y->back) << name;
        if (x->front) stack.emplace_back(x->front.get(), y->front.get());
        if (x->back) stack.emplace_back(x->back.get(), y->back.get());
    }
}

// build gives the plain recursive build's tree node for node: on a convex solid (one chain of
// back children), stacked planes (a chain of front children), a torus and loose triangles that
// split each other, some without a ball, and on a second build into a built tree.
TEST(CsgNode, BuildMatchesThePlainRecursiveBuild) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.5f, 1.5f), size(0.01f, 0.8f);
    std::vector<CsgPolygon> loose;
    for (int k = 0; k < 150; ++k) {
        const Vec3 c{unit(rng), unit(rng), unit(rng)};
        const float s = size(rng);
        CsgPolygon p = polygon({c, c + Vec3{s, unit(rng) * s, 0}, c + Vec3{0, s, unit(rng) * s}});
        if (k % 9 != 4) p.ball = csg_ball_of(p.points);
        loose.push_back(std::move(p));
    }
    std::vector<CsgPolygon> stacked;
    for (int k = 0; k < 200; ++k) {
        const float z = static_cast<float>(k) * 0.01f;
        stacked.push_back(polygon({{0, 0, z}, {1, 0, z}, {0, 1, z}}));
    }
    const struct {
        const char* name;
        std::vector<CsgPolygon> first, second;
    } cases[] = {
        {"sphere", mesh_to_polygons(test::uv_sphere({0, 0, 0}, 1, 16, 12)), {}},
        {"stacked planes", stacked, {}},
        {"torus", mesh_to_polygons(test::torus({0, 0, 0}, 0.9f, 0.35f, 14, 8)), {}},
        {"loose triangles", loose, {}},
        {"sphere, then a second sphere into it",
         mesh_to_polygons(test::uv_sphere({0, 0, 0}, 1, 16, 12)),
         mesh_to_polygons(test::uv_sphere({0.4f, 0.3f, 0.2f}, 0.9f, 12, 10))},
    };
    for (const auto& c : cases) {
        CsgNode built, plain;
        built.build(c.first);
        plain_build(plain, c.first);
        built.build(c.second);
        plain_build(plain, c.second);
        expect_same_tree(built, plain, c.name);
    }
}

// A polygon that is not flat within the band (a quad with a corner lifted) spans its own plane:
// the node of that plane keeps it whole, where sending its pieces on gave each child the same
// plane and the same pieces again until memory ran out. Polygons of other planes split as ever.
TEST(CsgNode, APolygonThatIsNotFlatStaysInItsOwnNode) {
    CsgPolygon bent = polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.05f}, {0, 1, 0}});
    ASSERT_TRUE(bent.plane.valid);
    bent.ball = csg_ball_of(bent.points);
    CsgPolygon across = polygon({{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, -0.5f, 1}});
    across.ball = csg_ball_of(across.points);
    CsgNode tree;
    tree.build({bent, bent, across});
    ASSERT_EQ(tree.polygons.size(), 2u);
    EXPECT_EQ(tree.polygons[0].points, bent.points);
    // The crossing triangle is split by the bent quad's plane into a front and a back piece.
    ASSERT_TRUE(tree.front && tree.back);
    EXPECT_EQ(tree.front->polygons.size(), 1u);
    EXPECT_FALSE(tree.front->front || tree.front->back);
    EXPECT_EQ(tree.back->polygons.size(), 1u);
    EXPECT_FALSE(tree.back->front || tree.back->back);
}

struct Outcome {
    float volume;
    std::uint64_t faces;
    std::uint64_t defects;
};

Outcome measure(const Mesh& m) {
    const SolidInspectionReport r = inspect_solid(m, {1e-9f, 1e-4f});
    return {m.signed_volume(), r.face_count, r.naked_edges.size() + r.reversed_faces.size() +
                                                 r.non_manifold_vertices.size() +
                                                 m.naked_edge_count()};
}

TEST(CsgBooleans, BoxCases) {
    const Mesh a = box_mesh({0, 0, 0}, {1, 1, 1});
    const Mesh b = box_mesh({0.5f, 0, 0}, {1.5f, 1, 1});
    const Mesh far = box_mesh({3, 3, 3}, {4, 5, 6});
    const Mesh beside = box_mesh({1, 0, 0}, {2, 1, 1});
    // Offset by less than ten times the weld tolerance: the cuts leave slivers the weld
    // collapses, which used to leave rings passing a vertex twice and the result open.
    const Mesh shifted = box_mesh({0.5f, 0.00085f, 0.00085f}, {1.5f, 1.00085f, 1.00085f});
    const float overlap = 0.5f * 0.99915f * 0.99915f;
    struct Case {
        const char* name;
        Mesh result;
        float volume;
    };
    const Case cases[] = {
        {"union overlap", csg_union(a, b), 1.5f},
        {"intersect overlap", csg_intersect(a, b), 0.5f},
        {"subtract overlap", csg_subtract(a, b), 0.5f},
        {"subtract swapped", csg_subtract(b, a), 0.5f},
        {"union disjoint", csg_union(a, far), 1.0f + 6.0f},
        {"intersect disjoint", csg_intersect(a, far), 0.0f},
        {"box minus itself", csg_subtract(a, a), 0.0f},
        {"union sharing a face", csg_union(a, beside), 2.0f},
    };
    for (const Case& c : cases) {
        const Outcome o = measure(c.result);
        EXPECT_NEAR(o.volume, c.volume, 1e-4f) << c.name;
        EXPECT_EQ(o.defects, 0u) << c.name;
        if (c.volume == 0.0f) {
            EXPECT_EQ(o.faces, 0u) << c.name;
        } else {
            EXPECT_GT(o.faces, 0u) << c.name;
        }
    }
    // The sliver cases: closed by inspection (the T-junction split leaves some edges with no
    // face at all behind, which only the twin-link count sees).
    struct Sliver {
        const char* name;
        Mesh result;
        float volume;
    };
    const Sliver slivers[] = {
        {"union of sliver-offset boxes", csg_union(a, shifted), 2.0f - overlap},
        {"intersect of sliver-offset boxes", csg_intersect(a, shifted), overlap},
        {"subtract of sliver-offset boxes", csg_subtract(a, shifted), 1.0f - overlap},
    };
    for (const Sliver& c : slivers) {
        const SolidInspectionReport r = inspect_solid(c.result, {1e-9f, 1e-4f});
        EXPECT_NEAR(c.result.signed_volume(), c.volume, 1e-4f) << c.name;
        EXPECT_EQ(r.naked_edges.size() + r.reversed_faces.size() + r.non_manifold_vertices.size(), 0u)
            << c.name;
    }
    // The difference keeps the target's side: x from 0 to 0.5, and swapped from 1 to 1.5.
    Aabb box;
    ASSERT_TRUE(csg_subtract(a, b).compute_aabb(box));
    EXPECT_NEAR(box.max.x, 0.5f, 1e-5f);
    ASSERT_TRUE(csg_subtract(b, a).compute_aabb(box));
    EXPECT_NEAR(box.min.x, 1.0f, 1e-5f);
}

// Spheres of 3,120 triangles, centres 0.5 apart: the booleans cut them into slivers that the
// weld pulls together, leaving rings that pass one vertex twice around real pieces of
// surface. Every result must come back closed, and the volumes must agree with each other
// (union + intersection = both operands; difference = target - intersection).
TEST(CsgBooleans, CurvedOperandsComeBackClosed) {
    const Mesh a = test::uv_sphere({0, 0, 0}, 1, 40, 40);
    const Mesh b = test::uv_sphere({0.5f, 0, 0}, 1, 40, 40);
    const Mesh u = csg_union(a, b), i = csg_intersect(a, b), d = csg_subtract(a, b);
    for (const Mesh* m : {&u, &i, &d}) {
        const SolidInspectionReport r = inspect_solid(*m, {1e-9f, 1e-4f});
        EXPECT_EQ(r.naked_edges.size(), 0u);
        std::uint64_t pinched = 0;
        for (std::uint32_t f : m->alive_faces()) {
            std::vector<std::uint32_t> ring = m->face_vertices(f);
            std::sort(ring.begin(), ring.end());
            pinched += std::adjacent_find(ring.begin(), ring.end()) != ring.end();
        }
        EXPECT_EQ(pinched, 0u);
    }
    const float va = a.signed_volume(), vb = b.signed_volume();
    EXPECT_NEAR(u.signed_volume() + i.signed_volume(), va + vb, 2e-3f);
    EXPECT_NEAR(d.signed_volume(), va - i.signed_volume(), 2e-3f);
    EXPECT_GT(i.signed_volume(), 2.5f);
}

// Spheres that meet at a shallow angle along part of their seam: pieces taken as coplanar
// with planes they only near stand for crossing points a little more than the weld
// tolerance apart, and the passes alone left hairline gaps (19 and 10 naked pairs for the
// first union and difference). Each result comes back closed with consistent volumes.
TEST(CsgBooleans, HairlineGapsAlongAShallowSeamAreClosed) {
    struct Case {
        int segments;
        float offset;
    };
    for (const Case& c : {Case{22, 0.37f}}) {
        const Mesh a = test::uv_sphere({0, 0, 0}, 1, c.segments, c.segments);
        const Mesh b = test::uv_sphere({c.offset, 0, 0}, 1, c.segments, c.segments);
        const Mesh u = csg_union(a, b), i = csg_intersect(a, b), d = csg_subtract(a, b);
        for (const Mesh* m : {&u, &i, &d}) {
            const SolidInspectionReport r = inspect_solid(*m, {1e-9f, 1e-4f});
            EXPECT_EQ(r.naked_edges.size(), 0u) << c.segments << " " << c.offset;
            EXPECT_EQ(r.degenerate_faces.size(), 0u) << c.segments << " " << c.offset;
        }
        const float va = a.signed_volume(), vb = b.signed_volume();
        EXPECT_NEAR(u.signed_volume() + i.signed_volume(), va + vb, 2e-3f) << c.segments;
        EXPECT_NEAR(d.signed_volume(), va - i.signed_volume(), 2e-3f) << c.segments;
    }
}

// The BSP path on spheres of 3,120 triangles whose seam runs off the axes: the weld leaves
// edges whose records no longer match their faces beside vertices on them, and the repair
// used to split those edges over and over (never ending in practice). Each result now comes
// back, closed, with volumes that agree with each other.
TEST(CsgBooleans, BspPathFinishesOnSpheresWithAnObliqueSeam) {
    const Mesh a = test::uv_sphere({0, 0, 0}, 1, 40, 40);
    const Mesh b = test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, 40, 40);
    const Mesh u = csg_bsp_boolean(a, b, CsgOp::unite);
    const Mesh i = csg_bsp_boolean(a, b, CsgOp::intersect);
    const Mesh d = csg_bsp_boolean(a, b, CsgOp::subtract);
    for (const Mesh* m : {&u, &i, &d}) {
        EXPECT_GT(m->count_alive_faces(), 0u);
        EXPECT_EQ(inspect_solid(*m, {1e-9f, 1e-4f}).naked_edges.size(), 0u);
    }
    // Record for record the results the plain repair gave.
    EXPECT_EQ(u.count_alive_faces(), 25774u);
    EXPECT_EQ(d.count_alive_faces(), 12434u);
    EXPECT_EQ(i.count_alive_faces(), 2525u);
    EXPECT_EQ(test::result_fingerprint(u), 0xde27d3eeedc1a392ULL);
    EXPECT_EQ(test::result_fingerprint(d), 0xfae5d3d08d2e9663ULL);
    EXPECT_EQ(test::result_fingerprint(i), 0x50483f410f09280bULL);
    const float va = a.signed_volume(), vb = b.signed_volume();
    EXPECT_NEAR(u.signed_volume() + i.signed_volume(), va + vb, 2e-3f);
    EXPECT_NEAR(d.signed_volume(), va - i.signed_volume(), 2e-3f);
}

// The reference path's results, record for record, on spheres whose booleans make the repair
// split edges many times over: a faster repair must give exactly these (the 3,120-triangle
// pair, whose repair also refuses splits, is fixed in the test below).
TEST(CsgBooleans, BspResultsAreFixedRecordForRecord) {
    struct Row {
        int n;
        float offset[3];
        std::uint64_t faces[3];
        std::uint64_t fingerprint[3];
    };
    const Row rows[] = {
        // clang-format off
        {20, {0.5f, 0.3f, 0.2f}, {5490, 2802, 738},
         {0x976d58a21848d436ULL, 0xc215d475dc004323ULL, 0x8ae8d2afa21d9236ULL}},
        {22, {0.37f, 0, 0}, {6982, 4185, 836},
         {0xe56b1585b155d07dULL, 0x839b1dab821e2a81ULL, 0xc634f202ec7ed2e1ULL}},
        // clang-format on
    };
    for (const Row& row : rows) {
        const Mesh a = test::uv_sphere({0, 0, 0}, 1, row.n, row.n);
        const Mesh b = test::uv_sphere({row.offset[0], row.offset[1], row.offset[2]}, 1, row.n,
                                       row.n);
        for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
            const Mesh r = csg_bsp_boolean(a, b, op);
            EXPECT_EQ(r.count_alive_faces(), row.faces[int(op)]) << row.n << " op " << int(op);
            EXPECT_EQ(test::result_fingerprint(r), row.fingerprint[int(op)])
                << row.n << " op " << int(op);
        }
    }
}

// The same for a prism cut into a sphere and for operands whose trees branch (a torus, a
// box with a hole), where the clips run down both children of many nodes.
TEST(CsgBooleans, BspResultsOnBranchingTreesAreFixedRecordForRecord) {
    struct Row {
        const char* name;
        Mesh target, tool;
        std::uint64_t faces[3];
        std::uint64_t fingerprint[3];
    };
    const Row rows[] = {
        // clang-format off
        {"sphere minus prism", test::uv_sphere({0, 0, 0}, 1, 25, 41),
         test::prism({0.1f, 0, 0.5f}, 0.3f, 1.0f, 11), {2688, 2071, 304},
         {0xa8142af5e300ae8bULL, 0x9a767fc4cdcfe4bfULL, 0x027734a820097f36ULL}},
        {"torus and box", test::torus({0, 0, 0}, 1.0f, 0.35f, 24, 12),
         box_mesh({0.2f, -0.5f, -0.2f}, {1.6f, 0.7f, 0.6f}), {2842, 2719, 439},
         {0x3ec2c9746ecb6bc2ULL, 0xb3ceff1b364098f2ULL, 0xdfa3de62002fd27eULL}},
        {"box with a hole and sphere", test::box_with_hole({-1, -1, -0.5f}, {1, 1, 0.5f}, 0.4f),
         test::uv_sphere({0.3f, 0.2f, 0.1f}, 0.6f, 16, 12), {646, 612, 296},
         {0xe55ee6ae0c0a3cafULL, 0x35ea06ea43767c04ULL, 0xdc225b4fa200ebc5ULL}},
        // clang-format on
    };
    for (const Row& row : rows) {
        for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
            const Mesh r = csg_bsp_boolean(row.target, row.tool, op);
            EXPECT_EQ(r.count_alive_faces(), row.faces[int(op)]) << row.name << " op " << int(op);
            EXPECT_EQ(test::result_fingerprint(r), row.fingerprint[int(op)])
                << row.name << " op " << int(op);
        }
    }
}

TEST(CsgBooleans, PolygonsToMeshFansAndWelds) {
    const Mesh m = polygons_to_mesh(mesh_to_polygons(box_mesh({0, 0, 0}, {1, 1, 1})));
    EXPECT_EQ(m.count_alive_faces(), 12u);
    EXPECT_EQ(m.count_alive_vertices(), 8u);
    EXPECT_EQ(m.naked_edge_count(), 0u);
    EXPECT_TRUE(polygons_to_mesh({}).alive_faces().empty());
    // Faces without a usable plane take no part.
    Mesh flat;
    flat.add_triangle(flat.add_vertex({0, 0, 0}), flat.add_vertex({1, 0, 0}),
                      flat.add_vertex({2, 0, 0}));
    EXPECT_TRUE(mesh_to_polygons(flat).empty());
}

}  // namespace
}  // namespace zelkor
