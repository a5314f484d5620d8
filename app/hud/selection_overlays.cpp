// The HUD's selection stages: the box of each selected group or component. Per node: one
// walk of its subtree for the box and eight projections.
#include <array>

#include "app/app_state.h"
#include "app/hud/gdi_overlay.h"
#include "app/selection_bounds.h"
#include "app/view_frame.h"

namespace zelkor {

namespace {

// The corners of a box: 0 to 3 around the bottom (min x min y, max x min y, max x max y,
// min x max y), 4 to 7 the same at the top; and its twelve edges in drawing order.
std::array<Vec3, 8> box_corners(const Aabb& b) {
    return {Vec3{b.min.x, b.min.y, b.min.z}, Vec3{b.max.x, b.min.y, b.min.z}, Vec3{b.max.x, b.max.y, b.min.z},
            Vec3{b.min.x, b.max.y, b.min.z}, Vec3{b.min.x, b.min.y, b.max.z}, Vec3{b.max.x, b.min.y, b.max.z},
            Vec3{b.max.x, b.max.y, b.max.z}, Vec3{b.min.x, b.max.y, b.max.z}};
}
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

// The whole box or nothing: a box with a corner behind the eye would mislead.
void GdiOverlay::draw_selected_node_box(const SceneNode* node, std::int32_t line_width) {
    Aabb own;
    Mat4 world;
    if (!node_subtree_bounds(node, own) || !app().document.node_world_transform(node, world)) return;
    const ViewFrame frame;
    std::array<gui::Point, 8> px;
    const std::array<Vec3, 8> corners = box_corners(own);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (!frame.project(world.transform_point(corners[i]), px[i].x, px[i].y)) return;
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, line_width, rgb_ref(40, 120, 255)));
    for (const auto& e : kBoxEdges) {
        move_to(px[static_cast<std::size_t>(e[0])].x, px[static_cast<std::size_t>(e[0])].y);
        line_to(px[static_cast<std::size_t>(e[1])].x, px[static_cast<std::size_t>(e[1])].y);
    }
    select_object(old_pen);
}

}  // namespace zelkor
