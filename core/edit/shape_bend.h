// Shape bend: points described by where they lie along a straight reference line and by
// their offsets across it are carried onto a target polyline (open or closed), the offsets
// riding a rotation-minimising frame per curve segment. The plan is built from the request
// alone and answers, before any selection exists, how sharply the curve bends; the apply
// step maps each distinct vertex once. Cost: linear in the curve plus, per vertex, one
// binary search of the arc-length table.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/geometry/path_sampling.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

enum ShapeBendFit : std::uint32_t { kBendStretch = 0, kBendPreserve = 1 };
enum ShapeBendOverhang : std::uint32_t { kBendExtend = 0, kBendClamp = 1 };

struct ShapeBendOptions {
    Vec3 ref_start;
    Vec3 ref_end;
    std::vector<Vec3> curve;
    bool closed = false;
    std::uint32_t fit = kBendStretch;
    std::uint32_t overhang = kBendExtend;
    Vec3 seed_up{0, 0, 1};
};

// One frame per curve segment: origin, unit tangent, unit up (`normal`), side (`binormal`).
using CurveFrame = PathFrame;

struct ShapeBendPlan {
    bool ok = false;
    std::string error;
    Vec3 ref_start;
    Vec3 ref_dir;
    Vec3 ref_up;
    Vec3 ref_side;
    float ref_length = 1.0f;
    std::vector<Vec3> points;
    std::vector<float> arc_lengths;
    std::vector<CurveFrame> frames;
    bool closed = false;
    float curve_length = 0.0f;
    float stretch = 1.0f;
    std::uint32_t overhang = kBendExtend;
    float max_turn = 0.0f;
    std::uint64_t corners = 0;
    float min_curve_radius = std::numeric_limits<float>::infinity();
};

struct ShapeBendResult {
    bool ok = false;
    std::string error;
    std::uint64_t considered = 0;
    std::uint64_t moved = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t skipped_nonfinite = 0;
    float ref_length = 0.0f;
    float curve_length = 0.0f;
    float stretch_ratio = 1.0f;
    float t_min = 0.0f;
    float t_max = 0.0f;
    std::uint64_t outside_span = 0;
    float max_offset = 0.0f;
    float max_turn = 0.0f;
    std::uint64_t corners = 0;
    float fold_offset = 0.0f;
    float fold_arclength = 0.0f;
    float min_curve_radius = std::numeric_limits<float>::infinity();
    bool closed = false;
};

ShapeBendPlan make_shape_bend_plan(const ShapeBendOptions& options);
ShapeBendResult shape_bend_vertices(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                    const ShapeBendOptions& options);
ShapeBendResult shape_bend_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                 const ShapeBendOptions& options);
Vec3 bend_point(const ShapeBendPlan& plan, Vec3 p);
// Fits the reference line to the longest side of the faces' box and the up direction to its
// second longest; false (nothing written) without a box or for a line of no length.
bool bend_reference_line(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                         ShapeBendOptions& options);

// Points more than 1e-4 from the last kept one; a closed curve also drops a last point within
// 1e-4 of the first.
std::vector<Vec3> dedupe_polyline(const std::vector<Vec3>& points, bool closed);
// Rodrigues' rotation of v about the unit axis k.
Vec3 rotate_about_axis(Vec3 v, Vec3 k, float angle);
// The segment whose arc-length span holds s, clamped to the frames.
std::size_t arc_length_segment(const std::vector<float>& arc_lengths, std::size_t frames, float s);

}  // namespace zelkor
