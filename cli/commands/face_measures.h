// Measures over face lists that the console's face queries print: the area of
// listed faces, the area on one layer and the area of one material. Each is a
// single pass over the list or the face array.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Sum of the areas of the alive listed faces; a repeated id counts once and an
// invalid or dead id adds nothing.
float area_of_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
// Sum of the areas of the alive faces on LAYER, or carrying MATERIAL.
float layer_area(const Mesh& mesh, std::int32_t layer);
float material_area(const Mesh& mesh, std::int32_t material);

}  // namespace zelkor
