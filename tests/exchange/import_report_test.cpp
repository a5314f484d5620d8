// The fault of a triangle's corners: the readers' triangle check gives what the ring check
// gives on three corners, for every mix of finite, NaN, infinite, out-of-range, signed-zero,
// tiny and repeated coordinates.
#include "exchange/import_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zelkor {
namespace {

RingFault ring_fault(const Vec3 (&p)[3]) {
    return import_ring_fault(3, [&](std::uint32_t j) { return p[j]; });
}

TEST(ImportTriangleFault, GivesTheRingChecksFault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float limit = kMaxModelCoordinate;
    const float past = std::nextafter(limit, inf);
    const struct {
        const char* name;
        Vec3 p[3];
        RingFault want;
    } cases[] = {
        {"plain", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, RingFault::kNone},
        {"NaN last", {{0, 0, 0}, {1, 0, 0}, {0, 1, nan}}, RingFault::kNonFinite},
        {"infinity first", {{-inf, 0, 0}, {1, 0, 0}, {0, 1, 0}}, RingFault::kNonFinite},
        {"NaN beside a far corner", {{2e12f, 0, 0}, {1, nan, 0}, {0, 1, 0}}, RingFault::kNonFinite},
        {"at the limit", {{limit, 0, 0}, {1, -limit, 0}, {0, 1, limit}}, RingFault::kNone},
        {"just past the limit", {{0, 0, 0}, {1, 0, 0}, {0, -past, 0}}, RingFault::kOutOfRange},
        {"first two at one point", {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}}, RingFault::kCollapsed},
        {"last two at one point", {{0, 1, 0}, {1, 2, 3}, {1, 2, 3}}, RingFault::kCollapsed},
        {"first and last at one point", {{1, 2, 3}, {0, 1, 0}, {1, 2, 3}}, RingFault::kCollapsed},
        {"-0 and +0 are one point",
         {{0, -0.0f, 0}, {-0.0f, 0, -0.0f}, {0, 1, 0}},
         RingFault::kCollapsed},
        {"a least float apart", {{0, 0, 0}, {tiny, 0, 0}, {0, 1, 0}}, RingFault::kNone},
        {"one coordinate apart", {{1, 2, 3}, {1, 2, 4}, {1, 3, 3}}, RingFault::kNone},
        {"on one line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, RingFault::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ring_fault(c.p), c.want);
        EXPECT_EQ(import_triangle_fault(c.p), c.want);
    }
    // Triangles drawn from a few values, so that repeats, zeros of both signs, the limit and
    // the faulty values meet in every place.
    const float pool[] = {0.0f,   -0.0f, 1.0f, -1.0f, tiny, -tiny, limit,
                          -limit, past,  inf,  -inf,  nan,  0.5f,  3.25f};
    std::mt19937 rng(20261229);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) - 1);
    std::uniform_int_distribution<int> small(0, 2);
    for (int round = 0; round < 50000; ++round) {
        Vec3 p[3];
        for (Vec3& q : p) {
            // Mostly ordinary values, so that every fault is also met alone.
            const auto value = [&] {
                return small(rng) == 0 ? pool[pick(rng)] : float(small(rng));
            };
            q = {value(), value(), value()};
        }
        ASSERT_EQ(import_triangle_fault(p), ring_fault(p))
            << p[0].x << " " << p[0].y << " " << p[0].z << " | " << p[1].x << " " << p[1].y << " "
            << p[1].z << " | " << p[2].x << " " << p[2].y << " " << p[2].z;
    }
}

}  // namespace
}  // namespace zelkor
