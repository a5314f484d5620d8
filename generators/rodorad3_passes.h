// What every RodorAd3 pass stands on (the target a step finds its mesh by, the per-run
// context, the per-mesh element scope) and the passes themselves: hidden geometry, coplanar
// merge, duplicate faces, split edges, stray edges and curves, Layer0 and smoothing, and the
// material and component-name groupings. Passes report counts and never show anything; each
// mesh pass builds its topology index from the mesh as it is when the pass starts.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/math/vec.h"
#include "generators/mesh_repair_index.h"
#include "generators/rodorad3_options.h"

namespace zelkor {

class Document;
class Mesh;
class MaterialLibrary;
struct Material;
struct SceneNode;

// The three target fields alone: the mesh a step restores, found again on every use.
struct Rodorad3Target {
    Mesh* mesh = nullptr;
    SceneNode* node = nullptr;
    std::string definition_id;
};

// The mesh a target stands for (the rules of RepairTarget::resolve); null when none.
Mesh* resolve_rodorad3_target(Document* document, const Rodorad3Target& target);
Mesh* resolve_rodorad3_target(Document* document, const RepairTarget& target);

// What one run hands to the passes: the materials and each tag's visible flag at its start.
struct Rodorad3Context {
    MaterialLibrary* materials = nullptr;
    std::vector<std::uint8_t> tag_visible;
};
Rodorad3Context make_rodorad3_context(const Document* document, MaterialLibrary* materials);

// A plan entry's element restriction in the form the passes test: faces by their sorted
// vertex ids, edges by their vertex pair, curves by index. Unlimited: everything is in scope.
struct Rodorad3MeshScope {
    bool limited = false;
    std::set<std::vector<std::uint32_t>> face_keys;
    VertexPairSet edge_pairs;
    std::unordered_set<std::uint64_t> curve_ids;

    // The ring (in ring order) is in scope.
    bool contains_face(std::span<const std::uint32_t> ring) const;
    bool contains_sorted(const std::vector<std::uint32_t>& sorted) const;
    bool contains_pair(VertexPair pair) const;
    bool contains_curve(std::uint64_t curve) const;
};

Rodorad3MeshScope make_rodorad3_mesh_scope(const Mesh& mesh, bool restricted,
                                           std::span<const std::uint32_t> faces,
                                           std::span<const std::uint32_t> edges,
                                           std::span<const std::uint64_t> curves);
std::vector<std::uint32_t> sorted_ids(std::vector<std::uint32_t> ids);

// A face is hidden: its own flag, its layer's bit in the mesh (-1 counts hidden), or its tag
// hidden when the run started.
bool rodorad3_face_hidden(const Mesh& mesh, std::uint32_t face, const Rodorad3Context& context);

// ---- hidden geometry (rodorad3_hidden.cpp) ----
// Erases the hidden faces in scope and the hidden or soft edge pairs no surviving face keeps;
// returns faces plus pairs erased.
std::uint64_t rodorad3_erase_hidden_geometry(Mesh& mesh, const Rodorad3MeshScope& scope,
                                             const Rodorad3Context& context);

// ---- coplanar merge (rodorad3_merge.cpp) ----
// Merges coplanar neighbours smallest pair first (at most 200,000 merges); returns (merges,
// merges whose dissolve made no face).
std::pair<std::uint64_t, std::uint64_t> rodorad3_merge_faces(Mesh& mesh,
                                                             const Rodorad3Options& options,
                                                             const Rodorad3MeshScope& scope,
                                                             const Rodorad3Context& context);
// The merge test of the faces at two positions of the index across the pair.
bool rodorad3_faces_mergeable(const Mesh& mesh, const MeshTopologyIndex& index, VertexPair pair,
                              std::uint64_t first, std::uint64_t second,
                              const Rodorad3Options& options, const Rodorad3Context& context);
// Some side of the ring is not parallel to its first side (single precision).
bool ring_has_corner(const Mesh& mesh, std::span<const std::uint32_t> ring);
// The corner coordinates of both faces at vertices a and b agree up to whole tiles.
bool corner_uvs_match(const Mesh& mesh, std::uint32_t face_a, std::uint32_t face_b, std::uint32_t a,
                      std::uint32_t b);

// ---- duplicate faces (rodorad3_duplicates.cpp) ----
std::uint64_t rodorad3_erase_duplicate_faces(Mesh& mesh, const Rodorad3MeshScope& scope);
// The point lies within 2.54e-5 of the plane and inside the ring or on its outline.
bool point_in_ring(const Mesh& mesh, std::span<const std::uint32_t> ring,
                   const std::array<double, 3>& normal, const std::array<double, 3>& point_on,
                   Vec3 point);

// ---- split edges, stray edges, Layer0 and smoothing (rodorad3_edges.cpp) ----
std::uint64_t rodorad3_repair_split_edges(Mesh& mesh, const Rodorad3MeshScope& scope);
std::uint64_t rodorad3_erase_stray_edges(Mesh& mesh, const Rodorad3MeshScope& scope);
// Returns (faces moved to layer 0, pairs softened); an angle of 0 smooths nothing.
std::pair<std::uint64_t, std::uint64_t> rodorad3_layer0_and_smooth(Mesh& mesh, bool to_layer0,
                                                                   double angle,
                                                                   const Rodorad3MeshScope& scope,
                                                                   const Rodorad3Context& context);

// ---- materials and component names (rodorad3_document_passes.cpp) ----
bool materials_identical(const Material& a, const Material& b);
// One entry per material: -1 kept, else the earlier identical material replacing it. The
// flag does not change the result (metadata is never compared).
std::vector<std::int32_t> group_identical_materials(const MaterialLibrary& library,
                                                    bool ignore_attributes);
// NAME, "#" and the first n = 1, 2, ... whose text no component of the document shows.
std::string unique_component_name(const Document& document, const std::string& name);

}  // namespace zelkor
