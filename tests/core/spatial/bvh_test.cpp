// Box hierarchies: build shape (leaf size, median split, axis choice), the traversal order
// (second child first, fixed stack), inclusive overlap, the slab test and RayBvh candidates.
#include "core/spatial/bvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace zelkor {
namespace {

Aabb box_at(float x, float y = 0.0f, float z = 0.0f, float half = 0.1f) {
    return Aabb{{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

std::vector<std::uint32_t> walk_all(const Bvh& bvh) {
    std::vector<std::uint32_t> items;
    bvh_walk(
        bvh, [](const Aabb&) { return true; }, [&](std::uint32_t i) { items.push_back(i); });
    return items;
}

TEST(Bvh, EmptyAndSingleLeaf) {
    Bvh bvh;
    bvh_build(bvh, nullptr, 0);
    EXPECT_TRUE(bvh.nodes.empty());
    EXPECT_TRUE(walk_all(bvh).empty());

    const std::vector<Aabb> boxes = {box_at(0), box_at(3), box_at(1), box_at(2)};
    bvh_build(bvh, boxes.data(), 4);
    ASSERT_EQ(bvh.nodes.size(), 1u);
    EXPECT_EQ(bvh.nodes[0].count, 4u);
    EXPECT_EQ(bvh.nodes[0].box.min.x, -0.1f);
    EXPECT_EQ(bvh.nodes[0].box.max.x, 3.1f);
    EXPECT_EQ(walk_all(bvh), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(Bvh, FiveInARowSplitTwoAndThreeAndSecondChildWalksFirst) {
    std::vector<Aabb> boxes;
    for (int i = 4; i >= 0; --i) boxes.push_back(box_at(float(i)));  // x = 4, 3, 2, 1, 0
    Bvh bvh;
    bvh_build(bvh, boxes.data(), 5);
    ASSERT_EQ(bvh.nodes.size(), 3u);
    EXPECT_EQ(bvh.nodes[0].count, 0u);
    EXPECT_EQ(bvh.nodes[0].first, 1u);
    EXPECT_EQ(bvh.nodes[1].count, 2u);
    EXPECT_EQ(bvh.nodes[2].count, 3u);
    // The first child holds the two smallest centres (x 0 and 1: boxes 4 and 3).
    std::vector<std::uint32_t> left(bvh.item_order.begin(), bvh.item_order.begin() + 2);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::uint32_t>{3, 4}));
    // The walk visits the second child's items before the first child's.
    const auto order = walk_all(bvh);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin() + 3, order.end()),
              std::vector<std::uint32_t>(bvh.item_order.begin(), bvh.item_order.begin() + 2));
}

TEST(Bvh, SplitAxisChoiceAndCoincidentCentres) {
    struct Case {
        Vec3 step;
        float first_child_max;  // along the expected axis
        int axis;
    };
    // x and y equal: x; y and z equal and larger than x: y.
    const Case cases[] = {{{1, 1, 0}, 1.1f, 0}, {{0.5f, 1, 1}, 1.1f, 1}, {{0, 0, 1}, 1.1f, 2}};
    for (const Case& c : cases) {
        std::vector<Aabb> boxes;
        for (int i = 0; i < 6; ++i) {
            boxes.push_back(box_at(c.step.x * i, c.step.y * i, c.step.z * i));
        }
        Bvh bvh;
        bvh_build(bvh, boxes.data(), 6);
        const Vec3 mx = bvh.nodes[1].box.max;
        const float along = c.axis == 0 ? mx.x : c.axis == 1 ? mx.y : mx.z;
        const float step = c.axis == 0 ? c.step.x : c.axis == 1 ? c.step.y : c.step.z;
        EXPECT_FLOAT_EQ(along, 2 * step + 0.1f) << "axis " << c.axis;
    }
    std::vector<Aabb> same(7, box_at(1));
    Bvh bvh;
    bvh_build(bvh, same.data(), 7);
    ASSERT_GE(bvh.nodes.size(), 3u);
    EXPECT_EQ(bvh.nodes[1].count, 3u);
    EXPECT_EQ(bvh.nodes[2].count, 4u);
}

TEST(Bvh, OverlapIsInclusive) {
    const Aabb node{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(boxes_overlap(Aabb{{1, 0, 0}, {2, 1, 1}}, node));
    EXPECT_TRUE(boxes_overlap(Aabb{{1, 1, 1}, {1, 1, 1}}, node));
    EXPECT_FALSE(boxes_overlap(Aabb{{1.0001f, 0, 0}, {2, 1, 1}}, node));
}

TEST(Bvh, SlabTest) {
    const Aabb box{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        Vec3 o, d;
        bool hit;
        float t0;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, true, 1.0f},     // enters at 1
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, true, -0.5f},  // starts inside
        {{2, 0.5f, 0.5f}, {1, 0, 0}, false, 0},        // box behind: t1 < 0
        {{-1, 1, 0.5f}, {1, 0, 0}, true, 1.0f},        // parallel on the slab boundary
        {{-1, 1.001f, 0.5f}, {1, 0, 0}, false, 0},     // parallel outside the slab
        {{-2, 0.5f, 0.5f}, {2, 0, 0}, true, 1.0f},     // parameter in direction lengths
    };
    for (const Case& c : cases) {
        float t0 = 0;
        EXPECT_EQ(ray_hits_box(c.o, c.d, box, 10.0f, t0), c.hit) << c.o.x << " " << c.o.y;
        if (c.hit) {
            EXPECT_FLOAT_EQ(t0, c.t0);
        }
    }
    float t0 = 0;
    EXPECT_TRUE(ray_hits_box({-1, 0.5f, 0.5f}, {1, 0, 0}, box, 1.0f, t0));  // t0 == T
    EXPECT_FALSE(ray_hits_box({-1, 0.5f, 0.5f}, {1, 0, 0}, box, 0.99f, t0));
}

TEST(Bvh, StackLimitDropsChildrenInsteadOfOverflowing) {
    // A hand-made chain deeper than the stack: every inner node's children are 2k+1, 2k+2.
    Bvh bvh;
    const int depth = 200;
    bvh.nodes.resize(2 * depth + 1);
    for (int k = 0; k < depth; ++k) {
        bvh.nodes[k == 0 ? 0 : 2 * k].first = 2 * k + 1;
        bvh.nodes[k == 0 ? 0 : 2 * k].count = 0;
    }
    for (auto& n : bvh.nodes) n.box = Aabb{{0, 0, 0}, {1, 1, 1}};
    for (int k = 0; k < depth; ++k) {
        bvh.nodes[2 * k + 1].count = 1;
        bvh.nodes[2 * k + 1].first = 0;
    }
    bvh.nodes[2 * depth].count = 1;
    bvh.item_order = {7};
    std::size_t visits = 0;
    bvh_walk(
        bvh, [](const Aabb&) { return true; }, [&](std::uint32_t) { ++visits; });
    EXPECT_GT(visits, 0u);
    EXPECT_LT(visits, std::size_t(depth + 1));
}

TEST(RayBvh, SortedAndUnsortedCandidates) {
    RayBvh bvh;
    std::vector<std::uint32_t> ids = {99};
    std::vector<float> params = {5.0f};
    bvh.ray_candidates_sorted({0, 0, 0}, {1, 0, 0}, 100, ids, &params);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(params.empty());
    EXPECT_EQ(bvh.root(), -1);

    // Ids 30 and 10 enter at the same parameter; 20 further on; 40 off the ray.
    bvh.add_item(30, box_at(5, 0, 0, 1));
    bvh.add_item(20, box_at(9, 0, 0, 1));
    bvh.add_item(10, box_at(5, 0, 0, 1));
    bvh.add_item(40, box_at(5, 5, 0, 1));
    for (int i = 0; i < 8; ++i) bvh.add_item(100 + i, box_at(-10.0f - i, 0, 0, 0.5f));
    bvh.build();
    EXPECT_EQ(bvh.root(), 0);
    bvh.ray_candidates_sorted({0, 0, 0}, {1, 0, 0}, 100, ids, &params);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 30, 20}));
    EXPECT_EQ(params, (std::vector<float>{4, 4, 8}));
    std::vector<std::uint32_t> unsorted;
    bvh.ray_candidates({0, 0, 0}, {1, 0, 0}, 100, unsorted);
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::uint32_t>{10, 20, 30}));
    bvh.ray_candidates_sorted({0, 0, 0}, {1, 0, 0}, 6, ids);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 30}));
}

// The plain recursive build: each node appended, then its left subtree, then its right one.
std::int32_t plain_ray_node(const std::vector<RayBvh::Item>& items, std::vector<std::uint32_t>& order,
                            std::vector<RayBvh::Node>& nodes, std::uint32_t first,
                            std::uint32_t count) {
    Aabb box;
    for (std::uint32_t i = first; i < first + count; ++i) box.expand(items[order[i]].box);
    const auto self = static_cast<std::int32_t>(nodes.size());
    nodes.push_back(RayBvh::Node{box, -1, -1, first, count});
    if (count <= 4) return self;
    const Vec3 e = box.max - box.min;
    const int axis = (e.x >= e.y && e.x >= e.z) ? 0 : (e.y >= e.z ? 1 : 2);
    const auto centre = [&](std::uint32_t i) {
        const Aabb& b = items[i].box;
        return axis == 0 ? (b.min.x + b.max.x) * 0.5f
                         : (axis == 1 ? (b.min.y + b.max.y) * 0.5f : (b.min.z + b.max.z) * 0.5f);
    };
    const std::uint32_t half = count / 2;
    std::nth_element(order.begin() + first, order.begin() + first + half,
                     order.begin() + first + count,
                     [&](std::uint32_t a, std::uint32_t b) { return centre(a) < centre(b); });
    const std::int32_t left = plain_ray_node(items, order, nodes, first, half);
    const std::int32_t right = plain_ray_node(items, order, nodes, first + half, count - half);
    nodes[self].left = left;
    nodes[self].right = right;
    return self;
}

// A large hierarchy is built on several threads, yet its nodes and item order are those of the
// plain recursive build, so every ray meets the same candidates in the same order.
TEST(RayBvh, LargeBuildEqualsThePlainRecursiveBuild) {
    for (const std::uint32_t n : {1u, 5u, 16384u, 16385u, 100003u}) {
        SCOPED_TRACE(n);
        RayBvh bvh;
        std::uint32_t seed = 7;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (std::uint32_t i = 0; i < n; ++i) {
            // Stretched along x, with repeated centres now and then.
            const Vec3 p{100.0f * next(), 10.0f * next(), i % 7 == 0 ? 0.5f : next()};
            Aabb box;
            box.include_point(p);
            box.include_point(p + Vec3{next(), next(), next()});
            bvh.add_item(i, box);
        }
        bvh.build();
        std::vector<std::uint32_t> order(n);
        for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
        std::vector<RayBvh::Node> nodes;
        plain_ray_node(bvh.items(), order, nodes, 0, n);
        EXPECT_EQ(bvh.root(), 0);
        EXPECT_EQ(bvh.item_order(), order);
        ASSERT_EQ(bvh.nodes().size(), nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const RayBvh::Node& a = bvh.nodes()[k];
            const RayBvh::Node& b = nodes[k];
            ASSERT_TRUE(a.box == b.box && a.left == b.left && a.right == b.right &&
                        a.first == b.first && a.count == b.count)
                << "node " << k;
        }
    }
}

// The median split written out plainly, selecting through the item order into the boxes.
void plain_bvh_node(Bvh& bvh, std::uint32_t node, const std::vector<Aabb>& boxes,
                    std::uint32_t begin, std::uint32_t end) {
    auto centre = [](const Aabb& b, int axis) {
        return axis == 0 ? (b.min.x + b.max.x) * 0.5f
                         : (axis == 1 ? (b.min.y + b.max.y) * 0.5f : (b.min.z + b.max.z) * 0.5f);
    };
    Aabb box, centres;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Aabb& b = boxes[bvh.item_order[i]];
        box.expand(b);
        centres.include_point(Vec3{centre(b, 0), centre(b, 1), centre(b, 2)});
    }
    bvh.nodes[node].box = box;
    if (end - begin <= 4) {
        bvh.nodes[node].first = begin;
        bvh.nodes[node].count = end - begin;
        return;
    }
    const Vec3 e = centres.max - centres.min;
    const int axis = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(bvh.item_order.begin() + begin, bvh.item_order.begin() + mid,
                     bvh.item_order.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
                         return centre(boxes[a], axis) < centre(boxes[b], axis);
                     });
    const auto child = std::uint32_t(bvh.nodes.size());
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    bvh.nodes[node].first = child;
    bvh.nodes[node].count = 0;
    plain_bvh_node(bvh, child, boxes, begin, mid);
    plain_bvh_node(bvh, child + 1, boxes, mid, end);
}

// bvh_build gives the nodes and the item order of the plain median split, on large sets with
// repeated centres; so does bvh_build_node over a run of an item order that is not the plain
// one.
TEST(Bvh, BuildEqualsThePlainMedianSplit) {
    for (const std::uint32_t n : {1u, 4u, 5u, 1000u, 100003u}) {
        SCOPED_TRACE(n);
        std::uint32_t seed = 11;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        std::vector<Aabb> boxes(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vec3 p{i % 5 == 0 ? 2.0f : 50.0f * next(), 10.0f * next(),
                         i % 7 == 0 ? 0.5f : next()};
            boxes[i].include_point(p);
            boxes[i].include_point(p + Vec3{next(), 0.1f * next(), next()});
        }
        Bvh built;
        bvh_build(built, boxes.data(), n);
        Bvh plain;
        plain.item_order.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) plain.item_order[i] = i;
        plain.nodes.emplace_back();
        plain_bvh_node(plain, 0, boxes, 0, n);
        auto same = [](const Bvh& a, const Bvh& b) {
            EXPECT_EQ(a.item_order, b.item_order);
            ASSERT_EQ(a.nodes.size(), b.nodes.size());
            for (std::size_t k = 0; k < a.nodes.size(); ++k) {
                const BvhNode& x = a.nodes[k];
                const BvhNode& y = b.nodes[k];
                ASSERT_TRUE(x.box == y.box && x.first == y.first && x.count == y.count)
                    << "node " << k;
            }
        };
        same(built, plain);
        // A run in the middle of a reversed order, filled into a fresh node.
        Bvh run, plain_run;
        for (Bvh* b : {&run, &plain_run}) {
            b->item_order.resize(n);
            for (std::uint32_t i = 0; i < n; ++i) b->item_order[i] = n - 1 - i;
            b->nodes.emplace_back();
        }
        bvh_build_node(run, 0, boxes.data(), n / 3, n);
        plain_bvh_node(plain_run, 0, boxes, n / 3, n);
        same(run, plain_run);
    }
}

// A hierarchy built on first asking is the one bvh_build makes, its root box (zeros of either
// sign and coordinates that are not numbers included) is the built root's before any build,
// and copies asked from several threads at once share one build.
TEST(LazyBvh, BuildsOnceOnFirstAskAndMatchesTheEagerBuild) {
    const LazyBvh none;
    EXPECT_TRUE(none.built().nodes.empty());
    EXPECT_TRUE(none.root_box() == Aabb{});
    for (const std::uint32_t n : {0u, 1u, 5u, 3000u}) {
        SCOPED_TRACE(n);
        std::vector<Aabb> boxes(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float x = i % 3 == 0 ? (i % 2 == 0 ? -0.0f : 0.0f) : float((i * 37) % 101);
            boxes[i] = Aabb{{x, float(i % 7), -0.0f}, {x, float(i % 7) + 0.5f, 0.0f}};
            // A coordinate that is not a number keeps or drops out of a box by where it comes
            // in the comparisons, so the nodes pin their order.
            if (i % 11 == 4) boxes[i].min.y = std::nanf("");
            if (i % 13 == 6) boxes[i].max.x = std::nanf("");
        }
        Bvh eager;
        bvh_build(eager, boxes.data(), n);
        const LazyBvh lazy(boxes);
        const Aabb want = n == 0 ? Aabb{} : eager.nodes[0].box;
        EXPECT_EQ(std::memcmp(&lazy.root_box(), &want, sizeof want), 0);
        const LazyBvh copy = lazy;
        std::vector<const Bvh*> seen(8, nullptr);
        std::vector<std::thread> askers;
        for (std::size_t t = 0; t < seen.size(); ++t) {
            askers.emplace_back([&, t] { seen[t] = &(t % 2 == 0 ? lazy : copy).built(); });
        }
        for (std::thread& a : askers) a.join();
        for (const Bvh* b : seen) EXPECT_EQ(b, seen[0]);
        const Bvh& built = lazy.built();
        EXPECT_EQ(built.item_order, eager.item_order);
        ASSERT_EQ(built.nodes.size(), eager.nodes.size());
        for (std::size_t k = 0; k < eager.nodes.size(); ++k) {
            const BvhNode& x = built.nodes[k];
            const BvhNode& y = eager.nodes[k];
            EXPECT_TRUE(std::memcmp(&x.box, &y.box, sizeof x.box) == 0 && x.first == y.first &&
                        x.count == y.count)
                << "node " << k;
        }
    }
}

// Walks that open only the nodes they reach give the items, in the order, that bvh_walk over
// the eager build gives, whatever was opened before them (point, box and empty queries, boxes
// with coincident centres, runs of every size); afterwards the whole hierarchy is the eager
// one, node for node.
TEST(LazyBvh, WalksOpeningNodesAsTheyGoMatchTheEagerBuild) {
    for (const std::uint32_t n : {1u, 4u, 5u, 9u, 1000u, 1024u}) {
        SCOPED_TRACE(n);
        std::vector<Aabb> boxes(n);
        std::uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 20) / 64.0f;
        };
        for (std::uint32_t i = 0; i < n; ++i) {
            // Every fifth box repeats the one before: coincident centres.
            boxes[i] = i % 5 == 4 ? boxes[i - 1] : box_at(next(), next(), next() * 0.01f, 0.2f);
        }
        Bvh eager;
        bvh_build(eager, boxes.data(), n);
        const LazyBvh lazy(boxes);
        const LazyBvh copy = lazy;
        for (int q = 0; q < 40; ++q) {
            const float x = next(), y = next(), r = q % 4 == 0 ? 0.0f : next() * 0.05f;
            const Aabb query{{x - r, y - r, -1.0f}, {x + r, y + r, 1.0f}};
            const auto test = [&query](const Aabb& b) { return boxes_overlap(query, b); };
            std::vector<std::uint32_t> want, got;
            bvh_walk(eager, test, [&](std::uint32_t i) { want.push_back(i); });
            (q % 2 == 0 ? lazy : copy).walk(test, [&](std::uint32_t i) { got.push_back(i); });
            ASSERT_EQ(got, want) << "query " << q;
        }
        std::vector<std::uint32_t> all;
        lazy.walk([](const Aabb&) { return true; }, [&](std::uint32_t i) { all.push_back(i); });
        EXPECT_EQ(all, walk_all(eager));
        const Bvh& built = copy.built();
        EXPECT_EQ(built.item_order, eager.item_order);
        ASSERT_EQ(built.nodes.size(), eager.nodes.size());
        for (std::size_t k = 0; k < eager.nodes.size(); ++k) {
            const BvhNode& a = built.nodes[k];
            const BvhNode& b = eager.nodes[k];
            ASSERT_TRUE(std::memcmp(&a.box, &b.box, sizeof a.box) == 0 && a.first == b.first &&
                        a.count == b.count)
                << "node " << k;
        }
    }
    const LazyBvh none;
    std::uint32_t items = 0;
    none.walk([](const Aabb&) { return true; }, [&](std::uint32_t) { ++items; });
    LazyBvh(std::vector<Aabb>{}).walk([](const Aabb&) { return true; },
                                      [&](std::uint32_t) { ++items; });
    EXPECT_EQ(items, 0u);
}

// Copies walked from several threads at once, each towards other items, all find what the
// eager build finds.
TEST(LazyBvh, WalksFromSeveralThreadsAtOnceFindTheEagerItems) {
    const std::uint32_t n = 4096;
    std::vector<Aabb> boxes(n);
    for (std::uint32_t i = 0; i < n; ++i) boxes[i] = box_at(float((i * 613) % n), float(i % 17));
    Bvh eager;
    bvh_build(eager, boxes.data(), n);
    const LazyBvh lazy(boxes);
    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint32_t>> want(kThreads), got(kThreads);
    std::vector<std::thread> walkers;
    for (int t = 0; t < kThreads; ++t) {
        const Aabb query{{float(t * 500), 0.0f, -1.0f}, {float(t * 500 + 40), 20.0f, 1.0f}};
        const auto test = [query](const Aabb& b) { return boxes_overlap(query, b); };
        bvh_walk(eager, test, [&](std::uint32_t i) { want[t].push_back(i); });
        walkers.emplace_back([&, t, test] {
            const LazyBvh mine = lazy;
            mine.walk(test, [&](std::uint32_t i) { got[t].push_back(i); });
        });
    }
    for (std::thread& w : walkers) w.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_FALSE(want[t].empty());
        EXPECT_EQ(got[t], want[t]) << "thread " << t;
    }
}

}  // namespace
}  // namespace zelkor
