// Pixel shading of the ray-caster: the ray/triangle test, the nearest-hit search over the box
// hierarchy, the band worker that walks up to four surfaces per pixel and composites them over
// the procedural sky, and the fog pass. A pixel costs one candidate walk per surface met (plus
// one shadow walk per lit surface with shadows on).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/spatial/bvh.h"
#include "core/spatial/ray_nearest.h"
#include "core/view/camera.h"
#include "render/cpu/frame_hierarchy.h"
#include "render/cpu/raycast_scene.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

class MaterialLibrary;

// A section plane in force: active, with a normal whose unit vector is usable.
struct CutPlane {
    bool on = false;
    Vec3 point;
    Vec3 normal;  // unit

    // The plane of the section when it is given, active and has a usable normal.
    static CutPlane of(const SectionPlane* section);
    // True for points more than 1e-4 on the normal's side.
    bool cuts_away(Vec3 q) const;
    // Trims the segment from A to B to the part the cut keeps; false when it keeps none.
    bool keep_segment(Vec3& a, Vec3& b) const;
};

struct TraceHit {
    float t = 1e30f;
    Vec3 normal;
    bool back = false;
    std::int32_t material = 0;
    std::uint8_t highlight = 0;
    std::uint8_t ghost = 0;
};

// Möller-Trumbore: the distance (above 1e-5) and the unit normal of the side from which p0,
// p1, p2 run counter-clockwise; false on a miss or a degenerate triangle.
bool intersect_triangle(Vec3 origin, Vec3 direction, Vec3 p0, Vec3 p1, Vec3 p2, float& t,
                        Vec3& normal);

// Candidates reused across the rays of one worker.
struct TraceScratch {
    std::vector<RayCandidate> candidates;
};

// The nearest triangle along the ray: candidates by (entry distance, id), stopping once the
// next box starts past the best hit; a hit replaces the best only when strictly nearer; hits
// cut away by the plane are skipped.
bool trace_nearest(const RenderTriangleList& triangles, const RayBvh& bvh, Vec3 origin,
                   Vec3 direction, const CutPlane& cut, TraceHit& hit, TraceScratch& scratch);
// The same search through a frame's own hierarchy over the same triangles: the same answer.
bool trace_nearest(const RenderTriangleList& triangles, const FrameHierarchy& hierarchy,
                   Vec3 origin, Vec3 direction, const CutPlane& cut, TraceHit& hit,
                   TraceScratch& scratch);

// Screen height of the horizon for the projection (used by every band and by the fog).
float horizon_height(const ScreenProjection& frame);

// The sky (above the horizon's height component) or the ground grey, with the 4 x 4 ordered
// dither added; 0..255 floats. With a lighting preset's number as MOOD (0..4) the sky is that
// preset's (square-root encoded); any other value keeps the plain sky.
std::array<float, 3> sky_colour(const ScreenProjection& frame, float horizon, std::int32_t width,
                                std::int32_t height, std::int32_t x, std::int32_t y,
                                std::int32_t mood = -1);

// Everything a band worker reads; built once per frame, shared read-only by every band.
struct ShadeFrame {
    const RenderTriangleList* triangles = nullptr;
    const FrameHierarchy* hierarchy = nullptr;
    const MaterialLibrary* materials = nullptr;
    const RaycastSettings* settings = nullptr;
    const ShadeOptions* options = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool beauty = false;
    ScreenProjection projection;
    float horizon = 0.0f;
    Vec3 light;
    CutPlane cut;
    Image* image = nullptr;
    float* depth = nullptr;
    // The render's bound on work; null for none.
    RenderBudget* budget = nullptr;

    // The projection, horizon, light and cut of a frame of width x height.
    void prepare(const SectionPlane* section);
};

// Shades rows [first, end) of the frame's image and depth buffer; with a budget, the band
// hands in its work after every row and stops once the budget is exceeded.
void shade_rows(const ShadeFrame& frame, std::int32_t first, std::int32_t end);

// The rows a thread shades at a time (run_row_groups): enough that a call's set-up (a row of
// column terms) is small beside them, few enough that a 720-row frame's groups even out
// across the threads.
inline constexpr std::int32_t kShadeRowGroup = 4;

// Blends surface pixels towards the sky by (depth / farthest depth)^2 * clamp(amount, 0, 1);
// pixels without surface and alpha stay. Nothing for amount <= 0 or a mismatched buffer.
void apply_fog(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
               float amount);

}  // namespace zelkor
