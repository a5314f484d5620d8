// Long vertex and face lists of a memory text, and the long attribute sections, read in
// parallel chunks of lines: the lines are found a window of chunks at a time, each chunk
// parses its own, and the faces of all chunks are built with one bulk call, their link
// candidates known from the rings. One pass over the list's bytes to cut it, one to parse it.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/foundation/background.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"
#include "core/persist/mesh_block_internal.h"
#include "core/persist/read_failure.h"

namespace zelkor::native {

namespace {

// body(k) for every chunk k < n: on the thread pool, passing an exception (exhausted
// memory) on to the caller, or one by one with a safe point before each on a background
// worker.
template <class Body>
void for_each_chunk(std::uint64_t n, Body&& body) {
    auto run = [&body](std::uint64_t k, std::uint64_t, std::uint64_t) { body(k); };
    if (background::is_worker()) {
        parallel_chunks_yielding(n, 1, run);
    } else {
        parallel_chunks(n, 1, run);
    }
}

constexpr std::uint64_t kTextChunk = std::uint64_t(1) << 18;

std::uint64_t count_line_feeds(const char* p, std::uint64_t n) {
    std::uint64_t c = 0;
    for (std::uint64_t i = 0; i < n; ++i) c += p[i] == '\n' ? 1 : 0;
    return c;
}

// The byte after the line that starts at S (its line feed included).
std::uint64_t line_end(std::string_view text, std::uint64_t s) {
    const void* lf = std::memchr(text.data() + s, '\n', text.size() - s);
    return lf == nullptr ? text.size()
                         : static_cast<std::uint64_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// The first line start in [b, e) of chunk bytes, or e when none.
std::uint64_t first_line_start(std::string_view text, std::uint64_t start, std::uint64_t b,
                               std::uint64_t e) {
    if (b == start) return b;
    const void* lf = std::memchr(text.data() + b - 1, '\n', e - b);
    return lf == nullptr ? e
                         : static_cast<std::uint64_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

}  // namespace

bool find_line_chunks(std::string_view text, std::uint64_t start, std::uint64_t count,
                      LineChunks& out) {
    constexpr std::uint64_t kWindow = 64;
    const std::uint64_t size = text.size();
    out = LineChunks{};
    out.start = start;
    out.count = count;
    std::vector<std::uint64_t> found(kWindow);
    std::uint64_t lines = 0;
    std::uint64_t b = start;
    while (lines < count && b < size) {
        const std::uint64_t chunks = std::min(kWindow, (size - b + kTextChunk - 1) / kTextChunk);
        for_each_chunk(chunks, [&](std::uint64_t k) {
            const std::uint64_t cb = b + k * kTextChunk;
            const std::uint64_t ce = std::min(cb + kTextChunk, size);
            // Starts in [cb, ce): START itself, and one after each line feed in
            // [cb - 1, ce - 1).
            const std::uint64_t from = cb == start ? cb : cb - 1;
            found[k] = (cb == start ? 1 : 0) + count_line_feeds(text.data() + from, ce - 1 - from);
        });
        for (std::uint64_t k = 0; k < chunks && lines < count; ++k) {
            out.begin.push_back(b + k * kTextChunk);
            out.first_line.push_back(lines);
            lines += found[k];
        }
        b += chunks * kTextChunk;
    }
    if (lines < count) return false;
    const std::uint64_t last = out.begin.back();
    const std::uint64_t last_end = std::min(last + kTextChunk, size);
    out.begin.push_back(last_end);
    std::uint64_t s = first_line_start(text, start, last, last_end);
    for (std::uint64_t i = out.first_line.back(); i + 1 < count; ++i) s = line_end(text, s);
    out.end = line_end(text, s);
    return true;
}

namespace {

// The lines that start in chunk k.
std::uint64_t chunk_line_count(const LineChunks& lc, std::uint64_t k) {
    return (k + 1 < lc.chunks() ? lc.first_line[k + 1] : lc.count) - lc.first_line[k];
}

// fn(index, line) for the lines of chunk k, in order.
template <class Fn>
void for_chunk_lines(std::string_view text, const LineChunks& lc, std::uint64_t k, Fn&& fn) {
    const std::uint64_t ce = lc.begin[k + 1];
    std::uint64_t s = first_line_start(text, lc.start, lc.begin[k], ce);
    for (std::uint64_t i = lc.first_line[k]; s < ce && i < lc.count; ++i) {
        const std::uint64_t e = line_end(text, s);
        const std::uint64_t len = e - s - (text[e - 1] == '\n' ? 1 : 0);
        fn(i, std::string_view(text.data() + s, len));
        s = e;
    }
}

}  // namespace

bool read_vertex_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc) {
    const std::uint32_t first = append_fresh_vertices(c.mesh, lc.count);
    Vertex* vertices = c.mesh.vertices().raw_data() + first;
    // The first bad line of each chunk (lc.count when none), so the refusal names the
    // first one of the block whatever the thread count; and the vertices kept just past the
    // bound, the first and how many.
    struct ChunkState {
        std::uint64_t bad = 0;
        std::uint64_t first_rounded = 0;
        std::uint64_t rounded = 0;
    };
    std::vector<ChunkState> state(lc.chunks(), ChunkState{lc.count, lc.count, 0});
    for_each_chunk(lc.chunks(), [&](std::uint64_t k) {
        for_chunk_lines(text, lc, k, [vertices, &state, k](std::uint64_t i, std::string_view line) {
            LineCursor cur(line);
            std::int32_t alive = 0;
            Vec3 p;
            ChunkState& st = state[k];
            if (read_vertex_fields(cur, alive, p) && st.bad > i) {
                bool rounded = false;
                if (vertex_line_fault(line, rounded).kind != VertexFault::Kind::none) {
                    st.bad = i;
                } else if (rounded) {
                    st.first_rounded = std::min(st.first_rounded, i);
                    ++st.rounded;
                }
            }
            Vertex rec;
            rec.set_position(p);
            if (alive == 0) rec.alive = 0;
            vertices[i] = rec;
        });
    });
    const std::uint64_t first_line = line_number_at(text, lc.start);
    std::uint64_t rounded = 0, first_rounded = lc.count;
    for (std::uint64_t k = 0; k < lc.chunks(); ++k) {
        rounded += state[k].rounded;
        first_rounded = std::min(first_rounded, state[k].first_rounded);
        if (state[k].bad == lc.count) continue;
        std::uint64_t s = first_line_start(text, lc.start, lc.begin[k], lc.begin[k + 1]);
        for (std::uint64_t i = lc.first_line[k]; i < state[k].bad; ++i) s = line_end(text, s);
        const std::uint64_t e = line_end(text, s);
        const std::string_view line(text.data() + s, e - s - (text[e - 1] == '\n' ? 1 : 0));
        bool unused = false;
        return report_vertex_fault(first_line + state[k].bad, state[k].bad, lc.count,
                                   vertex_line_fault(line, unused));
    }
    if (rounded != 0) note_rounded_vertices(first_line + first_rounded, first_rounded, rounded);
    const std::uint64_t base = c.vertex_map.size();
    c.vertex_map.resize(base + lc.count);
    for (std::uint64_t i = 0; i < lc.count; ++i) {
        c.vertex_map[base + i] = static_cast<std::uint32_t>(first + i);
    }
    return true;
}

namespace {

// The twin-link candidates of islands just built from PARTS, whose first half-edge was
// FIRST_HALF_EDGE: in edge order, each as the candidate filter gives it (a fresh island's
// face half-edge always passes, unless its two ends are one vertex).
RecordVector<TwinCandidate> island_candidates(const std::vector<RingPart>& parts,
                                              std::uint64_t first_half_edge) {
    const std::uint64_t chunks = parts.size();
    std::vector<std::uint64_t> corner_base(chunks + 1, 0);
    std::vector<std::uint64_t> kept_base(chunks + 1, 0);
    for_each_chunk(chunks, [&](std::uint64_t k) {
        const RingPart& part = parts[k];
        std::uint64_t at = 0, kept = 0;
        for (std::uint32_t n : part.sizes) {
            const std::uint32_t* r = part.ids.data() + at;
            for (std::uint32_t j = 0; j < n; ++j) kept += r[j] != r[j + 1 == n ? 0 : j + 1];
            at += n;
        }
        corner_base[k + 1] = part.ids.size();
        kept_base[k + 1] = kept;
    });
    for (std::uint64_t k = 0; k < chunks; ++k) {
        corner_base[k + 1] += corner_base[k];
        kept_base[k + 1] += kept_base[k];
    }
    // Every slot is written below.
    RecordVector<TwinCandidate> out;
    {
        OverwriteGrowth unwritten;
        out.resize(kept_base[chunks]);
    }
    for_each_chunk(chunks, [&](std::uint64_t k) {
        const RingPart& part = parts[k];
        std::uint64_t at = 0;
        TwinCandidate* o = out.data() + kept_base[k];
        for (std::uint32_t n : part.sizes) {
            const std::uint32_t* r = part.ids.data() + at;
            const std::uint64_t b = first_half_edge + 2 * (corner_base[k] + at);
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t to = r[j + 1 == n ? 0 : j + 1];
                if (r[j] != to) *o++ = TwinCandidate{static_cast<std::uint32_t>(b + j), r[j], to};
            }
            at += n;
        }
    });
    return out;
}

}  // namespace

std::uint64_t read_face_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc,
                               RecordVector<TwinCandidate>& known, StepClock& clock,
                               bool& fault) {
    const std::uint64_t chunks = lc.chunks();
    std::vector<RingPart> parts(chunks);
    std::vector<std::vector<std::uint32_t>> line_rings(chunks);  // per line: first ring or kNoId
    std::vector<std::uint8_t> hidden_layer(chunks, 0);           // a ring on layer -1
    // Each chunk's first line that refuses the file: its index, the line and why.
    struct Fault {
        std::uint64_t index = UINT64_MAX;
        std::string_view line;
        FaceLine parsed;
        FaceLineFault why = FaceLineFault::none;
    };
    std::vector<Fault> faults(chunks);
    for_each_chunk(chunks, [&](std::uint64_t k) {
        RingPart& part = parts[k];
        std::vector<std::uint32_t>& firsts = line_rings[k];
        // The chunk's line count is known; a line makes one ring unless it falls back to a
        // fan. Four corners a ring is the common case, and no ring has more ids than half
        // the chunk's bytes; longer rings and fans grow the lists.
        const std::uint64_t lines = chunk_line_count(lc, k);
        const std::uint64_t bytes = lc.begin[k + 1] - lc.begin[k];
        firsts.reserve(lines);
        part.sizes.reserve(lines);
        part.attributes.reserve(lines);
        part.ids.reserve(std::min(4 * lines, bytes / 2));
        FaceLine parsed;
        std::vector<std::uint32_t> ring;
        for_chunk_lines(text, lc, k, [&](std::uint64_t index, std::string_view line) {
            parse_face_line(line, parsed);
            firsts.push_back(kNoId);
            const FaceLineFault why = queue_face_line_rings(
                c.vertex_map, parsed, ring,
                [&](const std::uint32_t* ids, std::size_t n, const FaceAttributes& a) {
                    if (firsts.back() == kNoId) {
                        firsts.back() = static_cast<std::uint32_t>(part.sizes.size());
                    }
                    part.ids.insert(part.ids.end(), ids, ids + n);
                    part.sizes.push_back(static_cast<std::uint32_t>(n));
                    part.attributes.push_back(a);
                    if (a.layer == kInvalidLayer) hidden_layer[k] = 1;
                });
            if (why != FaceLineFault::none && faults[k].index == UINT64_MAX) {
                faults[k] = {index, line, parsed, why};
            }
        });
    });
    clock.mark(&MeshBlockReadTimes::face_lines);
    for (const Fault& f : faults) {
        if (f.index == UINT64_MAX) continue;
        fault = true;
        report_face_line_fault(
            line_number_at(text, static_cast<std::uint64_t>(f.line.data() - text.data())), f.index,
            f.line, f.parsed, f.why, c.vertex_map.size(), lc.count);
        return 0;
    }
    std::vector<std::uint64_t> ring_base(chunks + 1, 0);
    for (std::uint64_t k = 0; k < chunks; ++k) ring_base[k + 1] = ring_base[k] + parts[k].sizes.size();
    // The face of ring r of chunk k.
    std::vector<std::uint32_t> alone;  // filled only when the bulk build refuses
    std::uint32_t first_face = 0;
    const std::uint64_t first_half_edge = c.mesh.half_edges().size();
    const std::uint64_t first_edge = c.mesh.edges().size();
    std::uint64_t built_edges = 0;
    // The bulk build makes a face a ring and two half-edges and an edge a corner. With the
    // rings known, the headroom for later edits is reserved before it writes them, so that
    // the arrays are never moved to a larger home afterwards (the estimate made before the
    // lines were read falls short of quads).
    std::uint64_t corners = 0;
    for (const RingPart& part : parts) corners += part.ids.size();
    c.mesh.faces().reserve(headroom(c.mesh.faces().size() + (ring_base[chunks] - ring_base[0])));
    c.mesh.half_edges().reserve(headroom(c.mesh.half_edges().size() + 2 * corners));
    c.mesh.edges().reserve(headroom(c.mesh.edges().size() + corners));
    if (!add_faces_from_ring_parts(c.mesh, parts, first_face)) {
        // Not expected: the rings were checked. Built one by one, in order.
        for (const RingPart& part : parts) {
            std::uint64_t at = 0;
            for (std::uint64_t i = 0; i < part.sizes.size(); ++i) {
                alone.push_back(build_ring_alone(c.mesh, part.ids.data() + at, part.sizes[i],
                                                 part.attributes[i]));
                at += part.sizes[i];
            }
        }
    } else {
        built_edges = c.mesh.edges().size() - first_edge;
        known = island_candidates(parts, first_half_edge);
        // The bulk builder reads layer -1 as "keep the default"; a face read on
        // layer -1 (hidden) stays there.
        for (std::uint64_t k = 0; k < chunks; ++k) {
            if (hidden_layer[k] == 0) continue;
            for (std::uint64_t i = 0; i < parts[k].attributes.size(); ++i) {
                if (parts[k].attributes[i].layer == kInvalidLayer) {
                    c.mesh.faces().write(first_face + ring_base[k] + i).layer = kInvalidLayer;
                }
            }
        }
    }
    const std::uint64_t base = c.face_map.size();
    c.face_map.resize(base + lc.count);
    for (std::uint64_t k = 0; k < chunks; ++k) {
        const std::vector<std::uint32_t>& firsts = line_rings[k];
        for (std::uint64_t j = 0; j < firsts.size(); ++j) {
            std::uint32_t face = kNoId;
            if (firsts[j] != kNoId) {
                const std::uint64_t r = ring_base[k] + firsts[j];
                face = alone.empty() ? static_cast<std::uint32_t>(first_face + r) : alone[r];
            }
            c.face_map[base + lc.first_line[k] + j] = face;
        }
    }
    return built_edges;
}

bool read_counted_section_chunked(
    std::istream& in, std::string_view header, std::string_view name,
    const std::function<void(std::uint64_t)>& prepare,
    const std::function<void(std::uint64_t, std::uint64_t, std::string_view)>& entry) {
    const std::uint64_t count = header_count(header);
    if (!check_block_size(in, count, name, header)) return false;
    if (!check_count_text(header, name)) return false;
    BlockLines lines(in);
    LineChunks lc;
    if (lines.memory() && count >= kParallelLinesFrom &&
        find_line_chunks(lines.text(), lines.position(), count, lc)) {
        prepare(lc.chunks());
        for_each_chunk(lc.chunks(), [&](std::uint64_t k) {
            for_chunk_lines(lines.text(), lc, k,
                            [&](std::uint64_t i, std::string_view line) { entry(k, i, line); });
        });
        lines.skip_to(lc.end);
        lines.finish();
        return true;
    }
    prepare(1);
    std::string line;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return report_truncated_block(name);
        entry(0, i, line);
    }
    return true;
}

}  // namespace zelkor::native
