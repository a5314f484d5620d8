// The hip roof on the straight skeleton of the eaves outline: every node lifted by its inset
// time times the slope, one planar facet per eaves edge, a flat soffit and an optional fascia.
#pragma once
#include <vector>

#include "generators/roof_common.h"

namespace zelkor {

class Mesh;

struct SkeletonRoofSpec {
    float base_z = 0.0f;  // eaves elevation
    float pitch = 30.0f;  // degrees
    float overhang = 0.0f;
    float fascia = 0.0f;  // depth below the eaves; 0 for none
};

// The most eaves points a skeleton roof takes: the skeleton's work grows with the points, and
// its events (about one per point) stay within the roof's event limit.
inline constexpr std::size_t kSkeletonRoofMaxPoints = 65536;

RoofResult build_skeleton_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                               const SkeletonRoofSpec& spec, const RoofOptions& options);

// tan of a pitch in degrees, in single precision as the roofs use it.
float roof_slope(float pitch_degrees);

}  // namespace zelkor
