// The tile patterns as lattices: two basis vectors and the prototile polygons that, repeated at
// every lattice point, cover the plane once (the octagon pattern leaves square gaps); the
// deterministic cell hash that stands in for a random number generator, the wood pattern's row
// shift and the Voronoi cells of the irregular pattern. Constant work per pattern (the
// irregular cell clips 24 half planes).
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "generators/tile_pattern_name.h"

namespace zelkor {

using TilePattern = std::int32_t;
inline constexpr TilePattern kTileStack = 0;
inline constexpr TilePattern kTileRunningBond = 1;
inline constexpr TilePattern kTileHerringbone = 2;
inline constexpr TilePattern kTileChevron = 3;
inline constexpr TilePattern kTileBasketweave = 4;
inline constexpr TilePattern kTileHopscotch1 = 5;
inline constexpr TilePattern kTileHopscotch3 = 6;
inline constexpr TilePattern kTileHopscotch4 = 7;
inline constexpr TilePattern kTileHopscotch2 = 8;
inline constexpr TilePattern kTileWedge = 9;
inline constexpr TilePattern kTileTweed = 10;
inline constexpr TilePattern kTileWood = 11;
inline constexpr TilePattern kTileHexagon = 12;
inline constexpr TilePattern kTileOctagon = 13;
inline constexpr TilePattern kTileDiamonds = 14;
inline constexpr TilePattern kTileIBlock = 15;
inline constexpr TilePattern kTileIrregular = 16;

// What a caller asks of a tile layout (lengths in metres, angles in degrees). The defaults are
// the console's.
struct TileSpec {
    TilePattern pattern = kTileStack;
    float length = 0.6f;
    float width = 0.6f;
    float joint = 0.003f;
    float row_offset = 0.5f;     // running-bond shift of each row, a fraction of the length
    std::int32_t slats = 2;      // basketweave slats per cell, used clamped to 2..4
    float tweed_angle = 30.0f;   // used clamped to 5..60
    float chevron_angle = 45.0f; // used clamped to 5..85
    float rotation = 0.0f;       // turns the whole pattern counter-clockwise
    Vec2 origin;                 // pattern origin in the face's plane coordinates
    bool centre_origin = false;  // the centre of the face's box instead of `origin`
    float relief = 0.001f;       // lift of the tiles along the face normal
    std::uint32_t seed = 0;
    std::vector<std::uint32_t> materials;  // empty: every tile takes the face's material
};

// Cell (j, i) sits at j * a + i * b. `odd` serves cells with i + j odd when `alternate` is set
// (otherwise it equals `even`); `split` names convex pieces of the one non-convex prototile.
struct TileLattice {
    Vec2 a{1.0f, 0.0f};
    Vec2 b{0.0f, 1.0f};
    std::vector<std::vector<Vec2>> even;
    std::vector<std::vector<Vec2>> odd;
    bool alternate = false;
    std::vector<std::vector<std::int32_t>> split;
};

TileLattice build_tile_lattice(const TileSpec& spec);
// The counter-clockwise rectangle (x, y), (x + w, y), (x + w, y + h), (x, y + h).
std::vector<Vec2> rect_polygon(float x, float y, float w, float h);

// Wrapping 32-bit hashes; column and row are taken as 32-bit words.
std::uint32_t cell_hash(std::uint32_t seed, std::int32_t column, std::int32_t row);
// The MurmurHash3 finaliser.
std::uint32_t fmix32(std::uint32_t h);
// A float in [0, 1).
float unit_hash(std::uint32_t h);
// The index of a tile's material among `count` materials (count above 0).
std::uint32_t tile_material_index(std::uint32_t seed, std::int32_t column, std::int32_t row,
                                  std::uint32_t k, std::uint64_t count);
// The shift of row `row` of the wood pattern, in [0.25 L, 0.75 L).
float wood_row_shift(std::uint32_t seed, std::int32_t row, float length);

// The irregular pattern's seed point of a cell (at least 0.1 L inside it) and its Voronoi cell
// among the seeds of the 5 x 5 neighbouring cells, in absolute pattern coordinates.
Vec2 irregular_seed_point(std::uint32_t seed, std::int32_t column, std::int32_t row, float length);
std::vector<Vec2> irregular_cell(std::uint32_t seed, std::int32_t column, std::int32_t row,
                                 float length);

}  // namespace zelkor
