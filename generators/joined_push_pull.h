// Joined Push Pull's engine: pushes or pulls a set of faces of one mesh by an offset in one
// of seven modes, which come down to four rules: the joint offset (Thicken, Joint, Round:
// the set moves as one piece, every vertex along its area-weighted direction, mitred so no
// face plane moves by less than the offset), Vector (each face extruded along one vector, or
// swept in its plane), Normal and Follow (each face slid when its neighbours run along its
// normal, else extruded) and Extrude (the whole set slid along its average normal when its
// neighbours allow, else as Normal). Edits the mesh in place and keeps no undo state; a run
// that pushed nothing may leave changes behind, which the caller undoes.
// Cost: one vertex-to-faces index of the mesh per run, then linear in the selection's rings
// (hashed edge counts); new faces are linked once per run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/jpp_modes.h"

namespace zelkor {

class Mesh;

struct JppResult {
    bool ok = false;      // something was pushed
    std::string message;  // empty unless a refusal or failure was met
    std::uint64_t faces = 0;    // usable faces
    std::uint64_t pushed = 0;   // faces pushed or slid
    std::uint64_t moved = 0;    // faces slid in place rather than extruded
    std::uint64_t skipped = 0;  // faces left unpushed
};

JppResult joined_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& face_ids, const JppParams& params);

// The ids in first-occurrence order, keeping an id only when it is in range, alive, not seen
// before and its ring has three or more vertices.
std::vector<std::uint32_t> jpp_valid_faces(const Mesh& mesh, const std::vector<std::uint32_t>& face_ids);

// The joint rule for two or more faces; may set the result's message. False leaves the mesh
// untouched.
bool jpp_joint_offset(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result);

// Extrudes FACES as one piece: a new vertex per entry of VERTICES at its position plus its
// offset, a top face per face and a side quad per border edge (an edge the set's rings run
// once each way is inside). A loose set pushed outward has its faces reversed into the bottom
// of a closed shell. False (mesh untouched) when the lists differ in length, a ring vertex is
// not listed or a new position is not finite; else true when any face was added.
bool extrude_faces_by_offsets(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                              const std::vector<std::uint32_t>& vertices, const std::vector<Vec3>& offsets,
                              bool outward);

// True when no alive face outside the set shares an edge (a pair of vertex ids) with one in it.
bool is_loose_face_set(const Mesh& mesh, const std::vector<std::uint32_t>& faces);

// Material, layer and visible flag of SOURCE onto NEW_FACE.
void copy_face_attributes(Mesh& mesh, std::uint32_t new_face, std::uint32_t source);

// Replaces a loose face by the regions of the face and its copy moved by PUSH in its own
// plane. False, with the mesh untouched, when the regions cannot be made or not one of
// them could be added as a face.
bool sweep_face_in_plane(Mesh& mesh, std::uint32_t face, Vec3 push);

// The Normal (and Follow) rule; adds to the result's counts.
void jpp_push_individually(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result);

// True when every alive face outside the set (and not FACE) that shares a vertex with FACE
// has a stored normal within 0.001 of perpendicular to DIRECTION.
bool neighbours_parallel_to(const Mesh& mesh, std::uint32_t face, Vec3 direction,
                            const std::vector<std::uint32_t>& faces);

// The Extrude rule; adds to the result's counts.
void jpp_extrude_push(Mesh& mesh, const std::vector<std::uint32_t>& faces, float offset, JppResult& result);

}  // namespace zelkor
