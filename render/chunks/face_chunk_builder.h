// Face chunks: the faces [1024 k, 1024 k + 1024) of a mesh turned into triangles of GpuVertex
// records with optional corner UVs, one range per face and the chunk box; normals smoothed
// across soft edges. A build writes only its own chunk's lists, so chunks build in parallel.
// Cost: linear in the chunk's corners (plus the triangulation of faces of five or more).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/chunks/gpu_records.h"

namespace zelkor::gpu {

inline constexpr std::uint32_t kFacesPerChunk = 1024;
inline constexpr std::uint32_t kEdgesPerChunk = 2048;

// A corner of a face around a vertex: the face and the ring's vertices before and after it.
struct VertexCorner {
    std::uint32_t face = 0;
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    bool operator==(const VertexCorner&) const = default;
};

// Soft-edge keys ((smaller vertex id << 32) | larger) with the number of edges that record
// each; a key is in the set while it is present.
using SoftKeySet = std::unordered_map<std::uint64_t, std::uint32_t>;
// The corners around each vertex of interest, in the order they were collected.
using VertexCornerMap = std::unordered_map<std::uint32_t, std::vector<VertexCorner>>;

// What normal smoothing reads; all read-only while chunks build.
struct SmoothingContext {
    const Mesh* mesh = nullptr;
    const SoftKeySet* soft_keys = nullptr;
    const VertexCornerMap* vertex_corners = nullptr;
};

// The soft key of a vertex pair: (smaller << 32) | larger.
std::uint64_t soft_edge_key(std::uint32_t a, std::uint32_t b);

// out[i] = the first position in the ring of the vertex at position i (a vertex repeated in a
// ring takes its neighbours there). Linear in the ring on long rings.
void first_ring_positions(const std::vector<std::uint32_t>& ring, std::vector<std::uint32_t>& out);

// The lists one face build appends to: the vertices always, the UVs and ranges when wanted.
struct FaceChunkOutputs {
    std::vector<GpuVertex>* vertices = nullptr;
    std::vector<float>* uvs = nullptr;
    std::vector<FaceRange>* ranges = nullptr;
};

// Builds face chunk k into the block (its vertex, UV and range lists and the used-material
// list are emptied first) and sets the box; a chunk without vertices keeps no valid box. UVs
// are built when the mesh stores corner UVs or atlas slots are given.
void build_face_chunk(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t k,
                      ChunkBlock& block, std::vector<std::int32_t>& used_materials,
                      const FaceBuildParams& params, const SmoothingContext* smoothing);

// Appends the faces [first, end) to the outputs.
void build_chunk_faces(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t first,
                       std::uint32_t end, const FaceChunkOutputs& outputs,
                       const FaceBuildParams& params, const SmoothingContext* smoothing,
                       std::vector<std::int32_t>& used_materials);

// One face's corner data for emission: positions, and per corner a normal and a UV pair when
// those lists are given.
struct FaceCorners {
    const std::vector<Vec3>* positions = nullptr;
    const std::vector<Vec3>* normals = nullptr;  // null: the template's normal
    const std::vector<float>* uvs = nullptr;     // two per corner; null: no UV list
};
// Appends corners i, j, k as three vertices made from the template.
void emit_chunk_triangle(const FaceChunkOutputs& outputs, const GpuVertex& tmpl,
                         const FaceCorners& corners, std::uint32_t i, std::uint32_t j,
                         std::uint32_t k);

// Normals averaged at each corner over the faces reached across soft edges around its
// vertex (faces turned more than 90 degrees away left out). False when no corner changed or
// the face's ring is shorter than three; out always holds one normal per corner then.
bool smooth_corner_normals(std::uint32_t face, const SmoothingContext& context,
                           std::vector<Vec3>& out);

}  // namespace zelkor::gpu
