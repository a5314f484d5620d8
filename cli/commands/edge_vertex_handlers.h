// The handlers of the console's edge, vertex, bevel and soft-move edits, the plain edge and
// volume commands and the face edits by layer or material, one cmd_<name> per command
// (chamfer-edges and round-edges share cmd_bevel_edges, chamfer-check and round-check
// cmd_chamfer_check, a hide and a show command one visibility handler), each taking its typed
// options and returning the process exit code: 0 success, 1 failure or a refused edit, 2
// soft-move's documented refusals. The bodies live in the files named by the sections.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/edit/organise.h"
#include "core/math/vec.h"
#include "generators/tile_lattice.h"

namespace zelkor {

// ---- Plain edge and volume commands (mesh_edge_commands.cpp) -----------------------
// Without OUT_GIVEN only the count line: nothing is written.
int cmd_harden(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given);
// The angle is bounded to [1, 180] degrees first.
int cmd_soften(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
               float angle_degrees);
int cmd_mesh_naked_edges(const std::filesystem::path& in);
// The solid check of every mesh of the document (mesh_check_command.cpp); exit 0 whenever the
// model loads. ALL_IDS prints every id instead of the first 12 of each list.
int cmd_mesh_check(const std::filesystem::path& in, bool all_ids);
int cmd_mesh_volume(const std::filesystem::path& in);
// Splits with new rings through the new vertex, so the split point opens a seam.
int cmd_edge_split(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t edge, float t);
int cmd_erase_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t edge);

// ---- Face edits by layer or material (face_edit_commands.cpp) ----------------------
// Each prints its count line; the model is written only when OUT_GIVEN.
int cmd_paint_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                    bool out_given, std::uint32_t layer, std::uint32_t mat);
int cmd_assign_mat_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                         bool out_given, std::uint32_t mat, std::uint32_t layer);
int cmd_reassign_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                       bool out_given, std::uint32_t from, std::uint32_t to);
int cmd_reassign_mat(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given, std::uint32_t from, std::uint32_t to);
int cmd_layer_faces_visible(const std::filesystem::path& in, const std::filesystem::path& out,
                            bool out_given, std::uint32_t layer, bool visible);
int cmd_mat_faces_visible(const std::filesystem::path& in, const std::filesystem::path& out,
                          bool out_given, std::uint32_t mat, bool visible);

// ---- Surface commands (surface_commands.cpp, thicken_command.cpp) -------------------
// Softens the shared edges of coplanar neighbours among FACES (all faces when not given).
int cmd_join_faces(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool faces_given, const std::vector<std::uint32_t>& faces, float eps);
// FACES empty: every alive face. Mitred (cap 4) unless NO_MITER.
int cmd_thicken(const std::filesystem::path& in, const std::filesystem::path& out,
                const std::vector<std::uint32_t>& faces, float distance, bool both_sides,
                bool keep_source, bool no_miter);
// Without FACE_GIVEN the largest alive face (lowest id on ties). OUT empty: nothing is
// written. Exit 2 for no alive face and for a refused layout.
int cmd_tile_face(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool face_given, std::uint32_t face, const TileSpec& spec);
// Without FACE_GIVEN every alive face; exit 1 when nothing was baked.
int cmd_uv_bake(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
                bool face_given, std::uint32_t face);

// ---- Edge edits (edge_commands.cpp) -----------------------------------------------
int cmd_edge_split_welded(const std::filesystem::path& in, const std::filesystem::path& out,
                          std::uint32_t edge, float t);
// TARGET: 0 midpoint, 1 the lower-id end, 2 the higher-id end.
int cmd_edge_collapse(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t edge, std::int32_t target);
int cmd_edge_dissolve(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t edge, float tolerance);
int cmd_turn_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                  std::uint32_t edge, float tolerance);

// ---- Edge grid division (edge_grid_command.cpp) --------------------------------------
// OUT empty: nothing is written. Exit 2 for a refused division (nothing changed).
int cmd_edge_grid_divide(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::vector<std::uint32_t>& edges, float grid,
                         std::uint64_t max_pieces);

// ---- Vertex and face-plane edits (vertex_commands.cpp) -----------------------------
// An empty FACES list gives every face at the vertex after the first its own copy.
int cmd_split_vertex(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::uint32_t vertex, const std::vector<std::uint32_t>& faces);
int cmd_weld_verts(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& verts, float tolerance);
int cmd_make_planar(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& faces);

// ---- Chamfer and round (bevel_commands.cpp) ----------------------------------------
int cmd_bevel_edges(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& edges, float setback, std::int32_t segments,
                    bool round);
// Read-only: what cmd_bevel_edges would answer; exit 1 when it would refuse.
int cmd_chamfer_check(const std::filesystem::path& in, const std::vector<std::uint32_t>& edges,
                      float setback, std::int32_t segments, bool round);

// ---- Soft move (soft_move_command.cpp) ---------------------------------------------
// OUT empty: nothing is written. Handles: VERTS as given when VERTS_GIVEN, else the corners
// of FACES when FACES_GIVEN.
int cmd_soft_move(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool verts_given, const std::vector<std::uint32_t>& verts, bool faces_given,
                  const std::vector<std::uint32_t>& faces, Vec3 delta,
                  const SoftMoveOptions& options);

}  // namespace zelkor
