// The selected-edge lines: plain and indexed forms and where one ends and the other begins,
// duplicate pairs drawn once, curve segments, the parallel index build equal to a serial
// one, and the staleness test (selection, vertex writes, undo with curves selected).
#include <gtest/gtest.h>

#include <numeric>

#include "app/view/selected_edge_lines.h"
#include "core/commands/command.h"
#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"
#include "shell_fixture.h"

using namespace zelkor;

namespace {

class EdgeLines : public zelkor::testing::ShellTest {
  protected:
    EdgeLines() {
        app().root_mesh = &app().document.model_mesh();
        mesh().clear();
    }
    Mesh& mesh() { return *app().root_mesh; }
    // N triangles on their own vertices; returns their edge ids in id order (every edge
    // joins a pair of vertices no other edge joins).
    std::vector<std::uint32_t> triangles(int n) {
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i);
            const std::uint32_t a = mesh().add_vertex({x, 0, 0});
            const std::uint32_t b = mesh().add_vertex({x + 0.5f, 0, 0});
            const std::uint32_t c = mesh().add_vertex({x, 1, 0});
            mesh().add_triangle(a, b, c);
        }
        std::vector<std::uint32_t> edges;
        for (std::uint32_t e = 0; e < mesh().edges().size(); ++e)
            if (mesh().edges()[e].alive) edges.push_back(e);
        return edges;
    }
    GpuViewport& view() { return app().gpu_viewport; }
};

}  // namespace

TEST_F(EdgeLines, FormChosenBySizeAndCurves) {
    const std::vector<std::uint32_t> all = triangles(1400);  // 4200 edges
    ASSERT_GE(all.size(), 4096u);
    struct Case {
        std::size_t edges;
        bool with_curve;
        bool indexed;
    };
    const std::uint32_t curve = mesh().add_curve({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, false);
    for (const Case c : {Case{4095, false, false}, Case{4096, false, true}, Case{4096, true, false}}) {
        SCOPED_TRACE(c.edges);
        app().selected_edges.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.edges));
        app().selected_curve_ids.clear();
        if (c.with_curve) app().selected_curve_ids.push_back(curve);
        ASSERT_TRUE(selected_edge_lines_stale());
        build_selected_edge_lines();
        EXPECT_FALSE(selected_edge_lines_stale());
        EXPECT_EQ(view().selection_uses_line_vertices != 0, c.indexed);
        if (c.indexed) {
            EXPECT_EQ(view().selection_indices.size(), 2 * c.edges);
            EXPECT_EQ(view().selection_line_vertices->size(), mesh().vertices().size());
        } else {
            EXPECT_EQ(view().selection_points.size(), 2 * c.edges + (c.with_curve ? 4u : 0u));
        }
        EXPECT_EQ(view().selection_key, app().edge_lines_key.generation);
        EXPECT_FLOAT_EQ(view().selection_style[1], 0.8627451f);
    }
}

TEST_F(EdgeLines, DuplicatePairsDrawnOnceAndCurvesClosed) {
    // Two triangles over the same two vertices: the edge between them exists twice.
    const std::uint32_t a = mesh().add_vertex({0, 0, 0});
    const std::uint32_t b = mesh().add_vertex({1, 0, 0});
    mesh().add_triangle(a, b, mesh().add_vertex({0, 1, 0}));
    mesh().add_triangle(b, a, mesh().add_vertex({0, -1, 0}));
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < mesh().edges().size(); ++e)
        if (mesh().edges()[e].alive) edges.push_back(e);
    ASSERT_EQ(edges.size(), 6u);
    edges.push_back(999999);  // not an edge: skipped
    app().selected_edges = edges;
    build_selected_edge_lines();
    EXPECT_EQ(view().selection_points.size(), 5u * 2u);

    const std::uint32_t open = mesh().add_curve({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}}, false);
    const std::uint32_t closed = mesh().add_curve({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}}, true);
    app().selected_edges.clear();
    app().selected_curve_ids = {open};
    build_selected_edge_lines();
    EXPECT_EQ(view().selection_points.size(), 2u * 2u);
    app().selected_curve_ids = {closed};
    build_selected_edge_lines();
    ASSERT_EQ(view().selection_points.size(), 3u * 2u);
    EXPECT_EQ(view().selection_points[4].y, 1.0f);  // the closing segment runs back to the first point
    EXPECT_EQ(view().selection_points[5].y, 0.0f);
}

TEST_F(EdgeLines, ParallelIndicesEqualASerialBuild) {
    // Ids in a shuffled order with dead pairs and masked entries, over several chunks.
    const std::size_t n = 100000;
    std::vector<std::uint64_t> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = (i % 97 == 0) ? ~std::uint64_t(0) : ((std::uint64_t(i + 1) << 32) | i);
    std::vector<std::uint32_t> ids(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = static_cast<std::uint32_t>((i * 7919) % n);
    std::vector<std::uint8_t> mask(n, 1);
    for (std::size_t i = 0; i < n; i += 13) mask[i] = 0;
    std::vector<std::uint32_t> serial(2 * n);
    const std::uint64_t kept = count_selected_edge_pairs_chunk(ids, mask, pairs, 0, n);
    write_selected_edge_pairs_chunk(ids, mask, pairs, 0, n, serial.data());
    serial.resize(2 * kept);
    EXPECT_EQ(selected_edge_pair_indices(ids, mask, pairs), serial);
    EXPECT_LT(kept, n);
    EXPECT_EQ(serial[0], ids[1]);  // ids[0] is masked; pairs keep their own order
}

TEST_F(EdgeLines, StaleAfterSelectionChangesVertexWritesAndUndo) {
    const std::vector<std::uint32_t> all = triangles(1400);
    app().selected_edges = all;
    build_selected_edge_lines();
    const std::uint64_t version = edge_positions_cache().version;
    EXPECT_FALSE(selected_edge_lines_stale());
    // The same selection again: nothing to rebuild, the positions kept.
    build_selected_edge_lines();
    EXPECT_EQ(edge_positions_cache().version, version);

    app().selected_edges.pop_back();
    EXPECT_TRUE(selected_edge_lines_stale());
    build_selected_edge_lines();
    EXPECT_EQ(edge_positions_cache().version, version);  // a selection change keeps the positions

    // One vertex moved: stale, and the positions are rebuilt on the next indexed upload.
    mesh().vertices().write(0).x = 0.5f;
    EXPECT_TRUE(selected_edge_lines_stale());
    build_selected_edge_lines();
    EXPECT_GT(edge_positions_cache().version, version);
    EXPECT_EQ((*view().selection_line_vertices)[0].x, 0.5f);
    EXPECT_FALSE(selected_edge_lines_stale());

    // With a curve selected, a change of the history alone makes the lines stale.
    const std::uint32_t curve = mesh().add_curve({{0, 0, 1}, {1, 0, 1}}, false);
    app().selected_curve_ids = {curve};
    build_selected_edge_lines();
    EXPECT_FALSE(selected_edge_lines_stale());
    struct Mark : Command {
        std::string label() const override { return "Mark"; }
        void redo() override {}
        void undo() override {}
    };
    app().history.execute(std::make_unique<Mark>());
    EXPECT_TRUE(selected_edge_lines_stale());
    build_selected_edge_lines();
    EXPECT_FALSE(selected_edge_lines_stale());
    app().history.undo();
    EXPECT_TRUE(selected_edge_lines_stale());
}

TEST_F(EdgeLines, TheKeyRecordsTheHistoryStateAFreshStampAndACount) {
    struct Mark : Command {
        std::string label() const override { return "Mark"; }
        void redo() override {}
        void undo() override {}
    };
    for (int i = 0; i < 3; ++i) app().history.execute(std::make_unique<Mark>());
    app().history.undo();  // three commands, undo position 2
    const std::uint32_t curve = mesh().add_curve({{0, 0, 1}, {1, 0, 1}}, false);
    app().selected_curve_ids = {curve};
    const std::uint64_t count = app().edge_lines_key.generation;
    const std::uint32_t before = current_block_stamp();
    record_edge_line_key();
    const SelectedEdgeLinesKey& k = app().edge_lines_key;
    // ((n * 2^32 + u) * 4) + 1 (u < n) + 2 (u != 0).
    EXPECT_EQ(k.history_state, ((std::uint64_t{3} << 32) + 2) * 4 + 1 + 2);
    EXPECT_EQ(k.stamp, before + 1);  // the counter's new value
    EXPECT_EQ(current_block_stamp(), before + 1);
    EXPECT_EQ(k.generation, count + 1);
    EXPECT_EQ(k.mesh, &mesh());
    EXPECT_EQ(k.serial, mesh().serial());
    EXPECT_EQ(k.active_mesh, &mesh());
    EXPECT_EQ(k.active_serial, mesh().serial());
    EXPECT_EQ(k.active_curve_count, 1u);
    EXPECT_EQ(k.curve_ids, std::vector<std::uint64_t>{curve});
    // Nothing undone and nothing to redo, and an empty history.
    app().history.redo();
    record_edge_line_key();
    EXPECT_EQ(app().edge_lines_key.history_state, ((std::uint64_t{3} << 32) + 3) * 4 + 2);
    app().history.clear();
    record_edge_line_key();
    EXPECT_EQ(app().edge_lines_key.history_state, 0u);
    EXPECT_EQ(app().edge_lines_key.generation, count + 3);
}
