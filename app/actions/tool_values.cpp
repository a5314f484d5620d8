// The Push/Pull drag distance, the typed soften angle, the pending-text test and the element
// selection of the quad-face commands.
#include "app/actions/tool_values.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/dialogs/shell_messages.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "core/foundation/decimal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

PushPullDrag& push_pull_drag() {
    static PushPullDrag drag;
    return drag;
}

OffsetDrag& offset_drag() {
    static OffsetDrag drag;
    return drag;
}

float push_pull_drag_distance(std::uint32_t face, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    const Mesh& mesh = s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return 0.0f;
    const Vec3 c = mesh.face_center(face);
    const Vec3 n = mesh.faces()[face].normal;
    const ViewFrame frame;
    int cx = 0, cy = 0, nx = 0, ny = 0;
    if (!frame.project(c, cx, cy) || !frame.project(c + n, nx, ny)) return 0.0f;
    const float dx = static_cast<float>(nx - cx), dy = static_cast<float>(ny - cy);
    const float e = dx * dx + dy * dy;  // squared pixels per metre along the normal
    if (e < 4.0f) return 0.0f;          // the normal is nearly edge-on
    const PushPullDrag& drag = push_pull_drag();
    const float t = (static_cast<float>(x - drag.press_x) * dx + static_cast<float>(y - drag.press_y) * dy) / e;
    const float depth = drag.depth;
    if (depth > 1e-4f && t < 0.0f &&
        std::fabs(-t - depth) <= std::min(0.3f * depth, 10.0f * g_ui_scale / std::sqrt(e)))
        return -depth;  // the push goes exactly through
    return t;
}

std::string& typed_buffer(TypedBuffer which) { return app().typing.buffers[static_cast<std::size_t>(which)]; }

float typed_soften_angle() {
    const AppState& s = app();
    const std::string& text = typed_buffer(TypedBuffer::Soften);
    if (text.empty()) return s.soften_angle_deg;
    std::size_t used = 0;
    const std::optional<double> v = read_c_double(canonical_typed_text(text), used);
    if (!v || used == 0 || std::isnan(*v)) return s.soften_angle_deg;
    return static_cast<float>(std::clamp(*v, 1.0, 180.0));
}

ElementSelection current_element_selection() {
    AppState& s = app();
    ElementSelection selection;
    selection.faces = target_faces();
    const auto& edges = active_mesh(s).edges();
    for (std::uint32_t e : s.selected_edges)
        if (e < edges.size() && edges[e].alive) selection.edges.push_back(e);
    selection.normalize();
    return selection;
}

}  // namespace zelkor
