/*
 * Paints the main window and supplies the services around it: viewport size, window title,
 * tooltip, scene camera and measurement text. A paint fits the viewport to the client area,
 * rebuilds the camera from the orbit, draws the 3-D view by GPU or by CPU raster, and then lays
 * overlays, tray and status bar over it. The functions share the application state. Those that
 * change what is seen mostly set that state and invalidate the window, leaving the drawing to the
 * next paint.
 */
#include "app/selection_summary.h"
#include "app/chrome_services.h"
#include "app/typed_value.h"
#include "core/foundation/decimal.h"
#include "app/window_input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome_layout.h"
#include "app/find_show.h"
#include "app/hud/hud_frame.h"
#include "app/gui_services.h"
#include "app/perf_trace.h"
#include "app/persistence_services.h"
#include "app/shell.h"
#include "app/match_photo_session.h"
#include "app/ui_scale.h"
#include "app/render_thread.h"
#include "app/viewport_presentation.h"
#include "core/image/image.h"
#include "render/cpu/raycast.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {

const char* const kShortcutSummary =
    "Zelkor — C Circle · D Door · W Window · F Offset · Shift+A Array · L Line · R Rectangle · "
    "P Push/Pull · M Move · Q Rotate · S Scale · E Erase · T Tape · B Paint · Space Select · "
    "Ctrl+Z Undo · Ctrl+Y Redo · Ctrl+S Save · Ctrl+O Open";

// Also the y at which the viewport begins in the client area.
std::int32_t toolbar_area_height() { return toolbar_band_height() + scene_tab_band_height(); }

namespace {
// Only the last part of the path is shown: "plans/house.skp" gives "house.skp". A document without
// a path goes by its untitled name.
std::string display_name() {
    const std::string& p = app().document_path;
    if (p.empty()) return app().untitled_name;
    return std::filesystem::path(p).filename().string();
}
}  // namespace

// RGBA is replaced only on success; a failed cast or an image of another size returns false and
// leaves the caller's buffer as it was. On success the pixels are moved, not copied.
bool raycast_view(std::vector<std::uint8_t>& rgba, int width, int height) {
    AppState& s = app();
    RaycastSettings rs = view_raycast_settings();
    if (s.show_selection) rs.set_highlighted_faces(s.selected_faces);
    Image image;
    if (!raycast_image(rs, image, s.document, s.root_mesh, width, height, 1.0f) || image.width != width ||
        image.height != height)
        return false;
    rgba = std::move(image.pixels);
    return true;
}

void draw_cpu_raster(gui::PaintSurface& surface, int x, int y) {
    AppState& s = app();
    // Half size while the view moves; the frame is kept while its key holds.
    const std::int32_t fw = s.interacting ? std::max(1, s.view_width / 2) : s.view_width;
    // A moving view of 801 x 601 is rendered at 400 x 300; the lower bound of 1 keeps a one-pixel
    // view from halving to 0.
    const std::int32_t fh = s.interacting ? std::max(1, s.view_height / 2) : s.view_height;
    if (!cpu_frame_is_current(fw, fh)) render_cpu_frame(fw, fh);
    CpuFrame& f = s.cpu_frame;
    blend_match_photo_under_frame(f.pixels, f.width, f.height, f.bottom_up);
    if (f.pixels.empty()) return;
    // A frame of the view's own size is copied one to one; another size falls through to the
    // scaled draw below.
    if (f.width == s.view_width && f.height == s.view_height) {
        surface.draw_image(x, y, f.pixels.data(), f.width, f.height, f.bottom_up);
        return;
    }
    // A half-size frame scaled up, each pixel to a block of whole pixels.
    gui::ImageView view{f.pixels.data(), f.width, f.height, f.width * 4, false};
    surface.draw_image(view, x, y, s.view_width, s.view_height, false);
}

// The order matters: bands and camera are settled before the 3-D view is drawn, the grounds are
// filled before the image, and the overlays follow the image they lie on. The stamps mark the ends
// of these stages for the performance figures.
void paint_main_window(gui::WindowId window) {
    PaintFigures& pf = perf_trace().paint;
    // Every stamp starts at the present time, so a paint that returns early for lack of a surface
    // leaves no times from the frame before.
    for (double& s : pf.stamps) s = perf_clock_ms();
    pf.frame_produced = false;
    pf.swap_ms = pf.pace_ms = pf.present_ms = pf.overlay_draw_ms = 0;
    gui::PaintSurface* surface = backend().paint_surface(window);
    if (!surface) return;
    AppState& s = app();
    const int w = surface->width();
    const int h = surface->height();
    const int status_h = status_bar_height();
    // The chrome's bands follow the scenes and the toolbars without a resize.
    if (fit_viewport_to_client(w, h)) s.scene_dirty = true;
    const int vx = palette_width();
    const int vy = toolbar_area_height();
    update_camera_from_orbit();
    // A navigation drag: a middle-button drag, or a left drag while a navigation mode owns it.
    const bool view_moving = s.middle_drag || (s.left_drag && s.nav_mode != NavMode::None);
    // Compares the flag of the last paint with the present one, so it must run before the next
    // line overwrites it. The tick is taken once, on the first paint after the drag ends.
    if (s.interacting && !view_moving) s.interaction_end_tick = shell_tick_ms();
    s.interacting = view_moving;

    // The 3-D view first: the viewport made usable, its child placed or hidden, the frame drawn.
    const double ensure_start = perf_clock_ms();
    bool gl = ensure_gpu_viewport();
    pf.ensure_ms = perf_clock_ms() - ensure_start;
    GpuViewport& v = s.gpu_viewport;
    if (gl) {
        // In direct mode the frame appears in a child window, which is placed before it is shown.
        // Otherwise the child is hidden, so that it does not cover the image copied to the surface
        // below.
        if (s.direct_present_active) {
            v.set_window_rect(vx, vy, s.view_width, s.view_height);
            v.show_window(true);
        } else {
            v.show_window(false);
        }
        draw_viewport_gl(s.view_width, s.view_height);
        // Read again after the draw: if GL was given up during it, this same paint goes on with
        // the CPU raster instead of leaving the viewport empty.
        gl = s.gl_enabled && !s.gl_failed;
    }
    pf.direct_present_active = s.direct_present_active;
    pf.gpu_ms = s.last_frame_stats.gpu_ms;
    pf.drawn_pieces = s.last_frame_stats.drawn_pieces;
    pf.total_pieces = s.last_frame_stats.total_pieces;
    pf.stamps[1] = perf_clock_ms();

    surface->fill_rect({0, 0, w, h}, 0xF0F0F0);
    surface->fill_rect({vx, vy, vx + s.view_width, vy + s.view_height}, 0xE9EDF2);

    // Three cases: without GL the CPU raster is drawn, with GL but no direct window the read-back
    // image is copied, and in direct mode nothing is drawn here. If no valid read-back exists, the
    // plain fill above remains visible.
    if (!gl) {
        draw_cpu_raster(*surface, vx, vy);
    } else if (!s.direct_present_active && s.readback_valid && !s.readback_pixels.empty()) {
        surface->draw_image(vx, vy, s.readback_pixels.data(), s.readback_width, s.readback_height, true);
    }
    pf.stamps[2] = pf.stamps[3] = perf_clock_ms();
    // The plan's section and the cursor's floor snap, before the overlays draw them.
    refresh_plan_section();
    refresh_plan_hover();
    // Overlays must go where the frame is: into the GPU frame in direct mode, since the child
    // window lies over the surface, and onto the surface otherwise.
    if (gl && s.direct_present_active)
        draw_gpu_overlays(view_moving);
    else
        draw_cpu_overlays(*surface, vx, vy, s.view_width, s.view_height, view_moving, ui_overlay_font());
    pf.stamps[4] = perf_clock_ms();

    // The direct frame goes out before the chrome without pacing, after it with pacing, so
    // that waiting for the vertical blank does not hold the chrome back.
    const bool direct = gl && s.direct_present_active;
    const int pacing = present_pacing();
    if (direct && pacing == 0) {
        const double t = perf_clock_ms();
        present_direct_frame();
        pf.present_ms += perf_clock_ms() - t;
    }
    paint_tray(*surface);
    // Filled after the tray, so the status bar covers whatever of the tray reaches into its band.
    surface->fill_rect({0, h - status_h, w, h}, 0xDCDCDC);
    surface->draw_text({ui_scaled(6), h - status_h, w, h}, s.status_text, ui_message_font(backend()), 0x202020);
    pf.stamps[5] = pf.stamps[6] = perf_clock_ms();
    // The direct flag is tested again because painting the chrome lies between its first reading
    // and this point. The two present blocks exclude each other through the pacing value, so a
    // frame goes out at most once.
    if (direct && pacing != 0 && s.direct_present_active) {
        const double t = perf_clock_ms();
        present_direct_frame();
        pf.present_ms += perf_clock_ms() - t;
    }
    pf.stamps[7] = perf_clock_ms();
    // A summary too large for the click is counted once this frame is on screen.
    post_owed_selection_summary(s);
    ShellState& sh = shell();
    // Timer 9 is started once in the life of the shell state, after the first paint has been
    // drawn.
    if (!sh.first_paint_done) {
        sh.first_paint_done = true;
        backend().set_timer(window, 9, 15);
    }
}

// Marks the scene dirty whether or not the fitted size changed, unlike the paint, which does so
// only on a change.
void update_viewport_size(gui::WindowId window) {
    AppState& s = app();
    const gui::Rect r = backend().client_rect(window);
    fit_viewport_to_client(r.width(), r.height());
    hide_tracking_tooltip(window);
    s.scene_dirty = true;
    backend().invalidate(window);
}

void update_window_title() {
    const AppState& s = app();
    if (s.main_window)
        backend().set_window_text(s.main_window, window_title_text(s.modified, display_name(), "Zelkor"));
}

void invalidate_viewport(gui::WindowId window) { backend().invalidate(window); }

// Without a tooltip window it returns before touching timer 7.
void hide_tracking_tooltip(gui::WindowId window) {
    if (!app().tooltip_window) return;
    backend().kill_timer(window, 7);
    backend().hide_tooltip(window);
}

std::u16string toolbar_command_tooltip(std::int32_t) { return {}; }

// Does nothing unless Shift holds the lock, so a lock taken in another way survives the call. The
// window may be 0, in which case the lock is still released but no repaint is requested.
void end_shift_lock(gui::WindowId window) {
    if (!shell().shift_lock_held) return;
    shell().shift_lock_held = false;
    // The lock Shift took goes with it.
    set_inference_lock(std::nullopt);
    if (window != 0) backend().invalidate(window);
}

void ensure_library_definitions() {}
void choose_door_or_window(int) {}

// Turns the scene's eye and target into orbit values. An eye at (3, 0, 4) from the target gives
// distance 5, pitch asin(4 / 5) = 0.927 and yaw 0.
void apply_scene_camera(const Scene& scene) {
    AppState& s = app();
    // The test has to come first: std::clamp hands a NaN back unchanged, so the limits further
    // down would not stop one.
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // A camera that is not finite (a damaged scene) leaves the view where it is.
    if (!finite(scene.eye) || !finite(scene.target) || !finite(scene.up) || !std::isfinite(scene.fov)) return;
    const Vec3 d = scene.eye - scene.target;
    float dist = length(d);
    // An eye practically on its target gives no usable distance, so 3 stands in for it.
    if (dist < 1e-4f) dist = 3.0f;
    s.orbit_target = scene.target;
    s.orbit_distance = std::clamp(dist, 0.01f, 200.0f);
    // Uses the true length, not the replaced distance. The tiny divisor avoids 0 / 0 when eye and
    // target coincide, giving pitch 0. The outer limits, about 89 degrees, keep the view short of
    // straight up or down.
    s.orbit_pitch = std::clamp(std::asin(std::clamp(d.z / std::max(length(d), 1e-12f), -1.0f, 1.0f)), -1.5533f, 1.5533f);
    s.orbit_yaw = std::atan2(d.y, d.x);
    s.view_camera.fov = scene.fov;
    hold_up_vector(scene.up);
    // Runs once target, distance, angles, field of view and up vector are all set, so the camera
    // is not built from a mix of old and new values.
    update_camera_from_orbit();
    if (!scene.photo.empty()) apply_scene_match_photo(scene);
}

// The extension is appended, not exchanged: "view.1" becomes "view.1.png".
bool save_view_screenshot(gui::WindowId window, const std::string& base_path) {
    return backend().write_window_png(window, base_path + ".png", nullptr);
}

MeasurementBoxContent measurement_box_content() {
    MeasurementBoxContent box = measurement_box_text();
    // Text being typed is shown exactly as entered; only a value the program supplies is converted
    // for display.
    if (!box.typing) box.value = to_display_decimal(box.value);
    return box;
}

std::string compose_tool_hint(const std::string& status) { return status; }

// Returns direct children only, in their stored order, skipping null entries; without a root the
// list is empty. The pointers do not own the nodes and hold only while the document keeps them.
std::vector<SceneNode*> root_children(const Document& document) {
    std::vector<SceneNode*> out;
    if (const SceneNode* root = document.root())
        for (const auto& child : root->children)
            if (child) out.push_back(child.get());
    return out;
}

}  // namespace zelkor
