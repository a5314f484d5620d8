// Erasing: faces (one, or many with a parallel bulk form for long lists on unwatched meshes),
// edges, curves and guides, by clearing alive flags; nothing is compacted, so erasing one
// element costs one ring. Also the adoption of caches built on a snapshot.
#include "core/mesh/erase.h"

#include <algorithm>

#include "core/mesh/chunk_steps.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kBulkEraseThreshold = 32768;

// Appends copies of the records SOURCE holds beyond LIVE's count, each killed first.
template <class T, class Kill>
void append_dead_tail(StampedArray<T>& live, const StampedArray<T>& source, Kill kill) {
    // Each pushed record lands on its own index i, so ids in the two arrays keep matching; a live
    // array that is already as long is left alone.
    for (std::uint64_t i = live.size(); i < source.size(); ++i) {
        T record = source[i];
        kill(record);
        live.push_back(record);  // logs and stamps its block
    }
}

// Releases the ring of face f through the write access: half-edges naming f get no face.
void release_ring(Mesh& m, std::uint32_t f) {
    // The half-edges stay alive and keep their links. The face id is cleared just where it names
    // f, so a damaged ring that strays into another face does not strip that face.
    auto& hs = m.half_edges();
    const std::uint64_t nh = hs.size();
    const std::uint32_t s = m.faces()[f].first_half_edge;
    if (s >= nh || !hs[s].alive) return;
    std::uint32_t g = s;
    std::uint64_t steps = 0;
    do {
        HalfEdge& he = hs.write(g);
        if (he.face == f) he.face = kNoId;
        g = he.next;
        // Ends the walk when damaged next links circle without coming back to s.
        if (++steps > nh + 1) break;
    } while (g != s && g < nh);
}

// Stamps the flagged 64-element blocks, and the array when any was flagged.
template <class T>
void stamp_flagged(StampedArray<T>& arr, const std::vector<std::uint8_t>& flags) {
    // Runs after the parallel chunks have finished with the flags; the array stamp set here is
    // what adopt_caches compares to notice the write.
    const std::uint32_t s = current_block_stamp();
    bool any = false;
    const std::size_t blocks = arr.block_stamps().size();
    for (std::size_t k = 0; k < flags.size() && k < blocks; ++k) {
        if (flags[k] == 0) continue;
        arr.stamp_block(k, s);
        any = true;
    }
    if (any) arr.set_array_stamp(s);
}

}  // namespace

bool Mesh::erase_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    touch(kDirtyAll);
    release_ring(*this, face);
    clear_face_alive(faces_.write(face));
    return true;
}

std::uint64_t Mesh::erase_faces(const std::vector<std::uint32_t>& faces) {
    // A face erase writes half-edges and faces, so those two arrays are asked. A watched mesh
    // takes the one-by-one form, where each record goes through write.
    const bool watched = half_edges_.has_logs() || half_edges_.has_snapshots() ||
                         faces_.has_logs() || faces_.has_snapshots();
    if (faces.size() < kBulkEraseThreshold || watched) {
        std::uint64_t erased = 0;
        for (std::uint32_t f : faces) {
            if (f >= faces_.size() || !faces_[f].alive) continue;
            // Touches once, and not at all when no listed face is alive. A repeated id is already
            // dead at its second turn, so it is not counted again.
            if (erased == 0) touch(kDirtyAll);
            release_ring(*this, f);
            clear_face_alive(faces_.write(f));
            ++erased;
        }
        return erased;
    }
    // Bulk form: distinct alive faces in first-appearance order, rings released directly.
    std::vector<std::uint8_t> seen(faces_.size(), 0);
    std::vector<std::uint32_t> list;
    list.reserve(faces.size());
    for (std::uint32_t f : faces) {
        // Alive flags are still set while the list is built, so seen is what drops repeats;
        // without it two chunks could handle the same face. The list 7, 3, 7 becomes 7, 3 and the
        // result is 2.
        if (f >= faces_.size() || !faces_[f].alive || seen[f]) continue;
        seen[f] = 1;
        list.push_back(f);
    }
    if (list.empty()) return 0;
    touch(kDirtyAll);
    std::vector<std::uint8_t> he_blocks(block_count_for(half_edges_.size()), 0);
    std::vector<std::uint8_t> face_blocks(block_count_for(faces_.size()), 0);
    parallel_ranges_yielding(range_starts(list.size(), kEraseFacesStep), [&](std::uint64_t first) {
        erase_faces_chunk(*this, list, first, he_blocks, face_blocks);
    });
    stamp_flagged(half_edges_, he_blocks);
    stamp_flagged(faces_, face_blocks);
    return list.size();
}

bool Mesh::erase_edge(std::uint32_t edge, std::vector<std::uint32_t>* erased_faces) {
    if (edge >= edges_.size() || !edges_[edge].alive) return false;
    touch(kDirtyAll);
    const std::uint64_t nh = half_edges_.size();
    const std::uint32_t h = edges_[edge].half_edge;
    if (h < nh) {
        // Both face ids are read before the first erase, because release_ring clears them from the
        // half-edges.
        const std::uint32_t t = half_edges_[h].twin;
        const std::uint32_t a = half_edges_[h].face;
        const std::uint32_t b = t < nh ? half_edges_[t].face : kNoId;
        if (a != kNoId && erase_face(a) && erased_faces != nullptr) erased_faces->push_back(a);
        if (b != kNoId && b != a && erase_face(b) && erased_faces != nullptr) {
            erased_faces->push_back(b);
        }
        // The half-edges die after the faces: release_ring gives up at once when a face's first
        // half-edge is dead, and the rest of that ring would keep naming an erased face.
        clear_half_edge_alive(half_edges_.write(h));
        if (t < nh) clear_half_edge_alive(half_edges_.write(t));
    }
    clear_edge_alive(edges_.write(edge));
    return true;
}

bool Mesh::erase_curve(std::uint64_t index) {
    if (index >= curves_.size()) return false;
    // The curve keeps its slot, so the indices of later curves hold.
    curves_[index].alive = 0;
    return true;
}

bool Mesh::erase_guide(std::uint64_t index) {
    if (index >= guides_.size()) return false;
    // Removes the entry, so later guides move down one: after erasing index 2, the former 3 is 2.
    guides_.erase(guides_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool adopt_caches(Mesh& mesh, const PrecomputedCaches& caches, std::uint32_t stamp) {
    // A write at the snapshot's own stamp also counts as later: with stamp 40 an array stamped 39
    // passes and one stamped 40 is refused.
    if (mesh.vertices().array_stamp() >= stamp || mesh.half_edges().array_stamp() >= stamp ||
        mesh.edges().array_stamp() >= stamp || mesh.faces().array_stamp() >= stamp ||
        mesh.corner_uvs().array_stamp() >= stamp) {
        return false;
    }
    if (mesh.vertices().size() != caches.vertex_count ||
        mesh.half_edges().size() != caches.half_edge_count ||
        mesh.edges().size() != caches.edge_count || mesh.faces().size() != caches.face_count) {
        return false;
    }
    Mesh::CacheSlots& slots = mesh.caches();
    if (caches.position_sets != nullptr) {
        // The stamp is stored inside this object, so a copy gets it and the object in caches stays
        // unchanged; the other caches have their stamps in the slots.
        auto copy = std::make_shared<Mesh::PositionSets>(*caches.position_sets);
        copy->build_stamp = stamp;
        slots.position_sets = std::move(copy);
    }
    if (caches.edge_vertex_pairs != nullptr) {
        slots.edge_vertex_pairs = caches.edge_vertex_pairs;
        slots.edge_vertex_pairs_stamp = stamp;
        slots.edge_vertex_pairs_vertex_count = caches.edge_pair_vertex_count;
    }
    if (caches.face_rings != nullptr) {
        slots.face_rings = caches.face_rings;
        slots.face_rings_stamp = stamp;
    }
    // Hashes and spatial index are taken as a pair under the same mesh revision; when either is
    // null, both slots stay as they were.
    if (caches.block_hashes != nullptr && caches.spatial_index != nullptr) {
        slots.block_hashes = caches.block_hashes;
        slots.block_hashes_revision = mesh.revision();
        slots.hash_stamp = stamp;
        slots.hash_owner = &mesh;
        slots.dirty_bits = 0;
        slots.spatial_index = caches.spatial_index;
        slots.spatial_index_revision = mesh.revision();
    }
    return true;
}

// Existing elements are not changed. The missing ones come in dead and in index order, so element
// ids of source are valid indices here again.
void Mesh::append_missing_elements(const Mesh& source) {
    append_dead_tail(vertices(), source.vertices(), clear_vertex_alive);
    append_dead_tail(half_edges(), source.half_edges(), clear_half_edge_alive);
    append_dead_tail(edges(), source.edges(), clear_edge_alive);
    append_dead_tail(faces(), source.faces(), clear_face_alive);
    for (std::size_t i = curves().size(); i < source.curves().size(); ++i) {
        Curve curve = source.curves()[i];
        curve.alive = 0;
        curves().push_back(std::move(curve));
    }
    // Corner UVs come back as they were, valid flags included; the whole array is
    // prepared first and restamped after, so snapshots and logs see one write.
    StampedArray<CornerUv>& uvs = corner_uvs();
    const StampedArray<CornerUv>& saved = source.corner_uvs();
    if (uvs.size() < saved.size()) {
        uvs.prepare_tail_write(0);
        uvs.prepare_append(saved.size() - uvs.size());
        std::uint64_t valid = 0;
        for (std::uint64_t i = uvs.size(); i < saved.size(); ++i) {
            valid += saved[i].valid ? 1 : 0;
            uvs.push_back(saved[i]);
        }
        uvs.restamp_all();
        // Keep the count of valid corners true to the array.
        valid_uv_count_ += valid;
    }
    touch(kDirtyAll);
}

void erase_isolated_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                          std::vector<std::uint32_t>& erased) {
    if (mesh.erase_faceless_edges_parallel(edges, erased)) return;
    // erase_edge clears flags and adds no records, so these counts hold for the whole loop.
    const std::uint64_t hc = mesh.half_edges().size();
    const std::uint64_t fc = mesh.faces().size();
    // A missing half-edge counts as having no alive face, and so does one that still names a dead
    // face.
    auto alive_face_at = [&](std::uint32_t h) {
        if (h >= hc) return false;
        const std::uint32_t f = mesh.half_edges()[h].face;
        return f < fc && mesh.faces()[f].alive != 0;
    };
    for (std::uint32_t e : edges) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        const std::uint32_t h = mesh.edges()[e].half_edge;
        const std::uint32_t twin = h < hc ? mesh.half_edges()[h].twin : kNoId;
        // Past this test erase_edge has no alive face to take along, and a repeated id is dead by
        // its second turn, so it is reported once.
        if (alive_face_at(h) || alive_face_at(twin)) continue;
        if (mesh.erase_edge(e)) erased.push_back(e);
    }
}

}  // namespace zelkor
