// The hole joining's first level: a hole that touches the ring, at a corner within
// kSameSquared of a ring point, is joined there. Such pairs must be found wherever the two
// points lie against the cells of the joining's grids (on either side of a cell's border), and
// points just too far apart must not count, under both sets of rules and in either hole order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

struct Offset {
    double dx, dy;
};

// The unit square with a fan of thin triangular holes, each with its tip at `tip` moved by
// its offset and its body turned a further 35 degrees round. The first hole's tip sits at
// `tip` itself. Holes run clockwise, as the triangulator hands them over.
struct Face {
    std::vector<TriPoint> outer;
    std::vector<std::vector<TriPoint>> holes;
};

Face fan_face(TriPoint tip, const std::vector<Offset>& offsets) {
    Face f;
    uint32_t index = 0;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
        f.outer.push_back({x, y, index++});
    }
    for (size_t k = 0; k <= offsets.size(); ++k) {
        const Offset off = k == 0 ? Offset{0.0, 0.0} : offsets[k - 1];
        const TriPoint at{tip.x + off.dx, tip.y + off.dy, 0};
        const double turn = static_cast<double>(k) * 35.0 * M_PI / 180.0;
        auto body = [&](double spread) {
            return TriPoint{at.x + 0.2 * std::cos(turn + spread),
                            at.y + 0.2 * std::sin(turn + spread), 0};
        };
        std::vector<TriPoint> hole{at, body(0.06), body(-0.06)};
        if (shoelace(hole) > 0.0) std::reverse(hole.begin(), hole.end());
        for (TriPoint& p : hole) p.index = index++;
        f.holes.push_back(hole);
    }
    return f;
}

uint64_t ring_fingerprint(const std::vector<TriPoint>& ring) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](const void* data, size_t size) {
        const unsigned char* c = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    };
    for (const TriPoint& p : ring) {
        mix(&p.x, sizeof p.x);
        mix(&p.y, sizeof p.y);
        mix(&p.index, sizeof p.index);
    }
    return h;
}

// Each face joined under the first attempt's rules and the touching rules, with the holes in
// the order given and reversed: the rings' sizes and fingerprints, pinned from the joining
// that took its first level's pairs from the distance bands.
TEST(TriangulateJoin, HolesTouchingTheRingWithinTheSameDistanceAreJoinedThere) {
    // 1 + 4 holes of 3 corners and the square: 19 points, grids of 5 by 5 cells, so that 0.4
    // lies on a cell border in x and in y.
    const TriPoint border{0.4, 0.4, 0};
    const TriPoint inner{0.3, 0.7, 0};
    struct Case {
        const char* name;
        TriPoint tip;
        std::vector<Offset> offsets;
        size_t size[4];
        uint64_t fingerprint[4];  // first attempt, touching; each in order, then reversed
    };
    const Case cases[] = {
        {"within the distance, across a cell border",
         border,
         {{-0.9e-9, 0.0}, {0.0, -0.9e-9}, {0.6e-9, 0.6e-9}, {-0.7e-9, -0.7e-9}},
         {21, 23, 21, 22},
         {0xb6e7e82df955da8bull, 0xa272878cdee13c00ull, 0xa16eeac3ea3f9d2bull,
          0x03c3faa52e84c7d8ull}},
        {"within the distance, on the border's far side",
         border,
         {{0.9e-9, 0.0}, {0.0, 0.9e-9}, {-0.6e-9, 0.6e-9}, {0.7e-9, -0.7e-9}},
         {21, 23, 21, 22},
         {0x2ab98c6d8882e0d6ull, 0x1f5a1a8310807a01ull, 0x7a7af79084b98c1aull,
          0x50debaebac3eac26ull}},
        {"just too far, across a cell border",
         border,
         {{-1.1e-9, 0.0}, {0.0, 1.1e-9}, {-0.8e-9, -0.8e-9}, {1.1e-9, 0.0}},
         {27, 27, 27, 27},
         {0x0fb726fc568f5bcaull, 0x9116712e2ad05103ull, 0x9e3445b9f5c92b80ull,
          0xaabef1893daefebfull}},
        {"inside a cell",
         inner,
         {{0.0, 0.0}, {0.5e-9, -0.5e-9}, {-0.99e-9, 0.0}, {0.0, 0.0}},
         {21, 21, 21, 22},
         {0x3e8322b7af65e496ull, 0x2555fd12bef48305ull, 0x3e8322b7af65e496ull,
          0x98a8b8dde84a7185ull}},
        {"many at one point",
         inner,
         {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}},
         {21, 21, 21, 21},
         {0xb4e24bf2a3cfd99aull, 0xf0a2dfbd2a49bf91ull, 0x47a1f0af0c2fbfbeull,
          0x6e2ce94e5ed18dddull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Face f = fan_face(c.tip, c.offsets);
        const std::vector<std::vector<TriPoint>> reversed(f.holes.rbegin(), f.holes.rend());
        int k = 0;
        for (const bool touching : {false, true}) {
            for (const auto* holes : {&f.holes, &reversed}) {
                const std::vector<TriPoint> ring = join_holes(f.outer, *holes, touching);
                EXPECT_EQ(ring.size(), c.size[k]) << "variant " << k;
                EXPECT_EQ(ring_fingerprint(ring), c.fingerprint[k])
                    << "variant " << k << ": " << std::hex << ring_fingerprint(ring);
                ++k;
            }
        }
    }
}

}  // namespace
}  // namespace zelkor::triangulation
