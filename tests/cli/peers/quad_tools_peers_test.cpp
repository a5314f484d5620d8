// Make Planar checked by an outside fit: a warped 2 x 2 grid of quads is made planar in this
// process and saved, zelkor_cli exports it as OBJ, and numpy's SVD fits its own plane to the
// vertices read back from that file: every vertex lies on it, and its centroid and normal are
// the plane Make Planar reported, within 1e-5.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cli/commands/command_fixture.h"
#include "exchange/peers/peer_tools.h"
#include "generators/roridara_tools.h"

namespace zelkor {
namespace {

// Prints the vertex count, the normal, the centroid and the largest distance from the plane of
// the OBJ's "v" lines, turned back from the file's y-up axes (x, z, -y) to the model's z-up.
constexpr const char* kFit = R"(import sys
import numpy as np
points = []
for line in open(sys.argv[1], encoding='utf-8'):
    parts = line.split()
    if parts and parts[0] == 'v':
        x, y, z = (float(v) for v in parts[1:4])
        points.append([x, -z, y])
p = np.array(points, dtype=np.float64)
c = p.mean(axis=0)
_, _, vt = np.linalg.svd(p - c)
n = vt[2]
print(len(points), *n, *c, np.abs((p - c) @ n).max())
)";

TEST(QuadToolsPeers, NumpyFitsTheSamePlaneToTheExportedVertices) {
    ZELKOR_REQUIRE_PROGRAM("python3");
    test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    Mesh m;
    const float lift[3][3] = {{0.0f, 0.05f, 0.02f}, {-0.03f, 0.11f, 0.0f}, {0.07f, -0.02f, 0.3f}};
    for (int r = 0; r <= 2; ++r) {
        for (int c = 0; c <= 2; ++c) m.add_vertex({0.5f + c, -1.25f + r, 2.0f + lift[r][c]});
    }
    std::vector<std::uint32_t> faces;
    for (std::uint32_t r = 0; r < 2; ++r) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            const std::uint32_t a = r * 3 + c;
            faces.push_back(*m.add_quad(a, a + 1, a + 4, a + 3));
        }
    }
    m.link_shared_edges();
    QftMakePlanarCommand command(&m, faces, 1e-6f);
    command.redo();
    ASSERT_TRUE(command.result.changed);
    EXPECT_EQ(command.result.considered, 9u);
    test::save_mesh_model(dir / "planar.zelk", m);
    const test::Run exported =
        test::run_cli_in(dir, {"export-obj", "--in", "planar.zelk", "--out", "planar.obj"});
    ASSERT_EQ(exported.code, 0) << exported.err;

    const test::PeerRun fit =
        test::run_peer({"/usr/bin/python3", "-c", kFit, (dir / "planar.obj").string()});
    ASSERT_EQ(fit.code, 0) << fit.err;
    std::istringstream in(fit.out);
    int count = 0;
    double n[3], c[3], residual = 1;
    in >> count >> n[0] >> n[1] >> n[2] >> c[0] >> c[1] >> c[2] >> residual;
    ASSERT_TRUE(in) << fit.out;
    EXPECT_EQ(count, 9);
    EXPECT_LT(residual, 1e-5);
    const Vec3 ours = command.result.plane_normal;
    const double cosine = n[0] * ours.x + n[1] * ours.y + n[2] * ours.z;
    EXPECT_GT(std::fabs(cosine), 1.0 - 1e-5) << fit.out;
    const Vec3 o = command.result.plane_point;
    EXPECT_NEAR(c[0], o.x, 1e-5);
    EXPECT_NEAR(c[1], o.y, 1e-5);
    EXPECT_NEAR(c[2], o.z, 1e-5);
}

}  // namespace
}  // namespace zelkor
