// FBX import: the polygon geometry of a binary or ASCII (version 7 and later) FBX file is
// appended to a mesh, every Geometry placed by the Model chain it is connected to (local
// transforms with pre-rotation, the geometric transform), scaled to metres and turned to Z up.
// Only positions, polygons and Model transforms are read. Cost: linear in the file plus the
// vertices and polygons added, which a per-import budget bounds.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "exchange/fbx_tree.h"

namespace zelkor {

// Most vertices, and most polygons, one import may add: a Geometry is added once per Model it
// is connected to, so a small file could otherwise ask for far more than it holds.
inline constexpr std::uint64_t kFbxImportBudget = std::uint64_t(1) << 26;

struct FbxImportReport {
    std::uint32_t version = 0;   // the binary header's, or the ASCII FBXVersion; 0 when unknown
    std::uint64_t meshes = 0;    // Geometry objects with both a vertex and an index array
    std::uint64_t polygons = 0;  // polygons added
    std::uint64_t refused = 0;   // polygons (and bad indices) that could not be added
    double unit_scale = 0.01;    // metres per file unit
    bool z_up = false;
    std::string message;  // why the import failed; empty otherwise
};

// Appends the file's geometry to MESH (no weld or link afterwards). True when at least one
// polygon was added. REPORT (optional) is left as it was when the file cannot be read.
bool import_fbx(const std::string& path, Mesh& mesh, FbxImportReport* report = nullptr);

// Rz * Ry * Rx of three angles in degrees, in 32-bit floats: X turns first, then Y, then Z.
Mat4 fbx_euler_matrix(double x, double y, double z);

// T * Euler(PreRotation) * Euler(Lcl Rotation) * S of a Model; the identity for no node.
Mat4 fbx_local_matrix(const FbxNode* model);

// T * Euler(R) * S of a Model's geometric transform; the identity for no node.
Mat4 fbx_geometric_matrix(const FbxNode* model);

// L(root) * ... * L(parent) * L(model) up the OO parents that are Models, at most 256 levels.
Mat4 fbx_world_matrix(std::int64_t id, const std::map<std::int64_t, const FbxNode*>& models,
                      const std::map<std::int64_t, std::int64_t>& parent_of);

}  // namespace zelkor
