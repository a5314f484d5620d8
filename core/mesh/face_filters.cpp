// Face filters (facing, area, layer, material, centre in a box), bounds of the mesh and of
// face lists (box, principal-axis box, area-weighted centre) and the plan view's level tests.
// Each filter is one pass over the face array; the bounds one pass over the listed faces.
#include "core/mesh/face_filters.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/mesh/face_sets.h"

namespace zelkor {

namespace {

// Alive faces in id order that the predicate accepts.
template <class Accept>
std::vector<std::uint32_t> alive_faces_where(const StampedArray<Face>& faces, Accept&& accept) {
    std::vector<std::uint32_t> out;
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        const auto id = static_cast<std::uint32_t>(f);
        if (faces[f].alive && accept(id, faces[f])) out.push_back(id);
    }
    return out;
}

bool inside(const Aabb& box, Vec3 p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y &&
           p.z >= box.min.z && p.z <= box.max.z;
}

}  // namespace

// Compares cosines instead of angles: at 60 degrees c is 0.5, so a face turned 45 degrees away
// (cosine 0.71) passes. A negative limit acts as 0.
std::vector<std::uint32_t> Mesh::faces_facing(Vec3 direction, float max_angle_degrees) const {
    const Vec3 d = normalize(direction);
    if (length_squared(d) < 1e-16f) return {};
    const float c = std::cos(std::max(0.0f, max_angle_degrees) * 0.017453292f);
    return alive_faces_where(faces_, [&](std::uint32_t, const Face& face) {
        const Vec3 n = normalize(face.normal);
        // A face without a usable normal has no facing and is left out whatever the angle.
        return !(length_squared(n) < 1e-16f) && c <= dot(n, d);
    });
}

std::vector<std::uint32_t> Mesh::faces_with_area_between(float min_area, float max_area) const {
    if (min_area < 0.0f) min_area = 0.0f;
    // Checked after the clamp, so a range wholly below zero, such as -5 to -1, gives nothing.
    if (max_area < min_area) return {};
    return alive_faces_where(faces_, [&](std::uint32_t id, const Face&) {
        const float a = face_area(id);
        return a >= min_area && a <= max_area;
    });
}

std::vector<std::uint32_t> Mesh::faces_with_layer(std::int32_t layer) const {
    return alive_faces_where(faces_,
                             [&](std::uint32_t, const Face& face) { return face.layer == layer; });
}

std::vector<std::uint32_t> Mesh::faces_with_material(std::int32_t material) const {
    return alive_faces_where(
        faces_, [&](std::uint32_t, const Face& face) { return face.material == material; });
}

std::uint64_t count_faces_with_material(const StampedArray<Face>& faces, std::int32_t material) {
    std::uint64_t n = 0;
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive && faces[f].material == material) ++n;
    }
    return n;
}

std::vector<std::uint32_t> Mesh::faces_within_aabb(const Aabb& box) const {
    if (box.is_empty()) return {};
    // Just the centre is tested: an accepted face may reach outside the box, and one that overlaps
    // it with its centre outside is left out.
    return alive_faces_where(
        faces_, [&](std::uint32_t id, const Face&) { return inside(box, face_center(id)); });
}

bool Mesh::compute_aabb_of_faces(const std::vector<std::uint32_t>& faces, Aabb& out) const {
    Aabb box;
    bool any = false;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= faces_.size() || !faces_[f].alive) continue;
        face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v >= vertices_.size() || !vertices_[v].alive) continue;
            box.include_point(vertices_[v].position());
            any = true;
        }
    }
    // out is written when at least one alive vertex was found, so the caller's box survives a
    // false return.
    if (any) out = box;
    return any;
}

bool Mesh::faces_and_curves_bounds(const std::vector<std::uint32_t>& faces,
                                   const std::vector<std::uint64_t>& curves, Aabb& out) const {
    Aabb box;
    // A false return leaves box in its starting state, so the curve points below can still build
    // the bounds alone.
    bool any = !faces.empty() && compute_aabb_of_faces(faces, box);
    for (std::uint64_t c : curves) {
        if (c >= curves_.size() || !curves_[c].alive) continue;
        for (const Vec3& p : curves_[c].points) {
            box.include_point(p);
            any = true;
        }
    }
    if (any) out = box;
    return any;
}

bool Mesh::compute_obb_of_faces(const std::vector<std::uint32_t>& faces, OrientedBox& out) const {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= faces_.size() || !faces_[f].alive) continue;
        face_vertices_into(f, ring);
        ids.insert(ids.end(), ring.begin(), ring.end());
    }
    // Passes each shared vertex to the fit once, however many listed faces use it.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<Vec3> points;
    for (std::uint32_t v : ids) {
        if (v < vertices_.size() && vertices_[v].alive) points.push_back(vertices_[v].position());
    }
    return fit_oriented_box(points.data(), points.size(), out);
}

bool Mesh::centroid_of_faces(const std::vector<std::uint32_t>& faces, Vec3& out) const {
    Vec3 sum;
    float area = 0.0f;
    const std::vector<std::uint32_t> listed = listed_alive_faces(*this, faces);
    for (std::uint32_t f : listed) {
        const float a = face_area(f);
        // Centres at x 0 and 4 with areas 1 and 3 sum to 12, and 12 / 4 puts the result at x 3.
        sum += face_center(f) * a;
        area += a;
    }
    // Guards the division, and leaves out unchanged for an empty list or faces with next to no
    // area.
    if (listed.empty() || area < 1e-8f) return false;
    out = sum * (1.0f / area);
    return true;
}

// A dead or unknown face, a ring under three corners or a bad vertex is reported as above.
// Otherwise corners within the tolerance choose no side: at level 0 and tolerance 0.01, heights
// 0.005 and 2 are above, while -1 and 2 cross.
std::uint8_t Mesh::classify_face_against_level(std::uint32_t face, float level_z,
                                               float tolerance) const {
    if (face >= faces_.size() || !faces_[face].alive) return kLevelAbove;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return kLevelAbove;
    bool above = false;
    bool below = false;
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size() || !vertices_[v].alive) return kLevelAbove;
        const float d = vertices_[v].z - level_z;
        above = above || d > tolerance;
        below = below || d < -tolerance;
    }
    if (above && below) return kLevelCrosses;
    if (below) return kLevelBelow;
    return above ? kLevelAbove : kLevelOn;
}

// Walks the ring edge by edge, closing edge included, and adds a point where an edge passes
// through the level or where the ring changes sides at a corner lying on it. An unknown vertex id
// gives an empty list.
void Mesh::level_crossings(const std::vector<std::uint32_t>& ring, float level_z, float tolerance,
                           std::vector<std::pair<float, float>>& out) const {
    out.clear();
    const std::size_t n = ring.size();
    std::vector<float> d(n);
    std::vector<Vec3> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (ring[i] >= vertices_.size()) return;
        p[i] = vertices_[ring[i]].position();
        d[i] = p[i].z - level_z;
    }
    auto off = [&](std::size_t i) { return std::fabs(d[i]) > tolerance; };
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t prev = i - 1;
        const std::size_t cur = i % n;
        if ((d[prev] > tolerance && d[cur] < -tolerance) ||
            (d[prev] < -tolerance && d[cur] > tolerance)) {
            // With a tolerance of 0 or more the two signs differ here, so the divisor is not zero.
            // Heights 3 and -1 give s = 3 / 4, the point where the height reaches 0.
            const float s = d[prev] / (d[prev] - d[cur]);
            const Vec3 q = p[prev] + (p[cur] - p[prev]) * s;
            out.emplace_back(q.x, q.y);
            continue;
        }
        // An edge that starts off the level and ends on it is left for the next turn, when its end
        // corner is prev.
        if (off(prev)) continue;
        // prev lies on the level: does the ring pass from one side to the other through it?
        std::size_t h = n;
        // Searches back round the ring for the nearest corner off the level; adding n keeps the
        // unsigned index from going below zero.
        for (std::size_t k = 1; k <= n; ++k) {
            const std::size_t j = (prev + n - k) % n;
            if (off(j)) {
                h = j;
                break;
            }
        }
        // The whole ring lies on the level, so there is no side to change.
        if (h == n) continue;
        std::size_t k = cur;
        // The same search forward, passing over further corners that also lie on the level.
        if (!off(cur)) {
            k = n;
            for (std::size_t step = 1; step <= n; ++step) {
                const std::size_t j = (cur + step) % n;
                if (off(j)) {
                    k = j;
                    break;
                }
            }
        }
        if (k == n || !off(k)) continue;
        // A corner at height 0 between 2 and -1 is added as a crossing; between 2 and 3 the ring
        // merely touches the level and nothing is added.
        if ((d[h] > 0.0f) != (d[k] > 0.0f)) out.emplace_back(p[prev].x, p[prev].y);
    }
}

}  // namespace zelkor
