// Mesh services that place a whole mesh, used by the document's walks,
// bounds and node baking: the transform of all alive vertices (with or
// without the curves, normals refreshed) and the bounding box of alive
// vertices and curves. Each is linear in the mesh.
#include "core/mesh/mesh.h"

namespace zelkor {

// The stored normals follow the new positions, and a mirroring matrix (negative
// determinant) reverses every ring as well, so faces keep facing out; mirroring twice (a
// bake and its undo) gives the rings back as they were.
void Mesh::apply_transform(const Mat4& t) {
    const float* m = t.m;
    for (Vertex& v : vertices_.write_all()) {
        if (!v.alive) continue;
        const float x = v.x, y = v.y, z = v.z;
        v.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
    touch(kDirtyAll);
    if (t.det3() < 0.0f) {
        reverse_all_faces();  // refreshes each reversed face's normal
        return;
    }
    update_all_face_normals();
}

void Mesh::transform_with_curves(const Mat4& t) {
    apply_transform(t);
    for (Curve& curve : curves_) {
        for (Vec3& p : curve.points) p = t.transform_point(p);
    }
}

bool Mesh::compute_aabb(Aabb& out) const {
    Aabb box;
    bool any = false;
    for (const Vertex& v : vertices_) {
        if (!v.alive) continue;
        box.include_point(v.position());
        any = true;
    }
    for (const Curve& c : curves_) {
        if (!c.alive) continue;
        for (const Vec3& p : c.points) {
            box.include_point(p);
            any = true;
        }
    }
    if (any) out = box;
    return any;
}

}  // namespace zelkor
