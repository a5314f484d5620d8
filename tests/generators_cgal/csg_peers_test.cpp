// The booleans checked against CGAL: each result read into a Surface_mesh must be closed,
// outward and enclose the volume of CGAL's own corefinement boolean of the same operands.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <random>
#include <sstream>

#include "cgal_mesh.h"
#include "core/mesh/mesh.h"
#include "core/solid/csg.h"

namespace zelkor {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The mesh crosses over as OFF text, and a failed read is recorded without stopping the helper.
// Triangulation comes last because the corefinement and volume calls need triangle faces.
SurfaceMesh to_cgal(const Mesh& m) {
    SurfaceMesh sm;
    std::istringstream in(mesh_to_off(m));
    EXPECT_TRUE(CGAL::IO::read_OFF(in, sm));
    // Vertices the weld merged away stay in our array; they are no part of the solid.
    PMP::remove_isolated_vertices(sm);
    // Removing isolated vertices only marks them as removed; this packs the arrays and renumbers
    // what is left.
    sm.collect_garbage();
    PMP::triangulate_faces(sm);
    return sm;
}

// Bits 0, 1 and 2 of the corner index pick hi over lo in x, y and z, so corner 5 is (hi.x, lo.y,
// hi.z). lo must lie below hi on each axis: swapping the two on one axis would turn the quads
// inward.
Mesh box(Vec3 lo, Vec3 hi) {
    Mesh m;
    std::uint32_t v[8];
    for (std::uint32_t i = 0; i < 8; ++i) {
        v[i] = m.add_vertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // Every ring runs counterclockwise seen from outside. The first goes from corner 0 along +y,
    // then along +x, which gives the normal -z of the bottom.
    const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : q) m.add_quad(v[f[0]], v[f[1]], v[f[2]], v[f[3]]);
    m.link_shared_edges();
    return m;
}

enum class Op { unite, subtract, intersect };

// Corefinement also cuts the intersection lines into its operands, so ma and mb are built afresh
// for each operation.
double cgal_volume(const Mesh& a, const Mesh& b, Op op) {
    SurfaceMesh ma = to_cgal(a), mb = to_cgal(b), out;
    bool ok = false;
    switch (op) {
        case Op::unite: ok = PMP::corefine_and_compute_union(ma, mb, out); break;
        case Op::subtract: ok = PMP::corefine_and_compute_difference(ma, mb, out); break;
        case Op::intersect: ok = PMP::corefine_and_compute_intersection(ma, mb, out); break;
    }
    EXPECT_TRUE(ok);
    return out.number_of_faces() == 0 ? 0.0 : CGAL::to_double(PMP::volume(out));
}

void check_against_cgal(const Mesh& a, const Mesh& b, const std::string& what) {
    for (Op op : {Op::unite, Op::subtract, Op::intersect}) {
        const Mesh r = op == Op::unite      ? csg_union(a, b)
                       : op == Op::subtract ? csg_subtract(a, b)
                                            : csg_intersect(a, b);
        const double expected = cgal_volume(a, b, op);
        const std::string label = what + " op " + std::to_string(int(op));
        // An empty result has no faces to read or orient, and the relative tolerance below would
        // shrink to zero. Real overlaps of the random boxes stay far above this limit: the
        // smallest is (1/16)^3, about 2.4e-4.
        if (expected < 1e-9) {
            EXPECT_EQ(r.count_alive_faces(), 0u) << label;
            continue;
        }
        SurfaceMesh sm = to_cgal(r);
        // A failure here leaves this helper and skips the remaining operations, but the calling
        // test goes on with its next pair.
        ASSERT_TRUE(CGAL::is_closed(sm)) << label;
        EXPECT_TRUE(PMP::is_outward_oriented(sm)) << label;
        const double v = CGAL::to_double(PMP::volume(sm));
        EXPECT_NEAR(v, expected, 1e-4 * expected) << label;
    }
}

TEST(CsgPeers, BoxCasesMatchCgal) {
    const Mesh a = box({0, 0, 0}, {1, 1, 1});
    check_against_cgal(a, box({0.5f, 0, 0}, {1.5f, 1, 1}), "half overlap");
    // The post shares 0.5 * 0.5 * 0.5 = 0.125 with the cube, so the union is 1.25 and the
    // difference 0.875.
    check_against_cgal(a, box({0.25f, 0.25f, 0.5f}, {0.75f, 0.75f, 2}), "post through the top");
    check_against_cgal(a, box({3, 3, 3}, {4, 5, 6}), "disjoint");
    check_against_cgal(a, box({1, 0, 0}, {2, 1, 1}), "sharing a face");
}

TEST(CsgPeers, RandomBoxPairsMatchCgal) {
    // Corners on a 1/16 grid: faces of the two boxes either share a plane exactly or lie a
    // grid step apart (sub-millimetre slivers are a matter of the weld tolerance).
    std::mt19937 rng(20261217);
    // In sixteenths, corners lie from 0 to 2 and sides from 0.3125 to 1.5, so no box is flat or
    // inverted.
    std::uniform_int_distribution<int> corner(0, 32), size(5, 24);
    for (int k = 0; k < 24; ++k) {
        Vec3 lo[2], hi[2];
        for (int i = 0; i < 2; ++i) {
            for (float* c : {&lo[i].x, &lo[i].y, &lo[i].z}) *c = float(corner(rng)) / 16.0f;
            // Braces evaluate left to right, which fixes the order of the draws as x, y, z.
            hi[i] = lo[i] + Vec3{float(size(rng)) / 16.0f, float(size(rng)) / 16.0f,
                                 float(size(rng)) / 16.0f};
        }
        check_against_cgal(box(lo[0], hi[0]), box(lo[1], hi[1]), "random pair " + std::to_string(k));
    }
}

}  // namespace
}  // namespace zelkor
