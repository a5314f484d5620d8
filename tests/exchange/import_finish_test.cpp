// Storing the corner UVs an import collected: every list of records gives the corner UV
// records, stamps and valid count that Mesh::set_face_uvs called record by record gives,
// whether the records are stored in parallel or one by one.
#include "exchange/import_finish.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <functional>

#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/journal.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_import.h"
#include "exchange/ply.h"
#include "exchange_fixtures.h"
#include "gltf_fixture.h"
#include "tests/core/edit/repeated_corners.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

// A linked grid of W x H quads, and a triangle beside it (face W * H).
Mesh grid_and_triangle(std::uint32_t w, std::uint32_t h) {
    Mesh m;
    for (std::uint32_t r = 0; r <= h; ++r) {
        for (std::uint32_t c = 0; c <= w; ++c) m.add_vertex({float(c), float(r), 0});
    }
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            const std::uint32_t a = r * (w + 1) + c;
            m.add_quad(a, a + 1, a + w + 2, a + w + 1);
        }
    }
    m.link_shared_edges();
    const std::uint32_t t = m.add_vertex({-2, 0, 0});
    m.add_triangle(t, 0, w + 1);
    return m;
}

// Records for FACES in order, COUNT pairs each, split into PART_COUNT parts (face ids final).
std::vector<PendingUvList> records_for(const std::vector<std::uint32_t>& faces, std::uint32_t count,
                                       std::size_t part_count) {
    std::vector<PendingUvList> parts(part_count);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Uv pairs[4];
        for (std::uint32_t k = 0; k < count && k < 4; ++k) {
            pairs[k] = {float(faces[i]) + 0.25f * float(k), float(i) * 0.5f};
        }
        parts[i * part_count / faces.size()].add(faces[i], pairs, count);
    }
    return parts;
}

std::vector<std::uint32_t> rising(std::uint32_t first, std::uint32_t end) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t f = first; f < end; ++f) out.push_back(f);
    return out;
}

void expect_same_corner_uvs(const Mesh& got, const Mesh& want) {
    test::expect_same_mesh_and_uvs(got, want);
    EXPECT_EQ(got.corner_uvs().block_stamps(), want.corner_uvs().block_stamps());
}

// The reference: set_face_uvs record by record, parts in order.
void store_one_by_one(Mesh& m, const std::vector<PendingUvList>& parts) {
    for (const PendingUvList& part : parts) {
        for (const PendingFaceUvs& r : part.records) {
            if (r.first > part.uvs.size() || r.count > part.uvs.size() - r.first) continue;
            m.set_face_uvs(r.face, std::vector<Uv>(part.uvs.begin() + r.first,
                                                   part.uvs.begin() + r.first + r.count));
        }
    }
}

struct UvCase {
    const char* name;
    std::function<void(Mesh&)> prepare;                   // before either store
    std::function<std::vector<PendingUvList>()> records;  // grid of 160 x 120 quads
};

TEST(StoreFaceUvs, GivesWhatSetFaceUvsGivesRecordByRecord) {
    constexpr std::uint32_t kW = 160, kH = 120, kQuads = kW * kH;  // several record chunks
    const UvCase cases[] = {
        {"every quad, three parts and an empty one", nullptr,
         [] {
             auto parts = records_for(rising(0, kQuads), 4, 3);
             parts.insert(parts.begin() + 1, PendingUvList{});
             return parts;
         }},
        {"every other quad and the triangle", nullptr,
         [] {
             std::vector<std::uint32_t> faces;
             for (std::uint32_t f = 0; f < kQuads; f += 2) faces.push_back(f);
             auto parts = records_for(faces, 4, 2);
             Uv tri[3] = {{1, 2}, {3, 4}, {5, 6}};
             parts.back().add(kQuads, tri, 3);
             return parts;
         }},
        {"wrong corner counts, spans past the pairs, dead and missing faces are skipped",
         [](Mesh& m) { m.erase_face(7); },
         [] {
             auto parts = records_for(rising(0, 40), 4, 1);
             parts[0].records[3].count = 3;
             parts[0].records[5].first = parts[0].uvs.size() - 2;
             Uv tri[3] = {{1, 2}, {3, 4}, {5, 6}};
             parts[0].add(kQuads, tri, 3);
             parts[0].add(kQuads + 5, tri, 3);
             return parts;
         }},
        {"corners already valid are counted once; the array is already longer",
         [](Mesh& m) {
             m.set_face_uvs(kQuads, {{9, 9}, {8, 8}, {7, 7}});
             m.set_face_uvs(2, {{1, 1}, {1, 1}, {1, 1}, {1, 1}});
         },
         [] { return records_for(rising(0, 30), 4, 2); }},
        {"a face named twice: the later record wins (one by one)", nullptr,
         [] {
             auto parts = records_for(rising(0, 30), 4, 1);
             Uv quad[4] = {{5, 5}, {6, 6}, {7, 7}, {8, 8}};
             parts[0].add(10, quad, 4);
             return parts;
         }},
        {"the next part names earlier faces again: its records win (one by one)", nullptr,
         [] {
             auto parts = records_for(rising(0, 40), 4, 1);
             auto more = records_for(rising(10, 20), 4, 1);
             for (Uv& uv : more[0].uvs) uv.v += 100.0f;
             parts.push_back(more[0]);
             return parts;
         }},
        {"a ring corner that names no face (one by one)",
         [](Mesh& m) {
             const std::uint32_t h = m.faces()[4].first_half_edge;
             m.mutable_half_edges().write(m.half_edges()[h].next).face = kNoId;
         },
         [] { return records_for(rising(0, 30), 4, 1); }},
    };
    for (const UvCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
            ParallelThreadLimit limit(threads);
            Mesh want = grid_and_triangle(kW, kH);
            if (c.prepare) c.prepare(want);
            Mesh got = want;
            // Writes from here on carry a newer stamp than the prepared ones.
            open_block_epoch();
            const std::vector<PendingUvList> parts = c.records();
            store_one_by_one(want, parts);
            store_face_uvs(got, parts);
            expect_same_corner_uvs(got, want);
        }
    }
}

// The array grows into room that still holds the records of an earlier, longer array: every
// grown record is written, so none of those old corners comes back as valid.
TEST(StoreFaceUvs, GrownRecordsAreWrittenWholeOverOldBytesInTheArraysRoom) {
    constexpr std::uint32_t kW = 160, kH = 120, kQuads = kW * kH;
    for (const std::size_t threads : {std::size_t(8), std::size_t(1)}) {
        ParallelThreadLimit limit(threads);
        Mesh want = grid_and_triangle(kW, kH);
        Mesh got = want;
        for (std::uint32_t f = 0; f <= kQuads; ++f) {
            got.set_face_uvs(f, std::vector<Uv>(f < kQuads ? 4 : 3, Uv{7.0f, 9.0f}));
        }
        const std::uint64_t longest = got.corner_uvs().size();
        got.corner_uvs().resize(0);
        got.set_valid_uv_count(0);
        ASSERT_GE(got.corner_uvs().capacity(), longest);
        open_block_epoch();
        // Every other quad, so that half of the grown records are set by no ring.
        std::vector<std::uint32_t> faces;
        for (std::uint32_t f = 0; f < kQuads; f += 2) faces.push_back(f);
        const std::vector<PendingUvList> parts = records_for(faces, 4, 3);
        store_one_by_one(want, parts);
        store_face_uvs(got, parts);
        expect_same_corner_uvs(got, want);
    }
}

TEST(StoreFaceUvs, AnEditJournalSeesTheWritesAndUndoesThem) {
    Mesh m = grid_and_triangle(40, 30);
    m.set_face_uvs(3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    const Mesh before = m;
    const std::vector<PendingUvList> parts = records_for(rising(0, 1200), 4, 2);
    MeshEditJournal journal;
    journal.begin(m);
    store_face_uvs(m, parts);
    journal.finish(m);
    Mesh want = before;
    store_one_by_one(want, parts);
    test::expect_same_mesh_and_uvs(m, want);
    journal.undo(m);
    EXPECT_EQ(m.valid_uv_count(), before.valid_uv_count());
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(3, uvs));
    EXPECT_EQ(uvs[2].u, 3.0f);
    EXPECT_FALSE(m.face_corner_uvs(4, uvs));
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// Three loose triangles of one corner triple each, as STL stores them: two meet along a side.
Mesh loose_triangles(float scale) {
    Mesh m;
    auto tri = [&](Vec3 a, Vec3 b, Vec3 c) {
        m.add_triangle(m.add_vertex(a * scale), m.add_vertex(b * scale), m.add_vertex(c * scale));
    };
    tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    tri({1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    tri({5, 5, 0}, {6, 5, 0}, {5, 6, 0});
    return m;
}

TEST(FinishImport, TheWeldReachFollowsTheShortestSideAndNeverPassesItsCap) {
    EXPECT_EQ(import_weld_tolerance(loose_triangles(1.0f)), kImportWeldTolerance);
    // Sides of 0.05 mm: a quarter of that.
    EXPECT_FLOAT_EQ(import_weld_tolerance(loose_triangles(5e-5f)), 1.25e-5f);
    EXPECT_EQ(import_weld_tolerance(Mesh{}), kImportWeldTolerance);

    // The small part welds into the same shape as the large one: nothing collapses.
    for (const float scale : {1.0f, 5e-5f, 1e-6f}) {
        Mesh m = loose_triangles(scale);
        std::string why;
        EXPECT_EQ(finish_import(m, PendingUvList{}, &why), 0u) << scale;
        EXPECT_EQ(m.count_alive_faces(), 3u) << scale;
        EXPECT_EQ(m.count_alive_vertices(), 7u) << scale;
        EXPECT_EQ(why, "") << scale;
    }
}

TEST(FinishImport, FacesWhoseCornersMeetAreErasedAndCounted) {
    Mesh m = loose_triangles(1.0f);
    // A fourth triangle with two corners at one point.
    m.add_triangle(m.add_vertex({9, 9, 0}), m.add_vertex({9, 9, 0}), m.add_vertex({9, 8, 0}));
    EXPECT_EQ(finish_import(m, PendingUvList{}), 1u);
    EXPECT_EQ(m.count_alive_faces(), 3u);

    Mesh only;
    only.add_triangle(only.add_vertex({0, 0, 0}), only.add_vertex({0, 0, 0}),
                      only.add_vertex({1, 0, 0}));
    std::string why;
    EXPECT_EQ(finish_import(only, PendingUvList{}, &why), 1u);
    EXPECT_EQ(why, "every face has two corners at one point");
}

// ---------------- the weld after a reader ----------------

using testing_fixtures::ListedTriangles;

std::string shortest(float x) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    return std::string(text, end);
}

std::string point_text(Vec3 p) {
    return shortest(p.x) + " " + shortest(p.y) + " " + shortest(p.z);
}

std::string as_obj(const ListedTriangles& t) {
    std::string s;
    for (const Vec3& p : t.points) s += "v " + point_text(p) + "\n";
    for (const auto& tri : t.triangles) {
        s += "f " + std::to_string(tri[0] + 1) + " " + std::to_string(tri[1] + 1) + " " +
             std::to_string(tri[2] + 1) + "\n";
    }
    return s;
}

std::string as_ply(const ListedTriangles& t) {
    std::string s = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(t.points.size()) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(t.triangles.size()) +
                    "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vec3& p : t.points) s += point_text(p) + "\n";
    for (const auto& tri : t.triangles) {
        s += "3 " + std::to_string(tri[0]) + " " + std::to_string(tri[1]) + " " +
             std::to_string(tri[2]) + "\n";
    }
    return s;
}

// A GLB of one primitive: the points as POSITION, and the triangles as uint32 indices unless
// NO_INDICES (then the points must already run three by three).
std::string as_glb(const ListedTriangles& t, bool no_indices) {
    test::GltfBin bin;
    std::vector<float> xyz;
    for (const Vec3& p : t.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
    std::vector<std::uint32_t> ids;
    for (const auto& tri : t.triangles) ids.insert(ids.end(), tri.begin(), tri.end());
    const std::size_t pos_at = bin.add(xyz);
    const std::size_t idx_at = bin.add(ids);
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
                       std::to_string(bin.bytes.size()) + "}],\"bufferViews\":[" +
                       test::view_json(pos_at, xyz.size() * 4) + "," +
                       test::view_json(idx_at, ids.size() * 4) + "],\"accessors\":[" +
                       test::accessor_json(0, 5126, int(t.points.size()), "VEC3") + "," +
                       test::accessor_json(1, 5125, int(ids.size()), "SCALAR") +
                       "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}" +
                       (no_indices ? "" : ",\"indices\":1") +
                       "}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0}";
    return test::glb(json, bin.bytes);
}

// Every reader's weld, set aside first or not, leaves the mesh the weld of every vertex
// leaves: the same vertex ids and positions, rings, edges, twins, normals and corner records.
TEST(FinishImport, TheSievedWeldLeavesEveryReadersMeshAsTheWholeWeld) {
    test::ScratchDir dir;
    for (const bool unindexed : {false, true}) {
        SCOPED_TRACE(unindexed ? "unindexed" : "indexed");
        const ListedTriangles t =
            testing_fixtures::shared_and_repeated_triangles(40, 0.25f, unindexed);
        struct Reader {
            const char* name;
            std::string bytes;
            std::function<bool(const std::string&, Mesh&)> read;
        };
        const std::vector<Reader> readers = {
            {"grid.obj", as_obj(t), [](const std::string& p, Mesh& m) { return import_obj(p, m); }},
            {"grid.ply", as_ply(t), [](const std::string& p, Mesh& m) { return import_ply(p, m); }},
            {"grid.glb", as_glb(t, unindexed),
             [](const std::string& p, Mesh& m) { return io::import_gltf(p, m); }},
        };
        for (const Reader& r : readers) {
            SCOPED_TRACE(r.name);
            const std::string path = dir.file(r.name);
            test::write_bytes(path, r.bytes);
            Mesh whole;
            {
                const WeldSearchOverride hold(WeldSearch::serial);
                ASSERT_TRUE(r.read(path, whole));
            }
            std::uint64_t alive = 0;
            for (const Vertex& v : whole.vertices()) alive += v.alive;
            // The repeats within reach joined their shared corners; the others stayed.
            EXPECT_LT(alive, t.points.size());
            EXPECT_GT(alive, 41u * 41u);
            for (const WeldSearch search :
                 {WeldSearch::sieved, WeldSearch::copies_first, WeldSearch::by_size}) {
                const WeldSearchOverride hold(search);
                for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                    SCOPED_TRACE(threads);
                    ParallelThreadLimit limit(threads);
                    Mesh m;
                    ASSERT_TRUE(r.read(path, m));
                    EXPECT_TRUE(testing_fixtures::same_elements(m, whole));
                    test::expect_same_mesh_and_uvs(m, whole);
                }
            }
        }
    }
}

// Rings the builder refuses (sizes passing their part's ids, a ring of no corners, a corner
// past the vertices) are refused before anything changes, and the weld's reach is measured
// without reading past a part's ids.
TEST(FinishImport, BuildingAndFinishingRefusesBadPartsAndChangesNothing) {
    Mesh start;
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1e-5f, 0, 0}}) {
        start.add_vertex(p);
    }
    const std::vector<std::pair<const char*, std::vector<RingPart>>> cases = {
        {"sizes pass the ids", {RingPart{{0, 1, 2}, {3}, {}}, RingPart{{0, 2, 3, 1}, {3, 3}, {}}}},
        {"a ring of no corners", {RingPart{{0, 1, 2}, {0, 3}, {}}}},
        {"a corner past the vertices", {RingPart{{0, 1, 9}, {3}, {}}}},
    };
    for (const auto& [what, rings] : cases) {
        SCOPED_TRACE(what);
        Mesh got(start);
        std::uint32_t first = kNoId;
        EXPECT_FALSE(build_and_finish_import(got, rings, {}, first));
        EXPECT_TRUE(testing_fixtures::same_elements(got, start));
    }
}

// Building and finishing in one call leaves what building and then finishing leaves, whether
// the faces are built already linked (shared corners that no weld changes), linked after
// building (a side met twice the same way), welded first (corners within reach of others,
// corners listed once per triangle, with or without a side met twice) or built and welded
// the plain way (a ring whose corners the weld joins, a ring naming one vertex twice), with
// the corner UVs of every face stored; on a mesh whose edits are journaled as well.
TEST(FinishImport, BuildingAndFinishingInOneCallLeavesWhatBothStepsLeave) {
    struct Listed {
        std::vector<Vec3> points;
        std::vector<std::vector<std::uint32_t>> rings;
    };
    const auto listed = [](const ListedTriangles& t) {
        Listed l{t.points, {}};
        for (const auto& tri : t.triangles) l.rings.push_back({tri[0], tri[1], tri[2]});
        return l;
    };
    ListedTriangles clean;  // a shared grid, no repeats
    constexpr std::uint32_t kSide = 60;
    for (std::uint32_t r = 0; r <= kSide; ++r) {
        for (std::uint32_t c = 0; c <= kSide; ++c) clean.points.push_back({c * 0.5f, r * 0.5f, 0});
    }
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) {
            const std::uint32_t a = r * (kSide + 1) + c;
            clean.triangles.push_back({a, a + 1, a + kSide + 2});
            clean.triangles.push_back({a, a + kSide + 2, a + kSide + 1});
        }
    }
    ListedTriangles doubled = clean;  // one side met twice the same way
    doubled.triangles.push_back({0, 1, kSide + 3});
    const ListedTriangles loose = testing_fixtures::shared_and_repeated_triangles(40, 0.25f, true);
    Listed loose_doubled = listed(loose);  // a loose triangle on a side met the same way
    loose_doubled.points.insert(loose_doubled.points.end(),
                                {loose.points[0], loose.points[1], Vec3{0.3f, 9, 1}});
    const auto p0 = static_cast<std::uint32_t>(loose.points.size());
    loose_doubled.rings.push_back({p0, p0 + 1, p0 + 2});
    Listed bent = listed(clean);  // a pentagon whose first and third corners the weld joins
    const auto b0 = static_cast<std::uint32_t>(bent.points.size());
    bent.points.insert(bent.points.end(), {Vec3{50, 50, 0}, Vec3{51, 50, 0}, Vec3{50, 50, 3e-5f},
                                           Vec3{51, 51, 0}, Vec3{50, 52, 0}});
    bent.rings.push_back({b0, b0 + 1, b0 + 2, b0 + 3, b0 + 4});
    bent.points.push_back({0.5f + 2e-5f, 0, 0});  // and a corner welded elsewhere
    Listed twice = listed(clean);  // a ring that names one vertex twice, and a weld elsewhere
    twice.rings.push_back({0, 1, kSide + 2, 1, kSide + 1});
    twice.points.push_back({2e-5f, 0, 0});
    const std::vector<std::pair<const char*, Listed>> cases = {
        {"shared", listed(clean)},
        {"a side twice", listed(doubled)},
        {"repeats within reach",
         listed(testing_fixtures::shared_and_repeated_triangles(40, 0.25f, false))},
        {"unindexed", listed(loose)},
        {"unindexed, a side twice", loose_doubled},
        {"a ring the weld bends", bent},
        {"a ring naming a vertex twice", twice},
    };
    for (const auto& [what, t] : cases) {
        SCOPED_TRACE(what);
        Mesh start;
        for (const Vec3& p : t.points) start.add_vertex(p);
        std::vector<RingPart> rings(3);
        std::vector<PendingUvList> uvs(2);
        for (std::size_t i = 0; i < t.rings.size(); ++i) {
            const std::vector<std::uint32_t>& ring = t.rings[i];
            RingPart& part = rings[i * 3 / t.rings.size()];
            part.ids.insert(part.ids.end(), ring.begin(), ring.end());
            part.sizes.push_back(static_cast<std::uint32_t>(ring.size()));
            std::vector<Uv> pairs;
            for (std::size_t k = 0; k < ring.size(); ++k) {
                pairs.push_back({float(i) + 0.25f * float(k), float(i) * 0.5f});
            }
            uvs[i * 2 / t.rings.size()].add(static_cast<std::uint32_t>(i), pairs.data(),
                                            static_cast<std::uint32_t>(ring.size()));
        }
        Mesh want(start);
        std::uint32_t want_first = kNoId;
        ASSERT_TRUE(add_faces_from_ring_parts(want, rings, want_first));
        finish_import(want, uvs);
        for (const WeldSearch search : {WeldSearch::by_size, WeldSearch::copies_first}) {
            const WeldSearchOverride hold(search);
            for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                // Journaled: the arrays are logged, so the faces are never built linked and
                // the plain fallback decides alone whether a ring collapses.
                for (const bool journaled : {false, true}) {
                    SCOPED_TRACE(threads);
                    SCOPED_TRACE(journaled ? "journaled" : "not journaled");
                    ParallelThreadLimit limit(threads);
                    Mesh got(start);
                    MeshEditJournal journal;
                    if (journaled) journal.begin(got);
                    std::uint32_t first = kNoId;
                    ASSERT_TRUE(build_and_finish_import(got, rings, uvs, first));
                    if (journaled) journal.finish(got);
                    EXPECT_EQ(first, want_first);
                    EXPECT_TRUE(testing_fixtures::same_elements(got, want));
                    test::expect_same_mesh_and_uvs(got, want);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
