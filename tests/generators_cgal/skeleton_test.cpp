// The straight skeleton and the skeleton roof against CGAL's interior straight skeleton: the
// largest node time, every edge's face area, the interior arcs once nodes within 1e-5 are merged,
// and roof facet areas equal to CGAL's faces lifted by the slope.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "cgal_mesh.h"
#include "core/mesh/mesh.h"
#include "generators/skeleton_roof.h"
#include "generators/straight_skeleton.h"
#include "support/orthogonal_polygons.h"

namespace zelkor {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// What CGAL says about one outline, in the terms our skeleton is compared in.
struct Reference {
    double apex = 0.0;
    std::vector<double> face_area;  // by outline edge
    std::vector<std::pair<Point2d, Point2d>> interior_arcs;
};

// The shoelace sum made positive, so the ring may turn either way; the modulo closes it from the
// last point to the first.
double ring_area(const std::vector<Point2d>& p) {
    double s = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point2d a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2.0;
}

// Merges points within tol of an earlier one; returns the representative index per point.
struct Merger {
    double tol;
    std::vector<Point2d> reps;
    // The first point of a cluster stays its representative, so the result depends on the order of
    // the calls. At tol 1e-5, x values 0, 0.8e-5 and 1.6e-5 give indices 0, 0 and 1, since the
    // third is compared with the first and not with the second.
    std::size_t id(Point2d p) {
        for (std::size_t i = 0; i < reps.size(); ++i)
            if (std::fabs(reps[i].x - p.x) <= tol && std::fabs(reps[i].y - p.y) <= tol) return i;
        reps.push_back(p);
        return reps.size() - 1;
    }
};

using ArcSet = std::set<std::pair<std::size_t, std::size_t>>;

// The arcs come out as pairs of merger indices, so they can be compared only with arcs numbered by
// the same merger.
Reference cgal_reference(const std::vector<Vec2>& outline, Merger& merger, ArcSet& arcs) {
    CGAL::Polygon_2<K> polygon;
    for (const Vec2& p : outline) polygon.push_back(K::Point_2(p.x, p.y));
    auto ss = CGAL::create_interior_straight_skeleton_2(polygon.vertices_begin(),
                                                        polygon.vertices_end(), K());
    Reference ref;
    EXPECT_TRUE(ss != nullptr);
    // The expectation above does not stop the function, so this return keeps a null skeleton from
    // being walked. The face areas then stay empty, which the size check in compare_with_cgal
    // catches.
    if (!ss) return ref;
    // A node's time is the inward offset at which the shrinking outline reaches it, so the largest
    // one is the apex.
    for (auto v = ss->vertices_begin(); v != ss->vertices_end(); ++v)
        ref.apex = std::max(ref.apex, CGAL::to_double(v->time()));
    // No area is negative, so an edge that finds no face keeps -1 and fails the comparison instead
    // of passing as zero.
    ref.face_area.assign(outline.size(), -1.0);
    for (auto f = ss->faces_begin(); f != ss->faces_end(); ++f) {
        // The matching below relies on this halfedge being the face's side on the outline, with a
        // and b as its ends.
        auto start = f->halfedge();
        const K::Point_2 a = start->opposite()->vertex()->point();
        const K::Point_2 b = start->vertex()->point();
        std::vector<Point2d> ring;
        auto h = start;
        do {
            ring.push_back({CGAL::to_double(h->vertex()->point().x()),
                            CGAL::to_double(h->vertex()->point().y())});
            h = h->next();
        } while (h != start);
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
            // Exact comparison works because the polygon's corners were made from these same
            // floats. Both directions are accepted, so the match does not depend on which way the
            // halfedge runs.
            const bool same = (a.x() == p.x && a.y() == p.y && b.x() == q.x && b.y() == q.y) ||
                              (a.x() == q.x && a.y() == q.y && b.x() == p.x && b.y() == p.y);
            if (same) ref.face_area[i] = ring_area(ring);
        }
    }
    for (auto h = ss->halfedges_begin(); h != ss->halfedges_end(); ++h) {
        if (!h->is_inner_bisector()) continue;
        const auto p = h->vertex()->point(), q = h->opposite()->vertex()->point();
        const std::size_t a = merger.id({CGAL::to_double(p.x()), CGAL::to_double(p.y())});
        const std::size_t b = merger.id({CGAL::to_double(q.x()), CGAL::to_double(q.y())});
        // Where several events meet, CGAL may place several nodes at one spot; the arcs between
        // them have a == b and are dropped. The loop meets each arc twice, once per halfedge, and
        // sorting the ends turns (5, 2) and (2, 5) into one entry of the set.
        if (a != b) arcs.insert(std::minmax(a, b));
    }
    return ref;
}

void compare_with_cgal(const std::vector<Vec2>& plan, const char* name) {
    SCOPED_TRACE(name);
    const SkeletonResult ours = straight_skeleton(plan, {});
    ASSERT_TRUE(ours.ok) << ours.message;
    Merger merger{1e-5, {}};
    ArcSet cgal_arcs, our_arcs;
    // CGAL gets the outline our result returned, not the plan, so that its face areas are numbered
    // by the same edges as f.edge. Running it first also makes CGAL's nodes the representatives
    // ours are matched to.
    const Reference ref = cgal_reference(ours.outline, merger, cgal_arcs);
    EXPECT_NEAR(ours.apex, ref.apex, 1e-5 * std::max(1.0, ref.apex));
    // Fatal, because the loop below indexes the reference by edge.
    ASSERT_EQ(ours.faces.size(), ref.face_area.size());
    for (const SkeletonFace& f : ours.faces) {
        std::vector<Point2d> ring;
        for (std::uint32_t id : f.nodes) ring.push_back({ours.nodes[id].x, ours.nodes[id].y});
        EXPECT_NEAR(ring_area(ring), ref.face_area[f.edge],
                    1e-4 * std::max(1.0, ref.face_area[f.edge]))
            << "face " << f.edge;
    }
    // The outline's corners take the first n node ids.
    const std::size_t n = ours.outline.size();
    for (const auto& arc : ours.arcs) {
        if (arc.first < n || arc.second < n) continue;  // arcs from the outline are not interior
        const Vec3 p = ours.nodes[arc.first], q = ours.nodes[arc.second];
        const std::size_t a = merger.id({p.x, p.y}), b = merger.id({q.x, q.y});
        if (a != b) our_arcs.insert(std::minmax(a, b));
    }
    // A node of ours with no CGAL node within the tolerance gets a new index, so a misplaced node
    // shows up here as differing arcs.
    EXPECT_EQ(our_arcs, cgal_arcs);
}

TEST(CgalSkeleton, RectangleAgrees) {
    const std::vector<Vec2> rect = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    // The short sides vanish together at time 1, leaving the ridge from (1, 1) to (3, 1): 4
    // corners and 2 nodes, 4 corner arcs and 1 ridge, 2 edge events.
    const SkeletonResult r = straight_skeleton(rect, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.nodes.size(), 6u);
    EXPECT_EQ(r.arcs.size(), 5u);
    EXPECT_EQ(r.edge_events, 2u);
    EXPECT_EQ(r.closed_loops, 1u);
    compare_with_cgal(rect, "rectangle");
}

TEST(CgalSkeleton, PlansAgree) {
    std::vector<Vec2> gon;
    for (int i = 0; i < 12; ++i) {
        // The 0.1 rad start keeps the corners off the ellipse's axes, so the ring is not mirrored
        // in either of them.
        const double a = 6.283185307179586 * i / 12.0 + 0.1;
        gon.push_back({float(5.0 * std::cos(a)), float(3.0 * std::sin(a))});
    }
    compare_with_cgal({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, "L");
    compare_with_cgal({{0, 0}, {9, 0}, {9, 2}, {6, 2}, {6, 6}, {3, 6}, {3, 2}, {0, 2}}, "T");
    compare_with_cgal({{0, 0}, {8, 0}, {8, 6}, {6, 6}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}, "U");
    compare_with_cgal(gon, "12-gon");
    compare_with_cgal({{0, 0}, {10, 0}, {10, 6}, {5.5f, 6}, {5, 1}, {4.5f, 6}, {0, 6}},
                      "split events");
}

// Random orthogonal plans are full of simultaneous events: facing corners meeting head-on,
// facing edges colliding over several vertices, events a hair apart in time. Every face and
// interior arc still agrees with CGAL. The smaller plans are the first where a corner met a
// corner (seed 2, six bars) and where events batched together kept the earliest one's time
// (seed 6, sixteen bars).
TEST(CgalSkeleton, RandomOrthogonalPlansAgree) {
    struct Case {
        std::size_t bars;
        std::uint64_t seed;
    };
    std::vector<Case> cases = {{6, 2}, {16, 6}};
    // Adds plans from 5 bars with seed 1 up to 40 bars with seed 8.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) cases.push_back({5 * seed, seed});
    for (const Case& c : cases) {
        const std::string name =
            "seed " + std::to_string(c.seed) + ", " + std::to_string(c.bars) + " bars";
        compare_with_cgal(testing::random_orthogonal_polygon(c.bars, c.seed), name.c_str());
    }
}

TEST(CgalSkeleton, SplitEventsAreCounted) {
    // The notch's tip at (5, 1) moves down about 10 times as fast as the edges do, and meets the
    // rising bottom edge at a time near 0.09, long before the outline has shrunk away.
    const SkeletonResult r =
        straight_skeleton({{0, 0}, {10, 0}, {10, 6}, {5.5f, 6}, {5, 1}, {4.5f, 6}, {0, 6}}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_GE(r.split_events, 1u);
}

TEST(CgalSkeleton, RoofFacetsAreCgalFacesLifted) {
    const std::vector<Vec2> ell = {{0, 0}, {8, 0}, {8, 4}, {4, 4}, {4, 10}, {0, 10}};
    SkeletonRoofSpec spec;
    spec.pitch = 35.0f;
    spec.fascia = 0.25f;
    Mesh mesh;
    const RoofResult roof = build_skeleton_roof(mesh, ell, spec, {});
    ASSERT_TRUE(roof.ok) << roof.message;
    const SkeletonResult skeleton = straight_skeleton(ell, {});
    Merger merger{1e-5, {}};
    ArcSet arcs;
    const Reference ref = cgal_reference(skeleton.outline, merger, arcs);
    // A facet rising s per unit of run has its plan area times sqrt(1 + s * s); a slope of 0.75
    // would give 1.25.
    const double lift = std::sqrt(1.0 + double(roof_slope(35.0f)) * roof_slope(35.0f));
    // The facets are the last six faces, one per eaves edge in order.
    const std::size_t first = roof.faces.size() - 6;
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(mesh.face_area(roof.faces[first + i]), ref.face_area[i] * lift, 1e-4);
    const CgalSolidCheck check = cgal_check_solid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, roof.volume, 1e-3);
}

}  // namespace
}  // namespace zelkor
