// The corefinement booleans on a table of solids, each against the BSP reference path: both
// give the same volume, the corefined result is a clean closed solid, its volumes add up
// across the three operations, and the faces the other solid does not reach come back whole
// with their attributes. Shared planes and solids that touch stay on the exact path; a contact
// it does not place falls back to the BSP path and says so.
#include "core/solid/corefine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/solid/csg.h"
#include "core/solid/solid_inspection.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::box_mesh;

std::uint64_t defects(const Mesh& m) {
    const SolidInspectionReport r = inspect_solid(m, {1e-9f, 1e-4f});
    std::uint64_t n = 0;
    for (std::uint32_t c = 0; c < 8; ++c) n += r.count(DefectClass(c));
    return n;
}

double volume(const Mesh& m) { return double(m.signed_volume()); }

bool boxes_meet(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y &&
           b.min.y <= a.max.y && a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The corner positions of a face, rotated to start at the smallest (x, y, z).
std::vector<Vec3> corners(const Mesh& m, std::uint32_t f) {
    std::vector<Vec3> out;
    for (std::uint32_t v : m.face_vertices(f)) out.push_back(m.vertices()[v].position());
    auto less = [](Vec3 a, Vec3 b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    };
    std::rotate(out.begin(), std::min_element(out.begin(), out.end(), less), out.end());
    return out;
}

// Every face of `source` whose box misses `other`'s box is a face of `result` with the same
// corners in the same order and the same material and layer.
void expect_far_faces_whole(const Mesh& source, const Mesh& other, const Mesh& result,
                            const std::string& label) {
    Aabb far;
    ASSERT_TRUE(other.compute_aabb(far));
    std::vector<std::vector<Vec3>> kept;
    std::vector<std::pair<std::int32_t, std::int32_t>> attrs;
    for (std::uint32_t f : result.alive_faces()) {
        kept.push_back(corners(result, f));
        attrs.push_back({result.faces()[f].material, result.faces()[f].layer});
    }
    std::uint64_t checked = 0;
    for (std::uint32_t f : source.alive_faces()) {
        Aabb box;
        ASSERT_TRUE(source.compute_aabb_of_faces({f}, box));
        if (boxes_meet(box, far)) continue;
        const std::vector<Vec3> ring = corners(source, f);
        const auto at = std::find_if(kept.begin(), kept.end(), [&](const std::vector<Vec3>& r) {
            return r.size() == ring.size() && std::equal(r.begin(), r.end(), ring.begin());
        });
        ASSERT_NE(at, kept.end()) << label << " face " << f;
        const std::size_t i = std::size_t(at - kept.begin());
        EXPECT_EQ(attrs[i].first, source.faces()[f].material) << label;
        EXPECT_EQ(attrs[i].second, source.faces()[f].layer) << label;
        ++checked;
    }
    EXPECT_GT(checked, 0u) << label;
}

struct Case {
    std::string name;
    Mesh target;
    Mesh tool;
    bool compare_bsp;  // the BSP path is quick enough and gives a clean answer here
};

std::vector<Case> general_cases() {
    std::vector<Case> cases;
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    cases.push_back({"offset boxes", unit, box_mesh({0.3f, 0.2f, 0.1f}, {1.3f, 1.2f, 1.1f}), true});
    cases.push_back({"turned box", unit,
                     test::turned(box_mesh({0.4f, 0.4f, 0.4f}, {1.6f, 1.4f, 1.3f}), {1, 1, 1},
                                  {0.6f, 0.0f, 0.8f}, 27.0f),
                     true});
    for (int n : {8, 20, 40}) {
        cases.push_back({"spheres n=" + std::to_string(n), test::uv_sphere({0, 0, 0}, 1, n, n),
                         test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, n, n), n <= 20});
    }
    cases.push_back({"torus and box", test::torus({0, 0, 0}, 1.0f, 0.3f, 24, 12),
                     box_mesh({0.2f, 0.1f, -0.5f}, {1.5f, 1.4f, 0.45f}), true});
    cases.push_back({"thin slab through a box", unit,
                     box_mesh({-0.5f, -0.7f, 0.4f}, {1.6f, 1.5f, 0.401f}), true});
    cases.push_back({"box with a hole", test::box_with_hole({0, 0, 0}, {2, 2, 1}, 0.3f),
                     box_mesh({0.9f, 0.3f, 0.2f}, {2.5f, 1.1f, 0.7f}), true});
    cases.push_back({"cylinder through a box", unit,
                     test::prism({0.45f, 0.52f, -0.5f}, 0.3f, 2.0f, 24), true});
    cases.push_back({"small box inside a face", box_mesh({0, 0, 0}, {2, 2, 1}),
                     box_mesh({0.6f, 0.7f, 0.8f}, {0.9f, 0.95f, 1.3f}), true});
    return cases;
}

TEST(Corefine, GeneralPositionTableMatchesTheBspPath) {
    for (const Case& c : general_cases()) {
        const double va = volume(c.target), vb = volume(c.tool);
        double got[3] = {0, 0, 0};
        for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
            const std::string label = c.name + " op " + std::to_string(int(op));
            const CsgResult r = csg_boolean(c.target, c.tool, op);
            EXPECT_FALSE(r.bsp_fallback) << label << ": " << r.fallback_reason;
            EXPECT_EQ(defects(r.mesh), 0u) << label;
            EXPECT_EQ(r.mesh.naked_edge_count(), 0u) << label;
            got[int(op)] = volume(r.mesh);
            if (c.compare_bsp) {
                const double bsp = volume(csg_bsp_boolean(c.target, c.tool, op));
                EXPECT_NEAR(got[int(op)], bsp, 1e-5 * std::max(1.0, std::fabs(bsp))) << label;
            }
        }
        const double scale = va + vb;
        EXPECT_NEAR(got[0] + got[2], va + vb, 1e-6 * scale) << c.name;
        EXPECT_NEAR(got[1] + got[2], va, 1e-6 * scale) << c.name;
        EXPECT_GT(got[2], 0.0) << c.name;
    }
}

// The corefined results of the sphere pairs and of the general-position table are fixed
// record for record (faces in order, corner positions, attributes): a faster path must give
// exactly these.
TEST(Corefine, ResultsAreFixedRecordForRecord) {
    struct Row {
        const char* name;
        int op;
        std::uint64_t faces;
        std::uint64_t fingerprint;
    };
    // clang-format off
    const Row rows[] = {
        {"offset boxes", 0, 12, 0x39374437fc899237ULL},
        {"offset boxes", 1, 9, 0xe267eba17e9d1168ULL},
        {"offset boxes", 2, 6, 0xa8ecc37c3a7ab0d6ULL},
        {"turned box", 0, 12, 0x6ff7cd58b671afa2ULL},
        {"turned box", 1, 9, 0xc504cf3f85959608ULL},
        {"turned box", 2, 6, 0xcaa60fec75ee1a64ULL},
        {"spheres n=8", 0, 186, 0x2f8d528b78d45831ULL},
        {"spheres n=8", 1, 144, 0xf236eebfab1ce2a8ULL},
        {"spheres n=8", 2, 102, 0x1b8f9e0e8e646cbeULL},
        {"spheres n=20", 0, 1116, 0x71f6a8db24293d48ULL},
        {"spheres n=20", 1, 842, 0x54aca28d1b5ddb5eULL},
        {"spheres n=20", 2, 568, 0x360312b487a1b85dULL},
        {"spheres n=40", 0, 4394, 0x8015bfd124348466ULL},
        {"spheres n=40", 1, 3288, 0x2a1161f19c6c7f1eULL},
        {"spheres n=40", 2, 2182, 0x6862b4756076b0f0ULL},
        {"torus and box", 0, 306, 0x38c1ab755a60cce2ULL},
        {"torus and box", 1, 246, 0x143c95357f0e931bULL},
        {"torus and box", 2, 72, 0x4d036c172ce76019ULL},
        {"thin slab through a box", 0, 42, 0xecdcc71d5f5aae40ULL},
        {"thin slab through a box", 1, 12, 0x84288ab872f35881ULL},
        {"thin slab through a box", 2, 6, 0x39c36eec4274d0ccULL},
        {"box with a hole", 0, 38, 0xb38026446e7e7b01ULL},
        {"box with a hole", 1, 34, 0xbd7ac8866525f96dULL},
        {"box with a hole", 2, 8, 0xc1bc6f9845c24c54ULL},
        {"cylinder through a box", 0, 247, 0x16395b09877a346cULL},
        {"cylinder through a box", 1, 155, 0x7378030febfe380bULL},
        {"cylinder through a box", 2, 50, 0x5641cacc4ccaabb4ULL},
        {"small box inside a face", 0, 24, 0xb95fa5e85caa4302ULL},
        {"small box inside a face", 1, 24, 0xa38c4c490fe57682ULL},
        {"small box inside a face", 2, 6, 0x27bd4b1167d0bf87ULL},
        {"spheres n=100", 0, 27246, 0x5a3f99a079ae2f49ULL},
        {"spheres n=100", 1, 20234, 0x580c83e0b67917ddULL},
        {"spheres n=100", 2, 13222, 0x65122e0fe9c157aaULL},
        {"spheres n=200", 0, 108584, 0x11b35ab7d5e370c5ULL},
        {"spheres n=200", 1, 80526, 0xe4ed1304b63b12d2ULL},
        {"spheres n=200", 2, 52467, 0xf009056fd6580737ULL},
    };
    // clang-format on
    std::vector<Case> cases = general_cases();
    for (int n : {100, 200}) {
        cases.push_back({"spheres n=" + std::to_string(n), test::uv_sphere({0, 0, 0}, 1, n, n),
                         test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, n, n), false});
    }
    ASSERT_EQ(std::size(rows), 3 * cases.size());
    std::size_t i = 0;
    for (const Case& c : cases) {
        for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
            const Row& row = rows[i++];
            ASSERT_EQ(c.name, row.name);
            ASSERT_EQ(int(op), row.op);
            const CsgResult r = csg_boolean(c.target, c.tool, op);
            EXPECT_FALSE(r.bsp_fallback) << row.name << " op " << row.op;
            EXPECT_EQ(r.mesh.count_alive_faces(), row.faces) << row.name << " op " << row.op;
            EXPECT_EQ(test::result_fingerprint(r.mesh), row.fingerprint) << row.name << " op " << row.op;
        }
    }
}

TEST(Corefine, FineSpheresLeaveNoSliverFaces) {
    // At 79,600 triangles a sphere, seams cross within a few hundred-thousandths of each other
    // and of the corners, where the pieces between them are tiny triangles.
    const Mesh a = test::uv_sphere({0, 0, 0}, 1, 200, 200);
    const Mesh b = test::uv_sphere({0.5f, 0.3f, 0.2f}, 1, 200, 200);
    double got[2] = {0, 0};
    for (CsgOp op : {CsgOp::subtract, CsgOp::intersect}) {
        const CsgResult r = csg_boolean(a, b, op);
        const std::string label = "op " + std::to_string(int(op));
        EXPECT_FALSE(r.bsp_fallback) << label << ": " << r.fallback_reason;
        const SolidInspectionReport rep = inspect_solid(r.mesh, {1e-9f, 1e-4f});
        EXPECT_EQ(rep.degenerate_faces.size(), 0u) << label;
        EXPECT_EQ(defects(r.mesh), 0u) << label;
        got[op == CsgOp::subtract ? 0 : 1] = volume(r.mesh);
    }
    EXPECT_NEAR(got[0] + got[1], volume(a), 1e-6 * volume(a));
}

TEST(Corefine, FacesAwayFromTheSeamStayWhole) {
    Mesh target = test::torus({0, 0, 0}, 1.0f, 0.3f, 24, 12);
    for (std::uint32_t f : target.alive_faces()) {
        target.set_face_material(f, std::int32_t(f % 5));
        target.set_face_layer(f, std::int32_t(f % 3));
    }
    const Mesh tool = box_mesh({0.2f, 0.1f, -0.5f}, {1.5f, 1.4f, 0.45f});
    const Mesh u = csg_union(target, tool);
    const Mesh d = csg_subtract(target, tool);
    expect_far_faces_whole(target, tool, u, "union");
    expect_far_faces_whole(target, tool, d, "subtract");
    expect_far_faces_whole(tool, target, u, "union, tool side");
    // The faces cut along the seam keep the material of the face they came from.
    for (std::uint32_t f : u.alive_faces()) EXPECT_LT(u.faces()[f].material, 5);
}

// A tool wholly inside, wholly outside or wholly around the target: no seam at all, every
// region decided by its inside test.
TEST(Corefine, OperandsWithoutASeam) {
    const Mesh big = box_mesh({0, 0, 0}, {4, 4, 4});
    const Mesh inner = test::uv_sphere({2.1f, 1.9f, 2.05f}, 1, 12, 12);
    const Mesh far = test::uv_sphere({9, 9, 9}, 1, 12, 12);
    const double vb = volume(big), vi = volume(inner), vf = volume(far);
    struct Row {
        const char* name;
        const Mesh& a;
        const Mesh& b;
        CsgOp op;
        double expected;
    };
    const Row rows[] = {
        {"union with an inner solid", big, inner, CsgOp::unite, vb},
        {"hollowed", big, inner, CsgOp::subtract, vb - vi},
        {"intersect with an inner solid", big, inner, CsgOp::intersect, vi},
        {"inner minus outer", inner, big, CsgOp::subtract, 0.0},
        {"disjoint union", big, far, CsgOp::unite, vb + vf},
        {"disjoint intersect", big, far, CsgOp::intersect, 0.0},
    };
    for (const Row& r : rows) {
        const CsgResult res = csg_boolean(r.a, r.b, r.op);
        EXPECT_FALSE(res.bsp_fallback) << r.name << ": " << res.fallback_reason;
        EXPECT_NEAR(volume(res.mesh), r.expected, 1e-5) << r.name;
        if (r.expected == 0.0) {
            EXPECT_EQ(res.mesh.count_alive_faces(), 0u) << r.name;
        } else {
            // Closed and manifold; the hollow's inner shell faces inward, as it must.
            const SolidInspectionReport rep = inspect_solid(res.mesh, {1e-9f, 1e-4f});
            EXPECT_EQ(rep.naked_edges.size() + rep.non_manifold_vertices.size(), 0u) << r.name;
        }
    }
    // The hollowed box is two shells: the box and the sphere's surface turned inward.
    const Mesh hollow = csg_subtract(big, inner);
    EXPECT_EQ(hollow.count_alive_faces(), big.count_alive_faces() + inner.count_alive_faces());
}

// The three operations of a contact stay on the exact path, give the expected volumes (those
// of the BSP reference path too) and clean closed solids, or nothing where the volume is 0.
void expect_exact_contact(const std::string& name, const Mesh& target, const Mesh& tool,
                          const std::array<double, 3>& expected) {
    for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
        const std::string label = name + " op " + std::to_string(int(op));
        const CsgResult res = csg_boolean(target, tool, op);
        EXPECT_FALSE(res.bsp_fallback) << label << ": " << res.fallback_reason;
        EXPECT_NEAR(volume(res.mesh), expected[int(op)], 1e-4) << label;
        EXPECT_NEAR(volume(res.mesh), volume(csg_bsp_boolean(target, tool, op)), 1e-3) << label;
        if (expected[int(op)] > 0.0) {
            const SolidInspectionReport rep = inspect_solid(res.mesh, {1e-9f, 1e-4f});
            EXPECT_EQ(rep.naked_edges.size(), 0u) << label;
            EXPECT_EQ(rep.stray_edges.size(), 0u) << label;
            EXPECT_EQ(defects(res.mesh), 0u) << label;
        } else {
            EXPECT_EQ(res.mesh.count_alive_faces(), 0u) << label;
        }
    }
}

// Shared planes, touching edges and corners: the corefinement cuts the shared planes and
// places the touches itself, every result the closed solid a user expects (the solids that
// only touch come back as two shells, each with corners of its own), of the BSP path's volume.
TEST(Corefine, CoplanarAndTouchingContactsStayOnTheExactPath) {
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    struct Row {
        const char* name;
        Mesh tool;
        double unite, subtract, intersect;
    };
    const Row rows[] = {
        {"overlap by half", box_mesh({0.5f, 0, 0}, {1.5f, 1, 1}), 1.5, 0.5, 0.5},
        {"sharing a face", box_mesh({1, 0, 0}, {2, 1, 1}), 2.0, 1.0, 0.0},
        {"sharing part of a face", box_mesh({1, 0.25f, 0.25f}, {2, 0.75f, 0.75f}), 1.25, 1.0, 0.0},
        {"standing on top", box_mesh({0.2f, 0.3f, 1}, {0.7f, 0.9f, 1.5f}), 1.15, 1.0, 0.0},
        {"standing across a corner", box_mesh({0.5f, 0.5f, 1}, {1.5f, 1.5f, 2}), 2.0, 1.0, 0.0},
        {"tool face in the target's face", box_mesh({0.2f, 0.3f, 0.5f}, {0.7f, 0.9f, 1}), 1.0,
         0.85, 0.15},
        {"through the middle, flush front and back", box_mesh({0.25f, 0, 0.25f}, {0.75f, 1, 0.75f}),
         1.0, 0.75, 0.25},
        {"the same box", box_mesh({0, 0, 0}, {1, 1, 1}), 1.0, 0.0, 1.0},
        {"touching along an edge", box_mesh({1, 1, 0}, {2, 2, 1}), 2.0, 1.0, 0.0},
        {"touching at a corner", box_mesh({1, 1, 1}, {2, 2, 2}), 2.0, 1.0, 0.0},
        {"apart", box_mesh({2, 2, 2}, {3, 3, 3}), 2.0, 1.0, 0.0},
    };
    for (const Row& r : rows) {
        expect_exact_contact(r.name, unit, r.tool, {r.unite, r.subtract, r.intersect});
    }
}

// Boxes on a plate whose top is nine coplanar quads, and boxes that share only part of a side
// or a corner of a face: the cuts run across several faces of one plane and through their
// corners, and the faces beside the cut ones take the points put on their sides.
TEST(Corefine, CoplanarCutsAcrossFacesAndCorners) {
    Mesh plate;
    test::grid_top_plate(plate);
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    struct Row {
        const char* name;
        const Mesh& target;
        Mesh tool;
        double unite, subtract, intersect;
    };
    const Row rows[] = {
        {"across quads, walls off the grid", plate, box_mesh({0.5f, 0.5f, 1}, {2.5f, 1.5f, 2}), 11.0,
         9.0, 0.0},
        {"along grid lines to the plate's edge", plate, box_mesh({1, 0, 1}, {2, 3, 1.5f}), 10.5,
         9.0, 0.0},
        {"sunk flush into the middle quad", plate, box_mesh({1, 1, 0.5f}, {2, 2, 1}), 9.0, 8.5,
         0.5},
        {"over the whole plate and beyond", plate, box_mesh({-1, -1, 1}, {4, 4, 1.2f}), 14.0, 9.0,
         0.0},
        {"in a corner of a face", unit, box_mesh({1, 0, 0}, {2, 0.5f, 0.5f}), 1.25, 1.0, 0.0},
        {"over a whole face", unit, box_mesh({1, -0.5f, -0.5f}, {2, 1.5f, 1.5f}), 5.0, 1.0, 0.0},
    };
    for (const Row& r : rows) {
        expect_exact_contact(r.name, r.target, r.tool, {r.unite, r.subtract, r.intersect});
    }
}

// A sphere standing on a slab by its pole (inside the top, on a corner of the slab, on an edge
// of it) and two spheres touching at their poles: nothing to cut, the touching solids are placed by points away from the contact, and the union keeps
// both shells closed, without a corner that two of them pinch.
TEST(Corefine, SolidsTouchingAtAPoint) {
    const Mesh slab = box_mesh({-2, -2, -0.5f}, {2, 2, 0});
    const Mesh ball = test::uv_sphere({0, 0, 1}, 1, 24, 24);
    const Mesh lower = test::uv_sphere({0, 0, -1}, 1, 24, 24);
    const Mesh on_corner = test::uv_sphere({2, 2, 1}, 1, 24, 24);
    const Mesh on_edge = test::uv_sphere({2, 0, 1}, 1, 24, 24);
    struct Row {
        const char* name;
        const Mesh& a;
        const Mesh& b;
    };
    const Row rows[] = {{"sphere on a slab", slab, ball},
                        {"slab under a sphere", ball, slab},
                        {"spheres pole to pole", lower, ball},
                        {"sphere on a corner of the slab", slab, on_corner},
                        {"sphere on an edge of the slab", slab, on_edge}};
    for (const Row& r : rows) {
        const double va = volume(r.a), vb = volume(r.b);
        expect_exact_contact(r.name, r.a, r.b, {va + vb, va, 0.0});
        // Both shells whole in the union, the target whole in the difference.
        const std::uint64_t fa = r.a.count_alive_faces(), fb = r.b.count_alive_faces();
        EXPECT_EQ(csg_union(r.a, r.b).count_alive_faces(), fa + fb) << r.name;
        EXPECT_EQ(csg_subtract(r.a, r.b).count_alive_faces(), fa) << r.name;
    }
}

// A solid that crosses the other exactly where its side lies in the other's face (a square
// prism turned on its edge, two of its sides in the box's top): the touches do not hold, the
// corefinement says so and the BSP path makes the result.
TEST(Corefine, CrossingThroughATouchingSideFallsBack) {
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    Mesh diamond;
    const float h = 0.25f;
    std::vector<std::uint32_t> v;
    for (float y : {-0.5f, 1.5f}) {
        v.push_back(diamond.add_vertex({0.5f - h, y, 1}));
        v.push_back(diamond.add_vertex({0.5f, y, 1 - h}));
        v.push_back(diamond.add_vertex({0.5f + h, y, 1}));
        v.push_back(diamond.add_vertex({0.5f, y, 1 + h}));
    }
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        diamond.add_quad(v[k], v[4 + k], v[4 + n], v[n]);
    }
    diamond.add_quad(v[0], v[1], v[2], v[3]);
    diamond.add_quad(v[7], v[6], v[5], v[4]);
    diamond.link_shared_edges();
    ASSERT_GT(volume(diamond), 0.0);
    const CorefineOutcome o = corefine_boolean(unit, diamond, CsgOp::unite);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reason, "solids that cross where they touch");
    const CsgResult res = csg_boolean(unit, diamond, CsgOp::unite);
    EXPECT_TRUE(res.bsp_fallback);
    // A prism of section 2 h^2 and length 2, the lower half of its middle length inside.
    EXPECT_NEAR(volume(res.mesh), 1.0 + 4.0 * h * h - h * h, 1e-4);
}

// A box standing on the unit box whose bottom is not flat (one corner lifted): where the bottom's
// triangle of three corners lies in the box's top, the faces share a plane that the bottom
// does not keep, and the corefinement leaves the result to the BSP path. The triangle is
// there for two of the four corners, whichever diagonal the bottom is cut along.
TEST(Corefine, FacesInOnePlaneThatAreNotFlatFallBack) {
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    int refused = 0;
    for (std::uint32_t lifted : {0u, 1u, 2u, 3u}) {
        Mesh tool;
        std::vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i < 8; ++i) {
            const float z = (i & 4) ? 1.5f : (i == lifted ? 1.05f : 1.0f);
            v.push_back(tool.add_vertex({(i & 1) ? 0.8f : 0.2f, (i & 2) ? 0.8f : 0.2f, z}));
        }
        for (const auto& quad : test::box_quads()) {
            tool.add_ngon({v[quad[0]], v[quad[1]], v[quad[2]], v[quad[3]]});
        }
        tool.link_shared_edges();
        const CorefineOutcome o = corefine_boolean(unit, tool, CsgOp::unite);
        if (o.ok) continue;
        EXPECT_EQ(o.reason, "faces in one plane that are not flat") << lifted;
        ++refused;
        // The BSP path takes the bent bottom as one polygon of one plane and comes back.
        const CsgResult res = csg_boolean(unit, tool, CsgOp::unite);
        EXPECT_TRUE(res.bsp_fallback) << lifted;
        EXPECT_GT(res.mesh.count_alive_faces(), 0u) << lifted;
    }
    EXPECT_EQ(refused, 2);
}

// A solid with itself (the same faces, as a user who picks one solid twice gets): the union
// and the intersection are that solid, the difference is empty.
TEST(Corefine, IdenticalOperands) {
    const Mesh sphere = test::uv_sphere({0.1f, 0.2f, 0.3f}, 1, 20, 20);
    const double v = volume(sphere);
    for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
        const CsgResult r = csg_boolean(sphere, sphere, op);
        EXPECT_FALSE(r.bsp_fallback) << int(op);
        if (op == CsgOp::subtract) {
            EXPECT_EQ(r.mesh.count_alive_faces(), 0u);
        } else {
            EXPECT_EQ(r.mesh.count_alive_faces(), sphere.count_alive_faces()) << int(op);
            EXPECT_NEAR(volume(r.mesh), v, 1e-6) << int(op);
            EXPECT_EQ(defects(r.mesh), 0u) << int(op);
        }
    }
}

// Operands the corefinement does not take are named in the reason: open, inward, empty.
TEST(Corefine, RefusesWhatItCannotCut) {
    const Mesh unit = box_mesh({0, 0, 0}, {1, 1, 1});
    const Mesh other = box_mesh({0.3f, 0.2f, 0.1f}, {1.3f, 1.2f, 1.1f});
    Mesh open = unit;
    open.erase_face(open.alive_faces().front());
    const Mesh inward = box_mesh({0.3f, 0.2f, 0.1f}, {1.3f, 1.2f, 1.1f}, 63);
    struct Row {
        const char* name;
        const Mesh& a;
        const Mesh& b;
        const char* reason;
    };
    const Mesh empty;
    const Row rows[] = {
        {"open target", open, other, "an open operand"},
        {"inward tool", unit, inward, "an operand wound inward"},
        {"empty tool", unit, empty, "an operand without faces"},
    };
    for (const Row& r : rows) {
        const CorefineOutcome o = corefine_boolean(r.a, r.b, CsgOp::unite);
        EXPECT_FALSE(o.ok) << r.name;
        EXPECT_EQ(o.reason, r.reason) << r.name;
        EXPECT_EQ(o.mesh.count_alive_faces(), 0u) << r.name;
    }
    Mesh bad = other;
    bad.apply_vertex_moves({{0, Vec3{NAN, 0, 0}}});
    EXPECT_EQ(corefine_boolean(unit, bad, CsgOp::unite).reason, "a corner is not a finite point");
}

}  // namespace
}  // namespace zelkor
