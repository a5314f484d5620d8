// The guard railing along a path: posts at a spacing, an infill of vertical bars, horizontal
// rails or glass panels, and a handrail swept from a catalogue profile, all following the path
// in plan and height; reports the widest clear opening against the allowed gap. Linear in the
// members built, which are bounded before the first is made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/profile_catalog.h"

namespace zelkor {

class Mesh;

using RailingInfill = std::int32_t;
inline constexpr RailingInfill kInfillNone = 0;
inline constexpr RailingInfill kInfillVerticalBars = 1;
inline constexpr RailingInfill kInfillHorizontalRails = 2;
inline constexpr RailingInfill kInfillGlassPanel = 3;

struct RailingSpec {
    float height = 0.9f;
    float post_spacing = 1.2f;
    float post_width = 0.04f;
    float post_depth = 0.04f;
    bool end_posts = true;
    bool even = true;
    bool closed = false;
    RailingInfill infill = kInfillVerticalBars;
    float max_gap = 0.11f;
    float bar_width = 0.016f;
    float bar_depth = 0.016f;
    float glass_thickness = 0.01f;
    float glass_edge_gap = 0.01f;
    bool handrail = true;
    float handrail_scale = 1.0f;
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
    bool link = true;
};

struct RailingResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> faces;
    std::uint64_t posts = 0;
    std::uint64_t bars = 0;
    std::uint64_t rails = 0;
    std::uint64_t panels = 0;
    std::uint64_t members = 0;
    std::uint64_t linked = 0;
    float length = 0.0f;
    float post_spacing = 0.0f;
    std::uint64_t bays = 0;
    bool closed = false;
    float max_clear_gap = 0.0f;
    bool gap_ok = false;
    bool handrail = false;
    const char* handrail_message = "not requested";
};

// The most boxes plus rail and handrail path points one railing builds.
inline constexpr double kRailingMaxElements = 1e7;
// The most posts one railing stands (each post is a box of its own: a hundred thousand of them
// take about 400 MB), and the refusal of a layout that needs more, made before any is built.
inline constexpr std::uint64_t kRailingMaxPosts = 100000;
inline constexpr const char* kRailingTooManyPosts = "the railing would need more than 100000 posts";

RailingResult build_railing(Mesh& mesh, const std::vector<Vec3>& path, const RailingSpec& spec,
                            const Profile* handrail_profile);
const char* railing_infill_name(RailingInfill infill);
// An a x b rectangle centred on the origin, counter-clockwise.
Profile make_bar_profile(float a, float b);
// The unit direction of the path at arc length s (3-D, so it climbs with a stair).
Vec3 railing_direction_at(const std::vector<Vec3>& path, const std::vector<float>& lengths,
                          bool closed, float s);

}  // namespace zelkor
