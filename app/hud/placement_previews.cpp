// Where an object being placed will land: the wireframe of the stair turned and moved to the
// point under the cursor, and the dotted rectangle an image will cover once its first corner
// is set, labelled with its size. Both project with the view's own camera, whatever group
// is open. Linear in the stair's edges; the image preview is O(1).
#include <cmath>

#include "app/app_state.h"
#include "app/hud/gdi_overlay.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/stairs_placement.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"

namespace zelkor {

void GdiOverlay::draw_stair_placement() {
    const ActiveCameraGuard guard;
    active_camera = nullptr;
    const StairsPlacement& p = stairs_placement();
    if (!p.active || !p.has_point) return;
    const Mat4 m = stair_placement_transform();
    const ViewFrame frame;
    const Mesh& mesh = p.mesh;
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, ui_scaled(1), rgb_ref(184, 92, 46)));
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        gui::Point pa, pb;
        if (!frame.project(m.transform_point(mesh.vertices()[a].position()), pa.x, pa.y) ||
            !frame.project(m.transform_point(mesh.vertices()[b].position()), pb.x, pb.y))
            continue;
        move_to(pa.x, pa.y);
        line_to(pb.x, pb.y);
    }
    select_object(old_pen);
}

void GdiOverlay::draw_image_place_preview() {
    const ActiveCameraGuard guard;
    active_camera = nullptr;
    const ImagePlacement& p = image_placement();
    if (!p.active || p.stage != 1) return;
    const float aspect =
        p.pixel_width > 0 ? static_cast<float>(p.pixel_height) / static_cast<float>(p.pixel_width) : 1.0f;
    const float x0 = p.first_corner.x, y0 = p.first_corner.y, z0 = p.first_corner.z;
    float dx = p.cursor_point.x - x0;
    if (!(std::fabs(dx) >= 0.001f)) dx = 0.001f;
    const float width = std::fabs(dx);
    const float hy = p.cursor_point.y < y0 ? -width * aspect : width * aspect;
    const Vec3 corner[4] = {{x0, y0, z0}, {x0 + dx, y0, z0}, {x0 + dx, y0 + hy, z0}, {x0, y0 + hy, z0}};
    const ViewFrame frame;
    gui::Point q[5];
    for (int i = 0; i < 4; ++i)
        if (!frame.project(corner[i], q[i].x, q[i].y)) return;
    q[4] = q[0];
    const GdiObject old_pen = select_object(make_dotted_pen(rgb_ref(184, 92, 46), g_ui_scale));
    if (on_canvas()) {
        // The dots run on round the corners.
        dash_phase = 0.0f;
        for (int i = 0; i < 4; ++i) line(q[i], q[i + 1]);
    } else {
        polyline(q, 5, false);
    }
    select_object(old_pen);

    const LengthUnit unit = app().document.length_unit;
    const std::u16string label =
        utf8_to_utf16(format_length_approx(width, unit) + " x " + format_length_approx(std::fabs(hy), unit));
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_colour = set_text_color(rgb_ref(184, 92, 46));
    text_out(q[2].x + ui_scaled(6), q[2].y, label, static_cast<int>(label.size()));
    set_text_color(old_colour);
    set_bk_mode(old_mode);
}

}  // namespace zelkor
