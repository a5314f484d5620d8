// Tile pattern lattices, hashes and irregular cells.
#include "generators/tile_lattice.h"

#include <algorithm>
#include <cmath>

#include "generators/tile_polygon.h"

namespace zelkor {

namespace {

constexpr float kPi = 3.1415927f;

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// The value when it lies inside [lo, hi], else the bound it passed (lo for a NaN).
float clamp_to(float v, float lo, float hi) {
    if (v >= lo && v <= hi) return v;
    return v > hi ? hi : lo;
}

// Needs r from 1 to 31: at 0 the right shift would be by the full 32 bits, which is undefined.
std::uint32_t rotl(std::uint32_t x, int r) {
    return (x << r) | (x >> (32 - r));
}

Vec2 mid(Vec2 p, Vec2 q) {
    return {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
}

// A rectangle given in fractions (x, y, w, h) of the unit (ux, uy).
struct Fraction {
    float x, y, w, h;
};

// Hopscotch 3: sixteen rectangles in 24ths of the tile.
constexpr Fraction kHopscotch3[16] = {
    {0, 0, 8, 4},   {0, 4, 4, 4},   {0, 8, 12, 8},  {0, 16, 4, 8},  {4, 4, 4, 4},   {4, 16, 4, 4},
    {4, 20, 4, 4},  {8, 0, 4, 8},   {8, 16, 8, 8},  {12, 0, 8, 4},  {12, 4, 4, 8},  {12, 12, 4, 4},
    {16, 4, 4, 4},  {16, 8, 8, 12}, {16, 20, 8, 4}, {20, 0, 4, 8}};

// Hopscotch 4: forty-two rectangles in halves of the tile.
constexpr Fraction kHopscotch4[42] = {
    {-1, 2, 2, 2}, {-1, 6, 2, 1}, {-1, 9, 2, 2}, {-1, 13, 2, 1}, {0, 0, 2, 2},  {0, 4, 2, 1},
    {0, 5, 1, 1},  {0, 7, 2, 2},  {0, 11, 2, 1}, {0, 12, 1, 1},  {1, 2, 2, 1},  {1, 3, 1, 1},
    {1, 5, 2, 2},  {1, 9, 2, 1},  {1, 10, 1, 1}, {1, 12, 2, 2},  {2, 0, 2, 1},  {2, 1, 1, 1},
    {2, 3, 2, 2},  {2, 7, 2, 1},  {2, 8, 1, 1},  {2, 10, 2, 2},  {3, 1, 2, 2},  {3, 5, 2, 1},
    {3, 6, 1, 1},  {3, 8, 2, 2},  {3, 12, 2, 1}, {3, 13, 1, 1},  {4, -1, 2, 2}, {4, 3, 2, 1},
    {4, 4, 1, 1},  {4, 6, 2, 2},  {4, 10, 2, 1}, {4, 11, 1, 1},  {5, 1, 2, 1},  {5, 2, 1, 1},
    {5, 4, 2, 2},  {5, 8, 2, 1},  {5, 9, 1, 1},  {5, 11, 2, 2},  {6, 0, 1, 1},  {6, 7, 1, 1}};

}  // namespace

std::vector<Vec2> rect_polygon(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// Fills the two repeat steps a and b and the polygons of one repeat, placed relative to its
// origin. The joint enters only the hexagon, octagon, diamonds and I-block sizes. An unknown
// pattern adds no polygons.
TileLattice build_tile_lattice(const TileSpec& spec) {
    TileLattice lat;
    const float L = spec.length;
    const float W = spec.width;
    const float J = spec.joint;
    auto& even = lat.even;
    switch (spec.pattern) {
        case kTileStack:
        case kTileWood:
            lat.a = {L, 0.0f};
            lat.b = {0.0f, W};
            even.push_back(rect_polygon(0.0f, 0.0f, L, W));
            break;
        case kTileRunningBond:
            lat.a = {L, 0.0f};
            // Each row starts row_offset of a length further along: a length of 200 and an offset
            // of 0.5 shift it by 100.
            lat.b = {L * spec.row_offset, W};
            even.push_back(rect_polygon(0.0f, 0.0f, L, W));
            break;
        case kTileHerringbone:
            // Built from the width alone, with tiles taken as twice as long as wide. The two tiles
            // cover 4 W², the same as the area spanned by a and b, so the repeats leave no gap.
            lat.a = {3.0f * W, W};
            lat.b = {-W, W};
            even.push_back(rect_polygon(0.0f, 0.0f, 2.0f * W, W));
            even.push_back(rect_polygon(2.0f * W, 0.0f, W, 2.0f * W));
            break;
        case kTileChevron: {
            // The clamp keeps the cosine away from zero, as it divides the width below. That
            // division gives the vertical height of a slanted plank whose width across is W: at 60
            // degrees a width of 1 needs a height of 2.
            const float theta = radians(clamp_to(spec.chevron_angle, 5.0f, 85.0f));
            const float h = L * std::cos(theta);
            const float t = h * std::tan(theta);
            const float w = W / std::cos(theta);
            lat.a = {2.0f * h, 0.0f};
            lat.b = {0.0f, w};
            even.push_back({{0.0f, 0.0f}, {h, t}, {h, w + t}, {0.0f, w}});
            even.push_back({{h, t}, {2.0f * h, 0.0f}, {2.0f * h, w}, {h, w + t}});
            break;
        }
        case kTileBasketweave: {
            // Held to two to four strips. With L = 90, W = 30 and three slats the strips start at
            // 0, 30 and 60 and fill the square; odd holds the same strips turned upright.
            const std::int32_t n = spec.slats < 2 ? 2 : (spec.slats > 4 ? 4 : spec.slats);
            lat.a = {L, 0.0f};
            lat.b = {0.0f, L};
            for (std::int32_t m = 0; m < n; ++m) {
                even.push_back(rect_polygon(0.0f, static_cast<float>(m) * W, L, W));
                lat.odd.push_back(rect_polygon(static_cast<float>(m) * W, 0.0f, W, L));
            }
            lat.alternate = true;
            break;
        }
        case kTileHopscotch1: {
            // Five large tiles, each with a half-size one at its upper right, cover 6.25 L W,
            // which is the 2.5 L by 2.5 W repeat.
            lat.a = {L + L + L / 2.0f, 0.0f};
            lat.b = {0.0f, 2.0f * W + W / 2.0f};
            const Vec2 offsets[5] = {
                {0.0f, 0.0f}, {-L, W / 2.0f}, {L / 2.0f, W}, {-L / 2.0f, W + W / 2.0f}, {L, 2.0f * W}};
            for (const Vec2 q : offsets) {
                even.push_back(rect_polygon(q.x, q.y, L, W));
                even.push_back(rect_polygon(q.x + L, q.y + W / 2.0f, L / 2.0f, W / 2.0f));
            }
            break;
        }
        case kTileHopscotch3:
            lat.a = {L, 0.0f};
            lat.b = {0.0f, W};
            for (const Fraction& f : kHopscotch3)
                even.push_back(rect_polygon(f.x * L / 24.0f, f.y * W / 24.0f, f.w * L / 24.0f,
                                            f.h * W / 24.0f));
            break;
        case kTileHopscotch4:
            // In half units the repeat is 7 by 14, and the 42 areas add up to 98. Rectangles
            // starting at -1 stick out of the repeat and fill the space left at the far side of
            // its neighbour.
            lat.a = {3.5f * L, 0.0f};
            lat.b = {0.0f, 7.0f * W};
            for (const Fraction& f : kHopscotch4)
                even.push_back(rect_polygon(f.x * 0.5f * L, f.y * 0.5f * W, f.w * 0.5f * L,
                                            f.h * 0.5f * W));
            break;
        case kTileHopscotch2:
            lat.a = {L / 2.0f + L, 0.0f};
            lat.b = {-L / 2.0f, W};
            even.push_back(rect_polygon(0.0f, 0.0f, L, W));
            even.push_back(rect_polygon(L, 0.0f, L / 2.0f, W / 2.0f));
            even.push_back(rect_polygon(L, W / 2.0f, L / 2.0f, W / 2.0f));
            break;
        case kTileWedge:
            // Rows advance by only three quarters of W, because the sloping ends, a quarter of W
            // high, fit between the tiles of the row before.
            lat.a = {L, 0.0f};
            lat.b = {L / 2.0f, 0.75f * W};
            even.push_back({{0.0f, 0.0f},
                            {L / 2.0f, W / 4.0f},
                            {L / 2.0f, 0.75f * W},
                            {0.0f, W},
                            {-L / 2.0f, 0.75f * W},
                            {-L / 2.0f, W / 4.0f}});
            break;
        case kTileTweed: {
            // Two parallelograms leaning opposite ways meet at height h. Dividing W by the cosine
            // and splitting L into h and r keeps the slanted side L long and the width across it
            // W.
            const float theta = radians(clamp_to(spec.tweed_angle, 5.0f, 60.0f));
            const float c = std::cos(theta);
            const float w = W / c;
            const float h = L * c;
            const float r = L * std::sin(theta);
            lat.a = {w, 0.0f};
            lat.b = {0.0f, 2.0f * h};
            even.push_back({{0.0f, 0.0f}, {w, 0.0f}, {w - r, h}, {-r, h}});
            even.push_back({{-r, h}, {w - r, h}, {w, 2.0f * h}, {0.0f, 2.0f * h}});
            break;
        }
        case kTileHexagon: {
            const float cos30 = std::cos(radians(30.0f));
            // Adding half the joint, divided by the cosine, to the radius moves each side outwards
            // by exactly half a joint. With L = 10 and J = 2, R is about 11.15.
            const float R = (J / 2.0f) / cos30 + L;
            lat.a = {2.0f * R * cos30, 0.0f};
            lat.b = {R * cos30, 1.5f * R};
            std::vector<Vec2> hexagon;
            for (int m = 0; m < 6; ++m) {
                const float phi = radians(static_cast<float>(m) * 60.0f + 30.0f);
                hexagon.push_back({R * std::cos(phi), R * std::sin(phi)});
            }
            even.push_back(std::move(hexagon));
            break;
        }
        case kTileOctagon: {
            const float half = radians(22.5f);
            // D is the distance from centre to side for an octagon of side L, plus half a joint.
            // Steps of 2 D make neighbours meet side to side.
            const float D = (L / 2.0f) / std::tan(half) + J / 2.0f;
            lat.a = {2.0f * D, 0.0f};
            lat.b = {0.0f, 2.0f * D};
            const float R = D / std::cos(half);
            std::vector<Vec2> octagon;
            for (int m = 0; m < 8; ++m) {
                const float phi = radians(static_cast<float>(m) * 45.0f + 22.5f);
                octagon.push_back({R * std::cos(phi), R * std::sin(phi)});
            }
            even.push_back(std::move(octagon));
            break;
        }
        case kTileDiamonds: {
            const float cos30 = std::cos(radians(30.0f));
            const float R = (J / 2.0f) / cos30 + L;
            const float c = R * cos30;
            lat.a = {1.5f * R, -c};
            lat.b = {1.5f * R, c};
            Vec2 P[6];
            Vec2 H[6];
            for (int m = 0; m < 6; ++m) {
                const float phi = radians(static_cast<float>(m) * 60.0f);
                P[m] = {R * std::cos(phi), R * std::sin(phi)};
                H[m] = {P[m].x / 2.0f, P[m].y / 2.0f};
            }
            for (int m = 0; m < 6; ++m) {
                const int next = (m + 1) % 6;
                const int prev = (m + 5) % 6;
                // Each of the six turns adds a kite at corner P[m], a triangle between two kites
                // and a triangle at the centre, 18 pieces in all. They share the H and edge
                // midpoints, so they meet without gaps.
                even.push_back({P[m], mid(P[m], P[next]), H[m], mid(P[m], P[prev])});
                even.push_back({H[m], mid(P[m], P[next]), H[next]});
                even.push_back({{0.0f, 0.0f}, H[m], H[next]});
            }
            break;
        }
        case kTileIBlock: {
            const float u = L / 16.0f;
            const float g = 2.0f * u;
            // The lower bound keeps the waist, H minus twice g, at least two joints high. With L =
            // 160 and J = 5, g is 20 and H is at least 50.
            const float H = std::max(2.0f * (g + J), W);
            lat.a = {L, 0.0f};
            // Half a length across and g less than the full height up, the wide ends of one row
            // settle into the waists of the row before.
            lat.b = {L / 2.0f, H - g};
            even.push_back({{0.0f, 0.0f},
                            {3.0f * u, 0.0f},
                            {5.0f * u, g},
                            {11.0f * u, g},
                            {13.0f * u, 0.0f},
                            {16.0f * u, 0.0f},
                            {16.0f * u, H},
                            {13.0f * u, H},
                            {11.0f * u, H - g},
                            {5.0f * u, H - g},
                            {3.0f * u, H},
                            {0.0f, H}});
            // The outline is not convex, so these corner numbers cut it into a left end, a waist
            // and a right end that are. They refer to the order of the twelve corners above and
            // must change with it.
            lat.split = {{0, 1, 2, 9, 10, 11}, {2, 3, 8, 9}, {3, 4, 5, 6, 7, 8}};
            break;
        }
        case kTileIrregular:
            lat.a = {L, 0.0f};
            lat.b = {0.0f, L};
            even.push_back(rect_polygon(-2.0f * L, -2.0f * L, 5.0f * L, 5.0f * L));
            break;
        default:
            break;
    }
    // Both lists are filled for patterns that do not alternate too, so odd can be read without
    // testing alternate.
    if (!lat.alternate) lat.odd = lat.even;
    return lat;
}

// The finishing step of MurmurHash3. It maps distinct inputs to distinct outputs, and zero to
// zero.
std::uint32_t fmix32(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Negative positions wrap to unsigned values, so cells on every side of the origin hash
// well-definedly. The rotation between the two mixes keeps column and row from being
// interchangeable.
std::uint32_t cell_hash(std::uint32_t seed, std::int32_t column, std::int32_t row) {
    const auto c = static_cast<std::uint32_t>(column);
    const auto r = static_cast<std::uint32_t>(row);
    return rotl(rotl(seed * 0x9e3779b9u ^ c * 0x85ebca6bu, 13) ^ r * 0xc2b2ae35u, 17);
}

// Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and always
// below 1.
float unit_hash(std::uint32_t h) {
    return static_cast<float>(fmix32(h) >> 8) * (1.0f / 16777216.0f);
}

// The count must not be zero, since it is the divisor. Mixing in k lets pieces of the same cell
// draw different materials.
std::uint32_t tile_material_index(std::uint32_t seed, std::int32_t column, std::int32_t row,
                                  std::uint32_t k, std::uint64_t count) {
    const std::uint32_t h = fmix32(cell_hash(seed, column, row) ^ (k * 0x27d4eb2fu));
    return static_cast<std::uint32_t>(h % count);
}

// The column is fixed at 0, so a whole row shares one shift, between a quarter and three quarters
// of the length.
float wood_row_shift(std::uint32_t seed, std::int32_t row, float length) {
    return (unit_hash(cell_hash(seed, 0, row) ^ 0x895becf9u) * 0.5f + 0.25f) * length;
}

// The point stays within the middle 0.8 of its cell, from 0.1 to 0.9 on each axis, which keeps
// points of neighbouring cells apart. Different constants give x and y separate draws.
Vec2 irregular_seed_point(std::uint32_t seed, std::int32_t column, std::int32_t row,
                          float length) {
    const std::uint32_t h = cell_hash(seed, column, row);
    const float x = (unit_hash(h ^ 0x831ea453u) * 0.8f + (static_cast<float>(column) + 0.1f)) * length;
    const float y = (unit_hash(h ^ 0xb0c380e5u) * 0.8f + (static_cast<float>(row) + 0.1f)) * length;
    return {x, y};
}

// Starts from a large square around the cell's own point and cuts it at the halfway line to each
// of the 24 surrounding points, leaving the region nearest to its own. Neighbours derive the same
// points from the seed, so their shared edges agree up to rounding.
std::vector<Vec2> irregular_cell(std::uint32_t seed, std::int32_t column, std::int32_t row,
                                 float length) {
    const Vec2 s = irregular_seed_point(seed, column, row, length);
    const float L3 = 3.0f * length;
    std::vector<Vec2> polygon = {
        {s.x - L3, s.y - L3}, {s.x + L3, s.y - L3}, {s.x + L3, s.y + L3}, {s.x - L3, s.y + L3}};
    std::vector<Vec2> scratch;
    for (std::int32_t dr = -2; dr <= 2; ++dr) {
        for (std::int32_t dc = -2; dc <= 2; ++dc) {
            if (dr == 0 && dc == 0) continue;
            if (polygon.empty()) return polygon;
            const Vec2 q = irregular_seed_point(seed, column + dc, row + dr, length);
            const Vec2 d{q.x - s.x, q.y - s.y};
            const float len = std::sqrt(d.x * d.x + d.y * d.y);
            // Coincident points, as with a zero length, have no halfway line and would divide by
            // zero below.
            if (len < 1e-9f) continue;
            // The line passes through the midpoint, and its unit normal points back towards s, the
            // side that belongs to this cell.
            clip_polygon_half_plane(polygon, {s.x + d.x / 2.0f, s.y + d.y / 2.0f},
                                    {-d.x / len, -d.y / len}, 0.0f, scratch);
        }
    }
    return polygon;
}

}  // namespace zelkor
