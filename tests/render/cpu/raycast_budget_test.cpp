// The ray-caster on piles of triangles: exact copies cost and draw as one triangle, and a
// render with a work budget either finishes whole or fails with the budget marked exceeded,
// the same way for any thread count, refusing a heavy frame from its sample before shading.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/cpu/raycast.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

RenderTriangle triangle(Vec3 a, Vec3 b, Vec3 c, std::int32_t material = 0) {
    RenderTriangle t;
    t.p0 = a;
    t.p1 = b;
    t.p2 = c;
    t.material = material;
    return t;
}

// Renders LISTS with a budget of LIMIT candidates; the budget's work goes to `used`.
bool render_with(const RenderLists& lists, std::uint64_t limit, Image& out,
                 std::uint64_t* used = nullptr, bool* exceeded = nullptr) {
    RenderBudget budget(limit);
    RaycastSettings s = test::facing_settings();
    s.budget = &budget;
    const bool ok = render_scene(out, lists, s, 64, 64, 1.0f, nullptr, ShadeOptions(s));
    if (used != nullptr) *used = budget.used.load();
    if (exceeded != nullptr) *exceeded = budget.exceeded.load();
    return ok;
}

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

TEST(RaycastCopies, ExactCopiesCostAndDrawAsOne) {
    // A wall of two triangles facing the camera and a smaller one in front of it.
    const RenderTriangle back = triangle({-3, 2, -3}, {3, 2, -3}, {3, 2, 3}, 1);
    const RenderTriangle back2 = triangle({-3, 2, -3}, {3, 2, 3}, {-3, 2, 3}, 1);
    const RenderTriangle front = triangle({-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, 2);
    RenderLists single;
    single.triangles = {back, back2, front};
    // Copies after the originals leave the same hierarchy: the same work and the same picture.
    RenderLists piled = single;
    for (int i = 0; i < 400; ++i) piled.triangles.insert(piled.triangles.end(), {front, back, back2});
    // Copies before and between them: the first of equal triangles still wins every tie.
    RenderLists interleaved;
    for (int i = 0; i < 400; ++i) {
        interleaved.triangles.push_back(front);
        if (i == 0) interleaved.triangles.push_back(back);
        interleaved.triangles.push_back(back2);
    }
    interleaved.triangles.push_back(back);
    Image a;
    Image b;
    Image d;
    std::uint64_t used_single = 0;
    std::uint64_t used_piled = 0;
    ASSERT_TRUE(render_with(single, kUnlimited, a, &used_single));
    ASSERT_TRUE(render_with(piled, kUnlimited, b, &used_piled));
    ASSERT_TRUE(render_with(interleaved, kUnlimited, d));
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pixels, d.pixels);
    EXPECT_EQ(used_piled, used_single);
    EXPECT_GT(used_single, 0u);

    // A copy that differs in any field is no copy: it stays a candidate (and, later in the
    // list at the same distance, still draws nothing).
    RenderLists other_material = single;
    RenderTriangle recoloured = front;
    recoloured.material = 3;
    other_material.triangles.push_back(recoloured);
    RenderTriangle moved = front;
    moved.p2.z = std::nextafter(1.0f, 2.0f);
    other_material.triangles.push_back(moved);
    Image c;
    std::uint64_t used_other = 0;
    ASSERT_TRUE(render_with(other_material, kUnlimited, c, &used_other));
    EXPECT_GT(used_other, used_single);
}

// Near copies in one plane (each a hair wider, so no two are equal): every ray through them
// enters all their boxes at the same distance and tests them all.
void add_coplanar_pile(RenderLists& lists, int count, float left, float right, float half) {
    for (int i = 0; i < count; ++i) {
        const float r = right + static_cast<float>(i) * 1e-4f;
        lists.triangles.push_back(triangle({left, 1, -half}, {r, 1, -half}, {r, 1, half}));
        lists.triangles.push_back(triangle({left, 1, -half}, {r, 1, half}, {left, 1, half}));
    }
}

// A pile seen only by the leftmost pixel columns, which the sample grid (the middle pixel of
// every 16 x 16 cell) never looks through.
RenderLists strip_pile() {
    RenderLists lists;
    add_coplanar_pile(lists, 200, -6.0f, -3.9f, 6.0f);
    return lists;
}

TEST(RaycastBudget, AFrameFinishesWithinItsBudgetOrFailsWhole) {
    const RenderLists lists = strip_pile();
    Image unlimited;
    std::uint64_t work = 0;
    ASSERT_TRUE(render_with(lists, kUnlimited, unlimited, &work));
    ASSERT_GT(work, 64u * 200u);  // each row's left pixels test the whole pile
    for (const std::int32_t threads : {1, 3, 8}) {
        test::ThreadOverride force(threads);
        Image out;
        std::uint64_t used = 0;
        bool exceeded = true;
        EXPECT_TRUE(render_with(lists, work, out, &used, &exceeded)) << threads;
        EXPECT_FALSE(exceeded) << threads;
        EXPECT_EQ(used, work) << threads;
        EXPECT_EQ(out.pixels, unlimited.pixels) << threads;

        // One candidate less: the sample saw nothing heavy, the rows stop and the frame fails.
        Image cut;
        EXPECT_FALSE(render_with(lists, work - 1, cut, &used, &exceeded)) << threads;
        EXPECT_TRUE(exceeded) << threads;
        EXPECT_GT(used, 0u) << threads;
        EXPECT_TRUE(cut.pixels.empty()) << threads;
    }
}

TEST(RaycastBudget, TheSampleRefusesAHeavyFrameBeforeShading) {
    // A pile over the whole view: the sample alone passes the budget, and no row is shaded.
    RenderLists lists;
    add_coplanar_pile(lists, 300, -9.0f, 9.0f, 9.0f);
    Image out;
    std::uint64_t used = 1;
    bool exceeded = false;
    EXPECT_FALSE(render_with(lists, 1000000, out, &used, &exceeded));
    EXPECT_TRUE(exceeded);
    EXPECT_EQ(used, 0u);
    EXPECT_TRUE(out.pixels.empty());
    // Within a larger budget the same frame is drawn.
    EXPECT_TRUE(render_with(lists, 100000000, out, &used, &exceeded));
    EXPECT_FALSE(exceeded);
    EXPECT_GT(used, 1000000u);
}

}  // namespace
}  // namespace zelkor
