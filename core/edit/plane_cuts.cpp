// Plane cuts of a whole mesh through face records: the split replaces each crossed record by
// its two halves (shared intersection vertices from one seam cache), the slice splits and drops
// the records wholly on the discarded side, and the cap adds triangles over the boundary loops
// in the plane. Each is a few passes over the records plus one rebuild of the face set (the
// slice's split and drop share theirs).
#include "core/edit/plane_cuts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/foundation/reserve_large.h"
#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ring_rules.h"

namespace zelkor {
namespace {

constexpr float kSide = 1e-6f;      // beyond this distance a vertex is on a side
constexpr float kOnCap = 1e-4f;     // a boundary vertex this close belongs to the cap plane
constexpr float kLoopArea = 1e-12f; // smaller loops are not capped

// How far from the cap plane a boundary vertex may lie and still belong to the cap: kOnCap,
// or a few units in the last place of the coordinates involved where those are larger (a
// point stored as floats can miss the plane by that much wherever the model lies).
float cap_tolerance(Vec3 p, Vec3 point) {
    const float scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z),
                                  std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    return std::max(kOnCap, 16.0f * std::numeric_limits<float>::epsilon() * scale);
}

// The unit normal, or the zero vector when the plane is unusable.
Vec3 usable_normal(Vec3 point, Vec3 normal) {
    if (!is_finite(point) || !is_finite(normal)) return {};
    const Vec3 n = normalize(normal);
    return length_squared(n) > 0.5f ? n : Vec3{};
}

// Signed distances of the vertices (dead vertices count as on the plane).
std::vector<float> vertex_distances(const Mesh& mesh, Vec3 point, Vec3 n) {
    const auto& vs = mesh.vertices();
    std::vector<float> d(vs.size(), 0.0f);
    for (std::uint64_t v = 0; v < vs.size(); ++v) {
        if (vs[v].alive) d[v] = dot(vs[v].position() - point, n);
    }
    return d;
}

// A half of a cut record: the cut face's attributes on a new ring.
FaceRecord half_of(const FaceRecord& cut, std::vector<std::uint32_t> ring) {
    FaceRecord half;
    half.ring = std::move(ring);
    half.material = cut.material;
    half.layer = cut.layer;
    half.visible = cut.visible;
    half.extras = cut.extras;
    return half;
}

// The records with every one the plane crosses replaced by its two halves (positive side
// first, in place of the record); the seam vertices are added to the mesh, its faces are left
// as they are. Records are moved, not copied.
std::vector<FaceRecord> split_records(Mesh& mesh, std::vector<FaceRecord> records, Vec3 point,
                                      Vec3 n, SplitPlaneResult& result) {
    result.faces_before = result.faces_after = records.size();
    if (records.empty()) return records;
    const std::vector<float> d = vertex_distances(mesh, point, n);
    const Plane plane{point, n};
    SeamCache cache(mesh);
    std::vector<FaceRecord> out;
    reserve_large(out, records.size() + records.size() / 8);
    std::vector<std::uint32_t> positive, negative;
    for (FaceRecord& rec : records) {
        const std::size_t k = rec.ring.size();
        bool readable = true, above = false, below = false;
        for (std::uint32_t v : rec.ring) {
            if (v >= d.size()) {
                readable = false;
                break;
            }
            above = above || d[v] > kSide;
            below = below || d[v] < -kSide;
        }
        if (!readable || !above || !below || rec.edges.size() != k) {
            out.push_back(std::move(rec));
            continue;
        }
        positive.clear();
        negative.clear();
        bool given_up = false;
        for (std::size_t i = 0; i < k && !given_up; ++i) {
            const std::uint32_t v = rec.ring[i];
            const std::uint32_t w = rec.ring[(i + 1) % k];
            if (d[v] >= -kSide) positive.push_back(v);
            if (d[v] <= kSide) negative.push_back(v);
            const bool crosses =
                (d[v] > kSide && d[w] < -kSide) || (d[v] < -kSide && d[w] > kSide);
            if (!crosses) continue;
            const std::uint32_t e = rec.edges[i];
            if (e >= mesh.edges().size()) {
                given_up = true;
                break;
            }
            const std::uint32_t lo = std::min(v, w), hi = std::max(v, w);
            const float t = d[lo] / (d[lo] - d[hi]);
            const std::uint32_t x = cache.vertex_at(e, lo, hi, t, &plane);
            if (x == kNoId) {
                given_up = true;
                break;
            }
            positive.push_back(x);
            negative.push_back(x);
        }
        if (!given_up) {
            dedupe_ring(positive);
            dedupe_ring(negative);
        }
        if (given_up || positive.size() < 3 || negative.size() < 3) {
            out.push_back(std::move(rec));
            continue;
        }
        out.push_back(half_of(rec, positive));
        out.push_back(half_of(rec, negative));
        ++result.faces_split;
    }
    result.seam_vertices_created = cache.created();
    result.seam_vertices_reused = cache.reused();
    return out;
}

}  // namespace

SplitPlaneResult Mesh::split_by_plane(Vec3 point, Vec3 normal) {
    SplitPlaneResult result;
    const Vec3 n = usable_normal(point, normal);
    if (length_squared(n) <= 0.5f) return result;
    const std::vector<FaceRecord> out = split_records(*this, face_records(), point, n, result);
    if (result.faces_split > 0) {
        rebuild_faces(out);
        result.faces_after = count_alive_faces();
        result.ok = 1;
    }
    return result;
}

SliceResult Mesh::slice_by_plane(Vec3 point, Vec3 normal, bool keep_positive, bool cap) {
    SliceResult result;
    const Vec3 n = usable_normal(point, normal);
    if (length_squared(n) <= 0.5f) return result;
    result.volume_before = result.volume_after = std::fabs(signed_volume());
    // The split and the drop share one rebuild: the split's records are the faces its own
    // rebuild would make, in the same order.
    // The split takes the normal through split_by_plane's own normalisation (its last bits
    // can move), so the slice cuts exactly where split_by_plane would.
    SplitPlaneResult split;
    const std::uint64_t first_seam_vertex = vertices_.size();
    std::vector<FaceRecord> records =
        split_records(*this, face_records(), point, usable_normal(point, n), split);
    result.faces_split = split.faces_split;
    result.seam_vertices_created = split.seam_vertices_created;

    // The seam vertices lie on the plane by construction; their stored floats miss it by a
    // few units in the last place of their coordinates, which on a large model is more than
    // the side tolerance, and would put the half they close on both sides at once.
    std::vector<float> d = vertex_distances(*this, point, n);
    for (std::uint64_t v = first_seam_vertex; v < d.size(); ++v) d[v] = 0.0f;
    const std::uint64_t vc = vertices_.size();
    std::vector<std::uint8_t> seen(vc, 0), kept_vertex(vc, 0), keep(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& rec = records[i];
        // A ring that makes no face is gone once the split has rebuilt the faces.
        if (split.faces_split > 0 && !ngon_ring_acceptable(rec.ring.data(), rec.ring.size(), vc)) {
            continue;
        }
        bool on_kept_side = false, on_dropped_side = false;
        for (std::uint32_t v : rec.ring) {
            if (v >= vc) continue;
            seen[v] = 1;
            if (!vertices_[v].alive) continue;
            const float s = keep_positive ? d[v] : -d[v];
            on_kept_side = on_kept_side || s > kSide;
            on_dropped_side = on_dropped_side || s < -kSide;
        }
        if (on_dropped_side && !on_kept_side) {
            ++result.faces_removed;
            continue;
        }
        for (std::uint32_t v : rec.ring) {
            if (v < vc) kept_vertex[v] = 1;
        }
        keep[i] = 1;
    }
    if (result.faces_removed > 0) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!keep[i]) continue;
            if (kept != i) records[kept] = std::move(records[i]);
            ++kept;
        }
        records.resize(kept);
        rebuild_faces(records);
        for (std::uint64_t v = 0; v < vc; ++v) {
            if (seen[v] && !kept_vertex[v] && vertices_[v].alive) {
                clear_vertex_alive(vertices_.write(v));
            }
        }
        touch(kDirtyAll);
    } else if (split.faces_split > 0) {
        rebuild_faces(records);
    } else {
        return result;
    }
    result.ok = 1;
    result.volume_after = compute_volume();
    if (cap) {
        const Vec3 outward = keep_positive ? -n : n;
        bool reversed = false;
        result.cap_triangles =
            cap_boundary_on_plane(point, n, outward, &result.cap_loops, &reversed);
        result.caps_reversed = reversed ? 1 : 0;
        if (result.cap_triangles > 0) {
            result.closed = naked_edge_count() == 0 ? 1 : 0;
            result.volume_after = compute_volume();
        }
    }
    return result;
}

std::vector<FaceRecord> Mesh::cap_face_records(const Plane& plane, bool want_positive,
                                               std::uint64_t* loop_count) const {
    std::vector<FaceRecord> caps;
    if (loop_count != nullptr) *loop_count = 0;
    const PlaneFrame frame = PlaneFrame::from_plane(plane.point, plane.normal);
    if (!frame.has_normal()) return caps;

    struct Loop {
        std::vector<std::uint32_t> ids;
        std::vector<Vec2> points;
        float area = 0.0f;
        bool hole = false;
        std::size_t parent = 0;
    };
    std::vector<Loop> loops;
    for (std::vector<std::uint32_t>& ids : boundary_loops()) {
        if (ids.size() < 3) continue;
        Loop loop;
        bool in_plane = true;
        for (std::uint32_t v : ids) {
            if (v >= vertices_.size() || !vertices_[v].alive) {
                in_plane = false;
                break;
            }
            const Vec3 p = vertices_[v].position();
            if (!(std::fabs(dot(p - plane.point, plane.normal)) <= cap_tolerance(p, plane.point))) {
                in_plane = false;
                break;
            }
            loop.points.push_back(frame.to_local(p));
        }
        if (!in_plane) continue;
        loop.area = signed_area_2d(loop.points);
        if (!(std::fabs(loop.area) >= kLoopArea)) continue;
        loop.ids = std::move(ids);
        loops.push_back(std::move(loop));
    }
    float sum = 0.0f;
    for (const Loop& l : loops) sum += l.area;
    for (Loop& l : loops) l.hole = (l.area >= 0.0f) != (sum >= 0.0f);
    // Each hole goes to the smallest loop around it (the first on a tie); a hole that no
    // loop holds is capped on its own.
    for (std::size_t h = 0; h < loops.size(); ++h) {
        if (!loops[h].hole) continue;
        std::size_t best = loops.size();
        for (std::size_t o = 0; o < loops.size(); ++o) {
            if (o == h || loops[o].hole) continue;
            if (!ring_contains_point(loops[h].points.front(), loops[o].points)) continue;
            if (best == loops.size() || std::fabs(loops[o].area) < std::fabs(loops[best].area)) {
                best = o;
            }
        }
        if (best == loops.size()) {
            loops[h].hole = false;
        } else {
            loops[h].parent = best;
        }
    }
    for (std::size_t o = 0; o < loops.size(); ++o) {
        if (loops[o].hole) continue;
        std::vector<std::uint32_t> ids = loops[o].ids;
        std::vector<Vec2> outer = loops[o].points;
        if ((loops[o].area > 0.0f) != want_positive) {
            std::reverse(ids.begin(), ids.end());
            std::reverse(outer.begin(), outer.end());
        }
        std::vector<std::vector<Vec2>> holes;
        for (std::size_t h = 0; h < loops.size(); ++h) {
            if (!loops[h].hole || loops[h].parent != o) continue;
            holes.push_back(loops[h].points);
            ids.insert(ids.end(), loops[h].ids.begin(), loops[h].ids.end());
        }
        for (const TriangleIndices& t : triangulate_with_holes(outer, holes)) {
            if (t.a >= ids.size() || t.b >= ids.size() || t.c >= ids.size()) continue;
            FaceRecord rec;
            rec.ring = {ids[t.a], ids[t.b], ids[t.c]};
            dedupe_ring(rec.ring);
            if (rec.ring.size() == 3 && rec.ring[0] != rec.ring[2]) caps.push_back(std::move(rec));
        }
        if (loop_count != nullptr) ++*loop_count;
    }
    return caps;
}

std::uint64_t Mesh::cap_boundary_on_plane(Vec3 point, Vec3 normal, Vec3 outward,
                                          std::uint64_t* loops, bool* reversed) {
    if (loops != nullptr) *loops = 0;
    if (reversed != nullptr) *reversed = false;
    const Vec3 n = usable_normal(point, normal);
    const Vec3 out = is_finite(outward) ? normalize(outward) : Vec3{};
    if (length_squared(n) <= 0.5f || length_squared(out) < 0.5f) return 0;
    const std::vector<FaceRecord> before = face_records();
    std::uint64_t loop_count = 0;
    std::vector<FaceRecord> caps = cap_face_records(Plane{point, n}, dot(n, out) >= 0.0f,
                                                    &loop_count);
    if (caps.empty()) return 0;
    if (loops != nullptr) *loops = loop_count;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            for (FaceRecord& c : caps) std::reverse(c.ring.begin(), c.ring.end());
        }
        std::vector<FaceRecord> all = before;
        all.insert(all.end(), caps.begin(), caps.end());
        rebuild_faces(all);
        if (naked_edge_count() == 0 && signed_volume() > 0.0f) {
            if (reversed != nullptr) *reversed = attempt == 1;
            return caps.size();
        }
    }
    rebuild_faces(before);
    if (loops != nullptr) *loops = 0;
    return 0;
}

}  // namespace zelkor
