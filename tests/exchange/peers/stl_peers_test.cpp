// STL against outside programs: assimp writes binary and ASCII STL fixtures that import with
// the expected faces and bit-exact positions; our binary STL passes admesh's checks and loads
// in assimp.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "core/mesh/mesh_fixtures.h"
#include "exchange/stl.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::run_peer;
using test::ScratchDir;
using test::write_bytes;


// A 4 x 3 grid of points with coordinates that need all nine digits, as OBJ text, and its
// points as floats.
struct GridFixture {
    std::string obj;
    std::vector<Vec3> points;
};

GridFixture grid_fixture() {
    GridFixture g;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            const Vec3 p{0.1f * float(i), float(j) / 3.0f, 0.015625f * float(i * j) - 7.3f};
            g.points.push_back(p);
            g.obj += "v " + test::real_text(p.x) + " " + test::real_text(p.y) + " " +
                     test::real_text(p.z) + "\n";
        }
    }
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int a = 1 + j * 4 + i;
            g.obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                     std::to_string(a + 5) + " " + std::to_string(a + 4) + "\n";
        }
    }
    return g;
}

std::vector<std::tuple<float, float, float>> sorted_points(const std::vector<Vec3>& points) {
    std::vector<std::tuple<float, float, float>> out;
    for (const Vec3& p : points) out.emplace_back(p.x, p.y, p.z);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The text with every run of blanks made one space, so column widths do not matter.
std::string single_spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() == ' ') continue;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TEST(StlPeers, AssimpFilesImportWithBitExactPositions) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    const GridFixture g = grid_fixture();
    write_bytes(dir.file("grid.obj"), g.obj);
    for (const std::string format : {"-fstl", "-fstlb"}) {
        const std::string out = dir.file("grid" + format + ".stl");
        const test::PeerRun r = run_peer({"assimp", "export", dir.file("grid.obj"), out, format});
        ASSERT_EQ(r.code, 0) << format << r.err;
        Mesh m;
        ASSERT_TRUE(import_stl(out, m)) << format;
        EXPECT_EQ(m.count_alive_faces(), 12u) << format;
        EXPECT_EQ(m.count_alive_vertices(), 12u) << format;
        std::vector<Vec3> got;
        for (const Vertex& v : m.vertices()) {
            if (v.alive) got.push_back(v.position());
        }
        EXPECT_EQ(sorted_points(got), sorted_points(g.points)) << format;
    }
}

TEST(StlPeers, AdmeshAndAssimpAcceptOurBinaryFile) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    Mesh m;
    testing_fixtures::add_unit_cube(m, {2, 3, 4});
    const std::string path = dir.file("box.stl");
    ASSERT_TRUE(io::export_stl(path, m));

    const test::PeerRun check = run_peer({"admesh", path});
    ASSERT_EQ(check.code, 0) << check.err;
    const std::string o = single_spaced(check.out);
    for (const char* line : {"Number of facets : 12 12", "Degenerate facets : 0",
                             "Number of parts : 1", "Volume : 1.000000", "Facets reversed : 0",
                             "Normals fixed : 0", "Backwards edges : 0"}) {
        EXPECT_NE(o.find(line), std::string::npos) << line << "\n" << o;
    }

    const test::PeerRun info = run_peer({"assimp", "info", path});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(single_spaced(info.out).find("Faces: 12"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace zelkor
