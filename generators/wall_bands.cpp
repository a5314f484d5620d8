// Wall bands: the band graph (welded nodes, two half-edges per segment sorted by angle at
// their node) and the boundary walk along the bands' right edges. Linear in the segments
// apart from the per-node sort; 32-bit floats throughout.
#include "generators/wall_bands.h"

#include <algorithm>
#include <cmath>

namespace zelkor {
namespace {

// Widens plan segments into bands and traces their outlines in stages that must run in this order:
// ends are welded into nodes, each node's half-edges are sorted and given slots, the walk follows
// the slots and collects corners, and those corners then show which segments are pinched.
// Half-edges refer to each other by index into one array, where the two of a segment sit side by
// side as twins. The walk also notes where each right edge starts and ends, which the pinch test
// reads. The weld distance here serves both node welding and ring cleaning.
constexpr float kWeld = 1e-4f;
// Cells several times the weld distance: a point within the weld distance of a node lies
// in the node's cell or one of its eight neighbours.
constexpr double kCell = 1e-3;

// One direction of a segment, seen from the node it leaves. left and right are offsets along the
// left normal of dir, so the reverse direction swaps and negates them: 0.2 and -0.1 become 0.1 and
// -0.2, and both pairs describe the same two lines.
struct BandHalfEdge {
    std::uint64_t node = 0;
    std::uint64_t twin = 0;
    std::uint64_t segment = 0;
    Vec2 dir;
    float angle = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    // Position in the node's list, valid only after that list has been sorted.
    std::uint64_t slot = 0;
};

Vec2 add(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 band_sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 scale(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
float dot2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// For unit vectors this is the sine of the angle from a to b, positive when b lies
// counter-clockwise of a.
float band_cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float plan_distance(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
Vec2 left_normal(Vec2 d) {
    return {-d.y, d.x};
}

// Rounds down rather than towards zero, so -0.0004 falls in cell -1 and 0.0004 in cell 0.
std::int64_t cell_of(float value) {
    const double c = std::floor(static_cast<double>(value) / kCell);
    // Far-out coordinates share the end cells: slower there, never wrong.
    return static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15));
}

std::uint64_t band_cell_key(std::int64_t cx, std::int64_t cy) {
    // Two cells that share a key only share a candidate list; distances decide.
    return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
           (static_cast<std::uint64_t>(cy) + 0x632BE59BD9B4E019ull);
}

// Returns a copy that still holds counts and outlines gathered so far, so ok has to be read first.
WallBandsResult refuse(WallBandsResult& result, const char* message) {
    result.ok = false;
    result.message = message;
    return result;
}

bool finite_plan(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

std::uint64_t find_or_add_band_node(BandNodeList& list, Vec2 point) {
    const std::int64_t cx = cell_of(point.x);
    const std::int64_t cy = cell_of(point.y);
    // One past the last index means "none found", and it is also the index a new node will get.
    std::uint64_t best = list.nodes.size();
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto found = list.cells.find(band_cell_key(cx + dx, cy + dy));
            if (found == list.cells.end()) continue;
            for (std::uint64_t n : found->second) {
                // A node never moves after its first point, so welding cannot creep along a row:
                // with x at 0, 0.00008 and 0.00016 the second point joins the first, and the third
                // starts a new node.
                if (n < best && plan_distance(list.nodes[n].position, point) <= kWeld) best = n;
            }
        }
    }
    if (best < list.nodes.size()) return best;
    list.nodes.push_back(BandNode{point, {}});
    list.cells[band_cell_key(cx, cy)].push_back(best);
    return best;
}

void clean_band_ring(std::vector<Vec2>& ring) {
    // Without this exit the resize below would grow an empty ring to one point.
    if (ring.empty()) return;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        if (plan_distance(ring[i], ring[kept - 1]) <= kWeld) continue;
        ring[kept++] = ring[i];
    }
    ring.resize(kept);
    while (ring.size() >= 2 && plan_distance(ring.back(), ring.front()) <= kWeld) ring.pop_back();
}

WallBandsResult wall_bands(const std::vector<WallSegment>& segments, float off_left,
                           float off_right, float mitre_limit) {
    WallBandsResult result;
    // A non-finite number would otherwise weld, sort and trace as garbage.
    bool finite = std::isfinite(off_left) && std::isfinite(off_right);
    for (const WallSegment& s : segments)
        finite = finite && finite_plan(s.start) && finite_plan(s.end);
    if (!finite) return refuse(result, "a number is not finite");
    if (segments.empty()) return refuse(result, "no segments");
    if (!(off_left - off_right > 1e-4f)) {
        return refuse(result, "band has no thickness (off_left must exceed off_right)");
    }

    BandNodeList nodes;
    std::vector<BandHalfEdge> half_edges;
    half_edges.reserve(segments.size() * 2);
    for (std::uint64_t i = 0; i < segments.size(); ++i) {
        const Vec2 a{segments[i].start.x, segments[i].start.y};
        const Vec2 b{segments[i].end.x, segments[i].end.y};
        const float length = plan_distance(b, a);
        if (!(length >= 1e-4f)) return refuse(result, "a segment is shorter than 0.1 mm");
        const Vec2 dir{(b.x - a.x) / length, (b.y - a.y) / length};
        const std::uint64_t na = find_or_add_band_node(nodes, a);
        const std::uint64_t nb = find_or_add_band_node(nodes, b);
        // The length test does not rule this out: ends at x 0 and 0.00015 both weld to an earlier
        // node at 0.00008.
        if (na == nb) return refuse(result, "a segment starts and ends at the same node");
        const std::uint64_t forward = half_edges.size();
        BandHalfEdge f;
        f.node = na;
        f.twin = forward + 1;
        f.segment = i;
        f.dir = dir;
        f.angle = std::atan2(dir.y, dir.x);
        f.left = off_left;
        f.right = off_right;
        BandHalfEdge r;
        r.node = nb;
        r.twin = forward;
        r.segment = i;
        r.dir = Vec2{-dir.x, -dir.y};
        r.angle = std::atan2(r.dir.y, r.dir.x);
        r.left = -off_right;
        r.right = -off_left;
        half_edges.push_back(f);
        half_edges.push_back(r);
        nodes.nodes[na].half_edges.push_back(forward);
        nodes.nodes[nb].half_edges.push_back(forward + 1);
    }
    // Ascending atan2 angles run counter-clockwise, so the next slot, wrapping at the end, is the
    // next band round the node.
    for (BandNode& node : nodes.nodes) {
        // Equal angles keep their order of arrival.
        std::stable_sort(node.half_edges.begin(), node.half_edges.end(),
                         [&](std::uint64_t x, std::uint64_t y) {
                             return half_edges[x].angle < half_edges[y].angle;
                         });
        for (std::uint64_t k = 0; k < node.half_edges.size(); ++k) {
            half_edges[node.half_edges[k]].slot = k;
        }
        result.max_degree = std::max<std::uint64_t>(result.max_degree, node.half_edges.size());
    }
    result.node_count = nodes.nodes.size();

    const float reach =
        std::max({std::fabs(off_left), std::fabs(off_right), (off_left - off_right) / 2.0f, 1e-4f});
    // A NaN limit fails the comparison and counts as 1. Offsets 0.3 and 0 with limit 4 accept
    // corners up to 1.2 from the node.
    const float threshold = (mitre_limit > 1.0f ? mitre_limit : 1.0f) * reach;

    const std::uint64_t count = half_edges.size();
    std::vector<Vec2> edge_start(count);
    std::vector<Vec2> edge_end(count);
    std::vector<std::uint8_t> visited(count, 0);
    const std::uint64_t step_limit = 2 * count + 8;
    for (std::uint64_t h0 = 0; h0 < count; ++h0) {
        if (visited[h0]) continue;
        std::vector<Vec2> ring;
        std::uint64_t steps = 0;
        std::uint64_t o = h0;
        for (;;) {
            ++steps;
            // Each half-edge has one successor and one predecessor, so a walk returns to its own
            // start; meeting a visited one elsewhere means the links disagree.
            if (visited[o] || steps > step_limit) {
                return refuse(result, "boundary walk did not close");
            }
            visited[o] = 1;
            const BandHalfEdge& out = half_edges[o];
            const BandNode& node = nodes.nodes[out.node];
            // The gap between out and the next band counter-clockwise is bounded by out's left
            // edge and next's right edge. At a free end the list has one entry, so u equals o.
            const std::uint64_t u = node.half_edges[(out.slot + 1) % node.half_edges.size()];
            const BandHalfEdge& next = half_edges[u];
            const Vec2 A = node.position;
            const Vec2 P = add(A, scale(left_normal(out.dir), out.left));
            const Vec2 Q = add(A, scale(left_normal(next.dir), next.right));
            const float cross = band_cross2(out.dir, next.dir);
            const bool parallel = std::fabs(cross) < 1e-6f;
            Vec2 corners[2];
            int corner_count = 0;
            if (u != o && !parallel) {
                // Solves P + s * out.dir lying on next's right edge. With the node at the origin,
                // out along x, next along y and offsets of 0.1 either side, P is (0, 0.1), Q is
                // (0.1, 0), s is 0.1 and the mitre is (0.1, 0.1).
                const float s = band_cross2(band_sub(Q, P), next.dir) / cross;
                const Vec2 mitre = add(P, scale(out.dir, s));
                if (plan_distance(mitre, A) <= threshold) corners[corner_count++] = mitre;
            }
            if (corner_count == 0) {
                // Collinear bands whose edges line up need one point. With offsets 0.3 and 0, two
                // segments drawn in opposite directions put P and Q 0.3 apart, which makes a step;
                // a free end also takes both points, giving its square end.
                if (parallel && std::fabs(band_cross2(band_sub(Q, P), out.dir)) <= 1e-4f) {
                    corners[corner_count++] = P;
                    ++result.straight_through;
                } else {
                    corners[corner_count++] = P;
                    corners[corner_count++] = Q;
                    if (!parallel) {
                        ++result.bevelled;
                    } else if (u != o) {
                        ++result.steps;
                    }
                }
            }
            for (int k = 0; k < corner_count; ++k) ring.push_back(corners[k]);
            // Out's left edge is its twin's right edge, and that one ends at this node, while
            // next's right edge starts here.
            edge_end[out.twin] = corners[0];
            edge_start[u] = corners[corner_count - 1];
            // Walking along next's right edge to its far end keeps the band on the left, which
            // makes outer boundaries counter-clockwise.
            const std::uint64_t following = next.twin;
            if (following == h0) break;
            o = following;
        }
        clean_band_ring(ring);
        if (ring.size() >= 3) result.outlines.push_back(std::move(ring));
    }
    if (result.outlines.empty()) return refuse(result, "every boundary loop was degenerate");

    std::vector<std::uint8_t> pinched(segments.size(), 0);
    for (std::uint64_t h = 0; h < count; ++h) {
        const BandHalfEdge& e = half_edges[h];
        const Vec2 A = nodes.nodes[e.node].position;
        // The right edge has shrunk to nothing or runs backwards. On a 0.15 segment with corners
        // cutting 0.1 off each end, it starts at 0.1 and ends at 0.05. The flag is per segment, so
        // both sides pinching counts once.
        if (dot2(band_sub(edge_start[h], A), e.dir) + 1e-4f >= dot2(band_sub(edge_end[h], A), e.dir)) {
            pinched[e.segment] = 1;
        }
    }
    for (std::uint8_t p : pinched) result.pinched_segments += p;
    result.ok = true;
    result.message = "";
    return result;
}

}  // namespace zelkor
