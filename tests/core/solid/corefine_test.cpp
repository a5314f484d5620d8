// The corefinement booleans on a table of solids, each against the BSP reference path: both
// give the same volume, the corefined result is a clean closed solid, its volumes add up
// across the three operations, and the faces the other solid does not reach come back whole
// with their attributes. Contacts outside general position (shared planes, touching edges and
// corners) fall back to the BSP path and say so.
#include "core/solid/corefine.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Shared planes, touching edges and corners: the corefinement declines them and the BSP path
// makes the result, which is still the closed solid a user expects.
TEST(Corefine, CoplanarAndTouchingContactsFallBackToTheBspPath) {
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
        {"tool face in the target's face", box_mesh({0.2f, 0.3f, 0.5f}, {0.7f, 0.9f, 1}), 1.0,
         0.85, 0.15},
        {"touching along an edge", box_mesh({1, 1, 0}, {2, 2, 1}), 2.0, 1.0, 0.0},
        {"touching at a corner", box_mesh({1, 1, 1}, {2, 2, 2}), 2.0, 1.0, 0.0},
    };
    for (const Row& r : rows) {
        const double expected[3] = {r.unite, r.subtract, r.intersect};
        for (CsgOp op : {CsgOp::unite, CsgOp::subtract, CsgOp::intersect}) {
            const std::string label = std::string(r.name) + " op " + std::to_string(int(op));
            const CsgResult res = csg_boolean(unit, r.tool, op);
            EXPECT_TRUE(res.bsp_fallback) << label;
            EXPECT_FALSE(res.fallback_reason.empty()) << label;
            EXPECT_NEAR(volume(res.mesh), expected[int(op)], 1e-4) << label;
            if (expected[int(op)] > 0.0) {
                // Closed, and no edge left without a face.
                const SolidInspectionReport rep = inspect_solid(res.mesh, {1e-9f, 1e-4f});
                EXPECT_EQ(rep.naked_edges.size(), 0u) << label;
                EXPECT_EQ(rep.stray_edges.size(), 0u) << label;
                // No inner face and no pinch but the corner the inputs themselves touch at.
                const std::uint64_t pinches =
                    op == CsgOp::unite && std::string(r.name) == "touching at a corner" ? 1 : 0;
                EXPECT_EQ(rep.non_manifold_vertices.size(), pinches) << label;
                EXPECT_EQ(defects(res.mesh), pinches) << label;
            }
        }
    }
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
