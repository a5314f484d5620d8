// Scene picking over the document's shown nodes (uncached and cached) and guide picking in
// screen space. The cache rebuilds its lists only when the pick-state hash moves and returns
// the remembered hit for a bit-identical ray in the same generation.
#include "core/view/scene_pick.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mesh/ray_queries.h"
#include "core/view/camera.h"

namespace zelkor {

namespace {

// The slab test of the pickers: hits when the ray meets the box at some t >= 0; entry is
// the entering parameter (negative when the origin lies inside).
bool slab_hit(Vec3 origin, Vec3 direction, const Aabb& box, float& entry) {
    float far = 0.0f;
    // A box wholly behind the origin has a negative far parameter and is refused.
    return ray_box_slab(origin, direction, box, entry, far) && far >= 0.0f;
}

// The address serves as an identity only; it is hashed and never turned back into a pointer.
std::uint64_t address_of(const void* p) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint64_t float_bits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Bitwise on purpose of the cache key: 0.0 and -0.0 count as different, while a NaN equals an
// identical NaN.
bool same_bits(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// A ray mapped into an item's local frame: point and vector through the inverse transform.
struct LocalRay {
    Vec3 origin;
    Vec3 direction;
};

LocalRay to_local(const Mat4& inverse, Vec3 origin, Vec3 direction) {
    return {inverse.transform_point(origin), inverse.transform_vector(direction)};
}

// Picks one item's mesh with the local ray; false when nothing is hit. Writes the world hit
// point and its distance along the unit world direction.
bool pick_item(const VisibleMesh& item, const LocalRay& local, Vec3 origin, Vec3 unit,
               std::uint32_t& face, Vec3& point, float& distance,
               const CutAwayPlane* local_cut = nullptr) {
    Mesh* mesh = const_cast<Mesh*>(item.mesh);
    float t = 0.0f;
    face = mesh->pick_face(local.origin, local.direction, &t, local_cut);
    if (face == kNoId) return false;
    // The hit goes back to world space before it is measured, so distances of items with different
    // scales can be compared.
    point = item.world.transform_point(local.origin + local.direction * t);
    distance = dot(point - origin, unit);
    return true;
}

DocumentFaceHit make_hit(const Document& document, const VisibleMesh& item, std::uint32_t face,
                         Vec3 point, float distance) {
    DocumentFaceHit hit;
    hit.found = true;
    hit.distance = distance;
    hit.point = point;
    hit.face = static_cast<std::int32_t>(face);
    hit.mesh = const_cast<Mesh*>(item.mesh);
    hit.node = item.node;
    hit.in_root = item.node == document.root();
    return hit;
}

// Refuses a zero, tiny or NaN direction and leaves unit unwritten; callers then report no hit.
bool unit_direction(Vec3 direction, Vec3& unit) {
    if (!(length(direction) >= 1e-12f)) return false;
    unit = normalize(direction);
    return true;
}

}  // namespace

// Mixes v into the running value h. The result depends on the order of the calls, so the same
// values in another order normally hash differently.
std::uint64_t hash_combine(std::uint64_t h, std::uint64_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// Fingerprint of what the cached lists are built from. ScenePickCache::refresh rebuilds only when
// this value moves, so a new input to picking must be hashed here or the cache would go on serving
// old lists. The cut plane is left out; set_cut handles it.
std::uint64_t pick_state_hash(const Document& document, const Mesh* override_mesh) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    h = hash_combine(h, address_of(&document));
    h = hash_combine(h, address_of(override_mesh));
    for (const Tag& tag : document.tags) h = hash_combine(h, tag.visible ? 1 : 0);
    // Depth first, children in order, without recursion: the tree's depth is the user's.
    std::vector<const SceneNode*> stack{document.root()};
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr) continue;
        h = hash_combine(h, address_of(node));
        h = hash_combine(h, node->visible ? 1 : 0);
        // Widened before adding 1, so -1 becomes 0 and the largest 32-bit value cannot overflow.
        h = hash_combine(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(node->tag) + 1));
        h = hash_combine(h,
                         static_cast<std::uint64_t>(static_cast<std::int64_t>(node->material) + 1));
        for (float e : node->transform.m) h = hash_combine(h, float_bits(e));
        const Mesh* mesh = nullptr;
        // The override stands in for the root's mesh only, so the hash follows the override's
        // changes and not those of the mesh it replaces.
        if (node == document.root() && override_mesh != nullptr) {
            mesh = override_mesh;
        } else {
            mesh = &document.node_mesh(node);
        }
        h = hash_combine(h, address_of(mesh));
        if (mesh != nullptr) {
            h = hash_combine(h, mesh->revision());
            h = hash_combine(h, mesh->count_alive_curves());
            h = hash_combine(h, mesh->guides().size());
        }
        // The child count separates trees with the same visiting order: root, A, B has counts 1,
        // 1, 0 when B is under A, but 2, 0, 0 when both are under the root.
        h = hash_combine(h, node->children.size());
        // Pushed in reverse so that the first child is popped first.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return h;
}

// Tests every visible mesh in turn with nothing remembered between calls. The box test in the
// item's local frame comes before the costlier face pick.
DocumentFaceHit pick_document_face(const Document& document, const Ray& ray, Mesh* override_mesh,
                                   const CutAwayPlane* cut) {
    DocumentFaceHit best_hit;
    Vec3 unit;
    if (!unit_direction(ray.direction, unit)) return best_hit;
    std::vector<VisibleMesh> items;
    document.collect_visible_meshes(items, override_mesh);
    float best = 1e30f;
    for (const VisibleMesh& item : items) {
        if (item.mesh == nullptr) continue;
        const Mat4 inverse = item.world.inverse();
        const LocalRay local = to_local(inverse, ray.origin, unit);
        // A transform that flattens the ray's direction to nothing leaves no ray to test.
        if (!(length(local.direction) >= 1e-12f)) continue;
        Aabb box;
        if (!const_cast<Mesh*>(item.mesh)->indexed_bounds(box)) continue;
        float entry = 0.0f;
        if (!slab_hit(local.origin, local.direction, box, entry)) continue;
        std::uint32_t face = kNoId;
        Vec3 point;
        float distance = 0.0f;
        CutAwayPlane local_cut;
        // Faces are tested in the item's frame, so the cut plane has to be brought there too.
        if (cut) local_cut = cut->in_frame(item.world, inverse);
        if (!pick_item(item, local, ray.origin, unit, face, point, distance,
                       cut ? &local_cut : nullptr)) {
            continue;
        }
        // Hits within 1e-4 of the origin are ignored, and the strict comparison lets the earlier
        // item win a tie.
        if (distance > 1e-4f && distance < best) {
            best = distance;
            best_hit = make_hit(document, item, face, point, distance);
        }
    }
    return best_hit;
}

// The reference is to the cache's own list, which a later call refills when the pick state has
// changed.
const std::vector<VisibleMesh>& ScenePickCache::items(const Document& document,
                                                      Mesh* override_mesh) {
    refresh(document, override_mesh);
    return item_list;
}

// Rebuilds the lists when the hash has moved. inverse_transforms and local_boxes run parallel to
// item_list; world_boxes and box_items run parallel to each other and leave out items without
// bounds, so box_items maps a box back to its item.
void ScenePickCache::refresh(const Document& document, Mesh* override_mesh) {
    const std::uint64_t h = pick_state_hash(document, override_mesh);
    if (hash_valid && h == state_hash) return;
    ++generation;
    state_hash = h;
    hash_valid = true;
    last_valid = false;
    document.collect_visible_meshes(item_list, override_mesh);
    inverse_transforms.clear();
    local_boxes.clear();
    world_boxes.clear();
    box_items.clear();
    inverse_transforms.reserve(item_list.size());
    local_boxes.reserve(item_list.size());
    for (std::size_t i = 0; i < item_list.size(); ++i) {
        const VisibleMesh& item = item_list[i];
        inverse_transforms.push_back(item.world.inverse());
        Aabb box;
        if (item.mesh == nullptr || !const_cast<Mesh*>(item.mesh)->indexed_bounds(box)) {
            // A placeholder keeps local_boxes in step with item_list; the item gets no world box,
            // so it never becomes a candidate.
            local_boxes.push_back(Aabb{});
            continue;
        }
        local_boxes.push_back(box);
        Aabb world = box.transformed(item.world);
        float extent = 1.0f;
        for (float c :
             {world.min.x, world.min.y, world.min.z, world.max.x, world.max.y, world.max.z}) {
            extent = std::max(extent, std::fabs(c));
        }
        // Rounding in the transform could leave the world box slightly too small and lose a hit at
        // its edge. The pad grows with the largest coordinate: 200 gives 0.002, and anything up to
        // 1 gives 1e-5.
        const float pad = 1e-5f * extent;
        world.min -= Vec3{pad, pad, pad};
        world.max += Vec3{pad, pad, pad};
        world_boxes.push_back(world);
        box_items.push_back(static_cast<std::uint32_t>(i));
    }
    bvh_build(bvh, world_boxes.data(), static_cast<std::uint32_t>(world_boxes.size()));
}

// Null removes the cut. A real change drops only the remembered hit, because the boxes and
// transforms do not depend on the plane.
void ScenePickCache::set_cut(const CutAwayPlane* plane) {
    const bool same = plane ? has_cut && same_bits(cut.point, plane->point) &&
                                  same_bits(cut.normal, plane->normal)
                            : !has_cut;
    if (same) return;
    has_cut = plane != nullptr;
    if (plane) cut = *plane;
    last_valid = false;
}

// Appends to out, unsorted and without clearing it, the items whose padded world box the ray
// meets. The tree must be current, so pick calls refresh first.
void ScenePickCache::collect_ray_candidates(Vec3 origin, Vec3 unit_direction,
                                            std::vector<PickCandidate>& out) const {
    bvh_walk(
        bvh,
        [&](const Aabb& box) {
            float entry = 0.0f;
            return slab_hit(origin, unit_direction, box, entry);
        },
        [&](std::uint32_t i) {
            float entry = 0.0f;
            if (slab_hit(origin, unit_direction, world_boxes[i], entry)) {
                out.push_back(PickCandidate{entry, box_items[i]});
            }
        });
}

DocumentFaceHit ScenePickCache::pick(const Document& document, const Ray& ray,
                                     Mesh* override_mesh) {
    // Must come before the look at the remembered hit, since it may invalidate that hit.
    refresh(document, override_mesh);
    Vec3 unit;
    if (!unit_direction(ray.direction, unit)) return DocumentFaceHit{};
    if (last_valid && last_generation == generation && same_bits(last_origin, ray.origin) &&
        same_bits(last_direction, ray.direction)) {
        return last_hit;
    }
    std::vector<PickCandidate> candidates;
    collect_ray_candidates(ray.origin, unit, candidates);
    // Nearest box first, so the loop below can stop early; the item index makes the order definite
    // for equal entries.
    std::sort(candidates.begin(), candidates.end(),
              [](const PickCandidate& a, const PickCandidate& b) {
                  return a.entry < b.entry || (a.entry == b.entry && a.item < b.item);
              });
    DocumentFaceHit result;
    float best = 1e30f;
    std::uint32_t best_item = 0xFFFFFFFFu;
    for (const PickCandidate& c : candidates) {
        // A face cannot lie nearer than the entry into its box, so once a box starts beyond the
        // best hit the sorted rest cannot win. The margin covers rounding: best = 10 stops at
        // entries above 10.002.
        if (result.found && c.entry > best + 0.001f + std::fabs(best) * 1e-4f) break;
        const VisibleMesh& item = item_list[c.item];
        const LocalRay local = to_local(inverse_transforms[c.item], ray.origin, unit);
        if (!(length(local.direction) >= 1e-12f)) continue;
        float entry = 0.0f;
        if (!slab_hit(local.origin, local.direction, local_boxes[c.item], entry)) continue;
        std::uint32_t face = kNoId;
        Vec3 point;
        float distance = 0.0f;
        CutAwayPlane local_cut;
        if (has_cut) local_cut = cut.in_frame(item.world, inverse_transforms[c.item]);
        if (!pick_item(item, local, ray.origin, unit, face, point, distance,
                       has_cut ? &local_cut : nullptr)) {
            continue;
        }
        if (!(distance > 1e-4f) || !(distance < 1e30f)) continue;
        // Candidates come in entry order, not item order, so a tie is settled by index here; this
        // agrees with pick_document_face, where the earlier item wins.
        if (distance < best || (distance == best && c.item < best_item)) {
            best = distance;
            best_item = c.item;
            result = make_hit(document, item, face, point, distance);
        }
    }
    // A miss is remembered as well, so repeating a ray that hits nothing costs no new search.
    last_valid = true;
    last_origin = ray.origin;
    last_direction = ray.direction;
    last_generation = generation;
    last_hit = result;
    return result;
}

// Finds the guide under the cursor within tolerance pixels. Ends and midpoints of finite guides
// are judged apart from the lines themselves, and out is written only on success. An empty filter
// accepts every point.
bool pick_guide(const std::vector<Guide>& guides, const Mat4& world, const Camera& camera,
                std::int32_t width, std::int32_t height, float cursor_x, float cursor_y,
                float tolerance, const std::function<bool(Vec3)>& filter, GuideScreenHit& out) {
    if (guides.empty() || width <= 0 || height <= 0) return false;
    const ScreenProjection projection = make_screen_projection(camera, width, height);
    const Ray ray = ray_through_pixel(camera, width, height, cursor_x, cursor_y);
    const Vec3 o = ray.origin;
    const Vec3 u = length(ray.direction) > 1e-9f ? normalize(ray.direction) : Vec3{0, 0, 1};
    auto accepts = [&](Vec3 p) { return !filter || filter(p); };
    // Pixel distance and depth of a world point; false when it does not project.
    auto screen_distance = [&](Vec3 p, float& pixels, float& depth) {
        float x = 0.0f;
        float y = 0.0f;
        if (!projection.project(p, x, y, depth)) return false;
        pixels = std::hypot(x - cursor_x, y - cursor_y);
        return true;
    };
    bool have_point = false;
    bool have_line = false;
    GuideScreenHit best_point;
    GuideScreenHit best_line;
    // Bounds the work per call: guides from index 5000 on are not considered.
    const std::size_t count = std::min<std::size_t>(guides.size(), 5000);
    for (std::size_t g = 0; g < count; ++g) {
        Vec3 a = world.transform_point(guides[g].a);
        Vec3 b = world.transform_point(guides[g].b);
        // An infinite guide becomes a segment reaching 1000 units either way from the midpoint of
        // its two points; coinciding points give no direction and are skipped.
        if (guides[g].infinite != 0) {
            if (length_squared(b - a) < 1e-12f) continue;
            const Vec3 mid = (a + b) * 0.5f;
            const Vec3 along = normalize(b - a) * 1000.0f;
            a = mid - along;
            b = mid + along;
        }
        const Vec3 d = b - a;
        const float dd = length_squared(d);
        if (dd < 1e-12f) continue;
        const Vec3 w = a - o;
        const float x = dot(u, d);
        // Squared length of the part of d perpendicular to the ray. Near 0 the guide is seen end
        // on, and the division below would be meaningless.
        const float denom = dd - x * x;
        const bool parallel = denom < dd * 1e-9f;
        float line_pixels = 1e30f;
        float line_depth = 0.0f;
        Vec3 q;
        if (!parallel) {
            // Place on the segment nearest to the ray's line, clamped to its ends. With o at zero,
            // u = (0, 0, 1), a = (-1, 0, 5) and d = (4, 0, 0), s = 4 / 16 = 0.25 and q = (0, 0,
            // 5).
            const float s = std::clamp((dot(u, w) * x - dot(d, w)) / denom, 0.0f, 1.0f);
            q = a + d * s;
            float pixels = 0.0f;
            if (dot(q - o, u) > 1e-4f && screen_distance(q, pixels, line_depth)) {
                line_pixels = pixels;
            }
        }
        // Points are tried only when the line passes fairly near, within 20 pixels for a tolerance
        // of 8. A parallel guide has no line distance, so its points are always tried.
        if (guides[g].infinite == 0 && (parallel || line_pixels <= 2.0f * tolerance + 4.0f)) {
            const Vec3 points[3] = {a, b, (a + b) * 0.5f};
            for (int k = 0; k < 3; ++k) {
                float pixels = 0.0f;
                float depth = 0.0f;
                if (!screen_distance(points[k], pixels, depth) || !(pixels <= tolerance)) {
                    continue;
                }
                if (have_point && !(pixels < best_point.pixel_distance)) continue;
                // The filter runs last, only for a point that would become the best; a refused
                // point leaves the earlier best in place.
                if (!accepts(points[k])) continue;
                best_point = GuideScreenHit{g, k + 1, points[k], pixels, depth};
                have_point = true;
            }
        }
        // For a parallel guide line_pixels is still 1e30, which keeps its unset q from being used.
        if (line_pixels <= tolerance && (!have_line || line_pixels < best_line.pixel_distance) &&
            accepts(q)) {
            best_line = GuideScreenHit{g, 0, q, line_pixels, line_depth};
            have_line = true;
        }
    }
    if (have_point) {
        out = best_point;
        return true;
    }
    if (have_line) {
        out = best_line;
        return true;
    }
    return false;
}

}  // namespace zelkor
