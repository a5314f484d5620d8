/*
 * Lays out and paints the bottom bar from right to left: the measurement box and its label fix the
 * right end, then width is set aside for the developer line and the snap label, and the status
 * text gets what remains. That text comes from a chain of sources in which the later one wins,
 * then passes through hint and decimal formatting. The box is painted last, over the bar's fresh
 * background, and can also be painted alone through its own function.
 */
#include "app/chrome/status_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/chrome_queries.h"
#include "app/app_state.h"
#include "app/chrome/instructor_panel.h"
#include "app/services/status_texts.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/input/typed_value.h"
#include "app/toolsets/divodavu_start.h"
#include "app/services/gui_services.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "app/document/wide_texts.h"
#include "app/input/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf16_text.h"

namespace zelkor {

namespace {

constexpr gui::Argb kGreyText = 0xFF6B7280u;

gui::Argb snap_argb(const SnapResult& snap) {
    const ColorRef c = snap_hint_color(snap);  // 0x00BBGGRR
    // Swaps red and blue and adds full opacity: 0x00112233 becomes 0xFF332211.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

bool gpu_line_shown() {
    const AppState& s = app();
    return s.developer_info && s.gl_enabled && !s.gl_failed && s.gpu_viewport.hwnd != 0 &&
           s.gpu_viewport.cpu_fallback == 0;
}

}  // namespace

std::string gpu_status_line(double gpu_ms, double build_ms, double upload_ms, double read_ms,
                            std::uint64_t triangles, const std::string& suffix) {
    char buf[160];
    const unsigned long long tri = triangles;
    // A build time that is not a number fails this test and gives the short form.
    if (build_ms > 0)
        std::snprintf(buf, sizeof buf, "GPU %.2f ms  (build %.2f + up %.2f + read %.2f)  %llu tri%s", gpu_ms,
                      build_ms, upload_ms, read_ms, tri, suffix.c_str());
    else
        std::snprintf(buf, sizeof buf, "GPU %.2f ms  (read %.2f)  %llu tri%s", gpu_ms, read_ms, tri,
                      suffix.c_str());
    return buf;
}

std::string section_cut_suffix() {
    const AppState& s = app();
    if (!s.section_cut_on || !s.section_clip_in_frame) return {};
    const SectionPlane* plane = s.document.active_section();
    if (!plane) return {};
    const Vec3 n = plane->normal;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // X has to be strictly largest, and ties fall to the later tests: components 0.7, 0.7, 0 give
    // Y and 0.7, 0, 0.7 give Z.
    const char axis = ax > ay && ax > az ? 'X' : az > ay ? 'Z' : 'Y';
    // The offset is measured along the normal, so its sign follows the normal: 0, 0, -1 through a
    // point at z = 2 gives -2.
    return std::string(" cut ") + axis + " " + wide_length_text(dot(n, plane->point));
}

std::string status_line_source() {
    const AppState& s = app();
    std::string text = s.status_text;
    // Each later test overwrites the text, so navigation beats the scale session, which beats the
    // two prompts before it. The session flag is tested first, so the second check runs only while
    // that flag is set.
    if (divodavu_session().active && divodavu_active()) text = divodavu_prompt();
    if (didovovazov_gesture().active && didovovazov_active()) text = didovovazov_prompt();
    if (kelvo_scale_session_valid()) text = kelvo_status_text();
    if (!input_state().walk_mode && s.nav_mode != NavMode::None) {
        InstructorTexts help;
        if (navigation_help_texts(help) && help.instruction) text = help.instruction;
    }
    return text;
}

void paint_status_bar(gui::PaintSurface& dc) {
    const AppState& s = app();
    const std::int32_t W = chrome_client_width();
    const std::int32_t bottom = ui_scaled(24) + toolbar_area_height() + s.view_height;
    const std::int32_t top = bottom - ui_scaled(24);
    dc.fill_rect(gui::Rect{0, top, W, bottom}, 0xFFFFFF);
    dc.fill_rect(gui::Rect{0, top, W, top + ui_scaled(1)}, 0xDDE1E7);

    const gui::FontDesc font = ui_message_font(backend());
    const gui::Rect box = measurement_box_rect();
    const MeasurementBoxContent content = measurement_box_display();
    // Same label width plus 2 as in paint_measurement_box, so the space kept free here fits the
    // label drawn there.
    const std::int32_t a = content.label.empty() ? 0 : dc.measure_text(content.label, font).width + ui_scaled(2);
    // With scale 1, the box at 900 and a label 40 wide, a is 42 and b is 834, 16 short of the
    // label's left edge at 850.
    const std::int32_t b = box.left - ui_scaled(8) - a - ui_scaled(16);
    const bool gpu = gpu_line_shown();
    // Reserved whenever developer info is on, even if no GPU line is shown, so the status text
    // keeps its width when that line comes and goes. With b at 834, d is min(412, 560) = 412.
    const std::int32_t d = s.developer_info ? std::min((b - ui_scaled(10)) / 2, ui_scaled(560)) : 0;
    const Tool* tool = s.active_tool.get();
    // Move and Rotate hide the snap label until their tool is busy; a null tool counts as not
    // busy.
    const bool idle_mover = (s.active_tool_kind == kToolMove || s.active_tool_kind == kToolRotate) &&
                            !(tool && tool->is_busy());
    const std::u16string* snap_label = s.hover_snap.kind != 0 ? snap_label_wide(s.hover_snap) : nullptr;
    const bool snap_shown = snap_label && !idle_mover;
    const std::int32_t e = snap_shown ? ui_scaled(130) : 0;
    const gui::Rect status{ui_scaled(10), top + ui_scaled(2), b - e - d, bottom - ui_scaled(2)};

    gui::TextFormat line;
    line.vcenter = true;
    line.end_ellipsis = true;
    const std::string text = to_display_decimal(compose_tool_hint(status_line_source()));
    // In a narrow window b - e - d can fall left of the start, and the text is then left out.
    if (status.right > status.left) dc.draw_text(status, text, font, kGreyText, line);
    if (snap_shown) {
        const gui::Rect hint{status.right + ui_scaled(8), status.top, status.right + ui_scaled(130), status.bottom};
        dc.draw_text(hint, utf16_to_utf8(*snap_label), font, snap_argb(s.hover_snap), line);
    }
    if (gpu) {
        const GpuFrameStats& f = s.last_frame_stats;
        std::string g = gpu_status_line(f.gpu_ms, f.sync_ms, f.upload_ms, f.readback_ms, f.triangles,
                                        section_cut_suffix());
        gui::TextFormat right = line;
        right.align = gui::TextAlign::Right;
        const gui::Rect where{status.right + ui_scaled(116), status.top, b, status.bottom};
        if (where.right > where.left) dc.draw_text(where, g, font, kGreyText, right);
    }
    paint_measurement_box(dc);
}

void paint_measurement_box(gui::PaintSurface& dc) {
    const gui::Rect box = measurement_box_rect();
    // Too small a box drops its label and value as well.
    if (box.width() < ui_scaled(80) || box.height() < ui_scaled(16)) return;
    const MeasurementBoxContent content = measurement_box_display();
    const double sc = g_ui_scale;
    const gui::FontDesc font = ui_message_font(backend());
    dc.save();
    dc.set_antialias(true);
    gui::PaintPath shape;
    add_rounded_rect(shape, box.left, box.top, box.width(), box.height(), 3.0 * sc);
    dc.fill_path(shape, content.typing ? 0xFFFFFCE8u : 0xFFFFFFFFu);
    gui::StrokeStyle pen;
    pen.width = (content.typing ? 1.6 : 1.0) * sc;
    dc.stroke_path(shape, content.typing ? 0xFFD6982Cu : 0xFFC6C2BCu, pen);
    dc.restore();

    gui::TextFormat format;
    format.vcenter = true;
    const std::int32_t label_w = content.label.empty() ? 0 : dc.measure_text(content.label, font).width;
    format.align = gui::TextAlign::Right;
    // At scale 1 the rectangle is 4 wider than the text and ends 6 before the box.
    const gui::Rect label{box.left - (label_w + ui_scaled(2)) - ui_scaled(8), box.top, box.left - ui_scaled(6),
                          box.bottom};
    if (!content.label.empty() && label.right > label.left)
        dc.draw_text(label, content.label, font, kGreyText, format);
    format.align = gui::TextAlign::Left;
    format.end_ellipsis = true;
    const gui::Rect value{box.left + ui_scaled(6), box.top, box.right - ui_scaled(4), box.bottom};
    if (value.right > value.left) dc.draw_text(value, content.value, font, 0xFF141414u, format);
}

}  // namespace zelkor
