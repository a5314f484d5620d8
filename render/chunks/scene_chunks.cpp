/*
 * Keeps a set of mesh chunks in step with a document and derives the overlay lines drawn over
 * them. sync collects the visible meshes, matches each to a chunk by key (in use, retired or new),
 * has the chunks rebuilt under a time budget, then refreshes placements, guides, dimensions and
 * the selection highlight. update_selection runs just the last of these between syncs, on the
 * chunks and placements the latest sync left. Revisions move only when the placements or line
 * lists differ, so a consumer can compare them to skip work.
 */
#include "render/chunks/scene_chunks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor::gpu {

// chunks and build_states are parallel lists: entry i of one belongs to entry i of the other, and
// they must be moved and refilled together. Placements refer to chunks by index, so they are valid
// only against the chunk list of the same sync.
struct SceneChunks::State {
    std::vector<std::unique_ptr<MeshChunk>> chunks;
    std::vector<std::unique_ptr<ChunkBuildState>> build_states;
    // Chunks no longer placed, kept with their build state so that one which reappears does not
    // start from nothing.
    std::vector<RetiredChunk> retired;
    std::vector<ChunkPlacement> placements;
    std::uint64_t placement_revision = 0;
    std::vector<Vec3> selection_lines;
    std::vector<Vec3> guide_lines;
    std::vector<Vec3> dimension_lines;
    std::uint64_t overlay_revision = 0;
    std::uint64_t options_hash = 0;
    bool options_hash_valid = false;
    // A copy of the options, but its pointers are still the caller's: continue_preparation hands
    // them on after sync has returned, so the lists behind them must live that long.
    MeshBuildOptions last_options;
    std::vector<std::uint64_t> material_hashes;
    std::uint64_t next_chunk_id = 1;
    std::int64_t sync_count = 0;
    // Selection highlight state.
    std::uint64_t extract_chunk_id = 0;
    std::vector<std::uint32_t> touched_blocks;
    double sel_mark_ms = 0;
    double sel_highlight_ms = 0;
    double sel_lines_ms = 0;
    const Mesh* outline_cache_mesh = nullptr;
    std::uint64_t outline_cache_serial = 0;
    std::uint32_t outline_cache_stamp = 0;
    OutlineCache outline_cache;
    // From here to highlight_selected_edges: the inputs of the last full highlight update. A call
    // with the same inputs takes the short path; highlight_valid set to false forces the full one.
    bool highlight_valid = false;
    std::uint64_t highlight_chunk_id = 0;
    const Mesh* highlight_mesh = nullptr;
    std::uint64_t highlight_mesh_serial = 0;
    std::uint32_t highlight_build_stamp = 0;
    Mat4 highlight_matrix;
    std::int32_t highlight_focus = -1;
    std::vector<std::uint32_t> highlight_selected_faces;
    std::vector<std::uint32_t> highlight_selected_edges;
    std::vector<std::uint8_t> face_highlight;
    std::vector<std::uint64_t> block_geometry_stamps;
};

namespace {

constexpr std::uint64_t kParallelIds = 32768;
constexpr std::uint64_t kOutlineCacheFaces = 4096;
constexpr std::uint64_t kOutlineChunk = 16384;

// Hashing bits instead of values makes a NaN equal to itself, while 0 and -0 count as different.
std::uint64_t float_bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// A change of this hash marks every chunk dirty. The material list counts by address here; its
// contents are compared one by one through material_hash. Focus, selection, guides and the open
// node stay out, so changing them does not dirty a chunk.
std::uint64_t options_hash(const MeshBuildOptions& o) {
    std::uint64_t h = 0;
    h = hash_combine(h, reinterpret_cast<std::uintptr_t>(o.materials));
    h = hash_combine(h, o.show_hidden ? 1 : 0);
    h = hash_combine(h, o.edge_adjacency ? 2 : 0);
    h = hash_combine(h, o.atlas_slots != nullptr ? 4 : 0);
    return h;
}

std::uint64_t material_hash(const Material& m, std::size_t i, const MeshBuildOptions& o) {
    std::uint64_t h = 0x9E37;
    for (const float f : {m.albedo[0], m.albedo[1], m.albedo[2], m.opacity, m.roughness,
                          m.metallic, m.uv_scale[0], m.uv_scale[1], m.uv_offset[0],
                          m.uv_offset[1], m.uv_rotation}) {
        h = hash_combine(h, float_bits(f));
    }
    h = hash_combine(h, m.pattern);
    h = hash_combine(h, m.albedo_map.empty() ? 0 : 1);
    // Stands for no atlas cell: a missing slot list, an id past its end and a stored -1 (cast to
    // 32 bits) all hash alike.
    std::uint64_t slot = 0xFFFFFFFFu;
    if (o.atlas_slots != nullptr && i < o.atlas_slots->size()) {
        slot = static_cast<std::uint32_t>((*o.atlas_slots)[i]);
    }
    return hash_combine(h, slot);
}

// memcmp treats a NaN as equal to the same NaN, so a line holding one does not raise the overlay
// revision on every sync. The empty test comes first because data() of an empty vector may be
// null.
bool same_bytes(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

bool placements_equal(const std::vector<ChunkPlacement>& a, const std::vector<ChunkPlacement>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].chunk_index != b[i].chunk_index || a[i].chunk_id != b[i].chunk_id ||
            a[i].node != b[i].node || a[i].is_active != b[i].is_active ||
            a[i].outside_open != b[i].outside_open ||
            std::memcmp(a[i].world.m, b[i].world.m, sizeof(a[i].world.m)) != 0) {
            return false;
        }
    }
    return true;
}

const std::vector<std::uint32_t>& or_empty(const std::vector<std::uint32_t>* list) {
    static const std::vector<std::uint32_t> empty;
    return list != nullptr ? *list : empty;
}

// Appends a guide's segment: finite ones as they are, endless ones 1000 units each way.
void append_guide(Vec3 p, Vec3 q, std::uint8_t kind, std::vector<Vec3>& out) {
    if (kind == 0) {
        out.push_back(p);
        out.push_back(q);
        return;
    }
    const float d = distance(p, q);
    // Written as a negation to reject NaN too; ends closer than this give no direction to extend.
    if (!(d >= 1e-6f)) return;
    const Vec3 m = (p + q) * 0.5f;
    const Vec3 u = (q - p) * (1.0f / d);
    // Measured from the midpoint: ends at x = 0 and x = 2 give a segment from -999 to 1001.
    out.push_back(m - u * 1000.0f);
    out.push_back(m + u * 1000.0f);
}

}  // namespace

// ---------------- selection outline ----------------

OutlineCache build_outline_cache(const Mesh& mesh) {
    // Walks the ring of each live face in parallel and records two things: which faces have a hard
    // edge to draw, so build_selection_lines can skip the others, and which edges are hard, so it
    // can tell when the selected edges cover them all.
    OutlineCache cache;
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    const auto& edges = mesh.edges();
    const auto& vertices = mesh.vertices();
    cache.face_has_outline.assign(faces.size(), 0);
    cache.hard_edge.assign(edges.size(), 0);
    std::atomic<bool> complete{true};
    const std::uint64_t bound = hes.size() + 1;
    auto vertex_ok = [&](std::uint32_t v) { return v < vertices.size() && vertices[v].alive; };
    parallel_chunks(faces.size(), kOutlineChunk, [&](std::uint64_t first, std::uint64_t end,
                                                     std::uint64_t) {
        for (std::uint64_t f = first; f < end; ++f) {
            const std::uint32_t start = faces[f].first_half_edge;
            if (!faces[f].alive || start >= hes.size()) continue;
            std::uint32_t h = start;
            for (std::uint64_t step = 0; step < bound; ++step) {
                const std::uint32_t e = hes[h].edge;
                const std::uint32_t next = hes[h].next;
                // An edge is hard when it is neither soft nor a seam. An id outside the edge array
                // counts as hard too, so a side without an edge record is still outlined.
                const bool hard = e >= edges.size() || (!edges[e].soft && !edges[e].seam);
                if (e < edges.size()) {
                    if (hard) {
                        // Faces of different ranges can share this edge and store at once, hence
                        // the atomic; face_has_outline[f] is written only by the range that owns f
                        // and needs none.
                        std::atomic_ref<std::uint8_t>(cache.hard_edge[e]).store(
                            1, std::memory_order_relaxed);
                    }
                } else {
                    // A side without an edge cannot enter hard_edge, so the count no longer covers
                    // every outline and the early return in build_selection_lines must not use it.
                    complete.store(false, std::memory_order_relaxed);
                }
                if (hard && cache.face_has_outline[f] == 0 && next < hes.size() &&
                    vertex_ok(hes[h].vertex) && vertex_ok(hes[next].vertex)) {
                    cache.face_has_outline[f] = 1;
                }
                if (next == start || next >= hes.size()) break;
                h = next;
            }
        }
    });
    cache.complete = complete.load();
    cache.hard_edge_count = static_cast<std::uint64_t>(
        std::count(cache.hard_edge.begin(), cache.hard_edge.end(), std::uint8_t{1}));
    return cache;
}

// Marks the chosen faces in one byte per face, then emits their hard edges in ascending face order
// as point pairs in mesh coordinates. Neither the order of the selection nor the split into
// parallel ranges affects the result. A hard edge between two marked faces is emitted once for
// each; edges in selected_edges are left out. A cache, when given, must describe this mesh as it
// is now.
void build_selection_lines(const Mesh& mesh, std::int32_t focus_face,
                           const std::vector<std::uint32_t>* selected_faces,
                           std::vector<Vec3>& out,
                           const std::vector<std::uint32_t>* selected_edges,
                           const OutlineCache* cache) {
    out.clear();
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    const auto& edges = mesh.edges();
    const auto& vertices = mesh.vertices();
    const std::vector<std::uint32_t>& selected = or_empty(selected_faces);
    std::vector<std::uint8_t> marked(faces.size(), 0);
    // Counts entries, not distinct faces: face 7 listed twice and also focused gives 3. That is
    // enough for the empty test, the choice of path and the reserve.
    std::atomic<std::uint64_t> marked_count{0};
    auto mark = [&](std::uint64_t first, std::uint64_t end, std::uint64_t) {
        std::uint64_t n = 0;
        for (std::uint64_t i = first; i < end; ++i) {
            const std::uint32_t f = selected[i];
            if (f < faces.size() && faces[f].alive) {
                // A face listed twice can fall in two ranges, so two threads may store here
                // together.
                std::atomic_ref<std::uint8_t>(marked[f]).store(1, std::memory_order_relaxed);
                ++n;
            }
        }
        marked_count.fetch_add(n, std::memory_order_relaxed);
    };
    if (selected.size() < kOutlineCacheFaces) {
        mark(0, selected.size(), 0);
    } else {
        parallel_chunks(selected.size(), kParallelIds, mark);
    }
    if (focus_face >= 0 && static_cast<std::uint64_t>(focus_face) < faces.size() &&
        faces[focus_face].alive) {
        marked[focus_face] = 1;
        marked_count.fetch_add(1);
    }
    if (marked_count.load() == 0) return;
    const std::vector<std::uint32_t>& sel_edges = or_empty(selected_edges);
    std::vector<std::uint8_t> edge_marks;
    if (!sel_edges.empty()) {
        edge_marks.assign(edges.size(), 0);
        parallel_chunks(sel_edges.size(), kParallelIds,
                        [&](std::uint64_t first, std::uint64_t end, std::uint64_t) {
                            for (std::uint64_t i = first; i < end; ++i) {
                                if (sel_edges[i] < edges.size()) {
                                    std::atomic_ref<std::uint8_t>(edge_marks[sel_edges[i]])
                                        .store(1, std::memory_order_relaxed);
                                }
                            }
                        });
        if (cache != nullptr && cache->complete) {
            std::uint64_t both = 0;
            for (std::size_t e = 0; e < edge_marks.size() && e < cache->hard_edge.size(); ++e) {
                both += edge_marks[e] != 0 && cache->hard_edge[e] != 0;
            }
            // Every hard edge is selected, so each segment would be skipped: with 12 hard edges
            // and all 12 marked, both is 12 and the walk is spared.
            if (both == cache->hard_edge_count) return;
        }
    }
    const std::uint64_t bound = hes.size() + 1;
    auto vertex_ok = [&](std::uint32_t v) { return v < vertices.size() && vertices[v].alive; };
    auto emit = [&](std::uint64_t first, std::uint64_t end, std::vector<Vec3>& list) {
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = first; f < end; ++f) {
            if (marked[f] == 0) continue;
            if (cache != nullptr && f < cache->face_has_outline.size() &&
                cache->face_has_outline[f] == 0) {
                continue;
            }
            ring.clear();
            const std::uint32_t start = faces[f].first_half_edge;
            if (start >= hes.size() || !hes[start].alive) continue;
            std::uint32_t h = start;
            // The step bound ends the walk on a damaged ring that never returns to its start.
            for (std::uint64_t step = 0; step < bound; ++step) {
                ring.push_back(h);
                const std::uint32_t next = hes[h].next;
                if (next == start || next >= hes.size()) break;
                h = next;
            }
            if (ring.size() < 3) continue;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const std::uint32_t e = hes[ring[i]].edge;
                const bool hard = e >= edges.size() || (!edges[e].soft && !edges[e].seam);
                if (!hard) continue;
                if (!edge_marks.empty() && e < edge_marks.size() && edge_marks[e] != 0) continue;
                const std::uint32_t a = hes[ring[i]].vertex;
                // The modulo joins the last corner to the first: in a ring of 4, corner 3 pairs
                // with (3 + 1) % 4 = 0.
                const std::uint32_t b = hes[ring[(i + 1) % ring.size()]].vertex;
                if (!vertex_ok(a) || !vertex_ok(b)) continue;
                list.push_back(vertices[a].position());
                list.push_back(vertices[b].position());
            }
        }
    };
    if (marked_count.load() < kOutlineCacheFaces || faces.size() <= kOutlineChunk) {
        // Room for three segments per marked entry, the outline of a triangle; larger rings make
        // the vector grow. With selected edges many segments may drop out, so nothing is reserved.
        if (sel_edges.empty()) out.reserve(6 * marked_count.load());
        emit(0, faces.size(), out);
        return;
    }
    // Rounded up: 40000 faces give 3 parts, the last one short.
    const std::uint64_t parts = (faces.size() + kOutlineChunk - 1) / kOutlineChunk;
    std::vector<std::vector<Vec3>> lists(parts);
    parallel_chunks(faces.size(), kOutlineChunk,
                    [&](std::uint64_t first, std::uint64_t end, std::uint64_t k) {
                        emit(first, end, lists[k]);
                    });
    // Joined by part number, not by finishing order, so equal input gives equal bytes and
    // same_bytes can find the lines unchanged.
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
}

// ---------------- guide dashes ----------------

void dash_guide_lines(const std::vector<Vec3>& segments, const Mat4& vp, std::int32_t width,
                      std::int32_t height, std::vector<Vec3>& out) {
    // Projects each segment to pixels, clips it to the viewport and appends dashes as point pairs
    // in normalised device coordinates. Lengths are measured in pixels, so dashes keep their size
    // on screen, and the result has to be made again when the view or the size changes. out is not
    // emptied first.
    if (width < 1 || height < 1) return;
    const float w = static_cast<float>(width);
    const float hgt = static_cast<float>(height);
    struct Clip {
        float x, y, w;
    };
    auto clip = [&](Vec3 p) {
        return Clip{vp.m[0] * p.x + vp.m[4] * p.y + vp.m[8] * p.z + vp.m[12],
                    vp.m[1] * p.x + vp.m[5] * p.y + vp.m[9] * p.z + vp.m[13],
                    vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15]};
    };
    constexpr float kNear = 1e-4f;
    for (std::size_t s = 0; s + 1 < segments.size(); s += 2) {
        Clip a = clip(segments[s]);
        Clip b = clip(segments[s + 1]);
        // Both ends lie at or behind the near limit, so nothing is visible. Past this test at most
        // one end can be there, so only one of the two moves below applies.
        if (a.w <= kNear && b.w <= kNear) continue;
        auto move_to_near = [&](Clip& end, const Clip& other) {
            // Linear in w: from end.w = -1 to other.w = 1, t is about 0.5. The denominator is
            // positive, as other.w is above kNear and end.w is not.
            const float t = (kNear - end.w) / (other.w - end.w);
            end = {end.x + (other.x - end.x) * t, end.y + (other.y - end.y) * t, kNear};
        };
        if (a.w <= kNear) move_to_near(a, b);
        if (b.w <= kNear) move_to_near(b, a);
        const float ax = (a.x / a.w + 1.0f) * w / 2.0f;
        const float ay = (a.y / a.w + 1.0f) * hgt / 2.0f;
        const float bx = (b.x / b.w + 1.0f) * w / 2.0f;
        const float by = (b.y / b.w + 1.0f) * hgt / 2.0f;
        const float dx = bx - ax;
        const float dy = by - ay;
        float t0 = 0.0f;
        float t1 = 1.0f;
        bool rejected = false;
        // Liang-Barsky clipping against the viewport grown by 8 pixels a side, in the order left,
        // right, bottom, top: p is the motion toward a border and q the distance to it. With ax =
        // -108 and dx = 200, the left border gives -100 / -200, so t0 = 0.5 and the line starts at
        // x = -8.
        const float p[4] = {-dx, dx, -dy, dy};
        const float q[4] = {ax + 8.0f, w + 8.0f - ax, ay + 8.0f, hgt + 8.0f - ay};
        for (int i = 0; i < 4 && !rejected; ++i) {
            if (std::fabs(p[i]) < 1e-12f) {
                if (q[i] < 0.0f) rejected = true;
                continue;
            }
            const float r = q[i] / p[i];
            // A negative p heads inward, so the crossing is an entry and raises t0; a positive one
            // is an exit and lowers t1.
            if (p[i] < 0.0f) {
                t0 = std::max(t0, r);
            } else {
                t1 = std::min(t1, r);
            }
        }
        if (rejected || t0 >= t1) continue;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float visible = (t1 - t0) * length;
        // Also drops NaN, and keeps a zero length from reaching the divisions below.
        if (!(visible >= 0.001f)) continue;
        const float ux = dx / length;
        const float uy = dy / length;
        const float sx = ax + dx * t0;
        const float sy = ay + dy * t0;
        // The pattern of 6 pixels on and 4 off is counted from the projected start a, not the
        // clipped one, so dashes do not slide as the border cuts the line. If 23 pixels are cut
        // off, k starts at -3: the first dash covers 0 to 3, the next 7 to 13.
        for (float k = -std::fmod(t0 * length, 10.0f); k < visible; k += 10.0f) {
            const float lo = std::max(0.0f, k);
            const float hi = std::min(visible, k + 6.0f);
            // Empty when the visible part starts inside a gap, as with k = -7, where the dash
            // would end at -1.
            if (!(hi > lo)) continue;
            out.push_back({(sx + ux * lo) / (w / 2.0f) - 1.0f, (sy + uy * lo) / (hgt / 2.0f) - 1.0f,
                           0.0f});
            out.push_back({(sx + ux * hi) / (w / 2.0f) - 1.0f, (sy + uy * hi) / (hgt / 2.0f) - 1.0f,
                           0.0f});
        }
    }
}

// ---------------- the scene chunks ----------------

namespace {

// Brings the highlight of the chunk's face blocks and the selection lines up to date. Without a
// chunk only the lines are made, from mesh placed by fallback. With unchanged inputs, only marked
// blocks rebuilt since are filled again and the lines stay. Otherwise levels, blocks and lines are
// redone and the inputs stored for the next call.
void update_selection_highlight(SceneChunks::State& s, MeshChunk* chunk, const Mat4& matrix,
                                const Mesh* mesh, const Mat4& fallback, std::int32_t focus,
                                const std::vector<std::uint32_t>* selected_faces,
                                const std::vector<std::uint32_t>* selected_edges) {
    const double t0 = steady_clock_ms();
    std::vector<Vec3> lines;
    double t_lines = t0;
    if (chunk == nullptr || chunk->mesh == nullptr) {
        // Chunk ids start at 1, so an extract id of 0 matches none and the next chunk gets all its
        // blocks refilled.
        s.highlight_valid = false;
        s.extract_chunk_id = 0;
        s.touched_blocks.clear();
        if (mesh != nullptr) {
            build_selection_lines(*mesh, focus, selected_faces, lines, selected_edges, nullptr);
            for (Vec3& p : lines) p = fallback.transform_point(p);
        }
        s.sel_mark_ms = 0;
        s.sel_highlight_ms = 0;
    } else {
        const Mesh& m = *chunk->mesh;
        const std::vector<std::uint32_t>& sel = or_empty(selected_faces);
        const std::vector<std::uint32_t>& sel_edges = or_empty(selected_edges);
        const std::uint32_t stamp = s.highlight_build_stamp;
        // The serial catches another mesh at the same address. Each array stamp must lie below the
        // stamp opened at the end of the last full update; one that does not counts as an edit.
        // The stamp list must match the block count because the short path indexes it by block.
        const bool fast =
            s.highlight_valid && s.highlight_chunk_id == chunk->id &&
            s.extract_chunk_id == chunk->id && s.highlight_mesh == &m &&
            s.highlight_mesh_serial == m.serial() && m.vertices().array_stamp() < stamp &&
            m.half_edges().array_stamp() < stamp && m.edges().array_stamp() < stamp &&
            m.faces().array_stamp() < stamp &&
            std::memcmp(matrix.m, s.highlight_matrix.m, sizeof(matrix.m)) == 0 &&
            focus == s.highlight_focus &&
            s.block_geometry_stamps.size() == chunk->face_blocks.size() &&
            sel == s.highlight_selected_faces && sel_edges == s.highlight_selected_edges;
        if (fast) {
            // Only these blocks were marked; for the others an empty highlight list already reads
            // as all zero.
            for (const std::uint32_t b : s.touched_blocks) {
                if (b >= chunk->face_blocks.size()) continue;
                if (chunk->face_blocks[b].geometry_stamp != s.block_geometry_stamps[b]) {
                    build_highlight_buffer(chunk->face_blocks[b], s.face_highlight);
                }
            }
            for (std::size_t b = 0; b < chunk->face_blocks.size(); ++b) {
                s.block_geometry_stamps[b] = chunk->face_blocks[b].geometry_stamp;
            }
            s.sel_mark_ms = 0;
            s.sel_highlight_ms = steady_clock_ms() - t0;
            s.sel_lines_ms = 0;
            return;
        }
        // Per-face levels over the mesh's faces: ids past the face count are stale selections.
        const std::uint64_t face_count = m.faces().size();
        std::vector<std::uint8_t> levels(face_count, 0);
        std::vector<std::uint8_t> marked(chunk->face_blocks.size(), 0);
        mark_selected_faces(sel, levels, marked);
        if (focus >= 0 && static_cast<std::uint64_t>(focus) < face_count) {
            // Written after mark_selected_faces, so 255 replaces whatever level the focused face
            // and its surface got there.
            levels[focus] = 255;
            std::vector<std::uint32_t> surface;
            m.selected_surface(static_cast<std::uint32_t>(focus), sel, surface);
            for (const std::uint32_t f : surface) {
                if (f < face_count) levels[f] = 255;
            }
            // A block holds 1024 faces and the shift by 10 divides by that: face 2500 lies in
            // block 2.
            const std::uint64_t block = static_cast<std::uint64_t>(focus) >> 10;
            if (block < marked.size()) marked[block] = 1;
        }
        std::vector<std::uint32_t> touched;
        for (std::uint32_t b = 0; b < marked.size(); ++b) {
            if (marked[b] != 0) touched.push_back(b);
        }
        // Newly marked blocks need their levels, and those marked last time need the old ones
        // removed. If the last update was on another chunk, nothing is known of this one's blocks
        // and all are refilled.
        std::vector<std::uint32_t> refill = touched;
        if (s.extract_chunk_id == chunk->id) {
            for (const std::uint32_t b : s.touched_blocks) {
                if (b < chunk->face_blocks.size()) refill.push_back(b);
            }
        } else {
            for (std::uint32_t b = 0; b < chunk->face_blocks.size(); ++b) refill.push_back(b);
        }
        std::sort(refill.begin(), refill.end());
        // Duplicates must go before the parallel fill, or two threads could write the same block.
        refill.erase(std::unique(refill.begin(), refill.end()), refill.end());
        const double t1 = steady_clock_ms();
        if (refill.size() < 5) {
            for (const std::uint32_t b : refill) build_highlight_buffer(chunk->face_blocks[b], levels);
        } else {
            parallel_chunks(refill.size(), 1, [&](std::uint64_t i, std::uint64_t, std::uint64_t) {
                build_highlight_buffer(chunk->face_blocks[refill[i]], levels);
            });
        }
        s.touched_blocks = touched;
        s.extract_chunk_id = chunk->id;
        const double t2 = steady_clock_ms();
        const OutlineCache* cache = nullptr;
        // Building the cache walks every live face's ring, so it is kept for large selections;
        // smaller ones walk just the rings of the marked faces.
        if (sel.size() >= kOutlineCacheFaces) {
            const bool valid =
                s.outline_cache_mesh == &m && s.outline_cache_serial == m.serial() &&
                s.outline_cache.face_has_outline.size() == face_count &&
                s.outline_cache.hard_edge.size() == m.edges().size() &&
                s.outline_cache_stamp > m.vertices().array_stamp() &&
                s.outline_cache_stamp > m.half_edges().array_stamp() &&
                s.outline_cache_stamp > m.edges().array_stamp() &&
                s.outline_cache_stamp > m.faces().array_stamp();
            if (!valid) {
                // Taken before the cache is built; the cache holds as long as this stamp stays
                // above all four array stamps.
                s.outline_cache_stamp = open_block_epoch();
                s.outline_cache = build_outline_cache(m);
                s.outline_cache_mesh = &m;
                s.outline_cache_serial = m.serial();
            }
            cache = &s.outline_cache;
        }
        build_selection_lines(m, focus, selected_faces, lines, selected_edges, cache);
        for (Vec3& p : lines) p = matrix.transform_point(p);
        s.highlight_valid = true;
        s.highlight_chunk_id = chunk->id;
        s.highlight_mesh = &m;
        s.highlight_mesh_serial = m.serial();
        s.highlight_matrix = matrix;
        s.highlight_focus = focus;
        s.highlight_selected_faces = sel;
        s.highlight_selected_edges = sel_edges;
        // Kept for the short path above; the move has to come after the last refill that reads the
        // levels.
        s.face_highlight = std::move(levels);
        s.block_geometry_stamps.resize(chunk->face_blocks.size());
        for (std::size_t b = 0; b < chunk->face_blocks.size(); ++b) {
            s.block_geometry_stamps[b] = chunk->face_blocks[b].geometry_stamp;
        }
        s.highlight_build_stamp = open_block_epoch();
        s.sel_mark_ms = t1 - t0;
        s.sel_highlight_ms = t2 - t1;
        t_lines = t2;
    }
    // Equal lines keep the old revision, so consumers have nothing new to take up.
    if (!same_bytes(lines, s.selection_lines)) {
        s.selection_lines = std::move(lines);
        s.overlay_revision = next_gpu_revision();
    }
    s.sel_lines_ms = steady_clock_ms() - t_lines;
}

}  // namespace

SceneChunks::SceneChunks() : state_(std::make_unique<State>()) {}
SceneChunks::~SceneChunks() = default;

// Matches records to chunks, then rebuilds, then updates the overlays; the highlight comes last
// because it is filled into the blocks as rebuilt. A budget above zero becomes one deadline for
// all chunks, so those early in the list draw on it first.
SceneSyncStats SceneChunks::sync(const Document& document, const Mesh* root_mesh,
                                 const MeshBuildOptions& options, double budget_ms) {
    State& s = *state_;
    std::vector<VisibleMesh> records;
    document.collect_visible_meshes(records, root_mesh);
    const SceneNode* root = document.root();
    const bool has_root = std::any_of(records.begin(), records.end(),
                                      [&](const VisibleMesh& r) { return r.node == root; });
    // The root gets a record even if the document did not list it, because it is the active node
    // when none is open and the highlight needs its placement.
    if (!has_root && root != nullptr) {
        VisibleMesh r;
        r.world = root->transform;
        r.mesh = root_mesh != nullptr ? root_mesh : &root->mesh;
        r.node = root;
        r.material = -1;
        records.insert(records.begin(), r);
    }
    const SceneNode* active = options.open_node != nullptr ? options.open_node : root;
    // With a node open, another node is outside when child_toward finds no child of the open one
    // leading to it; with none open, nothing is outside.
    auto outside_open = [&](const SceneNode* node) {
        return options.open_node != nullptr && node != nullptr && node != options.open_node &&
               document.child_toward(options.open_node, node) == nullptr;
    };

    SceneSyncStats stats;
    const double t0 = steady_clock_ms();
    const double deadline = budget_ms > 0 ? t0 + budget_ms : 0.0;
    ++s.sync_count;
    s.last_options = options;

    const std::uint64_t oh = options_hash(options);
    const bool options_changed = !s.options_hash_valid || oh != s.options_hash;
    s.options_hash = oh;
    s.options_hash_valid = true;

    std::vector<std::uint64_t> hashes;
    if (options.materials != nullptr) {
        hashes.reserve(options.materials->size());
        for (std::size_t i = 0; i < options.materials->size(); ++i) {
            hashes.push_back(material_hash((*options.materials)[i], i, options));
        }
    }
    // Sized for the longer list, so added and removed ids count as changed too: going from 3
    // materials to 5 flags ids 3 and 4.
    std::vector<std::uint8_t> material_changes(std::max(hashes.size(), s.material_hashes.size()), 0);
    bool any_material_change = false;
    for (std::size_t i = 0; i < material_changes.size(); ++i) {
        const bool changed = i >= hashes.size() || i >= s.material_hashes.size() ||
                             hashes[i] != s.material_hashes[i];
        material_changes[i] = changed ? 1 : 0;
        any_material_change |= changed;
    }
    if (!any_material_change) material_changes.clear();
    s.material_hashes = hashes;

    using Key = std::tuple<const Mesh*, std::uint64_t, std::int32_t, bool, bool>;
    // Placements with equal keys share one chunk: ten copies of a mesh with the same inherited
    // material and shadow flags make one chunk and ten placements. The serial tells a new mesh
    // from an old one at the same address. The mesh pointer is copied, not followed, so keys of
    // retired chunks can be made even if their mesh is gone.
    auto key_of = [](const MeshChunk& c) {
        return Key{c.mesh, c.mesh_serial, c.material, c.casts_shadows, c.receives_shadows};
    };
    std::vector<std::unique_ptr<MeshChunk>> old_chunks = std::move(s.chunks);
    std::vector<std::unique_ptr<ChunkBuildState>> old_states = std::move(s.build_states);
    s.chunks.clear();
    s.build_states.clear();
    std::map<Key, std::size_t> old_index;
    for (std::size_t i = 0; i < old_chunks.size(); ++i) old_index.emplace(key_of(*old_chunks[i]), i);
    std::map<Key, std::size_t> met;
    std::vector<ChunkPlacement> placements;
    for (const VisibleMesh& r : records) {
        if (r.mesh == nullptr) continue;
        const bool casts = r.node == nullptr || r.node->cast_shadows;
        const bool receives = r.node == nullptr || r.node->receive_shadows;
        const Key key{r.mesh, r.mesh->serial(), r.material, casts, receives};
        std::size_t index;
        // Looks first among the chunks placed in this sync, then those of the last one, then the
        // retired ones; a new chunk is made only if all three fail.
        const auto found = met.find(key);
        if (found != met.end()) {
            index = found->second;
        } else {
            const auto old = old_index.find(key);
            if (old != old_index.end() && old_chunks[old->second] != nullptr) {
                s.chunks.push_back(std::move(old_chunks[old->second]));
                s.build_states.push_back(std::move(old_states[old->second]));
            } else {
                const auto retired = std::find_if(s.retired.begin(), s.retired.end(),
                                                  [&](const RetiredChunk& rc) {
                                                      return key_of(*rc.chunk) == key;
                                                  });
                if (retired != s.retired.end()) {
                    s.chunks.push_back(std::move(retired->chunk));
                    s.build_states.push_back(std::move(retired->state));
                    s.retired.erase(retired);
                } else {
                    auto chunk = std::make_unique<MeshChunk>();
                    chunk->id = s.next_chunk_id++;
                    chunk->mesh = r.mesh;
                    chunk->mesh_serial = r.mesh->serial();
                    chunk->material = r.material;
                    chunk->casts_shadows = casts;
                    chunk->receives_shadows = receives;
                    s.chunks.push_back(std::move(chunk));
                    s.build_states.push_back(std::make_unique<ChunkBuildState>());
                }
            }
            index = s.chunks.size() - 1;
            met.emplace(key, index);
        }
        ChunkPlacement p;
        p.chunk_index = static_cast<std::uint32_t>(index);
        p.chunk_id = s.chunks[index]->id;
        p.world = r.world;
        p.node = r.node;
        p.is_active = r.node == active;
        p.outside_open = outside_open(r.node);
        placements.push_back(p);
    }
    // What is still here was not claimed by any record and retires, stamped with this sync.
    for (std::size_t i = 0; i < old_chunks.size(); ++i) {
        if (old_chunks[i] == nullptr) continue;
        s.retired.push_back({std::move(old_chunks[i]), std::move(old_states[i]),
                             static_cast<std::uint64_t>(s.sync_count)});
    }
    if (s.retired.size() > kRetiredChunkLimit) {
        // Latest retired first, so the cut drops those out of use longest; the stable sort keeps
        // the order among chunks retired by the same sync.
        std::stable_sort(s.retired.begin(), s.retired.end(),
                         [](const RetiredChunk& a, const RetiredChunk& b) {
                             return a.retired_at > b.retired_at;
                         });
        s.retired.resize(kRetiredChunkLimit);
    }

    for (std::size_t i = 0; i < s.chunks.size(); ++i) {
        ChunkBuildState& state = *s.build_states[i];
        if (options_changed) state.dirty = true;
        // A chunk back from the retired list may have missed option or material changes.
        if (state.built_options_valid && state.built_options_hash != oh) state.dirty = true;
        // Starts from the changes since the last sync, then compares with the hashes the chunk
        // itself last saw if they differ, as a chunk retired for a while may have missed several
        // changes.
        std::vector<std::uint8_t> changes = material_changes;
        if (state.built_options_valid && state.built_material_hashes != hashes) {
            changes.assign(std::max(hashes.size(), state.built_material_hashes.size()), 0);
            for (std::size_t m = 0; m < changes.size(); ++m) {
                changes[m] = m >= hashes.size() || m >= state.built_material_hashes.size() ||
                             hashes[m] != state.built_material_hashes[m];
            }
        }
        rebuild_chunk(*s.chunks[i], state, options, changes, deadline, stats);
        // Recorded even if blocks are still pending, so a change is reported to rebuild_chunk once
        // and unfinished work must be carried over in the build state.
        state.built_options_hash = oh;
        state.built_options_valid = true;
        state.built_material_hashes = hashes;
    }

    if (!placements_equal(placements, s.placements)) s.placement_revision = next_gpu_revision();
    s.placements = std::move(placements);

    // Guides and dimensions.
    const Mesh* root_own = root_mesh != nullptr ? root_mesh : (root != nullptr ? &root->mesh : nullptr);
    std::vector<Vec3> guides;
    std::vector<Vec3> dims;
    if (options.show_guides && root_own != nullptr) {
        // The root's guides go in untransformed, those of other meshes are brought to world space
        // by their record. Skipping the root's mesh below keeps its guides from appearing twice.
        for (const Guide& g : root_own->guides()) append_guide(g.a, g.b, g.infinite, guides);
        for (const VisibleMesh& r : records) {
            if (r.mesh == nullptr || r.mesh == root_own) continue;
            for (const Guide& g : r.mesh->guides()) {
                append_guide(r.world.transform_point(g.a), r.world.transform_point(g.b),
                             g.infinite, guides);
            }
        }
    }
    if (options.show_dimensions && root_own != nullptr) {
        const DimensionSet& set = root_own->dimensions();
        for (std::size_t i = 0; i < set.size(); ++i) {
            const Dimension& d = set[i];
            const DimensionLayout layout = d.layout(Vec3{});
            if (!layout.valid) continue;
            if (d.kind == kDimAngle) {
                // n arc points become n - 1 separate segments; the k + 1 test also copes with an
                // empty arc, where size() - 1 would wrap.
                const std::vector<Vec3> arc = angular_arc_points(layout, d.centre, 32);
                for (std::size_t k = 0; k + 1 < arc.size(); ++k) {
                    dims.push_back(arc[k]);
                    dims.push_back(arc[k + 1]);
                }
            } else {
                dims.push_back(layout.line_start);
                dims.push_back(layout.line_end);
            }
            if (layout.show_extensions) {
                dims.push_back(layout.ext1_start);
                dims.push_back(layout.ext1_end);
                dims.push_back(layout.ext2_start);
                dims.push_back(layout.ext2_end);
            }
        }
    }
    if (!same_bytes(guides, s.guide_lines) || !same_bytes(dims, s.dimension_lines)) {
        s.guide_lines = std::move(guides);
        s.dimension_lines = std::move(dims);
        s.overlay_revision = next_gpu_revision();
    }

    // Selection highlight on the active placement's chunk.
    MeshChunk* active_chunk = nullptr;
    Mat4 active_matrix;
    // The first active placement wins; with none, active_chunk stays null and the selection lines
    // come from the root mesh.
    for (const ChunkPlacement& p : s.placements) {
        if (p.is_active) {
            active_chunk = s.chunks[p.chunk_index].get();
            active_matrix = p.world;
            break;
        }
    }
    update_selection_highlight(s, active_chunk, active_matrix, root_own,
                               root != nullptr ? root->transform : Mat4{}, options.focus_face,
                               options.selected_faces, options.selected_edges);
    stats.sel_mark_ms = s.sel_mark_ms;
    stats.sel_highlight_ms = s.sel_highlight_ms;
    stats.sel_lines_ms = s.sel_lines_ms;
    stats.total_ms = steady_clock_ms() - t0;
    return stats;
}

// Refreshes the highlight without a full sync, for the active placement of this mesh and with the
// caller's matrix in place of the stored one. False means the mesh has no active placement and
// nothing was changed.
bool SceneChunks::update_selection(const Mesh& mesh, std::int32_t focus_face,
                                   const std::vector<std::uint32_t>* selected_faces,
                                   const Mat4& world,
                                   const std::vector<std::uint32_t>* selected_edges) {
    State& s = *state_;
    for (const ChunkPlacement& p : s.placements) {
        if (!p.is_active || s.chunks[p.chunk_index]->mesh != &mesh) continue;
        update_selection_highlight(s, s.chunks[p.chunk_index].get(), world, &mesh, world,
                                   focus_face, selected_faces, selected_edges);
        return true;
    }
    return false;
}

bool SceneChunks::preparation_left() const {
    return std::any_of(state_->build_states.begin(), state_->build_states.end(),
                       [](const auto& b) { return b->preparation_left; });
}

void SceneChunks::continue_preparation(const std::atomic<bool>& stop, SceneSyncStats& stats) {
    State& s = *state_;
    // The flag is tested between chunks and also passed down with the options of the last sync.
    for (std::size_t i = 0; i < s.chunks.size() && !stop.load(std::memory_order_relaxed); ++i)
        continue_chunk_preparation(*s.chunks[i], *s.build_states[i], s.last_options, stop, stats);
}

const std::vector<std::unique_ptr<MeshChunk>>& SceneChunks::chunks() const {
    return state_->chunks;
}
const std::vector<ChunkPlacement>& SceneChunks::placements() const {
    return state_->placements;
}
std::uint64_t SceneChunks::placement_revision() const {
    return state_->placement_revision;
}
const std::vector<Vec3>& SceneChunks::selection_lines() const {
    return state_->selection_lines;
}
const std::vector<Vec3>& SceneChunks::guide_lines() const {
    return state_->guide_lines;
}
const std::vector<Vec3>& SceneChunks::dimension_lines() const {
    return state_->dimension_lines;
}
std::uint64_t SceneChunks::overlay_revision() const {
    return state_->overlay_revision;
}
bool SceneChunks::has_pending_work() const {
    return std::any_of(state_->build_states.begin(), state_->build_states.end(),
                       [](const auto& b) { return b->pending != 0; });
}
// Counts face and edge blocks alike, whatever their size: 3 built of 4 gives 0.75. With no blocks
// at all the answer is 1, so an empty scene counts as finished.
float SceneChunks::built_fraction() const {
    std::uint64_t built = 0;
    std::uint64_t total = 0;
    for (const auto& c : state_->chunks) {
        for (const ChunkBlock& b : c->face_blocks) built += b.built != 0;
        for (const ChunkBlock& b : c->edge_blocks) built += b.built != 0;
        total += c->face_blocks.size() + c->edge_blocks.size();
    }
    return total == 0 ? 1.0f : static_cast<float>(built) / static_cast<float>(total);
}
SceneSyncStats SceneChunks::selection_stats() const {
    SceneSyncStats s;
    s.sel_mark_ms = state_->sel_mark_ms;
    s.sel_highlight_ms = state_->sel_highlight_ms;
    s.sel_lines_ms = state_->sel_lines_ms;
    return s;
}
bool SceneChunks::world_bounds(Vec3& min, Vec3& max) const {
    Aabb box;
    bool any = false;
    for (const ChunkPlacement& p : state_->placements) {
        const MeshChunk& c = *state_->chunks[p.chunk_index];
        if (!c.bounds_valid) continue;
        // The bits of i choose the corner: 5 is binary 101, so max x, min y, max z. All eight are
        // needed, because a rotation can make any of them the extreme; the result may be larger
        // than the geometry itself.
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{(i & 1) ? c.bounds[3] : c.bounds[0], (i & 2) ? c.bounds[4] : c.bounds[1],
                              (i & 4) ? c.bounds[5] : c.bounds[2]};
            box.include_point(p.world.transform_point(corner));
        }
        any = true;
    }
    // min and max are left untouched when no placement has a valid box.
    if (!any) return false;
    min = box.min;
    max = box.max;
    return true;
}
std::size_t SceneChunks::retired_count() const {
    return state_->retired.size();
}

}  // namespace zelkor::gpu
