// Plane slices and splits of random convex solids made by CGAL, measured against CGAL's own
// plane clip of the same solid: the kept volume and whether the result is closed.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Random.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cgal_mesh.h"
#include "core/edit/plane_cuts.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

// A random convex solid: the hull of points in a ball of radius 1 (coordinates rounded to
// floats, so that both sides start from the same positions) and the same triangles as a Mesh
// with linked sides.
struct ConvexSolid {
    SurfaceMesh hull;
    Mesh mesh;
};

ConvexSolid random_solid(CGAL::Random& rnd, int points) {
    std::vector<Point> cloud;
    while (static_cast<int>(cloud.size()) < points) {
        const float x = static_cast<float>(rnd.get_double(-1, 1));
        const float y = static_cast<float>(rnd.get_double(-1, 1));
        const float z = static_cast<float>(rnd.get_double(-1, 1));
        if (x * x + y * y + z * z <= 1.0f) cloud.emplace_back(x, y, z);
    }
    ConvexSolid s;
    CGAL::convex_hull_3(cloud.begin(), cloud.end(), s.hull);
    std::vector<std::uint32_t> ids(s.hull.number_of_vertices() + s.hull.number_of_removed_vertices());
    for (SurfaceMesh::Vertex_index v : s.hull.vertices()) {
        const Point& p = s.hull.point(v);
        ids[v] = s.mesh.add_vertex({static_cast<float>(p.x()), static_cast<float>(p.y()),
                                    static_cast<float>(p.z())});
    }
    for (SurfaceMesh::Face_index f : s.hull.faces()) {
        std::vector<std::uint32_t> ring;
        for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(s.hull.halfedge(f), s.hull)) {
            ring.push_back(ids[v]);
        }
        EXPECT_TRUE(s.mesh.add_ngon(ring).has_value());
    }
    s.mesh.link_shared_edges();
    return s;
}

// The kept part of CGAL's clip: CGAL keeps the side its plane normal points away from.
struct Clipped {
    bool closed = false;
    double volume = 0.0;
};
Clipped cgal_clip(SurfaceMesh hull, Vec3 point, Vec3 keep_toward) {
    const Kernel::Plane_3 plane(Point(point.x, point.y, point.z),
                                Kernel::Vector_3(-keep_toward.x, -keep_toward.y, -keep_toward.z));
    Clipped c;
    if (!PMP::clip(hull, plane, CGAL::parameters::clip_volume(true))) return c;
    c.closed = CGAL::is_closed(hull);
    c.volume = CGAL::to_double(PMP::volume(hull));
    return c;
}

struct Cut {
    Vec3 point;
    Vec3 normal;
};
Cut random_cut(CGAL::Random& rnd) {
    Vec3 n;
    do {
        n = {static_cast<float>(rnd.get_double(-1, 1)), static_cast<float>(rnd.get_double(-1, 1)),
             static_cast<float>(rnd.get_double(-1, 1))};
    } while (length_squared(n) < 0.01f || length_squared(n) > 1.0f);
    // Through the middle part of the solid, so that both sides keep some volume.
    const Vec3 p{static_cast<float>(rnd.get_double(-0.2, 0.2)),
                 static_cast<float>(rnd.get_double(-0.2, 0.2)),
                 static_cast<float>(rnd.get_double(-0.2, 0.2))};
    return {p, n};
}

TEST(CgalPlaneCuts, SliceWithCapKeepsTheVolumeCgalClipKeeps) {
    CGAL::Random rnd(20261217);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ConvexSolid s = random_solid(rnd, 40);
        const Cut cut = random_cut(rnd);
        const bool keep_positive = round % 2 == 0;
        const SliceResult r = s.mesh.slice_by_plane(cut.point, cut.normal, keep_positive, true);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.cap_loops, 1u);
        EXPECT_EQ(r.closed, 1);
        const CgalSolidCheck ours = cgal_check_solid(s.mesh);
        ASSERT_TRUE(ours.read);
        const Clipped theirs = cgal_clip(s.hull, cut.point, keep_positive ? cut.normal : -cut.normal);
        ASSERT_TRUE(theirs.closed);
        EXPECT_TRUE(ours.closed);
        ASSERT_GT(theirs.volume, 0.0);
        EXPECT_LT(theirs.volume, 0.99 * CGAL::to_double(PMP::volume(s.hull))) << "a real cut";
        EXPECT_NEAR(ours.volume / theirs.volume, 1.0, 1e-5);
        EXPECT_NEAR(r.volume_after / theirs.volume, 1.0, 1e-4);
    }
}

TEST(CgalPlaneCuts, SplitKeepsTheSolidClosedAndWholeWithBothClippedParts) {
    CGAL::Random rnd(1217);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ConvexSolid s = random_solid(rnd, 40);
        const double whole = CGAL::to_double(PMP::volume(s.hull));
        const Cut cut = random_cut(rnd);
        const SplitPlaneResult r = s.mesh.split_by_plane(cut.point, cut.normal);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(s.mesh.count_naked_edges(), 0u);
        const CgalSolidCheck ours = cgal_check_solid(s.mesh);
        ASSERT_TRUE(ours.read);
        EXPECT_TRUE(ours.closed);
        EXPECT_NEAR(ours.volume / whole, 1.0, 1e-5);
        // The split faces fall wholly on one side: the faces on the positive side together
        // with the section close to the part CGAL keeps there.
        Mesh positive = s.mesh;
        const SliceResult kept = positive.slice_by_plane(cut.point, cut.normal, true, true);
        EXPECT_EQ(kept.faces_split, 0u) << "nothing is left to split";
        const Clipped theirs = cgal_clip(s.hull, cut.point, cut.normal);
        EXPECT_NEAR(cgal_check_solid(positive).volume / theirs.volume, 1.0, 1e-5);
    }
}

}  // namespace
}  // namespace zelkor
