// Push/Pull and Offset drag starts, their live distances and the reset of all drags.
#include "app/actions/face_drag_starts.h"

#include <cmath>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/actions/scale_grip_state.h"
#include "app/selection/screen_picking.h"
#include "app/services/shell_state.h"
#include "app/services/window_input_state.h"
#include "core/edit/extrusion_depths.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The low half is cut out unsigned and only then turned signed, so negative pixels survive the
// packing: x = -5 travels as 0xFFFFFFFB and comes back as -5.
std::int32_t unpack_x(std::uint64_t point) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(point));
}
std::int32_t unpack_y(std::uint64_t point) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(point >> 32));
}

// The face of the edited context under the pixel (pick_at_screen reports only those), with
// the hit point in the edited mesh's coordinates.
bool pick_context_face(std::int32_t x, std::int32_t y, std::int32_t& face, Vec3& point) {
    const ScreenPick pick = pick_at_screen(x, y);
    if (!pick.hit || pick.face < 0) return false;
    face = pick.face;
    point = pick.point;  // in the edited mesh's coordinates under the context camera
    return true;
}

}  // namespace

bool start_push_pull_drag(std::uint64_t packed) {
    AppState& s = app();
    const std::int32_t x = unpack_x(packed), y = unpack_y(packed);
    std::int32_t face = -1;
    Vec3 point;
    if (!pick_context_face(x, y, face, point)) return false;
    PushPullDrag& drag = push_pull_drag();
    drag.active = true;
    drag.face = face;
    drag.press_x = x;
    drag.press_y = y;
    drag.distance = 0.0f;
    drag.depth = solid_depth_behind_face(active_mesh(s), static_cast<std::uint32_t>(face));
    return true;
}

bool start_offset_drag(std::uint64_t packed) {
    AppState& s = app();
    const std::int32_t x = unpack_x(packed), y = unpack_y(packed);
    std::int32_t face = -1;
    Vec3 p;
    if (!pick_context_face(x, y, face, p)) return false;
    const Mesh& mesh = active_mesh(s);
    // The index must be proved in range and alive before face_vertices and faces()[f] use it.
    if (static_cast<std::size_t>(face) >= mesh.faces().size() ||
        !mesh.face_alive(static_cast<std::uint32_t>(face)))
        return false;
    const std::uint32_t f = static_cast<std::uint32_t>(face);
    const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
    if (ring.size() < 3) return false;
    const Vec3 normal = mesh.faces()[f].normal;
    // Written as a negated comparison so that a NaN normal is refused together with one too short
    // to normalize.
    if (!(length_squared(normal) >= 1e-12f)) return false;
    float best = 1e30f;
    Vec3 a, b;
    // Walks the closed ring, the modulo joining the last corner to the first, and keeps the edge
    // nearest the hit point. Edges of almost no length are skipped because the division by len2
    // needs a real length.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec3 va = mesh.vertices()[ring[i]].position();
        const Vec3 vb = mesh.vertices()[ring[(i + 1) % ring.size()]].position();
        const Vec3 ab = vb - va;
        const float len2 = length_squared(ab);
        if (len2 < 1e-12f) continue;
        float t = dot(p - va, ab) / len2;
        // Clamping measures to the segment and not to its endless line. For an edge from (0,0) to
        // (10,0) and a hit at (12,1), t = 1.2 becomes 1 and the distance is about 2.24, not 1.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        const float distance = length(p - (va + ab * t));
        // The strict comparison keeps the earlier edge of the ring on a tie.
        if (distance < best) {
            best = distance;
            a = va;
            b = vb;
        }
    }
    // best still holds its starting value when no edge was long enough to be measured.
    if (!(best < 1e30f) || length_squared(b - a) < 1e-12f) return false;
    const Vec3 d = normalize(b - a);
    const Vec3 n = normalize(normal);
    // The cross product lies in the face's plane at right angles to the edge, but its sign depends
    // on the direction in which the ring runs.
    Vec3 m = cross(n, d);
    if (length_squared(m) < 1e-12f) return false;
    // The face centre settles the sign. With n = (0,0,1) and d = (1,0,0), m is (0,1,0); a centre 5
    // below the edge gives a dot of -5, so m turns to (0,-1,0).
    if (dot(mesh.face_center(f) - a, m) < 0.0f) m = -1.0f * m;
    OffsetDrag& drag = offset_drag();
    drag.active = true;
    drag.face = face;
    drag.press_x = x;
    drag.press_y = y;
    // Either end of the edge would serve, since distances are taken along inward, which is
    // perpendicular to the edge.
    drag.edge_point = a;
    drag.inward = normalize(m);
    drag.distance = 0.0f;
    return true;
}

void update_push_pull_drag(std::int32_t x, std::int32_t y) {
    PushPullDrag& drag = push_pull_drag();
    if (!drag.active || drag.face < 0) return;
    const float d = push_pull_drag_distance(static_cast<std::uint32_t>(drag.face), x, y);
    // A distance that is not finite is dropped, so the drag keeps its last usable value.
    if (std::isfinite(d)) drag.distance = d;
}

void update_offset_drag(std::int32_t x, std::int32_t y) {
    OffsetDrag& drag = offset_drag();
    const Mesh& mesh = active_mesh(app());
    const std::int32_t f = drag.face;
    // The face is checked again on each move because the drag holds only an index, and the mesh
    // may have changed since the press.
    if (!drag.active || f < 0 || static_cast<std::size_t>(f) >= mesh.faces().size() ||
        !mesh.face_alive(static_cast<std::uint32_t>(f)))
        return;
    const Vec3 n = normalize(mesh.faces()[static_cast<std::uint32_t>(f)].normal);
    const Ray ray = screen_ray(x, y);
    const float along = dot(ray.direction, n);
    // A ray that runs along the face's plane has no single meeting point, and the division below
    // would blow up.
    if (std::fabs(along) < 1e-9f) return;
    const float t = dot(drag.edge_point - ray.origin, n) / along;
    const Vec3 p = ray.origin + ray.direction * t;
    // Positive into the face: the mesh's face offset takes an inward distance as positive.
    const float d = dot(p - drag.edge_point, drag.inward);
    if (std::isfinite(d)) drag.distance = d;
}

// Clearing active and face is enough to make both update routines return early; the press pixel,
// edge point and direction stay stale until the next start overwrites them.
void cancel_tool_drags() {
    AppState& s = app();
    PushPullDrag& push = push_pull_drag();
    push.active = false;
    push.face = -1;
    push.distance = 0.0f;
    OffsetDrag& offset = offset_drag();
    offset.active = false;
    offset.face = -1;
    offset.distance = 0.0f;
    cancel_scale_grip_drag();
    WindowInputState& in = input_state();
    in.second_click_armed = false;
    in.marquee_active = false;
    in.marquee_dragged = false;
    s.left_drag = false;
    if (shell().backend) backend().release_capture();
}

}  // namespace zelkor
