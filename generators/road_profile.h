// A road along an open centreline: a level carriageway of a half width on each side and a
// batter on the left and right from the carriageway edge down (or up) to a toe line, mitred
// at every centreline vertex. Every number is checked before the mesh is touched: overflowing
// sizes, offsets below the float resolution at the road's coordinates and mitred offsets that
// run backwards on tight turns are refused. Linear in the centreline points.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

struct RoadProfileOptions {
    float half_width = 3.5f;
    float drop = 1.0f;   // down to the toe; negative: a cutting whose toe lies above the road
    float slope = 2.0f;  // horizontal run per unit of drop
    bool left_batter = true;
    bool right_batter = true;
    bool carriageway = true;
    float mitre_limit = 8.0f;
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
};

struct RoadProfileResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> faces;
    std::uint64_t embankment = 0;
    std::uint64_t carriageway = 0;
    float run = 0.0f;
    float centreline_length = 0.0f;
    float embankment_area = 0.0f;
    float carriageway_area = 0.0f;
    std::uint64_t sharp_corners = 0;
    std::uint64_t reversed_toe_edges = 0;
    std::int64_t first_bad_vertex = -1;
    std::uint64_t coincident_points = 0;
    float float_steps = 0.0f;
    std::uint64_t near_resolution = 0;
};

// One side's mitre at a kept centreline vertex.
struct RoadMitre {
    float mx = 0.0f;
    float my = 0.0f;
    float f = 1.0f;
    float ratio = 1.0f;
};

RoadProfileResult build_road_profile(Mesh& mesh, const std::vector<Vec3>& centreline,
                                     const RoadProfileOptions& options);
// Fills one side's mitres (side +1 left, -1 right) from the unit segment directions; returns
// a refusal text or null.
const char* road_mitres(const std::vector<Vec2>& dirs, float side, std::vector<RoadMitre>& out);
// Twice the quad's area (the length of its Newell vector) in double precision; -1 when a
// coordinate is not finite.
double quad_area_measure(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);
// Counts the offset segments j - 1 -> j that run against centreline segment j - 1; the first
// sets first_bad_vertex to the input index of vertex j.
void count_reversed_offsets(const std::vector<Vec3>& offsets, const std::vector<Vec2>& dirs,
                            const std::vector<std::uint64_t>& input_index,
                            RoadProfileResult& result);

}  // namespace zelkor
