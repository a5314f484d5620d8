// The inference engine's cache and queries: the rebuild from a mesh's curves and guides,
// the instances of other meshes, and the radius, box and plane-region queries that merge
// cached candidates, the edited mesh's index and the instances into key-sorted lists.
// A rebuild is linear in curves, guides and scene pieces (guide crossings only for 2 to 96
// guides); a query costs the grid cells and tree leaves its box touches.
#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Collects snap points, edges and plane faces near a cursor from geometry cached on the engine,
// the edited mesh's index and the instances of other meshes. rebuild_inference fills candidates
// and segments, then builds a grid and trees whose items are positions in those vectors, so
// changing either calls for another rebuild; set_other_meshes fills the instances separately. The
// near queries bring instance results into the edited mesh's frame and sort by a 64-bit key;
// points_in_frustum tests planes and appends unsorted.
constexpr std::uint64_t kTagShift = 60;
constexpr std::uint64_t kLow32 = 0xffffffffull;

// Puts a source number in bits 60 to 63. Keys are unsigned, so a lower tag sorts first whatever
// the id: tag(1) | 900 comes before tag(4) | 2. The numbering is per query: 1 is a mesh vertex in
// points_near but an instance in faces_near.
std::uint64_t tag(std::uint64_t t) {
    return t << kTagShift;
}

Aabb box_around(Vec3 p, float r) {
    Aabb b;
    b.min = p - Vec3{r, r, r};
    b.max = p + Vec3{r, r, r};
    return b;
}

float max_abs(Vec3 q) {
    return std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z), 1.0f});
}

// Index snap point type to (kind, text): vertex, edge midpoint, face point, centre.
void kind_of_snap_point(std::uint8_t type, SnapKind& kind, const char*& text) {
    switch (type) {
        case 0:
            kind = 1;
            text = "Endpoint";
            break;
        case 1:
            kind = 2;
            text = "Midpoint";
            break;
        case 3:
            kind = 12;
            text = "Center";
            break;
        default:
            kind = 4;
            text = "On Face";
            break;
    }
}

template <class Hit>
void sort_by_key(std::vector<Hit>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.key < b.key; });
}

Vec3 apply_rows(const float m[9], Vec3 n) {
    return {m[0] * n.x + m[1] * n.y + m[2] * n.z, m[3] * n.x + m[4] * n.y + m[5] * n.z,
            m[6] * n.x + m[7] * n.y + m[8] * n.z};
}

}  // namespace

// Float spacing grows away from the origin, so the slack has a part for the coordinates as well as
// the length: 0.5 at q = (200, 3, 0) gives 0.500005 + 0.0002 = 0.500205. A length of zero still
// yields at least 1e-6.
float tolerance_slack(float length, Vec3 q) {
    return std::fabs(length) * 1.00001f + 1e-6f * max_abs(q);
}

// Pads the local box so that points on its rim survive the rounding of the inverse. A local box
// from -1 to 1 on each axis grows by 1e-6 + 1e-6 + 2e-5 = 2.2e-5. Rotation also enlarges it, so
// points_near measures distances again afterwards.
Aabb instance_query_box(const InferenceInstance& instance, const Aabb& box) {
    Aabb local = box.transformed(instance.inverse);
    if (local.is_empty()) return local;
    const Vec3 extent = local.max - local.min;
    const float widen = tolerance_slack(0.0f, local.max) + tolerance_slack(0.0f, local.min) +
                        1e-5f * std::max({extent.x, extent.y, extent.z});
    local.min -= Vec3{widen, widen, widen};
    local.max += Vec3{widen, widen, widen};
    return local;
}

std::optional<Vec3> segment_closest_approach(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1,
                                             float tolerance) {
    const double d1x = double(a1.x) - a0.x, d1y = double(a1.y) - a0.y, d1z = double(a1.z) - a0.z;
    const double d2x = double(b1.x) - b0.x, d2y = double(b1.y) - b0.y, d2z = double(b1.z) - b0.z;
    const double r = d1x * d1x + d1y * d1y + d1z * d1z;
    const double w = d2x * d2x + d2y * d2y + d2z * d2z;
    const double a = d1x * d2x + d1y * d2y + d1z * d2z;
    // b equals r * w times the squared sine of the angle, so angles under about 1e-6 radians count
    // as parallel at any length. A zero-length segment gives b = 0 and also leaves before the
    // divisions.
    const double b = r * w - a * a;
    if (b <= 1e-12 * r * w) return std::nullopt;
    const double ex = double(a0.x) - b0.x, ey = double(a0.y) - b0.y, ez = double(a0.z) - b0.z;
    const double c = ex * d1x + ey * d1y + ez * d1z;
    const double d = ex * d2x + ey * d2y + ez * d2z;
    // Positions along each line, 0 at its start and 1 at its end. For (0,0,0)-(2,0,0) and
    // (1,-1,0)-(1,1,0): r = w = 4, a = 0, b = 16, c = -2, d = 2, so s = u = 8 / 16 = 0.5, the
    // point (1,0,0).
    const double s = (d * a - c * w) / b;
    const double u = (d * r - c * a) / b;
    // Checked, not clamped, so a miss past an end isn't pulled back onto it. The slack scales with
    // the segment: 0.2 on one 2000 long. The negated form also rejects NaN.
    if (!(s >= -1e-4 && s <= 1.0001) || !(u >= -1e-4 && u <= 1.0001)) return std::nullopt;
    const double px = a0.x + s * d1x, py = a0.y + s * d1y, pz = a0.z + s * d1z;
    const double qx = b0.x + u * d2x, qy = b0.y + u * d2y, qz = b0.z + u * d2z;
    const double gap2 = (px - qx) * (px - qx) + (py - qy) * (py - qy) + (pz - qz) * (pz - qz);
    const double tol = tolerance;
    if (!(gap2 <= tol * tol)) return std::nullopt;
    return Vec3{float((px + qx) * 0.5), float((py + qy) * 0.5), float((pz + qz) * 0.5)};
}

void rebuild_inference_with_index(InferenceEngine& engine, Mesh& mesh) {
    rebuild_inference(engine, mesh, true);
}

void rebuild_inference_without_index(InferenceEngine& engine, Mesh& mesh) {
    rebuild_inference(engine, mesh, false);
}

// All candidates must be in before the grid and midpoint tree are built, and all segments before
// the segment tree. Scene pieces, instances, anchor and hover survive a rebuild; the sticky snap
// doesn't.
void rebuild_inference(InferenceEngine& engine, Mesh& mesh, bool use_index) {
    engine.index = use_index ? mesh.spatial_index() : nullptr;
    engine.no_index = !use_index;
    engine.candidates.clear();
    engine.segments.clear();
    engine.candidate_grid.clear();
    engine.clear_sticky_snap();

    auto add = [&](Vec3 p, SnapKind kind, const char* text, bool construction = false) {
        InferenceCandidate c;
        c.position = p;
        c.kind = kind;
        c.text = text;
        c.construction = construction;
        engine.candidates.push_back(c);
        return engine.candidates.size() - 1;
    };
    // Must be added first: points_near gives candidate 0 the key 0, which puts the origin ahead of
    // other hits, and the midpoint pass starts at 1.
    add(Vec3{0.0f, 0.0f, 0.0f}, 14, "Origin", true);

    // Centres of closed curves (bound ones checked against their defining vertices at query
    // time) and of free open arcs.
    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive) continue;
        const std::size_t n = curve.points.size();
        if (curve.closed && n >= 3) {
            Vec3 sum;
            for (const Vec3& q : curve.points) sum += q;
            const std::size_t at = add(sum * (1.0f / float(n)), 12, "Center");
            // The two references are half the list apart, 0 and 12 of 24 points. Once the index no
            // longer has a vertex at either, queries stop offering the centre, with no rebuild
            // needed.
            if (curve.bound) {
                InferenceCandidate& c = engine.candidates[at];
                c.has_refs = true;
                c.ref_a = curve.points[0];
                c.ref_b = curve.points[n / 2];
            }
        } else if (!curve.closed && curve.arc && !curve.bound && n >= 3) {
            Vec3 centre;
            if (three_point_circle_center(curve.points, centre)) add(centre, 12, "Center");
        }
    }
    for (const Vec3& q : engine.scene_centres) add(q, 12, "Center");

    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive || curve.bound) continue;
        const std::vector<Vec3>& pts = curve.points;
        for (const Vec3& q : pts) add(q, 1, "Endpoint");
        auto piece = [&](Vec3 a, Vec3 b) {
            add((a + b) * 0.5f, 2, "Midpoint");
            engine.segments.emplace_back(a, b);
        };
        for (std::size_t i = 1; i < pts.size(); ++i) piece(pts[i - 1], pts[i]);
        if (curve.closed && pts.size() >= 3) piece(pts.back(), pts.front());
    }

    const std::vector<Guide>& guides = mesh.guides();
    std::vector<std::pair<Vec3, Vec3>> guide_segments;
    guide_segments.reserve(guides.size() <= 96 ? guides.size() : 0);
    // Starts the half-open range by which edges_near tells guides from other segments, so only
    // guides may be pushed before guide_segments_end is set.
    engine.guide_segments_first = std::uint32_t(engine.segments.size());
    for (const Guide& g : guides) {
        add(g.a, 1, "Guide", true);
        add(g.b, 1, "Guide", true);
        const Vec3 mid = (g.a + g.b) * 0.5f;
        add(mid, 2, "Guide Mid", true);
        std::pair<Vec3, Vec3> seg{g.a, g.b};
        const Vec3 d = g.b - g.a;
        const float len = length(d);
        // An infinite guide gets a segment 2000 long about its midpoint, while its snap points
        // stay put: (0,0,0) and (2,0,0) give x from -999 to 1001. Ends within 1e-6 of each other
        // yield no direction, so that guide keeps its own short segment.
        if (g.infinite != 0 && len > 1e-6f) {
            const Vec3 u = d * (1.0f / len);
            seg = {mid - u * 1000.0f, mid + u * 1000.0f};
        }
        engine.segments.push_back(seg);
        if (guides.size() <= 96) guide_segments.push_back(seg);
    }
    engine.guide_segments_end = std::uint32_t(engine.segments.size());

    for (const InferenceSegment& s : engine.scene_segments) {
        add(s.a, 1, "Endpoint");
        add(s.b, 1, "Endpoint");
        add((s.a + s.b) * 0.5f, 2, "Midpoint");
        engine.segments.emplace_back(s.a, s.b);
    }

    // Crossings of guides, cached for 2 to 96 guides only (at most 4,560 pairs).
    if (guides.size() >= 2 && guides.size() <= 96) {
        for (std::size_t i = 0; i < guide_segments.size(); ++i) {
            for (std::size_t j = i + 1; j < guide_segments.size(); ++j) {
                const auto x =
                    segment_closest_approach(guide_segments[i].first, guide_segments[i].second,
                                             guide_segments[j].first, guide_segments[j].second,
                                             1e-4f);
                if (x) add(*x, 13, "Intersection", true);
            }
        }
    }

    for (std::size_t i = 0; i < engine.candidates.size(); ++i) {
        engine.candidate_grid.add(std::uint32_t(i), engine.candidates[i].position);
    }
    engine.candidate_grid.build();

    engine.midpoint_ids.clear();
    std::vector<Aabb> boxes;
    // Tree items count the boxes, not the candidates, so midpoint_ids must grow in step with boxes
    // to map one to the other. Guide midpoints are kind 2 and are included.
    for (std::size_t i = 1; i < engine.candidates.size(); ++i) {
        const SnapKind k = engine.candidates[i].kind;
        if (k != 2 && k != 12) continue;
        engine.midpoint_ids.push_back(std::uint32_t(i));
        Aabb b;
        b.min = engine.candidates[i].position;
        b.max = engine.candidates[i].position;
        boxes.push_back(b);
    }
    bvh_build(engine.midpoint_bvh, boxes.data(), std::uint32_t(boxes.size()));

    boxes.clear();
    boxes.reserve(engine.segments.size());
    for (const auto& s : engine.segments) {
        Aabb b;
        b.include_point(s.first);
        b.include_point(s.second);
        boxes.push_back(b);
    }
    bvh_build(engine.segment_bvh, boxes.data(), std::uint32_t(boxes.size()));
}

// Replaces the whole list. Instance numbers count the kept entries only: if the first of three is
// dropped, the second becomes instance 0. Numbers inside query keys therefore hold until the next
// call.
void InferenceEngine::set_other_meshes(
    const std::vector<std::pair<std::shared_ptr<MeshSpatialIndex>, Mat4>>& list) {
    instances.clear();
    instance_face_reach = 0.0f;
    for (const auto& [idx, m] : list) {
        if (!idx) continue;
        const Aabb local = idx->bounds();
        if (local.is_empty()) continue;
        InferenceInstance inst;
        inst.index = idx;
        inst.transform = m;
        inst.inverse = m.inverse();
        // Swapping rows and columns of the inverse gives its transpose, which keeps normals
        // perpendicular to their faces under uneven scaling, where the transform itself would tilt
        // them.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) inst.normal_matrix[r * 3 + c] = inst.inverse.m[r * 4 + c];
        }
        // The root of the summed squares bounds the stretch of a length in any direction, though
        // not tightly: the identity gives 1.732, and scales 2, 1, 1 give 2.449. faces_near
        // multiplies plane deviations by it.
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) sum += m.m[c * 4 + r] * m.m[c * 4 + r];
        }
        inst.scale = std::sqrt(sum);
        Aabb world = local.transformed(m);
        const float widen = 1e-6f * max_abs(world.min) + 1e-6f * max_abs(world.max);
        world.min -= Vec3{widen, widen, widen};
        world.max += Vec3{widen, widen, widen};
        inst.world_box = world;
        instance_face_reach = std::max(instance_face_reach, inst.scale * idx->max_plane_deviation);
        instances.push_back(std::move(inst));
    }
    std::vector<Aabb> boxes;
    boxes.reserve(instances.size());
    for (const InferenceInstance& inst : instances) boxes.push_back(inst.world_box);
    bvh_build(instance_bvh, boxes.data(), std::uint32_t(boxes.size()));
}

void InferenceEngine::clear_hover() {
    hover.reset();
    hover_is_direction = false;
    dwell = 0.0f;
}

void InferenceEngine::clear_sticky_snap() {
    sticky_kind = 0;
    sticky_pos = Vec3{};
}

std::vector<std::uint32_t> InferenceEngine::instances_in_box(const Aabb& box) const {
    std::vector<std::uint32_t> out;
    bvh_walk(
        instance_bvh, [&](const Aabb& node) { return boxes_overlap(box, node); },
        [&](std::uint32_t i) {
            if (i < instances.size() && boxes_overlap(box, instances[i].world_box)) {
                out.push_back(i);
            }
        });
    std::sort(out.begin(), out.end());
    return out;
}

// The box also catches points in its corners, so the distance decides. With no index nothing can
// be looked up and the answer is true, which keeps the centres of bound curves on offer.
bool InferenceEngine::is_mesh_vertex(Vec3 q) const {
    if (!index) return true;
    std::vector<SnapPoint> pts;
    index->snap_points_in_box(box_around(q, 2e-4f), pts);
    for (const SnapPoint& s : pts) {
        if (s.kind == 0 && distance(s.point, q) <= 2e-4f) return true;
    }
    return false;
}

// Keys rank hits by source, not by distance: the origin, the mesh's vertices, midpoints and other
// points (tags 1 to 3), cached candidates (4), instances (5). A caller that wants the nearest has
// to measure.
std::vector<PointHit> InferenceEngine::points_near(Vec3 p, float radius) const {
    std::vector<PointHit> out;
    const float r = tolerance_slack(radius, p);
    const float r2 = r * r;
    for (std::uint32_t id : candidate_grid.within_radius(p, r)) {
        if (id >= candidates.size()) continue;
        const InferenceCandidate& c = candidates[id];
        if (!c.construction && cuts_away(c.position)) continue;
        if (c.has_refs && !(is_mesh_vertex(c.ref_a) && is_mesh_vertex(c.ref_b))) continue;
        const std::uint64_t key = id == 0 ? 0 : (tag(4) | id);
        out.push_back(PointHit{key, c.position, c.kind, c.text});
    }
    const Aabb box = box_around(p, r);
    std::vector<SnapPoint> pts;
    if (index) {
        index->snap_points_in_box(box, pts);
        for (const SnapPoint& s : pts) {
            if (!(length_squared(s.point - p) <= r2) || cuts_away(s.point)) continue;
            PointHit h;
            h.position = s.point;
            kind_of_snap_point(s.kind, h.kind, h.text);
            const std::uint64_t t = s.kind == 0 ? 1 : s.kind == 1 ? 2 : 3;
            h.key = tag(t) | s.id;
            out.push_back(h);
        }
    }
    if (!instances.empty()) {
        for (std::uint32_t i : instances_in_box(box)) {
            const InferenceInstance& inst = instances[i];
            pts.clear();
            inst.index->snap_points_in_box(instance_query_box(inst, box), pts);
            for (const SnapPoint& s : pts) {
                const Vec3 w = inst.transform.transform_point(s.point);
                if (!(length_squared(w - p) <= r2) || cuts_away(w)) continue;
                PointHit h;
                h.position = w;
                kind_of_snap_point(s.kind, h.kind, h.text);
                const std::uint64_t type = s.kind == 0 ? 0 : s.kind == 1 ? 1 : 2;
                // The instance number starts at bit 36, the type fills bits 34 and 35 and the id
                // the low 32, so hits group by instance, then type. Instance 2, midpoint, id 7 is
                // tag(5) | 2 << 36 | 1 << 34 | 7.
                h.key = tag(5) | (std::uint64_t(i) << 36) | (type << 34) | (s.id & kLow32);
                out.push_back(h);
            }
        }
    }
    sort_by_key(out);
    return out;
}

// Passes on what the box queries return: neither the distance to p nor the cut is tested here, so
// a listed edge may lie beyond the radius or in the part cut away.
std::vector<EdgeHit> InferenceEngine::edges_near(Vec3 p, float radius) const {
    std::vector<EdgeHit> out;
    const Aabb box = box_around(p, tolerance_slack(radius, p));
    std::vector<SegmentCandidate> cached;
    segments_in_box(segment_bvh, box, segments, cached);
    for (const SegmentCandidate& s : cached) {
        const std::uint64_t at = s.key & ~kEngineSegmentKeyBit;
        const bool guide = at >= guide_segments_first && at < guide_segments_end;
        out.push_back(EdgeHit{s.key, s.first, s.second, guide});
    }
    std::vector<EdgeSegment> edges;
    if (index) {
        index->pickable_edges_in_box(box, edges);
        for (const EdgeSegment& e : edges) out.push_back(EdgeHit{e.edge, e.first, e.second});
    }
    if (!instances.empty()) {
        for (std::uint32_t i : instances_in_box(box)) {
            const InferenceInstance& inst = instances[i];
            edges.clear();
            inst.index->pickable_edges_in_box(instance_query_box(inst, box), edges);
            for (const EdgeSegment& e : edges) {
                out.push_back(EdgeHit{tag(2) | (std::uint64_t(i) << 34) | e.edge,
                                      inst.transform.transform_point(e.first),
                                      inst.transform.transform_point(e.second)});
            }
        }
    }
    sort_by_key(out);
    return out;
}

// Copies the rings into face_points and gives each hit a start and a count there. Sorting the hits
// keeps those offsets right, but the next call clears face_points, so use the hits before it.
std::vector<FaceHit> InferenceEngine::faces_near(Vec3 p, float w) {
    constexpr float kRoot3 = 1.7320508f;
    face_points.clear();
    std::vector<FaceHit> out;
    std::vector<PlaneFace> faces;
    if (index) {
        Aabb at;
        at.min = p;
        at.max = p;
        index->plane_faces_near_box(at, w, faces);
        for (const PlaneFace& f : faces) {
            FaceHit h{f.face, f.normal, std::uint32_t(face_points.size()), f.ring_length};
            face_points.insert(face_points.end(), f.ring, f.ring + f.ring_length);
            out.push_back(h);
        }
    }
    if (!instances.empty()) {
        const float aw = std::fabs(w);
        // The greatest reach picks the instances, then each is searched with a box from its own.
        // kRoot3 is the ratio of a cube's half diagonal to its half side: w = 0.1 and reach 0.035
        // give 0.135 * 1.732 = 0.234 before slack.
        const Aabb box = box_around(p, tolerance_slack((aw + instance_face_reach) * kRoot3, p));
        for (std::uint32_t i : instances_in_box(box)) {
            const InferenceInstance& inst = instances[i];
            const float reach = inst.index->max_plane_deviation * inst.scale;
            const Aabb near = box_around(p, tolerance_slack((reach + aw) * kRoot3, p));
            faces.clear();
            // The tolerance is 0 because the box already includes it, and w isn't measured in the
            // instance's own units.
            inst.index->plane_faces_near_box(instance_query_box(inst, near), 0.0f, faces);
            for (const PlaneFace& f : faces) {
                const Vec3 n = apply_rows(inst.normal_matrix, f.normal);
                if (length_squared(n) < 1e-12f) continue;
                FaceHit h{tag(1) | (std::uint64_t(i) << 34) | f.face, n,
                          std::uint32_t(face_points.size()), f.ring_length};
                for (std::uint32_t k = 0; k < f.ring_length; ++k) {
                    face_points.push_back(inst.transform.transform_point(f.ring[k]));
                }
                out.push_back(h);
            }
        }
    }
    sort_by_key(out);
    return out;
}

// A point is inside a plane when its dot product with the normal is at most d. Hits are added to
// what out already holds; no planes means no hits, not every point.
void InferenceEngine::points_in_frustum(const QueryPlane* planes, std::uint32_t n,
                                        std::vector<RegionPoint>& out) const {
    if (n < 1 || planes == nullptr) return;
    auto point_of = [](const SnapPoint& s, Vec3 at) {
        return s.kind == 3 ? RegionPoint{at, 12, "Center"} : RegionPoint{at, 2, "Midpoint"};
    };
    std::vector<SnapPoint> pts;
    if (index) {
        index->snap_points_in_planes(planes, n, pts);
        for (const SnapPoint& s : pts)
            if (!cuts_away(s.point)) out.push_back(point_of(s, s.point));
    }
    const std::uint32_t m = std::min<std::uint32_t>(n, 8);
    for (const InferenceInstance& inst : instances) {
        bool beyond = false;
        for (std::uint32_t k = 0; k < m && !beyond; ++k) {
            const QueryPlane& q = planes[k];
            // The corner with the lowest dot product; if even that exceeds d, the whole box is
            // outside. For normal (1,0,0) and d = 5, a box from x = 6 to 8 gives 6 and is skipped.
            const Vec3 low{q.nx >= 0 ? inst.world_box.min.x : inst.world_box.max.x,
                           q.ny >= 0 ? inst.world_box.min.y : inst.world_box.max.y,
                           q.nz >= 0 ? inst.world_box.min.z : inst.world_box.max.z};
            beyond = q.nx * low.x + q.ny * low.y + q.nz * low.z > q.d;
        }
        if (beyond) continue;
        QueryPlane local[8];
        const float* t = inst.transform.m;
        for (std::uint32_t k = 0; k < m; ++k) {
            const QueryPlane& q = planes[k];
            // The normal through the transpose of the linear part: column c of the matrix
            // dotted with the world normal.
            local[k].nx = t[0] * q.nx + t[1] * q.ny + t[2] * q.nz;
            local[k].ny = t[4] * q.nx + t[5] * q.ny + t[6] * q.nz;
            local[k].nz = t[8] * q.nx + t[9] * q.ny + t[10] * q.nz;
            // Moving the translation to the right side keeps the inequality the same for local
            // points: for an instance shifted 10 along X, the plane x <= 12 becomes x <= 2.
            local[k].d = q.d - (q.nx * t[12] + q.ny * t[13] + q.nz * t[14]);
        }
        pts.clear();
        inst.index->snap_points_in_planes(local, m, pts);
        for (const SnapPoint& s : pts) {
            const Vec3 w = inst.transform.transform_point(s.point);
            if (!cuts_away(w)) out.push_back(point_of(s, w));
        }
    }
    bvh_walk(
        midpoint_bvh,
        [&](const Aabb& node) { return !node.is_empty() && !box_outside_planes(node, planes, n); },
        [&](std::uint32_t item) {
            if (item >= midpoint_ids.size()) return;
            const InferenceCandidate& c = candidates[midpoint_ids[item]];
            for (std::uint32_t k = 0; k < n; ++k) {
                const QueryPlane& q = planes[k];
                if (q.nx * c.position.x + q.ny * c.position.y + q.nz * c.position.z > q.d) return;
            }
            if (!c.construction && cuts_away(c.position)) return;
            if (c.has_refs && !(is_mesh_vertex(c.ref_a) && is_mesh_vertex(c.ref_b))) return;
            out.push_back(RegionPoint{c.position, c.kind, c.text});
        });
}

}  // namespace zelkor
