// Face cutting for the corefinement booleans. The face is flattened by dropping the axis its
// normal leans on most (kept counter-clockwise), chains are split off piece by piece, and loops
// are placed innermost-first by an even-odd test in the flattened plane.
#include "core/solid/corefine_cut.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

// Splits one flattened face ring into pieces along seam segments, all inside cut_face. The
// segments become a neighbour table, and checks on the number of neighbours come first because the
// later walks trust them. Chains between boundary points then split regions in two, while owner
// tracks which region each boundary point belongs to. What no chain reached is walked as closed
// loops, and each becomes a hole of its host and a region of its own. Regions without holes go out
// as rings; the others are triangulated and pass through merge_slivers.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Outer runs counter-clockwise in the flattened plane and holes run clockwise, so every ring keeps
// the region on its left.
struct Region {
    std::vector<std::uint32_t> outer;
    std::vector<std::vector<std::uint32_t>> holes;
};

// The two axes kept after flattening. Their order carries the orientation: swapping u and v
// mirrors the plane.
struct Flat {
    int u = 0, v = 1;
    double x(const Vec3d& p, int axis) const { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
};

// Half the length of the cross product, taken in space rather than in the flattened plane, so a
// steep face does not look smaller than it is.
double area3(const std::vector<Vec3d>& pts, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3d& p = pts[a];
    const double ux = pts[b].x - p.x, uy = pts[b].y - p.y, uz = pts[b].z - p.z;
    const double vx = pts[c].x - p.x, vy = pts[c].y - p.y, vz = pts[c].z - p.z;
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

double dist2(const Vec3d& a, const Vec3d& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// A triangle of a holed piece with next to no area (a seam point between two others on one
// straight run of the seam) joins the polygon across its longest side, so that its corner
// stays in the result and no face of the result is a sliver. Emptied polygons stay as empty
// entries. Quadratic in the triangles of one piece, which are few.
void merge_slivers(const std::vector<Vec3d>& pts, std::vector<std::vector<std::uint32_t>>& polys) {
    // An absolute area in squared model units, not relative to the size of the piece.
    constexpr double kSliverArea = 1e-8;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        // A triangle that has already taken in a corner has four points and is passed over here,
        // so it is not merged away in turn.
        if (polys[i].size() != 3) continue;
        const std::uint32_t* t = polys[i].data();
        if (area3(pts, t[0], t[1], t[2]) > kSliverArea) continue;
        int longest = 0;
        double best = -1.0;
        for (int k = 0; k < 3; ++k) {
            const double d = dist2(pts[t[k]], pts[t[(k + 1) % 3]]);
            if (d > best) {
                best = d;
                longest = k;
            }
        }
        const std::uint32_t a = t[longest], b = t[(longest + 1) % 3], c = t[(longest + 2) % 3];
        for (std::size_t j = 0; j < polys.size(); ++j) {
            std::vector<std::uint32_t>& p = polys[j];
            if (j == i || p.empty()) continue;
            // The neighbour runs b -> a; the sliver's corner c goes between them.
            std::size_t at = p.size();
            for (std::size_t k = 0; k < p.size(); ++k) {
                // Triangles wound alike run their shared side in opposite directions, so the
                // sliver's a -> b is b -> a in the neighbour. With no such neighbour the sliver
                // stays as it is.
                if (p[k] == b && p[(k + 1) % p.size()] == a) at = k;
            }
            if (at == p.size()) continue;
            // When b is last and a first, the insertion lands at the end and is still right
            // cyclically: {a, x, b} becomes {a, x, b, c}.
            p.insert(p.begin() + std::ptrdiff_t(at + 1), c);
            polys[i].clear();
            break;
        }
    }
}

}  // namespace

bool cut_face(const FaceCutInput& input, std::vector<CutPiece>& out, std::string& why) {
    const std::vector<Vec3d>& pts = *input.points;
    const std::size_t n = input.ring.size();

    // Flattening: drop the dominant axis of the Newell normal, keep the ring counter-clockwise.
    double nx = 0, ny = 0, nz = 0;
    // Newell's sum takes in every side, so collinear corners or a concave ring do not spoil the
    // normal. Only its signs and its largest component are used.
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3d& p = pts[input.ring[k]];
        const Vec3d& q = pts[input.ring[(k + 1) % n]];
        nx += (p.y - q.y) * (p.z + q.z);
        ny += (p.z - q.z) * (p.x + q.x);
        nz += (p.x - q.x) * (p.y + q.y);
    }
    Flat flat;
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (az >= ax && az >= ay) {
        // A negative component swaps the two axes, which turns a clockwise outline
        // counter-clockwise. A unit square run clockwise in the xy plane gives nz = -2, so u is y
        // and v is x.
        flat.u = nz > 0 ? 0 : 1;
        flat.v = nz > 0 ? 1 : 0;
    } else if (ax >= ay) {
        flat.u = nx > 0 ? 1 : 2;
        flat.v = nx > 0 ? 2 : 1;
    } else {
        flat.u = ny > 0 ? 2 : 0;
        flat.v = ny > 0 ? 0 : 2;
    }
    auto u_of = [&](std::uint32_t p) { return flat.x(pts[p], flat.u); };
    auto v_of = [&](std::uint32_t p) { return flat.x(pts[p], flat.v); };

    // The ring with its side points, and who is on the boundary.
    Region whole;
    std::unordered_map<std::uint32_t, int> degree;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> links;
    // Both directions are stored, so the length of a point's list is the number of segments that
    // meet there.
    for (const auto& [a, b] : input.segments) {
        links[a].push_back(b);
        links[b].push_back(a);
    }
    std::vector<std::uint32_t> boundary;
    for (std::size_t k = 0; k < n; ++k) {
        whole.outer.push_back(input.ring[k]);
        const auto at_corner = links.find(input.ring[k]);
        if (at_corner != links.end()) {
            // Without contact no seam may meet a corner. With it, exactly one segment may, and the
            // corner then starts or ends a chain like a side point.
            if (!input.contact || at_corner->second.size() != 1) {
                why = "a seam through a corner";
                return false;
            }
            boundary.push_back(input.ring[k]);
        }
        for (std::uint32_t p : input.side_points[k]) {
            whole.outer.push_back(p);
            const auto it = links.find(p);
            // The point stays in the outer ring, so the piece keeps it as a corner, but no chain
            // starts from it.
            if (input.contact && it == links.end()) continue;
            boundary.push_back(p);
            if (it == links.end() || it->second.size() != 1) {
                why = "a seam that does not leave a face through its side";
                return false;
            }
        }
    }
    std::unordered_map<std::uint32_t, char> on_boundary;
    for (std::uint32_t p : boundary) on_boundary[p] = 1;
    // Exactly two neighbours at each inner point leave the walks below one way onward and make
    // next[1] valid to read.
    for (const auto& [p, list] : links) {
        if (!on_boundary.count(p) && list.size() != 2) {
            why = "a seam that branches inside a face";
            return false;
        }
    }

    std::vector<Region> regions{std::move(whole)};
    std::unordered_map<std::uint32_t, std::uint32_t> owner;  // boundary point -> region
    for (std::uint32_t p : boundary) owner[p] = 0;
    std::unordered_map<std::uint32_t, char> visited;

    // Chains from side to side.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t start : boundary) {
        // The far end of an earlier chain is also in boundary; skipping it keeps the same chain
        // from being cut twice.
        if (visited.count(start)) continue;
        chain.assign(1, start);
        visited[start] = 1;
        std::uint32_t prev = start, at = links[start][0];
        while (true) {
            if (visited.count(at)) {
                why = "a seam that runs into itself";
                return false;
            }
            visited[at] = 1;
            chain.push_back(at);
            if (on_boundary.count(at)) break;
            const std::vector<std::uint32_t>& next = links[at];
            const std::uint32_t to = next[0] != prev ? next[0] : next[1];
            prev = at;
            at = to;
        }
        const std::uint32_t end = chain.back();
        if (!on_boundary.count(end) || chain.size() < 2) {
            why = "a seam that ends inside a face";
            return false;
        }
        const std::uint32_t r = owner[start];
        // Ends in different regions mean an earlier chain lies between them. With p, q, r, s in
        // order round the ring, cutting p-r leaves q in the old region and s in the new one, so
        // q-s is refused.
        if (owner[end] != r) {
            why = "seams that cross inside a face";
            return false;
        }
        const std::vector<std::uint32_t> outer = std::move(regions[r].outer);
        const std::size_t m = outer.size();
        const std::size_t i = std::find(outer.begin(), outer.end(), start) - outer.begin();
        const std::size_t j = std::find(outer.begin(), outer.end(), end) - outer.begin();
        Region first, second;
        // Both halves keep the face's winding. For outer {0, 8, 1, 2, 9, 3} and chain {8, 7, 9}, i
        // is 1 and j is 4: first becomes {8, 1, 2, 9, 7} and second {9, 3, 0, 8, 7}.
        for (std::size_t k = i;; k = (k + 1) % m) {
            first.outer.push_back(outer[k]);
            if (k == j) break;
        }
        // The inner chain points run backwards here and forwards in second. A chain of two points
        // has none, and k starts at 0 and adds nothing.
        for (std::size_t k = chain.size() - 2; k >= 1; --k) first.outer.push_back(chain[k]);
        for (std::size_t k = j;; k = (k + 1) % m) {
            second.outer.push_back(outer[k]);
            if (k == i) break;
        }
        for (std::size_t k = 1; k + 1 < chain.size(); ++k) second.outer.push_back(chain[k]);
        regions[r] = std::move(first);
        const std::uint32_t added = std::uint32_t(regions.size());
        // Points left in first keep r. The chain's own two ends move to the new region too, which
        // does no harm since both are visited.
        for (std::uint32_t p : second.outer) {
            if (on_boundary.count(p)) owner[p] = added;
        }
        regions.push_back(std::move(second));
    }

    // Closed loops, largest first, each into the innermost region around it.
    struct Loop {
        std::vector<std::uint32_t> points;
        double area = 0;
    };
    std::vector<Loop> loops;
    for (const auto& [p, list] : links) {
        (void)list;
        // Whatever the chains left unvisited has two neighbours, so the walk can only come back to
        // p.
        if (visited.count(p)) continue;
        Loop loop;
        std::uint32_t prev = kNone, at = p;
        while (!visited.count(at)) {
            visited[at] = 1;
            loop.points.push_back(at);
            const std::vector<std::uint32_t>& next = links[at];
            const std::uint32_t to = next[0] != prev ? next[0] : next[1];
            prev = at;
            at = to;
        }
        // A segment listed twice between the same two points gives a loop of two points and is
        // refused here.
        if (at != p || loop.points.size() < 3) {
            why = "a seam loop that does not close";
            return false;
        }
        for (std::size_t k = 0; k < loop.points.size(); ++k) {
            const std::uint32_t a = loop.points[k], b = loop.points[(k + 1) % loop.points.size()];
            // The shoelace sum, twice the signed area; the missing half does not matter for the
            // sign or the sorting.
            loop.area += u_of(a) * v_of(b) - u_of(b) * v_of(a);
        }
        if (loop.area < 0) {
            std::reverse(loop.points.begin(), loop.points.end());
            loop.area = -loop.area;
        }
        loops.push_back(std::move(loop));
    }
    // The map's order is no order: sort by area, ties by the smallest point id.
    for (Loop& l : loops) {
        // Starting at the smallest id gives points[0] a fixed meaning for the tie-break and for
        // the containment test, whatever point the map began with.
        std::rotate(l.points.begin(), std::min_element(l.points.begin(), l.points.end()),
                    l.points.end());
    }
    std::sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) {
        return a.area != b.area ? a.area > b.area : a.points[0] < b.points[0];
    });
    auto contains = [&](const std::vector<std::uint32_t>& ring, std::uint32_t p) {
        const double x = u_of(p), y = v_of(p);
        bool in = false;
        for (std::size_t k = 0, l = ring.size() - 1; k < ring.size(); l = k++) {
            const double xk = u_of(ring[k]), yk = v_of(ring[k]);
            const double xl = u_of(ring[l]), yl = v_of(ring[l]);
            // The half-open comparison counts a corner level with p for one of its sides only when
            // the ring passes through that height, and it rules out yl == yk before the division.
            if ((yk > y) != (yl > y) && x < (xl - xk) * (y - yk) / (yl - yk) + xk) in = !in;
        }
        return in;
    };
    for (Loop& loop : loops) {
        std::size_t host = regions.size();
        // Going backwards meets the smallest loops first. With nested loops of area 9 and 1, the
        // larger is already the last region when the smaller is placed, so the smaller becomes its
        // hole and not the face's. One point stands for the loop, which holds as long as seams do
        // not cross.
        for (std::size_t r = regions.size(); r-- > 0;) {
            if (contains(regions[r].outer, loop.points[0])) {
                host = r;
                break;
            }
        }
        if (host == regions.size()) {
            why = "a seam loop outside its face";
            return false;
        }
        // The reversed copy must be made before the loop's points are moved into their own region
        // below.
        std::vector<std::uint32_t> hole(loop.points.rbegin(), loop.points.rend());
        regions[host].holes.push_back(std::move(hole));
        regions.push_back(Region{std::move(loop.points), {}});
    }

    for (Region& region : regions) {
        // A chain straight between two neighbouring ring points leaves a region of just those two.
        // Pieces of earlier regions may already be in out when this returns false.
        if (region.outer.size() < 3) {
            why = "a piece without area";
            return false;
        }
        if (region.holes.empty()) {
            // A face with no segments also ends here, as one piece with its whole ring and cut
            // set.
            out.push_back({input.face, std::move(region.outer), true});
            continue;
        }
        // Triangles of a piece with holes, flattened about the piece's first corner.
        const double u0 = u_of(region.outer[0]), v0 = v_of(region.outer[0]);
        std::vector<std::uint32_t> all = region.outer;
        std::vector<Vec2> outer;
        // The subtraction is done in double before narrowing: 500000.01 would round to 500000 as a
        // float, while the offset 0.01 survives.
        for (std::uint32_t p : region.outer) outer.push_back({float(u_of(p) - u0), float(v_of(p) - v0)});
        std::vector<std::vector<Vec2>> holes;
        for (const auto& h : region.holes) {
            holes.emplace_back();
            for (std::uint32_t p : h) {
                holes.back().push_back({float(u_of(p) - u0), float(v_of(p) - v0)});
                all.push_back(p);
            }
        }
        const std::vector<TriangleIndices> tris = triangulate_with_holes(outer, holes);
        // Triangles over V points with h holes number V - 2 + 2h: a square with a square hole has
        // 8 points and needs 8. Any other count means the region is not properly covered.
        if (tris.size() != all.size() - 2 + 2 * region.holes.size()) {
            why = "a piece with holes that cannot be cut into triangles";
            return false;
        }
        std::vector<std::vector<std::uint32_t>> polys;
        // Triangle indices count the outer points first and then each hole's in turn, the order in
        // which all was filled.
        for (const TriangleIndices& t : tris) polys.push_back({all[t.a], all[t.b], all[t.c]});
        merge_slivers(pts, polys);
        for (std::vector<std::uint32_t>& poly : polys) {
            if (!poly.empty()) out.push_back({input.face, std::move(poly), true});
        }
    }
    return true;
}

}  // namespace zelkor
