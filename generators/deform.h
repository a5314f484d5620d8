// Bend, taper, twist and shear (with radial twist and radial bend) as one point map over the
// vertices of some faces within a frame; only positions move and face normals are refreshed.
// The frame can be fitted to the faces' box, and the deformed outlines previewed without
// touching the mesh. Linear in the vertices moved plus one pass over the faces.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "core/view/tool_preview.h"

namespace zelkor {

class Mesh;

using DeformKind = std::int32_t;
inline constexpr DeformKind kDeformBend = 0;
inline constexpr DeformKind kDeformTaper = 1;
inline constexpr DeformKind kDeformTwist = 2;
inline constexpr DeformKind kDeformShear = 3;
inline constexpr DeformKind kDeformRadialTwist = 4;
inline constexpr DeformKind kDeformRadialBend = 5;

struct DeformSpec {
    DeformKind kind = kDeformBend;
    Vec3 origin;                     // where the deform parameter is 0
    Vec3 axis{1.0f, 0.0f, 0.0f};     // along which it runs (any length)
    Vec3 up{0.0f, 0.0f, 1.0f};       // bend and shear displace along it, taper scales
    float extent = 1.0f;             // length of the full amount (radial kinds: the radius)
    float amount = 0.0f;             // radians; taper: scale change; shear: metres
    bool clamp = true;               // outside [0, extent] ride rigidly on the boundary
};

struct DeformFrame {
    Vec3 origin;
    Vec3 axis;
    Vec3 up;
    Vec3 side;
    float extent = 0.0f;
    bool valid = false;
};

// Moves every vertex of the faces (dead and unknown faces skipped); returns the count moved.
std::uint64_t deform_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                           const DeformSpec& spec);
// Moves the listed vertices (taken ascending, each once); returns the count moved.
std::uint64_t deform_vertices(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                              const DeformSpec& spec);
Vec3 deform_point(const DeformFrame& frame, const DeformSpec& spec, Vec3 point);
// Not valid for a non-finite value, an extent not above 1e-9, a zero axis or an up along it.
DeformFrame resolve_deform_frame(const DeformSpec& spec);
// Fills origin, axis, up and extent from the faces' box for the record's kind; false for an
// empty or point-like selection.
bool fit_deform_frame(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                      DeformSpec& spec);
ToolPreview preview_deform(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                           const DeformSpec& spec);
// "Bend", "Taper", "Twist", "Shear", "Radial Twist", "Radial Bend"; "Deform" otherwise.
std::string_view deform_kind_name(DeformKind kind);

}  // namespace zelkor
