// The inference engine: turns a raw cursor point into a snapped point with a kind, a label
// and a direction. Cached candidates (origin, curve and guide points, centres, guide
// crossings) sit in a point grid, cached segments in a Bvh; the edited mesh is reached
// through its shared MeshSpatialIndex at query time and other meshes through instances.
// A rebuild costs curves, guides and scene pieces, never faces; a query costs what lies
// within its radius. UI thread only, no locks.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/math/cut_away_plane.h"
#include "core/math/vec.h"
#include "core/spatial/bvh.h"
#include "core/spatial/point_grid.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

class Mesh;

// 0 none, 1 Endpoint, 2 Midpoint, 3 On Edge, 4 On Face, 5 axis or parallel from the
// anchor, 6 Perpendicular, 7/8/9 locked X/Y/Z, 10 From Point, 11 other locked direction,
// 12 Center, 13 Intersection, 14 Origin.
using SnapKind = std::int32_t;

struct SnapResult {
    SnapKind kind = 0;
    Vec3 position;
    std::string text;  // the winning source's text; empty for kind 0
    Vec3 direction;    // zero when the snap lies along nothing
};

// The fixed label of a result (reads the text for kinds 1, 3 and 11), null for none.
const char* snap_label(const SnapResult& result);
int snap_priority(SnapKind kind);

struct InferenceCandidate {
    Vec3 position;
    SnapKind kind = 0;
    const char* text = nullptr;
    bool has_refs = false;  // offered only while both reference points are live vertices
    Vec3 ref_a;
    Vec3 ref_b;
    bool construction = false;  // a guide's point or crossing, or the origin: never cut away
};

struct InferenceSegment {
    Vec3 a;
    Vec3 b;
};

// Another mesh placed in the model, seen from the edited mesh's frame.
struct InferenceInstance {
    std::shared_ptr<MeshSpatialIndex> index;
    Mat4 transform;  // local to world
    Mat4 inverse;
    float normal_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
    float scale = 1.0f;
    Aabb world_box;
};

// Query records, ordered by ascending key (a source tag in the top four bits).
struct PointHit {
    std::uint64_t key = 0;
    Vec3 position;
    SnapKind kind = 0;
    const char* text = nullptr;
};
struct EdgeHit {
    std::uint64_t key = 0;
    Vec3 a;
    Vec3 b;
    bool construction = false;  // a guide line: never cut away
};
struct FaceHit {
    std::uint64_t key = 0;
    Vec3 normal;  // not normalised
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
struct RegionPoint {
    Vec3 position;
    SnapKind kind = 0;
    const char* text = nullptr;
};

class InferenceEngine {
  public:
    std::shared_ptr<MeshSpatialIndex> index;
    bool no_index = false;
    std::vector<InferenceCandidate> candidates;
    std::vector<std::pair<Vec3, Vec3>> segments;
    // The guides' lines in `segments`: positions first to end (the curves' come before them).
    std::uint32_t guide_segments_first = 0;
    std::uint32_t guide_segments_end = 0;
    std::vector<Vec3> scene_centres;
    std::vector<std::uint32_t> midpoint_ids;
    Bvh midpoint_bvh;
    PointGrid candidate_grid;
    Bvh segment_bvh;
    std::vector<InferenceInstance> instances;
    Bvh instance_bvh;
    float instance_face_reach = 0.0f;
    std::vector<Vec3> face_points;
    std::optional<Vec3> last_edge_dir;
    std::string lock_label;
    // The text that labels the locked direction ("Parallel to Edge", ...).
    void set_lock_label(std::string text) { lock_label = std::move(text); }
    std::vector<InferenceSegment> scene_segments;
    std::optional<Vec3> locked_dir;
    std::optional<Vec3> anchor;
    std::optional<Vec3> from_point;
    // The hovered point, or the hovered edge's unit direction when hover_is_direction.
    std::optional<Vec3> hover;
    bool hover_is_direction = false;
    std::optional<Vec3> parallel_dir;
    // What the active section cuts away, in the edited mesh's coordinates (none without a
    // cut; the window sets it before its queries): no point, edge foot, crossing or face
    // point of the model there is offered, as the view shows nothing there to snap to.
    std::optional<CutAwayPlane> cut;
    const CutAwayPlane* cut_away() const { return cut ? &*cut : nullptr; }
    bool cuts_away(Vec3 p) const { return cut && cut->cuts_away(p); }
    float dwell = 0.0f;
    std::int32_t sticky_kind = 0;
    Vec3 sticky_pos;

    // The other meshes to snap to: each a shared spatial index and the matrix that takes
    // its coordinates into the edited mesh's; entries without an index or with empty
    // bounds are dropped.
    void set_other_meshes(const std::vector<std::pair<std::shared_ptr<MeshSpatialIndex>, Mat4>>& list);
    void clear_hover();
    void clear_sticky_snap();

    std::vector<PointHit> points_near(Vec3 p, float radius) const;
    std::vector<EdgeHit> edges_near(Vec3 p, float radius) const;
    std::vector<FaceHit> faces_near(Vec3 p, float plane_tolerance);
    std::vector<std::uint32_t> instances_in_box(const Aabb& box) const;
    // Appends the derived points (kind 12 Center or 2 Midpoint, with the candidate's
    // label) inside all COUNT planes: the edited mesh's, the other meshes' and the
    // cached candidates', in that order.
    void points_in_frustum(const QueryPlane* planes, std::uint32_t count, std::vector<RegionPoint>& out) const;
    bool is_mesh_vertex(Vec3 q) const;

    // Direction lock and reference acquisition.
    // 1, 2 or 3 when the locked direction is the X, Y or Z axis in either sign; else 0.
    int locked_axis() const;
    // The direction the Down key locks for cursor p: along or across the last snapped edge.
    std::optional<Vec3> inference_direction(Vec3 p, bool& perpendicular) const;
    // One dwell tick on the shown hover snap; true when a reference was acquired.
    bool update_hover_dwell(const SnapResult& result, float seconds);
};

void rebuild_inference(InferenceEngine& engine, Mesh& mesh, bool use_index);
void rebuild_inference_with_index(InferenceEngine& engine, Mesh& mesh);
void rebuild_inference_without_index(InferenceEngine& engine, Mesh& mesh);

SnapResult infer_point(InferenceEngine& engine, Vec3 p, float tolerance);
SnapResult infer_along_direction(InferenceEngine& engine, Vec3 p, float tolerance);

// |length| x 1.00001 + 1e-6 x max(|q.x|, |q.y|, |q.z|, 1): every query widens by it.
float tolerance_slack(float length, Vec3 q);
Aabb instance_query_box(const InferenceInstance& instance, const Aabb& box);
// The midpoint of the closest approach of two segments (double precision), none when they
// are parallel, meet outside either (1e-4 slack) or pass farther apart than the tolerance.
std::optional<Vec3> segment_closest_approach(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float tolerance);

}  // namespace zelkor
