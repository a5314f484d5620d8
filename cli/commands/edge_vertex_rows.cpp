// Row entries of the edge, vertex, bevel and soft-move edits: option record in, typed handler
// call out, with the few preparations the rows make.
#include "cli/commands/edge_vertex_rows.h"

#include <iostream>

#include "cli/commands/document_rows.h"
#include "cli/commands/edge_vertex_handlers.h"

namespace zelkor {

// Keyed on the flag, not on the list's length: without --faces the handler gets an empty list,
// which it takes as giving every face at the vertex after the first its own copy.
std::vector<std::uint32_t> split_vertex_faces(const CliOptions& o) {
    return o.faces_given ? o.faces : std::vector<std::uint32_t>{};
}

// Goes by the command word alone, so any other word, chamfer-edges and chamfer-check included,
// gives false. The edit and its check both ask here, which keeps them on the same shape.
bool bevel_round_flag(const CliOptions& o) {
    return o.command == "round-edges" || o.command == "round-check";
}

// The edge list is tested first: round-check typed with --out but without --edge-ids is told about
// the missing edges, not about --out.
std::string bevel_check_refusal(const CliOptions& o) {
    if (!o.edge_ids_given) return o.command + " requires --edge-ids N0,N1,...";
    if (o.out_given) {
        // The verb offered follows the word typed: round-check points to round-edges,
        // chamfer-check to chamfer-edges.
        return o.command +
               " is read-only; it mutates nothing, so there is nothing to write. The mutating "
               "verb is " +
               (bevel_round_flag(o) ? "round-edges" : "chamfer-edges");
    }
    return {};
}

int run_harden(const CliOptions& o) {
    return cmd_harden(in_path(o), o.out, o.out_given);
}
int run_soften(const CliOptions& o) {
    return cmd_soften(in_path(o), o.out, o.out_given, o.soften_angle);
}
int run_mesh_naked_edges(const CliOptions& o) {
    return cmd_mesh_naked_edges(in_path(o));
}
int run_mesh_volume(const CliOptions& o) {
    return cmd_mesh_volume(in_path(o));
}
int run_mesh_check(const CliOptions& o) {
    return cmd_mesh_check(in_path(o), o.ids);
}
int run_edge_split(const CliOptions& o) {
    return cmd_edge_split(in_path(o), o.out, o.edge, o.t);
}
int run_erase_edge(const CliOptions& o) {
    return cmd_erase_edge(in_path(o), o.out, o.edge);
}
// Layer first here, material first in run_assign_mat_layer. Both are plain 32-bit ids, so swapped
// arguments would still compile and edit the wrong faces.
int run_paint_layer(const CliOptions& o) {
    return cmd_paint_layer(in_path(o), o.out, o.out_given, o.layer, o.mat);
}
int run_assign_mat_layer(const CliOptions& o) {
    return cmd_assign_mat_layer(in_path(o), o.out, o.out_given, o.mat, o.layer);
}
int run_reassign_layer(const CliOptions& o) {
    return cmd_reassign_layer(in_path(o), o.out, o.out_given, o.from, o.to);
}
int run_reassign_mat(const CliOptions& o) {
    return cmd_reassign_mat(in_path(o), o.out, o.out_given, o.from, o.to);
}
// Hide and show differ only in the last argument; the same handler does both.
int run_hide_layer_faces(const CliOptions& o) {
    return cmd_layer_faces_visible(in_path(o), o.out, o.out_given, o.layer, false);
}
int run_show_layer_faces(const CliOptions& o) {
    return cmd_layer_faces_visible(in_path(o), o.out, o.out_given, o.layer, true);
}
int run_hide_mat(const CliOptions& o) {
    return cmd_mat_faces_visible(in_path(o), o.out, o.out_given, o.mat, false);
}
int run_show_mat(const CliOptions& o) {
    return cmd_mat_faces_visible(in_path(o), o.out, o.out_given, o.mat, true);
}
// No faces_given goes along, since an empty list already means every alive face. The three flags
// at the end are all bool, so their order must match the handler's.
int run_thicken(const CliOptions& o) {
    return cmd_thicken(in_path(o), o.out, o.faces, o.distance, o.both_sides, o.keep_source,
                       o.no_miter);
}
int run_join_faces(const CliOptions& o) {
    return cmd_join_faces(in_path(o), o.out, o.faces_given, o.faces, o.eps);
}
// The handler has no out_given parameter and reads an empty path as "write nothing", hence
// optional_out in place of the plain field.
int run_tile_face(const CliOptions& o) {
    return cmd_tile_face(in_path(o), optional_out(o), o.face_given, o.face, o.tile);
}
int run_uv_bake(const CliOptions& o) {
    return cmd_uv_bake(in_path(o), o.out, o.out_given, o.face_given, o.face);
}
// Shares edge_tolerance with run_edge_dissolve; run_weld_verts reads the separate tolerance field.
int run_turn_edge(const CliOptions& o) {
    return cmd_turn_edge(in_path(o), o.out, o.edge, o.edge_tolerance);
}
// The target is passed on unchecked: a 3, say, reaches the collapse, which refuses it by name, and
// the command exits 1.
int run_edge_collapse(const CliOptions& o) {
    return cmd_edge_collapse(in_path(o), o.out, o.edge, o.target);
}
int run_edge_dissolve(const CliOptions& o) {
    return cmd_edge_dissolve(in_path(o), o.out, o.edge, o.edge_tolerance);
}
int run_edge_split_welded(const CliOptions& o) {
    return cmd_edge_split_welded(in_path(o), o.out, o.edge, o.t);
}
int run_make_planar(const CliOptions& o) {
    return cmd_make_planar(in_path(o), o.out, o.faces);
}
int run_weld_verts(const CliOptions& o) {
    return cmd_weld_verts(in_path(o), o.out, o.verts, o.tolerance);
}
int run_split_vertex(const CliOptions& o) {
    return cmd_split_vertex(in_path(o), o.out, o.vertex, split_vertex_faces(o));
}
int run_bevel_edges(const CliOptions& o) {
    return cmd_bevel_edges(in_path(o), o.out, o.edge_ids, o.setback, o.round_segments,
                           bevel_round_flag(o));
}
// The refusal is made here, before any model is loaded, because its text depends on the word
// typed.
int run_chamfer_check(const CliOptions& o) {
    const std::string refusal = bevel_check_refusal(o);
    if (!refusal.empty()) {
        std::cerr << refusal << "\n" << std::flush;
        return 1;
    }
    // Takes the same edges, setback, segments and round flag as run_bevel_edges, so the answer is
    // about the edit those options would make.
    return cmd_chamfer_check(in_path(o), o.edge_ids, o.setback, o.round_segments,
                             bevel_round_flag(o));
}
// Both lists go along with their flags; when both were given, the handler uses the vertices.
int run_soft_move(const CliOptions& o) {
    return cmd_soft_move(in_path(o), optional_out(o), o.verts_given, o.verts, o.faces_given,
                         o.faces, o.soft_delta, o.soft_move);
}
int run_edge_grid_divide(const CliOptions& o) {
    return cmd_edge_grid_divide(in_path(o), optional_out(o), o.edge_ids, o.grid,
                                static_cast<std::uint64_t>(o.max_pieces));
}

}  // namespace zelkor
