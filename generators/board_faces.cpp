// Board faces, re-ringing and the solid check. Every scan is one pass over one element array;
// the solid check reads the rings of all faces once (into flat arrays) and then walks only the
// shell it floods, so a joint in a large model costs passes, not a pass per ring point.
#include "generators/board_faces.h"

#include <algorithm>
#include <utility>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Items per chunk of the parallel scans; every chunk's answer is combined in chunk order.
constexpr std::uint64_t kScanChunk = 65536;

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

// Faces by vertex, from one pass over the half-edges: for vertex v, the alive faces whose
// rings leave v (once per occurrence). Reading the half-edge array in order is far cheaper on
// a large model than walking every face's ring.
struct VertexFaceTable {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> faces;

    explicit VertexFaceTable(const Mesh& mesh) {
        const auto& hs = mesh.half_edges();
        const auto& fs = mesh.faces();
        const std::uint64_t nv = mesh.vertices().size();
        const auto corner = [&](const HalfEdge& h) {
            return h.alive && h.vertex < nv && h.face < fs.size() && fs[h.face].alive;
        };
        offsets.assign(nv + 1, 0);
        for (std::uint64_t i = 0; i < hs.size(); ++i)
            if (corner(hs[i])) ++offsets[hs[i].vertex + 1];
        for (std::uint64_t v = 0; v < nv; ++v) offsets[v + 1] += offsets[v];
        faces.resize(offsets[nv]);
        std::vector<std::uint64_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::uint64_t i = 0; i < hs.size(); ++i)
            if (corner(hs[i])) faces[fill[hs[i].vertex]++] = hs[i].face;
    }
};

// The alive faces with a corner at a flagged vertex (ascending), and the edges of the
// half-edges that leave a flagged vertex (ascending), from one pass over the half-edges.
void near_flagged(const Mesh& mesh, const std::vector<std::uint8_t>& flags,
                  std::vector<std::uint32_t>& faces, std::vector<std::uint32_t>& edges) {
    const auto& hs = mesh.half_edges();
    const auto& fs = mesh.faces();
    for (std::uint64_t i = 0; i < hs.size(); ++i) {
        const HalfEdge& h = hs[i];
        if (h.vertex >= flags.size() || flags[h.vertex] == 0) continue;
        if (h.edge < mesh.edges().size()) edges.push_back(h.edge);
        if (h.alive && h.face < fs.size() && fs[h.face].alive) faces.push_back(h.face);
    }
    for (auto* list : {&faces, &edges}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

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

// The map over the listed faces (ascending ids), or over every face when the list is null.
EdgeFaceMap edge_face_map_of(const Mesh& mesh, const std::vector<std::uint32_t>* faces,
                             const std::vector<std::uint8_t>* only) {
    EdgeFaceMap map;
    const auto flagged = [&](std::uint32_t v) {
        return only == nullptr || (v < only->size() && (*only)[v] != 0);
    };
    std::vector<std::uint32_t> ring;
    const std::uint64_t count = faces != nullptr ? faces->size() : mesh.faces().size();
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::uint64_t f = faces != nullptr ? (*faces)[index] : index;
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

EdgeFaceMap edge_face_map(const Mesh& mesh, const std::vector<std::uint8_t>* only) {
    return edge_face_map_of(mesh, nullptr, only);
}

// ---------------- finding sides ----------------

std::uint32_t find_side_face(const Mesh& mesh, const PanelBox& box, BoardSide side,
                             float tolerance) {
    const std::vector<Vec3> corners = side_corners(box, side);
    const auto& vs = mesh.vertices();
    const auto& hs = mesh.half_edges();
    const auto near_a_corner = [&](Vec3 p) {
        for (const Vec3& c : corners)
            if (distance(p, c) <= tolerance) return true;
        return false;
    };
    // Per chunk: how many faces qualify (two is enough to know) and the first of them.
    const std::uint64_t nf = mesh.faces().size();
    const std::uint64_t chunks = (nf + kScanChunk - 1) / kScanChunk;
    std::vector<std::uint32_t> found(chunks, kNoId);
    std::vector<std::uint8_t> count(chunks, 0);
    parallel_chunks(nf, kScanChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = first; f < last && count[k] < 2; ++f) {
            const Face& record = mesh.faces()[f];
            if (!record.alive) continue;
            // Most faces of a large model are far from the side: their first corner tells.
            const std::uint32_t h = record.first_half_edge;
            if (h < hs.size() && hs[h].vertex < vs.size() &&
                !near_a_corner(vs[hs[h].vertex].position()))
                continue;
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
            if (count[k]++ == 0) found[k] = static_cast<std::uint32_t>(f);
        }
    });
    std::uint32_t total = 0;
    std::uint32_t face = kNoId;
    for (std::uint64_t k = 0; k < chunks; ++k) {
        total += count[k];
        if (face == kNoId) face = found[k];
    }
    return total == 1 ? face : kNoId;  // none, or two faces standing for the side
}

bool far_side_present(const Mesh& mesh, const PanelBox& box, BoardSide side, float tolerance) {
    const std::vector<Vec3> corners = side_corners(box, opposite_side(side));
    const auto& vs = mesh.vertices();
    const std::uint64_t chunks = (vs.size() + kScanChunk - 1) / kScanChunk;
    std::vector<std::uint8_t> present(chunks, 0);  // a bit per corner
    parallel_chunks(vs.size(), kScanChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                        std::uint8_t bits = 0;
                        for (std::uint64_t v = first; v < last && bits != 15; ++v) {
                            if (!vs[v].alive) continue;
                            const Vec3 p = vs[v].position();
                            for (int c = 0; c < 4; ++c)
                                if (distance(p, corners[static_cast<std::size_t>(c)]) <= tolerance)
                                    bits = static_cast<std::uint8_t>(bits | (1u << c));
                        }
                        present[k] = bits;
                    });
    std::uint8_t all = 0;
    for (std::uint8_t bits : present) all = static_cast<std::uint8_t>(all | bits);
    return all == 15;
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
    // The same count as Mesh::naked_edge_count, taken on the thread pool.
    stats.half_edge_naked_edges = mesh.count_naked_edges();
    if (!stats.new_faces.empty()) stats.solid = check_solid(mesh, stats.new_faces.front());
    mesh.touch(kDirtyAll);
    return {};
}

void retire_stray_edges(Mesh& mesh, const std::vector<std::uint8_t>& touched,
                        std::uint64_t& retired, std::uint64_t& rehomed) {
    // Only faces with a corner at a touched vertex can hold a touched pair, and only edges
    // whose half-edges leave a touched vertex can join two: one pass finds both.
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    near_flagged(mesh, touched, faces, edges);
    const EdgeFaceMap map = edge_face_map_of(mesh, &faces, &touched);
    const auto flagged = [&](std::uint32_t v) { return v < touched.size() && touched[v] != 0; };
    const std::uint64_t nh = mesh.half_edges().size();
    bool changed = false;
    for (std::uint32_t e : edges) {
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

namespace {

bool shell_face(const Mesh& mesh, std::uint32_t g) {
    return g < mesh.faces().size() && mesh.faces()[g].alive;
}

// Floods the shell from `face` with an explicit stack: `candidates(f, ring, offer)` offers
// faces g that may share the pair (a, b) of f's ring; each one whose ring holds that pair joins.
template <class Candidates>
void flood_shell(const Mesh& mesh, std::uint32_t face, std::vector<std::uint8_t>& visited,
                 std::vector<std::uint32_t>& shell, Candidates candidates) {
    std::vector<std::uint32_t> stack{face};
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> other;
    visited[face] = 1;
    const auto offer = [&](std::uint32_t g, std::uint32_t a, std::uint32_t b) {
        if (visited[g] || a == b) return;
        mesh.face_vertices_into(g, other);
        if (other.size() < 3 || !ring_has_pair(other.data(), other.size(), a, b)) return;
        visited[g] = 1;
        stack.push_back(g);
    };
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        shell.push_back(f);
        mesh.face_vertices_into(f, ring);
        if (ring.size() >= 3) candidates(f, ring, offer);
    }
}

// The shell flooded through twin links only: every twin across a ring side shares that
// vertex pair, so this is part of the shell, found without any table. It is the whole shell
// when no other face shares a pair with it, which one pass over the half-edges confirms;
// false (use the table) when one does.
bool shell_by_twins(const Mesh& mesh, std::uint32_t face, std::vector<std::uint8_t>& visited,
                    std::vector<std::uint32_t>& shell) {
    const auto& hs = mesh.half_edges();
    const std::uint64_t nh = hs.size();
    const std::uint64_t nv = mesh.vertices().size();
    flood_shell(mesh, face, visited, shell,
                [&](std::uint32_t f, const std::vector<std::uint32_t>&, const auto& offer) {
                    for (std::uint32_t h : mesh.face_half_edges(f)) {
                        const std::uint32_t t = hs[h].twin;
                        if (t >= nh || !hs[t].alive || !shell_face(mesh, hs[t].face)) continue;
                        offer(hs[t].face, hs[h].vertex, hs[t].vertex);
                    }
                });
    std::vector<std::uint32_t> ring;
    // The shell's vertices and pairs.
    std::vector<std::uint8_t> on_shell(nv, 0);
    std::vector<std::uint64_t> pairs;
    for (std::uint32_t f : shell) {
        mesh.face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t a = ring[k];
            const std::uint32_t b = ring[(k + 1) % n];
            if (a < nv) on_shell[a] = 1;
            if (a != b) pairs.push_back(edge_key(a, b));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    const std::uint64_t chunks = (nh + kScanChunk - 1) / kScanChunk;
    std::vector<std::uint8_t> missed(chunks, 0);
    parallel_chunks(nh, kScanChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        for (std::uint64_t i = first; i < last && missed[k] == 0; ++i) {
            const HalfEdge& h = hs[i];
            if (!h.alive || h.vertex >= nv || on_shell[h.vertex] == 0) continue;
            if (!shell_face(mesh, h.face) || visited[h.face]) continue;
            if (h.next >= nh) continue;
            const std::uint32_t b = hs[h.next].vertex;
            if (b == h.vertex) continue;
            if (std::binary_search(pairs.begin(), pairs.end(), edge_key(h.vertex, b))) missed[k] = 1;
        }
    });
    return std::none_of(missed.begin(), missed.end(), [](std::uint8_t m) { return m != 0; });
}

// The shell flooded over the full vertex-to-face table: exact for any mesh.
void shell_by_table(const Mesh& mesh, std::uint32_t face, std::vector<std::uint8_t>& visited,
                    std::vector<std::uint32_t>& shell) {
    const std::uint64_t nv = mesh.vertices().size();
    const VertexFaceTable by_vertex(mesh);
    flood_shell(mesh, face, visited, shell,
                [&](std::uint32_t, const std::vector<std::uint32_t>& ring, const auto& offer) {
                    const std::size_t n = ring.size();
                    for (std::size_t k = 0; k < n; ++k) {
                        const std::uint32_t a = ring[k];
                        const std::uint32_t b = ring[(k + 1) % n];
                        if (a >= nv) continue;
                        for (std::uint64_t i = by_vertex.offsets[a]; i < by_vertex.offsets[a + 1]; ++i)
                            offer(by_vertex.faces[i], a, b);
                    }
                });
}

}  // namespace

SolidCheck check_solid(const Mesh& mesh, std::uint32_t face) {
    SolidCheck out;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return out;
    const std::uint64_t nv = mesh.vertices().size();
    std::vector<std::uint8_t> visited(mesh.faces().size(), 0);
    std::vector<std::uint32_t> shell;
    if (!shell_by_twins(mesh, face, visited, shell)) {
        std::fill(visited.begin(), visited.end(), std::uint8_t{0});
        shell.clear();
        shell_by_table(mesh, face, visited, shell);
    }
    // The counts do not depend on the order the shell was found in.
    std::sort(shell.begin(), shell.end());
    std::vector<std::uint64_t> ring_start;
    std::vector<std::uint32_t> corners;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : shell) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) ring.clear();
        ring_start.push_back(corners.size());
        corners.insert(corners.end(), ring.begin(), ring.end());
    }
    ring_start.push_back(corners.size());

    struct PairUse {
        std::uint32_t low;
        std::uint32_t high;
        std::uint8_t forward;
    };
    std::vector<PairUse> uses;
    std::vector<std::uint32_t> vertex_set;
    double volume_sum = 0.0;
    const auto& vs = mesh.vertices();
    for (std::size_t m = 0; m < shell.size(); ++m) {
        const std::uint64_t n = ring_start[m + 1] - ring_start[m];
        if (n < 3) continue;
        const std::uint32_t* r = corners.data() + ring_start[m];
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
