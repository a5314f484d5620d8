// Modelling results against outside programs: admesh checks the shells that thicken, round,
// chamfer, a boolean union, a Joined Push Pull and Face Maker (a cube's twelve lines) build
// (written as ASCII STL: every edge paired, none backwards, the expected volume), and scipy's
// cKDTree gives the reference weld map of a random paste.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <random>
#include <sstream>

#include "core/commands/modelling_commands.h"
#include "core/commands/paste_faces.h"
#include "core/commands/solid_commands.h"
#include "core/commands/thicken_commands.h"
#include "core/mesh/mesh.h"
#include "exchange/peers/peer_tools.h"
#include "generators/face_maker.h"
#include "generators/joined_push_pull.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using test::run_peer;
using test::ScratchDir;

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// float (0.1f becomes "0.1"), so the outside program gets the mesh's coordinates without rounding
// loss. It writes no terminating zero, which is why the string is built from the buffer's start
// and the returned end.
std::string number(float v) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

// The shown faces as triangles with their normals.
void write_ascii_stl(const std::string& path, const Mesh& mesh) {
    // The mesh hands out three consecutive positions per triangle. The normals it fills in are not
    // written; each facet's normal is worked out again from its corners.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> materials;
    mesh.build_triangle_arrays(positions, normals, materials);
    std::ofstream out(path, std::ios::binary);
    out << "solid shell\n";
    // The test i + 2 < size keeps the three reads inside the array. An empty mesh gives a file
    // with just the header and the closing line.
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        // Taken from the order of the corners, so the normal in the file agrees with the winding
        // in the file.
        const Vec3 n =
            normalize(cross(positions[i + 1] - positions[i], positions[i + 2] - positions[i]));
        out << "  facet normal " << number(n.x) << ' ' << number(n.y) << ' ' << number(n.z)
            << "\n    outer loop\n";
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 p = positions[i + k];
            out << "      vertex " << number(p.x) << ' ' << number(p.y) << ' ' << number(p.z)
                << '\n';
        }
        out << "    endloop\n  endfacet\n";
    }
    out << "endsolid shell\n";
}

// The value after "NAME :" in admesh's report (the last column for two-column lines).
double admesh_value(const std::string& report, const std::string& name) {
    // Takes the first line that contains the name and reads the first number after the next colon.
    // The colon is looked for from the name onwards, so a name that stands second on a line skips
    // the value of the first.
    std::stringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find(name);
        if (at == std::string::npos) continue;
        std::stringstream rest(line.substr(line.find(':', at) + 1));
        double value = -1;
        rest >> value;
        return value;
    }
    // No line has the name. The callers expect 0, 1 or a positive volume, so a missing entry fails
    // the check instead of passing as zero.
    return -1;
}

TEST(ModellingPeers, AdmeshAcceptsTheShells) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    // One solid to check: build fills an empty mesh with the shell, and volume is what admesh must
    // measure, worked out by hand from the shape.
    struct Row {
        const char* name;
        std::function<void(Mesh&)> build;
        double volume;
    };
    const Row rows[] = {
        {"thicken",
         [](Mesh& m) {
             // A unit square thickened by 0.1 is a plate of volume 1 x 0.1.
             testing::add_face(m, testing::square(0, 0, 1));
             ThickenOptions o;
             o.distance = 0.1f;
             ThickenFacesCommand(&m, {0}, o).redo();
         },
         0.1},
        {"round",
         [](Mesh& m) {
             // The four rounded edges are parallel and 2 long. Eight flat segments span 8 x 0.5 x
             // 0.01 x sin(11.25 deg) = 0.0078036 of each 0.01 corner square, so an edge loses
             // 0.0021964 x 2 and the cube keeps 8 - 4 x 0.0043928 = 7.98243. True arcs would give
             // 7.98283, which is outside the tolerance.
             testing::add_cube(m, 2.0f);
             RoundEdgesCommand(&m,
                               {edge_between(m, 0, 4), edge_between(m, 1, 5), edge_between(m, 2, 6),
                                edge_between(m, 3, 7)},
                               0.1f, 8)
                 .redo();
         },
         7.98243},
        {"chamfer",
         [](Mesh& m) {
             // The cut takes off a prism with a right triangle of legs 0.2 as its base and length
             // 1: 0.02, which leaves 0.98.
             testing::add_cube(m, 1.0f);
             ChamferEdgesCommand(&m, {edge_between(m, 4, 5)}, 0.2f).redo();
         },
         1.0 - 0.2 * 0.2 / 2},
        {"union",
         [](Mesh& m) {
             // The second cube is shifted by half a side on each axis, so the two overlap in a
             // cube of side 0.5. Its 0.125 must be counted once: 2 - 0.125 = 1.875.
             testing::add_cube(m, 1.0f);
             Mesh other;
             testing::add_cube(other, 1.0f, {0.5f, 0.5f, 0.5f});
             SolidBooleanCommand(&m, std::move(other), 0).redo();
         },
         2.0 - 0.125},
        {"joined push pull",
         [](Mesh& m) {
             // Two coplanar squares sharing an edge, pushed up together: one closed box.
             std::uint32_t v[6];
             // Vertices 0 to 2 lie on y = 0 and 3 to 5 on y = 1. The first square runs along the
             // common edge from 1 to 4 and the second from 4 to 1, so both have the same winding.
             for (int i = 0; i < 6; ++i) v[i] = m.add_vertex({float(i % 3), float(i / 3), 0.0f});
             const std::uint32_t a = *m.add_quad(v[0], v[1], v[4], v[3]);
             const std::uint32_t b = *m.add_quad(v[1], v[2], v[5], v[4]);
             // Done once both squares exist, so that they meet in one edge before the push. Area 2
             // raised by 0.1 gives the expected 0.2.
             m.link_shared_edges();
             JppParams p;
             p.mode = 1;
             p.offset = 0.1;
             joined_push_pull(m, {a, b}, p);
         },
         0.2},
        {"face maker",
         [](Mesh& m) {
             // Twelve loose lines along a unit cube's edges: six faces, one closed shell.
             const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
             const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                       {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
             // The mesh holds no face at this point; the ids of the new curves are the command's
             // whole input. Each cube edge is listed once: the lower ring, the upper ring, then
             // the uprights.
             std::vector<std::uint64_t> curves;
             for (const auto& e : edges) curves.push_back(m.add_curve({c[e[0]], c[e[1]]}, false));
             FaceMakerCommand(&m, std::move(curves)).redo();
         },
         1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        row.build(m);
        // A box has six faces, the fewest of the shapes here. A build that did nothing stops at
        // this line, before admesh is started on an empty file.
        ASSERT_GE(m.count_alive_faces(), 6u);
        ScratchDir dir;
        const std::string path = dir.file("shell.stl");
        write_ascii_stl(path, m);
        const test::PeerRun check = run_peer({"admesh", path});
        // The report is read only after a normal exit; otherwise the program's error text is
        // shown.
        ASSERT_EQ(check.code, 0) << check.err;
        // admesh mends what it reads and counts the repairs, so zeros here mean that the shell was
        // already closed and consistently wound.
        EXPECT_EQ(admesh_value(check.out, "Edges fixed"), 0) << check.out;
        EXPECT_EQ(admesh_value(check.out, "Backwards edges"), 0) << check.out;
        EXPECT_EQ(admesh_value(check.out, "Facets reversed"), 0) << check.out;
        // A union that left two separate cubes in the mesh would count as two parts.
        EXPECT_EQ(admesh_value(check.out, "Number of parts"), 1) << check.out;
        EXPECT_NEAR(admesh_value(check.out, "Volume"), row.volume, 1e-4) << check.out;
    }
}

TEST(ModellingPeers, PasteWeldsAsTheKdTreeSays) {
    ZELKOR_REQUIRE_PROGRAM("python3");
    // A fixed seed makes the run repeatable, so a point number in a failure message can be looked
    // up again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
    // Offsets reach 2.5e-6 on each axis, hence up to about 4.3e-6 in length at a corner of that
    // small cube.
    std::uniform_real_distribution<float> near(-2.5e-6f, 2.5e-6f);
    Mesh m;
    for (int i = 0; i < 100000; ++i) {
        m.add_vertex({coordinate(random), coordinate(random), coordinate(random)});
    }
    // Repeated positions (the smallest id must win) and dead vertices (never welded to).
    for (std::uint32_t i = 0; i < 2000; ++i) m.add_vertex(m.vertices()[i * 13].position());
    // Done after the copies are added, so some copies outlive their source. Vertex 221 (13 x 17)
    // is copied as 100017 and then dies: a point at that spot must weld to 100017.
    for (std::uint32_t i = 0; i < 100000; i += 17) m.vertices().write(i).alive = 0;
    std::vector<Vec3> points;
    for (int i = 0; i < 100000; ++i) {
        // Even points lie next to an existing vertex, dead ones included; odd points are scattered
        // over the unit cube and mostly meet nothing.
        if (i % 2 == 0) {
            const Vec3 v = m.vertices()[std::uint32_t(random() % m.vertices().size())].position();
            points.push_back(v + Vec3{near(random), near(random), near(random)});
        } else {
            points.push_back({coordinate(random), coordinate(random), coordinate(random)});
        }
    }
    VertexWeldIndex index;
    // Built after the last change to the mesh, so the index and the file below describe the same
    // vertices.
    index.build(m);

    ScratchDir dir;
    {
        // The inner block closes both streams at its end. Without that, the script could start
        // while part of the text was still in a buffer.
        std::ofstream v(dir.file("vertices.txt"), std::ios::binary);
        // Dead vertices are written too, with their flag, so that a line's position in the file
        // stays equal to the vertex id.
        for (std::uint32_t i = 0; i < m.vertices().size(); ++i) {
            const Vertex& r = m.vertices()[i];
            v << number(r.x) << ' ' << number(r.y) << ' ' << number(r.z) << ' ' << int(r.alive)
              << '\n';
        }
        std::ofstream p(dir.file("points.txt"), std::ios::binary);
        for (const Vec3& q : points) {
            p << number(q.x) << ' ' << number(q.y) << ' ' << number(q.z) << '\n';
        }
    }
    const test::PeerRun run =
        run_peer({"/usr/bin/python3",
                  std::string(ZELKOR_SOURCE_DIR) + "/tests/core/commands/peers/weld_reference.py",
                  dir.file("vertices.txt"), dir.file("points.txt"), dir.file("map.txt"),
                  dir.file("time.txt")});
    ASSERT_EQ(run.code, 0) << run.err;
    std::ifstream map(dir.file("map.txt"));
    std::size_t welded = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The script answers in the order of the points, one number each. A negative answer means
        // that the point welds to nothing, and find must return the same number.
        long long expected = -2;
        ASSERT_TRUE(map >> expected) << "line " << i;
        ASSERT_EQ(index.find(points[i]), expected) << "point " << i;
        if (expected >= 0) ++welded;
    }
    // Guards against an empty agreement: if both sides welded nothing, the loop would still pass.
    // About 50000 points were placed beside a vertex, some of them beside a dead one.
    EXPECT_GT(welded, 40000u);
}

}  // namespace
}  // namespace zelkor
