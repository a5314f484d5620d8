#include "generators/joined_push_pull.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/edit/push_pull.h"
#include "core/edit/thicken.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

std::uint64_t directed_key(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool alive_face(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() && mesh.faces()[face].alive;
}

// True when a and b follow one another in the closed ring, in either order.
bool ring_has_side(const std::vector<std::uint32_t>& ring, std::uint32_t a, std::uint32_t b) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t x = ring[i], y = ring[(i + 1) % n];
        if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
}

// The faces around every vertex: one pass over the mesh when made, extended by the faces
// appended since (a run appends faces as it goes); dead faces are filtered by the readers.
class VertexFaces {
  public:
    explicit VertexFaces(const Mesh& mesh) {
        const std::uint64_t nf = mesh.faces().size();
        const std::uint64_t nv = mesh.vertices().size();
        std::vector<std::uint32_t> ring;
        offsets_.assign(nv + 1, 0);
        for (std::uint64_t f = 0; f < nf; ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            for (std::uint32_t v : ring)
                if (v < nv) ++offsets_[v + 1];
        }
        for (std::uint64_t v = 0; v < nv; ++v) offsets_[v + 1] += offsets_[v];
        ids_.resize(offsets_[nv]);
        std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
        for (std::uint64_t f = 0; f < nf; ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            for (std::uint32_t v : ring)
                if (v < nv) ids_[fill[v]++] = static_cast<std::uint32_t>(f);
        }
        indexed_ = nf;
    }

    // Takes in the faces appended since the last call.
    void sync(const Mesh& mesh) {
        std::vector<std::uint32_t> ring;
        for (; indexed_ < mesh.faces().size(); ++indexed_) {
            if (!mesh.faces()[indexed_].alive) continue;
            mesh.face_vertices_into(static_cast<std::uint32_t>(indexed_), ring);
            for (std::uint32_t v : ring) extra_[v].push_back(static_cast<std::uint32_t>(indexed_));
        }
    }

    template <class Visit>
    void for_each(std::uint32_t v, Visit&& visit) const {
        if (v + 1 < offsets_.size())
            for (std::uint32_t i = offsets_[v]; i < offsets_[v + 1]; ++i) visit(ids_[i]);
        const auto more = extra_.find(v);
        if (more != extra_.end())
            for (std::uint32_t f : more->second) visit(f);
    }

  private:
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> ids_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> extra_;
    std::uint64_t indexed_ = 0;
};

// Membership of the faces a rule acts on.
class FaceSet {
  public:
    FaceSet(const Mesh& mesh, const std::vector<std::uint32_t>& faces) : bits_(mesh.faces().size(), 0) {
        for (std::uint32_t f : faces)
            if (f < bits_.size()) bits_[f] = 1;
    }
    bool holds(std::uint32_t f) const { return f < bits_.size() && bits_[f]; }

  private:
    std::vector<std::uint8_t> bits_;
};

// Another alive face of three or more corners that has one of FACE's sides, the set's faces
// counted or not as the filter says.
template <class Skip>
bool has_edge_neighbour(const Mesh& mesh, const VertexFaces& around, std::uint32_t face, Skip&& skip) {
    std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    std::vector<std::uint32_t> other;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = ring[i], b = ring[(i + 1) % n];
        bool found = false;
        around.for_each(a, [&](std::uint32_t g) {
            if (found || g == face || !alive_face(mesh, g) || skip(g)) return;
            mesh.face_vertices_into(g, other);
            if (other.size() >= 3 && ring_has_side(other, a, b)) found = true;
        });
        if (found) return true;
    }
    return false;
}

bool shares_edge(const Mesh& mesh, const VertexFaces& around, std::uint32_t face) {
    return has_edge_neighbour(mesh, around, face, [](std::uint32_t) { return false; });
}

bool loose_set(const Mesh& mesh, const VertexFaces& around, const std::vector<std::uint32_t>& faces,
               const FaceSet& set) {
    for (std::uint32_t f : faces)
        if (has_edge_neighbour(mesh, around, f, [&](std::uint32_t g) { return set.holds(g); })) return false;
    return true;
}

bool parallel_neighbours(const Mesh& mesh, const VertexFaces& around, std::uint32_t face, Vec3 direction,
                         const FaceSet& set) {
    bool parallel = true;
    for (std::uint32_t v : mesh.face_vertices(face)) {
        around.for_each(v, [&](std::uint32_t g) {
            if (!parallel || g == face || set.holds(g) || !alive_face(mesh, g)) return;
            if (std::fabs(dot(mesh.faces()[g].normal, direction)) > 0.001f) parallel = false;
        });
        if (!parallel) return false;
    }
    return true;
}

// Every corner of the faces moved by DELTA stays a finite point.
bool moves_stay_finite(const Mesh& mesh, const std::vector<std::uint32_t>& faces, Vec3 delta) {
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring)
            if (v < mesh.vertices().size() && !finite(mesh.vertices()[v].position() + delta)) return false;
    }
    return true;
}

// Per face of FACES: 1 when the piece of the set it belongs to (faces joined through shared
// sides) shares an edge with a face outside the set, that is, when it is part of a larger
// surface or a solid; 0 for a piece that stands alone.
std::vector<std::uint8_t> joined_pieces(const Mesh& mesh, const VertexFaces& around,
                                        const std::vector<std::uint32_t>& faces, const FaceSet& set) {
    std::vector<std::uint32_t> parent(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) parent[i] = static_cast<std::uint32_t>(i);
    const auto root = [&](std::uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::unordered_map<std::uint64_t, std::uint32_t> first_on_side;
    std::vector<std::uint32_t> ring;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        mesh.face_vertices_into(faces[i], ring);
        for (std::size_t k = 0; k < ring.size(); ++k) {
            std::uint32_t a = ring[k], b = ring[(k + 1) % ring.size()];
            if (a > b) std::swap(a, b);
            const auto [at, fresh] = first_on_side.emplace(directed_key(a, b), static_cast<std::uint32_t>(i));
            if (!fresh) parent[root(static_cast<std::uint32_t>(i))] = root(at->second);
        }
    }
    std::vector<std::uint8_t> piece_joined(faces.size(), 0);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (has_edge_neighbour(mesh, around, faces[i], [&](std::uint32_t g) { return set.holds(g); }))
            piece_joined[root(static_cast<std::uint32_t>(i))] = 1;
    }
    std::vector<std::uint8_t> out(faces.size(), 0);
    for (std::size_t i = 0; i < faces.size(); ++i) out[i] = piece_joined[root(static_cast<std::uint32_t>(i))];
    return out;
}

// Erases the face and the edges it leaves without a face; the face's attributes are returned.
Face retire_face(Mesh& mesh, std::uint32_t face) {
    const Face kept = mesh.faces()[face];
    const std::vector<std::uint32_t> edges = mesh.face_edges(face);
    mesh.erase_face(face);
    const auto& he = mesh.half_edges();
    const auto faceless = [&](std::uint32_t h) { return h >= he.size() || he[h].face == kNoId; };
    for (std::uint32_t e : edges) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (faceless(h) && (h >= he.size() || faceless(he[h].twin))) mesh.erase_edge(e);
    }
    return kept;
}

// The extrusion of extrude_faces_by_offsets with the pieces of the set known (JOINED, one flag
// per face); linking left to the caller when LINK is false. A piece that stands alone is
// closed into a shell, its faces the shell's bottom (reversed when pushed outward). A piece
// that is part of a solid or a larger surface extends it, as the push-pull of one face does:
// its faces are erased (they would be left inside), and its tops and sides face the way the
// faces did whichever way the offsets run.
bool extrude_by_offsets(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                        const std::vector<std::uint32_t>& vertices, const std::vector<Vec3>& offsets, bool outward,
                        const std::vector<std::uint8_t>& joined, bool link) {
    if (offsets.size() != vertices.size() || joined.size() != faces.size()) return false;
    std::unordered_map<std::uint32_t, std::uint32_t> slot;
    slot.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) slot.emplace(vertices[i], static_cast<std::uint32_t>(i));
    std::vector<std::vector<std::uint32_t>> rings(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        rings[i] = mesh.face_vertices(faces[i]);
        for (std::uint32_t v : rings[i])
            if (!slot.count(v)) return false;
    }
    std::vector<Vec3> moved(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (vertices[i] >= mesh.vertices().size()) return false;
        moved[i] = mesh.vertices()[vertices[i]].position() + offsets[i];
        if (!finite(moved[i])) return false;
    }
    std::unordered_map<std::uint64_t, std::uint32_t> directed;
    for (const auto& ring : rings)
        for (std::size_t k = 0; k < ring.size(); ++k) ++directed[directed_key(ring[k], ring[(k + 1) % ring.size()])];

    std::vector<std::uint32_t> fresh(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) fresh[i] = mesh.add_vertex(moved[i]);
    const auto primed = [&](std::uint32_t v) { return fresh[slot.at(v)]; };
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (!joined[i] && outward) mesh.reverse_face(faces[i]);

    bool added = false;
    std::vector<std::uint32_t> top;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const bool out = outward || joined[i];
        top.clear();
        for (std::uint32_t v : rings[i]) top.push_back(primed(v));
        if (!out) std::reverse(top.begin(), top.end());
        if (const auto id = mesh.add_ngon(top)) {
            copy_face_attributes(mesh, *id, faces[i]);
            added = true;
        }
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const bool out = outward || joined[i];
        const auto& ring = rings[i];
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const std::uint32_t e = ring[k], f = ring[(k + 1) % ring.size()];
            const auto ef = directed.find(directed_key(e, f));
            const auto fe = directed.find(directed_key(f, e));
            if (ef != directed.end() && ef->second == 1 && fe != directed.end() && fe->second == 1) continue;
            const std::vector<std::uint32_t> side = out ? std::vector<std::uint32_t>{e, f, primed(f), primed(e)}
                                                        : std::vector<std::uint32_t>{e, primed(e), primed(f), f};
            if (const auto id = mesh.add_ngon(side)) {
                copy_face_attributes(mesh, *id, faces[i]);
                added = true;
            }
        }
    }
    if (added) {
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (joined[i] && alive_face(mesh, faces[i])) retire_face(mesh, faces[i]);
    }
    if (link) mesh.link_shared_edges();
    return added;
}

bool joint_offset(Mesh& mesh, const VertexFaces& around, const std::vector<std::uint32_t>& faces, float d,
                  JppResult& result) {
    std::vector<std::uint32_t> vertices;
    const std::vector<Vec3> directions = area_weighted_vertex_normals(mesh, faces, vertices);
    for (const Vec3& dir : directions) {
        if (length_squared(dir) < 0.5f) {
            result.message = "the selection folds back on itself (a vertex has no outward side)";
            return false;
        }
    }
    const std::vector<float> factors = miter_scales(mesh, faces, vertices, directions, 4.0f);
    std::vector<Vec3> offsets(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) offsets[i] = directions[i] * (d * factors[i]);
    const FaceSet set(mesh, faces);
    return extrude_by_offsets(mesh, faces, vertices, offsets, d > 0.0f, joined_pieces(mesh, around, faces, set),
                              true);
}

void give_attributes(Mesh& mesh, std::uint32_t face, const Face& from) {
    mesh.set_face_material(face, from.material);
    mesh.set_face_layer(face, from.layer);
    mesh.touch(kDirtyFaces);
    mesh.faces().write(face).visible = from.visible;
}

// The face pushed by PUSH in its own plane, linking left to the caller when LINK is false.
bool sweep_in_plane(Mesh& mesh, std::uint32_t face, Vec3 push, bool link) {
    if (!alive_face(mesh, face)) return false;
    const Vec3 u = normalize(push);
    const Vec3 w = normalize(cross(mesh.faces()[face].normal, u));
    if (length_squared(u) < 0.5f || length_squared(w) < 0.5f) return false;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() < 3) return false;
    std::vector<Vec3> corners;
    for (std::uint32_t v : ring) corners.push_back(mesh.vertices()[v].position());
    const Vec3 origin = corners[0];
    const float shift = length(push);
    std::vector<PlanarSegment> segments;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec3 p = corners[i] - origin, q = corners[(i + 1) % corners.size()] - origin;
        const Vec2 a{dot(p, u), dot(p, w)}, b{dot(q, u), dot(q, w)};
        segments.push_back({a, b, 0});
        segments.push_back({Vec2{a.x + shift, a.y}, Vec2{b.x + shift, b.y}, 1});
    }
    const PlanarFaceRebuild rebuilt = rebuild_planar_faces(segments, 1e-5f);
    if (rebuilt.faces.empty()) return false;
    std::vector<std::vector<Vec3>> loops;
    for (const PlanarFace& region : rebuilt.faces) {
        if (!region.holes.empty()) return false;
        std::vector<Vec3> loop;
        for (std::uint32_t id : region.outer) {
            const Vec2 p = rebuilt.points[id];
            loop.push_back(origin + u * p.x + w * p.y);
            if (!finite(loop.back())) return false;
        }
        loops.push_back(std::move(loop));
    }
    const Face kept = retire_face(mesh, face);
    bool added = false;
    const auto add_loop = [&](const std::vector<Vec3>& loop) {
        std::vector<std::uint32_t> ids;
        for (const Vec3& p : loop) ids.push_back(mesh.find_or_add_vertex(p, 1e-4f));
        const auto id = mesh.add_ngon(ids);
        if (id) give_attributes(mesh, *id, kept);
        return id.has_value();
    };
    for (const auto& loop : loops) added = add_loop(loop) || added;
    if (!added) {
        // Not one region could be built (their corners welded together): the face goes back
        // on its own corners rather than being lost.
        std::vector<std::uint32_t> back;
        for (std::size_t i = 0; i < ring.size(); ++i)
            back.push_back(mesh.vertices()[ring[i]].alive ? ring[i] : mesh.add_vertex(corners[i]));
        if (const auto id = mesh.add_ngon(back)) give_attributes(mesh, *id, kept);
    }
    if (link) mesh.link_shared_edges();
    return added;
}

void vector_rule(Mesh& mesh, VertexFaces& around, const std::vector<std::uint32_t>& faces, float d,
                 Vec3 vector, JppResult& result) {
    Vec3 v = normalize(vector);
    if (!(length_squared(v) >= 0.5f)) v = Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 push = v * d;
    for (std::uint32_t f : faces) {
        if (!alive_face(mesh, f)) {
            ++result.skipped;
            continue;
        }
        mesh.update_face_normal(f);
        const Vec3 normal = mesh.faces()[f].normal;
        if (length_squared(normal) < 1e-12f) {
            ++result.skipped;
            continue;
        }
        around.sync(mesh);  // faces made for the faces before count as neighbours
        bool pushed = false;
        if (std::fabs(dot(v, normal)) < 1e-4f) {
            pushed = !shares_edge(mesh, around, f) && sweep_in_plane(mesh, f, push, false);
            if (!pushed) result.message = "the vector lies in the plane of a face that belongs to a solid";
        } else {
            const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
            const std::vector<Vec3> offsets(ring.size(), push);
            pushed = extrude_by_offsets(mesh, {f}, ring, offsets, dot(normal, push) > 0.0f,
                                        {static_cast<std::uint8_t>(shares_edge(mesh, around, f) ? 1 : 0)}, false);
        }
        ++(pushed ? result.pushed : result.skipped);
    }
    if (result.pushed > 0) mesh.link_shared_edges();
}

void push_individually(Mesh& mesh, const VertexFaces& around, const std::vector<std::uint32_t>& faces, float d,
                       JppResult& result) {
    const FaceSet set(mesh, faces);
    struct Group {
        Vec3 direction;
        std::vector<std::uint32_t> faces;
    };
    std::vector<Group> groups;
    std::vector<std::pair<std::uint32_t, bool>> extrude;  // face, shared an edge
    for (std::uint32_t f : faces) {
        mesh.update_face_normal(f);
        const Vec3 normal = mesh.faces()[f].normal;
        if (length_squared(normal) < 1e-12f) {
            ++result.skipped;
            continue;
        }
        const bool shared = shares_edge(mesh, around, f);
        if (shared && parallel_neighbours(mesh, around, f, normal, set)) {
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& group) { return dot(group.direction, normal) > 0.99999f; });
            if (g == groups.end()) {
                groups.push_back({normal, {}});
                g = groups.end() - 1;
            }
            g->faces.push_back(f);
        } else {
            extrude.emplace_back(f, shared);
        }
    }
    for (const Group& g : groups) {
        const Vec3 delta = g.direction * d;
        const bool moved = moves_stay_finite(mesh, g.faces, delta) && mesh.translate_faces(g.faces, delta) > 0;
        if (moved) {
            result.pushed += g.faces.size();
            result.moved += g.faces.size();
        } else {
            result.skipped += g.faces.size();
        }
    }
    bool any = false;
    for (const auto& [f, shared] : extrude) {
        bool done = alive_face(mesh, f) && moves_stay_finite(mesh, {f}, mesh.faces()[f].normal * d) &&
                    mesh.push_pull(f, d).has_value();
        if (done) {
            // A base inside a solid goes; a loose face stays as the bottom.
            if (shared && alive_face(mesh, f)) mesh.erase_face(f);
            any = true;
        }
        ++(done ? result.pushed : result.skipped);
    }
    if (any) mesh.link_shared_edges();
}

void extrude_rule(Mesh& mesh, const VertexFaces& around, const std::vector<std::uint32_t>& faces, float d,
                  JppResult& result) {
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (std::uint32_t f : faces) {
        mesh.update_face_normal(f);
        sum = sum + mesh.faces()[f].normal * mesh.face_area(f);
    }
    const Vec3 average = length(sum) < 1e-12f ? Vec3{0.0f, 0.0f, 0.0f} : normalize(sum);
    if (faces.size() < 2 || length_squared(average) < 0.5f) return push_individually(mesh, around, faces, d, result);
    const FaceSet set(mesh, faces);
    for (std::uint32_t f : faces)
        if (!shares_edge(mesh, around, f) || !parallel_neighbours(mesh, around, f, average, set))
            return push_individually(mesh, around, faces, d, result);
    const Vec3 delta = average * d;
    if (!moves_stay_finite(mesh, faces, delta)) {
        result.skipped += faces.size();
        return;
    }
    if (mesh.translate_faces(faces, delta) > 0) {
        result.pushed += faces.size();
        result.moved += faces.size();
        return;
    }
    push_individually(mesh, around, faces, d, result);
}

}  // namespace

std::vector<std::uint32_t> jpp_valid_faces(const Mesh& mesh, const std::vector<std::uint32_t>& face_ids) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint8_t> seen(mesh.faces().size(), 0);
    for (std::uint32_t f : face_ids) {
        if (!alive_face(mesh, f) || seen[f]) continue;
        seen[f] = 1;
        if (mesh.face_side_count(f) >= 3) out.push_back(f);
    }
    return out;
}

JppResult joined_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& face_ids, const JppParams& params) {
    JppResult result;
    const std::vector<std::uint32_t> faces = jpp_valid_faces(mesh, face_ids);
    result.faces = faces.size();
    if (faces.empty()) {
        result.message = "no face to push-pull";
        return result;
    }
    const float d = static_cast<float>(params.offset);
    if (!std::isfinite(d) || std::fabs(d) <= 1e-6f) {
        result.message = "the offset is zero";
        return result;
    }
    const std::int32_t mode = params.mode;
    if (mode >= 0 && mode <= 2 && faces.size() == 1) {
        const std::uint32_t f = faces[0];
        mesh.update_face_normal(f);
        // As the push-pull command: a face of a solid or of a larger surface is extended or
        // shortened (its base erased), a loose face is closed into a box.
        const bool done = moves_stay_finite(mesh, faces, mesh.faces()[f].normal * d) &&
                          push_pull_joined(mesh, f, d, false).has_value();
        if (done) {
            mesh.link_shared_edges();
            result.pushed = 1;
        } else {
            result.skipped = 1;
        }
    } else if (mode >= 0 && mode <= 6) {
        VertexFaces around(mesh);
        if (mode <= 2) {
            if (joint_offset(mesh, around, faces, d, result))
                result.pushed = faces.size();
            else
                result.skipped = faces.size();
        } else if (mode == 3) {
            vector_rule(mesh, around, faces, d, params.vector, result);
        } else if (mode == 5) {
            extrude_rule(mesh, around, faces, d, result);
        } else {
            push_individually(mesh, around, faces, d, result);
        }
    }
    result.ok = result.pushed > 0;
    if (!result.ok && result.message.empty()) result.message = "nothing could be push-pulled";
    return result;
}

bool jpp_joint_offset(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result) {
    const VertexFaces around(mesh);
    return joint_offset(mesh, around, faces, offset, result);
}

bool extrude_faces_by_offsets(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                              const std::vector<std::uint32_t>& vertices, const std::vector<Vec3>& offsets,
                              bool outward) {
    const VertexFaces around(mesh);
    return extrude_by_offsets(mesh, faces, vertices, offsets, outward,
                              joined_pieces(mesh, around, faces, FaceSet(mesh, faces)), true);
}

bool is_loose_face_set(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    const VertexFaces around(mesh);
    return loose_set(mesh, around, faces, FaceSet(mesh, faces));
}

void copy_face_attributes(Mesh& mesh, std::uint32_t new_face, std::uint32_t source) {
    give_attributes(mesh, new_face, mesh.faces()[source]);
}

bool sweep_face_in_plane(Mesh& mesh, std::uint32_t face, Vec3 push) { return sweep_in_plane(mesh, face, push, true); }

void jpp_push_individually(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result) {
    const VertexFaces around(mesh);
    push_individually(mesh, around, faces, offset, result);
}

bool neighbours_parallel_to(const Mesh& mesh, std::uint32_t face, Vec3 direction,
                            const std::vector<std::uint32_t>& faces) {
    const VertexFaces around(mesh);
    return parallel_neighbours(mesh, around, face, direction, FaceSet(mesh, faces));
}

void jpp_extrude_push(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result) {
    const VertexFaces around(mesh);
    extrude_rule(mesh, around, faces, offset, result);
}

}  // namespace zelkor
