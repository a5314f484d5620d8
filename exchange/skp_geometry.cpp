// build_skp_geometry and the texture projection. Tables are sized to the record counts; all
// faces of a container enter the mesh through one bulk build; the edge-key index is made only
// when a flag or a seam needs it.
#include "exchange/skp_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/mesh/ring_rules.h"
#include "core/persist/face_uv_store.h"
#include "exchange/skp_triangulate.h"

namespace zelkor {
namespace {

// Turns one list of vertex, edge, loop and face records into mesh faces, curves and texture
// coordinates. build_skp_geometry resolves record ids to indices, walks the loops into vertex
// rings, cuts faces with holes into pieces, and queues the results in a Batch that is built in one
// call. Edge flags and seams follow once the edges are linked, then loose edges, texture
// coordinates and layer visibility. Record indices serve directly as mesh vertex indices
// throughout, so the mesh must hold no vertices on entry.
constexpr double kInch = 0.0254;

std::array<double, 3> cross3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The queued polygons of one container.
struct Batch {
    // Rings may only name vertices below this count; it must be set before the first add.
    std::uint64_t vertex_count = 0;
    std::vector<std::uint32_t> ids;
    // Polygon k is ids[offsets[k]] up to ids[offsets[k + 1]], hence the leading 0: a triangle
    // followed by a quad gives 0, 3, 7.
    std::vector<std::uint32_t> offsets{0};
    std::vector<FaceAttributes> attributes;
    std::vector<std::uint32_t> records;  // face record of each polygon

    // add_skp_ring_face: false when the ring is refused.
    bool add(const std::uint32_t* ring, std::size_t n, const FaceAttributes& attr,
             std::uint32_t record) {
        if (n < 3) return false;
        // Repeated neighbours, the closing pair included, refuse the ring. A ring of four skips
        // this test and is judged by ring_is_buildable alone.
        if (n != 4) {
            for (std::size_t k = 0; k < n; ++k) {
                if (ring[k] == ring[(k + 1) % n]) return false;
            }
        }
        // The bulk builder refuses the whole batch for one ring it cannot build.
        if (!ring_is_buildable(ring, n, vertex_count)) return false;
        // The vectors grow together and only after all checks, so a refused ring leaves no trace
        // and records[k] stays matched to polygon k.
        ids.insert(ids.end(), ring, ring + n);
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        attributes.push_back(attr);
        records.push_back(record);
        return true;
    }
};

// Id 0 and an id missing from the table both give NONE, which the caller chooses per side: 0 for
// the front, -1 for the back.
std::int32_t material_index(const SkpLookups& lookups, std::uint64_t id, std::int32_t none) {
    if (id == 0) return none;
    const auto it = lookups.materials.find(id);
    return it == lookups.materials.end() ? none : static_cast<std::int32_t>(it->second.index);
}

// Null for no material, an unknown id or a material without a texture. The pointer refers into
// lookups.materials and lives as long as that entry.
const SkpMaterialRef* textured_ref(const SkpLookups& lookups, std::uint64_t id) {
    if (id == 0) return nullptr;
    const auto it = lookups.materials.find(id);
    return it != lookups.materials.end() && it->second.textured ? &it->second : nullptr;
}

}  // namespace

SkpTextureProjection skp_texture_projection(const std::array<double, 3>& normal,
                                            const SkpTextureMapping* mapping, double x_scale,
                                            double y_scale) {
    SkpTextureProjection p;
    std::array<double, 3> n = normal;
    // Flag 2 replaces the face normal by the mapping's own direction, so the axes below follow
    // that direction and not the face.
    if (mapping != nullptr && (mapping->flags & 2u) != 0) n = mapping->direction;
    const double len = std::sqrt(dot3(n, n));
    if (len > 0) {
        n = {n[0] / len, n[1] / len, n[2] / len};
    } else {
        // A zero-length normal would divide by zero; straight up is used in its place.
        n = {0, 0, 1};
    }
    const double h = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    // A vertical normal has no horizontal part to take the u axis from, so it is fixed to x. Its
    // sign follows the normal: up gives u = +x, down gives u = -x, and v is +y in both cases.
    if (h < 1e-9) {
        p.u_axis = {n[2] >= 0 ? 1.0 : -1.0, 0, 0};
    } else {
        // The horizontal direction at right angles to the normal. For n = (0, -1, 0) this gives u
        // = (1, 0, 0) and v = (0, 0, 1): along the wall and up it.
        p.u_axis = {-n[1] / h, n[0] / h, 0};
    }
    p.v_axis = cross3(n, p.u_axis);
    // The scales are divisors in skp_project_uv, so a zero, negative or tiny one becomes 1.
    p.u_scale = x_scale > 1e-9 ? x_scale : 1;
    p.v_scale = y_scale > 1e-9 ? y_scale : 1;
    if (mapping != nullptr && (mapping->flags & 1u) != 0) {
        const auto& m = mapping->matrix;
        const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                           m[2] * (m[3] * m[7] - m[4] * m[6]);
        // A matrix that is nearly singular has no usable inverse; projective is then not set here.
        if (std::fabs(det) > 1e-12) {
            p.projective = true;
            // The adjugate divided by the determinant, row by row. skp_project_uv multiplies (s,
            // t, 1) as a row vector from the left, so elements 6 and 7 act as the translation.
            p.inverse = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                         (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                         (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                         (m[0] * m[4] - m[1] * m[3]) / det};
        }
    }
    return p;
}

bool skp_project_uv(const SkpTextureProjection& p, const std::array<double, 3>& q, Uv& out) {
    // q is in the file's own units, not the mesh's metres, because the scales it is divided by are
    // in those units too.
    double s = dot3(q, p.u_axis);
    double t = dot3(q, p.v_axis);
    if (p.projective) {
        const auto& m = p.inverse;
        const double s2 = s * m[0] + t * m[3] + m[6];
        const double t2 = s * m[1] + t * m[4] + m[7];
        double w = s * m[2] + t * m[5] + m[8];
        // Keeps the division defined for a point on the projection's horizon; the huge quotient
        // this tends to give meets the range check below.
        if (std::fabs(w) < 1e-12) w = 1e-12;
        s = s2 / w;
        t = t2 / w;
    }
    const double u = s / p.u_scale;
    // v is negated. With both scales 12, s = 30 and t = 6 give u = 2.5 and v = -0.5.
    const double v = -(t / p.v_scale);
    // Coordinates that are not finite or far beyond any texture's repeat would reach the saved
    // file.
    if (!(std::fabs(u) <= double(kMaxTextureCoordinate)) ||
        !(std::fabs(v) <= double(kMaxTextureCoordinate))) {
        return false;
    }
    out.u = static_cast<float>(u);
    out.v = static_cast<float>(v);
    return true;
}

void build_skp_geometry(const SkpEntityList& list, const SkpLookups& lookups, Mesh& mesh,
                        SkpBuildCounters& counters) {
    const std::uint64_t uses = list.edge_uses.size();
    mesh.reserve_more(list.vertices.size(), 2 * (uses + 32), uses + 32, list.faces.size() + 8);

    std::unordered_map<std::uint64_t, std::uint32_t> vertex_table;
    vertex_table.reserve(list.vertices.size());
    for (std::uint32_t i = 0; i < list.vertices.size(); ++i) {
        const SkpVertexRecord& v = list.vertices[i];
        // Scaled in double and rounded once to float: 12 becomes 0.3048. Every record is added,
        // even one with a repeated id, because mesh index i must remain record i.
        mesh.add_vertex(Vec3{static_cast<float>(v.x * kInch), static_cast<float>(v.y * kInch),
                             static_cast<float>(v.z * kInch)});
        // With a repeated id the last record wins.
        vertex_table[v.id] = i;
    }
    counters.vertices += list.vertices.size();

    std::unordered_map<std::uint64_t, std::uint32_t> edge_table;
    edge_table.reserve(list.edges.size());
    for (std::uint32_t i = 0; i < list.edges.size(); ++i) edge_table[list.edges[i].id] = i;
    // Marks the edges that face loops run along; those left at 0 can become curves further down.
    std::vector<char> used(list.edges.size(), 0);
    counters.edges += list.edges.size();

    Batch batch;
    batch.vertex_count = list.vertices.size();
    batch.ids.reserve(uses);
    batch.offsets.reserve(list.faces.size() + 1);
    batch.attributes.reserve(list.faces.size());
    batch.records.reserve(list.faces.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seams;

    // Scratch storage declared outside the loop, so that its capacity carries over from face to
    // face.
    std::vector<std::vector<std::uint32_t>> rings;
    std::vector<SkpPoint2> points;
    std::vector<std::uint32_t> corner_vertex;
    std::vector<std::vector<std::uint32_t>> pieces;
    std::vector<std::uint64_t> loop_keys;
    std::vector<std::uint32_t> piece;

    for (std::uint32_t f = 0; f < list.faces.size(); ++f) {
        const SkpFaceRecord& face = list.faces[f];
        rings.clear();
        bool refused = face.loop_count == 0;
        for (std::uint32_t l = 0; l < face.loop_count && !refused; ++l) {
            // Added in 64 bits, so that a damaged first_loop near the 32-bit limit cannot wrap
            // round to a valid index.
            const std::uint64_t li = std::uint64_t(face.first_loop) + l;
            if (li >= list.loops.size()) {
                refused = true;
                break;
            }
            const SkpLoopRecord& loop = list.loops[li];
            std::vector<std::uint32_t> ring;
            for (std::uint32_t u = 0; u < loop.use_count; ++u) {
                const std::uint64_t ui = std::uint64_t(loop.first_use) + u;
                const SkpEdgeUse* use = ui < list.edge_uses.size() ? &list.edge_uses[ui] : nullptr;
                const auto edge = use != nullptr ? edge_table.find(use->edge_id) : edge_table.end();
                if (edge == edge_table.end()) {
                    refused = true;
                    break;
                }
                const SkpEdgeRecord& e = list.edges[edge->second];
                const auto vertex =
                    vertex_table.find(use->reversed ? e.end_vertex_id : e.start_vertex_id);
                if (vertex == vertex_table.end()) {
                    refused = true;
                    break;
                }
                ring.push_back(vertex->second);
                used[edge->second] = 1;
            }
            if (!refused && ring.size() < 3) refused = true;
            rings.push_back(std::move(ring));
        }
        if (refused) {
            ++counters.refused_faces;
            continue;
        }
        ++counters.faces;
        FaceAttributes attr;
        attr.material = material_index(lookups, face.material_id, 0);
        attr.layer = 0;
        if (face.layer_id != 0) {
            const auto it = lookups.layers.find(face.layer_id);
            if (it != lookups.layers.end()) attr.layer = it->second;
        }
        // Bit 1 of a face's flags hides it.
        attr.visible = (face.flags & 1u) ? 0 : 1;
        attr.extras.back_material = material_index(lookups, face.back_material_id, -1);
        attr.extras.casts_shadows = 1;
        attr.extras.receives_shadows = 1;

        // A single loop needs no cutting and goes to the batch as it is; only faces with further
        // loops are triangulated.
        if (rings.size() == 1) {
            if (!batch.add(rings[0].data(), rings[0].size(), attr, f)) ++counters.refused_faces;
            continue;
        }
        ++counters.faces_with_holes;
        std::array<double, 3> n{face.plane[0], face.plane[1], face.plane[2]};
        const double len = std::sqrt(dot3(n, n));
        if (len < 1e-12) {
            n = {0, 0, 1};
        } else {
            n = {n[0] / len, n[1] / len, n[2] / len};
        }
        // The helper axis must not be parallel to n. Switching to x once |n.z| reaches 0.9 keeps
        // the cross product's length above 0.4, so dividing by e1_len is sound.
        const std::array<double, 3> r =
            std::fabs(n[2]) >= 0.9 ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 0, 1};
        std::array<double, 3> e1 = cross3(r, n);
        const double e1_len = std::sqrt(dot3(e1, e1));
        e1 = {e1[0] / e1_len, e1[1] / e1_len, e1[2] / e1_len};
        // e1, e2 and n form a right-handed frame, so a loop that runs counterclockwise about n
        // does so in the flat points as well.
        const std::array<double, 3> e2 = cross3(n, e1);
        points.clear();
        corner_vertex.clear();
        loop_keys.clear();
        std::vector<std::vector<std::uint32_t>> index_rings(rings.size());
        for (std::size_t k = 0; k < rings.size(); ++k) {
            const auto& ring = rings[k];
            for (std::size_t c = 0; c < ring.size(); ++c) {
                const SkpVertexRecord& v = list.vertices[ring[c]];
                const std::array<double, 3> q{v.x, v.y, v.z};
                // Points are numbered across all rings, one per corner; corner_vertex leads from a
                // point back to its vertex, and a vertex met twice gets two points.
                index_rings[k].push_back(static_cast<std::uint32_t>(points.size()));
                points.push_back({dot3(q, e1), dot3(q, e2)});
                corner_vertex.push_back(ring[c]);
                loop_keys.push_back(edge_key(ring[c], ring[(c + 1) % ring.size()]));
            }
        }
        // The binary_search over these keys below needs them sorted.
        std::sort(loop_keys.begin(), loop_keys.end());
        if (!triangulate_face_with_holes(points, index_rings, pieces,
                                         &counters.fallback_corners)) {
            ++counters.refused_faces;
            continue;
        }
        for (const auto& poly : pieces) {
            piece.clear();
            for (const std::uint32_t i : poly) piece.push_back(corner_vertex[i]);
            const std::size_t m = piece.size();
            if (m < 3) continue;
            bool adjacent_equal = false;
            // The same rule as in Batch::add, four corners exempt. A piece that fails is dropped
            // alone and the face's other pieces stay.
            for (std::size_t k = 0; k < m; ++k) adjacent_equal |= piece[k] == piece[(k + 1) % m];
            if (m != 4 && adjacent_equal) continue;
            if (!batch.add(piece.data(), m, attr, f)) continue;
            for (std::size_t k = 0; k < m; ++k) {
                const std::uint32_t a = piece[k];
                const std::uint32_t b = piece[(k + 1) % m];
                // A side that is not on one of the face's loops was made by the cutting. In a
                // square with a square hole, a side from an outer corner to a hole corner is such
                // a cut and is recorded as a seam.
                if (!std::binary_search(loop_keys.begin(), loop_keys.end(), edge_key(a, b))) {
                    seams.emplace_back(a, b);
                }
            }
        }
    }

    // The edge ids are looked up no more, nor are the rings once they are faces: their
    // memory goes before the linking needs its own.
    decltype(edge_table)().swap(edge_table);
    std::vector<std::uint32_t> new_faces;
    if (batch.records.size() > 0) {
        mesh.add_faces_from_rings(batch.ids, batch.offsets, new_faces, &batch.attributes);
    }
    // records is kept, since the texture pass still needs it; vertex_table also stays for the edge
    // flags and curves.
    std::vector<std::uint32_t>().swap(batch.ids);
    std::vector<std::uint32_t>().swap(batch.offsets);
    std::vector<FaceAttributes>().swap(batch.attributes);
    mesh.link_shared_edges();

    bool flagged = !seams.empty();
    // 9 joins the two edge bits used here: 8 makes an edge soft and 1 hides it.
    for (const SkpEdgeRecord& e : list.edges) flagged = flagged || (e.flags & 9u) != 0;
    if (flagged) {
        // A multimap, because several mesh edges may join the same two vertices; each of them then
        // receives the flag. It is filled after linking, as its keys are read through the twins.
        std::unordered_multimap<std::uint64_t, std::uint32_t> index;
        const auto& edges = mesh.edges();
        const auto& half = mesh.half_edges();
        index.reserve(edges.size());
        for (std::uint32_t i = 0; i < edges.size(); ++i) {
            const Edge& e = edges[i];
            if (!e.alive || e.half_edge >= half.size()) continue;
            const HalfEdge& h = half[e.half_edge];
            if (h.twin >= half.size()) continue;
            index.emplace(edge_key(h.vertex, half[h.twin].vertex), i);
        }
        for (const SkpEdgeRecord& e : list.edges) {
            if ((e.flags & 9u) == 0) continue;
            const auto a = vertex_table.find(e.start_vertex_id);
            const auto b = vertex_table.find(e.end_vertex_id);
            if (a == vertex_table.end() || b == vertex_table.end()) continue;
            const auto range = index.equal_range(edge_key(a->second, b->second));
            for (auto it = range.first; it != range.second; ++it) {
                if (e.flags & 8u) mesh.set_edge_soft(it->second, 1);
                if (e.flags & 1u) mesh.set_edge_visible(it->second, 0);
            }
        }
        for (const auto& [a, b] : seams) {
            const auto range = index.equal_range(edge_key(a, b));
            for (auto it = range.first; it != range.second; ++it) mesh.set_edge_seam(it->second, 1);
        }
    }

    for (std::uint32_t i = 0; i < list.edges.size(); ++i) {
        const SkpEdgeRecord& e = list.edges[i];
        // An edge on a face loop is already drawn by the mesh, and a hidden one gets no curve.
        if (used[i] || (e.flags & 1u)) continue;
        const auto a = vertex_table.find(e.start_vertex_id);
        const auto b = vertex_table.find(e.end_vertex_id);
        if (a == vertex_table.end() || b == vertex_table.end()) continue;
        mesh.add_curve({mesh.vertices()[a->second].position(), mesh.vertices()[b->second].position()},
                       false);
        ++counters.loose_edges;
    }

    // A face cut into pieces yields several mesh faces, and this lets textured_faces count its
    // record once.
    std::vector<char> counted(list.faces.size(), 0);
    std::vector<std::uint32_t> corners;
    std::vector<Uv> uvs;
    for (std::size_t k = 0; k < new_faces.size(); ++k) {
        // Relies on the bulk build returning faces in the order the rings were queued.
        const std::uint32_t rec = batch.records[k];
        const SkpFaceRecord& face = list.faces[rec];
        const SkpMaterialRef* ref = textured_ref(lookups, face.material_id);
        const SkpFaceMappings* sides =
            face.mappings < list.face_mappings.size() ? &list.face_mappings[face.mappings] : nullptr;
        const SkpTextureMapping* mapping = nullptr;
        // A textured front material takes precedence, and the back is tried only without one. The
        // mapping comes from the chosen side; when it is null the projection follows the face
        // plane alone.
        if (ref != nullptr) {
            mapping = sides != nullptr && sides->front_mapped ? &sides->front : nullptr;
        } else {
            ref = textured_ref(lookups, face.back_material_id);
            if (ref == nullptr) continue;
            mapping = sides != nullptr && sides->back_mapped ? &sides->back : nullptr;
        }
        const SkpTextureProjection p = skp_texture_projection(
            {face.plane[0], face.plane[1], face.plane[2]}, mapping, ref->x_scale, ref->y_scale);
        mesh.face_vertices_into(new_faces[k], corners);
        uvs.clear();
        bool ok = true;
        for (const std::uint32_t v : corners) {
            if (v >= list.vertices.size()) {
                ok = false;
                break;
            }
            const SkpVertexRecord& q = list.vertices[v];
            Uv uv;
            // One corner out of range drops the coordinates of the whole mesh face, while the face
            // itself stays.
            if (!skp_project_uv(p, {q.x, q.y, q.z}, uv)) {
                ++counters.uv_dropped_faces;
                ok = false;
                break;
            }
            uvs.push_back(uv);
        }
        if (!ok) continue;
        if (mesh.set_face_uvs(new_faces[k], uvs) && !counted[rec]) {
            counted[rec] = 1;
            ++counters.textured_faces;
        }
    }

    const std::uint32_t top = mesh.max_face_layer();
    if (top != 0) {
        // Starts at 1, so layer 0 is never hidden here, and stops at the highest layer the faces
        // use or at the end of tag_visible.
        for (std::uint64_t i = 1; i <= top && i < lookups.tag_visible.size(); ++i) {
            if (!lookups.tag_visible[i]) mesh.set_layer_visible(static_cast<std::int32_t>(i), false);
        }
    }
}

}  // namespace zelkor
