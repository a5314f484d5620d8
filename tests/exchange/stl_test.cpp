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
#include <tuple>

#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh_fixtures.h"
#include "exchange/import_finish.h"
#include "exchange_fixtures.h"
#include "tests/core/edit/repeated_corners.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

std::uint32_t stl_u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

float f32_at(const std::string& b, std::size_t at) { return std::bit_cast<float>(stl_u32_at(b, at)); }

void put_u32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_f32(std::string& b, float f) { put_u32(b, std::bit_cast<std::uint32_t>(f)); }

// A binary STL of the given triangles (normals zero, attributes zero).
std::string binary_stl(const std::vector<std::array<Vec3, 3>>& triangles) {
    std::string b(80, 'x');
    put_u32(b, static_cast<std::uint32_t>(triangles.size()));
    for (const auto& t : triangles) {
        for (int i = 0; i < 3; ++i) put_f32(b, 0.0f);
        for (const Vec3& p : t) {
            put_f32(b, p.x);
            put_f32(b, p.y);
            put_f32(b, p.z);
        }
        b += std::string(2, '\0');
    }
    return b;
}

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
    std::string ascii = "solid twice\n";
    for (const auto& t : triangles) {
        ascii += "facet normal 0 0 0\nouter loop\n";
        for (const Vec3& p : t) {
            ascii += "vertex " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                     std::to_string(p.z) + "\n";
        }
        ascii += "endloop\nendfacet\n";
    }
    ascii += "endsolid twice\n";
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

TEST(StlImport, SizeMustMatchTheCountExactly) {
    ScratchDir dir;
    const std::string path = dir.file("b.stl");
    std::string good = binary_stl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}});
    Mesh m;
    // One byte more: not binary, and the ASCII reader finds no facet.
    write_bytes(path, good + "x");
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

TEST(StlImport, AsciiFacetsOfThreeVerticesOnly) {
    ScratchDir dir;
    const std::string path = dir.file("a.stl");
    write_bytes(path,
                "solid test\r\n"
                "  facet normal 0 0 1\r\n    outer loop\r\n"
                "      vertex 0 0 0\r\n      vertex 1 0 0\r\n      vertex 1 1 0\r\n"
                "    endloop\r\n  endfacet\r\n"
                "\n"
                "\tfacet normal 0 0 1\n outer loop\n"
                " vertex 0 0 0\n vertex 1 1 0\n vertex 0 1 0\n vertex 0 2 0\n"
                " endloop\n endfacet\n"
                "facet\n vertex 2 0 0\n vertex 3 0 0\nendfacet\n"
                "vertexes 5 5 5\n"  // outside a facet: no triangle
                "facet normal 0 0 1\n"
                " vertex 2 2 0\n vertex 3 2 0\n vertexes 2 3 0\n"
                "endfacet\n"
                "endsolid test\n");
    Mesh m;
    ASSERT_TRUE(import_stl_ascii(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);  // the first and the last ("vertexes" is a vertex line)
    // After "vertex" comes "es 2 3 0": no readable number, so the corner is (0, 0, 0).
    ASSERT_EQ(m.vertices().size(), 6u);
    EXPECT_EQ(m.vertices()[5].position(), (Vec3{0, 0, 0}));
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.count_alive_vertices(), 5u);
}

TEST(StlImport, AsciiUnreadableNumbersAreZero) {
    ScratchDir dir;
    const std::string path = dir.file("a.stl");
    write_bytes(path,
                "facet\n vertex 1 2\n vertex 4 nan 6\n vertex 7 8 9e99\nendfacet\n");
    Mesh m;
    ASSERT_TRUE(import_stl_ascii(path, m));
    ASSERT_EQ(m.vertices().size(), 3u);
    EXPECT_EQ(m.vertices()[0].position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(m.vertices()[1].position(), (Vec3{4, 0, 0}));
    EXPECT_EQ(m.vertices()[2].position(), (Vec3{7, 8, 0}));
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

}  // namespace
}  // namespace zelkor
