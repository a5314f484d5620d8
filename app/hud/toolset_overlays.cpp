// The gestures of three toolsets over the view: the DivoDavu bend preview, its arrow handle
// and, while dragging, the bend readout; the Didov Ovazov's station marks, the shape as bent
// and the "Start" and "End" labels; the KelvoScale box with its 26 grips and, while a grip is
// dragged, the deformed box. Each stage ends its gesture when its target has left the
// document. Linear in the preview segments; at most 15 pens per Didov Ovazov frame.
#include <algorithm>
#include <array>
#include <optional>

#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_labels.h"
#include "app/selection/screen_picking.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"
#include "generators/didovovazov_session.h"
#include "generators/divodavu_geometry.h"
#include "generators/kelvo_scale.h"

namespace zelkor {

namespace {

// False means the point has no screen position; every caller here then skips the element and
// leaves out unread.
bool project(Vec3 p, Vec2& out) { return world_to_screen(p, out.x, out.y); }

// The preview's segments with PEN and its markers, each where it projects: circles of
// diameter SIZE, or squares of side SIZE.
void draw_preview_geometry(GdiplusSurface& surface, const ToolPreview& preview, GdiplusPen& pen,
                           const GdiplusBrush& marker, float size, bool circles) {
    // Segments are not clipped: one end without a screen position drops the whole segment.
    for (const std::array<Vec3, 2>& s : preview.segments) {
        Vec2 a, b;
        if (project(s[0], a) && project(s[1], b)) surface.draw_line(pen, a.x, a.y, b.x, b.y);
    }
    for (const PreviewMarker& m : preview.markers) {
        Vec2 c;
        if (!project(m.point, c)) continue;
        if (circles)
            surface.fill_ellipse(&marker, c.x - size / 2.0f, c.y - size / 2.0f, size, size);
        else
            surface.fill_rectangle(&marker, c.x - size / 2.0f, c.y - size / 2.0f, size, size);
    }
}

}  // namespace

void GdiOverlay::draw_divodavu_overlay() {
    AppState& s = app();
    DivoDavuSession& d = divodavu_session();
    if (!d.active) return;
    // The node, state and preview are used further down, so a gap in any of them ends the session
    // from within the paint, and the return must follow before d is read again.
    if (!d.node || !d.state || !d.preview || !s.document.contains_node(d.node)) {
        end_divodavu_session();
        return;
    }
    const float sc = g_ui_scale;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    const Mat4 world = s.document.node_world_transform_or(d.node, Mat4{});
    // At an angle of zero or below the preview is neither computed nor drawn, while the arrow
    // handle below still appears.
    if (d.state->angle > 1e-9) {
        const ToolPreview preview = divodavu_preview(*d.preview, d.state->options(), world);
        GdiplusPen pen;
        pen.width = 1.5f * sc;
        pen.argb = 0xFF801414u;
        const GdiplusBrush marker{GdiplusBrushType::Solid, 0xFF00AA00u, 0};
        draw_preview_geometry(surface, preview, pen, marker, 5.0f * sc, true);
    }
    const GizmoLayout g = divodavu_gizmo_layout();
    if (g.ok) {
        GdiplusPen axis;
        axis.width = 2.5f * sc;
        axis.argb = 0xFFDC0000u;
        axis.start_cap = axis.end_cap = GdiplusCap::Round;
        const float ox = static_cast<float>(g.origin_x), oy = static_cast<float>(g.origin_y);
        surface.draw_line(axis, ox, oy, static_cast<float>(g.tip_x), static_cast<float>(g.tip_y));
        const GdiplusBrush dot{GdiplusBrushType::Solid, 0xFFDC0000u, 0};
        surface.fill_ellipse(&dot, ox - 4.5f * sc, oy - 4.5f * sc, 9.0f * sc, 9.0f * sc);
    }
    // Drawn last so that the readout lies over the preview and the handle; it follows the recorded
    // mouse position, not the handle's tip.
    if (d.dragging)
        draw_hint_label(surface, *this, static_cast<float>(s.last_mouse[0]), static_cast<float>(s.last_mouse[1]),
                        utf8_to_utf16(d.state->hud_text()), s.view_width, s.view_height);
}

void GdiOverlay::draw_didovovazov_overlay() {
    AppState& s = app();
    DidovOvazovGesture& g = didovovazov_gesture();
    if (!g.active) return;
    if (!g.node || !g.session || !s.document.contains_node(g.node)) {
        end_didovovazov_session();
        return;
    }
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    // One pen per colour class and width, made on first use.
    static constexpr std::uint32_t kClassColours[5] = {0xFF9999FFu, 0xFF2B2BFFu, 0xFFC80000u, 0xFFC80000u,
                                                       0xFF00C800u};
    // Indexed by colour * 3 + width, with colour 0 to 4 and width 1 to 2: class 4 at width 2 lands
    // on 14, the last slot. Raising either limit in pen_for means changing this index and size
    // with it. The pens last one frame, so a changed UI scale shows in the next.
    std::array<std::optional<GdiplusPen>, 15> pens;
    const auto pen_for = [&](const PreviewSegment& seg) -> GdiplusPen& {
        // Classes above 4 share the last colour and widths are pulled into 1 to 2, which keeps the
        // slot index inside the array.
        const std::size_t colour = std::min<std::size_t>(seg.colour, 4);
        const std::int32_t width = std::clamp(seg.width, 1, 2);
        std::optional<GdiplusPen>& slot = pens[colour * 3 + static_cast<std::size_t>(width)];
        if (!slot) {
            slot.emplace();
            slot->width = static_cast<float>(width) * g_ui_scale;
            slot->argb = kClassColours[colour];
        }
        return *slot;
    };
    const DidovOvazovSession& session = *g.session;
    // Held in a local because the loop below takes its address. Going through both lists by
    // pointer spares a copy of bent_preview, and the order puts the bent shape over the marks.
    const std::vector<PreviewSegment> marks = session.guide_segments();
    for (const std::vector<PreviewSegment>* list : {&marks, &session.bent_preview}) {
        for (const PreviewSegment& seg : *list) {
            Vec2 a, b;
            if (project(seg.from, a) && project(seg.to, b)) surface.draw_line(pen_for(seg), a.x, a.y, b.x, b.y);
        }
    }
    // The braced list owns its two vectors until the loop ends, so references into it stay valid.
    for (const std::vector<PointLabel>& labels : {session.line_labels(), session.curve_labels()})
        for (const PointLabel& label : labels) {
            Vec2 at;
            if (project(label.at, at))
                draw_hint_label(surface, *this, at.x, at.y, utf8_to_utf16(label.text), s.view_width, s.view_height);
        }
}

namespace {

// Decides which grips get the active colour: tapering takes 0 to 19, planar shearing 8 to 19,
// stretching 20 and up, and the remaining modes all of them. The ranges rest on the grip order
// shared by kBoxGripCodes and scale_grip_position, so a reordering there must be carried over
// here.
bool grip_active_in_mode(std::int32_t mode, std::int32_t grip) {
    switch (mode) {
        case kKelvoBoxTapering: return grip < 20;
        case kKelvoBoxPlanarShearing: return grip >= 8 && grip < 20;
        case kKelvoBoxStretching: return grip >= 20;
        default: return true;
    }
}

}  // namespace

void GdiOverlay::draw_kelvoscale_overlay() {
    // Must come before the session is read: k.box is dereferenced next with no test of its own.
    if (!kelvo_scale_session_valid()) return;
    const KelvoScaleSession& k = kelvo_scale_session();
    const KelvoGripState& box = *k.box;
    const float sc = g_ui_scale;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;

    std::array<Vec3, 8> corner;
    // Bits 0, 1 and 2 of n pick max over min in x, y and z, so corner 5 (binary 101) is max x, min
    // y, max z. The frame then carries the point into the world.
    for (std::size_t n = 0; n < 8; ++n)
        corner[n] = k.frame.transform_point({(n & 1) ? box.box.max.x : box.box.min.x,
                                             (n & 2) ? box.box.max.y : box.box.min.y,
                                             (n & 4) ? box.box.max.z : box.box.min.z});
    GdiplusPen edge_pen;
    edge_pen.width = sc;
    edge_pen.argb = 0xFF787878u;
    edge_pen.dash = GdiplusDash::Dot;
    for (std::size_t n = 0; n < 8; ++n)
        for (std::size_t d : {1u, 2u, 4u}) {
            // An edge joins two corners whose numbers differ in one bit. Starting only where that
            // bit is clear gives each of the 12 edges once: corner 3 yields just the edge to 7,
            // corner 7 none.
            if (n & d) continue;
            Vec2 a, b;
            if (project(corner[n], a) && project(corner[n | d], b)) surface.draw_line(edge_pen, a.x, a.y, b.x, b.y);
        }

    // The deformation follows the cursor in both drags: held, and click, move, click.
    if (box.phase == kKelvoDragging) {
        // Ctrl as the last mouse message or the key-down set says.
        const bool ctrl = input_state().ctrl_at_click || input_state().keys_down[gui::VK_CONTROL];
        // Recomputed each frame from the live factors and angle, and drawn before the grips so
        // that they stay on top.
        const ToolPreview preview = kelvo_preview(box.params(k.live_factors, k.live_angle, ctrl), k.frame);
        GdiplusPen pen;
        pen.width = 1.5f * sc;
        pen.argb = 0xFF801414u;
        const GdiplusBrush marker{GdiplusBrushType::Solid, 0xFF00AA00u, 0};
        draw_preview_geometry(surface, preview, pen, marker, 6.0f * sc, false);
    }

    const GdiplusBrush picked{GdiplusBrushType::Solid, 0xFFDC0000u, 0};
    const GdiplusBrush active{GdiplusBrushType::Solid, 0xFFE67814u, 0};
    const GdiplusBrush other{GdiplusBrushType::Solid, 0xFFFFFFFFu, 0};
    GdiplusPen outline;
    outline.width = sc;
    outline.argb = 0xFF464646u;
    for (std::int32_t i = 0; i < kBoxGripCount; ++i) {
        Vec2 c;
        if (!project(k.frame.transform_point(scale_grip_position(box.box.min, box.box.max, i)), c)) continue;
        const auto& codes = kBoxGripCodes[static_cast<std::size_t>(i)];
        // The square grows with the number of axes whose code is not 1: three such axes give h =
        // 5, a side of 10 before scaling. Hovering adds 1.5 to h and so 3 to the side.
        const int outer = (codes[0] != 1) + (codes[1] != 1) + (codes[2] != 1);
        float h = static_cast<float>(outer + 2) * sc;
        if (i == k.hovered_grip) h += 1.5f * sc;
        // Being dragged wins over being active in the mode; hovering changes the size, not the
        // colour.
        const GdiplusBrush* brush = box.phase == kKelvoDragging && i == box.grip_pick.grip ? &picked
                                    : grip_active_in_mode(box.mode, i)                   ? &active
                                                                                          : &other;
        surface.fill_rectangle(brush, c.x - h, c.y - h, 2.0f * h, 2.0f * h);
        surface.draw_rectangle(outline, c.x - h, c.y - h, 2.0f * h, 2.0f * h);
    }
}

}  // namespace zelkor
