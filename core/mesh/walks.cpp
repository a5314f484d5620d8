// Loops, rings and region walks: edge loops (straight on through closed valence-four fans),
// edge rings and face strips (across quads), surface walks across soft or seam sides (one
// cached answer per vertex pair), shrinking a face set and the edges of a face list (flag
// bytes marked and compacted in parallel). Walks cost the elements they reach.
#include "core/mesh/walks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/edit/planar_region.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/face_sets.h"
#include "core/mesh/parallel_ranges.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Walks of the loop, ring and strip families: visited set and result.
struct WalkState {
    std::unordered_set<std::uint32_t> visited;
    std::vector<std::uint32_t> result;

    explicit WalkState(std::uint32_t seed) : visited{seed}, result{seed} {}
    // False when the id was met before (the walk has closed).
    bool add(std::uint32_t id) {
        if (!visited.insert(id).second) return false;
        result.push_back(id);
        return true;
    }
    std::vector<std::uint32_t> finish() {
        sort_unique_ids(result);
        return std::move(result);
    }
};

// The side opposite h across h's face when that face is a quad and the two steps along next
// stay on live half-edges with faces; kNoId otherwise.
std::uint32_t opposite_quad_side(const Mesh& m, std::uint32_t h) {
    if (!m.live_half_edge_has_face(h)) return kNoId;
    const auto& hes = m.half_edges();
    if (m.face_side_count(hes[h].face) != 4) return kNoId;
    const std::uint32_t h1 = hes[h].next;
    if (!m.live_half_edge_has_face(h1)) return kNoId;
    const std::uint32_t h2 = hes[h1].next;
    return m.live_half_edge_has_face(h2) ? h2 : kNoId;
}

}  // namespace

std::vector<std::uint32_t> Mesh::edge_loop(std::uint32_t edge) const {
    const std::uint64_t ne = edges_.size();
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nv = vertices_.size();
    if (edge >= ne || !edges_[edge].alive) return {};
    const std::uint32_t h = edges_[edge].half_edge;
    const std::uint32_t twin = h < nh ? half_edges_[h].twin : kNoId;
    std::uint32_t start = kNoId;
    if (live_half_edge_has_face(h)) {
        start = h;
    } else if (live_half_edge_has_face(twin)) {
        start = twin;
    } else {
        return {};
    }
    WalkState state(edge);
    // Straight on through each vertex whose fan is closed and holds exactly four edges.
    auto walk = [&](std::uint32_t c, std::uint32_t v, std::uint32_t d) {
        for (std::uint64_t step = 0; step <= ne; ++step) {
            if (half_edges_[c].vertex != v) {
                const std::uint32_t n = half_edges_[c].next;
                if (!live_half_edge_has_face(n) || half_edges_[n].vertex != v) return;
                c = n;
            }
            bool closed = false;
            const std::vector<std::uint32_t> fan = edges_around_origin(c, &closed);
            if (fan.size() != 4 || !closed) return;
            const auto at = std::find(fan.begin(), fan.end(), d);
            if (at == fan.end()) return;
            const std::uint32_t next_edge =
                fan[(static_cast<std::size_t>(at - fan.begin()) + 2) % 4];
            if (!state.add(next_edge)) return;
            if (next_edge >= ne || !edges_[next_edge].alive) return;
            const std::uint32_t a = edges_[next_edge].half_edge;
            if (a >= nh) return;
            const std::uint32_t b = half_edges_[a].twin;
            if (b >= nh) return;
            const std::uint32_t va = half_edges_[a].vertex;
            const std::uint32_t vb = half_edges_[b].vertex;
            if (va >= nv || vb >= nv) return;
            if (live_half_edge_has_face(a)) {
                c = a;
            } else if (live_half_edge_has_face(b)) {
                c = b;
            } else {
                return;
            }
            if (va == v && vb == v) return;
            v = va == v ? vb : va;
            d = next_edge;
        }
    };
    if (h < nh && twin < nh && half_edges_[h].vertex < nv && half_edges_[twin].vertex < nv) {
        const std::uint32_t vh = half_edges_[h].vertex;
        const std::uint32_t vt = half_edges_[twin].vertex;
        walk(start, vh, edge);
        walk(start, vt, edge);
    }
    return state.finish();
}

std::vector<std::uint32_t> Mesh::edge_ring(std::uint32_t edge) const {
    const std::uint64_t ne = edges_.size();
    const std::uint64_t nh = half_edges_.size();
    if (edge >= ne || !edges_[edge].alive) return {};
    WalkState state(edge);
    // Across each quad to its opposite side, then into the neighbour across that side.
    auto walk = [&](std::uint32_t h) {
        for (std::uint64_t step = 0; step <= ne; ++step) {
            const std::uint32_t h2 = opposite_quad_side(*this, h);
            if (h2 == kNoId) return;
            const std::uint32_t n = half_edges_[h2].edge;
            if (n >= ne || !edges_[n].alive) return;
            if (!state.add(n)) return;
            h = half_edges_[h2].twin;
        }
    };
    const std::uint32_t h = edges_[edge].half_edge;
    walk(h);
    if (h < nh) walk(half_edges_[h].twin);
    return state.finish();
}

std::vector<std::uint32_t> Mesh::face_loop(std::uint32_t face, std::uint32_t edge) const {
    const std::uint64_t nh = half_edges_.size();
    if (face >= faces_.size() || !faces_[face].alive) return {};
    if (edge >= edges_.size() || !edges_[edge].alive) return {};
    const std::uint32_t first = faces_[face].first_half_edge;
    if (first >= nh || !half_edges_[first].alive) return {};
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; half_edges_[h].edge != edge; ++steps) {
        h = half_edges_[h].next;
        if (h == first || h >= nh || steps + 1 > nh) return {};
    }
    WalkState state(face);
    const std::uint64_t nf = faces_.size();
    auto strip = [&](std::uint32_t s) {
        for (std::uint64_t step = 0; step <= nf; ++step) {
            const std::uint32_t h2 = opposite_quad_side(*this, s);
            if (h2 == kNoId) return;
            s = half_edges_[h2].twin;
            if (!live_half_edge_has_face(s)) return;
            if (!state.add(half_edges_[s].face)) return;
        }
    };
    strip(h);
    const std::uint32_t t = half_edges_[h].twin;
    if (live_half_edge_has_face(t) && state.add(half_edges_[t].face)) strip(t);
    return state.finish();
}

std::vector<std::uint32_t> Mesh::surface_faces(std::uint32_t seed, bool coplanar_only,
                                               float min_cosine) {
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t ne = edges_.size();
    const std::uint64_t nv = vertices_.size();
    if (seed >= nf || !faces_[seed].alive) return {};
    // The spatial index is brought up to date only when the walk meets a soft or seam side: a
    // walk that stops at the seed's hard sides leaves it alone (a loop of edits asking this
    // after each one would otherwise rebuild it every time).
    std::shared_ptr<MeshSpatialIndex> index;
    bool index_asked = false;
    const Vec3 seed_normal = faces_[seed].normal;
    std::vector<std::uint32_t> ring;
    // The seed's plane (its normal through its first corner), taken once: the seed's ring
    // can be long and every candidate corner is tested against it.
    const std::vector<std::uint32_t> seed_ring = face_vertices(seed);
    const bool seed_plane = !seed_ring.empty() && seed_ring[0] < nv;
    const Vec3 seed_point = seed_plane ? vertices_[seed_ring[0]].position() : Vec3{};
    // The face filter, remembered per face: a face is a candidate on every pair it touches.
    std::unordered_map<std::uint32_t, bool> accepted;
    auto test_face = [&](std::uint32_t g) {
        if (g >= nf || !faces_[g].alive) return false;
        if (!coplanar_only || g == seed) return true;
        if (dot(faces_[g].normal, seed_normal) < min_cosine) return false;
        face_vertices_into(g, ring);
        for (std::uint32_t v : ring) {
            if (v >= nv || !seed_plane ||
                !(std::fabs(dot(vertices_[v].position() - seed_point, seed_normal)) <= 1e-4f)) {
                return false;
            }
        }
        return true;
    };
    auto accept = [&](std::uint32_t g) {
        const auto found = accepted.find(g);
        if (found != accepted.end()) return found->second;
        const bool ok = test_face(g);
        accepted.emplace(g, ok);
        return ok;
    };
    // The faces using a vertex, found once per vertex and call.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> by_vertex;
    auto faces_using = [&](std::uint32_t a) -> const std::vector<std::uint32_t>& {
        auto [slot, fresh] = by_vertex.try_emplace(a);
        std::vector<std::uint32_t>& out = slot->second;
        if (!fresh) return out;
        if (const FacesAtVertex* at_vertex = FacesNearBoxScope::find_at_vertex(*this)) {
            // A loop of rebuilds keeps its own face lookup current.
            if (a < nv) (*at_vertex)(a, out);
            std::erase_if(out, [&](std::uint32_t f) { return f >= nf || !faces_[f].alive; });
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        }
        if (!index_asked) {
            index_asked = true;
            if (nv >= 16) index = spatial_index();
        }
        if (index != nullptr) {
            if (a < nv) index->faces_at_vertex(a, vertices_[a].position(), out);
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        }
        for (std::uint64_t f = 0; f < nf; ++f) {
            if (!faces_[f].alive) continue;
            face_vertices_into(static_cast<std::uint32_t>(f), ring);
            if (std::find(ring.begin(), ring.end(), a) != ring.end()) {
                out.push_back(static_cast<std::uint32_t>(f));
            }
        }
        return out;
    };
    std::unordered_map<std::uint64_t, FacesAcrossPair> pairs;
    // The sides of a face by vertex pair (key, half-edge), sorted, made once per face and
    // call: a long ring is not walked again for each of its sides.
    std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint32_t>>>
        sides_by_pair;
    auto sides_of =
        [&](std::uint32_t g) -> const std::vector<std::pair<std::uint64_t, std::uint32_t>>& {
        auto [slot, fresh] = sides_by_pair.try_emplace(g);
        if (!fresh) return slot->second;
        for (std::uint32_t u : face_half_edges(g)) {
            const std::uint32_t w = half_edges_[u].next;
            if (w >= nh) continue;
            slot->second.push_back({edge_key(half_edges_[u].vertex, half_edges_[w].vertex), u});
        }
        std::sort(slot->second.begin(), slot->second.end());
        return slot->second;
    };
    auto entry_for = [&](std::uint32_t a, std::uint32_t b) -> const FacesAcrossPair& {
        const std::uint64_t key = edge_key(a, b);
        auto found = pairs.find(key);
        if (found != pairs.end()) return found->second;
        FacesAcrossPair entry;
        for (std::uint32_t g : faces_using(a)) {
            if (!accept(g)) continue;
            const auto& sides = sides_of(g);
            for (auto it = std::lower_bound(sides.begin(), sides.end(),
                                            std::pair<std::uint64_t, std::uint32_t>{key, 0});
                 it != sides.end() && it->first == key; ++it) {
                const std::uint32_t u = it->second;
                if (entry.faces.empty() || entry.faces.back() != g) entry.faces.push_back(g);
                const std::uint32_t e = half_edges_[u].edge;
                if (e >= ne || !edges_[e].alive || !(edges_[e].soft || edges_[e].seam)) {
                    entry.crossable = false;
                }
            }
        }
        return pairs.emplace(key, std::move(entry)).first->second;
    };
    std::unordered_set<std::uint32_t> visited{seed};
    std::vector<std::uint32_t> queue{seed};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for (std::uint32_t h : face_half_edges(queue[i])) {
            const std::uint32_t n = half_edges_[h].next;
            if (n >= nh) continue;
            const std::uint32_t e = half_edges_[h].edge;
            if (e >= ne || !edges_[e].alive || !(edges_[e].soft || edges_[e].seam)) continue;
            const FacesAcrossPair& entry = entry_for(half_edges_[h].vertex, half_edges_[n].vertex);
            if (!entry.crossable) continue;
            for (std::uint32_t g : entry.faces) {
                if (visited.insert(g).second) queue.push_back(g);
            }
        }
    }
    sort_unique_ids(queue);
    return queue;
}

std::vector<std::uint32_t> Mesh::shrink_faces(const std::vector<std::uint32_t>& faces) const {
    const std::vector<std::uint32_t> set = listed_alive_faces(*this, faces);
    std::vector<std::uint32_t> kept;
    for (std::uint32_t f : set) {
        const std::vector<std::uint32_t> around = adjacent_faces(f);
        if (std::all_of(around.begin(), around.end(), [&](std::uint32_t g) {
                return std::binary_search(set.begin(), set.end(), g);
            })) {
            kept.push_back(f);
        }
    }
    return kept;
}

std::vector<std::uint32_t> Mesh::edges_of_faces(const std::vector<std::uint32_t>& faces,
                                                bool skip_seams) const {
    const std::uint64_t ne = edges_.size();
    const std::uint64_t nh = half_edges_.size();
    std::vector<std::uint8_t> flags(ne, 0);
    parallel_chunks_yielding(
        faces.size(), 16384, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t i = first; i < last; ++i) {
                const std::uint32_t f = faces[i];
                if (f >= faces_.size() || !faces_[f].alive) continue;
                const std::uint32_t s = faces_[f].first_half_edge;
                if (s >= nh || !half_edges_[s].alive) continue;
                // The ring must close within the step bound before any edge is marked.
                std::uint32_t h = s;
                bool closed = false;
                for (std::uint64_t step = 0; step <= nh; ++step) {
                    h = half_edges_[h].next;
                    if (h == s) {
                        closed = true;
                        break;
                    }
                    if (h >= nh) break;
                }
                if (!closed) continue;
                h = s;
                do {
                    const std::uint32_t e = half_edges_[h].edge;
                    if (e < ne && !(skip_seams && edges_[e].seam)) {
                        std::atomic_ref<std::uint8_t>(flags[e]).store(1, std::memory_order_relaxed);
                    }
                    h = half_edges_[h].next;
                } while (h != s);
            }
        });
    std::vector<std::uint32_t> out;
    gather_ids_parallel(ne, out, [&](std::uint32_t e) { return flags[e] != 0; });
    return out;
}

}  // namespace zelkor
