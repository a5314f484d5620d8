// The carving route's inside test and volumes against CGAL: point_inside_mesh agrees with
// Side_of_triangle_mesh on a box, on the carved box and at random points, and the carved
// box is a closed solid whose volume CGAL measures as ours; so is the box with a chamfer
// carved round its top by the Follow Me tool.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <random>
#include <sstream>

#include "cgal_mesh.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/carve_fixtures.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/follow_me_tool.h"
#include "tools/follow_paths.h"

namespace zelkor {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Counts the sample points on which the two inside tests disagree.
int disagreements(Mesh& mesh, int samples, unsigned seed) {
    SurfaceMesh sm;
    std::istringstream in(mesh_to_off(mesh));
    EXPECT_TRUE(CGAL::IO::read_OFF(in, sm));
    CGAL::Polygon_mesh_processing::triangulate_faces(sm);
    const CGAL::Side_of_triangle_mesh<SurfaceMesh, Kernel> side(sm);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-0.25f, 1.25f);
    int differ = 0;
    for (int i = 0; i < samples; ++i) {
        const Vec3 p{coordinate(random), coordinate(random), coordinate(random)};
        const CGAL::Bounded_side where = side(Kernel::Point_3(p.x, p.y, p.z));
        if (where == CGAL::ON_BOUNDARY) continue;
        if (point_inside_mesh(mesh, p) != (where == CGAL::ON_BOUNDED_SIDE)) ++differ;
    }
    return differ;
}

TEST(CarvePeers, InsideTestAndCarvedVolumeAgreeWithCgal) {
    Document document;
    CommandHistory history;
    Mesh& mesh = document.model_mesh();
    const std::uint32_t profile = test::cube_with_profile(mesh);
    EXPECT_EQ(disagreements(mesh, 2000, 7), 0);
    const CgalSolidCheck box = cgal_check_solid(mesh);
    ASSERT_TRUE(box.closed);
    EXPECT_NEAR(box.volume, mesh.compute_volume(), 1e-5);

    ToolContext context;
    context.mesh = &mesh;
    context.history = &history;
    ASSERT_TRUE(carve_along_closed_path(context, profile, test::kInnerLoop));
    const CgalSolidCheck carved = cgal_check_solid(mesh);
    ASSERT_TRUE(carved.read);
    EXPECT_TRUE(carved.closed);
    EXPECT_NEAR(carved.volume, mesh.compute_volume(), 1e-4);
    EXPECT_LT(carved.volume, 0.95);
    EXPECT_EQ(disagreements(mesh, 2000, 11), 0);
}

TEST(CarvePeers, AChamferCarvedRoundABoxTopIsAClosedSolidOfCgalsVolume) {
    test::ToolReplay replay(std::make_unique<FollowMeTool>());
    Mesh& mesh = replay.mesh();
    const std::uint32_t profile = test::box_with_corner_chamfer(mesh);
    static_cast<FollowMeTool&>(*replay.tool).set_path(test::kBoxTopOutline, true);
    replay.handle(test::exact_press({2, 0.05f, 0.95f}, std::int32_t(profile)));
    ASSERT_EQ(replay.history.size(), 1u);
    const CgalSolidCheck carved = cgal_check_solid(mesh);
    ASSERT_TRUE(carved.read);
    EXPECT_TRUE(carved.closed);
    EXPECT_NEAR(carved.volume, mesh.compute_volume(), 1e-4);
    // The box less the triangle of area 0.02 swept along its centroid's mitred loop.
    EXPECT_NEAR(carved.volume, 3.0 - 0.02 * (7.0 - 8.0 * 0.2 / 3.0), 1e-4);
}

}  // namespace
}  // namespace zelkor
