// The working ring of the triangulator and the small predicates its hole joining and ear
// clipping share (scaled 64-bit coordinates, fixed tolerances). Internal to the triangulator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelkor::triangulation {

constexpr double kTol = 1e-12;          // cross products and shoelace sums (scaled units)
constexpr double kSameSquared = 1e-18;  // squared distance of coincident points

struct TriPoint {
    double x = 0.0;
    double y = 0.0;
    uint32_t index = 0;
};

inline double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// cross(b - a, c - a)
inline double orient(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    return cross2(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

inline double dist2(const TriPoint& a, const TriPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

inline bool segments_cross_strictly(const TriPoint& p1, const TriPoint& p2, const TriPoint& q1,
                                    const TriPoint& q2) {
    const double o1 = orient(q1, q2, p1);
    const double o2 = orient(q1, q2, p2);
    const double o3 = orient(p1, p2, q1);
    const double o4 = orient(p1, p2, q2);
    if (std::fabs(o1) <= kTol || std::fabs(o2) <= kTol || std::fabs(o3) <= kTol ||
        std::fabs(o4) <= kTol) {
        return false;
    }
    return ((o1 > 0.0) != (o2 > 0.0)) && ((o3 > 0.0) != (o4 > 0.0));
}

// The bounding box of a non-empty point list.
struct TriBox {
    double x0, y0, x1, y1;
};

inline TriBox bounds(const std::vector<TriPoint>& pts) {
    TriBox b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const TriPoint& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// A grid of side x side square cells over a box; points outside it (or not numbers) fall in
// its border cells.
struct SquareGrid {
    double x0 = 0.0, y0 = 0.0, inv = 0.0;
    int side = 1;

    SquareGrid(const TriBox& box, int cells_per_side)
        : x0(box.x0), y0(box.y0), side(cells_per_side) {
        const double span = std::max(box.x1 - box.x0, box.y1 - box.y0);
        inv = span > 0.0 && std::isfinite(span) ? side / span : 0.0;
    }
    int at(double v, double origin) const {
        const double c = (v - origin) * inv;
        if (!(c > 0.0)) return 0;
        return c >= side ? side - 1 : static_cast<int>(c);
    }
    int cx(double x) const { return at(x, x0); }
    int cy(double y) const { return at(y, y0); }
    size_t cells() const { return static_cast<size_t>(side) * side; }
    size_t cell(int gx, int gy) const { return static_cast<size_t>(gy) * side + gx; }

    // Visits the cells along the segment from p to q, from p's end, piece by piece: each
    // piece is at most a cell long, and its box, padded against rounding, holds every point
    // of the segment between its ends. A cell may come more than once. Stops when visit
    // returns true, and returns whether it did.
    template <typename Visit>
    bool along(const TriPoint& p, const TriPoint& q, Visit&& visit) const {
        const double len = std::sqrt(dist2(p, q));
        const int pieces =
            std::max(1, static_cast<int>(std::min(std::ceil(len * inv), 4.0 * side)));
        constexpr double kPad = 1e-9;
        int last_x0 = -1, last_x1 = -1, last_y0 = -1, last_y1 = -1;
        for (int s = 0; s < pieces; ++s) {
            const double t0 = static_cast<double>(s) / pieces;
            const double t1 = static_cast<double>(s + 1) / pieces;
            const double ax = p.x + (q.x - p.x) * t0, ay = p.y + (q.y - p.y) * t0;
            const double bx = s + 1 == pieces ? q.x : p.x + (q.x - p.x) * t1;
            const double by = s + 1 == pieces ? q.y : p.y + (q.y - p.y) * t1;
            const int gx0 = cx(std::min(ax, bx) - kPad), gx1 = cx(std::max(ax, bx) + kPad);
            const int gy0 = cy(std::min(ay, by) - kPad), gy1 = cy(std::max(ay, by) + kPad);
            for (int gy = gy0; gy <= gy1; ++gy) {
                for (int gx = gx0; gx <= gx1; ++gx) {
                    // Cells the previous piece looked at hold nothing new.
                    if (gx >= last_x0 && gx <= last_x1 && gy >= last_y0 && gy <= last_y1) continue;
                    if (visit(cell(gx, gy))) return true;
                }
            }
            last_x0 = gx0;
            last_x1 = gx1;
            last_y0 = gy0;
            last_y1 = gy1;
        }
        return false;
    }
};

// In place: drops points that repeat the previously kept one, then a tail that returns to
// the first point.
void clean_tri_ring(std::vector<TriPoint>& ring);

// Joins the holes (clockwise, in the order given) into a copy of the counter-clockwise outer
// ring by bridges and returns the joined ring. With `touching` clear these are the written
// levels; with it set (the second attempt, for rings the first could not clear) a touching
// pair is taken only at a visit whose wedge holds the hole, and bridges of zero length or
// through a corner are not clear. Cost: near n log n for holes spread over the face (the
// nearest pairs and the edges a bridge may cross come from grids).
std::vector<TriPoint> join_holes(const std::vector<TriPoint>& outer,
                                 const std::vector<std::vector<TriPoint>>& holes, bool touching);

}  // namespace zelkor::triangulation
