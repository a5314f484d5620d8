// STL export and import: the bytes of the binary file, triangulation and dead faces, the two
// readers and how the import chooses between them, the weld at 1e-4, non-finite corners,
// hostile sizes, write failures, and the round trip.
#include "exchange/stl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh_fixtures.h"
#include "exchange/import_finish.h"
#include "exchange_fixtures.h"
#include "stl_fixtures.h"
#include "support/failing_new.h"
#include "tests/core/edit/repeated_corners.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

// ---------------- export ----------------

TEST(StlExport, OneQuadGivesHeaderCountAndTwoRecords) {
    ScratchDir dir;
    Mesh m;
    testing_fixtures::add_unit_square(m, 2.0f);
    const std::string path = dir.file("quad.stl");
    ASSERT_TRUE(io::export_stl(path, m));
    const std::string b = read_bytes(path);
    ASSERT_EQ(b.size(), 184u);
    EXPECT_EQ(b.substr(0, 17), "Zelkor STL export");
    EXPECT_EQ(b.substr(17, 63), std::string(63, '\0'));
    EXPECT_EQ(stl_u32_at(b, 80), 2u);
    for (int k = 0; k < 2; ++k) {
        const std::size_t r = 84 + 50 * k;
        // The square faces +z: unit normal (0, 0, 1); every corner at height 2.
        EXPECT_EQ(f32_at(b, r), 0.0f);
        EXPECT_EQ(f32_at(b, r + 4), 0.0f);
        EXPECT_EQ(f32_at(b, r + 8), 1.0f);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(f32_at(b, r + 12 + 12 * c + 8), 2.0f);
        EXPECT_EQ(b[r + 48], '\0');
        EXPECT_EQ(b[r + 49], '\0');
    }
}

TEST(StlExport, BoxGivesTwelveTrianglesAndDeadFacesAreLeftOut) {
    ScratchDir dir;
    Mesh m;
    testing_fixtures::add_unit_cube(m);
    ASSERT_TRUE(io::export_stl(dir.file("box.stl"), m));
    EXPECT_EQ(read_bytes(dir.file("box.stl")).size(), 84u + 12 * 50);

    ASSERT_TRUE(m.erase_face(0));
    ASSERT_TRUE(io::export_stl(dir.file("open.stl"), m));
    const std::string b = read_bytes(dir.file("open.stl"));
    EXPECT_EQ(b.size(), 84u + 10 * 50);
    EXPECT_EQ(stl_u32_at(b, 80), 10u);
}

TEST(StlExport, ZeroAreaFaceHasZeroNormal) {
    ScratchDir dir;
    Mesh m;
    const auto v = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    ASSERT_TRUE(m.add_triangle(v[0], v[1], v[2]).has_value());
    ASSERT_TRUE(io::export_stl(dir.file("flat.stl"), m));
    const std::string b = read_bytes(dir.file("flat.stl"));
    ASSERT_EQ(b.size(), 134u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stl_u32_at(b, 84 + 4 * i), 0u);  // +0, not -0 or NaN
}

TEST(StlExport, EmptyMeshGivesHeaderWithCountZero) {
    ScratchDir dir;
    ASSERT_TRUE(io::export_stl(dir.file("empty.stl"), Mesh{}));
    const std::string b = read_bytes(dir.file("empty.stl"));
    ASSERT_EQ(b.size(), 84u);
    EXPECT_EQ(stl_u32_at(b, 80), 0u);
}

TEST(StlExport, ConcaveRingIsCutInsideItsOutline) {
    // An L-shaped hexagon: the fan from corner 0 would cover the notch.
    ScratchDir dir;
    Mesh m;
    const auto v = testing_fixtures::add_points(
        m, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    ASSERT_TRUE(m.add_ngon(v).has_value());
    ASSERT_TRUE(io::export_stl(dir.file("l.stl"), m));
    const std::string b = read_bytes(dir.file("l.stl"));
    ASSERT_EQ(stl_u32_at(b, 80), 4u);
    double area = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t r = 84 + 50 * k + 12;
        const Vec3 a{f32_at(b, r), f32_at(b, r + 4), 0}, p{f32_at(b, r + 12), f32_at(b, r + 16), 0},
            c{f32_at(b, r + 24), f32_at(b, r + 28), 0};
        area += 0.5 * cross(p - a, c - a).z;
        EXPECT_EQ(f32_at(b, 84 + 50 * k + 8), 1.0f);  // every triangle keeps the ring's sense
    }
    EXPECT_DOUBLE_EQ(area, 3.0);
}

// A quad that crosses itself (a bow tie) is written as the two triangles of the diagonal that
// keeps the most area, whichever corner its ring starts at: nothing of it is dropped.
TEST(StlExport, ASelfCrossingQuadKeepsTheDiagonalWithTheMostArea) {
    const Vec3 corners[4] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};  // sides 0-1 and 3-0 cross 1-2
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        ScratchDir dir;
        Mesh m;
        std::vector<std::uint32_t> ring;
        for (int k = 0; k < 4; ++k) ring.push_back(m.add_vertex(corners[(start + k) % 4]));
        ASSERT_TRUE(m.add_quad(ring[0], ring[1], ring[2], ring[3]).has_value());
        ASSERT_TRUE(io::export_stl(dir.file("bow.stl"), m));
        const std::string b = read_bytes(dir.file("bow.stl"));
        ASSERT_EQ(stl_u32_at(b, 80), 2u);
        double area = 0;
        for (int k = 0; k < 2; ++k) {
            const std::size_t r = 84 + 50 * k + 12;
            const Vec3 a{f32_at(b, r), f32_at(b, r + 4), 0}, p{f32_at(b, r + 12), f32_at(b, r + 16), 0},
                c{f32_at(b, r + 24), f32_at(b, r + 28), 0};
            area += std::fabs(0.5 * cross(p - a, c - a).z);
        }
        EXPECT_DOUBLE_EQ(area, 2.0);  // the other diagonal's two triangles cover 1
    }
}

TEST(StlExport, WriteFailureReturnsFalseAndKeepsTheOldFile) {
    Mesh m;
    testing_fixtures::add_unit_cube(m);
    test::expect_failed_writes_keep_old_files(
        [&](const std::string& path) { return io::export_stl(path, m); });
}

TEST(StlExport, BytesDoNotDependOnThreadCount) {
    ScratchDir dir;
    Mesh m;
    for (int i = 0; i < 6000; ++i) testing_fixtures::add_unit_cube(m, {float(i % 80) * 2, float(i / 80) * 2, 0});
    ASSERT_TRUE(io::export_stl(dir.file("par.stl"), m));
    {
        ParallelThreadLimit one(1);
        ASSERT_TRUE(io::export_stl(dir.file("ser.stl"), m));
    }
    const std::string par = read_bytes(dir.file("par.stl"));
    EXPECT_EQ(par.size(), 84u + 6000u * 12 * 50);
    EXPECT_EQ(par, read_bytes(dir.file("ser.stl")));
}

// ---------------- import ----------------

TEST(StlImport, BinaryTwoTrianglesWeldIntoFourVerticesAndLinkTheirEdge) {
    ScratchDir dir;
    const std::string path = dir.file("two.stl");
    write_bytes(path, binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}},
                                  {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}}));
    Mesh m;
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.count_alive_vertices(), 4u);
    EXPECT_EQ(m.count_alive_edges(), 5u);
}

TEST(StlImport, BinaryReaderAloneKeepsLooseCornersInFileOrder) {
    ScratchDir dir;
    const std::string path = dir.file("two.stl");
    const float odd = std::nextafter(0.1f, 1.0f);
    write_bytes(path, binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}},
                                  {Vec3{odd, -3.5e-7f, 9.9999998e11f}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}}));
    Mesh m;
    ASSERT_TRUE(import_stl_binary(path, m));
    ASSERT_EQ(m.vertices().size(), 6u);
    EXPECT_EQ(m.vertices()[3].x, odd);
    EXPECT_EQ(m.vertices()[3].y, -3.5e-7f);
    EXPECT_EQ(m.vertices()[3].z, 9.9999998e11f);
    EXPECT_EQ(m.face_vertices(1), (std::vector<std::uint32_t>{3, 4, 5}));
}

TEST(StlImport, WeldMergesCornersCloserThanTheTolerance) {
    struct Case {
        float gap;
        std::uint64_t vertices;
    };
    for (const Case c : {Case{5e-5f, 4}, Case{2e-4f, 6}}) {
        ScratchDir dir;
        const std::string path = dir.file("gap.stl");
        write_bytes(path, binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}},
                                      {Vec3{c.gap, 0, 0}, Vec3{1, 1 + c.gap, 0}, Vec3{0, 1, 0}}}));
        Mesh m;
        ASSERT_TRUE(import_stl(path, m));
        EXPECT_EQ(m.count_alive_vertices(), c.vertices) << c.gap;
    }
}

TEST(StlImport, NonFiniteCornersSkipTheirTriangle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ScratchDir dir;
    const std::string path = dir.file("nan.stl");
    write_bytes(path, binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}},
                                  {Vec3{nan, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}},
                                  {Vec3{0, 0, 0}, Vec3{1, -inf, 0}, Vec3{0, 1, 0}},
                                  {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}}));
    Mesh m;
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    for (const Vertex& v : m.vertices()) {
        if (!v.alive) continue;
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    write_bytes(path, binary_stl({{Vec3{nan, nan, nan}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}}));
    EXPECT_FALSE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 0u);
}

TEST(StlImport, LongBinaryFileGivesTheOneByOneMeshOnAnyThreadCount) {
    // 150,000 records (several reading chunks of 65,536), every 37th with a non-finite corner
    // (some at chunk ends), either in every chunk, only outside the second one (a chunk that
    // dropped nothing is copied without a second check) or in none (every chunk copied so):
    // the mesh must be the one add_vertex and add_triangle build record by record.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    enum class Drops { everywhere, outside_the_second_chunk, none };
    for (const Drops drops : {Drops::everywhere, Drops::outside_the_second_chunk, Drops::none}) {
        SCOPED_TRACE(static_cast<int>(drops));
        const bool second_chunk_clean = drops == Drops::outside_the_second_chunk;
        std::vector<std::array<Vec3, 3>> triangles;
        Mesh expected;
        for (std::uint32_t k = 0; k < 150000; ++k) {
            const float x = float(k % 500), y = float(k / 500);
            std::array<Vec3, 3> t = {Vec3{x, y, 0.5f}, Vec3{x + 1, y, 0}, Vec3{x, y + 1, -0.25f}};
            const bool in_second = k >= 65536 && k < 131072;
            if ((k % 37 == 5 || k == 65535 || k == 65536 || k == 131072) &&
                !(second_chunk_clean && in_second) && drops != Drops::none) {
                t[k % 3].y = nan;
            }
            triangles.push_back(t);
            if (std::isnan(t[k % 3].y)) continue;
            const std::uint32_t a = expected.add_vertex(t[0]);
            expected.add_vertex(t[1]);
            expected.add_vertex(t[2]);
            expected.add_triangle(a, a + 1, a + 2);
        }
        ScratchDir dir;
        const std::string path = dir.file("long.stl");
        write_bytes(path, binary_stl(triangles));
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh m;
            testing_fixtures::add_unit_cube(m);  // replaced, not added to
            ASSERT_TRUE(import_stl_binary(path, m));
            EXPECT_EQ(m.count_alive_faces(), expected.count_alive_faces());
            EXPECT_TRUE(testing_fixtures::same_elements(m, expected));
        }
    }
}

// The import welds the corners before any face exists and builds the faces on the
// survivors, already linked: the mesh must be the one the reader's loose triangles give once
// welded, cleared of collapsed faces and linked, from a binary or an ASCII file, on any
// search and thread count. Corners are shared (at one point, a hair within reach, just
// beyond it, at -0 for +0), and one side is met twice the same way.
TEST(StlImport, WeldingBeforeTheFacesLeavesWhatWeldingTheLooseTrianglesLeaves) {
    const testing_fixtures::ListedTriangles listed =
        testing_fixtures::shared_and_repeated_triangles(30, 0.25f, false);
    std::vector<std::array<Vec3, 3>> triangles;
    for (const auto& t : listed.triangles) {
        triangles.push_back({listed.points[t[0]], listed.points[t[1]], listed.points[t[2]]});
    }
    triangles.push_back({triangles[0][0], triangles[0][1], Vec3{0.1f, -9, 2}});
    const std::string ascii =
        ascii_stl(triangles, "twice", [](float v) { return std::to_string(v); });
    ScratchDir dir;
    const std::string binary_path = dir.file("shared.stl");
    const std::string ascii_path = dir.file("shared_ascii.stl");
    write_bytes(binary_path, binary_stl(triangles));
    write_bytes(ascii_path, ascii);
    for (const std::string& path : {binary_path, ascii_path}) {
        SCOPED_TRACE(path);
        Mesh want;
        ASSERT_TRUE(path == binary_path ? import_stl_binary(path, want)
                                        : import_stl_ascii(path, want));
        finish_import(want, PendingUvList{});
        EXPECT_LT(want.count_alive_vertices(), want.vertices().size() / 3);
        for (const WeldSearch search : {WeldSearch::by_size, WeldSearch::copies_first}) {
            const WeldSearchOverride hold(search);
            for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                SCOPED_TRACE(threads);
                ParallelThreadLimit limit(threads);
                Mesh m;
                ASSERT_TRUE(import_stl(path, m));
                EXPECT_TRUE(testing_fixtures::same_elements(m, want));
            }
        }
    }
}

TEST(StlImport, BytesPastTheLastTriangleAreLeftUnreadAndCounted) {
    ScratchDir dir;
    const std::string path = dir.file("b.stl");
    const std::string two = binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}},
                                        {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}});
    write_bytes(path, two);
    Mesh want;
    ASSERT_TRUE(import_stl(path, want));
    std::string one_counted = two;
    one_counted[80] = 1;  // the second record is then bytes past the last triangle
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t faces;
        std::uint64_t trailing;
        const char* note;
    } cases[] = {
        {"one byte", two + "x", 2, 1, "1 byte past the last triangle was not read\n"},
        {"a line end", two + "\r\n", 2, 2, "2 bytes past the last triangle were not read\n"},
        {"a record more than counted", one_counted, 1, 50,
         "50 bytes past the last triangle were not read\n"},
        {"exact", two, 2, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path, c.bytes);
        for (const auto import : {&import_stl, &import_stl_binary}) {
            Mesh m;
            ImportReport report;
            ASSERT_TRUE(import(path, m, &report));
            EXPECT_EQ(m.count_alive_faces(), c.faces);
            EXPECT_EQ(report.trailing_bytes, c.trailing);
            EXPECT_EQ(import_notes_text(report), c.note);
            EXPECT_EQ(report.refusal, "");
        }
        if (c.faces == 2) {
            Mesh m;
            ASSERT_TRUE(import_stl(path, m));
            EXPECT_TRUE(testing_fixtures::same_elements(m, want));
        }
    }
}

TEST(StlImport, SizeMustHoldTheCountedTriangles) {
    ScratchDir dir;
    const std::string path = dir.file("b.stl");
    std::string good = binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
    Mesh m;
    // Count 0 with bytes after the header: not binary, and the ASCII reader finds no facet.
    write_bytes(path, binary_stl({}) + "x");
    EXPECT_FALSE(import_stl_binary(path, m));
    EXPECT_FALSE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 0u);
    // One byte short, and a count whose 50 x count overflows 32 bits.
    write_bytes(path, good.substr(0, good.size() - 1));
    EXPECT_FALSE(import_stl(path, m));
    std::string huge = good;
    huge[80] = huge[81] = huge[82] = huge[83] = '\xFF';
    write_bytes(path, huge);
    EXPECT_FALSE(import_stl(path, m));
    // Count 0 in an 84-byte file empties the mesh.
    testing_fixtures::add_unit_cube(m);
    write_bytes(path, binary_stl({}));
    EXPECT_FALSE(import_stl(path, m));
    EXPECT_EQ(m.vertices().size(), 0u);
    // Shorter than a header, and no file at all.
    write_bytes(path, std::string(83, '\0'));
    EXPECT_FALSE(import_stl(path, m));
    EXPECT_FALSE(import_stl(dir.file("none.stl"), m));
    EXPECT_FALSE(import_stl(dir.path().string(), m));
}

TEST(StlImport, BinaryFileBeginningWithSolidIsStillBinary) {
    ScratchDir dir;
    const std::string path = dir.file("s.stl");
    std::string b = binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
    b.replace(0, 6, "solid ");
    write_bytes(path, b);
    Mesh m;
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 1u);
}

TEST(StlRoundTrip, ExportThenImportKeepsEveryCoordinateBit) {
    ScratchDir dir;
    Mesh m;
    testing_fixtures::add_unit_cube(m, {0.1f, -123.456f, 7e-3f});
    m.link_shared_edges();
    ASSERT_TRUE(io::export_stl(dir.file("box.stl"), m));
    Mesh back;
    ASSERT_TRUE(import_stl(dir.file("box.stl"), back));
    EXPECT_EQ(back.count_alive_faces(), 12u);
    EXPECT_EQ(back.count_alive_vertices(), 8u);
    EXPECT_EQ(back.count_alive_edges(), 18u);
    std::vector<Vec3> a, b;
    for (const Vertex& v : m.vertices()) a.push_back(v.position());
    for (const Vertex& v : back.vertices()) {
        if (v.alive) b.push_back(v.position());
    }
    auto less = [](Vec3 p, Vec3 q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    EXPECT_EQ(a, b);
}

// ---------------- pinned records ----------------
// (The fingerprint and the fields of loose triangles are in stl_fixtures.h.)

struct Case {
    const char* name;
    std::uint32_t side;
    unsigned twists;
    bool ascii;
    const char* pinned;
};

// Sides of 12 (one chunk, below the sizes at which the weld sets aside or numbers copies
// first), 60 (one chunk), 110 (those searches) and 190 (three chunks of the parallel reader).
const Case kCases[] = {
    {"small", 12, kPlain, false,
     "ok drops 0/0/0 v864:565cddcc5bc198a3 h1728:615793914cdaa59c e864:e53e2c96b0c245f1 "
     "f288:9773c01ef35e2e9b u0:cbf29ce484222325"},
    {"small twisted", 12, kNearCopies | kNegativeZero | kFaults | kRepeatedSide, false,
     "ok drops 10/4/5 v810:4849c8eb7c22722a h1620:967e912e7433ab7f e810:5d36b7c9dde6f56a "
     "f270:397680fc24e7efab u0:cbf29ce484222325"},
    {"small tiny side", 12, kNearCopies | kTinySide, false,
     "ok drops 0/0/0 v864:89bbe07d57a2cb7f h1728:4e5a0c2e55d847c1 e864:798c268538cbe2e1 "
     "f288:c2136562d91f73fb u0:cbf29ce484222325"},
    // An ASCII STL holds no NaN or infinity: the first is refused by its line.
    {"small ascii", 12, kNearCopies | kNegativeZero | kFaults, true,
     "refused drops 0/0/0 (ASCII STL: line 26: the vertex's y \"nan\" is not a number) "
     "v0:cbf29ce484222325 h0:cbf29ce484222325 e0:cbf29ce484222325 f0:cbf29ce484222325 "
     "u0:cbf29ce484222325"},
    {"copies first", 110, kPlain, false,
     "ok drops 0/0/0 v72600:137d888ceab94b14 h145200:f080b7d7dd5511ef e72600:902add58b29bc729 "
     "f24200:684822b99fd9ac97 u0:cbf29ce484222325"},
    {"copies first twisted", 110, kNearCopies | kNegativeZero | kFaults, false,
     "ok drops 793/260/377 v68310:21bfc849a5767fa9 h136620:ee9eac0a489dafcd "
     "e68310:e185f5d1090a5d51 f22770:2e17f892c441988b u0:cbf29ce484222325"},
    {"copies first repeated side", 110, kRepeatedSide | kNegativeZero, false,
     "ok drops 0/0/0 v72603:5d4d4cc9c87d3c93 h145206:9474a38f7c360a3c e72603:9f2de3b908b5476f "
     "f24201:6293cafe053e76e5 u0:cbf29ce484222325"},
    {"small ascii, far and collapsed", 12, kNearCopies | kNegativeZero | kFarAndCollapsed, true,
     "ok drops 0/4/5 v837:5fc3da993f483533 h1674:6f1395913dbdad5c e837:bade07a2d744beb9 "
     "f279:ca1e5043e1174974 u0:cbf29ce484222325"},
    {"ascii at size, far and collapsed", 110, kNearCopies | kFarAndCollapsed, true,
     "ok drops 0/266/384 v70650:0729b4ac27da9a04 h141300:4b55a40c3e2f8b1a e70650:bff20d96e37dbe19 "
     "f23550:b860aeb36d7c0f05 u0:cbf29ce484222325"},
    {"ascii at size", 110, kNearCopies | kFaults, true,
     "refused drops 0/0/0 (ASCII STL: line 26: the vertex's y \"nan\" is not a number) "
     "v0:cbf29ce484222325 h0:cbf29ce484222325 e0:cbf29ce484222325 f0:cbf29ce484222325 "
     "u0:cbf29ce484222325"},
    {"three chunks", 190, kPlain, false,
     "ok drops 0/0/0 v216600:10dc4c0d6d63f793 h433200:3f32e25c855328ab e216600:c10b85c510fae349 "
     "f72200:76cd73359f28057b u0:cbf29ce484222325"},
    {"edge values", 60, kEdgeValues, false,
     "ok drops 360/180/180 v19440:445fe24a59e1da83 h38880:c3b0675539fc8370 e19440:e0b8805d7ff2a6e7 "
     "f6480:6989ec0580845f9b u0:cbf29ce484222325"},
    {"copies first edge values", 110, kEdgeValues | kNegativeZero | kNearCopies, false,
     "ok drops 1210/605/605 v65340:fd06fd2e205d79e0 h130680:b2ffd63fe2dbf4a8 "
     "e65340:3fc084d878ea0761 f21780:4bc5647ae8b5b884 u0:cbf29ce484222325"},
    {"three chunks twisted", 190, kNearCopies | kNegativeZero | kFaults, false,
     "ok drops 2363/778/1123 v203808:d9f0560bba0f3079 h407616:1fb191b0d7f2ef80 "
     "e203808:a49dabdaff2b62fe f67936:8a895887724f9249 u0:cbf29ce484222325"},
};

TEST(StlImportRecords, EveryArrayMatchesItsPinnedFingerprintOnAnyThreadCount) {
    test::ScratchDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Triangle> soup = grid_soup(c.side, c.twists);
        const std::string path = dir.file("pinned.stl");
        test::write_bytes(path,
                          c.ascii ? ascii_stl(soup, "pinned", test::real_text) : binary_stl(soup));
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            EXPECT_EQ(import_fingerprint(path), c.pinned);
        }
    }
}

// The weld's reach shrinks to a quarter of the shortest side, which the binary reader
// measures as it reads: a side of 2e-4, in each place of a triangle, and a corner 8e-5 off
// its copies (joined at the full reach of 1e-4, not at 5e-5) must give what the weld of the
// reader's loose triangles gives, whose reach is measured on the built faces.
TEST(StlImportRecords, TheShortestSideInAnyPlaceSetsTheWeldReach) {
    test::ScratchDir dir;
    for (const int place : {0, 1, 2}) {
        SCOPED_TRACE(place);
        std::vector<Triangle> soup = grid_soup(110, kPlain);
        Triangle& t = soup[5000];
        t[(place + 1) % 3] = Vec3{t[place].x, t[place].y + 2e-4f, t[place].z};
        soup[6000][0].x += 8e-5f;
        const std::string path = dir.file("tiny.stl");
        test::write_bytes(path, binary_stl(soup));
        Mesh want;
        ASSERT_TRUE(import_stl_binary(path, want));
        finish_import(want, PendingUvList{});
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh got;
            ASSERT_TRUE(import_stl(path, got));
            EXPECT_TRUE(testing_fixtures::same_elements(got, want));
        }
    }
}

// Files the binary reader refuses (cut short, a count of more triangles than the file
// holds, a header cut short, every triangle dropped) and an ASCII file with no facet: the
// refusals, the drop counts and the emptied mesh stay as they were.
TEST(StlImportRecords, RefusedFilesKeepTheirReasons) {
    const std::string whole = binary_stl(grid_soup(12, kPlain));
    std::string miscounted = whole;
    miscounted[81] = 2;  // 544 triangles, more than the file holds
    // Two reading chunks of triangles, every one dropped (NaN or collapsed corners).
    std::vector<std::array<Vec3, 3>> dropped;
    for (std::uint32_t k = 0; k < 70000; ++k) {
        const float x = float(k % 500), y = float(k / 500);
        std::array<Vec3, 3> t = {Vec3{x, y, 0}, Vec3{x + 1, y, 0}, Vec3{x, y + 1, 0}};
        if (k % 2 != 0) {
            t[1].y = std::numeric_limits<float>::quiet_NaN();
        } else {
            t[2] = t[0];
        }
        dropped.push_back(t);
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* pinned;
    } cases[] = {
        {"cut in a record", whole.substr(0, whole.size() - 17),
         "refused drops 0/0/0 (binary STL: its header counts 288 triangles, which take 14484 "
         "bytes, but the file has 14467) v0:cbf29ce484222325 h0:cbf29ce484222325 "
         "e0:cbf29ce484222325 f0:cbf29ce484222325 u0:cbf29ce484222325"},
        {"miscounted", miscounted,
         "refused drops 0/0/0 (binary STL: its header counts 544 triangles, which take 27284 "
         "bytes, but the file has 14484) v0:cbf29ce484222325 h0:cbf29ce484222325 "
         "e0:cbf29ce484222325 f0:cbf29ce484222325 u0:cbf29ce484222325"},
        {"header cut short", whole.substr(0, 60),
         "refused drops 0/0/0 (binary STL: the file has 60 bytes, fewer than the 84 of a binary "
         "STL header) v0:cbf29ce484222325 h0:cbf29ce484222325 e0:cbf29ce484222325 "
         "f0:cbf29ce484222325 u0:cbf29ce484222325"},
        {"empty", "",
         "refused drops 0/0/0 (binary STL: the file has 0 bytes, fewer than the 84 of a binary STL "
         "header) v0:cbf29ce484222325 h0:cbf29ce484222325 e0:cbf29ce484222325 f0:cbf29ce484222325 "
         "u0:cbf29ce484222325"},
        {"every triangle dropped", binary_stl(dropped),
         "refused drops 35000/0/35000 v0:cbf29ce484222325 h0:cbf29ce484222325 "
         "e0:cbf29ce484222325 f0:cbf29ce484222325 u0:cbf29ce484222325"},
        {"ascii without facets", "solid nothing\nendsolid nothing\n",
         "refused drops 0/0/0 (ASCII STL: it has no \"facet\" block) v0:cbf29ce484222325 "
         "h0:cbf29ce484222325 e0:cbf29ce484222325 f0:cbf29ce484222325 u0:cbf29ce484222325"},
    };
    test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("refused.stl");
        test::write_bytes(path, c.bytes);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            EXPECT_EQ(import_fingerprint(path), c.pinned);
        }
    }
}

// A file that is neither a binary nor an ASCII STL is refused with the reason that fits it:
// a text STL (no zero byte, opening with "solid" or holding a facet) by its first line of
// another word, or by what its facets lack; anything else by its count against its size.
TEST(StlImport, RefusalNamesTheReasonThatFitsTheFile) {
    std::string binary_solid = binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
    binary_solid.replace(0, 6, "solid ");
    binary_solid.pop_back();
    const struct {
        const char* name;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"a stray line in a text STL",
         "solid part\nfacet normal 0 0 1\n outer loop\n"
         "  vertex 0 0 0\n  vertex 1 0 0\n  vertx 1 1 0\n endloop\n"
         "endfacet\nendsolid part\n",
         "ASCII STL: line 6 is not STL (it begins \"vertx\")"},
        {"capitals without a facet", "SOLID PART\nENDSOLID PART\n",
         "ASCII STL: it has no \"facet\" block"},
        {"the stray word shown in printable bytes",
         "facet\n\x01\xC3\xA9" + std::string(30, 'w') + " 1\nendfacet\n",
         "ASCII STL: line 2 is not STL (it begins \"???wwwwwwwwwwwwwwwwwwwww...\")"},
        {"a facet of four vertices",
         "FACET\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 1 1 0\n"
         "VERTEX 0 1 0\nENDFACET\n",
         "ASCII STL: its one facet, at line 1, has 4 vertices, not three"},
        {"facets of two vertices and none",
         "solid\nfacet\nvertex 0 0 0\nvertex 1 0 0\nendfacet\n"
         "facet\nendfacet\nfacet\nendfacet\n",
         "ASCII STL: none of its 3 facets has three vertices (the first, at line 2, has 2 "
         "vertices)"},
        {"a facet of none", "facet\nendfacet\n",
         "ASCII STL: its one facet, at line 1, has no vertices, not three"},
        {"a binary STL whose header opens with solid, cut short", binary_solid,
         "binary STL: its header counts 1 triangles, which take 134 bytes, but the file has 133"},
        {"text that is not STL", "hello\n",
         "binary STL: the file has 6 bytes, fewer than the 84 of a binary STL header"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("refused.stl");
        write_bytes(path, c.bytes);
        Mesh m;
        ImportReport report;
        EXPECT_FALSE(import_stl(path, m, &report));
        EXPECT_EQ(report.refusal, c.refusal);
        EXPECT_EQ(m.count_alive_faces(), 0u);
    }
}

// Memory running out at any allocation of an import on its thread: the import is refused
// by that name, nothing of the mesh is left and nothing is thrown past it, whichever reader
// was at work.
TEST(StlImportRecords, ExhaustedMemoryIsRefusedByNameAndLeavesNothing) {
    const std::vector<Triangle> soup = grid_soup(4, kPlain);
    const std::string binary = binary_stl(soup);
    const std::string ascii = ascii_stl(soup, "field", [](float f) { return std::to_string(f); });
    using Import = bool (*)(const std::string&, Mesh&, ImportReport*);
    const struct {
        const char* name;
        const std::string& bytes;
        Import import;
    } cases[] = {
        {"binary", binary, &import_stl},
        {"ascii", ascii, &import_stl},
        {"binary reader alone", binary, &import_stl_binary},
        {"ascii reader alone", ascii, &import_stl_ascii},
    };
    test::ScratchDir dir;
    ParallelThreadLimit one(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("field.stl");
        test::write_bytes(path, c.bytes);
        Mesh m;
        ImportReport report;
        bool ok = false;
        std::uint64_t refused = 0;
        const std::uint64_t total = testing::sweep_allocation_failures(
            [&] {
                m = Mesh{};
                report = ImportReport{};
            },
            [&] { ok = c.import(path, m, &report); },
            [&](const testing::AllocationSweepRun& run) {
                ASSERT_FALSE(run.threw) << "allocation " << run.n;
                if (!testing::allocation_failure_thrown()) {
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(report.refusal, "");
                    return;
                }
                ASSERT_FALSE(ok) << "allocation " << run.n;
                EXPECT_EQ(report.refusal, "the model does not fit in memory") << "allocation " << run.n;
                EXPECT_EQ(m.vertices().size() + m.faces().size() + m.half_edges().size(), 0u);
                ++refused;
            });
        EXPECT_GT(total, 3u);
        EXPECT_EQ(refused, total);
    }
}

}  // namespace
}  // namespace zelkor
