// The paste command: welding onto existing and freshly pasted vertices, rings that are skipped
// or shortened, undo and redo by marks, the cell keys at the ends of the number range, and
// identical results for any thread count on both sides of the parallel thresholds.
#include "core/commands/paste_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/commands/face_clipboard.h"
#include "core/commands/history.h"
#include "core/foundation/parallel.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::run_command_case;
using testing::square;
using testing::UndoCompare;

// Two unit squares sharing the side x = 1.
void two_squares(Mesh& m) {
    add_face(m, square(0, 0, 1));
    const std::uint32_t a = m.add_vertex({2, 0, 0});
    const std::uint32_t b = m.add_vertex({2, 1, 0});
    m.add_ngon({1, a, b, 2});
    m.link_shared_edges();
}

std::shared_ptr<const FaceClipboard> copy_of(const Mesh& m, std::vector<std::uint32_t> faces) {
    return std::make_shared<const FaceClipboard>(build_face_clipboard(m, faces));
}

TEST(PasteFacesCommand, WeldsOntoExistingAndSharedNewVertices) {
    struct Row {
        const char* name;
        Vec3 offset;
        std::uint64_t vertices_added;
    };
    const Row rows[] = {
        {"in place", {0, 0, 0}, 0},
        {"beside, sharing a side", {2, 0, 0}, 4},  // the x = 2 corners weld to the far side
        {"far away", {0, 5, 0}, 6},                // the shared side's points become one each
        {"within the weld distance", {5e-6f, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto make = [&row](Mesh& m) {
            return std::make_unique<PasteFacesCommand>(&m, copy_of(m, {0, 1}), row.offset);
        };
        run_command_case({row.name, two_squares, make, [&](Mesh& m) { make(m)->redo(); },
                          UndoCompare::KeepSlots});
        Mesh m;
        two_squares(m);
        PasteFacesCommand c(&m, copy_of(m, {0, 1}), row.offset);
        c.redo();
        ASSERT_TRUE(c.applied);
        EXPECT_EQ(c.new_faces, (std::vector<std::uint32_t>{2, 3}));
        EXPECT_EQ(m.vertices().size(), 6u + row.vertices_added);
        EXPECT_EQ(c.label(), "Paste");
    }
}

TEST(PasteFacesCommand, RingsAreCheckedOneByOne) {
    auto board = std::make_shared<FaceClipboard>();
    board->points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    // Point 4 repeats point 0, so it welds to the same new vertex.
    board->faces = {
        {{0, 1}, 0, 0, 1},           // too few corners
        {{0, 1, 9}, 0, 0, 1},        // index past the points
        {{4, 3, 2, 2}, 2, 3, 0},     // quad with a repeated corner: a triangle
        {{0, 4, 1, 1}, 0, 0, 1},     // two repeats: nothing
        {{0, 1, 2, 3, 4}, 0, 0, 1},  // pentagon with a repeat: skipped
        {{0, 1, 2, 3}, 5, 0, 1},     // a good quad
    };
    Mesh m;
    PasteFacesCommand c(&m, board, {0, 0, 0});
    c.redo();
    ASSERT_TRUE(c.applied);
    ASSERT_EQ(c.new_faces.size(), 2u);
    EXPECT_EQ(m.vertices().size(), 4u);
    EXPECT_EQ(m.face_vertices(c.new_faces[0]), (std::vector<std::uint32_t>{0, 3, 2}));
    EXPECT_EQ(m.faces()[c.new_faces[0]].material, 2);
    EXPECT_EQ(m.faces()[c.new_faces[0]].layer, 3);
    EXPECT_EQ(m.faces()[c.new_faces[0]].visible, 0);
    EXPECT_EQ(m.face_vertices(c.new_faces[1]).size(), 4u);
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (m.edges()[e].alive && m.edge_endpoints(e, a, b)) {
            EXPECT_NE(a, b) << "self-loop " << e;
        }
    }
}

TEST(PasteFacesCommand, NothingPastedLeavesItNotApplied) {
    // An empty clipboard (or none) changes nothing.
    for (auto board :
         {std::shared_ptr<const FaceClipboard>{}, std::make_shared<const FaceClipboard>()}) {
        run_command_case({"empty", two_squares,
                          [board](Mesh& m) {
                              return std::make_unique<PasteFacesCommand>(&m, board, Vec3{1, 0, 0});
                          },
                          {}});
    }
    // Every face rejected: the vertices it added stay dead, and the next redo tries again.
    auto bad = std::make_shared<FaceClipboard>();
    bad->points = {{7, 7, 7}, {8, 7, 7}};
    bad->faces = {{{0, 1, 1}, 0, 0, 1}};
    Mesh m;
    two_squares(m);
    PasteFacesCommand c(&m, bad, {0, 0, 0});
    c.redo();
    EXPECT_FALSE(c.applied);
    EXPECT_EQ(m.count_alive_vertices(), 6u);
    EXPECT_EQ(m.vertices().size(), 8u);
}

TEST(PasteFacesCommand, DeadVerticesAreNeverReused) {
    Mesh m;
    two_squares(m);
    const auto board = copy_of(m, {0});
    m.erase_face(0);
    m.vertices().write(0).alive = 0;
    PasteFacesCommand c(&m, board, {0, 0, 0});
    c.redo();
    ASSERT_TRUE(c.applied);
    const std::vector<std::uint32_t> ring = m.face_vertices(c.new_faces[0]);
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{6, 1, 2, 3}));
}

TEST(PasteWeldIndex, CellKeysAtTheEndsOfTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    auto mixed = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
               static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull;
    };
    EXPECT_EQ(cell_key({1.0f, -1.0f, 0.0005f}), mixed(1024, -1024, 0));
    EXPECT_EQ(cell_key({1e30f, -1e30f, inf}), mixed(top, bottom, top));
    EXPECT_EQ(cell_key({nan, 0, 0}), mixed(0, 0, 0));

    Mesh m;
    m.add_vertex({1e30f, 0, 0});
    m.add_vertex({0, 0, 0});
    VertexWeldIndex index;
    index.build(m);
    EXPECT_EQ(index.find({1e30f, 0, 0}), 0);
    EXPECT_EQ(index.find({nan, 0, 0}), -1);
    EXPECT_EQ(index.find({0, nan, 0}), -1);
    EXPECT_EQ(index.find({9e-6f, 0, 0}), 1);
    EXPECT_EQ(index.find({2e-5f, 0, 0}), -1);
    NewVertexHash fresh(m, 2);
    fresh.insert(0);
    fresh.insert(1);
    EXPECT_EQ(fresh.find({1e30f, 0, 0}), 0);
    EXPECT_EQ(fresh.find({nan, 0, 0}), -1);
    EXPECT_EQ(fresh.find({-9e-6f, 0, 0}), 1);
}

TEST(PasteWeldIndex, SmallestIdWinsAndTheHashGrows) {
    Mesh m;
    for (int i = 0; i < 3; ++i) m.add_vertex({0.5f, 0.5f, 0.5f});
    m.vertices().write(0).alive = 0;
    VertexWeldIndex index;
    index.build(m);
    EXPECT_EQ(index.records.size(), 2u);
    EXPECT_EQ(index.find({0.5f, 0.5f, 0.5f}), 1);
    // A hash sized for nothing grows past its 64 slots and still finds every vertex.
    Mesh grid;
    for (int i = 0; i < 500; ++i) grid.add_vertex({float(i), 0, 0});
    NewVertexHash fresh(grid, 0);
    for (std::uint32_t i = 0; i < 500; ++i) fresh.insert(i);
    EXPECT_GE(fresh.slots.size(), 1000u);
    for (std::uint32_t i = 0; i < 500; i += 37)
        EXPECT_EQ(fresh.find({float(i), 0, 0}), std::int32_t(i));
}

// A mesh of `vertices` alive points and a clipboard of `points` points as triangles: every
// other point lies within 1e-6 of an existing vertex, the rest in new places (each twice).
void paste_case(std::uint64_t vertices, std::uint64_t points, std::size_t threads, Mesh& m,
                std::vector<std::uint32_t>& faces) {
    for (std::uint64_t i = 0; i < vertices; ++i) {
        m.add_vertex({float(i % 256) * 0.01f, float(i / 256) * 0.01f, 0});
    }
    auto board = std::make_shared<FaceClipboard>();
    for (std::uint64_t i = 0; i < points; ++i) {
        const std::uint64_t k = (i * 7919) % vertices;
        if (i % 2 == 0) {
            board->points.push_back({float(k % 256) * 0.01f + 1e-6f, float(k / 256) * 0.01f, 0});
        } else {
            board->points.push_back(
                {float(k % 256) * 0.01f, float(k / 256) * 0.01f, 1.0f + float(i % 4) * 1e-6f});
        }
    }
    for (std::uint32_t i = 0; i + 2 < points; i += 3)
        board->faces.push_back({{i, i + 1, i + 2}, 0, 0, 1});
    ParallelThreadLimit limit(threads);
    PasteFacesCommand c(&m, board, {0, 0, 0});
    c.redo();
    faces = c.new_faces;
}

TEST(PasteFacesCommand, SameResultForAnyThreadCount) {
    const std::pair<std::uint64_t, std::uint64_t> sizes[] = {
        {1000, 8191}, {1000, 8192}, {32767, 3000}, {32768, 3000}};
    for (const auto& [vertices, points] : sizes) {
        SCOPED_TRACE(std::to_string(vertices) + " vertices, " + std::to_string(points) + " points");
        Mesh one;
        Mesh many;
        std::vector<std::uint32_t> faces_one;
        std::vector<std::uint32_t> faces_many;
        paste_case(vertices, points, 1, one, faces_one);
        paste_case(vertices, points, 8, many, faces_many);
        EXPECT_EQ(faces_one, faces_many);
        testing::expect_same_mesh(one, many);
        EXPECT_GT(one.vertices().size(), vertices);
    }
}

// A few points pasted into a model that keeps a spatial index weld as the sorted cells weld
// them: the lowest alive id within the distance, none past it, none for broken points, and
// vertices added after the index was built count.
TEST(PasteFacesCommand, KeptSpatialIndexWeldsAsTheCellsDo) {
    auto build = [](Mesh& m) {
        for (std::uint32_t i = 0; i < 20000; ++i)
            m.add_vertex({float(i % 200) * 0.01f, float(i / 200) * 0.01f, 0});
        for (int i = 0; i < 3; ++i) m.add_vertex({5, 5, 5});  // a stack: the first one dead
        m.vertices().write(20000).alive = 0;
        m.add_vertex({100000.0f, 0, 0});
    };
    // Each tested point is the first corner of a triangle whose other corners are new.
    const struct {
        Vec3 point;
        std::int64_t welds_to;  // -1: a vertex of its own
    } rows[] = {
        {{0.5f + 1e-6f, 0.5f, 0}, 50 * 200 + 50},
        {{0.5f, 0.5f, 1e-5f}, 50 * 200 + 50},  // at the weld distance
        {{0.5f, 0.5f, 1.2e-5f}, -1},
        {{5, 5, 5 + 5e-6f}, 20001},  // the stack's first alive vertex
        {{std::nextafter(100000.0f, 2e5f), 0, 0}, -1},  // one float step is 0.0078 there
        {{100000.0f, 0, 9e-6f}, 20003},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, -1},
        {{std::numeric_limits<float>::infinity(), 0, 0}, -1},
        {{1, 1, 1}, -1},
        {{7, 7, 7}, 20004},  // added after the index was built
        {{7, 7, 7 + 2e-6f}, 20004},
        {{0.99f, 0, 0}, 99},
    };
    auto board = std::make_shared<FaceClipboard>();
    for (const auto& row : rows) {
        const auto i = static_cast<std::uint32_t>(board->points.size());
        const float x = 1000.0f + float(i);
        board->points.insert(board->points.end(), {row.point, {x, 0, 50}, {x, 1, 50}});
        board->faces.push_back({{i, i + 1, i + 2}, 0, 0, 1});
    }
    Mesh plain, indexed;
    build(plain);
    build(indexed);
    indexed.spatial_index();
    // Added after the index was built: its next refresh must see it.
    for (Mesh* m : {&plain, &indexed}) m->add_vertex({7, 7, 7 + 1e-6f});
    PasteFacesCommand a(&plain, board, {0, 0, 0});
    PasteFacesCommand b(&indexed, board, {0, 0, 0});
    a.redo();
    b.redo();
    EXPECT_EQ(a.new_faces, b.new_faces);
    testing::expect_same_mesh(plain, indexed);
    ASSERT_EQ(b.new_faces.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t corner = indexed.face_vertices(b.new_faces[i]).at(0);
        if (rows[i].welds_to >= 0) {
            EXPECT_EQ(corner, std::uint32_t(rows[i].welds_to));
        } else {
            EXPECT_GT(corner, 20004u);
        }
    }
}

}  // namespace
}  // namespace zelkor
