// Turning a mesh between the Z-up model and the Y-up axes of OBJ and glTF files: every
// program that writes or reads those formats turns through here, so a file written by one
// stands the same way when read by the other. Cost: one pass over the vertices and one over
// the faces (their stored normals follow the turn).
#pragma once
#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Applies TURN (one of the two axis matrices) to MESH and refreshes its face normals.
void turn_mesh_axes(Mesh& mesh, const Mat4& turn);

// A copy of MESH in the Y-up axes of OBJ and glTF files; MESH keeps its own axes.
Mesh y_up_copy(const Mesh& mesh);

}  // namespace zelkor
