// The live face lookup against the mesh it follows: after heals, erases, appends and an edit
// rolled back, the faces it gives round each vertex and in a box are those a scan of every
// face gives.
#include "core/edit/corner_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/edit/edge_lookup.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// Brute-force reference for faces_at: walks every face slot, skips the dead ones and keeps a face
// whose ring holds v. The set keeps a face once however often its ring passes the vertex.
std::set<std::uint32_t> scanned_at_vertex(const Mesh& m, std::uint32_t v) {
    std::set<std::uint32_t> out;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        m.face_vertices_into(f, ring);
        if (std::find(ring.begin(), ring.end(), v) != ring.end()) out.insert(f);
    }
    return out;
}

// A face counts as soon as one of its corners lies in the box, bounds included. A face that
// crosses the box with no corner inside is left out, so this is a corner test, not an overlap
// test.
std::set<std::uint32_t> scanned_in_box(const Mesh& m, const Aabb& box) {
    std::set<std::uint32_t> out;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        m.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            const Vec3 p = m.vertices()[v].position();
            if (box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
                box.min.z <= p.z && p.z <= box.max.z)
                out.insert(f);
        }
    }
    return out;
}

// Both answers are compared as sets, so the order of the faces and any repeats in the lookup's
// output don't matter. Vertices are counted afresh on each call, which brings in those a step has
// just added.
void expect_matches_scan(LiveFaceCorners& corners, const Mesh& m) {
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        std::vector<std::uint32_t> got;
        corners.faces_at(v, got);
        EXPECT_EQ(std::set<std::uint32_t>(got.begin(), got.end()), scanned_at_vertex(m, v))
            << "vertex " << v;
    }
    // The second box is the single point (3, 3, 0), which finds faces only because the bounds are
    // inclusive. The third takes in the appended vertices at x = 7 and 8 too.
    const Aabb boxes[] = {Aabb{{0.5f, 0.5f, -1.0f}, {2.5f, 1.5f, 1.0f}},
                          Aabb{{3.0f, 3.0f, 0.0f}, {3.0f, 3.0f, 0.0f}},
                          Aabb{{-9.0f, -9.0f, -9.0f}, {9.0f, 9.0f, 9.0f}}};
    for (const Aabb& box : boxes) {
        std::vector<std::uint32_t> got;
        corners.query(box, got);
        EXPECT_EQ(std::set<std::uint32_t>(got.begin(), got.end()), scanned_in_box(m, box));
    }
}

// The steps build on one another: the grid line at x = 1 lies between two quads only because the
// first heal and the one just before it removed the diagonals on either side.
TEST(LiveFaceCorners, FollowsEditsAndRollbacks) {
    struct Step {
        const char* name;
        std::function<void(Mesh&)> edit;
    };
    const Step steps[] = {
        {"nothing", [](Mesh&) {}},
        {"heal a diagonal",
         [](Mesh& m) {
             // A failed ASSERT leaves only this lambda; the loop below still compares the lookup
             // with the mesh as it then stands.
             const std::int32_t e = find_edge_by_segment(m, {0, 0, 0}, {1, 1, 0});
             ASSERT_GE(e, 0);
             MeshEditJournal journal;
             journal.begin(m);
             ASSERT_TRUE(heal_coplanar_edge(m, static_cast<std::uint32_t>(e)));
             journal.finish(m);
         }},
        {"heal a grid line between two healed cells",
         [](Mesh& m) {
             const std::int32_t d = find_edge_by_segment(m, {1, 0, 0}, {2, 1, 0});
             ASSERT_GE(d, 0);
             ASSERT_TRUE(heal_coplanar_edge(m, static_cast<std::uint32_t>(d)));
             const std::int32_t e = find_edge_by_segment(m, {1, 0, 0}, {1, 1, 0});
             ASSERT_GE(e, 0);
             ASSERT_TRUE(heal_coplanar_edge(m, static_cast<std::uint32_t>(e)));
         }},
        {"erase two faces",
         [](Mesh& m) {
             m.erase_face(static_cast<std::uint32_t>(m.faces().size() - 1));
             m.erase_face(7);
         }},
        {"append a face on new vertices",
         [](Mesh& m) {
             // These vertices didn't exist when the lookup was built, so it has to take in new
             // vertex ids as well as a new face.
             const std::uint32_t a = m.add_vertex({7.0f, 7.0f, 0.0f});
             const std::uint32_t b = m.add_vertex({8.0f, 7.0f, 0.0f});
             m.add_triangle(a, b, 0);
         }},
        {"a heal rolled back",
         [](Mesh& m) {
             const std::int32_t e = find_edge_by_segment(m, {2, 2, 0}, {3, 3, 0});
             ASSERT_GE(e, 0);
             MeshEditJournal journal;
             journal.begin(m);
             // The heal and the extra triangle are both undone before the lookup is asked again,
             // so its answers must fit the restored mesh.
             ASSERT_TRUE(heal_coplanar_edge(m, static_cast<std::uint32_t>(e)));
             m.add_triangle(1, 2, 9);
             journal.rollback(m);
         }},
    };
    Mesh m;
    test::add_triangle_grid(m, 4, 4);
    // Built once, before any edit, and never rebuilt: each later match depends on the lookup
    // keeping up with the mesh by itself.
    LiveFaceCorners corners(m);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(m);
        expect_matches_scan(corners, m);
    }
}

}  // namespace
}  // namespace zelkor
