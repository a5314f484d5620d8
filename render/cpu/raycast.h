// The CPU ray-caster's entry points: a document (or one mesh) seen through the settings'
// camera becomes an Image. One primary ray per pixel through a box hierarchy of the world
// triangles, shaded a few rows at a time on up to 16 threads, then fog, axes, the scale figure
// and the edge passes, exposure, vignette, guides and dimensions. Cost: the hierarchy build
// (n log n in the triangles) plus one candidate walk per surface per pixel.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/mesh/mesh.h"
#include "render/cpu/raycast_scene.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

// The gathered lists a frame draws.
struct RenderLists {
    RenderTriangleList triangles;
    std::vector<RenderEdge> edges;
    std::vector<LineSegment> faded;     // edges outside the edit context
    std::vector<LineSegment> ghosts;    // hidden edges, then the edges of hidden nodes
    std::vector<LineSegment> outlines;  // outlines of the selected faces
    // The bounds of the triangles' box centres when they were taken as the triangles were made
    // (FrameHierarchy::build's centre_bounds), else none.
    std::optional<Aabb> centre_bounds;
};

// Every entry refuses a side below 1 or more than 2^28 pixels (after supersampling): the
// output becomes empty, nothing is allocated and the result is false.

// The document through its visible meshes; `mesh`, when given, stands in for the root node's
// own mesh. Scale s multiplies line widths, dashes and the selection pattern.
bool raycast_image(const RaycastSettings& settings, Image& out, const Document& document,
                   const Mesh* mesh, std::int32_t width, std::int32_t height, float scale);

// Renders at factor s = max(2, factor) times the size with scale s, then box-averages.
bool raycast_image_supersampled(const RaycastSettings& settings, Image& out,
                                const Document& document, const Mesh* mesh, std::int32_t width,
                                std::int32_t height, std::int32_t factor);

// One mesh in its own coordinates, without a document (thumbnails).
bool raycast_mesh_image(const RaycastSettings& settings, Image& out, const Mesh& mesh,
                        std::int32_t width, std::int32_t height, float scale);

// The document pipeline behind raycast_image.
bool raycast_render(const RaycastSettings& settings, Image& out, const Document& document,
                    const Mesh* mesh, std::int32_t width, std::int32_t height, float scale);

// The render core: shading in bands, fog, axes, scale figure and the edge passes. The
// options' hatch cell is replaced by the scale rounded (at least 1).
bool render_scene(Image& out, const RenderLists& lists, const RaycastSettings& settings,
                  std::int32_t width, std::int32_t height, float scale, const SectionPlane* section,
                  ShadeOptions options);

}  // namespace zelkor
