// Face records, the whole-face-set rebuild, face replacement and the seam cache. Records are
// read in parallel chunks of faces, one ring walk each, and joined in face order. The rebuild
// builds every face through the bulk builder in one pass and links twins once; flags by end
// pair are looked up in sorted key lists. Replacement costs the replaced rings plus one pass
// over the faces to find the neighbours to relink.
#include "core/mesh/face_records.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/reserve_large.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

void dedupe_ring(std::vector<std::uint32_t>& ring) {
    if (ring.size() < 2) return;
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    while (ring.size() >= 2 && ring.back() == ring.front()) ring.pop_back();
}

namespace {

// Undirected end pairs of edges that carry each flag a rebuild or a replacement must keep.
struct PairFlags {
    std::vector<std::uint64_t> soft;
    std::vector<std::uint64_t> seam;
    std::vector<std::uint64_t> hidden;

    void note(const Edge& e, std::uint64_t key) {
        if (e.soft) soft.push_back(key);
        if (e.seam) seam.push_back(key);
        if (!e.visible) hidden.push_back(key);
    }
    void seal() {
        for (auto* list : {&soft, &seam, &hidden}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    }
    bool empty() const { return soft.empty() && seam.empty() && hidden.empty(); }
    // Sets (never clears) the flags that the edge's end pair carried.
    void apply(Mesh& mesh, std::uint32_t edge) const {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(edge, a, b)) return;
        const std::uint64_t key = edge_key(a, b);
        const Edge& e = mesh.edges()[edge];
        if (!e.soft && std::binary_search(soft.begin(), soft.end(), key)) {
            mesh.edges().write(edge).soft = 1;
        }
        if (!e.seam && std::binary_search(seam.begin(), seam.end(), key)) {
            mesh.edges().write(edge).seam = 1;
        }
        if (e.visible && std::binary_search(hidden.begin(), hidden.end(), key)) {
            mesh.edges().write(edge).visible = 0;
        }
    }
};

// The ring add_ngon builds: three or more corners, no id equal to the next (the last and the
// first included), every id a vertex, at least three distinct ids.
bool ring_makes_face(const std::vector<std::uint32_t>& r, std::uint64_t vertex_count) {
    const std::size_t n = r.size();
    if (n < 3 || n > 0x7FFFFFFFu) return false;
    for (std::size_t k = 0; k < n; ++k) {
        if (r[k] >= vertex_count || r[k] == r[(k + 1) % n]) return false;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if (r[k] != r[0] && r[k] != r[1]) return true;
    }
    return false;
}

// Gives a face built from a record its layer when that is -1 (the layer setter refuses
// it), and its corner UVs where the ring still runs through the vertices they were read at;
// a corner without one loses any stale value left at its half-edge id.
void finish_record_face(Mesh& mesh, std::uint32_t face, const FaceRecord& rec) {
    if (rec.layer == kInvalidLayer) mesh.faces().write(face).layer = kInvalidLayer;
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(face);
    bool same_ring = rec.uvs.size() == rec.ring.size() && hs.size() == rec.ring.size();
    for (std::size_t i = 0; same_ring && i < rec.uvs.size(); ++i) {
        same_ring = rec.uvs[i].vertex == rec.ring[i];
    }
    for (std::size_t i = 0; i < hs.size(); ++i) {
        if (same_ring) {
            mesh.set_corner_uv(hs[i], rec.uvs[i].uv.u, rec.uvs[i].uv.v);
        } else {
            mesh.clear_corner_uv(hs[i]);
        }
    }
}

void set_record_attributes(Mesh& mesh, std::uint32_t face, const FaceRecord& rec) {
    mesh.set_face_material(face, rec.material);
    mesh.set_face_layer(face, rec.layer);
    mesh.set_face_extras(face, rec.extras);
    if (!rec.visible) mesh.hide_face(face);
    finish_record_face(mesh, face, rec);
}

// Walks a (possibly erased) face's ring from its first half-edge, at most count + 1 steps.
template <class Visit>
void walk_stored_ring(const Mesh& mesh, std::uint32_t face, Visit visit) {
    const auto& hes = mesh.half_edges();
    const std::uint64_t hc = hes.size();
    const std::uint32_t first = mesh.faces()[face].first_half_edge;
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; h < hc && steps <= hc; ++steps) {
        visit(h);
        h = hes[h].next;
        if (h == first) break;
    }
}

}  // namespace

bool face_record(const Mesh& mesh, std::uint32_t face, FaceRecord& rec) {
    const auto& faces = mesh.faces();
    if (face >= faces.size() || !faces[face].alive) return false;
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(face);
    if (hs.size() < 3) return false;
    const auto& half_edges = mesh.half_edges();
    const auto& corner_uvs = mesh.corner_uvs();
    rec = FaceRecord{};
    rec.ring.resize(hs.size());
    rec.edges.resize(hs.size());
    bool all_uvs = true;
    for (std::size_t i = 0; i < hs.size(); ++i) {
        const HalfEdge& h = half_edges[hs[i]];
        rec.ring[i] = h.vertex;
        rec.edges[i] = h.edge;
        all_uvs = all_uvs && hs[i] < corner_uvs.size() && corner_uvs[hs[i]].valid;
    }
    const Face& f = faces[face];
    rec.material = f.material;
    rec.layer = f.layer;
    rec.visible = f.visible;
    rec.extras = f.extras;
    if (all_uvs) {
        rec.uvs.resize(hs.size());
        for (std::size_t i = 0; i < hs.size(); ++i) {
            const CornerUv& uv = corner_uvs[hs[i]];
            rec.uvs[i] = {rec.ring[i], {uv.u, uv.v}};
        }
    }
    return true;
}

std::vector<FaceRecord> Mesh::face_records() const {
    // Chunks of faces in parallel, each record from one walk of its ring, joined in face order.
    constexpr std::uint64_t kChunk = 16384;
    const std::uint64_t n = faces_.size();
    std::vector<std::vector<FaceRecord>> chunks((n + kChunk - 1) / kChunk);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::vector<FaceRecord>& part = chunks[k];
                                 FaceRecord rec;
                                 for (std::uint64_t fi = first; fi < last; ++fi) {
                                     if (face_record(*this, static_cast<std::uint32_t>(fi), rec))
                                         part.push_back(std::move(rec));
                                 }
                             });
    std::uint64_t total = 0;
    for (const auto& part : chunks) total += part.size();
    std::vector<FaceRecord> out;
    reserve_large(out, total);
    for (auto& part : chunks) {
        for (FaceRecord& rec : part) out.push_back(std::move(rec));
    }
    return out;
}

std::uint64_t Mesh::rebuild_faces(const std::vector<FaceRecord>& records) {
    PairFlags flags;
    for (std::uint64_t e = 0; e < edges_.size(); ++e) {
        const Edge& rec = edges_[e];
        if (!rec.alive || (!rec.soft && !rec.seam && rec.visible)) continue;
        std::uint32_t a = kNoId, b = kNoId;
        if (edge_endpoints(static_cast<std::uint32_t>(e), a, b)) flags.note(rec, edge_key(a, b));
    }
    flags.seal();

    touch(kDirtyAll);
    half_edges_.clear_records();
    edges_.clear_records();
    faces_.clear_records();
    // Corner UVs are indexed by half-edge ids, which start again: the old ones would land
    // on unrelated corners.
    corner_uvs_.clear_records();
    valid_uv_count_ = 0;

    // Every buildable record in one bulk pass (batched so offsets stay 32-bit).
    const std::uint64_t vc = vertices_.size();
    std::vector<const FaceRecord*> built;
    std::vector<std::uint32_t> ids, offsets{0}, out;
    std::vector<FaceAttributes> attributes;
    auto flush = [&] {
        if (offsets.size() > 1) add_faces_from_rings(ids, offsets, out, &attributes);
        ids.clear();
        offsets.assign(1, 0);
        attributes.clear();
    };
    for (const FaceRecord& rec : records) {
        if (!ring_makes_face(rec.ring, vc)) continue;
        if (ids.size() + rec.ring.size() >= (std::uint64_t(1) << 30)) flush();
        ids.insert(ids.end(), rec.ring.begin(), rec.ring.end());
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        // The layer setter leaves a layer below -1 at 0; the bulk builder would refuse the
        // whole batch for it.
        const std::int32_t layer = rec.layer < kInvalidLayer ? 0 : rec.layer;
        attributes.push_back({rec.material, layer, rec.visible, rec.extras});
        built.push_back(&rec);
    }
    flush();
    for (std::size_t i = 0; i < out.size() && i < built.size(); ++i) {
        const FaceRecord& rec = *built[i];
        if (rec.layer == kInvalidLayer || !rec.uvs.empty()) finish_record_face(*this, out[i], rec);
    }

    link_shared_edges();
    if (!flags.empty()) {
        for (std::uint64_t e = 0; e < edges_.size(); ++e) {
            if (edges_[e].alive) flags.apply(*this, static_cast<std::uint32_t>(e));
        }
    }
    return out.size();
}

std::vector<std::uint32_t> Mesh::replace_faces(const std::vector<std::uint32_t>& old_faces,
                                               const std::vector<FaceRecord>& records,
                                               const std::vector<std::uint32_t>* sources) {
    std::vector<std::uint32_t> erased;
    for (std::uint32_t f : old_faces) {
        if (erase_face(f)) erased.push_back(f);
    }
    std::vector<std::uint32_t> result(records.size(), kNoId);
    std::vector<std::uint32_t> added;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& rec = records[i];
        if (rec.ring.size() < 3) continue;
        const auto made = add_ngon(rec.ring);
        if (!made) continue;
        set_record_attributes(*this, *made, rec);
        if (sources != nullptr && i < sources->size() && (*sources)[i] < faces_.size()) {
            copy_face_extras((*sources)[i], *made);
        }
        result[i] = *made;
        added.push_back(*made);
    }
    finish_face_replacement(erased, added);
    return result;
}

void Mesh::finish_face_replacement(const std::vector<std::uint32_t>& removed,
                                   const std::vector<std::uint32_t>& added) {
    const std::uint64_t fc = faces_.size();
    const std::uint64_t ec = edges_.size();
    PairFlags flags;
    for (std::uint32_t f : removed) {
        if (f >= fc) continue;
        // The half-edges of an erased face still hold its ring.
        walk_stored_ring(*this, f, [&](std::uint32_t h) {
            const std::uint32_t e = half_edges_[h].edge;
            if (e >= ec || !edges_[e].alive) return;
            std::uint32_t a = kNoId, b = kNoId;
            if (edge_endpoints(e, a, b)) flags.note(edges_[e], edge_key(a, b));
        });
    }
    flags.seal();

    std::vector<std::uint32_t> vertices;
    for (std::uint32_t f : added) {
        std::vector<std::uint32_t> ring = face_vertices(f);
        vertices.insert(vertices.end(), ring.begin(), ring.end());
    }
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    relink_edges_near_vertices(vertices);

    if (!flags.empty()) {
        for (std::uint32_t f : added) {
            for (std::uint32_t e : face_edges(f)) {
                if (e < edges_.size() && edges_[e].alive) flags.apply(*this, e);
            }
        }
    }

    const std::uint64_t hc = half_edges_.size();
    for (std::uint32_t f : removed) {
        if (f >= fc || faces_[f].alive) continue;
        walk_stored_ring(*this, f, [&](std::uint32_t a) {
            if (!half_edges_[a].alive || half_edge_has_face(a)) return;
            const std::uint32_t t = half_edges_[a].twin;
            if (t < hc && half_edge_has_face(t)) return;
            const std::uint32_t e = half_edges_[a].edge;
            if (e < edges_.size() && edges_[e].alive) {
                const std::uint32_t own = edges_[e].half_edge;
                const bool used = half_edge_has_face(own) ||
                                  (own < hc && half_edge_has_face(half_edges_[own].twin));
                if (!used) clear_edge_alive(edges_.write(e));
            }
            clear_half_edge_alive(half_edges_.write(a));
            if (t < hc && half_edges_[t].alive) clear_half_edge_alive(half_edges_.write(t));
        });
    }
    touch(kDirtyAll);
}

std::vector<std::uint32_t> replace_faces_in_place(Mesh& mesh,
                                                  const std::vector<std::uint32_t>& old_faces,
                                                  const std::vector<FaceRecord>& records) {
    std::vector<std::uint32_t> made = mesh.replace_faces(old_faces, records);
    bool touched = false;
    for (std::size_t i = 0; i < made.size() && i < old_faces.size(); ++i) {
        const std::uint32_t from = made[i];
        const std::uint32_t to = old_faces[i];
        if (from == kNoId || to >= mesh.faces().size() || mesh.faces()[to].alive) continue;
        if (!touched) mesh.touch(kDirtyFaces | kDirtyHalfEdges);
        touched = true;
        // The new face's ring and record move into the old slot; the slot it was added in
        // is left dead.
        for (const std::uint32_t h : mesh.face_half_edges(from))
            mesh.half_edges().write(h).face = to;
        mesh.faces().write(to) = mesh.faces()[from];
        clear_face_alive(mesh.faces().write(from));
        made[i] = to;
    }
    return made;
}

// ---------------- seam cache ----------------

std::uint32_t SeamCache::quantise(std::uint32_t a, std::uint32_t b, float t) {
    const float from_smaller = b < a ? 1.0f - t : t;
    const float clamped = std::clamp(from_smaller, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(std::lround(clamped * static_cast<float>(kSteps)));
}

std::uint32_t SeamCache::find(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t) const {
    if (!std::isfinite(t)) return kNoId;
    const std::uint32_t q = quantise(a, b, t);
    const std::uint64_t base = std::uint64_t(edge) << 21;
    for (const std::int64_t probe : {std::int64_t(q), std::int64_t(q) - 1, std::int64_t(q) + 1}) {
        if (probe < 0 || probe > std::int64_t(kSteps)) continue;
        const auto it = vertices_.find(base | std::uint64_t(probe));
        if (it != vertices_.end()) return it->second;
    }
    return kNoId;
}

std::uint32_t SeamCache::vertex_at(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t,
                                   const Plane* plane) {
    if (!std::isfinite(t)) return kNoId;
    const std::uint32_t found = find(edge, a, b, t);
    if (found != kNoId) {
        ++reused_;
        return found;
    }
    ++created_;
    const auto& vs = mesh_.vertices();
    if (a >= vs.size() || b >= vs.size()) return kNoId;
    const Vec3 pa = vs[a].position();
    const Vec3 pb = vs[b].position();
    Vec3 p = pa + (pb - pa) * t;
    if (plane != nullptr && length_squared(plane->normal) > 0.5f) {
        p = p - plane->normal * dot(p - plane->point, plane->normal);
    }
    const std::uint32_t id = mesh_.add_vertex(p);
    remember(edge, a, b, t, id);
    return id;
}

void SeamCache::remember(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t,
                         std::uint32_t vertex) {
    if (!std::isfinite(t)) return;
    vertices_.emplace((std::uint64_t(edge) << 21) | quantise(a, b, t), vertex);
}

}  // namespace zelkor
