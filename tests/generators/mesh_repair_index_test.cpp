// The repair passes' shared records: pair keys and their hash, the topology index's valid and
// degenerate faces and edge lists, the cell grid's nearest-vertex rule (ties, the tolerance
// itself, far and non-finite coordinates), curve contact, the Newell plane and the canonical
// ring, and how a work item resolves to a mesh.
#include "generators/mesh_repair_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/generators/repair_fixtures.h"

namespace zelkor {
namespace {

using test::raw_face;
using test::Ring;
using test::wire_edge;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kNone = VertexGrid::kNone;

std::uint32_t tri(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto f = m.add_triangle(a, b, c);
    EXPECT_TRUE(f.has_value());
    return f.value_or(kNoId);
}

// Gives positions in index.faces, not mesh face ids. A pair without faces gives an empty list.
std::vector<std::uint64_t> faces_on(const MeshTopologyIndex& index, std::uint32_t a,
                                    std::uint32_t b) {
    const auto it = index.pair_faces.find(VertexPair::of(a, b));
    return it == index.pair_faces.end() ? std::vector<std::uint64_t>{} : it->second;
}

std::vector<std::uint32_t> edges_on(const MeshTopologyIndex& index, std::uint32_t a,
                                    std::uint32_t b) {
    const auto it = index.pair_edges.find(VertexPair::of(a, b));
    return it == index.pair_edges.end() ? std::vector<std::uint32_t>{} : it->second;
}

// The hash packs the pair into one 64-bit word, first in the high half, so distinct pairs get
// distinct hashes; that needs a 64-bit std::size_t. of() sorts the two ids, which lets both
// directions of an edge find the same entry.
TEST(VertexPair, KeyHashAndOrder) {
    EXPECT_EQ(VertexPair::of(7, 3), (VertexPair{3, 7}));
    EXPECT_EQ(VertexPair::of(3, 7), (VertexPair{3, 7}));
    EXPECT_EQ(VertexPair::of(5, 5), (VertexPair{5, 5}));
    EXPECT_EQ(VertexPairHash{}(VertexPair{3, 7}), (std::size_t(3) << 32) | 7u);
    EXPECT_EQ(VertexPairHash{}(VertexPair{0xFFFFFFFFu, 0xFFFFFFFFu}), ~std::size_t(0));
    // First decides, then second, both unsigned.
    EXPECT_LT((VertexPair{1, 0xFFFFFFFFu}), (VertexPair{2, 2}));
    EXPECT_LT((VertexPair{2, 3}), (VertexPair{2, 0x80000000u}));

    VertexPairSet set;
    EXPECT_FALSE(contains_pair(set, VertexPair::of(1, 2)));
    EXPECT_TRUE(insert_pair(set, VertexPair::of(2, 1)));
    EXPECT_FALSE(insert_pair(set, VertexPair::of(1, 2)));
    EXPECT_TRUE(contains_pair(set, VertexPair{1, 2}));
    EXPECT_EQ(set.size(), 1u);
}

TEST(MeshTopologyIndex, ValidFacesStepsAndEdges) {
    // Vertices 0..4; a triangle and a quad sharing the step (1, 2), a dead triangle, a
    // two-vertex face, a face repeating a vertex and an edge whose ends coincide.
    Mesh m;
    // The points lie on the parabola y = x * x, so no three are in line and the triangles have
    // area.
    for (int i = 0; i < 5; ++i) m.add_vertex({float(i), float(i * i), 0.0f});
    const std::uint32_t t = tri(m, 0, 1, 2);
    const auto q = m.add_quad(1, 3, 4, 2).value_or(kNoId);
    const std::uint32_t dead = tri(m, 0, 3, 4);
    m.faces().write(dead).alive = 0;
    raw_face(m, {3, 0});
    raw_face(m, {0, 4, 2, 4});
    const std::uint32_t loop = wire_edge(m, 1, 1);

    MeshTopologyIndex index;
    index.build(m);
    EXPECT_EQ(index.faces, (Ring{t, q}));
    ASSERT_EQ(index.rings.size(), 2u);
    EXPECT_EQ(index.rings[0], m.face_vertices(t));
    EXPECT_EQ(index.rings[1], m.face_vertices(q));

    // Every step of a valid face, positions ascending; the shared step lists both faces.
    EXPECT_EQ(faces_on(index, 1, 2), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(faces_on(index, 2, 0), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(faces_on(index, 4, 2), (std::vector<std::uint64_t>{1}));
    // Three sides of the triangle and four of the quad, with (1, 2) counted once, make 6.
    EXPECT_EQ(index.pair_faces.size(), 6u);
    EXPECT_TRUE(faces_on(index, 3, 0).empty()) << "the dead face adds no step";

    // The two-vertex face gives one pair; the repeating ring one pair per step.
    VertexPairSet expected{VertexPair::of(3, 0), VertexPair::of(0, 4), VertexPair::of(4, 2),
                           VertexPair::of(2, 4), VertexPair::of(4, 0)};
    // Five steps are written out, but sorting leaves (0, 3), (0, 4) and (2, 4). The last is also a
    // side of the valid quad, so a pair can be in both tables.
    EXPECT_EQ(index.degenerate_pairs, expected);

    // Each island face made its own edge records, so the shared pair holds two, ascending.
    const auto shared = edges_on(index, 1, 2);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_LT(shared[0], shared[1]);
    for (const auto& [pair, ids] : index.pair_edges) {
        EXPECT_NE(pair.first, pair.second);
        for (const std::uint32_t e : ids) EXPECT_NE(e, loop);
    }

    // Building again replaces, never adds.
    m.faces().write(t).alive = 0;
    index.build(m);
    // With the triangle dead, the quad moves from position 1 to 0. Positions in pair_faces are
    // therefore good only until the next build.
    EXPECT_EQ(index.faces, (Ring{q}));
    EXPECT_EQ(faces_on(index, 1, 2), (std::vector<std::uint64_t>{0}));
}

// Cells are 0.001 wide and rounded down, not toward zero: -0.0005 falls in cell -1, where
// truncation would put it in 0 and make the cell at the origin twice as wide. Converting an
// out-of-range float to an integer is undefined in C++, so huge and infinite values clamp to the
// limits and NaN gets cell 0.
TEST(VertexGrid, CellCoordinatesSaturate) {
    struct Row {
        float coordinate;
        std::int64_t cell;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Row rows[] = {
        {0.0f, 0},
        {0.0015f, 1},
        {-0.0005f, -1},
        {-0.0015f, -2},
        {kNaN, 0},
        {1e30f, kMax},
        {-1e30f, kMin},
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VertexGrid::cell_coordinate(r.coordinate), r.cell) << r.coordinate;

    // Keys wrap every 2^21 cells on each axis and keep the axes apart.
    const std::int64_t wrap = std::int64_t(1) << 21;
    EXPECT_EQ(VertexGrid::cell_key(5 + wrap, -3, 7 - wrap), VertexGrid::cell_key(5, -3, 7));
    EXPECT_NE(VertexGrid::cell_key(1, 0, 0), VertexGrid::cell_key(0, 1, 0));
    // Cell -1 cut to 21 bits is 2097151, all ones. So z takes the lowest bits of the key, and a
    // negative cell does not spill into the other axes.
    EXPECT_EQ(VertexGrid::cell_key(0, 0, -1), (std::uint64_t(1) << 21) - 1);
}

TEST(VertexGrid, NearestVertexRules) {
    // Every grid vertex sits on a triangle, so the grid holds them all.
    struct Row {
        const char* name;
        std::vector<Vec3> vertices;  // grouped in threes into triangles
        Vec3 point;
        float tolerance;
        std::uint32_t expected;
    };
    const float half = 0.0005f;
    const Vec3 far{2097.152f, 0.0f, 0.0f};  // 2^21 cells out: wraps onto the origin's cells
    // The tolerance is inclusive: at distance 0.0005 the vertex is found, and with the next
    // smaller float it is not. The neighbour row has its vertex in cell 0 and its point in cell 1,
    // so searching one cell would miss a vertex 0.00002 away. A key match proves nothing by
    // itself, because cells wrap; the distance check refuses the origin from 2097.152 at a
    // tolerance of 2e-4 but accepts it at 1e4. A NaN point lands in cell 0, where vertices exist,
    // and must still find none.
    const Row rows[] = {
        {"exact hit", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 0}, 2e-4f, 1},
        {"tolerance itself accepted", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {half, 0, 0}, half, 0},
        {"just beyond tolerance",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {half, 0, 0},
         std::nextafter(half, 0.0f),
         kNone},
        {"nearer wins over earlier",
         {{0, 0, 0}, {0.0002f, 0, 0}, {0, 1, 0}},
         {0.00015f, 0, 0},
         1e-3f,
         1},
        {"equal distance: later visited wins",
         {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
         {0, 0, 0},
         2e-4f,
         1},
        {"neighbour cell searched",
         {{0.00099f, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {0.00101f, 0, 0},
         2e-4f,
         0},
        {"wrapped cell found only with a huge tolerance",
         {{0, 0, 0}, {5, 5, 0}, {5, 6, 0}},
         far,
         1e4f,
         0},
        {"wrapped cell refused by distance", {{0, 0, 0}, {5, 5, 0}, {5, 6, 0}}, far, 2e-4f, kNone},
        {"NaN point", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {kNaN, 0, 0}, 1e4f, kNone},
        {"NaN vertex never nearest",
         {{kNaN, 0, 0}, {0.0001f, 0, 0}, {0, 1, 0}},
         {0, 0, 0},
         1e-3f,
         1},
        {"NaN vertex alone", {{kNaN, kNaN, kNaN}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}, 1e4f, kNone},
        {"vertex at 1e30 found",
         {{1e30f, 0, -1e30f}, {1, 0, 0}, {0, 1, 0}},
         {1e30f, 0, -1e30f},
         2e-4f,
         0},
        {"point at 1e30, vertices near the origin",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {1e30f, 1e30f, 1e30f},
         1e4f,
         kNone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Mesh m;
        for (const Vec3& p : r.vertices) m.add_vertex(p);
        for (std::uint32_t i = 0; i + 2 < r.vertices.size(); i += 3) raw_face(m, {i, i + 1, i + 2});
        MeshTopologyIndex index;
        index.build(m);
        VertexGrid grid;
        grid.build(m, index);
        // For the point at 1e30 the clamped cell ends in 21 one bits, the same key bits as cell
        // -1, right beside the origin's cell. The distance has to turn the vertices there away.
        EXPECT_EQ(grid.nearest_vertex(r.point, r.tolerance), r.expected);
    }
}

// Having an id in the mesh is not enough to be in the grid. c sits on a two-vertex face and d on
// an edge whose ends coincide, so neither qualifies; a is on that same face but enters through its
// edge to b.
TEST(VertexGrid, HoldsOnlyVerticesOfFacesAndEdges) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t loose = m.add_vertex({2, 0, 0});
    const std::uint32_t c = m.add_vertex({3, 0, 0});
    const std::uint32_t d = m.add_vertex({4, 0, 0});
    // An edge only (no face) between a and b; c only on a two-vertex face; d on a loop edge.
    wire_edge(m, a, b);
    raw_face(m, {c, a});
    wire_edge(m, d, d);

    MeshTopologyIndex index;
    index.build(m);
    VertexGrid grid;
    grid.build(m, index);
    // The grid keeps a pointer to the mesh, so the mesh must outlive it.
    EXPECT_EQ(grid.mesh, &m);
    EXPECT_EQ(grid.nearest_vertex({0, 0, 0}, 1e-3f), a);
    EXPECT_EQ(grid.nearest_vertex({1, 0, 0}, 1e-3f), b);
    EXPECT_EQ(grid.nearest_vertex({2, 0, 0}, 1e-3f), kNone);
    EXPECT_EQ(grid.nearest_vertex({3, 0, 0}, 1e-3f), kNone);
    EXPECT_EQ(grid.nearest_vertex({4, 0, 0}, 1e-3f), kNone);

    // A narrower set added by hand uses the same cells and search.
    grid.reset(m);
    // loose has neither face nor edge, yet is found once added by hand. reset has dropped the
    // earlier contents, as the last check on the origin shows.
    grid.add_vertex(loose);
    grid.add_vertex(9999);  // not a vertex: ignored
    EXPECT_EQ(grid.nearest_vertex({2, 0, 0}, 1e-3f), loose);
    EXPECT_EQ(grid.nearest_vertex({0, 0, 0}, 1e-3f), kNone);
}

// Snapping the ends to grid vertices turns a segment into a vertex pair, and the curve touches
// when such a pair is a step of a valid face. The snap distance lies between 1e-4, which is
// accepted, and 3e-4, which is not.
TEST(CurveTouchesFaces, SegmentsSnapToFaceSteps) {
    // Triangle v0 v1 v2 and a loose edge v3 v4 (edges but no face).
    Mesh m;
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0}, p3{5, 5, 0}, p4{6, 5, 0};
    for (const Vec3& p : {p0, p1, p2, p3, p4}) m.add_vertex(p);
    tri(m, 0, 1, 2);
    wire_edge(m, 3, 4);
    MeshTopologyIndex index;
    index.build(m);
    VertexGrid grid;
    grid.build(m, index);

    struct Row {
        const char* name;
        std::vector<Vec3> points;
        bool closed;
        bool expected;
    };
    // With {p2, p3, p0} neither p2-p3 nor p3-p0 is a face step; the closing segment p0-p2 is, and
    // it exists only for a closed curve. Two ends snapping to one vertex make no step, and p3-p4
    // fails because its edge has no face.
    const Row rows[] = {
        {"no points", {}, false, false},
        {"one point", {p0}, true, false},
        {"open two points on a face side", {p0, p1}, false, true},
        {"closed two points: one segment", {p0, p1}, true, true},
        {"within the snap distance", {p0 + Vec3{1e-4f, 0, 0}, p1}, false, true},
        {"beyond the snap distance", {p0 + Vec3{3e-4f, 0, 0}, p1}, false, false},
        {"along an edge without faces", {p3, p4}, false, false},
        {"both ends on one vertex", {p0, p0 + Vec3{1e-4f, 0, 0}}, false, false},
        {"only the closing segment touches: closed", {p2, p3, p0}, true, true},
        {"only the closing segment touches: open", {p2, p3, p0}, false, false},
        {"NaN and far points", {{kNaN, 0, 0}, {1e30f, 0, 0}, p3}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Curve curve;
        curve.points = r.points;
        curve.closed = r.closed ? 1 : 0;
        EXPECT_EQ(curve_touches_faces(curve, grid, index), r.expected);
    }
}

TEST(RingNewellPlane, NormalCentroidAndFailures) {
    Mesh m;
    for (const Vec3& p : testing::square(0, 0, 1)) m.add_vertex(p);  // 0..3, counter-clockwise
    m.add_vertex({2, 0, 0});                                         // 4: on the line 0-1
    m.add_vertex({kNaN, 0, 0});                                      // 5
    // A 1 cm square a thousand km out, where float sums would lose the normal.
    for (const Vec3& p : testing::square(1.0e6f, 1.0e6f, 0.0625f, 1.0e6f)) m.add_vertex(p);  // 6..9

    const RingPlane up = ring_newell_plane(m, Ring{0, 1, 2, 3});
    ASSERT_TRUE(up.ok);
    EXPECT_EQ(up.normal, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(up.centroid, (std::array<double, 3>{0.5, 0.5, 0}));
    const RingPlane down = ring_newell_plane(m, Ring{3, 2, 1, 0});
    ASSERT_TRUE(down.ok);
    EXPECT_EQ(down.normal, (std::array<double, 3>{0, 0, -1}));

    // Near 1e6 neighbouring floats are 0.0625 apart, so the side is one float step and is stored
    // exactly. Products of such coordinates are near 1e12, where float steps are 65536, so an area
    // of 0.0039 would vanish in them.
    const RingPlane far = ring_newell_plane(m, Ring{6, 7, 8, 9});
    ASSERT_TRUE(far.ok);
    EXPECT_NEAR(far.normal[2], 1.0, 1e-12);
    EXPECT_NEAR(far.centroid[0], 1.0e6 + 0.03125, 1e-9);

    // No points, two points, three in a line, an id beyond the mesh and a NaN corner: each leaves
    // no plane, and ok has to say so before a caller uses the normal.
    const std::vector<Ring> failing = {{}, {0, 1}, {0, 1, 4}, {0, 1, 99}, {0, 1, 5}};
    for (const Ring& r : failing) EXPECT_FALSE(ring_newell_plane(m, r).ok) << r.size();
}

TEST(CanonicalRing, SmallestRotationNeverReversed) {
    struct Row {
        Ring ring;
        Ring expected;
    };
    // Rotation keeps the facing and reversal would not, so {3, 2, 1} becomes {1, 3, 2} and stays
    // distinct from {1, 2, 3}. In {2, 1, 5, 1, 3} the smallest id appears twice, and the ids after
    // it decide: 1, 3 comes before 1, 5. Ids compare as unsigned, so 0xFFFFFFFF is the largest.
    const Row rows[] = {
        {{}, {}},
        {{7}, {7}},
        {{3, 1, 2}, {1, 2, 3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{3, 2, 1}, {1, 3, 2}},
        {{2, 1, 5, 1, 3}, {1, 3, 2, 1, 5}},
        {{4, 4, 4}, {4, 4, 4}},
        {{5, 0xFFFFFFFFu, 0}, {0, 5, 0xFFFFFFFFu}},
    };
    for (const Row& r : rows) EXPECT_EQ(canonical_ring(r.ring), r.expected);

    // A long ring of one repeated id with a single smaller id at the end: linear, not quadratic.
    Ring many(200000, 9);
    // Comparing the rotations one by one would walk the long run of equal ids again and again, in
    // the order of 200000 * 200000 steps.
    many.back() = 1;
    const Ring c = canonical_ring(many);
    ASSERT_EQ(c.size(), many.size());
    EXPECT_EQ(c.front(), 1u);
    EXPECT_EQ(c[1], 9u);
}

TEST(RepairTarget, ResolvesToTheMeantMesh) {
    Document doc;
    ComponentDefinition def;
    def.id = "box";
    doc.add_definition(std::move(def));
    // Taken after the document has the definition: def was moved from, and the expected pointer is
    // to the mesh that the document holds.
    Mesh* const def_mesh = &doc.find_definition("box")->mesh;

    SceneNodePtr instance = make_scene_node();
    instance->kind = SceneNode::ComponentInstance;
    instance->definition_id = "box";
    SceneNodePtr group = make_scene_node();
    Mesh loose;

    struct Row {
        const char* name;
        Mesh* mesh;
        SceneNode* node;
        const char* definition_id;
        bool with_document;
        Mesh* expected;
    };
    // The node decides first, then the definition id, then the plain mesh. An instance resolves to
    // its definition's mesh when a document is given and to its own mesh otherwise. A definition
    // id that cannot be looked up gives null rather than falling back to the named mesh, because a
    // repair would then change a mesh that was not meant.
    const Row rows[] = {
        {"instance with a document", &loose, instance.get(), "", true, def_mesh},
        {"instance without a document", nullptr, instance.get(), "box", false, &instance->mesh},
        {"group", nullptr, group.get(), "box", true, &group->mesh},
        {"mesh named", &loose, nullptr, "", true, &loose},
        {"nothing named", nullptr, nullptr, "", true, nullptr},
        {"definition without a document", &loose, nullptr, "box", false, nullptr},
        {"definition", &loose, nullptr, "box", true, def_mesh},
        {"definition gone", &loose, nullptr, "gone", true, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RepairTarget target;
        target.mesh = r.mesh;
        target.node = r.node;
        target.definition_id = r.definition_id;
        target.faces = {1, 2};
        const RepairTarget moved(std::move(target));
        EXPECT_EQ(moved.faces, (Ring{1, 2}));
        EXPECT_EQ(moved.resolve(r.with_document ? &doc : nullptr), r.expected);
    }
}

}  // namespace
}  // namespace zelkor
