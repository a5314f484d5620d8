// Road profile: validation, mitres, the size and float-resolution checks, reversed offsets and
// the emission of the batter and carriageway quads.
#include "generators/road_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "generators/float_resolution.h"

namespace zelkor {
namespace {

// Ceiling for the reported step count: when no offset yields a finite ratio, the result would
// otherwise carry infinity.
constexpr float kFloatMax = std::numeric_limits<float>::max();

float length3(Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

enum class Kind { half_width, run, drop };

// The drop text sits after the switch so that each path returns a string. All three are literals,
// so the pointer stored in the result's message stays valid after the call.
const char* resolution_refusal(Kind kind) {
    switch (kind) {
        case Kind::half_width:
            return "the carriageway edge is below float resolution at these coordinates: the "
                   "half width spans under two float steps, so the road built would not be the "
                   "road requested -- model it nearer the origin";
        case Kind::run:
            return "the batter is below float resolution at these coordinates: its run spans "
                   "under two float steps, so the road built would not be the road requested -- "
                   "model it nearer the origin";
        case Kind::drop:
            break;
    }
    return "the batter is below float resolution at these coordinates: its drop spans under "
           "two float steps, so the road built would not be the road requested -- model it "
           "nearer the origin";
}

float half_step(float v, float d) {
    return static_cast<float>(half_float_step(v, d));
}

}  // namespace

// Adds one cross term per edge, with the modulo closing the loop. For the unit square (0,0),
// (1,0), (1,1), (0,1) at z = 0 only the third edge contributes: nz = (1 - 0) * (1 + 1) = 2, twice
// the area of 1. Finite floats cannot overflow these doubles, and a length is never negative, so
// -1 is unambiguous.
double quad_area_measure(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    const Vec3 p[4] = {p0, p1, p2, p3};
    for (const Vec3& q : p) {
        if (!is_finite(q)) return -1.0;
    }
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = p[i];
        const Vec3& b = p[(i + 1) % 4];
        nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
        ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
        nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
    }
    return std::sqrt(nx * nx + ny * ny + nz * nz);
}

// The offset at a vertex is dist / f * (mx, my). With unit normals a and b, (a + b) . a equals 1 +
// a . b, which is f, so the offset lies exactly dist from both segment lines. For a left turn from
// (1,0) to (0,1) on side +1, a = (0,1), b = (-1,0), f = 1 and m = (-1,1): a distance of 3.5 gives
// (-3.5, 3.5) and ratio 1.414. dirs must not be empty, because front() and back() are read
// unconditionally.
const char* road_mitres(const std::vector<Vec2>& dirs, float side, std::vector<RoadMitre>& out) {
    const std::size_t n = dirs.size() + 1;
    out.assign(n, RoadMitre{0.0f, 0.0f, 1.0f, 1.0f});
    auto normal = [&](Vec2 d) { return Vec2{side * -d.y, side * d.x}; };
    const Vec2 first = normal(dirs.front());
    const Vec2 last = normal(dirs.back());
    // The end vertices touch one segment only, so they take its plain normal with f = 1 and no
    // stretch.
    out[0] = {first.x, first.y, 1.0f, 1.0f};
    out[n - 1] = {last.x, last.y, 1.0f, 1.0f};
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const Vec2 a = normal(dirs[k - 1]);
        const Vec2 b = normal(dirs[k]);
        const float f = 1.0f + (a.x * b.x + a.y * b.y);
        // f falls towards 0 as the path turns back on itself, and the offset divides by it. Since
        // ratio equals sqrt(2 / f), this bound also keeps the stretch below about 142. On refusal
        // the later entries of out still hold their defaults.
        if (f <= 1e-4f) return "the centreline doubles back on itself";
        const float mx = a.x + b.x, my = a.y + b.y;
        out[k] = {mx, my, f, std::sqrt(mx * mx + my * my) / f};
    }
    return nullptr;
}

// Needs one more offset than directions. Only the horizontal part is compared, and an offset
// segment of zero length counts as reversed too. Counts add up over successive calls on the same
// result.
void count_reversed_offsets(const std::vector<Vec3>& offsets, const std::vector<Vec2>& dirs,
                            const std::vector<std::uint64_t>& input_index,
                            RoadProfileResult& result) {
    for (std::size_t j = 1; j < offsets.size(); ++j) {
        const float dx = offsets[j].x - offsets[j - 1].x;
        const float dy = offsets[j].y - offsets[j - 1].y;
        if (dx * dirs[j - 1].x + dy * dirs[j - 1].y > 0.0f) continue;
        ++result.reversed_toe_edges;
        // A negative value means unset, so the first hit of the earliest call is kept even if a
        // later call finds a lower vertex.
        if (result.first_bad_vertex < 0) {
            result.first_bad_vertex = static_cast<std::int64_t>(input_index[j]);
        }
    }
}

// Works in stages: check the options, drop coincident points, derive directions and mitres, place
// the edge and toe rows, test them, then emit. Arrays over vertices have n entries and share the
// index k; dirs has n - 1, with dirs[k] running from vertex k to k + 1. A refusal leaves ok false
// and may leave measurements already made in the result.
RoadProfileResult build_road_profile(Mesh& mesh, const std::vector<Vec3>& centreline,
                                     const RoadProfileOptions& o) {
    RoadProfileResult r;
    // The edge row is shared by the carriageway and the batter, so it is needed as soon as either
    // is built.
    const bool left_edge = o.carriageway || o.left_batter;
    const bool right_edge = o.carriageway || o.right_batter;
    const bool batter = o.left_batter || o.right_batter;
    if (!o.left_batter && !o.right_batter && !o.carriageway) {
        r.message = "nothing requested: no carriageway and no batter";
        return r;
    }
    if (!std::isfinite(o.half_width) || !(o.half_width > 1e-6f)) {
        r.message = "half width must be finite and positive";
        return r;
    }
    // A ratio of 0 is allowed and gives a vertical batter with its toe directly below or above the
    // edge.
    if (!std::isfinite(o.drop) || !std::isfinite(o.slope) || o.slope < 0.0f) {
        r.message = "drop and slope ratio must be finite, and the ratio non-negative";
        return r;
    }
    // The limit only decides which corners are counted as sharp; it never shortens a mitre.
    if (!std::isfinite(o.mitre_limit)) {
        r.message = "mitre limit must be finite";
        return r;
    }
    if (batter && std::fabs(o.drop) <= 1e-6f) {
        r.message = "drop is zero: there is no embankment to build";
        return r;
    }
    for (const Vec3& p : centreline) {
        if (!is_finite(p)) {
            r.message = "a centreline point is non-finite";
            return r;
        }
    }
    std::vector<Vec3> pts;
    std::vector<std::uint64_t> input_index;
    for (std::size_t k = 0; k < centreline.size(); ++k) {
        // Compares with the last kept point, not the previous input point, so tiny steps add up.
        // With points at x = 0, 4e-7, 8e-7 and 1.2e-6 the middle two are dropped and the last is
        // kept.
        if (!pts.empty() && !(length3(pts.back(), centreline[k]) > 1e-6f)) {
            ++r.coincident_points;
            continue;
        }
        pts.push_back(centreline[k]);
        input_index.push_back(k);
    }
    if (pts.size() < 2) {
        r.message = "a centreline needs two distinct points";
        return r;
    }
    if (length3(pts.front(), pts.back()) <= 1e-6f) {
        r.message = "a closed centreline is not supported: the two ends would overlap at the seam";
        return r;
    }
    const std::size_t n = pts.size();
    std::vector<Vec2> dirs(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const float dx = pts[k + 1].x - pts[k].x, dy = pts[k + 1].y - pts[k].y;
        const float len = std::hypot(dx, dy);
        if (!std::isfinite(len)) {
            r.message = "a centreline segment is too long to measure";
            return r;
        }
        // The distance test above is three-dimensional, so a purely vertical step gets this far.
        // It has no horizontal direction, and the division below would be by zero or nearly so.
        if (len <= 1e-6f) {
            r.message = "a centreline segment has no horizontal length";
            r.first_bad_vertex = static_cast<std::int64_t>(input_index[k + 1]);  // the point above
            return r;
        }
        dirs[k] = {dx / len, dy / len};
        // Measured along the grade, unlike len. The sum may overflow to infinity, which is tested
        // once the offsets are placed.
        r.centreline_length += length3(pts[k], pts[k + 1]);
    }
    // The absolute value sends the toe outward for a cutting as well: a drop of 1 or -1 with ratio
    // 2 gives a run of 2.
    r.run = std::fabs(o.drop) * o.slope;
    if (!std::isfinite(r.run)) {
        r.run = 0.0f;
        r.message = "the batter run overflowed: drop times slope ratio is not finite";
        return r;
    }

    std::vector<RoadMitre> left, right;
    if (const char* why = road_mitres(dirs, 1.0f, left)) {
        r.message = why;
        return r;
    }
    if (const char* why = road_mitres(dirs, -1.0f, right)) {
        r.message = why;
        return r;
    }
    const float hw = o.half_width;
    // Toes are mitred from the centreline, not from the edge: half width 3.5 plus run 2 places
    // them 5.5 out.
    const float outer = hw + r.run;
    std::vector<Vec3> left_edges(n), right_edges(n), left_toes(n), right_toes(n);
    // A mitre ratio is 1 on a straight and grows with the turn, so a limit under 1 is raised to 1.
    // At a limit of 8 only turns beyond roughly 165 degrees are counted.
    const float sharp = std::max(1.0f, o.mitre_limit);
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3 p = pts[k];
        auto place = [&](const RoadMitre& m, float dist, float dz) {
            return Vec3{p.x + (dist / m.f) * m.mx, p.y + (dist / m.f) * m.my, p.z - dz};
        };
        left_edges[k] = place(left[k], hw, 0.0f);
        right_edges[k] = place(right[k], hw, 0.0f);
        left_toes[k] = place(left[k], outer, o.drop);
        right_toes[k] = place(right[k], outer, o.drop);
        // Both sides have the same ratio at a vertex, so testing the left one counts each corner
        // once.
        if (left[k].ratio > sharp) ++r.sharp_corners;
    }

    const char* too_large =
        "the road is too large to measure: half width, drop or centreline length overflows the "
        "area computation";
    if (!std::isfinite(r.centreline_length) || !std::isfinite(outer)) {
        r.message = too_large;
        return r;
    }
    // Rejects the -1 that marks a non-finite corner, which is how overflowed offsets are caught.
    // The upper bound also keeps each face's area finite when it is narrowed to float during
    // emission.
    auto measurable = [](double m) { return m >= 0.0 && std::isfinite(m) && m < 1e19; };
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (o.left_batter && !measurable(quad_area_measure(left_edges[k], left_edges[k + 1],
                                                           left_toes[k + 1], left_toes[k]))) {
            r.message = too_large;
            return r;
        }
        if (o.right_batter && !measurable(quad_area_measure(right_toes[k], right_toes[k + 1],
                                                            right_edges[k + 1], right_edges[k]))) {
            r.message = too_large;
            return r;
        }
        if (o.carriageway && !measurable(quad_area_measure(right_edges[k], right_edges[k + 1],
                                                           left_edges[k + 1], left_edges[k]))) {
            r.message = too_large;
            return r;
        }
    }

    // Float resolution: the smallest number of float steps any offset spans.
    float smallest = std::numeric_limits<float>::infinity();
    Kind smallest_kind = Kind::half_width;
    // Anything under 100 steps is counted as a warning, while only the smallest value decides on
    // refusal.
    auto measure = [&](float m, Kind kind) {
        if (m < 100.0f) ++r.near_resolution;
        if (m < smallest) {
            smallest = m;
            smallest_kind = kind;
        }
    };
    for (std::size_t k = 0; k < n; ++k) {
        for (int s = 0; s < 2; ++s) {
            const bool is_left = s == 0;
            const bool edge_built = is_left ? left_edge : right_edge;
            const bool batter_built = is_left ? o.left_batter : o.right_batter;
            const RoadMitre& m = is_left ? left[k] : right[k];
            const Vec3 edge = is_left ? left_edges[k] : right_edges[k];
            const Vec3 toe = is_left ? left_toes[k] : right_toes[k];
            Vec2 e{0.0f, 0.0f};
            if (edge_built) {
                // The offset is recomputed from the mitre because subtracting the centreline point
                // from the stored edge would bring in the rounding being measured.
                const Vec2 off{(hw / m.f) * m.mx, (hw / m.f) * m.my};
                e = {half_step(edge.x, off.x), half_step(edge.y, off.y)};
                const float len = std::hypot(off.x, off.y);
                if (len > 0.0f) {
                    const float el = std::hypot(e.x, e.y);
                    measure(el == 0.0f ? std::numeric_limits<float>::infinity() : len / el,
                            Kind::half_width);
                }
            }
            if (batter_built) {
                // The batter spans two rounded points, so the edge's error is added to the toe's.
                // A built batter implies a built edge, so e has been filled in by now.
                const Vec2 t{half_step(toe.x, (outer / m.f) * m.mx) + e.x,
                             half_step(toe.y, (outer / m.f) * m.my) + e.y};
                // A vertical batter has no run and skips this test; otherwise its ratio of 0 would
                // refuse the road.
                const float run_len = std::hypot(m.mx, m.my) * r.run / m.f;
                if (run_len > 0.0f) {
                    const float tl = std::hypot(t.x, t.y);
                    measure(tl == 0.0f ? std::numeric_limits<float>::infinity() : run_len / tl,
                            Kind::run);
                }
                const float drop = std::fabs(o.drop);
                if (drop > 0.0f) {
                    // Capping the error at the drop keeps this ratio from going below 1, which is
                    // still under the limit of 2.
                    const float d = std::min(drop, static_cast<float>(half_float_step(toe.z, drop)));
                    measure(d == 0.0f ? std::numeric_limits<float>::infinity() : drop / d,
                            Kind::drop);
                }
            }
        }
    }
    r.float_steps = std::min(smallest, kFloatMax);
    // A run of 2 with an error of 1.5 spans 1.33 steps and is refused; with an error of 0.5 it
    // spans 4 and passes, but counts as near the resolution.
    if (r.float_steps < 2.0f) {
        r.message = resolution_refusal(smallest_kind);
        return r;
    }

    // On the inside of two right-angle turns a 10 long segment loses 5.5 at each end, so its toe
    // line runs backwards (10 - 11 = -1) while an edge 3.5 out still runs forwards (10 - 7 = 3).
    // Both rows are therefore tested.
    if (o.left_batter) count_reversed_offsets(left_toes, dirs, input_index, r);
    if (o.right_batter) count_reversed_offsets(right_toes, dirs, input_index, r);
    if (left_edge) count_reversed_offsets(left_edges, dirs, input_index, r);
    if (right_edge) count_reversed_offsets(right_edges, dirs, input_index, r);
    if (r.reversed_toe_edges > 0) {
        r.message = "the mitred offset runs backwards: the inside of a turn is tighter than the "
                    "batter is wide";
        return r;
    }

    // Only now is the mesh touched.
    auto add_points = [&](const std::vector<Vec3>& points) {
        std::vector<std::uint32_t> ids(points.size());
        for (std::size_t k = 0; k < points.size(); ++k) ids[k] = mesh.add_vertex(points[k]);
        return ids;
    };
    // A row that is not built stays empty; the emission loop indexes each row only under flags
    // that imply it was filled.
    std::vector<std::uint32_t> le, re, lt, rt;
    if (left_edge) le = add_points(left_edges);
    if (right_edge) re = add_points(right_edges);
    if (o.left_batter) lt = add_points(left_toes);
    if (o.right_batter) rt = add_points(right_toes);
    auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                    bool is_batter) {
        const std::optional<std::uint32_t> face = mesh.add_quad(a, b, c, d);
        // A quad the mesh declines is skipped and enters neither the counts nor the areas.
        if (!face) return;
        mesh.set_face_material(*face, static_cast<std::int32_t>(o.material));
        mesh.set_face_layer(*face, static_cast<std::int32_t>(o.layer));
        r.faces.push_back(*face);
        auto at = [&](std::uint32_t v) {
            const Vertex& x = mesh.vertices()[v];
            return Vec3{x.x, x.y, x.z};
        };
        const float area =
            static_cast<float>(quad_area_measure(at(a), at(b), at(c), at(d)) * 0.5);
        if (is_batter) {
            ++r.embankment;
            r.embankment_area += area;
        } else {
            ++r.carriageway;
            r.carriageway_area += area;
        }
    };
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // All three quads run counterclockwise seen from above. Neighbours cross their shared edge
        // in opposite directions: the left batter goes le[k] to le[k + 1], the carriageway le[k +
        // 1] to le[k].
        if (o.left_batter) emit(le[k], le[k + 1], lt[k + 1], lt[k], true);
        if (o.right_batter) emit(rt[k], rt[k + 1], re[k + 1], re[k], true);
        if (o.carriageway) emit(re[k], re[k + 1], le[k + 1], le[k], false);
    }
    mesh.touch(15);
    // At least one part is requested and there are at least two vertices, so this is reached only
    // when the mesh declined each quad.
    if (r.faces.empty()) {
        r.message = "no face was built";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
