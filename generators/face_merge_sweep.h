// The candidate loop shared by the coplanar merges: the smallest candidate vertex pair (two
// valid faces on it, not rejected, in scope) of the mesh as it is now is offered to the
// caller's attempt, again after every merge, until no candidate is left or the limit of merges
// is reached. Results and order are those of rebuilding the topology index and rescanning its
// sorted pairs after every merge; the cost is the dissolves plus the blocks they changed.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/edit/planar_region.h"
#include "generators/mesh_repair_index.h"

namespace zelkor {

class Mesh;
struct Face;
struct RingMerge;

// One candidate: the pair, its two faces (the lower id first) with their rings, the edge
// records on the pair (null when none) and, where the caller has them, the rings' Newell
// planes (null when not known; a test then computes them).
struct MergeCandidate {
    VertexPair pair;
    std::uint32_t face_a = 0;
    std::span<const std::uint32_t> ring_a;
    std::uint32_t face_b = 0;
    std::span<const std::uint32_t> ring_b;
    const std::vector<std::uint32_t>* edges = nullptr;
    const RingPlane* plane_a = nullptr;
    const RingPlane* plane_b = nullptr;
    // Where the caller knows it: the axis along which every vertex of B's ring has the
    // coordinate LEVEL_B (-1 when not known).
    int level_axis_b = -1;
    float level_b = 0.0f;

    // ring_newell_plane of each ring, the known one where there is one (the same normal; a
    // known plane of B may leave its centroid out).
    RingPlane newell_a(const Mesh& mesh) const {
        return plane_a ? *plane_a : ring_newell_plane(mesh, ring_a);
    }
    RingPlane newell_b(const Mesh& mesh) const {
        return plane_b ? *plane_b : ring_newell_plane(mesh, ring_b);
    }
    // ring_within_plane of B's ring. When the plane's normal is a unit axis along which B's
    // ring is level with the plane's point, every distance is exactly zero: the ring is not
    // read (its coordinates are finite, as the caller guarantees with the level).
    bool b_within_plane(const Mesh& mesh, const RingPlane& plane, double tolerance) const {
        const int k = level_axis_b;
        if (k >= 0 && k < 3 && plane.ok && std::fabs(plane.normal[k]) == 1.0 &&
            plane.normal[(k + 1) % 3] == 0.0 && plane.normal[(k + 2) % 3] == 0.0 &&
            plane.centroid[k] == double(level_b) && tolerance >= 0.0)
            return true;
        return ring_within_plane(mesh, ring_b, plane, tolerance);
    }
};

class FaceMergeSweep {
  public:
    using InScope = std::function<bool(VertexPair)>;
    // Tries one candidate; true when it merged. A pair the attempt rejects goes into the
    // rejected set (read by the loop when it picks candidates).
    using Attempt = std::function<bool(const MergeCandidate&, FaceMergeSweep&)>;

    // Runs the loop; returns the number of merges. GIVEN, when not null, is an index of the
    // mesh as it is now.
    static std::uint64_t run(Mesh& mesh, const InScope& in_scope, VertexPairSet& rejected,
                             std::uint64_t limit, const MeshTopologyIndex* given,
                             const Attempt& attempt);

    // The faces to rebuild for a merge of A and B: A's flat surface (soft or seam edges within
    // the flat cosine), then B's faces not in it unless B is in it (B_IN_FIRST tells which).
    std::vector<std::uint32_t> region(std::uint32_t face_a, std::uint32_t face_b,
                                      bool* b_in_first = nullptr);
    // The Newell plane of a face this loop built, when it is known without reading the ring
    // (the plane ring_newell_plane gives, but its centroid, which is left zero); else null.
    const RingPlane* known_plane(std::uint32_t face) const;
    // The axis along which every vertex of a face this loop built has one coordinate, and
    // that coordinate; -1 when there is none or the face is not one of those.
    int level_axis(std::uint32_t face, float& level) const;
    // Mesh::dissolve_edges across the pair, keeping the loop's index current. SAME_FACING
    // tells that the caller's test found the two faces' Newell normals within its angle, facing
    // the same way. Where the faces are two that lie flat and apart from every other side and
    // share one run of sides (plan_ring_merge), the merged face is built straight from the two
    // rings, with the records, ids and curves the dissolve would give, at the cost of the two
    // rings instead of the dissolve's planar arrangement of them.
    PlanarRegionResult dissolve(const std::vector<std::uint32_t>& faces, VertexPair pair,
                                bool same_facing = false);

  private:
    class Live;
    explicit FaceMergeSweep(Mesh& mesh) : mesh_(mesh) {}
    bool quick_dissolve(const std::vector<std::uint32_t>& faces, VertexPair pair,
                        PlanarRegionResult& result);
    bool sides_apart();
    struct SideFlags {
        bool soft = false;
        bool visible = true;
        bool seam = false;
    };
    SideFlags flags_of(std::uint32_t half_edge) const;
    bool merge_into_island(std::uint32_t fa, std::uint32_t fb, const Face& face_a,
                           VertexPair pair, PlanarRegionResult& result);
    void note_island(std::uint32_t face, const std::vector<std::uint32_t>& ring, bool soft);
    void finish_merge(const std::vector<std::uint32_t>& old_edges, const RingMerge& plan,
                      PlanarRegionResult& result);
    std::uint32_t leaving(std::uint32_t vertex, std::uint32_t face);
    Mesh& mesh_;
    Live* live_ = nullptr;
    // Whether every side of a valid face keeps apart from the other sides and vertices: -1
    // until asked. Merges built from two rings only take sides away, so it stays true until
    // a dissolve of the mesh's own.
    int apart_ = -1;
    bool checked_ = false;
    std::uint64_t checked_at_ = 0;  // the merges made when it was last asked
    std::uint64_t merges_ = 0;      // the merges this sweep's dissolves made
    std::vector<std::uint32_t> ring_a_, ring_b_, half_a_, half_b_, ids_;
    std::vector<std::uint32_t> slot_;  // per vertex: its position in B's ring, or none
    // Faces this loop built from two rings (islands), and their half-edges by the vertex
    // each leaves.
    std::vector<std::uint8_t> island_;
    std::vector<std::uint8_t> soft_side_;  // per island: some side soft
    std::vector<std::vector<std::uint32_t>> leaving_;
    // Per island: the Newell sum of its ring when every term and partial sum of it is exact in
    // doubles, in whatever order the ring is walked (see exact_newell), with its plane.
    struct ExactNewell {
        bool exact = false;
        std::array<double, 3> sum{};
        std::array<double, 3> magnitude{};  // the sum of the terms' absolute values
        std::array<int, 3> low{};           // the lowest bit any term has
    };
    ExactNewell exact_newell(const std::vector<std::uint32_t>& ring) const;
    void note_plane(std::uint32_t face, const ExactNewell& sums);
    std::vector<ExactNewell> sums_;
    std::vector<RingPlane> planes_;
    std::vector<std::int8_t> level_axis_;
    std::vector<float> level_;
    std::vector<std::uint32_t> ring_size_;  // per island: its ring's length
    void note_level(std::uint32_t face, const std::vector<std::uint32_t>& ring);
    // What the last merge from two rings shared and erased, for the loop's index.
    std::vector<VertexPair> quick_run_;
    std::vector<std::uint32_t> quick_erased_seams_;
};

// While one lives, the merge loops on this thread dissolve every merge through
// Mesh::dissolve_edges (tests compare the two ways of merging).
class PlainFaceDissolves {
  public:
    PlainFaceDissolves();
    ~PlainFaceDissolves();
    PlainFaceDissolves(const PlainFaceDissolves&) = delete;
    PlainFaceDissolves& operator=(const PlainFaceDissolves&) = delete;

  private:
    bool previous_;
};

}  // namespace zelkor
