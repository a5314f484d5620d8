// The coplanar merge in one pass over the mesh's candidate pairs instead of one dissolve per
// merge: the merges the candidate loop would make are followed on linked rings (a union-find
// of the merged faces), and each face the loop would leave is built once at the end, with the
// ring, start corner, id, edge flags and leftover curves the dissolves would have given it.
// It takes on a mesh only where it can vouch for that: every merged group of faces flat and
// parallel within margins, sides that meet only at shared vertices, no soft or seam edge on
// them, one set of attributes per group, merges that join two faces along one run of shared
// sides (pairs outside a limited scope are never tried, as in the loop); where a mesh or a
// merge is anything else the loop takes over from there. Cost: the
// index, the pairwise tests and a grid over the groups' sides, linear in the faces; each
// merge costs the lower-id face's ring (and, for the true-corner test, the merged ring up to
// its first corner).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "generators/face_merge_sweep.h"

namespace zelkor {

// What the caller's merge test asks beyond what the batch follows itself.
struct BatchMergeRules {
    // Every vertex of both faces within this of the lower-id face's plane.
    double flat_tolerance = 1e-4;
    // Faces facing opposite ways merge too (the absolute value of the normals' product).
    bool ignore_normals = false;
    // Faces of different front or back materials never merge.
    bool compare_materials = true;
    // The test refuses faces on the same vertex set and rings without a true corner.
    bool corner_and_distinct = false;
};

// The caller's test on two faces as they stand in the mesh (the lower id first).
using ExactMergeTest = std::function<bool(const MergeCandidate&)>;
// True for a face whose test would compare texture coordinates.
using FaceTest = std::function<bool(std::uint32_t face)>;

// What the one pass did: the merges it made, and whether that was all of them. When it was
// not, the mesh and the sets are as the loop leaves them after those merges, and the caller
// runs the loop on from there (with the rest of the limit); when it made none, nothing has
// changed. Rejected and merged pairs go into the sets as the loop would put them. GIVEN, when
// not null, is an index of the mesh as it is now.
struct BatchMergeOutcome {
    std::uint64_t merges = 0;
    bool finished = false;
};
BatchMergeOutcome batch_merge_faces(Mesh& mesh, const FaceMergeSweep::InScope& in_scope,
                                    VertexPairSet& rejected, VertexPairSet& merged,
                                    std::uint64_t limit, const MeshTopologyIndex* given,
                                    const BatchMergeRules& rules, const ExactMergeTest& exact,
                                    const FaceTest& compares_uvs);

// The face a dissolve of the lower-id face A and the face B across PAIR leaves, where both lie
// flat in one plane facing the same way, their sides and vertices keep apart from every other
// side and vertex (sides_keep_apart), and B runs back along one run of A's sides that holds
// the pair: A's kept part from the run's last vertex round to its first, then B's past the
// run; the shared sides other than the pair are left over as two-point curves, in the order
// the dissolve lists them, drawn the way A runs. False where that is not the case (or the
// dissolve's tests could go either way), and the dissolve must be asked.
struct RingMerge {
    std::size_t first = 0;   // A's first side that B runs back along
    std::size_t run = 0;     // how many sides in a row
    std::size_t start = 0;   // the position in A's ring the merged ring starts at
    bool b_single = false;   // B keeps one side: from the run's first vertex to its last
    std::vector<std::uint8_t> inner;              // A's positions inside the run
    std::vector<std::array<Vec3, 2>> curves;      // the leftover sides, in order
};
// B_NEXT(v): the vertex after v on B's ring, or 0xFFFFFFFF when v is not on it.
using NextOnRing = std::function<std::uint32_t(std::uint32_t)>;
bool plan_ring_merge(const Mesh& mesh, std::span<const std::uint32_t> ring_a, VertexPair pair,
                     const NextOnRing& b_next, RingMerge& out);

// Whether every vertex of an alive face keeps 1 mm from every listed side (but its own ends),
// two listed sides come that close only where they share an end, and every such vertex is
// finite and within MAGNITUDE of the origin: a dissolve over faces with those sides then
// welds no two points and splits no side. Linear in the sides and the faces' corners.
bool sides_keep_apart(const Mesh& mesh, const std::vector<VertexPair>& sides,
                      double magnitude = std::numeric_limits<double>::infinity());

// While one lives, batch_merge_faces on this thread declines every mesh, so the merges run
// the dissolve loop (tests and benchmarks compare the two).
class StepwiseFaceMerges {
  public:
    StepwiseFaceMerges();
    ~StepwiseFaceMerges();
    StepwiseFaceMerges(const StepwiseFaceMerges&) = delete;
    StepwiseFaceMerges& operator=(const StepwiseFaceMerges&) = delete;

  private:
    bool previous_;
};

}  // namespace zelkor
