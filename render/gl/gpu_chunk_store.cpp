// The chunk store's upload: arenas with slack and geometric growth, per-piece uploads by
// stamps, the instance records and the four draw lists, the overlay lines and the counts.
#include "render/gl/gpu_chunk_store.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

GpuChunkStore::GpuChunkStore() {
    records.max_load_factor(1.0f);
    records.reserve(8);
}

// Gives a range back to the arena. An empty range is ignored, neighbours that touch are merged so
// the list stays coalesced, and a range ending at the used mark lowers that mark instead of
// staying listed. With used at 300 and 100..150 free, freeing offset 150 with size 150 merges into
// 100..300, which reaches the mark, so used drops to 100 and the list ends up empty.
void arena_free(ArenaAllocator& arena, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return;
    auto [it, inserted] = arena.free_ranges.emplace(offset, size);
    if (!inserted) return;  // already listed: that entry stays
    // The following range is absorbed first, so when the range before is examined the entry
    // already covers its full extent and one merge on each side is enough.
    auto next = std::next(it);
    if (next != arena.free_ranges.end() && it->first + it->second == next->first) {
        it->second += next->second;
        arena.free_ranges.erase(next);
    }
    if (it != arena.free_ranges.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second == it->first) {
            prev->second += it->second;
            arena.free_ranges.erase(it);
            // The erased iterator is dead, so the merged predecessor takes its place for the
            // used-mark test below.
            it = prev;
        }
    }
    if (it->first + it->second == arena.used) {
        arena.used = it->first;
        arena.free_ranges.erase(it);
    }
}

// Drops the bookkeeping but not the GL buffers: each arena's capacity stays, so the next upload
// refills the existing storage from offset 0 and grows only if the pieces no longer fit. With no
// records left, each built piece is placed anew, and the dirty mark together with the all-ones
// revision makes the lists rebuild.
void clear_store(GpuChunkStore& s) {
    s.records.clear();
    for (auto& a : s.arenas) {
        a.free_ranges.clear();
        a.used = 0;
    }
    for (auto& l : s.draw_lists) l.clear();
    for (auto& l : s.command_records) l.clear();
    s.culled_camera = -1;
    s.lists_dirty = 1;
    s.placement_revision = ~std::uint64_t(0);
}

// Carries all eight corners through the matrix and takes their extent, because under a rotation
// the transformed min and max corners alone would not enclose the box. The result is axis-aligned
// and can be larger than the shape inside it.
void transform_bounds(const Mat4& m, Vec3 mn, Vec3 mx, Vec3& out_min, Vec3& out_max) {
    out_min = {1e30f, 1e30f, 1e30f};
    out_max = {-1e30f, -1e30f, -1e30f};
    for (int c = 0; c < 8; ++c) {
        // The three low bits of c pick min or max per axis: c = 5 is binary 101, so x and z come
        // from the max corner and y from the min corner.
        const Vec3 p{(c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z};
        const Vec3 q = m.transform_point(p);
        out_min = {std::min(out_min.x, q.x), std::min(out_min.y, q.y), std::min(out_min.z, q.z)};
        out_max = {std::max(out_max.x, q.x), std::max(out_max.y, q.y), std::max(out_max.z, q.z)};
    }
}

namespace {

constexpr std::uint64_t kElementBytes[3] = {32, 12, 12};

// The range a planned piece will take: its elements with a range's slack (none when empty).
std::uint64_t planned_range(std::int64_t planned) {
    // A negative plan means none was made and is clamped to 0 before the unsigned cast, which
    // would otherwise turn it into a huge count. A plan of 100 elements gives 100 + 25 + 64 = 189,
    // the same slack set_range adds, so the forecast and the real placement agree.
    const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(planned, 0));
    return n == 0 ? 0 : n + n / 4 + 64;
}

// Working state of one upload pass. It borrows the viewport and the store by reference, so it must
// not outlive them. The byte total feeds the frame statistics; the changed flag tells the end of
// the pass to refresh the scene bounds and mark the shadow dirty.
struct Uploader {
    GpuViewport& v;
    GpuChunkStore& s;
    std::uint64_t bytes = 0;
    bool changed = false;

    // Re-creates the arena's buffers at the new capacity (old contents are lost).
    void recreate_arena(int arena, std::uint64_t new_capacity) {
        auto& g = gl_entry_points();
        const double t0 = viewport_clock_ms();
        // Capacity is counted in elements, not bytes, so parallel streams of one arena share
        // offsets: vertex 500 sits at byte 16000 of the vertex buffer, byte 500 of the highlight
        // buffer and byte 4000 of the UV buffer. That is why all streams in use are resized
        // together.
        const std::uint64_t old = s.arenas[static_cast<std::size_t>(arena)].capacity;
        auto recreate = [&](std::uint32_t buffer, std::uint64_t element_bytes) {
            g.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(new_capacity * element_bytes),
                           nullptr, GL_DYNAMIC_DRAW);
        };
        if (arena == 0) {
            recreate(s.face_vertex_buffer, 32);
            recreate(s.face_highlight_buffer, 1);
            if (s.keeps_uvs) recreate(s.face_uv_buffer, 8);
        } else if (arena == 1) {
            recreate(s.edge_position_buffer, 12);
            if (s.keeps_adjacency) recreate(s.edge_adjacency_buffer, 20);
        } else {
            recreate(s.extra_line_buffer, 12);
        }
        // Only an arena that had storage before can have lost anything. The flag is a debt: the
        // records keep their offsets, which remain valid in the larger buffer, but the data behind
        // them must be sent again by reupload_lost or by a repeated piece upload.
        if (old != 0) s.contents_lost[static_cast<std::size_t>(arena)] = 1;
        s.arenas[static_cast<std::size_t>(arena)].capacity = new_capacity;
        ++s.growths;
        s.growth_ms += viewport_clock_ms() - t0;
    }

    std::uint64_t allocate(int arena, std::uint64_t count) {
        return arena_allocate_with(s.arenas[static_cast<std::size_t>(arena)], count,
                                   [&](std::uint64_t cap) { recreate_arena(arena, cap); });
    }

    // Keeps the piece where it is as long as its range can hold the new count, so small edits
    // neither move it nor disturb the arena. For 100 elements the range holds 189; growing to 180
    // stays in place, while 200 frees the old range and takes one of 200 + 50 + 64 = 314.
    // Shrinking to 0 keeps the reserved range.
    void set_range(int arena, ArenaRange& range, std::uint64_t count) {
        if (range.capacity >= count && (range.capacity > 0 || count == 0)) {
            range.count = count;
            return;
        }
        // The old range goes back before the new one is requested, so its space can be used again.
        // Nothing is copied across, so a caller that gets a moved range has to upload the piece's
        // data afterwards.
        if (range.capacity > 0) arena_free(s.arenas[static_cast<std::size_t>(arena)], range.offset, range.capacity);
        range = ArenaRange{};
        if (count > 0) {
            const std::uint64_t cap = count + count / 4 + 64;
            range.offset = allocate(arena, cap);
            range.capacity = cap;
            range.count = count;
        }
        // Draw commands store the range's offset, so moving a piece makes the existing lists
        // stale.
        s.lists_dirty = 1;
    }

    void sub_data(std::uint32_t buffer, std::uint64_t offset_bytes, const void* data, std::uint64_t n) {
        if (n == 0) return;
        auto& g = gl_entry_points();
        g.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        g.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset_bytes),
                          static_cast<GLsizeiptr>(n), data);
        bytes += n;
    }

    // Highlight bytes are one per vertex, so the range offset serves as the byte offset directly.
    // When the block has fewer highlight bytes than vertices, zeros are sent for the whole piece
    // instead, because the range may still hold bytes from earlier contents.
    void upload_highlight(const gpu::ChunkBlock& b, const GpuPieceRecord& r) {
        const std::uint64_t n = b.vertices.size();
        if (n == 0) return;
        const void* data = b.highlight.data();
        if (b.highlight.size() < n) {
            // The zero buffer lives in the store and only grows here, so pieces without highlight
            // data share it rather than each allocating their own.
            if (s.zero_bytes.size() < n) s.zero_bytes.resize(n, 0);
            data = s.zero_bytes.data();
        }
        sub_data(s.face_highlight_buffer, r.ranges[0].offset, data, n);
    }

    // Writes the chosen arenas' data at the ranges the record already holds, without allocating.
    // The three flags let reupload_lost refill just the arenas that were re-created; a geometry
    // change passes all three.
    void upload_streams(const gpu::ChunkBlock& b, const GpuPieceRecord& r, bool faces, bool edges,
                        bool third) {
        if (faces) {
            sub_data(s.face_vertex_buffer, r.ranges[0].offset * 32, b.vertices.data(),
                     b.vertices.size() * 32);
            if (s.keeps_uvs)
                sub_data(s.face_uv_buffer, r.ranges[0].offset * 8, b.uvs.data(), b.uvs.size() * 4);
            upload_highlight(b, r);
        }
        if (edges) {
            sub_data(s.edge_position_buffer, r.ranges[1].offset * 12, b.edge_positions.data(),
                     b.edge_positions.size() * 12);
            if (s.keeps_adjacency)
                sub_data(s.edge_adjacency_buffer, r.ranges[1].offset * 20, b.edge_adjacency.data(),
                         b.edge_adjacency.size() * 20);
        }
        if (third) {
            sub_data(s.extra_line_buffer, r.ranges[2].offset * 12, b.ghost_lines.data(),
                     b.ghost_lines.size() * 12);
        }
    }

    // An empty list leaves the bounds invalid rather than a box at the origin, which would
    // otherwise be taken for a real extent when the command records are made.
    static PieceBounds bounds_of(const std::vector<Vec3>& points) {
        PieceBounds b;
        if (points.empty()) return b;
        b.min = b.max = points[0];
        for (const Vec3& p : points) {
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
        b.valid = true;
        return b;
    }

    // Brings one piece up to date by comparing stamps. A new geometry stamp refits the ranges,
    // recomputes bounds and sends each kept stream; a new highlight stamp alone sends only the
    // highlight bytes, leaving the lists, the scene bounds and the shadow state untouched.
    void upload_piece(std::uint64_t key, const gpu::ChunkBlock& b) {
        // Leaving before the serial is written matters: a record whose block is not built in this
        // pass keeps an old serial and is removed as stale, returning its ranges.
        if (!b.built) return;
        GpuPieceRecord& r = s.records[key];
        r.seen_serial = s.sync_serial;
        if (b.geometry_stamp != r.geometry_stamp) {
            const std::uint64_t counts[3] = {b.vertices.size(), b.edge_positions.size(),
                                             b.ghost_lines.size()};
            // All three ranges are settled before any data is sent. A range can stay in place and
            // still change its count, and since draw commands carry the count, that also dirties
            // the lists.
            for (int a = 0; a < 3; ++a) {
                const std::uint64_t before = r.ranges[static_cast<std::size_t>(a)].count;
                set_range(a, r.ranges[static_cast<std::size_t>(a)], counts[a]);
                if (before != counts[a]) s.lists_dirty = 1;
            }
            std::uint8_t translucent = 0;
            for (const gpu::GpuVertex& vx : b.vertices) {
                // One vertex is enough to mark the whole piece translucent, so the scan stops at
                // the first. An opacity of 252 qualifies and 253 does not; an alpha of 127
                // qualifies and 128 does not.
                if (vx.opacity <= 252 || vx.a < 128) {
                    translucent = 1;
                    break;
                }
            }
            if (translucent != r.has_translucent) s.lists_dirty = 1;
            r.has_translucent = translucent;
            PieceBounds nb[3];
            {
                PieceBounds fb;
                if (!b.vertices.empty()) {
                    fb.min = fb.max = b.vertices[0].position();
                    for (const gpu::GpuVertex& vx : b.vertices) {
                        const Vec3 p = vx.position();
                        fb.min = {std::min(fb.min.x, p.x), std::min(fb.min.y, p.y), std::min(fb.min.z, p.z)};
                        fb.max = {std::max(fb.max.x, p.x), std::max(fb.max.y, p.y), std::max(fb.max.z, p.z)};
                    }
                    fb.valid = true;
                }
                nb[0] = fb;
            }
            nb[1] = bounds_of(b.edge_positions);
            nb[2] = bounds_of(b.ghost_lines);
            for (std::size_t a = 0; a < 3; ++a) {
                // The command records hold world-space boxes derived from these bounds, so a piece
                // that changed shape with the same count and place still needs the lists rebuilt.
                if (!(nb[a] == r.bounds[a])) s.lists_dirty = 1;
                r.bounds[a] = nb[a];
            }
            upload_streams(b, r, true, true, true);
            r.geometry_stamp = b.geometry_stamp;
            r.highlight_stamp = b.highlight_stamp;
            changed = true;
        } else if (b.highlight_stamp != r.highlight_stamp) {
            upload_highlight(b, r);
            r.highlight_stamp = b.highlight_stamp;
        }
    }

    template <class Fn>
    void for_each_piece(Fn&& fn) {
        for (const auto& chunk : v.scene_chunks->chunks()) {
            for (std::size_t j = 0; j < chunk->face_blocks.size(); ++j)
                fn(face_piece_key(chunk->id, j), chunk->face_blocks[j]);
            for (std::size_t j = 0; j < chunk->edge_blocks.size(); ++j)
                fn(edge_piece_key(chunk->id, j), chunk->edge_blocks[j]);
            fn(loose_piece_key(chunk->id), chunk->loose_block);
        }
    }

    // Grows each arena once for every piece this pass will place anew, instead of doubling
    // it piece after piece: each growth re-creates the buffers and loses what they held, so a
    // model of a million faces arriving at once paid for a dozen growths and their re-uploads.
    // When a growth loses contents, every kept piece is uploaded again by the pass itself.
    void grow_for_new_pieces() {
        std::uint64_t need[3] = {0, 0, 0};
        for_each_piece([&](std::uint64_t key, const gpu::ChunkBlock& b) {
            if (!b.built) return;
            const auto it = s.records.find(key);
            // A piece whose stamp matches will not be placed again by this pass, so it needs no
            // room. A changed piece counts only in the arenas where its present range is too
            // small, the same condition under which set_range moves it.
            if (it != s.records.end() && it->second.geometry_stamp == b.geometry_stamp) return;
            const std::uint64_t counts[3] = {b.vertices.size(), b.edge_positions.size(), b.ghost_lines.size()};
            for (std::size_t a = 0; a < 3; ++a) {
                if (counts[a] == 0) continue;
                if (it == s.records.end() || it->second.ranges[a].capacity < counts[a])
                    need[a] += counts[a] + counts[a] / 4 + 64;
            }
        });
        bool lost = false;
        for (int a = 0; a < 3; ++a) {
            auto& arena = s.arenas[static_cast<std::size_t>(a)];
            const std::uint64_t n = need[a];
            // Free ranges inside the used part are not considered, so the test can ask for growth
            // that a reused gap would have avoided, but never for too little room at the end.
            if (n == 0 || arena.used + n <= arena.capacity) continue;
            // The largest of three sizes wins. With capacity 65536, used 60000 and a need of
            // 20000, doubling gives 131072 and the need with an eighth of margin gives 82500, so
            // the arena becomes 131072.
            recreate_arena(a, std::max<std::uint64_t>({2 * arena.capacity, arena.used + n + n / 8, 65536}));
            if (s.contents_lost[static_cast<std::size_t>(a)]) {
                // The flag is taken over here because the zeroed stamps below make upload_piece
                // resend the pieces; left set, it would make reupload_lost send the same arena a
                // second time.
                s.contents_lost[static_cast<std::size_t>(a)] = 0;
                lost = true;
            }
        }
        if (lost)
            for (auto& [key, r] : s.records) r.geometry_stamp = 0;
    }

    // Settles the debts left by recreate_arena. The flags are copied and cleared first, then each
    // built piece with a record is written again at its existing offsets. No range is allocated on
    // the way, so this cannot trigger another growth.
    void reupload_lost() {
        if (!s.contents_lost[0] && !s.contents_lost[1] && !s.contents_lost[2]) return;
        const bool faces = s.contents_lost[0], edges = s.contents_lost[1], third = s.contents_lost[2];
        s.contents_lost = {0, 0, 0};
        for_each_piece([&](std::uint64_t key, const gpu::ChunkBlock& b) {
            if (!b.built) return;
            auto it = s.records.find(key);
            if (it == s.records.end()) return;
            upload_streams(b, it->second, faces, edges, third);
        });
    }

    // Gives a newly kept stream storage for the arena's full capacity, so the existing element
    // offsets are valid in it. The storage starts undefined, which is why the caller zeroes the
    // stamps of the affected records. It reads the keep flags, so they have to be set before the
    // call.
    void reserve_optional_streams() {
        auto& g = gl_entry_points();
        if (s.keeps_uvs && s.arenas[0].capacity) {
            g.glBindBuffer(GL_ARRAY_BUFFER, s.face_uv_buffer);
            g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.arenas[0].capacity * 8), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        if (s.keeps_adjacency && s.arenas[1].capacity) {
            g.glBindBuffer(GL_ARRAY_BUFFER, s.edge_adjacency_buffer);
            g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.arenas[1].capacity * 20),
                           nullptr, GL_DYNAMIC_DRAW);
        }
        g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
};

}  // namespace

// Replaces the start of a buffer that only grows. When the data is larger than the capacity, the
// buffer is reallocated at exactly that size and the caller's capacity is updated; a zero size
// leaves buffer and capacity as they were.
void GpuViewport::upload_dynamic(std::uint32_t buffer, const void* data, std::uint64_t n,
                                 std::uint64_t& capacity, std::uint32_t target) {
    auto& g = gl_entry_points();
    if (n == 0 && capacity >= n) return;
    g.glBindBuffer(target, buffer);
    if (capacity < n) {
        g.glBufferData(target, static_cast<GLsizeiptr>(n), data, GL_DYNAMIC_DRAW);
        capacity = n;
    } else {
        // Respecifying the storage with null lets the driver hand out fresh memory instead of
        // waiting for draws that still read the old contents. The capacity is passed rather than
        // n, so the recorded size stays true.
        g.glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        g.glBufferSubData(target, 0, static_cast<GLsizeiptr>(n), data);
    }
    if (target == GL_ARRAY_BUFFER) g.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Runs one upload pass in a fixed order: optional streams, arena sizing, piece uploads, refill of
// lost arenas, removal of stale records, draw lists, overlay lines, then counts and vertex array
// state. The lists come after the steps that can move a range, since they copy offsets. Without a
// store or a current context it returns with the statistics untouched.
void GpuViewport::upload_chunks(GpuFrameStats& stats, bool finish) {
    if (!chunk_store || !make_current()) return;
    auto& g = gl_entry_points();
    GpuChunkStore& s = *chunk_store;
    const double t0 = viewport_clock_ms();
    if (s.clear_requested) {
        clear_store(s);
        s.clear_requested = 0;
    }
    // Each record touched in this pass is stamped with the new serial, and whatever still carries
    // an older one afterwards belongs to a piece that is gone.
    ++s.sync_serial;
    s.growths = 0;
    s.growth_ms = 0;
    Uploader up{*this, s};
    const auto& chunks = scene_chunks->chunks();

    // Optional streams.
    bool some_uv = false, all_uv = true, some_adj = false, all_adj = true;
    // A stream is kept only if every piece with data supplies it in full: two UV floats per
    // vertex, or one adjacency entry per edge position. The vertex attribute is switched on or off
    // for the whole vertex array, so a single piece without data would be drawn from undefined
    // bytes. Empty pieces have no vote.
    for (const auto& c : chunks) {
        for (const auto& b : c->face_blocks) {
            if (b.vertices.empty()) continue;
            some_uv = true;
            if (b.uvs.size() != 2 * b.vertices.size()) all_uv = false;
        }
        auto edge_check = [&](const gpu::ChunkBlock& b) {
            if (b.edge_positions.empty()) return;
            some_adj = true;
            if (b.edge_adjacency.size() != b.edge_positions.size()) all_adj = false;
        };
        for (const auto& b : c->edge_blocks) edge_check(b);
        edge_check(c->loose_block);
    }
    const std::uint8_t keep_uvs = some_uv && all_uv;
    const std::uint8_t keep_adj = some_adj && all_adj;
    if (keep_uvs != s.keeps_uvs || keep_adj != s.keeps_adjacency) {
        // Only pieces with data in a stream that comes or goes upload again: adjacency belongs
        // to the edge pieces, UVs to the face pieces.
        for (auto& [key, r] : s.records) {
            if ((keep_uvs != s.keeps_uvs && r.ranges[0].count > 0) ||
                (keep_adj != s.keeps_adjacency && r.ranges[1].count > 0))
                r.geometry_stamp = 0;
        }
        s.keeps_uvs = keep_uvs;
        s.keeps_adjacency = keep_adj;
        // Must follow the two assignments above, as it allocates only the streams whose flags are
        // set.
        up.reserve_optional_streams();
    }

    // Pre-grow while a build is still in progress. Pieces still unbuilt count with what
    // their preparation planned: once every unbuilt piece of an arena has a plan, the arena
    // is sized for the whole model at once (with each range's slack), so no later growth
    // loses and re-uploads what arrived before. Without a plan for each, the average built
    // piece stands in for the unbuilt ones.
    const bool pending = scene_chunks->has_pending_work();
    std::uint64_t planned_need[3] = {0, 0, 0};
    bool planned[3] = {false, false, false};
    if (pending) {
        std::uint64_t elements[3] = {0, 0, 0}, needed[3] = {0, 0, 0}, with_data[3] = {0, 0, 0},
                      unbuilt[3] = {0, 0, 0}, unplanned[3] = {0, 0, 0};
        // Adds one piece to the tallies: face pieces count towards arena 0 alone, edge pieces
        // towards arenas 1 and 2. Built pieces supply the measured sizes, unbuilt ones either
        // their planned range or a mark that they have no plan.
        auto count_piece = [&](const gpu::ChunkBlock& b, bool face) {
            const std::uint64_t n[3] = {face ? b.vertices.size() : 0,
                                        face ? 0 : b.edge_positions.size(),
                                        face ? 0 : b.ghost_lines.size()};
            for (int a = 0; a < 3; ++a) {
                if (face != (a == 0)) continue;
                if (!b.built) {
                    ++unbuilt[a];
                    // Ghost lines are never planned.
                    if (a < 2 && b.planned >= 0)
                        planned_need[a] += planned_range(b.planned);
                    else
                        ++unplanned[a];
                    continue;
                }
                elements[a] += n[a];
                // Built pieces without elements take no range, so they stay out of both the needed
                // space and the average.
                if (n[a] > 0) {
                    needed[a] += n[a] + n[a] / 4 + 64;
                    ++with_data[a];
                }
            }
        };
        for (const auto& c : chunks) {
            for (const auto& b : c->face_blocks) count_piece(b, true);
            for (const auto& b : c->edge_blocks) count_piece(b, false);
        }
        for (int a = 0; a < 3; ++a) {
            auto& arena = s.arenas[static_cast<std::size_t>(a)];
            // An arena whose pieces are all in has nothing more to plan for.
            planned[a] = unplanned[a] == 0;
            // The plans cover what is still to come and the used mark covers what is already
            // placed, so their sum is the whole demand. A sixteenth is added on top, with 65536
            // elements as the floor.
            if (planned[a]) {
                const std::uint64_t target = arena.used + planned_need[a];
                if (target > arena.capacity)
                    up.recreate_arena(a, std::max<std::uint64_t>(target + target / 16, 65536));
                continue;
            }
            // With nothing unbuilt there is nothing to estimate, and with no built piece holding
            // data the average below would divide by zero.
            if (!unbuilt[a] || !with_data[a]) continue;
            // Example: built pieces of 400, 500 and 600 elements average 500 and need 564 + 689 +
            // 814 = 2067. Ten unbuilt ones are put at 689 each, so the estimate is 6890 + 2067 =
            // 8957, and half as much again gives 13435, which the 65536 floor then overrides.
            const std::uint64_t average = elements[a] / with_data[a];
            const std::uint64_t estimate = unbuilt[a] * (average + average / 4 + 64) + needed[a];
            const std::uint64_t target = estimate + estimate / 2;
            if (target > arena.capacity)
                up.recreate_arena(a, std::max<std::uint64_t>({2 * arena.capacity, target, 65536}));
        }
    }

    // The sizing above can already have emptied an arena, and placing a piece can do so again.
    // Hence the order: grow once for the known need, upload the changed pieces, then refill
    // whatever is still flagged as lost, unchanged pieces included.
    up.grow_for_new_pieces();
    up.for_each_piece([&](std::uint64_t key, const gpu::ChunkBlock& b) { up.upload_piece(key, b); });
    up.reupload_lost();

    // Headroom while pieces keep arriving: room for what is still planned, else a quarter of
    // the arena free. Once the last piece is in, nothing more arrives to make room for.
    if (pending) {
        for (int a = 0; a < 3; ++a) {
            auto& arena = s.arenas[static_cast<std::size_t>(a)];
            if (!arena.capacity) continue;
            if (planned[a]) {
                std::uint64_t left = 0;
                for (const auto& c : chunks)
                    for (const auto& b : a == 0 ? c->face_blocks : c->edge_blocks)
                        if (!b.built) left += planned_range(b.planned);
                // The unsigned subtraction relies on the used mark never passing the capacity.
                if (arena.capacity - arena.used < left)
                    up.recreate_arena(a,
                                      std::max<std::uint64_t>(
                                          {arena.used + left + (arena.used + left) / 16, 65536}));
            } else if (arena.capacity - arena.used < arena.capacity / 4) {
                up.recreate_arena(a, std::max<std::uint64_t>(
                                         {2 * arena.capacity, arena.used + arena.capacity / 4, 65536}));
            }
        }
        // The headroom growth happens after the pieces were uploaded and empties the arenas it
        // touches, so a second refill is needed before anything is drawn.
        up.reupload_lost();
    }
    s.build_pending_seen = pending ? 1 : 0;

    // Stale records.
    for (auto it = s.records.begin(); it != s.records.end();) {
        // Removal comes after the uploads, so space freed here can serve only a later pass, and
        // before the lists, so that no command is made from a removed record. Erasing yields the
        // next iterator, which is why the loop header does not advance.
        if (it->second.seen_serial != s.sync_serial) {
            for (std::size_t a = 0; a < 3; ++a) {
                const ArenaRange& r = it->second.ranges[a];
                if (r.capacity) arena_free(s.arenas[a], r.offset, r.capacity);
            }
            it = s.records.erase(it);
            s.lists_dirty = 1;
            up.changed = true;
        } else {
            ++it;
        }
    }

    // Lists.
    const auto& placements = scene_chunks->placements();
    // Lists are rebuilt whole, when a piece moved or changed in a way they record, or when the
    // placements changed. Highlight-only passes skip this block.
    if (s.lists_dirty || s.placement_revision != scene_chunks->placement_revision()) {
        // Each placement gets 20 floats, 80 bytes: the world matrix in the first 16, the highlight
        // value in the 17th, and zeros in the rest.
        s.instance_data.assign(placements.size() * 20, 0.0f);
        for (auto& l : s.draw_lists) l.clear();
        for (auto& l : s.command_records) l.clear();
        // The same command goes two ways: through merge_draw_command into the draw list, and
        // unmerged into the command records with its own world-space box. The second copy keeps
        // the bounds of each piece separate.
        auto add = [&](int list, const DrawCommand& c, const PieceBounds& b, const Mat4& world) {
            merge_draw_command(s.draw_lists[static_cast<std::size_t>(list)], c);
            CommandRecord rec;
            rec.command = c;
            if (b.valid) {
                transform_bounds(world, b.min, b.max, rec.min, rec.max);
                rec.valid = true;
            }
            s.command_records[static_cast<std::size_t>(list)].push_back(rec);
        };
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const gpu::ChunkPlacement& p = placements[i];
            float* rec = &s.instance_data[i * 20];
            std::copy(p.world.m, p.world.m + 16, rec);
            // The active placement (the open container, or the root with nothing open) takes
            // the per-vertex highlight; everything outside it is dimmed.
            rec[16] = p.is_active ? -1.0f : p.outside_open ? 64.0f / 255.0f : 0.0f;
            // A placement without a valid chunk draws nothing but still keeps its instance record,
            // because commands address the records by placement index.
            if (p.chunk_index >= chunks.size()) continue;
            const gpu::MeshChunk& c = *chunks[p.chunk_index];
            const std::uint32_t inst = static_cast<std::uint32_t>(i);
            for (std::size_t j = 0; j < c.face_blocks.size(); ++j) {
                if (!c.face_blocks[j].built) continue;
                auto it = s.records.find(face_piece_key(c.id, j));
                if (it == s.records.end() || it->second.ranges[0].count == 0) continue;
                const GpuPieceRecord& r = it->second;
                // The fields are the vertex count, one instance, the first vertex, and the
                // placement index as base instance, which selects the matrix written above. One
                // uploaded piece can so be drawn by many placements.
                const DrawCommand cmd{static_cast<std::uint32_t>(r.ranges[0].count), 1,
                                      static_cast<std::uint32_t>(r.ranges[0].offset), inst};
                add(0, cmd, r.bounds[0], p.world);
                // Translucent pieces are in list 0 as well as list 3, so list 3 must not be added
                // when triangles are counted.
                if (r.has_translucent) add(3, cmd, r.bounds[0], p.world);
            }
            auto edge_piece = [&](std::uint64_t key, const gpu::ChunkBlock& b, bool third) {
                if (!b.built) return;
                auto it = s.records.find(key);
                if (it == s.records.end()) return;
                const GpuPieceRecord& r = it->second;
                if (r.ranges[1].count > 0)
                    add(1, {static_cast<std::uint32_t>(r.ranges[1].count), 1,
                            static_cast<std::uint32_t>(r.ranges[1].offset), inst},
                        r.bounds[1], p.world);
                if (third && r.ranges[2].count > 0)
                    add(2, {static_cast<std::uint32_t>(r.ranges[2].count), 1,
                            static_cast<std::uint32_t>(r.ranges[2].offset), inst},
                        r.bounds[2], p.world);
            };
            for (std::size_t j = 0; j < c.edge_blocks.size(); ++j)
                edge_piece(edge_piece_key(c.id, j), c.edge_blocks[j], true);
            // The loose block contributes edges to list 1 but nothing to list 2.
            edge_piece(loose_piece_key(c.id), c.loose_block, false);
        }
        const std::uint64_t instance_bytes = s.instance_data.size() * 4;
        if (instance_bytes) {
            upload_dynamic(s.instance_buffer, s.instance_data.data(), instance_bytes,
                           s.instance_buffer_size);
            up.bytes += instance_bytes;
        }
        std::vector<DrawCommand> combined;
        for (std::size_t l = 0; l < 4; ++l) {
            // The four lists lie back to back in one buffer, and each start is an index in
            // commands, not bytes. Lists of 3, 2, 0 and 1 commands start at 0, 3, 5 and 5.
            s.list_start[l] = combined.size();
            combined.insert(combined.end(), s.draw_lists[l].begin(), s.draw_lists[l].end());
        }
        if (!combined.empty() && route_available[0]) {
            const std::uint64_t size = (combined.size() * sizeof(DrawCommand)) / 16 * 16;
            g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, s.indirect_buffer);
            if (size > s.indirect_buffer_size) {
                g.glBufferData(GL_DRAW_INDIRECT_BUFFER, static_cast<GLsizeiptr>(size), combined.data(),
                               GL_DYNAMIC_DRAW);
                s.indirect_buffer_size = size;
            } else {
                g.glBufferSubData(GL_DRAW_INDIRECT_BUFFER, 0, static_cast<GLsizeiptr>(size),
                                  combined.data());
            }
            g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
            up.bytes += size;
        }
        s.placement_revision = scene_chunks->placement_revision();
        s.lists_dirty = 0;
        s.culled_camera = -1;
        up.changed = true;
    }

    // Overlay lines.
    if (scene_chunks->overlay_revision() != s.overlay_revision) {
        const auto& hl = scene_chunks->selection_lines();
        const auto& guides = scene_chunks->guide_lines();
        // Points are 12 bytes each and two make a line, hence the halved counts. This block
        // depends only on the overlay revision, so a changed selection outline does not rebuild
        // the draw lists.
        upload_dynamic(highlight_lines_buffer, hl.data(), hl.size() * 12, highlight_lines_capacity);
        upload_dynamic(guide_buffer, guides.data(), guides.size() * 12, guide_capacity);
        highlight_line_count = hl.size() / 2;
        guide_line_count = guides.size() / 2;
        guide_lines = guides;
        dimension_lines = scene_chunks->dimension_lines();
        up.bytes += (hl.size() + guides.size()) * 12;
        s.overlay_revision = scene_chunks->overlay_revision();
    }

    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Sums the vertices a list draws, over all instances; dividing by 3 gives triangles and by 2
    // gives lines. A piece of 300 vertices placed twice adds 600 vertices, or 200 triangles.
    auto list_sum = [&](std::size_t l) {
        std::uint64_t sum = 0;
        for (const DrawCommand& c : s.draw_lists[l]) sum += std::uint64_t(c.count) * c.instance_count;
        return sum;
    };
    frame_triangles = list_sum(0) / 3;
    const std::uint64_t edge_sum = list_sum(1);
    frame_edges = edge_sum / 2;
    extra_line_count = list_sum(2) / 2;
    edge_adjacency = keep_adj && edge_sum > 1;
    face_uvs = keep_uvs;
    g.glBindVertexArray(edge_vao);
    // Enabled attributes are part of the vertex array object, so they are set here once per pass
    // for the edge array and then for the face array, following the streams that were kept.
    for (GLuint a = 1; a <= 3; ++a) {
        if (edge_adjacency)
            g.glEnableVertexAttribArray(a);
        else
            g.glDisableVertexAttribArray(a);
    }
    g.glBindVertexArray(face_vao);
    if (face_uvs)
        g.glEnableVertexAttribArray(4);
    else
        g.glDisableVertexAttribArray(4);
    g.glBindVertexArray(0);

    // Set by changed geometry, removed records or rebuilt lists. A highlight-only pass leaves it
    // false and keeps the bounds and the shadow state.
    if (up.changed) {
        Vec3 mn, mx;
        scene_bounds_valid = scene_chunks->world_bounds(mn, mx) ? 1 : 0;
        scene_bounds = {mn.x, mn.y, mn.z, mx.x, mx.y, mx.z};
        shadow_dirty = 1;
    }
    // glFinish blocks until the commands have completed, so with it the upload time below includes
    // the driver's work and not just the time to issue the calls.
    if (finish) glFinish();
    stats.upload_ms = viewport_clock_ms() - t0;
    // Bytes accumulate across passes that share the same statistics, while the neighbouring fields
    // are overwritten by the latest pass.
    stats.upload_bytes += up.bytes;
    stats.triangles = frame_triangles;
    stats.edges = frame_edges;
    stats.growths = s.growths;
    stats.growth_ms = s.growth_ms;
}

// Syncs the chunks within the time budget, then uploads. If preparation is left over, a worker
// continues it during the upload and is joined on each path before this returns, since it holds
// references to the locals here.
void GpuViewport::sync_scene(const Document& document, const Mesh* mesh,
                             const gpu::MeshBuildOptions& options, GpuFrameStats& stats, bool finish) {
    const double t0 = viewport_clock_ms();
    sync_stats = scene_chunks->sync(document, mesh, options, sync_budget_ms);
    stats.sync_ms = viewport_clock_ms() - t0;
    if (!scene_chunks->preparation_left()) {
        upload_chunks(stats, finish);
        return;
    }
    // What the sync's budget put off of a model's first preparation reads only the mesh and
    // writes only the chunks' own tables: it goes on on a worker while this thread uploads,
    // which for a model arriving at once means making the buffers for all of it, on a software
    // renderer about as long as the preparation, and stops when the upload is done.
    std::atomic<bool> stop{false};
    // The worker writes its timings here and not into the member; they are added only after the
    // join, so the two threads never write the same statistics.
    gpu::SceneSyncStats more;
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                scene_chunks->continue_preparation(stop, more);
            } catch (...) {
                // An exception leaving a thread function would end the program, so it is carried
                // over and rethrown on the calling thread after the join.
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        upload_chunks(stats, finish);  // no thread to be had: the next syncs prepare the rest
        return;
    }
    try {
        upload_chunks(stats, finish);
    } catch (...) {
        stop.store(true);
        // Destroying a thread that is still joinable terminates the program, so the worker has to
        // be stopped and joined before the upload's exception travels on.
        worker.join();
        throw;
    }
    stop.store(true);
    worker.join();
    if (failure) std::rethrow_exception(failure);
    sync_stats.prep_faces_ms += more.prep_faces_ms;
    sync_stats.prep_edges_ms += more.prep_edges_ms;
    sync_stats.prep_keys_ms += more.prep_keys_ms;
}

// Refreshes only the selection, without a full sync. On false nothing was uploaded.
bool GpuViewport::update_selection(const Mesh& mesh, std::int32_t focus_face,
                                   const std::vector<std::uint32_t>* selected_faces,
                                   GpuFrameStats& stats, bool finish, const Mat4& world,
                                   const std::vector<std::uint32_t>* selected_edges) {
    // A requested clear would drop the records during the upload, so this path declines while one
    // is outstanding.
    if (!make_current() || !chunk_store || chunk_store->clear_requested) return false;
    const double t0 = viewport_clock_ms();
    if (!scene_chunks->update_selection(mesh, focus_face, selected_faces, world, selected_edges))
        return false;
    stats.sync_ms = viewport_clock_ms() - t0;
    const gpu::SceneSyncStats sel = scene_chunks->selection_stats();
    // Only the three selection timings are copied, so the figures of the last full sync stay in
    // place.
    sync_stats.sel_mark_ms = sel.sel_mark_ms;
    sync_stats.sel_highlight_ms = sel.sel_highlight_ms;
    sync_stats.sel_lines_ms = sel.sel_lines_ms;
    upload_chunks(stats, finish);
    return true;
}

}  // namespace zelkor
