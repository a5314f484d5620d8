// Building geometry: island faces with their literal element ids, refusals of bad rings
// (including ids and offsets from files), the bulk builder in its serial and parallel
// forms, attributes and edge flags, layer-bit growth bounds, counts and adjacency.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ring_rules.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;
using testing_fixtures::join_sides;

Mesh mesh_with_vertices(std::uint32_t n) {
    Mesh m;
    for (std::uint32_t i = 0; i < n; ++i) {
        m.add_vertex({float(i % 7), float(i % 5) * 0.5f, float(i % 3)});
    }
    return m;
}

TEST(BuildTest, TriangleHasLiteralIslandIds) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const auto f = m.add_triangle(v[0], v[1], v[2]);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(*f, 0u);
    const auto& he = m.half_edges();
    ASSERT_EQ(he.size(), 6u);
    const std::uint32_t expect[6][6] = {
        // vertex, twin, next, prev, face, edge
        {0, 3, 1, 2, 0, 0},     {1, 4, 2, 0, 0, 1},     {2, 5, 0, 1, 0, 2},
        {1, 0, 5, 4, kNoId, 0}, {2, 1, 3, 5, kNoId, 1}, {0, 2, 4, 3, kNoId, 2},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(he[i].vertex, expect[i][0]) << i;
        EXPECT_EQ(he[i].twin, expect[i][1]) << i;
        EXPECT_EQ(he[i].next, expect[i][2]) << i;
        EXPECT_EQ(he[i].prev, expect[i][3]) << i;
        EXPECT_EQ(he[i].face, expect[i][4]) << i;
        EXPECT_EQ(he[i].edge, expect[i][5]) << i;
        EXPECT_EQ(he[i].alive, 1);
    }
    for (std::uint32_t e = 0; e < 3; ++e) {
        EXPECT_EQ(m.edges()[e].half_edge, e);
        EXPECT_EQ(m.edges()[e].visible, 1);
        EXPECT_EQ(m.edges()[e].soft, 0);
    }
    const Face& face = m.faces()[0];
    EXPECT_EQ(face.first_half_edge, 0u);
    EXPECT_EQ(face.normal, Vec3(0, 0, 1));
    EXPECT_EQ(face.material, 0);
    EXPECT_EQ(face.layer, 0);
    EXPECT_EQ(face.extras.back_material, -1);
    EXPECT_TRUE(m.corner_uvs().empty());
}

TEST(BuildTest, SingleFaceRefusalTable) {
    Mesh m = mesh_with_vertices(4);
    struct Case {
        std::vector<std::uint32_t> ring;
        bool ok;
    };
    const Case ngons[] = {
        {{1, 2, 1, 3}, true},   // a vertex visited twice, not adjacent
        {{1, 1, 2}, false},     // equal neighbours
        {{1, 2, 1}, false},     // equal through the wrap
        {{1, 2}, false},        // too few
        {{0, 1, 2, 4}, false},  // id beyond the vertex array
        {{0, 1, 0, 1}, false},  // only two distinct corners
    };
    for (const Case& c : ngons) {
        const std::uint64_t faces = m.faces().size();
        EXPECT_EQ(m.add_ngon(c.ring).has_value(), c.ok);
        EXPECT_EQ(m.faces().size(), faces + (c.ok ? 1 : 0));
    }
    const std::uint64_t he = m.half_edges().size();
    EXPECT_FALSE(m.add_triangle(0, 1, 1).has_value());
    EXPECT_FALSE(m.add_triangle(0, 1, 9).has_value());
    EXPECT_FALSE(m.add_quad(0, 1, 2, 99).has_value());
    EXPECT_FALSE(m.add_quad(1, 1, 2, 2).has_value());
    EXPECT_EQ(m.half_edges().size(), he);
    // A quad with one repeated id still builds, with a zero-length side.
    const auto q = m.add_quad(1, 1, 2, 3);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(m.face_side_count(*q), 4u);
}

TEST(BuildTest, SharedVerticesGiveSeparateEdgesUntilLinked) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t f1 = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t f2 = *m.add_triangle(v[0], v[2], v[3]);
    EXPECT_EQ(m.count_alive_edges(), 6u);
    EXPECT_TRUE(m.adjacent_faces(f1).empty());
    EXPECT_TRUE(m.adjacent_faces(f2).empty());
    // Side 2->0 of f1 is edge 2; side 0->2 of f2 is edge 3.
    join_sides(m, 2, 3);
    EXPECT_EQ(m.adjacent_faces(f1), std::vector<std::uint32_t>{f2});
    EXPECT_EQ(m.adjacent_faces(f2), std::vector<std::uint32_t>{f1});
    m.faces().write(f2).alive = 0;
    EXPECT_TRUE(m.adjacent_faces(f1).empty());
    EXPECT_TRUE(m.adjacent_faces(99).empty());
}

TEST(BuildTest, BulkFromAbsoluteOffsets) {
    Mesh m = mesh_with_vertices(20);
    add_unit_square(m);  // so the bulk ids do not start at 0
    std::vector<std::uint32_t> ids(17, 0);
    for (std::uint32_t i = 10; i < 17; ++i) ids[i] = i;
    std::vector<std::uint32_t> out{77};
    const std::uint64_t h0 = m.half_edges().size();
    ASSERT_TRUE(m.add_faces_from_rings(ids, {10, 13, 17}, out));
    ASSERT_EQ(out, (std::vector<std::uint32_t>{77, 1, 2}));
    EXPECT_EQ(m.faces()[1].first_half_edge, h0);
    EXPECT_EQ(m.faces()[2].first_half_edge, h0 + 6);
    EXPECT_EQ(m.face_vertices(1), (std::vector<std::uint32_t>{10, 11, 12}));
    EXPECT_EQ(m.face_vertices(2), (std::vector<std::uint32_t>{13, 14, 15, 16}));
    EXPECT_EQ(m.half_edges()[h0 + 3].vertex, 11u);  // outer half-edge of side 0
    EXPECT_EQ(m.half_edges()[h0 + 3].face, kNoId);
    EXPECT_EQ(m.edges()[4].half_edge, h0);
}

TEST(BuildTest, BulkWithFewerThanTwoOffsetsDoesNothing) {
    Mesh m = mesh_with_vertices(3);
    std::vector<std::uint32_t> out{5};
    const std::uint64_t rev = m.revision();
    EXPECT_TRUE(m.add_faces_from_rings({0, 1, 2}, {0}, out));
    EXPECT_TRUE(m.add_faces_from_rings({0, 1, 2}, {}, out));
    EXPECT_EQ(out, std::vector<std::uint32_t>{5});
    EXPECT_EQ(m.revision(), rev);
}

TEST(BuildTest, BulkRefusesBadInputAndChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> offsets;
        std::int32_t layer;
    };
    const Case cases[] = {
        {"vertex id beyond the array", {0, 1, 50}, {0, 3}, 0},
        {"decreasing offsets", {0, 1, 2, 3, 0, 1}, {0, 4, 3, 6}, 0},
        {"offset beyond the list", {0, 1, 2}, {0, 4}, 0},
        {"ring of two", {0, 1}, {0, 2}, 0},
        {"two distinct corners", {0, 1, 0, 1}, {0, 4}, 0},
    };
    for (const Case& c : cases) {
        Mesh m = mesh_with_vertices(10);
        std::vector<std::uint32_t> out;
        std::vector<FaceAttributes> attrs(c.offsets.size() - 1);
        for (auto& a : attrs) a.layer = c.layer;
        const std::uint64_t rev = m.revision();
        EXPECT_FALSE(m.add_faces_from_rings(c.ids, c.offsets, out, &attrs)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_EQ(m.half_edges().size(), 0u) << c.what;
        EXPECT_EQ(m.faces().size(), 0u) << c.what;
        EXPECT_EQ(m.revision(), rev) << c.what;
    }
    // Too few attribute records or edge flags for the rings.
    Mesh m = mesh_with_vertices(10);
    std::vector<std::uint32_t> out;
    const std::vector<FaceAttributes> one(1);
    EXPECT_FALSE(m.add_faces_from_rings({0, 1, 2, 3, 4, 5}, {0, 3, 6}, out, &one));
    const std::vector<EdgeFlagTriple> flags(5);
    EXPECT_FALSE(m.add_faces_from_rings({0, 1, 2, 3, 4, 5}, {0, 3, 6}, out, nullptr, &flags));
    EXPECT_EQ(m.faces().size(), 0u);
}

// Ids from a file are stored as given, a layer below -1 included; only -1
// keeps the default layer.
TEST(BuildTest, BulkStoresALayerBelowMinusOneAsGiven) {
    Mesh m = mesh_with_vertices(6);
    std::vector<FaceAttributes> attrs(2);
    attrs[0].layer = -2;
    attrs[0].material = -7;
    attrs[1].layer = -1;
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(m.add_faces_from_rings({0, 1, 2, 3, 4, 5}, {0, 3, 6}, out, &attrs));
    EXPECT_EQ(m.faces()[0].layer, -2);
    EXPECT_EQ(m.faces()[0].material, -7);
    EXPECT_EQ(m.faces()[1].layer, 0);
    EXPECT_TRUE(m.is_face_visible(0)) << "an unknown layer shows";
    EXPECT_EQ(m.layer_bits().size(), 1u);
}

TEST(BuildTest, BulkAttributesEdgeFlagsAndLayerBits) {
    Mesh m = mesh_with_vertices(8);
    std::vector<FaceAttributes> attrs(3);
    attrs[0] = {4, -1, 0, FaceExtras{7, 0, 1}};
    attrs[1] = {5, 6, 1, FaceExtras{}};
    attrs[2] = {6, 2000000000, 1, FaceExtras{}};  // a stray id from a file
    std::vector<EdgeFlagTriple> flags(9);
    flags[1] = {1, 0, 1};
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(
        m.add_faces_from_rings({0, 1, 2, 3, 4, 5, 5, 6, 7}, {0, 3, 6, 9}, out, &attrs, &flags));
    EXPECT_EQ(m.faces()[0].layer, 0);  // -1 keeps the default
    EXPECT_EQ(m.faces()[0].material, 4);
    EXPECT_EQ(m.faces()[0].visible, 0);
    EXPECT_EQ(m.faces()[0].extras, (FaceExtras{7, 0, 1}));
    EXPECT_EQ(m.faces()[1].layer, 6);
    EXPECT_EQ(m.faces()[2].layer, 2000000000);
    EXPECT_EQ(m.edges()[1].soft, 1);
    EXPECT_EQ(m.edges()[1].visible, 0);
    EXPECT_EQ(m.edges()[1].seam, 1);
    EXPECT_EQ(m.edges()[1].alive, 1);
    EXPECT_EQ(m.edges()[0].visible, 1);
    // Bits grow to the largest plausible layer only; the stray one still counts visible.
    EXPECT_EQ(m.layer_bits().size(), 7u);
    EXPECT_TRUE(m.is_face_visible(2));
}

TEST(BuildTest, BulkLayerMinusOneDoesNotGrowBits) {
    Mesh m = mesh_with_vertices(3);
    std::vector<FaceAttributes> attrs(1);
    attrs[0].layer = -1;
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(m.add_faces_from_rings({0, 1, 2}, {0, 3}, out, &attrs));
    EXPECT_EQ(m.layer_bits().size(), 1u);
}

// Builds the same rings as single faces and in bulk; the records must match byte for byte.
std::vector<std::uint32_t> grid_rings(std::uint32_t cols, std::uint32_t rows,
                                      std::vector<std::uint32_t>& offsets) {
    std::vector<std::uint32_t> ids;
    offsets.assign(1, 0);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = r * (cols + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + cols + 2, a + cols + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    return ids;
}

Mesh grid_vertices(std::uint32_t cols, std::uint32_t rows) {
    Mesh m;
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) m.add_vertex({float(c), float(r), 0.1f * c});
    }
    return m;
}

template <class T>
void expect_same_records(const StampedArray<T>& a, const StampedArray<T>& b) {
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0);
}

TEST(BuildTest, BulkSerialParallelAndSingleFacesAgree) {
    const std::uint32_t cols = 100, rows = 90;  // 9000 faces: the parallel path
    std::vector<std::uint32_t> offsets;
    const std::vector<std::uint32_t> ids = grid_rings(cols, rows, offsets);

    Mesh single = grid_vertices(cols, rows);
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
        single.add_quad(ids[offsets[i]], ids[offsets[i] + 1], ids[offsets[i] + 2],
                        ids[offsets[i] + 3]);
    }
    Mesh parallel = grid_vertices(cols, rows);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(parallel.add_faces_from_rings(ids, offsets, out));
    ASSERT_EQ(out.size(), std::size_t(cols) * rows);
    EXPECT_EQ(out.back(), cols * rows - 1);

    // On a registered background worker the chunks run serially with safe points.
    Mesh serial = grid_vertices(cols, rows);
    std::thread worker([&] {
        background::enter_worker(false, nullptr, nullptr);
        std::vector<std::uint32_t> o;
        serial.add_faces_from_rings(ids, offsets, o);
        background::leave_worker();
    });
    worker.join();
    // And on one thread.
    Mesh one_thread = grid_vertices(cols, rows);
    {
        ParallelThreadLimit limit(1);
        std::vector<std::uint32_t> o;
        one_thread.add_faces_from_rings(ids, offsets, o);
    }
    for (const Mesh* m : {&parallel, &serial, &one_thread}) {
        expect_same_records(m->half_edges(), single.half_edges());
        expect_same_records(m->edges(), single.edges());
        expect_same_records(m->faces(), single.faces());
    }
}

// A bulk build that outgrows arrays already holding tens of megabytes moves their records
// into the larger storage in parallel pieces: two calls give what one call over all the
// rings gives, on any thread count.
TEST(BuildTest, BulkGrowthOfLargeArraysKeepsEveryRecord) {
    const std::uint32_t cols = 400, rows = 400;  // 160,000 quads: 35 MB of half-edges
    std::vector<std::uint32_t> offsets;
    const std::vector<std::uint32_t> ids = grid_rings(cols, rows, offsets);
    Mesh whole = grid_vertices(cols, rows);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(whole.add_faces_from_rings(ids, offsets, out));
    const std::size_t half = offsets.size() / 2;
    const std::vector<std::uint32_t> first_offsets(offsets.begin(), offsets.begin() + half + 1);
    const std::vector<std::uint32_t> rest_offsets(offsets.begin() + half, offsets.end());
    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ParallelThreadLimit limit(threads);
        Mesh grown = grid_vertices(cols, rows);
        std::vector<std::uint32_t> o;
        ASSERT_TRUE(grown.add_faces_from_rings(ids, first_offsets, o));
        // Full arrays: the second call cannot append in place.
        ASSERT_EQ(grown.half_edges().raw_records().capacity(), grown.half_edges().size());
        ASSERT_TRUE(grown.add_faces_from_rings(ids, rest_offsets, o));
        expect_same_records(grown.half_edges(), whole.half_edges());
        expect_same_records(grown.edges(), whole.edges());
        expect_same_records(grown.faces(), whole.faces());
        EXPECT_EQ(o, out);
    }
}

// Rings handed over in parts build what one bulk call over their concatenation builds:
// the same records, ids and layer bits, with or without attributes, any part empty.
TEST(BuildTest, RingPartsBuildWhatOneBulkCallBuilds) {
    const Mesh start = mesh_with_vertices(300);
    for (bool with_attributes : {false, true}) {
        std::vector<RingPart> parts(7);
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> offsets{0};
        std::vector<FaceAttributes> attributes;
        for (std::uint32_t i = 0; i < 20000; ++i) {
            RingPart& part = parts[i % 5 == 0 ? 6 : (i / 3000) % 6];  // part 3 gets none
            if (&part == &parts[3]) continue;
            const std::uint32_t n = 3 + i % 4;
            for (std::uint32_t k = 0; k < n; ++k) part.ids.push_back((i * 7 + k * 13) % 300);
            part.sizes.push_back(n);
            if (with_attributes) {
                part.attributes.push_back(FaceAttributes{
                    static_cast<std::int32_t>(i % 9), static_cast<std::int32_t>(i % 11) - 1,
                    static_cast<std::uint8_t>(i % 2), FaceExtras{3, 0, 1}});
            }
        }
        for (const RingPart& part : parts) {
            ids.insert(ids.end(), part.ids.begin(), part.ids.end());
            for (std::uint32_t n : part.sizes) offsets.push_back(offsets.back() + n);
            attributes.insert(attributes.end(), part.attributes.begin(), part.attributes.end());
        }
        Mesh whole(start);
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(
            whole.add_faces_from_rings(ids, offsets, out, with_attributes ? &attributes : nullptr));
        for (std::size_t threads : {std::size_t{8}, std::size_t{1}}) {
            ParallelThreadLimit limit(threads);
            Mesh in_parts(start);
            std::uint32_t first = kNoId;
            ASSERT_TRUE(add_faces_from_ring_parts(in_parts, parts, first));
            EXPECT_EQ(first, 0u);
            EXPECT_TRUE(testing_fixtures::same_elements(whole, in_parts)) << threads;
            EXPECT_EQ(in_parts.layer_bits().size(), whole.layer_bits().size());
        }
    }
}

// A build of tens of megabytes of triangle records (past what the caches hold) gives the
// records the one-list bulk build writes ring by ring, faces on odd and even places alike,
// with attributes or without, linked as the plain link leaves them, on one thread and on
// several.
TEST(BuildTest, RingPartsFarBeyondTheCachesBuildWhatOneBulkCallBuilds) {
    const std::uint32_t cols = 400, rows = 380;  // 304,000 triangles: 69 MB of records
    // The grid's quads as two triangles each, in nine parts; with QUADS, the parts of odd
    // number keep every third quad whole between the triangles, so that the fill meets pieces
    // of triangles alone beside pieces that mix both.
    struct Rings {
        std::vector<RingPart> parts = std::vector<RingPart>(9);
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> offsets{0};
        std::vector<FaceAttributes> attributes;
    };
    const auto make_rings = [&](bool quads) {
        Rings rings;
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < cols; ++c) {
                const std::uint32_t a = r * (cols + 1) + c;
                const std::uint32_t quad = r * cols + c;
                const std::size_t p = quad * rings.parts.size() / (cols * rows);
                RingPart& part = rings.parts[p];
                std::vector<std::vector<std::uint32_t>> faces;
                if (quads && p % 2 == 1 && quad % 3 == 0) {
                    faces.push_back({a, a + 1, a + cols + 2, a + cols + 1});
                } else {
                    faces.push_back({a, a + 1, a + cols + 2});
                    faces.push_back({a, a + cols + 2, a + cols + 1});
                }
                for (const std::vector<std::uint32_t>& t : faces) {
                    part.ids.insert(part.ids.end(), t.begin(), t.end());
                    part.sizes.push_back(static_cast<std::uint32_t>(t.size()));
                    rings.ids.insert(rings.ids.end(), t.begin(), t.end());
                    rings.offsets.push_back(static_cast<std::uint32_t>(rings.ids.size()));
                    rings.attributes.push_back(
                        FaceAttributes{static_cast<std::int32_t>(quad % 7),
                                       static_cast<std::int32_t>(quad % 5) - 1,
                                       static_cast<std::uint8_t>(quad % 2), FaceExtras{2, 1, 0}});
                    part.attributes.push_back(rings.attributes.back());
                }
            }
        }
        return rings;
    };
    const Rings triangles = make_rings(false);
    const Rings mixed = make_rings(true);
    struct Case {
        const char* what;
        bool with_attributes;
        bool linked;
        const Rings& rings;
    };
    for (const Case& c :
         {Case{"plain", false, false, triangles}, Case{"attributes", true, false, triangles},
          Case{"linked", false, true, triangles},
          Case{"quads between triangles", true, false, mixed},
          Case{"quads between triangles, linked", false, true, mixed}}) {
        SCOPED_TRACE(c.what);
        std::vector<RingPart> given = c.rings.parts;
        if (!c.with_attributes) {
            for (RingPart& part : given) part.attributes.clear();
        }
        Mesh whole = grid_vertices(cols, rows);
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(whole.add_faces_from_rings(c.rings.ids, c.rings.offsets, out,
                                               c.with_attributes ? &c.rings.attributes : nullptr));
        if (c.linked) whole.link_shared_edges();
        for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh in_parts = grid_vertices(cols, rows);
            std::uint32_t first = kNoId;
            if (c.linked) {
                ASSERT_EQ(add_linked_faces_from_ring_parts(in_parts, given, first),
                          LinkedBuild::linked);
            } else {
                ASSERT_TRUE(add_faces_from_ring_parts(in_parts, given, first));
            }
            EXPECT_EQ(first, 0u);
            expect_same_records(in_parts.half_edges(), whole.half_edges());
            expect_same_records(in_parts.edges(), whole.edges());
            expect_same_records(in_parts.faces(), whole.faces());
        }
    }
}

// The bulk builders turn the Newell sums of two rings into normals at once, and work out the
// sums of a run of triangles side by side: every normal (runs of triangles alone and mixed
// with larger rings, odd counts of rings, degenerate rings, signed zeros, tiny, huge and
// not-a-number coordinates) has the bits that one ring at a time gives.
TEST(BuildTest, RingPartsGiveTheNormalsOfRingsTakenOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec3> points = {
        {0, 0, 0},     {1, 0, 0},         {0, 1, 0},      {2, 0, 0},            // 3: on 0-1
        {-0.0f, 0, 1}, {0, -0.0f, -0.0f}, {1e-30f, 0, 0}, {0, 1e-30f, 0},       // 4-7
        {3e38f, 0, 0}, {0, 3e38f, 0},     {0, 0, 3e38f},  {1e-42f, 1e-42f, 0},  // 8-11
        {nan, 0, 0},   {0.5f, 0.25f, 7},  {-3, 2, 1},     {4, -1, 0.125f}};     // 12-15
    using Rings = std::vector<std::vector<std::uint32_t>>;
    const Rings mixed = {
        {0, 1, 2},         {0, 1, 3}, {0, 3, 1, 2}, {4, 5, 1},    {6, 7, 0},
        {8, 9, 10},        {8, 9, 0}, {11, 0, 1},   {12, 1, 2},   {13, 14, 15},
        {0, 2, 14, 15, 1}, {5, 0, 1}, {0, 4, 5},    {13, 15, 14}, {1, 2, 12, 0}};
    const Rings triangles = {
        {0, 1, 2},  {0, 1, 3}, {4, 5, 1}, {6, 7, 0},    {8, 9, 10},  {8, 9, 0},  {11, 0, 1},
        {12, 1, 2}, {5, 0, 1}, {0, 4, 5}, {13, 15, 14}, {9, 10, 14}, {2, 12, 0}, {13, 14, 15}};
    for (const auto& [rings, count] : [&] {
             std::vector<std::pair<const Rings&, std::size_t>> runs;
             for (const Rings* set : {&mixed, &triangles}) {
                 for (const std::size_t c : {1, 2, 63, 64, 65, 131}) runs.emplace_back(*set, c);
             }
             return runs;
         }()) {
        SCOPED_TRACE(testing::Message() << (&rings == &mixed ? "mixed, " : "triangles, ") << count);
        Mesh start;
        for (const Vec3& p : points) start.add_vertex(p);
        std::vector<RingPart> parts(2);
        std::vector<std::uint32_t> ids, offsets{0};
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::uint32_t>& ring = rings[(i * 7) % rings.size()];
            RingPart& part = parts[i * 2 / count];
            part.ids.insert(part.ids.end(), ring.begin(), ring.end());
            part.sizes.push_back(static_cast<std::uint32_t>(ring.size()));
        }
        for (const RingPart& part : parts) {
            ids.insert(ids.end(), part.ids.begin(), part.ids.end());
            for (std::uint32_t n : part.sizes) offsets.push_back(offsets.back() + n);
        }
        Mesh one_by_one(start);
        std::vector<std::uint32_t> made;
        ASSERT_TRUE(one_by_one.add_faces_from_rings(ids, offsets, made));
        for (std::uint32_t f = 0; f < one_by_one.faces().size(); ++f) {
            const std::vector<std::uint32_t> ring = one_by_one.face_vertices(f);
            const Vec3 n = one_by_one.ring_normal(ring);
            const Vec3 stored = one_by_one.faces()[f].normal;
            EXPECT_EQ(std::memcmp(&n, &stored, sizeof(Vec3)), 0) << f;
        }
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            ParallelThreadLimit limit(threads);
            Mesh bulk(start);
            std::uint32_t first = kNoId;
            ASSERT_TRUE(add_faces_from_ring_parts(bulk, parts, first));
            EXPECT_TRUE(testing_fixtures::same_elements(bulk, one_by_one)) << threads;
        }
    }
}

// A grid of SIDE x SIDE cells over shared corners, spread over PARTS parts: cell i becomes
// a quad, two triangles or a pentagon (a corner added at the middle of its bottom side) by
// i % 3, every ring running counter-clockwise, so each inner side is met once each way.
std::vector<RingPart> shared_grid_parts(std::uint32_t side, std::size_t part_count) {
    std::vector<RingPart> parts(part_count);
    const std::uint32_t row = side + 1;
    const std::uint32_t middles = row * row;  // cell i's middle corner: middles + i
    for (std::uint32_t i = 0; i < side * side; ++i) {
        RingPart& part = parts[std::size_t(i) * part_count / (side * side)];
        const std::uint32_t a = (i / side) * row + i % side;
        const auto add = [&](std::vector<std::uint32_t> ring) {
            part.ids.insert(part.ids.end(), ring.begin(), ring.end());
            part.sizes.push_back(static_cast<std::uint32_t>(ring.size()));
        };
        // A cell's bottom side is split by its middle corner only if the cell below it
        // splits its top side the same way: pentagons are kept to the first row.
        if (i % 3 == 2 && i < side) {
            add({a, middles + i, a + 1, a + row + 1, a + row});
        } else if (i % 3 == 1) {
            add({a, a + 1, a + row + 1});
            add({a, a + row + 1, a + row});
        } else {
            add({a, a + 1, a + row + 1, a + row});
        }
    }
    return parts;
}

// Building linked gives the records of building and then linking the shared edges; rings
// that cannot be linked that way change nothing and say so.
TEST(BuildTest, LinkedRingPartsBuildWhatBuildingThenLinkingBuilds) {
    constexpr std::uint32_t kSide = 120;  // about 19,000 faces: many chunks of corners
    const std::uint32_t vertex_count = (kSide + 1) * (kSide + 1) + kSide * kSide;
    struct Case {
        const char* what;
        std::function<void(std::vector<RingPart>&)> change;
        LinkedBuild expected;
    };
    const std::vector<Case> cases = {
        {"shared grid", [](std::vector<RingPart>&) {}, LinkedBuild::linked},
        {"a ring naming one vertex twice in a row, a slit ring and a lone ring",
         [](std::vector<RingPart>& parts) {
             // Middle corners the grid leaves unused.
             const std::uint32_t u = (kSide + 1) * (kSide + 1) + kSide + 10;
             RingPart& last = parts.back();
             const auto add = [&](std::vector<std::uint32_t> ring) {
                 last.ids.insert(last.ids.end(), ring.begin(), ring.end());
                 last.sizes.push_back(static_cast<std::uint32_t>(ring.size()));
             };
             add({u, u + 1, u + 1, u + 2});      // from u + 1 to u + 1: no side
             add({u + 3, u + 4, u + 5, u + 4});  // both ways along u+4, u+5 on one ring: apart
             add({u + 6, u + 7, u + 8});         // alone
             add({u, u + 2, u + 9});             // meets the first along u, u + 2
         },
         LinkedBuild::linked},
        {"a side met twice the same way",
         [](std::vector<RingPart>& parts) {
             parts.front().ids.insert(parts.front().ids.end(), {0, 1, kSide + 5});
             parts.front().sizes.push_back(3);
         },
         LinkedBuild::not_linked},
        {"a side met a third time, the way of the second",
         [](std::vector<RingPart>& parts) {
             // The grid's first ring runs 0 to 1; two more rings run back from 1 to 0.
             const std::uint32_t u = (kSide + 1) * (kSide + 1) + kSide + 20;
             parts.back().ids.insert(parts.back().ids.end(), {1, 0, u, 1, 0, u + 1});
             parts.back().sizes.insert(parts.back().sizes.end(), {3, 3});
         },
         LinkedBuild::not_linked},
        {"an empty part and a part of one lone triangle",
         [](std::vector<RingPart>& parts) {
             parts.insert(parts.begin() + 1, RingPart{});
             parts.push_back(RingPart{{10, 12, 14}, {3}, {}});
         },
         LinkedBuild::linked},
        {"a ring that cannot be built",
         [](std::vector<RingPart>& parts) {
             parts.back().ids.insert(parts.back().ids.end(), {0, 1, 0});
             parts.back().sizes.push_back(3);
         },
         LinkedBuild::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RingPart> parts = shared_grid_parts(kSide, 5);
        c.change(parts);
        const Mesh start = mesh_with_vertices(vertex_count);
        Mesh plain(start);
        std::uint32_t plain_first = kNoId;
        const bool built = add_faces_from_ring_parts(plain, parts, plain_first);
        EXPECT_EQ(built, c.expected != LinkedBuild::refused);
        if (built) plain.link_shared_edges();
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh linked(start);
            std::uint32_t first = kNoId;
            const LinkedBuild outcome = add_linked_faces_from_ring_parts(linked, parts, first);
            EXPECT_EQ(outcome, c.expected);
            if (outcome != LinkedBuild::linked) {
                // Nothing changed.
                EXPECT_TRUE(testing_fixtures::same_elements(linked, start));
                continue;
            }
            EXPECT_EQ(first, plain_first);
            EXPECT_TRUE(testing_fixtures::same_elements(linked, plain));
            EXPECT_EQ(linked.count_naked_edges(), plain.count_naked_edges());
        }
    }
    // A mesh that already holds faces is left to the plain way.
    Mesh holding = mesh_with_vertices(vertex_count);
    holding.add_triangle(0, 1, 2);
    std::uint32_t first = kNoId;
    EXPECT_EQ(add_linked_faces_from_ring_parts(holding, shared_grid_parts(kSide, 2), first),
              LinkedBuild::not_linked);
    EXPECT_EQ(holding.faces().size(), 1u);
}

// Fills an array's storage past its end with 0xA5 bytes and gives the records back
// (stamps untouched): the next growth lands on the stale bytes.
template <class T>
void soil_spare(StampedArray<T>& arr, std::uint64_t n) {
    auto& recs = arr.raw_records();
    const std::uint64_t old = recs.size();
    T junk;
    std::memset(static_cast<void*>(&junk), 0xA5, sizeof(T));
    recs.resize(old + n, junk);
    recs.resize(old);
}

void soil_all(Mesh& m, std::uint64_t n) {
    soil_spare(m.vertices(), n);
    soil_spare(m.half_edges(), 8 * n);
    soil_spare(m.edges(), 4 * n);
    soil_spare(m.faces(), n);
}

// The bulk builders grow their arrays without constructing the new records and write each
// one whole: over storage holding stale bytes they give exactly the records that faces and
// vertices added one by one give (serial and parallel fills, with and without attributes).
TEST(BuildTest, BulkBuildsOverStaleStorageWriteWholeRecords) {
    const std::uint32_t cols = 100, rows = 90;  // 9000 faces: the parallel path
    std::vector<std::uint32_t> offsets;
    const std::vector<std::uint32_t> ids = grid_rings(cols, rows, offsets);
    const std::uint64_t faces = std::uint64_t(cols) * rows;
    std::vector<FaceAttributes> attributes(faces);
    for (std::uint64_t i = 0; i < faces; ++i) {
        attributes[i].material = static_cast<std::int32_t>(i % 4);
        attributes[i].layer = i % 3 == 0 ? kInvalidLayer : 2;
        attributes[i].visible = static_cast<std::uint8_t>(i % 5 != 0);
    }
    std::vector<Vec3> points;
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) points.push_back({float(c), float(r), 0.1f * c});
    }

    for (bool with_attributes : {false, true}) {
        Mesh single = grid_vertices(cols, rows);
        for (std::uint64_t i = 0; i < faces; ++i) {
            const std::uint32_t* r = ids.data() + offsets[i];
            const std::uint32_t f = *single.add_quad(r[0], r[1], r[2], r[3]);
            if (!with_attributes) continue;
            single.set_face_material(f, attributes[i].material);
            single.set_face_layer(f, attributes[i].layer);
            if (!attributes[i].visible) single.hide_face(f);
        }
        for (std::size_t threads : {std::size_t{8}, std::size_t{1}}) {
            ParallelThreadLimit limit(threads);
            Mesh bulk;
            soil_all(bulk, points.size() + faces);
            EXPECT_EQ(add_vertices(bulk, points.data(), points.size()), 0u);
            std::vector<std::uint32_t> out;
            ASSERT_TRUE(bulk.add_faces_from_rings(ids, offsets, out,
                                                  with_attributes ? &attributes : nullptr));
            EXPECT_TRUE(testing_fixtures::same_elements(bulk, single)) << threads;

            Mesh parts;
            soil_all(parts, points.size() + faces);
            add_vertices(parts, points.data(), points.size());
            std::vector<RingPart> split(3);
            for (std::uint64_t i = 0; i < faces; ++i) {
                RingPart& part = split[i * 3 / faces];
                part.ids.insert(part.ids.end(), ids.begin() + offsets[i],
                                ids.begin() + offsets[i + 1]);
                part.sizes.push_back(4);
                if (with_attributes) part.attributes.push_back(attributes[i]);
            }
            std::uint32_t first = kNoId;
            ASSERT_TRUE(add_faces_from_ring_parts(parts, split, first));
            EXPECT_TRUE(testing_fixtures::same_elements(parts, single)) << threads;

            // The linked build writes the paired records (twins, dead face-less twins, dead
            // edge records) whole as well: it leaves what linking the single faces leaves.
            Mesh linked;
            soil_all(linked, points.size() + faces);
            add_vertices(linked, points.data(), points.size());
            ASSERT_EQ(add_linked_faces_from_ring_parts(linked, split, first), LinkedBuild::linked);
            Mesh single_linked(single);
            single_linked.link_shared_edges();
            EXPECT_TRUE(testing_fixtures::same_elements(linked, single_linked)) << threads;
        }
    }
}

// UV of one corner of the grid used below: distinct per half-edge.
Uv grid_corner_uv(std::uint32_t face, std::uint32_t k) {
    return {0.5f * float(face) + float(k), float(face % 7) - 0.25f * float(k)};
}

// The corner-UV array grows unconstructed over stale storage, keeps the records it had, and,
// once its caller writes every grown record, holds what set_face_uvs face by face stores;
// the large grid commits its pages in parallel.
TEST(BuildTest, FreshCornerUvGrowthWrittenWholeEqualsFaceByFaceUvs) {
    const struct {
        std::uint32_t cols, rows;
    } grids[] = {{3, 2}, {420, 420}};  // 176,400 faces: 1.4M corner records, 17 MB
    for (const auto& g : grids) {
        std::vector<std::uint32_t> offsets;
        const std::vector<std::uint32_t> ids = grid_rings(g.cols, g.rows, offsets);
        const std::uint64_t faces = std::uint64_t(g.cols) * g.rows;
        Mesh expected = grid_vertices(g.cols, g.rows);
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(expected.add_faces_from_rings(ids, offsets, out));
        Mesh fresh = expected;
        // Both start with the first face's second corner set: an existing record to keep.
        const std::uint32_t kept = expected.face_half_edges(0)[1];
        ASSERT_TRUE(expected.set_corner_uv(kept, 9.0f, 8.0f));
        ASSERT_TRUE(fresh.set_corner_uv(kept, 9.0f, 8.0f));
        for (std::uint32_t f = 1; f < faces; ++f) {
            std::vector<Uv> uvs;
            for (std::uint32_t k = 0; k < 4; ++k) uvs.push_back(grid_corner_uv(f, k));
            ASSERT_TRUE(expected.set_face_uvs(f, uvs));
        }

        soil_spare(fresh.corner_uvs(), fresh.half_edges().size());
        const std::uint64_t old = fresh.corner_uvs().size();
        EXPECT_EQ(grow_corner_uvs_fresh(fresh, 0), old);
        EXPECT_EQ(fresh.corner_uvs().size(), old);
        const std::uint64_t add = fresh.half_edges().size() - old;
        EXPECT_EQ(grow_corner_uvs_fresh(fresh, add), old);
        ASSERT_EQ(fresh.corner_uvs().size(), fresh.half_edges().size());
        EXPECT_EQ(fresh.corner_uvs()[kept].u, 9.0f);
        CornerUv* records = fresh.corner_uvs().raw_data();
        for (std::uint64_t h = old; h < fresh.half_edges().size(); ++h) records[h] = CornerUv{};
        for (std::uint32_t f = 1; f < faces; ++f) {
            const std::vector<std::uint32_t> ring = fresh.face_half_edges(f);
            for (std::uint32_t k = 0; k < 4; ++k) {
                const Uv uv = grid_corner_uv(f, k);
                CornerUv rec;
                rec.u = uv.u;
                rec.v = uv.v;
                rec.valid = 1;
                records[ring[k]] = rec;
            }
        }
        fresh.set_valid_uv_count(fresh.valid_uv_count() + 4 * (faces - 1));
        // The expected array ends at the last face's last corner; the fresh one at the last
        // half-edge: cut to the same length before comparing bytes.
        ASSERT_GE(fresh.corner_uvs().size(), expected.corner_uvs().size());
        fresh.corner_uvs().resize(expected.corner_uvs().size());
        EXPECT_TRUE(testing_fixtures::same_elements(fresh, expected)) << g.cols;
        EXPECT_EQ(fresh.valid_uv_count(), expected.valid_uv_count());
    }
}

TEST(BuildTest, RingPartsRefuseBadInputAndChangeNothing) {
    struct Case {
        const char* what;
        RingPart part;
    };
    const Case cases[] = {
        {"vertex id beyond the array", {{0, 1, 50}, {3}, {}}},
        {"sizes past the ids", {{0, 1, 2, 3}, {3, 3}, {}}},
        {"ids left over", {{0, 1, 2, 3}, {3}, {}}},
        {"two distinct corners", {{0, 1, 0, 1}, {4}, {}}},
        {"attributes for some rings only", {{0, 1, 2, 2, 3, 4}, {3, 3}, {FaceAttributes{}}}},
    };
    for (const Case& c : cases) {
        Mesh m = mesh_with_vertices(10);
        const std::uint64_t rev = m.revision();
        const std::vector<RingPart> parts{RingPart{{3, 4, 5}, {3}, {}}, c.part};
        std::uint32_t first = 0;
        EXPECT_FALSE(add_faces_from_ring_parts(m, parts, first)) << c.what;
        EXPECT_EQ(m.half_edges().size(), 0u) << c.what;
        EXPECT_EQ(m.faces().size(), 0u) << c.what;
        EXPECT_EQ(m.revision(), rev) << c.what;
    }
}

// A part its reader marks as triangles of distinct ids below a vertex count builds what the
// same part unmarked builds, plainly and linked: where the mark holds, across pieces of the
// fill and parts, and where it cannot be taken (a count past the mesh's vertices, ids not
// three a ring), the rings are checked as an unmarked part's are, and a refusal changes
// nothing.
TEST(BuildTest, RingPartsMarkedAsCheckedTrianglesBuildWhatUnmarkedPartsBuild) {
    constexpr std::uint32_t kCols = 150, kRows = 120;  // 36,000 triangles: several pieces
    const std::uint32_t vertex_count = (kCols + 1) * (kRows + 1);
    const auto grid_triangles = [&] {
        std::vector<RingPart> parts(2);
        for (std::uint32_t i = 0; i < kCols * kRows; ++i) {
            RingPart& part = parts[i < kCols * kRows / 2 ? 0 : 1];
            const std::uint32_t a = (i / kCols) * (kCols + 1) + i % kCols;
            const std::uint32_t b = a + 1, c = a + kCols + 2, d = a + kCols + 1;
            part.ids.insert(part.ids.end(), {a, b, c, a, c, d});
            part.sizes.insert(part.sizes.end(), {3, 3});
        }
        return parts;
    };
    struct Case {
        const char* what;
        std::vector<RingPart> parts;
        std::uint64_t mark;
        bool builds;
    };
    const std::vector<Case> cases = {
        {"the grid's triangles, marked at the vertex count", grid_triangles(), vertex_count, true},
        {"marked below the vertex count", grid_triangles(), 3 * vertex_count / 4, true},
        {"marked past the vertex count", grid_triangles(), vertex_count + 1, true},
        {"marked past the vertex count, a corner past the vertices",
         {RingPart{{0, 1, 2, 3, 4, vertex_count}, {3, 3}, {}}},
         vertex_count + 1,
         false},
        {"marked, a quad's ids",
         {RingPart{{0, 1, kCols + 2, kCols + 1}, {4}, {}}},
         vertex_count,
         true},
        {"marked, sizes past the ids", {RingPart{{0, 1, 2}, {3, 3}, {}}}, vertex_count, false},
        {"marked, ids left over", {RingPart{{0, 1, 2, 3}, {3}, {}}}, vertex_count, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RingPart> marked = c.parts;
        for (RingPart& part : marked) part.triangles_below = c.mark;
        for (const bool linked : {false, true}) {
            Mesh plain = grid_vertices(kCols, kRows);
            Mesh trusted = grid_vertices(kCols, kRows);
            const std::uint64_t rev = trusted.revision();
            std::uint32_t first = kNoId, trusted_first = kNoId;
            bool built = false, trusted_built = false;
            if (linked) {
                built =
                    add_linked_faces_from_ring_parts(plain, c.parts, first) == LinkedBuild::linked;
                trusted_built = add_linked_faces_from_ring_parts(trusted, marked, trusted_first) ==
                                LinkedBuild::linked;
            } else {
                built = add_faces_from_ring_parts(plain, c.parts, first);
                trusted_built = add_faces_from_ring_parts(trusted, marked, trusted_first);
            }
            EXPECT_EQ(built, c.builds) << linked;
            EXPECT_EQ(trusted_built, c.builds) << linked;
            EXPECT_EQ(trusted_first, first) << linked;
            if (!c.builds) {
                EXPECT_EQ(trusted.revision(), rev) << linked;
            }
            expect_same_records(trusted.vertices(), plain.vertices());
            expect_same_records(trusted.half_edges(), plain.half_edges());
            expect_same_records(trusted.edges(), plain.edges());
            expect_same_records(trusted.faces(), plain.faces());
        }
    }
}

// A triangle is buildable exactly when its three ids are vertices and differ: each corner
// in turn past the vertices (just past and far past), each pair of corners equal, all three
// equal; every builder of rings answers alike and a refused triangle changes nothing.
TEST(BuildTest, TrianglesBuildExactlyWhenTheirThreeIdsAreDistinctVertices) {
    constexpr std::uint32_t kVertices = 6;
    struct Case {
        std::array<std::uint32_t, 3> ring;
        bool ok;
    };
    const Case cases[] = {
        {{0, 1, 2}, true},          {{5, 3, 4}, true},          {{6, 1, 2}, false},
        {{0, 6, 2}, false},         {{0, 1, 6}, false},         {{kNoId, 1, 2}, false},
        {{0, kNoId, 2}, false},     {{0, 1, kNoId}, false},     {{3, 3, 2}, false},
        {{0, 4, 4}, false},         {{5, 1, 5}, false},         {{2, 2, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ring));
        const std::uint32_t* r = c.ring.data();
        EXPECT_EQ(ring_is_buildable(r, 3, kVertices), c.ok);
        Mesh single = mesh_with_vertices(kVertices);
        EXPECT_EQ(single.add_triangle(r[0], r[1], r[2]).has_value(), c.ok);
        Mesh bulk = mesh_with_vertices(kVertices);
        std::vector<std::uint32_t> made;
        EXPECT_EQ(bulk.add_faces_from_rings({r, r + 3}, {0, 3}, made), c.ok);
        // The triangle after a good one in its part and in a part of its own.
        for (const bool own_part : {false, true}) {
            Mesh parts_mesh = mesh_with_vertices(kVertices);
            std::vector<RingPart> parts{RingPart{{3, 4, 5}, {3}, {}}};
            if (own_part) parts.emplace_back();
            parts.back().ids.insert(parts.back().ids.end(), r, r + 3);
            parts.back().sizes.push_back(3);
            std::uint32_t first = kNoId;
            EXPECT_EQ(add_faces_from_ring_parts(parts_mesh, parts, first), c.ok) << own_part;
            EXPECT_EQ(parts_mesh.faces().size(), c.ok ? 2u : 0u) << own_part;
            EXPECT_EQ(parts_mesh.half_edges().size(), c.ok ? 12u : 0u) << own_part;
        }
    }
}

TEST(BuildTest, BulkCancelledOnWorkerChangesNoCountsItDidNotGrow) {
    // A cancelled worker stops between chunks; the arrays were grown and stamped before.
    const std::uint32_t cols = 100, rows = 90;
    std::vector<std::uint32_t> offsets;
    const std::vector<std::uint32_t> ids = grid_rings(cols, rows, offsets);
    Mesh m = grid_vertices(cols, rows);
    bool cancelled = false;
    std::thread worker([&] {
        background::enter_worker(
            false, [](void*) { return true; }, nullptr);
        try {
            std::vector<std::uint32_t> o;
            m.add_faces_from_rings(ids, offsets, o);
        } catch (const background::Cancelled&) {
            cancelled = true;
        }
        background::leave_worker();
    });
    worker.join();
    EXPECT_TRUE(cancelled);
}

TEST(BuildTest, CountsListsCurvesGuidesAndExtras) {
    Mesh m;
    const std::uint32_t a = add_unit_square(m);
    const std::uint32_t b = add_unit_square(m, 1);
    m.faces().write(a).alive = 0;
    m.vertices().write(0).alive = 0;
    EXPECT_EQ(m.count_alive_faces(), 1u);
    EXPECT_EQ(m.count_alive_vertices(), 7u);
    EXPECT_EQ(m.count_alive_edges(), 8u);
    EXPECT_EQ(m.alive_faces(), std::vector<std::uint32_t>{b});
    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.add_curve({{0, 0, 0}, {1, 1, 1}}, true), 0u);
    EXPECT_EQ(m.add_curve({}, false), 1u);
    EXPECT_EQ(m.add_guide({0, 0, 0}, {0, 0, 1}, 1), 0u);
    EXPECT_EQ(m.revision(), rev);
    EXPECT_EQ(m.curves()[0].closed, 1);
    EXPECT_EQ(m.curves()[0].alive, 1);
    EXPECT_EQ(m.curves()[0].arc, 0);
    EXPECT_EQ(m.count_alive_curves(), 2u);
    EXPECT_EQ(m.guides()[0].infinite, 1);
    m.set_face_extras(b, FaceExtras{3, 0, 0});
    m.copy_face_extras(b, a);  // dead target still receives
    EXPECT_EQ(m.faces()[a].extras, (FaceExtras{3, 0, 0}));
    m.copy_face_extras(b, 99);
    m.copy_face_extras(99, a);
    EXPECT_EQ(m.faces()[a].extras, (FaceExtras{3, 0, 0}));
    EXPECT_EQ(m.dimension_count(), 0u);
}

TEST(BuildTest, AppendPrimitivesRaiseRevisionAndSetDirtyBits) {
    Mesh m;
    auto check = [&](auto&& step) {
        m.caches().dirty_bits = 0;
        const std::uint64_t rev = m.revision();
        step();
        EXPECT_GT(m.revision(), rev);
        EXPECT_EQ(m.dirty_bits(), kDirtyAll);
    };
    std::uint32_t a = 0, b = 0, e = 0;
    check([&] { a = m.append_half_edge(); });
    check([&] { b = m.append_half_edge(); });
    check([&] { e = m.make_edge(a, b); });
    EXPECT_EQ(m.half_edges()[a].twin, b);
    EXPECT_EQ(m.half_edges()[b].twin, a);
    EXPECT_EQ(m.half_edges()[b].edge, e);
    EXPECT_EQ(m.edges()[e].half_edge, a);
    // push_back alone leaves the revision but stamps the last block.
    const std::uint64_t rev = m.revision();
    const std::uint32_t epoch = open_block_epoch();
    m.edges().push_back(Edge{});
    EXPECT_EQ(m.revision(), rev);
    EXPECT_EQ(m.edges().block_stamps()[0], epoch);
}

// A single face built by the append primitives: the bare half-edges, then the links field by
// field, an edge per side and the face.
std::uint32_t face_by_primitives(Mesh& m, const std::vector<std::uint32_t>& r) {
    const auto n = static_cast<std::uint32_t>(r.size());
    const std::uint32_t h = m.append_half_edge();
    for (std::uint32_t k = 1; k < 2 * n; ++k) m.append_half_edge();
    for (std::uint32_t k = 0; k < n; ++k) {
        HalfEdge& in = m.half_edges().write(h + k);
        in.vertex = r[k];
        in.next = h + (k + 1) % n;
        in.prev = h + (k + n - 1) % n;
        HalfEdge& out = m.half_edges().write(h + n + k);
        out.vertex = r[(k + 1) % n];
        out.next = h + n + (k + n - 1) % n;
        out.prev = h + n + (k + 1) % n;
    }
    for (std::uint32_t k = 0; k < n; ++k) m.make_edge(h + k, h + n + k);
    return m.make_face(h);
}

// Faces built one at a time give, byte for byte, the records the append primitives give,
// over block boundaries and on a mesh that already holds faces, with the same blocks logged
// by an attached journal (and the same records put back by its undo) and the same stamps.
TEST(BuildTest, SingleFacesGiveTheRecordsOfTheAppendPrimitives) {
    Mesh a = mesh_with_vertices(40);
    add_unit_square(a, 2.0f);
    Mesh b(a);
    const Mesh before(a);
    MeshEditJournal ja, jb;
    ja.begin(a);
    jb.begin(b);
    const std::uint32_t epoch = open_block_epoch();
    for (std::uint32_t i = 0; i < 60; ++i) {
        // Rings of 3 to 7 corners, some of them on one line (a normal of 0).
        const std::uint32_t n = 3 + i % 5;
        std::vector<std::uint32_t> ring;
        for (std::uint32_t k = 0; k < n; ++k) ring.push_back((i * 3 + k * 7) % 40);
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        const std::optional<std::uint32_t> built =
            ring.size() == 4 ? a.add_quad(ring[0], ring[1], ring[2], ring[3]) : a.add_ngon(ring);
        ASSERT_TRUE(built.has_value()) << i;
        EXPECT_EQ(*built, face_by_primitives(b, ring)) << i;
    }
    ja.finish(a);
    jb.finish(b);
    EXPECT_TRUE(testing_fixtures::same_elements(a, b));
    EXPECT_EQ(a.half_edges().block_stamps(), b.half_edges().block_stamps());
    EXPECT_EQ(a.edges().block_stamps(), b.edges().block_stamps());
    EXPECT_EQ(a.faces().block_stamps(), b.faces().block_stamps());
    EXPECT_EQ(a.faces().block_stamps().back(), epoch);
    EXPECT_EQ(ja.half_edge_group().log.block_ids, jb.half_edge_group().log.block_ids);
    EXPECT_EQ(ja.half_edge_group().log.saved.size(), jb.half_edge_group().log.saved.size());
    EXPECT_EQ(ja.edge_group().log.block_ids, jb.edge_group().log.block_ids);
    EXPECT_EQ(ja.face_group().log.block_ids, jb.face_group().log.block_ids);
    EXPECT_EQ(ja.half_edge_group().after.block_ids, jb.half_edge_group().after.block_ids);
    ja.undo(a);
    EXPECT_TRUE(testing_fixtures::same_elements(a, before));
}

TEST(BuildTest, MakeFaceOnAnOpenRingStopsAtItsBound) {
    Mesh m;
    add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint32_t h0 = m.append_half_edge();
    const std::uint32_t h1 = m.append_half_edge();
    m.half_edges().write(h0).next = h1;
    m.half_edges().write(h1).next = h1;  // loops without returning to h0
    const std::uint32_t f = m.make_face(h0);
    EXPECT_EQ(m.half_edges()[h0].face, f);
    EXPECT_EQ(m.half_edges()[h1].face, f);
    EXPECT_EQ(m.faces()[f].normal, Vec3());
}

}  // namespace
}  // namespace zelkor
