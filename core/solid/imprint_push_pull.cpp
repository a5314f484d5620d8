// Imprint push-pull: target detection decides what the pushed faces are, the core copies the
// solid as healed triangles, runs the push prism through the boolean (trying grown and
// re-started copies of the ring, and the host's coplanar patch as one polygon, when the first
// try fails), and only then rewrites the mesh's faces.
#include "core/solid/imprint_push_pull.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/geometry/path_sampling.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/mesh/straight_sides.h"
#include "core/solid/csg.h"
#include "core/solid/edge_face_map.h"
#include "core/solid/face_probes.h"
#include "core/solid/imprint_targets.h"
#include "core/solid/solid_healing.h"
#include "core/spatial/bvh.h"

namespace zelkor {

namespace {

constexpr const char* kNotOnSolid = "the shape is not drawn on a closed solid";
constexpr const char* kNotPatch = "not a patch of a closed solid pushed through its whole thickness";

ImprintPushPullResult refusal(std::int32_t host, const char* message) {
    ImprintPushPullResult r;
    r.host_face = host;
    r.message = message;
    return r;
}

// Points closer than 1e-6 to the last kept one go, then a tail that returns to the first.
void clean_ring(std::vector<Vec3>& ring) {
    std::vector<Vec3> kept;
    kept.reserve(ring.size());
    for (const Vec3& p : ring) {
        if (kept.empty() || length_squared(p - kept.back()) > 1e-12f) kept.push_back(p);
    }
    while (kept.size() > 1 && !(length_squared(kept.back() - kept.front()) > 1e-12f)) kept.pop_back();
    ring = std::move(kept);
}

std::vector<Vec3> rotated(const std::vector<Vec3>& ring, std::size_t by) {
    std::vector<Vec3> out(ring.begin() + static_cast<std::ptrdiff_t>(by), ring.end());
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(by));
    return out;
}

// The ring, then the ring grown by 0.0002 and by 0.001 (each when it could be grown); stops
// at the first accepted attempt.
bool try_ring_and_grown(const std::vector<Vec3>& ring, ImprintPushAttempt& attempt) {
    if (imprint_push_attempt(ring, attempt)) return true;
    for (float grow : {0.0002f, 0.001f}) {
        const std::vector<Vec3> grown = offset_ring_3d(ring, grow);
        if (!grown.empty() && imprint_push_attempt(grown, attempt)) return true;
    }
    return false;
}

// The material and layer of a new face: those of the first solid face lying under it with
// the same facing, else the host's.
struct SolidFaceLook {
    std::uint32_t id = 0;
    Vec3 normal;
    std::int32_t material = 0;
    std::int32_t layer = 0;
};

// The point of EXACT (sorted by x, then y, then z) within 1e-5 of P in every coordinate,
// the nearest when several are; P itself when none is. The boolean computes the corners where
// a push meets the solid's faces anew, and a few come out a float step or two off the point
// the drawn corner moved by the push gives exactly (0.19999996 for 0.2).
Vec3 exact_point(const std::vector<Vec3>& exact, Vec3 p) {
    constexpr float kNear = 1e-5f;
    auto it = std::lower_bound(exact.begin(), exact.end(), p.x - kNear,
                               [](const Vec3& a, float x) { return a.x < x; });
    Vec3 best = p;
    float best_gap = kNear;
    for (; it != exact.end() && it->x <= p.x + kNear; ++it) {
        const float gap = std::max({std::fabs(it->x - p.x), std::fabs(it->y - p.y), std::fabs(it->z - p.z)});
        if (gap <= best_gap) {
            best_gap = gap;
            best = *it;
        }
    }
    return best;
}

// Rewrites the mesh's faces: staying faces first (as they were), then the result's faces over
// new vertices; edge flags of the result carried by vertex pair. Old solid and shape vertices
// that no face uses any more stop being alive (they stay in the array).
void write_back(Mesh& mesh, const Mesh& result, std::uint32_t host,
                const std::vector<std::uint32_t>& solid, const std::vector<std::uint32_t>& shape,
                const std::vector<Vec3>& exact) {
    const Face& host_face = mesh.faces()[host];
    const std::int32_t host_material = host_face.material;
    const std::int32_t host_layer = host_face.layer;
    std::vector<std::uint32_t> consumed = solid;
    consumed.insert(consumed.end(), shape.begin(), shape.end());
    std::sort(consumed.begin(), consumed.end());
    consumed.erase(std::unique(consumed.begin(), consumed.end()), consumed.end());

    // face_records lists the alive faces of three or more corners in ascending id order.
    std::vector<FaceRecord> all = mesh.face_records();
    std::vector<FaceRecord> records;
    records.reserve(all.size());
    std::vector<std::uint32_t> old_vertices;  // candidates for the alive-flag clearing
    {
        std::size_t next = 0;
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f = 0; f < mesh.faces().size() && next < all.size(); ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(f, ring);
            const bool gone = std::binary_search(consumed.begin(), consumed.end(), f);
            if (gone) old_vertices.insert(old_vertices.end(), ring.begin(), ring.end());
            if (ring.size() < 3) continue;
            if (!gone) records.push_back(std::move(all[next]));
            ++next;
        }
    }

    std::vector<SolidFaceLook> looks;
    // Each look's box, grown well past the plane and edge tolerances of the point test: a
    // point on the face lies inside it, so only the looks whose box holds the point are tried.
    std::vector<Aabb> look_boxes;
    for (std::uint32_t g : solid) {
        const std::vector<Vec3> p = face_positions(mesh, g);
        if (p.size() < 3) continue;
        const Face& face = mesh.faces()[g];
        looks.push_back({g, ring_unit_normal(p), face.material, face.layer});
        Aabb box;
        for (const Vec3& q : p) box.include_point(q);
        const float grow = 0.01f + 0.01f * length(box.max - box.min);
        box.min = box.min - Vec3{grow, grow, grow};
        box.max = box.max + Vec3{grow, grow, grow};
        look_boxes.push_back(box);
    }
    Bvh look_tree;
    bvh_build(look_tree, look_boxes.data(), static_cast<std::uint32_t>(look_boxes.size()));
    std::vector<std::uint32_t> candidates;

    std::unordered_map<std::uint32_t, std::uint32_t> mapped;  // result vertex -> mesh vertex
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < result.faces().size(); ++f) {
        if (!result.faces()[f].alive) continue;
        result.face_vertices_into(f, ring);
        if (ring.size() < 3 || !(result.face_area(f) > 1e-9f)) continue;
        std::vector<Vec3> points;
        for (std::uint32_t v : ring) points.push_back(result.vertices()[v].position());
        const Vec3 n = ring_unit_normal(points);
        Vec3 mean{};
        for (const Vec3& p : points) mean = mean + p;
        mean = mean * (1.0f / float(points.size()));
        FaceRecord rec;
        rec.material = host_material;
        rec.layer = host_layer;
        // The first look in solid order that holds the point, as a scan of all would find.
        candidates.clear();
        Aabb at;
        at.include_point(mean);
        bvh_walk(
            look_tree, [&](const Aabb& node) { return boxes_overlap(at, node); },
            [&](std::uint32_t i) {
                if (boxes_overlap(at, look_boxes[i])) candidates.push_back(i);
            });
        std::sort(candidates.begin(), candidates.end());
        for (const std::uint32_t i : candidates) {
            const SolidFaceLook& look = looks[i];
            if (dot(look.normal, n) >= 0.9999f &&
                point_on_face(mesh, look.id, mean, 0.001f, 0.0001f)) {
                rec.material = look.material;
                rec.layer = look.layer;
                break;
            }
        }
        for (std::uint32_t v : ring) {
            auto it = mapped.find(v);
            if (it == mapped.end()) {
                it = mapped.emplace(v, mesh.add_vertex(exact_point(exact, result.vertices()[v].position()))).first;
            }
            rec.ring.push_back(it->second);
        }
        records.push_back(std::move(rec));
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> soft, seam;
    for (std::uint32_t e = 0; e < result.edges().size(); ++e) {
        const Edge& edge = result.edges()[e];
        if (!edge.alive || (!edge.soft && !edge.seam)) continue;
        std::uint32_t a = kNoId, b = kNoId;
        if (!result.edge_endpoints(e, a, b)) continue;
        const auto ia = mapped.find(a), ib = mapped.find(b);
        if (ia == mapped.end() || ib == mapped.end()) continue;
        const auto pair = std::minmax(ia->second, ib->second);
        if (edge.soft) soft.emplace_back(pair.first, pair.second);
        if (edge.seam) seam.emplace_back(pair.first, pair.second);
    }

    mesh.rebuild_faces(records);

    if (!soft.empty() || !seam.empty()) {
        std::sort(soft.begin(), soft.end());
        std::sort(seam.begin(), seam.end());
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            if (!mesh.edges()[e].alive) continue;
            std::uint32_t a = kNoId, b = kNoId;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            const auto pair = std::minmax(a, b);
            const std::pair<std::uint32_t, std::uint32_t> key{pair.first, pair.second};
            if (std::binary_search(soft.begin(), soft.end(), key)) mesh.set_edge_soft(e, 1);
            if (std::binary_search(seam.begin(), seam.end(), key)) mesh.set_edge_seam(e, 1);
        }
    }

    // The consumed faces' vertices that no face uses now would be ghost endpoints for
    // snapping and saving: they stay in the array, dead.
    std::vector<std::uint8_t> used(mesh.vertices().size(), 0);
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v < used.size()) used[v] = 1;
        }
    }
    std::sort(old_vertices.begin(), old_vertices.end());
    old_vertices.erase(std::unique(old_vertices.begin(), old_vertices.end()), old_vertices.end());
    for (std::uint32_t v : old_vertices) {
        if (v < used.size() && !used[v] && mesh.vertices()[v].alive) {
            clear_vertex_alive(mesh.vertices().write(v));
        }
    }
}

}  // namespace

bool imprint_push_attempt(const std::vector<Vec3>& outline, ImprintPushAttempt& a) {
    Mesh prism;
    std::vector<Vec3> top, bottom;
    top.reserve(outline.size());
    bottom.reserve(outline.size());
    for (const Vec3& p : outline) {
        top.push_back(p + a.normal * a.top_offset);
        bottom.push_back(p + a.normal * a.bottom_offset);
    }
    add_polygon_triangles(prism, top);
    add_polygon_triangles(prism, std::vector<Vec3>(bottom.rbegin(), bottom.rend()));
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const std::size_t j = (i + 1) % outline.size();
        add_polygon_triangles(prism, {bottom[i], bottom[j], top[j], top[i]});
    }
    heal_solid(prism);
    if (!(prism.signed_volume() > 0.0f)) {
        a.message = "could not build the push volume";
        return false;
    }

    const bool removes = a.distance < 0.0f && !a.extend;
    Mesh r = removes ? csg_subtract(*a.solid, prism) : csg_union(*a.solid, prism);

    // A result that comes back closed is kept as it is: welding it at the healing tolerance
    // would fold the narrow pieces a seam near a corner leaves, and open it.
    if (inspected_naked_edges(r) > 0) heal_rounds(r, 0.0001f, 8);
    if (inspected_naked_edges(r) > 0) {
        for (int k = 0; k < 3; ++k) {
            if (inspected_naked_edges(r) == 0 || close_hairline_gaps(r, 0.001f) == 0) break;
            r.link_shared_edges();
            r.stitch_naked_edges(0.0001f);
        }
        if (inspected_naked_edges(r) > 0) {
            merge_result_faces(r);
            heal_rounds(r, 0.0001f, 4);
        }
    }

    const float volume = r.signed_volume();
    const std::uint64_t naked = inspected_naked_edges(r);
    if (r.count_alive_faces() == 0 || naked > 0) {
        a.message = "the boolean did not come back closed (" + std::to_string(naked) + " naked)";
        return false;
    }
    const float before = a.result->volume_before;
    const float change = removes ? before - volume : volume - before;
    const float depth =
        a.result->mode == ImprintMode::cut_through ? a.thickness : std::fabs(a.distance);
    const float expected = depth * a.area;
    if (!(std::fabs(change - expected) <= expected * 0.05f + 1e-6f)) {
        a.message = "the push would cut outside the solid it is drawn on";
        return false;
    }
    a.result->volume_after = volume;
    *a.output = std::move(r);
    return true;
}

ImprintPushPullResult imprint_push_pull_shape(Mesh& mesh, std::int32_t host, std::vector<Vec3> ring,
                                              const std::vector<std::uint32_t>& shape_faces,
                                              float distance, bool require_through, bool extend) {
    ImprintPushPullResult result;
    result.host_face = host;
    if (host < 0 || std::uint64_t(host) >= mesh.faces().size() || !mesh.faces()[host].alive) {
        result.message = kNotOnSolid;
        return result;
    }
    const auto host_id = static_cast<std::uint32_t>(host);

    std::vector<std::uint32_t> solid;
    {
        EdgeFaceMap map(mesh, extend ? shape_faces : std::vector<std::uint32_t>{}, 512);
        solid = collect_connected_faces(mesh, host_id, map, 0);
    }
    const Vec3 n = ring_unit_normal(face_positions(mesh, host_id));
    if (dot(newell_vector(ring), n) < 0.0f) std::reverse(ring.begin(), ring.end());
    clean_ring(ring);
    if (ring.size() < 3) {
        result.message = "the shape has no area";
        return result;
    }
    const float area = ring_area(ring);

    Mesh copy;
    for (std::uint32_t f : solid) add_polygon_triangles(copy, face_positions(mesh, f));
    heal_solid(copy);
    result.volume_before = copy.signed_volume();
    if (!(result.volume_before > 1e-9f) || inspected_naked_edges(copy) > 0) {
        result.message = "the solid the shape is drawn on is not closed";
        return result;
    }

    const float w = thickness_over_faces(mesh, solid, n, interior_point(ring));
    result.thickness = w;
    const float d = std::fabs(distance);
    const float margin = std::max(0.02f * (w > 0.0f ? w : d), 0.001f);
    float bottom = 0.0f, top = 0.0f;
    if (extend) {
        result.mode = ImprintMode::extend;
        bottom = -d;
        top = 0.0f;
    } else if (distance >= 0.0f) {
        result.mode = ImprintMode::raise;
        bottom = -margin;
        top = d;
    } else if (w <= 0.0f || d < w - 0.001f) {
        result.mode = ImprintMode::recess;
        bottom = -d;
        top = margin;
    } else {
        result.mode = ImprintMode::cut_through;
        bottom = -(w + margin);
        top = margin;
    }
    if (require_through && result.mode != ImprintMode::cut_through) {
        result.message = "only a push through the whole thickness is cut; this one is an ordinary push";
        return result;
    }

    Mesh outcome;
    ImprintPushAttempt attempt;
    attempt.normal = n;
    attempt.bottom_offset = bottom;
    attempt.top_offset = top;
    attempt.distance = distance;
    attempt.extend = extend;
    attempt.solid = &copy;
    attempt.area = area;
    attempt.thickness = w;
    attempt.result = &result;
    attempt.output = &outcome;

    bool done = try_ring_and_grown(ring, attempt);
    if (!done && !extend) {
        // The host's coplanar faces as one polygon: seams between them can make the boolean
        // fail; a different start point triangulates the polygon differently.
        std::vector<std::uint32_t> patch;
        std::vector<Vec3> outline = coplanar_patch_outline(mesh, solid, host_id, patch);
        std::sort(patch.begin(), patch.end());
        Mesh merged;
        for (int k = 0; k < 2 && !done && !outline.empty(); ++k) {
            if (k == 1) outline = rotated(outline, 1);
            Mesh s2;
            add_polygon_triangles(s2, outline);
            for (std::uint32_t f : solid) {
                if (!std::binary_search(patch.begin(), patch.end(), f)) {
                    add_polygon_triangles(s2, face_positions(mesh, f));
                }
            }
            heal_solid(s2);
            if (inspected_naked_edges(s2) != 0 ||
                !(std::fabs(s2.signed_volume() - result.volume_before) <
                  (result.volume_before + 1.0f) * 0.0001f)) {
                continue;
            }
            merged = std::move(s2);
            attempt.solid = &merged;
            done = try_ring_and_grown(ring, attempt);
            for (std::size_t j = 1; !done && j < ring.size() && j <= 8; ++j) {
                done = imprint_push_attempt(rotated(ring, j), attempt);
            }
        }
    }
    if (!done) {
        result.message = attempt.message;
        return result;
    }

    merge_result_faces(outcome);
    if (inspected_naked_edges(outcome) > 0) {
        result.message = "merging the result's faces broke it";
        return result;
    }
    // Where the solid's triangles crossed the push's sides the boolean left points on straight
    // sides that nobody drew (stray endpoints to snap to, slivers where a seam of a holed
    // surface ends at one): they go before the flat surfaces are joined, so that no seam is
    // laid to them, and once more after; the solid's and the shape's own points stay.
    std::vector<Vec3> drawn(ring.begin(), ring.end());
    for (std::uint32_t f : solid) {
        const std::vector<Vec3> p = face_positions(mesh, f);
        drawn.insert(drawn.end(), p.begin(), p.end());
    }
    const auto position_before = [](const Vec3& a, const Vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    std::sort(drawn.begin(), drawn.end(), position_before);
    const auto drop_undrawn_points = [&] {
        Mesh tidy = outcome;
        const std::uint64_t dropped = drop_points_on_straight_sides(tidy, [&](std::uint32_t v) {
            return std::binary_search(drawn.begin(), drawn.end(), tidy.vertices()[v].position(),
                                      position_before);
        });
        if (dropped > 0 && inspected_naked_edges(tidy) == 0) outcome = std::move(tidy);
    };
    drop_undrawn_points();
    {
        Mesh tidy = outcome;
        tidy.merge_coplanar_regions();
        if (inspected_naked_edges(tidy) == 0) outcome = std::move(tidy);
    }
    drop_undrawn_points();
    soften_parallel_side_edges(outcome, n);

    // The points the result may stand on exactly: the drawn ones and the drawn corners moved
    // to where the push ends or comes out.
    std::vector<Vec3> exact = drawn;
    const float ends[] = {top, bottom, result.mode == ImprintMode::cut_through ? -w : bottom};
    for (const float end : ends)
        for (const Vec3& p : ring) exact.push_back(p + n * end);
    std::sort(exact.begin(), exact.end(), position_before);
    write_back(mesh, outcome, host_id, solid, shape_faces, exact);
    result.ok = true;
    return result;
}

ImprintPushPullResult imprint_push_pull_face(Mesh& mesh, std::uint32_t face, float distance) {
    if (!(std::fabs(distance) > 0.00001f)) return refusal(-1, "zero distance");
    std::int32_t host = find_host_face(mesh, face);
    if (host < 0) {
        if (is_face_pushed_through(mesh, face, distance)) {
            host = static_cast<std::int32_t>(face);
        } else if (distance < 0.0f) {
            const std::int32_t h = find_extension_host(mesh, face);
            if (h >= 0) {
                return imprint_push_pull_shape(mesh, h, face_positions(mesh, face), {face},
                                               distance, false, true);
            }
        }
        if (host < 0) return refusal(-1, kNotOnSolid);
    }
    return imprint_push_pull_shape(mesh, host, face_positions(mesh, face), {face}, distance,
                                   host == static_cast<std::int32_t>(face), false);
}

ImprintPushPullResult imprint_push_pull_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                              float distance) {
    if (!can_imprint_push_pull(mesh, faces, distance)) return refusal(-1, kNotPatch);
    return imprint_push_pull_shape(mesh, static_cast<std::int32_t>(faces[0]),
                                   patch_outline(mesh, faces), faces, distance, true, false);
}

ImprintPushPullResult imprint_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                        float distance) {
    if (faces.size() == 1) return imprint_push_pull_face(mesh, faces[0], distance);
    return imprint_push_pull_faces(mesh, faces, distance);
}

}  // namespace zelkor
