// The box of a mesh's alive geometry under a transform, read in parts on the pool: the same
// bits as one pass over the faces in order, signed zeros included, for any thread count.
#include "core/mesh/bounds_transformed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {
namespace {

// One pass over the alive faces in id order, each alive vertex once: what the parts must give.
bool reference_bounds(const Mesh& mesh, const Mat4& m, Aabb& out) {
    std::vector<std::uint8_t> taken(mesh.vertices().size(), 0);
    std::vector<std::uint32_t> ring;
    bool any = false;
    const float* a = m.m;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (const std::uint32_t v : ring) {
            if (v >= mesh.vertices().size() || taken[v] || !mesh.vertices()[v].alive) continue;
            taken[v] = 1;
            const Vec3 p = mesh.vertices()[v].position();
            out.include_point({a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
                               a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                               a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]});
            any = true;
        }
    }
    return any;
}

bool same_bits(const Aabb& a, const Aabb& b) { return std::memcmp(&a, &b, sizeof(Aabb)) == 0; }

// 36,000 separate unit squares in rows (three parts of the pass), the lowest corner of the
// first shown square at +0 and of a square in the last part at -0 in x, y and z; the first
// squares erased, so the box starts where they end; and a vertex far out on no face.
Mesh squares_with_signed_zeros() {
    Mesh m;
    const int columns = 300;
    for (int i = 0; i < 36000; ++i) {
        const float x = static_cast<float>(i % columns) - 2.0f;
        const float y = static_cast<float>(i / columns);
        const float z = static_cast<float>(i % 7) * 0.25f;
        auto corner = [&](float dx, float dy) { return m.add_vertex({x + dx, y + dy, z}); };
        std::uint32_t first = corner(0, 0);
        if (i == 2) first = m.add_vertex({0.0f, 0.0f, 0.0f});
        if (i == 30002) first = m.add_vertex({-0.0f, -0.0f, -0.0f});
        m.add_quad(first, corner(1, 0), corner(1, 1), corner(0, 1));
    }
    m.erase_face(0);
    m.erase_face(1);
    m.add_vertex({-1000.0f, 1000.0f, 1000.0f});
    return m;
}

TEST(BoundsTransformed, TheBoxHasTheBitsOfOnePassInFaceOrderForAnyThreadCount) {
    const Mesh mesh = squares_with_signed_zeros();
    Mat4 mirror;
    mirror.m[0] = -1.0f;
    mirror.m[5] = -1.0f;
    mirror.m[10] = -1.0f;
    Mat4 moved;
    moved.m[12] = 3.5f;
    moved.m[13] = -0.25f;
    const Mat4 transforms[] = {Mat4{}, mirror, moved};
    for (const Mat4& m : transforms) {
        for (const bool grown : {false, true}) {
            SCOPED_TRACE(grown ? "into a box already holding a point" : "into the empty box");
            Aabb start;
            if (grown) start.include_point({0.0f, 5.0f, -0.0f});
            Aabb want = start;
            ASSERT_TRUE(reference_bounds(mesh, m, want));
            for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
                SCOPED_TRACE(threads == 1 ? "one thread" : "the pool");
                std::unique_ptr<ParallelThreadLimit> limit;
                if (threads == 1) limit = std::make_unique<ParallelThreadLimit>(1);
                Aabb got = start;
                EXPECT_TRUE(extend_bounds_transformed(mesh, m, got));
                EXPECT_TRUE(same_bits(got, want));
            }
        }
    }
}

TEST(BoundsTransformed, AMeshWithoutAliveFacesLeavesTheBoxAsItWas) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({1, 2, 3});
    const auto face = mesh.add_triangle(a, mesh.add_vertex({4, 5, 6}), mesh.add_vertex({7, 8, 9}));
    ASSERT_TRUE(face);
    mesh.erase_face(*face);
    Aabb box;
    box.include_point({-1.0f, 0.0f, 1.0f});
    const Aabb before = box;
    EXPECT_FALSE(extend_bounds_transformed(mesh, Mat4{}, box));
    EXPECT_TRUE(same_bits(box, before));
    EXPECT_FALSE(extend_bounds_transformed(Mesh{}, Mat4{}, box));
    EXPECT_TRUE(same_bits(box, before));
}

}  // namespace
}  // namespace zelkor
