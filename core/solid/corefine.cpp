// Corefinement booleans. Steps: (1) each operand's faces as rings over shared points (equal
// positions are one point, in either operand) and as triangles; (2) triangle pairs whose boxes
// meet, from a box hierarchy over the tool; (3) per pair, exact orientation signs decide
// whether and where the interiors cross: the seam segment runs between two piercing points,
// each an edge of one solid through a face of the other, named by that edge and face so that
// every pair that meets it uses one point; a pair that only touches (a corner or side on the
// other's plane, the interiors apart) is noted, and a pair in one plane is kept for (3b): the
// two faces cut each other along their sides, found by exact signs in the plane
// (corefine_coplanar.cpp); (4) every face with seam segments is cut along them into pieces
// (corefine_cut.cpp); (5) pieces of one operand joined across edges that are not seams form
// regions, each tested once against the other solid by its winding number, and a piece lying
// on a face of the other solid is kept or dropped by how the two faces are turned; (6) kept
// regions, turned over for the tool of a difference, join along the seams by their shared
// points, and where the solids only touch at a corner or along a side each keeps its own.
// A contact the exact signs cannot place (solids that cross through a corner or a side that
// lies on the other, an edge through an edge) ends the attempt with a reason; the caller then
// takes the reference path. The contacts cost only where triangles meet the other solid.
#include "core/solid/corefine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "core/geometry/orient_predicates.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/exact_position_key.h"
#include "core/geometry/morton_code.h"
#include "core/solid/corefine_coplanar.h"
#include "core/solid/corefine_cut.h"
#include "core/spatial/bvh.h"

namespace zelkor {
namespace {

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

std::uint64_t corefine_pair_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

Vec3d sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d cross3(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot3(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm3(const Vec3d& a) { return std::sqrt(dot3(a, a)); }

// Newell's sum of a ring: its normal, twice its area long.
Vec3d ring_normal(const std::vector<Vec3d>& points, std::span<const std::uint32_t> r) {
    Vec3d n{0, 0, 0};
    for (std::size_t k = 0; k < r.size(); ++k) {
        const Vec3d c = cross3(points[r[k]], points[r[(k + 1) % r.size()]]);
        n = {n.x + c.x, n.y + c.y, n.z + c.z};
    }
    return n;
}

// Appends the sides of a ring as (smaller id, larger id, 1 when it runs from larger to smaller).
void add_sides(const std::uint32_t* r, std::size_t n, std::vector<std::uint64_t>& sides) {
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t a = r[k], b = r[(k + 1) % n];
        sides.push_back(a < b ? (std::uint64_t(a) << 33) | (std::uint64_t(b) << 1)
                              : (std::uint64_t(b) << 33) | (std::uint64_t(a) << 1) | 1u);
    }
}

// Sorts the items as std::sort does, where bucket_of(item) (below bucket_count) never falls as
// the item rises: one counting pass by bucket, then each bucket, which holds the few sides of
// one point, sorted alone.
template <class T, class BucketOf>
void bucket_sort(std::vector<T>& items, std::size_t bucket_count, BucketOf bucket_of) {
    std::vector<std::uint32_t> start(bucket_count + 1, 0);
    for (const T& item : items) ++start[bucket_of(item) + 1];
    for (std::size_t b = 0; b < bucket_count; ++b) start[b + 1] += start[b];
    std::vector<T> sorted(items.size());
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const T& item : items) sorted[at[bucket_of(item)]++] = item;
    for (std::size_t b = 0; b < bucket_count; ++b) {
        T* first = sorted.data() + start[b];
        T* last = sorted.data() + start[b + 1];
        // Insertion sort: a bucket holds a handful of items.
        for (T* i = first + (first != last); i < last; ++i) {
            T x = *i;
            T* j = i;
            for (; j > first && x < *(j - 1); --j) *j = *(j - 1);
            *j = x;
        }
    }
    items = std::move(sorted);
}

// Closed and consistently wound: every undirected side used exactly twice, once each way.
// The points of the sides lie in [first_point, end_point).
bool sides_pair_up(std::vector<std::uint64_t>& sides, std::uint32_t first_point,
                   std::uint32_t end_point) {
    if (sides.size() % 2 != 0) return false;
    bucket_sort(sides, std::size_t(end_point - first_point),
                [&](std::uint64_t side) { return std::size_t((side >> 33) - first_point); });
    for (std::size_t i = 0; i < sides.size(); i += 2) {
        if ((sides[i] | 1u) != sides[i + 1] || (sides[i] & 1u) != 0) return false;
        if (i + 2 < sides.size() && (sides[i + 2] >> 1) == (sides[i] >> 1)) return false;
    }
    return true;
}

struct KeyedVertex {
    PositionKey key;
    std::uint32_t vertex;
    bool operator<(const KeyedVertex& o) const {
        return key != o.key ? key < o.key : vertex < o.vertex;
    }
};

// For every vertex, the lowest vertex id at the same exact position: one sort of the
// vertices by position key (a sort reads memory in order, where a table of keys is probed at
// random). The sorted keys are left in `keyed`.
std::vector<std::uint32_t> first_at_same_position(const Mesh& mesh,
                                                  std::vector<KeyedVertex>& keyed) {
    const auto& verts = mesh.vertices();
    keyed.resize(verts.size());
    for (std::uint32_t v = 0; v < verts.size(); ++v) {
        keyed[v] = {position_key(verts[v].position()), v};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> first(verts.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const bool starts = i == 0 || keyed[i].key != keyed[i - 1].key;
        first[keyed[i].vertex] = starts ? keyed[i].vertex : first[keyed[i - 1].vertex];
    }
    return first;
}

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

// Fills node `node` over item order [begin, end): leaves of at most four items, else two
// children over the halves of the run.
void fill_pair_node(Bvh& bvh, std::uint32_t node, const std::vector<Aabb>& boxes,
                    std::uint32_t begin, std::uint32_t end) {
    if (end - begin <= 4) {
        Aabb box;
        for (std::uint32_t i = begin; i < end; ++i) box.expand(boxes[bvh.item_order[i]]);
        bvh.nodes[node] = {box, begin, end - begin};
        return;
    }
    const std::uint32_t child = std::uint32_t(bvh.nodes.size());
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    const std::uint32_t mid = begin + (end - begin) / 2;
    fill_pair_node(bvh, child, boxes, begin, mid);
    fill_pair_node(bvh, child + 1, boxes, mid, end);
    Aabb box = bvh.nodes[child].box;
    box.expand(bvh.nodes[child + 1].box);
    bvh.nodes[node] = {box, child, 0};
}

// The hierarchy of the pair search: the items in the Morton order of their box centres, each
// node over half of its parent's run, so that the build is one sort and one pass. (Which
// pairs meet does not depend on the tree; the search sorts its hits.)
void build_pair_tree(Bvh& bvh, const std::vector<Aabb>& boxes) {
    bvh.nodes.clear();
    bvh.item_order.clear();
    if (boxes.empty()) return;
    Aabb centres;
    for (const Aabb& b : boxes) centres.include_point((b.min + b.max) * 0.5f);
    const Vec3 extent = centres.max - centres.min;
    const float sx = extent.x > 0 ? 1023.0f / extent.x : 0.0f;
    const float sy = extent.y > 0 ? 1023.0f / extent.y : 0.0f;
    const float sz = extent.z > 0 ? 1023.0f / extent.z : 0.0f;
    std::vector<std::uint64_t> keyed(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Vec3 c = (boxes[i].min + boxes[i].max) * 0.5f - centres.min;
        const std::uint32_t code =
            std::uint32_t((spread_bits_to_thirds(std::uint32_t(c.x * sx), 10) << 2) |
                          (spread_bits_to_thirds(std::uint32_t(c.y * sy), 10) << 1) |
                          spread_bits_to_thirds(std::uint32_t(c.z * sz), 10));
        keyed[i] = (std::uint64_t(code) << 32) | i;
    }
    std::sort(keyed.begin(), keyed.end());
    bvh.item_order.resize(boxes.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) bvh.item_order[i] = std::uint32_t(keyed[i]);
    bvh.nodes.reserve(boxes.size() / 2 + 4);
    bvh.nodes.emplace_back();
    fill_pair_node(bvh, 0, boxes, 0, std::uint32_t(boxes.size()));
}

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

bool Corefiner::load(std::uint32_t operand) {
    const Mesh& mesh = *meshes_[operand];
    const auto& verts = mesh.vertices();
    // A position's point is made at the first corner found there, in face and ring order.
    std::vector<KeyedVertex> keyed;
    const std::vector<std::uint32_t> same_position = first_at_same_position(mesh, keyed);
    std::vector<std::uint32_t> point_of(verts.size(), kNoId);
    auto point_for = [&](std::uint32_t v) -> std::uint32_t {
        std::uint32_t& id = point_of[same_position[v]];
        if (id == kNoId) {
            const Vec3 p = verts[v].position();
            id = std::uint32_t(points_.size());
            points_.push_back({double(p.x), double(p.y), double(p.z)});
            point_vertex_.push_back(v);
        }
        return id;
    };

    first_face_[operand] = std::uint32_t(faces_.size());
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> corners;
    std::vector<TriangleIndices> tris;
    std::vector<std::uint64_t> directed;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) return fail("a face with fewer than three corners");
        FaceSource src{operand, f, std::uint32_t(rings_.size()), 0};
        for (std::uint32_t v : ring) {
            if (v >= verts.size()) return fail("a face names a missing vertex");
            const Vec3 p = verts[v].position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                return fail("a corner is not a finite point");
            }
            rings_.push_back(point_for(v));
        }
        src.ring_end = std::uint32_t(rings_.size());
        const std::uint32_t n = src.ring_end - src.ring_begin;
        const std::uint32_t* r = rings_.data() + src.ring_begin;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (r[k] == r[(k + 1) % n]) return fail("a face repeats a corner");
        }
        add_sides(r, n, directed);
        const std::uint32_t face_index = std::uint32_t(faces_.size());
        faces_.push_back(src);
        if (n == 3) {
            triangles_[operand].push_back({{r[0], r[1], r[2]}, face_index});
            continue;
        }
        corners.clear();
        for (std::uint32_t k = 0; k < n; ++k) corners.push_back(verts[ring[k]].position());
        triangulate_ring(corners, tris);
        if (tris.size() != n - 2) return fail("a face that cannot be cut into triangles");
        for (const TriangleIndices& t : tris) {
            triangles_[operand].push_back({{r[t.a], r[t.b], r[t.c]}, face_index});
        }
    }
    if (triangles_[operand].empty()) return fail("an operand without faces");
    if (!sides_pair_up(directed, operand_points_[operand], std::uint32_t(points_.size()))) {
        return fail("an open operand");
    }
    // Every triangle with an exact orientation: a collapsed one has no side to cross.
    for (const Triangle& t : triangles_[operand]) {
        const Vec3d& a = points_[t.v[0]];
        const Vec3d& b = points_[t.v[1]];
        const Vec3d& c = points_[t.v[2]];
        if (orient2d(a.x, a.y, b.x, b.y, c.x, c.y) == 0 &&
            orient2d(a.y, a.z, b.y, b.z, c.y, c.z) == 0 &&
            orient2d(a.z, a.x, b.z, b.x, c.z, c.x) == 0) {
            return fail("a face with a collapsed triangle");
        }
    }
    double volume = 0.0;
    for (const Triangle& t : triangles_[operand]) {
        volume += dot3(points_[t.v[0]], cross3(points_[t.v[1]], points_[t.v[2]]));
    }
    if (!(volume > 0.0)) return fail("an operand wound inward");
    // The operand's points by position key, for the points the two operands share.
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].key == keyed[i - 1].key) continue;
        const std::uint32_t id = point_of[keyed[i].vertex];
        if (id != kNoId) keyed_points_[operand].push_back({keyed[i].key, id});
    }
    return true;
}

void Corefiner::share_points() {
    const auto& a = keyed_points_[0];
    const auto& b = keyed_points_[1];
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].first < b[j].first) {
            ++i;
        } else if (b[j].first < a[i].first) {
            ++j;
        } else {
            if (canon_.empty()) {
                canon_.resize(points_.size());
                std::iota(canon_.begin(), canon_.end(), 0u);
                shared_.assign(points_.size(), 0);
            }
            canon_[b[j].second] = a[i].second;
            shared_[a[i].second] = 1;
            ++i;
            ++j;
        }
    }
    if (canon_.empty()) return;
    contacts_ = true;
    for (std::uint32_t f = first_face_[1]; f < faces_.size(); ++f) {
        for (std::uint32_t k = faces_[f].ring_begin; k < faces_[f].ring_end; ++k) {
            rings_[k] = canon_[rings_[k]];
        }
    }
    for (Triangle& t : triangles_[1]) {
        for (std::uint32_t& v : t.v) v = canon_[v];
    }
}

double Corefiner::edge_fraction(std::uint32_t a, std::uint32_t b, const Triangle& t) const {
    if (a > b) std::swap(a, b);
    const Vec3d& t0 = points_[t.v[0]];
    const Vec3d n = cross3(sub(points_[t.v[1]], t0), sub(points_[t.v[2]], t0));
    const double da = dot3(n, sub(points_[a], t0));
    const double db = dot3(n, sub(points_[b], t0));
    // The exact signs put the crossing strictly inside the edge; keep the rounded one there.
    return std::clamp(da / (da - db), 0.0, 1.0);
}

std::uint32_t Corefiner::pierce_point(std::uint32_t p, std::uint32_t q, const Triangle& t) {
    const std::uint32_t a = std::min(p, q), b = std::max(p, q);
    const PierceKey key{a, b, t.face};
    const auto [it, fresh] = pierces_.try_emplace(key, std::uint32_t(points_.size()));
    if (!fresh) return it->second;
    const double s = edge_fraction(a, b, t);
    const Vec3d pa = points_[a], pb = points_[b];
    points_.push_back({pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y),
                       pa.z + s * (pb.z - pa.z)});
    edge_points_[corefine_pair_key(a, b)].push_back({s, it->second});
    return it->second;
}

std::uint32_t Corefiner::crossing_point(std::uint32_t p, std::uint32_t q, const Triangle& t,
                                        std::uint32_t a, std::uint32_t b, const Triangle& own) {
    // Target edges come first in the key whichever side found the crossing.
    std::uint64_t e1 = corefine_pair_key(p, q), e2 = corefine_pair_key(a, b);
    if (p >= operand_points_[1]) std::swap(e1, e2);
    const auto [it, fresh] = crossings_.try_emplace({e1, e2}, std::uint32_t(points_.size()));
    if (!fresh) return it->second;
    const std::uint32_t lo = std::min(p, q), hi = std::max(p, q);
    const double s = edge_fraction(lo, hi, t);
    const Vec3d pa = points_[lo], pb = points_[hi];
    points_.push_back({pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y),
                       pa.z + s * (pb.z - pa.z)});
    edge_points_[corefine_pair_key(lo, hi)].push_back({s, it->second});
    // The same point on the other edge, placed along it by the plane of the face p-q lies in.
    edge_points_[corefine_pair_key(a, b)].push_back({edge_fraction(a, b, own), it->second});
    return it->second;
}

int Corefiner::cross_pair(const Triangle& ta, const Triangle& tb) {
    const Triangle* tri[2] = {&ta, &tb};
    int side[2][3];
    bool on_plane = false;
    for (int k = 0; k < 2; ++k) {
        const Triangle& plane = *tri[1 - k];
        const Vec3d& p0 = points_[plane.v[0]];
        const Vec3d& p1 = points_[plane.v[1]];
        const Vec3d& p2 = points_[plane.v[2]];
        int pos = 0, neg = 0;
        for (int i = 0; i < 3; ++i) {
            side[k][i] = orient3d(p0, p1, p2, points_[tri[k]->v[i]]);
            pos += side[k][i] > 0;
            neg += side[k][i] < 0;
        }
        if (pos == 3 || neg == 3) return 0;
        on_plane = on_plane || pos + neg < 3;
    }
    if (on_plane) return contact_pair(ta, tb, side);
    std::uint32_t found[2];
    int count = 0;
    for (int k = 0; k < 2; ++k) {
        const Triangle& own = *tri[k];
        const Triangle& other = *tri[1 - k];
        // The lone corner on its side of the other plane; its two sides cross that plane.
        int lone = 0;
        for (int i = 0; i < 3; ++i) {
            if (side[k][i] != side[k][(i + 1) % 3] && side[k][i] != side[k][(i + 2) % 3]) lone = i;
        }
        for (int step = 1; step <= 2; ++step) {
            const std::uint32_t p = own.v[lone], q = own.v[(lone + step) % 3];
            const Vec3d& pp = points_[p];
            const Vec3d& pq = points_[q];
            int s[3], pos = 0, neg = 0, on = 0;
            for (int e = 0; e < 3; ++e) {
                s[e] = orient3d(pp, pq, points_[other.v[e]], points_[other.v[(e + 1) % 3]]);
                pos += s[e] > 0;
                neg += s[e] < 0;
                if (s[e] == 0) on = e;
            }
            if (pos > 0 && neg > 0) continue;  // passes beside the triangle
            if (pos + neg < 2) return -1;      // through a corner of it
            std::uint32_t point = 0;
            if (pos + neg == 2) {
                // Through the inside of a side: two edges cross, one point for both.
                point = crossing_point(p, q, other, other.v[on], other.v[(on + 1) % 3], own);
            } else {
                point = pierce_point(p, q, other);
            }
            if ((count > 0 && found[0] == point) || (count > 1 && found[1] == point)) continue;
            if (count == 2) return -1;
            found[count++] = point;
        }
    }
    // One point alone: the triangles touch where their sides cross, the seam passes on.
    if (count < 2) return 0;
    segments_.push_back({ta.face, found[0], found[1]});
    segments_.push_back({tb.face, found[0], found[1]});
    seam_edges_.insert(corefine_pair_key(found[0], found[1]));
    return 1;
}

int Corefiner::contact_pair(const Triangle& ta, const Triangle& tb, const int (&side)[2][3]) {
    contacts_ = true;
    const Triangle* tri[2] = {&ta, &tb};
    int pos[2] = {0, 0}, neg[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            pos[k] += side[k][i] > 0;
            neg[k] += side[k][i] < 0;
        }
    }
    if (pos[0] + neg[0] == 0) {
        // The target's triangle lies in the tool's plane: the faces share it.
        coplanar_.push_back({(std::uint64_t(ta.face) << 32) | tb.face, ta.v});
        return 0;
    }
    bool touch = false;
    for (int k = 0; k < 2; ++k) {
        if (pos[k] > 0 && neg[k] > 0) continue;
        // Triangle k meets the other's plane only at its corners there: the interiors stay
        // apart. Whether the solids cross at those corners is seen from all their triangles.
        touch = true;
        const Triangle& t = *tri[k];
        const std::uint8_t bit = pos[k] > 0 ? 1 : 2;
        const std::uint64_t on =
            (std::uint64_t(1 - k) << 32) | std::uint64_t(tri[1 - k] - triangles_[1 - k].data());
        for (int i = 0; i < 3; ++i) {
            if (side[k][i] != 0) continue;
            touches_[{(std::uint64_t(t.v[i]) << 32) | 0xFFFFFFFFu, on}] |= bit;
            const int j = (i + 1) % 3;
            if (side[k][j] == 0) touches_[{corefine_pair_key(t.v[i], t.v[j]), on}] |= bit;
        }
    }
    if (touch) return 0;
    // Both cross the other's plane, one through a corner: their spans along the line the two
    // planes share meet in one point at most (a touch, as of two solids at a shared corner)
    // or overlap (the interiors cross through the corner, which is not placed here).
    Vec3d normal[2];
    for (int k = 0; k < 2; ++k) {
        const Triangle& t = *tri[k];
        normal[k] = cross3(sub(points_[t.v[1]], points_[t.v[0]]), sub(points_[t.v[2]], points_[t.v[0]]));
    }
    const Vec3d dir = cross3(normal[0], normal[1]);
    double lo[2], hi[2], scale = 0.0;
    for (int k = 0; k < 2; ++k) {
        const Triangle& t = *tri[k];
        const Vec3d& n = normal[1 - k];
        const Vec3d& base = points_[tri[1 - k]->v[0]];
        lo[k] = INFINITY;
        hi[k] = -INFINITY;
        auto add = [&](const Vec3d& x) {
            const double at = dot3(x, dir);
            lo[k] = std::min(lo[k], at);
            hi[k] = std::max(hi[k], at);
            scale = std::max(scale, std::fabs(at));
        };
        for (int i = 0; i < 3; ++i) {
            const Vec3d& p = points_[t.v[i]];
            const int j = (i + 1) % 3;
            if (side[k][i] == 0) add(p);
            if (side[k][i] * side[k][j] >= 0) continue;
            const Vec3d& q = points_[t.v[j]];
            const double dp = dot3(n, sub(p, base)), dq = dot3(n, sub(q, base));
            const double f = dp / (dp - dq);
            add({p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)});
        }
    }
    return std::min(hi[0], hi[1]) - std::max(lo[0], lo[1]) <= 1e-12 * scale ? 0 : -1;
}

bool Corefiner::touches_hold() const {
    for (const auto& [key, sides] : touches_) {
        if (sides != 3) continue;
        const Triangle& t = triangles_[key.second >> 32][std::uint32_t(key.second)];
        const int drop = coplanar_drop_axis(
            cross3(sub(points_[t.v[1]], points_[t.v[0]]), sub(points_[t.v[2]], points_[t.v[0]])));
        const std::uint32_t a = std::uint32_t(key.first >> 32);
        const std::uint32_t low = std::uint32_t(key.first);
        const std::uint32_t b = low == 0xFFFFFFFFu ? a : low;
        if (coplanar_segment_meets_inside(points_, drop, t.v, a, b)) return false;
    }
    return true;
}

bool Corefiner::cut_coplanar_faces() {
    if (coplanar_.empty()) return true;
    // One entry a pair of faces, with the first triangle found of their plane.
    std::sort(coplanar_.begin(), coplanar_.end());
    coplanar_.erase(std::unique(coplanar_.begin(), coplanar_.end(),
                                [](const auto& x, const auto& y) { return x.first == y.first; }),
                    coplanar_.end());
    std::uint32_t face = 0;  // the face whose cuts are being found
    CoplanarSink sink;
    sink.crossing = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                        double s, double t) {
        std::uint64_t e1 = corefine_pair_key(a, b), e2 = corefine_pair_key(c, d);
        if (faces_[face].operand != 0) std::swap(e1, e2);  // target side first
        const auto [it, fresh] = crossings_.try_emplace({e1, e2}, std::uint32_t(points_.size()));
        const std::uint32_t id = it->second;
        if (!fresh) return id;
        const Vec3d pa = points_[a], pb = points_[b];
        points_.push_back({pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y),
                           pa.z + s * (pb.z - pa.z)});
        edge_points_[corefine_pair_key(a, b)].push_back({a < b ? s : 1.0 - s, id});
        edge_points_[corefine_pair_key(c, d)].push_back({c < d ? t : 1.0 - t, id});
        return id;
    };
    sink.on_side = [&](std::uint32_t a, std::uint32_t b, std::uint32_t p, double s) {
        const std::uint64_t key = corefine_pair_key(a, b);
        if (on_edge_seen_.insert({key, p}).second) {
            edge_points_[key].push_back({a < b ? s : 1.0 - s, p});
        }
    };
    sink.inside = [&](std::uint32_t p, std::uint32_t q) {
        const std::uint64_t key = corefine_pair_key(p, q);
        if (segment_seen_.insert({face, key}).second) {
            segments_.push_back({face, p, q});
            seam_edges_.insert(key);
        }
    };
    // Each operand's face across every side (by the side as the ring runs, operand in bit 63).
    std::unordered_map<std::uint64_t, std::uint32_t> face_on_side;
    face_on_side.reserve(rings_.size());
    for (std::uint32_t f = 0; f < faces_.size(); ++f) {
        const std::span<const std::uint32_t> r = face_ring(f);
        for (std::size_t k = 0; k < r.size(); ++k) {
            face_on_side.emplace((std::uint64_t(faces_[f].operand) << 63) |
                                     (std::uint64_t(r[k]) << 32) | r[(k + 1) % r.size()],
                                 f);
        }
    }
    auto in_plane = [&](std::uint32_t f, const std::array<std::uint32_t, 3>& tri) {
        for (std::uint32_t p : face_ring(f)) {
            if (orient3d(points_[tri[0]], points_[tri[1]], points_[tri[2]], points_[p]) != 0) {
                return false;
            }
        }
        return true;
    };
    // Sides between two faces of one operand in the plane (a flat region made of several
    // faces): the other operand is cut along the region's outline only, so that no cut
    // branches inside one of its faces.
    std::vector<std::uint8_t> inner[2];
    auto inner_sides = [&](std::uint32_t f, const std::array<std::uint32_t, 3>& tri,
                           std::vector<std::uint8_t>& out) {
        const std::span<const std::uint32_t> r = face_ring(f);
        out.assign(r.size(), 0);
        for (std::size_t k = 0; k < r.size(); ++k) {
            const auto it = face_on_side.find((std::uint64_t(faces_[f].operand) << 63) |
                                              (std::uint64_t(r[(k + 1) % r.size()]) << 32) | r[k]);
            out[k] = it != face_on_side.end() && in_plane(it->second, tri);
        }
    };
    for (const auto& [pair, tri] : coplanar_) {
        const std::uint32_t fa = std::uint32_t(pair >> 32), fb = std::uint32_t(pair);
        if (!in_plane(fa, tri) || !in_plane(fb, tri)) {
            return fail("faces in one plane that are not flat");
        }
        const int drop = coplanar_drop_axis(cross3(sub(points_[tri[1]], points_[tri[0]]),
                                                   sub(points_[tri[2]], points_[tri[0]])));
        const std::span<const std::uint32_t> ra = face_ring(fa), rb = face_ring(fb);
        inner_sides(fa, tri, inner[0]);
        inner_sides(fb, tri, inner[1]);
        face = fa;
        coplanar_sides_in_face(points_, drop, ra, rb, inner[1], sink);
        face = fb;
        coplanar_sides_in_face(points_, drop, rb, ra, inner[0], sink);
    }
    return true;
}

Vec3d Corefiner::test_point(std::uint32_t piece) const {
    const std::span<const std::uint32_t> r = ring_of(piece);
    std::vector<Vec3> corners;
    std::vector<TriangleIndices> tris;
    for (std::uint32_t p : r) {
        corners.push_back({float(points_[p].x), float(points_[p].y), float(points_[p].z)});
    }
    triangulate_ring(corners, tris);
    Vec3d centre = points_[r[0]];
    double largest = -1.0;
    for (const TriangleIndices& t : tris) {
        const Vec3d& a = points_[r[t.a]];
        const Vec3d& b = points_[r[t.b]];
        const Vec3d& c = points_[r[t.c]];
        const double area = norm3(cross3(sub(b, a), sub(c, a)));
        if (area > largest) {
            largest = area;
            centre = {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0};
        }
    }
    return centre;
}

void Corefiner::mark_coplanar_pieces() {
    piece_plane_.assign(pieces_.size(), 0);
    if (coplanar_.empty()) return;
    // cut_faces adds the pieces face by face.
    std::vector<std::uint32_t> first_piece(faces_.size() + 1, 0);
    for (const Piece& piece : pieces_) ++first_piece[piece.face + 1];
    for (std::size_t f = 0; f < faces_.size(); ++f) first_piece[f + 1] += first_piece[f];
    for (const auto& [pair, tri] : coplanar_) {
        const std::uint32_t fa = std::uint32_t(pair >> 32), fb = std::uint32_t(pair);
        const int drop = coplanar_drop_axis(cross3(sub(points_[tri[1]], points_[tri[0]]),
                                                   sub(points_[tri[2]], points_[tri[0]])));
        const std::uint8_t turn =
            dot3(ring_normal(points_, face_ring(fa)), ring_normal(points_, face_ring(fb))) > 0.0 ? 1
                                                                                             : 2;
        for (const auto& [f, g] : {std::pair{fa, fb}, std::pair{fb, fa}}) {
            for (std::uint32_t i = first_piece[f]; i < first_piece[f + 1]; ++i) {
                if (piece_plane_[i] == 0 &&
                    coplanar_point_in_ring(points_, drop, face_ring(g), test_point(i))) {
                    piece_plane_[i] = turn;
                }
            }
        }
    }
}

void Corefiner::split_touching_corners(FlatRings& rings) {
    split_first_ = std::uint32_t(points_.size());
    if (shared_.empty()) return;
    struct Corner {
        std::uint32_t point, at;
        bool operator<(const Corner& o) const { return point != o.point ? point < o.point : at < o.at; }
    };
    std::vector<Corner> corners;
    std::vector<std::uint32_t> ring_at(rings.points.size());
    for (std::size_t f = 0; f < rings.size(); ++f) {
        for (std::uint32_t k = rings.offsets[f]; k < rings.offsets[f + 1]; ++k) {
            ring_at[k] = std::uint32_t(f);
            const std::uint32_t p = rings.points[k];
            if (p < shared_.size() && shared_[p]) corners.push_back({p, k});
        }
    }
    std::sort(corners.begin(), corners.end());
    auto neighbour = [&](std::uint32_t at, int step) {
        const std::uint32_t f = ring_at[at];
        const std::uint32_t b = rings.offsets[f], n = rings.offsets[f + 1] - b;
        return rings.points[b + (at - b + n + std::uint32_t(step)) % n];
    };
    std::vector<std::uint32_t> parent;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_neighbour;
    std::vector<std::uint32_t> point_of_group;
    for (std::size_t b = 0; b < corners.size();) {
        std::size_t e = b + 1;
        while (e < corners.size() && corners[e].point == corners[b].point) ++e;
        // Corners of one fan share the sides between them.
        const std::uint32_t count = std::uint32_t(e - b);
        parent.resize(count);
        std::iota(parent.begin(), parent.end(), 0u);
        auto find = [&](std::uint32_t x) {
            while (parent[x] != x) x = parent[x] = parent[parent[x]];
            return x;
        };
        by_neighbour.clear();
        for (std::uint32_t c = 0; c < count; ++c) {
            by_neighbour.push_back({neighbour(corners[b + c].at, -1), c});
            by_neighbour.push_back({neighbour(corners[b + c].at, 1), c});
        }
        std::sort(by_neighbour.begin(), by_neighbour.end());
        // A side that two faces use joins them; one that four use is where the solids touch
        // along a side, and each keeps its own.
        for (std::size_t k = 0; k < by_neighbour.size();) {
            std::size_t end = k + 1;
            while (end < by_neighbour.size() && by_neighbour[end].first == by_neighbour[k].first) {
                ++end;
            }
            if (end - k == 2) parent[find(by_neighbour[k + 1].second)] = find(by_neighbour[k].second);
            k = end;
        }
        point_of_group.assign(count, kNoId);
        const std::uint32_t first = find(0);
        for (std::uint32_t c = 0; c < count; ++c) {
            const std::uint32_t g = find(c);
            if (g == first) continue;
            if (point_of_group[g] == kNoId) {
                point_of_group[g] = std::uint32_t(points_.size());
                points_.push_back(points_[corners[b].point]);
                split_origin_.push_back(corners[b].point);
            }
            rings.points[corners[b + c].at] = point_of_group[g];
        }
        b = e;
    }
}

bool Corefiner::find_seams() {
    const std::vector<Triangle>& ta = triangles_[0];
    const std::vector<Triangle>& tb = triangles_[1];
    auto box_of = [&](const Triangle& t) {
        Aabb box;
        for (std::uint32_t v : t.v) {
            box.include_point(Vec3{float(points_[v].x), float(points_[v].y), float(points_[v].z)});
        }
        return box;
    };
    std::vector<Aabb> boxes_b(tb.size());
    for (std::size_t i = 0; i < tb.size(); ++i) boxes_b[i] = box_of(tb[i]);
    Bvh bvh;
    build_pair_tree(bvh, boxes_b);
    std::vector<std::uint32_t> hits;
    for (const Triangle& t : ta) {
        const Aabb box = box_of(t);
        hits.clear();
        bvh_walk(
            bvh, [&](const Aabb& node) { return boxes_overlap(box, node); },
            [&](std::uint32_t j) {
                if (boxes_overlap(box, boxes_b[j])) hits.push_back(j);
            });
        // The walk's order depends on the tree; the seams must not.
        std::sort(hits.begin(), hits.end());
        for (std::uint32_t j : hits) {
            const int r = cross_pair(t, tb[j]);
            if (r < 0) return fail("faces that touch or lie in one plane");
            crossing_pairs_ += std::uint64_t(r);
        }
    }
    return true;
}

bool Corefiner::cut_faces() {
    std::sort(segments_.begin(), segments_.end());
    for (auto& [key, list] : edge_points_) {
        std::sort(list.begin(), list.end());
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (!(list[i].first > list[i - 1].first)) return fail("two seams meet on one edge");
        }
    }
    FaceCutInput input;
    input.points = &points_;
    std::vector<CutPiece> cut;
    std::vector<std::uint32_t> joined;
    piece_points_.reserve(rings_.size() + rings_.size() / 4);
    pieces_.reserve(faces_.size() + faces_.size() / 4);
    std::size_t s = 0;
    for (std::uint32_t f = 0; f < faces_.size(); ++f) {
        const FaceSource& src = faces_[f];
        input.face = f;
        input.ring.assign(rings_.begin() + src.ring_begin, rings_.begin() + src.ring_end);
        input.segments.clear();
        while (s < segments_.size() && segments_[s][0] == f) {
            input.segments.push_back({segments_[s][1], segments_[s][2]});
            ++s;
        }
        if (input.segments.empty() && !contacts_) {
            add_piece(f, input.ring, false);
            continue;
        }
        // The piercing points on each side of the ring, in ring order.
        std::size_t side_point_count = 0;
        input.side_points.assign(input.ring.size(), {});
        for (std::size_t k = 0; k < input.ring.size(); ++k) {
            const std::uint32_t a = input.ring[k], b = input.ring[(k + 1) % input.ring.size()];
            const auto it = edge_points_.find(corefine_pair_key(a, b));
            if (it == edge_points_.end()) continue;
            for (const auto& [t, point] : it->second) input.side_points[k].push_back(point);
            if (a > b) std::reverse(input.side_points[k].begin(), input.side_points[k].end());
            side_point_count += it->second.size();
        }
        if (input.segments.empty()) {
            // Untouched, or a face beside a cut one: the points its neighbours' cuts put on
            // its sides join its ring.
            if (side_point_count == 0) {
                add_piece(f, input.ring, false);
                continue;
            }
            joined.clear();
            for (std::size_t k = 0; k < input.ring.size(); ++k) {
                joined.push_back(input.ring[k]);
                joined.insert(joined.end(), input.side_points[k].begin(),
                              input.side_points[k].end());
            }
            add_piece(f, joined, true);
            continue;
        }
        ++cut_faces_;
        input.contact = contacts_;
        std::string why;
        cut.clear();
        if (!cut_face(input, cut, why)) return fail(why);
        for (const CutPiece& piece : cut) add_piece(piece.face, piece.ring, true);
    }
    return true;
}

// Solid angle sum of the operand's triangles seen from p, over 4 pi: 1 inside an outward
// closed solid, 0 outside.
double Corefiner::winding_number(const Vec3d& p, std::uint32_t operand) const {
    double total = 0.0;
    for (const Triangle& t : triangles_[operand]) {
        const Vec3d a = sub(points_[t.v[0]], p), b = sub(points_[t.v[1]], p),
                    c = sub(points_[t.v[2]], p);
        const double la = norm3(a), lb = norm3(b), lc = norm3(c);
        const double num = dot3(a, cross3(b, c));
        const double den = la * lb * lc + dot3(a, b) * lc + dot3(a, c) * lb + dot3(b, c) * la;
        total += 2.0 * std::atan2(num, den);
    }
    return total / (4.0 * 3.14159265358979323846);
}

bool Corefiner::classify(CsgOp op, std::vector<std::uint8_t>& inside) {
    // Regions: pieces of one operand joined across every shared side that is not a seam.
    std::vector<std::uint32_t> parent(pieces_.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    // Every non-seam side with its piece, sorted: the two pieces on one side meet in the list.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sides;
    sides.reserve(piece_points_.size());
    const std::uint32_t first_seam = operand_points_[2];
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
        // A piece on a face of the other solid is a region of its own, placed by its plane.
        if (piece_plane_[i] != 0) continue;
        const std::span<const std::uint32_t> r = ring_of(i);
        const std::uint64_t operand_bit = std::uint64_t(faces_[pieces_[i].face].operand);
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t a = r[k], b = r[(k + 1) % r.size()];
            const std::uint64_t key = corefine_pair_key(a, b);
            // Seams between coplanar faces may run between corners.
            if ((contacts_ || (a >= first_seam && b >= first_seam)) && seam_edges_.count(key)) {
                continue;
            }
            // Seam points are shared by both operands; keep the operands' regions apart.
            sides.push_back({key ^ (operand_bit << 63), i});
        }
    }
    // The key's operand bit, then its smaller point, never fall as the key rises.
    const std::size_t point_count = points_.size();
    bucket_sort(sides, 2 * point_count, [&](const std::pair<std::uint64_t, std::uint32_t>& side) {
        return std::size_t(side.first >> 63) * point_count +
               std::size_t((side.first >> 32) & 0x7FFFFFFFu);
    });
    for (std::size_t k = 1; k < sides.size(); ++k) {
        if (sides[k].first == sides[k - 1].first) {
            parent[find(sides[k].second)] = find(sides[k - 1].second);
        }
    }
    // One test point per region: the centre of the largest triangle of its largest piece.
    std::vector<double> best_area(pieces_.size(), -1.0);
    std::vector<std::uint32_t> best_piece(pieces_.size(), kNoId);
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
        const double area = norm3(ring_normal(points_, ring_of(i)));
        const std::uint32_t root = find(i);
        if (area > best_area[root]) {
            best_area[root] = area;
            best_piece[root] = i;
        }
    }
    std::vector<std::uint8_t> region_inside(pieces_.size(), 0);
    for (std::uint32_t root = 0; root < pieces_.size(); ++root) {
        if (best_piece[root] == kNoId) continue;
        const std::uint32_t operand = faces_[pieces_[root].face].operand;
        if (piece_plane_[root] != 0) {
            // Where the two surfaces lie on one another, one copy stays of faces turned alike
            // for a union or an intersection, and of opposed faces the target's for a
            // difference; a union drops opposed faces, and the rest drops both.
            region_inside[root] = operand == 1 ? op == CsgOp::unite
                                  : piece_plane_[root] == 1 ? op != CsgOp::unite
                                                            : op == CsgOp::unite;
            continue;
        }
        const double w = winding_number(test_point(best_piece[root]), 1 - operand);
        // A test point on the other solid's surface tells nothing.
        if (contacts_ && std::fabs(w - 0.5) < 0.25) return fail("a test point on the other solid");
        region_inside[root] = w > 0.5 ? 1 : 0;
    }
    inside.resize(pieces_.size());
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) inside[i] = region_inside[find(i)];
    return true;
}

// The kept rings close up: every directed side once, its reverse once.
bool closed_rings(const FlatRings& rings, std::uint32_t point_count) {
    std::vector<std::uint64_t> sides;
    sides.reserve(rings.points.size());
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::span<const std::uint32_t> r = rings[f];
        add_sides(r.data(), r.size(), sides);
    }
    return sides_pair_up(sides, 0, point_count);
}

bool Corefiner::fold_seam_points(FlatRings& rings, std::vector<std::uint32_t>& kept,
                                 std::vector<std::uint8_t>& reversed, bool small_rings) const {
    constexpr double kSeamSnap = 2e-5;
    // Twice the area below which a face counts as degenerate, with room for the rounding of
    // the corners to floats.
    constexpr double kSliverArea2 = 4e-9;
    const std::uint32_t first_seam = operand_points_[2];
    // Operand corners, and the copies of corners the two solids touch at.
    auto corner = [&](std::uint32_t p) { return p < first_seam || p >= split_first_; };
    std::vector<std::uint32_t> same(points_.size());
    std::iota(same.begin(), same.end(), 0u);
    auto root = [&](std::uint32_t x) {
        while (same[x] != x) x = same[x] = same[same[x]];
        return x;
    };
    bool merged = false;
    auto join = [&](std::uint32_t p, std::uint32_t q) {
        std::uint32_t a = root(p), b = root(q);
        if (a == b || (corner(a) && corner(b))) return;
        if (b < a) std::swap(a, b);
        same[b] = a;  // the smaller id survives: an operand corner when there is one
        merged = true;
    };
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::span<const std::uint32_t> r = rings[f];
        double shortest = 0.0;
        std::size_t at = r.size();
        Vec3d n{0, 0, 0};
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t p = r[k], q = r[(k + 1) % r.size()];
            const Vec3d c = cross3(points_[p], points_[q]);
            n = {n.x + c.x, n.y + c.y, n.z + c.z};
            if (corner(p) && corner(q)) continue;
            const Vec3d d = sub(points_[p], points_[q]);
            const double len2 = dot3(d, d);
            if (len2 <= kSeamSnap * kSeamSnap) join(p, q);
            if (at == r.size() || len2 < shortest) {
                shortest = len2;
                at = k;
            }
        }
        if (small_rings && at < r.size() && norm3(n) <= kSliverArea2) {
            join(r[at], r[(at + 1) % r.size()]);
        }
    }
    if (!merged) return false;
    for (std::uint32_t& x : same) x = root(x);
    FlatRings folded;
    folded.points.reserve(rings.points.size());
    folded.offsets.reserve(rings.offsets.size());
    std::vector<std::uint32_t> folded_kept;
    std::vector<std::uint8_t> folded_reversed;
    folded_kept.reserve(kept.size());
    folded_reversed.reserve(reversed.size());
    std::vector<std::uint32_t> sorted;
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::size_t begin = folded.points.size();
        for (std::uint32_t p : rings[f]) {
            if (folded.points.size() == begin || folded.points.back() != same[p]) {
                folded.points.push_back(same[p]);
            }
        }
        while (folded.points.size() > begin + 1 && folded.points.back() == folded.points[begin]) {
            folded.points.pop_back();
        }
        if (folded.points.size() - begin < 3) {
            folded.points.resize(begin);
            continue;
        }
        sorted.assign(folded.points.begin() + std::ptrdiff_t(begin), folded.points.end());
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
        folded.close_ring();
        folded_kept.push_back(kept[f]);
        folded_reversed.push_back(reversed[f]);
    }
    if (folded.size() == 0 || !closed_rings(folded, std::uint32_t(points_.size()))) return false;
    rings = std::move(folded);
    kept = std::move(folded_kept);
    reversed = std::move(folded_reversed);
    return true;
}

bool Corefiner::assemble(CsgOp op, const std::vector<std::uint8_t>& inside, Mesh& out) {
    std::vector<std::uint32_t> kept;  // piece per output face
    std::vector<std::uint8_t> reversed;
    FlatRings rings;
    rings.points.reserve(piece_points_.size());
    rings.offsets.reserve(pieces_.size() + 1);
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
        const FaceSource& src = faces_[pieces_[i].face];
        const bool in = inside[i] != 0;
        bool keep = false, flip = false;
        if (src.operand == 0) {
            keep = op == CsgOp::intersect ? in : !in;
        } else {
            keep = op == CsgOp::unite ? !in : in;
            flip = op == CsgOp::subtract;
        }
        if (!keep) continue;
        const std::span<const std::uint32_t> r = ring_of(i);
        if (flip) {
            rings.points.insert(rings.points.end(), r.rbegin(), r.rend());
        } else {
            rings.points.insert(rings.points.end(), r.begin(), r.end());
        }
        rings.close_ring();
        kept.push_back(i);
        reversed.push_back(flip ? 1 : 0);
    }
    if (kept.empty()) return true;

    // A seam point closer than kSeamSnap to its neighbour along a ring (a seam passing next to
    // a corner, or two seam points a hair apart) joins that neighbour: the sliver between them
    // goes. A ring of almost no area (seams crossing within a few hundred-thousandths) has its
    // shortest side that ends at a seam point joined the same way. A corner of an operand never
    // moves, and two of them never join. The joined rings are taken only when none of them
    // pinches and they still close; when joining the small rings spoils that, the near points
    // alone are tried.
    split_touching_corners(rings);
    bool closed = fold_seam_points(rings, kept, reversed, true) ||
                  fold_seam_points(rings, kept, reversed, false);
    // Every directed side once and its reverse once, or the pieces do not make a solid.
    if (!closed && !closed_rings(rings, std::uint32_t(points_.size()))) {
        return fail("the kept regions do not close");
    }

    std::vector<std::uint32_t> ids;
    const std::vector<std::uint32_t>& offsets = rings.offsets;
    ids.reserve(rings.points.size());
    std::vector<FaceAttributes> attributes;
    attributes.reserve(rings.size());
    std::vector<std::uint32_t> vertex_of(points_.size(), kNoId);
    for (std::size_t f = 0; f < rings.size(); ++f) {
        for (std::uint32_t p : rings[f]) {
            if (vertex_of[p] == kNoId) {
                vertex_of[p] = out.add_vertex(
                    Vec3{float(points_[p].x), float(points_[p].y), float(points_[p].z)});
            }
            ids.push_back(vertex_of[p]);
        }
        const FaceSource& src = faces_[pieces_[kept[f]].face];
        const Face& face = meshes_[src.operand]->faces()[src.face];
        FaceAttributes attr;
        attr.material = face.material;
        attr.layer = face.layer;
        attr.visible = face.visible;
        attr.extras = face.extras;
        attributes.push_back(attr);
    }

    // Edge flags of the operands' own edges carry over to the sides between their own corners.
    std::vector<EdgeFlagTriple> flags(ids.size());
    std::unordered_map<std::uint64_t, EdgeFlagTriple> edge_flags[2];
    for (std::uint32_t operand = 0; operand < 2; ++operand) {
        const Mesh& mesh = *meshes_[operand];
        const std::uint32_t base = operand_points_[operand];
        const std::uint32_t end = operand_points_[operand + 1];
        std::unordered_map<std::uint32_t, std::uint32_t> point_of_vertex;
        for (const Edge& edge : mesh.edges()) {
            if (edge.alive && (edge.soft || !edge.visible || edge.seam)) {
                for (std::uint32_t p = base; p < end; ++p) point_of_vertex.emplace(point_vertex_[p], p);
                break;
            }
        }
        if (point_of_vertex.empty()) continue;
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            const Edge& edge = mesh.edges()[e];
            if (!edge.alive || (!edge.soft && edge.visible && !edge.seam)) continue;
            std::uint32_t a = 0, b = 0;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            const auto ia = point_of_vertex.find(a), ib = point_of_vertex.find(b);
            if (ia == point_of_vertex.end() || ib == point_of_vertex.end()) continue;
            // A tool corner that a target corner shares is named by the target's point.
            std::uint32_t pa = ia->second, pb = ib->second;
            if (operand == 1 && !canon_.empty()) {
                pa = canon_[pa];
                pb = canon_[pb];
            }
            edge_flags[operand][corefine_pair_key(pa, pb)] = {edge.soft, edge.visible, edge.seam};
        }
    }
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::uint32_t operand = faces_[pieces_[kept[f]].face].operand;
        if (edge_flags[operand].empty()) continue;
        const std::span<const std::uint32_t> r = rings[f];
        for (std::size_t k = 0; k < r.size(); ++k) {
            const auto it = edge_flags[operand].find(
                corefine_pair_key(origin(r[k]), origin(r[(k + 1) % r.size()])));
            if (it != edge_flags[operand].end()) flags[offsets[f] + k] = it->second;
        }
    }
    std::vector<std::uint32_t> made;
    if (!out.add_faces_from_rings(ids, offsets, made, &attributes, &flags)) {
        return fail("the result's faces could not be built");
    }
    // Texture coordinates of the faces that stay whole, turned with their ring.
    const bool any_uvs = meshes_[0]->valid_uv_count() > 0 || meshes_[1]->valid_uv_count() > 0 ||
                         !meshes_[0]->corner_uvs().empty() || !meshes_[1]->corner_uvs().empty();
    std::vector<Uv> uvs;
    for (std::size_t f = 0; any_uvs && f < made.size(); ++f) {
        const Piece& piece = pieces_[kept[f]];
        if (piece.cut) continue;
        const FaceSource& src = faces_[piece.face];
        if (!meshes_[src.operand]->face_corner_uvs(src.face, uvs)) continue;
        if (uvs.size() != rings[f].size()) continue;
        if (reversed[f]) std::reverse(uvs.begin(), uvs.end());
        out.set_face_uvs(made[f], uvs);
    }
    out.link_shared_edges();
    return true;
}

bool Corefiner::same_operands() const {
    if (triangles_[0].size() != triangles_[1].size() ||
        operand_points_[1] - operand_points_[0] != operand_points_[2] - operand_points_[1]) {
        return false;
    }
    // The sums of the corners in point order (the same for the same vertex order) first.
    double sum[2] = {0, 0};
    for (std::uint32_t o = 0; o < 2; ++o) {
        for (std::uint32_t p = operand_points_[o]; p < operand_points_[o + 1]; ++p) {
            sum[o] += points_[p].x + 2.0 * points_[p].y + 3.0 * points_[p].z;
        }
    }
    if (std::fabs(sum[0] - sum[1]) > 1e-9 * (std::fabs(sum[0]) + 1.0)) return false;
    using Corner = std::array<double, 3>;
    std::vector<std::vector<Corner>> rings[2];
    for (const FaceSource& f : faces_) {
        std::vector<Corner> r;
        for (std::uint32_t k = f.ring_begin; k < f.ring_end; ++k) {
            const Vec3d& p = points_[rings_[k]];
            r.push_back({p.x, p.y, p.z});
        }
        std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
        rings[f.operand].push_back(std::move(r));
    }
    for (auto& list : rings) std::sort(list.begin(), list.end());
    return rings[0] == rings[1];
}

CorefineOutcome Corefiner::run(CsgOp op) {
    CorefineOutcome outcome;
    std::vector<std::uint8_t> inside;
    bool done = load(0) && (operand_points_[1] = std::uint32_t(points_.size()), load(1));
    operand_points_[2] = std::uint32_t(points_.size());
    if (done && same_operands()) {
        // A solid with itself: union and intersection are the target, the difference is empty.
        for (std::uint32_t f = 0; f < first_face_[1]; ++f) {
            add_piece(f,
                      std::span<const std::uint32_t>(rings_.data() + faces_[f].ring_begin,
                                                     faces_[f].ring_end - faces_[f].ring_begin),
                      false);
        }
        inside.assign(pieces_.size(), op == CsgOp::unite ? 0 : 1);
        done = assemble(op, inside, outcome.mesh);
    } else {
        if (done) share_points();
        done = done && find_seams() &&
               (touches_hold() || fail("solids that cross where they touch")) &&
               cut_coplanar_faces() && cut_faces() &&
               (mark_coplanar_pieces(), classify(op, inside)) && assemble(op, inside, outcome.mesh);
    }
    outcome.crossing_pairs = crossing_pairs_;
    outcome.cut_faces = cut_faces_;
    if (!done) {
        outcome.reason = reason_;
        outcome.mesh = Mesh();
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace

CorefineOutcome corefine_boolean(const Mesh& target, const Mesh& tool, CsgOp op) {
    Corefiner corefiner(target, tool);
    return corefiner.run(op);
}

}  // namespace zelkor
