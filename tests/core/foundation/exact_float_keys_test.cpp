// Numbering float keys by first appearance: the grouped parallel numbering gives exactly what
// one loop of lookups gives, and both follow the sharing rule (== on every float, so +0 and -0
// are one key and a NaN key is never shared).
#include "core/foundation/exact_float_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace zelkor {
namespace {

using Key = std::array<float, 3>;

struct Numbering {
    std::vector<std::uint32_t> index;
    std::vector<std::uint32_t> firsts;
};

template <class Matchable = AnyKeyMatches>
Numbering number(const std::vector<Key>& keys, std::uint64_t parallel_from,
                 Matchable matchable = {}) {
    Numbering n;
    number_by_first_appearance<3>(
        keys.size(), [&](std::uint64_t k) { return keys[k]; }, n.index, n.firsts, parallel_from,
        matchable);
    return n;
}

bool all_finite(const Key& key) {
    return std::isfinite(key[0]) && std::isfinite(key[1]) && std::isfinite(key[2]);
}

// The rule spelled out with an ordered map of the keys' bits, -0 read as +0 (with FINITE_ONLY,
// a key holding an infinity matches nothing either).
Numbering reference(const std::vector<Key>& keys, bool finite_only = false) {
    Numbering n;
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> seen;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        bool nan = finite_only && !all_finite(keys[k]);
        std::array<std::uint32_t, 3> bits{};
        for (int i = 0; i < 3; ++i) {
            nan = nan || std::isnan(keys[k][i]);
            bits[i] = keys[k][i] == 0.0f ? 0u : std::bit_cast<std::uint32_t>(keys[k][i]);
        }
        const auto next = static_cast<std::uint32_t>(n.firsts.size());
        if (nan) {
            n.firsts.push_back(static_cast<std::uint32_t>(k));
            n.index.push_back(next);
            continue;
        }
        auto [it, fresh] = seen.emplace(bits, next);
        if (fresh) n.firsts.push_back(static_cast<std::uint32_t>(k));
        n.index.push_back(it->second);
    }
    return n;
}

std::vector<Key> random_keys(std::size_t n, std::uint32_t pool, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> pick(0, pool - 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Key> keys(n);
    for (Key& k : keys) {
        const std::uint32_t v = pick(rng);
        k = {static_cast<float>(v % 97) * 0.25f, static_cast<float>(v / 97), 1.0f};
        if (v % 11 == 0) k[0] = (v % 2 != 0) ? -0.0f : 0.0f;  // both zeros, one key
        if (v % 101 == 7) k[2] = nan;                         // never shared
    }
    return keys;
}

// The corners of a SIDE x SIDE quad grid listed as loose triangles (six corners a quad, each
// grid point on up to six of them, the copies of a point mostly close together and a row
// apart at most; heights differ between neighbours, so that every coordinate tells points
// apart), some copies with -0 for 0, and now and then a corner with a NaN coordinate, twice
// in a row: copies near each other, as the loop's table of recent keys meets them, with the
// zeros and NaNs its matches must treat as the rule says.
std::vector<Key> grid_triangle_corners(std::uint32_t side) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Key> keys;
    std::uint32_t corner = 0;
    const auto add = [&](std::uint32_t c, std::uint32_t r) {
        Key k{static_cast<float>(c), static_cast<float>(r), static_cast<float>((c + r) % 3)};
        if (k[2] == 0.0f && corner % 3 == 1) k[2] = -0.0f;
        if (c == 0 && corner % 2 == 1) k[0] = -0.0f;
        if (corner % 997 == 5) k[1] = nan;
        keys.push_back(k);
        if (corner % 997 == 5) keys.push_back(k);
        ++corner;
    };
    for (std::uint32_t r = 0; r < side; ++r) {
        for (std::uint32_t c = 0; c < side; ++c) {
            for (const auto& [dc, dr] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1},
                                         std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
                add(c + dc, r + dr);
            }
        }
    }
    return keys;
}

TEST(NumberByFirstAppearance, BothWaysGiveTheLoopsNumbers) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
    };
    std::vector<Key> same(70'000, Key{1.0f, 2.0f, 3.0f});
    std::vector<Key> distinct(70'000);
    for (std::size_t k = 0; k < distinct.size(); ++k)
        distinct[k] = {static_cast<float>(k), 0.0f, -1.0f};
    const Case cases[] = {
        {"empty", {}},
        {"one", {Key{0.0f, 0.0f, 0.0f}}},
        {"zeros of both signs",
         {Key{0.0f, -0.0f, 0.0f}, Key{-0.0f, 0.0f, -0.0f}, Key{0.0f, 0.0f, 1.0f}}},
        {"all the same, across chunks", same},
        {"all different", distinct},
        {"few keys, many repeats", random_keys(200'000, 500, 1)},
        {"many keys, some repeats", random_keys(150'001, 120'000, 2)},
        {"copies close together, more points than the recent keys", grid_triangle_corners(160)},
        {"copies close together, few points", grid_triangle_corners(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Numbering want = reference(c.keys);
        const Numbering serial = number(c.keys, std::numeric_limits<std::uint64_t>::max());
        const Numbering grouped = number(c.keys, 0);
        EXPECT_EQ(serial.index, want.index);
        EXPECT_EQ(serial.firsts, want.firsts);
        EXPECT_EQ(grouped.index, want.index);
        EXPECT_EQ(grouped.firsts, want.firsts);
    }
}

TEST(NumberByFirstAppearance, OneThreadGivesTheSameNumbers) {
    for (const std::vector<Key>& keys :
         {random_keys(140'000, 3'000, 3), grid_triangle_corners(150)}) {
        const Numbering many = number(keys, 0);
        ParallelThreadLimit one(1);
        const Numbering single = number(keys, 0);
        EXPECT_EQ(single.index, many.index);
        EXPECT_EQ(single.firsts, many.firsts);
    }
}

// A key the caller marks unmatchable (here: one holding an infinity) is a number of its own
// even when an equal key comes right before it (where the loop's table of recent keys would
// find it) or far away (where only the full table would).
TEST(NumberByFirstAppearance, UnmatchableKeysMatchNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Key> spread = random_keys(150'000, 4'000, 4);
    for (std::size_t k = 0; k < spread.size(); k += 13) spread[k][1] = (k % 2 == 0) ? inf : -inf;
    std::vector<Key> grid = grid_triangle_corners(140);
    for (std::size_t k = 0; k < grid.size(); ++k) {
        if (grid[k][0] == 7.0f) grid[k][2] = inf;  // a whole column, its copies side by side
    }
    std::vector<Key> repeated(300, Key{inf, 1.0f, 2.0f});
    for (const std::vector<Key>* keys : {&spread, &grid, &repeated}) {
        const Numbering want = reference(*keys, true);
        ASSERT_NE(want.firsts.size(), reference(*keys).firsts.size());  // the rule is in play
        EXPECT_EQ(number(*keys, std::numeric_limits<std::uint64_t>::max(), all_finite).index,
                  want.index);
        EXPECT_EQ(number(*keys, std::numeric_limits<std::uint64_t>::max(), all_finite).firsts,
                  want.firsts);
        EXPECT_EQ(number(*keys, 0, all_finite).index, want.index);
        EXPECT_EQ(number(*keys, 0, all_finite).firsts, want.firsts);
    }
}

}  // namespace
}  // namespace zelkor
