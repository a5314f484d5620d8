// Joining contour ends: cleaning, end pairing by (gap, step, i, j), greedy joins and closings,
// and the final orientation pass.
#include "generators/terrain/contour_join.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/math/finite.h"

namespace zelkor {
namespace {

// Repairs contours on working copies: join_contour_ends cleans each live curve into a Working,
// registers two End records per open one, lists the close pairs as Candidates and consumes them
// from the closest up. Working and End point at each other by index, through start_end and
// finish_end one way and owner and at_start the other, so whatever reverses or merges a point list
// must update both sides. Neither vector may lose or reorder elements while joins run. A failed
// check returns early with ok false and no curves.
struct Working {
    std::vector<Vec3> points;
    bool closed = false;
    bool alive = true;
    bool modified = false;
    std::int64_t start_end = -1;
    std::int64_t finish_end = -1;
};

// The partners count and the wrong_level and degenerate flags do not steer the joins; they only
// explain afterwards why an end stayed open. An end is used at most once.
struct End {
    std::size_t owner = 0;
    bool at_start = true;
    Vec3 point;
    std::uint32_t partners = 0;
    bool wrong_level = false;
    bool degenerate = false;
    bool used = false;
};

struct Candidate {
    float gap = 0.0f;
    float step = 0.0f;
    std::uint32_t i = 0;
    std::uint32_t j = 0;
};

float distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Shoelace sum, positive for a counter-clockwise ring: the unit square (0, 0), (1, 0), (1, 1), (0,
// 1) gives 1, and its reverse -1.
double plan_area(const std::vector<Vec3>& ring) {
    if (ring.size() < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Vec3& a = ring[k];
        const Vec3& b = ring[(k + 1) % ring.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum * 0.5;
}

// Swaps the end indices along with the points, then resets at_start, so both End records still
// name the right tip.
void reverse(Working& w, std::vector<End>& ends) {
    std::reverse(w.points.begin(), w.points.end());
    std::swap(w.start_end, w.finish_end);
    if (w.start_end >= 0) ends[static_cast<std::size_t>(w.start_end)].at_start = true;
    if (w.finish_end >= 0) ends[static_cast<std::size_t>(w.finish_end)].at_start = false;
}

// Goes through owner and at_start because a join may have moved this end to another contour or to
// the other tip.
Vec3 current_point(const End& e, const std::vector<Working>& work) {
    const Working& w = work[e.owner];
    return e.at_start ? w.points.front() : w.points.back();
}

bool lexically_greater(Vec3 a, Vec3 b) {
    return std::tie(a.x, a.y, a.z) > std::tie(b.x, b.y, b.z);
}

}  // namespace

ContourJoinResult join_contour_ends(const std::vector<Curve>& curves,
                                    const ContourJoinOptions& o) {
    ContourJoinResult r;
    // The negated comparison also rejects NaN, which a plain <= 0 would let through.
    if (!(o.join_tolerance > 0.0f) || !std::isfinite(o.join_tolerance)) {
        r.message = "join tolerance must be positive and finite";
        return r;
    }
    if (!(o.elevation_tolerance >= 0.0f) || !std::isfinite(o.elevation_tolerance)) {
        r.message = "elevation tolerance must be non-negative and finite";
        return r;
    }
    // A NaN distance would drop every point and a NaN spread would pass every contour.
    if (!(o.duplicate_distance >= 0.0f) || !std::isfinite(o.duplicate_distance)) {
        r.message = "duplicate distance must be non-negative and finite";
        return r;
    }
    if (!(o.max_spread >= 0.0f) || !std::isfinite(o.max_spread)) {
        r.message = "max spread must be non-negative and finite";
        return r;
    }

    std::vector<Working> work;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        if (!c.alive) continue;
        Working w;
        w.closed = c.closed != 0;
        for (const Vec3& p : c.points) {
            if (!is_finite(p)) {
                r.message = "contour has a non-finite coordinate";
                r.contour = static_cast<std::int64_t>(i);
                return r;
            }
            // Compares with the last point kept, not the last one read. At a distance of 0.0001, x
            // values 0, 0.00006 and 0.00012 lose only the second.
            if (!w.points.empty() && !(distance3(p, w.points.back()) > o.duplicate_distance)) {
                ++r.duplicate_points_dropped;
                continue;
            }
            w.points.push_back(p);
        }
        if (w.closed) {
            // The closed flag already implies the edge back to the start, so a repeated first
            // point at the end would add an edge of no length.
            while (w.points.size() >= 2 &&
                   distance3(w.points.back(), w.points.front()) <= o.duplicate_distance) {
                w.points.pop_back();
                ++r.duplicate_points_dropped;
            }
        }
        if (w.points.size() < 2) {
            r.message = "contour has fewer than two distinct points";
            r.contour = static_cast<std::int64_t>(i);
            return r;
        }
        if (w.closed && w.points.size() < 3) {
            r.message = "closed contour has fewer than three distinct points";
            r.contour = static_cast<std::int64_t>(i);
            return r;
        }
        double sum = 0.0;
        for (const Vec3& p : w.points) sum += p.z;
        const float mean = static_cast<float>(sum / static_cast<double>(w.points.size()));
        float spread = 0.0f;
        for (const Vec3& p : w.points) spread = std::max(spread, std::fabs(p.z - mean));
        r.worst_elevation_spread = std::max(r.worst_elevation_spread, spread);
        // Spread is the largest deviation from the mean, not the full range: heights 10 and 11
        // have mean 10.5 and spread 0.5, which a limit of 0.5 accepts.
        if (spread > o.max_spread) {
            r.message = "contour is not level -- its elevation spread exceeds the limit";
            r.contour = static_cast<std::int64_t>(i);
            return r;
        }
        work.push_back(std::move(w));
        ++r.contours_in;
    }

    std::vector<End> ends;
    for (std::size_t k = 0; k < work.size(); ++k) {
        Working& w = work[k];
        if (w.closed) continue;
        w.start_end = static_cast<std::int64_t>(ends.size());
        ends.push_back({k, true, w.points.front()});
        w.finish_end = static_cast<std::int64_t>(ends.size());
        ends.push_back({k, false, w.points.back()});
    }
    const std::uint64_t n = ends.size();
    r.ends = n;
    // Ends come in twos, so n / 2 is exact and the product is the number of pairs: 4 ends give 2 *
    // 3 = 6. The n > 1 test keeps n - 1 from wrapping at zero.
    if (n > 1 && (n / 2) * (n - 1) > o.pair_budget) {
        r.message = "too many open contour ends to pair within the budget";
        return r;
    }

    std::vector<Candidate> candidates;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const Vec3 a = ends[i].point, b = ends[j].point;
            // The gap is measured in plan only, so ends that meet at different heights can be
            // recorded as a level mismatch rather than as having no partner.
            const float gap = std::hypot(a.x - b.x, a.y - b.y);
            if (!(gap <= o.join_tolerance)) continue;
            const float step = std::fabs(a.z - b.z);
            if (step <= o.elevation_tolerance) {
                candidates.push_back({gap, step, i, j});
                ++ends[i].partners;
                ++ends[j].partners;
            } else {
                ends[i].wrong_level = ends[j].wrong_level = true;
                r.worst_rejected_elevation_step = std::max(r.worst_rejected_elevation_step, step);
            }
        }
    }
    for (const End& e : ends) {
        if (e.partners > 1) ++r.ambiguous_ends;
    }
    // The indices break ties, so equal gaps and steps still sort the same way on every run.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return std::tie(x.gap, x.step, x.i, x.j) < std::tie(y.gap, y.step, y.i, y.j);
    });

    for (const Candidate& c : candidates) {
        End& ei = ends[c.i];
        End& ej = ends[c.j];
        if (ei.used || ej.used) continue;
        const Vec3 pi = current_point(ei, work), pj = current_point(ej, work);
        const Vec3 joint{(pi.x + pj.x) * 0.5f, (pi.y + pj.y) * 0.5f, (pi.z + pj.z) * 0.5f};
        // Both ends can belong to one contour from the start or after earlier joins have chained
        // several together.
        if (ei.owner == ej.owner) {
            Working& w = work[ei.owner];
            // Closing merges two points into one, so 4 points are needed to leave a ring of 3. The
            // ends stay unused and may still join others later in the list.
            if (w.points.size() < 4) {
                ei.degenerate = ej.degenerate = true;
                continue;
            }
            w.points.front() = joint;
            w.points.pop_back();
            w.closed = true;
            w.modified = true;
            w.start_end = w.finish_end = -1;
            ++r.loops_closed;
        } else {
            Working& a = work[ei.owner];
            Working& b = work[ej.owner];
            // Turns both contours so that a ends at the joint and b begins there. Joining P of [P,
            // Q] to T of [S, T] gives [Q, P] and [T, S], then Q, joint, S.
            if (ei.at_start) reverse(a, ends);
            if (!ej.at_start) reverse(b, ends);
            a.points.back() = joint;
            // Skips b's first point, which the joint replaces.
            a.points.insert(a.points.end(), b.points.begin() + 1, b.points.end());
            // The far end of b becomes the finish of a. Its End record must follow, or a later
            // candidate would read the emptied list of b.
            a.finish_end = b.finish_end;
            if (a.finish_end >= 0) {
                End& taken = ends[static_cast<std::size_t>(a.finish_end)];
                taken.owner = ei.owner;
                taken.at_start = false;
            }
            a.modified = true;
            b.points.clear();
            // The absorbed contour keeps its slot, since owner values index into work.
            b.alive = false;
            b.start_end = b.finish_end = -1;
            ++r.joined;
        }
        ei.used = ej.used = true;
        r.worst_join_gap = std::max(r.worst_join_gap, c.gap);
        r.worst_join_elevation_step = std::max(r.worst_join_elevation_step, c.step);
    }

    // Each end left open falls under one reason, with degenerate taking precedence. Contested
    // means that its possible partners were all used by other joins.
    for (const End& e : ends) {
        if (e.used) continue;
        ++r.left_open;
        if (e.degenerate) {
            ++r.degenerate_loop;
        } else if (e.partners == 0) {
            ++(e.wrong_level ? r.elevation_mismatch : r.no_partner);
        } else {
            ++r.contested;
        }
    }

    for (Working& w : work) {
        if (!w.alive) continue;
        // Joins may have reversed an open contour, so a joined one is made to start at its
        // lexically smaller end: one from (5, 0) to (1, 2) is turned. Open contours without a join
        // keep their direction.
        const bool turn = w.closed ? plan_area(w.points) < 0.0
                                   : w.modified && w.points.size() >= 2 &&
                                         lexically_greater(w.points.front(), w.points.back());
        if (turn) {
            std::reverse(w.points.begin(), w.points.end());
            ++r.rewound;
        }
        Curve c;
        c.points = std::move(w.points);
        c.closed = w.closed ? 1 : 0;
        c.alive = 1;
        c.arc = 0;
        c.bound = 0;
        r.curves.push_back(std::move(c));
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
