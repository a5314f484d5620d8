// Light, translucent, shaded faces over the model for geometry that does not exist yet: the
// ghost of a Move, Rotate or Scale of the selection and the solid a Push/Pull would add or
// cut. One painter lights the polygons with a fixed light tied to the camera and paints them
// far to near: as depth-tested 3-D geometry on the canvas (hidden parts faded), as projected
// 2-D polygons on the device context. Cost: one sort of the polygons, linear in the points.
#pragma once
#include <cstdint>
#include <vector>

#include "app/hud/gdiplus_surface.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct ShadedPolygon {
    std::vector<Vec3> points;  // world (or open group) coordinates; at least 3 are drawn
    Vec3 normal;               // any length; a zero normal counts as +Z
};

// The transform ghost collects at most this many polygons.
inline constexpr std::size_t kGhostPolygonLimit = 4000;
// Selections of more elements than this are ghosted by the GPU pass over the held frame on
// the canvas route.
inline constexpr std::size_t kGpuGhostElements = 500;

void draw_shaded_polygons(GdiplusSurface& surface, GdiOverlay& painter,
                          const std::vector<ShadedPolygon>& polygons, int alpha);

// The selection as the transform M would place it: the alive faces of the selected, unlocked
// groups and component instances (the open group left out) and the target faces of the
// edited mesh, in that order, at most kGhostPolygonLimit; in the HUD camera's coordinates.
std::vector<ShadedPolygon> selection_ghost_polygons(const Mat4& transform);

// The walls and caps of the solid a Push/Pull of FACE by DISTANCE along its stored normal
// would add (or cut): the face's smooth surface moved, and a wall on every outline side
// (a side used once by the surface's rings); empty for a dead face, a distance within 1e-4
// of 0 or not finite. Linear in the surface's ring sides (one sort).
std::vector<ShadedPolygon> pushpull_preview_polygons(Mesh& mesh, std::uint32_t face,
                                                     float distance);

// The shade 0.58 + 0.42 max(0, n . L) of a face of NORMAL seen along FORWARD with the light
// L (the normal turned towards the viewer; a zero normal counts as +Z).
float ghost_shade(Vec3 normal, Vec3 forward, Vec3 light);
// The camera's light: normalise(0.75 u - 0.45 f - 0.35 r).
Vec3 ghost_light(Vec3 forward, Vec3 right, Vec3 up);

}  // namespace zelkor
