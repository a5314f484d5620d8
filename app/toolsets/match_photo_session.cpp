// Match Photo being edited in the window: starting on a photo, the solve that moves the view
// camera, the grips' drags, the typed eye height, and keeping or cancelling the match (the
// record itself, its grips and its picture under the frame are view/matched_photo's).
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
#include "exchange/image_files.h"
#include "platform/gui/backend.h"

namespace zelkor {

// The projection flag is kept in its own field beside the Scene. finish_match_photo applies the
// Scene first and writes the flag back afterwards, so both must be filled here together.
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
    MatchPhotoState& m = match_photo();
    // The size is read before the photo is moved away below; the grips and the solver input both
    // work in these photo pixels.
    const float w = static_cast<float>(photo.width);
    const float h = static_cast<float>(photo.height);
    m.photo = std::move(photo);
    m.photo_path = path;
    // The fitted copy, its size and its pixels came from the previous photo, so they are dropped
    // together.
    m.fitted_photo.release();
    m.fitted_width = m.fitted_height = 0;
    m.fitted_pixels.clear();
    m.input.width = w;
    m.input.height = h;
    // Grip places as fractions of the photo's width and height: on a 1000 x 800 photo grip 0
    // starts at (100, 480).
    static constexpr float kDefaults[9][2] = {{0.10f, 0.60f}, {0.45f, 0.75f}, {0.10f, 0.40f},
                                              {0.45f, 0.35f}, {0.55f, 0.75f}, {0.90f, 0.60f},
                                              {0.55f, 0.35f}, {0.90f, 0.40f}, {0.50f, 0.78f}};
    for (std::int32_t i = 0; i < 9; ++i) set_match_photo_grip(m, i, kDefaults[i][0] * w, kDefaults[i][1] * h);
    // On a restart during editing the view camera may already have been moved by a solve. Saving
    // it again would make Esc return to that solved camera instead of the user's own view.
    if (!m.active) remember_view_before_match(m);
    // With -1 no scene is tied to the match, so keeping it skips the scene command in
    // finish_match_photo.
    m.scene_index = -1;
    m.active = true;
    m.photo_shown = true;
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    update_match_photo();
}

// Runs again after every change of a grip or the eye height. Both refusals return before the
// camera is touched, but m.solution has been replaced by then, and finish_match_photo reads its ok
// flag to decide whether the match can be kept.
void update_match_photo() {
    AppState& s = app();
    MatchPhotoState& m = match_photo();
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
    const float k = match_photo_fit_scale(m);
    const float view_h = static_cast<float>(s.view_height);
    // The focal length is in photo pixels, so it is scaled to the size the photo has in the view.
    // With a view 800 high, k = 0.5 and a focal length of 800 this gives 2 * atan(400 / 400) = 90
    // degrees. Without a usable scale the solver's own angle is used.
    const float fov = k > 0.0f ? 2.0f * std::atan((view_h / 2.0f) / (k * m.solution.focal_length)) * 180.0f / 3.1415927f
                               : m.solution.fov_degrees;
    // This sets only how far ahead the target lies, not the view direction: an eye 2 from the
    // origin gets a target 5 ahead, one at 400 a target 150 ahead.
    const float d = std::clamp(length(eye.eye), 5.0f, 150.0f);
    s.view_camera.ortho = false;
    Scene scene;
    scene.eye = eye.eye;
    scene.target = eye.eye + m.solution.view_direction * d;
    scene.up = m.solution.up_direction;
    scene.fov = fov;
    // The solved camera holds its tilted up vector until the next orbit change.
    scene.apply_camera();
    // Copied after apply_camera, so it holds the camera as applied.
    m.matched_camera = s.view_camera;
    s.status_text = "Match Photo: fov " + format_fixed(fov, 1) + "° · eye " + format_fixed(m.eye_height, 2) +
                    " m high · drag the red/green lines along the photo's edges, the yellow grip to the origin · "
                    "type an eye height · Enter keeps, Esc cancels";
    s.scene_dirty = true;
}

void finish_match_photo(bool keep) {
    AppState& s = app();
    MatchPhotoState& m = match_photo();
    m.active = false;
    // Capture is held only while a grip is dragged, so this test must come before dragged_grip is
    // reset.
    if (m.dragged_grip >= 0) backend().release_capture();
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    // A request to keep without a valid solve falls through to the cancel branch and brings the
    // old camera back.
    if (keep && m.solution.ok) {
        m.photo_shown = true;
        s.status_text = "Match Photo kept — the photo shows while the camera stays here";
        if (m.scene_index >= 0 && static_cast<std::size_t>(m.scene_index) < s.document.scenes.size()) {
            // The changes go into a copy, and the command puts it into the document, so undo has
            // the former scene to return to. An index outside the scene list skips this step,
            // while the photo still stays shown.
            Scene scene = s.document.scenes[static_cast<std::size_t>(m.scene_index)];
            scene.eye = s.view_camera.eye;
            scene.target = s.view_camera.target;
            scene.up = s.view_camera.up;
            scene.fov = s.view_camera.fov;
            scene.photo = m.photo_path;
            scene.photo_match = match_photo_state();
            // Copied now because the scene is moved into the command before the status line needs
            // its name.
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

// While editing, a press that misses the grips is taken as well, so it does not reach the window's
// other tools; dragged_grip is then negative and the drag that follows is ignored.
bool match_photo_press(std::int32_t x, std::int32_t y) {
    if (!match_photo().active) return false;
    match_photo().dragged_grip = match_photo_grip_at(x, y);
    if (match_photo().dragged_grip >= 0 && app().main_window) backend().set_capture(app().main_window);
    return true;
}

bool match_photo_drag(std::int32_t x, std::int32_t y) {
    MatchPhotoState& m = match_photo();
    if (!m.active || m.dragged_grip < 0) return false;
    MatchPhotoFit fit;
    if (fit_match_photo(fit)) {
        // Turns the cursor into photo pixels by undoing the fit: with left = 100 and scale = 0.5,
        // x = 300 becomes 400. The clamp holds the grip on the photo when the cursor leaves it.
        const float gx = std::clamp((static_cast<float>(x) - fit.left) / fit.scale, 0.0f, m.input.width);
        const float gy = std::clamp((static_cast<float>(y) - fit.top) / fit.scale, 0.0f, m.input.height);
        set_match_photo_grip(m, m.dragged_grip, gx, gy);
        update_match_photo();
    }
    return true;
}

bool match_photo_release() {
    if (match_photo().dragged_grip < 0) return false;
    match_photo().dragged_grip = -1;
    backend().release_capture();
    return true;
}

bool match_photo_char(char32_t ch) {
    MatchPhotoState& m = match_photo();
    if (!m.active) return false;
    std::u16string& t = m.typed_eye_height;
    // Character 8 is Backspace. A comma is stored as a point, so "1,7" reads as 1.7; other
    // characters are swallowed without changing the text.
    if (ch == 8) {
        if (!t.empty()) t.pop_back();
    } else if (ch == ',') {
        t.push_back(u'.');
    } else if ((ch >= '0' && ch <= '9') || ch == '.') {
        t.push_back(static_cast<char16_t>(ch));
    }
    // The buffer holds only digits and points, so narrowing it to char loses nothing.
    if (!t.empty()) app().status_text = "Eye height " + std::string(t.begin(), t.end()) + " m_. Press Enter to set it.";
    return true;
}

bool match_photo_key(std::uint32_t key) {
    MatchPhotoState& m = match_photo();
    if (!m.active) return false;
    if (key == gui::VK_RETURN) {
        // Enter has two meanings: with typed text it sets the height and solves again, with none
        // it keeps the match. Typing a height and keeping the result therefore takes Enter twice.
        if (!m.typed_eye_height.empty()) {
            const std::string text(m.typed_eye_height.begin(), m.typed_eye_height.end());
            m.typed_eye_height.clear();
            std::size_t used = 0;
            // Unreadable text counts as 0, and only values above 0 replace the height; otherwise
            // the solve repeats with the former one.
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
    // An empty picture is refused here because the grips and the solve are laid out from its size.
    // A session already under way stays as it was.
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
    // The early return above keeps a running session's saved view from being overwritten. The
    // grips, origin and eye height are left alone, so editing resumes from the last match.
    remember_view_before_match(m);
    m.active = true;
    m.dragged_grip = -1;
    m.typed_eye_height.clear();
    update_match_photo();
}

}  // namespace zelkor
