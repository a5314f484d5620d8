/*
 * Builds translucent polygons that show what a running tool would do, and paints them far to near.
 * The transform ghost turns the active tool's measure into a matrix, puts the selected nodes and
 * faces through it and hands the rings to a shared painter; the push/pull preview makes caps and
 * walls for the same painter. That painter has two routes, a canvas taking world points and a
 * device context taking projected ones, and both use the same shading. A selection too large for
 * the canvas route is queued for the GPU pass instead. Points are in the open group's coordinates
 * while active_camera is set, in world coordinates otherwise.
 */
#include "app/hud/shaded_previews.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/view/viewport_presentation.h"
#include "tools/move_tool.h"

namespace zelkor {

namespace {

// The colour of a shade E at ALPHA as the canvas takes it (0xAABBGGRR); each channel
// truncated.
PackedColour shaded_colour(float e, int alpha) {
    // At shade 0.58, 238 becomes 138 and 244 becomes 141. The cap at 255 keeps a shade above about
    // 1.04 from spilling into the neighbouring channel.
    const auto channel = [e](float k) {
        return static_cast<std::uint32_t>(std::min(k * e, 255.0f));
    };
    return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (channel(238) << 16) |
           (channel(244) << 8) | channel(244);
}

// Sorted in place of the polygons themselves; index leads back to the polygon and, on the device
// route, to its projected points.
struct Lit {
    std::size_t index = 0;
    float depth = 0;
    float shade = 0;
};

// Far first; equal depths keep list order.
void sort_far_first(std::vector<Lit>& lit) {
    std::stable_sort(lit.begin(), lit.end(),
                     [](const Lit& a, const Lit& b) { return a.depth > b.depth; });
}

bool finite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

// Points towards the light: mostly above, partly behind the viewer and to the left. Built from the
// camera's axes, it turns with the view, so the ghost is lit alike from every side.
Vec3 ghost_light(Vec3 forward, Vec3 right, Vec3 up) {
    return normalize(0.75f * up - 0.45f * forward - 0.35f * right);
}

// Gives a shade from 0.58, for a face turned away from the light, to 1.0 for one facing it
// squarely. A face looking straight at the viewer has a dot product of about 0.48 with ghost_light
// and gets 0.58 + 0.42 * 0.48, about 0.78.
float ghost_shade(Vec3 normal, Vec3 forward, Vec3 light) {
    Vec3 n{0, 0, 1};
    const float l2 = length_squared(normal);
    // A zero or non-finite normal keeps the default (0,0,1), so a degenerate face still gets a
    // finite shade.
    if (l2 > 1e-12f && std::isfinite(l2)) n = normal * (1.0f / std::sqrt(l2));
    // Turned towards the viewer, so the winding of the polygon does not matter and both sides of a
    // face are lit alike.
    if (dot(n, forward) > 0) n = -1.0f * n;
    return 0.58f + 0.42f * std::max(0.0f, dot(n, light));
}

void draw_shaded_polygons(GdiplusSurface& surface, GdiOverlay& painter,
                          const std::vector<ShadedPolygon>& polygons, int alpha) {
    if (polygons.empty()) return;
    AppState& s = app();
    // The camera must speak the same coordinates as the points, so an installed one goes before
    // the world camera.
    const Camera& cam = active_camera ? *active_camera : s.view_camera;
    const Vec3 f = normalize(cam.target - cam.eye);
    const Vec3 r = normalize(cross(f, cam.up));
    // The camera's own up need not be at right angles to the view direction; this second cross
    // product makes it so.
    const Vec3 u = normalize(cross(r, f));
    const Vec3 light = ghost_light(f, r, u);
    const float sc = g_ui_scale;
    std::vector<Lit> lit;
    lit.reserve(polygons.size());
    if (painter.canvas) {
        // The canvas projects with the world camera: points of the open group go to world.
        const bool local = active_camera != nullptr;
        const ContextFrame frame = local ? edit_context_frame(s) : ContextFrame{};
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const ShadedPolygon& p = polygons[i];
            if (p.points.size() < 3) continue;
            float sum = 0;
            // The depth is the mean distance along the view direction, measured here before the
            // points go to world because cam belongs to their original coordinates.
            for (const Vec3& q : p.points) sum += dot(q - cam.eye, f);
            const float depth = sum / static_cast<float>(p.points.size());
            // A NaN depth would break the ordering that the sort relies on, so such a polygon is
            // dropped.
            if (!std::isfinite(depth)) continue;
            lit.push_back({i, depth, ghost_shade(p.normal, f, light)});
        }
        sort_far_first(lit);
        OverlayPen edge;
        edge.width = 1.2f * sc;
        edge.colour =
            (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (36u << 16) | (32u << 8) | 32u;
        edge.cap = 2;
        std::vector<Vec3> world;
        for (const Lit& l : lit) {
            const std::vector<Vec3>& pts = polygons[l.index].points;
            // A working copy, since the input is const; one vector serves all polygons and keeps
            // its capacity.
            world.assign(pts.begin(), pts.end());
            if (local)
                for (Vec3& q : world) q = frame.point_to_world(q);
            painter.canvas->fill_polygon_3d(world.data(), world.size(),
                                            shaded_colour(l.shade, alpha), 2, 0.4f);
            // The modulo joins the last point to the first. Each polygon gets its edges right
            // after its fill, so nearer polygons cover the edges of farther ones.
            for (std::size_t k = 0; k < world.size(); ++k)
                painter.canvas->stroke_segment_3d(world[k], world[(k + 1) % world.size()], edge, 2,
                                                  0.4f);
        }
        return;
    }
    // The device context: projected polygons, each dropped whole when a point does not project.
    std::vector<std::vector<GdiplusPointF>> screen(polygons.size());
    // Entries of screen keep the indices of polygons, also for those skipped, so that Lit::index
    // fits both lists.
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const ShadedPolygon& p = polygons[i];
        if (p.points.size() < 3) continue;
        std::vector<GdiplusPointF>& out = screen[i];
        out.reserve(p.points.size());
        float sum = 0;
        bool ok = true;
        for (const Vec3& q : p.points) {
            GdiplusPointF sp;
            float z = 0;
            // Here the depth comes from the projection; the sort takes a larger value as farther
            // away.
            if (!world_to_screen(q, sp.x, sp.y, &z)) {
                ok = false;
                break;
            }
            sum += z;
            out.push_back(sp);
        }
        if (!ok) {
            out.clear();
            continue;
        }
        const float depth = sum / static_cast<float>(out.size());
        if (!std::isfinite(depth)) continue;
        lit.push_back({i, depth, ghost_shade(p.normal, f, light)});
    }
    sort_far_first(lit);
    GdiplusPen edge;
    edge.width = 1.2f * sc;
    // The same edge colour as on the canvas route, red 32, green 32 and blue 36, but with red and
    // blue in ARGB order.
    edge.argb = (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | 0x202024u;
    edge.join = GdiplusJoin::Round;
    for (const Lit& l : lit) {
        const PackedColour c = shaded_colour(l.shade, alpha);
        const GdiplusBrush brush{GdiplusBrushType::Solid, canvas_to_argb(c), 0};
        const std::vector<GdiplusPointF>& pts = screen[l.index];
        surface.fill_polygon(&brush, pts.data(), static_cast<int>(pts.size()));
        surface.draw_polygon(edge, pts.data(), static_cast<int>(pts.size()));
    }
}

// Chooses the matrix for the active tool and returns without drawing while the tool has not
// changed anything worth showing. The negated comparisons are deliberate in form: a NaN fails them
// and ends the method too.
void GdiOverlay::draw_transform_ghost() {
    AppState& s = app();
    if (!s.active_tool) return;
    Mat4 m;
    switch (s.active_tool_kind) {
        case kToolRotate: {
            RotationFrame r;
            if (!rotate_tool_measure(r) || !r.has_start || !(std::fabs(r.angle) >= 1e-4f)) return;
            m = rotation_about_axis(r.pivot, r.axis, r.angle);
            break;
        }
        case kToolScale: {
            const ScaleGripDrag& d = scale_grip_drag();
            if (!d.active) return;
            const Vec3 f = d.scale;
            const auto near_one = [](float v) { return std::fabs(v - 1.0f) <= 1e-4f; };
            // Factors within 0.0001 of 1 on all three axes would lay the ghost over the model
            // itself.
            if (near_one(f.x) && near_one(f.y) && near_one(f.z)) return;
            // Refuses zero, negative and tiny factors, which would flatten or mirror the ghost.
            if (!(f.x >= 0.001f) || !(f.y >= 0.001f) || !(f.z >= 0.001f) || !finite(f)) return;
            // Read from the right: into the grip frame, the anchor to the origin, scale, the
            // anchor back, and out of the frame. With the anchor at x = 2 and a factor of 3, a
            // point at x = 4 goes to (4 - 2) * 3 + 2 = 8, while the anchor stays at 2.
            m = d.frame * Mat4::translation(d.anchor) * Mat4::scale(f) *
                Mat4::translation(-1.0f * d.anchor) * d.frame.inverse();
            break;
        }
        case kToolMove: {
            // The cast depends on the active tool kind and the active tool object being changed
            // together.
            const auto& move = static_cast<const MoveTool&>(*s.active_tool);
            if (!move.started) return;
            const Vec3 d = tool_cursor_point() - move.start;
            // The limit is on the squared length, so moves shorter than 0.00001 units draw no
            // ghost.
            if (!(length_squared(d) >= 1e-10f) || !finite(d)) return;
            m = Mat4::translation(d);
            break;
        }
        default:
            return;
    }
    draw_selection_ghost(m);
}

namespace {

// The nodes the ghost moves: the selection without the open group, only unlocked groups and
// component instances.
std::vector<SceneNode*> ghosted_nodes(const AppState& s) {
    std::vector<SceneNode*> out;
    for (SceneNode* node : selected_nodes(s))
        if (node && !node->locked &&
            (node->kind == SceneNode::Group || node->kind == SceneNode::ComponentInstance))
            out.push_back(node);
    return out;
}

// Appends the ring of FACE through M when it has at least three points.
void add_ring(const Mesh& mesh, std::uint32_t face, const Mat4& m, std::vector<ShadedPolygon>& out,
              std::vector<std::uint32_t>& ring) {
    // The ring is the caller's scratch buffer, refilled for each face to spare an allocation.
    mesh.face_vertices_into(face, ring);
    ShadedPolygon poly;
    poly.points.reserve(ring.size());
    for (const std::uint32_t v : ring) {
        // One vertex id past the end drops the whole face; nothing has been appended yet.
        if (v >= mesh.vertices().size()) return;
        poly.points.push_back(m.transform_point(mesh.vertices()[v].position()));
    }
    if (poly.points.size() < 3) return;
    // Taken from the transformed points, so it follows rotation and uneven scaling. If the first
    // three points lie on one line it is zero, and ghost_shade falls back to its default.
    poly.normal = cross(poly.points[1] - poly.points[0], poly.points[2] - poly.points[0]);
    out.push_back(std::move(poly));
}

// Raises the GPU ghost of this frame for the pass over the held frame: the nodes and the
// open group's selected faces drawn again through the transform (given in world terms).
void queue_gpu_ghost(AppState& s, const Mat4& world_transform, const std::vector<SceneNode*>& nodes,
                     bool with_faces) {
    PendingGhost& pending = pending_ghost();
    TransformGhost& g = pending.ghost;
    // Starts from a fresh ghost, so nodes and styles of an earlier frame do not linger.
    g = TransformGhost{};
    g.transform = world_transform;
    g.include_active_selection = with_faces ? 1 : 0;
    for (SceneNode* node : nodes) g.nodes.push_back(reinterpret_cast<std::uint64_t>(node));
    g.alpha = 140.0f / 255.0f;
    g.hidden_factor = 0.4f;
    g.show_selection_lines = (with_faces || !s.selected_edges.empty()) ? 1 : 0;
    // Alpha 140, the line colour and the 1.2 width match what draw_shaded_polygons uses, so the
    // ghost looks alike on both sides of the size limit.
    GhostLineStyle style;
    style.colour[0] = 32.0f / 255.0f;
    style.colour[1] = 32.0f / 255.0f;
    style.colour[2] = 36.0f / 255.0f;
    style.alpha = 140.0f / 255.0f;
    style.width = 1.2f * g_ui_scale;
    g.edge_style = style;
    g.selection_style = style;
    // For Move the lines of the selection are opaque, a little wider and on top, so that the moved
    // edges stand out from the ghost.
    if (s.active_tool_kind == kToolMove) {
        GhostLineStyle& sel = g.selection_style;
        sel.colour[0] = 28.0f / 255.0f;
        sel.colour[1] = 28.0f / 255.0f;
        sel.colour[2] = 32.0f / 255.0f;
        sel.alpha = 1.0f;
        sel.width = 1.5f * g_ui_scale;
        sel.on_top = 1;
    }
    pending.pending = true;
}

}  // namespace

std::vector<ShadedPolygon> selection_ghost_polygons(const Mat4& m) {
    AppState& s = app();
    std::vector<ShadedPolygon> polygons;
    std::vector<std::uint32_t> ring;
    const bool local = active_camera != nullptr;
    const ContextFrame frame = edit_context_frame(s);
    for (SceneNode* node : ghosted_nodes(s)) {
        // The limit holds for nodes and selected faces together. Beyond it the remaining faces are
        // left out, so a huge selection gives a partial ghost, not a long frame.
        if (polygons.size() >= kGhostPolygonLimit) break;
        const Mesh& mesh = s.document.mutable_node_mesh(node);
        Mat4 w;
        if (!s.document.node_world_transform(node, w)) continue;
        if (local) w = frame.to_local(w);
        // A point goes through the node's placement first and then through the tool's transform;
        // the other order would turn or scale about the wrong place.
        const Mat4 mw = m * w;
        for (std::uint32_t f = 0; f < mesh.faces().size() && polygons.size() < kGhostPolygonLimit;
             ++f)
            if (mesh.faces()[f].alive) add_ring(mesh, f, mw, polygons, ring);
    }
    const Mesh& edit = s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
    // Selected faces belong to the mesh being edited, whose points are already in the coordinates
    // of m, so no placement is applied.
    for (const std::uint32_t f : target_faces()) {
        if (polygons.size() >= kGhostPolygonLimit) break;
        if (f >= edit.faces().size() || !edit.faces()[f].alive) continue;
        add_ring(edit, f, m, polygons, ring);
    }
    return polygons;
}

void GdiOverlay::draw_selection_ghost(const Mat4& m) {
    AppState& s = app();
    // A large selection on the canvas route: the GPU pass draws its ghost from the chunks.
    if (canvas) {
        const std::vector<std::uint32_t> faces = target_faces();
        const std::vector<SceneNode*> nodes = ghosted_nodes(s);
        // An estimate of the work: selected faces and edges plus the face count of each ghosted
        // node, in which dead faces are counted as well.
        std::size_t elements = faces.size() + s.selected_edges.size();
        for (SceneNode* node : nodes) elements += s.document.node_mesh(node).faces().size();
        if (elements > kGpuGhostElements) {
            // The GPU pass wants world terms, so a transform given in the open group's coordinates
            // is converted first.
            queue_gpu_ghost(s, active_camera ? edit_context_frame(s).apply(m) : m, nodes,
                            !faces.empty());
            return;
        }
    }
    const std::vector<ShadedPolygon> polygons = selection_ghost_polygons(m);
    if (polygons.empty()) return;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    draw_shaded_polygons(surface, *this, polygons, 140);
}

// Returns the region around the face moved by d along its normal, with walls along the outline.
// The result is empty for a face that is dead or out of range and for a distance that is not
// finite or not above 0.0001 in size.
std::vector<ShadedPolygon> pushpull_preview_polygons(Mesh& mesh, std::uint32_t face, float d) {
    std::vector<ShadedPolygon> polygons;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive || !(std::fabs(d) > 1e-4f) ||
        !std::isfinite(d))
        return polygons;
    const Vec3 n = mesh.faces()[face].normal;
    const Vec3 off = n * d;
    std::vector<std::uint32_t> region = mesh.surface_faces(face, true, 0.999f);
    // With no region found, the face stands alone.
    if (region.empty()) region.push_back(face);
    // Each ring side of the region counted by its unordered vertex pair: sides used once are
    // the region's outline and get a wall.
    std::vector<std::vector<std::uint32_t>> rings(region.size());
    std::vector<std::uint64_t> keys;
    const auto key_of = [](std::uint32_t a, std::uint32_t b) {
        // The smaller id fills the high half, so 7-3 and 3-7 share the key made of 3 and 7;
        // neighbouring faces usually run along a common side in opposite directions.
        return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
    };
    for (std::size_t i = 0; i < region.size(); ++i) {
        rings[i] = mesh.face_vertices(region[i]);
        const std::vector<std::uint32_t>& r = rings[i];
        for (std::size_t k = 0; k < r.size(); ++k)
            keys.push_back(key_of(r[k], r[(k + 1) % r.size()]));
    }
    // The lookup by equal_range works only on sorted keys.
    std::sort(keys.begin(), keys.end());
    const auto uses = [&](std::uint32_t a, std::uint32_t b) {
        const auto range = std::equal_range(keys.begin(), keys.end(), key_of(a, b));
        return static_cast<std::size_t>(range.second - range.first);
    };
    const std::size_t vertex_count = mesh.vertices().size();
    for (const std::vector<std::uint32_t>& r : rings) {
        if (r.size() < 3) continue;
        if (std::any_of(r.begin(), r.end(), [&](std::uint32_t v) { return v >= vertex_count; }))
            continue;
        ShadedPolygon cap;
        cap.normal = n;
        cap.points.reserve(r.size());
        for (const std::uint32_t v : r) cap.points.push_back(mesh.vertices()[v].position() + off);
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t a = r[k], b = r[(k + 1) % r.size()];
            // Two quads sharing a side store eight keys, the shared one twice, so they get six
            // walls and two caps, with no wall inside.
            if (uses(a, b) > 1) continue;
            const Vec3 pa = mesh.vertices()[a].position(), pb = mesh.vertices()[b].position();
            // The side and its moved copy form a quad. A negative d reverses this normal, which
            // ghost_shade evens out by turning it to the viewer.
            polygons.push_back({{pa, pb, pb + off, pa + off}, cross(pb - pa, off)});
        }
        polygons.push_back(std::move(cap));
    }
    return polygons;
}

void GdiOverlay::draw_pushpull_preview() {
    AppState& s = app();
    const PushPullDrag& drag = push_pull_drag();
    // A negative face means none, and must be caught before the cast to unsigned.
    if (!drag.active || drag.face < 0) return;
    const std::vector<ShadedPolygon> polygons = pushpull_preview_polygons(
        active_mesh(s), static_cast<std::uint32_t>(drag.face), drag.distance);
    if (polygons.empty()) return;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    // Pulling outwards is drawn opaque; pushing inwards uses alpha 150, so the model in front of
    // the cap and walls still shows through.
    draw_shaded_polygons(surface, *this, polygons, drag.distance > 0 ? 255 : 150);
}

}  // namespace zelkor
