// The stair solver: riser count, riser height and going of a stair that keeps the code bands
// (riser, going and 2R+G), preferring 2R+G nearest the target and then the shorter run, the
// landing position and the plan footprint. A pure function; at most 4096 counts are tried.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

using StairShape = std::int32_t;
inline constexpr StairShape kStairStraight = 0;
inline constexpr StairShape kStairL = 1;
inline constexpr StairShape kStairU = 2;

using StringerKind = std::int32_t;
inline constexpr StringerKind kStringerNone = 0;
inline constexpr StringerKind kStringerSawtooth = 1;
inline constexpr StringerKind kStringerHoused = 2;

struct StairCode {
    float riser_min = 0.15f;
    float riser_max = 0.18f;
    float going_min = 0.25f;
    float going_max = 0.30f;
    float blondel_min = 0.60f;
    float blondel_max = 0.65f;
    float blondel_target = 0.63f;
};

struct StairSpec {
    float total_rise = 3.3f;
    float run_length = 0.0f;  // longest developed run allowed; 0 or less: no cap
    float width = 0.9f;
    float tread_thickness = 0.05f;
    float nosing = 0.025f;
    bool open_risers = false;
    float riser_thickness = 0.02f;
    StairShape shape = kStairStraight;
    std::int32_t landing_after = 0;  // risers below the landing; 0 or less: chosen
    float landing_depth = 0.0f;      // below the width: as deep as the width
    float landing_thickness = 0.12f;
    float well_gap = 0.15f;
    StringerKind stringer_right = kStringerSawtooth;
    StringerKind stringer_left = kStringerHoused;
    float stringer_thickness = 0.05f;
    float stringer_depth = 0.3f;
    float housed_cover = 0.06f;
    StairCode code;
};

struct StairSolution {
    bool ok = false;
    std::string message;
    float total_rise = 0.0f;
    std::int32_t risers = 0;
    std::int32_t goings = 0;
    float riser_height = 0.0f;
    float going = 0.0f;
    float blondel = 0.0f;
    float developed_run = 0.0f;
    std::int32_t landing_after = 0;
    float landing_depth = 0.0f;
    float footprint_x = 0.0f;
    float footprint_y = 0.0f;
};

StairSolution solve_stair(const StairSpec& spec);
// Fills footprint_x and footprint_y of a solved stair in the first flight's frame.
void stair_footprint(const StairSpec& spec, StairSolution& solution);
// The value with exactly `decimals` decimals and a point, whatever the locale.
std::string fixed_text(double value, int decimals);

}  // namespace zelkor
