// The face and edge attribute sections of the MESH block: FACE_UV,
// FACE_EXTRAS, SOFT_EDGES, HIDDEN_EDGES, SEAM_EDGES and LAYER_VIS. Edge flags
// travel as vertex pairs (edges get new ids when read); every pair line is
// applied through one lookup in the block's edge-pair index.
#include <algorithm>

#include "core/persist/mesh_block.h"
#include "core/persist/mesh_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

template <class Test>
std::vector<EdgePair> collect_edge_pairs(const Mesh& mesh, Test&& test) {
    const auto& edges = mesh.edges();
    const auto& half_edges = mesh.half_edges();
    std::vector<EdgePair> pairs;
    for (const Edge& e : edges) {
        if (!e.alive || !test(e) || e.half_edge >= half_edges.size()) continue;
        const HalfEdge& h = half_edges[e.half_edge];
        if (h.twin >= half_edges.size()) continue;
        // The block keeps only face rings, so a loose edge is not saved; its flags must not
        // land on a face edge that joins the same two vertices when the file is read.
        if (!mesh.half_edge_has_face(e.half_edge) && !mesh.half_edge_has_face(h.twin)) continue;
        const std::uint32_t a = h.vertex;
        const std::uint32_t b = half_edges[h.twin].vertex;
        if (a == b) continue;
        pairs.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

void write_pairs(NumberWriter& w, std::string_view word, const std::vector<EdgePair>& pairs) {
    if (pairs.empty()) return;
    append_text(w, word);
    w.output->push_back(' ');
    w.write_size(pairs.size());
    w.output->push_back('\n');
    for (const auto& [a, b] : pairs) {
        w.write_uint(a);
        w.output->push_back(' ');
        w.write_uint(b);
        w.output->push_back('\n');
    }
}

bool face_defaults(const FaceExtras& x) {
    return x.back_material < 0 && x.casts_shadows != 0 && x.receives_shadows != 0;
}

// Reads a pair section and hands every edge between the pair's vertices to SET.
template <class SetFn>
bool read_pair_section(std::istream& in, const std::string& header, std::string_view word,
                       native::MeshReadContext& c, SetFn&& set) {
    return read_counted_section(in, header, word, [&](const std::string& line) {
        std::uint32_t a = 0, b = 0;
        c.fields.reset(line) >> a >> b;
        if (a >= c.vertex_map.size() || b >= c.vertex_map.size()) return true;
        for (std::uint32_t e :
             c.edge_index.edges_between(c.mesh, c.first_edge, c.vertex_map[a], c.vertex_map[b])) {
            set(e);
        }
        return true;
    });
}

}  // namespace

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
        std::vector<FaceUvRecord> staged;
        std::vector<Uv> uvs;
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].alive) continue;
            const auto id = static_cast<std::uint32_t>(f);
            if (!mesh.face_corner_uvs(id, uvs)) continue;
            staged.push_back({static_cast<std::uint32_t>(c.face_map[f]), uvs});
        }
        if (!staged.empty()) {
            append_text(w, "FACE_UV ");
            w.write_size(staged.size());
            w.output->push_back('\n');
            for (const FaceUvRecord& r : staged) {
                w.write_uint(r.face);
                w.output->push_back(' ');
                w.write_size(r.uvs.size());
                for (const Uv& uv : r.uvs) {
                    w.output->push_back(' ');
                    w.write_real(uv.u);
                    w.output->push_back(' ');
                    w.write_real(uv.v);
                }
                w.output->push_back('\n');
            }
        }
    }

    std::uint64_t extras = 0;
    for (const Face& f : faces) extras += (f.alive && !face_defaults(f.extras)) ? 1 : 0;
    if (extras > 0) {
        append_text(w, "FACE_EXTRAS ");
        w.write_size(extras);
        w.output->push_back('\n');
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            const Face& face = faces[f];
            if (!face.alive || face_defaults(face.extras)) continue;
            w.write_uint(static_cast<std::uint32_t>(c.face_map[f]));
            w.output->push_back(' ');
            w.write_int(face.extras.back_material);
            append_text(w, face.extras.casts_shadows ? " 1" : " 0");
            append_text(w, face.extras.receives_shadows ? " 1\n" : " 0\n");
        }
    }

    write_pairs(w, "SOFT_EDGES", collect_soft_edge_pairs(mesh));
    write_pairs(w, "HIDDEN_EDGES", collect_hidden_edge_pairs(mesh));
    write_pairs(w, "SEAM_EDGES", collect_seam_edge_pairs(mesh));

    // The list runs to the highest face layer that can hold a bit: a face on
    // layer 2,000,000,000 (always shown) does not make a line for every id
    // below it.
    std::uint64_t top = 0;
    for (const Face& f : faces) {
        if (f.alive && f.layer >= 0 && f.layer <= kMaxLayerBit) {
            top = std::max<std::uint64_t>(top, static_cast<std::uint64_t>(f.layer));
        }
    }
    append_text(w, "LAYER_VIS ");
    w.write_size(top + 1);
    w.output->push_back('\n');
    for (std::uint64_t i = 0; i <= top; ++i) {
        w.write_size(i);
        append_text(w, mesh.is_layer_visible(static_cast<std::int32_t>(i)) ? " 1\n" : " 0\n");
    }
}

bool read_face_uvs(std::istream& in, const std::string& header, MeshReadContext& c) {
    std::vector<Uv> uvs;
    return read_counted_section(in, header, "FACE_UV", [&](const std::string& line) {
        std::uint32_t face = 0;
        std::uint64_t k = 0;
        auto& s = c.fields.reset(line);
        if (!(s >> face >> k)) return true;
        k = std::min<std::uint64_t>(k, line.size());
        uvs.clear();
        for (std::uint64_t i = 0; i < k; ++i) {
            Uv uv;
            if (!(s >> uv.u >> uv.v)) break;
            uvs.push_back(uv);
        }
        if (face < c.face_map.size() && c.face_map[face] != kNoId) {
            c.mesh.set_face_uvs(c.face_map[face], uvs);
        }
        return true;
    });
}

bool read_face_extras(std::istream& in, const std::string& header, MeshReadContext& c) {
    return read_counted_section(in, header, "FACE_EXTRAS", [&](const std::string& line) {
        std::uint32_t face = 0;
        int back = -1, casts = 1, receives = 1;
        if (!(c.fields.reset(line) >> face >> back >> casts >> receives)) return true;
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

bool read_layer_visibility(std::istream& in, const std::string& header, MeshReadContext& c) {
    return read_counted_section(in, header, "LAYER_VIS", [&](const std::string& line) {
        std::uint32_t layer = 0;
        int visible = 1;
        c.fields.reset(line) >> layer >> visible;
        // The mesh keeps bits only up to its highest layer bit; other ids are ignored there.
        if (layer != kNoId) c.mesh.set_layer_visible(static_cast<std::int32_t>(layer), visible != 0);
        return true;
    });
}

}  // namespace native

}  // namespace zelkor
