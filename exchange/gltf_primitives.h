// The glTF reader's primitives: each primitive of a mesh resolved once against its accessors,
// and the placement of a mesh's primitives by a world matrix (vertices written in place,
// triangles gathered as ring parts to be built once every placement is read), with what
// the node walk and the primitive reader share. Cost: linear in the elements and triangles
// placed, in parallel chunks.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/json.h"
#include "core/mesh/bulk_build.h"
#include "exchange/gltf_extensions.h"
#include "exchange/gltf_import.h"
#include "exchange/import_finish.h"
#include "exchange/import_report.h"

namespace zelkor {

// The little-endian u32 at P (little-endian machines only, as the build targets).
inline std::uint32_t read_gltf_u32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One primitive of a mesh, resolved once.
struct GltfImportPrimitive {
    int mesh = -1;   // its mesh and place in that mesh's list, for refusals
    int index = -1;
    int position_accessor = -1;
    int index_accessor = -1;
    std::string problem;  // why its positions or indices are unusable
    int mode = 4;
    GltfAccessorView positions;
    GltfAccessorView uvs;
    bool has_uvs = false;
    // The texture transform of its material's base colour texture, which moves the kept
    // coordinates (has_uv_transform false when there is none).
    bool has_uv_transform = false;
    GltfUvTransform uv_transform;
    bool has_index_accessor = false;
    GltfAccessorView indices;
    bool indices_usable = true;
};

struct GltfImportNode {
    Mat4 local;
    int mesh = -1;
    std::vector<int> children;
};

// What the node visitor and the primitive reader share.
struct GltfImportContext {
    const JsonValue* root = nullptr;
    GltfBufferList buffers;
    std::vector<GltfImportNode> nodes;
    std::vector<std::vector<GltfImportPrimitive>> meshes;
    GltfSparseStore sparse;  // dense copies of sparse accessors the primitives point into
    Mesh* target = nullptr;
    std::vector<PendingUvList> pending;  // face ids final, rising
    // The kept triangles of every primitive, in order: built as faces once all are read.
    std::vector<RingPart> rings;
    // The least side_squared_or_none over the sides of those triangles (infinity while none),
    // measured as they are kept, so that the weld reach needs no pass of its own.
    float shortest_side_sq = std::numeric_limits<float>::infinity();
    std::uint64_t queued_faces = 0;
    std::uint64_t visits = 0;
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    bool over_budget = false;
    ImportReport report;  // faces dropped, and why the import was refused
    // Why the first primitive that added nothing added nothing; why a budget ran out.
    std::string skipped;
    std::string budget;
    // Scratch list reused by every primitive: each element's vertex id (kNoId when it adds
    // none). Every entry a primitive reads is written first, so it is never cleared.
    std::unique_ptr<std::uint32_t[]> ids;
    std::uint64_t id_room = 0;
};

// PRIMITIVE P of mesh MESH (its place INDEX in that mesh's list) resolved against its
// accessors.
GltfImportPrimitive resolve_primitive(GltfImportContext& ctx, const JsonValue& p, int mesh, int index);

// Adds every primitive of mesh MESH placed by W (nothing for an index out of range).
void add_gltf_mesh(GltfImportContext& ctx, int mesh, const Mat4& w);

// The most a primitive can add per placement: its vertices and its triangles.
void primitive_demand(const GltfImportPrimitive& prim, std::uint64_t& vertices,
                      std::uint64_t& triangles);

}  // namespace zelkor
