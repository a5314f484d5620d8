/*
 * Turns the mesh's block stamps into flag bytes that tell a rebuild which face and edge chunks to
 * redo, and holds small helpers for highlights, corners and deadlines. The mark functions walk the
 * stamped 64-element blocks and OR values into one ChangeMarks, so their order does not matter and
 * a chunk met twice keeps the stronger mark. Value 1 asks for emission, 2 for a new scan of the
 * chunk's references, and 4 makes that scan cover the whole chunk instead of its touched groups.
 * The lists must be sized before marking, because an index past their end is dropped without
 * notice.
 */
#include "render/chunks/chunk_marks.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor::gpu {

namespace {

constexpr std::uint64_t kSelectionBlock = 32768;

void or_flag(std::vector<std::uint8_t>& flags, std::uint64_t index, std::uint8_t value) {
    if (index < flags.size()) flags[index] |= value;
}

// A flag of 3 needs this byte as well, since the face reference scan passes over groups whose byte
// is still 0. With 64 elements to a group, element 130 sets byte 2.
void touch_group(std::vector<std::uint8_t>& groups, std::uint64_t element) {
    const std::uint64_t g = element / kBlockSize;
    if (g < groups.size()) groups[g] = 1;
}

void collect(ChangeMarks& marks, std::uint32_t vertex) {
    if (marks.collected_vertices != nullptr) marks.collected_vertices->push_back(vertex);
}

// Calls visit(first, end), ascending, for each 64-element block of the first `count` elements
// whose stamp is at least `since`. The array's run and group stamps pass over the runs of 16
// blocks that nothing wrote since: after one edit of a million-face model a pass over every
// block stamp was most of the marks' time.
template <class Array, class Visit>
void for_each_changed_block(const Array& array, std::uint64_t count, std::uint32_t since,
                            Visit&& visit) {
    // Stamps can cover more blocks than COUNT does, so blocks past it are dropped and the last one
    // is cut short: a count of 100 gives the half-open ranges 0 to 64 and 64 to 100.
    const std::uint64_t blocks = block_count_for(count);
    array.for_each_block_stamped_since(since, [&](std::uint64_t b) {
        if (b >= blocks) return;
        const std::uint64_t first = b * kBlockSize;
        visit(first, std::min(first + kBlockSize, count));
    });
}

std::uint64_t splitmix_step(std::uint64_t x) {
    return hash_combine(0, x);
}

}  // namespace

void add_block_ref(std::uint32_t& slot_a, std::uint32_t& slot_b, std::vector<BlockLink>& links,
                   std::uint32_t block) {
    // The chained state has to be tested first: slot A is then an index into the links list, and
    // comparing it with a chunk number below would give false matches.
    if (slot_b == kChainedBlockSlot) {
        bool present = false;
        for_each_block_ref(slot_a, slot_b, links, [&](std::uint32_t b) { present |= b == block; });
        if (present) return;
        // The new entry goes in front and points at the old head, which keeps links pointing only
        // at earlier entries, as the walk in for_each_block_ref expects.
        links.push_back({block, slot_a});
        slot_a = static_cast<std::uint32_t>(links.size() - 1);
        return;
    }
    if (block == slot_a || block == slot_b) return;
    if (slot_a == kEmptyBlockSlot) {
        slot_a = block;
        return;
    }
    if (slot_b == kEmptyBlockSlot) {
        slot_b = block;
        return;
    }
    // Moves both inline chunks and the new one into the list. With 10 links present, slots 4 and 9
    // and block 12, entries 10, 11 and 12 hold chunks 4, 9 and 12, slot A becomes 12, and a walk
    // yields 12, 9, 4.
    const auto first = static_cast<std::uint32_t>(links.size());
    links.push_back({slot_a, 0xFFFFFFFFu});
    links.push_back({slot_b, first});
    links.push_back({block, first + 1});
    slot_a = first + 2;
    slot_b = kChainedBlockSlot;
}

// The divisions round up so that a partly filled last chunk has a flag too. The collected_vertices
// pointer is left as it was.
void ChangeMarks::reset_for(const Mesh& mesh) {
    const std::uint64_t faces = mesh.faces().size();
    const std::uint64_t edges = mesh.edges().size();
    face_chunk_flags.assign((faces + kFacesPerChunk - 1) / kFacesPerChunk, 0);
    edge_chunk_flags.assign((edges + kEdgesPerChunk - 1) / kEdgesPerChunk, 0);
    face_group_touched.assign(block_count_for(faces), 0);
    edge_group_touched.assign(block_count_for(edges), 0);
}

// A living face is followed around its ring to reach its edges and vertices. The reference tables
// serve just the faces whose ring can't be followed, so they must still describe the state before
// the change.
void mark_changed_faces(const Mesh& mesh, std::uint32_t since, const ChunkRefTables& refs,
                        ChangeMarks& marks) {
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    const auto& edges = mesh.edges();
    // One step more than there are half-edges is enough for a sound ring, so a broken ring that
    // never returns to its start still ends.
    const std::uint64_t bound = hes.size() + 1;
    for_each_changed_block(faces, faces.size(), since, [&](std::uint64_t first,
                                                                          std::uint64_t end) {
        for (std::uint64_t f = first; f < end; ++f) {
            const std::uint64_t chunk = f / kFacesPerChunk;
            or_flag(marks.face_chunk_flags, chunk, 3);
            touch_group(marks.face_group_touched, f);
            const Face& face = faces[f];
            const std::uint32_t start = face.first_half_edge;
            if (face.alive && start < hes.size()) {
                std::uint32_t h = start;
                for (std::uint64_t step = 0; step < bound; ++step) {
                    const std::uint32_t e = hes[h].edge;
                    if (e < edges.size()) {
                        or_flag(marks.edge_chunk_flags, e / kEdgesPerChunk, 3);
                        touch_group(marks.edge_group_touched, e);
                    }
                    collect(marks, hes[h].vertex);
                    const std::uint32_t next = hes[h].next;
                    if (next == start || next >= hes.size()) break;
                    h = next;
                }
            } else if (chunk < refs.face_block_refs.size()) {
                // A removed face leaves no ring to follow: every edge chunk its chunk drew
                // edges into is rebuilt whole.
                for (const std::uint32_t ec : refs.face_block_refs[chunk].edge_blocks) {
                    // Value 7 instead of 3, because the removed face's own edges are unknown: no
                    // edge group is touched here, and the scan must not rely on the group bytes.
                    or_flag(marks.edge_chunk_flags, ec, 7);
                }
            }
        }
    });
}

// A changed link can alter the edge on either side, so the twin's edge is marked with the
// half-edge's own. The vertex of the next half-edge is collected too, which covers both ends.
// Links outside the arrays are skipped.
void mark_changed_half_edges(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks) {
    const auto& hes = mesh.half_edges();
    const auto& faces = mesh.faces();
    const auto& edges = mesh.edges();
    auto mark_edge = [&](std::uint32_t e) {
        if (e >= edges.size()) return;
        or_flag(marks.edge_chunk_flags, e / kEdgesPerChunk, 3);
        touch_group(marks.edge_group_touched, e);
    };
    for_each_changed_block(hes, hes.size(), since, [&](std::uint64_t first,
                                                                      std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) {
            const HalfEdge& h = hes[i];
            if (h.face < faces.size()) {
                or_flag(marks.face_chunk_flags, h.face / kFacesPerChunk, 3);
                touch_group(marks.face_group_touched, h.face);
            }
            mark_edge(h.edge);
            if (h.twin < hes.size()) mark_edge(hes[h.twin].edge);
            collect(marks, h.vertex);
            if (h.next < hes.size()) collect(marks, hes[h.next].vertex);
        }
    });
}

void mark_changed_corner_uvs(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks) {
    const auto& uvs = mesh.corner_uvs();
    const auto& hes = mesh.half_edges();
    const auto& faces = mesh.faces();
    // Entry i belongs to half-edge i, so entries beyond the shorter of the two arrays have no face
    // to mark.
    const std::uint64_t count = std::min<std::uint64_t>(uvs.size(), hes.size());
    for_each_changed_block(uvs, count, since, [&](std::uint64_t first,
                                                                  std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) {
            const std::uint32_t f = hes[i].face;
            if (f >= faces.size()) continue;
            or_flag(marks.face_chunk_flags, f / kFacesPerChunk, 3);
            touch_group(marks.face_group_touched, f);
        }
    });
}

// Marks just the edge's own chunk. Edges of other chunks that share its position key are reached
// later, when merge_edge_key_records walks the key's chain.
void mark_changed_edges(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks) {
    const auto& edges = mesh.edges();
    for_each_changed_block(edges, edges.size(), since, [&](std::uint64_t first,
                                                                          std::uint64_t end) {
        for (std::uint64_t e = first; e < end; ++e) {
            or_flag(marks.edge_chunk_flags, e / kEdgesPerChunk, 3);
            touch_group(marks.edge_group_touched, e);
        }
    });
}

// A vertex holds no link to its faces or edges here, so the chunks come from the references
// recorded by earlier scans.
void mark_changed_vertices(const Mesh& mesh, std::uint32_t since, const ChunkRefTables& refs,
                           ChangeMarks& marks) {
    const auto& vertices = mesh.vertices();
    for_each_changed_block(vertices, vertices.size(), since,
                           [&](std::uint64_t first, std::uint64_t end) {
                               for (std::uint64_t v = first; v < end; ++v) {
                                   // Collected before the bounds test, so a new vertex without
                                   // recorded references still reaches the list.
                                   collect(marks, static_cast<std::uint32_t>(v));
                                   if (v >= refs.vertex_refs.size()) continue;
                                   const VertexBlockRefs& r = refs.vertex_refs[v];
                                   for_each_block_ref(r.face_a, r.face_b, refs.face_block_links,
                                                      [&](std::uint32_t chunk) {
                                                          // Value 7 makes up for the group bytes, which stay
                                                          // untouched: with 3 the reference scan would find no
                                                          // touched group and skip the faces.
                                                          or_flag(marks.face_chunk_flags, chunk, 7);
                                                      });
                                   for_each_block_ref(r.edge_a, r.edge_b, refs.edge_block_links,
                                                      [&](std::uint32_t chunk) {
                                                          or_flag(marks.edge_chunk_flags, chunk, 7);
                                                      });
                               }
                           });
}

bool mark_selected_faces(const std::vector<std::uint32_t>& faces,
                         std::vector<std::uint8_t>& levels,
                         std::vector<std::uint8_t>& highlight_flags) {
    std::atomic<bool> any{false};
    const std::uint64_t level_count = levels.size();
    const std::uint64_t chunk_count = highlight_flags.size();
    // Blocks write distinct levels and equal flag values; a face listed twice in two blocks
    // writes the same byte twice, so the stores are atomic (relaxed) rather than locked.
    parallel_chunks(faces.size(), kSelectionBlock,
                    [&](std::uint64_t first, std::uint64_t end, std::uint64_t) {
                        bool marked = false;
                        for (std::uint64_t i = first; i < end; ++i) {
                            const std::uint32_t f = faces[i];
                            // Selections can outlive the faces they name (undo): ids past the
                            // level list are stale, never written.
                            if (f == kNoId || f >= level_count) continue;
                            std::atomic_ref<std::uint8_t>(levels[f]).store(
                                128, std::memory_order_relaxed);
                            const std::uint64_t chunk = f / kFacesPerChunk;
                            // The level above is written even when the chunk has no flag byte, and
                            // such a face still counts as marked in the result.
                            if (chunk < chunk_count) {
                                std::atomic_ref<std::uint8_t>(highlight_flags[chunk])
                                    .store(1, std::memory_order_relaxed);
                            }
                            // Kept in a local so that the shared atomic is stored at most once per
                            // block of entries, not once per face.
                            marked = true;
                        }
                        if (marked) any.store(true, std::memory_order_relaxed);
                    });
    return any.load();
}

// The buffer stays empty while no face of the chunk has a level, so an unlit chunk compares equal
// to an empty highlight and keeps its stamp.
bool build_highlight_buffer(ChunkBlock& block, const std::vector<std::uint8_t>& levels) {
    std::vector<std::uint8_t> fresh;
    const std::size_t vertex_count = block.vertices.size();
    for (const FaceRange& range : block.face_ranges) {
        if (range.face >= levels.size() || levels[range.face] == 0) continue;
        if (fresh.empty()) fresh.assign(vertex_count, 0);
        // Both ends are clipped to the vertex count, and the sum is made in 64 bits so it can't
        // wrap. With 100 vertices, a range of 30 starting at 90 fills 90 to 99.
        const std::uint64_t lo = std::min<std::uint64_t>(range.first_vertex, vertex_count);
        const std::uint64_t hi =
            std::min<std::uint64_t>(std::uint64_t(range.first_vertex) + range.vertex_count,
                                    vertex_count);
        std::fill(fresh.begin() + static_cast<std::ptrdiff_t>(lo),
                  fresh.begin() + static_cast<std::ptrdiff_t>(hi), levels[range.face]);
    }
    if (fresh == block.highlight) return false;
    block.highlight.swap(fresh);
    block.highlight_stamp = next_gpu_revision();
    return true;
}

// Must not be called for one face twice with the same map, since the corners are appended without
// a search for duplicates.
void collect_vertex_corners(std::uint32_t face, const std::vector<std::uint32_t>& ring,
                            const std::unordered_set<std::uint32_t>& vertices,
                            VertexCornerMap& corners) {
    const std::size_t n = ring.size();
    if (n == 0) return;
    thread_local std::vector<std::uint32_t> first;
    first_ring_positions(ring, first);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = ring[i];
        if (vertices.count(v) == 0) continue;
        // The neighbours are read around position first[i], not i. The modulo closes the ring:
        // with 4 corners and j at 0, the previous corner is 3 and the next is 1.
        const std::size_t j = first[i];
        corners[v].push_back({face, ring[(j + n - 1) % n], ring[(j + 1) % n]});
    }
}

void add_chunk_once(std::uint32_t index, std::uint64_t chunk_count,
                    std::vector<std::uint32_t>& list) {
    if (index >= chunk_count) return;
    if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
}

// The steps are chained, so swapping the values of a and b normally gives another hash. The last
// two fields count only as zero or nonzero: d flips the lowest bit and e the one above it.
std::uint64_t chunk_cache_key_hash(const ChunkCacheKey& key) {
    std::uint64_t h = splitmix_step(key.a);
    h = splitmix_step(h ^ key.b);
    h = splitmix_step(h ^ key.c);
    if (key.e != 0) h ^= 2;
    if (key.d != 0) h ^= 1;
    return h;
}

double steady_clock_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) /
           1e6;
}

// With no batch done the answer is false whatever the clock says, so a caller that counts its
// batches makes progress on each call. The negated comparison also turns a NaN deadline into no
// deadline.
bool past_deadline(bool enabled, double deadline_ms, std::uint64_t batches_done) {
    if (!enabled || !(deadline_ms > 0.0) || batches_done == 0) return false;
    return steady_clock_ms() > deadline_ms;
}

}  // namespace zelkor::gpu
