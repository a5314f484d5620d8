// Reading glTF 2.0 triangle geometry (a .gltf with its buffers, or a .glb container) into one
// welded, linked Mesh: every mesh reachable from the scene's nodes is placed with its
// accumulated node transform, TEXCOORD_0 becomes corner UVs (moved by the texture transform
// of the primitive's base colour texture, when it has one). Materials, normals, skins, morph
// targets, animations, cameras and other extensions are not read. Cost: linear in the
// file and in the triangles placed; every count, offset and stride is checked against the
// bytes that back it, and per-import budgets bound the node visits, vertices and triangles.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

// Per-import budgets, the importers' shared ones: an asset that asks for more (a node graph
// that multiplies itself, many nodes naming one big mesh) is refused before anything is built.
inline constexpr std::uint64_t kGltfMaxNodeVisits = kMaxImportPlacements;
inline constexpr std::uint64_t kGltfMaxVertices = kMaxImportPlacedFaces;
inline constexpr std::uint64_t kGltfMaxTriangles = kMaxImportPlacedFaces;

// The bytes of every entry of "buffers", in order; views into storage the import owns. For
// a buffer that came out empty, `empty_why` holds why (a tail such as "which names the file
// \"a.bin\", which does not exist"), when known.
struct GltfBufferList : std::vector<std::string_view> {
    std::vector<std::string> empty_why;
    // The tail that says why buffer I holds no bytes; a general one when nothing is known.
    std::string empty_reason(std::size_t i) const {
        if (i < empty_why.size() && !empty_why[i].empty()) return empty_why[i];
        return "which was not found or is empty";
    }
};

// One accessor resolved against its buffer view and buffer. Element i starts at
// data[offset + i * stride]; every element lies within the view and the buffer when valid.
struct GltfAccessorView {
    bool valid = false;
    std::string_view data;
    std::uint64_t offset = 0;
    std::uint64_t stride = 0;
    std::uint64_t count = 0;
    int component_type = 0;
    int component_count = 0;  // SCALAR 1, VEC2 2, VEC3 3, VEC4 4, else 0
};

// Base64 of either alphabet ('+' or '-' for 62, '/' or '_' for 63); every other character is
// skipped; leftover bits at the end are dropped.
std::string decode_base64(std::string_view text);

// Most bytes the dense copies of sparse accessors may take in one import.
inline constexpr std::uint64_t kGltfMaxSparseBytes = std::uint64_t(1) << 30;

// The dense copies of the sparse accessors an import has read, and their bytes so far.
struct GltfSparseStore {
    std::deque<std::string> copies;
    std::uint64_t bytes = 0;
};

// Resolves accessor INDEX of ROOT against its buffer view and BUFFERS (64-bit arithmetic).
// A sparse accessor (its base elements from its buffer view, or zeros without one) becomes a
// dense copy in SPARSE_STORE with every listed element replaced; without a store it is
// invalid. When the view is invalid, *PROBLEM (when given) says why, naming the accessor.
GltfAccessorView read_gltf_accessor(const JsonValue& root, int index, const GltfBufferList& buffers,
                                    std::string* problem = nullptr,
                                    GltfSparseStore* sparse_store = nullptr);

// When member NAME of OBJECT is an array of exactly N elements, each number element is taken
// and each other element gets its default; otherwise all N defaults are taken.
void read_gltf_float_array(const JsonValue& object, std::string_view name, int n,
                           const float* defaults, float* out);

// A node's local transform: its "matrix" of 16 elements (column-major; a non-number element
// keeps the identity's value), else translation x rotation x scale.
Mat4 gltf_node_local_matrix(const JsonValue& node);

namespace io {

// Reads PATH into TARGET; true when the mesh holds at least one alive face afterwards. A file
// that is unreadable, shorter than 12 bytes, a damaged container or not a JSON object leaves
// TARGET untouched; after that TARGET is replaced, and it is left empty when a budget runs out.
// A node graph with a cycle is refused ("node 3 is its own ancestor"), and so is one that
// asks for more than the budgets; REPORT (when given) receives the refusal and the faces
// dropped for corners that are not finite, out of range or collapsed; on any false result
// the refusal says why (the container's fault, or the first primitive that added nothing).
bool import_gltf(const std::string& path, Mesh& target, ImportReport* report = nullptr);

}  // namespace io

}  // namespace zelkor
