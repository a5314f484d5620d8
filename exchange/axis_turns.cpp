// Axis turns between the model and Y-up exchange files.
#include "exchange/axis_turns.h"

#include "exchange/axes.h"

namespace zelkor {

void turn_mesh_axes(Mesh& mesh, const Mat4& turn) {
    mesh.apply_transform(turn);
    // The turn moves the vertices; the stored face normals follow here.
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (mesh.faces()[f].alive) mesh.update_face_normal(f);
    }
}

Mesh y_up_copy(const Mesh& mesh) {
    Mesh copy = mesh;
    turn_mesh_axes(copy, z_up_to_y_up_matrix);
    return copy;
}

}  // namespace zelkor
