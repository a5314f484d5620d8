// Replacing n-gon faces by triangles. A face is erased only once at least one of its
// triangles can be built, so a ring that repeats ids keeps its face. Linear in the ring
// length per face, plus the triangulator. The whole-mesh form triangulates the faces in
// parallel (each face's triangles depend only on its own ring), appends every triangle with
// one bulk build, erases the replaced faces, links the triangles to each other and to the
// faces around them, and retires the old edges that the triangles took over, so no edge of
// a replaced face is left behind without a face. Linear in the corners plus the linking.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/erase.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

// The vertex ids of the triangles that replace FACE, three per triangle, appended to OUT
// (the triangles add_triangle will build; none when the face is left alone). RING is
// scratch.
void replacement_triangles(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& ring,
                           std::vector<std::uint32_t>& out) {
    mesh.face_vertices_into(face, ring);
    if (ring.size() < 4) return;
    std::vector<Vec3> points;
    points.reserve(ring.size());
    const auto& vertices = mesh.vertices();
    for (std::uint32_t v : ring) {
        // A damaged ring naming a missing vertex has no positions to triangulate.
        if (v >= vertices.size()) return;
        points.push_back(vertices[v].position());
    }
    // add_triangle refuses repeated ids; keep only the triangles it will build.
    for (const TriangleIndices& t : triangulate_or_fan(points)) {
        const std::uint32_t a = ring[t.a], b = ring[t.b], c = ring[t.c];
        if (a == b || b == c || a == c) continue;
        out.insert(out.end(), {a, b, c});
    }
}

// The edges of FACE's ring that a side of one of its triangles TRIANGLES (three ids each,
// COUNT ids) runs along, appended to OUT: the edges the triangles take over. A side the
// triangulation lost (a ring that repeats an id) keeps its edge. KEYS and HALF_EDGES are
// scratch.
void covered_ring_edges(const Mesh& mesh, std::uint32_t face, const std::uint32_t* triangles,
                        std::size_t count, std::vector<std::uint64_t>& keys,
                        std::vector<std::uint32_t>& half_edges, std::vector<std::uint32_t>& out) {
    keys.clear();
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const std::uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        keys.insert(keys.end(),
                    {vertex_pair_key(a, b), vertex_pair_key(b, c), vertex_pair_key(c, a)});
    }
    std::sort(keys.begin(), keys.end());
    mesh.face_half_edges_into(face, half_edges);
    const auto& hs = mesh.half_edges();
    for (std::size_t i = 0; i < half_edges.size(); ++i) {
        const HalfEdge& h = hs[half_edges[i]];
        const std::uint32_t to = hs[half_edges[(i + 1) % half_edges.size()]].vertex;
        if (h.edge != kNoId &&
            std::binary_search(keys.begin(), keys.end(), vertex_pair_key(h.vertex, to))) {
            out.push_back(h.edge);
        }
    }
}

// Appends the triangles IDS (three ids each) one by one with SOURCE's material, layer,
// extras and visibility.
void append_triangles_like(Mesh& mesh, const Face& source, const std::uint32_t* ids,
                           std::size_t count) {
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const auto made = mesh.add_triangle(ids[i], ids[i + 1], ids[i + 2]);
        if (!made) continue;
        mesh.set_face_material(*made, source.material);
        if (source.layer == kInvalidLayer) {
            // The layer setter refuses -1; the triangles stay off every layer like the face.
            mesh.faces().write(*made).layer = kInvalidLayer;
        } else {
            mesh.set_face_layer(*made, source.layer);
        }
        mesh.set_face_extras(*made, source.extras);
        if (!source.visible) mesh.set_face_visible(*made, 0);
    }
}

}  // namespace

bool Mesh::triangulate_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> ids;
    replacement_triangles(*this, face, ring, ids);
    if (ids.empty()) return false;

    const Face source = faces_[face];
    touch(kDirtyAll);
    erase_face(face);
    append_triangles_like(*this, source, ids.data(), ids.size());
    return true;
}

std::uint64_t Mesh::triangulate_all() {
    std::vector<std::uint32_t> targets;
    gather_ids_parallel(faces_.size(), targets,
                        [this](std::uint32_t f) { return face_side_count(f) >= 4; });
    if (targets.empty()) return 0;

    // The triangles of every target, chunk by chunk; nothing changes before all are known,
    // so running out of memory here leaves the mesh as it was.
    constexpr std::uint64_t kStep = 4096;
    const std::uint64_t chunks = (targets.size() + kStep - 1) / kStep;
    std::vector<std::vector<std::uint32_t>> chunk_ids(chunks);
    std::vector<std::vector<std::uint32_t>> chunk_counts(chunks);  // triangles per target
    std::vector<std::vector<std::uint32_t>> chunk_edges(chunks);   // ring edges taken over
    std::atomic<bool> out_of_memory{false};
    parallel_chunks_yielding(
        targets.size(), kStep, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            try {
                std::vector<std::uint32_t> ring;
                std::vector<std::uint32_t> ring_half_edges;
                std::vector<std::uint64_t> keys;
                std::vector<std::uint32_t>& ids = chunk_ids[k];
                std::vector<std::uint32_t>& counts = chunk_counts[k];
                counts.reserve(last - first);
                for (std::uint64_t i = first; i < last; ++i) {
                    const std::size_t before = ids.size();
                    replacement_triangles(*this, targets[i], ring, ids);
                    counts.push_back(static_cast<std::uint32_t>((ids.size() - before) / 3));
                    if (ids.size() == before) continue;
                    covered_ring_edges(*this, targets[i], ids.data() + before, ids.size() - before,
                                       keys, ring_half_edges, chunk_edges[k]);
                }
            } catch (...) {
                out_of_memory.store(true, std::memory_order_relaxed);
            }
        });
    if (out_of_memory.load()) throw std::bad_alloc();

    // The replaced faces in id order, and their triangles as rings with the face's
    // attributes.
    std::vector<std::uint32_t> replaced;
    std::vector<std::uint32_t> replaced_triangles;  // per replaced face
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    std::vector<FaceAttributes> attributes;
    std::uint64_t total = 0;
    for (const std::vector<std::uint32_t>& c : chunk_ids) total += c.size();
    ids.reserve(total);
    offsets.reserve(total / 3 + 1);
    attributes.reserve(total / 3);
    bool hidden_layer = false;
    for (std::uint64_t k = 0; k < chunks; ++k) {
        const std::vector<std::uint32_t>& counts = chunk_counts[k];
        ids.insert(ids.end(), chunk_ids[k].begin(), chunk_ids[k].end());
        chunk_ids[k] = {};
        for (std::uint64_t j = 0; j < counts.size(); ++j) {
            if (counts[j] == 0) continue;
            const std::uint32_t f = targets[k * kStep + j];
            replaced.push_back(f);
            replaced_triangles.push_back(counts[j]);
            const Face& source = faces_[f];
            FaceAttributes a;
            a.material = source.material;
            a.layer = source.layer;
            a.visible = source.visible;
            a.extras = source.extras;
            hidden_layer = hidden_layer || source.layer == kInvalidLayer;
            for (std::uint32_t t = 0; t < counts[j]; ++t) {
                offsets.push_back(offsets.back() + 3);
                attributes.push_back(a);
            }
        }
    }
    if (replaced.empty()) return 0;

    // The old edges the triangles take over, each once (two replaced faces share most).
    std::vector<std::uint32_t> taken_over;
    {
        std::vector<std::uint8_t> seen(edges_.size(), 0);
        for (std::vector<std::uint32_t>& list : chunk_edges) {
            for (std::uint32_t e : list) {
                if (e >= seen.size() || seen[e]) continue;
                seen[e] = 1;
                taken_over.push_back(e);
            }
            list = {};
        }
    }

    // The triangles first: their arrays' growth is the one large allocation, and when it
    // fails nothing has changed yet. The replaced faces' records are apart from theirs, so
    // erasing them afterwards gives the records erasing them first gives.
    const std::uint64_t first_new_edge = edges_.size();
    std::vector<std::uint32_t> naked;  // what the linking below looks at: one per corner more
    naked.reserve(taken_over.size() + ids.size());
    naked.assign(taken_over.begin(), taken_over.end());
    std::vector<std::uint32_t> made;
    made.reserve(attributes.size());
    if (add_faces_from_rings(ids, offsets, made, &attributes)) {
        erase_faces(replaced);
        // The bulk builder reads layer -1 as "keep the default"; the triangles of a face off
        // every layer stay off every layer like the face.
        if (hidden_layer) {
            for (std::size_t i = 0; i < made.size(); ++i) {
                if (attributes[i].layer == kInvalidLayer) {
                    faces_.write(made[i]).layer = kInvalidLayer;
                }
            }
        }
    } else {
        // Not expected (every ring is three distinct ids of existing vertices): the faces'
        // triangles one by one, as triangulate_face appends them.
        erase_faces(replaced);
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < replaced.size(); ++i) {
            const std::uint64_t n = 3 * std::uint64_t{replaced_triangles[i]};
            append_triangles_like(*this, faces_[replaced[i]], ids.data() + at, n);
            at += n;
        }
    }
    // The triangles come as islands: their sides are linked to each other (the diagonals and
    // the sides two replaced faces shared) and to the faces around that were not replaced.
    // An old edge between two replaced faces is then left with no face on either side, and
    // goes, so that nothing of the old faces stays behind as a loose edge.
    for (std::uint64_t e = first_new_edge; e < edges_.size(); ++e) {
        naked.push_back(static_cast<std::uint32_t>(e));
    }
    link_naked_edges(naked);
    std::vector<std::uint32_t>().swap(naked);
    std::vector<std::uint32_t> retired;
    erase_isolated_edges(*this, taken_over, retired);
    touch(kDirtyAll);
    return replaced.size();
}

}  // namespace zelkor
