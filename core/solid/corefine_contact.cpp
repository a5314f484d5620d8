// The corefinement's contacts outside general position: tool corners that a target corner
// shares, triangle pairs that only touch (and the check that the solids do not cross there
// after all), faces in one plane cut along each other's sides and their pieces marked by how
// the two faces are turned, and the corners parted where the solids only touch. Cost: only
// where triangles meet the other solid, plus one pass over the faces when some share a plane.
#include <algorithm>
#include <numeric>

#include "core/geometry/orient_predicates.h"
#include "core/solid/corefine_coplanar.h"
#include "core/solid/corefiner.h"

namespace zelkor::corefine_detail {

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
    // Whether the corners of face f, but for the two known to lie in the plane, lie in the
    // plane of tri (each corner in the plane costs an exact sign).
    auto in_plane = [&](std::uint32_t f, const std::array<std::uint32_t, 3>& tri,
                        std::uint32_t known_a, std::uint32_t known_b) {
        for (std::uint32_t p : face_ring(f)) {
            if (p == known_a || p == known_b || p == tri[0] || p == tri[1] || p == tri[2]) continue;
            if (orient3d(points_[tri[0]], points_[tri[1]], points_[tri[2]], points_[p]) != 0) {
                return false;
            }
        }
        return true;
    };
    // Sides between two faces of one operand in the plane (a flat region made of several
    // faces): the other operand is cut along the region's outline only, so that no cut
    // branches inside one of its faces. Found once a face, with its flatness: a face in one
    // plane with many faces of the other is met in many pairs, and its plane is the same in
    // each (the triangle of a pair lies in the planes of both faces).
    std::vector<std::uint32_t> inner_at(faces_.size(), kNoId);
    std::vector<std::uint8_t> inner;
    auto inner_sides = [&](std::uint32_t f, const std::array<std::uint32_t, 3>& tri) {
        if (inner_at[f] != kNoId) return true;
        if (!in_plane(f, tri, kNoId, kNoId)) return false;
        const std::span<const std::uint32_t> r = face_ring(f);
        inner_at[f] = std::uint32_t(inner.size());
        for (std::size_t k = 0; k < r.size(); ++k) {
            const auto it = face_on_side.find((std::uint64_t(faces_[f].operand) << 63) |
                                              (std::uint64_t(r[(k + 1) % r.size()]) << 32) | r[k]);
            inner.push_back(it != face_on_side.end() &&
                            in_plane(it->second, tri, r[k], r[(k + 1) % r.size()]));
        }
        return true;
    };
    auto inner_of = [&](std::uint32_t f) {
        return std::span<const std::uint8_t>(inner.data() + inner_at[f], face_ring(f).size());
    };
    for (const auto& [pair, tri] : coplanar_) {
        const std::uint32_t fa = std::uint32_t(pair >> 32), fb = std::uint32_t(pair);
        if (!inner_sides(fa, tri) || !inner_sides(fb, tri)) {
            return fail("faces in one plane that are not flat");
        }
        const int drop = coplanar_drop_axis(cross3(sub(points_[tri[1]], points_[tri[0]]),
                                                   sub(points_[tri[2]], points_[tri[0]])));
        const std::span<const std::uint32_t> ra = face_ring(fa), rb = face_ring(fb);
        face = fa;
        coplanar_sides_in_face(points_, drop, ra, rb, inner_of(fb), sink);
        face = fb;
        coplanar_sides_in_face(points_, drop, rb, ra, inner_of(fa), sink);
    }
    return true;
}

void Corefiner::mark_coplanar_pieces() {
    piece_plane_.assign(pieces_.size(), 0);
    if (coplanar_.empty()) return;
    // cut_faces adds the pieces face by face.
    std::vector<std::uint32_t> first_piece(faces_.size() + 1, 0);
    for (const Piece& piece : pieces_) ++first_piece[piece.face + 1];
    for (std::size_t f = 0; f < faces_.size(); ++f) first_piece[f + 1] += first_piece[f];
    std::vector<Vec3d> point(pieces_.size());
    std::vector<std::uint8_t> tested(pieces_.size(), 0);
    for (const auto& [pair, tri] : coplanar_) {
        const std::uint32_t fa = std::uint32_t(pair >> 32), fb = std::uint32_t(pair);
        const int drop = coplanar_drop_axis(cross3(sub(points_[tri[1]], points_[tri[0]]),
                                                   sub(points_[tri[2]], points_[tri[0]])));
        const std::uint8_t turn =
            dot3(ring_normal(points_, face_ring(fa)), ring_normal(points_, face_ring(fb))) > 0.0 ? 1
                                                                                             : 2;
        for (const auto& [f, g] : {std::pair{fa, fb}, std::pair{fb, fa}}) {
            for (std::uint32_t i = first_piece[f]; i < first_piece[f + 1]; ++i) {
                if (piece_plane_[i] != 0) continue;
                // A face over many faces of the other is tested once a piece.
                if (!tested[i]) {
                    point[i] = test_point(i);
                    tested[i] = 1;
                }
                if (coplanar_point_in_ring(points_, drop, face_ring(g), point[i])) {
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

}  // namespace zelkor::corefine_detail
