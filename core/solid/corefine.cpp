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
#include "core/solid/corefine_cut.h"
#include "core/solid/corefiner.h"
#include "core/spatial/bvh.h"

namespace zelkor {
namespace corefine_detail {

Vec3d ring_normal(const std::vector<Vec3d>& points, std::span<const std::uint32_t> r) {
    Vec3d n{0, 0, 0};
    for (std::size_t k = 0; k < r.size(); ++k) {
        const Vec3d c = cross3(points[r[k]], points[r[(k + 1) % r.size()]]);
        n = {n.x + c.x, n.y + c.y, n.z + c.z};
    }
    return n;
}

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
        if (k == 0 && pos + neg == 0) {
            // The first triangle lies in the other's plane, so the other lies in its plane.
            side[1][0] = side[1][1] = side[1][2] = 0;
            break;
        }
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
    std::unordered_set<std::uint64_t> coplanar_faces;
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
            // Two faces in one plane are one pair whichever of their triangles meet (the cut
            // of coplanar faces refuses faces that are not flat).
            const std::uint64_t faces = (std::uint64_t(t.face) << 32) | tb[j].face;
            if (!coplanar_.empty() && coplanar_faces.count(faces)) continue;
            const std::size_t coplanar_before = coplanar_.size();
            const int r = cross_pair(t, tb[j]);
            if (r < 0) return fail("faces that touch or lie in one plane");
            if (coplanar_.size() != coplanar_before) coplanar_faces.insert(faces);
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
        // Only a cut between faces in one plane puts points on the sides of a face it leaves
        // uncut.
        if (input.segments.empty() && coplanar_.empty()) {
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

}  // namespace corefine_detail

CorefineOutcome corefine_boolean(const Mesh& target, const Mesh& tool, CsgOp op) {
    corefine_detail::Corefiner corefiner(target, tool);
    return corefiner.run(op);
}

}  // namespace zelkor
