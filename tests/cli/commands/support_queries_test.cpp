// In-process tests of the console support queries: statistics counters, quad
// readings of faces, the null-mesh writer and the result-line words.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/commands/option_words.h"
#include "cli/commands/quad_queries.h"
#include "cli/commands/statistics.h"
#include "command_fixture.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

// Four separate triangles, faces 0..3.
Mesh four_triangles() {
    Mesh m;
    for (int i = 0; i < 4; ++i) {
        const float x = 3.0f * i;
        m.add_triangle(m.add_vertex({x, 0, 0}), m.add_vertex({x + 1, 0, 0}),
                       m.add_vertex({x, 1, 0}));
    }
    return m;
}

TEST(StatisticsCounters, ShownFacesFollowLayerBitsAndFlags) {
    Mesh m = four_triangles();
    // The layer setter refuses the no-layer id and grows the bits, so the
    // records are written directly: a file or an import can hold both.
    m.faces().write(0).layer = kInvalidLayer;  // no layer: not shown
    m.set_face_layer(1, 1);
    m.set_layer_visible(1, false);  // layer switched off: not shown
    m.faces().write(2).layer = 40;  // past the layer bits: shown
    const std::uint64_t bits_before = m.layer_bits().size();
    EXPECT_EQ(count_shown_faces(m), 2u);  // faces 2 and 3
    EXPECT_EQ(m.layer_bits().size(), bits_before);
    m.hide_face(3);
    EXPECT_EQ(count_shown_faces(m), 1u);
    m.erase_face(2);
    EXPECT_EQ(count_shown_faces(m), 0u);
}

TEST(StatisticsCounters, UsedAndUnusedMaterials) {
    Mesh m = four_triangles();
    m.set_face_material(0, 0);
    m.set_face_material(1, 0);
    m.set_face_material(2, 3);
    m.set_face_material(3, 7);
    m.erase_face(3);  // dead faces count nowhere
    struct Case {
        std::uint64_t library;
        std::uint64_t unused;
    };
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{4, 2}, Case{8, 6}}) {
        EXPECT_EQ(count_unused_materials(m, c.library), c.unused) << c.library;
    }
    EXPECT_EQ(count_used_materials(m), 2u);
    EXPECT_EQ(scene_count(Document{}), 0u);
}

// A fan of three triangles around vertex 0 whose two inner edges are soft,
// a triangle whose only soft edge is on the boundary, and a triangle joined
// to a quad across a soft edge.
struct QuadCases {
    Mesh m;
    QuadCases() {
        const Vec3 p[] = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},    {0, 1, 0},  {-1, 1, 0},
                          {5, 0, 0},  {6, 0, 0},  {5, 1, 0},    {10, 0, 0}, {11, 0, 0},
                          {11, 1, 0}, {10, 1, 0}, {12, 0.5f, 0}};
        for (const Vec3 v : p) m.add_vertex(v);
        m.add_triangle(0, 1, 2);    // face 0
        m.add_triangle(0, 2, 3);    // face 1
        m.add_triangle(0, 3, 4);    // face 2
        m.add_triangle(5, 6, 7);    // face 3
        m.add_quad(8, 9, 10, 11);   // face 4 (9-10 shared)
        m.add_triangle(9, 12, 10);  // face 5
        m.link_shared_edges();
        m.set_edge_soft(test::edge_between(m, 0, 2), 1);
        m.set_edge_soft(test::edge_between(m, 0, 3), 1);
        m.set_edge_soft(test::edge_between(m, 5, 6), 1);
        m.set_edge_soft(test::edge_between(m, 9, 10), 1);
        m.erase_face(m.add_quad(m.add_vertex({20, 0, 0}), m.add_vertex({21, 0, 0}),
                                m.add_vertex({21, 1, 0}), m.add_vertex({20, 1, 0}))
                         .value());  // face 6, dead
    }
};

TEST(QuadQueries, FacesThatStandForNoQuad) {
    const QuadCases q;
    // 1: the fan's middle triangle, two soft edges; 3: soft boundary edge;
    // 5: soft edge to a quad; 6: dead; 99 and kNoId: unknown.
    for (const std::uint32_t face : {1u, 3u, 5u, 6u, 99u, kNoId}) {
        EXPECT_FALSE(quad_at(q.m, face).valid) << face;
        EXPECT_FALSE(is_quad(q.m, face)) << face;
        EXPECT_FALSE(quad_diagonal(q.m, face).valid) << face;
    }
    EXPECT_TRUE(is_quad(q.m, 4));
    EXPECT_TRUE(quad_at(q.m, 4).native);
    // The fan's outer triangles have one soft edge each, shared with the
    // middle triangle: each reads as a quad with it.
    const QuadInfo outer = quad_at(q.m, 0);
    ASSERT_TRUE(outer.valid);
    EXPECT_EQ(outer.face1, 1u);
    EXPECT_FALSE(outer.native);
}

TEST(QuadQueries, DiagonalsAndValence) {
    const Mesh m = test::quads_mesh();
    const QuadDiagonals d = quad_diagonal(m, 2);  // the 1 by 2 rectangle
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.diagonal0_first, 4u);
    EXPECT_EQ(d.diagonal0_second, 6u);
    EXPECT_EQ(d.diagonal1_first, 5u);
    EXPECT_EQ(d.diagonal1_second, 7u);
    EXPECT_FLOAT_EQ(d.length0, std::sqrt(5.0f));
    EXPECT_TRUE(d.first_not_longer);
    EXPECT_EQ(vertex_valence(m, 0), 3u);
    EXPECT_EQ(vertex_valence(m, 999), 0u);
    const std::vector<std::uint32_t> ring = face_edges(m, 2);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[0], test::edge_between(m, 4, 5));
    EXPECT_EQ(ring[3], test::edge_between(m, 7, 4));
}

TEST(ModelFiles, NullMeshWritesTheRootMeshAndAFailedWriteKeepsTheFile) {
    char folder[] = "/tmp/zelkor_model_files_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path dir = folder;
    Document doc;
    const MaterialLibrary materials = default_material_library();
    doc.root()->mesh = test::grid_mesh();
    const Mesh working = test::quads_mesh();
    struct Case {
        const Mesh* mesh;
        std::uint64_t faces;
    };
    for (const Case c : {Case{nullptr, 9}, Case{&working, 5}}) {
        ASSERT_TRUE(save_native_model(dir / "m.zelk", doc, materials, c.mesh));
        const std::string bytes = test::slurp(dir / "m.zelk");
        EXPECT_EQ(bytes.substr(bytes.size() - 10), "ENDZELKOR\n");
        Document back_doc;
        MaterialLibrary back_materials;
        Mesh back;
        ASSERT_TRUE(read_native_model_file((dir / "m.zelk").string(), back_doc, back_materials,
                                           back, nullptr, true));
        EXPECT_EQ(back.count_alive_faces(), c.faces);
    }
    const std::string before = test::slurp(dir / "m.zelk");
    EXPECT_FALSE(save_native_model(dir / "no/such/folder/m.zelk", doc, materials, nullptr));
    EXPECT_EQ(test::slurp(dir / "m.zelk"), before);
    std::filesystem::remove_all(dir);
}

TEST(ModelFiles, SessionSaveRecordsThePathOnlyOnSuccess) {
    char folder[] = "/tmp/zelkor_session_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path dir = folder;
    LoadedModel session;
    session.materials = default_material_library();
    session.mesh = test::grid_mesh();
    session.path = "old.zelk";
    session.state = 1;
    EXPECT_FALSE(save_session_to(session, dir / "missing/m.zelk"));
    EXPECT_EQ(session.path, "old.zelk");
    EXPECT_EQ(session.state, 1);
    ASSERT_TRUE(save_session_to(session, dir / "m.zelk"));
    EXPECT_EQ(session.path, (dir / "m.zelk").string());
    EXPECT_EQ(session.state, 0);
    LoadedModel back;
    ASSERT_TRUE(load_native_model(back, (dir / "m.zelk").string(), true));
    EXPECT_EQ(back.mesh.count_alive_faces(), 9u);
    std::filesystem::remove_all(dir);
}

TEST(OptionWords, NamesWithTheirFallbacks) {
    struct Case {
        std::string_view (*name)(std::int32_t);
        std::int32_t value;
        std::string_view word;
    };
    const Case cases[] = {
        {node_match_mode_name, 0, "exact"},
        {node_match_mode_name, 1, "contains"},
        {node_match_mode_name, 2, "prefix"},
        {node_match_mode_name, 3, "suffix"},
        {node_match_mode_name, 9, "contains"},
        {uv_pattern_name, 1, "checker"},
        {uv_pattern_name, 2, "brick"},
        {uv_pattern_name, 7, "none"},
        {drape_direction_name, 1, "up"},
        {drape_direction_name, 0, "down"},
        {move_to_plane_mode_name, 1, "along-normal"},
        {move_to_plane_mode_name, 5, "along-z"},
        {board_side_name, 0, "length-min"},
        {board_side_name, 5, "thickness-max"},
        {board_side_name, 6, "?"},
        {board_side_name, -1, "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name(c.value), c.word) << c.value;
}

}  // namespace
}  // namespace zelkor
