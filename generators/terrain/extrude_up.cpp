// Extruding site faces up to contours: the contour set, the covering-level look-up (a scan
// and its box index) and the per-face pass.
#include "generators/terrain/extrude_up.h"

#include <algorithm>
#include <cmath>

#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Folds ring k into the look-up when it contains the point: the smallest ring wins, and of
// two of equal area (relative 1e-6) the higher level, the look-up then being ambiguous.
void consider(const ContourSet& set, std::size_t k, Vec2 p, LevelLookup& out) {
    const ContourRing& ring = set.rings[k];
    // The box bounds are inclusive, so a point on the box edge still gets the ring test. A NaN
    // coordinate fails all four comparisons and passes on to ring_contains_point, which answers
    // false for it.
    if (p.x < ring.min_x || p.x > ring.max_x || p.y < ring.min_y || p.y > ring.max_y) return;
    if (!ring_contains_point(set.points, ring.first, ring.count, p)) return;
    // Counted before the areas are compared, so containing is the number of rings around the
    // point, including those that lose to a smaller one.
    ++out.containing;
    if (!out.found) {
        out.found = true;
        out.level = ring.level;
        out.contour = static_cast<std::int64_t>(k);
        return;
    }
    const ContourRing& taken = set.rings[static_cast<std::size_t>(out.contour)];
    // The tolerance follows the larger of the two areas: at an area of 100 it is 1e-4, so 100 and
    // 100.00005 count as equal.
    const float e = 1e-6f * std::max(ring.area, taken.area);
    if (ring.area < taken.area - e) {
        out.level = ring.level;
        out.contour = static_cast<std::int64_t>(k);
    } else if (std::fabs(ring.area - taken.area) <= e) {
        out.ambiguous = true;
        // With equal levels the ring visited first stays. The result therefore depends on the
        // visiting order, which is why ContourBoxIndex must offer its candidates in ring order.
        if (ring.level > taken.level) {
            out.level = ring.level;
            out.contour = static_cast<std::int64_t>(k);
        }
    }
}

// The look-up reports the ring's position in the set while it runs; callers see the
// contour's position in the curve list.
LevelLookup finish(const ContourSet& set, LevelLookup out) {
    // A miss keeps contour at -1, which must not be used as an index. This runs once, after the
    // last consider: a second run would take the curve position for a ring position.
    if (out.found) out.contour = static_cast<std::int64_t>(set.rings[static_cast<std::size_t>(out.contour)].contour);
    return out;
}

}  // namespace

// Sends a ray from the point towards +x and flips inside at each edge it crosses, so the winding
// of the ring does not matter. The closing edge is implied: k = 0 pairs the first point with the
// last.
bool ring_contains_point(const std::vector<Vec2>& points, std::uint64_t first, std::uint64_t count,
                         Vec2 point) {
    if (count < 3) return false;
    bool inside = false;
    const double px = point.x, py = point.y;
    for (std::uint64_t k = 0; k < count; ++k) {
        const Vec2 a = points[first + (k == 0 ? count - 1 : k - 1)];
        const Vec2 b = points[first + k];
        // An edge counts when exactly one of its ends is above py. A corner lying at py is then
        // not counted twice where the ring passes through it, horizontal edges drop out, and the
        // division below never has a zero divisor.
        if ((a.y > py) == (b.y > py)) continue;
        const double x = static_cast<double>(a.x) +
                         (py - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
        // For the square from (0, 0) to (4, 4) and the point (1, 2), the right edge crosses at 4
        // and flips, while the left edge crosses at 0 and does not, so the point is inside.
        if (x > px) inside = !inside;
    }
    return inside;
}

// Works on the triangle of one convex corner and its two neighbours. If no other corner lies
// strictly inside the triangle its centroid is the answer; otherwise it is the point halfway
// between the corner and the deepest intruder.
bool ring_interior_point(const std::vector<Vec2>& ring, Vec2& out) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    std::size_t ia = 0;
    for (std::size_t k = 1; k < n; ++k) {
        // The lowest corner, leftmost among equals, is an extreme point of the ring. In a simple
        // ring that makes it convex, so the interior lies between its two edges.
        if (ring[k].y < ring[ia].y || (ring[k].y == ring[ia].y && ring[k].x < ring[ia].x)) ia = k;
    }
    const Vec2 a = ring[ia], b = ring[(ia + n - 1) % n], c = ring[(ia + 1) % n];
    const double cross = (static_cast<double>(a.x) - b.x) * (static_cast<double>(c.y) - b.y) -
                         (static_cast<double>(a.y) - b.y) * (static_cast<double>(c.x) - b.x);
    const double bc = std::hypot(static_cast<double>(c.x) - b.x, static_cast<double>(c.y) - b.y);
    if (cross == 0.0 || !(bc > 0.0)) return false;
    // The sign makes the three side tests below hold for either winding of the ring.
    const double sign = cross > 0.0 ? 1.0 : -1.0;
    auto edge = [](Vec2 p, Vec2 q, Vec2 r) {
        return (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
               (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
    };
    std::size_t best = n;
    double best_distance = -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == ia || k == (ia + n - 1) % n || k == (ia + 1) % n) continue;
        const Vec2 p = ring[k];
        if (!(sign * edge(b, a, p) > 0.0 && sign * edge(a, c, p) > 0.0 && sign * edge(c, b, p) > 0.0)) {
            continue;
        }
        // This is the distance of p from the line through b and c. The intruder farthest from that
        // line is the one with no other intruder between it and a, so the segment from a to it
        // stays inside the ring.
        const double d = std::fabs(edge(b, c, p)) / bc;
        if (d > best_distance) {
            best_distance = d;
            best = k;
        }
    }
    if (best == n) {
        out = {static_cast<float>((static_cast<double>(a.x) + b.x + c.x) / 3.0),
               static_cast<float>((static_cast<double>(a.y) + b.y + c.y) / 3.0)};
    } else {
        out = {static_cast<float>((static_cast<double>(a.x) + ring[best].x) * 0.5),
               static_cast<float>((static_cast<double>(a.y) + ring[best].y) * 0.5)};
    }
    return true;
}

// Packs the usable closed curves into one shared point list, with a range, level, area and box for
// each. Dead curves, and closed ones that are non-finite, too short or without area, are dropped
// silently; only open ones are counted.
ContourSet build_contour_set(const std::vector<Curve>& curves) {
    ContourSet set;
    std::vector<Vec2> ring;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        if (!c.alive) continue;
        if (!c.closed) {
            ++set.open_ignored;
            continue;
        }
        ring.clear();
        bool finite = true;
        for (const Vec3& p : c.points) {
            if (!is_finite(p)) {
                finite = false;
                break;
            }
            // Compared with the last point kept, not the last one read, so a long run of tiny
            // steps still leaves points behind. Height is ignored: points stacked vertically merge
            // into one.
            if (!ring.empty() && std::fabs(p.x - ring.back().x) <= 1e-6f &&
                std::fabs(p.y - ring.back().y) <= 1e-6f) {
                continue;
            }
            ring.push_back({p.x, p.y});
        }
        if (!finite) continue;
        // Rings are stored without a repeated closing point, because the readers join the last
        // point to the first themselves. A square listed with five points ends with four.
        while (ring.size() >= 2 && std::fabs(ring.back().x - ring.front().x) <= 1e-6f &&
               std::fabs(ring.back().y - ring.front().y) <= 1e-6f) {
            ring.pop_back();
        }
        if (ring.size() < 3) continue;
        const float area = std::fabs(signed_area_2d(ring));
        // Written as a negation so that a NaN area is dropped along with a zero one.
        if (!(area > 0.0f)) continue;
        ContourRing r;
        // The position in curves, which differs from the position in rings once a curve is
        // skipped: for an open curve followed by a closed one, ring 0 carries contour 1.
        r.contour = i;
        r.first = set.points.size();
        r.count = ring.size();
        r.level = contour_elevation(c);
        r.area = area;
        r.min_x = r.max_x = ring[0].x;
        r.min_y = r.max_y = ring[0].y;
        for (const Vec2& p : ring) {
            r.min_x = std::min(r.min_x, p.x);
            r.max_x = std::max(r.max_x, p.x);
            r.min_y = std::min(r.min_y, p.y);
            r.max_y = std::max(r.max_y, p.y);
        }
        set.points.insert(set.points.end(), ring.begin(), ring.end());
        set.rings.push_back(r);
    }
    return set;
}

LevelLookup find_covering_level(const ContourSet& set, Vec2 point) {
    LevelLookup out;
    for (std::size_t k = 0; k < set.rings.size(); ++k) consider(set, k, point, out);
    return finish(set, out);
}

// Keeps a reference to the set, which must outlive the index and keep its rings unchanged. The
// grid is stored as one flat list: entries_ holds ring numbers cell by cell, and start_ tells
// where each cell begins and ends.
ContourBoxIndex::ContourBoxIndex(const ContourSet& set) : set_(set) {
    const std::size_t n = set.rings.size();
    if (n == 0) {
        // Two equal offsets describe a single empty cell, matching the default of one column and
        // one row.
        start_.assign(2, 0);
        return;
    }
    double lx = set.rings[0].min_x, ly = set.rings[0].min_y;
    double hx = set.rings[0].max_x, hy = set.rings[0].max_y;
    double extent_sum = 0.0;
    for (const ContourRing& r : set.rings) {
        lx = std::min<double>(lx, r.min_x);
        ly = std::min<double>(ly, r.min_y);
        hx = std::max<double>(hx, r.max_x);
        hy = std::max<double>(hy, r.max_y);
        extent_sum += std::max<double>(r.max_x - r.min_x, r.max_y - r.min_y);
    }
    origin_x_ = lx;
    origin_y_ = ly;
    const double w = hx - lx, h = hy - ly;
    // The first cell size is the mean of the rings' longer sides: rings 10 and 30 long give 20.
    // The lower bound, a millionth of the whole extent, limits how many columns and rows the first
    // attempt can ask for.
    cell_ = std::max(extent_sum / static_cast<double>(n), std::max({w, h, 1e-9}) * 1e-6);
    if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
    // Clamps to the grid before converting, so no out-of-range value is cast to an integer. find
    // repeats this formula and the two must stay identical: since it never decreases with v, a
    // point inside a box then lands in a cell where that ring was filed.
    auto index = [&](double v, double origin, std::uint64_t k) -> std::uint64_t {
        const double t = (v - origin) / cell_;
        if (!(t > 0.0)) return 0;
        if (t >= static_cast<double>(k - 1)) return k - 1;
        return static_cast<std::uint64_t>(t);
    };
    const double max_cells = 4.0 * static_cast<double>(n) + 16.0;
    const double max_entries = 16.0 * (static_cast<double>(n) + 256.0);
    // Doubles the cell size until both the cell count and the number of filed entries fit limits
    // linear in the ring count; ten rings allow 56 cells and 4256 entries. The product is tested
    // in double before anything is converted to an integer.
    for (int attempt = 0; attempt < 64; ++attempt, cell_ *= 2.0) {
        if (std::floor(w / cell_ + 1.0) * std::floor(h / cell_ + 1.0) > max_cells) continue;
        columns_ = static_cast<std::uint64_t>(w / cell_) + 1;
        rows_ = static_cast<std::uint64_t>(h / cell_) + 1;
        double covered = 0.0;
        for (std::size_t k = 0; k < n && covered <= max_entries; ++k) {
            const ContourRing& r = set.rings[k];
            covered += static_cast<double>(index(r.max_x, lx, columns_) - index(r.min_x, lx, columns_) + 1) *
                       static_cast<double>(index(r.max_y, ly, rows_) - index(r.min_y, ly, rows_) + 1);
        }
        if (covered <= max_entries) break;
    }
    start_.assign(columns_ * rows_ + 1, 0);
    // The first pass counts each cell's rings one slot ahead, and the second sums the counts into
    // offsets and files the rings. Counts 2, 0, 1 are held as 0, 2, 0, 1 and become 0, 2, 2, 3, so
    // the middle cell is empty.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint64_t> fill;
        if (pass == 1) {
            for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
            entries_.resize(start_.back());
            // A separate write position per cell leaves start_ intact while entries are placed.
            // Rings are visited by rising k, so each cell's list is in ring order.
            fill.assign(start_.begin(), start_.end() - 1);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const ContourRing& r = set.rings[k];
            for (std::uint64_t row = index(r.min_y, ly, rows_); row <= index(r.max_y, ly, rows_); ++row) {
                for (std::uint64_t col = index(r.min_x, lx, columns_); col <= index(r.max_x, lx, columns_); ++col) {
                    const std::uint64_t cell = row * columns_ + col;
                    if (pass == 0) {
                        ++start_[cell + 1];
                    } else {
                        entries_[fill[cell]++] = static_cast<std::uint32_t>(k);
                    }
                }
            }
        }
    }
}

// One cell is enough, because a ring is filed in every cell its box touches. A point outside the
// grid is clamped to a border cell, where the box test in consider turns it away.
LevelLookup ContourBoxIndex::find(Vec2 point) const {
    LevelLookup out;
    if (set_.rings.empty() || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        return find_covering_level(set_, point);
    }
    auto index = [&](double v, double origin, std::uint64_t k) -> std::uint64_t {
        const double t = (v - origin) / cell_;
        if (!(t > 0.0)) return 0;
        if (t >= static_cast<double>(k - 1)) return k - 1;
        return static_cast<std::uint64_t>(t);
    };
    const std::uint64_t cell = index(point.y, origin_y_, rows_) * columns_ + index(point.x, origin_x_, columns_);
    for (std::uint64_t e = start_[cell]; e < start_[cell + 1]; ++e) consider(set_, entries_[e], point, out);
    return finish(set_, out);
}

// Every refusal up to the check for closed rings returns with ok false and the mesh untouched.
// After that each listed face ends in exactly one counter: invalid, not_horizontal, degenerate,
// off_face, uncovered, contour_below, already_at_level or extruded.
ExtrudeUpResult extrude_up_to_contours(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                       const std::vector<Curve>& curves,
                                       const ExtrudeUpOptions& o) {
    ExtrudeUpResult r;
    r.faces_before = r.faces_after = mesh.faces().size();
    r.faces_in = faces.size();
    if (faces.empty()) {
        r.message = "no faces given";
        return r;
    }
    if (curves.empty()) {
        r.message = "no contours given";
        return r;
    }
    // At 1 the samples would sit on the corners, where the even-odd test can go either way; at 0
    // they would all collapse onto the centre. The negated form also refuses NaN.
    if (!(o.sample_inset > 0.0f && o.sample_inset < 1.0f)) {
        r.message = "sample inset must be strictly between 0 and 1";
        return r;
    }
    if (!(o.min_rise > 0.0f) || !std::isfinite(o.min_rise)) {
        r.message = "minimum rise must be positive and finite";
        return r;
    }
    // A NaN tolerance would pass every face as level, a NaN area every face as sound.
    if (!(o.level_tolerance >= 0.0f) || !std::isfinite(o.level_tolerance)) {
        r.message = "level tolerance must be non-negative and finite";
        return r;
    }
    if (!(o.min_face_area >= 0.0f) || !std::isfinite(o.min_face_area)) {
        r.message = "minimum face area must be non-negative and finite";
        return r;
    }
    if (o.run_check) {
        r.gate = check_contours(curves, o.check);
        if (!r.gate.ok) {
            r.message = r.gate.message;
            return r;
        }
    }
    const ContourSet set = build_contour_set(curves);
    r.open_contours_ignored = set.open_ignored;
    if (set.rings.empty()) {
        r.message = "no closed contour -- an open contour encloses nothing and cannot set a level";
        return r;
    }
    const ContourBoxIndex index(set);
    std::vector<float> built_levels;
    std::vector<Vec2> ring;
    std::vector<Vec2> samples;
    // Ids are judged against the mesh as it was given: a face this run built is never a
    // source, and a face listed twice is extruded once (the repeat counts as invalid).
    const std::size_t given_faces = mesh.faces().size();
    std::vector<std::uint8_t> taken(given_faces, 0);
    for (const std::uint32_t face : faces) {
        if (face >= given_faces || !mesh.faces()[face].alive || taken[face]) {
            ++r.invalid;
            continue;
        }
        // Marked before the remaining tests, so a repeat counts as invalid even when the first
        // listing was rejected.
        taken[face] = 1;
        const std::vector<std::uint32_t> ids = mesh.face_vertices(face);
        bool usable = ids.size() >= 3;
        for (std::size_t k = 0; usable && k < ids.size(); ++k) {
            usable = ids[k] < mesh.vertices().size() && is_finite(mesh.vertices()[ids[k]].position());
        }
        if (!usable) {
            ++r.invalid;
            continue;
        }
        float zmin = mesh.vertices()[ids[0]].z, zmax = zmin;
        double zsum = 0.0, xsum = 0.0, ysum = 0.0;
        ring.clear();
        for (const std::uint32_t v : ids) {
            const Vertex& p = mesh.vertices()[v];
            zmin = std::min(zmin, p.z);
            zmax = std::max(zmax, p.z);
            zsum += p.z;
            xsum += p.x;
            ysum += p.y;
            ring.push_back({p.x, p.y});
        }
        if (zmax - zmin > o.level_tolerance) {
            ++r.not_horizontal;
            continue;
        }
        const float area = mesh.face_area(face);
        if (!(area > o.min_face_area)) {
            ++r.degenerate;
            continue;
        }
        const double count = static_cast<double>(ids.size());
        const Vec2 c{static_cast<float>(xsum / count), static_cast<float>(ysum / count)};
        samples.assign(1, c);
        for (const Vec2& v : ring) {
            // Each corner is pulled towards the mean of the corners, which keeps samples off an
            // outline that may coincide with a contour. With centre 5, corner 10 and inset 0.9 the
            // sample is at 9.5.
            samples.push_back({c.x + (v.x - c.x) * o.sample_inset, c.y + (v.y - c.y) * o.sample_inset});
        }
        Vec2 inner;
        // In a concave face the mean and the pulled corners can fall outside the outline, so a
        // point built to lie inside is added.
        if (ring_interior_point(ring, inner)) samples.push_back(inner);
        std::uint64_t inside = 0, covered = 0, off = 0;
        bool uncovered_sample = false, ambiguous = false;
        float low = 0.0f, high = 0.0f;
        for (const Vec2& s : samples) {
            if (!ring_contains_point(ring, 0, ring.size(), s)) {
                ++off;
                continue;
            }
            ++inside;
            const LevelLookup hit = index.find(s);
            if (!hit.found) {
                uncovered_sample = true;
                continue;
            }
            // The first covered sample sets both bounds, since the initial zeros are not levels.
            // The lowest level decides the rise: a face lying across 10 and 12 goes up to 10.
            low = covered == 0 ? hit.level : std::min(low, hit.level);
            high = covered == 0 ? hit.level : std::max(high, hit.level);
            ++covered;
            ambiguous = ambiguous || hit.ambiguous;
        }
        r.samples_off_face += off;
        if (inside == 0) {
            ++r.off_face;
            continue;
        }
        if (covered == 0) {
            ++r.uncovered;
            continue;
        }
        const float rise = static_cast<float>(static_cast<double>(low) - zsum / count);
        // With the default minimum of 0.001, a rise of -0.5 counts as contour_below, 0.0005 as
        // already_at_level, and 2 is extruded. Past both tests the rise is positive.
        if (rise < -o.min_rise) {
            ++r.contour_below;
            continue;
        }
        if (!(std::fabs(rise) > o.min_rise)) {
            ++r.already_at_level;
            continue;
        }
        const std::int32_t material = o.material.value_or(mesh.faces()[face].material);
        const std::int32_t layer = o.layer.value_or(mesh.faces()[face].layer);
        bool reversed = false;
        // A ring of negative signed area is turned first, so the upward extrusion starts from one
        // winding. The flag lets a failed extrusion turn the face back.
        if (signed_area_2d(ring) < 0.0f) {
            mesh.reverse_face(face);
            reversed = true;
            ++r.rewound;
        }
        const std::uint64_t before = mesh.faces().size();
        const std::optional<std::uint32_t> top = mesh.extrude_face_along_vector(face, {0.0f, 0.0f, rise});
        if (!top) {
            if (reversed) mesh.reverse_face(face);
            ++r.invalid;
            continue;
        }
        // The source face ends opposite to the winding it was extruded with. For a face turned
        // above, the two reversals cancel and it keeps the winding it was given.
        mesh.reverse_face(face);
        r.plateau_area += area;
        r.volume += area * rise;
        for (std::uint64_t f = before; f < mesh.faces().size(); ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.set_face_material(static_cast<std::uint32_t>(f), material);
            mesh.set_face_layer(static_cast<std::uint32_t>(f), layer);
        }
        if (uncovered_sample || low != high) ++r.spanning;
        if (ambiguous) ++r.ambiguous;
        r.top_faces.push_back(*top);
        ++r.extruded;
        built_levels.push_back(low);
    }
    r.faces_after = mesh.faces().size();
    // Returning here also guarantees that built_levels, and so kept, has an element when front and
    // back are read below.
    if (r.extruded == 0) {
        r.message = "no face could be extruded";
        return r;
    }
    if (o.link_edges) r.linked = mesh.link_shared_edges();
    // Sorting brings equal levels together, so comparing with the last one kept is enough to count
    // distinct ones: 5, 5, 7 gives two.
    std::sort(built_levels.begin(), built_levels.end());
    std::vector<float> kept;
    for (const float level : built_levels) {
        if (kept.empty() || !(std::fabs(level - kept.back()) <= 1e-6f)) kept.push_back(level);
    }
    r.levels = kept.size();
    r.lowest = kept.front();
    r.highest = kept.back();
    r.ok = true;
    return r;
}

}  // namespace zelkor
