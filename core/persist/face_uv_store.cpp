// Stores collected corner UVs face by face as Mesh::set_face_uvs would, in parallel passes
// when the faces rise and every ring is the face's own: the readers of exchange files and of
// the native model file collect their UV lines first and store them here in one go.
#include "core/persist/face_uv_store.h"

#include <algorithm>
#include <atomic>

#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/parallel_ranges.h"
#include "core/persist/number_text.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kRecordsPerChunk = 16384;

constexpr std::uint64_t kCornersPerChunk = std::uint64_t(1) << 18;

// True when the walk Mesh::face_half_edges makes around FACE reads a ring of exactly COUNT
// half-edges (set_face_uvs stores nothing otherwise); never walks more than COUNT + 1 steps.
bool ring_has_length(const Mesh& mesh, std::uint32_t face, std::uint32_t count) {
    const StampedArray<Face>& faces = mesh.faces();
    const StampedArray<HalfEdge>& halves = mesh.half_edges();
    if (face >= faces.size() || !faces[face].alive) return false;
    const std::uint32_t first = faces[face].first_half_edge;
    const std::uint64_t hc = halves.size();
    if (first >= hc || !halves[first].alive || count == 0 || count > hc + 1) return false;
    std::uint32_t h = first;
    for (std::uint32_t taken = 1;; ++taken) {
        h = halves[h].next;
        if (h == first || h >= hc) return taken == count;
        if (taken == count) return false;
    }
}

bool record_in_range(const PendingUvList& part, const PendingFaceUvs& r) {
    return r.first <= part.uvs.size() && r.count <= part.uvs.size() - r.first;
}

// True when every pair of the record is a texture coordinate an import keeps.
bool record_usable(const PendingUvList& part, const PendingFaceUvs& r) {
    const Uv* const pairs = part.uvs.data() + r.first;
    bool usable = true;
    for (std::uint32_t k = 0; k < r.count; ++k) usable &= is_texture_coordinate(pairs[k]);
    return usable;
}

void store_face_uvs_one_by_one(Mesh& mesh, std::span<const PendingUvList> parts,
                               std::uint64_t* unusable) {
    std::vector<Uv> pairs;
    for (const PendingUvList& part : parts) {
        for (const PendingFaceUvs& r : part.records) {
            if (!record_in_range(part, r)) continue;
            if (unusable != nullptr && !record_usable(part, r)) {
                if (ring_has_length(mesh, r.face, r.count)) ++*unusable;
                continue;
            }
            pairs.assign(part.uvs.begin() + static_cast<std::ptrdiff_t>(r.first),
                         part.uvs.begin() + static_cast<std::ptrdiff_t>(r.first + r.count));
            mesh.set_face_uvs(r.face, pairs);
        }
    }
}

// True when the face ids rise strictly from each part's last record to the next part's first.
bool faces_rise_across_parts(std::span<const PendingUvList> parts) {
    bool any = false;
    std::uint32_t last = 0;
    for (const PendingUvList& part : parts) {
        if (part.records.empty()) continue;
        if (any && part.records.front().face <= last) return false;
        last = part.records.back().face;
        any = true;
    }
    return true;
}

// What the checking pass learnt about one chunk of records.
struct ChunkCheck {
    std::uint64_t end = 0;    // one past the highest half-edge written
    std::uint64_t fresh = 0;  // corners that were not valid before
    std::uint64_t unusable = 0;  // records skipped for a pair that is no texture coordinate
    bool irregular = false;
};

// One chunk of kRecordsPerChunk records of a part: the part, and the chunk's first record.
struct PartChunk {
    std::size_t part;
    std::uint64_t first;
};

// Every chunk of every part of PARTS, parts in order; USABLE and CHECKS receive a cleared
// entry per record and per chunk of each part.
std::vector<PartChunk> part_chunks(std::span<const PendingUvList> parts,
                                   std::vector<std::vector<std::uint8_t>>& usable,
                                   std::vector<std::vector<ChunkCheck>>& checks) {
    std::vector<PartChunk> chunks;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::uint64_t n = parts[p].records.size();
        usable[p].assign(n, 0);
        checks[p].assign((n + kRecordsPerChunk - 1) / kRecordsPerChunk, ChunkCheck{});
        for (std::uint64_t first = 0; first < n; first += kRecordsPerChunk) {
            chunks.push_back({p, first});
        }
    }
    return chunks;
}

}  // namespace

void store_face_uvs(Mesh& mesh, std::span<const PendingUvList> parts, std::uint64_t* unusable) {
    StampedArray<CornerUv>& corners = mesh.corner_uvs();
    // Logs and snapshots save blocks before each write: those go through the mesh's own call.
    if (corners.has_logs() || corners.has_snapshots() || !faces_rise_across_parts(parts)) {
        store_face_uvs_one_by_one(mesh, parts, unusable);
        return;
    }
    const StampedArray<HalfEdge>& halves = mesh.half_edges();
    const StampedArray<Face>& faces = mesh.faces();

    // Checking pass: which records set_face_uvs would store, and whether each of their rings
    // holds only live half-edges of that face (then distinct faces never share a corner and
    // the records can be stored in any order). The chunks of every part are one loop: a loop
    // per part (eight chunks for a reader's part) left most threads waiting on each part's
    // slowest chunk.
    std::vector<std::vector<std::uint8_t>> usable(parts.size());
    std::vector<std::vector<ChunkCheck>> checks(parts.size());
    const std::vector<PartChunk> chunks = part_chunks(parts, usable, checks);
    std::atomic<bool> irregular{false};
    parallel_chunks(
        chunks.size(), 1, [&](std::uint64_t q, std::uint64_t, std::uint64_t) {
            const PendingUvList& part = parts[chunks[q].part];
            const std::uint64_t first = chunks[q].first;
            const std::uint64_t last = std::min(first + kRecordsPerChunk, part.records.size());
            // Counted in locals and stored once: the chunks' checks lie side by side, and the
            // byte stores below could alias anything read through the closure.
            const PendingFaceUvs* const records = part.records.data();
            std::uint8_t* const use = usable[chunks[q].part].data();
            const HalfEdge* const he = halves.data();
            const Face* const fa = faces.data();
            const CornerUv* const cu = corners.data();
            const std::uint64_t corner_count = corners.size();
            ChunkCheck check;
            for (std::uint64_t i = first; i < last && !irregular.load(std::memory_order_relaxed);
                 ++i) {
                const PendingFaceUvs& r = records[i];
                if (i > 0 && records[i - 1].face >= r.face) {
                    check.irregular = true;
                    break;
                }
                if (!record_in_range(part, r) || !ring_has_length(mesh, r.face, r.count)) continue;
                if (unusable != nullptr && !record_usable(part, r)) {
                    ++check.unusable;
                    continue;
                }
                std::uint32_t h = fa[r.face].first_half_edge;
                for (std::uint32_t k = 0; k < r.count; ++k, h = he[h].next) {
                    if (!he[h].alive || he[h].face != r.face) check.irregular = true;
                    if (h >= corner_count || !cu[h].valid) ++check.fresh;
                    check.end = std::max<std::uint64_t>(check.end, std::uint64_t(h) + 1);
                }
                if (check.irregular) break;
                use[i] = 1;
            }
            checks[chunks[q].part][chunks[q].first / kRecordsPerChunk] = check;
            if (check.irregular) irregular.store(true);
        });
    if (irregular.load()) {
        store_face_uvs_one_by_one(mesh, parts, unusable);
        return;
    }

    std::uint64_t end = 0;
    std::uint64_t fresh = 0;
    for (const std::vector<ChunkCheck>& list : checks) {
        for (const ChunkCheck& c : list) {
            end = std::max(end, c.end);
            fresh += c.fresh;
            if (unusable != nullptr) *unusable += c.unusable;
        }
    }
    if (end == 0) return;
    const std::uint64_t old_size = corners.size();
    if (end > old_size) grow_corner_uvs_fresh(mesh, end - old_size);
    CornerUv* records = corners.raw_data();
    // The grown records start as corners without coordinates; the rings below set theirs.
    parallel_chunks(end > old_size ? end - old_size : 0, kCornersPerChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        std::fill(records + old_size + first, records + old_size + last,
                                  CornerUv{});
                    });

    // Writing pass: each ring was checked to be the walk from the face's first half-edge.
    std::vector<std::atomic<std::uint8_t>> touched(block_count_for(corners.size()));
    parallel_chunks(chunks.size(), 1, [&](std::uint64_t q, std::uint64_t, std::uint64_t) {
        const std::size_t p = chunks[q].part;
        const PendingUvList& part = parts[p];
        const std::uint64_t first = chunks[q].first;
        const std::uint64_t last = std::min(first + kRecordsPerChunk, part.records.size());
        for (std::uint64_t i = first; i < last; ++i) {
            if (!usable[p][i]) continue;
            const PendingFaceUvs& r = part.records[i];
            std::uint32_t h = faces[r.face].first_half_edge;
            for (std::uint32_t k = 0; k < r.count; ++k) {
                const Uv uv = part.uvs[r.first + k];
                CornerUv& rec = records[h];
                rec.valid = 1;
                rec.u = uv.u;
                rec.v = uv.v;
                touched[h / kBlockSize].store(1, std::memory_order_relaxed);
                h = halves[h].next;
            }
        }
    });
    // The blocks written carry the current stamp, as element writes leave them.
    const std::uint32_t stamp = current_block_stamp();
    std::vector<std::uint32_t>& stamps = corners.raw_stamps();
    parallel_chunks(touched.size(), kRecordsPerChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t k = first; k < last; ++k) {
                            if (touched[k].load(std::memory_order_relaxed)) stamps[k] = stamp;
                        }
                    });
    corners.set_array_stamp(stamp);
    mesh.set_valid_uv_count(mesh.valid_uv_count() + fresh);
}

}  // namespace zelkor
