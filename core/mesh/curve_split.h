// Splitting a curve of a mesh at points lying on it: the pieces as point lists, and the step
// that replaces a curve by its pieces. Linear in the curve's points plus the sort of each
// segment's split points.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

struct CurveSplitPoint {
    std::uint64_t segment = 0;  // from point segment to point segment + 1 (closing: to 0)
    float parameter = 0.0f;     // orders the splits of one segment
    Vec3 position;
};

// The curve's pieces between the split points; empty when nothing splits it. Split points
// on a segment the curve does not have are ignored.
std::vector<std::vector<Vec3>> split_polyline_at_points(const Curve& curve,
                                                        std::vector<CurveSplitPoint> splits,
                                                        float tolerance);

// Replaces the curve by its pieces: the first piece keeps the curve's record, the others are
// appended as open curves. Piece starts join the junction list (unless one lies within the
// tolerance, or it is the start of an open curve); each (curve, new curve) goes to the pair
// list and the new index to OUT when given. Returns the number of pieces (0: unchanged).
std::uint64_t split_curve_at_points(Mesh& mesh, std::uint64_t curve,
                                    std::vector<CurveSplitPoint> splits, float tolerance,
                                    std::vector<Vec3>& junctions,
                                    std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs,
                                    std::vector<std::uint64_t>* out = nullptr);

}  // namespace zelkor
