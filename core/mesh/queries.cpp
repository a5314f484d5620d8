// Topology and geometry queries: face rings (bounded walks), areas, centres, Newell
// normals in double precision, planarity, edge ends and faces, naked-edge count, signed
// volume, ring measures and the segment approach. All tolerate damaged input; each walk
// stops after half-edge count + 1 steps. Only the normal updates write.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/math/cut_away_plane.h"
#include "core/mesh/mesh.h"
#include "core/mesh/newell_normals.h"
#include "core/mesh/pick_queries.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Walks the ring of `face`, calling take(h) for every half-edge; false (and the caller
// empties its output) when the ring cannot be read or the walk exceeds its bound.
template <class Take>
bool walk_ring(const StampedArray<Face>& faces, const StampedArray<HalfEdge>& hes,
               std::uint32_t face, Take&& take) {
    if (face >= faces.size() || !faces[face].alive) return false;
    const std::uint32_t first = faces[face].first_half_edge;
    const std::uint64_t hc = hes.size();
    if (first >= hc || !hes[first].alive) return false;
    std::uint32_t h = first;
    std::uint64_t taken = 0;
    for (;;) {
        take(h);
        if (++taken > hc + 1) return false;
        h = hes[h].next;
        if (h == first || h >= hc) return true;
    }
}

// The length of the ring walk_ring gives, 0 when it gives none.
std::size_t ring_length(const StampedArray<Face>& faces, const StampedArray<HalfEdge>& hes,
                        std::uint32_t face) {
    std::size_t n = 0;
    return walk_ring(faces, hes, face, [&](std::uint32_t) { ++n; }) ? n : 0;
}

// One walk, each id written over what OUT holds (a list kept from face to face mostly holds a
// ring of the same length already), OUT grown only when the ring runs past its end and cut to
// the ring at the end: the rings of every face pass over the mesh come through here, and a
// growth check and call per id, a first walk that counts the ring, or a copy through a buffer
// (whose wide read of narrow writes stalls) cost as much as the walk itself.
template <class IdOf>
void fill_ring(const StampedArray<Face>& faces, const StampedArray<HalfEdge>& hes,
               std::uint32_t face, std::vector<std::uint32_t>& out, IdOf id_of) {
    constexpr std::size_t kFirstRoom = 8;
    if (out.empty()) out.resize(kFirstRoom);
    std::uint32_t* ids = out.data();
    std::size_t room = out.size();
    std::size_t n = 0;
    const bool read = walk_ring(faces, hes, face, [&](std::uint32_t h) {
        if (n == room) {
            out.resize(2 * room);
            ids = out.data();
            room = out.size();
        }
        ids[n++] = id_of(h);
    });
    if (!read) n = 0;
    if (n < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
}

}  // namespace

// ---------------- face rings ----------------

std::vector<std::uint32_t> Mesh::face_half_edges(std::uint32_t face) const {
    std::vector<std::uint32_t> out;
    face_half_edges_into(face, out);
    return out;
}

void Mesh::face_half_edges_into(std::uint32_t face, std::vector<std::uint32_t>& out) const {
    fill_ring(faces_, half_edges_, face, out, [](std::uint32_t h) { return h; });
}

void Mesh::face_vertices_into(std::uint32_t face, std::vector<std::uint32_t>& out) const {
    fill_ring(faces_, half_edges_, face, out,
              [&](std::uint32_t h) { return half_edges_[h].vertex; });
}

std::size_t Mesh::face_ring_length(std::uint32_t face) const {
    return ring_length(faces_, half_edges_, face);
}

std::vector<std::uint32_t> Mesh::face_vertices(std::uint32_t face) const {
    std::vector<std::uint32_t> out;
    face_vertices_into(face, out);
    return out;
}

std::uint32_t Mesh::face_side_count(std::uint32_t face) const {
    if (face >= faces_.size() || !faces_[face].alive) return 0;
    const std::uint32_t first = faces_[face].first_half_edge;
    const std::uint64_t hc = half_edges_.size();
    if (first >= hc || !half_edges_[first].alive) return 0;
    std::uint32_t h = first;
    for (std::uint64_t steps = 1; steps <= hc; ++steps) {
        h = half_edges_[h].next;
        if (h == first) return static_cast<std::uint32_t>(steps);
        if (h >= hc) return 0;
    }
    return 0;
}

bool Mesh::face_corner_uvs(std::uint32_t face, std::vector<Uv>& out) const {
    out.clear();
    // Straight into OUT: no ring list is made, so a loop over faces allocates nothing.
    bool complete = true;
    const bool walked = walk_ring(faces_, half_edges_, face, [&](std::uint32_t h) {
        if (!complete) return;
        if (h >= corner_uvs_.size() || !corner_uvs_[h].valid) {
            complete = false;
            return;
        }
        out.push_back({corner_uvs_[h].u, corner_uvs_[h].v});
    });
    if (walked && complete && !out.empty()) return true;
    out.clear();
    return false;
}

// ---------------- face geometry ----------------

float Mesh::face_area(std::uint32_t face) const {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return 0.0f;
    // Ring ids are not checked by the walk; a damaged ring naming a missing vertex has no
    // measurable area.
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return 0.0f;
    }
    return ring_area(ring);
}

Vec3 Mesh::face_center(std::uint32_t face) const {
    // Summed along the walk, in ring order, without a copy of the ring; a ring the walk
    // refuses has no centre.
    Vec3 sum;
    std::uint32_t n = 0;
    const bool walked = walk_ring(faces_, half_edges_, face, [&](std::uint32_t h) {
        const std::uint32_t v = half_edges_[h].vertex;
        if (v >= vertices_.size()) return;
        sum += vertices_[v].position();
        ++n;
    });
    if (!walked || n == 0) return {};
    return sum * (1.0f / static_cast<float>(n));
}

Plane Mesh::face_normal(std::uint32_t face) const {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    std::vector<Vec3> pts;
    pts.reserve(ring.size());
    for (std::uint32_t v : ring) {
        if (v < vertices_.size()) pts.push_back(vertices_[v].position());
    }
    if (pts.size() < 3) return {};
    return newell_plane(pts.data(), pts.size());
}

Vec3 Mesh::newell_normal_of(const std::uint32_t* ids, std::size_t n) const {
    return unit_newell(newell_sum(vertices_.data(), ids, n));
}

Vec3 Mesh::ring_normal(const std::uint32_t* ids, std::size_t n) const {
    if (n < 3) return {};
    for (std::size_t i = 0; i < n; ++i) {
        if (ids[i] >= vertices_.size()) return {};
    }
    return newell_normal_of(ids, n);
}

Vec3 Mesh::ring_normal(const std::vector<std::uint32_t>& ring) const {
    return ring_normal(ring.data(), ring.size());
}

void Mesh::update_face_normal(std::uint32_t face) {
    if (face >= faces_.size()) return;
    thread_local std::vector<std::uint32_t> scratch;
    face_vertices_into(face, scratch);
    const Vec3 n = ring_normal(scratch.data(), scratch.size());
    const Vec3 old = faces_[face].normal;
    if (std::memcmp(&n, &old, sizeof(Vec3)) == 0) return;
    faces_.write(face).normal = n;
}

void Mesh::update_all_face_normals() {
    const std::uint64_t n = faces_.size();
    constexpr std::uint64_t kChunk = 8192;
    if (n <= kChunk) {
        for (std::uint64_t f = 0; f < n; ++f) {
            if (faces_[f].alive) update_face_normal(static_cast<std::uint32_t>(f));
        }
        return;
    }
    // A normal only reads the ring and its vertices, so the rings are measured side by side;
    // the stores follow on this thread, in face order, since each stamps (and may log) its
    // block as update_face_normal's does.
    std::unique_ptr<Vec3[]> normals(new Vec3[n]);
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = first; f < last; ++f) {
            if (!faces_[f].alive) continue;
            face_vertices_into(static_cast<std::uint32_t>(f), ring);
            normals[f] = ring_normal(ring.data(), ring.size());
        }
    });
    for (std::uint64_t f = 0; f < n; ++f) {
        if (!faces_[f].alive) continue;
        const Vec3 old = faces_[f].normal;
        if (std::memcmp(&normals[f], &old, sizeof(Vec3)) != 0) faces_.write(f).normal = normals[f];
    }
}

float Mesh::ring_area(const std::vector<std::uint32_t>& ring) const {
    const std::size_t n = ring.size();
    if (n < 3) return 0.0f;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = vertices_[ring[i]];
        const Vertex& b = vertices_[ring[(i + 1) % n]];
        const double ax = a.x, ay = a.y, az = a.z;
        const double bx = b.x, by = b.y, bz = b.z;
        sx += ay * bz - az * by;
        sy += az * bx - ax * bz;
        sz += ax * by - ay * bx;
    }
    return static_cast<float>(0.5 * std::sqrt(sx * sx + sy * sy + sz * sz));
}

bool Mesh::is_face_planar(std::uint32_t face, float tolerance) const {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 4) return true;
    const std::uint64_t vc = vertices_.size();
    if (ring[0] >= vc || ring[1] >= vc || ring[2] >= vc) return true;
    const Vec3 p0 = vertices_[ring[0]].position();
    const Vec3 a = vertices_[ring[1]].position() - p0;
    const Vec3 b = vertices_[ring[2]].position() - p0;
    const float scale = std::sqrt(length_squared(a) * length_squared(b));
    if (scale < 1e-12f) return true;
    const Vec3 n = cross(a, b);
    const float nl = length(n);
    if (nl < scale * 1e-6f) return true;
    const Vec3 unit = n * (1.0f / nl);
    const float tol = (tolerance >= 0.0f) ? tolerance : 0.0f;
    for (std::size_t i = 3; i < ring.size(); ++i) {
        if (ring[i] >= vc) continue;
        const float d = std::fabs(dot(vertices_[ring[i]].position() - p0, unit));
        if (d > tol) return false;
    }
    return true;
}

bool Mesh::point_on_face_plane(std::uint32_t face, Vec3 point, float tolerance) const {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.empty() || ring[0] >= vertices_.size()) return false;
    const Vec3 p0 = vertices_[ring[0]].position();
    return std::fabs(dot(point - p0, faces_[face].normal)) <= tolerance;
}

// ---------------- edges and half-edges ----------------

bool Mesh::edge_endpoints(std::uint32_t edge, std::uint32_t& a, std::uint32_t& b) const {
    const std::uint64_t hc = half_edges_.size();
    if (edge >= edges_.size() || !edges_[edge].alive) return false;
    const std::uint32_t h = edges_[edge].half_edge;
    if (h >= hc) return false;
    const std::uint32_t t = half_edges_[h].twin;
    if (t >= hc) return false;
    a = half_edges_[h].vertex;
    b = half_edges_[t].vertex;
    return a < vertices_.size() && b < vertices_.size();
}

float Mesh::edge_length(std::uint32_t edge) const {
    std::uint32_t a = kNoId, b = kNoId;
    if (!edge_endpoints(edge, a, b)) return 0.0f;
    return length(vertices_[a].position() - vertices_[b].position());
}

bool Mesh::edge_midpoint(std::uint32_t edge, Vec3& out) const {
    std::uint32_t a = kNoId, b = kNoId;
    if (!edge_endpoints(edge, a, b)) return false;
    const Vertex& va = vertices_[a];
    const Vertex& vb = vertices_[b];
    out = {(va.x + vb.x) * 0.5f, (va.y + vb.y) * 0.5f, (va.z + vb.z) * 0.5f};
    return true;
}

std::vector<std::uint32_t> Mesh::edge_faces(std::uint32_t edge) const {
    std::vector<std::uint32_t> out;
    if (edge >= edges_.size() || !edges_[edge].alive) return out;
    const std::uint32_t h = edges_[edge].half_edge;
    if (h >= half_edges_.size()) return out;
    if (live_half_edge_has_face(h)) out.push_back(half_edges_[h].face);
    const std::uint32_t t = half_edges_[h].twin;
    if (live_half_edge_has_face(t)) out.push_back(half_edges_[t].face);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---------------- whole mesh ----------------

std::uint64_t Mesh::naked_edge_count() const {
    std::uint64_t n = 0;
    for (std::uint64_t e = 0; e < edges_.size(); ++e) {
        n += is_naked_edge(static_cast<std::uint32_t>(e)) ? 1 : 0;
    }
    return n;
}

namespace {

// The stamp and size of one array a kept count reads.
struct ArrayState {
    std::uint32_t stamp;
    std::uint64_t size;
};

template <class T>
ArrayState state_of(const StampedArray<T>& array) {
    return {array.array_stamp(), array.size()};
}

// Whether the kept count still describes the arrays it was kept for, in the same order.
bool kept_holds(const Mesh::CacheSlots::KeptCount& k, std::initializer_list<ArrayState> arrays) {
    if (k.stamp == 0) return false;
    std::size_t i = 0;
    for (const ArrayState& a : arrays) {
        if (!(a.stamp < k.stamp) || a.size != k.sizes[i++]) return false;
    }
    return true;
}

void keep_count(Mesh::CacheSlots::KeptCount& k, std::uint64_t n,
                std::initializer_list<ArrayState> arrays) {
    k.value = n;
    k.stamp = open_block_epoch();
    std::size_t i = 0;
    for (const ArrayState& a : arrays) k.sizes[i++] = a.size;
}

}  // namespace

std::uint64_t Mesh::kept_naked_edge_count() {
    if (kept_holds(caches_.naked_edges,
                   {state_of(edges_), state_of(half_edges_), state_of(faces_)}))
        return caches_.naked_edges.value;
    const std::uint64_t n = naked_edge_count();
    keep_naked_edge_count(n);
    return n;
}

void Mesh::keep_naked_edge_count(std::uint64_t n) {
    keep_count(caches_.naked_edges, n, {state_of(edges_), state_of(half_edges_), state_of(faces_)});
}

std::uint64_t Mesh::kept_alive_face_count() {
    if (kept_holds(caches_.alive_faces, {state_of(faces_)})) return caches_.alive_faces.value;
    const std::uint64_t n = count_alive_faces();
    keep_alive_face_count(n);
    return n;
}

void Mesh::keep_alive_face_count(std::uint64_t n) {
    keep_count(caches_.alive_faces, n, {state_of(faces_)});
}

Mesh::HeldCounts Mesh::counts_held() const noexcept {
    HeldCounts held;
    if (kept_holds(caches_.naked_edges,
                   {state_of(edges_), state_of(half_edges_), state_of(faces_)})) {
        held.has_naked_edges = true;
        held.naked_edges = caches_.naked_edges.value;
    }
    if (kept_holds(caches_.alive_faces, {state_of(faces_)})) {
        held.has_alive_faces = true;
        held.alive_faces = caches_.alive_faces.value;
    }
    return held;
}

void Mesh::keep_held_counts(const HeldCounts& held) noexcept {
    // A count the source no longer held is dropped: blocks equal to its records are not
    // rewritten by a copy, so an older stamp here could otherwise pass it off as this mesh's.
    caches_.naked_edges = {};
    caches_.alive_faces = {};
    if (held.has_naked_edges) keep_naked_edge_count(held.naked_edges);
    if (held.has_alive_faces) keep_alive_face_count(held.alive_faces);
}

float Mesh::signed_volume() const {
    // Reference point: the centre of the box of the alive vertices and alive curve points
    // (the origin when there are none); it only keeps the products small.
    Aabb box;
    Vec3 c;
    if (compute_aabb(box)) {
        c = {(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f,
             (box.max.z + box.min.z) * 0.5f};
    }
    const double cx = c.x, cy = c.y, cz = c.z;
    double t = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    std::vector<std::uint32_t> ring;
    const std::uint64_t vc = vertices_.size();
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        if (!faces_[f].alive) continue;
        face_vertices_into(static_cast<std::uint32_t>(f), ring);
        if (ring.size() < 3) continue;
        if (std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) { return v >= vc; })) {
            continue;
        }
        auto rel = [&](std::uint32_t v, double& x, double& y, double& z) {
            x = double(vertices_[v].x) - cx;
            y = double(vertices_[v].y) - cy;
            z = double(vertices_[v].z) - cz;
        };
        double ax, ay, az;
        rel(ring[0], ax, ay, az);
        for (std::size_t j = 2; j < ring.size(); ++j) {
            double ux, uy, uz, vx, vy, vz;
            rel(ring[j - 1], ux, uy, uz);
            rel(ring[j], vx, vy, vz);
            // a . (u x v)
            t += ax * (uy * vz - uz * vy) + ay * (uz * vx - ux * vz) + az * (ux * vy - uy * vx);
            // (u - a) x (v - a)
            const double px = ux - ax, py = uy - ay, pz = uz - az;
            const double qx = vx - ax, qy = vy - ay, qz = vz - az;
            sx += py * qz - pz * qy;
            sy += pz * qx - px * qz;
            sz += px * qy - py * qx;
        }
    }
    return static_cast<float>((cx * sx + cy * sy + cz * sz + t) / 6.0);
}

std::vector<std::uint32_t> Mesh::faces_using_vertices(const std::vector<std::uint32_t>& ids) const {
    std::vector<std::uint32_t> out;
    const std::uint64_t vc = vertices_.size();
    std::vector<std::uint32_t> wanted;
    for (std::uint32_t v : ids) {
        if (v < vc) wanted.push_back(v);
    }
    if (wanted.empty()) return out;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const std::uint64_t hc = half_edges_.size();
    const auto uses_wanted = [&](std::uint64_t f, const auto& is_wanted) {
        if (!faces_[f].alive) return false;
        const std::uint32_t first = faces_[f].first_half_edge;
        if (first >= hc || !half_edges_[first].alive) return false;
        std::uint32_t h = first;
        for (std::uint64_t steps = 0; steps <= hc; ++steps) {
            const std::uint32_t v = half_edges_[h].vertex;
            if (v < vc && is_wanted(v)) return true;
            h = half_edges_[h].next;
            if (h == first || h >= hc) break;
        }
        return false;
    };
    // A face whose ring the index read has every corner inside its box, so the index's faces
    // at each vertex's position hold every such face that uses it; a ring the index could not
    // read is among its unboxed faces. The walk below then decides exactly as the scan does,
    // and the candidates are taken in id order, so the list is the scan's. Worth it while the
    // point queries are few against the faces.
    const MeshSpatialIndex* index = current_spatial_index(*this);
    if (index != nullptr && wanted.size() * 32 <= faces_.size()) {
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t v : wanted) {
            index->faces_at_vertex_ascending(v, vertices_[v].position(), candidates);
        }
        index->unboxed_face_ids(candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        const auto is_wanted = [&](std::uint32_t v) { return std::binary_search(wanted.begin(), wanted.end(), v); };
        for (std::uint32_t f : candidates) {
            if (f < faces_.size() && uses_wanted(f, is_wanted)) out.push_back(f);
        }
        return out;
    }
    std::vector<std::uint8_t> marked(vc, 0);
    for (std::uint32_t v : wanted) marked[v] = 1;
    const auto is_marked = [&](std::uint32_t v) { return marked[v] != 0; };
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        if (uses_wanted(f, is_marked)) out.push_back(static_cast<std::uint32_t>(f));
    }
    return out;
}

float findable_edge_distance(const Mesh& mesh, std::uint64_t e, Vec3 p, const CutAwayPlane* cut) {
    const StampedArray<Edge>& edges = mesh.edges();
    const StampedArray<HalfEdge>& hes = mesh.half_edges();
    const StampedArray<Vertex>& vertices = mesh.vertices();
    const std::uint64_t hc = hes.size();
    const std::uint64_t vc = vertices.size();
    if (e >= edges.size()) return -1.0f;
    const Edge& ed = edges[e];
    if (!ed.alive || ed.seam || ed.half_edge >= hc) return -1.0f;
    const std::uint32_t t = hes[ed.half_edge].twin;
    if (t >= hc) return -1.0f;
    const std::uint32_t va = hes[ed.half_edge].vertex;
    const std::uint32_t vb = hes[t].vertex;
    if (va >= vc || vb >= vc) return -1.0f;
    const Vec3 a = vertices[va].position();
    const Vec3 ab = vertices[vb].position() - a;
    const float len2 = dot(ab, ab);
    if (len2 < 1e-12f) return -1.0f;
    const float s = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    const Vec3 nearest = a + ab * s;
    if (cut && cut->cuts_away(nearest)) return -1.0f;
    return length(p - nearest);
}

const MeshSpatialIndex* current_spatial_index(const Mesh& mesh) {
    const Mesh::CacheSlots& c = mesh.caches();
    const std::uint32_t s = c.hash_stamp;
    const bool current = c.spatial_index != nullptr && c.spatial_index_revision == mesh.revision() &&
                         mesh.vertices().array_stamp() < s && mesh.half_edges().array_stamp() < s &&
                         mesh.edges().array_stamp() < s && mesh.faces().array_stamp() < s;
    return current ? c.spatial_index.get() : nullptr;
}

std::uint32_t Mesh::find_edge_at(Vec3 p, float r, const CutAwayPlane* cut) const {
    if (!(r >= 0.0f)) return kNoId;
    // Every edge within r has its box inside the query box of the index, so a scan in id
    // order finds the same edge as the index's candidate list. The index is read when it is
    // current (a const query never builds one); otherwise every edge is scanned.
    float best = r;
    std::uint32_t result = kNoId;
    const auto consider = [&](std::uint64_t e) {
        const float d = findable_edge_distance(*this, e, p, cut);
        if (d >= 0.0f && best >= d) {
            best = d;
            result = static_cast<std::uint32_t>(e);
        }
    };
    if (const MeshSpatialIndex* index = current_spatial_index(*this)) {
        Aabb box;
        box.include_point(p - Vec3{r, r, r});
        box.include_point(p + Vec3{r, r, r});
        std::vector<std::uint32_t> candidates;
        index->edges_in_box(box, candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (std::uint32_t e : candidates) consider(e);
        return result;
    }
    for (std::uint64_t e = 0; e < edges_.size(); ++e) consider(e);
    return result;
}

// ---------------- free ring measures ----------------

float shoelace_sum(const std::vector<float>& xs, const std::vector<float>& ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        s += xs[i] * ys[j] - xs[j] * ys[i];
    }
    return s;
}

bool segments_closest_approach(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float tolerance, float& s_out,
                               float& t_out) {
    const Vec3 d1 = a1 - a0;
    const Vec3 d2 = b1 - b0;
    const Vec3 r = a0 - b0;
    const float A = dot(d1, d1), E = dot(d2, d2), B = dot(d1, d2);
    const float C = dot(d1, r), F = dot(d2, r);
    if (A < 1e-12f || E < 1e-12f) return false;
    const float D = A * E - B * B;
    if (D <= A * 1e-8f * E) return false;
    float s = std::clamp((B * F - C * E) / D, 0.0f, 1.0f);
    float t = (B * s + F) / E;
    if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-C / A, 0.0f, 1.0f);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((B - C) / A, 0.0f, 1.0f);
    }
    s_out = s;
    t_out = t;
    return length((a0 + d1 * s) - (b0 + d2 * t)) <= tolerance;
}

}  // namespace zelkor
