// The stepped pitched roof: inward offsets of the eaves outline one step of inset apart, each
// lifted by its inset times the slope, joined by sloped bands and capped flat where the offset
// dies; the height the quantised ridge lost is found by bisection. Linear in contours times
// outline points, which is bounded before anything is built.
#pragma once
#include <cstdint>
#include <vector>

#include "generators/roof_common.h"

namespace zelkor {

class Mesh;

struct PitchedRoofSpec {
    float base_z = 0.0f;
    float pitch = 30.0f;  // degrees
    float step = 0.25f;   // plan inset between contours
    float overhang = 0.0f;
    float fascia = 0.0f;
    std::uint64_t max_contours = 512;  // eaves contour included
};

// The most contour points (summed over every contour) a stepped roof builds.
inline constexpr double kPitchedRoofMaxContourPoints = 4e6;

RoofResult build_pitched_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                              const PitchedRoofSpec& spec, const RoofOptions& options);

}  // namespace zelkor
