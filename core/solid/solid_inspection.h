// Solid inspection: what keeps one mesh from being a clean closed solid, class by class
// (degenerate, non-planar, duplicate, internal, reversed faces; stray and naked edges;
// non-manifold vertices), plus element counts and context figures. Edges are judged by
// their undirected vertex pair, never by twin links. Reads the mesh only; all grouping is
// by sorted arrays and bisection, so the cost is O(total ring length x log).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelkor {

class Mesh;

// The defect classes in report order; any value above 7 is unknown.
enum class DefectClass : std::uint32_t {
    degenerate_faces = 0,
    non_planar_faces = 1,
    duplicate_faces = 2,
    internal_faces = 3,
    stray_edges = 4,
    naked_edges = 5,
    non_manifold_vertices = 6,
    reversed_faces = 7,
};

struct SolidInspectionOptions {
    float area_tolerance = 1e-9f;       // a well-formed face of at most this area is degenerate
    float planarity_tolerance = 1e-4f;  // farther from its plane than this is non-planar
};

// A plain value record: copies are deep and independent, a fresh one is all empty and zero.
struct SolidInspectionReport {
    std::vector<std::uint32_t> degenerate_faces;
    std::vector<std::uint32_t> non_planar_faces;
    std::vector<std::uint32_t> duplicate_faces;
    std::vector<std::uint32_t> internal_faces;
    std::vector<std::uint32_t> stray_edges;
    std::vector<std::uint32_t> naked_edges;
    std::vector<std::uint32_t> non_manifold_vertices;
    std::vector<std::uint32_t> reversed_faces;
    std::uint64_t face_count = 0;
    std::uint64_t edge_count = 0;
    std::uint64_t vertex_count = 0;
    std::uint64_t half_edge_naked_count = 0;
    std::uint64_t redundant_edge_records = 0;
    std::uint64_t non_manifold_edges = 0;
    std::uint64_t solid_contact_edges = 0;
    std::vector<std::uint32_t> solid_contact_vertices;
    std::uint64_t orientation_conflicts = 0;
    float max_planarity_deviation = 0.0f;
    float signed_volume = 0.0f;

    // The size of a class's list; 0 above class 7.
    std::uint64_t count(DefectClass c) const;
    // The list of a class; a shared, always empty list above class 7.
    const std::vector<std::uint32_t>& ids(DefectClass c) const;
    // Sum of the eight counts.
    std::uint64_t total() const;

    bool operator==(const SolidInspectionReport&) const = default;
};

// The eight classes 0..7 in order.
const std::array<DefectClass, 8>& all_defect_classes();
// "Degenerate faces" ... "Reversed faces"; "Unknown" above 7.
std::string_view defect_class_name(DefectClass c);
// "face", "edge" or "vertex"; "entity" above 7.
std::string_view defect_element_kind(DefectClass c);

// An undirected vertex pair, smaller id first; ordered by (lo, hi).
struct EdgeKey {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    auto operator<=>(const EdgeKey&) const = default;
    bool operator==(const EdgeKey&) const = default;
};
EdgeKey make_edge_key(std::uint32_t a, std::uint32_t b);

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& k) const noexcept {
        const std::uint64_t x = (std::uint64_t(k.lo) << 32) | k.hi;
        return std::hash<std::uint64_t>{}(x * 0x9E3779B97F4A7C15ull);
    }
};

// Vertex-id rings of faces packed into one array: ring i spans offsets[i] .. offsets[i+1].
struct PackedRings {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint64_t> offsets{0};

    std::size_t size() const { return offsets.size() - 1; }
    std::span<const std::uint32_t> operator[](std::size_t i) const {
        return {ids.data() + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i])};
    }
    void push(std::span<const std::uint32_t> ring) {
        ids.insert(ids.end(), ring.begin(), ring.end());
        offsets.push_back(ids.size());
    }
};

// One use of a vertex pair by a face ring; forward when the ring runs from lo to hi.
struct EdgeUse {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    std::uint32_t face = 0;  // index in the alive-face list
    std::uint8_t forward = 0;
};

// Uses sorted by (lo, hi, face), the distinct keys, and run starts (plus a sentinel).
struct EdgeUseTable {
    std::vector<EdgeUse> entries;
    std::vector<EdgeKey> keys;
    std::vector<std::uint64_t> starts;

    // Index of the key among the distinct keys, or -1.
    std::int64_t find(EdgeKey key) const;
    // Uses of key k (0 for -1).
    std::uint32_t use_count(std::int64_t k) const;
};

// The table of the flagged faces' ring sides.
EdgeUseTable build_edge_use_table(const PackedRings& rings, const std::vector<std::uint8_t>& flags);

// The rotation of a ring that starts at its smallest id, read forwards or backwards,
// whichever is lexicographically smaller (forwards on a tie). Both lists are cleared first.
void canonical_ring(std::span<const std::uint32_t> ring, std::vector<std::uint32_t>& out,
                    std::vector<std::uint32_t>& scratch);
bool rings_equal(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

// One corner of one face at one vertex.
struct VertexCorner {
    std::uint32_t vertex = 0;
    std::uint64_t face = 0;
    EdgeKey incoming;
    EdgeKey outgoing;
};

// Two face indices: the face running the edge backwards and the one following it
// counter-clockwise about the edge axis.
struct FacePair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const FacePair&) const = default;
};

using SolidContactMap = std::unordered_map<EdgeKey, std::vector<FacePair>, EdgeKeyHash>;

SolidInspectionReport inspect_solid(const Mesh& mesh, const SolidInspectionOptions& options);
// inspect_solid's naked_edges alone (the list does not depend on the options), without the
// other classes' work.
std::vector<std::uint32_t> solid_naked_edges(const Mesh& mesh);

}  // namespace zelkor
