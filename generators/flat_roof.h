// The flat roof: a slab over the footprint grown by the overhang, an optional parapet ring on
// the slab and an optional fascia band under its edge, three separate closed solids made from
// ring offsets. Every part is checked before the first is built. Linear in the outline.
#pragma once
#include <vector>

#include "generators/roof_common.h"

namespace zelkor {

class Mesh;

struct FlatRoofSpec {
    float base_z = 0.0f;  // underside of the slab
    float slab = 0.2f;
    float overhang = 0.0f;
    float parapet = 0.0f;  // height above the slab; 0 for none
    float parapet_thick = 0.2f;
    float parapet_inset = 0.0f;  // outer face inside the slab edge
    float fascia = 0.0f;         // depth below the slab; 0 for none
    float fascia_thick = 0.05f;
};

RoofResult build_flat_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                           const FlatRoofSpec& spec, const RoofOptions& options);

}  // namespace zelkor
