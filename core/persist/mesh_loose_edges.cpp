// The LOOSE_EDGES section of the MESH block: the edges that no face runs along (the edges
// left when faces are erased, lines drawn on their own). Face edges are rebuilt from the
// face rings; these are not, so each is listed by the block indices of its two vertices, in
// the direction of its first half-edge, with its soft, visible and seam flags:
//   LOOSE_EDGES n
//   a b soft visible seam        (for example "0 1 0 1 0" for a plain edge from 0 to 1)
// Written when the mesh has one, in edge id order, right after the face lines. A reader
// that does not know the section skips its lines, and a file without it has no loose edge.
// Both directions cost one pass over the edges (the writer's in parallel chunks).
#include <unordered_map>

#include "core/mesh/parallel_ranges.h"
#include "core/persist/mesh_block.h"
#include "core/persist/mesh_sections.h"

namespace zelkor {

namespace {

// The two ends of a loose edge, in the direction of its first half-edge; false for an edge
// that is dead, runs along a face, or does not join two distinct vertices. FACES_ALL_ALIVE
// (no face of the mesh is dead) lets most edges go on their first half-edge's face id alone,
// without a look at a face record that lies far from the edge's.
bool loose_edge_ends(const Mesh& mesh, const Edge& e, std::uint32_t& a, std::uint32_t& b,
                     bool faces_all_alive = false) {
    const auto& half_edges = mesh.half_edges();
    if (!e.alive || e.half_edge >= half_edges.size()) return false;
    const HalfEdge& h = half_edges[e.half_edge];
    if (faces_all_alive && h.face != kNoId && h.face < mesh.faces().size()) return false;
    if (h.twin >= half_edges.size()) return false;
    if (mesh.half_edge_has_face(e.half_edge) || mesh.half_edge_has_face(h.twin)) return false;
    a = h.vertex;
    b = half_edges[h.twin].vertex;
    return a != b && a < mesh.vertices().size() && b < mesh.vertices().size();
}

// True when an edge of the block joining A and B has a face on both of its sides.
bool lies_between_two_faces(MeshReadContext& c, std::uint32_t a, std::uint32_t b) {
    const Mesh& mesh = c.mesh;
    for (std::uint32_t e : c.edge_index.edges_between(mesh, c.first_edge, a, b)) {
        const Edge& edge = mesh.edges()[e];
        if (!edge.alive || edge.half_edge >= mesh.half_edges().size()) continue;
        const std::uint32_t twin = mesh.half_edges()[edge.half_edge].twin;
        if (mesh.half_edge_has_face(edge.half_edge) && mesh.half_edge_has_face(twin)) return true;
    }
    return false;
}

}  // namespace

bool has_loose_edge(const Mesh& mesh) {
    std::uint32_t a = 0, b = 0;
    for (const Edge& e : mesh.edges()) {
        if (loose_edge_ends(mesh, e, a, b)) return true;
    }
    return false;
}

std::optional<std::uint32_t> add_loose_edge(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    if (a == b || a >= mesh.vertices().size() || b >= mesh.vertices().size()) {
        return std::nullopt;
    }
    const std::uint32_t h = mesh.append_half_edge();
    const std::uint32_t t = mesh.append_half_edge();
    auto& half_edges = mesh.half_edges();
    // A lone segment: each half-edge is the other's next and previous.
    HalfEdge& first = half_edges.write(h);
    first.vertex = a;
    first.next = t;
    first.prev = t;
    HalfEdge& second = half_edges.write(t);
    second.vertex = b;
    second.next = h;
    second.prev = h;
    return mesh.make_edge(h, t);
}

namespace native {

void write_loose_edges(MeshWriteContext& c) {
    const Mesh& mesh = c.mesh;
    const auto& edges = mesh.edges();
    struct LooseEnds {
        std::uint32_t edge, a, b;
    };
    // An edge's first half-edge lies anywhere among the half-edges, so each edge's look at it
    // waits on memory: the half-edge of the edge some way ahead is fetched while this one's
    // is read, and the pass runs at the memory's pace instead of its latency's.
    const HalfEdge* const half_edges = mesh.half_edges().data();
    const std::uint64_t half_edge_count = mesh.half_edges().size();
    const std::uint64_t edge_count = edges.size();
    constexpr std::uint64_t kAhead = 16;
    const std::vector<LooseEnds> loose =
        gather_records_parallel<LooseEnds>(edge_count, [&](std::uint32_t e, LooseEnds& r) {
            if (e + kAhead < edge_count) {
                const std::uint32_t ahead = edges[e + kAhead].half_edge;
                if (ahead < half_edge_count) __builtin_prefetch(half_edges + ahead);
            }
            r.edge = e;
            return loose_edge_ends(mesh, edges[e], r.a, r.b, c.faces_all_alive);
        });
    if (loose.empty()) return;
    // A loose edge along which two faces run, one each way, lies along an edge between two
    // faces once the file is read (the faces are linked there), and the reader drops it: the
    // writer leaves it out, so that the file holds only what it reads back.
    std::unordered_map<std::uint64_t, std::uint8_t> sides;
    sides.reserve(loose.size());
    for (const LooseEnds& l : loose) sides.emplace(vertex_pair_key(l.a, l.b), 0);
    const HalfEdge* const hs = half_edges;
    for (std::uint64_t h = 0; h < half_edge_count; ++h) {
        if (!hs[h].alive || !mesh.half_edge_has_face(static_cast<std::uint32_t>(h))) continue;
        const std::uint32_t next = hs[h].next;
        if (next >= half_edge_count) continue;
        const std::uint32_t from = hs[h].vertex;
        const std::uint32_t to = hs[next].vertex;
        if (from == to) continue;
        const auto it = sides.find(vertex_pair_key(from, to));
        if (it != sides.end()) it->second |= from < to ? 1 : 2;
    }
    std::vector<LooseEnds> kept;
    kept.reserve(loose.size());
    for (const LooseEnds& l : loose) {
        if (sides[vertex_pair_key(l.a, l.b)] != 3) kept.push_back(l);
    }
    if (kept.empty()) return;
    NumberWriter& w = c.writer;
    append_text(w, "LOOSE_EDGES ");
    w.write_size(kept.size());
    w.output->push_back('\n');
    for (const auto& [id, a, b] : kept) {
        const Edge& e = edges[id];
        w.write_uint(a);
        w.output->push_back(' ');
        w.write_uint(b);
        append_text(w, e.soft ? " 1" : " 0");
        append_text(w, e.visible ? " 1" : " 0");
        append_text(w, e.seam ? " 1\n" : " 0\n");
    }
}

// A line whose vertex indices name one vertex twice adds nothing. A line along an edge that
// runs between two faces of the block is not loose (older saves kept such edges beside the
// faces' own, where an edit had left one): it is dropped and counted in the read's notes; any
// other line is kept as the loose edge it says.
bool read_loose_edges(std::istream& in, const std::string& header, MeshReadContext& c) {
    std::uint64_t dropped = 0;
    static constexpr std::uint64_t kForms[] = {5};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}.whole_numbers(kAllWhole).forms(kForms, "5");
    };
    const bool ok = read_checked_section(in, header, "LOOSE_EDGES", spans, [&](const std::string& line,
                                                                               std::uint64_t i) {
        std::uint32_t a = 0, b = 0;
        int soft = 0, visible = 1, seam = 0;
        auto& s = c.fields.reset(line);
        if (!(s >> a >> b)) return true;
        s >> soft >> visible >> seam;
        for (const std::uint32_t v : {a, b}) {
            if (v >= c.vertex_map.size()) {
                return report_past_block(in, "LOOSE_EDGES", i, "VERTICES", v, c.vertex_map.size());
            }
        }
        if (lies_between_two_faces(c, c.vertex_map[a], c.vertex_map[b])) {
            ++dropped;
            return true;
        }
        const std::optional<std::uint32_t> e =
            add_loose_edge(c.mesh, c.vertex_map[a], c.vertex_map[b]);
        if (!e) return true;
        c.mesh.set_edge_soft(*e, soft != 0 ? 1 : 0);
        c.mesh.set_edge_visible(*e, visible != 0 ? 1 : 0);
        c.mesh.set_edge_seam(*e, seam != 0 ? 1 : 0);
        return true;
    });
    if (dropped != 0) {
        add_read_repair_note(
            std::to_string(dropped) +
            (dropped == 1 ? " edge saved as loose lies" : " edges saved as loose lie") +
            " along an edge between two faces; " + (dropped == 1 ? "it was" : "they were") +
            " dropped");
    }
    return ok;
}

}  // namespace native

}  // namespace zelkor
