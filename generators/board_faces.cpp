// Board faces, re-ringing and the solid check. Every scan is one pass over one element array;
// the solid check reads the rings of all faces once (into flat arrays) and then walks only the
// shell it floods, so a joint in a large model costs passes, not a pass per ring point.
#include "generators/board_faces.h"

#include <algorithm>
#include <utility>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

Vec3 to_world(const PanelBox& box, Vec3 p) {
    return box.origin + box.x_axis * p.x + box.y_axis * p.y + box.z_axis * p.z;
}

// The four world corners of a side: the plane of its axis at 0 or the full extent, spanning
// [0, extent] on the two other axes (taken in ascending axis order).
std::vector<Vec3> side_corners(const PanelBox& box, BoardSide side) {
    const auto axis = static_cast<PanelAxis>(std::min(side / 2, 2));
    const float at = (side % 2 == 0) ? 0.0f : box.extent(axis);
    const auto u = static_cast<PanelAxis>(axis == 0 ? 1 : 0);
    const auto v = static_cast<PanelAxis>(axis == 2 ? 1 : 2);
    std::vector<Vec3> corners =
        side_rectangle(axis, at, u, 0.0f, box.extent(u), v, 0.0f, box.extent(v));
    for (Vec3& c : corners) c = to_world(box, c);
    return corners;
}

BoardSide opposite_side(BoardSide side) {
    return static_cast<BoardSide>(side ^ 1u);
}

// Every alive face's ring of three or more corners, flattened: ring f is
// corners[offsets[f] .. offsets[f + 1]); other faces have an empty range.
struct FaceRingTable {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> corners;

    explicit FaceRingTable(const Mesh& mesh) {
        const std::uint64_t nf = mesh.faces().size();
        offsets.assign(nf + 1, 0);
        corners.reserve(nf * 4);
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = 0; f < nf; ++f) {
            offsets[f] = corners.size();
            mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            if (ring.size() >= 3) corners.insert(corners.end(), ring.begin(), ring.end());
        }
        offsets[nf] = corners.size();
    }
    std::uint64_t size(std::uint32_t f) const { return offsets[f + 1] - offsets[f]; }
    const std::uint32_t* ring(std::uint32_t f) const { return corners.data() + offsets[f]; }
};

// Faces by vertex: for vertex v, the faces whose rings hold it (once per occurrence).
struct VertexFaceTable {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> faces;

    VertexFaceTable(const FaceRingTable& rings, std::uint64_t vertex_count) {
        offsets.assign(vertex_count + 1, 0);
        for (std::uint32_t v : rings.corners)
            if (v < vertex_count) ++offsets[v + 1];
        for (std::uint64_t v = 0; v < vertex_count; ++v) offsets[v + 1] += offsets[v];
        faces.resize(offsets[vertex_count]);
        std::vector<std::uint64_t> fill(offsets.begin(), offsets.end() - 1);
        const std::uint64_t nf = rings.offsets.size() - 1;
        for (std::uint64_t f = 0; f < nf; ++f) {
            for (std::uint64_t k = rings.offsets[f]; k < rings.offsets[f + 1]; ++k) {
                const std::uint32_t v = rings.corners[k];
                if (v < vertex_count) faces[fill[v]++] = static_cast<std::uint32_t>(f);
            }
        }
    }
};

bool ring_has_pair(const std::uint32_t* ring, std::uint64_t n, std::uint32_t a, std::uint32_t b) {
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint32_t p = ring[k];
        const std::uint32_t q = ring[(k + 1) % n];
        if (p == q) continue;
        if ((p == a && q == b) || (p == b && q == a)) return true;
    }
    return false;
}

bool entry_less(const EdgeFaceMap::Entry& x, const EdgeFaceMap::Entry& y) {
    if (x.low != y.low) return x.low < y.low;
    if (x.high != y.high) return x.high < y.high;
    return x.face < y.face;
}

}  // namespace

// ---------------- edge map ----------------

std::vector<std::uint32_t> EdgeFaceMap::faces_of(std::uint32_t a, std::uint32_t b) const {
    const Entry key{std::min(a, b), std::max(a, b), 0};
    std::vector<std::uint32_t> out;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, entry_less);
    for (; it != entries_.end() && it->low == key.low && it->high == key.high; ++it)
        out.push_back(it->face);
    return out;
}

bool EdgeFaceMap::contains(std::uint32_t a, std::uint32_t b) const {
    const Entry key{std::min(a, b), std::max(a, b), 0};
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, entry_less);
    return it != entries_.end() && it->low == key.low && it->high == key.high;
}

std::uint64_t EdgeFaceMap::pair_count() const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i == 0 || entries_[i].low != entries_[i - 1].low ||
            entries_[i].high != entries_[i - 1].high)
            ++n;
    }
    return n;
}

EdgeFaceMap edge_face_map(const Mesh& mesh, const std::vector<std::uint8_t>* only) {
    EdgeFaceMap map;
    const auto flagged = [&](std::uint32_t v) {
        return only == nullptr || (v < only->size() && (*only)[v] != 0);
    };
    std::vector<std::uint32_t> ring;
    const std::uint64_t nf = mesh.faces().size();
    for (std::uint64_t f = 0; f < nf; ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t a = ring[k];
            const std::uint32_t b = ring[(k + 1) % n];
            if (a == b || !flagged(a) || !flagged(b)) continue;
            map.entries_.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(f)});
        }
    }
    std::sort(map.entries_.begin(), map.entries_.end(), entry_less);
    return map;
}

// ---------------- finding sides ----------------

std::uint32_t find_side_face(const Mesh& mesh, const PanelBox& box, BoardSide side,
                             float tolerance) {
    const std::vector<Vec3> corners = side_corners(box, side);
    const auto& vs = mesh.vertices();
    std::uint32_t found = kNoId;
    std::vector<std::uint32_t> ring;
    const std::uint64_t nf = mesh.faces().size();
    for (std::uint64_t f = 0; f < nf; ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        if (ring.size() != 4) continue;
        bool taken[4] = {false, false, false, false};
        bool qualifies = true;
        for (std::uint32_t v : ring) {
            if (v >= vs.size()) {
                qualifies = false;
                break;
            }
            const Vec3 p = vs[v].position();
            int corner = -1;
            for (int c = 0; c < 4 && corner < 0; ++c) {
                if (!taken[c] && distance(p, corners[static_cast<std::size_t>(c)]) <= tolerance)
                    corner = c;
            }
            if (corner < 0) {
                qualifies = false;
                break;
            }
            taken[corner] = true;
        }
        if (!qualifies) continue;
        if (found != kNoId) return kNoId;  // two faces stand for the side
        found = static_cast<std::uint32_t>(f);
    }
    return found;
}

bool far_side_present(const Mesh& mesh, const PanelBox& box, BoardSide side, float tolerance) {
    const std::vector<Vec3> corners = side_corners(box, opposite_side(side));
    bool present[4] = {false, false, false, false};
    int missing = 4;
    const auto& vs = mesh.vertices();
    for (std::uint64_t v = 0; v < vs.size() && missing > 0; ++v) {
        if (!vs[v].alive) continue;
        const Vec3 p = vs[v].position();
        for (int c = 0; c < 4; ++c) {
            if (!present[c] && distance(p, corners[static_cast<std::size_t>(c)]) <= tolerance) {
                present[c] = true;
                --missing;
            }
        }
    }
    return missing == 0;
}

// ---------------- re-ringing ----------------

std::string_view rering_faces(Mesh& mesh, const PanelBox& box,
                              const std::vector<std::uint32_t>& erase,
                              const std::vector<JointRing>& rings, const PanelOptions& options,
                              ReringStats& stats) {
    stats = ReringStats{};
    std::vector<std::uint8_t> touched(mesh.vertices().size(), 0);
    const auto touch_vertex = [&](std::uint32_t v) {
        if (v >= touched.size()) touched.resize(static_cast<std::size_t>(v) + 1, 0);
        touched[v] = 1;
    };
    std::vector<std::uint32_t> ring_ids;
    for (std::uint32_t f : erase) {
        mesh.face_vertices_into(f, ring_ids);
        for (std::uint32_t v : ring_ids) touch_vertex(v);
    }

    // New faces stay on the layer of the board they replace; an emission (nothing erased)
    // keeps the default layer.
    bool have_layer = false;
    std::int32_t layer = 0;
    for (std::uint32_t f : erase) {
        const bool alive = f < mesh.faces().size() && mesh.faces()[f].alive;
        const std::int32_t face_layer = alive ? mesh.faces()[f].layer : 0;
        if (!mesh.erase_face(f)) continue;
        ++stats.faces_erased;
        if (!have_layer) {
            have_layer = true;
            layer = face_layer;
        }
    }

    std::vector<Vec3> points;
    std::vector<std::uint32_t> ids;
    for (const JointRing& ring : rings) {
        points = ring.points;
        if (dot(ring.normal, ring_normal(points)) < 0.0f) std::reverse(points.begin(), points.end());
        ids.clear();
        for (const Vec3& p : points) {
            const std::uint64_t before = mesh.vertices().size();
            const std::uint32_t id = mesh.find_or_add_vertex(to_world(box, p), options.weld_eps);
            if (mesh.vertices().size() > before) ++stats.vertices_added;
            ids.push_back(id);
            touch_vertex(id);
        }
        const std::optional<std::uint32_t> face = mesh.add_ngon(ids);
        if (!face) {
            mesh.touch(kDirtyAll);
            return kAddNgonRefused;
        }
        mesh.set_face_material(*face, ring.material);
        if (have_layer) mesh.set_face_layer(*face, layer);
        stats.new_faces.push_back(*face);
        ++stats.faces_added;
    }

    stats.linked_pairs = mesh.link_shared_edges();
    retire_stray_edges(mesh, touched, stats.stray_edges_retired, stats.edge_records_rehomed);
    stats.half_edge_naked_edges = mesh.naked_edge_count();
    if (!stats.new_faces.empty()) stats.solid = check_solid(mesh, stats.new_faces.front());
    mesh.touch(kDirtyAll);
    return {};
}

void retire_stray_edges(Mesh& mesh, const std::vector<std::uint8_t>& touched,
                        std::uint64_t& retired, std::uint64_t& rehomed) {
    const EdgeFaceMap map = edge_face_map(mesh, &touched);
    const auto flagged = [&](std::uint32_t v) { return v < touched.size() && touched[v] != 0; };
    const std::uint64_t ne = mesh.edges().size();
    const std::uint64_t nh = mesh.half_edges().size();
    bool changed = false;
    for (std::uint64_t e = 0; e < ne; ++e) {
        if (!mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (!mesh.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
        if (!flagged(a) || !flagged(b)) continue;
        if (!map.contains(a, b)) {
            if (!changed) mesh.touch(kDirtyEdges);
            changed = true;
            clear_edge_alive(mesh.edges().write(e));
            ++retired;
            continue;
        }
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (h >= nh || mesh.half_edges()[h].alive) continue;
        const std::uint32_t t = mesh.half_edges()[h].twin;
        if (t >= nh || !mesh.half_edges()[t].alive) continue;
        if (!changed) mesh.touch(kDirtyEdges);
        changed = true;
        mesh.edges().write(e).half_edge = t;
        ++rehomed;
    }
}

// ---------------- solid check ----------------

SolidCheck check_solid(const Mesh& mesh, std::uint32_t face) {
    SolidCheck out;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return out;
    const FaceRingTable rings(mesh);
    const std::uint64_t nv = mesh.vertices().size();
    const VertexFaceTable by_vertex(rings, nv);

    // Flood fill over shared vertex pairs with an explicit stack.
    std::vector<std::uint8_t> visited(mesh.faces().size(), 0);
    std::vector<std::uint32_t> shell;
    std::vector<std::uint32_t> stack{face};
    visited[face] = 1;
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        shell.push_back(f);
        const std::uint64_t n = rings.size(f);
        const std::uint32_t* r = rings.ring(f);
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint32_t a = r[k];
            const std::uint32_t b = r[(k + 1) % n];
            if (a == b || a >= nv) continue;
            for (std::uint64_t i = by_vertex.offsets[a]; i < by_vertex.offsets[a + 1]; ++i) {
                const std::uint32_t g = by_vertex.faces[i];
                if (visited[g] || !ring_has_pair(rings.ring(g), rings.size(g), a, b)) continue;
                visited[g] = 1;
                stack.push_back(g);
            }
        }
    }

    struct PairUse {
        std::uint32_t low;
        std::uint32_t high;
        std::uint8_t forward;
    };
    std::vector<PairUse> uses;
    std::vector<std::uint32_t> vertex_set;
    double volume_sum = 0.0;
    const auto& vs = mesh.vertices();
    for (std::uint32_t f : shell) {
        const std::uint64_t n = rings.size(f);
        if (n < 3) continue;
        const std::uint32_t* r = rings.ring(f);
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint32_t a = r[k];
            const std::uint32_t b = r[(k + 1) % n];
            vertex_set.push_back(a);
            if (a != b) uses.push_back({std::min(a, b), std::max(a, b), a < b ? std::uint8_t{1} : std::uint8_t{0}});
        }
        const auto position = [&](std::uint32_t v) { return v < nv ? vs[v].position() : Vec3{}; };
        const Vec3 p0 = position(r[0]);
        for (std::uint64_t j = 2; j < n; ++j) {
            const float term = dot(p0, cross(position(r[j - 1]), position(r[j])));
            volume_sum += static_cast<double>(term);
        }
        ++out.faces;
    }
    std::sort(vertex_set.begin(), vertex_set.end());
    out.vertices = static_cast<std::uint64_t>(
        std::unique(vertex_set.begin(), vertex_set.end()) - vertex_set.begin());
    std::sort(uses.begin(), uses.end(), [](const PairUse& x, const PairUse& y) {
        return x.low != y.low ? x.low < y.low : x.high < y.high;
    });
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i;
        std::uint64_t forward = 0;
        while (j < uses.size() && uses[j].low == uses[i].low && uses[j].high == uses[i].high) {
            forward += uses[j].forward;
            ++j;
        }
        const std::uint64_t count = j - i;
        ++out.edges;
        if (count == 1) {
            ++out.open_edges;
        } else if (count >= 3) {
            ++out.nonmanifold;
        } else if (forward != 1) {
            ++out.reversed_pairs;
        }
        i = j;
    }
    out.euler = static_cast<std::int32_t>(static_cast<std::int64_t>(out.vertices) -
                                          static_cast<std::int64_t>(out.edges) +
                                          static_cast<std::int64_t>(out.faces));
    out.volume = static_cast<float>(volume_sum / 6.0);
    out.is_solid = out.open_edges == 0 && out.nonmanifold == 0 && out.reversed_pairs == 0 &&
                   out.euler == 2;
    return out;
}

}  // namespace zelkor
