// The Push/Pull drag distance, the typed buffers, the typed soften angle, the element selection
// of the quad-face commands and the inference lock's release.
#include "app/actions/tool_values.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/dialogs/shell_messages.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "core/foundation/decimal.h"
#include "core/mesh/mesh.h"
#include "tools/rotate_tool.h"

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

bool release_inference_lock() {
    AppState& s = app();
    const bool locked = s.inference.locked_dir.has_value() || shell().shift_lock_held;
    shell().shift_lock_held = false;
    if (s.inference.locked_dir) {
        s.inference.lock_label.clear();
        s.inference.locked_dir.reset();
    }
    restore_remembered_direction();
    if (s.active_tool_kind == kToolRotate && s.active_tool) static_cast<RotateTool&>(*s.active_tool).axis_locked = false;
    return locked;
}

void save_remembered_direction(std::optional<Vec3> lock) {
    TypedValueState& t = app().typing;
    if (!t.direction_saved) {
        t.saved_direction = t.last_direction;
        t.saved_direction_valid = t.last_direction_valid;
        t.direction_saved = true;
    }
    if (lock) {
        t.last_direction = *lock;
        t.last_direction_valid = true;
    }
}

void restore_remembered_direction() {
    TypedValueState& t = app().typing;
    if (!t.direction_saved) return;
    t.last_direction = t.saved_direction;
    t.last_direction_valid = t.saved_direction_valid;
    t.direction_saved = false;
}

}  // namespace zelkor
