// The plan of one storey and the snaps of the plan view. build_plan classifies every face
// against a level section plane and draws Cut, Beyond and Hidden lines, drops duplicate and
// buried cut spans and chains the cut into poche rings; PlanCache rebuilds it only when the
// mesh or the settings change; PlanSnapEngine answers the best endpoint, intersection,
// midpoint or on-line snap of a plan point; plan_pick casts a pick ray onto the work plane
// and snaps there. build_plan is linear in faces and segments (hash maps on quantised keys,
// a sort per supporting line); a snap is linear in the synced lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/view/plan_line.h"

namespace zelkor {

class Mesh;
class PlanSnapEngine;

struct PlanSettings {
    float section_z = 1.2f;
    std::uint8_t beyond = 1;
    std::uint8_t above = 0;
    std::uint8_t hatch = 1;
    float level_tolerance = 1e-6f;  // not above 0 means 1e-6
    float weld_tolerance = 1e-4f;   // not above 0 means 1e-4
};

struct PlanPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct PocheRing {
    std::vector<PlanPoint> points;
    std::uint8_t hole = 0;
    std::uint64_t parent = 0;  // the ring that contains a hole; 0 otherwise
};

struct PlanDrawing {
    std::vector<PlanLine> lines;
    std::vector<PocheRing> poche_rings;
    float section_z = 0.0f;
    std::uint64_t faces_cut = 0;
    std::uint64_t faces_beyond = 0;
    std::uint64_t faces_above = 0;
    std::uint64_t faces_in_plane = 0;
    std::uint64_t raw_cut_segments = 0;
    std::uint64_t duplicates_dropped = 0;
    std::uint64_t buried_overlaps = 0;
    std::uint64_t junction_nodes = 0;
    std::uint64_t open_chains = 0;
};

PlanDrawing build_plan(const Mesh& mesh, const PlanSettings& settings);

// Keeps the plan of the current mesh; rebuilds when the content fingerprint, the face
// visibility and layers, the tag visibility, the guides or the settings change.
class PlanCache {
  public:
    PlanSettings settings;
    PlanDrawing plan;
    std::uint64_t fingerprint = 0;
    std::uint64_t view_key = 0;  // hash of the visibility and guide inputs of the plan
    bool built = false;
    std::uint64_t refreshes = 0;
    std::uint64_t rebuilds = 0;

    void set_settings(const PlanSettings& s);
    bool refresh(const Mesh& mesh);
    bool sync(PlanSnapEngine& engine, const Mesh& mesh);
};

// Hash of what build_plan reads beyond the content fingerprint: per face its alive and
// visible bytes and layer, the tag visibility bits and the guides' points and kinds.
std::uint64_t plan_view_key(const Mesh& mesh);

// 0 None, 1 Endpoint, 2 Intersection, 3 Midpoint, 4 OnLine.
using PlanSnapKind = std::uint8_t;

struct PlanSnapPoint {
    float x = 0.0f;
    float y = 0.0f;
    PlanSnapKind kind = 1;
    const char* label = "";
    std::int32_t line = -1;
    float parameter = 0.0f;
    std::uint8_t line_kind = 0;
};

struct PlanSnapSegment {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float ux = 0.0f, uy = 0.0f;
    float length = 0.0f;
    std::int32_t line = -1;
    std::uint8_t line_kind = 0;
};

struct PlanSnap {
    PlanSnapKind kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::string label;
    std::int32_t line_a = -1;
    std::int32_t line_b = -1;
    float parameter = 0.0f;
    float distance = 0.0f;
    bool held = false;
    bool extended = false;
};

// The synced samples and segments filed by square cells, so that a snap looks only at the
// cells around its query. Rebuilt by sync; a snap falls back to the full scan when the
// vectors no longer have the sizes they were filed at, or its reach covers too many cells.
struct PlanSnapGrid {
    float x0 = 0.0f, y0 = 0.0f, cell = 1.0f;
    std::int64_t nx = 0, ny = 0;
    std::vector<std::uint32_t> sample_start, sample_ids;    // per cell, by index
    std::vector<std::uint32_t> segment_start, segment_ids;  // per cell, by index
    std::vector<std::uint32_t> loose_samples, loose_segments;  // tried by every snap
    std::size_t samples = 0, segments = 0;
    std::vector<std::uint32_t> scratch_samples, scratch_segments;
};

class PlanSnapEngine {
  public:
    std::vector<PlanSnapPoint> samples;
    std::vector<PlanSnapSegment> segments;
    std::vector<std::uint32_t> near;
    bool endpoints = true;
    bool midpoints = true;
    bool intersections = true;
    bool on_line = true;
    bool sticky = true;
    bool cut_only = false;
    float extension = 0.0f;
    float parallel_threshold = 0.0349f;
    float merge_radius = 1e-4f;
    PlanSnapKind sticky_kind = 0;
    float sticky_x = 0.0f;
    float sticky_y = 0.0f;
    std::uint64_t degenerate_lines = 0;
    std::uint64_t pairs_tested = 0;

    void sync(const std::vector<PlanLine>& lines);
    PlanSnap snap(float qx, float qy, float radius);
    void clear_sticky();

  private:
    PlanSnapGrid grid_;
    void file_in_grid();
};

struct PlanSegmentHit {
    bool hit = false;
    float x = 0.0f;
    float y = 0.0f;
    float parameter_a = 0.0f;
    float parameter_b = 0.0f;
    float sine = 0.0f;
    bool extended_a = false;
    bool extended_b = false;
};

PlanSegmentHit intersect_plan_segments(const PlanSnapSegment& a, const PlanSnapSegment& b,
                                       float extension, float parallel_threshold);

// The world size of a pixel times the pixel count, clamped to [0.001, 0.5].
float plan_snap_radius(float pixel_size, float pixels);

struct PlanPickHit {
    bool on_plane = false;
    float plane_x = 0.0f;
    float plane_y = 0.0f;
    float plan_x = 0.0f;
    float plan_y = 0.0f;
    Vec3 world;
    PlanSnap snap;
};

// The pick ray (origin o, direction d) meets the work plane z = height; snaps there. Off
// the plane when |d.z| < 1e-5 or the hit is not finite.
PlanPickHit plan_pick(PlanSnapEngine& engine, float height, Vec3 origin, Vec3 direction,
                      float radius);

}  // namespace zelkor
