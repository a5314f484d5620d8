// The two orientation widgets of every frame: the axis triad in the bottom-left corner (the
// model's red, green and blue axes with their letters kept apart and inside the view) and
// the view cube in the top-right corner (the faces turned towards the viewer, farthest first,
// with the hovered face or region lit and the front face named when the view looks straight
// at it). Drawn from the same geometry the cube's clicks are tested against. O(1) per frame.
#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/view_cube_geometry.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"

namespace zelkor {

// The corners run round the square, so neighbours in the array share an edge. Polygon drawing and
// the side test in view_cube_face_at need that order, and view_cube_hit reads corner 0 to 1 as u
// and corner 0 to 3 as v.
std::array<std::array<float, 2>, 4> StandardView::face_quad() const {
    Vec3 u, v;
    cross_axes(u, v);
    const Vec3 d = direction;
    const Vec3 q[4] = {d - u - v, d + u - v, d + u + v, d - u + v};
    std::array<std::array<float, 2>, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = view_cube_point(q[i].x, q[i].y, q[i].z);
    return out;
}

namespace {

// Null gives an empty string. The step through unsigned char keeps a byte above 127 from being
// sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string wide_ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; p && *p; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

void to_points(const std::array<std::array<float, 2>, 4>& q, GdiplusPointF out[4]) {
    for (std::size_t i = 0; i < 4; ++i) out[i] = {q[i][0], q[i][1]};
}

}  // namespace

void GdiOverlay::draw_view_cube() {
    const AppState& s = app();
    const float sc = g_ui_scale;
    // At scale 1 this is 40 + 36 + 78 = 154 pixels; in a narrower view the cube is not drawn at
    // all.
    if (s.view_width < ui_scaled(40) + 2 * ui_scaled(18) + ui_scaled(78)) return;
    GdiplusSurface surface(*this);

    // A row outside 0 to 5 becomes -1, which equals no face, so nothing is lit.
    const std::int32_t hovered = s.view_cube_hover[0] >= 0 && s.view_cube_hover[0] <= 5 ? s.view_cube_hover[0] : -1;
    const std::int32_t hx = s.view_cube_hover[1], hy = s.view_cube_hover[2];
    const float cy = std::cos(s.orbit_yaw), sy = std::sin(s.orbit_yaw);
    const float cp = std::cos(s.orbit_pitch), sp = std::sin(s.orbit_pitch);
    const Vec3 d{cy * cp, sy * cp, sp};

    // At most three faces face the viewer; drawn from the least turned towards it.
    std::int32_t faces[6];
    float facing[6];
    int count = 0;
    for (std::int32_t f = 0; f < 6; ++f) {
        const float t = dot(d, kStandardViews[f].direction);
        // The same 0.02 limit as in view_cube_face_at, so that a face seen nearly edge-on is
        // neither drawn nor clickable; change both together.
        if (!(t > 0.02f)) continue;
        int j = count++;
        // Insertion sort, ascending: facings 0.7, 0.3, 0.6 end up as 0.3, 0.6, 0.7. Later faces
        // are painted over earlier ones, and the last is the front face, the one that may carry a
        // name.
        for (; j > 0 && facing[j - 1] > t; --j) {
            faces[j] = faces[j - 1];
            facing[j] = facing[j - 1];
        }
        faces[j] = f;
        facing[j] = t;
    }

    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    for (int i = 0; i < count; ++i) {
        const std::int32_t face = faces[i];
        const StandardView& view = kStandardViews[face];
        GdiplusPointF q[4];
        to_points(view.face_quad(), q);
        // The middle patch lights the whole face, while an edge or corner patch lights only
        // itself.
        const bool lit = face == hovered && hx == 0 && hy == 0;
        const bool region = face == hovered && !(hx == 0 && hy == 0);

        const GdiplusBrush fill{GdiplusBrushType::Solid, lit ? 0xF5FBF0E9u : 0xE8FFFFFFu, 0};
        surface.fill_polygon(&fill, q, 4);
        if (region) {
            std::array<std::array<float, 2>, 4> patch;
            ViewCubePatch{face, hx, hy}.corners(patch);
            GdiplusPointF r[4];
            to_points(patch, r);
            const GdiplusBrush region_fill{GdiplusBrushType::Solid, 0xC8B85C2Eu, 0};
            surface.fill_polygon(&region_fill, r, 4);
        }
        GdiplusPen outline;
        outline.width = lit ? 1.6f * sc : sc;
        outline.argb = lit ? 0xFFB85C2Eu : 0xFFBAC1CBu;
        outline.join = GdiplusJoin::Round;
        surface.draw_polygon(outline, q, 4);

        // Only the frontmost face is named, and only within about 18 degrees of straight on
        // (cosine 0.95).
        if (i != count - 1 || !(facing[i] > 0.95f)) continue;
        GdiplusFont font{font_handle, 0};
        const GdiplusStringFormat centred{1, 1};
        const GdiplusBrush text_brush{GdiplusBrushType::Solid, lit ? 0xFFB85C2Eu : 0xFF5A626Eu, 0};
        float lo = q[0].x, hi = q[0].x, mx = 0, my = 0;
        for (const GdiplusPointF& p : q) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            mx += p.x / 4.0f;
            my += p.y / 4.0f;
        }
        // Face-on at scale 1 the face is 2 * 23.4 = 46.8 pixels wide, so the name may take about
        // 40. A name 50 pixels wide at height -12 shrinks to 12 * 40 / 50 = 9.6, rounded to 10,
        // and is stored as -10, because the sign of a GDI font height selects how it is measured.
        const float fit = 0.86f * (hi - lo);
        const std::u16string name = wide_ascii(view.name);
        TextSize extent;
        surface.font_index(font, name, extent);
        if (static_cast<float>(extent.cx) > fit && fit > 1.0f) {
            const float size = static_cast<float>(std::abs(font.font.height)) * fit / static_cast<float>(extent.cx);
            const std::int32_t px = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(size)));
            font.font.height = font.font.height < 0 ? -px : px;
        }
        const GdiplusRectF layout{mx - 44.0f * sc, my - 10.0f * sc, 88.0f * sc, 20.0f * sc};
        surface.draw_string_in_rect(name, -1, font, layout, &centred, &text_brush);
    }
    set_bk_mode(old_mode);
}

namespace {

struct TriadAxis {
    Vec3 direction;
    char16_t label;
    ColorRef colour;
};
constexpr TriadAxis kTriadAxes[3] = {
    {{1, 0, 0}, u'X', rgb_ref(220, 48, 48)},
    {{0, 1, 0}, u'Y', rgb_ref(48, 200, 64)},
    {{0, 0, 1}, u'Z', rgb_ref(56, 120, 240)},
};

}  // namespace

void GdiOverlay::draw_axis_triad() {
    const AppState& s = app();
    const Camera& cam = active_camera ? *active_camera : s.view_camera;
    const float sc = g_ui_scale;
    const Vec3 f = normalize(cam.target - cam.eye);
    const Vec3 r = normalize(cross(f, cam.up));
    const Vec3 t = normalize(cross(r, f));
    const std::int32_t ox = ui_scaled(48), oy = s.view_height - ui_scaled(56);
    const float fx = static_cast<float>(ox), fy = static_cast<float>(oy);

    // The letters sit 45 units out along each axis and the lines end at 36, which puts a letter
    // beyond its tip before any pushing. Screen y grows downwards, hence the minus.
    float px[3], py[3];
    for (std::size_t i = 0; i < 3; ++i) {
        px[i] = fx + dot(r, kTriadAxes[i].direction) * 45.0f * sc;
        py[i] = fy - dot(t, kTriadAxes[i].direction) * 45.0f * sc;
    }
    // Letters closer than 19 px are pushed apart along the line between them (straight
    // down the screen when they coincide).
    const float gap = 19.0f * sc;
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // Parting one pair can bring another together, so the pairs are gone over three times. Each
    // letter moves half of what is missing: at distance 9 with a gap of 19 both move 5.
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& pair : kPairs) {
            const int i = pair[0], j = pair[1];
            const float dx = px[j] - px[i], dy = py[j] - py[i];
            float dist = std::sqrt(dx * dx + dy * dy);
            if (!(dist < gap)) continue;
            float ex = 0.0f, ey = 1.0f;
            if (dist < 0.001f)
                dist = 0.0f;
            else
                ex = dx / dist, ey = dy / dist;
            const float push = (gap - dist) / 2.0f;
            px[i] -= ex * push;
            py[i] -= ey * push;
            px[j] += ex * push;
            py[j] += ey * push;
        }

    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_text = text_color;
    const std::int32_t margin = ui_scaled(2);
    for (std::size_t i = 0; i < 3; ++i) {
        const TriadAxis& axis = kTriadAxes[i];
        // The previous pen is selected back before the next axis, so no coloured pen stays
        // selected after the loop.
        const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, ui_scaled(2), axis.colour));
        move_to(ox, oy);
        line_to(ox + static_cast<int>(std::trunc(dot(r, axis.direction) * 36.0f * sc + 0.5f)),
                oy + static_cast<int>(std::trunc(-dot(t, axis.direction) * 36.0f * sc + 0.5f)));
        select_object(old_pen);
        set_text_color(axis.colour);
        const std::u16string label(1, axis.label);
        TextSize size;
        // When measuring fails the size counts as zero, so the letter's top-left corner instead of
        // its middle lands on the point.
        if (!text_extent(label, 1, size)) size = TextSize{};
        int x = static_cast<int>(std::trunc(px[i] + 0.5f)) - size.cx / 2;
        int y = static_cast<int>(std::trunc(py[i] + 0.5f)) - size.cy / 2;
        // std::clamp needs an upper bound not below the lower one; the inner max keeps that true
        // in a view smaller than the letter and its margins.
        x = std::clamp(x, margin, std::max(margin, s.view_width - margin - size.cx));
        y = std::clamp(y, margin, std::max(margin, s.view_height - margin - size.cy));
        text_out(x, y, label, 1);
    }
    set_text_color(old_text);
    set_bk_mode(old_mode);
}

}  // namespace zelkor
