// Replacing n-gon faces by triangles: attributes carried, faces too small or rings that can
// give no triangle left alone, and the count of the whole-mesh form.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "core/commands/face_split_commands.h"
#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/erase.h"
#include "core/mesh/mesh.h"
#include "core/persist/mesh_block.h"
#include "core/persist/number_text.h"
#include "edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

std::vector<Vec3> hexagon(float z = 0.0f) {
    std::vector<Vec3> out;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 3.0f;
        out.push_back({std::cos(a), std::sin(a), z});
    }
    return out;
}

float alive_area(const Mesh& mesh) {
    float sum = 0.0f;
    for (std::uint32_t f : mesh.alive_faces()) sum += mesh.face_area(f);
    return sum;
}

TEST(TriangulateFace, HexagonBecomesFourTrianglesWithItsAttributes) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, hexagon());
    mesh.set_face_material(f, 7);
    mesh.set_face_layer(f, 3);
    FaceExtras extras;
    extras.back_material = 4;
    extras.casts_shadows = 0;
    mesh.set_face_extras(f, extras);
    mesh.hide_face(f);
    const float area = alive_area(mesh);

    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_FALSE(mesh.faces()[f].alive);
    const std::vector<std::uint32_t> made = mesh.alive_faces();
    ASSERT_EQ(made.size(), 4u);
    for (std::uint32_t t : made) {
        const Face& rec = mesh.faces()[t];
        EXPECT_EQ(mesh.face_vertices(t).size(), 3u);
        EXPECT_EQ(rec.material, 7);
        EXPECT_EQ(rec.layer, 3);
        EXPECT_EQ(rec.visible, 0);
        EXPECT_EQ(rec.extras, extras);
        EXPECT_NEAR(rec.normal.z, 1.0f, 1e-6f);
    }
    EXPECT_GE(mesh.layer_bits().size(), 4u);
    EXPECT_NEAR(alive_area(mesh), area, 1e-5f);
    EXPECT_EQ(mesh.count_alive_vertices(), 6u);  // the ring's own vertices, nothing added
}

TEST(TriangulateFace, ConcaveRingKeepsItsArea) {
    Mesh mesh;
    // An L shape: a fan from the first corner would leave the outline.
    const std::uint32_t f =
        add_face(mesh, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_EQ(mesh.count_alive_faces(), 4u);
    EXPECT_NEAR(alive_area(mesh), 3.0f, 1e-5f);
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_GT(mesh.faces()[t].normal.z, 0.99f);
}

TEST(TriangulateFace, RefusedFacesStayAsTheyWere) {
    Mesh mesh;
    const std::uint32_t tri = add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint32_t quad = add_face(mesh, square(3, 0, 1));
    mesh.erase_face(quad);
    const std::uint64_t revision = mesh.revision();
    EXPECT_FALSE(mesh.triangulate_face(tri));   // already a triangle
    EXPECT_FALSE(mesh.triangulate_face(quad));  // dead
    EXPECT_FALSE(mesh.triangulate_face(99));    // out of range
    EXPECT_FALSE(mesh.triangulate_face(kNoId));
    EXPECT_EQ(mesh.revision(), revision);
    EXPECT_TRUE(mesh.faces()[tri].alive);
}

TEST(TriangulateFace, RingThatRepeatsItsIdsKeepsTheFace) {
    // Every triangle over a ring a, b, a, b repeats an id and would be refused: the face must
    // not be erased and reported replaced.
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(f);
    mesh.half_edges().write(hs[2]).vertex = mesh.half_edges()[hs[0]].vertex;
    mesh.half_edges().write(hs[3]).vertex = mesh.half_edges()[hs[1]].vertex;
    const std::uint64_t faces = mesh.faces().size();
    EXPECT_FALSE(mesh.triangulate_face(f));
    EXPECT_TRUE(mesh.faces()[f].alive);
    EXPECT_EQ(mesh.faces().size(), faces);
    EXPECT_EQ(mesh.triangulate_all(), 0u);
    EXPECT_TRUE(mesh.faces()[f].alive);
}

TEST(TriangulateFace, RingWithOneRepeatBuildsTheTrianglesItCan) {
    // a, b, c, b: triangles over distinct ids can be built, so the face is replaced.
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(f);
    mesh.half_edges().write(hs[3]).vertex = mesh.half_edges()[hs[1]].vertex;
    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_FALSE(mesh.faces()[f].alive);
    EXPECT_GE(mesh.count_alive_faces(), 1u);
}

TEST(TriangulateFace, FaceOffEveryLayerStaysOff) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    mesh.faces().write(f).layer = kInvalidLayer;
    EXPECT_TRUE(mesh.triangulate_face(f));
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_EQ(mesh.faces()[t].layer, kInvalidLayer);
}

TEST(TriangulateAll, CountsTheFacesReplaced) {
    Mesh mesh;
    add_face(mesh, square(0, 0, 1));
    add_face(mesh, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    add_face(mesh, square(2, 0, 1));
    EXPECT_EQ(mesh.triangulate_all(), 2u);
    EXPECT_EQ(mesh.count_alive_faces(), 5u);
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_EQ(mesh.face_vertices(t).size(), 3u);
    EXPECT_EQ(mesh.triangulate_all(), 0u);
}

TEST(TriangulateAll, EmptyMeshAndAllTriangles) {
    Mesh empty;
    EXPECT_EQ(empty.triangulate_all(), 0u);
    Mesh tris;
    add_face(tris, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(tris.triangulate_all(), 0u);
}

// A linked grid of COLS x ROWS cells (more faces than one parallel chunk and than the bulk
// erase's threshold), each cell a quad, a pentagon with a corner on its bottom side, a
// concave hexagon or two triangles; with dead faces, rings that repeat ids (one leaves no
// buildable triangle), and faces on layer -1, on a high layer, hidden, with extras and
// materials.
Mesh mixed_grid(std::uint32_t cols, std::uint32_t rows, bool damaged = true) {
    Mesh m;
    const std::uint32_t row = 2 * cols + 1;  // corners and side midpoints along x
    for (std::uint32_t y = 0; y <= 2 * rows; ++y) {
        for (std::uint32_t x = 0; x < row; ++x) {
            m.add_vertex({0.5f * float(x), 0.5f * float(y), 0.001f * float((x * 7 + y * 3) % 5)});
        }
    }
    auto id = [row](std::uint32_t x, std::uint32_t y) { return y * row + x; };
    std::vector<std::uint32_t> ids, offsets{0}, made;
    std::vector<FaceAttributes> attributes;
    for (std::uint32_t cy = 0; cy < rows; ++cy) {
        for (std::uint32_t cx = 0; cx < cols; ++cx) {
            const std::uint32_t x = 2 * cx, y = 2 * cy, k = cy * cols + cx;
            auto ring = [&](std::initializer_list<std::uint32_t> r) {
                ids.insert(ids.end(), r);
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
                FaceAttributes a;
                a.material = static_cast<std::int32_t>(k % 5);
                a.layer = k % 11 == 0 ? 70 : static_cast<std::int32_t>(k % 3);
                a.visible = k % 13 == 0 ? 0 : 1;
                a.extras.back_material = static_cast<std::int32_t>(k % 4) - 1;
                a.extras.casts_shadows = k % 2;
                attributes.push_back(a);
            };
            switch (k % 4) {
                case 0:
                    ring({id(x, y), id(x + 2, y), id(x + 2, y + 2), id(x, y + 2)});
                    break;
                case 1:
                    ring({id(x, y), id(x + 1, y), id(x + 2, y), id(x + 2, y + 2), id(x, y + 2)});
                    break;
                case 2:  // an L: the corner (x+1, y+1) turns inwards
                    ring({id(x, y), id(x + 2, y), id(x + 2, y + 1), id(x + 1, y + 1),
                          id(x + 1, y + 2), id(x, y + 2)});
                    break;
                default:
                    ring({id(x, y), id(x + 2, y), id(x + 2, y + 2)});
                    ring({id(x, y), id(x + 2, y + 2), id(x, y + 2)});
                    break;
            }
        }
    }
    EXPECT_TRUE(m.add_faces_from_rings(ids, offsets, made, &attributes));
    m.link_shared_edges();
    for (std::size_t i = 0; i < made.size(); i += 97) m.erase_face(made[i]);
    for (std::size_t i = 5; i < made.size(); i += 89) {
        m.faces().write(made[i]).layer = kInvalidLayer;
    }
    // a, b, a, b: no buildable triangle, the face stays; a, b, c, b: some are built.
    for (std::size_t i = 8; damaged && i < made.size(); i += 301) {
        const std::vector<std::uint32_t> hs = m.face_half_edges(made[i]);
        if (hs.size() != 4) continue;
        m.half_edges().write(hs[3]).vertex = m.half_edges()[hs[1]].vertex;
        if (i % 2 == 0) m.half_edges().write(hs[2]).vertex = m.half_edges()[hs[0]].vertex;
    }
    return m;
}

// What the whole-mesh form is specified to do: triangulate_face on every alive face of four
// or more corners, in ascending id order.
std::uint64_t triangulate_one_by_one(Mesh& mesh) {
    std::vector<std::uint32_t> targets;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (mesh.face_side_count(f) >= 4) targets.push_back(f);
    }
    std::uint64_t replaced = 0;
    for (std::uint32_t f : targets) replaced += mesh.triangulate_face(f) ? 1 : 0;
    return replaced;
}

// Alive edges that no alive face runs along on either side.
std::uint64_t faceless_edges(const Mesh& mesh) {
    std::uint64_t n = 0;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        const Edge& edge = mesh.edges()[e];
        if (!edge.alive) continue;
        const std::uint32_t h = edge.half_edge;
        const std::uint32_t t = mesh.half_edges()[h].twin;
        if (!mesh.half_edge_has_face(h) && !mesh.half_edge_has_face(t)) ++n;
    }
    return n;
}

// The whole-mesh form as a search over vertex pairs does it: each face's triangles found
// alone, the old ring edges they run along noted, every triangle appended as an island, the
// replaced faces erased, the triangles' sides and those edges linked by link_naked_edges, and
// the old edges left without a face erased.
std::uint64_t triangulate_all_by_search(Mesh& mesh) {
    std::vector<std::uint32_t> replaced, ids, offsets{0}, taken_over;
    std::vector<FaceAttributes> attributes;
    std::vector<std::uint8_t> seen(mesh.edges().size(), 0);
    bool hidden_layer = false;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (mesh.face_side_count(f) < 4) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.size() < 4) continue;
        std::vector<Vec3> points;
        bool valid = true;
        for (std::uint32_t v : ring) {
            if (v >= mesh.vertices().size()) valid = false;
            if (valid) points.push_back(mesh.vertices()[v].position());
        }
        if (!valid) continue;
        std::vector<std::uint64_t> keys;
        const std::size_t before = ids.size();
        for (const TriangleIndices& t : triangulate_or_fan(points)) {
            const std::uint32_t a = ring[t.a], b = ring[t.b], c = ring[t.c];
            if (a == b || b == c || a == c) continue;
            ids.insert(ids.end(), {a, b, c});
            keys.insert(keys.end(),
                        {vertex_pair_key(a, b), vertex_pair_key(b, c), vertex_pair_key(c, a)});
        }
        if (ids.size() == before) continue;
        replaced.push_back(f);
        const Face& source = mesh.faces()[f];
        FaceAttributes a;
        a.material = source.material;
        a.layer = source.layer;
        a.visible = source.visible;
        a.extras = source.extras;
        hidden_layer = hidden_layer || source.layer == kInvalidLayer;
        for (std::size_t i = before; i < ids.size(); i += 3) {
            offsets.push_back(static_cast<std::uint32_t>(i + 3));
            attributes.push_back(a);
        }
        const std::vector<std::uint32_t> hs = mesh.face_half_edges(f);
        for (std::size_t i = 0; i < hs.size(); ++i) {
            const HalfEdge& h = mesh.half_edges()[hs[i]];
            const std::uint32_t to = mesh.half_edges()[hs[(i + 1) % hs.size()]].vertex;
            if (h.edge == kNoId ||
                std::find(keys.begin(), keys.end(), vertex_pair_key(h.vertex, to)) == keys.end()) {
                continue;
            }
            if (h.edge < seen.size() && !seen[h.edge]) {
                seen[h.edge] = 1;
                taken_over.push_back(h.edge);
            }
        }
    }
    if (replaced.empty()) return 0;
    std::vector<std::uint32_t> naked = taken_over;
    const std::uint64_t first_new_edge = mesh.edges().size();
    std::vector<std::uint32_t> made;
    EXPECT_TRUE(mesh.add_faces_from_rings(ids, offsets, made, &attributes));
    mesh.erase_faces(replaced);
    for (std::size_t i = 0; hidden_layer && i < made.size(); ++i) {
        if (attributes[i].layer == kInvalidLayer) mesh.faces().write(made[i]).layer = kInvalidLayer;
    }
    for (std::uint64_t e = first_new_edge; e < mesh.edges().size(); ++e) {
        naked.push_back(static_cast<std::uint32_t>(e));
    }
    mesh.link_naked_edges(naked);
    std::vector<std::uint32_t> retired;
    erase_isolated_edges(mesh, taken_over, retired);
    return replaced.size();
}

// A grid of COLS x ROWS quads, linked unless ISLANDS (then neighbours meet on two edges
// between the same two vertices), every third edge soft and every fifth hidden.
Mesh soft_quad_grid(std::uint32_t cols, std::uint32_t rows, bool islands = false) {
    Mesh m;
    for (std::uint32_t y = 0; y <= rows; ++y) {
        for (std::uint32_t x = 0; x <= cols; ++x) {
            m.add_vertex({float(x), float(y), 0.01f * float((x * 3 + y) % 4)});
        }
    }
    std::vector<std::uint32_t> ids, offsets{0}, made;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < cols; ++x) {
            const std::uint32_t a = y * (cols + 1) + x;
            ids.insert(ids.end(), {a, a + 1, a + cols + 2, a + cols + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    EXPECT_TRUE(m.add_faces_from_rings(ids, offsets, made));
    if (!islands) m.link_shared_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); e += 3) m.set_edge_soft(e, 1);
    for (std::uint32_t e = 1; e < m.edges().size(); e += 5) m.set_edge_visible(e, 0);
    return m;
}

// COUNT hexagons in a row, each an island of its own vertices.
Mesh hexagon_row(std::uint32_t count) {
    Mesh m;
    std::vector<std::uint32_t> ids, offsets{0}, made;
    for (std::uint32_t k = 0; k < count; ++k) {
        for (const Vec3& p : hexagon()) ids.push_back(m.add_vertex({p.x + 3.0f * float(k), p.y, p.z}));
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    }
    EXPECT_TRUE(m.add_faces_from_rings(ids, offsets, made));
    return m;
}

// A quad and its back face on the same four vertices, linked into one closed sheet.
Mesh double_sided_quad() {
    Mesh m;
    for (const Vec3& p : square(0.0f, 0.0f, 1.0f)) m.add_vertex(p);
    std::vector<std::uint32_t> ids{0, 1, 2, 3, 3, 2, 1, 0}, offsets{0, 4, 8}, made;
    EXPECT_TRUE(m.add_faces_from_rings(ids, offsets, made));
    m.link_shared_edges();
    return m;
}

// Every record (faces, half-edges and their twins, edges and their flags, all ids) is that of
// the search over vertex pairs, on one thread and on eight, whether the mesh's pairs let each
// face link its own triangles or leave them to the search.
TEST(TriangulateAll, LinksTheRecordsTheSearchOverVertexPairsLinks) {
    struct Case {
        const char* name;
        Mesh mesh;
    };
    std::vector<Case> cases;
    cases.push_back({"linked soft and hidden quad grid", soft_quad_grid(70, 60)});
    // Enough sides for the search's parallel pass.
    cases.push_back({"large linked quad grid", soft_quad_grid(300, 240)});
    cases.push_back({"hexagon islands", hexagon_row(300)});
    cases.push_back({"quads on shared corners, unlinked", soft_quad_grid(30, 20, true)});
    Mesh box;
    testing::add_cube(box, 2.0f);
    cases.push_back({"box", box});
    cases.push_back({"triangles, n-gons, holes and faces off every layer",
                     mixed_grid(60, 40, false)});
    cases.push_back({"rings that repeat an id", mixed_grid(30, 20, true)});
    cases.push_back({"double-sided quad", double_sided_quad()});
    Mesh layered = soft_quad_grid(20, 10);
    for (std::uint32_t f = 0; f < layered.faces().size(); f += 3) {
        layered.set_face_layer(f, 4);
        if (f % 2 == 0) layered.faces().write(f).layer = kInvalidLayer;
    }
    layered.set_layer_visible(4, false);
    cases.push_back({"faces on hidden layers", layered});
    // A grid whose every other quad is a triangle pair already, with holes: the rest border
    // them, and some are off every layer.
    Mesh half = soft_quad_grid(30, 30);
    for (std::uint32_t f = 0; f < 900; f += 2) half.triangulate_face(f);
    half.link_shared_edges();
    for (std::uint32_t f = 1; f < 900; f += 34) half.erase_face(f);
    for (std::uint32_t f = 3; f < 900; f += 10) half.faces().write(f).layer = kInvalidLayer;
    cases.push_back({"quads between triangles and holes", half});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh expected = c.mesh;
        const std::uint64_t count = triangulate_all_by_search(expected);
        ASSERT_GT(count, 0u);
        for (const std::size_t threads : {1u, 8u}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh mesh = c.mesh;
            EXPECT_EQ(mesh.triangulate_all(), count);
            EXPECT_TRUE(testing_fixtures::same_records(mesh.faces(), expected.faces()));
            EXPECT_TRUE(testing_fixtures::same_records(mesh.half_edges(), expected.half_edges()));
            EXPECT_TRUE(testing_fixtures::same_records(mesh.edges(), expected.edges()));
            EXPECT_TRUE(testing_fixtures::same_elements(mesh, expected));
            EXPECT_EQ(mesh.layer_bits(), expected.layer_bits());
        }
    }
}

// The faces are those of replacing each face in turn, the same records on every thread
// count; the triangles are linked to each other and to the faces around them, so the edges
// are those the faces make once linked, and no old edge is left without a face.
TEST(TriangulateAll, GivesTheFacesOfReplacingEachFaceInTurnLinkedOnAnyThreadCount) {
    const Mesh source = mixed_grid(120, 100);
    Mesh expected = source;
    const std::uint64_t count = triangulate_one_by_one(expected);
    ASSERT_GT(count, 8000u);
    expected.link_shared_edges();
    // The edges the erased faces of the grid left stay; the faces in turn leave more.
    const std::uint64_t left = faceless_edges(source);
    const std::uint64_t more = faceless_edges(expected) - left;
    ASSERT_GT(more, 0u);
    std::optional<Mesh> first;
    for (const std::size_t threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        ParallelThreadLimit limit(threads);
        Mesh mesh = source;
        EXPECT_EQ(mesh.triangulate_all(), count);
        EXPECT_TRUE(testing_fixtures::same_records(mesh.faces(), expected.faces()));
        EXPECT_TRUE(testing_fixtures::same_records(mesh.vertices(), expected.vertices()));
        for (std::uint32_t f = 0; f < mesh.faces().size(); f += 7) {
            ASSERT_EQ(mesh.face_vertices(f), expected.face_vertices(f)) << f;
        }
        EXPECT_EQ(mesh.layer_bits().size(), expected.layer_bits().size());
        EXPECT_EQ(faceless_edges(mesh), left);
        EXPECT_EQ(mesh.count_naked_edges() + more, expected.count_naked_edges());
        EXPECT_EQ(mesh.count_alive_edges() + more, expected.count_alive_edges());
        if (!first) {
            first = mesh;
        } else {
            EXPECT_TRUE(testing_fixtures::same_elements(mesh, *first));
        }
    }
}

// A closed box of six quads becomes twelve triangles on its eighteen edges, every one between
// two faces, and stays closed: the sides the quads shared are shared by their triangles.
TEST(TriangulateAll, AClosedBoxStaysClosedOnItsEighteenEdges) {
    Mesh box;
    testing::add_cube(box, 2.0f);
    ASSERT_EQ(box.count_alive_edges(), 12u);
    EXPECT_EQ(box.triangulate_all(), 6u);
    EXPECT_EQ(box.count_alive_faces(), 12u);
    EXPECT_EQ(box.count_alive_edges(), 18u);
    EXPECT_EQ(box.count_naked_edges(), 0u);
    EXPECT_EQ(faceless_edges(box), 0u);
    EXPECT_EQ(box.link_shared_edges(), 0u);
    for (std::uint32_t f : box.alive_faces()) testing::expect_sides_consistent(box, f);
}

// FNV-1a over bytes.
struct Fnv {
    std::uint64_t d = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            d ^= b[i];
            d *= 1099511628211ull;
        }
    }
    template <class T>
    void records(const StampedArray<T>& array) {
        const std::uint64_t n = array.size();
        bytes(&n, sizeof(n));
        if (n != 0) bytes(array.data(), n * sizeof(T));
    }
};

// Every byte of the mesh's vertex, half-edge, edge and face records and its layer bits.
std::uint64_t records_digest(const Mesh& m) {
    Fnv f;
    f.records(m.vertices());
    f.records(m.half_edges());
    f.records(m.edges());
    f.records(m.faces());
    const std::uint64_t bits = m.layer_bits().size();
    f.bytes(&bits, sizeof(bits));
    for (std::uint64_t w : m.layer_bits().words()) f.bytes(&w, sizeof(w));
    return f.d;
}

// The mesh as the model file writes it.
std::uint64_t saved_digest(const Mesh& m) {
    std::string text;
    NumberWriter w{&text};
    write_mesh_block(w, m);
    Fnv f;
    f.bytes(text.data(), text.size());
    return f.d;
}

// The records, the saved text and the undo and redo of the command on fixtures that take
// each path of the whole-mesh form (faces linked in place, or by the search over vertex
// pairs), pinned by digests taken before the linking in place was made cheaper, on one
// thread and on eight.
TEST(TriangulateAll, RecordsSavedTextAndUndoKeepTheirPinnedDigests) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::uint64_t count;
        std::uint64_t after;   // records after the command's first run
        std::uint64_t saved;   // the saved text then
        std::uint64_t before;  // records after its undo (the appended records dead)
    };
    std::vector<Case> cases;
    Mesh box;
    testing::add_cube(box, 2.0f);
    Mesh half = soft_quad_grid(30, 30);
    for (std::uint32_t f = 0; f < 900; f += 2) half.triangulate_face(f);
    half.link_shared_edges();
    for (std::uint32_t f = 1; f < 900; f += 34) half.erase_face(f);
    for (std::uint32_t f = 3; f < 900; f += 10) half.faces().write(f).layer = kInvalidLayer;
    cases.push_back({"linked soft and hidden quad grid", soft_quad_grid(70, 60), 4200,
                     11258172184132169456ull, 18309277652586191580ull, 8474685652446321552ull});
    // Past the bulk erase's threshold and many parallel chunks.
    cases.push_back({"large linked quad grid", soft_quad_grid(300, 240), 72000,
                     17886939039684227054ull, 4766746108262815464ull, 9819941304609915166ull});
    // (Saved texts pinned again where the writer now leaves out the loose edges along which
    // faces run both ways, which the load makes edges between two faces and drops, and names
    // the open edges of a pair whose flags differ where the load keeps them open.)
    cases.push_back({"triangles, n-gons, holes and faces off every layer",
                     mixed_grid(60, 40, false), 1781, 9966289975616188553ull,
                     3883672797062803663ull, 17922271421054868423ull});
    cases.push_back({"rings that repeat an id", mixed_grid(30, 20, true), 444,
                     13231573390711151875ull, 5057817668606170490ull, 15042314620653263163ull});
    cases.push_back({"quads on shared corners, unlinked", soft_quad_grid(30, 20, true), 600,
                     13098953893279031684ull, 4141182300827037876ull, 13643243929015995644ull});
    cases.push_back({"hexagon islands", hexagon_row(300), 300, 6006574813511869757ull,
                     1174071662307686549ull, 15925683519010657537ull});
    cases.push_back(
        {"box", box, 6, 9006881722846103789ull, 381941980621045278ull, 3615903713956550773ull});
    cases.push_back({"quads between triangles and holes", half, 423, 5727586287725492411ull,
                     5042977847587293396ull, 18198799874582004966ull});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t threads : {1u, 8u}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh plain = c.mesh;
            EXPECT_EQ(plain.triangulate_all(), c.count);
            EXPECT_EQ(records_digest(plain), c.after);
            EXPECT_EQ(saved_digest(plain), c.saved);
            Mesh m = c.mesh;
            TriangulateAllCommand command(&m);
            command.redo();
            EXPECT_EQ(command.count, c.count);
            EXPECT_EQ(records_digest(m), c.after);
            command.undo();
            EXPECT_EQ(records_digest(m), c.before);
            command.redo();
            EXPECT_EQ(records_digest(m), c.after);
            EXPECT_EQ(saved_digest(m), c.saved);
            command.undo();
            EXPECT_EQ(records_digest(m), c.before);
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Running out of memory for the triangles' records (here under an address-space limit that
// leaves room for the small lists but not for the grown arrays) changes nothing: the
// replaced faces are still there.
TEST(TriangulateAllDeathTest, RunningOutOfMemoryLeavesTheMeshAsItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ParallelThreadLimit one(1);
            const Mesh before = mixed_grid(300, 300);
            Mesh mesh = before;
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            if (pages == 0) std::exit(2);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max =
                std::uint64_t(pages) * 4096 + (std::uint64_t{24} << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            bool refused = false;
            try {
                mesh.triangulate_all();
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            std::exit(refused && testing_fixtures::same_elements(mesh, before) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace zelkor
