// The coplanar merge as one pass (see face_merge_batch.h): the merges of the candidate loop,
// followed on rings of linked corners, and the surviving faces built once. What a dissolve of
// the lower-id face A and the face B across their pair gives, when both lie flat in one plane
// and share one run of sides: one face whose ring is A's unshared part followed by B's,
// starting at the tail of the lowest side of the arrangement (ends numbered in the order A's
// kept sides, then B's, meet them); the shared sides other than the pair left over as
// two-point curves in that order, drawn the way A runs; the side flags carried over.
#include "generators/face_merge_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {

namespace {

thread_local bool t_batch_enabled = true;

}  // namespace

// Named apart: the layer compiles its files in batches, where unnamed namespaces meet.
namespace face_merge_batch_detail {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Vertices and sides of a merged group stay at least this far from every other vertex and
// side: ten times the dissolve's welding and splitting tolerances.
constexpr double kSeparation = 1e-3;
// The normals' product the tests ask for, as an angle.
const double kNormalAngle = std::acos(0.99999);

using Vec3d = std::array<double, 3>;

double dot3(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3d to_d(Vec3 p) { return {double(p.x), double(p.y), double(p.z)}; }

// The angle between two unit vectors from their chord (well conditioned near zero); with
// UNSIGNED the smaller of the angles to b and to -b.
double angle_between(const Vec3d& a, const Vec3d& b, bool unsigned_dot) {
    const auto chord_angle = [&](double sign) {
        const Vec3d d{a[0] - sign * b[0], a[1] - sign * b[1], a[2] - sign * b[2]};
        return 2.0 * std::asin(std::min(1.0, 0.5 * std::sqrt(dot3(d, d))));
    };
    const double plain = chord_angle(1.0);
    return unsigned_dot ? std::min(plain, chord_angle(-1.0)) : plain;
}

// Distance from p to the segment a-b.
double point_segment_distance(const Vec3d& p, const Vec3d& a, const Vec3d& b) {
    const Vec3d ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vec3d ap{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double len2 = dot3(ab, ab);
    double t = len2 > 0.0 ? dot3(ap, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Vec3d q{a[0] + t * ab[0] - p[0], a[1] + t * ab[1] - p[1], a[2] + t * ab[2] - p[2]};
    return std::sqrt(dot3(q, q));
}

// Closest distance between the segments p0-p1 and q0-q1.
double segment_segment_distance(const Vec3d& p0, const Vec3d& p1, const Vec3d& q0,
                                const Vec3d& q1) {
    const Vec3d d1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const Vec3d d2{q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
    const Vec3d r{p0[0] - q0[0], p0[1] - q0[1], p0[2] - q0[2]};
    const double a = dot3(d1, d1), e = dot3(d2, d2), f = dot3(d2, r);
    const double c = dot3(d1, r), b = dot3(d1, d2);
    const double denom = a * e - b * b;
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0) {
        return std::sqrt(dot3(r, r));
    } else if (a <= 0.0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else if (e <= 0.0) {
        s = std::clamp(-c / a, 0.0, 1.0);
    } else {
        s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
        t = (b * s + f) / e;
        if (t < 0.0) {
            t = 0.0;
            s = std::clamp(-c / a, 0.0, 1.0);
        } else if (t > 1.0) {
            t = 1.0;
            s = std::clamp((b - c) / a, 0.0, 1.0);
        }
    }
    const Vec3d w{p0[0] + d1[0] * s - q0[0] - d2[0] * t, p0[1] + d1[1] * s - q0[1] - d2[1] * t,
                  p0[2] + d1[2] * s - q0[2] - d2[2] * t};
    // Rounding in the parameters only makes the distance larger: the check stays on the safe
    // side by a margin far above it.
    return std::sqrt(dot3(w, w));
}

std::uint64_t vertex_hash(std::uint32_t v) {
    std::uint64_t x = std::uint64_t(v) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class UnionFind {
  public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }
    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    // Joins the two sets; returns the root kept.
    std::uint32_t join(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent_[b] = a;
        return a;
    }

  private:
    std::vector<std::uint32_t> parent_;
};

// One corner of a group face's ring; the side from it to the next corner carries its flag.
struct Corner {
    std::uint32_t vertex = 0;
    std::uint32_t next = 0;
    std::uint32_t prev = 0;
    std::uint32_t face = 0;  // the position of the original face it came from
    std::uint8_t visible = 1;
    std::uint8_t alive = 1;
};

// A face as the loop would have it now: an original face of a group, or one merged from such.
struct Current {
    std::uint32_t id = 0;     // its face id
    std::uint32_t start = 0;  // its first corner
    std::uint32_t size = 0;
    std::uint64_t hash = 0;  // the sum of its vertices' hashes
    bool merged = false;
};

// A group of faces the pairwise test joins: its plane and how far its faces stray from it.
struct Group {
    Vec3d normal{0, 0, 0};
    double spread = 0.0;  // the largest angle between a face normal and the group's
};

struct Curve2 {
    Vec3 a;
    Vec3 b;
};

class Batch {
  public:
    Batch(Mesh& mesh, const MeshTopologyIndex& index, const BatchMergeRules& rules,
          const ExactMergeTest& exact, const FaceTest& compares_uvs)
        : mesh_(mesh), index_(index), rules_(rules), exact_(exact), compares_uvs_(compares_uvs),
          sets_(index.faces.size()) {}

    bool run(const FaceMergeSweep::InScope& in_scope, const VertexPairSet& rejected,
             std::uint64_t limit);
    void apply(VertexPairSet& rejected, VertexPairSet& merged);
    std::uint64_t merges() const { return merges_.size(); }
    // The scan stopped at a candidate it could not follow (after the merges made so far).
    bool stopped() const { return stopped_; }

  private:
    bool build_groups(const std::vector<std::size_t>& candidates);
    bool check_group(std::uint32_t root, const std::vector<std::uint32_t>& members);
    bool check_separation();
    void build_corners(const std::vector<std::uint32_t>& group_faces);
    // Whether the test passes for the current faces x (lower id) and y; false with `unsure`
    // set when the batch cannot tell.
    struct Side {
        std::uint32_t position;  // the original face's position in the index
        std::uint32_t root;      // its merged face's root, kNone outside every group
        bool outside() const { return root == kNone; }
    };
    bool test(const Side& x, const Side& y, bool& unsure);
    bool merge(std::uint32_t a, std::uint32_t b, VertexPair pair);
    std::uint32_t corner_of(std::uint32_t face_root, std::uint32_t vertex) const;
    bool has_corner(std::uint32_t root) const;
    Vec3 position(std::uint32_t v) const { return mesh_.vertices()[v].position(); }

    Mesh& mesh_;
    const MeshTopologyIndex& index_;
    const BatchMergeRules& rules_;
    const ExactMergeTest& exact_;
    const FaceTest& compares_uvs_;

    std::vector<VertexPair> pairs_;           // candidate pairs, sorted
    std::vector<std::array<std::uint32_t, 2>> on_pair_;  // their two faces' positions
    std::vector<std::uint8_t> exact_result_;  // the test on the original faces, per candidate
    UnionFind sets_;                          // over index positions: the groups, then merges
    std::vector<std::uint32_t> group_of_;     // per position: its group root, or kNone
    std::vector<std::uint8_t> touchy_;        // per position: on a 3-face pair or a soft side
    std::unordered_map<std::uint32_t, Group> groups_;
    std::vector<RingPlane> plane_;    // per position: the ring's Newell plane
    std::vector<Vec3d> face_normal_;  // per position: the unit Newell normal, when it is fine
    std::vector<std::uint8_t> normal_ok_;

    std::vector<Corner> corners_;
    std::vector<std::uint32_t> vertex_corners_offsets_;
    std::vector<std::uint32_t> vertex_corners_;
    std::vector<std::uint32_t> vertex_slot_;  // vertex id -> slot in the offsets, or kNone
    mutable UnionFind merged_sets_{0};
    std::vector<Current> current_;  // per position, valid at the root of merged_sets_

    std::uint32_t next_id_ = 0;
    bool stopped_ = false;
    std::vector<VertexPair> rejected_now_;
    std::vector<VertexPair> merges_;
    std::vector<std::uint32_t> consumed_;  // positions of the original faces merged, in order
    std::vector<Curve2> curves_;
};

bool Batch::run(const FaceMergeSweep::InScope& in_scope, const VertexPairSet& rejected,
                std::uint64_t limit) {
    const std::size_t n = index_.faces.size();
    plane_.resize(n);
    face_normal_.assign(n, Vec3d{0, 0, 0});
    normal_ok_.assign(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        const RingPlane& plane = plane_[p] = ring_newell_plane(mesh_, index_.rings[p]);
        if (plane.ok) {
            face_normal_[p] = {plane.normal[0], plane.normal[1], plane.normal[2]};
            normal_ok_[p] = 1;
        }
    }
    // The candidates: pairs with two faces, not rejected before, in scope. A pair outside a
    // limited scope is never tried (nor refused); its side only goes with the faces round it.
    for (const auto& [pair, positions] : index_.pair_faces) {
        if (positions.size() != 2 || contains_pair(rejected, pair) || !in_scope(pair)) continue;
        pairs_.push_back(pair);
    }
    std::sort(pairs_.begin(), pairs_.end());
    exact_result_.assign(pairs_.size(), 0);
    on_pair_.resize(pairs_.size());
    std::vector<std::size_t> passing;
    for (std::size_t c = 0; c < pairs_.size(); ++c) {
        const auto& on_pair = index_.pair_faces.at(pairs_[c]);
        on_pair_[c] = {static_cast<std::uint32_t>(on_pair[0]), static_cast<std::uint32_t>(on_pair[1])};
        const auto edges = index_.pair_edges.find(pairs_[c]);
        const MergeCandidate candidate{
            pairs_[c],
            index_.faces[on_pair[0]],
            index_.rings[on_pair[0]],
            index_.faces[on_pair[1]],
            index_.rings[on_pair[1]],
            edges == index_.pair_edges.end() ? nullptr : &edges->second,
            &plane_[on_pair[0]],
            &plane_[on_pair[1]]};
        if (exact_(candidate)) {
            exact_result_[c] = 1;
            passing.push_back(c);
        }
    }
    if (passing.empty()) {
        // Nothing merges: every candidate is refused in its turn.
        for (const VertexPair& pair : pairs_) rejected_now_.push_back(pair);
        return true;
    }
    if (!build_groups(passing)) return false;

    // The loop: candidates in pair order, once each. A pair passed over never becomes a
    // candidate again: its faces only merge further, and no side is ever added.
    next_id_ = static_cast<std::uint32_t>(mesh_.faces().size());
    std::size_t c = 0;
    for (; c < pairs_.size(); ++c) {
        if (merges_.size() >= limit) break;  // the loop ends here too
        const std::uint32_t pf = on_pair_[c][0];
        const std::uint32_t pg = on_pair_[c][1];
        std::uint32_t x = group_of_[pf] == kNone ? kNone : merged_sets_.find(pf);
        std::uint32_t y = group_of_[pg] == kNone ? kNone : merged_sets_.find(pg);
        if (x != kNone && x == y) continue;  // the pair lies inside one face now
        // x, y: roots (group faces) or kNone with the original position below.
        const std::uint32_t id_x = x == kNone ? index_.faces[pf] : current_[x].id;
        const std::uint32_t id_y = y == kNone ? index_.faces[pg] : current_[y].id;
        bool unsure = false;
        bool pass;
        const bool x_first = id_x < id_y;
        if ((x == kNone || !current_[x].merged) && (y == kNone || !current_[y].merged)) {
            pass = exact_result_[c] != 0;
        } else {
            const Side sx{pf, x}, sy{pg, y};
            pass = x_first ? test(sx, sy, unsure) : test(sy, sx, unsure);
        }
        // Where the batch cannot follow the loop it stops, and the loop goes on from here.
        if (unsure) break;
        if (!pass) {
            rejected_now_.push_back(pairs_[c]);
            continue;
        }
        if (x == kNone || y == kNone) break;  // a passing pair joins group faces only
        if (!merge(x_first ? x : y, x_first ? y : x, pairs_[c])) break;
    }
    stopped_ = c < pairs_.size() && merges_.size() < limit;
    return true;
}

bool Batch::build_groups(const std::vector<std::size_t>& passing) {
    const std::size_t n = index_.faces.size();
    std::vector<std::uint8_t> joined(n, 0);
    for (const std::size_t c : passing) {
        sets_.join(on_pair_[c][0], on_pair_[c][1]);
        joined[on_pair_[c][0]] = joined[on_pair_[c][1]] = 1;
    }
    // Faces on a pair of three or more faces, or on a soft or seam edge record.
    touchy_.assign(n, 0);
    for (const auto& [pair, positions] : index_.pair_faces) {
        if (positions.size() > 2) {
            for (const std::uint64_t p : positions) touchy_[p] = 1;
        }
    }
    for (const auto& [pair, edges] : index_.pair_edges) {
        const bool flagged = std::any_of(edges.begin(), edges.end(), [&](std::uint32_t e) {
            return mesh_.edges()[e].soft || mesh_.edges()[e].seam;
        });
        if (!flagged) continue;
        const auto on = index_.pair_faces.find(pair);
        if (on == index_.pair_faces.end()) continue;
        for (const std::uint64_t p : on->second) touchy_[p] = 1;
    }
    group_of_.assign(n, kNone);
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> members;
    std::vector<std::uint32_t> group_faces;
    for (std::uint32_t p = 0; p < n; ++p) {
        if (!joined[p]) continue;
        group_of_[p] = sets_.find(p);
        members[group_of_[p]].push_back(p);
        group_faces.push_back(p);
    }
    for (const auto& [root, list] : members) {
        if (!check_group(root, list)) return false;
    }
    if (!check_separation()) return false;
    build_corners(group_faces);
    return true;
}

bool Batch::check_group(std::uint32_t root, const std::vector<std::uint32_t>& members) {
    const auto& faces = mesh_.faces();
    const Face& first = faces[index_.faces[members[0]]];
    Vec3d sum{0, 0, 0};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    Vec3d box_lo{lo, lo, lo}, box_hi{hi, hi, hi};
    double magnitude = 0.0, longest = 0.0, smallest = std::numeric_limits<double>::infinity();
    std::uint64_t sides = 0;
    for (const std::uint32_t p : members) {
        const std::uint32_t f = index_.faces[p];
        const Face& face = faces[f];
        if (face.material != first.material || face.layer != first.layer ||
            face.visible != first.visible || !(face.extras == first.extras))
            return false;
        if (!normal_ok_[p] || touchy_[p] || compares_uvs_(f)) return false;
        const auto& ring = index_.rings[p];
        Vec3d newell{0, 0, 0};
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vec3d a = to_d(position(ring[i]));
            const Vec3d b = to_d(position(ring[(i + 1) % ring.size()]));
            for (int k = 0; k < 3; ++k) {
                if (!std::isfinite(a[k])) return false;
                box_lo[k] = std::min(box_lo[k], a[k]);
                box_hi[k] = std::max(box_hi[k], a[k]);
                magnitude = std::max(magnitude, std::fabs(a[k]));
            }
            const Vec3d d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            longest = std::max(longest, std::sqrt(dot3(d, d)));
            ++sides;
            newell[0] += (a[1] - b[1]) * (a[2] + b[2]);
            newell[1] += (a[2] - b[2]) * (a[0] + b[0]);
            newell[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        smallest = std::min(smallest, std::sqrt(dot3(newell, newell)));
        for (int k = 0; k < 3; ++k) sum[k] += face_normal_[p][k];
    }
    const double len = std::sqrt(dot3(sum, sum));
    if (!(len > 0.5)) return false;
    Group group;
    group.normal = {sum[0] / len, sum[1] / len, sum[2] / len};
    for (const std::uint32_t p : members) {
        if (dot3(face_normal_[p], group.normal) <= 0.5) return false;
        const Vec3 stored = faces[index_.faces[p]].normal;
        if (dot3(to_d(stored), group.normal) <= 0.5) return false;
        group.spread = std::max(group.spread, angle_between(face_normal_[p], group.normal, false));
        for (const std::uint32_t v : index_.rings[p]) {
            const double h = dot3(to_d(position(v)), group.normal);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    }
    // Rounding of the Newell sum of a merged ring, as long as all the group's sides, against
    // the smallest part's Newell vector: far below the margins unless the faces are slivers
    // at huge coordinates.
    if (!(smallest > 0.0)) return false;
    group.spread += 1e-15 * double(sides) * longest * (magnitude + 1.0) / smallest;
    const Vec3d diag{box_hi[0] - box_lo[0], box_hi[1] - box_lo[1], box_hi[2] - box_lo[2]};
    const double extent = std::sqrt(dot3(diag, diag));
    // Any two faces made of the group's faces: their normals within twice the spread (the
    // Newell vector of a merged face is the sum of its parts'), every vertex within the slab
    // plus the tilt over the extent from the plane of either.
    if (!(2.0 * group.spread < kNormalAngle - 1e-6)) return false;
    const double off_plane = (hi - lo) + 2.0 * group.spread * extent + 1e-12 * (1.0 + magnitude);
    if (!(off_plane <= 0.5 * rules_.flat_tolerance)) return false;
    groups_[root] = group;
    return true;
}

// Every vertex of an alive face keeps kSeparation from every side of a group face (but its
// own ends), and two sides of group faces come that close only at a shared end: the
// dissolves then weld no two points and split no side.
bool Batch::check_separation() {
    std::vector<VertexPair> sides;
    for (const auto& [pair, positions] : index_.pair_faces) {
        const bool of_group = std::any_of(positions.begin(), positions.end(),
                                          [&](std::uint64_t p) { return group_of_[p] != kNone; });
        if (of_group) sides.push_back(pair);
    }
    return sides_keep_apart(mesh_, sides);
}

void Batch::build_corners(const std::vector<std::uint32_t>& group_faces) {
    const std::size_t n = index_.faces.size();
    current_.assign(n, Current{});
    merged_sets_ = UnionFind(n);
    std::vector<std::uint32_t> ring_edges;
    for (const std::uint32_t p : group_faces) {
        const std::uint32_t f = index_.faces[p];
        const auto& ring = index_.rings[p];
        mesh_.face_half_edges_into(f, ring_edges);
        const auto first = static_cast<std::uint32_t>(corners_.size());
        const auto m = static_cast<std::uint32_t>(ring.size());
        Current& cur = current_[p];
        cur.id = f;
        cur.start = first;
        cur.size = m;
        for (std::uint32_t i = 0; i < m; ++i) {
            Corner c;
            c.vertex = ring[i];
            c.next = first + (i + 1) % m;
            c.prev = first + (i + m - 1) % m;
            c.face = p;
            if (i < ring_edges.size()) {
                const std::uint32_t e = mesh_.half_edges()[ring_edges[i]].edge;
                if (e < mesh_.edges().size()) c.visible = mesh_.edges()[e].visible != 0;
            }
            corners_.push_back(c);
            cur.hash += vertex_hash(ring[i]);
        }
    }
    // Corners by vertex.
    vertex_slot_.assign(mesh_.vertices().size(), kNone);
    std::vector<std::uint32_t> counts;
    for (const Corner& c : corners_) {
        if (vertex_slot_[c.vertex] == kNone) {
            vertex_slot_[c.vertex] = static_cast<std::uint32_t>(counts.size());
            counts.push_back(0);
        }
        ++counts[vertex_slot_[c.vertex]];
    }
    vertex_corners_offsets_.assign(counts.size() + 1, 0);
    for (std::size_t s = 0; s < counts.size(); ++s)
        vertex_corners_offsets_[s + 1] = vertex_corners_offsets_[s] + counts[s];
    vertex_corners_.assign(corners_.size(), 0);
    std::vector<std::uint32_t> fill(vertex_corners_offsets_.begin(), vertex_corners_offsets_.end() - 1);
    for (std::uint32_t k = 0; k < corners_.size(); ++k)
        vertex_corners_[fill[vertex_slot_[corners_[k].vertex]]++] = k;
}

std::uint32_t Batch::corner_of(std::uint32_t root, std::uint32_t vertex) const {
    const std::uint32_t slot = vertex < vertex_slot_.size() ? vertex_slot_[vertex] : kNone;
    if (slot == kNone) return kNone;
    for (std::uint32_t i = vertex_corners_offsets_[slot]; i < vertex_corners_offsets_[slot + 1];
         ++i) {
        const Corner& c = corners_[vertex_corners_[i]];
        if (c.alive && merged_sets_.find(c.face) == root)
            return vertex_corners_[i];
    }
    return kNone;
}

// ring_has_corner over the linked ring, from its first corner, in the same float steps.
bool Batch::has_corner(std::uint32_t root) const {
    const Current& cur = current_[root];
    if (cur.size < 3) return false;
    const auto side = [&](std::uint32_t c) { return position(corners_[corners_[c].next].vertex) - position(corners_[c].vertex); };
    const auto length = [](Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    const Vec3 e0 = side(cur.start);
    const float l0 = length(e0);
    if (!(l0 >= 1e-9f)) return false;
    std::uint32_t c = corners_[cur.start].next;
    for (std::uint32_t i = 1; i < cur.size; ++i, c = corners_[c].next) {
        const Vec3 ei = side(c);
        const float li = length(ei);
        if (!(li >= 1e-9f)) continue;
        const Vec3 x{e0.y * ei.z - e0.z * ei.y, e0.z * ei.x - e0.x * ei.z, e0.x * ei.y - e0.y * ei.x};
        if (length(x) > 1e-4f * l0 * li) return true;
    }
    return false;
}

// X is the face with the lower id; at least one of the two is a merged face.
bool Batch::test(const Side& x, const Side& y, bool& unsure) {
    const Face& fx = mesh_.faces()[index_.faces[x.position]];
    const Face& fy = mesh_.faces()[index_.faces[y.position]];
    if (!x.outside() && !y.outside() && group_of_[x.position] == group_of_[y.position]) {
        if (rules_.corner_and_distinct) {
            const Current& cx = current_[x.root];
            const Current& cy = current_[y.root];
            if (cx.size == cy.size && cx.hash == cy.hash) {
                unsure = true;
                return false;
            }
            if (!has_corner(x.root) || !has_corner(y.root)) return false;
        }
        return true;
    }
    // Faces of two groups, or a group's face and another: the test must refuse for a reason
    // the merges do not change.
    if (rules_.compare_materials && (fx.material != fy.material ||
                                     fx.extras.back_material != fy.extras.back_material))
        return false;
    const auto plane = [&](const Side& s, Vec3d& normal, double& spread) {
        if (s.outside() || !current_[s.root].merged) {
            normal = face_normal_[s.position];
            spread = 0.0;
            return normal_ok_[s.position] != 0;
        }
        const Group& g = groups_.at(group_of_[s.position]);
        normal = g.normal;
        spread = g.spread;
        return true;
    };
    Vec3d nx, ny;
    double sx = 0, sy = 0;
    // An original face without a normal never merges.
    if (!plane(x, nx, sx) || !plane(y, ny, sy)) return false;
    if (angle_between(nx, ny, rules_.ignore_normals) - sx - sy > kNormalAngle + 1e-6) return false;
    if (rules_.corner_and_distinct) {
        for (const Side* s : {&x, &y}) {
            if (s->outside() || !current_[s->root].merged) {
                if (!ring_has_corner(mesh_, index_.rings[s->position])) return false;
            }
        }
    }
    unsure = true;
    return false;
}

bool Batch::merge(std::uint32_t ra, std::uint32_t rb, VertexPair pair) {
    // A's ring from its first corner.
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> ring_vertices;
    ring.reserve(current_[ra].size);
    ring_vertices.reserve(current_[ra].size);
    {
        std::uint32_t c = current_[ra].start;
        for (std::uint32_t i = 0; i < current_[ra].size; ++i, c = corners_[c].next) {
            ring.push_back(c);
            ring_vertices.push_back(corners_[c].vertex);
        }
        if (c != current_[ra].start) return false;
    }
    const std::size_t m = ring.size();
    const auto vertex = [&](std::size_t i) { return corners_[ring[i % m]].vertex; };
    const NextOnRing b_next = [&](std::uint32_t v) {
        const std::uint32_t c = corner_of(rb, v);
        return c == kNone ? kNone : corners_[corners_[c].next].vertex;
    };
    RingMerge plan;
    if (!plan_ring_merge(mesh_, ring_vertices, pair, b_next, plan)) return false;
    const std::size_t first = plan.first;
    const std::size_t run = plan.run;
    const std::size_t j1 = first;              // the run's first vertex in A
    const std::size_t j2 = (first + run) % m;  // its last
    const std::uint32_t a_j1 = ring[j1], a_j2 = ring[j2];
    const std::uint32_t b_j1 = corner_of(rb, vertex(j1));
    const std::uint32_t b_j2 = corner_of(rb, vertex(j2));
    const std::vector<std::uint8_t>& inner = plan.inner;
    const std::uint32_t b_after = corners_[b_j1].next;   // B's first corner past the run
    const std::uint32_t b_before = corners_[b_j2].prev;  // B's last corner before it
    const bool b_single = plan.b_single;
    const std::uint32_t start = ring[plan.start];
    for (const auto& [from, to] : plan.curves) curves_.push_back({from, to});
    // Splice: A from j2 round to j1, then B past the run back to j2.
    Current merged_face;
    merged_face.size = static_cast<std::uint32_t>(current_[ra].size + current_[rb].size - 2 * run);
    std::uint64_t hash = current_[ra].hash + current_[rb].hash;
    for (std::size_t k = 0; k <= run; ++k) {
        const std::size_t i = (first + k) % m;
        hash -= vertex_hash(vertex(i));  // B's copy of every run vertex
        if (inner[i]) hash -= vertex_hash(vertex(i));
    }
    // B's run corners, j2 round to j1, leave; so do A's inner ones.
    for (std::uint32_t c = b_j2;; c = corners_[c].next) {
        corners_[c].alive = 0;
        if (c == b_j1) break;
    }
    for (std::size_t i = 0; i < m; ++i) {
        if (inner[i]) corners_[ring[i]].alive = 0;
    }
    corners_[a_j1].visible = corners_[b_j1].visible;  // its side is B's now
    if (b_single) {
        corners_[a_j1].next = a_j2;
        corners_[a_j2].prev = a_j1;
    } else {
        corners_[a_j1].next = b_after;
        corners_[b_after].prev = a_j1;
        corners_[b_before].next = a_j2;
        corners_[a_j2].prev = b_before;
    }
    merged_face.hash = hash;
    merged_face.merged = true;
    merged_face.id = next_id_++;
    merged_face.start = start;
    for (const std::uint32_t r : {ra, rb}) {
        if (!current_[r].merged) consumed_.push_back(r);
    }
    const std::uint32_t root = merged_sets_.join(ra, rb);
    current_[root] = merged_face;
    merges_.push_back(pair);
    return true;
}

void Batch::apply(VertexPairSet& rejected, VertexPairSet& merged) {
    for (const VertexPair& p : rejected_now_) insert_pair(rejected, p);
    for (const VertexPair& p : merges_) insert_pair(merged, p);
    if (merges_.empty()) return;
    // The faces left: roots of merged sets, by id.
    std::vector<std::uint32_t> roots;
    for (const std::uint32_t p : consumed_) roots.push_back(merged_sets_.find(p));
    std::sort(roots.begin(), roots.end(),
              [&](std::uint32_t a, std::uint32_t b) { return current_[a].id < current_[b].id; });
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    // The original faces' edge records, to drop those no face uses afterwards.
    std::vector<std::uint32_t> old_edges;
    std::vector<std::uint32_t> ring_edges;
    for (const std::uint32_t p : consumed_) {
        mesh_.face_half_edges_into(index_.faces[p], ring_edges);
        for (const std::uint32_t h : ring_edges) old_edges.push_back(mesh_.half_edges()[h].edge);
    }
    for (const std::uint32_t p : consumed_) mesh_.erase_face(index_.faces[p]);
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t r : roots) {
        const Current& cur = current_[r];
        const Face source = mesh_.faces()[index_.faces[r]];
        while (mesh_.faces().size() < cur.id) {
            Face dead;
            dead.alive = 0;
            mesh_.faces().push_back(dead);
        }
        ids.clear();
        std::vector<std::uint8_t> visible;
        std::uint32_t c = cur.start;
        for (std::uint32_t i = 0; i < cur.size; ++i, c = corners_[c].next) {
            ids.push_back(corners_[c].vertex);
            visible.push_back(corners_[c].visible);
        }
        const std::optional<std::uint32_t> made = mesh_.add_ngon(ids);
        if (!made) continue;
        mesh_.set_face_material(*made, source.material);
        mesh_.set_face_layer(*made, source.layer);
        mesh_.set_face_visible(*made, source.visible);
        mesh_.set_face_extras(*made, source.extras);
        mesh_.face_half_edges_into(*made, ring_edges);
        for (std::size_t i = 0; i < ring_edges.size() && i < visible.size(); ++i) {
            const std::uint32_t e = mesh_.half_edges()[ring_edges[i]].edge;
            if (e >= mesh_.edges().size()) continue;
            Edge& edge = mesh_.edges().write(e);
            edge.seam = 0;
            edge.soft = 0;
            edge.visible = visible[i];
        }
        mesh_.touch(kDirtyEdges);
    }
    while (mesh_.faces().size() < next_id_) {
        Face dead;
        dead.alive = 0;
        mesh_.faces().push_back(dead);
    }
    for (const std::uint32_t e : old_edges) {
        if (e < mesh_.edges().size() && mesh_.edges()[e].alive && mesh_.edge_faces(e).empty())
            mesh_.erase_edge(e);
    }
    for (const Curve2& curve : curves_) mesh_.add_curve({curve.a, curve.b}, false);
    mesh_.touch(kDirtyAll);
}

bool keep_apart(const Mesh& mesh, const std::vector<VertexPair>& listed, double magnitude) {
    const bool bounded = std::isfinite(magnitude);
    struct Side {
        std::uint32_t a, b;
        Vec3d lo, hi;  // the box, grown by the separation
    };
    std::vector<Side> sides;
    sides.reserve(listed.size());
    double total = 0.0;
    const auto position = [&](std::uint32_t v) { return mesh.vertices()[v].position(); };
    const auto& vertices = mesh.vertices();
    for (const VertexPair& pair : listed) {
        if (pair.first >= vertices.size() || pair.second >= vertices.size()) return false;
        const Vec3d pa = to_d(position(pair.first)), pb = to_d(position(pair.second));
        if (bounded) {
            for (int k = 0; k < 3; ++k) {
                if (!(std::fabs(pa[k]) <= magnitude && std::fabs(pb[k]) <= magnitude)) return false;
            }
        }
        Side side{pair.first, pair.second, {}, {}};
        for (int k = 0; k < 3; ++k) {
            side.lo[k] = std::min(pa[k], pb[k]) - kSeparation;
            side.hi[k] = std::max(pa[k], pb[k]) + kSeparation;
        }
        const Vec3d d{pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        total += std::sqrt(dot3(d, d));
        sides.push_back(side);
    }
    if (sides.empty()) return true;
    // Cells somewhat longer than the sides, off the round coordinates models are drawn on, so
    // that most sides fall in one or two cells.
    const double cell = std::max(4.0 * kSeparation, 1.5 * total / double(sides.size()));
    const double offset = 0.318309886 * cell;
    const auto cell_of = [&](double x) {
        return static_cast<std::int64_t>(std::floor((x + offset) / cell));
    };
    const auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return (std::uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full) ^
               (std::uint64_t(z) * 0x165667B19E3779F9ull);
    };
    // (cell, side) for every cell a side's grown box reaches, sorted by cell.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> in_cell;
    in_cell.reserve(sides.size() * 3);
    for (std::uint32_t s = 0; s < sides.size(); ++s) {
        std::int64_t lo[3], hi[3];
        std::uint64_t cells = 1;
        for (int k = 0; k < 3; ++k) {
            lo[k] = cell_of(sides[s].lo[k]);
            hi[k] = cell_of(sides[s].hi[k]);
            cells *= std::uint64_t(hi[k] - lo[k] + 1);
        }
        if (cells > 512) return false;
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
            for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
                for (std::int64_t z = lo[2]; z <= hi[2]; ++z) in_cell.emplace_back(key(x, y, z), s);
    }
    std::sort(in_cell.begin(), in_cell.end());
    const auto overlap = [](const Side& s, const Vec3d& lo, const Vec3d& hi) {
        for (int k = 0; k < 3; ++k) {
            if (s.hi[k] < lo[k] || hi[k] < s.lo[k]) return false;
        }
        return true;
    };
    // Vertices of alive faces against the sides in their cell.
    std::vector<std::uint8_t> used(vertices.size(), 0);
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        for (const std::uint32_t v : ring) {
            if (v < used.size()) used[v] = 1;
        }
    }
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        if (!used[v]) continue;
        const Vec3d p = to_d(position(v));
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            if (bounded) return false;
            continue;
        }
        if (bounded && !(std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])}) <= magnitude))
            return false;
        const std::uint64_t k = key(cell_of(p[0]), cell_of(p[1]), cell_of(p[2]));
        auto it = std::lower_bound(in_cell.begin(), in_cell.end(), std::make_pair(k, 0u));
        for (; it != in_cell.end() && it->first == k; ++it) {
            const Side& side = sides[it->second];
            if (side.a == v || side.b == v || !overlap(side, p, p)) continue;
            if (point_segment_distance(p, to_d(position(side.a)), to_d(position(side.b))) <=
                kSeparation)
                return false;
        }
    }
    // Sides against sides sharing a cell.
    for (std::size_t first = 0; first < in_cell.size();) {
        std::size_t last = first;
        while (last < in_cell.size() && in_cell[last].first == in_cell[first].first) ++last;
        for (std::size_t i = first; i < last; ++i) {
            const Side& s = sides[in_cell[i].second];
            for (std::size_t j = i + 1; j < last; ++j) {
                const Side& t = sides[in_cell[j].second];
                if (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b) continue;
                if (!overlap(s, t.lo, t.hi)) continue;
                if (segment_segment_distance(to_d(position(s.a)), to_d(position(s.b)),
                                             to_d(position(t.a)), to_d(position(t.b))) <= kSeparation)
                    return false;
            }
        }
        first = last;
    }
    return true;
}


bool plan_merge(const Mesh& mesh, std::span<const std::uint32_t> ring_a, VertexPair pair,
                const NextOnRing& b_next, RingMerge& out) {
    const std::size_t m = ring_a.size();
    if (m < 3) return false;
    const auto vertex = [&](std::size_t i) { return ring_a[i % m]; };
    const auto on_b = [&](std::size_t i) { return b_next(vertex(i)) != kNone; };
    // Which of A's sides B runs back along.
    std::vector<std::uint8_t> shared(m, 0);
    std::size_t dropped = m;
    std::size_t shared_count = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (b_next(vertex(i + 1)) == vertex(i)) {
            shared[i] = 1;
            ++shared_count;
            if (VertexPair::of(vertex(i), vertex(i + 1)) == pair) dropped = i;
        }
    }
    if (dropped == m || shared_count == m) return false;
    // One run of shared sides: sides first .. first + count - 1 (cyclic).
    std::size_t first = m;
    for (std::size_t i = 0; i < m; ++i) {
        if (shared[i] && !shared[(i + m - 1) % m]) {
            if (first != m) return false;
            first = i;
        }
    }
    if (first == m) return false;
    const std::size_t run = shared_count;
    const std::size_t j1 = first;              // the run's first vertex in A
    const std::size_t j2 = (first + run) % m;  // its last
    if (!on_b(j1) || !on_b(j2)) return false;
    // Inner vertices of the run leave the ring; no other vertex of A may be on B.
    std::vector<std::uint8_t> inner(m, 0);
    for (std::size_t k = 1; k < run; ++k) inner[(first + k) % m] = 1;
    for (std::size_t i = 0; i < m; ++i) {
        if (i == j1 || i == j2 || inner[i]) continue;
        if (on_b(i)) return false;
    }
    const bool b_single = b_next(vertex(j1)) == vertex(j2);  // B keeps one side, j1 to j2
    // Numbering of the ends: A's kept sides in ring order; the dropped first side puts
    // vertex 0 last.
    std::vector<std::uint32_t> order(m);
    for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<std::uint32_t>(i);
    if (dropped == 0) {
        for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<std::uint32_t>((i + m - 1) % m);
    }
    // The lowest end on the new ring and its lower neighbour there.
    std::size_t star = m;
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t i = dropped == 0 ? (k + 1) % m : k;
        if (!inner[i]) {
            star = i;
            break;
        }
    }
    if (star == m) return false;
    std::size_t start;
    {
        const std::size_t next = (star + 1) % m, prev = (star + m - 1) % m;
        // A's neighbours of star on the new ring: the next one unless star ends the kept part
        // (j1), the previous one unless star starts it (j2).
        const bool next_on = star != j1;
        const bool prev_on = star != j2;
        // The neighbour through B is an end of A only when B keeps one side.
        if (next_on && prev_on) {
            start = order[next] < order[prev] ? star : prev;
        } else if (next_on) {
            // star is j2: its other neighbour is B's (j1 when B keeps one side).
            if (b_single && order[j1] < order[next]) {
                start = j1;  // the side j1 -> j2 leads
            } else {
                start = star;
            }
        } else if (prev_on) {
            // star is j1: its other neighbour is B's past the run (j2 when B keeps one side).
            if (b_single && order[j2] < order[prev]) {
                start = star;
            } else {
                start = prev;
            }
        } else {
            return false;
        }
    }
    // The dissolve works in the plane frame of A. It keeps the merged face only when the
    // point it tests (inside the largest triangle of the merged outline) lies in A's or B's
    // outline; a point on a shared side lies in exactly one of them when that side runs along
    // a frame axis, else maybe in neither (two triangles of a square split along the other
    // diagonal vanish): such merges are left to the loop.
    std::vector<Vec3> points;
    points.reserve(m);
    for (std::size_t i = 0; i < m; ++i) points.push_back(mesh.vertices()[vertex(i)].position());
    const PlaneFrame frame = PlaneFrame::from_ring(points);
    for (std::size_t k = 0; k < run; ++k) {
        const std::size_t i = (first + k) % m;
        const Vec2 p = frame.to_local(points[i]);
        const Vec2 q = frame.to_local(points[(i + 1) % m]);
        if (p.x != q.x && p.y != q.y) return false;
    }
    std::vector<std::pair<std::size_t, std::size_t>> leftovers;  // sides i -> i + 1
    for (std::size_t k = 0; k < run; ++k) {
        const std::size_t i = (first + k) % m;
        if (i != dropped) leftovers.emplace_back(i, (i + 1) % m);
    }
    // The leftover sides become curves in the order of their ends' numbers, drawn the way A
    // runs; an end that leaves the ring goes through the frame and back.
    std::sort(leftovers.begin(), leftovers.end(), [&](const auto& s, const auto& t) {
        const auto ks = std::minmax(order[s.first], order[s.second]);
        const auto kt = std::minmax(order[t.first], order[t.second]);
        return ks < kt;
    });
    const auto end = [&](std::size_t i) {
        return inner[i] ? frame.to_world(frame.to_local(points[i])) : points[i];
    };
    out.curves.clear();
    for (const auto& [i, k] : leftovers) out.curves.push_back({end(i), end(k)});
    out.first = first;
    out.run = run;
    out.start = start;
    out.b_single = b_single;
    out.inner = std::move(inner);
    return true;
}

}  // namespace face_merge_batch_detail

bool sides_keep_apart(const Mesh& mesh, const std::vector<VertexPair>& sides, double magnitude) {
    return face_merge_batch_detail::keep_apart(mesh, sides, magnitude);
}

bool plan_ring_merge(const Mesh& mesh, std::span<const std::uint32_t> ring_a, VertexPair pair,
                     const NextOnRing& b_next, RingMerge& out) {
    return face_merge_batch_detail::plan_merge(mesh, ring_a, pair, b_next, out);
}

StepwiseFaceMerges::StepwiseFaceMerges() : previous_(t_batch_enabled) { t_batch_enabled = false; }
StepwiseFaceMerges::~StepwiseFaceMerges() { t_batch_enabled = previous_; }

BatchMergeOutcome batch_merge_faces(Mesh& mesh, const FaceMergeSweep::InScope& in_scope,
                                    VertexPairSet& rejected, VertexPairSet& merged,
                                    std::uint64_t limit, const MeshTopologyIndex* given,
                                    const BatchMergeRules& rules, const ExactMergeTest& exact,
                                    const FaceTest& compares_uvs) {
    if (!t_batch_enabled) return {};
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    face_merge_batch_detail::Batch batch(mesh, index, rules, exact, compares_uvs);
    if (!batch.run(in_scope, rejected, limit)) return {};
    // Stopped before its first merge: the loop does it all on the mesh as it is.
    if (batch.stopped() && batch.merges() == 0) return {};
    batch.apply(rejected, merged);
    return {batch.merges(), !batch.stopped()};
}

}  // namespace zelkor
