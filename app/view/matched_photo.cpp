// The window's one Match Photo record and what reads it without editing it: the nine grip
// indices the window and the scenes use (the core record keeps them as the four lines and
// the origin), where the photo sits in the viewport, whether the view is the matched one,
// the 19 values a scene keeps and the photo a scene shows behind its camera.
#include "app/view/matched_photo.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/services/ui_scale.h"
#include "core/image/resample.h"
#include "exchange/image_files.h"

namespace zelkor {

namespace {

MatchPhotoState g_match;

// Grips 0 to 7 are the ends of the four lines in pairs: grip 5 gives 5 / 2 = 2, the third line,
// and being odd it is that line's second end. Callers must check the range first, since -1 / 2 is
// 0 and would pick the first line.
ImageLine* line_of(MatchPhotoState& m, std::int32_t i) {
    switch (i / 2) {
        case 0: return &m.input.line1;
        case 1: return &m.input.line2;
        case 2: return &m.input.line3;
        case 3: return &m.input.line4;
        default: return nullptr;
    }
}

}  // namespace

float match_photo_fit_scale(const MatchPhotoState& m) {
    const AppState& s = app();
    // The sizes are tested as "not greater than zero" so that NaN is refused too; 0 tells callers
    // there is no placement.
    if (!(m.input.width > 0.0f) || !(m.input.height > 0.0f) || s.view_width <= 0 || s.view_height <= 0) return 0.0f;
    // The smaller ratio keeps the whole photo in view: 4000 x 3000 in a 1200 x 600 viewport gives
    // min(0.2, 0.3) = 0.2.
    return std::min(static_cast<float>(s.view_height) / m.input.height,
                    static_cast<float>(s.view_width) / m.input.width);
}

MatchPhotoState& match_photo() { return g_match; }

void match_photo_grip(const MatchPhotoState& state, std::int32_t i, float& x, float& y) {
    // An index out of range leaves both coordinates at zero.
    x = y = 0.0f;
    if (i == 8) {
        x = state.origin_x;
        y = state.origin_y;
        return;
    }
    if (i < 0 || i > 8) return;
    // The const_cast only lets line_of serve both functions; nothing is written through the
    // pointer here.
    const ImageLine* l = line_of(const_cast<MatchPhotoState&>(state), i);
    x = i % 2 == 0 ? l->x0 : l->x1;
    y = i % 2 == 0 ? l->y0 : l->y1;
}

void set_match_photo_grip(MatchPhotoState& state, std::int32_t i, float x, float y) {
    if (i == 8) {
        state.origin_x = x;
        state.origin_y = y;
        return;
    }
    if (i < 0 || i > 8) return;
    ImageLine* l = line_of(state, i);
    (i % 2 == 0 ? l->x0 : l->x1) = x;
    (i % 2 == 0 ? l->y0 : l->y1) = y;
}

bool camera_at_match_photo_view() {
    const Camera& c = app().view_camera;
    const Camera& m = g_match.matched_camera;
    // An orthographic view never counts as the matched one, however close its camera is.
    return length(c.eye - m.eye) < 0.001f && length(c.target - m.target) < 0.001f &&
           length(c.up - m.up) < 0.001f && std::fabs(c.fov - m.fov) < 0.001f && !c.ortho;
}

namespace {

// Where the photo sits, without the fitted copy.
bool photo_placement(MatchPhotoFit& out) {
    const AppState& s = app();
    const MatchPhotoState& m = g_match;
    const float k = match_photo_fit_scale(m);
    if (!(k > 0.0f)) return false;
    out.scale = k;
    // Centred in the viewport: at scale 0.2 a 4000 x 3000 photo is 800 x 600, so in 1200 x 600
    // left is 200 and top is 0. The size is rounded to whole pixels and kept at 1 or more, so a
    // very narrow photo still has a column.
    out.left = (static_cast<float>(s.view_width) - k * m.input.width) / 2.0f;
    out.top = (static_cast<float>(s.view_height) - k * m.input.height) / 2.0f;
    out.width = std::max(1, static_cast<std::int32_t>(m.input.width * k + 0.5f));
    out.height = std::max(1, static_cast<std::int32_t>(m.input.height * k + 0.5f));
    return true;
}

}  // namespace

bool fit_match_photo(MatchPhotoFit& out) {
    if (!photo_placement(out)) return false;
    MatchPhotoState& m = g_match;
    // The copy is reused while its size holds. The new size is noted before scaling, so a photo
    // that fails is not scaled again on each call; true therefore means "placed", and users of the
    // pixels must still test them for empty.
    if (m.fitted_width == out.width && m.fitted_height == out.height) return true;
    // A new copy at the new size; a photo that cannot be scaled leaves it without pixels.
    m.fitted_width = out.width;
    m.fitted_height = out.height;
    m.fitted_pixels.clear();
    ++m.fitted_version;
    Image scaled;
    if (!resample_bicubic(m.photo, out.width, out.height, scaled)) return true;
    m.fitted_pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::size_t i = 0; i < m.fitted_pixels.size(); ++i) {
        const std::uint8_t* p = &scaled.pixels[i * 4];
        // Packed with alpha in the top byte and blue in the lowest: RGBA 10, 20, 30, 255 becomes
        // 0xFF0A141E. The blend below unpacks it in the same order.
        m.fitted_pixels[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                             static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

bool match_photo_visible() {
    const MatchPhotoState& m = g_match;
    return m.photo.width > 0 && m.photo_shown && (m.active || camera_at_match_photo_view());
}

std::int32_t match_photo_grip_at(std::int32_t x, std::int32_t y) {
    MatchPhotoFit fit;
    // Only the placement is needed here, so a hit test never causes a rescale.
    if (!photo_placement(fit)) return -1;
    const float reach = 10.0f * g_ui_scale;
    float best = reach * reach;
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < 9; ++i) {
        float gx = 0.0f, gy = 0.0f;
        match_photo_grip(g_match, i, gx, gy);
        const float dx = fit.left + fit.scale * gx - static_cast<float>(x);
        const float dy = fit.top + fit.scale * gy - static_cast<float>(y);
        const float d2 = dx * dx + dy * dy;
        // Distances stay squared, and the strict test leaves out a grip exactly at the reach; of
        // two equally near grips the lower index wins.
        if (d2 < best) {
            best = d2;
            found = i;
        }
    }
    return found;
}

std::vector<float> match_photo_state() {
    std::vector<float> out;
    out.reserve(19);
    // The order is a stored layout that apply_scene_match_photo reads back: grip i at 2i and 2i +
    // 1, so the origin is at 16 and 17, and the eye height at 18.
    for (std::int32_t i = 0; i < 9; ++i) {
        float x = 0.0f, y = 0.0f;
        match_photo_grip(g_match, i, x, y);
        out.push_back(x);
        out.push_back(y);
    }
    out.push_back(g_match.eye_height);
    return out;
}

void apply_scene_match_photo(const Scene& scene) {
    AppState& s = app();
    MatchPhotoState& m = g_match;
    if (m.photo.width <= 0 || m.photo_path != scene.photo) {
        Image photo;
        // Loaded into a local image first, so a missing photo changes only the status text and the
        // record keeps its earlier photo and grips.
        if (!load_texture_image(scene.photo, photo) || photo.width <= 0 || photo.height <= 0) {
            s.status_text = "Match Photo: this scene's photo is missing — " + scene.photo;
            return;
        }
        m.input.width = static_cast<float>(photo.width);
        m.input.height = static_cast<float>(photo.height);
        m.photo = std::move(photo);
        m.photo_path = scene.photo;
        // A fitted size is at least 1, so 0 matches none and forces a new copy even when the new
        // photo fits to the same size as the old one.
        m.fitted_width = m.fitted_height = 0;
        m.fitted_pixels.clear();
    }
    m.active = false;
    m.photo_shown = true;
    // The present view is taken as the matched one, so the view camera must already stand where
    // the scene wants it. With active off, the photo then shows only while the camera stays there.
    m.matched_camera = s.view_camera;
    // Values of any other count are ignored, leaving the grips and the solution as they were. The
    // solver runs last because it needs all the lines in place.
    if (scene.photo_match.size() == 19) {
        for (std::int32_t i = 0; i < 9; ++i)
            set_match_photo_grip(m, i, scene.photo_match[static_cast<std::size_t>(2 * i)],
                                 scene.photo_match[static_cast<std::size_t>(2 * i + 1)]);
        m.eye_height = scene.photo_match[18] > 0.0f ? scene.photo_match[18] : 1.6f;
        m.solution = solve_photo_match(m.input);
    }
    m.scene_index = -1;
    // The scene is found by address, so it must be the document's own element; a copy gives -1.
    for (std::size_t i = 0; i < s.document.scenes.size(); ++i)
        if (&s.document.scenes[i] == &scene) m.scene_index = static_cast<std::int32_t>(i);
}

void blend_match_photo_under_frame(std::vector<std::uint8_t>& bgra, std::int32_t w, std::int32_t h, bool bottom_up) {
    const AppState& s = app();
    MatchPhotoFit fit;
    // The fit comes after the cheap tests because it may rescale the photo.
    if (!match_photo_visible() || w <= 0 || h <= 0 || bgra.size() < static_cast<std::size_t>(w) * h * 4 ||
        !fit_match_photo(fit) || g_match.fitted_pixels.empty())
        return;
    const std::vector<std::uint32_t>& photo = g_match.fitted_pixels;
    const float sx = static_cast<float>(s.view_width) / static_cast<float>(w);
    const float sy = static_cast<float>(s.view_height) / static_cast<float>(h);
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t row = bottom_up ? h - 1 - i : i;
        // Maps the centre of a frame pixel to the viewport and then into the photo. With a 1200
        // wide view, a 600 wide frame and left at 200, column 100 gives 2 * 100.5 - 200 = 1. Rows
        // are turned round first when the frame is stored bottom-up.
        const std::int32_t qy = static_cast<std::int32_t>(sy * (static_cast<float>(row) + 0.5f) - fit.top);
        for (std::int32_t j = 0; j < w; ++j) {
            std::uint8_t* px = &bgra[(static_cast<std::size_t>(i) * w + j) * 4];
            const std::uint32_t a = px[3];
            if (a == 255) continue;
            // Set after the old alpha was read and before the bounds test, so pixels beside the
            // photo also become opaque, with their own colour.
            px[3] = 255;
            const std::int32_t qx = static_cast<std::int32_t>(sx * (static_cast<float>(j) + 0.5f) - fit.left);
            if (qx < 0 || qy < 0 || qx >= fit.width || qy >= fit.height) continue;
            const std::uint32_t c = photo[static_cast<std::size_t>(qy) * fit.width + qx];
            const std::uint32_t photo_bgr[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
            // A frame value of 200 at alpha 64 over a photo value of 100 gives (200 * 64 + 100 *
            // 191) / 255 = 125; alpha 0 gives the photo unchanged.
            for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>((px[k] * a + photo_bgr[k] * (255 - a)) / 255);
        }
    }
}

}  // namespace zelkor
