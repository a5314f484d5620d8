// The section planes on screen: the cut of the active plane (the dark cut faces and black
// cut lines seen from the removed side; from behind only the lines the kept model does not
// hide) and every plane's rectangle with its four arrows along the normal and the label of
// the active or selected plane. Both stages only project and draw what their providers
// keep cached, so a still frame costs the projection of the cut and of the outlines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/section_cut_cache.h"
#include "app/services/perf_trace.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// Each cut segment is stroked as a line of its own, so the round caps are what closes the joints
// between neighbours.
GdiplusPen cut_pen() {
    GdiplusPen pen;
    pen.width = 3.0f * g_ui_scale;
    pen.argb = 0xFF000000u;
    pen.start_cap = pen.end_cap = GdiplusCap::Round;
    return pen;
}

// Draws the segments of POINTS (two by two) whose ends both project.
void draw_projected_segments(GdiplusSurface& surface, const ViewFrame& frame, const std::vector<Vec3>& points) {
    GdiplusPen pen = cut_pen();
    // Testing i + 1 keeps an empty list and an odd last point from reading past the end.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        int x0, y0, x1, y1;
        if (!frame.project(points[i], x0, y0) || !frame.project(points[i + 1], x1, y1)) continue;
        surface.draw_line(pen, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                          static_cast<float>(y1));
    }
}

// Whether the camera stands on the side the normal points to (the side the cut removes):
// by the view direction in a parallel view, by the eye in perspective; in the plane is behind.
bool camera_on_normal_side(const Camera& camera, const SectionPlane& plane) {
    // With the normal (0,0,1), a parallel camera looking along (0,0,-1) gives -1 and is in front.
    // In perspective an eye at z = 5 over a plane at z = 2 gives 3, also in front.
    const Vec3 n = normalize(plane.normal);
    if (camera.ortho) return dot(normalize(camera.target - camera.eye), n) < 0.0f;
    return dot(camera.eye - plane.point, n) > 0.0f;
}

}  // namespace

void GdiOverlay::draw_section_cut() {
    AppState& s = app();
    if (!s.section_cut_on) return;
    const SectionPlane* plane = s.document.active_section();
    if (!plane || !plane->active) return;
    // A normal that normalises to zero length gives no side to look from, so the stage ends before
    // a cut is built for it.
    if (length_squared(normalize(plane->normal)) < 1e-12f) return;
    const bool front = camera_on_normal_side(s.view_camera, *plane);

    const double t0 = perf_clock_ms();
    const SectionCutCache& cut = plane->cut_overlay();
    if (std::FILE* log = perf_log_file()) {
        // Only calls above 2 ms reach the log. The vector sizes are divided by 2 and 3 to report
        // segments and triangles, not points.
        const double elapsed = perf_clock_ms() - t0;
        if (elapsed > 2.0)
            std::fprintf(log, "%.3f sectcut %.2f lines %zu fill %zu\n", t0, elapsed, cut.lines.size() / 2,
                         cut.fill.size() / 3);
    }
    // The lines decide alone: with none, the stage ends without looking at the fill.
    if (cut.lines.empty()) return;
    const ViewFrame frame;

    // The faces are filled before the lines are stroked, so the black lines stay on top of the
    // dark fill.
    if (front) {
        GdiplusSurface surface(*this);
        surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
        if (!cut.fill.empty()) {
            // The triangles gather in one path and are filled once. The winding rule keeps an area
            // filled where two triangles of the same direction overlap; the alternate rule would
            // leave a hole there.
            GdiplusPath path(GdiplusPath::Winding);
            for (std::size_t i = 0; i + 2 < cut.fill.size(); i += 3) {
                GdiplusPointF tri[3];
                bool all = true;
                for (std::size_t k = 0; k < 3 && all; ++k) {
                    int x, y;
                    all = frame.project(cut.fill[i + k], x, y);
                    tri[k] = {static_cast<float>(x), static_cast<float>(y)};
                }
                // A triangle with a corner that does not project is left out whole, without
                // affecting the others.
                if (all) path.add_polygon(tri, 3);
            }
            const GdiplusBrush dark{GdiplusBrushType::Solid, 0xFF484A50u, 0};
            surface.fill_path(&dark, &path);
        }
        draw_projected_segments(surface, frame, cut.lines);
        return;
    }
    // The canvas takes model points and does its own projection, so neither the frame nor the list
    // of visible segments is needed on this route.
    if (canvas) {
        OverlayPen pen;
        pen.width = 3.0f * g_ui_scale;
        pen.colour = 0xFF000000u;
        pen.cap = kCapRound;
        for (std::size_t i = 0; i + 1 < cut.lines.size(); i += 2)
            canvas->stroke_segment_3d(cut.lines[i], cut.lines[i + 1], pen, 1, 0.35f);
        return;
    }
    // Without a canvas the hidden parts have to be removed beforehand; the result is again a list
    // of points two by two.
    const std::vector<Vec3>& visible = visible_cut_segments(*plane, cut.lines);
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    draw_projected_segments(surface, frame, visible);
}

namespace {

struct PlaneStyle {
    ColorRef line;
    ColorRef hidden;
    std::int32_t width;
    bool draw_hidden;
};

// The selected style is tested first, so it wins for a plane that is both selected and cutting.
// The cutting style is the one that leaves hidden runs undrawn.
PlaneStyle plane_style(bool selected, bool cutting) {
    if (selected) return {rgb_ref(0, 90, 230), rgb_ref(150, 185, 240), ui_scaled(3), true};
    if (cutting) return {rgb_ref(230, 120, 20), rgb_ref(196, 199, 206), ui_scaled(2), false};
    return {rgb_ref(130, 136, 150), rgb_ref(196, 199, 206), ui_scaled(1), true};
}

}  // namespace

void GdiOverlay::draw_section_plane_overlay() {
    AppState& s = app();
    if (!s.section_planes_shown || s.document.sections.empty()) return;
    const std::vector<SectionPlaneOutline>& records = section_plane_outlines();
    const std::int32_t selected = valid_selected_section();
    const ViewFrame frame;
    const float sc = g_ui_scale;

    for (std::size_t i = 0; i < s.document.sections.size(); ++i) {
        const SectionPlane& plane = s.document.sections[i];
        const bool cutting = s.section_cut_on && plane.active;
        std::array<Vec3, 4> corner;
        if (!section_plane_corners(plane, corner)) continue;
        gui::Point c[4];
        bool all = true;
        for (std::size_t k = 0; k < 4 && all; ++k) all = frame.project(corner[k], c[k].x, c[k].y);
        // A record is matched to its plane by index and must hold eight lists: 0 to 3 are the
        // sides of the rectangle, 4 to 7 the posts at corners 0 to 3. A plane whose record is
        // absent or of another size is skipped.
        if (!all || i >= records.size() || records[i].size() != 8) continue;
        const SectionPlaneOutline& record = records[i];
        const PlaneStyle style = plane_style(static_cast<std::int32_t>(i) == selected, cutting);

        const GdiPen solid = create_pen(gdi::PS_SOLID, style.width, style.line);
        // The width is 1 whatever the style asks for, because a GDI pen draws a dotted pattern
        // only at that width.
        const GdiPen dotted = create_pen(gdi::PS_DOT, 1, style.hidden);
        const GdiObject old_pen = select_object(solid);
        const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
        const int old_mode = set_bk_mode(gdi::TRANSPARENT);
        const auto draw_list = [&](const std::vector<SectionRun>& list) {
            for (const SectionRun& run : list) {
                if (!run.visible && !style.draw_hidden) continue;
                int x0, y0, x1, y1;
                if (!frame.project(run.start, x0, y0) || !frame.project(run.end, x1, y1)) continue;
                select_object(run.visible ? solid : dotted);
                move_to(x0, y0);
                line_to(x1, y1);
            }
            // The solid pen goes back in after each list, since the last run may have been dotted
            // and the arrow head is outlined with the current pen.
            select_object(solid);
        };
        for (std::size_t k = 0; k < 4; ++k) draw_list(record[k]);

        // The arrow length in model units is 6% of the rectangle's diagonal, but at least 0.15: a
        // diagonal of 10 gives 0.6, while a diagonal of 2 would give 0.12 and is raised to 0.15.
        const float m = std::max(0.06f * length(corner[2] - corner[0]), 0.15f);
        const Vec3 offset = m * normalize(plane.normal);
        for (std::size_t k = 0; k < 4; ++k) {
            gui::Point tip;
            if (!frame.project(corner[k] + offset, tip.x, tip.y)) continue;
            const std::vector<SectionRun>& post = record[4 + k];
            draw_list(post);
            // The head goes with the last run of its post: when that run is hidden, or the post
            // has no runs, the arrow stays without one.
            if (post.empty() || !post.back().visible) continue;
            const float dx = static_cast<float>(tip.x - c[k].x), dy = static_cast<float>(tip.y - c[k].y);
            const float len = std::sqrt(dx * dx + dy * dy);
            // Seen nearly end on, the arrow has no usable direction on screen. This also keeps the
            // divisions below away from zero.
            if (len < 2.0f) continue;
            const float ux = dx / len, uy = dy / len, size = 6.0f * sc;
            // The base of the head lies 6 scaled pixels behind the tip and reaches 3 to each side.
            // At scale 1, a tip at (100,50) above a corner at (100,80) gives the base centre
            // (100,56) and the points (103,56) and (97,56).
            const float bx = static_cast<float>(tip.x) - size * ux, by = static_cast<float>(tip.y) - size * uy;
            const gui::Point head[3] = {
                tip,
                {static_cast<int>(bx - uy * size / 2.0f), static_cast<int>(by + ux * size / 2.0f)},
                {static_cast<int>(bx + uy * size / 2.0f), static_cast<int>(by - ux * size / 2.0f)},
            };
            const GdiObject plain_brush = select_object(create_solid_brush(style.line));
            // Filled by the brush, outlined by the solid pen.
            polygon(head, 3);
            polyline(head, 3, true);
            select_object(plain_brush);
        }
        // The old objects go back in before solid and dotted leave scope at the end of this pass.
        set_bk_mode(old_mode);
        select_object(old_brush);
        select_object(old_pen);

        // The selected plane keeps its label even where its outline is hidden. A plane that only
        // cuts gets one when side 3 starts with a visible run.
        const bool label = static_cast<std::int32_t>(i) == selected ||
                           (cutting && !record[3].empty() && record[3].front().visible);
        if (!label) continue;
        const gui::Point p = c[3];
        gui::Point q = p;
        // If the arrow tip does not project, q falls back to the corner; both comparisons below
        // then fail and the label goes to the upper right of it.
        if (!frame.project(corner[3] + offset, q.x, q.y)) q = p;
        const Vec3 n = normalize(plane.normal);
        const std::string name = plane.name.empty() ? std::string("Section") : plane.name;
        // The number is the plane's signed distance from the origin along its unit normal: a
        // normal of (0,0,2) through (1,1,3) gives 3.
        const std::u16string text =
            utf8_to_utf16(name + "  " + format_length_approx(dot(n, plane.point), s.document.length_unit));
        const ColorRef old_text = set_text_color(style.line);
        const int old_bk = set_bk_mode(gdi::TRANSPARENT);
        TextSize size;
        if (!text_extent(text, static_cast<int>(text.size()), size)) size = TextSize{};
        // The label takes the side away from the arrow. With the corner at x = 200, the tip at
        // 230, a text 80 wide and scale 1, it starts at 200 - 80 - 6 = 114.
        const int x = q.x > p.x ? p.x - size.cx - ui_scaled(6) : p.x + ui_scaled(6);
        const int y = q.y < p.y ? p.y + ui_scaled(3) : p.y - ui_scaled(3) - size.cy;
        text_out(x, y, text, static_cast<int>(text.size()));
        set_bk_mode(old_bk);
        set_text_color(old_text);
    }
}

}  // namespace zelkor
