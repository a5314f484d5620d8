// The CPU-side records of the viewport's chunk buffers: the 32-byte face vertex, the face
// range, the 20-byte edge adjacency vertex, a chunk block's lists, the build options, the
// process-wide revision counter and the small helpers the builders share (vertex packing,
// face rings, segment position keys and their open-addressing table). No GL here.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/geometry/position_key.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;
struct Material;
struct SceneNode;

namespace gpu {

// One vertex of the face pass: position and normal as floats, colour and surface factors as
// bytes. `a` holds the face bits (255 - bits on a shown face, the bits on a ghost); `pad` is
// the texture selector (0 flat, 255 the bound image, 1..64 an atlas cell + 1).
struct GpuVertex {
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint8_t a = 255;
    std::uint8_t roughness = 0, metallic = 0, opacity = 0;
    std::uint8_t pad = 0;

    Vec3 position() const { return {px, py, pz}; }
    Vec3 normal() const { return {nx, ny, nz}; }
    bool operator==(const GpuVertex&) const = default;
};
static_assert(sizeof(GpuVertex) == 32, "the vertex layout of the face pass is 32 bytes");

// Face bits stored in GpuVertex::a.
inline constexpr std::uint8_t kFaceBitBackMaterial = 1;
inline constexpr std::uint8_t kFaceBitNoReceive = 2;
inline constexpr std::uint8_t kFaceBitNoCast = 4;

// The vertices one face produced in its block (the back copy included).
struct FaceRange {
    std::uint32_t face = 0;
    std::uint32_t first_vertex = 0;
    std::uint32_t vertex_count = 0;
    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    std::uint8_t unused[2] = {0, 0};
    bool operator==(const FaceRange&) const = default;
};
static_assert(sizeof(FaceRange) == 16);

// Per drawn-edge vertex: the segment midpoint and the two side normals as signed bytes;
// normal_a[3] is 127 when both sides have a face, normal_b[3] is always 0.
struct EdgeAdjacency {
    float mx = 0.0f, my = 0.0f, mz = 0.0f;
    std::int8_t normal_a[4] = {0, 0, 0, 0};
    std::int8_t normal_b[4] = {0, 0, 0, 0};
    bool operator==(const EdgeAdjacency&) const = default;
};
static_assert(sizeof(EdgeAdjacency) == 20, "the adjacency vertex layout is 20 bytes");

// One block of a chunk: face blocks fill the vertex, UV, highlight and range lists, edge
// blocks the segment, adjacency and ghost lists.
struct ChunkBlock {
    std::vector<GpuVertex> vertices;
    std::vector<float> uvs;  // two per vertex, textured chunks only
    std::vector<std::uint8_t> highlight;  // one per vertex; empty = all zero
    std::vector<FaceRange> face_ranges;
    std::vector<Vec3> edge_positions;  // pairs
    std::vector<EdgeAdjacency> edge_adjacency;  // one per entry of edge_positions
    std::vector<Vec3> ghost_lines;  // pairs
    std::array<float, 6> bounds{0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
    std::uint8_t bounds_valid = 0;
    std::uint8_t built = 0;
    std::uint64_t geometry_stamp = 0;
    std::uint64_t highlight_stamp = 0;
    // Before its first build: the face vertices or edge positions the preparation expects the
    // block to hold (-1 unknown), so that the GPU buffers are sized for the whole model once.
    std::int64_t planned = -1;

    // Empties every list, capacity kept.
    void clear_lists();
};

// What a chunk build reads besides the mesh.
struct MeshBuildOptions {
    const std::vector<Material>* materials = nullptr;  // by id; may be null
    std::int32_t focus_face = -1;
    const std::vector<std::uint32_t>* selected_faces = nullptr;
    const std::vector<std::uint32_t>* selected_edges = nullptr;
    bool show_guides = false;
    bool show_dimensions = false;
    bool edge_adjacency = false;  // build EdgeAdjacency records and key sides
    bool show_hidden = false;     // hidden faces and edges built as ghosts
    const SceneNode* open_node = nullptr;  // the opened group or component; null = root
    const std::vector<std::int32_t>* atlas_slots = nullptr;  // atlas cell per material
};

// The per-mesh parameters of one face build: the node's inherited material (-1 none, used by
// faces of material 0), its two shadow flags and the two bytes copied into every range.
struct FaceBuildParams {
    std::int32_t inherited_material = -1;
    bool casts_shadows = true;
    bool receives_shadows = true;
    std::uint8_t range_flag_a = 1;
    std::uint8_t range_flag_b = 0;
};

// The process-wide revision counter; a fresh revision increments it atomically and takes the
// new value. Consumers only compare revisions for equality.
std::uint64_t next_gpu_revision();
std::uint64_t current_gpu_revision();

// SplitMix64's output step over (h XOR v) + the golden-ratio constant.
std::uint64_t hash_combine(std::uint64_t h, std::uint64_t v);

// clamp(v, 0, 1) * 255 + 0.5, truncated (NaN packs to 0).
std::uint8_t pack_unit_byte(float v);
// clamp(n, -1, 1) * 127, truncated (NaN packs to 0).
std::int8_t pack_normal_byte(float n);

// A vertex with position 0, the normal, the packed factors, `a` 255 and `pad` 0.
GpuVertex make_gpu_vertex(Vec3 normal, float r, float g, float b, float roughness,
                          float metallic, float opacity);
// Appends the template at `position`; with a UV list, the UV pair too (lists stay aligned).
void append_vertex(std::vector<GpuVertex>& vertices, Vec3 position, const GpuVertex& tmpl,
                   std::vector<float>* uvs = nullptr, float u = 0.0f, float v = 0.0f);

// The vertex ids of a face's ring in order. False (list emptied) for an unknown or dead face,
// an unknown or dead first half-edge, or a ring that does not return within half-edge
// count + 1 steps; a link leaving the array ends the ring early.
bool face_ring_vertices(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& out);
// The same walk, also collecting the half-edge of each corner.
bool face_ring_corners(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& vertices,
                       std::vector<std::uint32_t>& half_edges);

// A segment's place, the same in either direction: each coordinate times 1e4 rounded half
// away from zero, the smaller end first, hashed; never 0. A coordinate that is not finite or
// too large for a 64-bit integer gets a fixed value instead of being converted.
std::uint64_t segment_position_key(Vec3 a, Vec3 b);

// One side of an edge in the coincident-edge table (and in an edge key record).
struct AdjacencyEntry {
    std::uint32_t edge = 0;
    std::uint32_t next = 0xFFFFFFFFu;  // next entry of the chain
    std::int8_t normal[3] = {0, 0, 0};
    std::uint8_t side = 0;  // 1 the edge's own half-edge, 2 its twin
    bool operator==(const AdjacencyEntry&) const = default;
};
static_assert(sizeof(AdjacencyEntry) == 12);

// A fixed-size array of zeroed elements of a trivial type, taken from calloc: a large one is
// fresh memory the system zeroes as it is first touched, advised onto huge pages and touched
// once on the pool's threads when it is made, so that the one thread that fills it meets no
// page faults.
template <class T>
class ZeroedArray {
  public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t n);
    ZeroedArray(ZeroedArray&& o) noexcept : data_(o.data_), size_(o.size_) {
        o.data_ = nullptr, o.size_ = 0;
    }
    ZeroedArray& operator=(ZeroedArray&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    ~ZeroedArray() { std::free(data_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// Open addressing with linear probing from a position key (never 0) to the head of a chain
// of adjacency entries (-1 empty). Slots: 0 or a power of two of at least 1024, kept at a
// load of at most a quarter. A slot's head means something only while the slot holds a key.
struct PositionKeyTable {
    ZeroedArray<std::uint64_t> keys;   // 0 = empty slot
    ZeroedArray<std::int32_t> heads;   // -1 = empty chain
    std::uint64_t count = 0;           // keys inserted

    // The chain head of the key, or -1.
    std::int32_t find(std::uint64_t key) const;
    // The slot holding the key, or -1.
    std::int64_t find_slot(std::uint64_t key) const;
    // The slot of the key, inserted with head -1 when absent (growing first when needed).
    std::uint64_t insert(std::uint64_t key);
    // Rehashes to the smallest 1024 * 2^k slots of at least 4 * max(live, n) + 4; keys whose
    // chains are empty are dropped.
    void reserve(std::uint64_t n);
};

}  // namespace gpu
}  // namespace zelkor
