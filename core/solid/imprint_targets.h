// What a pushed face is before its push becomes an imprint push-pull: a loose shape lying on
// a face of a closed solid (the host), a face of a closed solid pushed through its whole
// thickness, a patch of such faces, or a shape beside a solid face in its plane (the host of
// an extension). Each question builds its own lazily filled edge-face map over the mesh and
// changes nothing; distances are signed along the face normal, negative into the solid.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;
class EdgeFaceMap;

// The solid face the loose shape face lies on (the smallest qualifying face under the
// shape's mean point, in a closed solid that every shape corner lies on), or -1. The walk
// over the solid stops at component_limit faces (0: none); a cut-short walk gives -1.
std::int32_t locate_host_face(Mesh& mesh, std::uint32_t shape, EdgeFaceMap& map,
                              std::uint64_t component_limit);
// locate_host_face over a fresh map (threshold 512), without a component limit.
std::int32_t find_host_face(Mesh& mesh, std::uint32_t shape);
// A face of a closed solid beside the shape, same plane and facing, sharing a shape side,
// with the shape outside that solid; -1 when none.
std::int32_t find_extension_host(Mesh& mesh, std::uint32_t face);
// The face belongs to a closed solid and the (negative) distance reaches its far side.
bool is_face_pushed_through(Mesh& mesh, std::uint32_t face, float distance);
// Whether a push of the faces by the distance can be an imprint push-pull.
bool can_imprint_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& faces, float distance);
// The thickness of the solid below the face (a drawn shape's host solid, or the face's own
// closed solid), 0 when there is none or the solid has more than 20,000 faces. Never builds
// the whole edge-face map.
float through_thickness(Mesh& mesh, std::uint32_t face);

}  // namespace zelkor
