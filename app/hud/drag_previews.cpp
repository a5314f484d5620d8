// The HUD stages of the Offset and Scale drags: the moved outline of the dragged face (dark
// when it can be built, the face's own outline in red when not), and the Scale tool's box
// with its 26 grips, the active grip and the pivot in red and the grip's label at the
// cursor. One projection per outline point, 24 box-edge ends and 26 grips per paint.
#include <cmath>
#include <vector>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_labels.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/selection/selection_bounds.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// Rounds to whole device pixels, halves away from zero: at scale 1.5 a size of 3 becomes 5.
std::int32_t px(float n) {
    return static_cast<std::int32_t>(std::lround(n * g_ui_scale));
}

// The scale box's edges as pairs of corner grips.
constexpr int kGizmoEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                    {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

void GdiOverlay::draw_offset_preview() {
    AppState& s = app();
    const OffsetDrag& drag = offset_drag();
    if (!drag.active) return;
    Mesh& mesh = active_mesh(s);
    const float d = drag.distance;
    // The index is range-checked before the face is read, and a face no longer alive ends the
    // preview. Writing the distance test as a negated comparison rejects NaN along with moves of
    // 0.0001 or less.
    if (drag.face < 0 || static_cast<std::size_t>(drag.face) >= mesh.faces().size() ||
        !mesh.faces()[static_cast<std::size_t>(drag.face)].alive || !(std::fabs(d) > 1e-4f) ||
        !std::isfinite(d))
        return;
    const auto face = static_cast<std::uint32_t>(drag.face);
    std::vector<Vec3> points;
    const bool ok = mesh.offset_surface_outline(face, d, points);
    if (!ok) {
        // The failed attempt may have left points behind, so the list is emptied before the face's
        // present corners go in. A dead or out-of-range vertex gives up the whole preview.
        points.clear();
        for (const std::uint32_t v : mesh.face_vertices(face)) {
            if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) return;
            points.push_back(mesh.vertices()[v].position());
        }
    }
    if (points.size() <= 2) return;
    std::vector<GdiplusPointF> screen(points.size());
    // One corner that cannot be projected drops the outline, since leaving it out would show a
    // different shape.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!world_to_screen(points[i], screen[i].x, screen[i].y)) return;
    GdiplusSurface surface(*this);
    GdiplusPen pen;
    pen.width = (ok ? 1.5f : 1.0f) * g_ui_scale;
    pen.argb = ok ? 0xFF1C1C20u : 0xFFC82828u;
    pen.join = GdiplusJoin::Round;
    surface.draw_polygon(pen, screen.data(), static_cast<int>(screen.size()));
}

void GdiOverlay::draw_scale_gizmo() {
    AppState& s = app();
    if (s.active_tool_kind != kToolScale) return;
    const ScaleGripDrag& drag = scale_grip_drag();
    Aabb box;
    Mat4 frame;
    Vec3 extent_min, extent_max;
    if (drag.active) {
        frame = drag.frame;
        const Vec3 p = drag.anchor, f = drag.scale;
        // Each corner is scaled about the anchor. With x from 0 to 2 and the anchor at 0, a factor
        // of 1.5 gives 0 to 3, while -1 gives 0 and -2; the min and max below put such a mirrored
        // pair back in order.
        const Vec3 a{(drag.box_min.x - p.x) * f.x + p.x, (drag.box_min.y - p.y) * f.y + p.y,
                     (drag.box_min.z - p.z) * f.z + p.z};
        const Vec3 b{(drag.box_max.x - p.x) * f.x + p.x, (drag.box_max.y - p.y) * f.y + p.y,
                     (drag.box_max.z - p.z) * f.z + p.z};
        box.min = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        box.max = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        // The extents stay those of the box at the start of the drag, so the choice of grips does
        // not change while the box is squeezed or stretched.
        extent_min = drag.box_min;
        extent_max = drag.box_max;
    } else {
        if (!selection_bounds(box, &frame)) return;
        extent_min = box.min;
        extent_max = box.max;
    }
    const ViewFrame view;
    // The box and the anchor are in the frame's own axes, so points pass through the frame before
    // they are projected.
    const auto project = [&](Vec3 p, gui::Point& q) {
        return view.project(frame.transform_point(p), q.x, q.y);
    };
    // The first selection returns the pen that was there before. The later pen change ignores its
    // result, so old_pen still holds the one to restore.
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, px(1), rgb_ref(232, 196, 0)));
    for (const auto& e : kGizmoEdges) {
        gui::Point a, b;
        if (!project(scale_grip_position(box.min, box.max, e[0]), a) ||
            !project(scale_grip_position(box.min, box.max, e[1]), b))
            continue;
        move_to(a.x, a.y);
        line_to(b.x, b.y);
    }
    select_object(create_pen(gdi::PS_SOLID, px(1), rgb_ref(30, 30, 30)));
    const GdiBrush green = create_solid_brush(rgb_ref(0, 168, 0));
    const GdiBrush red = create_solid_brush(rgb_ref(226, 0, 0));
    const GdiObject old_brush = select_object(green);
    const std::int32_t active = drag.active ? drag.grip : drag.hovered_grip;
    const float extent[3] = {extent_max.x - extent_min.x, extent_max.y - extent_min.y,
                             extent_max.z - extent_min.z};
    const std::int32_t half = px(3);
    const auto square = [&](gui::Point q, const GdiBrush& brush) {
        select_object(brush);
        // GDI leaves out the right and bottom edges of a rectangle, hence the + 1: a half size of
        // 3 covers 7 pixels with q in the middle.
        rectangle(q.x - half, q.y - half, q.x + half + 1, q.y + half + 1);
    };
    for (std::int32_t g = 0; g < kBoxGripCount; ++g) {
        const auto& code = kBoxGripCodes[static_cast<std::size_t>(g)];
        bool moves = false, flat_ok = true;
        for (int a = 0; a < 3; ++a) {
            // On an axis without thickness, grips differing only there would share a spot, so just
            // code 0 is kept. A grip must also have a code other than 1 on some axis that has
            // thickness. With z flat, codes 0, 1, 0 are drawn, 1, 1, 0 move nothing, and 0, 1, 1
            // are dropped as duplicates.
            const bool flat = !(std::fabs(extent[a]) > 1e-6f);
            if (code[static_cast<std::size_t>(a)] != 1 && !flat) moves = true;
            if (flat && code[static_cast<std::size_t>(a)] != 0) flat_ok = false;
        }
        if (!moves || !flat_ok) continue;
        gui::Point q;
        if (!project(scale_grip_position(box.min, box.max, g), q)) continue;
        square(q, g == active ? red : green);
    }
    if (drag.active) {
        gui::Point q;
        // Drawn after the grips, so the pivot stays visible when it shares a place with one.
        if (project(drag.anchor, q)) square(q, red);
    }
    // Brush and pen are restored before the label is considered, so the returns below leave the
    // drawing context as it was found.
    select_object(old_brush);
    select_object(old_pen);
    // A negative index means no grip is dragged or hovered, and then there is nothing to label.
    if (active < 0 || active > 25) return;
    const std::string label = scale_grip_label(active, drag.uniform_toggle != 0,
                                               drag.about_centre != 0, extent_min, extent_max);
    if (label.empty()) return;
    GdiplusSurface surface(*this);
    draw_hint_label(surface, *this, static_cast<float>(s.last_mouse[0]),
                    static_cast<float>(s.last_mouse[1]), utf8_to_utf16(label), s.view_width,
                    s.view_height);
}

}  // namespace zelkor
