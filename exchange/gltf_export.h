// Writing one Mesh as glTF 2.0 with one mesh, one node and one scene: shared vertices,
// 32-bit triangle indices, TEXCOORD_0 when the mesh stores corner UVs, and one primitive with
// a metallic-roughness material per material id when a library is given. export_gltf writes a
// .gltf text (CR LF line ends) and "<path>.bin"; export_glb one binary container. Positions
// and their bounds keep every bit (shortest round-trip text). Cost: linear in the triangles
// (one hash lookup per corner); the binary part is written as it lies in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// One primitive: its material id and its run of the index list (counted in indices).
struct GltfPrimitive {
    std::uint32_t material = 0;
    std::uint64_t first_index = 0;
    std::uint64_t index_count = 0;
};

// The binary content of one export. Vertices are unique (x, y, z, u, v) keys in order of first
// use; the indices are grouped by primitive when materials are used.
struct GltfBuffers {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<Uv> texture_coordinates;  // one per vertex, or none
    std::vector<GltfPrimitive> primitives;
    Vec3 min;
    Vec3 max;

    std::uint64_t position_bytes() const { return positions.size() * 12; }
    std::uint64_t index_bytes() const { return indices.size() * 4; }
    std::uint64_t texture_bytes() const { return texture_coordinates.size() * 8; }
    std::uint64_t byte_length() const { return position_bytes() + index_bytes() + texture_bytes(); }
};

// Fills BUFFERS from the mesh's shown triangles; false when there is none. With MATERIALS set
// the triangles are grouped into one primitive per material id (first appearance order).
bool build_gltf_buffers(const Mesh& mesh, GltfBuffers& buffers, bool materials);

// The glTF JSON of BUFFERS with LF line ends; URI empty for a GLB (no "uri" member), else
// written percent-encoded. LIBRARY may be null (no materials).
std::string write_gltf_json(const GltfBuffers& buffers, const std::string& uri,
                            const MaterialLibrary* library);

// The URI text of a buffer file name: space, '%', '#', control bytes and bytes above 0x7E
// become %XX, so that readers find the file the name gives.
std::string gltf_uri_encode(std::string_view name);

namespace io {

// Writes "<path>.bin" and then the .gltf at PATH; true when both were written.
bool export_gltf(const std::string& path, const Mesh& mesh, const MaterialLibrary* library);

// Writes the .glb container at PATH; true when it was written.
bool export_glb(const std::string& path, const Mesh& mesh, const MaterialLibrary* library);

}  // namespace io

}  // namespace zelkor
