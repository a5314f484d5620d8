// The handlers of the console's modelling commands: single-face edits,
// creation, face-set transforms and edits, whole-mesh repair, cutting and
// combining. Each loads the model (plain load), runs one core operation on the
// working mesh, saves and prints its line; its int result is the exit code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

using FaceIdList = std::vector<std::uint32_t>;

// ---- one face ----
int cmd_face_pushpull(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t face, float distance);
// VECTOR holds direction and length together, so no separate distance is passed. cmd_faces_extrude
// takes the same kind of vector for a whole list.
int cmd_face_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::uint32_t face, Vec3 vector);
// The row checks only that --face was given, not that the mesh has such a face, so an id out of
// range reaches this handler unchanged.
int cmd_face_inset(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t face, float distance);
int cmd_face_offset(const std::filesystem::path& in, const std::filesystem::path& out,
                    std::uint32_t face, float distance);
// Both end points are plain Vec3 values, as are the point and normal of cmd_face_split_plane;
// swapped arguments still compile, so keep the order of the row's call.
int cmd_face_split_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                        std::uint32_t face, Vec3 a, Vec3 b);
// CLOSED has no check of its own in the row: a run that does not mention it is accepted and hands
// on the option record's value.
int cmd_face_sweep(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t face, const std::vector<Vec3>& path, bool closed);
int cmd_face_split_plane(const std::filesystem::path& in, const std::filesystem::path& out,
                         std::uint32_t face, Vec3 point, Vec3 normal);

// ---- creation ----
int cmd_add_ngon(const std::filesystem::path& in, const std::filesystem::path& out,
                 const std::vector<Vec3>& points);
int cmd_create_rect(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 at,
                    float width, float depth);
// SEGMENTS is 24 unless --segments was given. A typed value comes through as it stands, zero and
// negative numbers included, because the row tests no range.
int cmd_create_circle(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 at,
                      float radius, std::int32_t segments);
// CENTRE comes from --at and START from --a. No radius is passed, so the distance between these
// two points is the only size the caller supplies. SEGMENTS follows the same rule as in
// cmd_create_circle.
int cmd_create_arc(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 centre,
                   Vec3 start, float sweep_degrees, std::int32_t segments);
// WIDTH is optional on the console: the row puts in 0.01 when --width was not given.
int cmd_create_line(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                    Vec3 b, float width);
// OUT_GIVEN is passed because --out is not mandatory here, unlike for the handlers that take only
// IN and OUT. It tells an absent output apart from a given one, the distinction write_back_target
// needs.
int cmd_clear_mesh(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool out_given);

// ---- face-set transforms ----
int cmd_faces_translate(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, Vec3 delta);
// The angle is in degrees, as in cmd_create_arc; both rows fill it from the same option field.
int cmd_faces_rotate(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FaceIdList& faces, Vec3 pivot, Vec3 axis, float degrees);
// FACTORS holds one factor for each axis, applied about PIVOT; cmd_faces_scale_frame takes a
// target size and no pivot instead.
int cmd_faces_scale(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces, Vec3 pivot, Vec3 factors);
int cmd_faces_scale_frame(const std::filesystem::path& in, const std::filesystem::path& out,
                          const FaceIdList& faces, Vec3 size);
int cmd_faces_flatten(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces, Vec3 point, Vec3 normal);
// INTO_NEW is an optional switch that the row hands on without a check; POINT and NORMAL are both
// mandatory.
int cmd_faces_mirror(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FaceIdList& faces, Vec3 point, Vec3 normal, bool into_new);

// ---- face-set edits ----
int cmd_faces_duplicate(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, const Mat4& transform);
// FACES is known only to have been given. The row does not look for repeated or unknown ids, and
// the same goes for the other handlers that take a FaceIdList.
int cmd_faces_erase(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces);
int cmd_faces_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces, Vec3 vector);
int cmd_faces_hide(const std::filesystem::path& in, const std::filesystem::path& out,
                   const FaceIdList& faces);
int cmd_faces_show(const std::filesystem::path& in, const std::filesystem::path& out,
                   const FaceIdList& faces);
// MATERIAL is a bare number that the row does not compare with the material library.
int cmd_faces_paint(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces, std::uint32_t material);
int cmd_faces_set_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, std::uint32_t layer);
int cmd_faces_reverse(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces);
// Takes a single face id and not a list, so its row requires --face where its neighbours require
// --faces. COUNT is at least 1 when the call comes through the row's checks.
int cmd_faces_array(const std::filesystem::path& in, const std::filesystem::path& out,
                    std::uint32_t face, std::int32_t count, Vec3 step);
// Works without a face list, in contrast to cmd_faces_reverse, and has the optional output of
// cmd_clear_mesh, hence OUT_GIVEN.
int cmd_reverse_faces(const std::filesystem::path& in, const std::filesystem::path& out,
                      bool out_given);
int cmd_unhide_all(const std::filesystem::path& in, const std::filesystem::path& out);

// ---- whole-mesh repair ----
int cmd_mesh_fill_holes(const std::filesystem::path& in, const std::filesystem::path& out);
// TOLERANCE comes from the option field that cmd_mesh_union_pairs also reads, while stitching and
// repair each have a field of their own. A change to the shared field's default therefore moves
// two commands.
int cmd_weld_vertices(const std::filesystem::path& in, const std::filesystem::path& out,
                      float tolerance);
int cmd_mesh_stitch_edges(const std::filesystem::path& in, const std::filesystem::path& out,
                          float tolerance);
int cmd_mesh_union_pairs(const std::filesystem::path& in, const std::filesystem::path& out,
                         float tolerance);
int cmd_mesh_repair(const std::filesystem::path& in, const std::filesystem::path& out,
                    float tolerance);
// The row lets through exactly one of the two choices. FACE carries a user's number only when ALL
// is false; otherwise it is just what the option record holds.
int cmd_mesh_triangulate(const std::filesystem::path& in, const std::filesystem::path& out,
                         bool all, std::uint32_t face);

// ---- cutting and combining ----
int cmd_mesh_boolean(const std::filesystem::path& in, const std::filesystem::path& src,
                     const std::filesystem::path& out, const std::string& op);
// The three paths share one type, so the compiler cannot catch a swap: the order is first model,
// second model, output. TRANSFORM is the identity when --translate was not given.
int cmd_mesh_merge(const std::filesystem::path& in, const std::filesystem::path& src,
                   const std::filesystem::path& out, const Mat4& transform);
int cmd_mesh_split_plane(const std::filesystem::path& in, const std::filesystem::path& out,
                         Vec3 point, Vec3 normal);
// KEEP_POSITIVE must be chosen by the user, while CAP is optional and has no check in the row.
int cmd_mesh_slice(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 point,
                   Vec3 normal, bool keep_positive, bool cap);
// OUTWARD equals NORMAL unless the user gave another direction, so the handler receives a vector
// in either case.
int cmd_mesh_slice_cap(const std::filesystem::path& in, const std::filesystem::path& out,
                       Vec3 point, Vec3 normal, Vec3 outward);
int cmd_mesh_knife(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<Vec3>& path);

}  // namespace zelkor
