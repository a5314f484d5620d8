// Thickening a face selection into one welded, closed shell: every vertex moves along its
// area-weighted normal (optionally mitred so the shell measures its full thickness at folds),
// outer and inner copies of every face are built from the moved vertices, side walls close
// the selection's open edges, and the whole is linked. The previews draw what it would build
// without touching the mesh. Cost: linear in the selection's total ring length (hashed pair
// tables) plus one scan of the edge array when the source faces are erased.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/view/tool_preview.h"

namespace zelkor {

class Mesh;

struct ThickenOptions {
    float distance = 0.0f;  // signed: positive builds on the side the normals point to
    bool both_sides = false;
    bool keep_source = false;
    bool miter = true;
    float max_miter_scale = 4.0f;
};

struct ThickenResult {
    bool ok = false;
    std::string message;
    std::vector<std::uint32_t> faces;  // outer faces, inner faces, side walls
    std::uint64_t outer = 0;
    std::uint64_t inner = 0;
    std::uint64_t sides = 0;
    std::uint64_t boundary_edges = 0;
    std::uint64_t nonmanifold_edges = 0;
    bool watertight = false;
    std::uint64_t shell_naked_before = 0;
    std::uint64_t shell_naked_after = 0;
    std::uint64_t linked = 0;
};

// The options of a Push Face board: the thickness on the normal side, source erased,
// mitred with the limit 4.
ThickenOptions board_thicken_options(float thickness);

ThickenResult thicken_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                            const ThickenOptions& options);
ToolPreview thicken_preview(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                            const ThickenOptions& options);
// Every face thickened on its own (one board each), mitred, previews concatenated.
ToolPreview push_face_preview(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                              float thickness);

// Unit vertex normals over the usable faces: each face adds area times its stored normal to
// every ring entry; vertex ids ascending in `vertices`.
std::vector<Vec3> area_weighted_vertex_normals(const Mesh& mesh,
                                               const std::vector<std::uint32_t>& faces,
                                               std::vector<std::uint32_t>& vertices);
// 1 / the smallest cosine between a vertex normal and the normals of its faces, within
// [1, max(limit, 1)]; the limit where a face stands perpendicular to the vertex normal.
std::vector<float> miter_scales(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                const std::vector<std::uint32_t>& vertices,
                                const std::vector<Vec3>& normals, float limit);
// Sorted distinct alive faces of three or more alive corners, with their rings.
bool usable_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                  std::vector<std::uint32_t>& out_faces,
                  std::vector<std::vector<std::uint32_t>>& out_rings);
// Sorted distinct edge ids of the rings of the listed alive faces.
std::vector<std::uint32_t> face_set_edges(const Mesh& mesh,
                                          const std::vector<std::uint32_t>& faces);
// Edges of the listed faces with no face on one of their two sides.
std::uint64_t naked_edge_count_of_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
// The face's unit Newell normal from its positions, the zero vector when degenerate.
Vec3 face_newell_normal(const Mesh& mesh, std::uint32_t face);

}  // namespace zelkor
