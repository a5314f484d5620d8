// Tile pattern lattices: every full-coverage pattern covers its cell once, angle and slat
// clamps, unknown patterns, the cell hash and its uses, and the irregular Voronoi cells.
#include "generators/tile_lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zelkor {
namespace {

// Takes the size of each polygon separately, so outlines of opposite winding cannot cancel. An
// overlap raises the sum and a gap lowers it.
float area_of(const std::vector<std::vector<Vec2>>& list) {
    float sum = 0.0f;
    for (const auto& p : list) sum += std::fabs(signed_area_2d(p));
    return sum;
}

// The cell is the parallelogram spanned by the lattice steps a and b, and its area is the size of
// their cross product.
float cell_area(const TileLattice& lat) {
    return std::fabs(lat.a.x * lat.b.y - lat.a.y * lat.b.x);
}

// One set of sizes serves most patterns. Herringbone gets a length of twice the width, and
// basketweave gets three slats of 0.1 that together fill its length of 0.3.
TileSpec spec_for(TilePattern pattern) {
    TileSpec spec;
    spec.pattern = pattern;
    spec.length = 0.3f;
    spec.width = 0.1f;
    spec.joint = 0.004f;
    spec.row_offset = 0.33f;
    if (pattern == kTileHerringbone) spec.length = 0.2f;
    if (pattern == kTileBasketweave) {
        spec.slats = 3;
        spec.length = 0.3f;
    }
    return spec;
}

TEST(TileLattice, EveryPatternButTheOctagonCoversItsCellOnce) {
    for (TilePattern p = 0; p <= 15; ++p) {
        SCOPED_TRACE(std::string(tile_pattern_name(p)));
        const TileLattice lat = build_tile_lattice(spec_for(p));
        // Needed before the octagon check: an empty list has area 0 and would pass that upper
        // bound.
        ASSERT_FALSE(lat.even.empty());
        const float cell = cell_area(lat);
        if (p == kTileOctagon) {
            // One square gap of side L (plus the joint's growth) per cell.
            EXPECT_LT(area_of(lat.even), cell * 0.99f);
            continue;
        }
        EXPECT_NEAR(area_of(lat.even), cell, cell * 1e-5f);
        // The odd list has to cover the cell too, also for patterns that do not alternate.
        EXPECT_NEAR(area_of(lat.odd), cell, cell * 1e-5f);
        // area_of drops the sign, so the winding is checked here: a positive area means
        // counter-clockwise.
        for (const auto& prototile : lat.even) EXPECT_GT(signed_area_2d(prototile), 0.0f);
    }
}

TEST(TileLattice, SizedPatternsAndTheirTables) {
    const TileLattice h4 = build_tile_lattice(spec_for(kTileHopscotch4));
    EXPECT_EQ(h4.even.size(), 42u);
    EXPECT_EQ(build_tile_lattice(spec_for(kTileHopscotch3)).even.size(), 16u);
    EXPECT_EQ(build_tile_lattice(spec_for(kTileHopscotch1)).even.size(), 10u);
    EXPECT_EQ(build_tile_lattice(spec_for(kTileDiamonds)).even.size(), 18u);
    const TileLattice basket = build_tile_lattice(spec_for(kTileBasketweave));
    EXPECT_TRUE(basket.alternate);
    EXPECT_EQ(basket.even.size(), 3u);
    EXPECT_EQ(basket.odd.size(), 3u);
    // The second slat of the odd block starts one width, 0.1, along x.
    EXPECT_FLOAT_EQ(basket.odd[1][0].x, 0.1f);  // standing slats
    const TileLattice iblock = build_tile_lattice(spec_for(kTileIBlock));
    EXPECT_EQ(iblock.even.front().size(), 12u);
    EXPECT_EQ(iblock.split.size(), 3u);
    EXPECT_TRUE(build_tile_lattice(spec_for(kTileStack)).split.empty());
    // The hexagon and the octagon grow by the joint so the finished tiles keep their size.
    TileSpec hex = spec_for(kTileHexagon);
    const TileLattice grown = build_tile_lattice(hex);
    // The distance from the origin to the first corner is the hexagon's radius, as the prototile
    // is centred there.
    const float R = std::hypot(grown.even[0][0].x, grown.even[0][0].y);
    // Moving each side out by half the joint, 0.002, moves a corner by 0.002 / cos 30°, about
    // 0.00231, so the radius grows from 0.3 to about 0.30231.
    EXPECT_NEAR(R, 0.002f / std::cos(3.1415927f / 6.0f) + 0.3f, 1e-6);
}

TEST(TileLattice, ClampsAndUnknownPatterns) {
    struct Case {
        const char* name;
        TilePattern pattern;
        void (*set)(TileSpec&, float);
        float given;
        float bound;
    };
    const auto chevron = [](TileSpec& s, float v) { s.chevron_angle = v; };
    const auto tweed = [](TileSpec& s, float v) { s.tweed_angle = v; };
    const Case cases[] = {
        {"chevron low", kTileChevron, chevron, 1.0f, 5.0f},
        {"chevron high", kTileChevron, chevron, 90.0f, 85.0f},
        {"tweed high", kTileTweed, tweed, 70.0f, 60.0f},
        {"tweed low", kTileTweed, tweed, -3.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileSpec given = spec_for(c.pattern);
        // Copied before either angle is set, so the two specs differ in that angle alone.
        TileSpec bound = given;
        c.set(given, c.given);
        c.set(bound, c.bound);
        const TileLattice a = build_tile_lattice(given);
        const TileLattice b = build_tile_lattice(bound);
        // Exact equality is meant: a chevron angle of 1 is clamped to 5 before use, so both builds
        // work from identical numbers.
        EXPECT_EQ(a.a.x, b.a.x);
        EXPECT_EQ(a.b.y, b.b.y);
        EXPECT_EQ(a.even[0][1].x, b.even[0][1].x);
    }
    // Slat counts are clamped to the range 2 to 4: 1 gives two slats and 7 gives four.
    TileSpec one = spec_for(kTileBasketweave);
    one.slats = 1;
    EXPECT_EQ(build_tile_lattice(one).even.size(), 2u);
    one.slats = 7;
    EXPECT_EQ(build_tile_lattice(one).even.size(), 4u);
    // An id outside the known patterns gives empty lists, not a fallback pattern, so callers must
    // cope with a lattice without tiles.
    for (TilePattern p : {17, -1, 1000}) {
        SCOPED_TRACE(p);
        const TileLattice lat = build_tile_lattice(spec_for(p));
        EXPECT_TRUE(lat.even.empty());
        EXPECT_TRUE(lat.odd.empty());
        EXPECT_EQ(tile_pattern_name(p), "unknown");
    }
}

TEST(TileHashes, WrappingWordsAndTheirUses) {
    // The exact words are pinned because a change in the mixing would alter every value drawn from
    // the hash. The second case covers negative cell coordinates.
    EXPECT_EQ(cell_hash(1, 2, 3), 0xf046ab6bu);
    EXPECT_EQ(cell_hash(7, -1, -5), 0xbb8a7d63u);
    EXPECT_EQ(fmix32(0x12345678u), 0xe37cd1bcu);
    EXPECT_FLOAT_EQ(wood_row_shift(7, 0, 1.0f), (0.5f * unit_hash(cell_hash(7, 0, 0) ^ 0x895becf9u) + 0.25f));
    for (std::int32_t row = -50; row < 50; ++row) {
        // The shift is the length times 0.5u + 0.25 with u in [0, 1), so a length of 0.4 gives
        // values from 0.1 up to but not including 0.3.
        const float shift = wood_row_shift(11, row, 0.4f);
        EXPECT_GE(shift, 0.1f);
        EXPECT_LT(shift, 0.3f);
        EXPECT_EQ(shift, wood_row_shift(11, row, 0.4f));
        // The cast comes before the product so that negative rows and large results wrap as
        // unsigned numbers instead of overflowing a signed one.
        const float u = unit_hash(static_cast<std::uint32_t>(row) * 2654435761u);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        EXPECT_LT(tile_material_index(3, row, -row, 2, 5), 5u);
    }
}

TEST(TileIrregular, SeedsStayInsideTheirCellsAndNeighboursShareAnEdge) {
    const float L = 0.5f;
    for (std::int32_t row = -3; row <= 3; ++row) {
        for (std::int32_t col = -3; col <= 3; ++col) {
            // A seed keeps a tenth of the cell's side away from each border: column 2 with L = 0.5
            // allows x from 1.05 to 1.45. The 1e-6 below absorbs rounding.
            const Vec2 s = irregular_seed_point(9, col, row, L);
            EXPECT_EQ(s.x, irregular_seed_point(9, col, row, L).x);
            EXPECT_GE(s.x, (col + 0.1f) * L - 1e-6f);
            EXPECT_LE(s.x, (col + 0.9f) * L + 1e-6f);
            EXPECT_GE(s.y, (row + 0.1f) * L - 1e-6f);
            EXPECT_LE(s.y, (row + 0.9f) * L + 1e-6f);
        }
    }
    const std::vector<Vec2> left = irregular_cell(9, 0, 0, L);
    const std::vector<Vec2> right = irregular_cell(9, 1, 0, L);
    ASSERT_GE(left.size(), 3u);
    // Each cell is computed on its own, so the ends of the common edge are matched by distance.
    // Two matching corners prove that the neighbours share that edge.
    int shared = 0;
    for (const Vec2& p : left)
        for (const Vec2& q : right)
            if (std::hypot(p.x - q.x, p.y - q.y) < 1e-5f) ++shared;
    EXPECT_GE(shared, 2);
    // The cells of a block tile it: their areas add up to the block's.
    float total = 0.0f;
    // The block has 40 by 40 cells of area 0.25, 400 in all. Cells on the rim may reach past the
    // block or fall short of it, so the tolerance is one cell's area for each of the 160 cell
    // sides around it, which makes 40.
    for (std::int32_t row = -20; row < 20; ++row)
        for (std::int32_t col = -20; col < 20; ++col)
            total += std::fabs(signed_area_2d(irregular_cell(9, col, row, L)));
    EXPECT_NEAR(total, 40.0f * 40.0f * L * L, 40.0f * 4.0f * L * L);
}

}  // namespace
}  // namespace zelkor
