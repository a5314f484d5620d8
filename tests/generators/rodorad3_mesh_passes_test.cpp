// The RodorAd3 mesh passes on small meshes made here: hidden geometry, the coplanar merge and
// its test, duplicate faces, split edges, stray edges and curves, Layer0 and smoothing, each
// with a limited scope where that changes the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/document/material.h"
#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/rodorad3_passes.h"
#include "tests/generators/repair_fixtures.h"

namespace zelkor {
namespace {

using test::edge_between;
using test::raw_face;
using test::VertexAt;
using test::wire_edge;

// A row of N unit quads along x in the plane z = 0 (facing +z), sharing their sides.
struct QuadRow {
    Mesh mesh;
    // faces[i] covers x from i to i + 1, so a test can pick a quad by its place in the row instead
    // of relying on the ids the mesh hands out.
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> bottom, top;  // vertices at y = 0 and y = 1, by x

    // For n quads there are n + 1 vertices in each of the two lines. QuadRow(2) has six vertices
    // and two faces, with one shared side at x = 1.
    explicit QuadRow(int n) {
        for (int i = 0; i <= n; ++i) {
            bottom.push_back(mesh.add_vertex({float(i), 0, 0}));
            top.push_back(mesh.add_vertex({float(i), 1, 0}));
        }
        for (int i = 0; i < n; ++i) {
            // The ring runs counterclockwise seen from +z, which makes the quad face up. Quad i
            // goes up its right side from bottom[i + 1] to top[i + 1], and quad i + 1 comes down
            // the same side, so the two use the side in opposite directions and can be linked.
            faces.push_back(*mesh.add_ngon({bottom[i], bottom[i + 1], top[i + 1], top[i]}));
        }
        // Linking comes after all quads exist, because the tests that follow expect one shared
        // edge between neighbours and ask for it through shared().
        mesh.link_shared_edges();
    }
    // The edge between quads i and i + 1.
    std::uint32_t shared(int i) const { return edge_between(mesh, bottom[i + 1], top[i + 1]); }
};

// Builds a scope that is limited to the given edges, with no faces and no curves selected. The
// edges are looked up in m, so the call has to come before a pass changes that mesh.
Rodorad3MeshScope limited_to_edges(const Mesh& m, std::vector<std::uint32_t> edges) {
    return make_rodorad3_mesh_scope(m, true, {}, edges, {});
}

// ---------------------------------------------------------------- scope

TEST(Rodorad3MeshScope, KeysFacesBySortedRingsAndEdgesByPairs) {
    // The scope is made from ids, but it is then asked about vertex rings and vertex pairs. That
    // matters to passes that rebuild faces and edges: a new record with another id still matches
    // the key of the selected one.
    QuadRow row(2);
    const std::uint32_t dead = row.faces[1];
    Mesh& m = row.mesh;
    // An edge whose two ends are the same vertex has no real pair. It is put in the selection
    // below to show that it leaves no key behind.
    const std::uint32_t loop = wire_edge(m, row.top[0], row.top[0]);
    m.erase_face(dead);
    // One live face, one erased face and one id past the end of the face list. Just the first may
    // give a key, so face_keys must end up with size 1.
    const std::uint32_t faces[] = {row.faces[0], dead, 999};
    // The same mix for edges: a usable one, the loop and an id out of range, which leaves a single
    // pair.
    const std::uint32_t edges[] = {row.shared(0), loop, 12345};
    const std::uint64_t curves[] = {7};
    const Rodorad3MeshScope scope = make_rodorad3_mesh_scope(m, true, faces, edges, curves);
    EXPECT_EQ(scope.face_keys.size(), 1u);
    // This is the ring of the first quad started at its third corner. It matches because the key
    // holds the sorted vertices, so the starting corner has no influence.
    const std::vector<std::uint32_t> rotated{row.top[1], row.top[0], row.bottom[0], row.bottom[1]};
    EXPECT_TRUE(scope.contains_face(rotated));
    EXPECT_EQ(scope.edge_pairs.size(), 1u);
    // The pair is given top first, while shared() looks the edge up bottom first. Both orders have
    // to lead to the same key.
    EXPECT_TRUE(scope.contains_pair(VertexPair::of(row.top[1], row.bottom[1])));
    EXPECT_TRUE(scope.contains_curve(7));
    EXPECT_FALSE(scope.contains_curve(8));
    // With the second argument false the selection is ignored: no keys are stored, and the scope
    // then contains everything it is asked about, including curve 8 and a ring that no face has.
    const Rodorad3MeshScope all = make_rodorad3_mesh_scope(m, false, faces, edges, curves);
    EXPECT_TRUE(all.face_keys.empty());
    EXPECT_TRUE(all.contains_curve(8));
    EXPECT_TRUE(all.contains_face(std::vector<std::uint32_t>{1, 2, 3}));
}

// ---------------------------------------------------------------- hidden geometry

TEST(Rodorad3HiddenGeometry, HiddenFacesGoWithTheirHiddenOrSoftEdgesOnly) {
    QuadRow row(2);
    Mesh& m = row.mesh;
    // Hiding the face leaves its edges as they are. Their own visible and soft flags, set below,
    // decide whether they go with it.
    m.set_face_visible(row.faces[1], 0);
    // The far side of the hidden quad is soft, its top side hidden; the shared side is hard
    // but kept by the visible quad anyway.
    const std::uint32_t far = edge_between(m, row.bottom[2], row.top[2]);
    const std::uint32_t top = edge_between(m, row.top[1], row.top[2]);
    m.set_edge_soft(far, 1);
    m.set_edge_visible(top, 0);
    const Rodorad3Context context;
    EXPECT_EQ(rodorad3_erase_hidden_geometry(m, {}, context), 3u);  // 1 face + 2 pairs
    EXPECT_FALSE(m.faces()[row.faces[1]].alive);
    EXPECT_TRUE(m.faces()[row.faces[0]].alive);
    EXPECT_FALSE(m.edges()[far].alive);
    EXPECT_FALSE(m.edges()[top].alive);
    // The bottom side of the erased quad is hard and visible, so it stays behind without a face.
    // Clearing such edges is the work of rodorad3_erase_stray_edges, tested further down.
    EXPECT_NE(edge_between(m, row.bottom[1], row.bottom[2]), kNoId);  // visible: left stray
    EXPECT_NE(row.shared(0), kNoId);
}

TEST(Rodorad3HiddenGeometry, FacesOnHiddenLayersAndTagsAreErased) {
    struct Case {
        const char* name;
        std::int32_t layer;
        std::vector<std::uint8_t> tags;
        bool mesh_layer_hidden;
        bool erased;
    };
    // A face can be hidden by its tag, by having no layer, or by the layer bit of the mesh. In the
    // fourth case every tag is 1, so the cleared layer bit alone must hide it. In the last case
    // layer 5 has no entry in a list of one tag, and a missing entry counts as visible.
    const Case cases[] = {
        {"visible layer 0", 0, {1}, false, false},
        {"tag hidden at the start", 1, {1, 0}, false, true},
        {"no layer", -1, {1}, false, true},
        {"layer bit hidden", 2, {1, 1, 1}, true, true},
        {"layer beyond the tags", 5, {1}, false, false},
    };
    for (const Case& c : cases) {
        QuadRow row(1);
        Mesh& m = row.mesh;
        // Written directly: the layer setter refuses -1, which a loaded file can hold.
        m.touch(kDirtyFaces);
        m.faces().write(row.faces[0]).layer = c.layer;
        // The bits are made to cover the layer here because the direct write above does not go
        // through the setter, and set_layer_visible below works on that layer's bit.
        m.grow_layer_bits(c.layer);
        if (c.mesh_layer_hidden) m.set_layer_visible(c.layer, false);
        // tag_visible is indexed by layer and passed in through the context, apart from the mesh.
        // With tags {1, 0}, layer 1 reads the second entry, 0, and the face goes.
        Rodorad3Context context;
        context.tag_visible = c.tags;
        EXPECT_EQ(rodorad3_erase_hidden_geometry(m, {}, context), c.erased ? 1u : 0u) << c.name;
        EXPECT_EQ(m.faces()[row.faces[0]].alive, c.erased ? 0 : 1) << c.name;
    }
}

TEST(Rodorad3HiddenGeometry, LooseEdgesByTheirFlagsAndTheScope) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({2, 0, 0}), d = m.add_vertex({3, 0, 0});
    const std::uint32_t hidden = wire_edge(m, a, b);
    // Two edge records over the same two vertices, drawn in opposite directions. Passes count by
    // vertex pair, so these two add 1 to a result and not 2.
    const std::uint32_t twin1 = wire_edge(m, b, c), twin2 = wire_edge(m, c, b);
    const std::uint32_t shown = wire_edge(m, c, d);
    m.set_edge_visible(hidden, 0);
    m.set_edge_soft(twin1, 1);
    m.set_edge_soft(twin2, 1);
    // The copy is taken after the flags are set and before the first run, so the limited run below
    // starts from the same state. Ids are the same in both meshes.
    Mesh limited = m;
    EXPECT_EQ(rodorad3_erase_hidden_geometry(m, {}, {}), 2u);  // the two coincident count once
    EXPECT_FALSE(m.edges()[hidden].alive);
    EXPECT_FALSE(m.edges()[twin1].alive || m.edges()[twin2].alive);
    EXPECT_TRUE(m.edges()[shown].alive);
    // Selecting twin2 puts the pair b, c into the scope. The hidden edge between a and b would
    // qualify by its flag, but its pair is not selected, so the result is 1.
    EXPECT_EQ(rodorad3_erase_hidden_geometry(limited, limited_to_edges(limited, {twin2}), {}), 1u);
    EXPECT_TRUE(limited.edges()[hidden].alive);
}

TEST(Rodorad3HiddenGeometry, ALimitedScopeNeverErasesFacesOutsideIt) {
    QuadRow row(2);
    Mesh& m = row.mesh;
    m.set_face_visible(row.faces[0], 0);
    m.set_face_visible(row.faces[1], 0);
    // Both quads are hidden and one is selected. The result is 1 because the edges of the selected
    // quad are visible and hard, so no edge pair is added to the count.
    const std::uint32_t selected[] = {row.faces[1]};
    const Rodorad3MeshScope scope = make_rodorad3_mesh_scope(m, true, selected, {}, {});
    EXPECT_EQ(rodorad3_erase_hidden_geometry(m, scope, {}), 1u);
    EXPECT_TRUE(m.faces()[row.faces[0]].alive);
    EXPECT_FALSE(m.faces()[row.faces[1]].alive);
}

// ---------------------------------------------------------------- coplanar merge

TEST(Rodorad3MergeFaces, TwoCoplanarQuadsBecomeOneAndTheSharedEdgeGoes) {
    QuadRow row(2);
    Mesh& m = row.mesh;
    const std::uint32_t shared = row.shared(0);
    // The revision is noted before the pass so that the test can tell that a real merge reports a
    // change of the mesh.
    const std::uint64_t revision = m.revision();
    const auto result = rodorad3_merge_faces(m, Rodorad3Options{}, {}, {});
    // The first number counts merges. The second counts those merges that left no new face, which
    // is the way merge_by_rescan below adds them up.
    EXPECT_EQ(result, (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
    EXPECT_EQ(m.count_alive_faces(), 1u);
    EXPECT_FALSE(m.edges()[shared].alive);
    EXPECT_GT(m.revision(), revision);
    // The list of live faces is read as well as the count, so that both are seen to follow the
    // merge.
    EXPECT_EQ(m.alive_faces().size(), 1u);
}

TEST(Rodorad3MergeFaces, AMeshWhereEveryPairIsRejectedIsLeftAlone) {
    QuadRow row(2);
    Mesh& m = row.mesh;
    // The other quad keeps its default material, and default options compare materials, so the one
    // candidate pair is refused.
    m.set_face_material(row.faces[1], 3);
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(rodorad3_merge_faces(m, Rodorad3Options{}, {}, {}),
              (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    // A pass that merges nothing must leave the revision as it was. Linking or cleaning up edges
    // after zero merges could break this, which is why merge_by_rescan also returns early in that
    // case.
    EXPECT_EQ(m.revision(), revision);
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

TEST(Rodorad3MergeFaces, TheMergeTestRefusesOrAcceptsByTheOptions) {
    enum Change { kNone, kFlipSecond, kSeam, kFront, kBack, kOffPlane3, kOffPlane2, kTilt };
    struct Case {
        const char* name;
        Change change;
        bool ignore_normals;
        bool ignore_materials;
        bool merges;
    };
    // Each row changes one property of the second quad and sets the two ignore options. The seam
    // row switches both options on and still expects a refusal: a seam is not something the
    // options can override. The two off-plane rows place the distance limit between 2e-5,
    // accepted, and 3e-5, refused.
    const Case cases[] = {
        {"plain", kNone, false, false, true},
        {"opposite normals", kFlipSecond, false, false, false},
        {"opposite normals ignored", kFlipSecond, true, false, true},
        {"seam", kSeam, true, true, false},
        {"front materials differ", kFront, false, false, false},
        {"front materials ignored", kFront, false, true, true},
        {"back materials differ", kBack, false, false, false},
        {"vertex 3e-5 off the plane", kOffPlane3, false, false, false},
        {"vertex 2e-5 off the plane", kOffPlane2, false, false, true},
        {"normals at 0.99998", kTilt, false, false, false},
    };
    for (const Case& c : cases) {
        Mesh m;
        const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                            cc = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0});
        Vec3 e{2, 0, 0}, f{2, 1, 0};
        // Raising the one far corner f takes it off the plane of the first quad, while b, cc and e
        // stay in z = 0.
        if (c.change == kOffPlane3) f.z = 3e-5f;
        if (c.change == kOffPlane2) f.z = 2e-5f;
        if (c.change == kTilt) {
            // Rotated about the shared side so the normals' dot is 0.99998.
            const double t = std::acos(0.99998);
            // t is about 0.0063 radians. The two far corners keep their distance of 1 from the
            // shared side at x = 1, so the quad is turned and not stretched, and they rise by
            // about 0.0063.
            e = {float(1 + std::cos(t)), 0, float(std::sin(t))};
            f = {float(1 + std::cos(t)), 1, float(std::sin(t))};
        }
        const std::uint32_t ve = m.add_vertex(e), vf = m.add_vertex(f);
        const std::uint32_t first = *m.add_ngon({a, b, cc, d});
        // The flipped ring runs b, cc, vf, ve, which is clockwise seen from +z, so its normal
        // points down. It uses the side from b to cc in the same direction as the first quad does.
        const std::vector<std::uint32_t> ring = c.change == kFlipSecond
                                                    ? std::vector<std::uint32_t>{b, cc, vf, ve}
                                                    : std::vector<std::uint32_t>{b, ve, vf, cc};
        // Two faces that run along a side in the same direction cannot share its half-edges, so
        // the flipped quad is made as a raw face and the others through add_ngon.
        const std::uint32_t second =
            c.change == kFlipSecond ? raw_face(m, ring) : *m.add_ngon(ring);
        m.link_shared_edges();
        if (c.change == kSeam) m.set_edge_seam(edge_between(m, b, cc), 1);
        if (c.change == kFront) m.set_face_material(second, 2);
        if (c.change == kBack) {
            // The extras are read, changed and written back whole, so the back material is the one
            // field that differs from the first quad.
            FaceExtras extras = m.faces()[second].extras;
            extras.back_material = 4;
            m.set_face_extras(second, extras);
        }
        (void)first;
        Rodorad3Options options;
        options.merge_ignore_normals = c.ignore_normals;
        options.merge_ignore_materials = c.ignore_materials;
        // The index is built after all changes, because the merge test looks up faces and edges
        // through it and would otherwise work on an older state of the mesh.
        MeshTopologyIndex index;
        index.build(m);
        // The arguments 0 and 1 are positions in index.faces and not face ids, just as
        // merge_by_rescan passes the positions it finds in pair_faces. With two faces in the mesh
        // they mean the first and the second quad.
        EXPECT_EQ(rodorad3_faces_mergeable(m, index, VertexPair::of(b, cc), 0, 1, options, {}),
                  c.merges)
            << c.name;
    }
}

TEST(Rodorad3MergeFaces, TexturedFacesMergeOnlyWhenTheirCoordinatesAgreeByWholeTiles) {
    struct Case {
        const char* name;
        float shift;
        bool second_has_uvs;
        std::int32_t material;
        bool ignore_uv;
        bool merges;
    };
    // Texture coordinates matter where the material has a texture and the option does not ignore
    // them. A face without coordinates beside one that has them is then refused as well, even with
    // a shift of 0.
    const Case cases[] = {
        {"same coordinates", 0.0f, true, 1, false, true},
        {"one whole tile", 1.0f, true, 1, false, true},
        {"half a tile", 0.5f, true, 1, false, false},
        {"half a tile, UV ignored", 0.5f, true, 1, true, true},
        {"no coordinates on the second", 0.0f, false, 1, false, false},
        {"untextured material", 0.5f, true, 2, false, true},
        {"material 0", 0.5f, true, 0, false, true},
    };
    // The order of the three additions matters: the cases refer to materials by number, and
    // material 1 has to be the one with the albedo map, with plain ones on either side.
    MaterialLibrary library;
    library.add(Material{});
    Material textured;
    textured.albedo_map = "wood.png";
    library.add(textured);
    library.add(Material{});
    Rodorad3Context context;
    context.materials = &library;
    for (const Case& c : cases) {
        QuadRow row(2);
        Mesh& m = row.mesh;
        for (const std::uint32_t f : row.faces) m.set_face_material(f, c.material);
        // Coordinates follow the position: u is x plus the shift, v is y. At the shared side x = 1
        // the first quad has u = 1. A shift of 1 gives the second u = 2, a whole tile away, which
        // looks the same on a repeating texture. A shift of 0.5 gives 1.5, and the picture would
        // jump.
        const auto uvs = [&](std::uint32_t face, float shift) {
            std::vector<Uv> out;
            for (const std::uint32_t v : m.face_vertices(face)) {
                const Vec3 p = m.vertices()[v].position();
                out.push_back({p.x + shift, p.y});
            }
            return out;
        };
        m.set_face_uvs(row.faces[0], uvs(row.faces[0], 0.0f));
        if (c.second_has_uvs) m.set_face_uvs(row.faces[1], uvs(row.faces[1], c.shift));
        Rodorad3Options options;
        options.merge_ignore_uv = c.ignore_uv;
        MeshTopologyIndex index;
        index.build(m);
        EXPECT_EQ(rodorad3_faces_mergeable(m, index, VertexPair::of(row.bottom[1], row.top[1]), 0,
                                           1, options, context),
                  c.merges)
            << c.name;
    }
}

// The merge as written: a fresh index and a scan from the smallest pair after every merge,
// then the clean-up of the merged pairs.
std::pair<std::uint64_t, std::uint64_t> merge_by_rescan(Mesh& mesh, const Rodorad3Options& options,
                                                        const Rodorad3MeshScope& scope) {
    // Both sets live across all rounds. A pair that was refused once is not tried again, even if
    // later merges change the faces beside it, and the faster loop has to keep to the same rule to
    // give equal results.
    VertexPairSet rejected, merged;
    std::uint64_t merges = 0, empty = 0;
    // Each round ends at its first merge or after a scan without one. The loop stops in the second
    // case; it gets there because every merge joins faces and every refusal removes a pair from
    // later scans.
    for (bool again = true; again;) {
        again = false;
        MeshTopologyIndex index;
        index.build(mesh);
        std::vector<VertexPair> pairs;
        for (const auto& [pair, positions] : index.pair_faces) {
            // A merge needs exactly two faces on the pair. Border sides have one, and a side with
            // three or more offers no clear choice of partners.
            if (positions.size() == 2) pairs.push_back(pair);
        }
        // Sorting fixes the order of the merges whatever order the index yields its pairs in. The
        // order shapes the resulting rings, which are compared exactly.
        std::sort(pairs.begin(), pairs.end());
        for (const VertexPair& pair : pairs) {
            if (contains_pair(rejected, pair) || !scope.contains_pair(pair)) continue;
            // These are positions in index.faces. They are turned into face ids below, before the
            // mesh is changed, since they mean nothing without this index.
            const auto& on = index.pair_faces.at(pair);
            if (!rodorad3_faces_mergeable(mesh, index, pair, on[0], on[1], options, {})) {
                insert_pair(rejected, pair);
                continue;
            }
            const std::uint32_t a = index.faces[on[0]], b = index.faces[on[1]];
            // The region starts as the whole flat surface that a belongs to. If b is already part
            // of it, the surface contains both sides of the pair and nothing has to be added.
            std::vector<std::uint32_t> region = mesh.flat_surface_faces(a);
            if (!std::count(region.begin(), region.end(), b)) {
                // The membership test runs against a copy of the first surface, because region
                // grows inside the loop. A face that belongs to both surfaces is thus listed once.
                const std::vector<std::uint32_t> from_a = region;
                for (const std::uint32_t f : mesh.flat_surface_faces(b)) {
                    if (!std::count(from_a.begin(), from_a.end(), f)) region.push_back(f);
                }
            }
            const PlanarRegionResult result = mesh.dissolve_edges(region, pair.first, pair.second);
            // A dissolve that fails is treated like a refusal by the merge test: the pair is
            // remembered and the scan goes on to the next one.
            if (!result.ok) {
                insert_pair(rejected, pair);
                continue;
            }
            ++merges;
            insert_pair(merged, pair);
            // A merge without a new face still counts as a merge. It is counted here a second
            // time, as the second number of the result.
            if (result.new_faces.empty()) ++empty;
            again = true;
            // The scan must stop after a merge. The index and the sorted pairs describe the mesh
            // as it was before, so the next round builds both again and starts from the smallest
            // pair.
            break;
        }
    }
    // Nothing was changed, so linking and cleaning up are skipped and the mesh stays as it was
    // given.
    if (merges == 0) return {0, 0};
    // Linking comes first and the index is built after it, so that the clean-up below judges the
    // merged pairs by the final faces and edges.
    mesh.link_shared_edges();
    MeshTopologyIndex index;
    index.build(mesh);
    for (const VertexPair& pair : merged) {
        const auto faces = index.pair_faces.find(pair);
        // A pair on which a face still lies keeps its edges, although a merge took place across
        // it.
        if (faces != index.pair_faces.end() && !faces->second.empty()) continue;
        // Pairs of degenerate faces are kept as well, in line with the stray edge pass, which also
        // leaves them.
        if (contains_pair(index.degenerate_pairs, pair)) continue;
        const auto edges = index.pair_edges.find(pair);
        if (edges == index.pair_edges.end()) continue;
        // All edge records on the pair are erased, since coincident edges can lie over the same
        // two vertices.
        for (const std::uint32_t e : edges->second) mesh.erase_edge(e);
    }
    return {merges, empty};
}

// The rings keep their starting vertex and the order of the faces. Comparing two results is
// therefore stricter than comparing shapes: the same polygon started at another corner would count
// as different.
std::vector<std::vector<std::uint32_t>> alive_rings(const Mesh& m) {
    std::vector<std::vector<std::uint32_t>> rings;
    for (const std::uint32_t f : m.alive_faces()) rings.push_back(m.face_vertices(f));
    return rings;
}

TEST(Rodorad3MergeFaces, KeptUpCandidatesGiveTheRescansResults) {
    struct Row {
        const char* name;
        int n;
        int materials;    // blocks of 2 x 3 quads cycle through this many materials
        bool soft_row;    // the first row of quads is one soft surface
        bool half_scope;  // only the edges with an even lower vertex id are selected
        bool flip_odd;    // every other quad faces down (merged only with Ignore Normals)
    };
    // The rows cover what could make the two methods part ways: many equal candidates, refusals by
    // material, regions larger than a single face, pairs outside the scope and faces with opposite
    // normals.
    const Row rows[] = {
        {"a 6 x 6 grid of hard-edged quads", 6, 1, false, false, false},
        {"two materials in blocks", 6, 2, false, false, false},
        {"the first row one soft surface", 7, 3, true, false, false},
        {"half the edges selected", 6, 1, false, true, false},
        {"faces turned both ways, normals ignored", 5, 1, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh grid;
        // Corners are asked for by position, so that neighbouring quads meet on the same vertex
        // ids. Without common ids there would be no pairs with two faces and nothing to merge.
        VertexAt at(grid);
        for (int j = 0; j < row.n; ++j) {
            for (int i = 0; i < row.n; ++i) {
                std::vector<std::uint32_t> ring{
                    at({float(i), float(j), 0}), at({float(i + 1), float(j), 0}),
                    at({float(i + 1), float(j + 1), 0}), at({float(i), float(j + 1), 0})};
                // The quads alternate like a chessboard, so each one faces the other way from its
                // neighbours across a side, and no merge could start without merge_ignore_normals.
                if (row.flip_odd && (i + j) % 2) std::reverse(ring.begin(), ring.end());
                // Faces turned both ways cannot share half-edges: those are raw faces.
                const std::uint32_t f = row.flip_odd ? raw_face(grid, ring) : *grid.add_ngon(ring);
                grid.update_face_normal(f);
                // Integer division makes the blocks. With two materials, the quad at i = 3, j = 4
                // gets (1 + 1) % 2 = 0, and with one material the result is 0 everywhere.
                grid.set_face_material(f, (i / 2 + j / 3) % row.materials);
            }
        }
        grid.link_shared_edges();
        std::vector<std::uint32_t> selected;
        for (std::uint32_t e = 0; e < grid.edges().size(); ++e) {
            std::uint32_t x = 0, y = 0;
            if (!grid.edge_endpoints(e, x, y)) continue;
            // Both ends at y <= 1 and two faces select the upright sides within the first row and
            // also the sides at y = 1 that it shares with the second row. The sides at y = 0 have
            // one face and stay hard.
            if (row.soft_row && grid.vertices()[x].y <= 1.0f && grid.vertices()[y].y <= 1.0f &&
                grid.edge_faces(e).size() == 2)
                grid.set_edge_soft(e, 1);
            // The half scope takes edges by the parity of their lower vertex id, which spreads
            // selected and unselected edges over the grid instead of splitting it into two
            // regions.
            if (std::min(x, y) % 2 == 0) selected.push_back(e);
        }
        const Rodorad3MeshScope scope = row.half_scope
                                            ? make_rodorad3_mesh_scope(grid, true, {}, selected, {})
                                            : Rodorad3MeshScope{};
        Rodorad3Options options;
        options.merge_ignore_normals = row.flip_odd;
        // Both methods start from their own copy of the same grid, with the same ids, so the scope
        // fits both and neither sees the other's changes.
        Mesh by_index(grid), by_rescan(grid);
        // The loop itself, not the one pass that takes plain grids (fixit_merge_stray_test).
        StepwiseFaceMerges stepwise;
        const auto kept = rodorad3_merge_faces(by_index, options, scope, {});
        const auto rescanned = merge_by_rescan(by_rescan, options, scope);
        // Two runs without a merge would agree trivially, so the test first makes sure that the
        // row leads to merges.
        EXPECT_GT(kept.first, 0u);
        EXPECT_EQ(kept, rescanned);
        EXPECT_EQ(alive_rings(by_index), alive_rings(by_rescan));
        EXPECT_EQ(by_index.count_alive_edges(), by_rescan.count_alive_edges());
        // The number of face records must be equal, dead ones included, so a merge made in place
        // still has to use up as many face ids as the rescan does.
        EXPECT_EQ(by_index.faces().size(), by_rescan.faces().size());
        // Merges into a face the loop built are made in place, with fewer edge records.
        EXPECT_LE(by_index.edges().size(), by_rescan.edges().size());
    }
}

TEST(Rodorad3MergeFaces, ALimitedScopeMergesAcrossItsSelectedEdgeOnly) {
    QuadRow row(4);
    Mesh& m = row.mesh;
    // The selected side lies between quads 2 and 3. The other two shared sides would pass the
    // merge test but are not in the scope, so four quads become three.
    const Rodorad3MeshScope scope = limited_to_edges(m, {row.shared(2)});
    EXPECT_EQ(rodorad3_merge_faces(m, Rodorad3Options{}, scope, {}).first, 1u);
    EXPECT_EQ(m.count_alive_faces(), 3u);
    EXPECT_TRUE(m.faces()[row.faces[0]].alive && m.faces()[row.faces[1]].alive);
}

TEST(Rodorad3MergeFaces, ARingOnOneLineHasNoCorner) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({2, 0, 0}), d = m.add_vertex({2, 1, 0});
    // The points a, b and c lie on the x axis, so no two sides differ in direction. Adding d at
    // (2, 1) makes a turn at c, and the ring then has a corner.
    EXPECT_FALSE(ring_has_corner(m, std::vector<std::uint32_t>{a, b, c}));
    EXPECT_TRUE(ring_has_corner(m, std::vector<std::uint32_t>{a, b, c, d}));
    EXPECT_FALSE(ring_has_corner(m, std::vector<std::uint32_t>{a, a, d}));  // first side empty
    EXPECT_FALSE(ring_has_corner(m, std::vector<std::uint32_t>{a, b}));
}

// ---------------------------------------------------------------- duplicate faces

TEST(Rodorad3DuplicateFaces, RepeatsAndCoveredFacesGoButReversedOnesStay) {
    struct Case {
        const char* name;
        std::vector<int> second;  // corner indices of the unit square 0..3, or 4 for outside
        std::uint64_t erased;
    };
    // A face goes if it repeats the square or lies within it, and faces the same way. The triangle
    // 0, 1, 2 is half of the square and is covered. The one with corner 4 at (0.5, -1) reaches
    // outside and stays, as does the reversed square.
    const Case cases[] = {
        {"same ring, another start", {2, 3, 0, 1}, 1},
        {"reversed", {3, 2, 1, 0}, 0},
        {"triangle on the diagonal inside", {0, 1, 2}, 1},
        {"triangle with a corner outside", {0, 1, 4}, 0},
    };
    for (const Case& c : cases) {
        Mesh m;
        std::vector<std::uint32_t> v{m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                                     m.add_vertex({1, 1, 0}), m.add_vertex({0, 1, 0}),
                                     m.add_vertex({0.5f, -1, 0})};
        // Raw faces are used because a repeated face runs along its sides in the same direction as
        // the first, so the two cannot share half-edges.
        const std::uint32_t quad = raw_face(m, {v[0], v[1], v[2], v[3]});
        std::vector<std::uint32_t> ring;
        for (const int k : c.second) ring.push_back(v[k]);
        const std::uint32_t other = raw_face(m, ring);
        const std::uint64_t edges = m.edges().size();
        EXPECT_EQ(rodorad3_erase_duplicate_faces(m, {}), c.erased) << c.name;
        EXPECT_TRUE(m.faces()[quad].alive) << c.name;
        EXPECT_EQ(m.faces()[other].alive, c.erased ? 0 : 1) << c.name;
        // The size counts erased records too, so this shows that the pass adds no edge records,
        // whether or not a face was erased.
        EXPECT_EQ(m.edges().size(), edges) << c.name;
    }
}

// A face drawn again over a loaded model sits on vertices of its own at the very places of the
// first face's: it is a duplicate as one on the same vertices is. A copy moved by a hair, or
// reversed, stays.
TEST(Rodorad3DuplicateFaces, AFaceDrawnTwiceOnItsOwnVerticesIsErased) {
    const struct {
        const char* name;
        Vec3 shift;
        bool reversed;
        std::uint64_t erased;
    } cases[] = {
        {"drawn again in place", {0, 0, 0}, false, 1},
        {"a hair beside", {1e-6f, 0, 0}, false, 0},
        {"drawn again the other way round", {0, 0, 0}, true, 0},
    };
    for (const auto& c : cases) {
        Mesh m;
        const std::uint32_t first = m.create_rectangle({0, 0, 0}, 2, 3, 0);
        std::vector<std::uint32_t> ring;
        // The new ring has no vertex id in common with the first face, so a comparison by ids
        // finds nothing and the positions must decide. The shift of 1e-6 is not lost in rounding:
        // floats between 2 and 4 are about 2.4e-7 apart.
        for (const std::uint32_t v : m.face_vertices(first)) ring.push_back(m.add_vertex(m.vertices()[v].position() + c.shift));
        if (c.reversed) std::reverse(ring.begin(), ring.end());
        const std::uint32_t second = raw_face(m, ring);
        EXPECT_EQ(rodorad3_erase_duplicate_faces(m, {}), c.erased) << c.name;
        EXPECT_TRUE(m.faces()[first].alive) << c.name;
        EXPECT_EQ(m.faces()[second].alive, c.erased ? 0 : 1) << c.name;
    }
}

TEST(Rodorad3DuplicateFaces, ALimitedScopeKeepsFacesOutsideIt) {
    Mesh m;
    std::vector<std::uint32_t> v{m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                                 m.add_vertex({1, 1, 0})};
    const std::uint32_t first = raw_face(m, v);
    const std::uint32_t second = raw_face(m, {v[1], v[2], v[0]});
    // Only the first is selected: its copy is outside the scope and stays.
    const std::uint32_t selected[] = {first};
    Rodorad3MeshScope scope = make_rodorad3_mesh_scope(m, true, selected, {}, {});
    // Both faces have the same vertex set, so both are in scope by key: a third face with
    // other vertices shows the exclusion instead.
    EXPECT_EQ(scope.face_keys.size(), 1u);
    // The pair on w is a true repeat, the same ring started at another corner, and would lose one
    // face in an unlimited run. Its vertices match no key in the scope, so the expected count
    // stays at 1.
    const std::uint32_t w = m.add_vertex({2, 2, 0});
    const std::uint32_t lone = raw_face(m, {v[0], v[1], w});
    const std::uint32_t lone_copy = raw_face(m, {v[1], w, v[0]});
    EXPECT_EQ(rodorad3_erase_duplicate_faces(m, scope), 1u);
    EXPECT_FALSE(m.faces()[second].alive);
    EXPECT_TRUE(m.faces()[lone].alive && m.faces()[lone_copy].alive);
}

TEST(Rodorad3DuplicateFaces, PointInRingCountsTheOutlineAndTheDistanceToThePlane) {
    Mesh m;
    const std::vector<std::uint32_t> ring{m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                                          m.add_vertex({1, 1, 0}), m.add_vertex({0, 1, 0})};
    const RingPlane plane = ring_newell_plane(m, ring);
    ASSERT_TRUE(plane.ok);
    struct Case {
        Vec3 point;
        bool inside;
    };
    // Points on the outline count as inside, both on a side, (1, 0.5), and at a corner, (0, 0).
    // Above the middle of the square 2e-5 is still accepted and 3e-5 is not, the same bounds as in
    // the merge test above.
    const Case cases[] = {{{0.5f, 0.5f, 0}, true},      {{1.5f, 0.5f, 0}, false},
                          {{1.0f, 0.5f, 0}, true},      {{0.5f, 0.5f, 2e-5f}, true},
                          {{0.5f, 0.5f, 3e-5f}, false}, {{0.0f, 0.0f, 0}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(point_in_ring(m, ring, plane.normal, plane.centroid, c.point), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    // An empty ring contains no point, even when a valid plane is passed along with it.
    EXPECT_FALSE(point_in_ring(m, {}, plane.normal, plane.centroid, {0.5f, 0.5f, 0}));
}

// ---------------------------------------------------------------- split edges

// Two coplanar quads whose shared side is split by vertices at the given heights.
struct SplitPair {
    Mesh mesh;
    std::uint32_t a, b, c, d, e, f;  // corners: a b e at y = 0, d c f at y = 1
    std::vector<std::uint32_t> splits;
    std::uint32_t left = 0, right = 0;

    // The heights must rise and lie between 0 and 1, because the left ring walks them upwards from
    // b to c in the given order. A bend moves the split vertices sideways in x, off the straight
    // line from b to c.
    explicit SplitPair(std::vector<float> heights, float bend = 0.0f) {
        a = mesh.add_vertex({0, 0, 0});
        b = mesh.add_vertex({1, 0, 0});
        c = mesh.add_vertex({1, 1, 0});
        d = mesh.add_vertex({0, 1, 0});
        e = mesh.add_vertex({2, 0, 0});
        f = mesh.add_vertex({2, 1, 0});
        for (const float y : heights) splits.push_back(mesh.add_vertex({1 + bend, y, 0}));
        // For one height the left ring becomes a, b, s, c, d and the right one b, e, f, c, s, five
        // corners each.
        std::vector<std::uint32_t> l{a, b}, r{b, e, f, c};
        l.insert(l.end(), splits.begin(), splits.end());
        l.insert(l.end(), {c, d});
        // The right face walks the shared side downwards, so it takes the splits in reverse.
        // Otherwise the two faces would run along it in the same direction and could not be
        // linked.
        r.insert(r.end(), splits.rbegin(), splits.rend());
        left = *mesh.add_ngon(l);
        right = *mesh.add_ngon(r);
        mesh.link_shared_edges();
    }
};

TEST(Rodorad3SplitEdges, ASplitSideIsJoinedAndBothFacesAreRebuilt) {
    SplitPair p({0.5f});
    Mesh& m = p.mesh;
    m.set_face_material(p.left, 3);
    m.set_face_layer(p.left, 2);
    FaceExtras extras;
    extras.back_material = 5;
    m.set_face_extras(p.left, extras);
    m.set_face_visible(p.right, 0);
    // One coordinate for each of the five corners of the left face. After the join four corners
    // remain, and the test below expects no coordinates on any of them.
    std::vector<Uv> uvs(5, Uv{0.25f, 0.75f});
    m.set_face_uvs(p.left, uvs);
    EXPECT_EQ(rodorad3_repair_split_edges(m, {}), 1u);
    EXPECT_FALSE(m.vertices()[p.splits[0]].alive);
    EXPECT_EQ(m.count_alive_faces(), 2u);
    for (const std::uint32_t f : m.alive_faces()) {
        EXPECT_EQ(m.face_vertices(f).size(), 4u);
        const Face& face = m.faces()[f];
        // The faces are rebuilt, so the old ids are not relied on. Material 3 was set on the left
        // face alone and tells the two apart afterwards.
        const bool was_left = face.material == 3;
        EXPECT_EQ(face.layer, was_left ? 2 : 0);
        EXPECT_EQ(face.extras.back_material, was_left ? 5 : -1);
        EXPECT_EQ(face.visible, was_left ? 1 : 0);
        float u = 0, v = 0;
        for (const std::uint32_t h : m.face_half_edges(f)) EXPECT_FALSE(m.get_corner_uv(h, u, v));
    }
    EXPECT_NE(edge_between(m, p.b, p.c), kNoId);
}

TEST(Rodorad3SplitEdges, ThreeSplitVerticesTakeThreeSweeps) {
    SplitPair p({0.25f, 0.5f, 0.75f});
    // The result counts removed vertices and not joined sides: one shared side with three splits
    // gives 3, and both faces end up as plain quads.
    EXPECT_EQ(rodorad3_repair_split_edges(p.mesh, {}), 3u);
    for (const std::uint32_t f : p.mesh.alive_faces())
        EXPECT_EQ(p.mesh.face_vertices(f).size(), 4u);
}

TEST(Rodorad3SplitEdges, VerticesThatDoMoreThanSplitAStraightEdgeStay) {
    enum Change { kBend, kThirdEdge, kSoftHalf, kHiddenHalf, kSeamHalf, kOutsideScope };
    // Each change gives one reason to keep the split vertex. The three flag cases alter just the
    // lower half, so the halves disagree and no single edge could stand for both. The scope case
    // selects the lower half alone, which is not enough: both halves have to be in the scope.
    const Change changes[] = {kBend, kThirdEdge, kSoftHalf, kHiddenHalf, kSeamHalf, kOutsideScope};
    for (const Change change : changes) {
        // A bend of 2e-4 over a side of length 1 is already too much for the vertex to count as
        // lying on a straight edge.
        SplitPair p({0.5f}, change == kBend ? 2e-4f : 0.0f);
        Mesh& m = p.mesh;
        const std::uint32_t s = p.splits[0];
        const std::uint32_t lower = edge_between(m, p.b, s);
        // The extra edge rises out of the plane from the split vertex, so the vertex is an end of
        // something else and removing it would take that edge's end away.
        if (change == kThirdEdge) wire_edge(m, s, m.add_vertex({1, 0.5f, 1}));
        if (change == kSoftHalf) m.set_edge_soft(lower, 1);
        if (change == kHiddenHalf) m.set_edge_visible(lower, 0);
        if (change == kSeamHalf) m.set_edge_seam(lower, 1);
        Rodorad3MeshScope scope;
        if (change == kOutsideScope) scope = limited_to_edges(m, {lower});
        EXPECT_EQ(rodorad3_repair_split_edges(m, scope), 0u) << change;
        EXPECT_TRUE(m.vertices()[s].alive) << change;
    }
}

TEST(Rodorad3SplitEdges, TheJoinedEdgeKeepsASoftOrHiddenSplit) {
    for (const bool soft : {true, false}) {
        SplitPair p({0.5f});
        Mesh& m = p.mesh;
        // Both halves get the same flag here, unlike in the test above. They agree, so the vertex
        // can go and the joined edge takes over their flag.
        for (const std::uint32_t end : {p.b, p.c}) {
            const std::uint32_t half = edge_between(m, end, p.splits[0]);
            if (soft)
                m.set_edge_soft(half, 1);
            else
                m.set_edge_visible(half, 0);
        }
        ASSERT_EQ(rodorad3_repair_split_edges(m, {}), 1u);
        const std::uint32_t joined = edge_between(m, p.b, p.c);
        ASSERT_NE(joined, kNoId);
        EXPECT_EQ(m.edges()[joined].soft, soft ? 1 : 0);
        // The two flags are separate: the soft run must leave the joined edge visible, and the
        // hidden run must leave it hard.
        EXPECT_EQ(m.edges()[joined].visible, soft ? 1 : 0);
    }
}

TEST(Rodorad3SplitEdges, ACornerOfATriangleAndAFacelessChainStay) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({2, 0, 0}), d = m.add_vertex({1, 1, 0});
    // The triangle's corner b lies between a and c, but removing it leaves two vertices.
    m.add_ngon({a, b, c});
    (void)d;
    // Here y lies straight between x and z and has two edges, but no face uses it. The pass joins
    // sides of faces, so a plain chain of edges keeps its vertex.
    Mesh chain;
    const std::uint32_t x = chain.add_vertex({0, 0, 0}), y = chain.add_vertex({1, 0, 0}),
                        z = chain.add_vertex({2, 0, 0});
    wire_edge(chain, x, y);
    wire_edge(chain, y, z);
    EXPECT_EQ(rodorad3_repair_split_edges(m, {}), 0u);
    EXPECT_EQ(rodorad3_repair_split_edges(chain, {}), 0u);
    EXPECT_TRUE(chain.vertices()[y].alive);
}

// ---------------------------------------------------------------- stray edges and curves

TEST(Rodorad3StrayEdges, LooseEdgesCountOncePerPairAndDegenerateOnesStay) {
    QuadRow row(1);
    Mesh& m = row.mesh;
    const std::uint32_t far = m.add_vertex({5, 5, 0}), far2 = m.add_vertex({6, 5, 0});
    const std::uint32_t lone1 = wire_edge(m, far, far2), lone2 = wire_edge(m, far2, far);
    const std::uint32_t p = m.add_vertex({7, 7, 0}), q = m.add_vertex({8, 7, 0});
    raw_face(m, {p, q});  // a two-vertex face: its pair is degenerate
    const std::uint32_t degenerate = wire_edge(m, p, q);
    // Taken after the two-vertex face was added, so the check at the end also shows that this face
    // survives the pass.
    const std::uint64_t faces = m.count_alive_faces();
    // The two records between far and far2 count as one pair. The sides of the quad carry a face,
    // and the pair p, q is degenerate, so neither adds to the count.
    EXPECT_EQ(rodorad3_erase_stray_edges(m, {}), 1u);
    EXPECT_FALSE(m.edges()[lone1].alive || m.edges()[lone2].alive);
    EXPECT_TRUE(m.edges()[degenerate].alive);
    EXPECT_EQ(m.count_alive_faces(), faces);
}

TEST(Rodorad3StrayEdges, FreeCurvesCountTheirSegments) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        bool closed;
        bool bound;
        bool on_face;
        std::uint64_t count;
    };
    const std::vector<Vec3> four{{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}};
    // A curve counts by its segments: one fewer than its points when open, as many as its points
    // when closed. Closing two points adds no second segment, so that case gives 1. A bound curve
    // stays, and so does one that lies along the bottom side of the quad.
    const Case cases[] = {
        {"open, four points", four, false, false, false, 3},
        {"closed, four points", four, true, false, false, 4},
        {"two points", {{5, 5, 0}, {6, 5, 0}}, false, false, false, 1},
        {"closed, two points", {{5, 5, 0}, {6, 5, 0}}, true, false, false, 1},
        {"bound", four, true, true, false, 0},
        {"along a face side", {{0, 0, 0}, {1, 0, 0}}, false, false, true, 0},
    };
    for (const Case& c : cases) {
        QuadRow row(1);
        Mesh& m = row.mesh;
        const std::uint64_t curve = m.add_curve(c.points, c.closed);
        m.curves()[curve].bound = c.bound ? 1 : 0;
        EXPECT_EQ(rodorad3_erase_stray_edges(m, {}), c.count) << c.name;
        // A count of 0 means that the curve was kept, so the expected alive flag is derived from
        // the count.
        EXPECT_EQ(m.curves()[curve].alive, c.count == 0 ? 1 : 0) << c.name;
    }
}

TEST(Rodorad3StrayEdges, ALimitedScopeErasesOnlySelectedEdgesAndCurves) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({2, 0, 0});
    const std::uint32_t first = wire_edge(m, a, b), second = wire_edge(m, b, c);
    const std::uint64_t kept = m.add_curve({{5, 5, 0}, {6, 5, 0}}, false);
    const std::uint64_t gone = m.add_curve({{5, 6, 0}, {6, 6, 0}}, false);
    const std::uint32_t edges[] = {second};
    const std::uint64_t curves[] = {gone};
    const Rodorad3MeshScope scope = make_rodorad3_mesh_scope(m, true, {}, edges, curves);
    // The result adds both kinds: one for the selected edge pair and one for the single segment of
    // the selected curve.
    EXPECT_EQ(rodorad3_erase_stray_edges(m, scope), 2u);
    EXPECT_TRUE(m.edges()[first].alive);
    EXPECT_FALSE(m.edges()[second].alive);
    EXPECT_TRUE(m.curves()[kept].alive);
    EXPECT_FALSE(m.curves()[gone].alive);
}

// ---------------------------------------------------------------- Layer0 and smoothing

TEST(Rodorad3Layer0, FacesMoveToLayerZeroAndHiddenOnesStayHidden) {
    // The first quad stays on layer 0 and is not counted as moved. The other three stand for a
    // visible tag, a hidden tag and no layer, which gives the expected count of 3.
    QuadRow row(4);
    Mesh& m = row.mesh;
    m.set_face_layer(row.faces[1], 1);  // a visible tag
    m.set_face_layer(row.faces[2], 2);  // a tag hidden when the run started
    m.touch(kDirtyFaces);
    m.faces().write(row.faces[3]).layer = -1;  // no layer
    Rodorad3Context context;
    context.tag_visible = {1, 1, 0};
    // The layer move is switched on by the flag, and with an angle of 0.0 no edge is expected to
    // turn soft even though the four quads are coplanar.
    const auto [moved, softened] = rodorad3_layer0_and_smooth(m, true, 0.0, {}, context);
    EXPECT_EQ(moved, 3u);
    EXPECT_EQ(softened, 0u);
    for (const std::uint32_t f : row.faces) EXPECT_EQ(m.faces()[f].layer, 0);
    EXPECT_EQ(m.faces()[row.faces[1]].visible, 1);
    // Layer 0 is visible, so a face moved there from a hidden tag would appear. Its own visible
    // flag has to be cleared to keep it hidden.
    EXPECT_EQ(m.faces()[row.faces[2]].visible, 0);
    EXPECT_EQ(m.faces()[row.faces[3]].visible, 0);
}

TEST(Rodorad3Smoothing, EdgesBetweenFacesAtOrBelowTheAngleTurnSoft) {
    struct Case {
        double fold;   // degrees between the faces
        double angle;  // the option
        std::uint64_t softened;
    };
    // The fold of 30 with an angle of 30 shows that the limit itself is included, although the
    // corners are rounded to float. An angle of 29.9 must not be enough, so any tolerance has to
    // be smaller than a tenth of a degree.
    const Case cases[] = {{0, 0.5, 1}, {30, 30, 1}, {30, 29.9, 0}, {30, 45, 1}, {60, 30, 0}};
    for (const Case& c : cases) {
        Mesh m;
        // The second quad is turned about the side from b to cc. For a fold of 30 degrees e lies
        // at about (1.866, 0, 0.5), and the normals of the two quads are 30 degrees apart.
        const double t = c.fold * std::numbers::pi / 180.0;
        const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                            cc = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0}),
                            e = m.add_vertex({float(1 + std::cos(t)), 0, float(std::sin(t))}),
                            f = m.add_vertex({float(1 + std::cos(t)), 1, float(std::sin(t))});
        m.add_ngon({a, b, cc, d});
        m.add_ngon({b, e, f, cc});
        m.link_shared_edges();
        // The layer move is off here, so the test looks at the second number alone, which counts
        // the pairs that were turned soft.
        const auto result = rodorad3_layer0_and_smooth(m, false, c.angle, {}, {});
        EXPECT_EQ(result.second, c.softened) << c.fold << " " << c.angle;
        EXPECT_EQ(m.edges()[edge_between(m, b, cc)].soft, c.softened ? 1 : 0);
        // Once soft, a pair is not counted again.
        EXPECT_EQ(rodorad3_layer0_and_smooth(m, false, c.angle, {}, {}).second, 0u);
    }
}

}  // namespace
}  // namespace zelkor
