// Row entries of the modelling commands: option record in, typed handler call
// out, with the few preparations the rows make (a translation, the cap
// direction, the ribbon width, the segment count).
#include "cli/commands/modelling_rows.h"

#include "cli/commands/document_rows.h"
#include "cli/commands/modelling_handlers.h"

namespace zelkor {

// Relies on a default-constructed Mat4 being the identity; if that default changed,
// faces-duplicate and mesh-merge would move geometry without being asked to.
Mat4 translation_or_identity(const CliOptions& o) {
    return o.translate_given ? Mat4::translation(o.translate) : Mat4{};
}
// Decides by the flag and not by the vector's value, so an --outward of 0,0,0 is handed on and
// does not fall back to the normal.
Vec3 slice_cap_outward(const CliOptions& o) {
    return o.outward_given ? o.outward : o.normal;
}
// A typed --width 0 gives 0 and not 0.01, since only the flag selects the default. create-rect
// does not come through here: it requires --width and reads the field directly.
float ribbon_width(const CliOptions& o) {
    return o.width_given ? o.width : 0.01f;
}
// The one place where the default of 24 is set, so circle and arc stay alike. With --segments 6
// the result is 6; the number is not clamped.
std::int32_t segment_count(const CliOptions& o) {
    return o.segments_given ? o.segments : 24;
}

// The entries trust the check lists in modelling_rows.h: they read fields such as face and
// distance without looking at the matching flags, so a list that loses a check would let an unset
// field through.
int run_face_pushpull(const CliOptions& o) {
    return cmd_face_pushpull(in_path(o), o.out, o.face, o.distance);
}
int run_face_extrude(const CliOptions& o) {
    return cmd_face_extrude(in_path(o), o.out, o.face, o.vector);
}
int run_face_inset(const CliOptions& o) {
    return cmd_face_inset(in_path(o), o.out, o.face, o.distance);
}
int run_face_offset(const CliOptions& o) {
    return cmd_face_offset(in_path(o), o.out, o.face, o.distance);
}
int run_face_sweep(const CliOptions& o) {
    return cmd_face_sweep(in_path(o), o.out, o.face, o.path, o.closed);
}
int run_face_split_edge(const CliOptions& o) {
    return cmd_face_split_edge(in_path(o), o.out, o.face, o.a, o.b);
}
int run_face_split_plane(const CliOptions& o) {
    return cmd_face_split_plane(in_path(o), o.out, o.face, o.point, o.normal);
}
int run_add_ngon(const CliOptions& o) {
    return cmd_add_ngon(in_path(o), o.out, o.points);
}
// Reads o.width directly, which is sound only because kCreateRectChecks has already insisted on
// --width.
int run_create_rect(const CliOptions& o) {
    return cmd_create_rect(in_path(o), o.out, o.at, o.width, o.depth);
}
int run_create_circle(const CliOptions& o) {
    return cmd_create_circle(in_path(o), o.out, o.at, o.radius, segment_count(o));
}
// The check list tests angle_given, but the value itself is in turn_angle, the field
// run_faces_rotate reads too.
int run_create_arc(const CliOptions& o) {
    return cmd_create_arc(in_path(o), o.out, o.at, o.a, o.turn_angle, segment_count(o));
}
int run_create_line(const CliOptions& o) {
    return cmd_create_line(in_path(o), o.out, o.a, o.b, ribbon_width(o));
}
// Hands on out_given along with the path, because no check list has made sure that o.out was set.
int run_clear_mesh(const CliOptions& o) {
    return cmd_clear_mesh(in_path(o), o.out, o.out_given);
}
int run_faces_translate(const CliOptions& o) {
    return cmd_faces_translate(in_path(o), o.out, o.faces, o.delta);
}
int run_faces_rotate(const CliOptions& o) {
    return cmd_faces_rotate(in_path(o), o.out, o.faces, o.pivot, o.axis, o.turn_angle);
}
// The factors are in scale_xyz, and its flag scale_xyz_given answers for the option spelled
// --scale.
int run_faces_scale(const CliOptions& o) {
    return cmd_faces_scale(in_path(o), o.out, o.faces, o.pivot, o.scale_xyz);
}
int run_faces_scale_frame(const CliOptions& o) {
    return cmd_faces_scale_frame(in_path(o), o.out, o.faces, o.size);
}
int run_faces_flatten(const CliOptions& o) {
    return cmd_faces_flatten(in_path(o), o.out, o.faces, o.point, o.normal);
}
// The point comes before the normal here, as in the flatten, split and slice calls; both are Vec3,
// so a swap would compile.
int run_faces_mirror(const CliOptions& o) {
    return cmd_faces_mirror(in_path(o), o.out, o.faces, o.point, o.normal, o.into_new);
}
int run_faces_duplicate(const CliOptions& o) {
    return cmd_faces_duplicate(in_path(o), o.out, o.faces, translation_or_identity(o));
}
int run_faces_erase(const CliOptions& o) {
    return cmd_faces_erase(in_path(o), o.out, o.faces);
}
int run_faces_extrude(const CliOptions& o) {
    return cmd_faces_extrude(in_path(o), o.out, o.faces, o.vector);
}
int run_faces_hide(const CliOptions& o) {
    return cmd_faces_hide(in_path(o), o.out, o.faces);
}
int run_faces_show(const CliOptions& o) {
    return cmd_faces_show(in_path(o), o.out, o.faces);
}
int run_faces_paint(const CliOptions& o) {
    return cmd_faces_paint(in_path(o), o.out, o.faces, o.mat);
}
int run_faces_set_layer(const CliOptions& o) {
    return cmd_faces_set_layer(in_path(o), o.out, o.faces, o.layer);
}
int run_faces_reverse(const CliOptions& o) {
    return cmd_faces_reverse(in_path(o), o.out, o.faces);
}
// Reads o.face, the single id, and not the o.faces list used by the entries around it.
int run_faces_array(const CliOptions& o) {
    return cmd_faces_array(in_path(o), o.out, o.face, o.count, o.step);
}
int run_reverse_faces(const CliOptions& o) {
    return cmd_reverse_faces(in_path(o), o.out, o.out_given);
}
int run_unhide_all(const CliOptions& o) {
    return cmd_unhide_all(in_path(o), o.out);
}
int run_mesh_fill_holes(const CliOptions& o) {
    return cmd_mesh_fill_holes(in_path(o), o.out);
}
int run_weld_vertices(const CliOptions& o) {
    return cmd_weld_vertices(in_path(o), o.out, o.tolerance);
}
// Uses stitch_tolerance and not tolerance, so stitching can have a default different from welding.
int run_mesh_stitch_edges(const CliOptions& o) {
    return cmd_mesh_stitch_edges(in_path(o), o.out, o.stitch_tolerance);
}
int run_mesh_union_pairs(const CliOptions& o) {
    return cmd_mesh_union_pairs(in_path(o), o.out, o.tolerance);
}
// The third separate tolerance: repair_tolerance belongs to this command alone among the entries
// here.
int run_mesh_repair(const CliOptions& o) {
    return cmd_mesh_repair(in_path(o), o.out, o.repair_tolerance);
}
// Passes both fields without choosing between them; the check list has already excluded the runs
// that give both or neither.
int run_mesh_triangulate(const CliOptions& o) {
    return cmd_mesh_triangulate(in_path(o), o.out, o.all, o.face);
}
// The operation goes on as the text the user typed. The check list only knows that --op was given,
// so telling union, subtract and intersect apart is left to what lies behind this call.
int run_mesh_boolean(const CliOptions& o) {
    return cmd_mesh_boolean(in_path(o), std::filesystem::path(o.src), o.out, o.op);
}
// Uses the same optional translation as faces-duplicate, so without --translate the second model
// comes in with the identity.
int run_mesh_merge(const CliOptions& o) {
    return cmd_mesh_merge(in_path(o), std::filesystem::path(o.src), o.out,
                          translation_or_identity(o));
}
int run_mesh_split_plane(const CliOptions& o) {
    return cmd_mesh_split_plane(in_path(o), o.out, o.point, o.normal);
}
int run_mesh_slice(const CliOptions& o) {
    return cmd_mesh_slice(in_path(o), o.out, o.point, o.normal, o.keep_positive, o.cap);
}
// The direction is settled before the call, so the handler needs no flag to learn whether
// --outward was typed.
int run_mesh_slice_cap(const CliOptions& o) {
    return cmd_mesh_slice_cap(in_path(o), o.out, o.point, o.normal, slice_cap_outward(o));
}
int run_mesh_knife(const CliOptions& o) {
    return cmd_mesh_knife(in_path(o), o.out, o.path);
}

}  // namespace zelkor
