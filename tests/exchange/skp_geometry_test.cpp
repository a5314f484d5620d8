// Geometry of a decoded SKP container: faces, refusals, holes with seams, edge flags, loose
// edges, texture coordinates and hidden tags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "exchange/skp_geometry.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using skp::Bytes;
using skp::dbl;
using skp::rec;
using skp::ref;

SkpEntityList decode(const skp::Entities& e) {
    static thread_local Bytes keep;  // spans point into the bytes
    keep = e.payload(1);
    SkpEntityList list;
    decode_skp_entities({reinterpret_cast<const std::uint8_t*>(keep.data()), keep.size()}, list);
    return list;
}

struct SkpBuilt {
    Mesh mesh;
    SkpBuildCounters c;
};
SkpBuilt build(const skp::Entities& e, const SkpLookups& lookups = {}) {
    SkpBuilt b;
    build_skp_geometry(decode(e), lookups, b.mesh, b.c);
    return b;
}

TEST(SkpGeometry, SquareFace) {
    skp::Entities e;
    skp::square(e, 10, 1);
    const SkpBuilt b = build(e);
    EXPECT_EQ(b.c.faces, 1u);
    EXPECT_EQ(b.c.vertices, 4u);
    EXPECT_EQ(b.c.edges, 4u);
    EXPECT_EQ(b.c.refused_faces, 0u);
    EXPECT_EQ(b.c.loose_edges, 0u);
    ASSERT_EQ(b.mesh.count_alive_faces(), 1u);
    EXPECT_EQ(b.mesh.vertices()[2].x, static_cast<float>(10 * 0.0254));
    EXPECT_EQ(b.mesh.vertices()[2].z, static_cast<float>(0.0254));
    EXPECT_EQ(b.mesh.face_vertices(0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(b.mesh.faces()[0].extras.back_material, -1);
    EXPECT_EQ(b.mesh.count_alive_curves(), 0u);
}

TEST(SkpGeometry, RefusedFaces) {
    // A use naming a missing edge: refused, and the edges its earlier uses resolved stay out
    // of the loose curves.
    skp::Entities e;
    const auto a = e.vertex(0, 0, 0), b = e.vertex(1, 0, 0), c = e.vertex(1, 1, 0);
    bool r = false;
    const auto ab = e.edge(a, b, r), bc = e.edge(b, c, r);
    e.raw_face(skp::entity_header(500) +
               rec(3502, rec(4500, rec(4501, rec(4000, rec(4001, ref(ab))) +
                                                 rec(4000, rec(4001, ref(bc))) +
                                                 rec(4000, rec(4001, ref(777)))))));
    e.raw_face(skp::entity_header(501));  // no loops
    SkpBuilt built = build(e);
    EXPECT_EQ(built.c.refused_faces, 2u);
    EXPECT_EQ(built.c.faces, 0u);
    EXPECT_EQ(built.c.loose_edges, 0u);
    EXPECT_EQ(built.mesh.count_alive_curves(), 0u);

    // Four corners with two equal neighbours are built; five are refused; two distinct
    // vertices are never a face.
    skp::Entities f;
    const auto p = f.vertex(0, 0, 0), q = f.vertex(1, 0, 0), s = f.vertex(1, 1, 0),
               t = f.vertex(0, 1, 0);
    const auto edge_use = [&](std::uint64_t x, std::uint64_t y) {
        bool rev = false;
        const auto id = f.edge(x, y, rev);
        return rec(4000, rec(4001, ref(id)) + rec(4002, skp::flag(rev)));
    };
    // A degenerate use: an edge from a vertex to itself is impossible to share, so the
    // repeated corner comes from an edge whose start is the same vertex twice.
    const auto loop = [&](const std::vector<std::pair<std::uint64_t, std::uint64_t>>& uses) {
        Bytes body;
        for (const auto& [x, y] : uses) body += edge_use(x, y);
        return rec(3502, rec(4500, rec(4501, body)));
    };
    f.raw_face(skp::entity_header(600) + loop({{p, q}, {q, s}, {q, s}, {s, p}}));
    f.raw_face(skp::entity_header(601) + loop({{p, q}, {q, s}, {q, s}, {s, t}, {t, p}}));
    f.raw_face(skp::entity_header(602) + loop({{p, q}, {q, p}, {p, q}, {q, p}}));
    built = build(f);
    EXPECT_EQ(built.c.faces, 3u);
    EXPECT_EQ(built.c.refused_faces, 2u);
    EXPECT_EQ(built.mesh.count_alive_faces(), 1u);
    EXPECT_EQ(built.mesh.face_vertices(0), (std::vector<std::uint32_t>{0, 1, 1, 2}));
}

TEST(SkpGeometry, FaceWithHoleHasSeamsOnlyInside) {
    skp::Entities e;
    const auto o0 = e.vertex(0, 0, 0), o1 = e.vertex(10, 0, 0), o2 = e.vertex(10, 10, 0),
               o3 = e.vertex(0, 10, 0);
    const auto h0 = e.vertex(4, 4, 0), h1 = e.vertex(6, 4, 0), h2 = e.vertex(6, 6, 0),
               h3 = e.vertex(4, 6, 0);
    e.face({{o0, o1, o2, o3}, {h3, h2, h1, h0}}, {}, rec(3501, dbl({0, 0, 1, 0})));
    const SkpBuilt b = build(e);
    EXPECT_EQ(b.c.faces, 1u);
    EXPECT_EQ(b.c.faces_with_holes, 1u);
    EXPECT_EQ(b.c.fallback_corners, 0u);
    EXPECT_GE(b.mesh.count_alive_faces(), 2u);
    std::uint64_t seams = 0, boundary = 0;
    const auto& edges = b.mesh.edges();
    const auto& half = b.mesh.half_edges();
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
        if (!edges[i].alive) continue;
        const auto& h = half[edges[i].half_edge];
        const bool inner_cut = half[h.twin].face != kNoId && h.face != kNoId;
        if (edges[i].seam) ++seams;
        if (!inner_cut) {
            ++boundary;
            EXPECT_FALSE(edges[i].seam);
        } else {
            EXPECT_TRUE(edges[i].seam);
        }
    }
    EXPECT_EQ(boundary, 8u);
    EXPECT_GE(seams, 1u);
}

TEST(SkpGeometry, EdgeFlagsAndLooseEdges) {
    skp::Entities e;
    const auto a = e.vertex(0, 0, 0), b = e.vertex(1, 0, 0), c = e.vertex(1, 1, 0);
    bool r = false;
    e.edge(a, b, r, 9);  // soft and hidden on a face side
    e.face({{a, b, c}});
    const auto d = e.vertex(5, 5, 5), f = e.vertex(6, 5, 5), g = e.vertex(7, 5, 5);
    e.loose_edge(d, f, 8);  // a soft loose edge: a curve, its softness lost
    e.loose_edge(f, g, 1);  // hidden loose edge: not imported
    const SkpBuilt built = build(e);
    EXPECT_EQ(built.c.loose_edges, 1u);
    ASSERT_EQ(built.mesh.count_alive_curves(), 1u);
    EXPECT_EQ(built.mesh.curves()[0].points[1].x, static_cast<float>(6 * 0.0254));
    std::uint64_t soft_hidden = 0;
    const auto& edges = built.mesh.edges();
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
        if (edges[i].alive && edges[i].soft && !edges[i].visible) ++soft_hidden;
    }
    EXPECT_EQ(soft_hidden, 1u);
}

TEST(SkpGeometry, DuplicateVertexIdsResolveToTheLaterRecord) {
    skp::Entities e(500);
    const Bytes v = rec(2500, skp::id_record(1) + rec(2501, dbl({0, 0, 0}))) +
                    rec(2500, skp::id_record(2) + rec(2501, dbl({1, 0, 0}))) +
                    rec(2500, skp::id_record(3) + rec(2501, dbl({1, 1, 0}))) +
                    rec(2500, skp::id_record(1) + rec(2501, dbl({0, 1, 0})));
    const Bytes edges = rec(3000, skp::entity_header(11) + rec(3001, ref(1)) + rec(3002, ref(2))) +
                        rec(3000, skp::entity_header(12) + rec(3001, ref(2)) + rec(3002, ref(3))) +
                        rec(3000, skp::entity_header(13) + rec(3001, ref(3)) + rec(3002, ref(1)));
    const Bytes uses = rec(4000, rec(4001, ref(11))) + rec(4000, rec(4001, ref(12))) +
                       rec(4000, rec(4001, ref(13)));
    e.extra(rec(5001, v) + rec(5002, edges) +
            rec(5003, rec(3500, skp::entity_header(20) + rec(3502, rec(4500, rec(4501, uses))))));
    const SkpBuilt b = build(e);
    EXPECT_EQ(b.mesh.vertices().size(), 4u);
    EXPECT_EQ(b.mesh.face_vertices(0), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST(SkpGeometry, TextureCoordinates) {
    SkpLookups lookups;
    lookups.materials[7] = SkpMaterialRef{1, false, 0, 0};
    lookups.materials[8] = SkpMaterialRef{2, true, 10, 20};
    skp::Entities e;
    const auto a = e.vertex(0, 0, 0), b = e.vertex(10, 0, 0), c = e.vertex(10, 20, 0);
    // Untextured front, textured back with its own mapping (scaled by 2).
    const Bytes sides = skp::mapping(10002, 1, dbl({2, 0, 0, 0, 2, 0, 0, 0, 1}));
    skp::Attr attr;
    attr.material = 7;
    attr.sides = skp::material_sides(sides);
    e.face({{a, b, c}}, attr, rec(3503, ref(8)) + rec(3501, dbl({0, 0, 1, 0})));
    SkpBuilt built = build(e, lookups);
    EXPECT_EQ(built.c.textured_faces, 1u);
    EXPECT_EQ(built.mesh.faces()[0].material, 1);
    EXPECT_EQ(built.mesh.faces()[0].extras.back_material, 2);
    std::vector<Uv> uv;
    ASSERT_TRUE(built.mesh.face_corner_uvs(0, uv));
    // u = x / 2 / 10, v = -(y / 2 / 20).
    EXPECT_FLOAT_EQ(uv[1].u, 0.5f);
    EXPECT_FLOAT_EQ(uv[2].v, -0.5f);

    // Projection rules: a downward normal turns the u axis; a width of 0 counts as 1 inch;
    // a singular matrix gives the plain planar coordinates.
    SkpTextureProjection p = skp_texture_projection({0, 0, -1}, nullptr, 0, 5);
    EXPECT_EQ(p.u_axis[0], -1);
    EXPECT_EQ(p.u_scale, 1);
    EXPECT_EQ(p.v_scale, 5);
    SkpTextureMapping singular;
    singular.flags = 1;
    singular.matrix = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EXPECT_FALSE(skp_texture_projection({0, 0, 1}, &singular, 1, 1).projective);
    SkpTextureMapping turned;
    turned.flags = 2;
    turned.direction = {1, 0, 0};
    p = skp_texture_projection({0, 0, 1}, &turned, 1, 1);
    EXPECT_NEAR(p.u_axis[1], 1, 1e-15);
    // A projective divisor near zero is replaced, and coordinates that are no floats refuse.
    SkpTextureProjection w0;
    w0.projective = true;
    w0.inverse = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    Uv out;
    EXPECT_FALSE(skp_project_uv(w0, {1e30, 0, 0}, out));
    EXPECT_TRUE(skp_project_uv(w0, {1e-20, 0, 0}, out));
}

TEST(SkpGeometry, EachFaceKeepsItsOwnTextureMapping) {
    // Three front-textured faces: unmapped, mapped at scale 2, mapped at scale 4. Only the
    // mapped ones carry mappings, so the second and third must not take each other's.
    SkpLookups lookups;
    lookups.materials[8] = SkpMaterialRef{2, true, 10, 20};
    skp::Entities e;
    const double scales[] = {0, 2, 4};
    for (int k = 0; k < 3; ++k) {
        const double z = k;
        const auto a = e.vertex(0, 0, z), b = e.vertex(10, 0, z), c = e.vertex(10, 20, z);
        skp::Attr attr;
        attr.material = 8;
        if (scales[k] != 0) {
            const double s = scales[k];
            attr.sides = skp::material_sides(
                skp::mapping(10001, 1, dbl({s, 0, 0, 0, s, 0, 0, 0, 1})));
        }
        e.face({{a, b, c}}, attr, rec(3501, dbl({0, 0, 1, -z})));
    }
    SkpBuilt built = build(e, lookups);
    EXPECT_EQ(built.c.textured_faces, 3u);
    const float expected_u[] = {1.0f, 0.5f, 0.25f};  // u = x / scale / 10 at the corner x = 10
    for (std::uint32_t f = 0; f < 3; ++f) {
        std::vector<Uv> uv;
        ASSERT_TRUE(built.mesh.face_corner_uvs(f, uv)) << f;
        EXPECT_FLOAT_EQ(uv[1].u, expected_u[f]) << f;
    }
}

TEST(SkpGeometry, HiddenTagsReachTheMeshLayers) {
    SkpLookups lookups;
    lookups.layers = {{10, 0}, {11, 1}, {12, 2}, {13, 3}};
    lookups.tag_visible = {true, false, true, false};  // Layer0, A hidden, B, C hidden
    skp::Entities e;
    for (std::uint64_t layer : {10, 11, 12}) {
        skp::Attr attr;
        attr.layer = layer;
        skp::square(e, 1, double(layer), attr);
    }
    const SkpBuilt b = build(e, lookups);
    EXPECT_EQ(b.mesh.max_face_layer(), 2u);
    EXPECT_TRUE(b.mesh.is_layer_visible(0));
    EXPECT_FALSE(b.mesh.is_layer_visible(1));
    EXPECT_TRUE(b.mesh.is_layer_visible(2));
    EXPECT_TRUE(b.mesh.is_layer_visible(3));
}

}  // namespace
}  // namespace zelkor
