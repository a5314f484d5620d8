#include "app/selection/selection_summary.h"
#include "app/shell/chrome_services.h"
#include "app/input/typed_value.h"
#include "app/input/typing_axis_utilities.h"
#include "core/foundation/decimal.h"
#include "app/input/window_input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/chrome/scene_tabs.h"
#include "app/chrome/status_bar.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_layout.h"
#include "app/toolsets/find_show.h"
#include "app/hud/hud_frame.h"
#include "app/services/gui_services.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/services/shell_state.h"
#include "app/toolsets/match_photo_session.h"
#include "app/services/ui_scale.h"
#include "app/view/render_thread.h"
#include "app/view/view_frame.h"
#include "app/view/viewport_presentation.h"
#include "app/shell/warm_up.h"
#include "app/actions/plan_view.h"
#include "core/image/image.h"
#include "core/image/png.h"
#include "exchange/import_into_mesh.h"
#include "platform/files.h"
#include "platform/priority.h"
#include "render/cpu/raycast.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {

CpuFrameSize cpu_frame_size(const AppState& s, bool gl_preparing) {
    // Half size while the view moves, and while the OpenGL viewport that is about to take
    // over is still being prepared: the CPU frame then only bridges a short wait.
    const bool half = s.interacting || (gl_preparing && s.gl_enabled && !s.gl_failed);
    if (!half) return {s.view_width, s.view_height};
    return {std::max(1, s.view_width / 2), std::max(1, s.view_height / 2)};
}

void draw_cpu_raster(gui::PaintSurface& surface, int x, int y) {
    AppState& s = app();
    // The frame is kept while its key holds.
    const CpuFrameSize size = cpu_frame_size(s, gl_prepare_pending());
    if (!cpu_frame_is_current(size.width, size.height)) render_cpu_frame(size.width, size.height);
    CpuFrame& f = s.cpu_frame;
    blend_match_photo_under_frame(f.pixels, f.width, f.height, f.bottom_up);
    if (f.pixels.empty()) return;
    if (f.width == s.view_width && f.height == s.view_height) {
        surface.draw_image(x, y, f.pixels.data(), f.width, f.height, f.bottom_up);
        return;
    }
    // A half-size frame scaled up, each pixel to a block of whole pixels.
    gui::ImageView view{f.pixels.data(), f.width, f.height, f.width * 4, false};
    surface.draw_image(view, x, y, s.view_width, s.view_height, false);
}

namespace {
bool rect_meets(const gui::Rect& a, const gui::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool region_meets(const std::vector<gui::Rect>& region, const gui::Rect& r) {
    return std::any_of(region.begin(), region.end(), [&](const gui::Rect& p) { return rect_meets(p, r); });
}
gui::Rect intersect(const gui::Rect& a, const gui::Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
// The GL child is narrowed by half a scaled pixel while the tray is shown, so its edge
// never covers the tray's border.
int gl_child_trim() { return tray_width() > 0 ? ui_scaled(1) / 2 : 0; }
}  // namespace

Camera overlay_camera(const AppState& s, bool gpu_ready) {
    FrameKey now;
    now.camera = s.view_camera;
    const bool from_gpu = gpu_ready && s.readback_valid && s.gl_enabled && !s.gl_failed;
    return from_gpu && !FrameKey::same_view(now, s.last_frame_params) ? s.last_frame_params.camera : s.view_camera;
}

void paint_main_window(gui::WindowId window) {
    PaintFigures& pf = perf_trace().paint;
    for (double& s : pf.stamps) s = perf_clock_ms();
    pf.frame_produced = false;
    pf.swap_ms = pf.pace_ms = pf.present_ms = pf.overlay_draw_ms = 0;
    gui::PaintSurface* surface = backend().paint_surface(window);
    if (!surface) return;
    // A paint that arrives while a pick has a camera installed draws with the view camera;
    // the installed one is back when the paint returns.
    ActiveCameraGuard camera_override;
    active_camera = nullptr;
    AppState& s = app();
    ShellState& sh = shell();
    // A layout that no longer fits the client area is recomputed, and all of it repainted.
    if (surface->width() > 0 && surface->height() > 0 && fit_viewport_to_client(surface->width(), surface->height()))
        update_viewport_size(window);
    const int vx = palette_width();
    const int vy = toolbar_area_height();
    const int status_h = status_bar_height();
    update_camera_from_orbit();
    // The matched photo is drawn behind the model when the view stands where it was matched.
    s.photo_background = match_photo_visible();
    // A navigation drag: a middle-button drag, or a left drag while a navigation mode owns it.
    const bool view_moving = s.middle_drag || (s.left_drag && s.nav_mode != NavMode::None);
    if (s.interacting && !view_moving) s.interaction_end_tick = shell_tick_ms();
    s.interacting = view_moving;

    // The 3-D view first: the viewport made usable, its child placed or hidden, the frame drawn.
    const double ensure_start = perf_clock_ms();
    bool gl = ensure_gpu_viewport();
    pf.ensure_ms = perf_clock_ms() - ensure_start;
    GpuViewport& v = s.gpu_viewport;
    if (gl) {
        if (s.direct_present_active) {
            v.set_window_rect(vx, vy, std::max(1, s.view_width - gl_child_trim()), s.view_height);
            v.show_window(true);
        } else {
            v.show_window(false);
        }
        draw_viewport_gl(s.view_width, s.view_height);
        gl = s.gl_enabled && !s.gl_failed;
    } else {
        const CpuFrameSize size = cpu_frame_size(s, gl_prepare_pending());
        if (!cpu_frame_is_current(size.width, size.height)) render_cpu_frame(size.width, size.height);
    }
    const bool direct = gl && s.direct_present_active;
    pf.direct_present_active = s.direct_present_active;
    pf.gpu_ms = s.last_frame_stats.gpu_ms;
    pf.drawn_pieces = s.last_frame_stats.drawn_pieces;
    pf.total_pieces = s.last_frame_stats.total_pieces;
    pf.stamps[1] = perf_clock_ms();

    // The back buffer covers the whole layout and is kept between paints; a new size makes
    // a new one, which is then painted and copied whole.
    const int W = std::max(1, chrome_client_width());
    const int H = std::max(1, vy + s.view_height + status_h);
    bool fresh = false;
    if (!sh.back_buffer || sh.back_buffer->width() != W || sh.back_buffer->height() != H) {
        sh.back_buffer = backend().create_back_buffer(window, W, H);
        fresh = true;
    }
    if (!sh.back_buffer) return;
    gui::ImagePaintSurface& bb = *sh.back_buffer;
    std::vector<gui::Rect> region = backend().paint_rects(window);
    if (region.empty()) region.push_back({0, 0, surface->width(), surface->height()});
    const gui::Rect top_band{0, 0, W, vy};
    const gui::Rect palette{0, vy, vx, vy + s.view_height};
    const gui::Rect viewport{vx, vy, vx + s.view_width, vy + s.view_height};
    const gui::Rect tray = tray_rect();
    const gui::Rect status{0, vy + s.view_height, W, vy + s.view_height + status_h};

    if (fresh || region_meets(region, top_band) || (vx > 0 && region_meets(region, palette))) {
        paint_toolbars(bb);
        paint_scene_tabs(bb);
    }
    const bool paint_view = fresh || region_meets(region, viewport);
    if (paint_view) {
        bb.save();
        bb.clip_rect(viewport.left, viewport.top, viewport.width(), viewport.height());
        if (direct) {
            pf.stamps[2] = perf_clock_ms();  // no image to copy: the frame shows in its own window
            // The plan's section and the cursor's floor snap, before the overlays draw them.
            refresh_plan_section();
            refresh_plan_hover();
            draw_gpu_overlays(view_moving);
            pf.stamps[3] = perf_clock_ms();
        } else {
            bb.fill_rect(viewport, 0xE9EDF2);
            if (!gl) {
                draw_cpu_raster(bb, vx, vy);
            } else if (s.readback_valid && !s.readback_pixels.empty()) {
                blend_match_photo_under_frame(s.readback_pixels, s.readback_width, s.readback_height, true);
                bb.draw_image(vx, vy, s.readback_pixels.data(), s.readback_width, s.readback_height, true);
            }
            pf.stamps[2] = perf_clock_ms();
            refresh_plan_section();
            refresh_plan_hover();
            const Camera view_camera = s.view_camera;
            s.view_camera = overlay_camera(s, gl);
            draw_cpu_overlays(bb, vx, vy, s.view_width, s.view_height, view_moving, ui_overlay_font());
            s.view_camera = view_camera;
            pf.stamps[3] = perf_clock_ms();
        }
        bb.restore();
    }
    pf.stamps[2] = std::max(pf.stamps[2], pf.stamps[1]);
    pf.stamps[3] = std::max(pf.stamps[3], pf.stamps[2]);

    // The direct frame goes out before the chrome without pacing, after it with pacing, so
    // that waiting for the vertical blank does not hold the chrome back.
    const int pacing = present_pacing();
    if (direct && paint_view && pacing == 0) {
        const double t = perf_clock_ms();
        present_direct_frame();
        pf.present_ms += perf_clock_ms() - t;
    }
    if (fresh || region_meets(region, tray))
        paint_tray(bb);
    else if (paint_view && tray.width() > 0)
        paint_tray_outline(bb);
    pf.stamps[4] = perf_clock_ms();
    if (fresh || region_meets(region, status)) paint_status_bar(bb);
    pf.stamps[5] = perf_clock_ms();

    // Onto the window: only the chrome around a GL child that shows its own frame, else the
    // painted region (everything for a new back buffer).
    const gui::Rect whole{0, 0, W, H};
    if (direct && v.hwnd && v.host && v.host->child_shown(v.hwnd)) {
        const gui::Rect tray_wide{tray.width() > 0 ? tray.left - gl_child_trim() : tray.left, tray.top, tray.right,
                                  tray.bottom};
        for (const gui::Rect& part : {top_band, palette, tray_wide, status})
            for (const gui::Rect& p : fresh ? std::vector<gui::Rect>{whole} : region) {
                const gui::Rect r = intersect(part, p);
                if (r.width() > 0 && r.height() > 0) surface->copy_rect(bb, r);
            }
    } else {
        for (const gui::Rect& p : fresh ? std::vector<gui::Rect>{whole} : region) {
            const gui::Rect r = intersect(whole, p);
            if (r.width() > 0 && r.height() > 0) surface->copy_rect(bb, r);
        }
    }
    pf.stamps[6] = perf_clock_ms();
    if (direct && paint_view && pacing != 0 && s.direct_present_active) {
        const double t = perf_clock_ms();
        present_direct_frame();
        pf.present_ms += perf_clock_ms() - t;
    }
    pf.stamps[7] = perf_clock_ms();
    // A summary too large for the click is counted once this frame is on screen.
    post_owed_selection_summary(s);
    if (!sh.first_paint_done) {
        sh.first_paint_done = true;
        // The GL preparation no longer competes with the first frame: normal priority.
        const long gl_thread = sh.gl_prepare_thread_id.exchange(-1);
        if (gl_thread > 0 && gl_prepare_pending())
            platform::set_thread_priority(gl_thread, platform::ThreadPriority::Normal);
        // The idle warm-up starts with the timer.
        warm_up_state().timer_started = true;
        backend().set_timer(window, 9, 15);
    }
}

namespace {

void put_le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BMP file of RGBA rows (top row first): the 14-byte file header, a BITMAPINFOHEADER with
// a negative height (top-down), 32 bits a pixel in blue, green, red, alpha order, no
// compression.
std::string bmp_file(int width, int height, const std::vector<std::uint8_t>& rgba) {
    const std::uint32_t pixels = static_cast<std::uint32_t>(rgba.size());
    std::string out;
    out.reserve(54 + rgba.size());
    out += "BM";
    put_le(out, 54 + pixels, 4);
    put_le(out, 0, 4);  // two reserved words
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, static_cast<std::uint32_t>(width), 4);
    put_le(out, static_cast<std::uint32_t>(-height), 4);
    put_le(out, 1, 2);   // planes
    put_le(out, 32, 2);  // bits a pixel
    put_le(out, 0, 4);   // uncompressed
    put_le(out, pixels, 4);
    put_le(out, 2835, 4);  // 72 dots an inch, both ways
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        out.push_back(static_cast<char>(rgba[i + 2]));
        out.push_back(static_cast<char>(rgba[i + 1]));
        out.push_back(static_cast<char>(rgba[i]));
        out.push_back(static_cast<char>(rgba[i + 3]));
    }
    return out;
}

}  // namespace

bool capture_window_image(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    ShellState& sh = shell();
    backend().invalidate(window);
    backend().update_window(window);
    // A window the system has not painted yet (a request that comes before the first frame,
    // or while it is not shown) is painted off the screen, which makes its back buffer.
    if (!sh.back_buffer) backend().paint_now(window);
    if (!sh.back_buffer || sh.back_buffer->width() <= 0 || sh.back_buffer->height() <= 0)
        return false;
    const int W = sh.back_buffer->width(), H = sh.back_buffer->height();
    std::vector<std::uint8_t> rgba = sh.back_buffer->rgba();
    // A viewport that shows its own frame left its rectangle of the back buffer unpainted:
    // the frame is read back into it, rows bottom first in blue, green, red order.
    GpuViewport& v = s.gpu_viewport;
    if (s.direct_present_active && s.gl_enabled && !s.gl_failed) {
        std::vector<std::uint8_t> frame;
        GpuFrameStats stats;
        const int vw = s.view_width, vh = s.view_height;
        if (!v.read_frame(frame, vw, vh, stats, true)) return false;
        const int left = palette_width(), top = toolbar_area_height();
        const int n = std::min({v.window_width, vw, W - left});
        for (int i = 0; i < vh && n > 0; ++i) {
            const int y = top + i;
            if (y < 0 || y >= H) continue;
            const std::uint8_t* from = frame.data() + static_cast<std::size_t>(vh - 1 - i) * vw * 4;
            std::uint8_t* to = rgba.data() + (static_cast<std::size_t>(y) * W + left) * 4;
            for (int x = 0; x < n; ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        }
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    if (path.size() > 4 && ends_with_ignore_case(path, ".png"))
        return write_png(path, W, H, rgba, 1);
    return platform::write_file_atomic(path, bmp_file(W, H, rgba)).ok;
}

}  // namespace zelkor
