// Self-crossing faces: solids that meet only their neighbours report none (boxes, curved
// solids, a torus, solids that only touch), solids passing through each other inside one
// mesh report crossings, and the count stops at the limit.
#include "core/solid/self_crossing.h"

#include <gtest/gtest.h>

#include <string>

#include "solid_fixtures.h"

namespace zelkor {
namespace {

Mesh two_boxes(Vec3 lo, Vec3 hi) {
    Mesh m = test::box_mesh({0, 0, 0}, {1, 1, 1});
    test::add_box(m, lo, hi);
    m.link_shared_edges();
    return m;
}

TEST(SelfCrossing, CountsOnlyFacesPassingThroughEachOther) {
    struct Row {
        std::string name;
        Mesh mesh;
        bool crosses;
    };
    const Row rows[] = {
        {"box", test::box_mesh({0, 0, 0}, {1, 1, 1}), false},
        {"sphere n=40", test::uv_sphere({0, 0, 0}, 1, 40, 40), false},
        {"torus", test::torus({0, 0, 0}, 1.0f, 0.3f, 24, 12), false},
        {"box with a hole", test::box_with_hole({0, 0, 0}, {2, 2, 1}, 0.3f), false},
        {"two boxes apart", two_boxes({2, 0, 0}, {3, 1, 1}), false},
        {"two boxes sharing a face", two_boxes({1, 0, 0}, {2, 1, 1}), false},
        {"two boxes touching at a corner", two_boxes({1, 1, 1}, {2, 2, 2}), false},
        {"box through a box", two_boxes({0.5f, 0.25f, 0.2f}, {1.5f, 0.75f, 0.8f}), true},
        {"box inside a box", two_boxes({0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f}), false},
        {"thin slab across a box", two_boxes({-0.5f, -0.7f, 0.4f}, {1.6f, 1.5f, 0.401f}), true},
    };
    for (const Row& r : rows) {
        const std::uint64_t n = count_self_crossings(r.mesh, 1000);
        if (r.crosses) {
            EXPECT_GT(n, 0u) << r.name;
        } else {
            EXPECT_EQ(n, 0u) << r.name;
        }
    }
}

TEST(SelfCrossing, StopsCountingAtTheLimit) {
    const Mesh m = two_boxes({-0.5f, -0.7f, 0.4f}, {1.6f, 1.5f, 0.401f});
    const std::uint64_t all = count_self_crossings(m, 1000);
    ASSERT_GT(all, 2u);
    EXPECT_EQ(count_self_crossings(m, 2), 2u);
    EXPECT_EQ(count_self_crossings(m, 1), 1u);
    EXPECT_EQ(count_self_crossings(Mesh(), 10), 0u);
}

}  // namespace
}  // namespace zelkor
