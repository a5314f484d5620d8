// The loft: a skin through an ordered stack of sections (all closed or all open), resampled to
// one point count, each turned and if need be reversed to correspond with its predecessor, joined
// by quads (split along the shorter diagonal where not flat), with optional caps or a ring seam.
// Alignment scores up to 2n candidates of n products per section pair, in parallel.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

inline constexpr std::uint64_t kMaxLoftSamples = 20000;
// The most alignment work (section pairs x candidates x samples) and vertices one loft may take.
inline constexpr double kMaxLoftAlignmentWork = 2e10;
inline constexpr double kMaxLoftVertices = 5e7;

struct LoftSection {
    std::vector<Vec3> points;
    bool closed = true;
};

struct LoftOptions {
    std::uint64_t samples = 0;  // 0: the largest point count among the sections
    bool closed = false;        // skin the last section back to the first
    bool caps = true;
    bool align = true;
    bool orient = true;
    bool link = true;
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
};

struct LoftResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> faces;
    std::uint64_t sections = 0;
    std::uint64_t samples = 0;
    std::uint64_t quads = 0;
    std::uint64_t split_quads = 0;
    std::uint64_t caps = 0;
    std::uint64_t linked = 0;
    std::uint64_t naked = 0;
    std::uint64_t reversed = 0;
    std::uint64_t rotated = 0;
    bool flipped = false;
    float skin_area = 0.0f;
    float pairing_cost = 0.0f;
    float index_cost = 0.0f;
    float seam_cost = 0.0f;
    std::uint64_t seam_shift = 0;
    bool seam_reversed = false;
};

LoftResult loft_polylines(Mesh& mesh, const std::vector<LoftSection>& sections,
                          const LoftOptions& options);
// The (shift, direction) that best pairs b with a, both of count points.
std::pair<std::uint64_t, int> best_section_alignment(std::size_t count, bool closed,
                                                     const std::vector<Vec3>& a,
                                                     const std::vector<Vec3>& b);
Vec3 mean_point(const std::vector<Vec3>& points);
float pairing_distance(const std::vector<Vec3>& a, const std::vector<Vec3>& b);
float section_length(const std::vector<Vec3>& points, bool closed);

}  // namespace zelkor
