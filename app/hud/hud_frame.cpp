// The HUD pass: 36 stages in a fixed order, each run only in the interaction states where
// it matters, three camera scopes, the marquee and Zoom Window rectangles, and the timing
// of each stage. Stage bodies not drawn here live with the overlays they draw.
#include "app/hud/hud_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/toolsets/match_photo_session.h"
#include "app/services/shell_state.h"
#include "app/services/perf_trace.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/view/viewport_presentation.h"
#include "app/input/window_input.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_canvas.h"
#include "tools/tool.h"

namespace zelkor {

bool hud_perf_enabled = false;
bool hud_over_raycast_frame = false;

namespace {

// The timing of one pass: the clock is read only while the log is open.
class StageClock {
  public:
    StageClock() : table_(hud_stage_timing()) {
        // The table is shared between passes, so it is emptied even when timing is off; otherwise
        // the entries of an earlier pass would stay in it.
        table_.count = 0;
        if (hud_perf_enabled) start_ = perf_clock_ms();
    }
    // Charges LABEL with the time since the previous call, so it must directly follow the stage it
    // names; a stage without its own call is counted in the next one. When the table is full the
    // entry is dropped, but the clock still restarts.
    void done(const char* label) {
        if (!hud_perf_enabled) return;
        const double now = perf_clock_ms();
        if (table_.count < HudStageTiming::kMaxEntries) {
            table_.labels[table_.count] = label;
            table_.times[table_.count] = now - start_;
            ++table_.count;
        }
        start_ = perf_clock_ms();
    }

  private:
    HudStageTiming& table_;
    double start_ = 0;
};

std::int32_t scaled(float n) { return static_cast<std::int32_t>(std::lround(n * g_ui_scale)); }

}  // namespace

// Stages run in the order they are to be painted, so moving a call can change what covers what.
// While the view moves, the dimension labels, selection, hover, tool preview and stair stages are
// left out. A stage skipped here leaves no timing entry, so entries are told apart by label and
// not by position.
void GdiOverlay::draw_viewport_hud(bool view_moving) {
    AppState& s = app();
    StageClock clock;
    draw_match_photo();
    clock.done("draw_match_photo(hdc)");
    draw_plan_overlay();
    clock.done("draw_plan_overlay(hdc)");
    draw_plan_snap_marker();
    clock.done("draw_plan_snap_marker(hdc)");
    draw_section_cut();
    clock.done("draw_section_cut(hdc)");
    draw_section_plane_overlay();
    clock.done("draw_section_plane_overlay(hdc)");
    draw_guide_points();
    clock.done("draw_guide_points(hdc)");
    draw_guide_highlights();
    clock.done("draw_guide_highlights(hdc)");
    if (!view_moving) {
        draw_dimension_labels();
        clock.done("draw_dimension_labels(hdc)");
        draw_selection_overlay();
        clock.done("draw_selection_overlay(hdc)");
        // A copy: a stage must not see the list change under it.
        const std::vector<SceneNode*> nodes = s.node_selection;
        // Only index 0 gets the thicker box. A null there is skipped and the role does not pass
        // on, so every box is then thin. The copy holds bare pointers, so the nodes themselves
        // must stay alive through the loop.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]) draw_selected_node_box(nodes[i], i == 0 ? scaled(2) : scaled(1));
        clock.done("draw_selected_node_box(hdc)");
    }
    draw_open_container_overlay();
    clock.done("draw_open_container_overlay(hdc)");
    draw_axis_triad();
    clock.done("draw_axis_triad(hdc)");
    draw_view_cube();
    clock.done("draw_view_cube(hdc)");
    {
        ViewCameraScope scope_a;
        if (!view_moving) {
            draw_hover_highlight();
            clock.done("draw_hover_highlight(hdc)");
        }
    }
    {
        ViewCameraScope scope_b;
        draw_scale_gizmo();
        clock.done("draw_scale_gizmo(hdc)");
    }
    // Previews and tool guides share one camera scope and run only outside navigation. The marquee
    // and the stages after it run in either case, once that scope has ended.
    if (s.nav_mode == NavMode::None) {
        ViewCameraScope scope_c;
        draw_pushpull_preview();
        clock.done("draw_pushpull_preview(hdc)");
        draw_offset_preview();
        clock.done("draw_offset_preview(hdc)");
        if (!view_moving) {
            draw_tool_preview();
            clock.done("draw_tool_preview(hdc)");
        }
        draw_image_place_preview();
        clock.done("draw_image_place_preview(hdc)");
        if (!view_moving) {
            draw_stair_placement();
            clock.done("draw_stair_placement(hdc)");
        }
        draw_inference_hud();
        clock.done("draw_inference_hud(hdc)");
        draw_tape_measure_length_hud();
        clock.done("draw_tape_measure_length_hud(hdc)");
        draw_pending_op_cursor_tip();
        clock.done("draw_pending_op_cursor_tip(hdc)");
        draw_rotxyz_guide();
        clock.done("draw_rotxyz_guide(hdc)");
        draw_divodavu_overlay();
        clock.done("draw_divodavu_overlay(hdc)");
        draw_didovovazov_overlay();
        clock.done("draw_didovovazov_overlay(hdc)");
        draw_kelvoscale_overlay();
        clock.done("draw_kelvoscale_overlay(hdc)");
    }
    draw_select_marquee();
    clock.done("draw_select_marquee(hdc)");
    draw_select_lasso();
    clock.done("draw_select_lasso(hdc)");
    draw_zoom_window();
    clock.done("draw_zoom_window(hdc)");
    draw_two_point_watermark();
    clock.done("draw_two_point_watermark(hdc)");
    draw_text_notes();
    clock.done("draw_text_notes(hdc)");
    // The model counter row while the View menu's Model Counters item is on.
    if (s.model_hud) {
        draw_layer_hud();
        clock.done("draw_layer_hud(hdc)");
        draw_tag_hud();
        clock.done("draw_tag_hud(hdc)");
        draw_defs_inst_hud();
        clock.done("draw_defs_inst_hud(hdc)");
    }
    // Tested apart from the counters above because the component tool needs this stage even with
    // the counters off.
    if (s.model_hud || s.active_tool_kind == kToolPlaceComponent) {
        draw_place_library_hud();
        clock.done("draw_place_library_hud(hdc)");
    }
}

namespace {

// The rectangle of a drag from A to B, one pixel past the larger corner; none when the
// drag has not moved.
bool drag_box(const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b, gui::Rect& box) {
    const int x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    const int y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    // Both sides must be unmoved to reject the drag, so a level drag from (10, 20) to (4, 20)
    // still gives the box 4, 20, 11, 21, one pixel high. On false the box is left untouched.
    if (x1 - x0 < 1 && y1 - y0 < 1) return false;
    box = {x0, y0, x1 + 1, y1 + 1};
    return true;
}

}  // namespace

void GdiOverlay::draw_select_marquee() {
    const WindowInputState& in = input_state();
    gui::Rect box;
    // drag_box comes last, and the box is used only after it has returned true, as only then is it
    // filled in.
    if (!in.marquee_active || in.lasso_mode || !drag_box(in.marquee_start, in.marquee_current, box)) return;
    // Right to left is a crossing selection: dashed.
    const bool crossing = in.marquee_current[0] < in.marquee_start[0];
    // An exactly vertical drag has equal x values and stays solid.
    const GdiPen marquee_pen = create_pen(crossing ? gdi::PS_DASH : gdi::PS_SOLID, scaled(1), rgb_ref(50, 160, 255));
    const GdiObject old_pen = select_object(marquee_pen);
    const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
    rectangle(box.left, box.top, box.right, box.bottom);
    // Puts back what was selected before, so the stages that follow on the same painter do not
    // inherit this pen or the null brush.
    select_object(old_brush);
    select_object(old_pen);
}

void GdiOverlay::draw_zoom_window() {
    const WindowInputState& in = input_state();
    gui::Rect box;
    if (!in.zoom_window_drag || !drag_box(in.zoom_corner_a, in.zoom_corner_b, box)) return;
    const GdiObject old_pen = select_object(make_dotted_pen(rgb_ref(210, 120, 30), g_ui_scale));
    const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
    rectangle(box.left, box.top, box.right, box.bottom);
    select_object(old_brush);
    select_object(old_pen);
}

// --- the two passes ---------------------------------------------------------------------------

const gui::TextMeasurer& overlay_measure_context() {
    static const gui::TextMeasurer measurer;
    return measurer;
}

GdiFont ui_overlay_font() {
    const gui::FontDesc f = ui_message_font(backend());
    GdiFont font;
    font.face = f.family;
    // Rounding a value that is not finite has no defined result, so 12 stands in for it. The clamp
    // then keeps the height from being 0, which GDI reads as a default size; a negative height
    // means character height, so 16.4 becomes -16.
    const long h = std::isfinite(f.size_px) ? std::lround(f.size_px) : 12;
    font.height = -static_cast<std::int32_t>(std::clamp<long>(h, 1, kMaxFontHeight));
    font.weight = f.weight;
    font.italic = f.italic;
    return font;
}

namespace {

// The matched photo behind the model, at whole pixels and full opacity. The fitted copy's
// ARGB words are BGRA bytes in memory, as the canvas takes them; its texture is kept while
// the copy stays the same.
void queue_match_photo(OverlayCanvas& canvas) {
    static_assert(std::endian::native == std::endian::little, "ARGB words read as BGRA bytes");
    if (!match_photo_visible()) return;
    MatchPhotoFit fit;
    if (!fit_match_photo(fit)) return;
    const MatchPhotoState& m = match_photo();
    if (m.fitted_pixels.empty()) return;
    OverlayImage image;
    // The address of the photo state serves as a steady identity, and the version tells one fitted
    // copy from the next. Code that changes the fitted pixels must change fitted_version too, or
    // the kept texture goes on being drawn.
    image.id = reinterpret_cast<std::uintptr_t>(&m);
    image.version = static_cast<std::uintptr_t>(m.fitted_version);
    image.width = m.fitted_width;
    image.height = m.fitted_height;
    image.pixels = reinterpret_cast<const std::uint8_t*>(m.fitted_pixels.data());
    // Rounds to the nearest pixel with halves going up for either sign: 10.5 gives 11 and -2.5
    // gives -2. The far corner is then a whole number of pixels away.
    const float x = std::floor(fit.left + 0.5f), y = std::floor(fit.top + 0.5f);
    canvas.draw_image(image, x, y, x + static_cast<float>(fit.width), y + static_cast<float>(fit.height), 1.0f,
                      true);
}

}  // namespace

void draw_gpu_overlays(bool interacting) {
    AppState& s = app();
    PerfTrace& trace = perf_trace();
    const double start = perf_clock_ms();
    OverlayCanvas& canvas = overlay_canvas();
    canvas.begin_frame(view_projection(s.view_camera, s.view_width, s.view_height), s.view_width, s.view_height);
    // Must be set before draw_viewport_hud, whose clock reads it on construction to take its first
    // time.
    hud_perf_enabled = perf_log_file() != nullptr;
    gpu_drew_selection = s.uploaded_edge_selection;
    // A ghost is pending only when this frame's painter asks for one.
    pending_ghost().pending = false;
    {
        GdiOverlay painter(canvas, overlay_measure_context(), ui_overlay_font());
        painter.set_text_color(rgb_ref(255, 255, 255));
        queue_match_photo(canvas);
        painter.draw_viewport_hud(interacting);
    }
    trace.paint.overlay_record_ms = perf_clock_ms() - start;
    log_slow_overlay(perf_log_file(), trace.paint.overlay_record_ms);
}

void draw_cpu_overlays(gui::PaintSurface& surface, int x, int y, int width, int height, bool interacting,
                       const GdiFont& font) {
    surface.save();
    // The move comes before the clip so that the clip is in viewport pixels. With x = 200 and y =
    // 40, viewport pixel (0, 0) lands at (200, 40); clipping first would place the clip at the
    // surface's own corner.
    surface.translate(x, y);
    surface.clip_rect(0, 0, width, height);
    {
        GdiOverlay painter(surface, overlay_measure_context(), font);
        gpu_drew_selection = false;
        // Follows the parity of the height, 1 for 600 and 0 for 601, and is set before any stage
        // draws.
        painter.hatch_phase = (height + 1) & 1;
        painter.draw_viewport_hud(interacting);
    }
    surface.restore();
}

void draw_export_overlays(gui::PaintSurface& surface, int width, int height) {
    // Pictures are made at scale 1 whatever the chrome's scale.
    struct ScaleOne {
        // The old scale is stored before the constructor body sets 1, and the destructor puts it
        // back on every way out of the function.
        float saved = g_ui_scale;
        ScaleOne() { g_ui_scale = 1.0f; }
        ~ScaleOne() { g_ui_scale = saved; }
    } scale_one;
    const bool saved_raycast = hud_over_raycast_frame;
    // Unlike the scale, this switch is put back by hand at the end, so a return added in between
    // must restore it as well.
    hud_over_raycast_frame = true;
    surface.save();
    surface.clip_rect(0, 0, width, height);
    {
        // The font follows the current scale, so it must be asked for after scale_one has taken
        // effect.
        GdiOverlay painter(surface, overlay_measure_context(), ui_overlay_font());
        painter.hatch_phase = (height + 1) & 1;
        // These stages are called directly and not through draw_viewport_hud, so previews,
        // selection and counters stay out of the picture.
        painter.draw_section_cut();
        painter.draw_section_plane_overlay();
        painter.draw_text_notes();
        painter.draw_dimension_labels();
    }
    surface.restore();
    hud_over_raycast_frame = saved_raycast;
}

}  // namespace zelkor
