// The corefinement's working state, shared by its files: the operands' points, faces and
// triangles, the seams found between them, the pieces the faces are cut into, and the steps
// that go from one to the next (corefine.cpp: loading, seams, cuts and classification;
// corefine_contact.cpp: touching and coplanar contacts; corefine_assemble.cpp: the result).
// Internal to the corefinement booleans.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/geometry/exact_position_key.h"
#include "core/math/ocs_frame.h"
#include "core/mesh/mesh.h"
#include "core/solid/corefine.h"

namespace zelkor::corefine_detail {

struct FaceSource {
    std::uint32_t operand = 0;  // 0 target, 1 tool
    std::uint32_t face = 0;     // face id in its mesh
    std::uint32_t ring_begin = 0;
    std::uint32_t ring_end = 0;
};

struct Triangle {
    std::array<std::uint32_t, 3> v;
    std::uint32_t face = 0;  // index into the face list
};

struct PierceKey {
    std::uint32_t a = 0, b = 0;  // the edge's points, a < b
    std::uint32_t face = 0;      // the pierced face
    bool operator==(const PierceKey&) const = default;
};

struct PierceHash {
    std::size_t operator()(const PierceKey& k) const {
        return PositionKeyHash{}({k.a, k.b, k.face});
    }
};

struct CrossingHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
        return std::size_t((k.first * 0x9E3779B97F4A7C15ULL) ^ (k.second + (k.second >> 29)));
    }
};

inline std::uint64_t corefine_pair_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

inline Vec3d sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d cross3(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot3(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm3(const Vec3d& a) { return std::sqrt(dot3(a, a)); }

// Newell's sum of a ring: its normal, twice its area long.
Vec3d ring_normal(const std::vector<Vec3d>& points, std::span<const std::uint32_t> r);

// Appends the sides of a ring as (smaller id, larger id, 1 when it runs from larger to smaller).
void add_sides(const std::uint32_t* r, std::size_t n, std::vector<std::uint64_t>& sides);

// Closed and consistently wound: every undirected side used exactly twice, once each way.
// The points of the sides lie in [first_point, end_point).
bool sides_pair_up(std::vector<std::uint64_t>& sides, std::uint32_t first_point,
                   std::uint32_t end_point);

// Rings end to end: ring f is points[offsets[f], offsets[f + 1]).
struct FlatRings {
    std::vector<std::uint32_t> points;
    std::vector<std::uint32_t> offsets{0};
    std::size_t size() const { return offsets.size() - 1; }
    std::span<const std::uint32_t> operator[](std::size_t f) const {
        return {points.data() + offsets[f], std::size_t(offsets[f + 1] - offsets[f])};
    }
    void close_ring() { offsets.push_back(std::uint32_t(points.size())); }
};

class Corefiner {
  public:
    Corefiner(const Mesh& target, const Mesh& tool) : meshes_{&target, &tool} {}

    CorefineOutcome run(CsgOp op);

  private:
    bool load(std::uint32_t operand);
    // Both operands have the same faces (each ring the same positions in the same turn).
    bool same_operands() const;
    bool find_seams();
    // 1 crossing (segment recorded), 0 apart, -1 a contact outside general position.
    int cross_pair(const Triangle& ta, const Triangle& tb);
    // cross_pair where a corner of either lies in the other's plane (side: the corners' signs
    // against the other's plane): 0 for a touch (noted) or a shared plane (noted), -1 where
    // the interiors cross through the corner.
    int contact_pair(const Triangle& ta, const Triangle& tb, const int (&side)[2][3]);
    // A corner or side that touched a face from both sides while meeting its inside: the
    // solids cross there after all.
    bool touches_hold() const;
    // Tool corners at the exact position of a target corner become that corner.
    void share_points();
    // Faces in one plane cut each other along their sides; false when they are not flat.
    bool cut_coplanar_faces();
    // Which pieces of coplanar faces lie on a face of the other solid, and how turned.
    void mark_coplanar_pieces();
    // The point that tests a piece: the centre of the largest triangle of its ring.
    Vec3d test_point(std::uint32_t piece) const;
    // At a shared corner where the solids only touch, each keeps a corner of its own.
    void split_touching_corners(FlatRings& rings);
    std::uint32_t pierce_point(std::uint32_t p, std::uint32_t q, const Triangle& t);
    // The crossing of the edge p-q (crossing the plane of t) with the edge a-b of t.
    std::uint32_t crossing_point(std::uint32_t p, std::uint32_t q, const Triangle& t,
                                 std::uint32_t a, std::uint32_t b, const Triangle& own);
    // Where the edge a-b meets the plane of t, as a fraction from the smaller id's end.
    double edge_fraction(std::uint32_t a, std::uint32_t b, const Triangle& t) const;
    bool cut_faces();
    bool classify(CsgOp op, std::vector<std::uint8_t>& inside);
    double winding_number(const Vec3d& p, std::uint32_t operand) const;
    bool assemble(CsgOp op, const std::vector<std::uint8_t>& inside, Mesh& out);
    // Joins seam points to ring neighbours a hair away (and, with small_rings, across the
    // shortest side of a ring of almost no area); replaces the rings only when the joined
    // ones neither pinch nor open, and says whether it did.
    bool fold_seam_points(FlatRings& rings, std::vector<std::uint32_t>& kept,
                          std::vector<std::uint8_t>& reversed, bool small_rings) const;
    bool fail(std::string why) {
        reason_ = std::move(why);
        return false;
    }

    const Mesh* meshes_[2];
    std::vector<Vec3d> points_;
    std::vector<std::uint32_t> point_vertex_;  // source vertex of an operand point
    // Point id ranges: target [0], [1]), tool [1], [2]), seam points from [2].
    std::uint32_t operand_points_[3] = {0, 0, 0};
    std::vector<FaceSource> faces_;
    std::vector<std::uint32_t> rings_;
    std::vector<Triangle> triangles_[2];
    std::uint32_t first_face_[2] = {0, 0};

    std::unordered_map<PierceKey, std::uint32_t, PierceHash> pierces_;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t, CrossingHash>
        crossings_;
    // Piercing points on each operand edge (by point pair): parameter along a -> b, point.
    std::unordered_map<std::uint64_t, std::vector<std::pair<double, std::uint32_t>>> edge_points_;
    // Seam segments as (face index, point, point), one entry per face side.
    std::vector<std::array<std::uint32_t, 3>> segments_;
    std::unordered_set<std::uint64_t> seam_edges_;

    // Pieces (whole faces and cut ones) with their rings kept end to end in piece_points_.
    struct Piece {
        std::uint32_t face = 0;
        std::uint32_t begin = 0, end = 0;
        bool cut = false;
    };
    void add_piece(std::uint32_t face, std::span<const std::uint32_t> ring, bool cut) {
        pieces_.push_back({face, std::uint32_t(piece_points_.size()), 0, cut});
        piece_points_.insert(piece_points_.end(), ring.begin(), ring.end());
        pieces_.back().end = std::uint32_t(piece_points_.size());
    }
    std::span<const std::uint32_t> ring_of(std::uint32_t piece) const {
        return {piece_points_.data() + pieces_[piece].begin,
                std::size_t(pieces_[piece].end - pieces_[piece].begin)};
    }
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> piece_points_;
    std::uint64_t crossing_pairs_ = 0;
    std::uint64_t cut_faces_ = 0;
    std::string reason_;

    // Contacts outside general position: touching corners and sides, shared points and planes.
    bool contacts_ = false;
    std::vector<std::pair<PositionKey, std::uint32_t>> keyed_points_[2];
    std::vector<std::uint32_t> canon_;  // point -> the point it is (empty: none shared)
    std::vector<std::uint8_t> shared_;  // target points that tool corners share
    // Touches of a corner (id << 32 | all ones) or side (pair key) on a triangle (operand << 32
    // | index): the sides of the triangle's plane its own triangles lay on (bit 1 +, bit 2 -).
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint8_t, CrossingHash>
        touches_;
    // Pairs of coplanar faces (target face index << 32 | tool face index) and a triangle of
    // their plane.
    std::vector<std::pair<std::uint64_t, std::array<std::uint32_t, 3>>> coplanar_;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, CrossingHash> on_edge_seen_;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, CrossingHash> segment_seen_;
    std::vector<std::uint8_t> piece_plane_;  // per piece: 0, 1 on a face turned alike, 2 opposed
    // Points made for the corners split_touching_corners parts, from split_first_ on, and the
    // point each copies.
    std::uint32_t split_first_ = 0xFFFFFFFFu;
    std::vector<std::uint32_t> split_origin_;
    std::uint32_t origin(std::uint32_t p) const {
        return p >= split_first_ && p - split_first_ < split_origin_.size()
                   ? split_origin_[p - split_first_]
                   : p;
    }
    std::span<const std::uint32_t> face_ring(std::uint32_t f) const {
        return {rings_.data() + faces_[f].ring_begin,
                std::size_t(faces_[f].ring_end - faces_[f].ring_begin)};
    }
};

}  // namespace zelkor::corefine_detail
