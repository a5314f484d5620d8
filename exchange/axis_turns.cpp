// Axis turns between the model and Y-up exchange files.
#include "exchange/axis_turns.h"

#include "exchange/axes.h"

namespace zelkor {

void turn_mesh_axes(Mesh& mesh, const Mat4& turn) {
    mesh.apply_transform(turn);
    // A turn that keeps handedness has had every stored face normal refreshed with the
    // vertices; a mirroring one reverses the rings, and a ring that cannot be reversed keeps
    // its old normal until it is refreshed here.
    if (turn.det3() < 0.0f) mesh.update_all_face_normals();
}

Mesh y_up_copy(const Mesh& mesh) {
    Mesh copy = mesh;
    turn_mesh_axes(copy, z_up_to_y_up_matrix);
    return copy;
}

}  // namespace zelkor
