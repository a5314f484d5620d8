// The frame of a bend about a vertical axis: the target node's local bounds with its
// bottom-front edge (along x at the smallest y and z), and one part per mesh-bearing node of
// the target's subtree, each a copy of the node's shown mesh carried into the target's frame
// and cut into slices by planes x = constant. Preparing a frame costs one walk of the
// subtree and, per part, one pass over its faces per crossing plane.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

struct SceneNode;
struct BendFrame;

// True when every one of the 16 elements lies within 1e-7 of the identity's.
bool is_near_identity(const Mat4& m);
// True when the mesh has an alive face or an alive curve with at least one point.
bool mesh_bears_geometry(const Mesh& mesh);

// One mesh-bearing node below (or at) the bend's target.
struct BendPart {
    SceneNode* node = nullptr;
    Mat4 to_frame;    // the node's mesh coordinates to the target's frame
    Mat4 from_frame;  // the inverse of to_frame, or the identity when that is near it
    bool is_instance = false;
    Mesh cut_mesh;                          // the shown mesh in the target's frame, sliced
    std::vector<std::uint32_t> cut_edges;  // new edges lying in one inner slice plane

    // Fills cut_mesh and cut_edges from SOURCE with N slices of the frame's length; only
    // the planes strictly inside the source's face x range (by 1e-6) cut.
    void cut_into_slices(const Mesh& source, const BendFrame& frame, std::int32_t n);
};

struct BendFrame {
    bool valid = false;
    float min_x = 0.0f, min_y = 0.0f, min_z = 0.0f;
    float max_x = 0.0f, max_y = 0.0f, max_z = 0.0f;
    float length = 0.0f;    // max_x - min_x
    float centre_x = 0.0f;  // the middle of min_x and max_x
    Vec3 edge_start;        // (min_x, min_y, min_z)
    Vec3 edge_end;          // (max_x, min_y, min_z)
    Vec3 handle;            // (centre_x, min_y, middle of min_z and max_z)
    Vec3 handle_direction{0.0f, -1.0f, 0.0f};
    std::int32_t segments = 24;
    std::vector<BendPart> parts;
    bool has_parts = false;

    // A copy of the geometric fields (everything but the parts).
    BendFrame geometry() const;
};

}  // namespace zelkor
