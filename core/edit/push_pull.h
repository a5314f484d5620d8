// Push-pull support shared by its callers: the check that commands and console entries run
// before `Mesh::push_pull` (declared in core/mesh/mesh.h, defined in push_pull.cpp), and the
// push and the extrusion as a model edit applies them (base retired when it belonged to a
// larger surface, new faces relinked to the faces around them). The check is constant time;
// the edits cost the core operation plus a relink around the new corners.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// The face over the ring, or, when add_ngon refuses it, its triangles (fan when the
// triangulator finds none); the id of the face or first triangle made, kNoId when none was.
std::uint32_t add_face_or_triangles(Mesh& mesh, const std::vector<std::uint32_t>& ring);

// Distances of at most this magnitude would build side quads of zero area.
inline constexpr float kMinPushPullDistance = 1e-6f;

// True when a push or pull by distance builds a real solid: finite and |distance| > 1e-6.
// The core operation itself accepts any distance; callers that take a user's distance refuse
// the push when this is false.
bool push_pull_distance_usable(float distance);

// The push or pull of one face as a model edit: `Mesh::push_pull`, then, when the face shared
// an edge with another face before the push (it was part of a larger surface or a solid) and
// KEEP_BASE is false, the face is erased, so a pull extends the solid and a push shortens it
// or opens a pocket; the new faces are then linked as twins to the faces around them. A lone
// face still makes a closed box. A push into a solid whose face caps a prism (every face
// around it a side wall square to it) moves the face down the walls instead, so the solid
// gets shorter and keeps its faces; a push as deep as the walls or deeper would go through
// the solid and is refused. The result is the new top face (the moved face itself for a
// shortened prism), empty when refused (nothing changed), with the reason in REFUSAL when
// given.
std::optional<std::uint32_t> push_pull_joined(Mesh& mesh, std::uint32_t face, float distance,
                                              bool keep_base, std::string* refusal = nullptr);

// Whether push_pull_joined takes the push as a slide of the face down the walls of the prism
// it caps (refused when as deep as the walls) rather than as an extrusion.
bool push_slides_prism_cap(Mesh& mesh, std::uint32_t face, float distance);

// The extrusion of one face along VECTOR as a model edit, by the same rule: the base is erased
// when it had an edge neighbour, the new faces face out of the solid they make or away from
// the solid they extend (a lone face's base is turned away from its box; a push into a solid
// leaves the pocket's floor facing the way the face did), and the new faces are relinked to
// the faces around them. A vector straight into a prism the face caps shortens the prism as
// push_pull_joined does. The result is the cap (its first face), empty when refused, with
// the reason in REFUSAL when given.
std::optional<std::uint32_t> extrude_face_joined(Mesh& mesh, std::uint32_t face, Vec3 vector,
                                                 std::string* refusal = nullptr);

}  // namespace zelkor
