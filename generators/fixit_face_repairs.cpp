// The repair passes on whole faces: duplicates, planar holes and internal faces. Each builds
// one topology index; duplicates hash the canonical rings, holes walk the naked ring steps
// once, internal faces keep one count per pair: all linear in the mesh's ring steps.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"

namespace zelkor {

namespace {

// Canonical rings stored end to end; the set below hashes and compares them in place.
struct RingStore {
    // Ring i occupies ids from offsets[i] up to offsets[i + 1]. Rings of 3 and 4 vertices give the
    // offsets 0, 3, 7; the leading 0 lets the first ring follow the same rule as the others.
    std::vector<std::uint32_t> ids;
    std::vector<std::size_t> offsets{0};

    // The span points into ids, so it holds only until the next ring is appended, which may move
    // the storage.
    std::span<const std::uint32_t> ring(std::size_t i) const {
        return {ids.data() + offsets[i], offsets[i + 1] - offsets[i]};
    }
};

// The set holds ring numbers, and this reads the ring behind a number. The store must therefore
// outlive the set, and a ring must be stored in full before its number is inserted.
struct RingHash {
    const RingStore* store;
    std::size_t operator()(std::size_t i) const {
        std::uint64_t h = 1469598103934665603ull;
        // The order of the ids affects the hash, so two faces on the same ring match only because
        // both are stored in canonical form.
        for (const std::uint32_t v : store->ring(i)) {
            h ^= v;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

struct RingEqual {
    const RingStore* store;
    bool operator()(std::size_t a, std::size_t b) const {
        const auto ra = store->ring(a);
        const auto rb = store->ring(b);
        // The four-iterator form compares lengths as well, so a ring that is merely the beginning
        // of a longer one isn't equal to it.
        return std::equal(ra.begin(), ra.end(), rb.begin(), rb.end());
    }
};

}  // namespace

void remove_duplicate_faces(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                            const MeshTopologyIndex* given) {
    // The caller's index is used when there is one; otherwise one is built here. Both arms of the
    // conditional are lvalues, so the reference binds to the index without copying it.
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    // Faces are visited in ascending id, so the first face of each canonical ring is the
    // lowest id of its group: it stays, whether in scope or not.
    RingStore store;
    store.offsets.reserve(index.faces.size() + 1);
    std::unordered_set<std::size_t, RingHash, RingEqual> seen(index.faces.size(), RingHash{&store},
                                                              RingEqual{&store});
    seen.max_load_factor(1.0f);
    std::vector<std::uint32_t> duplicates;
    for (std::size_t p = 0; p < index.faces.size(); ++p) {
        const std::vector<std::uint32_t> canonical = canonical_ring(index.rings[p]);
        store.ids.insert(store.ids.end(), canonical.begin(), canonical.end());
        store.offsets.push_back(store.ids.size());
        // After the push, the offsets hold one entry more than there are rings, so the newest ring
        // is number size - 2: after the first ring they are 0 and n, which gives 0.
        const std::size_t slot = store.offsets.size() - 2;
        // A successful insert means that no earlier face has this ring. On failure the duplicate's
        // ids stay in the store, unused, while the numbers already in the set keep their meaning.
        if (seen.insert(slot).second) continue;
        if (scope.has_ring(index.rings[p])) duplicates.push_back(index.faces[p]);
    }
    std::sort(duplicates.begin(), duplicates.end());
    for (const std::uint32_t face : duplicates) {
        // Faces are erased after the scan, and a face counts only when the mesh reports that it
        // was erased.
        if (mesh.erase_face(face)) {
            ++counts.duplicate_faces_removed;
            changed = true;
        }
    }
}

namespace {

// The naked ring steps (pairs on exactly one valid face), sorted, with the positions of the
// steps ending at each vertex in that order.
struct NakedSteps {
    std::vector<VertexPair> pairs;
    std::vector<std::uint64_t> face_position;  // the one face of each pair
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> at_vertex;

    void build(const MeshTopologyIndex& index) {
        for (const auto& [pair, positions] : index.pair_faces) {
            if (positions.size() == 1) pairs.push_back(pair);
        }
        // Sorting fixes the position of each step, and with it the loop directions and the order
        // of the faces added later, whatever order the index map yields.
        std::sort(pairs.begin(), pairs.end());
        face_position.reserve(pairs.size());
        at_vertex.max_load_factor(1.0f);
        at_vertex.reserve(pairs.size());
        for (std::uint32_t i = 0; i < pairs.size(); ++i) {
            face_position.push_back(index.pair_faces.at(pairs[i]).front());
            at_vertex[pairs[i].first].push_back(i);
            // A pair with the same vertex at both ends is listed once there, so it doesn't pass
            // for two steps.
            if (pairs[i].second != pairs[i].first) at_vertex[pairs[i].second].push_back(i);
        }
    }
    // V must be one end of the step; if it is neither, the first end is returned.
    std::uint32_t other_end(std::uint32_t step, std::uint32_t v) const {
        return pairs[step].first == v ? pairs[step].second : pairs[step].first;
    }
};

double dot3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The loop's face when it is a hole to close (planar, not an opening in a flat face), wound
// against its neighbours; empty otherwise.
std::vector<std::uint32_t> hole_face(const Mesh& mesh, const MeshTopologyIndex& index,
                                     std::vector<std::uint32_t> loop) {
    // The loop is tested against its own Newell plane; a loop that has no usable plane is left
    // open.
    const RingPlane plane = ring_newell_plane(mesh, loop);
    if (!plane.ok) return {};
    const auto& verts = mesh.vertices();
    for (const std::uint32_t v : loop) {
        const Vec3 p = verts[v].position();
        const std::array<double, 3> d{double(p.x) - plane.centroid[0],
                                      double(p.y) - plane.centroid[1],
                                      double(p.z) - plane.centroid[2]};
        // One vertex further than 1e-4 from the plane through the centroid is enough to reject the
        // loop.
        if (std::fabs(dot3(plane.normal, d)) > 1e-4) return {};
    }
    // This stays true only while every neighbouring face is parallel to the loop. Such a loop is
    // an opening in a flat face and is left alone; a single tilted neighbour makes it a hole to
    // close.
    bool flat = true;
    std::uint64_t same = 0, opposite = 0;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = loop[i];
        const std::uint32_t b = loop[(i + 1) % n];
        const auto found = index.pair_faces.find(VertexPair::of(a, b));
        if (found == index.pair_faces.end() || found->second.size() != 1) return {};
        const std::vector<std::uint32_t>& ring = index.rings[found->second.front()];
        const RingPlane face_plane = ring_newell_plane(mesh, ring);
        // The absolute value lets neighbours facing either way count as parallel. For unit normals
        // 0.9999 allows about 0.8 degrees. Writing the test as a negated >= makes a NaN count as
        // not parallel.
        if (!face_plane.ok || !(std::fabs(dot3(plane.normal, face_plane.normal)) >= 0.9999)) {
            flat = false;
        }
        const std::size_t m = ring.size();
        // This finds which way the neighbour runs along the step. For loop step 1 to 2, a ring
        // going 1 to 2 adds to same and one going 2 to 1 adds to opposite.
        for (std::size_t j = 0; j < m; ++j) {
            const std::uint32_t s = ring[j];
            const std::uint32_t t = ring[(j + 1) % m];
            if (s == a && t == b) {
                ++same;
                break;
            }
            if (s == b && t == a) {
                ++opposite;
                break;
            }
        }
    }
    if (flat) return {};
    // Faces wound alike run along a shared side in opposite directions. When more neighbours run
    // with the loop than against it, the loop is reversed; a tie keeps it as walked.
    if (same > opposite) std::reverse(loop.begin(), loop.end());
    return loop;
}

}  // namespace

void fill_planar_holes(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                       const MeshTopologyIndex* given) {
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    NakedSteps naked;
    naked.build(index);
    // Fewer than three naked steps can't bound a polygon.
    if (naked.pairs.size() < 3) return;

    std::vector<std::uint32_t> starts;
    starts.reserve(naked.at_vertex.size());
    for (const auto& [v, steps] : naked.at_vertex) starts.push_back(v);
    // Components are taken by their lowest vertex, so the new faces get their order from the
    // vertex ids and not from the hash map.
    std::sort(starts.begin(), starts.end());

    std::unordered_set<std::uint32_t> reached;
    reached.max_load_factor(1.0f);
    std::vector<std::uint8_t> taken(naked.pairs.size(), 0);
    std::vector<std::uint32_t> stack, component, component_steps;
    std::uint64_t added = 0;
    for (const std::uint32_t start : starts) {
        if (reached.count(start)) continue;
        // The component: depth first, a vertex marked when pushed.
        component.clear();
        component_steps.clear();
        stack.assign(1, start);
        reached.insert(start);
        while (!stack.empty()) {
            const std::uint32_t u = stack.back();
            stack.pop_back();
            component.push_back(u);
            for (const std::uint32_t step : naked.at_vertex.at(u)) {
                // Each step is met from both of its ends; the mark puts it into the component's
                // list once.
                if (taken[step]) continue;
                taken[step] = 1;
                component_steps.push_back(step);
                const std::uint32_t w = naked.other_end(step, u);
                if (reached.insert(w).second) stack.push_back(w);
            }
        }
        if (component.size() < 3) continue;
        bool simple = true;
        for (const std::uint32_t u : component) {
            // With exactly two naked steps at every vertex, a connected component is one closed
            // loop. The end of an open chain has one step, and a vertex where two holes touch has
            // four; either leaves the whole component unfilled.
            if (naked.at_vertex.at(u).size() != 2) {
                simple = false;
                break;
            }
        }
        if (!simple) continue;
        bool in_scope = !scope.restricted;
        // In a restricted scope one side of the hole in scope is enough to fill it.
        for (std::size_t i = 0; i < component_steps.size() && !in_scope; ++i) {
            in_scope = contains_pair(scope.pairs, naked.pairs[component_steps[i]]);
        }
        if (!in_scope) continue;

        // The loop: leave each vertex by the naked step it was not reached by.
        std::vector<std::uint32_t> loop;
        std::uint32_t current = start;
        // The walk leaves by the lower of the two steps. For a square hole 4, 5, 6, 7 the start 4
        // has steps (4,5) and (4,7); it takes (4,5), and the loop becomes 4, 5, 6, 7.
        std::uint32_t via = naked.at_vertex.at(start).front();
        std::uint32_t next = naked.other_end(via, current);
        loop.push_back(current);
        std::size_t steps = 1;
        // The step bound ends the walk even if it never returned to the start; the length check
        // after it then drops the loop.
        while (next != start && steps <= component.size()) {
            current = next;
            const auto& around = naked.at_vertex.at(current);
            via = around[0] == via ? around[1] : around[0];
            loop.push_back(current);
            next = naked.other_end(via, current);
            ++steps;
        }
        if (loop.size() != component.size()) continue;

        const std::vector<std::uint32_t> face = hole_face(mesh, index, std::move(loop));
        if (face.empty()) continue;
        // The index isn't rebuilt after an addition. Later loops can still rely on it because
        // components share no naked step, so a new face doesn't close a side of another loop.
        if (mesh.add_ngon(face)) ++added;
    }
    if (added > 0) {
        // Linking runs once for all new faces, and not at all when none was added.
        mesh.link_shared_edges();
        counts.facets_added += added;
        changed = true;
    }
}

void remove_internal_faces(Mesh& mesh, FixItScope& scope, FixItCounts& counts, bool& changed,
                           const MeshTopologyIndex* given) {
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    // The index isn't updated as faces go, so the numbers of faces per pair are copied here and
    // lowered with each erasure.
    std::unordered_map<VertexPair, std::uint64_t, VertexPairHash> face_count;
    face_count.max_load_factor(1.0f);
    face_count.reserve(index.pair_faces.size());
    for (const auto& [pair, positions] : index.pair_faces) face_count[pair] = positions.size();

    for (std::size_t p = 0; p < index.faces.size(); ++p) {
        const std::vector<std::uint32_t>& ring = index.rings[p];
        if (!scope.has_ring(ring)) continue;
        const std::size_t n = ring.size();
        bool internal = true;
        for (std::size_t i = 0; i < n && internal; ++i) {
            // Every side must lie on at least three faces, so two or more remain there afterwards.
            // A wall between two stacked boxes has 3 at each side: itself and one side face of
            // each box.
            internal = face_count[VertexPair::of(ring[i], ring[(i + 1) % n])] >= 3;
        }
        if (!internal) continue;
        if (!mesh.erase_face(index.faces[p])) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const VertexPair pair = VertexPair::of(ring[i], ring[(i + 1) % n]);
            // Later faces are judged by the lowered counts. Once the wall's sides drop from 3 to
            // 2, the box faces along them no longer qualify, so the outer shell stays closed.
            --face_count[pair];
            // The erased face's sides join a restricted scope, which belongs to the caller, so the
            // sides laid bare here are also in scope for whatever uses that scope next.
            if (scope.restricted) insert_pair(scope.pairs, pair);
        }
        ++counts.internal_faces_removed;
        changed = true;
    }
}

}  // namespace zelkor
