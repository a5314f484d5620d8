// The window's one Match Photo record and what reads it without editing it: the nine grip
// indices the window and the scenes use, where the photo sits in the viewport, whether the
// view is the matched one, the 19 values a scene keeps, the photo a scene shows behind its
// camera and the photo under the CPU frame. The session that edits it (grips dragged, the
// solve, keep or cancel) is toolsets/match_photo_session's. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/view/photo_match.h"

namespace zelkor {

struct Scene;

// The window's one Match Photo record; `active` is set while the grips are edited.
MatchPhotoState& match_photo();

// Grip I (0-3 the first direction's two lines, 4-7 the second's, 8 the origin), in photo
// pixels; out-of-range indices read (0, 0) and write nothing.
void match_photo_grip(const MatchPhotoState& state, std::int32_t i, float& x, float& y);
void set_match_photo_grip(MatchPhotoState& state, std::int32_t i, float x, float y);

// True when the view camera equals the matched one within 0.001 and is perspective.
bool camera_at_match_photo_view();

// The scale at which the photo fits the viewport; 0 without a photo or a viewport.
float match_photo_fit_scale(const MatchPhotoState& state);

// Where the photo sits in the viewport: the scale K, the left and top offsets, and the
// size of the fitted copy.
struct MatchPhotoFit {
    float scale = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// The photo fitted into the viewport; the fitted copy (fitted_pixels, premultiplied-free
// ARGB rows) is remade when its size changes. False without a photo or a viewport.
bool fit_match_photo(MatchPhotoFit& out);
// A photo is loaded and shown, and Match Photo is being edited or the view is the matched one.
bool match_photo_visible();
// The grip within 10 dip of a viewport pixel (the nearest, the lower index on a tie), -1.
std::int32_t match_photo_grip_at(std::int32_t x, std::int32_t y);
// The 19 values a scene keeps: the nine grips (x, y) and the eye height.
std::vector<float> match_photo_state();
// Shows SCENE's matched photo behind its camera (the view has already moved there): the
// photo read again only when its path changed, the grips and eye height restored from the
// scene's 19 values and the vanishing points solved again. A photo that cannot be read
// leaves the previous photo and a status sentence.
void apply_scene_match_photo(const Scene& scene);
// Puts the photo under the pixels of the CPU frame that are not opaque (BGRA, rows top-down
// unless BOTTOM_UP, W x H for a viewport of VIEW_W x VIEW_H): each such pixel becomes opaque,
// mixed with the nearest photo pixel by its old alpha. Nothing unless the photo is visible.
void blend_match_photo_under_frame(std::vector<std::uint8_t>& bgra, std::int32_t w, std::int32_t h, bool bottom_up);

}  // namespace zelkor
