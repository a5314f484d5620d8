// Joining contour ends: repeated points are dropped, open contours whose ends lie close at the
// same level are joined (closest pairs first), open contours whose own ends meet are closed,
// and every closed contour leaves counter-clockwise. Returns the repaired curve list; the mesh
// is never edited here.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/records.h"

namespace zelkor {

struct ContourJoinOptions {
    float join_tolerance = 0.5f;
    float elevation_tolerance = 0.01f;
    float duplicate_distance = 0.0001f;
    float max_spread = 0.5f;
    std::uint64_t pair_budget = 4000000;
};

struct ContourJoinResult {
    bool ok = false;
    const char* message = "";
    std::int64_t contour = -1;
    std::vector<Curve> curves;
    std::uint64_t contours_in = 0;
    std::uint64_t ends = 0;
    std::uint64_t joined = 0;
    std::uint64_t loops_closed = 0;
    std::uint64_t left_open = 0;
    std::uint64_t no_partner = 0;
    std::uint64_t contested = 0;
    std::uint64_t elevation_mismatch = 0;
    std::uint64_t degenerate_loop = 0;
    std::uint64_t ambiguous_ends = 0;
    std::uint64_t duplicate_points_dropped = 0;
    std::uint64_t rewound = 0;
    float worst_join_gap = 0.0f;
    float worst_join_elevation_step = 0.0f;
    float worst_rejected_elevation_step = 0.0f;
    float worst_elevation_spread = 0.0f;
};

ContourJoinResult join_contour_ends(const std::vector<Curve>& curves,
                                    const ContourJoinOptions& options);

}  // namespace zelkor
