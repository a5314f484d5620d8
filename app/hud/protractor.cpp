// The protractor of the Rotate and Protractor tools: a translucent disc of constant screen
// size in the rotation plane, its rim and 24 ticks, the sector swept from the reference
// direction to the cursor and the angle in a hint label. 73 rim points, 48 tick ends and at
// most 73 sector points projected per paint.
#include <cmath>
#include <vector>

#include "app/actions/chrome_queries.h"
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_labels.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

constexpr float kDegree = 3.1415927f / 180.0f;

// The alpha must lie in 0 to 255, as it is shifted into the top byte unmasked: 28 gives 0x1C.
std::uint32_t argb(int a, ColorRef c) {
    return (static_cast<std::uint32_t>(a) << 24) | ((c & 0xFFu) << 16) | (c & 0xFF00u) |
           ((c >> 16) & 0xFFu);
}

}  // namespace

// Builds a frame u, w in the rotation plane, finds the model radius that looks 60 scaled pixels
// long at the pivot, and projects points of that circle for disc, rim, ticks and sector. The order
// of drawing puts the sector over the disc and the label on top.
void GdiOverlay::draw_protractor() {
    AppState& s = app();
    RotationFrame m;
    if (!rotate_tool_measure(m)) return;
    float cx = 0, cy = 0, z = 0;
    if (!world_to_screen(m.pivot, cx, cy, &z)) return;
    const float sc = g_ui_scale;
    const Vec3 n = normalize(m.axis);
    // Removing the part along the axis lays the start direction in the rotation plane, so angle 0
    // points at the reference.
    Vec3 u = m.has_start ? m.start - dot(m.start, n) * n : Vec3{};
    // With no start, or one along the axis, u is nearly zero and cannot be normalised. Either
    // replacement is perpendicular to n, and the test on n.z picks one that is not close to zero.
    // The negated comparison catches NaN too.
    if (!(length_squared(u) >= 1e-10f))
        u = std::fabs(n.z) < 0.9f ? Vec3{n.y, -n.x, 0} : Vec3{0, n.z, -n.y};
    u = normalize(u);
    const Vec3 w = cross(n, u);
    const Camera& cam = active_camera ? *active_camera : s.view_camera;
    // k is the model height the view spans at the pivot's depth z; an orthographic camera spans
    // the same at any depth. With k = 10, a view 600 high and scale 1, rho is 1.
    const float k = cam.ortho ? cam.ortho_height : 2.0f * std::tan(cam.fov * kDegree / 2.0f) * z;
    const float rho = 60.0f * sc * k / static_cast<float>(std::max(s.view_height, 1));
    if (!std::isfinite(rho)) return;
    static const ColorRef kAxis[3] = {rgb_ref(222, 0, 0), rgb_ref(0, 160, 0), rgb_ref(0, 40, 235)};
    const int axis = dominant_axis(n);
    const ColorRef colour = axis >= 0 ? kAxis[axis] : rgb_ref(60, 60, 60);
    const auto at = [&](float radius, float angle) {
        return m.pivot + radius * (std::cos(angle) * u + std::sin(angle) * w);
    };
    std::vector<GdiplusPointF> rim(73);
    // Point 72 repeats point 0 at 360 degrees and closes the circle. One point that fails to
    // project cancels the whole protractor before anything is drawn.
    for (int i = 0; i <= 72; ++i)
        if (!world_to_screen(at(rho, 5.0f * kDegree * static_cast<float>(i)),
                             rim[static_cast<std::size_t>(i)].x,
                             rim[static_cast<std::size_t>(i)].y))
            return;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    const GdiplusBrush disc{GdiplusBrushType::Solid, argb(28, colour), 0};
    surface.fill_polygon(&disc, rim.data(), static_cast<int>(rim.size()));
    GdiplusPen rim_pen;
    rim_pen.width = 1.3f * sc;
    rim_pen.argb = argb(220, colour);
    {
        // An open polyline: the first and last rim points meet without a joint.
        std::vector<Vec2> line(rim.size());
        for (std::size_t i = 0; i < rim.size(); ++i) line[i] = {rim[i].x, rim[i].y};
        out_stroke_polyline(line.data(), line.size(), false,
                            overlay_pen_from_gdiplus(rim_pen, false));
    }
    GdiplusPen tick_pen;
    tick_pen.width = 1.1f * sc;
    tick_pen.argb = argb(220, colour);
    for (int j = 0; j < 24; ++j) {
        const float a = 15.0f * kDegree * static_cast<float>(j);
        // Ticks at multiples of 90 degrees are longest, those at 45 degrees between them are
        // medium and the rest short: j = 6 starts at 0.72 of the radius, j = 3 at 0.82 and j = 1
        // at 0.9.
        const float inner = j % 6 == 0 ? 0.72f : j % 3 == 0 ? 0.82f : 0.9f;
        float x0, y0, x1, y1;
        if (!world_to_screen(at(inner * rho, a), x0, y0) || !world_to_screen(at(rho, a), x1, y1))
            continue;
        surface.draw_line(tick_pen, x0, y0, x1, y1);
    }
    const float angle = m.angle;
    if (!m.has_start || !(std::fabs(angle) > 1e-4f) || !std::isfinite(angle)) return;
    // Bounded for angles of many turns, which no tool gives.
    const float turns = std::min(std::fabs(angle) / (2.0f * 3.1415927f), 10.0f);
    // About one step per 5 degrees: 92 degrees gives 18 steps. A tiny angle still gets 2, and the
    // cap of 10 turns limits the count to 720.
    const int steps = std::max(2, static_cast<int>(turns * 72.0f));
    std::vector<GdiplusPointF> sector{{cx, cy}};
    for (int i = 0; i <= steps; ++i) {
        GdiplusPointF p;
        if (!world_to_screen(
                at(0.7f * rho, static_cast<float>(i) * angle / static_cast<float>(steps)), p.x,
                p.y))
            break;
        sector.push_back(p);
    }
    if (sector.size() >= 3) {
        const GdiplusBrush fill{GdiplusBrushType::Solid, argb(60, colour), 0};
        surface.fill_polygon(&fill, sector.data(), static_cast<int>(sector.size()));
    }
    // The Protractor tool shows the size of the angle, the other tool its sign as well.
    const std::string text =
        format_radians(s.active_tool_kind == kToolProtractor ? std::fabs(angle) : angle);
    float lx, ly;
    // The label sits on the sector's bisector. The offsets of 12 and 14 outweigh the 10 and 12
    // that draw_hint_label adds, so an unflipped box starts about 2 scaled pixels left of and
    // above that point.
    if (world_to_screen(at(0.45f * rho, angle / 2.0f), lx, ly))
        draw_hint_label(surface, *this, lx - 12 * sc, ly - 14 * sc, utf8_to_utf16(text),
                        s.view_width, s.view_height);
}

}  // namespace zelkor
