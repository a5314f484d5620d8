// The window's camera rays through pixels, the projection of world points to
// pixels and the pick frustum around a pixel, all with the active camera (the
// override that a view-camera scope installs while a rotated group is open,
// else the view camera). Pixel centres lie at +0.5. O(1) each; UI thread only.
#pragma once
#include <cstdint>
#include <optional>

#include "core/document/document.h"
#include "core/math/cut_away_plane.h"
#include "core/math/vec.h"
#include "core/spatial/spatial_index.h"
#include "core/view/scene_pick.h"
#include "platform/gui/backend.h"
#include "tools/inference.h"

namespace zelkor {

struct AppState;

// What the active section plane cuts away while Section Cut is on, in world coordinates;
// none otherwise. The one answer every pick, hover, box and Select All of the window takes
// it from: what it cuts away is passed over as hidden geometry is.
std::optional<CutAwayPlane> section_cut_away(AppState& state);
// The same in the coordinates of the mesh being edited (the open group's own, else the
// model's).
std::optional<CutAwayPlane> section_cut_in_edited_mesh(AppState& state);

// The window's one pick cache over the document's visible nodes, passing over what the
// active section cuts away.
ScenePickCache& scene_pick_cache();
// The uncached pick of the shown faces along a world ray (pick_document_face), passing over
// what the active section cuts away as the cache does: a click where a cut-away wall stood
// finds what lies behind it, or nothing.
DocumentFaceHit pick_shown_face(const Ray& world_ray, Mesh* override_mesh);

// What lies under a pixel.
struct ScreenPick {
    Vec3 point;       // the hit point, else a fall-back point; in the open group's frame under an override
    bool hit = false;  // a face was under the pixel
    std::int32_t face = -1;  // the hit face when it lies on the mesh being edited, else -1
    const SceneNode* node = nullptr;  // the open group's (or root's) child on the way to the hit node
    // The hit face wherever it lies: its node, the mesh it is a face of (a definition's for a
    // component instance) and its id there; null, null and -1 without a hit.
    const SceneNode* hit_node = nullptr;
    Mesh* hit_mesh = nullptr;
    std::int32_t hit_face = -1;
};
// The point under a pixel: the nearest shown face; without a hit the point of a loose edge
// of the edited mesh (one with no face on either side) passing within 10 device-independent
// pixels, then the ground plane (perspective, or a steep orthographic ray), the axis plane
// through the origin that faces an orthographic view most, the ground again, else the
// orbit target.
ScreenPick pick_at_screen(std::int32_t x, std::int32_t y);
Vec3 pick_point_at_screen(std::int32_t x, std::int32_t y);
// The model length that 10 device-independent pixels cover at the point, held to 0.001..5.
float pick_radius_at(Vec3 point);

// The ray of the active camera through the pixel's centre (the eye and the view
// direction for an empty viewport).
Ray screen_ray(std::int32_t x, std::int32_t y);
// The same with the view camera, never the override.
Ray view_screen_ray(std::int32_t x, std::int32_t y);
// While an override camera is installed and the open group's frame is not the
// identity, the point in the group's own coordinates; else the point itself.
Vec3 to_context_space(Vec3 point);
// Pixel coordinates (not rounded, centres at +0.5 taken off) and depth of a
// world point with the active camera; false for an empty viewport or a depth of
// 1e-4 or less (orthographic views too).
bool world_to_screen(Vec3 point, float& x, float& y, float* depth = nullptr);
// The four side planes of the square of HALF_SIZE pixels around the pixel and a
// far plane DEPTH_LIMIT beyond the eye (a point p is inside a plane when
// dot(normal, p) <= d); 5, or 0 for an empty viewport or a degenerate side.
std::int32_t pick_frustum(std::int32_t x, std::int32_t y, float half_size, float depth_limit, QueryPlane planes[5]);

// The inference engine's Midpoint or Center point nearest the cursor on screen
// (within 10 device-independent pixels, no deeper than 1.02 times the eye's
// distance to REFERENCE): a Center beats any Midpoint, at equal rank the point
// more than half a pixel nearer on screen, else the one nearer the eye. The
// frustum limits the candidates before any projection.
bool snap_candidate_at_screen(Vec3 reference, std::int32_t x, std::int32_t y, SnapResult& out);
// The guide line or guide point of the mesh being edited within 10 device-independent
// pixels of the pixel, points before lines; a guide point that a shown face covers is
// passed over. False while guides are hidden or the viewport is empty.
bool guide_at_screen(gui::Point pixel, GuideScreenHit& out);

}  // namespace zelkor
