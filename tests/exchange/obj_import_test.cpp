// OBJ import: line kinds, numbers, face corners and their refusals, failures, welding,
// linking and corner UVs, and the chunked read of large files.
#include "exchange/obj_import.h"

#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "core/foundation/parallel.h"
#include "exchange_fixtures.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::mesh_dump;
using test::ScratchDir;
using test::write_bytes;

struct ObjImport {
    ScratchDir dir;
    Mesh mesh;
    bool ok = false;
    bool read(const std::string& text) {
        const std::string path = dir.file("in.obj");
        write_bytes(path, text);
        ok = import_obj(path, mesh);
        return ok;
    }
};

// ---------------- line kinds and numbers ----------------

TEST(ObjImportLines, VertexValuesStopAtTheFirstUnreadableOne) {
    struct Case {
        const char* line;
        Vec3 expect;
    } cases[] = {
        {"v 1 2 3", {1, 2, 3}},
        {"v 1 2", {1, 2, 0}},
        {"v ", {0, 0, 0}},
        {"v 1 x 3", {1, 0, 0}},
        {"v 1 2 3 1 0.5 0.5", {1, 2, 3}},
        {"v +1.5 -2e1 .25", {1.5f, -20, 0.25f}},
        {"v 1 2 1e39", {1, 2, 0}},
        {"v 512345.67 0.1 -0", {512345.67f, 0.1f, -0.0f}},
        {"v\t1 2 3\nv 7 8 9", {7, 8, 9}},  // a tab after the keyword is no vertex
    };
    // A NaN or infinity word is no coordinate: the vertex is not finite, so it is left dead
    // (its faces are dropped) instead of sitting at 0.
    for (const char* line : {"v 1 nan 3", "v inf 2 3", "v 1 2 -infinity"}) {
        ObjImport im;
        im.read(std::string(line) + "\n");
        EXPECT_TRUE(alive_positions(im.mesh).empty()) << line;
    }
    for (const Case& c : cases) {
        ObjImport im;
        im.read(std::string(c.line) + "\n");
        const std::vector<Vec3> got = alive_positions(im.mesh);
        ASSERT_EQ(got.size(), 1u) << c.line;
        EXPECT_EQ(std::memcmp(&got[0], &c.expect, sizeof(Vec3)), 0)
            << c.line << " -> " << got[0].x << " " << got[0].y << " " << got[0].z;
    }
}

TEST(ObjImportLines, OnlyExactPrefixesCount) {
    ObjImport im;
    // Indented lines, tabs after keywords and other records are ignored.
    EXPECT_TRUE(im.read(
        "# comment\n v 9 9 9\nvn 0 0 1\nvp 1\no x\ng y\ns 1\nusemtl m\nmtllib a.mtl\n"
        "l 1 2\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf\t1 2 3\n f 1 2 3\nf 1 2 3\n"));
    EXPECT_EQ(im.mesh.count_alive_vertices(), 3u);
    EXPECT_EQ(im.mesh.count_alive_faces(), 1u);
}

TEST(ObjImportLines, WindowsLineEndsReadTheSame) {
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ObjImport a, b;
    ASSERT_TRUE(a.read(text));
    ASSERT_TRUE(b.read(crlf));
    EXPECT_EQ(mesh_dump(a.mesh), mesh_dump(b.mesh));
    // No line feed after the last line works too.
    ObjImport c;
    ASSERT_TRUE(c.read(text.substr(0, text.size() - 1)));
    EXPECT_EQ(mesh_dump(a.mesh), mesh_dump(c.mesh));
}

// ---------------- faces ----------------

TEST(ObjImportFaces, CornerCountsGiveTrianglesQuadsAndSplitPolygons) {
    ObjImport im;
    ASSERT_TRUE(im.read(
        "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 3 0\nv 0 2 0\nv 5 0 0\nv 6 0 0\nv 6 1 1\nv 5 1 0\n"
        "f 1 2 3 4 5\nf 6 7 8 9\nf 6 7 9\n"));
    // The pentagon becomes three triangles; the non-planar quad stays one face.
    EXPECT_EQ(im.mesh.count_alive_faces(), 5u);
    std::vector<std::size_t> sides;
    for (std::uint32_t f : im.mesh.alive_faces()) sides.push_back(im.mesh.face_vertices(f).size());
    EXPECT_EQ(sides, (std::vector<std::size_t>{3, 3, 3, 4, 3}));
    EXPECT_NEAR(im.mesh.face_area(0) + im.mesh.face_area(1) + im.mesh.face_area(2), 5.0f, 1e-5f);
}

TEST(ObjImportFaces, RefusedRingsAddNoFaceAndTakeNoId) {
    struct Case {
        const char* faces;
        std::size_t expect_faces;
    } cases[] = {
        {"f 1 1 2\n", 0},           // triangle naming a vertex twice
        {"f 1 1 2 3\n", 0},         // equal neighbours in a four-corner ring
        {"f 1 2 3 1\n", 0},         // last and first corner equal
        {"f 1 2 1 2\n", 0},         // two different vertices only
        {"f 1 2 1 3\n", 1},         // repeated, but never in a row
        {"f 1 2\n", 0},             // too few corners
        {"f 1 2 3 4 4\n", 1 + 1},   // a pentagon whose fan has one degenerate triangle
        {"f -1 -2 -3\n", 1},        // relative numbers count back from the last "v"
        {"f -1 -2 -5\n", 0},        // one before the first vertex is dropped
        {"f 0 1 2 3\n", 1},         // 0 is dropped, the rest is a triangle
        {"f 1 2 3 99\n", 1},        // beyond the vertices read so far
    };
    for (const Case& c : cases) {
        ObjImport im;
        im.read(std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n") + c.faces + "f 1 2 3\n");
        // The last line's triangle gets the next id: refused faces took none.
        EXPECT_EQ(im.mesh.count_alive_faces(), c.expect_faces + 1) << c.faces;
        EXPECT_EQ(im.mesh.faces().size(), c.expect_faces + 1) << c.faces;
    }
}

TEST(ObjImportFaces, RelativeNumbersCountBackFromTheLastVertexReadSoFar) {
    ObjImport im;
    ASSERT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n"
                        "v 2 0 0\nv 2 1 0\nf 2 -2 -1 3\n"));
    ASSERT_EQ(im.mesh.count_alive_faces(), 2u);
    // The two quads share the side x = 1 once welded and linked.
    EXPECT_EQ(im.mesh.count_alive_edges(), 7u);
}

TEST(ObjImportFaces, BackslashContinuesALine) {
    // The face runs over three lines (one with Windows line ends); the vertex over two.
    ObjImport im;
    ASSERT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 1 1 \\\n 5\nv 0 1 0\nf 1 \\\r\n2 \\\n3 4\nf 1 2 3\n"));
    ASSERT_EQ(im.mesh.count_alive_faces(), 2u);
    EXPECT_EQ(im.mesh.face_vertices(0).size(), 4u);
    EXPECT_EQ(im.mesh.vertices()[2].position().z, 5.0f);
}

TEST(ObjImportFaces, BentPolygonsKeepEveryCorner) {
    // Five corners, the fourth lifted above the middle of the side it would lie on in plan.
    for (const char* lifted : {"1 2 1", "1 2 0.001", "1 2.0001 -3"}) {
        ObjImport im;
        ASSERT_TRUE(im.read(std::string("v 0 0 0\nv 2 0 0\nv 2 2 0\nv ") + lifted +
                            "\nv 0 2 0\nf 1 2 3 4 5\n"));
        EXPECT_EQ(im.mesh.count_alive_faces(), 3u) << lifted;
        std::set<std::uint32_t> used;
        for (std::uint32_t f : im.mesh.alive_faces()) {
            for (std::uint32_t v : im.mesh.face_vertices(f)) used.insert(v);
        }
        EXPECT_EQ(used.size(), 5u) << lifted;
    }
}

TEST(ObjImportFaces, CornersOnlyNameVerticesReadSoFar) {
    ObjImport im;
    ASSERT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3 4\nv 0 1 0\nf 1 2 3 4\n"));
    std::vector<std::size_t> sides;
    for (std::uint32_t f : im.mesh.alive_faces()) sides.push_back(im.mesh.face_vertices(f).size());
    EXPECT_EQ(sides, (std::vector<std::size_t>{3, 4}));
}

TEST(ObjImportFaces, UnreadableVertexNumbersFailTheImport) {
    for (const char* line : {"f a 2 3\n", "f 1 2 x\n", "f 1 2 4294967297\n", "f 1 2 2147483648\n",
                             "f 1 2 -2147483649\n", "f /1 2 3\n"}) {
        ObjImport im;
        EXPECT_FALSE(im.read(std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n") + line)) << line;
        EXPECT_EQ(im.mesh.vertices().size(), 0u) << line;
    }
    // Digits followed by other text read as far as the digits go, like strtol.
    ObjImport im;
    EXPECT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1abc 2 3\n"));
}

// A "#" begins a comment that runs to the line's end on every statement, with or without a
// blank before it: a file whose statements all carry one reads as the same file without them
// (every face with its corner UVs, polygons split, vertices of two numbers at z = 0 rather
// than dropped for the letters of the comment), and a face line holding only a comment adds
// no face.
TEST(ObjImportLines, TrailingCommentsArePassedOverOnEveryStatement) {
    const struct {
        const char* plain;
        const char* commented;
    } lines[] = {
        {"mtllib a.mtl", "mtllib a.mtl # the library"},
        {"o part", "o part # an object"},
        {"v 0 0 0", "v 0 0 0 # a corner"},
        {"v 1 0 0", "v 1 0 0# no blank before"},
        {"v 1 1", "v 1 1 # two numbers: z is 0"},
        {"v 0 1 0", "v 0 1 0 #"},
        {"v 2 0.5 0", "v 2 0.5 0 # nan inf"},
        {"vt 0 0", "vt 0 0 # uv"},
        {"vt 1 0", "vt 1 0 #"},
        {"vt 1 1", "vt 1 1 # in one"},
        {"vt 0 1", "vt 0 1 # last"},
        {"vn 0 0 1", "vn 0 0 1 # up"},
        {"g side", "g side # a group"},
        {"usemtl red", "usemtl red # painted"},
        {"s 1", "s 1 # smooth"},
        {"f 1 2 3", "f 1 2 3 # a comment"},
        {"f 1/1 2/2 3/3 4/4", "f 1/1 2/2 3/3 4/4 # a quad with uvs"},
        {"f 1//1 3//1 4//1", "f 1//1 3//1 4//1 #normals"},
        {"f 1/1 2/2 5/3 3/3 4/4", "f 1/1 2/2 5/3 3/3 4/4# split"},
        {"f 2 3 4", "f 2 3 4#"},
        {"l 1 2", "l 1 2 # a line"},
        {"", "f # nothing but a comment"},
        {"", "# the end"},
    };
    std::string plain;
    std::string commented;
    for (const auto& l : lines) {
        plain += std::string(l.plain) + "\n";
        commented += std::string(l.commented) + "\n";
    }
    ObjImport want;
    ASSERT_TRUE(want.read(plain));
    EXPECT_EQ(want.mesh.count_alive_faces(), 7u);  // a triangle, a quad, two, three and one
    ObjImport got;
    ImportReport report;
    const std::string path = got.dir.file("commented.obj");
    write_bytes(path, commented);
    ASSERT_TRUE(import_obj(path, got.mesh, &report)) << report.refusal;
    EXPECT_EQ(mesh_dump(got.mesh), mesh_dump(want.mesh));
    EXPECT_EQ(report.dropped(), 0u);
    EXPECT_EQ(report.dropped_uv_faces, 0u);
}

TEST(ObjImportFaces, MissingFileLeavesTheTargetAndAFileWithoutFacesKeepsVertices) {
    ScratchDir dir;
    Mesh mesh;
    mesh.add_vertex({5, 5, 5});
    EXPECT_FALSE(import_obj(dir.file("missing.obj"), mesh));
    EXPECT_FALSE(import_obj(dir.path().string(), mesh));  // a folder
    EXPECT_FALSE(import_obj("", mesh));
    EXPECT_EQ(mesh.vertices().size(), 1u);

    ObjImport im;
    EXPECT_FALSE(im.read("v 0 0 0\nv 1 0 0\nf 1 2\n"));
    EXPECT_EQ(im.mesh.count_alive_vertices(), 2u);
    EXPECT_EQ(im.mesh.count_alive_faces(), 0u);
}

// ---------------- texture coordinates ----------------

TEST(ObjImportUvs, TextureIndicesFollowTheCornerForms) {
    const std::string head =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\n";
    struct Case {
        const char* face;
        bool textured;
    } cases[] = {
        {"f 1/1/1 2/2/1 3/3/1", true}, {"f 1//1 2//1 3//1", false}, {"f 1/1 2/2 3/3", true},
        {"f 1/-3 2/-2 3/-1", true},    {"f 1/1 2/2 3", false},      {"f 1/1 2/2 3/4", false},
        {"f 1/1 2/2 3/0", false},      {"f 1/1 2/2 3/3x", false},   {"f 1/1 2/2 3/-4", false},
    };
    for (const Case& c : cases) {
        ObjImport im;
        ASSERT_TRUE(im.read(head + c.face + "\n")) << c.face;
        std::vector<Uv> uvs;
        EXPECT_EQ(im.mesh.face_corner_uvs(0, uvs), c.textured) << c.face;
        if (c.textured) {
            ASSERT_EQ(uvs.size(), 3u);
            EXPECT_EQ(uvs[0].u, 0.1f);
            EXPECT_EQ(uvs[2].v, 0.6f);
        }
    }
}

TEST(ObjImportUvs, MalformedTexturePairsKeepTheNumbering) {
    ObjImport im;
    ASSERT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5\nvt x y\nvt 0.25 0.75 1\n"
                        "f 1/1 2/2 3/3\n"));
    std::vector<Uv> uvs;
    ASSERT_TRUE(im.mesh.face_corner_uvs(0, uvs));
    EXPECT_EQ(uvs[0].u, 0.0f);
    EXPECT_EQ(uvs[1].v, 0.0f);
    EXPECT_EQ(uvs[2].u, 0.25f);
    EXPECT_EQ(uvs[2].v, 0.75f);
}

// A "vt" line whose number is not finite or lies beyond 1e12 leaves the faces that use it
// without texture coordinates, counted in the report; a line that holds no number keeps
// giving (0, 0).
TEST(ObjImportUvs, UnusableTextureNumbersDropOnlyTheirFacesUvs) {
    for (const char* bad : {"vt nan 0", "vt 0 inf", "vt 1e400 0", "vt 0 -5e20"}) {
        SCOPED_TRACE(bad);
        ScratchDir dir;
        const std::string path = dir.file("in.obj");
        write_bytes(path, std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n") + bad +
                              "\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
        Mesh mesh;
        ImportReport report;
        ASSERT_TRUE(import_obj(path, mesh, &report));
        EXPECT_EQ(mesh.count_alive_faces(), 2u);
        EXPECT_EQ(report.dropped_uv_faces, 1u);
        std::vector<Uv> uvs;
        EXPECT_FALSE(mesh.face_corner_uvs(0, uvs));
        ASSERT_TRUE(mesh.face_corner_uvs(1, uvs));
        EXPECT_EQ(uvs[1].u, 1.0f);
    }
}

TEST(ObjImportUvs, SplitPolygonsCarryTheirCornersUvs) {
    ObjImport im;
    ASSERT_TRUE(im.read("v 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 3 0\nv 0 2 0\n"
                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 1.5\nvt 0 1\nf 1/1 2/2 3/3 4/4 5/5\n"));
    ASSERT_EQ(im.mesh.count_alive_faces(), 3u);
    for (std::uint32_t f : im.mesh.alive_faces()) {
        std::vector<Uv> uvs;
        ASSERT_TRUE(im.mesh.face_corner_uvs(f, uvs));
        const std::vector<std::uint32_t> ring = im.mesh.face_vertices(f);
        for (std::size_t k = 0; k < 3; ++k) {
            // Each vertex's UV is its own position halved.
            const Vec3 p = im.mesh.vertices()[ring[k]].position();
            EXPECT_EQ(uvs[k].u, p.x / 2);
            EXPECT_EQ(uvs[k].v, p.y / 2);
        }
    }
}

// ---------------- welding and linking ----------------

TEST(ObjImportWeld, CoincidentVerticesJoinAndSharedEdgesLink) {
    ObjImport im;
    // Two quads written with separate vertices; the second's shared corners lie 5e-5 away.
    ASSERT_TRUE(im.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                        "v 1.00005 0 0\nv 2 0 0\nv 2 1 0\nv 1 1.00005 0\n"
                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                        "f 1/1 2/2 3/3 4/4\nf 5/1 6/2 7/3 8/4\n"));
    EXPECT_EQ(im.mesh.count_alive_vertices(), 6u);
    EXPECT_EQ(im.mesh.count_alive_edges(), 7u);
    EXPECT_EQ(im.mesh.naked_edge_count(), 6u);
    // UVs are stored after welding: the second face keeps its own corner values.
    std::vector<Uv> uvs;
    ASSERT_TRUE(im.mesh.face_corner_uvs(1, uvs));
    EXPECT_EQ(uvs[2].u, 1.0f);
    EXPECT_EQ(im.mesh.face_vertices(1)[0], 1u);  // the earlier vertex survives
}

// ---------------- large files ----------------

std::string grid_obj(int n, bool with_uvs) {
    std::string s = "# grid\n";
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            s += "v " + std::to_string(c * 0.25) + " " + std::to_string(r * 0.25) + " 0\n";
            if (with_uvs) {
                s += "vt " + std::to_string(double(c) / n) + " " + std::to_string(double(r) / n) +
                     "\n";
            }
        }
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const int a = r * (n + 1) + c + 1;
            const int ids[4] = {a, a + 1, a + n + 2, a + n + 1};
            s += "f";
            for (int id : ids) {
                s += " " + std::to_string(id);
                if (with_uvs) s += "/" + std::to_string(id);
            }
            s += "\n";
        }
    }
    return s;
}

TEST(ObjImportChunks, LargeFilesReadAsOneThreadReadsThem) {
    // About 4 MB: several chunks, with faces that name vertices of earlier chunks, a face
    // naming a vertex only defined later, and texture numbers counted from the end.
    std::string text = grid_obj(200, true);
    text += "f 1 2 999999\nf -1 -2 -3\nf 1/-1 2/-2 3/-3\n";
    text += grid_obj(60, false);
    ASSERT_GT(text.size(), std::size_t(3) << 20);
    ObjImport parallel, serial;
    ASSERT_TRUE(parallel.read(text));
    {
        ParallelThreadLimit one(1);
        ASSERT_TRUE(serial.read(text));
    }
    EXPECT_EQ(mesh_dump(parallel.mesh), mesh_dump(serial.mesh));
    // The corner beyond the vertices drops out; the relative face is the last three vertices.
    EXPECT_EQ(parallel.mesh.count_alive_faces(), 200u * 200u + 2 + 60u * 60u);
    // The two grids overlap where the smaller lies: welded, and linked within each grid.
    EXPECT_EQ(parallel.mesh.count_alive_vertices(), 201u * 201u);
}

// The one-by-one reading of a file of "v", "vt" and "f" lines whose corners name earlier
// vertices by positive numbers (three or four corners, each with or without "/vt"): vertices
// and faces added one at a time, welded and linked, then each face's UVs when all its
// corners have one.
Mesh read_one_by_one(const std::string& text) {
    Mesh m;
    std::vector<Uv> textures;
    std::vector<std::pair<std::uint32_t, std::vector<Uv>>> pending;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "v") {
            std::string x, y, z;
            fields >> x >> y >> z;
            m.add_vertex({std::strtof(x.c_str(), nullptr), std::strtof(y.c_str(), nullptr),
                          std::strtof(z.c_str(), nullptr)});
        } else if (kind == "vt") {
            std::string u, v;
            fields >> u >> v;
            textures.push_back({std::strtof(u.c_str(), nullptr), std::strtof(v.c_str(), nullptr)});
        } else if (kind == "f") {
            std::vector<std::uint32_t> ids;
            std::vector<Uv> uvs;
            std::string corner;
            while (fields >> corner) {
                const std::size_t slash = corner.find('/');
                ids.push_back(static_cast<std::uint32_t>(std::stoul(corner.substr(0, slash)) - 1));
                if (slash != std::string::npos) {
                    uvs.push_back(textures.at(std::stoul(corner.substr(slash + 1)) - 1));
                }
            }
            const std::optional<std::uint32_t> face =
                ids.size() == 3 ? m.add_triangle(ids[0], ids[1], ids[2])
                                : m.add_quad(ids[0], ids[1], ids[2], ids[3]);
            if (face && uvs.size() == ids.size()) pending.push_back({*face, uvs});
        }
    }
    m.weld_vertices(1e-4f);
    m.link_shared_edges();
    for (const auto& [face, uvs] : pending) m.set_face_uvs(face, uvs);
    return m;
}

TEST(ObjImportChunks, LargeFilesWithUvsGiveTheOneByOneResult) {
    // Several chunks; faces with UVs on every corner, on some corners and on none, and a
    // second grid over the first whose vertices weld into it.
    std::string text = grid_obj(200, true);
    text += "f 1/1 2/2 203/5\nf 1/1 2 203/5\nf 5 6 207\nf 3/3 4/4 205/1 204/2\n";
    text += grid_obj(40, false);
    text += "f 7/9 8/8 209/7\n";
    ASSERT_GT(text.size(), std::size_t(3) << 20);
    const Mesh want = read_one_by_one(text);
    for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
        ParallelThreadLimit limit(threads);
        ObjImport im;
        ASSERT_TRUE(im.read(text));
        test::expect_same_mesh_and_uvs(im.mesh, want);
    }
}

}  // namespace
}  // namespace zelkor
