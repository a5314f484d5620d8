// Hands a mesh's alive faces to CGAL as OFF text and measures the result there: whether every
// part is closed and the enclosed volume.
#pragma once
#include <string>

namespace zelkor {

class Mesh;

// The alive faces as OFF text (every vertex, faces in id order).
std::string mesh_to_off(const Mesh& mesh);

struct CgalSolidCheck {
    bool read = false;    // CGAL read the text as a polygon mesh
    bool closed = false;  // no border edges
    double volume = 0.0;  // after triangulating the faces
};

CgalSolidCheck cgal_check_solid(const Mesh& mesh);

}  // namespace zelkor
