// Imprint push-pull: the push or pull of a flat shape that belongs to a closed solid becomes
// a boolean edit of that solid, so the solid stays closed. A shape drawn on a solid face and
// pushed in makes a recess (a hole when it reaches the far side), pulled out it raises a
// block; a solid face or a patch of them pushed through the whole thickness cuts a hole; a
// shape beside a solid face in its plane, pushed along the solid, extends it. Distances are
// measured along the host face's unit normal: negative pushes into the solid.
//
// One call is one transaction: the mesh is only read until every check has passed, then its
// faces are rewritten at once (staying faces first, then the new ones). A refusal leaves the
// mesh exactly as it was. The boolean and all healing work on a copy of the solid alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

enum class ImprintMode : std::int32_t { none = 0, cut_through = 1, recess = 2, raise = 3, extend = 4 };

struct ImprintPushPullResult {
    bool ok = false;  // the mesh was changed
    ImprintMode mode = ImprintMode::none;
    std::int32_t host_face = -1;  // the solid face the shape lies on
    float thickness = 0.0f;       // of the solid below the shape; 0 without a far face
    float volume_before = 0.0f;   // of the healed copy of the solid
    float volume_after = 0.0f;    // of the accepted result
    std::string message;          // "" on success, else the refusal
};
// The name the push-pull command holds its result under.
using ImprintResult = ImprintPushPullResult;

// One face: imprint_push_pull_face; any other count: imprint_push_pull_faces.
ImprintPushPullResult imprint_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                        float distance);
// A loose shape on a solid face, a solid face pushed through, or a shape beside a solid face.
ImprintPushPullResult imprint_push_pull_face(Mesh& mesh, std::uint32_t face, float distance);
// A patch of solid faces (or none) pushed through the whole thickness of its solid.
ImprintPushPullResult imprint_push_pull_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                              float distance);
// The core: the solid of the host, the push prism of the ring, the boolean, the checks and the
// write-back. shape_faces are consumed by the edit; require_through accepts only a cut
// through the whole thickness; extend adds a block beside the host.
ImprintPushPullResult imprint_push_pull_shape(Mesh& mesh, std::int32_t host, std::vector<Vec3> ring,
                                              const std::vector<std::uint32_t>& shape_faces,
                                              float distance, bool require_through, bool extend);

// What one attempt of the cut step is given and where it leaves its outcome. The solid is a
// closed triangle copy; area is the shape's area; thickness the solid's below the shape.
struct ImprintPushAttempt {
    Vec3 normal;
    float bottom_offset = 0.0f;
    float top_offset = 0.0f;
    float distance = 0.0f;
    bool extend = false;  // add the prism even for a negative distance
    const Mesh* solid = nullptr;
    float area = 0.0f;
    float thickness = 0.0f;
    ImprintPushPullResult* result = nullptr;  // mode and volume_before read, volume_after written
    Mesh* output = nullptr;                   // receives the pushed solid on success
    std::string message;                      // the refusal of the last failed attempt
};
// Builds the prism the outline sweeps between the two offsets along the normal, combines it
// with the solid (subtracted for a negative distance unless extending, else united), repairs
// the outcome and accepts it only when it is closed and its volume changed by the pushed
// depth x area (within 5 % + 1e-6). On refusal only the message changes.
bool imprint_push_attempt(const std::vector<Vec3>& outline, ImprintPushAttempt& attempt);

}  // namespace zelkor
