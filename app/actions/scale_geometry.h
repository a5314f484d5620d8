// A typed scale of loose geometry (vertices, faces and curves of the edit context's mesh),
// run as commands inside the undo group "Scale" that the caller holds open. Linear in the
// ids plus a sort of the vertex set.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;

struct ScaleRequest {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> faces;
    Vec3 centre;
    Vec3 factors{1, 1, 1};
    bool reverse_faces = false;
    std::vector<std::uint64_t> curves;
    bool refresh_inference = false;
};

// On the open group's or component's mesh, else the root mesh, in this order: the faces
// scaled (or, with vertex ids, the vertices plus the ring vertices of the alive faces, once
// each, ascending), the faces reversed when asked, the curves transformed by
// translate(centre) x scale(factors) x translate(-centre) under the label "Scale"; then the
// inference cache rebuilt when asked. Each command goes through run_command.
void scale_loose_geometry(AppState& state, const ScaleRequest& request);

}  // namespace zelkor
