// The path tracer: a document (flattened to one world mesh) or a world mesh rendered into an
// Image with the mood's sun and sky, the document's lights with shadow rays, transparency, a
// sky bounce and tone mapping; rows in bands on up to 16 threads, each pixel with its own
// generator, so the frame does not depend on the thread count; a time budget, a region of the
// frame, the edge-preserving filter and the exposure. Cost: the hierarchy build plus, per
// sample, one candidate walk and one shadow walk per light.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"
#include "render/cpu/path_trace_settings.h"

namespace zelkor {

class MaterialLibrary;

struct TraceTriangle {
    Vec3 p0;
    Vec3 p1;
    Vec3 p2;
    Vec3 normal;  // shading normal: the render normal of the first corner
    std::uint32_t material = 0;
};

// What every worker of one frame reads; only the stop flag and the output rows change.
struct TraceContext {
    const std::vector<TraceTriangle>* triangles = nullptr;
    const RayBvh* bvh = nullptr;
    const MaterialLibrary* materials = nullptr;
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    Vec3 sun;
    float aspect = 1.0f;  // full frame width / height
    float tan_half_fov = 1.0f;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t width = 0;  // output (region) size
    std::int32_t height = 0;
    std::int32_t frame_width = 1;
    std::int32_t frame_height = 1;
    std::int32_t samples = 1;
    bool sky_bounce = false;
    bool fast = true;
    LightingMood mood = LightingMood::exterior_sun;
    const SectionPlane* section = nullptr;
    const std::vector<RenderLight>* lights = nullptr;
    bool has_budget = false;
    double budget_seconds = 0.0;
    std::int64_t start_ns = 0;  // steady clock
    std::atomic<bool>* stop = nullptr;
    Image* out = nullptr;
};

class PathTracer {
  public:
    float exposure = 1.0f;
    // Null: the document's active section (which may be none).
    const SectionPlane* section = nullptr;
    // Null: the document's own lights.
    const std::vector<Light>* lights = nullptr;

    // Flattens the document's shown geometry to world space and renders it. False (and an
    // empty image) for an output above 2^28 pixels or a camera that is not finite.
    bool run_path_trace(Image& out, const Document& document, const MaterialLibrary* materials,
                        const Camera& camera, const PathTraceSettings& settings) const;
};

// The frame core over a world mesh, with the section and lights given (no document fallback).
bool path_trace_render(const PathTracer& tracer, Image& out, const Mesh& world,
                       const MaterialLibrary* materials, const Camera& camera,
                       const PathTraceSettings& settings, const SectionPlane* section,
                       const std::vector<Light>* lights);

// Renders output rows [first, last) of the context's image.
void path_trace_rows(const TraceContext& context, std::int32_t first, std::int32_t last);

// Möller-Trumbore with t above 1e-4; the normal is the triangle's shading normal, turned
// towards the ray's origin.
bool intersect_trace_triangle(Vec3 origin, Vec3 direction, const TraceTriangle& triangle,
                              float& t, Vec3& normal);

// One light's contribution at a shading point with normal n, shadow ray included.
std::array<float, 3> sample_light(const RenderLight& light, Vec3 point, Vec3 normal,
                                  const std::vector<TraceTriangle>& triangles, const RayBvh& bvh,
                                  const SectionPlane* section, std::uint32_t pixel_seed,
                                  std::uint32_t light_index, std::uint32_t sample_index,
                                  std::uint32_t samples);

// The 32-bit finaliser the rect light stratification hashes with.
std::uint32_t mix_hash32(std::uint32_t x);

// A 3 x 3 bilateral filter of the colour channels (luminance-weighted); alpha is kept.
Image denoise_bilateral(const Image& source);

}  // namespace zelkor
