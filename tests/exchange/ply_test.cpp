// PLY export and import: the bytes of the file (header, renumbered vertices, whole rings, CR LF),
// the wide ring count, write failures and thread-count independence; the reader's header
// handling (element order, property positions, the list by name), the faces it drops, the files
// it refuses, lying counts, and the round trip.
#include "exchange/ply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh_fixtures.h"
#include "exchange/import_finish.h"
#include "exchange/line_feeds.h"
#include "exchange/short_decimal.h"
#include "exchange_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::mesh_dump;
using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

std::string header(std::size_t v, std::size_t f, const char* list = "uchar") {
    return "ply\r\nformat ascii 1.0\r\ncomment Zelkor PLY export\r\nelement vertex " +
           std::to_string(v) + "\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\n" +
           "element face " + std::to_string(f) + "\r\nproperty list " + list +
           " int vertex_indices\r\nend_header\r\n";
}

// ---------------- export ----------------

TEST(PlyExport, DeadVertexIsLeftOutAndRingsUseTheNewNumbers) {
    ScratchDir dir;
    Mesh m;
    // Vertex 0 is dead; a pentagon keeps its five corners and a dead face is left out.
    const auto v = testing_fixtures::add_points(
        m, {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {1.5f, 0.5f, 0}, {1, 1, 0}, {0, 1, 0.1f}, {-2.25f, 1e-7f, 0}});
    m.add_triangle(v[1], v[2], v[6]);
    ASSERT_TRUE(m.add_ngon({v[1], v[2], v[3], v[4], v[5]}));
    m.erase_face(0);
    m.vertices().write(0).alive = 0;
    m.vertices().write(6).alive = 0;
    const std::string path = dir.file("penta.ply");
    ASSERT_TRUE(io::export_ply(path, m));
    EXPECT_EQ(read_bytes(path), header(5, 1) +
                                    "0 0 0\r\n1 0 0\r\n1.5 0.5 0\r\n1 1 0\r\n0 1 0.1\r\n"
                                    "5 0 1 2 3 4\r\n");
}

TEST(PlyExport, EmptyMeshGivesTheTenHeaderLinesOnly) {
    ScratchDir dir;
    ASSERT_TRUE(io::export_ply(dir.file("e.ply"), Mesh{}));
    EXPECT_EQ(read_bytes(dir.file("e.ply")), header(0, 0));
}

TEST(PlyExport, RingAbove255CornersDeclaresAWideCount) {
    ScratchDir dir;
    for (const int n : {255, 256}) {
        Mesh m;
        std::vector<std::uint32_t> ring;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            ring.push_back(m.add_vertex({std::cos(a), std::sin(a), 0}));
        }
        ASSERT_TRUE(m.add_ngon(ring));
        const std::string path = dir.file("ring.ply");
        ASSERT_TRUE(io::export_ply(path, m));
        const std::string b = read_bytes(path);
        const bool wide = b.find("property list uint int vertex_indices\r\n") != std::string::npos;
        EXPECT_EQ(wide, n > 255) << n;
        EXPECT_NE(b.find("\r\n" + std::to_string(n) + " 0 1 2 "), std::string::npos) << n;
        Mesh back;
        ASSERT_TRUE(import_ply(path, back)) << n;
        ASSERT_EQ(back.count_alive_faces(), 1u);
        EXPECT_EQ(back.face_side_count(back.alive_faces()[0]), std::uint32_t(n));
    }
}

TEST(PlyExport, WriteFailureReturnsFalseAndKeepsTheOldFile) {
    Mesh m;
    testing_fixtures::add_unit_cube(m);
    test::expect_failed_writes_keep_old_files(
        [&](const std::string& path) { return io::export_ply(path, m); });
}

TEST(PlyExport, BytesDoNotDependOnThreadCount) {
    ScratchDir dir;
    Mesh m;
    // 48000 vertices and 36000 faces: several line blocks of each.
    for (int i = 0; i < 6000; ++i) {
        testing_fixtures::add_unit_cube(m, {float(i % 80) * 2.1f, float(i / 80) * 0.3f, 0.01f * i});
    }
    ASSERT_TRUE(io::export_ply(dir.file("par.ply"), m));
    {
        ParallelThreadLimit one(1);
        ASSERT_TRUE(io::export_ply(dir.file("ser.ply"), m));
    }
    const std::string par = read_bytes(dir.file("par.ply"));
    EXPECT_EQ(par.substr(0, header(48000, 36000).size()), header(48000, 36000));
    EXPECT_EQ(par, read_bytes(dir.file("ser.ply")));
}

TEST(PlyExport, LongListsKeepTheirLinesInOrder) {
    // 40000 vertices and 39998 faces: the lists run in parallel blocks, appended in order into
    // room reserved up front; the text is that of the lines one after another.
    constexpr int kCount = 40000;
    ScratchDir dir;
    Mesh m;
    std::string expected;
    for (int i = 0; i < kCount; ++i) {
        m.add_vertex({float(i), float(i % 2), -0.25f});
        expected += std::to_string(i) + (i % 2 ? " 1" : " 0") + " -0.25\r\n";
    }
    for (int i = 0; i + 2 < kCount; ++i) {
        const std::uint32_t a = std::uint32_t(i);
        m.add_triangle(a, a + 1, a + 2);
        expected += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + 2) + "\r\n";
    }
    ASSERT_EQ(m.count_alive_faces(), std::uint64_t(kCount - 2));
    ASSERT_TRUE(io::export_ply(dir.file("long.ply"), m));
    EXPECT_EQ(read_bytes(dir.file("long.ply")), header(kCount, kCount - 2) + expected);
}

// ---------------- import ----------------

TEST(PlyImport, OwnLayoutWeldsAndLinks) {
    ScratchDir dir;
    const std::string path = dir.file("two.ply");
    // Vertex 4 lies within 1e-4 of vertex 2: the two triangles share an edge after the weld.
    write_bytes(path, header(5, 2) + "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n1.00005 1 0\r\n"
                                     "3 0 1 2\r\n3 0 4 3\r\n");
    Mesh m;
    ASSERT_TRUE(import_ply(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.count_alive_vertices(), 4u);
    EXPECT_EQ(m.count_alive_edges(), 5u);
}

TEST(PlyImport, HeaderOrderAndPropertyPositionsAreHonoured) {
    // Each file describes the same square (two triangles over the points below) in another
    // layout; every one must import as the plain file does.
    const std::string points[4] = {"0 0 0", "2 0 0", "2 3 0", "0 3 0.5"};
    const auto lines = [&](const std::string& before, const std::string& after) {
        std::string s;
        for (const std::string& p : points) s += before + p + after + "\n";
        return s;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain, LF only",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
         "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n" +
             lines("", "") + "3 0 1 2\n3 0 2 3\n"},
        {"normals before x y z, colour after",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float nx\nproperty float ny\n"
         "property float nz\nproperty float x\nproperty float y\nproperty float z\n"
         "property uchar red\nelement face 2\nproperty list uchar int vertex_indices\n"
         "end_header\n" +
             lines("0 0 1 ", " 255") + "3 0 1 2\n3 0 2 3\n"},
        {"another element first, a list in the vertex, vertex_index after a flag",
         "ply\nformat ascii 1.0\ncomment made by hand\nelement camera 2\nproperty float view\n"
         "element vertex 4\nproperty list uchar float tags\nproperty double x\nproperty double y\n"
         "property double z\nelement face 2\nproperty int flag\n"
         "property list uchar uint vertex_index\nend_header\n7\n8\n" +
             lines("2 9 9 ", "") + "0 3 0 1 2\n1 3 0 2 3\n"},
        {"faces before vertices, an element after them",
         "ply\r\nformat ascii 1.0\r\nelement face 2\r\nproperty list uchar int vertex_indices\r\n"
         "element vertex 4\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\n"
         "element edge 3\r\nproperty int vertex1\r\nproperty int vertex2\r\nend_header\r\n"
         "3 0 1 2\r\n3 0 2 3\r\n" +
             lines("", "\r")},
    };
    ScratchDir dir;
    std::string expected;
    for (const auto& c : cases) {
        const std::string path = dir.file("case.ply");
        write_bytes(path, c.text);
        Mesh m;
        ASSERT_TRUE(import_ply(path, m)) << c.name;
        EXPECT_EQ(m.count_alive_faces(), 2u) << c.name;
        const std::string dump = mesh_dump(m);
        if (expected.empty()) expected = dump;
        EXPECT_EQ(dump, expected) << c.name;
        EXPECT_EQ(alive_positions(m)[3], (Vec3{0, 3, 0.5f})) << c.name;
    }
}

TEST(PlyImport, BadFaceLinesAreDroppedAndTheRestImports) {
    const struct {
        const char* line;
        std::uint64_t faces;  // alive faces afterwards, with the good triangle "3 0 1 2"
    } cases[] = {
        {"3 0 1 7", 1},      // an index past the vertices
        {"3 0 -1 2", 1},     // a negative index
        {"2 0 1", 1},        // fewer than three corners
        {"4 0 1 2", 1},      // ends before its count
        {"4 0 0 1 2", 1},    // two equal ids in a row
        {"3 0 1 0", 1},      // last equals first
        {"4 0 1 0 1", 1},    // only two distinct corners
        {"3 0 x 2", 1},      // an unreadable index
        {"4 0 1 3 2", 2},    // a good quad
        {"5 0 1 4 3 2", 2},  // a good pentagon
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("f.ply");
        write_bytes(path, header(5, 2) + "0 0 0\n1 0 0\n0 1 0\n1 1 0\n2 2 0\n" + c.line + "\n3 0 1 2\n");
        Mesh m;
        ASSERT_TRUE(import_ply(path, m)) << c.line;
        EXPECT_EQ(m.count_alive_faces(), c.faces) << c.line;
    }
}

// The usual elements (a vertex element of scalars, a face element holding only its list) are
// read word by word from the line; any other layout is split into words first. Both readings
// must take the same words the same way: each line below is read under the usual header and
// under one with a leading property of the other kind (each of its lines then starts with
// "0 "), and both imports must agree, mesh, drops and refusal alike.
TEST(PlyImport, WordByWordReadingTakesTheWordsTheSplitReadingTakes) {
    const auto file = [](bool usual, const std::vector<std::string>& vertex_lines,
                         const std::vector<std::string>& face_lines) {
        std::string text = "ply\nformat ascii 1.0\nelement vertex " +
                           std::to_string(vertex_lines.size()) + "\n";
        // (Two comments in place of the other header's two added lines keep the line numbers.)
        text += usual ? "comment a\n" : "property list uchar float tags\n";
        text += "property float x\nproperty float y\nproperty float z\nelement face " +
                std::to_string(face_lines.size()) + "\n";
        text += usual ? "comment b\n" : "property int flag\n";
        text += "property list uchar int vertex_indices\nend_header\n";
        for (const std::string& l : vertex_lines) text += (usual ? "" : "0 ") + l + "\n";
        for (const std::string& l : face_lines) text += (usual ? "" : "0 ") + l + "\n";
        return text;
    };
    const std::vector<std::string> square = {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "2 2 0"};
    ScratchDir dir;
    const std::string path = dir.file("words.ply");
    const auto both = [&](const std::vector<std::string>& vs, const std::vector<std::string>& fs,
                          const std::string& name) {
        std::string dumps[2];
        ImportReport reports[2];
        bool oks[2] = {};
        std::uint64_t faces = 0;
        for (const int usual : {1, 0}) {
            write_bytes(path, file(usual != 0, vs, fs));
            Mesh m;
            oks[usual] = import_ply(path, m, &reports[usual]);
            dumps[usual] = mesh_dump(m);
            if (usual) faces = m.count_alive_faces();
        }
        EXPECT_EQ(oks[1], oks[0]) << name;
        EXPECT_EQ(dumps[1], dumps[0]) << name;
        EXPECT_EQ(reports[1].refusal, reports[0].refusal) << name;
        EXPECT_EQ(reports[1].dropped(), reports[0].dropped()) << name;
        return faces;
    };
    const struct {
        const char* line;
        std::uint64_t faces;  // alive faces, with the good triangle "3 0 1 2" after it
    } face_cases[] = {
        {"3 1 3 2", 2},
        {"3 1 3 2 9 9", 2},                  // words past the list
        {" \t3\t1  3 2 \t", 2},            // blanks of every kind around the words
        {"3 1 3 2\r\r", 2},                  // a second carriage return is a blank
        {"3\v1\f3 2", 2},                    // vertical tab and form feed are blanks
        {"03 001 03 0002", 2},               // leading zeros
        {"3 -0 3 2", 2},                     // minus zero is vertex 0
        {"3x 1 3 2y", 2},                    // what follows the digits in a word is ignored
        {"4 0 1 2 3", 2},
        {"+3 1 3 2", 1},                     // a plus sign is not read
        {"3 +1 3 2", 1},
        {"-3 1 3 2", 1},
        {"4294967299 1 3 2", 1},             // a count past 32 bits
        {"99999999999999999999999 1 3 2", 1},
        {"3 4294967297 3 2", 1},             // an index past 32 bits
        {"3 2147483648 3 2", 1},
        {"3 -2147483648 3 2", 1},
        {"3 -", 1},
        {"3 1 3", 1},                        // a word short
        {"3", 1},
        {"", 1},
        {"x", 1},
        {"3 1 1 2", 1},                      // equal neighbours
        {"3 1 3 7", 1},                      // past the vertices
    };
    for (const auto& c : face_cases) {
        EXPECT_EQ(both(square, {c.line, "3 0 1 2"}, c.line), c.faces) << c.line;
    }
    const struct {
        const char* line;
        bool ok;
    } vertex_cases[] = {
        {"2 2 0", true},
        {"2e0 20e-1 -0", true},
        {" \t2\t2  0  \t", true},
        {"2\v2\f0", true},
        {"2 2 0 and more words", true},
        {"2.0abc 2 0", true},  // what follows the number in a word is ignored
        {".2e1 2 0", true},
        {"2 2", false},        // a word short
        {"inf 2 0", false},
        {"2 x 0", false},
        {"", false},
    };
    for (const auto& c : vertex_cases) {
        std::vector<std::string> vs = square;
        vs.back() = c.line;
        both(vs, {"3 0 1 2", "3 1 4 2"}, c.line);
        write_bytes(path, file(true, vs, {"3 0 1 2", "3 1 4 2"}));
        Mesh m;
        EXPECT_EQ(import_ply(path, m), c.ok) << c.line;
    }
}

// Long face lists after their vertices are read in blocks of lines, in parallel: the mesh is
// the one the kept rings give built one by one and finished, every kind of bad line is dropped
// wherever it falls (block ends included), the drops by their cause are counted as line by
// line, and a list cut short names how many lines it has.
TEST(PlyImport, LongFaceListsReadInBlocksGiveTheLineByLineMesh) {
    constexpr std::uint32_t kSide = 300;  // 90,601 vertices; about 180,000 face lines
    std::string vertices;
    Mesh expected;
    for (std::uint32_t r = 0; r <= kSide; ++r) {
        for (std::uint32_t c = 0; c <= kSide; ++c) {
            const Vec3 p{float(c) * 0.5f, float(r) * 0.25f, float((r * 7 + c) % 5) * 0.1f};
            vertices += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
            expected.add_vertex(p);
        }
    }
    const char* bad[] = {"3 0 1 99999999", "3 0 -1 2", "2 0 1", "4 0 1 2", "4 7 7 8 9",
                         "3 5 6 5", "3 0 x 2", "", "3 1 1 1"};
    std::string faces;
    std::uint64_t lines = 0;
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) {
            const std::uint32_t a = r * (kSide + 1) + c, b = a + 1, d = a + kSide + 1, e = d + 1;
            if ((r * kSide + c) % 97 == 0) {
                faces += std::string(bad[(r + c) % 9]) + ((r + c) % 2 ? "\r\n" : "\n");
                ++lines;
            }
            if (c % 3 == 0) {
                faces += "4 " + std::to_string(a) + " " + std::to_string(b) + " " +
                         std::to_string(e) + " " + std::to_string(d) + "\n";
                expected.add_quad(a, b, e, d);
                ++lines;
                continue;
            }
            faces += "3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(e) +
                     "\r\n3 " + std::to_string(a) + " " + std::to_string(e) + " " +
                     std::to_string(d) + "\n";
            expected.add_triangle(a, b, e);
            expected.add_triangle(a, e, d);
            lines += 2;
        }
    }
    ASSERT_GT(faces.size(), 3u << 20);  // several blocks
    finish_import(expected, PendingUvList{});
    const std::uint32_t n = (kSide + 1) * (kSide + 1);
    ScratchDir dir;
    const std::string path = dir.file("long.ply");
    write_bytes(path, header(n, lines) + vertices + faces);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(threads);
        ParallelThreadLimit limit(threads);
        Mesh m;
        ImportReport report;
        ASSERT_TRUE(import_ply(path, m, &report)) << report.refusal;
        EXPECT_TRUE(testing_fixtures::same_elements(m, expected));
        EXPECT_EQ(report.dropped(), 0u);  // no drop is for the corners' positions
        EXPECT_EQ(report.refusal, "");
    }
    // Collapsed corners are counted by cause; a list cut short names its lines.
    std::string collapsed;
    for (std::uint32_t k = 0; k < 70000; ++k) collapsed += k % 2 ? "3 0 1 0\n" : "3 1 2 0\n";
    write_bytes(path, header(3, 70000) + "0 0 0\n1 0 0\n1 0 0\n" + collapsed + "3 0 1 2\n");
    {
        Mesh m;
        ImportReport report;
        EXPECT_FALSE(import_ply(path, m, &report));
        EXPECT_EQ(report.dropped_collapsed, 35000u);
        EXPECT_EQ(report.dropped(), 35000u);
        // The header's ten lines and three vertex lines come first.
        EXPECT_EQ(report.refusal.rfind("line 14: the face names fewer than three", 0), 0u)
            << report.refusal;
    }
    write_bytes(path, header(n, lines + 5) + vertices + faces);
    Mesh m;
    ImportReport report;
    EXPECT_FALSE(import_ply(path, m, &report));
    EXPECT_EQ(report.refusal, "the file ends after " + std::to_string(lines) + " of the " +
                                  std::to_string(lines + 5) + " lines of element \"face\"");
}

// Long vertex lists of scalars are read in blocks of lines too: the points and what follows
// them are those of the line-by-line read, and a refused line or a list cut short is named
// as line by line would name it, the first refused line in the file winning.
TEST(PlyImport, LongVertexListsReadInBlocksGiveTheLineByLineResult) {
    constexpr std::uint32_t kCount = 100000;  // about 2.4 MB of vertex lines: several blocks
    std::vector<std::string> lines(kCount);
    Mesh expected;
    for (std::uint32_t k = 0; k < kCount; ++k) {
        const Vec3 p{float(k % 1000) * 0.5f, float(k / 1000) * 0.25f, float(k % 7) * 0.125f};
        lines[k] = std::to_string(p.x) + (k % 3 ? " " : "\t ") + std::to_string(p.y) + " " +
                   std::to_string(p.z) + (k % 2 ? "\r" : "");
        expected.add_vertex(p);
    }
    const std::string faces = "3 0 1 1001\n3 0 1001 1000\n3 99998 99999 98999\n";
    expected.add_triangle(0, 1, 1001);
    expected.add_triangle(0, 1001, 1000);
    expected.add_triangle(99998, 99999, 98999);
    finish_import(expected, PendingUvList{});
    // The header takes ten lines: vertex line k is line 11 + k.
    const auto line_of = [](std::uint32_t k) { return "line " + std::to_string(11 + k) + ": "; };
    const std::string kShort = "the vertex line does not hold the header's properties";
    const std::string kNotNumber = "a vertex coordinate is not a number";
    const struct {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::string>> replaced;  // vertex line k -> text
        std::uint64_t declared;                                      // the header's count
        std::string refusal;
    } cases[] = {
        {"every line good", {}, kCount, ""},
        {"a line short of a word", {{70000, "1 2"}}, kCount, line_of(70000) + kShort},
        {"the first bad line wins", {{30001, "1 x 2"}, {90000, "1 2"}, {99999, ""}}, kCount,
         line_of(30001) + kNotNumber},
        {"the last line bad", {{kCount - 1, "nan 0 0"}}, kCount, line_of(kCount - 1) + kNotNumber},
        {"the first line bad", {{0, "0 0"}}, kCount, line_of(0) + kShort},
        // The face lines are read as vertex lines, and then the file ends.
        {"the list cut short", {}, kCount + 5,
         "the file ends after " + std::to_string(kCount + 3) + " of the " +
             std::to_string(kCount + 5) + " lines of element \"vertex\""},
    };
    ScratchDir dir;
    const std::string path = dir.file("vertices.ply");
    for (const auto& c : cases) {
        std::vector<std::string> text = lines;
        for (const auto& [k, replacement] : c.replaced) text[k] = replacement;
        std::string body;
        for (const std::string& l : text) body += l + "\n";
        write_bytes(path, header(c.declared, 3) + body + faces);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            ParallelThreadLimit limit(threads);
            Mesh m;
            ImportReport report;
            EXPECT_EQ(import_ply(path, m, &report), c.refusal.empty());
            EXPECT_EQ(report.refusal, c.refusal);
            if (c.refusal.empty()) {
                EXPECT_TRUE(testing_fixtures::same_elements(m, expected));
            }
        }
    }
}

TEST(PlyImport, RefusedFilesReturnFalse) {
    const std::string body = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const std::string ok_header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                  "property float y\nproperty float z\nelement face 1\n"
                                  "property list uchar int vertex_indices\nend_header\n";
    const auto without = [&](const std::string& part) {
        std::string h = ok_header;
        h.erase(h.find(part), part.size());
        return h;
    };
    const auto with = [&](const std::string& part, const std::string& by) {
        std::string h = ok_header;
        h.replace(h.find(part), part.size(), by);
        return h;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"first line not ply", "PLY\n" + ok_header.substr(4) + body},
        {"no format line", without("format ascii 1.0\n") + body},
        {"binary format", with("ascii", "binary_little_endian") + body},
        {"no z property", without("property float z\n") + body},
        {"no vertex element", with("element vertex", "element point") + body},
        {"no face list", with("vertex_indices", "corners") + body},
        {"missing vertex line", ok_header + "0 0 0\n1 0 0\n"},
        {"vertex line of two numbers", ok_header + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n"},
        {"unreadable coordinate", ok_header + "0 0 0\n1 0 nan\n0 1 0\n3 0 1 2\n"},
        {"missing face line", ok_header + "0 0 0\n1 0 0\n0 1 0\n"},
        {"only dropped faces", ok_header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"vertex count beyond the file", with("vertex 3", "vertex 1000000000000") + body},
        {"vertex count beyond 64 bits", with("vertex 3", "vertex 99999999999999999999") + body},
        {"empty file", ""},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("bad.ply");
        write_bytes(path, c.text);
        Mesh m;
        testing_fixtures::add_unit_square(m);
        EXPECT_FALSE(import_ply(path, m)) << c.name;
    }
    Mesh m;
    EXPECT_FALSE(import_ply(dir.file("absent.ply"), m));
    EXPECT_FALSE(import_ply(dir.path().string(), m));
    write_bytes(dir.file("good.ply"), ok_header + body);
    EXPECT_TRUE(import_ply(dir.file("good.ply"), m));
}

// The word-at-a-time line-feed count equals the byte-by-byte count: bytes one bit away from
// a line feed (0x0B, 0x08, 0x8A, 0x4A, 0x1A), zero bytes and high bytes around feeds, every
// length up to three words at every start offset, and random texts.
TEST(LineFeeds, CountsWhatCountingByteByByteCounts) {
    const auto by_bytes = [](std::string_view t) {
        return static_cast<std::uint64_t>(std::count(t.begin(), t.end(), '\n'));
    };
    const std::string listed[] = {
        "",
        "\n",
        "abc",
        "\n\n\n\n\n\n\n\n",
        "\n\n\n\n\n\n\n\n\n",
        std::string("\x0b\x08\x8a\x4a\x1a\x0a\x00\xff", 8),
        std::string("\x00\x00\x0a\x00\xff\x0a\x7f\x80\x0a\x0e", 10),
        std::string(64, '\xff') + "\n" + std::string(7, '\x0b'),
        "3 0 1 2\r\n3 2 1 0\r\n3 4 5 6\n",
    };
    for (const std::string& t : listed) EXPECT_EQ(count_line_feeds(t), by_bytes(t)) << t.size();
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const char alphabet[] = {'\n', '\x0b', '\x08', '\x8a', '\x4a', '\x00', '\xff', '1', ' ', '\r'};
    std::string text(4096, ' ');
    for (char& c : text) c = alphabet[next() % sizeof(alphabet)];
    const std::string_view all(text);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; length <= 24; ++length) {
            const std::string_view t = all.substr(start, length);
            EXPECT_EQ(count_line_feeds(t), by_bytes(t)) << start << " " << length;
        }
    }
    for (int round = 0; round < 200; ++round) {
        const std::size_t start = next() % 64;
        const std::string_view t = all.substr(start, next() % (all.size() - start));
        EXPECT_EQ(count_line_feeds(t), by_bytes(t)) << start << " " << t.size();
    }
}

// The short decimal reader gives from_chars's float bits and length wherever it takes the
// text, and leaves every text from_chars refuses; its cursor form leaves a cursor as
// LineCursor::read_real does. Listed spellings, then a sweep of random short and long
// decimals.
TEST(ShortDecimal, ReadsWhatFromCharsReadsBitForBit) {
    std::uint64_t taken = 0;
    const auto check = [&](const std::string& text) {
        // The cursor form leaves what LineCursor::read_real leaves: value, failure, position.
        LineCursor plain(text), quick(text);
        float by_plain = 1.0f, by_quick = 1.0f;
        plain.read_real(by_plain);
        read_real_quickly(quick, by_quick);
        EXPECT_EQ(quick.failed, plain.failed) << text;
        EXPECT_EQ(quick.length, plain.length) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(by_quick), std::bit_cast<std::uint32_t>(by_plain))
            << text;
        float want = 0.0f;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), want,
                                       std::chars_format::general);
        const bool readable = r.ec == std::errc{} && std::isfinite(want);
        float got = 12345.0f;
        const std::size_t used = read_short_decimal(text.data(), text.data() + text.size(), got);
        if (used == 0) return;
        ++taken;
        ASSERT_TRUE(readable) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << text;
        EXPECT_EQ(used, static_cast<std::size_t>(r.ptr - text.data())) << text;
    };
    for (const char* text :
         {"0", "-0", "0.25", "-12.5", "1e-3", "1E+3", ".5", "-.5", "5.", "-0.0e0", "1.5e",
          "1e+", "1e-", "+1", "1234567", "12345678", "0.1234567", "0.12345678", "0.00000001",
          "1e10", "1e11", "9999999e10", "1e-10", "1e-11", "0.000001e-4", "3.4028235e38",
          "1.17549435e-38", "nan", "inf", "-inf", "-", ".", "e5", "1.2.3", "007", "0.0001234567",
          "16777217", "1677721.7", "0.3", "2.0abc", "1e0005", "0e99999", "1e1001", "7 8",
          " 0.5", "\t-2", ""}) {
        check(text);
    }
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&](std::uint64_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % below;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text = next(4) == 0 ? "-" : "";
        for (std::uint64_t d = next(9); d > 0; --d) text += char('0' + next(10));
        if (next(3) != 0) {
            text += '.';
            for (std::uint64_t d = next(9); d > 0; --d) text += char('0' + next(10));
        }
        if (next(3) == 0) {
            text += next(2) ? 'e' : 'E';
            if (next(2)) text += next(2) ? '-' : '+';
            text += std::to_string(next(14));
        }
        check(text);
    }
    EXPECT_GT(taken, 100000u);  // most short texts take the short path
}

TEST(PlyRoundTrip, PositionsKeepTheirBitsAndFacesTheirRings) {
    ScratchDir dir;
    Mesh m;
    const auto v = testing_fixtures::add_points(
        m, {{0.1f, -7.3f, 1.0f / 3}, {123456.7f, 1e-5f, -0.0f}, {9.9999998e11f, 1.17549435e-38f, 2},
            {0.2f, 0.3f, 1e-7f}, {5, 6, 7}});
    m.add_quad(v[0], v[1], v[2], v[3]);
    m.add_triangle(v[0], v[3], v[4]);
    const std::string path = dir.file("rt.ply");
    ASSERT_TRUE(io::export_ply(path, m));
    Mesh back;
    ASSERT_TRUE(import_ply(path, back));
    EXPECT_EQ(mesh_dump(back), mesh_dump(m));
    const std::vector<Vec3> got = alive_positions(back);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(std::signbit(got[1].z));
}

}  // namespace
}  // namespace zelkor
