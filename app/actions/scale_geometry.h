// A scale of loose geometry (vertices, faces and curves of the edit context's mesh), run as
// commands inside the undo group "Scale" that the caller holds open. Linear in the ids plus
// a sort of the vertex set.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;

// On the open group's or component's mesh, else the root mesh, in this order: the FACES
// scaled by FACTORS about ANCHOR (or, with VERTICES, those vertices plus the ring vertices of
// the alive faces, once each, ascending), the faces reversed when MIRRORED, the CURVES
// transformed by translate(anchor) x scale(factors) x translate(-anchor) under the label
// "Scale"; then the inference cache rebuilt when GEOMETRY_PRESENT. Each command goes through
// run_command.
void scale_selected_geometry(AppState& state, std::vector<std::uint32_t> vertices,
                             std::vector<std::uint32_t> faces, std::vector<std::uint64_t> curves,
                             Vec3 factors, Vec3 anchor, bool mirrored, bool geometry_present);

}  // namespace zelkor
