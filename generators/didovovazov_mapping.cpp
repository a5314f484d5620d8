// Didov Ovazov's geometry: the measured curve, the stations on the reference line, the curve
// normals, the flattened and cut working mesh with its soft cut edges and band extents, the
// piecewise-linear mapping from the line onto the curve, the bent copy and the preview lines.
// The working mesh is made once per curve pick (one flatten, one cut per station plane);
// mapping a point costs one scan of the stations.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/edit/x_plane_cuts.h"
#include "generators/didovovazov_session.h"

namespace zelkor {
namespace {

Vec3d operator+(Vec3d a, Vec3d b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3d operator-(Vec3d a, Vec3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3d operator*(double s, Vec3d v) {
    return {s * v.x, s * v.y, s * v.z};
}
double dot(Vec3d a, Vec3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A quarter turn counter-clockwise about +Z of the horizontal part.
Vec3d perp(Vec3d v) {
    return {-v.y, v.x, -0.0};
}
Vec3d widen(Vec3 p) {
    return {p.x, p.y, p.z};
}
Vec3 narrow(Vec3d p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// The first index of XS (sorted) within 1e-5 of X, or -1.
std::int64_t station_near(const std::vector<double>& xs, double x) {
    // The search starts at the lower edge of the tolerance window, so a single comparison decides.
    // With stations 0, 2, 5 and x = 2.000004 it lands on 2 and returns 1; with x = 3 it lands on
    // 5, too far away, and returns -1.
    const auto it = std::lower_bound(xs.begin(), xs.end(), x - 1e-5);
    if (it == xs.end() || !(std::fabs(*it - x) <= 1e-5)) return -1;
    return it - xs.begin();
}

}  // namespace

Vec3d normalized_or_zero(Vec3d v) {
    const double len = std::sqrt(dot(v, v));
    // Written as a negated test so that a NaN length also gives the zero vector instead of
    // spreading through the division.
    if (!(len > 1e-300)) return {};
    return {v.x / len, v.y / len, v.z / len};
}

// Walks the subtree depth first with an explicit stack, carrying each node's accumulated matrix.
// The matrix passed in must already be the start node's full world transform, since the start
// node's own transform is not applied here.
void flatten_node_into_mesh(const Document& document, const SceneNode* start, const Mat4& m,
                            Mesh& target) {
    struct Item {
        const SceneNode* node;
        Mat4 world;
    };
    if (!start) return;
    std::vector<Item> stack{{start, m}};
    std::vector<std::uint32_t> added;
    while (!stack.empty()) {
        // Copied rather than referenced, because pop_back destroys the slot and the pushes below
        // may reallocate the stack.
        const Item item = stack.back();
        stack.pop_back();
        const Mesh& source = document.node_mesh(item.node);
        added.clear();
        target.merge_mesh(added, source, item.world, true);
        for (const Curve& c : source.curves()) {
            if (!c.is_selectable()) continue;
            std::vector<Vec3> points;
            points.reserve(c.points.size());
            for (const Vec3& p : c.points) points.push_back(item.world.transform_point(p));
            target.add_curve(std::move(points), c.closed != 0);
        }
        const auto& kids = item.node->children;
        // Children are pushed last to first so that they are popped, and merged, in their stored
        // order.
        for (std::size_t i = kids.size(); i-- > 0;) {
            if (kids[i]) stack.push_back({kids[i].get(), item.world * kids[i]->transform});
        }
    }
}

// Adds a point wherever a segment crosses a station, so that bending point by point can follow the
// curve's corners. The stations must be sorted ascending for the binary searches. From (0,0,0) to
// (4,8,0) with stations 1 and 3, t is 0.25 and 0.75 and the new points are (1,2,0) and (3,6,0).
std::vector<Vec3> split_curve_at_stations(const std::vector<Vec3>& points, bool closed,
                                          const std::vector<double>& xs) {
    std::vector<Vec3> out;
    const std::size_t n = points.size();
    if (n == 0) return out;
    const std::size_t segments = closed ? n : n - 1;
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = 0; i < segments; ++i) {
        out.push_back(points[i]);
        const Vec3 a = points[i];
        const Vec3 b = points[(i + 1) % n];
        const double ax = a.x, bx = b.x;
        // A segment with almost constant x crosses no station in a usable way, and the division by
        // bx - ax below needs a nonzero span.
        if (!(std::fabs(bx - ax) >= 1e-12)) continue;
        // Only the stations strictly between the ends can give 1e-9 < t < 0.999999999.
        const auto lo = std::upper_bound(xs.begin(), xs.end(), std::min(ax, bx));
        const auto hi = std::lower_bound(xs.begin(), xs.end(), std::max(ax, bx));
        kept.clear();
        for (auto it = lo; it < hi; ++it) {
            const double t = (*it - ax) / (bx - ax);
            if (t > 1e-9 && t < 0.999999999) kept.push_back({t, *it});
        }
        // A segment running toward -x meets the stations in reverse: from x = 4 to 0, stations 1
        // and 3 give t = 0.75 and 0.25. Sorting by t restores the direction of travel.
        std::sort(kept.begin(), kept.end());
        for (const auto& [t, x] : kept) {
            // x is taken from the station itself, not interpolated, so the point lies on the plane
            // up to float rounding.
            out.push_back({static_cast<float>(x), static_cast<float>(a.y + t * (double(b.y) - a.y)),
                           static_cast<float>(a.z + t * (double(b.z) - a.z))});
        }
    }
    // The loop emits only the start of each segment, so an open curve still lacks its last point.
    // A closed one ends with the segment back to its first point, which is not repeated.
    if (!closed) out.push_back(points.back());
    return out;
}

void DidovOvazovSession::copy_curve() {
    working_curve = picked_curve;
    if (curve_reversed) std::reverse(working_curve.begin(), working_curve.end());
    curve_points_f.clear();
    for (const Vec3d& p : working_curve) curve_points_f.push_back(narrow(p));
}

void DidovOvazovSession::measure_working_curve() {
    segment_vectors.clear();
    segment_lengths.clear();
    curve_length = 0.0;
    for (std::size_t i = 1; i < working_curve.size(); ++i) {
        const Vec3d v = working_curve[i] - working_curve[i - 1];
        segment_vectors.push_back(v);
        segment_lengths.push_back(std::sqrt(dot(v, v)));
        curve_length += segment_lengths.back();
    }
    // Curve length per unit of line: a curve of 12 over a line of 10 gives 1.2. map_point scales
    // distances along the line by it.
    stretch = line_length > 0.0 ? curve_length / line_length : 1.0;
}

// Divides the line in the same proportions as the curve's segments, so measure_working_curve must
// have run. Segments of 3 and 1 on a line of length 2 from x = 0 give a factor of 0.5 and stations
// at 0, 1.5 and 2. A curve without length leaves only the first station, which makes
// invariants_hold fail.
void DidovOvazovSession::place_stations() {
    scaled_lengths.clear();
    stations.assign(1, line_start);
    if (!(curve_length > 0.0)) return;
    station_factor = line_length / curve_length;
    for (double len : segment_lengths) scaled_lengths.push_back(len * station_factor);
    const Vec3d d = normalized_or_zero(line_end - line_start);
    Vec3d at = line_start;
    for (double len : scaled_lengths) {
        at = at + len * d;
        stations.push_back(at);
    }
}

// Gives one normal per curve point: the end points use their only segment, inner points the mean
// of the two adjoining ones. The vectors are not unit length, so the longer neighbour weighs more;
// users normalize them.
void DidovOvazovSession::curve_normals() {
    normals.clear();
    const std::size_t s = segment_vectors.size();
    if (s == 0) return;
    normals.push_back(perp(segment_vectors.front()));
    for (std::size_t j = 1; j < s; ++j)
        normals.push_back(perp(0.5 * (segment_vectors[j - 1] + segment_vectors[j])));
    normals.push_back(perp(segment_vectors.back()));
}

// Depends on the stations being placed already. The order inside matters: edges are recorded
// before the cuts, and the preview segments are collected after them so that each short piece can
// bend separately.
void DidovOvazovSession::build_working_mesh() {
    working_mesh = Mesh();
    soft_cut_edges.clear();
    preview_sources.clear();
    Mat4 world;
    if (document == nullptr || !document->node_world_transform(node, world)) world = Mat4{};
    if (document != nullptr && node != nullptr)
        flatten_node_into_mesh(*document, node, world, working_mesh);
    working_mesh.link_shared_edges();

    std::vector<double> all;
    for (const Vec3d& s : stations) all.push_back(s.x);
    std::sort(all.begin(), all.end());
    std::vector<double> xs;
    // Stations can share an x, for instance after a zero-length curve segment, and one plane must
    // not be cut twice.
    for (double x : all)
        if (xs.empty() || !(std::fabs(x - xs.back()) <= 1e-9)) xs.push_back(x);

    Mesh& m = working_mesh;
    const std::unordered_set<std::uint64_t> before = alive_edge_pairs(m);
    double lo = 1e30, hi = -1e30;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v) {
        if (!m.vertices()[v].alive) continue;
        lo = std::min<double>(lo, m.vertices()[v].x);
        hi = std::max<double>(hi, m.vertices()[v].x);
    }
    std::vector<float> planes;
    // Planes at or beyond the shape's ends would cut nothing but slivers. With no live vertex lo
    // stays above hi, so no plane is kept.
    for (double x : xs)
        if (x > lo + 1e-6 && x < hi - 1e-6) planes.push_back(static_cast<float>(x));
    split_by_x_planes(m, planes);

    for (Curve& c : m.curves()) {
        if (c.alive && c.points.size() > 1) c.points = split_curve_at_stations(c.points, c.closed != 0, xs);
    }

    // The planes were rounded to float, so cut edges are matched to stations through
    // station_near's tolerance, not by equality.
    soft_cut_edges = new_edges_in_one_plane(m, before, [&](float x) { return station_near(xs, x); });
    for (std::uint32_t e : soft_cut_edges) m.set_edge_soft(e, 1);

    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edges()[e].alive || !m.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
        preview_sources.push_back({widen(m.vertices()[a].position()), widen(m.vertices()[b].position())});
    }
    for (const Curve& c : m.curves()) {
        if (!c.alive) continue;
        for (std::size_t i = 1; i < c.points.size(); ++i)
            preview_sources.push_back({widen(c.points[i - 1]), widen(c.points[i])});
        if (c.closed && c.points.size() > 1)
            preview_sources.push_back({widen(c.points.back()), widen(c.points.front())});
    }

    line_y = stations.empty() ? 0.0 : stations.front().y;
    bool any = false;
    double top = 0.0, bottom = 0.0;
    auto take = [&](double y) {
        top = any ? std::max(top, y) : y;
        bottom = any ? std::min(bottom, y) : y;
        any = true;
    };
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v)
        if (m.vertices()[v].alive) take(m.vertices()[v].y);
    for (const Curve& c : m.curves())
        if (c.alive)
            for (const Vec3& p : c.points) take(p.y);
    max_y = any ? top : line_y;
    min_y = any ? bottom : line_y;
    // Both parts are never negative. With the line at y = 1 and the shape from -1 to 4 they are 3
    // above and 2 below. With the line at 5, outside the shape, they are 0 and 6, so the band also
    // covers the gap.
    band_above = line_y > max_y ? 0.0 : max_y - line_y;
    band_below = line_y <= min_y ? 0.0 : line_y - min_y;
    band_width = band_above + band_below;
}

// n curve points need n stations and normals but n - 1 segments. map_point indexes these lists
// unchecked once this holds.
bool DidovOvazovSession::invariants_hold() const {
    const std::size_t n = working_curve.size();
    if (n < 2) return false;
    const std::size_t s = n - 1;
    return stations.size() == n && normals.size() == n && segment_vectors.size() == s &&
           segment_lengths.size() == s && scaled_lengths.size() == s;
}

// Finds the station interval holding the point, then rebuilds the point from the matching curve
// segment: distance along the line is stretched, distance across it is kept, and z is added to the
// curve's z. With a line from (0,0,0) to (2,0,0) and a curve from (0,0,0) to (0,4,0), stretch is 2
// and (1,0.5,3) maps to (-0.5,2,3). When not ready, the point comes back unchanged.
Vec3 DidovOvazovSession::map_point(Vec3 p) const {
    if (state != ready || !invariants_hold()) return p;
    const std::size_t s = scaled_lengths.size();
    // Positions are measured along the line's own direction, so a line drawn toward -x (or
    // turned by the line toggle) bends the shape from its other end.
    const Vec3d d = normalized_or_zero(line_end - line_start);
    const Vec3d across_dir{-d.y, d.x, 0.0};
    const Vec3d q = widen(p);
    const double x = dot(q - line_start, d);
    auto along_of = [&](std::size_t k) { return dot(stations[k] - line_start, d); };
    std::size_t i = 0;
    bool before_start = false, beyond_end = false;
    // Points before the first station keep i = 0 and get a negative distance along, so they
    // continue the first segment straight backwards.
    if (along_of(0) > x) {
        before_start = true;
    } else {
        i = s;
        for (std::size_t k = 0; k < s; ++k) {
            // Intervals are half open: a point exactly on an inner station belongs to the segment
            // starting there, and zero-length intervals are passed over.
            if (x < along_of(k + 1)) {
                i = k;
                break;
            }
        }
        // A point on or past the last station continues the last segment in a straight line.
        if (i == s) {
            i = s - 1;
            beyond_end = true;
        }
    }
    Vec3d n;
    if (before_start) {
        n = normals.front();
    } else if (beyond_end) {
        n = normals.back();
    } else {
        // The weight l is 1 at station i and 0 at the next: 0.5 into an interval of length 2 it is
        // 0.75. Both neighbouring intervals therefore reach the same normal at their shared
        // station, and the bent shape does not tear there.
        const double l = scaled_lengths[i] > 0.0 ? (along_of(i + 1) - x) / scaled_lengths[i] : 1.0;
        n = (1.0 - l) * normals[i + 1] + l * normals[i];
    }
    const Vec3d unit_n = normalized_or_zero(n);
    const Vec3d t = normalized_or_zero(segment_vectors[i]);
    const Vec3d offset = q - stations[i];
    // The stretch undoes the station scaling, so a full interval covers exactly its curve segment
    // and ends on the next curve point.
    const double along = dot(offset, d) * stretch;
    const double across = dot(offset, across_dir);
    const Vec3d r = working_curve[i] + along * t + across * unit_n + Vec3d{0.0, 0.0, q.z};
    return narrow(r);
}

// Bends a copy, so the flat working mesh stays available for the next bend.
Mesh DidovOvazovSession::bend_working_mesh() const {
    Mesh m(working_mesh);
    m.touch(kDirtyVertices);
    auto& vs = m.vertices();
    for (std::uint64_t v = 0; v < vs.size(); ++v) {
        if (vs[v].alive) vs.write(v).set_position(map_point(vs[v].position()));
    }
    for (Curve& c : m.curves())
        for (Vec3& p : c.points) p = map_point(p);
    // Normals wait until all vertices have moved, since each depends on several corners.
    const auto& fs = m.faces();
    for (std::uint64_t f = 0; f < fs.size(); ++f)
        if (fs[f].alive) m.update_face_normal(static_cast<std::uint32_t>(f));
    m.touch(kDirtyAll);
    return m;
}

void DidovOvazovSession::rebuild_bent_preview() {
    bent_preview.clear();
    bent_preview.reserve(preview_sources.size());
    for (const auto& [a, b] : preview_sources)
        bent_preview.push_back({map_point(narrow(a)), map_point(narrow(b)), 4, 1});
}

// Draws the band twice, as a straight grid on the line and as its bent image along the curve.
// Colours 0 and 1 mark the part above the line, 2 and 3 the part below, with the odd value used
// for borders.
std::vector<PreviewSegment> DidovOvazovSession::guide_segments() const {
    std::vector<PreviewSegment> out;
    if (state != ready || stations.empty()) return out;
    auto seg = [&](Vec3d a, Vec3d b, int colour, int width) {
        out.push_back({narrow(a), narrow(b), static_cast<std::uint8_t>(colour), width});
    };
    const std::size_t k_last = stations.size() - 1;
    for (std::size_t k = 0; k <= k_last; ++k) {
        const bool end = k == 0 || k == k_last;
        const Vec3d s = stations[k];
        if (band_above != 0.0) seg(s, s + Vec3d{0, band_above, 0}, end ? 1 : 0, end ? 2 : 1);
        if (band_below != 0.0) seg(s, s - Vec3d{0, band_below, 0}, end ? 3 : 2, end ? 2 : 1);
    }
    // Seven lengthwise lines split the band into six equal strips, counted from its lower edge.
    // With 2 below and 4 above, the spacing is 1 and the first two lines lie below the reference
    // line.
    const double a = band_width / 6.0;
    const Vec3d first = stations.front(), last = stations.back();
    const double y0 = band_below != 0.0 ? first.y - band_below : line_y;
    const double y1 = band_below != 0.0 ? last.y - band_below : line_y;
    int below_count = 0;
    for (int k = 1; k <= 7; ++k) {
        const double ya = y0 + (k - 1) * a;
        // The slack keeps a line that falls on the reference line, apart from rounding, from
        // counting as below.
        const bool below = ya < line_y - 1e-9;
        // The count is reused for the curve's lines, so that line l there gets the same colour as
        // line k = l here.
        if (k <= 6 && below) ++below_count;
        const int colour = k == 1 ? (below ? 3 : 1) : k == 7 ? 1 : (below ? 2 : 0);
        seg({first.x, ya, first.z}, {last.x, y1 + (k - 1) * a, last.z}, colour,
            k == 1 || k == 7 ? 2 : 1);
    }
    const std::size_t n = working_curve.size();
    // Without one normal per curve point only the straight grid is returned.
    if (normals.size() != n) return out;
    for (std::size_t j = 0; j < n; ++j) {
        const Vec3d p = working_curve[j];
        const Vec3d u = normalized_or_zero(normals[j]);
        const int w = j == 0 || j + 1 == n ? 2 : 1;
        if (band_above != 0.0) seg(p, p + band_above * u, 1, w);
        if (band_below != 0.0) seg(p, p - band_below * u, 3, w);
        if (j + 1 < n) {
            const Vec3d u2 = normalized_or_zero(normals[j + 1]);
            // q and q2 are the band's lower edge at both ends of the segment; each lengthwise line
            // is offset from them along that end's own normal, so consecutive pieces meet at the
            // curve points.
            const Vec3d q = band_below != 0.0 ? p - band_below * u : p;
            const Vec3d p2 = working_curve[j + 1];
            const Vec3d q2 = band_below != 0.0 ? p2 - band_below * u2 : p2;
            for (int l = 1; l <= 7; ++l) {
                const bool outer = l == 1 || l == 7;
                const int colour = (below_count >= l ? 2 : 0) + (outer ? 1 : 0);
                seg(q + ((l - 1) * a) * u, q2 + ((l - 1) * a) * u2, colour, outer ? 2 : 1);
            }
        }
    }
    return out;
}

}  // namespace zelkor
