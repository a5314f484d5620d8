#include "app/selection/screen_picking.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/selection/screen_hit_tests.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/view/camera.h"

namespace zelkor {

namespace {

const Camera& current_camera() { return active_camera ? *active_camera : app().view_camera; }

// The ray through the centre of pixel (x, y) (the projection adds the half pixel).
Ray ray_of(const Camera& camera, float x, float y) {
    const AppState& s = app();
    return ray_through_pixel(camera, s.view_width, s.view_height, x, y);
}

// The edges of a mesh with no alive face on either side (loose linework), remembered while
// its element arrays are unchanged: a pick that meets no face looks at these alone. A scan of
// the edges after each edit, then one projection per loose edge and pick.
const std::vector<std::uint32_t>& loose_edges_of(const Mesh& mesh) {
    struct Cache {
        const Mesh* mesh = nullptr;
        std::uint64_t revision = 0, edges = 0;
        std::uint32_t edge_stamp = 0, half_edge_stamp = 0, face_stamp = 0;
        std::vector<std::uint32_t> ids;
    };
    static Cache cache;
    const bool current = cache.mesh == &mesh && cache.revision == mesh.revision() &&
                         cache.edges == mesh.edges().size() &&
                         cache.edge_stamp == mesh.edges().array_stamp() &&
                         cache.half_edge_stamp == mesh.half_edges().array_stamp() &&
                         cache.face_stamp == mesh.faces().array_stamp();
    if (current) return cache.ids;
    cache.mesh = &mesh;
    cache.revision = mesh.revision();
    cache.edges = mesh.edges().size();
    cache.edge_stamp = mesh.edges().array_stamp();
    cache.half_edge_stamp = mesh.half_edges().array_stamp();
    cache.face_stamp = mesh.faces().array_stamp();
    cache.ids.clear();
    // Chunks of edges on the pool, each listing its own in id order, joined in chunk order.
    constexpr std::uint64_t kChunk = 65536;
    std::vector<std::vector<std::uint32_t>> lists((cache.edges + kChunk - 1) / kChunk);
    parallel_chunks_yielding(cache.edges, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 for (std::uint64_t e = first; e < last; ++e) {
                                     const auto id = static_cast<std::uint32_t>(e);
                                     if (mesh.is_edge_shown(id) && mesh.alive_edge_without_face(id))
                                         lists[k].push_back(id);
                                 }
                             });
    for (const std::vector<std::uint32_t>& list : lists)
        cache.ids.insert(cache.ids.end(), list.begin(), list.end());
    return cache.ids;
}

// The point of the edited mesh's loose edge passing nearest the pixel on screen, within the
// pick radius of 10 device-independent pixels, in the active camera's coordinates: such an
// edge has no face under it for the pick to land on (an edge left in the air by an erase).
std::optional<Vec3> loose_edge_point_at(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    const Mesh& mesh = s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
    const std::vector<std::uint32_t>& loose = loose_edges_of(mesh);
    if (loose.empty()) return std::nullopt;
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    // Without an override camera the open group's points are carried into the world.
    const bool to_world = s.open_node && !active_camera;
    const Mat4 frame = to_world ? s.document.node_world_transform_or(s.open_node, Mat4{}) : Mat4{};
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    float best = 10.0f * g_ui_scale;
    std::optional<Vec3> out;
    for (const std::uint32_t e : loose) {
        std::uint32_t va = 0, vb = 0;
        if (!mesh.edge_endpoints(e, va, vb) || va >= mesh.vertices().size() ||
            vb >= mesh.vertices().size())
            continue;
        const Vec3 local_a = mesh.vertices()[va].position(),
                   local_b = mesh.vertices()[vb].position();
        Vec3 a = local_a, b = local_b;
        if (to_world) {
            a = frame.transform_point(a);
            b = frame.transform_point(b);
        }
        float ax = 0, ay = 0, bx = 0, by = 0;
        if (!world_to_screen(a, ax, ay) || !world_to_screen(b, bx, by)) continue;
        const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const float t =
            len2 > 1e-12f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = std::hypot(ax + dx * t - px, ay + dy * t - py);
        // Where the section cuts the edge away, the view shows nothing to pick.
        if (cut && cut->cuts_away(local_a + (local_b - local_a) * t)) continue;
        if (d < best) {
            best = d;
            out = a + (b - a) * t;
        }
    }
    return out;
}

}  // namespace

std::optional<CutAwayPlane> section_cut_away(AppState& s) {
    if (!s.section_cut_on) return std::nullopt;
    const SectionPlane* plane = s.document.active_section();
    if (!plane) return std::nullopt;
    return CutAwayPlane{plane->point, plane->normal};
}

std::optional<CutAwayPlane> section_cut_in_edited_mesh(AppState& s) {
    std::optional<CutAwayPlane> cut = section_cut_away(s);
    if (cut && s.open_node) {
        const ContextFrame frame = edit_context_frame(s);
        if (!frame.is_identity) cut = cut->in_frame(frame.world, frame.inverse);
    }
    return cut;
}

ScenePickCache& scene_pick_cache() {
    static ScenePickCache cache;
    const std::optional<CutAwayPlane> cut = section_cut_away(app());
    cache.set_cut(cut ? &*cut : nullptr);
    return cache;
}

DocumentFaceHit pick_shown_face(const Ray& world_ray, Mesh* override_mesh) {
    AppState& s = app();
    const std::optional<CutAwayPlane> cut = section_cut_away(s);
    return pick_document_face(s.document, world_ray, override_mesh, cut ? &*cut : nullptr);
}

ScreenPick pick_at_screen(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    ScreenPick out;
    const Ray screen = screen_ray(x, y);
    // The pick cache works in world coordinates: under an override the view camera's ray.
    const Ray pick_ray = active_camera ? view_screen_ray(x, y) : screen;
    const DocumentFaceHit hit = scene_pick_cache().pick(s.document, pick_ray, s.root_mesh);
    if (hit.found) {
        out.hit = true;
        out.point = to_context_space(hit.point);
        if (s.open_node ? hit.node == s.open_node : hit.in_root) out.face = hit.face;
        out.hit_node = hit.node;
        out.hit_mesh = hit.mesh;
        out.hit_face = hit.face;
        const SceneNode* from = s.open_node ? s.open_node : s.document.root();
        if (hit.node) out.node = s.document.child_toward(from, hit.node);
        return out;
    }
    // A loose edge of the edited mesh passing by the pixel is picked where it passes.
    if (const std::optional<Vec3> on_edge = loose_edge_point_at(x, y)) {
        out.point = *on_edge;
        return out;
    }
    // The fall-backs come from the active camera's ray, already in its coordinates.
    Vec3 d = screen.direction;
    d = length(d) <= 1e-9f ? Vec3{0, 0, -1} : normalize(d);
    const Ray ray{screen.origin, d};
    const bool ortho = s.view_camera.ortho;
    if (!ortho || std::fabs(d.z) >= 0.05f) {
        if (hit_ground(ray, &out.point)) return out;
    }
    if (ortho) {
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        const Vec3 n = ax >= ay && ax >= az ? Vec3{1, 0, 0} : ay >= ax && ay >= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        const float along = dot(n, d);
        if (std::fabs(along) > 1e-6f) {
            out.point = ray.origin + d * (-dot(n, ray.origin) / along);
            return out;
        }
    }
    if (hit_ground(ray, &out.point)) return out;
    out.point = to_context_space(s.orbit_target);
    return out;
}

Vec3 pick_point_at_screen(std::int32_t x, std::int32_t y) { return pick_at_screen(x, y).point; }

float pick_radius_at(Vec3 point) {
    const AppState& s = app();
    return pixel_world_size(current_camera(), point, s.view_height, 10.0f * g_ui_scale);
}

Ray screen_ray(std::int32_t x, std::int32_t y) {
    return ray_of(current_camera(), static_cast<float>(x), static_cast<float>(y));
}

Ray view_screen_ray(std::int32_t x, std::int32_t y) {
    return ray_of(app().view_camera, static_cast<float>(x), static_cast<float>(y));
}

Vec3 to_context_space(Vec3 point) {
    const AppState& s = app();
    if (!active_camera || s.edit_frame.is_identity) return point;
    return s.edit_frame.inverse.transform_point(point);
}

bool world_to_screen(Vec3 point, float& x, float& y, float* depth) {
    const AppState& s = app();
    if (s.view_width <= 0 || s.view_height <= 0) return false;
    const ScreenProjection p = make_screen_projection(current_camera(), s.view_width, s.view_height);
    float px = 0, py = 0, d = 0;
    if (!p.project(point, px, py, d)) return false;  // the half pixel is already taken off
    x = px;
    y = py;
    if (depth) *depth = d;
    return true;
}

std::int32_t pick_frustum(std::int32_t x, std::int32_t y, float s, float depth_limit, QueryPlane planes[5]) {
    const AppState& st = app();
    if (st.view_width <= 0 || st.view_height <= 0) return 0;
    const Camera& camera = current_camera();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const Ray centre = ray_of(camera, fx, fy);
    const Ray corners[4] = {ray_of(camera, fx - s, fy - s), ray_of(camera, fx + s, fy - s),
                            ray_of(camera, fx + s, fy + s), ray_of(camera, fx - s, fy + s)};
    const Vec3 inside = centre.origin + centre.direction;
    for (int i = 0; i < 4; ++i) {
        const Ray& a = corners[i];
        const Ray& b = corners[(i + 1) % 4];
        Vec3 n = cross(a.direction, (b.origin + b.direction) - a.origin);
        if (dot(n, n) < 1e-20f) return 0;
        float d = dot(n, a.origin);
        if (dot(n, inside) > d) {
            n = n * -1.0f;
            d = -d;
        }
        planes[i] = {n.x, n.y, n.z, d};
    }
    const Vec3 forward = normalize(centre.direction);
    planes[4] = {forward.x, forward.y, forward.z, dot(forward, camera.eye) + depth_limit};
    return 5;
}

bool snap_candidate_at_screen(Vec3 reference, std::int32_t x, std::int32_t y, SnapResult& out) {
    AppState& s = app();
    const Vec3 eye = current_camera().eye;
    const float limit = 1.02f * length(reference - eye) + 0.001f;
    QueryPlane planes[5];
    const std::int32_t count = pick_frustum(x, y, 10.0f * g_ui_scale + 3.0f, limit, planes);
    if (count == 0) return false;
    static std::vector<RegionPoint> candidates;
    candidates.clear();
    s.inference.points_in_frustum(planes, static_cast<std::uint32_t>(count), candidates);
    const ViewFrame frame;
    const float reach = 10.0f * g_ui_scale + 0.5f;
    const RegionPoint* best = nullptr;
    int best_rank = 0;
    float best_pixels = 0.0f;
    float best_depth = 0.0f;
    for (const RegionPoint& c : candidates) {
        const float depth = length(c.position - eye);
        if (depth > limit) continue;
        int column = 0, row = 0;
        if (!frame.project(c.position, column, row)) continue;
        const float pixels = std::hypot(static_cast<float>(column - x), static_cast<float>(row - y));
        if (pixels > reach) continue;
        const int rank = c.kind == 12 ? 2 : 1;
        bool wins = best == nullptr || rank > best_rank;
        if (!wins && rank == best_rank) {
            wins = pixels < best_pixels - 0.5f || (std::fabs(pixels - best_pixels) <= 0.5f && depth < best_depth);
        }
        if (!wins) continue;
        best = &c;
        best_rank = rank;
        best_pixels = pixels;
        best_depth = depth;
    }
    if (best == nullptr) return false;
    out = SnapResult{};
    out.kind = best->kind;
    out.position = best->position;
    out.text = best->text ? best->text : "";
    return true;
}

bool guide_at_screen(gui::Point pixel, GuideScreenHit& out) {
    AppState& s = app();
    if (!s.guides_visible || s.view_width <= 0 || s.view_height <= 0) return false;
    const Mesh& mesh = s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
    if (mesh.guides().empty()) return false;
    // An installed override already works in the open group's coordinates.
    Mat4 transform;
    if (s.open_node && !active_camera) transform = s.document.node_world_transform_or(s.open_node, Mat4{});
    const Camera& view = s.view_camera;
    const Vec3 forward = normalize(view.target - view.eye);
    // A guide point counts only when no shown face lies in front of it. The points come in
    // the open group's coordinates while an override camera works in them.
    const bool in_context = active_camera != nullptr;
    auto visible = [&](Vec3 p) { return guide_point_visible(p, in_context, forward); };
    return pick_guide(mesh.guides(), transform, current_camera(), s.view_width, s.view_height,
                      static_cast<float>(pixel.x), static_cast<float>(pixel.y), 10.0f * g_ui_scale, visible, out);
}

}  // namespace zelkor
