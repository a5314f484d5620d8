// The face and edge attribute sections of the MESH block: FACE_UV,
// FACE_EXTRAS, SOFT_EDGES, HIDDEN_EDGES, SEAM_EDGES, SHARED_PAIR_EDGES and
// LAYER_VIS. Edge flags travel as vertex pairs (edges get new ids when read);
// every pair line is applied through one lookup in the block's edge-pair index.
// Where two face edges join the same two vertices with different flags, the
// pair alone cannot tell them apart: SHARED_PAIR_EDGES names each by a face
// along it. Its cost is one pass over the edges, and only when some edge is
// flagged (one pass tells which flags are in use). The writer's passes over the
// edges and its pair lines run in parallel chunks.
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "core/foundation/parallel.h"
#include "core/mesh/parallel_ranges.h"
#include "core/persist/face_uv_store.h"
#include "core/persist/mesh_block.h"
#include "core/persist/mesh_sections.h"
#include "core/math/finite.h"
#include "core/persist/line_fields.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

// The edges are tested in parallel chunks and their pairs sorted on several threads; a
// pair is its own sort key, so the order is the one a serial sort gives.
template <class Test>
std::vector<EdgePair> collect_edge_pairs(const Mesh& mesh, Test&& test) {
    const auto& edges = mesh.edges();
    const auto& half_edges = mesh.half_edges();
    const auto ends = [&](std::uint32_t id, std::uint32_t& a, std::uint32_t& b) {
        const Edge& e = edges[id];
        if (!e.alive || !test(e) || e.half_edge >= half_edges.size()) return false;
        const HalfEdge& h = half_edges[e.half_edge];
        if (h.twin >= half_edges.size()) return false;
        // A loose edge carries its flags in its own section; its pair must not land on a
        // face edge that joins the same two vertices when the file is read.
        if (!mesh.half_edge_has_face(e.half_edge) && !mesh.half_edge_has_face(h.twin)) return false;
        a = h.vertex;
        b = half_edges[h.twin].vertex;
        return a != b;
    };
    std::vector<EdgePair> pairs =
        native::gather_records_parallel<EdgePair>(edges.size(), [&](std::uint32_t id, EdgePair& pair) {
            std::uint32_t a = 0, b = 0;
            if (!ends(id, a, b)) return false;
            pair = {std::min(a, b), std::max(a, b)};
            return true;
        });
    parallel_sort(pairs.begin(), pairs.end(), std::less<>());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

void write_pairs(NumberWriter& w, std::string_view word, const std::vector<EdgePair>& pairs) {
    if (pairs.empty()) return;
    append_text(w, word);
    w.output->push_back(' ');
    w.write_size(pairs.size());
    w.output->push_back('\n');
    format_lines_chunked(
        w, pairs.size(),
        [&pairs](NumberWriter& lw, std::size_t i) {
            char line[2 * (kMaxNumberText + 1)];
            char* p = put_uint(line, pairs[i].first);
            *p++ = ' ';
            p = put_uint(p, pairs[i].second);
            *p++ = '\n';
            lw.output->append(line, p);
        },
        2 * (kMaxNumberText + 1));
}

// One face edge on a vertex pair that another face edge shares, with a face along it.
struct SharedPairEdge {
    std::uint64_t key;
    std::uint32_t edge;
    bool inner;     // a face on each side
    bool from_low;  // an open edge: its face runs from the pair's lower vertex id
};

// Face edges that share their vertex pair with another face edge whose soft, visible or seam
// flag differs, by pair and then edge id; only pairs that some flag list names can differ.
// Each is named by the faces on its two sides (an open side as none), which the load makes its
// sides again where it links the faces of the pair otherwise; open edges only where the load
// keeps them open.
std::vector<SharedPairEdge> collect_shared_pair_edges(const Mesh& mesh,
                                                      const std::vector<std::int32_t>& face_map,
                                                      const std::vector<EdgePair>& soft,
                                                      const std::vector<EdgePair>& hidden,
                                                      const std::vector<EdgePair>& seam) {
    std::vector<SharedPairEdge> out;
    if (soft.empty() && hidden.empty() && seam.empty()) return out;
    const auto& edges = mesh.edges();
    const auto& half_edges = mesh.half_edges();
    std::vector<std::uint8_t> flagged(mesh.vertices().size(), 0);
    for (const auto* list : {&soft, &hidden, &seam}) {
        for (const auto& [a, b] : *list) {
            if (a < flagged.size()) flagged[a] = 1;
            if (b < flagged.size()) flagged[b] = 1;
        }
    }
    // The edges are tested in parallel chunks; (pair, edge id) orders the candidates fully.
    // The near end's flag is tested before the twin is read: most edges have no flagged end,
    // and the twin lies far off in memory.
    const auto candidate = [&](std::uint32_t e, SharedPairEdge& out) {
        const Edge& edge = edges[e];
        if (!edge.alive || edge.half_edge >= half_edges.size()) return false;
        const HalfEdge& h = half_edges[edge.half_edge];
        const std::uint32_t a = h.vertex;
        if (h.twin >= half_edges.size() || a >= flagged.size() || !flagged[a]) return false;
        const std::uint32_t b = half_edges[h.twin].vertex;
        if (a == b || b >= flagged.size() || !flagged[b]) return false;
        const bool near_side = mesh.half_edge_has_face(edge.half_edge);
        const bool far_side = mesh.half_edge_has_face(h.twin);
        const bool inner = near_side && far_side;
        if (!near_side && !far_side) return false;
        // An edge of a face that does not come back as itself (a ring that repeats a vertex,
        // read as a fan or as nothing) cannot be named by it: the pair lines carry its flags.
        for (const std::uint32_t side : {edge.half_edge, h.twin}) {
            if (!mesh.half_edge_has_face(side)) continue;
            const std::uint32_t f = half_edges[side].face;
            if (face_map[f] < 0 || !native::face_comes_back_whole(mesh, f)) return false;
        }
        const std::uint32_t face_side = near_side ? edge.half_edge : h.twin;
        out = {native::vertex_pair_key(a, b), e, inner,
               half_edges[face_side].vertex == std::min(a, b)};
        return true;
    };
    std::vector<SharedPairEdge> candidates =
        native::gather_records_parallel<SharedPairEdge>(edges.size(), candidate);
    parallel_sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) {
        return x.key != y.key ? x.key < y.key : x.edge < y.edge;
    });
    auto flags = [&](std::uint32_t e) {
        return std::tuple(edges[e].soft != 0, edges[e].visible != 0, edges[e].seam != 0);
    };
    for (std::size_t i = 0; i < candidates.size();) {
        std::size_t j = i + 1;
        bool differ = false;
        for (; j < candidates.size() && candidates[j].key == candidates[i].key; ++j) {
            differ = differ || flags(candidates[j].edge) != flags(candidates[i].edge);
        }
        // A load links the faces of the pair into as many edges between two faces as it can:
        // where the model holds as many, every edge comes back as it was and each is named; where
        // it holds fewer (open edges that meet, which the load joins), the open ones are left to
        // the pair lines, and the edge a load makes of them takes the flags of either.
        std::uint64_t inner = 0, low = 0, high = 0;
        for (std::size_t k = i; k < j; ++k) {
            const SharedPairEdge& c = candidates[k];
            inner += c.inner ? 1 : 0;
            low += c.inner || c.from_low ? 1 : 0;
            high += c.inner || !c.from_low ? 1 : 0;
        }
        const bool opens_kept = inner == std::min(low, high);
        for (std::size_t k = i; differ && k < j; ++k) {
            if (candidates[k].inner || opens_kept) out.push_back(candidates[k]);
        }
        i = j;
    }
    return out;
}

// The faces on the two sides of an edge, the smaller id first; kNoId for a side without one.
std::pair<std::uint32_t, std::uint32_t> side_faces(const Mesh& mesh, std::uint32_t edge) {
    const std::uint32_t h = mesh.edges()[edge].half_edge;
    const std::uint32_t t = mesh.half_edges()[h].twin;
    const std::uint32_t f = mesh.half_edge_has_face(h) ? mesh.half_edges()[h].face : kNoId;
    const std::uint32_t g = mesh.half_edge_has_face(t) ? mesh.half_edges()[t].face : kNoId;
    return {std::min(f, g), std::max(f, g)};
}

void write_shared_pair_edges(NumberWriter& w, const Mesh& mesh,
                             const std::vector<std::int32_t>& face_map,
                             const std::vector<SharedPairEdge>& list) {
    if (list.empty()) return;
    append_text(w, "SHARED_PAIR_EDGES ");
    w.write_size(list.size());
    w.output->push_back('\n');
    auto block_face = [&](std::uint32_t f) {
        return f == kNoId ? kNoId : static_cast<std::uint32_t>(face_map[f]);
    };
    // The lines of one pair in the order of the faces they name, which a load keeps, not of
    // the edge ids, which it gives anew: a model read and saved again writes the same lines.
    struct Named {
        std::uint64_t key;
        std::uint32_t first, second;  // block faces, the smaller first
        std::uint32_t edge;
    };
    std::vector<Named> named;
    named.reserve(list.size());
    for (const SharedPairEdge& s : list) {
        const auto [f, g] = side_faces(mesh, s.edge);
        const std::uint32_t bf = block_face(f), bg = block_face(g);
        named.push_back({s.key, std::min(bf, bg), std::max(bf, bg), s.edge});
    }
    std::stable_sort(named.begin(), named.end(), [](const Named& x, const Named& y) {
        return std::tie(x.key, x.first, x.second) < std::tie(y.key, y.first, y.second);
    });
    for (const Named& s : named) {
        const Edge& e = mesh.edges()[s.edge];
        w.write_uint(static_cast<std::uint32_t>(s.key >> 32));
        w.output->push_back(' ');
        w.write_uint(static_cast<std::uint32_t>(s.key));
        w.output->push_back(' ');
        w.write_uint(s.first);
        w.output->push_back(' ');
        w.write_uint(s.second);
        append_text(w, e.soft ? " 1" : " 0");
        append_text(w, e.visible ? " 1" : " 0");
        append_text(w, e.seam ? " 1\n" : " 0\n");
    }
}

// The half-edge of face F that runs between A and B (either way), or kNoId.
std::uint32_t face_half_edge_along(const Mesh& mesh, std::uint32_t f, std::uint32_t a,
                                   std::uint32_t b) {
    const auto& hs = mesh.half_edges();
    if (f >= mesh.faces().size() || !mesh.faces()[f].alive) return kNoId;
    const std::uint32_t first = mesh.faces()[f].first_half_edge;
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; h < hs.size() && steps <= hs.size(); ++steps) {
        const std::uint32_t next = hs[h].next;
        if (next >= hs.size()) return kNoId;
        const std::uint32_t from = hs[h].vertex, to = hs[next].vertex;
        if ((from == a && to == b) || (from == b && to == a)) return h;
        h = next;
        if (h == first) break;
    }
    return kNoId;
}

// Makes HF and HG, half-edges that run opposite ways between one pair of vertices (HF a face's,
// HG a face's or the open side of an edge), each other's twins and their former twins each
// other's: the pairing the file names where the load's linking of the faces paired them
// otherwise (the faces of a pair that more than two faces run along, which either pairing
// joins). The edge record of HF serves the two; that of HG their former twins, or, when
// neither of those has a face, dies with them. False, changing nothing, when the half-edges
// are not such a pair.
bool relink_twins(Mesh& mesh, std::uint32_t hf, std::uint32_t hg) {
    auto& hs = mesh.half_edges();
    auto& es = mesh.edges();
    const std::uint64_t n = hs.size();
    if (hf >= n || hg >= n || hf == hg) return false;
    const std::uint32_t tf = hs[hf].twin, tg = hs[hg].twin;
    if (tf == hg) return true;
    if (tf >= n || tg >= n || tf == hg || tg == hf) return false;
    const std::uint32_t ef = hs[hf].edge, eg = hs[hg].edge;
    if (ef >= es.size() || eg >= es.size() || ef == eg) return false;
    // Each runs from its own vertex to its twin's: the two must run opposite ways.
    if (hs[hf].vertex != hs[tg].vertex || hs[hg].vertex != hs[tf].vertex) return false;
    hs.write(hf).twin = hg;
    hs.write(hg).twin = hf;
    hs.write(hg).edge = ef;
    hs.write(tf).twin = tg;
    hs.write(tg).twin = tf;
    hs.write(tf).edge = eg;
    es.write(ef).half_edge = hf;
    if (mesh.half_edge_has_face(tf) || mesh.half_edge_has_face(tg)) {
        es.write(eg).half_edge = mesh.half_edge_has_face(tf) ? tf : tg;
    } else {
        // Two open sides of the pair were one edge each: paired, neither has a face left.
        hs.write(tf).alive = 0;
        hs.write(tg).alive = 0;
        es.write(eg).alive = 0;
    }
    mesh.touch(kDirtyAll);
    return true;
}

bool face_defaults(const FaceExtras& x) {
    return x.back_material < 0 && x.casts_shadows != 0 && x.receives_shadows != 0;
}

// Reads a pair section and hands every edge between the pair's vertices to SET.
template <class SetFn>
bool read_pair_section(std::istream& in, const std::string& header, std::string_view word,
                       native::MeshReadContext& c, SetFn&& set) {
    static constexpr std::uint64_t kPairForms[] = {2};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}.whole_numbers(kAllWhole).forms(kPairForms, "2");
    };
    return read_checked_section(in, header, word, spans, [&](const std::string& line,
                                                             std::uint64_t i) {
        std::uint32_t a = 0, b = 0;
        read_line_fields(c.fields, line, a, b);
        for (const std::uint32_t v : {a, b}) {
            if (v >= c.vertex_map.size()) {
                return report_past_block(in, word, i, "VERTICES", v, c.vertex_map.size());
            }
        }
        for (std::uint32_t e :
             c.edge_index.edges_between(c.mesh, c.first_edge, c.vertex_map[a], c.vertex_map[b])) {
            set(e);
        }
        return true;
    });
}

// One FACE_UV line: the face, the pair count K, then the pairs, as many as K asks or as the
// line holds. False when the line holds no face and count. A line whose fields are all plain,
// up to the pairs' end or to blanks alone, is read with the cursor; any other word by word.
// PLAIN_LINE is cleared when the line holds more than the pairs or does not read plainly; the
// caller then checks it word by word. FACE is 4294967295 for a face word that no face id holds.
bool read_face_uv_line(std::string_view line, std::uint32_t& face, std::uint64_t& k,
                       std::vector<Uv>& uvs, bool& plain_line) {
    plain_line = true;
    uvs.clear();
    LineCursor cur(line);
    k = 0;
    bool plain = read_plain_fields(cur, face, k);
    if (plain) {
        const std::uint64_t want = std::min<std::uint64_t>(k, line.size());
        for (std::uint64_t i = 0; i < want; ++i) {
            Uv uv;
            if (!read_plain_fields(cur, uv.u, uv.v)) {
                // Only blanks were left: extraction stops there too, the pair unread.
                plain = cur.length == 0;
                break;
            }
            uvs.push_back(uv);
        }
        if (plain) {
            // Words after the pairs are not read: the line is whole only when none are left.
            for (std::uint64_t i = 0; i < cur.length; ++i) {
                const char ch = cur.text[i];
                if (!(ch == ' ' || (ch >= '\t' && ch <= '\r'))) plain_line = false;
            }
            return true;
        }
    }
    // Word by word: a line the cursor does not take whole (odd forms of numbers, too many
    // or too few of them) is then checked by its caller.
    plain_line = false;
    uvs.clear();
    NumberWords w(line);
    if (w.left() < 2) return false;
    const std::int64_t f = w.whole();
    const std::int64_t count = w.whole();
    face = f >= 0 && f <= UINT32_MAX ? static_cast<std::uint32_t>(f) : kNoId;
    k = count >= 0 ? static_cast<std::uint64_t>(count) : UINT64_MAX;
    while (uvs.size() < k && w.left() >= 2) {
        Uv uv;
        uv.u = w.real();
        uv.v = w.real();
        uvs.push_back(uv);
    }
    return true;
}

}  // namespace

// Which of the soft, hidden and seam flags some alive edge carries, in one parallel pass over
// the edges: an import flags none, and then the three searches for flagged edges are skipped.
struct EdgeFlagsInUse {
    bool soft = false;
    bool hidden = false;
    bool seam = false;
};

EdgeFlagsInUse edge_flags_in_use(const Mesh& mesh) {
    const auto& edges = mesh.edges();
    constexpr std::uint64_t kChunk = 65536;
    std::vector<std::uint8_t> found((edges.size() + kChunk - 1) / kChunk, 0);
    parallel_chunks(edges.size(), kChunk, [&](std::uint64_t first, std::uint64_t last,
                                              std::uint64_t chunk) {
        std::uint8_t bits = 0;
        for (std::uint64_t i = first; i < last; ++i) {
            const Edge& e = edges[i];
            if (e.alive == 0) continue;
            bits |= static_cast<std::uint8_t>((e.soft != 0 ? 1 : 0) | (e.visible == 0 ? 2 : 0) |
                                              (e.seam != 0 ? 4 : 0));
        }
        found[chunk] = bits;
    });
    std::uint8_t bits = 0;
    for (const std::uint8_t b : found) bits |= b;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

std::vector<EdgePair> collect_soft_edge_pairs(const Mesh& mesh) {
    return collect_edge_pairs(mesh, [](const Edge& e) { return e.soft != 0; });
}
std::vector<EdgePair> collect_hidden_edge_pairs(const Mesh& mesh) {
    return collect_edge_pairs(mesh, [](const Edge& e) { return e.visible == 0; });
}
std::vector<EdgePair> collect_seam_edge_pairs(const Mesh& mesh) {
    return collect_edge_pairs(mesh, [](const Edge& e) { return e.seam != 0; });
}

namespace native {

void write_attribute_sections(MeshWriteContext& c) {
    NumberWriter& w = c.writer;
    const Mesh& mesh = c.mesh;
    const auto& faces = mesh.faces();

    if (mesh.valid_uv_count() > 0) {
        // Every alive face whose corners all carry a coordinate, in id order: counted in one
        // parallel pass, then its lines made in parallel blocks of faces (a face without them
        // makes none), so the text is the one a loop over the faces gives.
        const auto corner_uvs = [&](std::uint64_t f, std::vector<Uv>& uvs) {
            return c.face_map[f] >= 0 && mesh.face_corner_uvs(static_cast<std::uint32_t>(f), uvs);
        };
        constexpr std::uint64_t kUvChunk = 65536;
        std::vector<std::uint64_t> counts((faces.size() + kUvChunk - 1) / kUvChunk, 0);
        parallel_chunks_yielding(
            faces.size(), kUvChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t chunk) {
                std::vector<Uv> uvs;
                std::uint64_t n = 0;
                for (std::uint64_t f = first; f < last; ++f) n += corner_uvs(f, uvs);
                counts[chunk] = n;
            });
        std::uint64_t with_uvs = 0;
        for (const std::uint64_t n : counts) with_uvs += n;
        if (with_uvs > 0) {
            append_text(w, "FACE_UV ");
            w.write_size(with_uvs);
            w.output->push_back('\n');
            format_lines_chunked(
                w, faces.size(),
                [&](NumberWriter& lw, std::size_t f) {
                    thread_local std::vector<Uv> uvs;
                    if (!corner_uvs(f, uvs)) return;
                    lw.write_uint(static_cast<std::uint32_t>(c.face_map[f]));
                    lw.output->push_back(' ');
                    lw.write_size(uvs.size());
                    for (const Uv& uv : uvs) {
                        lw.output->push_back(' ');
                        lw.write_real(uv.u);
                        lw.output->push_back(' ');
                        lw.write_real(uv.v);
                    }
                    lw.output->push_back('\n');
                },
                // A triangle's line: the face and the count, then six coordinates.
                8 * (kMaxNumberText + 1));
        }
    }

    // The alive faces whose extras are off their defaults, and the highest face layer that can
    // hold a bit: the LAYER_VIS list runs to it, so a face on layer 2,000,000,000 (always shown)
    // does not make a line for every id below it. One parallel pass over the faces.
    constexpr std::uint64_t kFaceChunk = 65536;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> tallies(
        (faces.size() + kFaceChunk - 1) / kFaceChunk);
    parallel_chunks(faces.size(), kFaceChunk, [&](std::uint64_t first, std::uint64_t last,
                                                  std::uint64_t chunk) {
        std::uint64_t off_defaults = 0;
        std::uint64_t highest = 0;
        for (std::uint64_t i = first; i < last; ++i) {
            const Face& f = faces[i];
            if (c.face_map[i] < 0) continue;
            off_defaults += face_defaults(f.extras) ? 0 : 1;
            if (f.layer >= 0 && f.layer <= kMaxLayerBit) {
                highest = std::max<std::uint64_t>(highest, static_cast<std::uint64_t>(f.layer));
            }
        }
        tallies[chunk] = {off_defaults, highest};
    });
    std::uint64_t extras = 0;
    std::uint64_t top = 0;
    for (const auto& [off_defaults, highest] : tallies) {
        extras += off_defaults;
        top = std::max(top, highest);
    }
    if (extras > 0) {
        append_text(w, "FACE_EXTRAS ");
        w.write_size(extras);
        w.output->push_back('\n');
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            const Face& face = faces[f];
            if (c.face_map[f] < 0 || face_defaults(face.extras)) continue;
            w.write_uint(static_cast<std::uint32_t>(c.face_map[f]));
            w.output->push_back(' ');
            w.write_int(face.extras.back_material);
            append_text(w, face.extras.casts_shadows ? " 1" : " 0");
            append_text(w, face.extras.receives_shadows ? " 1\n" : " 0\n");
        }
    }

    const EdgeFlagsInUse flagged = edge_flags_in_use(mesh);
    const std::vector<EdgePair> soft =
        flagged.soft ? collect_soft_edge_pairs(mesh) : std::vector<EdgePair>{};
    const std::vector<EdgePair> hidden =
        flagged.hidden ? collect_hidden_edge_pairs(mesh) : std::vector<EdgePair>{};
    const std::vector<EdgePair> seam =
        flagged.seam ? collect_seam_edge_pairs(mesh) : std::vector<EdgePair>{};
    write_pairs(w, "SOFT_EDGES", soft);
    write_pairs(w, "HIDDEN_EDGES", hidden);
    write_pairs(w, "SEAM_EDGES", seam);
    write_shared_pair_edges(w, mesh, c.face_map,
                            collect_shared_pair_edges(mesh, c.face_map, soft, hidden, seam));

    append_text(w, "LAYER_VIS ");
    w.write_size(top + 1);
    w.output->push_back('\n');
    for (std::uint64_t i = 0; i <= top; ++i) {
        w.write_size(i);
        append_text(w, mesh.is_layer_visible(static_cast<std::int32_t>(i)) ? " 1\n" : " 0\n");
    }
}

// The lines are read in parallel chunks, each chunk's UVs collected in a list of its own,
// and the lists stored in chunk order with one call after the last line (the lines do not
// read the mesh), in parallel passes instead of face by face.
bool read_face_uvs(std::istream& in, const std::string& header, MeshReadContext& c) {
    // The first line of a chunk that refuses the file: a word that is not a number (or not a
    // whole one where the face and the count stand), a coordinate past the bound, a count of
    // numbers other than the face, the count and a pair for each, a face past the block, or
    // the next section's header standing where the list should still go on.
    enum class Why : std::uint8_t { word, count, face, section };
    struct Fault {
        std::uint64_t index = UINT64_MAX;
        Why why = Why::word;
        std::string word;  // the word, or the line that begins a section
        bool past_bound = false;
        bool whole = false;
        std::uint64_t have = 0;
        std::uint64_t pairs = 0;
        std::uint32_t face = 0;
    };
    struct Chunk {
        PendingUvList pending;
        std::vector<Uv> uvs;
        Fault fault;
    };
    std::vector<Chunk> chunks;
    const bool read = read_counted_section_chunked(
        in, header, "FACE_UV", [&](std::uint64_t n) { chunks.resize(n); },
        [&](std::uint64_t k, std::uint64_t i, std::string_view line) {
            Chunk& ch = chunks[k];
            if (ch.fault.index != UINT64_MAX) return;
            std::uint32_t face = 0;
            std::uint64_t pairs = 0;
            bool plain = true;
            const bool face_read = read_face_uv_line(line, face, pairs, ch.uvs, plain);
            bool in_bound = true;
            for (const Uv& uv : ch.uvs) {
                in_bound = in_bound && within_model_bound_rounding(uv.u) &&
                           within_model_bound_rounding(uv.v);
            }
            if (!in_bound || !face_read || !plain || ch.uvs.size() != pairs) {
                if (begins_a_section(line)) {
                    ch.fault = {i, Why::section, std::string(line)};
                    return;
                }
                std::uint64_t have = 0;
                if (auto bad = scan_record_numbers(line, {}, whole_bits(0, 1), have)) {
                    ch.fault = {i, Why::word, std::string(bad->word), false, bad->whole};
                    return;
                }
                if (auto bad = first_bad_number(line, true)) {
                    ch.fault = {i, Why::word, std::string(bad->word), bad->past_bound};
                    return;
                }
                // Odd forms of the numbers it should hold read as they stand.
                if (!face_read || pairs > have || have != 2 + 2 * pairs || ch.uvs.size() != pairs) {
                    ch.fault = {i, Why::count, {}, false, false, have, pairs};
                    return;
                }
            }
            if (face >= c.face_map.size()) {
                ch.fault = {i, Why::face, {}, false, false, 0, 0, face};
                return;
            }
            if (c.face_map[face] != kNoId) {
                ch.pending.add(c.face_map[face], ch.uvs.data(),
                               static_cast<std::uint32_t>(ch.uvs.size()));
            }
        });
    if (!read) return false;
    const Fault* first = nullptr;
    for (const Chunk& ch : chunks) {
        if (ch.fault.index != UINT64_MAX && (first == nullptr || ch.fault.index < first->index)) {
            first = &ch.fault;
        }
    }
    if (first != nullptr) {
        // The stream stands after the last entry: the entry's line counts back from there.
        const std::uint64_t last = stream_line_number(in);
        const std::uint64_t count = header_count(header);
        const std::uint64_t line = last >= count ? last - count + 1 + first->index : 0;
        switch (first->why) {
            case Why::word:
                return report_bad_number_at(
                    line, "FACE_UV", first->index,
                    BadNumber{first->word, first->past_bound, first->whole});
            case Why::section:
                return report_section_begins(line, "FACE_UV", count, first->word);
            case Why::count:
                return report_entry_count_at(
                    line, "FACE_UV", first->index, first->have,
                    first->pairs <= first->have
                        ? std::to_string(2 + 2 * first->pairs) + " (its face, its count of " +
                              std::to_string(first->pairs) + " corners and two for each)"
                        : std::string("its face, its count of corners and two for each"));
            case Why::face:
                break;
        }
        return report_past_block_at(line, "FACE_UV", first->index, "FACES", first->face,
                                    c.face_map.size());
    }
    std::vector<PendingUvList> parts(chunks.size());
    for (std::size_t k = 0; k < chunks.size(); ++k) parts[k] = std::move(chunks[k].pending);
    store_face_uvs(c.mesh, parts);
    return read;
}

bool read_face_extras(std::istream& in, const std::string& header, MeshReadContext& c) {
    static constexpr std::uint64_t kForms[] = {4};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}.whole_numbers(kAllWhole).forms(kForms, "4");
    };
    return read_checked_section(in, header, "FACE_EXTRAS", spans, [&](const std::string& line,
                                                                      std::uint64_t i) {
        std::uint32_t face = 0;
        int back = -1, casts = 1, receives = 1;
        if (!read_line_fields(c.fields, line, face, back, casts, receives)) return true;
        if (face >= c.face_map.size()) {
            return report_past_block(in, "FACE_EXTRAS", i, "FACES", face, c.face_map.size());
        }
        if (face < c.face_map.size() && c.face_map[face] != kNoId) {
            FaceExtras x;
            x.back_material = back;
            x.casts_shadows = casts != 0 ? 1 : 0;
            x.receives_shadows = receives != 0 ? 1 : 0;
            c.mesh.set_face_extras(c.face_map[face], x);
        }
        return true;
    });
}

bool read_soft_edges(std::istream& in, const std::string& header, MeshReadContext& c) {
    return read_pair_section(in, header, "SOFT_EDGES", c,
                             [&](std::uint32_t e) { c.mesh.set_edge_soft(e, 1); });
}

bool read_hidden_edges(std::istream& in, const std::string& header, MeshReadContext& c) {
    return read_pair_section(in, header, "HIDDEN_EDGES", c,
                             [&](std::uint32_t e) { c.mesh.set_edge_visible(e, 0); });
}

// Seams are set on the edges that a face runs along, as the seam setter of the
// mesh does, but through the index instead of a scan of every half-edge.
bool read_seam_edges(std::istream& in, const std::string& header, MeshReadContext& c) {
    return read_pair_section(in, header, "SEAM_EDGES", c, [&](std::uint32_t e) {
        const auto& half_edges = c.mesh.half_edges();
        const HalfEdge& h = half_edges[c.mesh.edges()[e].half_edge];
        const bool has_face = (h.alive && h.face != kNoId) ||
                              (half_edges[h.twin].alive && half_edges[h.twin].face != kNoId);
        if (has_face) c.mesh.set_edge_seam(e, 1);
    });
}

// Each line names one edge of a shared vertex pair by the faces on its two sides
// (4294967295 for a side without one) and gives its flags, which replace those the pair
// lines gave every edge of the pair. A line whose pair or faces are unknown, or that no edge
// of the pair matches (the faces were linked otherwise when read), changes nothing.
bool read_shared_pair_edges(std::istream& in, const std::string& header, MeshReadContext& c) {
    static constexpr std::uint64_t kForms[] = {7};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}.whole_numbers(kAllWhole).forms(kForms, "7");
    };
    return read_checked_section(in, header, "SHARED_PAIR_EDGES", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        std::uint32_t a = 0, b = 0, f = 0, g = 0;
        int soft = 0, visible = 1, seam = 0;
        if (!read_line_fields(c.fields, line, a, b, f, g, soft, visible, seam)) return true;
        for (const std::uint32_t v : {a, b}) {
            if (v >= c.vertex_map.size()) {
                return report_past_block(in, "SHARED_PAIR_EDGES", i, "VERTICES", v,
                                         c.vertex_map.size());
            }
        }
        auto mesh_face = [&](std::uint32_t face, std::uint32_t& out) {
            if (face == kNoId) {
                out = kNoId;
                return true;
            }
            if (face >= c.face_map.size() || c.face_map[face] == kNoId) return false;
            out = c.face_map[face];
            return true;
        };
        std::uint32_t mf = kNoId, mg = kNoId;
        if (a >= c.vertex_map.size() || b >= c.vertex_map.size() || !mesh_face(f, mf) ||
            !mesh_face(g, mg)) {
            return true;
        }
        const std::pair<std::uint32_t, std::uint32_t> sides{std::min(mf, mg), std::max(mf, mg)};
        const auto set_flags = [&](std::uint32_t e) {
            c.mesh.set_edge_soft(e, soft != 0 ? 1 : 0);
            c.mesh.set_edge_visible(e, visible != 0 ? 1 : 0);
            c.mesh.set_edge_seam(e, seam != 0 ? 1 : 0);
        };
        const std::uint32_t va = c.vertex_map[a], vb = c.vertex_map[b];
        for (std::uint32_t e : c.edge_index.edges_between(c.mesh, c.first_edge, va, vb)) {
            if (side_faces(c.mesh, e) != sides) continue;
            set_flags(e);
            return true;
        }
        // The load linked the faces of the pair otherwise than the saved model had them: the
        // faces the line names are made the edge's sides again, as they were (an open side
        // taken from an edge of the pair that is open where this one should be).
        const std::uint32_t hf = face_half_edge_along(c.mesh, sides.first, va, vb);
        std::uint32_t hg = kNoId;
        if (sides.second != kNoId) {
            hg = face_half_edge_along(c.mesh, sides.second, va, vb);
        } else if (hf != kNoId) {
            const auto& hs = c.mesh.half_edges();
            for (std::uint32_t e : c.edge_index.edges_between(c.mesh, c.first_edge, va, vb)) {
                const std::uint32_t x = c.mesh.edges()[e].half_edge;
                if (x >= hs.size() || hs[x].twin >= hs.size()) continue;
                const std::uint32_t y = hs[x].twin;
                // Its face runs the way HF runs, and its other side is open.
                const std::uint32_t face_side = c.mesh.half_edge_has_face(x) ? x : y;
                const std::uint32_t open_side = face_side == x ? y : x;
                if (c.mesh.half_edge_has_face(open_side) || face_side == hf ||
                    hs[face_side].vertex != hs[hf].vertex) {
                    continue;
                }
                hg = open_side;
                break;
            }
        }
        if (hf != kNoId && hg != kNoId && relink_twins(c.mesh, hf, hg)) {
            set_flags(c.mesh.half_edges()[hf].edge);
            return true;
        }
        add_read_repair_note(entry_place(in, "SHARED_PAIR_EDGES", i) +
                             ": no edge joins the two faces it names along its two vertices; "
                             "its flags were left out");
        return true;
    });
}

bool read_layer_visibility(std::istream& in, const std::string& header, MeshReadContext& c) {
    static constexpr std::uint64_t kForms[] = {2};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}.whole_numbers(kAllWhole).forms(kForms, "2");
    };
    return read_checked_section(in, header, "LAYER_VIS", spans, [&](const std::string& line,
                                                                    std::uint64_t) {
        std::uint32_t layer = 0;
        int visible = 1;
        read_line_fields(c.fields, line, layer, visible);
        // The mesh keeps bits only up to its highest layer bit; other ids are ignored there.
        if (layer != kNoId) c.mesh.set_layer_visible(static_cast<std::int32_t>(layer), visible != 0);
        return true;
    });
}

}  // namespace native

}  // namespace zelkor
