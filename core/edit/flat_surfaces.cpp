// Flat surfaces: coplanar faces joined across soft or seam edges, which the user picks as one
// face. Counting is a union-find over the listed faces' joining sides (keys sorted once, so
// near linear in their ring lengths); the region walk asks the spatial index for the faces at
// each side's vertex (once a vertex), so it costs the region's size rather than the mesh's.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <unordered_map>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr float kSurfaceCosine = 0.999f;
constexpr std::uint64_t kSurfaceChunk = 32768;

// Union-find root with path halving.
std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

bool Mesh::are_faces_coplanar(std::uint32_t a, std::uint32_t b) const {
    if (!face_alive(a) || !face_alive(b)) return false;
    const Vec3 na = faces_[a].normal;
    if (dot(na, faces_[b].normal) < kSurfaceCosine) return false;
    std::vector<std::uint32_t> ring_a, ring_b;
    face_vertices_into(a, ring_a);
    face_vertices_into(b, ring_b);
    if (ring_a.empty() || ring_b.empty()) return false;
    const std::uint64_t nv = vertices_.size();
    if (ring_a[0] >= nv) return false;
    const Vec3 origin = vertices_[ring_a[0]].position();
    for (const std::uint32_t v : ring_b) {
        if (v >= nv) return false;
        if (!(std::fabs(dot(vertices_[v].position() - origin, na)) <= 1e-4f)) return false;
    }
    return true;
}

namespace {

// Walks FACE's ring from its first half-edge, giving visit(key_of, joining) for each side: the
// side's undirected key, computed by key_of() when the visitor asks, and whether its edge joins
// faces into one surface (alive, soft or seam). Stops at a side whose next half-edge is past
// the array; false for a ring that never closes (the visitor's sides are then to be dropped).
template <class Visit>
bool walk_ring_sides(const Mesh& mesh, std::uint32_t face, Visit&& visit) {
    if (!mesh.face_alive(face)) return true;
    const auto& half_edges = mesh.half_edges();
    const auto& edges = mesh.edges();
    const std::uint64_t nh = half_edges.size();
    const std::uint32_t first = mesh.faces()[face].first_half_edge;
    if (first >= nh || !half_edges[first].alive) return true;
    std::uint32_t h = first;
    for (std::uint64_t steps = 0;; ++steps) {
        if (steps > nh + 1) return false;
        const HalfEdge& he = half_edges[h];
        const std::uint32_t next = he.next;
        if (next >= nh) return true;
        const std::uint32_t e = he.edge;
        visit([&] { return edge_key(he.vertex, half_edges[next].vertex); },
              e < edges.size() && edges[e].alive && (edges[e].soft || edges[e].seam));
        h = next;
        if (h == first) return true;
    }
}

}  // namespace

void Mesh::face_edge_keys(std::uint32_t face, std::vector<std::uint64_t>& keys,
                          std::vector<std::uint8_t>& flags) const {
    keys.clear();
    flags.clear();
    const bool closed = walk_ring_sides(*this, face, [&](const auto& key_of, bool joining) {
        keys.push_back(key_of());
        flags.push_back(joining ? 1 : 0);
    });
    if (!closed) {
        keys.clear();
        flags.clear();
    }
}

std::vector<std::uint32_t> Mesh::flat_surface_faces(std::uint32_t face) {
    return surface_faces(face, true, kSurfaceCosine);
}

std::uint64_t Mesh::count_surfaces(const std::vector<std::uint32_t>& faces) const {
    const std::uint64_t nf = faces_.size();
    std::vector<std::uint8_t> mask(nf, 0);
    std::uint64_t n = 0;
    for (const std::uint32_t f : faces) {
        if (f < nf && faces_[f].alive && !mask[f]) {
            mask[f] = 1;
            ++n;
        }
    }
    if (n <= 1) return n;
    // Without one joining edge in the mesh every listed face is a surface of its own: the edge
    // array read in order costs a small part of a walk round the listed faces' rings.
    if (std::none_of(edges_.begin(), edges_.end(),
                     [](const Edge& e) { return e.alive && (e.soft || e.seam); }))
        return n;

    // The dictionary of joining keys, gathered chunk by chunk of face ids.
    const std::vector<std::uint64_t> starts = range_starts(nf, kSurfaceChunk);
    std::vector<std::vector<std::uint64_t>> lists(starts.size());
    parallel_ranges_yielding(starts, [&](std::uint64_t start) {
        std::vector<std::uint64_t>& list = lists[start / kSurfaceChunk];
        const std::uint64_t end = std::min(nf, start + kSurfaceChunk);
        for (std::uint64_t f = start; f < end; ++f) {
            if (!mask[f]) continue;
            // Only the joining sides' keys are made: most sides of most models are hard.
            const std::size_t before = list.size();
            const bool closed = walk_ring_sides(
                *this, static_cast<std::uint32_t>(f), [&list](const auto& key_of, bool joining) {
                    if (joining) list.push_back(key_of());
                });
            if (!closed) list.resize(before);
        }
    });
    std::vector<std::uint64_t> dictionary;
    for (const auto& list : lists) dictionary.insert(dictionary.end(), list.begin(), list.end());
    // No joining side: every listed face is a surface of its own.
    if (dictionary.empty()) return n;
    std::sort(dictionary.begin(), dictionary.end());
    dictionary.erase(std::unique(dictionary.begin(), dictionary.end()), dictionary.end());

    struct Entry {
        std::uint64_t index;
        std::uint32_t face;
        std::uint8_t joining;
    };
    std::vector<Entry> entries;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint8_t> flags;
    for (std::uint64_t f = 0; f < nf; ++f) {
        if (!mask[f]) continue;
        face_edge_keys(static_cast<std::uint32_t>(f), keys, flags);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto at = std::lower_bound(dictionary.begin(), dictionary.end(), keys[i]);
            if (at == dictionary.end() || *at != keys[i]) continue;
            entries.push_back({static_cast<std::uint64_t>(at - dictionary.begin()),
                               static_cast<std::uint32_t>(f), flags[i]});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& x, const Entry& y) { return x.index < y.index; });

    std::vector<std::uint32_t> parent(nf);
    for (std::uint64_t f = 0; f < nf; ++f) parent[f] = static_cast<std::uint32_t>(f);
    std::uint64_t unions = 0;
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i;
        bool all_joining = true;
        while (j < entries.size() && entries[j].index == entries[i].index) {
            all_joining = all_joining && entries[j].joining;
            ++j;
        }
        if (all_joining && j - i >= 2) {
            const std::uint32_t pivot = entries[i].face;
            for (std::size_t k = i + 1; k < j; ++k) {
                const std::uint32_t r1 = find_root(parent, pivot);
                const std::uint32_t r2 = find_root(parent, entries[k].face);
                if (r1 != r2 && are_faces_coplanar(pivot, entries[k].face)) {
                    parent[r2] = r1;
                    ++unions;
                }
            }
        }
        i = j;
    }
    return n - unions;
}

std::vector<std::uint32_t> Mesh::surface_region_within(
    std::uint32_t seed, const std::vector<std::uint32_t>& candidates) {
    const std::uint64_t nf = faces_.size();
    if (!face_alive(seed)) return {};
    std::vector<std::uint8_t> mask(nf, 0);
    const std::vector<std::uint64_t> starts = range_starts(candidates.size(), kSurfaceChunk);
    parallel_ranges_yielding(starts, [&](std::uint64_t start) {
        const std::uint64_t end = std::min<std::uint64_t>(candidates.size(), start + kSurfaceChunk);
        for (std::uint64_t i = start; i < end; ++i) {
            const std::uint32_t f = candidates[i];
            // Repeated ids in two chunks store the same value into one byte.
            if (f < nf && faces_[f].alive) {
                std::atomic_ref<std::uint8_t>(mask[f]).store(1, std::memory_order_relaxed);
            }
        }
    });
    const bool seed_was_candidate = mask[seed] != 0;
    mask[seed] = 1;

    std::shared_ptr<MeshSpatialIndex> index;
    std::vector<std::uint32_t> fallback;
    bool fallback_built = false;
    std::vector<std::uint8_t> visited(nf, 0);
    std::vector<std::uint32_t> result{seed};
    visited[seed] = 1;
    std::vector<std::uint64_t> keys, other_keys;
    std::vector<std::uint8_t> flags, other_flags;
    std::vector<std::uint32_t> kept;
    // The faces at each vertex, asked of the index once: a vertex is the low end of several
    // sides, each met from both of its faces. Runs of one list, by vertex.
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> at_vertex;
    std::vector<std::uint32_t> at_vertex_faces;
    std::span<const std::uint32_t> near;
    for (std::size_t q = 0; q < result.size(); ++q) {
        face_edge_keys(result[q], keys, flags);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!flags[i]) continue;
            const std::uint64_t k = keys[i];
            const auto low = static_cast<std::uint32_t>(k >> 32);
            if (low < vertices_.size()) {
                const auto [run, fresh] = at_vertex.try_emplace(low);
                if (fresh) {
                    if (index == nullptr) index = spatial_index();
                    const std::size_t from = at_vertex_faces.size();
                    index->faces_at_vertex(low, vertices_[low].position(), at_vertex_faces);
                    const auto first = at_vertex_faces.begin() + static_cast<std::ptrdiff_t>(from);
                    std::sort(first, at_vertex_faces.end());
                    at_vertex_faces.erase(std::unique(first, at_vertex_faces.end()),
                                          at_vertex_faces.end());
                    run->second = {from, at_vertex_faces.size() - from};
                }
                near = std::span<const std::uint32_t>(at_vertex_faces)
                           .subspan(run->second.first, run->second.second);
            } else {
                if (!fallback_built) {
                    std::vector<std::uint8_t> seen(nf, 0);
                    for (const std::uint32_t f : candidates) {
                        if (f < nf && faces_[f].alive && !seen[f]) {
                            seen[f] = 1;
                            fallback.push_back(f);
                        }
                    }
                    if (!seed_was_candidate) fallback.push_back(seed);
                    fallback_built = true;
                }
                near = fallback;
            }
            kept.clear();
            bool blocked = false;
            for (const std::uint32_t g : near) {
                if (g >= nf || !mask[g]) continue;
                face_edge_keys(g, other_keys, other_flags);
                bool holds = false;
                for (std::size_t j = 0; j < other_keys.size(); ++j) {
                    if (other_keys[j] != k) continue;
                    holds = true;
                    if (!other_flags[j]) blocked = true;
                }
                if (holds) kept.push_back(g);
            }
            if (blocked) continue;
            for (const std::uint32_t g : kept) {
                if (!visited[g] && are_faces_coplanar(seed, g)) {
                    visited[g] = 1;
                    result.push_back(g);
                }
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace zelkor
