// Match Photo in the window. The grips live in the core record as the four lines and the
// origin; this file maps them to the nine grip indices the window and the scenes use.
#include "app/toolsets/match_photo_session.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/document_files.h"
#include "app/document/run_command.h"
#include "app/services/ui_scale.h"
#include "core/commands/scene_commands.h"
#include "core/foundation/decimal.h"
#include "core/image/resample.h"
#include "exchange/image_files.h"
#include "platform/gui/backend.h"

namespace zelkor {

namespace {

MatchPhotoState g_match;

ImageLine* line_of(MatchPhotoState& m, std::int32_t i) {
    switch (i / 2) {
        case 0: return &m.input.line1;
        case 1: return &m.input.line2;
        case 2: return &m.input.line3;
        case 3: return &m.input.line4;
        default: return nullptr;
    }
}

float length3(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The viewport fit's scale; 0 without a photo or a viewport.
float fit_scale(const MatchPhotoState& m) {
    const AppState& s = app();
    if (!(m.input.width > 0.0f) || !(m.input.height > 0.0f) || s.view_width <= 0 || s.view_height <= 0) return 0.0f;
    return std::min(static_cast<float>(s.view_height) / m.input.height,
                    static_cast<float>(s.view_width) / m.input.width);
}

}  // namespace

MatchPhotoState& match_photo() { return g_match; }

void match_photo_grip(const MatchPhotoState& state, std::int32_t i, float& x, float& y) {
    x = y = 0.0f;
    if (i == 8) {
        x = state.origin_x;
        y = state.origin_y;
        return;
    }
    if (i < 0 || i > 8) return;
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

void remember_view_before_match(MatchPhotoState& m) {
    const AppState& s = app();
    Scene saved;
    saved.eye = s.view_camera.eye;
    saved.target = s.view_camera.target;
    saved.up = s.view_camera.up;
    saved.fov = s.view_camera.fov;
    m.saved_view = saved;
    m.saved_orthographic = s.view_camera.ortho;
}

void start_match_photo(const std::string& path, Image photo) {
    MatchPhotoState& m = g_match;
    const float w = static_cast<float>(photo.width);
    const float h = static_cast<float>(photo.height);
    m.photo = std::move(photo);
    m.photo_path = path;
    m.fitted_photo.release();
    m.fitted_width = m.fitted_height = 0;
    m.fitted_pixels.clear();
    m.input.width = w;
    m.input.height = h;
    static constexpr float kDefaults[9][2] = {{0.10f, 0.60f}, {0.45f, 0.75f}, {0.10f, 0.40f},
                                              {0.45f, 0.35f}, {0.55f, 0.75f}, {0.90f, 0.60f},
                                              {0.55f, 0.35f}, {0.90f, 0.40f}, {0.50f, 0.78f}};
    for (std::int32_t i = 0; i < 9; ++i) set_match_photo_grip(m, i, kDefaults[i][0] * w, kDefaults[i][1] * h);
    if (!m.active) remember_view_before_match(m);
    m.scene_index = -1;
    m.active = true;
    m.photo_shown = true;
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    update_match_photo();
}

void update_match_photo() {
    AppState& s = app();
    MatchPhotoState& m = g_match;
    m.solution = solve_photo_match(m.input);
    if (!m.solution.ok) {
        s.status_text = std::string("Match Photo: ") + m.solution.message + " — move the grips";
        return;
    }
    const PhotoEyePlacement eye = place_photo_eye(m.input, m.solution, m.origin_x, m.origin_y, m.eye_height);
    if (!eye.ok) {
        s.status_text = std::string("Match Photo: ") + eye.message;
        return;
    }
    const float k = fit_scale(m);
    const float view_h = static_cast<float>(s.view_height);
    const float fov = k > 0.0f ? 2.0f * std::atan((view_h / 2.0f) / (k * m.solution.focal_length)) * 180.0f / 3.1415927f
                               : m.solution.fov_degrees;
    const float d = std::clamp(length3(eye.eye), 5.0f, 150.0f);
    s.view_camera.ortho = false;
    Scene scene;
    scene.eye = eye.eye;
    scene.target = eye.eye + m.solution.view_direction * d;
    scene.up = m.solution.up_direction;
    scene.fov = fov;
    // The solved camera holds its tilted up vector until the next orbit change.
    scene.apply_camera();
    m.matched_camera = s.view_camera;
    s.status_text = "Match Photo: fov " + format_fixed(fov, 1) + "° · eye " + format_fixed(m.eye_height, 2) +
                    " m high · drag the red/green lines along the photo's edges, the yellow grip to the origin · "
                    "type an eye height · Enter keeps, Esc cancels";
    s.scene_dirty = true;
}

void finish_match_photo(bool keep) {
    AppState& s = app();
    MatchPhotoState& m = g_match;
    m.active = false;
    if (m.dragged_grip >= 0) backend().release_capture();
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    if (keep && m.solution.ok) {
        m.photo_shown = true;
        s.status_text = "Match Photo kept — the photo shows while the camera stays here";
        if (m.scene_index >= 0 && static_cast<std::size_t>(m.scene_index) < s.document.scenes.size()) {
            Scene scene = s.document.scenes[static_cast<std::size_t>(m.scene_index)];
            scene.eye = s.view_camera.eye;
            scene.target = s.view_camera.target;
            scene.up = s.view_camera.up;
            scene.fov = s.view_camera.fov;
            scene.photo = m.photo_path;
            scene.photo_match = match_photo_state();
            const std::string name = scene.name;
            run_command(s, std::make_unique<SetSceneCommand>(&s.document, static_cast<std::uint64_t>(m.scene_index),
                                                             std::move(scene)));
            s.status_text = "Matched photo updated in «" + name + "» — Ctrl+Z undoes";
        }
    } else {
        m.photo_shown = false;
        m.saved_view.apply_camera();
        s.view_camera.ortho = false;
        s.view_camera.ortho_height = 20.0f;
        s.view_camera.ortho = m.saved_orthographic;
        s.status_text = "Match Photo cancelled — camera restored";
    }
    s.scene_dirty = true;
}

bool camera_at_match_photo_view() {
    const Camera& c = app().view_camera;
    const Camera& m = g_match.matched_camera;
    return length3(c.eye - m.eye) < 0.001f && length3(c.target - m.target) < 0.001f &&
           length3(c.up - m.up) < 0.001f && std::fabs(c.fov - m.fov) < 0.001f && !c.ortho;
}

namespace {

// Where the photo sits, without the fitted copy.
bool photo_placement(MatchPhotoFit& out) {
    const AppState& s = app();
    const MatchPhotoState& m = g_match;
    const float k = fit_scale(m);
    if (!(k > 0.0f)) return false;
    out.scale = k;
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
        if (!load_texture_image(scene.photo, photo) || photo.width <= 0 || photo.height <= 0) {
            s.status_text = "Match Photo: this scene's photo is missing — " + scene.photo;
            return;
        }
        m.input.width = static_cast<float>(photo.width);
        m.input.height = static_cast<float>(photo.height);
        m.photo = std::move(photo);
        m.photo_path = scene.photo;
        m.fitted_width = m.fitted_height = 0;
        m.fitted_pixels.clear();
    }
    m.active = false;
    m.photo_shown = true;
    m.matched_camera = s.view_camera;
    if (scene.photo_match.size() == 19) {
        for (std::int32_t i = 0; i < 9; ++i)
            set_match_photo_grip(m, i, scene.photo_match[static_cast<std::size_t>(2 * i)],
                                 scene.photo_match[static_cast<std::size_t>(2 * i + 1)]);
        m.eye_height = scene.photo_match[18] > 0.0f ? scene.photo_match[18] : 1.6f;
        m.solution = solve_photo_match(m.input);
    }
    m.scene_index = -1;
    for (std::size_t i = 0; i < s.document.scenes.size(); ++i)
        if (&s.document.scenes[i] == &scene) m.scene_index = static_cast<std::int32_t>(i);
}

void blend_match_photo_under_frame(std::vector<std::uint8_t>& bgra, std::int32_t w, std::int32_t h, bool bottom_up) {
    const AppState& s = app();
    MatchPhotoFit fit;
    if (!match_photo_visible() || w <= 0 || h <= 0 || bgra.size() < static_cast<std::size_t>(w) * h * 4 ||
        !fit_match_photo(fit) || g_match.fitted_pixels.empty())
        return;
    const std::vector<std::uint32_t>& photo = g_match.fitted_pixels;
    const float sx = static_cast<float>(s.view_width) / static_cast<float>(w);
    const float sy = static_cast<float>(s.view_height) / static_cast<float>(h);
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t row = bottom_up ? h - 1 - i : i;
        const std::int32_t qy = static_cast<std::int32_t>(sy * (static_cast<float>(row) + 0.5f) - fit.top);
        for (std::int32_t j = 0; j < w; ++j) {
            std::uint8_t* px = &bgra[(static_cast<std::size_t>(i) * w + j) * 4];
            const std::uint32_t a = px[3];
            if (a == 255) continue;
            px[3] = 255;
            const std::int32_t qx = static_cast<std::int32_t>(sx * (static_cast<float>(j) + 0.5f) - fit.left);
            if (qx < 0 || qy < 0 || qx >= fit.width || qy >= fit.height) continue;
            const std::uint32_t c = photo[static_cast<std::size_t>(qy) * fit.width + qx];
            const std::uint32_t photo_bgr[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
            for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>((px[k] * a + photo_bgr[k] * (255 - a)) / 255);
        }
    }
}

bool match_photo_press(std::int32_t x, std::int32_t y) {
    if (!g_match.active) return false;
    g_match.dragged_grip = match_photo_grip_at(x, y);
    if (g_match.dragged_grip >= 0 && app().main_window) backend().set_capture(app().main_window);
    return true;
}

bool match_photo_drag(std::int32_t x, std::int32_t y) {
    MatchPhotoState& m = g_match;
    if (!m.active || m.dragged_grip < 0) return false;
    MatchPhotoFit fit;
    if (fit_match_photo(fit)) {
        const float gx = std::clamp((static_cast<float>(x) - fit.left) / fit.scale, 0.0f, m.input.width);
        const float gy = std::clamp((static_cast<float>(y) - fit.top) / fit.scale, 0.0f, m.input.height);
        set_match_photo_grip(m, m.dragged_grip, gx, gy);
        update_match_photo();
    }
    return true;
}

bool match_photo_release() {
    if (g_match.dragged_grip < 0) return false;
    g_match.dragged_grip = -1;
    backend().release_capture();
    return true;
}

bool match_photo_char(char32_t ch) {
    MatchPhotoState& m = g_match;
    if (!m.active) return false;
    std::u16string& t = m.typed_eye_height;
    if (ch == 8) {
        if (!t.empty()) t.pop_back();
    } else if (ch == ',') {
        t.push_back(u'.');
    } else if ((ch >= '0' && ch <= '9') || ch == '.') {
        t.push_back(static_cast<char16_t>(ch));
    }
    if (!t.empty()) app().status_text = "Eye height " + std::string(t.begin(), t.end()) + " m_. Press Enter to set it.";
    return true;
}

bool match_photo_key(std::uint32_t key) {
    MatchPhotoState& m = g_match;
    if (!m.active) return false;
    if (key == gui::VK_RETURN) {
        if (!m.typed_eye_height.empty()) {
            const std::string text(m.typed_eye_height.begin(), m.typed_eye_height.end());
            m.typed_eye_height.clear();
            std::size_t used = 0;
            const double value = read_c_double(text, used).value_or(0.0);
            if (value > 0.0) m.eye_height = static_cast<float>(value);
            update_match_photo();
        } else {
            finish_match_photo(true);
        }
    } else if (key == gui::VK_ESCAPE) {
        finish_match_photo(false);
    }
    return true;
}

void do_match_new_photo(gui::WindowId window) {
    static const FilterList filters = {{"Photos (*.jpg;*.jpeg;*.png;*.bmp)", "*.jpg;*.jpeg;*.png;*.bmp"},
                                       {"All", "*.*"}};
    std::string path;
    if (!ask_picture_path(window, "", filters, false, path)) return;
    Image photo;
    if (!load_texture_image(path, photo) || photo.width == 0 || photo.height == 0) {
        app().status_text = "Match Photo: could not read that file (JPEG, PNG or BMP)";
        return;
    }
    start_match_photo(path, std::move(photo));
}

void do_edit_matched_photo() {
    AppState& s = app();
    MatchPhotoState& m = match_photo();
    if (m.active) return;
    if (m.photo.width == 0 || !m.photo_shown || !camera_at_match_photo_view()) {
        s.status_text = "Edit Matched Photo: go to a scene with a matched photo first";
        return;
    }
    remember_view_before_match(m);
    m.active = true;
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    update_match_photo();
}

}  // namespace zelkor
