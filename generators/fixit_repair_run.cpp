// The repair run over one mesh: its scope from the selection, then every pass in its fixed
// order. Cost: the passes' (each a few linear index builds plus its own work).
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"

namespace zelkor {

FixItCounts& FixItCounts::operator+=(const FixItCounts& o) {
    facets_added += o.facets_added;
    duplicate_faces_removed += o.duplicate_faces_removed;
    internal_faces_removed += o.internal_faces_removed;
    faces_merged += o.faces_merged;
    edges_removed += o.edges_removed;
    split_edges_repaired += o.split_edges_repaired;
    split_curves_repaired += o.split_curves_repaired;
    entities_moved_to_layer0 += o.entities_moved_to_layer0;
    return *this;
}

std::uint64_t FixItCounts::total() const {
    return facets_added + duplicate_faces_removed + internal_faces_removed + faces_merged +
           edges_removed + split_edges_repaired + split_curves_repaired + entities_moved_to_layer0;
}

bool FixItScope::has_ring(std::span<const std::uint32_t> ring) const {
    if (!restricted) return true;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (contains_pair(pairs, VertexPair::of(ring[i], ring[(i + 1) % n]))) return true;
    }
    return false;
}

FixItScope build_fixit_scope(const FixItRestriction& restriction, const Mesh& mesh) {
    FixItScope scope;
    scope.restricted = restriction.restricted;
    if (!scope.restricted) return scope;
    scope.pairs.max_load_factor(1.0f);
    scope.curves.max_load_factor(1.0f);
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t face : restriction.faces) {
        ring.clear();
        // A dead or unknown face has an empty ring.
        if (face < mesh.faces().size()) mesh.face_vertices_into(face, ring);
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            insert_pair(scope.pairs, VertexPair::of(ring[i], ring[(i + 1) % n]));
        }
    }
    for (const std::uint32_t edge : restriction.edges) {
        std::uint32_t a = 0, b = 0;
        if (mesh.edge_endpoints(edge, a, b) && a != b)
            insert_pair(scope.pairs, VertexPair::of(a, b));
    }
    for (const std::uint64_t curve : restriction.curves) scope.curves.insert(curve);
    return scope;
}

FixItCounts fixit_repair_mesh(Mesh& mesh, const FixItRestriction& restriction, bool* changed_out) {
    FixItCounts counts;
    bool changed = false;
    FixItScope scope = build_fixit_scope(restriction, mesh);

    // One index serves every pass until a pass changes the mesh: a pass that changed nothing
    // leaves the mesh as the index describes it.
    MeshTopologyIndex index;
    bool fresh = false;
    auto current = [&]() {
        if (!fresh) {
            index.build(mesh);
            fresh = true;
        }
        return &index;
    };
    auto run = [&](auto&& pass) {
        bool pass_changed = false;
        pass(pass_changed);
        if (pass_changed) {
            changed = true;
            fresh = false;
        }
    };

    run([&](bool& c) { remove_duplicate_faces(mesh, scope, counts, c, current()); });
    run([&](bool& c) { fill_planar_holes(mesh, scope, counts, c, current()); });
    run([&](bool& c) { remove_internal_faces(mesh, scope, counts, c, current()); });

    VertexPairSet merged_pairs;
    VertexPairSet rejected_pairs;
    for (int round = 0; round < 2; ++round) {
        run([&](bool& c) { remove_stray_edges(mesh, scope, counts, c, merged_pairs, current()); });
        // Erasing curves leaves faces and edge records, and so the index, as they were.
        bool curves_changed = false;
        remove_stray_curves(mesh, scope, counts, curves_changed,
                            mesh.curves().empty() ? nullptr : current());
        changed = changed || curves_changed;
        run([&](bool& c) {
            merge_coplanar_face_pairs(mesh, scope, counts, c, merged_pairs, rejected_pairs,
                                      current());
        });
    }
    if (!merged_pairs.empty()) {
        mesh.link_shared_edges();
        // What merging left over goes without being counted or marking the run changed.
        FixItCounts scratch_counts;
        bool scratch_changed = false;
        remove_stray_edges(mesh, scope, scratch_counts, scratch_changed, merged_pairs);
        fresh = false;
    }

    std::unordered_set<std::uint32_t> merged_vertices;
    for (const VertexPair& p : merged_pairs) {
        merged_vertices.insert(p.first);
        merged_vertices.insert(p.second);
    }
    run([&](bool& c) { repair_split_edges(mesh, scope, counts, c, merged_vertices, current()); });
    run([&](bool& c) {
        // The split-curve pass reads the index only when it has candidates to match.
        repair_split_curves(mesh, scope, counts, c, mesh.curves().size() < 2 ? nullptr : current());
    });
    move_faces_to_layer0(mesh, scope, counts, changed);

    if (changed) mesh.touch(kDirtyAll);
    if (changed_out) *changed_out = changed;
    return counts;
}

}  // namespace zelkor
