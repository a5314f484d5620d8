// Dimension builders: row packing, auto dimensions with their anchors and refusals, ray
// chains recorded in one undo group, and re-anchoring after the geometry moved or went.
#include "core/document/dimension_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/commands/history.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// A quad spanning [x0, x1] along x at height z (facing +z); returns its face id.
std::uint32_t add_strip(Mesh& mesh, float x0, float x1, float z = 0.0f) {
    const std::uint32_t a = mesh.add_vertex({x0, 0.0f, z});
    const std::uint32_t b = mesh.add_vertex({x1, 0.0f, z});
    const std::uint32_t c = mesh.add_vertex({x1, 1.0f, z});
    const std::uint32_t d = mesh.add_vertex({x0, 1.0f, z});
    return *mesh.add_quad(a, b, c, d);
}

// A wall across the x axis at x, facing -x.
void add_wall(Mesh& mesh, float x) {
    const std::uint32_t a = mesh.add_vertex({x, -1.0f, -1.0f});
    const std::uint32_t b = mesh.add_vertex({x, -1.0f, 1.0f});
    const std::uint32_t c = mesh.add_vertex({x, 1.0f, 1.0f});
    const std::uint32_t d = mesh.add_vertex({x, 1.0f, -1.0f});
    mesh.add_quad(a, b, c, d);
}

TEST(PackIntervalsIntoRows, FirstFitInMinMaxOrder) {
    using Spans = std::vector<std::pair<float, float>>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        Spans spans;
        float gap;
        std::vector<int> rows;
    };
    const Row rows[] = {
        {"three nested spans", {{0, 4}, {4, 6}, {0, 6}}, 0.1f, {0, 2, 1}},
        {"closer than the gap", {{0, 2}, {2.05f, 3}}, 0.1f, {0, 1}},
        {"past the gap", {{0, 2}, {2.2f, 3}}, 0.1f, {0, 0}},
        {"lowest row that fits, not the best", {{0, 1}, {0, 5}, {1.5f, 2}, {5.5f, 6}}, 0.1f,
         {0, 1, 0, 0}},
        {"reversed and non-finite spans take no part", {{3, 1}, {0, nan}, {0, 1}}, 0.1f,
         {-1, -1, 0}},
        {"a negative gap counts as none", {{0, 2}, {2, 3}}, -1.0f, {0, 0}},
        {"identical spans", {{1, 2}, {1, 2}}, 0.0f, {0, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pack_intervals_into_rows(row.spans, row.gap), row.rows) << row.name;
}

TEST(GenerateAutoDimensions, RowsStackAwayFromTheSelectionWithTheOverallOutside) {
    Mesh mesh;
    const std::uint32_t f0 = add_strip(mesh, 0, 4);
    const std::uint32_t f1 = add_strip(mesh, 4, 6);
    const std::uint32_t f2 = add_strip(mesh, 0, 6);
    const DimensionGenerator options;
    const AutoDimensionResult r = generate_auto_dimensions(mesh, {f0, f1, f2}, options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.dimensions.size(), 4u);
    EXPECT_EQ(r.rows, 4);
    // Rows stand along +y (perpendicular to x seen from above), the first one `offset` past
    // the selection's far edge at y = 1; each row `pitch` further out.
    const float expected_rows[] = {0, 2, 1, 3};
    const float lengths[] = {4, 2, 6, 6};
    for (std::size_t i = 0; i < 4; ++i) {
        const Dimension& d = r.dimensions[i];
        EXPECT_EQ(d.kind, kDimAlong);
        EXPECT_FLOAT_EQ(d.value, lengths[i]) << i;
        EXPECT_FLOAT_EQ(d.a.y + d.offset, 1.0f + 1.0f + 0.6f * expected_rows[i]) << i;
        EXPECT_EQ(d.anchor_a.kind, kAnchorVertex);
        EXPECT_EQ(d.anchor_b.kind, kAnchorVertex);
        EXPECT_EQ(d.text, d.auto_label());
    }
    // Face rows: [0,4] row 0, [4,6] row 2, [0,6] row 1 (list order kept in the output).
    EXPECT_FLOAT_EQ(r.dimensions[1].offset, 1.0f + 1.0f + 1.2f);
    EXPECT_FLOAT_EQ(r.dimensions[2].offset, 1.0f + 1.0f + 0.6f);
    // The overall one runs from the first face's min vertex to the max vertex of the first
    // face reaching furthest (the second).
    EXPECT_EQ(r.dimensions[3].anchor_a.element, mesh.face_vertices(f0)[0]);
    EXPECT_EQ(r.dimensions[3].anchor_b.element, mesh.face_vertices(f1)[1]);
}

TEST(GenerateAutoDimensions, RefusalsAndFallbacks) {
    Mesh mesh;
    const std::uint32_t flat = add_strip(mesh, 0, 2);
    // A face perpendicular to x: no extent, but it lies further out along the row side.
    const std::uint32_t a = mesh.add_vertex({5, 0, 0});
    const std::uint32_t b = mesh.add_vertex({5, 3, 0});
    const std::uint32_t c = mesh.add_vertex({5, 3, 1});
    const std::uint32_t across = *mesh.add_triangle(a, b, c);
    const std::uint32_t dead = add_strip(mesh, 0, 9);
    mesh.faces().write(dead).alive = 0;

    DimensionGenerator options;
    EXPECT_EQ(generate_auto_dimensions(mesh, {}, options).error, "empty selection");
    const AutoDimensionResult none = generate_auto_dimensions(mesh, {across, dead, 77}, options);
    EXPECT_EQ(none.error, "no face in the selection has extent along measure_dir");
    EXPECT_TRUE(none.dimensions.empty());
    EXPECT_EQ(none.rows, 0);

    // One face: its own dimension and the overall one on row 1.
    const AutoDimensionResult one = generate_auto_dimensions(mesh, {flat}, options);
    ASSERT_EQ(one.dimensions.size(), 2u);
    EXPECT_EQ(one.rows, 2);
    // The face with no extent still pushes the rows outward.
    const AutoDimensionResult pushed = generate_auto_dimensions(mesh, {flat, across}, options);
    ASSERT_EQ(pushed.dimensions.size(), 2u);
    EXPECT_FLOAT_EQ(pushed.dimensions[0].offset, 3.0f + 1.0f);
    EXPECT_FLOAT_EQ(one.dimensions[0].offset, 1.0f + 1.0f);

    // Zero and non-finite directions measure along x.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Vec3 dir : {Vec3{0, 0, 0}, Vec3{nan, 0, 1}}) {
        options.measure_dir = dir;
        options.overall = false;
        const AutoDimensionResult r = generate_auto_dimensions(mesh, {flat}, options);
        ASSERT_EQ(r.dimensions.size(), 1u);
        EXPECT_FLOAT_EQ(r.dimensions[0].value, 2.0f);
        EXPECT_EQ(r.dimensions[0].direction.x, 1.0f);
    }
}

// The count answers what the generator would make, without making it.
TEST(CountAutoDimensions, MatchesTheGenerator) {
    Mesh mesh;
    const std::uint32_t a = add_strip(mesh, 0, 4);
    const std::uint32_t b = add_strip(mesh, 1, 2, 1);
    const std::uint32_t tiny = add_strip(mesh, 5, 5.001f);
    add_wall(mesh, 3);
    const std::uint32_t wall = 3;
    const float inf = std::numeric_limits<float>::infinity();
    const auto far = mesh.add_triangle(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({inf, 0, 0}), mesh.add_vertex({0, 2, 0}));
    const std::uint32_t far_face = far ? *far : 998;
    struct Row {
        const char* name;
        std::vector<std::uint32_t> faces;
        bool overall;
    };
    const Row rows[] = {
        {"none", {}, true},
        {"across the axis only", {wall}, true},
        {"one face and the overall", {a}, true},
        {"without the overall", {a, b}, false},
        {"too small a span is left out", {a, b, tiny, wall}, true},
        {"a span that cannot be packed", {a, far_face}, true},
        {"a dead and an unknown id", {a, 999}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DimensionGenerator options;
        options.overall = row.overall;
        const AutoDimensionResult made = generate_auto_dimensions(mesh, row.faces, options);
        const AutoDimensionCount counted = count_auto_dimensions(mesh, row.faces, options);
        EXPECT_EQ(counted.dimensions, made.dimensions.size());
        EXPECT_EQ(counted.error, made.error);
    }
}

TEST(ChainDimensions, GapsBetweenCrossingsAndTheOverall) {
    const DimensionChainOptions options;
    const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {1.003f, 0, 0}, {3, 0, 0}};
    const std::vector<Dimension> chain = chain_dimensions(points, {1, 0, 0}, options);
    // 0-1, 1.003-3 (the 0.003 gap is skipped), and the overall 0-3.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_FLOAT_EQ(chain[0].value, 1.0f);
    EXPECT_FLOAT_EQ(chain[1].value, 1.997f);
    EXPECT_FLOAT_EQ(chain[2].value, 3.0f);
    EXPECT_FLOAT_EQ(chain[2].offset, chain[0].offset + 0.6f);
    EXPECT_EQ(chain[0].anchor_a.kind, kAnchorFree);

    EXPECT_TRUE(chain_dimensions({{0, 0, 0}}, {1, 0, 0}, options).empty());
    // A degenerate direction falls back to the line from first to last point; when that is
    // degenerate too, nothing is made.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(chain_dimensions({{0, 0, 0}, {0, 2, 0}}, {nan, 0, 0}, options).size(), 2u);
    EXPECT_TRUE(chain_dimensions({{1, 1, 1}, {1, 1, 1}}, {0, 0, 0}, options).empty());
}

TEST(ChainDimensions, AlongARayRecordsOneUndoGroup) {
    Mesh mesh;
    add_wall(mesh, 0);
    add_wall(mesh, 1);
    add_wall(mesh, 3);
    CommandHistory history;
    const DimensionChainOptions options;
    EXPECT_EQ(chain_dimensions_along_ray(mesh, history, {-1, 0, 0}, {1, 0, 0}, 10, options), 3u);
    EXPECT_EQ(mesh.dimensions().size(), 3u);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.command_at(0)->label(), "Chain Dimensions");
    history.undo();
    EXPECT_TRUE(mesh.dimensions().empty());
    history.redo();
    EXPECT_EQ(mesh.dimensions().size(), 3u);

    // One crossing, or a degenerate direction: nothing recorded.
    EXPECT_EQ(chain_dimensions_along_ray(mesh, history, {2, 0, 0}, {1, 0, 0}, 10, options), 0u);
    EXPECT_EQ(chain_dimensions_along_ray(mesh, history, {-1, 0, 0}, {0, 0, 0}, 10, options), 0u);
    EXPECT_EQ(history.size(), 1u);
}

TEST(RecordDimensions, AutoDimensionsUndoAsOneStep) {
    Mesh mesh;
    add_strip(mesh, 0, 4);
    add_strip(mesh, 4, 6);
    CommandHistory history;
    const AutoDimensionResult r = generate_auto_dimensions(mesh, {0, 1}, DimensionGenerator{});
    EXPECT_EQ(record_dimensions(mesh, history, r.dimensions, "Auto Dimension"), 3u);
    ASSERT_EQ(history.size(), 1u);
    history.undo();
    EXPECT_EQ(history.last_label(), "Auto Dimension");
    EXPECT_TRUE(mesh.dimensions().empty());
    EXPECT_EQ(record_dimensions(mesh, history, {}, "Auto Dimension"), 0u);
    EXPECT_EQ(history.open_group_count(), 0u);
}

TEST(ReanchorDimensions, FollowsTheGeometryAndCutsLooseWhatWentAway) {
    Mesh mesh;
    const std::uint32_t face = add_strip(mesh, 0, 2);
    const AutoDimensionResult r = generate_auto_dimensions(mesh, {face}, DimensionGenerator{});
    mesh.dimensions().push(r.dimensions[0]);
    Dimension labelled = r.dimensions[0];
    labelled.text = "span";
    mesh.dimensions().push(labelled);
    Dimension free = make_along_dimension({0, 5, 0}, {1, 5, 0}, {1, 0, 0}, 0.5f, 0, 0, 0);
    mesh.dimensions().push(free);

    EXPECT_EQ(reanchor_dimensions(mesh), 0u);
    // A free anchor whose end was moved snaps back to its stored point.
    mesh.dimensions()[2].a = {0.5f, 5, 0};
    EXPECT_TRUE(reanchor_dimension(mesh, mesh.dimensions()[2]));
    EXPECT_EQ(mesh.dimensions()[2].a.x, 0.0f);

    // Moving the max vertex re-measures; an automatic label follows, a user text stays.
    const std::uint32_t max_vertex = mesh.dimensions()[0].anchor_b.element;
    mesh.vertices().write(max_vertex).x = 3.0f;
    EXPECT_EQ(reanchor_dimensions(mesh), 2u);
    EXPECT_FLOAT_EQ(mesh.dimensions()[0].value, 3.0f);
    EXPECT_EQ(mesh.dimensions()[0].text, mesh.dimensions()[0].auto_label());
    EXPECT_EQ(mesh.dimensions()[1].text, "span");

    // A deleted vertex cuts its anchor loose; the second run finds nothing to do.
    mesh.vertices().write(max_vertex).alive = 0;
    EXPECT_EQ(reanchor_dimensions(mesh), 2u);
    EXPECT_EQ(mesh.dimensions()[0].anchor_b.kind, kAnchorFree);
    EXPECT_EQ(mesh.dimensions()[0].anchor_b.element, kNoId);
    EXPECT_EQ(mesh.dimensions()[0].b.x, 3.0f);
    EXPECT_EQ(reanchor_dimensions(mesh), 0u);
}

TEST(ResolveDimensionAnchor, EveryKind) {
    Mesh mesh;
    const std::uint32_t face = add_strip(mesh, 0, 2);
    std::uint32_t edge = kNoId;
    for (std::uint64_t e = 0; e < mesh.edges().size() && edge == kNoId; ++e) {
        std::uint32_t a = 0, b = 0;
        if (mesh.edge_endpoints(static_cast<std::uint32_t>(e), a, b) && a == 0 && b == 1)
            edge = static_cast<std::uint32_t>(e);
    }
    ASSERT_NE(edge, kNoId);
    struct Row {
        const char* name;
        DimensionAnchor anchor;
        bool ok;
        Vec3 point;
    };
    const Row rows[] = {
        {"free", {kAnchorFree, kNoId, 0, {7, 8, 9}}, true, {7, 8, 9}},
        {"vertex", {kAnchorVertex, 1, 0, {}}, true, {2, 0, 0}},
        {"vertex out of range", {kAnchorVertex, 99, 0, {}}, false, {}},
        {"edge, t clamped", {kAnchorEdge, edge, 1.5f, {}}, true, {2, 0, 0}},
        {"edge midpoint", {kAnchorEdge, edge, 0.5f, {}}, true, {1, 0, 0}},
        {"edge out of range", {kAnchorEdge, 999, 0.5f, {}}, false, {}},
        {"face", {kAnchorFace, face, 0, {}}, true, {1, 0.5f, 0}},
        {"face out of range", {kAnchorFace, 5, 0, {}}, false, {}},
        {"unknown kind", {9, 0, 0, {}}, false, {}},
    };
    for (const Row& row : rows) {
        Vec3 p{-1, -1, -1};
        EXPECT_EQ(mesh.resolve_dimension_anchor(row.anchor, p), row.ok) << row.name;
        if (row.ok) {
            EXPECT_FLOAT_EQ(p.x, row.point.x) << row.name;
            EXPECT_FLOAT_EQ(p.y, row.point.y) << row.name;
            EXPECT_FLOAT_EQ(p.z, row.point.z) << row.name;
        }
    }
}

}  // namespace
}  // namespace zelkor
