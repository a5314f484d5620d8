// Small screen-space operations that the selection, snapping and overlay code run in their
// loops: which edges and faces a marquee rectangle catches (over the shared vertex
// projection, as parallel chunk bodies), whether a screen segment meets a rectangle, the
// nearest-vertex and axis-line snap candidates, and the visibility of points and segments
// behind the model. Screen positions are viewport pixels, x right and y down; projecting a
// point means ViewFrame::project with the active camera. Each call is O(1) except the
// chunk bodies (linear in their range) and the visibility tests (one ray per visible mesh).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/geometry/polygon2d.h"
#include "core/math/cut_away_plane.h"
#include "core/math/vec.h"
#include "core/mesh/caches.h"
#include "core/view/scene_pick.h"
#include "tools/inference.h"

namespace zelkor {

class Mesh;
struct ViewFrame;
struct VertexScreenProjection;

// A marquee rectangle in pixels, every bound inclusive.
struct MarqueeRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Crossing: caught when the box overlaps the rectangle; window: when it lies inside.
bool marquee_box_caught(const MarqueeRect& rect, bool crossing, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1);

// Appends to out[chunk] the ids in [first, last) of the alive, shown edges whose two end
// vertices are both projected as visible and whose pixel box the rectangle catches.
void edge_marquee_chunk(const Mesh& mesh, const std::vector<std::uint64_t>& pairs,
                        const VertexScreenProjection& projection, const MarqueeRect& rect, bool crossing,
                        std::vector<std::vector<std::uint32_t>>& out, std::uint64_t first, std::uint64_t last,
                        std::uint64_t chunk);
// The same for visible faces, each boxed by its ring vertices that are projected as visible
// (a face with none is skipped).
void face_marquee_chunk(const Mesh& mesh, const Mesh::FaceRings& rings, const VertexScreenProjection& projection,
                        const MarqueeRect& rect, bool crossing, std::vector<std::vector<std::uint32_t>>& out,
                        std::uint64_t first, std::uint64_t last, std::uint64_t chunk);

// The caught edge and face ids of MESH, ascending (chunks of 32768 on the thread pool,
// joined in chunk order).
std::vector<std::uint32_t> marquee_select_edges(Mesh& mesh, const VertexScreenProjection& projection,
                                                const MarqueeRect& rect, bool crossing);
std::vector<std::uint32_t> marquee_select_faces(Mesh& mesh, const VertexScreenProjection& projection,
                                                const MarqueeRect& rect, bool crossing);
// The faces for a lasso through at least three pixel points (lasso_box_test on each box).
std::vector<std::uint32_t> lasso_select_faces(Mesh& mesh, const VertexScreenProjection& projection,
                                              const std::vector<Vec2>& lasso, bool crossing);

// Liang-Barsky: whether the segment from A to B (float pixels) touches the rectangle.
bool segment_meets_rect(Vec2 a, Vec2 b, float left, float right, float top, float bottom);
// The same, cutting A and B back to the part inside the rectangle; false (A and B left as
// they were) when nothing of the segment is inside, a parallel edge outside included.
bool clip_segment_to_rect(Vec2& a, Vec2& b, float left, float right, float top, float bottom);

// The state one round of vertex candidates shares.
struct VertexSnapState {
    float limit = 0.0f;        // eye-distance limit L
    float cursor_x = 0.0f;     // the cursor pixel
    float cursor_y = 0.0f;
    float best = 0.0f;         // best screen distance so far (the pick radius to start with)
    bool found = false;
    float best_eye_distance = 0.0f;
    Vec3 best_point;
};
// Keeps POINT when it is nearer the cursor than the best (within half a pixel, the point
// nearer the eye wins); points beyond 1.02 L + 0.001 from the eye or not in front are skipped.
void offer_vertex_snap(Vec3 point, const ViewFrame& frame, VertexSnapState& state);

// A guide hit as a snap: the line "On Guide" (kind 3), an end "Guide" (kind 1), the middle
// "Guide Mid" (kind 2), anything else kind 0 without a label.
SnapResult guide_hit_to_snap(const GuideScreenHit& hit);

struct AxisSnapLine {
    Vec3 direction;
    const char* parallel_label;
    const char* from_point_label;
};
extern const std::array<AxisSnapLine, 3> kAxisSnapLines;

// The state of offer_axis_snaps: the cursor ray and pixel, the best screen distance and the
// result, changed only by a strictly better row.
struct AxisSnapState {
    Ray ray;
    float cursor_x = 0.0f;
    float cursor_y = 0.0f;
    float best = 0.0f;
    SnapResult result;
};
// Snaps to the red, green and blue lines through P: kind KIND, the parallel labels when
// LABEL_CHOICE is 1, else the from-point labels; the direction goes with the result.
void offer_axis_snaps(Vec3 p, SnapKind kind, int label_choice, const ViewFrame& frame, AxisSnapState& state);

// Whether no shown face of the document or the root mesh covers POINT (in the edit context's
// coordinates when IN_CONTEXT is set) as seen along the world view camera's VIEW_DIR
// (parallel view) or from its eye; the guide pick's filter.
bool guide_point_visible(Vec3 point, bool in_context, Vec3 view_dir);

// Whether the cut takes the whole element away: the box's eight corners, every corner of a
// face's ring, both ends of an edge, every point of a curve (what it leaves a part of counts).
bool box_cut_away(const Aabb& box, const CutAwayPlane& cut);
bool face_cut_away(const Mesh& mesh, std::uint32_t face, const CutAwayPlane& cut);
bool edge_cut_away(const Mesh& mesh, std::uint32_t edge, const CutAwayPlane& cut);
bool curve_cut_away(const Curve& curve, const CutAwayPlane& cut);

// Visibility of a world point against the visible meshes: from the eye (perspective) or from
// 1000 back along VIEW_DIR (orthographic), hits within e x 0.001 + 0.002 of the point not
// counting; the second takes the section plane as optional.
bool point_visible_from_eye(Vec3 point, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                            const CutAwayPlane& cut);
bool point_visible_with_section(Vec3 point, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                                const CutAwayPlane* cut);

// One straight piece of a drawn line, visible or hidden behind geometry.
struct SectionRun {
    Vec3 start;
    Vec3 end;
    bool visible = false;
};

// The sample count of a segment whose ends project PROJECTED: one per 8 pixels of screen
// length (64 pixels when an end does not project), 1 to 48.
std::uint32_t visibility_sample_count(bool projected, float screen_length);
// Cuts the segment A-B into N equal pieces (at least one), tests each piece's midpoint and
// appends the runs of consecutive pieces with the same answer, in order from A to B.
void split_segment_into_runs(Vec3 a, Vec3 b, std::uint32_t n, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                             const CutAwayPlane* cut, std::vector<SectionRun>& out);
// The pixel distance between the projections of A and B; false (LENGTH 0) when an end does
// not project.
bool segment_screen_length(Vec3 a, Vec3 b, float& length);


// Cuts the segment A-B into runs of equal visibility, sampled as above (a single sample when
// BUDGET is short), taking the samples from the budget.
void split_segment_by_visibility(Vec3 a, Vec3 b, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                                 const CutAwayPlane* cut, std::uint64_t& budget, std::vector<SectionRun>& out);

}  // namespace zelkor
