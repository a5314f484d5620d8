// Extruding flat site faces straight up to the level of the closed contour that covers them,
// after the contour check as a gate. Levels are looked up through a box index of the rings,
// visited in list order, so the answers are those of a scan over every ring.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/records.h"
#include "generators/terrain/contour_check.h"

namespace zelkor {

class Mesh;

struct ExtrudeUpOptions {
    float level_tolerance = 0.001f;
    float min_rise = 0.001f;
    float min_face_area = 1e-9f;
    float sample_inset = 0.9f;
    bool run_check = true;
    ContourCheckOptions check;
    bool link_edges = true;
    std::optional<std::int32_t> material;
    std::optional<std::int32_t> layer;
};

struct ExtrudeUpResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> top_faces;
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
    std::uint64_t faces_in = 0;
    std::uint64_t extruded = 0;
    std::uint64_t invalid = 0;
    std::uint64_t not_horizontal = 0;
    std::uint64_t degenerate = 0;
    std::uint64_t off_face = 0;
    std::uint64_t uncovered = 0;
    std::uint64_t already_at_level = 0;
    std::uint64_t contour_below = 0;
    std::uint64_t samples_off_face = 0;
    std::uint64_t rewound = 0;
    std::uint64_t linked = 0;
    std::uint64_t spanning = 0;
    std::uint64_t ambiguous = 0;
    std::uint64_t open_contours_ignored = 0;
    std::uint64_t levels = 0;
    float lowest = 0.0f;
    float highest = 0.0f;
    float plateau_area = 0.0f;
    float volume = 0.0f;
    ContourCheckResult gate;
};

struct ContourRing {
    std::uint64_t contour = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    float level = 0.0f;
    float area = 0.0f;
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

struct ContourSet {
    std::vector<Vec2> points;
    std::vector<ContourRing> rings;
    std::uint64_t open_ignored = 0;
};

struct LevelLookup {
    bool found = false;
    float level = 0.0f;
    std::int64_t contour = -1;
    std::uint64_t containing = 0;
    bool ambiguous = false;
};

ExtrudeUpResult extrude_up_to_contours(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                       const std::vector<Curve>& curves,
                                       const ExtrudeUpOptions& options);
ContourSet build_contour_set(const std::vector<Curve>& curves);
// The smallest closed contour around the point; of two of equal area, the higher level.
LevelLookup find_covering_level(const ContourSet& set, Vec2 point);
// Even-odd test of the point against count points of the list from first, in double
// precision; false below three points.
bool ring_contains_point(const std::vector<Vec2>& points, std::uint64_t first,
                         std::uint64_t count, Vec2 point);
// A point strictly inside a simple ring, found at its lowest corner; false when the corner is
// flat or the ring has fewer than three points.
bool ring_interior_point(const std::vector<Vec2>& ring, Vec2& out);

// The rings' boxes in a grid, so that a point finds the rings whose box holds it without
// visiting every ring; candidates come in ring order.
class ContourBoxIndex {
  public:
    explicit ContourBoxIndex(const ContourSet& set);
    LevelLookup find(Vec2 point) const;

  private:
    const ContourSet& set_;
    double origin_x_ = 0.0, origin_y_ = 0.0, cell_ = 1.0;
    std::uint64_t columns_ = 1, rows_ = 1;
    std::vector<std::uint64_t> start_;
    std::vector<std::uint32_t> entries_;
};

}  // namespace zelkor
