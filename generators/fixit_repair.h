// The one-click repair run over one mesh: its counters, its selection scope and its passes
// (duplicate, missing and internal faces; stray edges and curves; coplanar merge; split edges
// and curves; faces to the default tag). Passes report through the counters and a changed
// flag and never show anything. Each pass reads a topology index of the mesh as it is when the
// pass starts: the caller's when given (it must describe the mesh unchanged since it was
// built), else one it builds; the costs are given with each family's file.
#pragma once
#include <cstdint>
#include <span>
#include <unordered_set>

#include "generators/mesh_repair_index.h"

namespace zelkor {

class Mesh;

// The eight totals of a repair run, in this order.
struct FixItCounts {
    std::uint64_t facets_added = 0;
    std::uint64_t duplicate_faces_removed = 0;
    std::uint64_t internal_faces_removed = 0;
    std::uint64_t faces_merged = 0;
    std::uint64_t edges_removed = 0;
    std::uint64_t split_edges_repaired = 0;
    std::uint64_t split_curves_repaired = 0;
    std::uint64_t entities_moved_to_layer0 = 0;

    FixItCounts& operator+=(const FixItCounts& o);
    std::uint64_t total() const;
    friend bool operator==(const FixItCounts&, const FixItCounts&) = default;
};

// Which elements a run may change. Unrestricted: everything, and both sets stay empty.
struct FixItScope {
    bool restricted = false;
    VertexPairSet pairs;
    std::unordered_set<std::uint64_t> curves;

    bool has_pair(VertexPair p) const { return !restricted || contains_pair(pairs, p); }
    bool has_curve(std::uint64_t c) const { return !restricted || curves.count(c) != 0; }
    // Unrestricted, or at least one ring step of the ring is in the pair set.
    bool has_ring(std::span<const std::uint32_t> ring) const;
};

// The restriction of a run: the flag and the selected faces, edges and curve indices.
struct FixItRestriction {
    bool restricted = false;
    std::span<const std::uint32_t> faces;
    std::span<const std::uint32_t> edges;
    std::span<const std::uint64_t> curves;

    static FixItRestriction of(const RepairTarget& target) {
        return {target.restricted, target.faces, target.edges, target.curves};
    }
};

// The scope of a run: every ring step of each selected alive face, the pair of each selected
// edge with two known, different ends, and every selected curve index.
FixItScope build_fixit_scope(const FixItRestriction& restriction, const Mesh& mesh);

// Runs every pass in its fixed order and starts one revision of all four element arrays when
// something changed. `changed_out`, when given, receives whether the mesh changed.
FixItCounts fixit_repair_mesh(Mesh& mesh, const FixItRestriction& restriction,
                              bool* changed_out = nullptr);

// ---- whole faces (fixit_face_repairs.cpp) ----
// Erases the in-scope later faces of every group of faces that run through the same vertex
// ids in the same cyclic order; the lowest id of a group stays.
void remove_duplicate_faces(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                            const MeshTopologyIndex* index = nullptr);
// Closes each simple, planar loop of naked ring steps with a face, unless every face around
// it lies parallel to it (an opening in a flat face).
void fill_planar_holes(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                       const MeshTopologyIndex* index = nullptr);
// Erases faces every ring step of which three or more faces share; a restricted scope grows by
// the steps of each erased face.
void remove_internal_faces(Mesh& mesh, FixItScope& scope, FixItCounts& counts, bool& changed,
                           const MeshTopologyIndex* index = nullptr);

// ---- stray elements and the coplanar merge (fixit_merge_stray.cpp) ----
// Erases the edge records of pairs that no valid face uses (not those of degenerate faces);
// one count per pair unless it is in `merged_pairs`.
void remove_stray_edges(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                        const VertexPairSet& merged_pairs,
                        const MeshTopologyIndex* index = nullptr);
// Erases the loose curves that run along no face edge, counting their segments.
void remove_stray_curves(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                         const MeshTopologyIndex* index = nullptr);
// Whether the two faces at positions a and b of the index may merge across the pair.
bool faces_mergeable(const Mesh& mesh, const MeshTopologyIndex& index, VertexPair pair,
                     std::uint64_t position_a, std::uint64_t position_b);
// Merges coplanar face pairs across their hard edges, smallest pair first, until a whole scan
// merges nothing (at most 200,000 merges a call).
void merge_coplanar_face_pairs(Mesh& mesh, const FixItScope& scope, FixItCounts& counts,
                               bool& changed, VertexPairSet& merged_pairs,
                               VertexPairSet& rejected_pairs,
                               const MeshTopologyIndex* index = nullptr);

// ---- split edges, split curves, the default tag (fixit_split_repairs.cpp) ----
// Retires vertices that only split a straight edge and rebuilds the faces round them; those in
// `merged_vertices` are not counted.
void repair_split_edges(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                        const std::unordered_set<std::uint32_t>& merged_vertices,
                        const MeshTopologyIndex* index = nullptr);
// Joins open curves drawn end to end in pieces (2 to 4,000 candidates).
void repair_split_curves(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                         const MeshTopologyIndex* index = nullptr);
// Puts the in-scope faces that are not on layer 0 onto it.
void move_faces_to_layer0(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed);

}  // namespace zelkor
