/*
 * Brings a mesh's chunk blocks up to date, either by redoing the flagged ones or by starting over
 * when too much changed. A rebuild marks changes, refreshes the face blocks' references, scans
 * edge blocks in parallel, merges their keys in order, and only then emits geometry. The flag
 * bytes in ChunkBuildState carry the work between calls: preparation clears values 2 and 4,
 * emission clears the rest, and whatever is put off keeps its bits for the next call. Worker
 * threads write just their own block and result list, while the shared tables change on the
 * calling thread. A deadline can stop work only while some block has never been built.
 */
#include "render/chunks/chunk_rebuild.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "core/mesh/mesh.h"
#include "render/chunks/scene_chunks.h"

namespace zelkor::gpu {

namespace {

// Ends a chain in an entry's unsigned next field. Chain heads and the free list are signed and use
// -1 for none, so the two markers are converted wherever a value passes between them.
constexpr std::uint32_t kChainEnd = 0xFFFFFFFFu;

// The standard library may report 0 when the number is unknown. Batch sizes are multiples of this
// value, and a batch of 0 would keep their loops from advancing.
std::uint64_t hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// Changed 64-element groups of an array since `since`.
std::uint64_t changed_groups(const std::vector<std::uint32_t>& stamps, std::uint64_t count,
                             std::uint32_t since) {
    // Stamps past the blocks that COUNT elements fill are ignored, so the result never exceeds the
    // total it is compared with in rebuild_chunk.
    const std::uint64_t groups = std::min<std::uint64_t>(stamps.size(), block_count_for(count));
    std::uint64_t n = 0;
    for (std::uint64_t g = 0; g < groups; ++g) n += stamps[g] >= since;
    return n;
}

// Sets the emission bit alone: the block's geometry is redone, but its references and keys still
// hold and need no new scan.
void set_emit(std::vector<std::uint8_t>& flags, std::uint64_t block) {
    if (block < flags.size()) flags[block] |= 1;
}

// The size is compared as well as the words, because lists of different lengths can fill the same
// words.
bool layer_bits_equal(const ChunkBuildState& state, const LayerBits& bits) {
    return state.layer_bit_count == bits.size() && state.layer_bits == bits.words();
}

// A vertex whose count would fall to zero is erased, so callers can take presence in the map, and
// the map being non-empty, as the test for soft vertices.
void adjust_vertex_count(std::unordered_map<std::uint32_t, std::uint32_t>& counts,
                         std::uint32_t vertex, bool up) {
    if (up) {
        ++counts[vertex];
        return;
    }
    const auto it = counts.find(vertex);
    if (it == counts.end()) return;
    if (it->second <= 1) {
        counts.erase(it);
    } else {
        --it->second;
    }
}

// The soft key recorded for an edge changes: counts per key and per vertex follow, and the
// vertices of a key that appeared or vanished are remembered for re-emission.
void update_soft_key(ChunkBuildState& state, std::uint32_t edge, std::uint64_t key,
                     std::uint64_t edge_count) {
    // Key 0 means no soft key, and an edge beyond the list reads as 0. The list therefore stays
    // empty for a mesh without soft edges.
    const std::uint64_t old = edge < state.soft_keys.size() ? state.soft_keys[edge] : 0;
    if (old == key) return;
    if (state.soft_keys.empty()) state.soft_keys.assign(edge_count, 0);
    // EDGE_COUNT may be too small: the merge passes the size of edge_position_keys, which is 0
    // after a reset without edge adjacency. The list then grows edge by edge.
    if (edge >= state.soft_keys.size()) state.soft_keys.resize(std::uint64_t(edge) + 1, 0);
    state.soft_keys[edge] = key;
    // A key packs two vertex numbers, 32 bits each: 0x0000000500000009 stands for vertices 5 and
    // 9. Both are remembered whether the key appears or vanishes, since the faces around them
    // change in either case.
    auto touch_pair = [&](std::uint64_t k, bool up) {
        const auto hi = static_cast<std::uint32_t>(k >> 32);
        const auto lo = static_cast<std::uint32_t>(k & 0xFFFFFFFFu);
        state.soft_touched.push_back(hi);
        state.soft_touched.push_back(lo);
        adjust_vertex_count(state.soft_vertex_counts, hi, up);
        adjust_vertex_count(state.soft_vertex_counts, lo, up);
    };
    if (old != 0) {
        const auto it = state.soft_key_counts.find(old);
        if (it != state.soft_key_counts.end()) {
            // Several edges can share a key, and only the first to bring it and the last to drop
            // it touch the vertices. With two edges on one key, removing one lowers the count from
            // 2 to 1 and touches nothing.
            if (it->second <= 1) {
                state.soft_key_counts.erase(it);
                touch_pair(old, false);
            } else {
                --it->second;
            }
        }
    }
    if (key != 0) {
        if (++state.soft_key_counts[key] == 1) touch_pair(key, true);
    }
}

// Marks the edge block of every edge in a key's chain for emission.
void mark_chain(ChunkBuildState& state, std::uint64_t key) {
    std::int32_t at = state.position_keys.find(key);
    const auto& entries = state.adjacency_entries;
    // The step limit ends the walk even if the links should form a loop. The other chain walks
    // here carry the same limit.
    for (std::uint64_t steps = 0;
         at >= 0 && static_cast<std::uint64_t>(at) < entries.size() && steps <= entries.size();
         ++steps) {
        set_emit(state.marks.edge_chunk_flags, entries[at].edge / kEdgesPerChunk);
        if (entries[at].next == kChainEnd) break;
        at = static_cast<std::int32_t>(entries[at].next);
    }
}

// True when the key's chain holds exactly the record's sides for its edge.
bool chain_matches(const ChunkBuildState& state, std::uint64_t key, const EdgeKeyRecord& record) {
    std::int32_t at = state.position_keys.find(key);
    const auto& entries = state.adjacency_entries;
    std::uint8_t matched = 0;
    for (std::uint64_t steps = 0;
         at >= 0 && static_cast<std::uint64_t>(at) < entries.size() && steps <= entries.size();
         ++steps) {
        const AdjacencyEntry& e = entries[at];
        // Chains are kept in ascending order of edge and then side, so nothing for this edge can
        // follow a larger edge number.
        if (e.edge > record.edge) break;
        if (e.edge == record.edge) {
            // The chain must hold neither more nor fewer sides than the record: a surplus entry
            // fails here and a missing one at the final comparison. The sides are compared in
            // chain order, with the first three normal bytes of each.
            if (matched >= record.side_count) return false;
            const AdjacencyEntry& want = record.sides[matched];
            if (e.side != want.side || std::memcmp(e.normal, want.normal, 3) != 0) return false;
            ++matched;
        }
        if (e.next == kChainEnd) break;
        at = static_cast<std::int32_t>(e.next);
    }
    return matched == record.side_count;
}

// Takes the edge's entries out of the key's chain and puts them on the free list for link_entry.
// The key itself stays in the table, with a head of -1 once its chain is empty.
void unlink_edge_entries(ChunkBuildState& state, std::uint64_t key, std::uint32_t edge) {
    const std::int64_t slot = state.position_keys.find_slot(key);
    if (slot < 0) return;
    auto& entries = state.adjacency_entries;
    std::int32_t& head = state.position_keys.heads[static_cast<std::size_t>(slot)];
    std::int32_t prev = -1;
    std::int32_t at = head;
    for (std::uint64_t steps = 0;
         at >= 0 && static_cast<std::uint64_t>(at) < entries.size() && steps <= entries.size();
         ++steps) {
        AdjacencyEntry& e = entries[at];
        // The successor is read first because the entry's next field is reused for the free list
        // below.
        const std::int32_t next = e.next == kChainEnd ? -1 : static_cast<std::int32_t>(e.next);
        if (e.edge > edge) break;
        if (e.edge == edge) {
            // PREV stays put while entries are removed, so several sides in a row come out
            // correctly. From the chain 3, 7, 2 with entry 7 removed, entry 3 points at 2 and
            // entry 7 becomes the free list's head.
            if (prev < 0) {
                head = next;
            } else {
                entries[prev].next = e.next;
            }
            e.next = state.free_adjacency_entry < 0
                         ? kChainEnd
                         : static_cast<std::uint32_t>(state.free_adjacency_entry);
            state.free_adjacency_entry = at;
        } else {
            prev = at;
        }
        at = next;
    }
}

// ENTRY must not refer into adjacency_entries, since growing the list can move its elements before
// the copy. Links are indices for the same reason.
void link_entry(ChunkBuildState& state, std::uint64_t key, const AdjacencyEntry& entry) {
    const std::uint64_t slot = state.position_keys.insert(key);
    auto& entries = state.adjacency_entries;
    std::int32_t index;
    if (state.free_adjacency_entry >= 0) {
        // The free entry's next field names the following free one, so it has to be read before
        // the new entry overwrites it.
        index = state.free_adjacency_entry;
        const std::uint32_t next = entries[index].next;
        state.free_adjacency_entry = next == kChainEnd ? -1 : static_cast<std::int32_t>(next);
    } else {
        entries.push_back({});
        index = static_cast<std::int32_t>(entries.size() - 1);
    }
    entries[index] = entry;
    // This strict order by edge and side is what chain_matches and unlink_edge_entries rely on to
    // stop early. An equal entry counts as not after, so a new one goes behind it.
    auto after = [&](const AdjacencyEntry& e) {
        return e.edge > entry.edge || (e.edge == entry.edge && e.side > entry.side);
    };
    std::int32_t head = state.position_keys.heads[slot];
    // Covers an empty chain and an entry that belongs in front. Both change the head, which the
    // walk below never does.
    if (head < 0 || after(entries[head])) {
        entries[index].next = head < 0 ? kChainEnd : static_cast<std::uint32_t>(head);
        state.position_keys.heads[slot] = index;
        return;
    }
    std::int32_t prev = head;
    for (std::uint64_t steps = 0; steps <= entries.size(); ++steps) {
        const std::uint32_t next = entries[prev].next;
        if (next == kChainEnd || after(entries[next])) {
            entries[index].next = next;
            entries[prev].next = static_cast<std::uint32_t>(index);
            return;
        }
        prev = static_cast<std::int32_t>(next);
    }
}

// The segment ends an edge block is expected to hold: two for every alive, visible edge
// that is neither soft nor a seam (whether a shown face borders it is left to the build).
std::int64_t planned_edge_positions(const Mesh& mesh, std::uint32_t block) {
    // Gives the block's planned size before it is built. Three edges that pass the test give 6
    // positions, and a block starting past the last edge gives 0.
    const auto& edges = mesh.edges();
    const std::uint64_t first = std::uint64_t(block) * kEdgesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kEdgesPerChunk, edges.size());
    std::int64_t n = 0;
    for (std::uint64_t e = first; e < end; ++e) {
        const Edge& edge = edges[e];
        n += edge.alive && edge.visible && !edge.soft && !edge.seam ? 2 : 0;
    }
    return n;
}

}  // namespace

// Forgets what was derived from the mesh and leaves the lists empty, which makes
// resize_build_state give every block the flag 7. The free list's head goes with the entries it
// indexes, and curves_built is cleared so that the loose block is emitted again.
void ChunkBuildState::reset() {
    marks = ChangeMarks{};
    refs = ChunkRefTables{};
    moved_vertices.clear();
    soft_touched.clear();
    soft_keys.clear();
    soft_key_counts.clear();
    soft_vertex_counts.clear();
    position_keys = PositionKeyTable{};
    adjacency_entries.clear();
    free_adjacency_entry = -1;
    edge_position_keys.clear();
    curves_built = false;
    pending = 0;
    preparation_left = false;
    dirty = true;
}

// Existing entries keep their values and only added ones get the defaults, so one function serves
// both a fresh build and a mesh that grew or shrank.
void resize_build_state(MeshChunk& chunk, ChunkBuildState& state, const Mesh& mesh,
                        const MeshBuildOptions& options) {
    const std::uint64_t faces = mesh.faces().size();
    const std::uint64_t edges = mesh.edges().size();
    const std::uint64_t nf = ceil_div(faces, kFacesPerChunk);
    const std::uint64_t ne = ceil_div(edges, kEdgesPerChunk);
    chunk.face_blocks.resize(nf);
    chunk.edge_blocks.resize(ne);
    state.refs.face_block_refs.resize(nf);
    // An added block starts at 7: emit it, scan it, and scan all of it. Its group bytes can thus
    // start at 0.
    state.marks.face_chunk_flags.resize(nf, 7);
    state.marks.edge_chunk_flags.resize(ne, 7);
    // The two largest lists, a record per vertex and a key per edge, are zeroed by this one
    // thread: on huge pages that costs a fault per 2 MiB instead of one per 4 KiB.
    reserve_large(state.refs.vertex_refs, mesh.vertices().size());
    state.refs.vertex_refs.resize(mesh.vertices().size());
    if (options.edge_adjacency) {
        reserve_large(state.edge_position_keys, edges);
        state.edge_position_keys.resize(edges, 0);
    }
    // Left empty until an edge brings a soft key, when update_soft_key creates it.
    if (!state.soft_keys.empty()) state.soft_keys.resize(edges, 0);
    state.marks.face_group_touched.resize(block_count_for(faces), 0);
    state.marks.edge_group_touched.resize(block_count_for(edges), 0);
}

// The seed is 7 with adjacency and 3 without, so switching the option alone makes the loose block
// rebuild.
std::uint64_t curves_hash(const Mesh& mesh, bool adjacency) {
    std::uint64_t h = hash_combine(0, 4 * (adjacency ? 1u : 0u) + 3);
    for (const Curve& c : mesh.curves()) {
        h = hash_combine(h, (c.bound ? 2u : 0u) | (c.closed ? 4u : 0u) | (c.alive ? 1u : 0u));
        // The point count is part of the hash so that moving a point from the end of one curve to
        // the start of the next changes the sequence hashed.
        h = hash_combine(h, c.points.size());
        for (const Vec3& p : c.points) {
            // Coordinates are hashed by their bits, so 0.0 and -0.0 differ. That costs one
            // needless rebuild at most.
            const std::uint64_t xy = (std::uint64_t(std::bit_cast<std::uint32_t>(p.x)) << 32) |
                                     std::bit_cast<std::uint32_t>(p.y);
            h = hash_combine(h, xy);
            h = hash_combine(h, std::bit_cast<std::uint32_t>(p.z));
        }
    }
    return h;
}

// An open curve of 4 points gives 3 segments and 8 positions are pushed when it is closed, through
// the extra segment from last to first. ADJACENCY, when given, receives one record per position,
// so the two lists stay parallel.
void emit_curve_segments(const Mesh& mesh, std::vector<Vec3>& positions,
                         std::vector<EdgeAdjacency>* adjacency, const Mat4* transform) {
    auto add = [&](Vec3 a, Vec3 b) {
        if (transform != nullptr) {
            a = transform->transform_point(a);
            b = transform->transform_point(b);
        }
        positions.push_back(a);
        positions.push_back(b);
        if (adjacency == nullptr) return;
        EdgeAdjacency r;
        // The midpoint is taken after the transform, so it lies in the same space as the positions
        // pushed.
        const Vec3 m = (a + b) * 0.5f;
        r.mx = m.x;
        r.my = m.y;
        r.mz = m.z;
        r.normal_a[3] = 127;  // never taken for a profile edge
        adjacency->push_back(r);
        adjacency->push_back(r);
    };
    for (const Curve& c : mesh.curves()) {
        // The size test also protects the closing segment and the loop, which need at least two
        // points to form a line.
        if (!c.alive || c.bound || c.points.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < c.points.size(); ++i) add(c.points[i], c.points[i + 1]);
        if (c.closed) add(c.points.back(), c.points.front());
    }
}

namespace {

// The vertices a face of CORNERS corners is expected to emit: three per triangle of its ring
// on a shown layer, twice with a back material.
std::uint64_t planned_face_vertices(const Mesh& mesh, const Face& face, std::uint64_t corners) {
    // The test for fewer than 3 corners also keeps the unsigned subtraction from wrapping. A quad
    // gives 3 * 2 = 6 vertices, or 12 with a back material.
    if (corners < 3 || !mesh.is_layer_visible(face.layer)) return 0;
    return 3 * (corners - 2) * (face.extras.back_material >= 0 ? 2 : 1);
}

// Walks the ring of an alive face whose first half-edge is alive, calling visit(h) at each
// corner (at most half-edge count + 1 of them; a link leaving the array ends the ring), and
// returns the corners met: 0 for a face passed over.
template <class Visit>
std::uint64_t walk_face_corners(const Mesh& mesh, const Face& face, Visit&& visit) {
    const auto& hes = mesh.half_edges();
    const std::uint32_t start = face.first_half_edge;
    // The range test must precede the read of the half-edge. Callers take the 0 as a face without
    // corners, which plans no vertices.
    if (!face.alive || start >= hes.size() || !hes[start].alive) return 0;
    // A ring can't have more corners than there are half-edges, so this ends a walk whose links
    // never lead back to the start.
    const std::uint64_t bound = hes.size() + 1;
    std::uint32_t h = start;
    std::uint64_t corners = 0;
    for (std::uint64_t step = 0; step < bound; ++step) {
        ++corners;
        visit(h);
        const std::uint32_t next = hes[h].next;
        if (next == start || next >= hes.size()) break;
        h = next;
    }
    return corners;
}

// What a face block is expected to hold: the walk of refresh_face_block_refs over all its
// faces, counting corners only.
std::uint64_t planned_face_block_vertices(const Mesh& mesh, std::uint32_t block) {
    // Reads the mesh alone, without touching references or flags, so that plan_unbuilt_blocks can
    // call it from several threads.
    const auto& faces = mesh.faces();
    const std::uint64_t first = std::uint64_t(block) * kFacesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kFacesPerChunk, faces.size());
    std::uint64_t planned = 0;
    for (std::uint64_t f = first; f < end; ++f) {
        const std::uint64_t corners = walk_face_corners(mesh, faces[f], [](std::uint32_t) {});
        planned += planned_face_vertices(mesh, faces[f], corners);
    }
    return planned;
}

// Plans every block never built and not yet planned, in parallel: a budgeted first build then
// has the sizes of the whole model from its first sync, and its preparation writes no block.
void plan_unbuilt_blocks(MeshChunk& chunk, const Mesh& mesh) {
    // Each index writes its own block only, so no lock is needed. A negative plan means none was
    // made yet, and a built block needs none.
    parallel_chunks(chunk.face_blocks.size(), 16, [&](std::uint64_t first, std::uint64_t end, std::uint64_t) {
        for (std::uint64_t b = first; b < end; ++b) {
            ChunkBlock& block = chunk.face_blocks[b];
            if (!block.built && block.planned < 0)
                block.planned = static_cast<std::int64_t>(planned_face_block_vertices(mesh, static_cast<std::uint32_t>(b)));
        }
    });
    parallel_chunks(chunk.edge_blocks.size(), 16, [&](std::uint64_t first, std::uint64_t end, std::uint64_t) {
        for (std::uint64_t b = first; b < end; ++b) {
            ChunkBlock& block = chunk.edge_blocks[b];
            if (!block.built && block.planned < 0)
                block.planned = planned_edge_positions(mesh, static_cast<std::uint32_t>(b));
        }
    });
}

}  // namespace

// BLOCK must lie within the flag and reference lists, which are indexed unchecked. The result
// counts just the faces walked, so it is the block's full plan only if its flag held the value 4
// on entry.
std::uint64_t refresh_face_block_refs(const Mesh& mesh, ChunkBuildState& state,
                                      std::uint32_t block) {
    auto& flags = state.marks.face_chunk_flags;
    const bool all = (flags[block] & 4) != 0;
    // Clears values 2 and 4, after the whole-block value was read above, and keeps value 1: the
    // block still waits for emission.
    flags[block] &= static_cast<std::uint8_t>(~6u);
    FaceBlockRefs& refs = state.refs.face_block_refs[block];
    // Only a whole walk can drop edge blocks no longer used. A partial one merely adds, so the
    // list may name too many blocks, which costs extra marks but misses none.
    if (all) refs.edge_blocks.clear();
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    const std::uint64_t vertex_count = mesh.vertices().size();
    const std::uint64_t edge_count = mesh.edges().size();
    const std::uint64_t first = std::uint64_t(block) * kFacesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kFacesPerChunk, faces.size());
    auto& groups = state.marks.face_group_touched;
    std::uint64_t planned = 0;
    for (std::uint64_t f = first; f < end; ++f) {
        const std::uint64_t g = f / kBlockSize;
        if (!all && (g >= groups.size() || groups[g] == 0)) {
            // Jumps to the last face of the untouched group and lets the loop's increment enter
            // the next. With groups of 64, face 128 moves to 191 and the loop goes on at 192.
            f = std::min(end, (g + 1) * kBlockSize) - 1;
            continue;
        }
        const Face& face = faces[f];
        const std::uint64_t corners = walk_face_corners(mesh, face, [&](std::uint32_t h) {
            const std::uint32_t v = hes[h].vertex;
            if (v < vertex_count) {
                VertexBlockRefs& r = state.refs.vertex_refs[v];
                // This can append to the link list shared by all face blocks, so the function
                // can't run for two blocks at once.
                add_block_ref(r.face_a, r.face_b, state.refs.face_block_links, block);
            }
            const std::uint32_t e = hes[h].edge;
            if (e < edge_count) {
                const std::uint32_t eb = e / kEdgesPerChunk;
                if (std::find(refs.edge_blocks.begin(), refs.edge_blocks.end(), eb) ==
                    refs.edge_blocks.end()) {
                    refs.edge_blocks.push_back(eb);
                }
            }
        });
        planned += planned_face_vertices(mesh, face, corners);
    }
    for (std::uint64_t g = first / kBlockSize; g < block_count_for(end) && g < groups.size(); ++g) {
        // The marks are used up. This counts on a face block starting at a group boundary, as
        // clearing a shared group would lose the neighbouring block's marks.
        groups[g] = 0;
    }
    return planned;
}

void merge_edge_key_records(ChunkBuildState& state, std::uint32_t block,
                            const std::vector<EdgeKeyRecord>& records, bool adjacency,
                            std::uint64_t edge_block_count) {
    (void)edge_block_count;
    const std::uint64_t vertex_count = state.refs.vertex_refs.size();
    // Marks only add bits here, so with every edge block already to be emitted (a model
    // being loaded) no chain needs walking for them.
    const auto& eflags = state.marks.edge_chunk_flags;
    const bool all_marked =
        std::all_of(eflags.begin(), eflags.end(), [](std::uint8_t f) { return (f & 1) != 0; });
    // The table slots of records a little ahead are fetched while this one is merged: the
    // keys land all over a table far larger than the caches.
    constexpr std::size_t kAhead = 8;
    const auto& table_keys = state.position_keys.keys;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const EdgeKeyRecord& r = records[i];
        if (adjacency && !table_keys.empty() && i + kAhead < records.size()) {
            // The mask keeps the slot inside the table and expects a power-of-two size. The slot
            // is only a hint, so a key that ended up elsewhere costs a wasted fetch and nothing
            // more.
            const std::uint64_t slot = records[i + kAhead].segment_hash & (table_keys.size() - 1);
            __builtin_prefetch(&table_keys[slot]);
            __builtin_prefetch(&state.position_keys.heads[slot]);
        }
        // Only living edges add references, and old ones are not taken out here. A vertex may
        // therefore name a chunk it has left, which at worst marks one chunk too many.
        if (r.alive) {
            for (const std::uint32_t v : {r.vertex_a, r.vertex_b}) {
                if (v >= vertex_count) continue;
                VertexBlockRefs& refs = state.refs.vertex_refs[v];
                add_block_ref(refs.edge_a, refs.edge_b, state.refs.edge_block_links, block);
            }
        }
        // Stands before the adjacency test because soft keys are followed with the option on or
        // off.
        update_soft_key(state, r.edge, r.soft_key, state.edge_position_keys.size());
        if (!adjacency) continue;
        if (r.edge >= state.edge_position_keys.size()) state.edge_position_keys.resize(r.edge + 1, 0);
        const std::uint64_t old_key = state.edge_position_keys[r.edge];
        const std::uint64_t new_key = r.segment_hash;
        // An equal key is not enough to skip the edge: a changed normal or number of sides leaves
        // the hash alone but must be linked anew.
        if (old_key == new_key && (new_key == 0 || chain_matches(state, new_key, r))) continue;
        if (old_key != 0) {
            // Unlinked before marking, so the walk meets the edges that remain on the old key.
            // They lost a coincident neighbour and have to be emitted again, in whatever block
            // they lie.
            unlink_edge_entries(state, old_key, r.edge);
            if (!all_marked) mark_chain(state, old_key);
        }
        for (std::uint8_t s = 0; s < r.side_count; ++s) link_entry(state, new_key, r.sides[s]);
        // Marked after linking, so the edges already on the new key, which gained a neighbour, are
        // emitted again along with this one.
        if (new_key != 0 && !all_marked) mark_chain(state, new_key);
        state.edge_position_keys[r.edge] = new_key;
    }
    auto& groups = state.marks.edge_group_touched;
    const std::uint64_t first = std::uint64_t(block) * kEdgesPerChunk / kBlockSize;
    // The scan that produced RECORDS has read these bytes by now. Cleared any earlier, they would
    // hide the changed groups from it.
    for (std::uint64_t g = first; g < first + kEdgesPerChunk / kBlockSize && g < groups.size(); ++g) {
        groups[g] = 0;
    }
}

void propagate_soft_keys(const Mesh& mesh, ChunkBuildState& state) {
    (void)mesh;
    auto& flags = state.marks.face_chunk_flags;
    const bool all_marked =
        std::all_of(flags.begin(), flags.end(), [](std::uint8_t f) { return (f & 1) != 0; });
    auto mark_vertex = [&](std::uint32_t v) {
        if (v >= state.refs.vertex_refs.size()) return;
        const VertexBlockRefs& r = state.refs.vertex_refs[v];
        for_each_block_ref(r.face_a, r.face_b, state.refs.face_block_links,
                           [&](std::uint32_t b) { set_emit(flags, b); });
    };
    // With each face block already due for emission the walks could add nothing, but the two
    // vertex lists are still emptied below so they don't carry over to a later call.
    if (!all_marked) {
        for (const std::uint32_t v : state.soft_touched) mark_vertex(v);
        if (!state.soft_vertex_counts.empty()) {
            for (const std::uint32_t v : state.moved_vertices) {
                // A moved vertex matters only if a soft key uses it, as only then do other faces
                // take their smoothing from it.
                if (state.soft_vertex_counts.count(v) != 0) mark_vertex(v);
            }
        }
    }
    state.soft_touched.clear();
    state.moved_vertices.clear();
}

// Works in two passes: first the soft vertices on faces about to be emitted, then the corners of
// every recorded face block around those vertices. The second pass includes blocks that are not
// emitted, because smoothing across a vertex needs its faces on both sides of a block border.
void collect_corner_fans(const Mesh& mesh, const ChunkBuildState& state, VertexCornerMap& fans) {
    fans.clear();
    if (state.soft_key_counts.empty()) return;
    const auto& faces = mesh.faces();
    const auto& flags = state.marks.face_chunk_flags;
    std::unordered_set<std::uint32_t> soft;
    std::vector<std::uint32_t> ring;
    for (std::uint64_t b = 0; b < flags.size(); ++b) {
        if ((flags[b] & 1) == 0) continue;
        const std::uint64_t end = std::min<std::uint64_t>((b + 1) * kFacesPerChunk, faces.size());
        for (std::uint64_t f = b * kFacesPerChunk; f < end; ++f) {
            if (!faces[f].alive || !face_ring_vertices(mesh, static_cast<std::uint32_t>(f), ring)) {
                continue;
            }
            for (const std::uint32_t v : ring) {
                if (state.soft_vertex_counts.count(v) != 0) soft.insert(v);
            }
        }
    }
    if (soft.empty()) return;
    std::vector<std::uint32_t> blocks;
    for (const std::uint32_t v : soft) {
        if (v >= state.refs.vertex_refs.size()) continue;
        const VertexBlockRefs& r = state.refs.vertex_refs[v];
        for_each_block_ref(r.face_a, r.face_b, state.refs.face_block_links,
                           [&](std::uint32_t b) { blocks.push_back(b); });
    }
    // Each block is visited once, since a second visit would append the same corners again. The
    // ascending order also makes the fans independent of the set's iteration order.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (const std::uint32_t b : blocks) {
        const std::uint64_t end =
            std::min<std::uint64_t>((std::uint64_t(b) + 1) * kFacesPerChunk, faces.size());
        for (std::uint64_t f = std::uint64_t(b) * kFacesPerChunk; f < end; ++f) {
            if (!faces[f].alive) continue;
            face_ring_vertices(mesh, static_cast<std::uint32_t>(f), ring);
            collect_vertex_corners(static_cast<std::uint32_t>(f), ring, soft, fans);
        }
    }
}

namespace {

// Steps 8 to 10 of a rebuild: the face-block references, the edge-block scans (parallel) and
// merges (in order, on the calling thread) and the soft keys' reach, each block's part put off
// once OUT_OF_TIME says so, to go on at a later call. Returns how many parts were put off.
// Writes the state and, with WRITE_PLANS, the plans of the whole blocks never built.
template <class OutOfTime>
std::uint64_t prepare_blocks(MeshChunk& chunk, ChunkBuildState& state, const MeshBuildOptions& options,
                             bool loading, bool write_plans, bool& worked, OutOfTime&& out_of_time,
                             SceneSyncStats& stats) {
    // The mesh must not be null; both callers check it first.
    const Mesh& mesh = *chunk.mesh;
    const std::uint64_t nf = ceil_div(mesh.faces().size(), kFacesPerChunk);
    const std::uint64_t ne = ceil_div(mesh.edges().size(), kEdgesPerChunk);
    std::uint64_t deferred = 0;
    auto& fflags = state.marks.face_chunk_flags;
    auto& eflags = state.marks.edge_chunk_flags;

    // 8. Face-block references.
    double t = steady_clock_ms();
    for (std::uint64_t b = 0; b < nf; ++b) {
        if ((fflags[b] & 2) == 0) continue;
        // A block put off keeps its flag untouched and is found again by the same test at the next
        // call. The loop runs on to count the rest.
        if (out_of_time()) {
            ++deferred;
            continue;
        }
        // Has to be read before the refresh clears the bit. Without it a partial count could be
        // stored as the plan of the whole block.
        const bool whole = (fflags[b] & 4) != 0;
        const std::uint64_t planned =
            refresh_face_block_refs(mesh, state, static_cast<std::uint32_t>(b));
        ChunkBlock& block = chunk.face_blocks[b];
        if (write_plans && whole && !block.built) block.planned = static_cast<std::int64_t>(planned);
        worked = true;
    }
    stats.prep_faces_ms += steady_clock_ms() - t;

    // 9. Edge-block scans (parallel) and merges (in order, on this thread).
    t = steady_clock_ms();
    std::vector<std::uint32_t> scan;
    for (std::uint64_t b = 0; b < ne; ++b) {
        if ((eflags[b] & 2) != 0) scan.push_back(static_cast<std::uint32_t>(b));
    }
    // While loading, a batch holds one block per thread instead of two, so the time is checked
    // more often.
    const std::uint64_t scan_batch = hardware_threads() * (loading ? 1 : 2);
    std::vector<std::vector<EdgeKeyRecord>> scanned;
    for (std::uint64_t at = 0; at < scan.size(); at += scan_batch) {
        if (out_of_time()) {
            // Counts the blocks of this batch and those after it: with 40 to scan, batches of 8
            // and a stop at 16, 24 are put off.
            deferred += scan.size() - at;
            break;
        }
        const std::uint64_t count = std::min<std::uint64_t>(scan_batch, scan.size() - at);
        std::vector<std::uint8_t> whole(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            // The whole-block bit is saved before it is cleared, since the tasks below need it and
            // the flag no longer has it.
            whole[i] = (eflags[scan[at + i]] & 4) != 0;
            eflags[scan[at + i]] &= static_cast<std::uint8_t>(~6u);
        }
        scanned.resize(count);
        // The tasks only read the touched groups and write their own result and block. The merges,
        // which clear those groups, start after the batch is scanned.
        parallel_chunks(count, 1, [&](std::uint64_t i, std::uint64_t, std::uint64_t) {
            build_edge_chunk_keys(mesh, options, scan[at + i], state.marks.edge_group_touched,
                                  whole[i] != 0, scanned[i]);
            ChunkBlock& block = chunk.edge_blocks[scan[at + i]];
            if (write_plans && whole[i] != 0 && !block.built)
                block.planned = planned_edge_positions(mesh, scan[at + i]);
        });
        // Merging in ascending block order on one thread makes the tables come out the same
        // whichever scan finished first.
        for (std::uint64_t i = 0; i < count; ++i) {
            merge_edge_key_records(state, scan[at + i], scanned[i], options.edge_adjacency, ne);
        }
        worked = true;
    }
    stats.prep_edges_ms += steady_clock_ms() - t;

    // 10. Soft-key changes reach the face blocks around their vertices.
    t = steady_clock_ms();
    // Runs even when parts were put off. A face block whose references are still missing keeps its
    // own emission bit, so it is not lost by being unreachable from its vertices.
    propagate_soft_keys(mesh, state);
    stats.prep_keys_ms += steady_clock_ms() - t;

    return deferred;
}

}  // namespace

// Goes on with a preparation that ran out of time, between two syncs, and emits nothing. Returns
// whether work is left. As it writes no plans, the blocks stay unchanged while it runs.
bool continue_chunk_preparation(MeshChunk& chunk, ChunkBuildState& state, const MeshBuildOptions& options,
                                const std::atomic<bool>& stop, SceneSyncStats& stats) {
    if (!state.preparation_left || chunk.mesh == nullptr) return false;
    const auto planned = [](const ChunkBlock& b) { return b.built != 0 || b.planned >= 0; };
    // If some block is neither built nor planned, the work is left to the next rebuild_chunk,
    // which may write plans, and true reports that it is still open.
    if (!std::all_of(chunk.face_blocks.begin(), chunk.face_blocks.end(), planned) ||
        !std::all_of(chunk.edge_blocks.begin(), chunk.edge_blocks.end(), planned))
        return true;
    bool worked = false;
    // Passing true for loading gives the smaller scan batches, so STOP is looked at more often. It
    // is a plain request that guards no data, which is why a relaxed load is enough. Unlike a
    // deadline, it can end the call before any block is done.
    const std::uint64_t left = prepare_blocks(chunk, state, options, true, false, worked,
                                              [&] { return stop.load(std::memory_order_relaxed); }, stats);
    state.preparation_left = left > 0;
    return state.preparation_left;
}

// Runs one sync for the chunk. It may return with work pending, and calling it again goes on from
// the flags. Without a mesh it does nothing.
void rebuild_chunk(MeshChunk& chunk, ChunkBuildState& state, const MeshBuildOptions& options,
                   const std::vector<std::uint8_t>& material_changes, double deadline_ms,
                   SceneSyncStats& stats) {
    if (chunk.mesh == nullptr) return;
    const Mesh& mesh = *chunk.mesh;
    const double t0 = steady_clock_ms();
    const std::uint64_t face_count = mesh.faces().size();
    const std::uint64_t edge_count = mesh.edges().size();
    const std::uint64_t nf = ceil_div(face_count, kFacesPerChunk);
    const std::uint64_t ne = ceil_div(edge_count, kEdgesPerChunk);

    // 2. Textured mode and layer visibility.
    const bool textured = mesh.valid_uv_count() > 0 || options.atlas_slots != nullptr;
    // Switching texture mode affects the whole chunk, so it starts over instead of marking single
    // blocks. The layer test below does the same.
    if (textured != chunk.textured) state.dirty = true;
    chunk.textured = textured;
    if (!layer_bits_equal(state, mesh.layer_bits())) state.dirty = true;

    // 3. The kind of work.
    bool all_at_once = false;
    const std::uint64_t records = state.refs.face_block_refs.size();
    // No records and no flags mean that nothing was ever built, so there is no earlier state to
    // compare with.
    if (!state.dirty && records == 0 && state.marks.edge_chunk_flags.empty()) {
        state.dirty = true;
    } else if (!state.dirty) {
        const std::uint64_t changed =
            changed_groups(mesh.faces().block_stamps(), face_count, state.build_stamp) +
            changed_groups(mesh.half_edges().block_stamps(), mesh.half_edges().size(),
                           state.build_stamp);
        const std::uint64_t total = block_count_for(face_count) +
                                    block_count_for(mesh.half_edges().size());
        // The larger value is named first because an unsigned difference would wrap.
        const std::uint64_t moved = nf > records ? nf - records : records - nf;
        // Starts over when more than 60 percent of the stamped blocks changed and the number of
        // face blocks moved by less than a quarter. Of 100 blocks, 61 changed gives 610 > 600.
        // Small meshes, with 63 blocks or fewer, keep to single marks.
        if (total > 63 && changed * 10 > total * 6 && moved * 4 < records) {
            state.dirty = true;
            // The model was already on display and has about the same size, so it is replaced in
            // one call instead of being loaded progressively.
            all_at_once = true;
        }
    }

    // 4. Mark what changed since the last rebuild.
    if (!state.dirty) {
        // Read before the resize below, which changes this very size.
        const std::uint64_t previous = state.refs.face_block_refs.size();
        const bool tracking = !state.soft_vertex_counts.empty();
        // Must come before the marks: they drop any index beyond the lists, so changes in newly
        // added blocks would be lost.
        resize_build_state(chunk, state, mesh, options);
        state.marks.collected_vertices = tracking ? &state.moved_vertices : nullptr;
        // Blocks stamped at or above the last build stamp count as changed. The next stamp is
        // opened in step 6, after these marks have used the old one.
        const std::uint32_t since = state.build_stamp;
        mark_changed_faces(mesh, since, state.refs, state.marks);
        mark_changed_half_edges(mesh, since, state.marks);
        mark_changed_corner_uvs(mesh, since, state.marks);
        mark_changed_vertices(mesh, since, state.refs, state.marks);
        mark_changed_edges(mesh, since, state.marks);
        state.marks.collected_vertices = nullptr;
        auto& fflags = state.marks.face_chunk_flags;
        // Blocks added by the resize need no test, as they already carry the flag 7.
        for (std::uint64_t b = 0; b < std::min(nf, previous); ++b) {
            if ((fflags[b] & 1) != 0) continue;
            for (const std::int32_t m : state.refs.face_block_refs[b].materials) {
                // Negative ids and ids past the change list are passed over. A changed material
                // asks for emission alone, since the faces and their references stayed the same.
                if (m >= 0 && static_cast<std::uint64_t>(m) < material_changes.size() &&
                    material_changes[static_cast<std::size_t>(m)] != 0) {
                    fflags[b] |= 1;
                    break;
                }
            }
        }
        std::uint64_t touched_built = 0;
        for (std::uint64_t b = 0; b < nf; ++b) {
            // Only blocks already built count, so a load in progress, with its many flagged
            // blocks, doesn't set off a new start by itself.
            touched_built += fflags[b] != 0 && chunk.face_blocks[b].built;
        }
        for (std::uint64_t b = 0; b < ne; ++b) {
            touched_built += state.marks.edge_chunk_flags[b] != 0 && chunk.edge_blocks[b].built;
        }
        const std::uint64_t moved = nf > previous ? nf - previous : previous - nf;
        // The counterpart of step 3 for a mesh whose face block count moved by a quarter or more:
        // going from 40 to 50 gives 10 * 4 >= 40. This rebuild is progressive, as all_at_once
        // stays false.
        if (nf + ne >= 16 && touched_built * 10 > (nf + ne) * 6 && moved * 4 >= previous) {
            state.dirty = true;
            state.moved_vertices.clear();
        }
    }

    // 5. A full rebuild from scratch.
    if (state.dirty) {
        // The state is reset and the blocks dropped before the resize, because only added entries
        // receive the flag 7 and a block's default fields.
        state.reset();
        for (ChunkBlock& b : chunk.face_blocks) b.clear_lists();
        for (ChunkBlock& b : chunk.edge_blocks) b.clear_lists();
        chunk.face_blocks.clear();
        chunk.edge_blocks.clear();
        resize_build_state(chunk, state, mesh, options);
        // Setting built on the still empty blocks makes step 7 find nothing loading, so the
        // deadline can't interrupt and the whole model is emitted in this call.
        for (ChunkBlock& b : chunk.face_blocks) b.built = all_at_once ? 1 : 0;
        for (ChunkBlock& b : chunk.edge_blocks) b.built = all_at_once ? 1 : 0;
        state.presize_keys = !all_at_once;
        // A progressive build sizes the coincident-edge table once, up front, for a key per
        // alive edge (an alive edge gives at most one key, a dead one none): the table keeps a
        // load of at most a quarter, so the scans of the next syncs never rehash it, and the
        // presize before emission (which asks for less than half) finds it large enough. The
        // table is written at random, so every slot more is a miss more: sized by the edge
        // records with half again on top, a model whose linking left half its edge records dead
        // had a table three times as large.
        const std::uint64_t alive_edges = options.edge_adjacency ? mesh.count_alive_edges() : 0;
        if (state.presize_keys && alive_edges > 0) {
            state.position_keys.reserve(alive_edges + 1);
            // Filled in order by one thread: on huge pages its commit is a fault per 2 MiB.
            reserve_large(state.adjacency_entries, 2 * alive_edges);
        }
        // A budgeted build plans every block at once, so that the GPU buffers are sized for
        // the whole model while the preparation goes on (see continue_chunk_preparation).
        if (state.presize_keys && deadline_ms > 0) plan_unbuilt_blocks(chunk, mesh);
        ++stats.full_rebuilds;
    }

    // 6. A new build stamp and the layer bits of this build.
    state.build_stamp = open_block_epoch();
    const double t_marked = steady_clock_ms();
    stats.mark_ms += t_marked - t0;
    // Kept for step 2 of the next call, which starts over if the layers differ from these.
    state.layer_bits = mesh.layer_bits().words();
    state.layer_bit_count = mesh.layer_bits().size();

    // 7. Loading: some block was never built; only then may the deadline stop work.
    const bool loading =
        std::any_of(chunk.face_blocks.begin(), chunk.face_blocks.end(),
                    [](const ChunkBlock& b) { return b.built == 0; }) ||
        std::any_of(chunk.edge_blocks.begin(), chunk.edge_blocks.end(),
                    [](const ChunkBlock& b) { return b.built == 0; });
    bool worked = false;
    // Needs some finished work before it can be true, so even a deadline already past lets each
    // call advance a loading model by one part.
    auto out_of_time = [&] { return loading && past_deadline(true, deadline_ms, worked ? 1 : 0); };
    auto& fflags = state.marks.face_chunk_flags;
    auto& eflags = state.marks.edge_chunk_flags;
    const std::uint64_t deferred =
        prepare_blocks(chunk, state, options, loading, true, worked, out_of_time, stats);
    state.preparation_left = deferred > 0;

    // 11. Out of time while preparing: everything waits for the next sync.
    if (deferred > 0) {
        // The number is a measure of the work left, not a count of blocks: a face block put off in
        // step 8 still has its emission bit and is counted in both sums.
        state.pending = deferred;
        for (std::uint64_t b = 0; b < nf; ++b) state.pending += (fflags[b] & 1) != 0;
        stats.pending += state.pending;
        stats.prep_ms += steady_clock_ms() - t_marked;
        // The flags and tables hold the progress made, so the next call must go on from them. A
        // dirty state would throw it away and begin again.
        state.dirty = false;
        return;
    }

    // 12. Emission.
    if (loading && state.presize_keys) {
        // Allows half again as many keys as are present. With 1000 keys n is 1500, and a table of
        // fewer than 3002 slots is enlarged for 1501 keys.
        const std::uint64_t n = state.position_keys.count + state.position_keys.count / 2;
        if (state.position_keys.keys.size() < 2 * n + 2) state.position_keys.reserve(n + 1);
    }
    state.presize_keys = false;
    stats.prep_ms += steady_clock_ms() - t_marked;
    const double t1 = steady_clock_ms();
    state.pending = 0;
    VertexCornerMap fans;
    // Collected before emission starts, because the face tasks share the finished fans and only
    // read them.
    collect_corner_fans(mesh, state, fans);
    const SmoothingContext smoothing{&mesh, &state.soft_key_counts, &fans};
    FaceBuildParams params;
    params.inherited_material = chunk.material;
    params.casts_shadows = chunk.casts_shadows;
    params.receives_shadows = chunk.receives_shadows;
    params.range_flag_a = 1;
    params.range_flag_b = 0;
    const CoincidentEdges table{&state.position_keys, &state.adjacency_entries};

    struct Item {
        bool edge;
        std::uint32_t block;
    };
    // Runs on worker threads, so it writes nothing but the item's own block and, for faces, that
    // block's material list. Flags and statistics are left to finish_item.
    auto run_item = [&](const Item& item) {
        if (!item.edge) {
            ChunkBlock& block = chunk.face_blocks[item.block];
            block.clear_lists();
            build_face_chunk(mesh, options, item.block, block,
                             state.refs.face_block_refs[item.block].materials, params,
                             state.soft_key_counts.empty() ? nullptr : &smoothing);
            return;
        }
        ChunkBlock& block = chunk.edge_blocks[item.block];
        block.clear_lists();
        const std::uint64_t first = std::uint64_t(item.block) * kEdgesPerChunk;
        const std::uint64_t end = std::min<std::uint64_t>(first + kEdgesPerChunk, edge_count);
        if (first < end) {
            build_chunk_edges(mesh, options, static_cast<std::uint32_t>(first),
                              static_cast<std::uint32_t>(end), block, table);
        }
    };
    // Runs on the calling thread once the item's batch is done. Clearing the flag here and not
    // earlier means an item never reached stays flagged for the next call.
    auto finish_item = [&](const Item& item) {
        if (!item.edge) {
            ChunkBlock& block = chunk.face_blocks[item.block];
            block.built = 1;
            block.geometry_stamp = next_gpu_revision();
            block.highlight_stamp = next_gpu_revision();
            fflags[item.block] = 0;
            ++stats.face_chunks;
            // The last block may be partly filled, so it adds just the faces from its start to the
            // end of the list.
            stats.faces_built += std::min<std::uint64_t>(
                kFacesPerChunk, face_count - std::uint64_t(item.block) * kFacesPerChunk);
        } else {
            ChunkBlock& block = chunk.edge_blocks[item.block];
            block.built = 1;
            block.geometry_stamp = next_gpu_revision();
            eflags[item.block] = 0;
            ++stats.edge_chunks;
            stats.edges_built += std::min<std::uint64_t>(
                kEdgesPerChunk, edge_count - std::uint64_t(item.block) * kEdgesPerChunk);
        }
    };
    // The first pass redoes blocks already built and the second adds those never built. An edit
    // made during loading is thus shown before more of the model appears.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint8_t want_built = pass == 0 ? 1 : 0;
        std::vector<Item> items;
        for (std::uint64_t b = 0; b < nf; ++b) {
            if ((fflags[b] & 1) != 0 && chunk.face_blocks[b].built == want_built) {
                items.push_back({false, static_cast<std::uint32_t>(b)});
            }
        }
        for (std::uint64_t b = 0; b < ne; ++b) {
            if ((eflags[b] & 1) != 0 && chunk.edge_blocks[b].built == want_built) {
                items.push_back({true, static_cast<std::uint32_t>(b)});
            }
        }
        // The first pass takes its items as one batch without looking at the deadline, so an edit
        // is never left half updated. The second goes in batches of two per thread to check the
        // time in between.
        const std::uint64_t batch = pass == 0 ? std::max<std::uint64_t>(items.size(), 1)
                                              : 2 * hardware_threads();
        for (std::uint64_t at = 0; at < items.size(); at += batch) {
            // Preparation and the first pass count as finished work too, so the second pass can
            // stop before its first batch. With 50 items, batches of 16 and a stop at 32, 18 are
            // left pending.
            if (pass == 1 && out_of_time()) {
                state.pending += items.size() - at;
                break;
            }
            const std::uint64_t count = std::min<std::uint64_t>(batch, items.size() - at);
            parallel_chunks(count, 1, [&](std::uint64_t i, std::uint64_t, std::uint64_t) {
                run_item(items[at + i]);
            });
            for (std::uint64_t i = 0; i < count; ++i) finish_item(items[at + i]);
            worked = true;
        }
    }
    state.dirty = false;
    stats.emit_ms += steady_clock_ms() - t1;

    // Loose block: the free curves, rebuilt when their hash changes.
    const std::uint64_t h = curves_hash(mesh, options.edge_adjacency);
    // The stored hash means something only after a first build, hence the separate flag, which a
    // reset clears.
    if (!state.curves_built || h != state.loose_curves_hash) {
        chunk.loose_block.clear_lists();
        emit_curve_segments(mesh, chunk.loose_block.edge_positions,
                            options.edge_adjacency ? &chunk.loose_block.edge_adjacency : nullptr);
        chunk.loose_block.built = 1;
        chunk.loose_block.geometry_stamp = next_gpu_revision();
        state.loose_curves_hash = h;
        state.curves_built = true;
    }

    // Bounds: the union of the face blocks' boxes.
    chunk.bounds_valid = false;
    // The union is made anew each time, so the box can shrink as well as grow. It stays invalid if
    // no block has bounds.
    for (const ChunkBlock& b : chunk.face_blocks) {
        if (!b.bounds_valid) continue;
        if (!chunk.bounds_valid) {
            chunk.bounds = b.bounds;
            chunk.bounds_valid = true;
            continue;
        }
        // The first three values are minima and the last three maxima: (0,0,0,1,1,1) and
        // (-1,0,0,0,2,1) give (-1,0,0,1,2,1).
        for (int i = 0; i < 3; ++i) {
            chunk.bounds[i] = std::min(chunk.bounds[i], b.bounds[i]);
            chunk.bounds[i + 3] = std::max(chunk.bounds[i + 3], b.bounds[i + 3]);
        }
    }
    stats.pending += state.pending;
}

}  // namespace zelkor::gpu
