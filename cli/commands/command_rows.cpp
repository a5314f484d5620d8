// Row entries of the model, face-query and topology-walk commands: option
// record in, typed handler call out. Nothing but the conversions the handlers
// are owed (the input text as a path, the faces-aabb filter, the box).
#include "cli/commands/command_rows.h"

#include <iostream>

#include "cli/commands/command_handlers.h"
#include "cli/commands/document_rows.h"

namespace zelkor {

int run_new(const CliOptions& o) {
    // An empty model reads none: an --in here would be ignored in silence.
    if (!o.in.empty()) {
        std::cerr << "zelkor_cli: unknown option --in for new: it makes an empty model and reads "
                     "none (give --in to the command that edits the model)\n";
        return 1;
    }
    return cmd_new(o.out, o.out_given);
}
int run_load(const CliOptions& o) {
    return cmd_load(in_path(o));
}
int run_stats(const CliOptions& o) {
    return cmd_stats(in_path(o));
}
int run_faces_mat(const CliOptions& o) {
    return cmd_faces_mat(in_path(o), o.mat);
}
int run_faces_layer(const CliOptions& o) {
    return cmd_faces_layer(in_path(o), o.layer);
}
int run_faces_alive(const CliOptions& o) {
    return cmd_faces_alive(in_path(o));
}
int run_faces_visible(const CliOptions& o) {
    return cmd_faces_visible(in_path(o));
}
int run_faces_hidden(const CliOptions& o) {
    return cmd_faces_hidden(in_path(o));
}

int run_faces_aabb(const CliOptions& o) {
    // The first filter given, in this order, picks the kind; the id is only
    // read for a material or a layer.
    if (o.mat_given) return cmd_faces_aabb(in_path(o), 1, o.mat);
    if (o.layer_given) return cmd_faces_aabb(in_path(o), 2, o.layer);
    if (o.hidden) return cmd_faces_aabb(in_path(o), 3, 0);
    if (o.visible_only) return cmd_faces_aabb(in_path(o), 4, 0);
    return cmd_faces_aabb(in_path(o), 0, 0);
}

int run_faces_coplanar(const CliOptions& o) {
    return cmd_faces_coplanar(in_path(o), o.face, o.eps);
}
int run_faces_connected(const CliOptions& o) {
    return cmd_faces_connected(in_path(o), o.face);
}
int run_faces_adjacent(const CliOptions& o) {
    return cmd_faces_adjacent(in_path(o), o.face);
}
int run_faces_shrink(const CliOptions& o) {
    return cmd_faces_shrink(in_path(o), o.faces);
}
int run_faces_grow(const CliOptions& o) {
    return cmd_faces_grow(in_path(o), o.faces);
}
int run_faces_invert(const CliOptions& o) {
    return cmd_faces_invert(in_path(o), o.faces);
}
int run_faces_boundary_edges(const CliOptions& o) {
    return cmd_faces_boundary_edges(in_path(o), o.faces);
}
int run_faces_facing(const CliOptions& o) {
    return cmd_faces_facing(in_path(o), o.dir, o.facing_angle);
}
int run_faces_area(const CliOptions& o) {
    return cmd_faces_area(in_path(o), o.faces);
}
int run_faces_centroid(const CliOptions& o) {
    return cmd_faces_centroid(in_path(o), o.faces);
}
int run_faces_perimeter(const CliOptions& o) {
    return cmd_faces_perimeter(in_path(o), o.faces);
}
int run_faces_by_area(const CliOptions& o) {
    return cmd_faces_by_area(in_path(o), o.min, o.max_given, o.max);
}
int run_faces_in_aabb(const CliOptions& o) {
    // The corners as typed: no reordering, no check that min lies below max.
    Aabb box;
    box.min = o.min_point;
    box.max = o.max_point;
    return cmd_faces_in_aabb(in_path(o), box);
}
int run_edge_loop(const CliOptions& o) {
    return cmd_edge_loop(in_path(o), o.edge);
}
int run_edge_ring(const CliOptions& o) {
    return cmd_edge_ring(in_path(o), o.edge);
}
int run_face_loop(const CliOptions& o) {
    return cmd_face_loop(in_path(o), o.face_given, o.face, o.edge);
}
int run_quad_loop(const CliOptions& o) {
    return cmd_quad_loop(in_path(o), o.edge);
}
int run_quad_info(const CliOptions& o) {
    return cmd_quad_info(in_path(o), o.face);
}
int run_vertex_adjacency(const CliOptions& o) {
    return cmd_vertex_adjacency(in_path(o), o.vertex);
}

}  // namespace zelkor
