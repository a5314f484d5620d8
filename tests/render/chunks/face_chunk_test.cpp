/*
 * Builds vertex blocks from small meshes made in code and checks the vertices, face ranges,
 * bounds, UVs and used-material lists that come out. A mesh is set up first, then `build` runs the
 * chunk builder into a fresh `Built`, and the assertions read the result by vertex position in the
 * list, which works because a quad emits six unindexed vertices, doubled when it has a back
 * material. The smoothing tests must mark soft edges before they construct `Smoothing`, since it
 * reads the flags once and hands the builder pointers to its own tables. The thread-count test
 * calls the builder directly, so that each job writes into its own slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "chunk_fixtures.h"
#include "core/document/material.h"
#include "core/foundation/parallel.h"
#include "core/uv.h"
#include "render/chunks/chunk_marks.h"
#include "render/chunks/face_chunk_builder.h"

namespace zelkor::gpu {
namespace {

using testing::edge_between;
using testing::quad_grid;

// Owns both outputs of one chunk build, so a test can keep several results side by side and
// compare them after changing the mesh.
struct Built {
    ChunkBlock block;
    std::vector<std::int32_t> used;
};

// Starts from empty outputs on each call, so nothing carries over between builds. `k` is the chunk
// index; the default of 0 covers the first 1024 faces, enough for the small meshes here. A null
// `smoothing` leaves the vertices with plain face normals.
Built build(const Mesh& m, const MeshBuildOptions& options, const FaceBuildParams& params = {},
            const SmoothingContext* smoothing = nullptr, std::uint32_t k = 0) {
    Built b;
    build_face_chunk(m, options, k, b.block, b.used, params, smoothing);
    return b;
}

// Ids 0 to 5 index this list, and id 4 keeps the default material. The albedos are chosen so that
// one colour byte tells which material a vertex took: red 255 means 1, green 255 means 2, and a
// grey of 128 means 5.
std::vector<Material> three_materials() {
    std::vector<Material> list(6);
    list[0].albedo = {0.2f, 0.2f, 0.2f};
    list[1].albedo = {1.0f, 0.0f, 0.0f};
    list[2].albedo = {0.0f, 1.0f, 0.0f};
    list[2].roughness = 0.25f;
    list[3].albedo = {0.0f, 0.0f, 1.0f};
    // Naming an image is what makes faces of material 3 expect `pad` 255 in the texture test.
    list[3].albedo_map = "materials/textures/brick.png";
    list[5].albedo = {0.5f, 0.5f, 0.5f};
    return list;
}

TEST(GpuRecords, VertexFactoryPacksClampedBytes) {
    const GpuVertex v = make_gpu_vertex({0, 0, -1}, 1.5f, 0.5f, -1.0f, 0.6f, 0.0f, 1.0f);
    // Colours are clamped to 0..1, scaled by 255 and rounded: 1.5 gives 255, 0.5 gives 127.5 and
    // so 128, and -1 gives 0. Roughness 0.6 becomes 153 the same way.
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.g, 128);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(v.a, 255);
    EXPECT_EQ(v.roughness, 153);
    EXPECT_EQ(v.opacity, 255);
    EXPECT_EQ(v.pad, 0);
    // The factory leaves the position at zero; `append_vertex` fills it in, which lets one
    // prepared vertex serve several corners.
    EXPECT_EQ(v.position(), (Vec3{0, 0, 0}));
    // NaN needs a defined result because converting it to an integer is undefined behaviour in
    // C++.
    EXPECT_EQ(pack_unit_byte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(pack_normal_byte(-1.0f), -127);
    // Normals scale by 127, not 255: 0.999 * 127 is 126.87, which truncates to 126.
    EXPECT_EQ(pack_normal_byte(0.999f), 126);  // truncated, not rounded
    std::vector<GpuVertex> list;
    std::vector<float> uvs;
    append_vertex(list, {1, 2, 3}, v, &uvs, 0.25f, 0.75f);
    append_vertex(list, {4, 5, 6}, v);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(uvs, (std::vector<float>{0.25f, 0.75f}));
}

TEST(FaceChunk, QuadBackMaterialAndBits) {
    Mesh m = quad_grid(1, 1);
    const std::vector<Material> mats = three_materials();
    MeshBuildOptions options;
    options.materials = &mats;
    m.set_face_material(0, 1);
    Built plain = build(m, options);
    // One quad is two triangles with no index sharing, hence six vertices.
    ASSERT_EQ(plain.block.vertices.size(), 6u);
    EXPECT_EQ(plain.block.vertices[0].r, 255);
    EXPECT_EQ(plain.block.vertices[0].a, 255);
    EXPECT_EQ(plain.block.vertices[0].nz, 1.0f);
    ASSERT_EQ(plain.block.face_ranges.size(), 1u);
    EXPECT_EQ(plain.block.face_ranges[0].vertex_count, 6u);
    EXPECT_EQ(plain.block.face_ranges[0].flag_a, 1);
    EXPECT_EQ(plain.used, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(plain.block.bounds_valid);
    // Bounds hold the three minimums and then the three maximums; the grid is flat, so both z
    // values are 0.
    EXPECT_EQ(plain.block.bounds, (std::array<float, 6>{0, 0, 0, 1, 1, 0}));

    FaceExtras extras;
    extras.back_material = 2;
    extras.casts_shadows = 0;
    m.set_face_extras(0, extras);
    Built back = build(m, options);
    // The back material adds a reversed copy of the six front vertices within the same face range,
    // so the range count doubles to 12 while the number of ranges stays at one.
    ASSERT_EQ(back.block.vertices.size(), 12u);
    EXPECT_EQ(back.block.face_ranges[0].vertex_count, 12u);
    EXPECT_EQ(back.used, (std::vector<std::int32_t>{1, 2}));
    const std::uint8_t bits = kFaceBitBackMaterial | kFaceBitNoCast;
    for (std::size_t i = 0; i < 6; ++i) {
        const GpuVertex& front = back.block.vertices[i];
        // Face bits are stored inverted in alpha: a face without flags has 255, and each set bit
        // is subtracted from it. Code reading the byte has to invert it first.
        EXPECT_EQ(front.a, 255 - bits);
        // The back copy runs A, C, B with the back material and the normal negated.
        const GpuVertex& copy = back.block.vertices[6 + i];
        const std::size_t tri = i / 3 * 3;
        // Swaps the second and third corner inside each triangle, so copies 0, 1, 2, 3, 4, 5 come
        // from fronts 0, 2, 1, 3, 4, 5 with the last pair exchanged to 5, 4.
        const std::size_t src = tri + (i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 1));
        EXPECT_EQ(copy.position(), back.block.vertices[src].position());
        EXPECT_EQ(copy.nz, -1.0f);
        EXPECT_EQ(copy.g, 255);
        EXPECT_EQ(copy.r, 0);
        // Material 2 has roughness 0.25, and 63.75 rounds to 64.
        EXPECT_EQ(copy.roughness, 64);
        EXPECT_EQ(copy.a, front.a);
        EXPECT_EQ(copy.pad, 0);
    }
}

TEST(FaceChunk, HiddenFacesLayersAndInheritedMaterial) {
    Mesh m = quad_grid(3, 1);
    const std::vector<Material> mats = three_materials();
    MeshBuildOptions options;
    options.materials = &mats;
    m.hide_face(1);
    // Written straight into the face record to plant a layer number that names no layer.
    m.faces().write(2).layer = -1;  // as a loaded file may hold
    Built off = build(m, options);
    EXPECT_EQ(off.block.face_ranges.size(), 1u);  // the hidden face and the layer -1 face left out
    options.show_hidden = true;
    Built ghosts = build(m, options);
    // `show_hidden` brings back the hidden face but not the one on layer -1, so two of the three
    // faces have ranges.
    ASSERT_EQ(ghosts.block.face_ranges.size(), 2u);
    const GpuVertex& shown = ghosts.block.vertices[ghosts.block.face_ranges[0].first_vertex];
    const GpuVertex& ghost = ghosts.block.vertices[ghosts.block.face_ranges[1].first_vertex];
    // A shown face keeps the high bit of alpha set, while a ghost falls below 128; this is how the
    // two are told apart in one vertex list.
    EXPECT_GE(shown.a, 248);
    EXPECT_LT(ghost.a, 128);
    EXPECT_EQ(ghost.a, 0);

    // Material 0 takes the node's material; without one it is white.
    FaceBuildParams params;
    params.inherited_material = 5;
    Built inherited = build(m, options, params);
    EXPECT_EQ(inherited.block.vertices[0].r, 128);
    // Two faces are built here and both inherit material 5, yet the id is listed once.
    EXPECT_EQ(inherited.used, (std::vector<std::int32_t>{5}));
    Built white = build(m, options);
    // Entry 0 of the library has albedo 0.2, which would give 51. Getting 255 shows that id 0
    // means "no material" and is not looked up.
    EXPECT_EQ(white.block.vertices[0].r, 255);
    EXPECT_EQ(white.used, (std::vector<std::int32_t>{0}));
    // No library: the default surface, no used list.
    Built bare = build(m, MeshBuildOptions{});
    EXPECT_EQ(bare.block.vertices[0].roughness, 153);
    EXPECT_TRUE(bare.used.empty());
    // A material id the library lacks draws with the default surface.
    m.set_face_material(0, 4000);
    Built unknown = build(m, options);
    EXPECT_EQ(unknown.block.vertices[0].r, 255);
    // The used list records the id the face asked for, even when the surface drawn is the
    // fallback.
    EXPECT_EQ(unknown.used.front(), 4000);
}

TEST(FaceChunk, TexturesAtlasCellsAndUvs) {
    Mesh m = quad_grid(2, 1);
    const std::vector<Material> mats = three_materials();
    MeshBuildOptions options;
    options.materials = &mats;
    m.set_face_material(0, 3);  // names an image
    m.set_face_material(1, 2);
    Built image = build(m, options);
    EXPECT_EQ(image.block.vertices[0].pad, 255);
    EXPECT_EQ(image.block.vertices[6].pad, 0);
    EXPECT_TRUE(image.block.uvs.empty());  // no stored UVs, no atlas: no UV list

    // An atlas list where the image material has no cell keeps the image selector.
    const std::vector<std::int32_t> atlas{-1, -1, 3, -1};
    // The list is indexed by material id: material 2 has cell 3 and material 3 has -1, meaning no
    // cell.
    options.atlas_slots = &atlas;
    Built cells = build(m, options);
    // Once an atlas is given, the UV list holds a pair for each vertex, including those without a
    // cell, so vertex i stays at 2 * i.
    ASSERT_EQ(cells.block.uvs.size(), 2 * cells.block.vertices.size());
    EXPECT_EQ(cells.block.vertices[0].pad, 255);
    // The selector is the cell number plus one, so cell 3 gives 4 and 0 stays free for untextured
    // vertices.
    EXPECT_EQ(cells.block.vertices[6].pad, 4);
    const ProjectedUv p = projected_uv(cells.block.vertices[6].position(), {0, 0, 1}, mats[2]);
    // Vertex 6 is the first of face 1, so its pair sits at 12 and 13.
    EXPECT_EQ(cells.block.uvs[12], p.u);
    EXPECT_EQ(cells.block.uvs[13], p.v);
    EXPECT_EQ(cells.block.uvs[0], 0.0f);  // no cell, no stored UVs: zeros

    // Stored corner UVs win over the projection.
    ASSERT_TRUE(m.set_face_uvs(1, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}));
    Built stored = build(m, options);
    bool found = false;
    for (std::size_t i = 6; i < 12; ++i) {
        const float u = stored.block.uvs[2 * i];
        // Which corner lands on which vertex depends on the triangulation, so the test accepts any
        // of the four stored u values.
        EXPECT_TRUE(u == 0.1f || u == 0.3f || u == 0.5f || u == 0.7f);
        found = true;
    }
    EXPECT_TRUE(found);
    // Stored UVs replace the coordinates but leave the choice of atlas cell alone.
    EXPECT_EQ(stored.block.vertices[6].pad, 4);
}

TEST(FaceChunk, EmptyChunkAndDamagedInput) {
    Mesh m = quad_grid(2, 2);
    for (std::uint32_t f = 0; f < 4; ++f) m.erase_face(f);
    Built empty = build(m, MeshBuildOptions{});
    EXPECT_TRUE(empty.block.vertices.empty());
    // With no vertices there is no box to report, so readers must check `bounds_valid` before
    // using `bounds`.
    EXPECT_FALSE(empty.block.bounds_valid);
    // Four faces fill part of chunk 0, so chunk 7 starts past the end and must come out empty
    // rather than read out of range.
    Built past = build(quad_grid(2, 2), MeshBuildOptions{}, {}, nullptr, 7);
    EXPECT_TRUE(past.block.vertices.empty());

    // A ring that never returns to its start and a corner naming a missing vertex are
    // skipped; a NaN corner builds without hanging.
    Mesh broken = quad_grid(3, 1);
    // This is an out-of-range index that differs from `kNoId`, so comparing with the sentinel
    // alone would not catch it.
    broken.half_edges().write(broken.faces()[0].first_half_edge).next = kNoId - 5;
    const std::uint32_t h1 = broken.faces()[1].first_half_edge;
    const std::uint32_t h1n = broken.half_edges()[h1].next;
    // The walk goes from `h1` to `h1n` and then stays there. A loop that waits only to see its
    // start again would never finish, so the ring walk needs a bound.
    broken.half_edges().write(h1n).next = h1n;  // a loop that never reaches the start
    broken.half_edges().write(broken.faces()[2].first_half_edge).vertex = 999999;
    broken.vertices().write(0).x = std::numeric_limits<float>::quiet_NaN();
    Built b = build(broken, MeshBuildOptions{});
    for (const FaceRange& r : b.block.face_ranges) EXPECT_NE(r.face, 1u);
    for (const FaceRange& r : b.block.face_ranges) EXPECT_NE(r.face, 2u);
}

TEST(FaceChunk, PentagonTriangulatesAndFansWhenNeeded) {
    // The fourth corner, at (1, 0.5), is a notch, which makes the pentagon concave.
    Mesh m;
    const std::uint32_t ids[] = {m.add_vertex({0, 0, 0}), m.add_vertex({2, 0, 0}),
                                 m.add_vertex({2, 2, 0}), m.add_vertex({1, 0.5f, 0}),
                                 m.add_vertex({0, 2, 0})};
    ASSERT_TRUE(m.add_ngon({ids[0], ids[1], ids[2], ids[3], ids[4]}));
    Built b = build(m, MeshBuildOptions{});
    // Five corners make 5 - 2 = 3 triangles, so nine vertices.
    EXPECT_EQ(b.block.vertices.size(), 9u);
    float area = 0.0f;
    for (std::size_t i = 0; i < 9; i += 3) {
        const Vec3 a = b.block.vertices[i].position();
        const Vec3 c = cross(b.block.vertices[i + 1].position() - a,
                             b.block.vertices[i + 2].position() - a);
        // The area sum cannot replace this check. A plain fan from the first corner gives signed
        // areas 2, -0.5 and 1, which also add up to 2.5, but its middle triangle is flipped.
        EXPECT_GT(c.z, 0.0f);  // wound like the face
        area += 0.5f * c.z;
    }
    // The 2 by 2 square loses the notch, a triangle of base 2 and height 1.5.
    EXPECT_NEAR(area, 4.0f - 1.5f, 1e-5f);
}

// Builds the soft-key set and the corners of every face for a whole mesh.
struct Smoothing {
    // The context points into this same object, so a copied or moved `Smoothing` would still refer
    // to the tables of the source. Keep it in place, and keep the mesh alive as long as the
    // context is used.
    SoftKeySet keys;
    VertexCornerMap corners;
    SmoothingContext context;
    explicit Smoothing(const Mesh& m) {
        std::unordered_set<std::uint32_t> soft_vertices;
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (m.edges()[e].alive && m.edges()[e].soft && m.edge_endpoints(e, a, b)) {
                // Counts the soft edges for a vertex pair instead of just marking it, so two edges
                // over the same pair add up to 2.
                ++keys[soft_edge_key(a, b)];
                soft_vertices.insert(a);
                soft_vertices.insert(b);
            }
        }
        // Runs after the edge loop because the corner collection needs the finished set of soft
        // vertices.
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            if (face_ring_vertices(m, f, ring)) collect_vertex_corners(f, ring, soft_vertices, corners);
        }
        context = {&m, &keys, &corners};
    }
};

TEST(FaceChunk, SmoothNormalsAcrossSoftEdgesOnly) {
    // Two quads folded 60 degrees along x = 1, and a third folded back past 90 degrees.
    Mesh m;
    // Cosine and sine of 60 degrees, so the second quad is still one unit wide.
    const float c60 = 0.5f;
    const float s60 = 0.8660254f;
    const std::uint32_t v[] = {m.add_vertex({0, 0, 0}),
                               m.add_vertex({1, 0, 0}),
                               m.add_vertex({1, 1, 0}),
                               m.add_vertex({0, 1, 0}),
                               m.add_vertex({1 + c60, 0, s60}),
                               m.add_vertex({1 + c60, 1, s60})};
    ASSERT_TRUE(m.add_quad(v[0], v[1], v[2], v[3]));
    ASSERT_TRUE(m.add_quad(v[1], v[4], v[5], v[2]));
    m.link_shared_edges();
    const std::uint32_t fold = edge_between(m, v[1], v[2]);
    ASSERT_NE(fold, kNoId);

    Built hard = build(m, MeshBuildOptions{}, {}, nullptr);
    EXPECT_EQ(hard.block.vertices[0].normal(), m.faces()[0].normal);

    m.set_edge_soft(fold, 1);
    Smoothing smooth(m);
    Built soft = build(m, MeshBuildOptions{}, {}, &smooth.context);
    // The normals are (0, 0, 1) and about (-0.866, 0, 0.5); their normalized sum is about (-0.5,
    // 0, 0.866), halfway between the two.
    const Vec3 expected = normalize(m.faces()[0].normal + m.faces()[1].normal);
    // Corners on the fold share one normal; the far corners keep their face normals.
    for (std::size_t i = 0; i < soft.block.vertices.size(); ++i) {
        const GpuVertex& gv = soft.block.vertices[i];
        // Exact comparison works because the fold vertices were given x = 1 literally and the
        // others have 0 or 1.5.
        const bool on_fold = gv.px == 1.0f;
        if (on_fold) {
            EXPECT_NEAR(gv.nx, expected.x, 1e-6f);
            EXPECT_NEAR(gv.nz, expected.z, 1e-6f);
        } else {
            const std::uint32_t f = i < 6 ? 0 : 1;
            EXPECT_EQ(gv.normal(), m.faces()[f].normal);
        }
    }

    // A neighbour turned more than 90 degrees is not taken into the sum.
    std::vector<Vec3> normals;
    Mesh sharp;
    const std::uint32_t w[] = {sharp.add_vertex({0, 0, 0}), sharp.add_vertex({1, 0, 0}),
                               sharp.add_vertex({1, 1, 0}), sharp.add_vertex({0, 1, 0}),
                               sharp.add_vertex({0.2f, 0, 0.3f}),
                               sharp.add_vertex({0.2f, 1, 0.3f})};
    ASSERT_TRUE(sharp.add_quad(w[0], w[1], w[2], w[3]));
    ASSERT_TRUE(sharp.add_quad(w[1], w[4], w[5], w[2]));
    sharp.link_shared_edges();
    sharp.set_edge_soft(edge_between(sharp, w[1], w[2]), 1);
    Smoothing sharp_smooth(sharp);
    // Confirms the setup before testing the cutoff: the second normal is about (-0.35, 0, -0.94),
    // so the dot product is near -0.94.
    EXPECT_LT(dot(sharp.faces()[0].normal, sharp.faces()[1].normal), 0.0f);
    smooth_corner_normals(0, sharp_smooth.context, normals);
    // This call returns one normal per ring corner, four for a quad, not one per emitted triangle
    // vertex.
    ASSERT_EQ(normals.size(), 4u);
    for (const Vec3& n : normals) EXPECT_EQ(n, sharp.faces()[0].normal);
}

TEST(FaceChunk, CoplanarSoftNeighboursShareNormalsAndThreadCountDoesNotMatter) {
    Mesh m = quad_grid(64, 40);  // 2560 faces: three chunks
    for (std::uint32_t e = 0; e < m.edges().size(); e += 3) m.set_edge_soft(e, 1);
    for (std::uint32_t f = 0; f < m.faces().size(); f += 7) m.set_face_material(f, 2);
    const std::vector<Material> mats = three_materials();
    MeshBuildOptions options;
    options.materials = &mats;
    Smoothing smooth(m);
    auto build_all = [&](std::size_t threads) {
        ParallelThreadLimit limit(threads);
        std::vector<ChunkBlock> blocks(3);
        std::vector<std::vector<std::int32_t>> used(3);
        parallel_chunks(3, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
            // Job k touches only `blocks[k]` and `used[k]`, both sized beforehand, so the jobs
            // need no lock and their finishing order cannot change the result.
            build_face_chunk(m, options, static_cast<std::uint32_t>(k), blocks[k], used[k], {},
                             &smooth.context);
        });
        return std::make_pair(std::move(blocks), std::move(used));
    };
    const auto one = build_all(1);
    const auto many = build_all(16);
    for (std::size_t k = 0; k < 3; ++k) {
        // Sizes are asserted first because the byte comparison reads the same length from both
        // lists.
        ASSERT_EQ(one.first[k].vertices.size(), many.first[k].vertices.size());
        EXPECT_EQ(std::memcmp(one.first[k].vertices.data(), many.first[k].vertices.data(),
                              one.first[k].vertices.size() * sizeof(GpuVertex)),
                  0);
        EXPECT_EQ(one.first[k].face_ranges, many.first[k].face_ranges);
        EXPECT_EQ(one.second[k], many.second[k]);
    }
    // Coplanar faces: smoothing keeps +z everywhere.
    for (const GpuVertex& v : one.first[1].vertices) EXPECT_EQ(v.normal(), (Vec3{0, 0, 1}));
    // Ranges carry mesh-wide face numbers: chunk 2 begins at 2 * 1024 = 2048, not at 0.
    EXPECT_EQ(one.first[2].face_ranges.front().face, 2048u);
}

}  // namespace
}  // namespace zelkor::gpu
