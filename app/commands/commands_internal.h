// What the command files share: the soften command, run both by name and from the
// window's own commands, and the face commands of the keys. UI thread only.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "app/app_state.h"

namespace zelkor::command_detail {

// Soften at the stored angle among the selected edges and the edges around the target faces;
// with none of either, over the whole edited mesh. One undo step.
void soften_edges_command();

// The face commands of the keys (face_edit_handlers.cpp): each acts on the target faces, makes
// at most one undo step and writes one status line.
void rotate_faces_command(float angle);
void scale_faces_command(float factor);
void translate_faces_command(Vec3 offset);
void mirror_faces_by_view_command();
void duplicate_faces_command();
void extrude_along_view_command();
void inset_face_command();
void split_face_command();
void join_coplanar_edges_command();
void triangulate_face_command();
void flatten_selection_command();

// A status line from a printf format (at most 1023 bytes).
template <typename... Args>
std::string status_format(const char* fmt, Args... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
// The end of a mesh edit: STATUS written, the inference rebuilt over the edited mesh, the
// picture redrawn.
void finish_mesh_edit(AppState& s, std::string status);

// The arguments of the command table, always written with a point: a whole number (0 when
// unreadable), a number, and "x, y, z".
int arg_int(const std::string& a);
float arg_float(std::string_view a);
Vec3 arg_vec3(const std::string& a);

}  // namespace zelkor::command_detail
