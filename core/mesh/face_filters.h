// Face filters, bounds and level tests of a Mesh. The Mesh members (faces facing a direction,
// by area, layer, material or centre box; boxes, oriented box and centroid of a face list; the
// side of a face against a level and a ring's level crossings) are declared in mesh.h and
// defined in face_filters.cpp; each is one pass over the faces or the listed faces.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor {

// Sides of a face against a horizontal level.
inline constexpr std::uint8_t kLevelCrosses = 0;
inline constexpr std::uint8_t kLevelBelow = 1;
inline constexpr std::uint8_t kLevelAbove = 2;  // also: cannot be classified
inline constexpr std::uint8_t kLevelOn = 3;

// Alive faces of a face array carrying the material.
std::uint64_t count_faces_with_material(const StampedArray<Face>& faces, std::int32_t material);

}  // namespace zelkor
