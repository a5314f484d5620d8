// Alive faces and their area per key (a face layer or a face material) for
// every key of a range at once: one pass over the faces, each area computed
// once and added to its key's float sum in face id order, so every figure
// equals the one-key queries (count_faces_on_layer, layer_area,
// count_faces_with_material, material_area). Cost: one pass over the faces.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct FaceTally {
    std::vector<std::uint64_t> faces;  // per key 0..count-1
    std::vector<float> area;
};

// Keys are the face layers 0..count-1; other layers are not counted.
FaceTally tally_faces_by_layer(const Mesh& mesh, std::uint64_t count);
// Keys are the face materials 0..count-1; other materials are not counted.
FaceTally tally_faces_by_material(const Mesh& mesh, std::uint64_t count);

}  // namespace zelkor
