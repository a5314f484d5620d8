// Our DXF export read by the dxf-parser package (every edge one LINE) and by Blender's DXF
// importer: every segment arrives as an edge between the
// written points.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "core/mesh/mesh.h"
#include "exchange/dxf_writer.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

TEST(DxfExportPeersTest, BlenderImportsEveryEdge) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    test::ScratchDir dir;
    Mesh mesh;
    // Two squares side by side (7 distinct edges once linked) and one raised loose triangle.
    std::uint32_t v[6];
    // Points 0 to 2 are the bottom row and 3 to 5 the top. The quads share the edge 1-4, hence 4 +
    // 4 - 1 = 7 edges; the triangle brings the total to 10.
    const float xy[6][2] = {{0, 0}, {1.5f, 0}, {3, 0}, {0, 2}, {1.5f, 2}, {3, 2}};
    for (int i = 0; i < 6; ++i) v[i] = mesh.add_vertex({xy[i][0], xy[i][1], 0});
    mesh.add_quad(v[0], v[1], v[4], v[3]);
    mesh.add_quad(v[1], v[2], v[5], v[4]);
    const std::uint32_t a = mesh.add_vertex({5, 5, 1.25f}), b = mesh.add_vertex({6, 5, 1.25f}),
                        c = mesh.add_vertex({6, 7.5f, 2});
    mesh.add_triangle(a, b, c);
    // Blender joins lines that run between the same two points: count distinct segments.
    std::set<std::pair<std::uint32_t, std::uint32_t>> segments;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        // Edge slots that are no longer alive are skipped, as are edges without endpoints.
        if (mesh.edges()[e].alive && mesh.edge_endpoints(e, p, q)) {
            // The smaller index goes first, so an edge from 4 to 1 and one from 1 to 4 make the
            // same entry.
            segments.insert({std::min(p, q), std::max(p, q)});
        }
    }
    const std::uint64_t edges = segments.size();
    const std::string path = dir.file("mesh.dxf");
    ASSERT_TRUE(export_dxf(path, mesh));
    const test::PeerRun r =
        test::run_peer({"blender", "-b", "--factory-startup", "--python",
                        test::peers_dir() + "/dxf_blender_probe.py", "--", path});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::size_t at = r.out.find("ZELKOR_DXF ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    // 11 is the length of the marker with its trailing space.
    std::istringstream s(r.out.substr(at + 11));
    std::uint64_t objects = 0, imported_edges = 0, points = 0;
    float lo[3], hi[3];
    // The order is the probe's: three counts, then the lowest and the highest corner.
    s >> objects >> imported_edges >> points >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2];
    EXPECT_GE(objects, 1u);
    EXPECT_EQ(imported_edges, edges);
    // Six grid points and three triangle corners. The 10 segments have 20 ends, so this holds only
    // when ends that meet are counted once.
    EXPECT_EQ(points, 9u);
    EXPECT_FLOAT_EQ(lo[0], 0.0f);
    EXPECT_FLOAT_EQ(lo[2], 0.0f);
    EXPECT_FLOAT_EQ(hi[0], 6.0f);
    // The highest corner is the triangle's third point, (6, 7.5, 2), while the zeros above come
    // from the squares.
    EXPECT_FLOAT_EQ(hi[1], 7.5f);
    EXPECT_FLOAT_EQ(hi[2], 2.0f);
}

TEST(DxfExportPeersTest, DxfParserReadsOneLinePerEdge) {
    ZELKOR_REQUIRE_PROGRAM("node");
    ASSERT_TRUE(test::npm_peer_installed("dxf-parser"))
        << "npm peer dxf-parser is missing; the test command installs it";
    test::ScratchDir dir;
    Mesh mesh = test::unit_square();
    // Seven digits before the point test the written precision: with six significant digits
    // 1234567 would come back as 1234570 and change the sum.
    const std::uint32_t far = mesh.add_vertex({1234567.0f, -0.25f, 3.5f});
    mesh.add_triangle(0, 2, far);
    std::uint64_t edges = 0;
    double sum = 0.0;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (!mesh.edges()[e].alive || !mesh.edge_endpoints(e, p, q)) continue;
        // Counts edges one by one, with no set of distinct segments as in the Blender test,
        // because the parser should return one LINE for each edge.
        ++edges;
        for (std::uint32_t v : {p, q}) {
            const Vec3 x = mesh.vertices()[v].position();
            // Each edge adds both its ends, so the sum depends neither on the order of the lines
            // nor on their direction. Widening to double before adding keeps small parts such as
            // -0.25 from being rounded away beside 1234567.
            sum += double(x.x) + double(x.y) + double(x.z);
        }
    }
    const std::string path = dir.file("square.dxf");
    ASSERT_TRUE(export_dxf(path, mesh));
    const test::PeerRun r =
        test::run_peer({"node", test::peers_dir() + "/dxf_parser_probe.mjs", path});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::size_t at = r.out.find("ZELKOR_DXF_PARSER ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    // 18 is the length of this longer marker, space included.
    std::istringstream s(r.out.substr(at + 18));
    std::uint64_t lines = 0;
    double parsed_sum = 0.0;
    s >> lines >> parsed_sum;
    EXPECT_EQ(lines, edges);
    // Equal line counts alone wouldn't show a wrong coordinate; the sum does, to within a few
    // units in the last place of a double.
    EXPECT_DOUBLE_EQ(parsed_sum, sum);
}

}  // namespace
}  // namespace zelkor
