// The BSP tree of the booleans: planes, polygon splitting and the tree walks. Every walk
// keeps an explicit stack (the tree is as deep as the number of distinct planes), lists are
// moved between nodes, polygons that stay whole are moved rather than copied, and point
// classes go to the stack (to a per-thread scratch list for polygons of many corners). A clip
// given the tree's chains passes a stretch of planes a whole list lies beyond in one scan.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/solid/csg.h"

namespace zelkor {

CsgPlane plane_from_points(const std::vector<Vec3>& points) {
    CsgPlane plane;
    const std::size_t n = points.size();
    if (n < 3) return plane;
    const Vec3 s = newell_sum(points.data(), n);
    const float len = length(s);
    if (!(len >= 1e-12f) || !std::isfinite(len)) return plane;
    plane.normal = s * (1.0f / len);
    plane.w = dot(plane.normal, points[0]);
    plane.valid = 1;
    return plane;
}

CsgBall csg_ball_of(const std::vector<Vec3>& points) {
    CsgBall ball;
    if (points.empty()) return ball;
    Vec3 lo = points[0], hi = points[0];
    float largest = 0.0f;
    for (const Vec3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return ball;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    ball.centre = {lo.x + (hi.x - lo.x) * 0.5f, lo.y + (hi.y - lo.y) * 0.5f,
                   lo.z + (hi.z - lo.z) * 0.5f};
    double r2 = 0.0;
    for (const Vec3& p : points) {
        const double dx = double(p.x) - ball.centre.x, dy = double(p.y) - ball.centre.y,
                     dz = double(p.z) - ball.centre.z;
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    // Rounded up, so that the ball holds every point.
    ball.radius = std::nextafter(static_cast<float>(std::sqrt(r2) * (1.0 + 1e-9)),
                                 std::numeric_limits<float>::infinity());
    ball.largest = largest;
    ball.known = std::isfinite(ball.radius) ? 1 : 0;
    return ball;
}

namespace {

// The side every point of a polygon takes against the plane, where the polygon's ball shows
// it without reading the points: kCsgFront or kCsgBack, else kCsgSpanning (read them). A
// point's class comes from d = n.p - w in float, whose rounding stays below 5 units of the
// last place of |n|1 * largest + |w|; in double, the ball's centre gives d within
// |n|1 * radius of every point's. So where the centre's d clears the epsilon band by the
// radius and ten times that rounding, every point's float d lies beyond the band on that side.
class BallSide {
  public:
    explicit BallSide(const CsgPlane& plane)
        : nx_(plane.normal.x),
          ny_(plane.normal.y),
          nz_(plane.normal.z),
          w_(plane.w),
          l1_(std::fabs(nx_) + std::fabs(ny_) + std::fabs(nz_)),
          slack_(1e-6 * std::fabs(w_) + 1e-30) {}

    int side(const CsgBall& ball) const {
        if (!ball.known) return kCsgSpanning;
        const double at_centre = at(ball);
        const double reach = reach_of(spread(ball));
        if (at_centre - reach > kBand) return kCsgFront;
        if (at_centre + reach < -kBand) return kCsgBack;
        return kCsgSpanning;
    }
    // side(ball) == kCsgBack and == kCsgFront for a known ball, whose spread is given (the
    // two tests of side exclude each other, the reach being positive).
    bool behind(const CsgBall& ball, double ball_spread) const {
        return at(ball) + reach_of(ball_spread) < -kBand;
    }
    bool in_front(const CsgBall& ball, double ball_spread) const {
        return at(ball) - reach_of(ball_spread) > kBand;
    }
    // The part of the reach that depends on the ball alone.
    static double spread(const CsgBall& ball) {
        return double(ball.radius) + 1e-6 * double(ball.largest);
    }

  private:
    double at(const CsgBall& ball) const {
        return nx_ * ball.centre.x + ny_ * ball.centre.y + nz_ * ball.centre.z - w_;
    }
    double reach_of(double ball_spread) const { return l1_ * ball_spread + slack_; }

    static constexpr double kBand = kCsgEpsilon;
    double nx_, ny_, nz_, w_, l1_, slack_;
};

constexpr std::uint32_t kNoChain = std::numeric_limits<std::uint32_t>::max();

// The split of one polygon; a polygon that stays whole is copied, or moved when the caller
// hands it over, so that the tree walks, which own their lists, allocate only for pieces.
template <class Polygon, class CoplanarFront, class CoplanarBack, class Front, class Back>
void split_into(const CsgPlane& plane, const BallSide& by_ball, Polygon&& polygon,
                CoplanarFront& coplanar_front, CoplanarBack& coplanar_back, Front& front,
                Back& back) {
    const std::vector<Vec3>& pts = polygon.points;
    const std::size_t n = pts.size();
    // Point classes on the stack for the usual few corners, else in a per-thread list.
    constexpr std::size_t kOnStack = 32;
    std::uint8_t on_stack[kOnStack];
    std::uint8_t* types = on_stack;
    int kind = by_ball.side(polygon.ball);
    if (kind == kCsgSpanning) {  // the ball does not tell: the points do
        if (n > kOnStack) {
            thread_local std::vector<std::uint8_t> spilled;
            spilled.resize(n);
            types = spilled.data();
        }
        kind = kCsgCoplanar;
        for (std::size_t i = 0; i < n; ++i) {
            const float d = dot(plane.normal, pts[i]) - plane.w;
            const int t =
                d < -kCsgEpsilon ? kCsgBack : (d > kCsgEpsilon ? kCsgFront : kCsgCoplanar);
            kind |= t;
            types[i] = static_cast<std::uint8_t>(t);
        }
    }
    switch (kind) {
        case kCsgCoplanar:
            if (dot(plane.normal, polygon.plane.normal) > 0.0f) {
                coplanar_front.push_back(std::forward<Polygon>(polygon));
            } else {
                coplanar_back.push_back(std::forward<Polygon>(polygon));
            }
            return;
        case kCsgFront: front.push_back(std::forward<Polygon>(polygon)); return;
        case kCsgBack: back.push_back(std::forward<Polygon>(polygon)); return;
        default: break;
    }
    std::vector<Vec3> f, b;
    f.reserve(n + 1);
    b.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const int ti = types[i], tj = types[j];
        const Vec3 vi = pts[i], vj = pts[j];
        if (ti != kCsgBack) f.push_back(vi);
        if (ti != kCsgFront) b.push_back(vi);
        if ((ti | tj) == kCsgSpanning) {
            const float denom = dot(plane.normal, vj - vi);
            if (std::fabs(denom) > 1e-20f) {
                const float t = (plane.w - dot(plane.normal, vi)) / denom;
                const Vec3 v = vi + (vj - vi) * t;
                f.push_back(v);
                b.push_back(v);
            }
        }
    }
    const CsgPlane source = polygon.plane;
    if (f.size() >= 3) {
        const CsgBall ball = csg_ball_of(f);
        front.push_back({std::move(f), source, ball});
    }
    if (b.size() >= 3) {
        const CsgBall ball = csg_ball_of(b);
        back.push_back({std::move(b), source, ball});
    }
}

// The back list of a walk written over the list being split: the polygon at index i gives
// at most one back piece, stored at k <= i after the polygon has been read, so the back side
// (the long side on a chain of planes) needs no list of its own.
struct BackInPlace {
    std::vector<CsgPolygon>& list;
    std::size_t kept = 0;
    void push_back(CsgPolygon&& p) {
        if (&list[kept] != &p) list[kept] = std::move(p);
        ++kept;
    }
};

// Splits every polygon of the list by the plane: the front side (with coplanar_front) goes
// to front; the back side (with coplanar_back) stays in the list, in order.
void split_list(const CsgPlane& plane, std::vector<CsgPolygon>& list,
                std::vector<CsgPolygon>& front) {
    BackInPlace back{list};
    const BallSide by_ball(plane);
    for (std::size_t i = 0; i < list.size(); ++i) {
        split_into(plane, by_ball, std::move(list[i]), front, back, front, back);
    }
    list.resize(back.kept);
}

}  // namespace

void CsgPlane::split_polygon(const CsgPolygon& polygon, std::vector<CsgPolygon>& coplanar_front,
                             std::vector<CsgPolygon>& coplanar_back, std::vector<CsgPolygon>& front,
                             std::vector<CsgPolygon>& back) const {
    split_into(*this, BallSide(*this), polygon, coplanar_front, coplanar_back, front, back);
}

void CsgPlane::split_polygon(CsgPolygon&& polygon, std::vector<CsgPolygon>& coplanar_front,
                             std::vector<CsgPolygon>& coplanar_back, std::vector<CsgPolygon>& front,
                             std::vector<CsgPolygon>& back) const {
    split_into(*this, BallSide(*this), std::move(polygon), coplanar_front, coplanar_back, front,
               back);
}

struct CsgChains::Impl {
    // A path down the tree: from each node but the last to its back child where it has one,
    // else to its front child.
    struct Chain {
        std::vector<const CsgNode*> nodes;
        std::vector<BallSide> sides;      // of each node's plane
        std::vector<std::uint8_t> ahead;  // the next node is the front child (else the back)

        // The first position from `from` on (below `limit`) where the ball's test does not
        // place it wholly on the side of the next node; `limit` when it passes every one.
        std::uint32_t first_stop(const CsgBall& ball, std::uint32_t from,
                                 std::uint32_t limit) const {
            if (!ball.known) return from;
            const double ball_spread = BallSide::spread(ball);
            for (std::uint32_t k = from; k < limit; ++k) {
                if (!(ahead[k] ? sides[k].in_front(ball, ball_spread)
                               : sides[k].behind(ball, ball_spread))) {
                    return k;
                }
            }
            return limit;
        }
    };
    std::vector<Chain> chains;
    std::unordered_map<const CsgNode*, std::uint32_t> heads;  // chain of each chain's first node

    std::uint32_t chain_of(const CsgNode* node) const {
        const auto it = heads.find(node);
        return it == heads.end() ? kNoChain : it->second;
    }
};

CsgChains::CsgChains(const CsgNode& tree) : impl_(std::make_unique<Impl>()) {
    // Every child that does not go on its parent's chain starts one of its own; nodes
    // without a plane belong to none.
    std::vector<const CsgNode*> heads{&tree};
    while (!heads.empty()) {
        const CsgNode* node = heads.back();
        heads.pop_back();
        if (!node->plane.valid) continue;
        impl_->heads.emplace(node, static_cast<std::uint32_t>(impl_->chains.size()));
        Impl::Chain chain;
        while (node) {
            chain.nodes.push_back(node);
            chain.sides.emplace_back(node->plane);
            const CsgNode* next = node->back ? node->back.get() : node->front.get();
            if (node->back && node->front) heads.push_back(node->front.get());
            if (next && !next->plane.valid) {
                heads.push_back(next);  // not taken, but looked up as a head
                next = nullptr;
            }
            chain.ahead.push_back(next && next == node->front.get() ? 1 : 0);
            node = next;
        }
        impl_->chains.push_back(std::move(chain));
    }
}

CsgChains::~CsgChains() = default;

CsgNode::~CsgNode() {
    std::vector<std::unique_ptr<CsgNode>> stack;
    if (front) stack.push_back(std::move(front));
    if (back) stack.push_back(std::move(back));
    while (!stack.empty()) {
        std::unique_ptr<CsgNode> node = std::move(stack.back());
        stack.pop_back();
        if (node->front) stack.push_back(std::move(node->front));
        if (node->back) stack.push_back(std::move(node->back));
    }
}

// The back list of a build written over the polygon's own place in the list.
struct BackInItsPlace {
    CsgPolygon& slot;
    std::uint8_t& kept;
    void push_back(CsgPolygon&& p) {
        if (&slot != &p) slot = std::move(p);
        kept = 1;
    }
};

namespace {

bool same_plane(const CsgPlane& a, const CsgPlane& b) {
    return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z &&
           a.w == b.w;
}

}  // namespace

void CsgNode::build(std::vector<CsgPolygon> list) {
    // A list holds its polygons from `begin` on. The ball tests of a node's plane run over the
    // whole list first; then the back side stays in the list, each polygon or back piece in
    // its own place, and is packed towards the list's end: the polygons wholly behind the
    // plane (the long side on a chain of planes) are not moved.
    struct Part {
        CsgNode* node;
        std::vector<CsgPolygon> polys;
        std::size_t begin;
    };
    std::vector<Part> stack;
    stack.push_back({this, std::move(list), 0});
    std::vector<std::uint8_t> sides, kept;
    while (!stack.empty()) {
        Part part = std::move(stack.back());
        stack.pop_back();
        CsgNode* node = part.node;
        std::vector<CsgPolygon>& polys = part.polys;
        const std::size_t n = polys.size();
        if (part.begin == n) continue;
        if (!node->plane.valid) node->plane = polys[part.begin].plane;
        const CsgPlane& plane = node->plane;
        const BallSide by_ball(plane);
        sides.resize(n);
        kept.assign(n, 0);
        for (std::size_t i = part.begin; i < n; ++i) {
            sides[i] = static_cast<std::uint8_t>(by_ball.side(polys[i].ball));
        }
        std::vector<CsgPolygon> f;
        for (std::size_t i = part.begin; i < n; ++i) {
            if (same_plane(polys[i].plane, plane)) {
                // A polygon (or piece) of the node's own plane stays here even where it is not
                // flat within the band: its pieces keep that plane, so sending them on would
                // give each child the same plane and the same pieces again, without end.
                node->polygons.push_back(std::move(polys[i]));
                continue;
            }
            if (sides[i] == kCsgBack) {
                kept[i] = 1;
            } else if (sides[i] == kCsgFront) {
                f.push_back(std::move(polys[i]));
            } else {
                BackInItsPlace back{polys[i], kept[i]};
                split_into(plane, by_ball, std::move(polys[i]), node->polygons, node->polygons, f,
                           back);
            }
        }
        std::size_t top = n;
        for (std::size_t i = n; i-- > part.begin;) {
            if (!kept[i]) {
                std::vector<Vec3>().swap(polys[i].points);  // a split polygon's old points
                continue;
            }
            --top;
            if (top != i) polys[top] = std::move(polys[i]);
        }
        if (!f.empty()) {
            if (!node->front) node->front = std::make_unique<CsgNode>();
            stack.push_back({node->front.get(), std::move(f), 0});
        }
        if (top < n) {
            if (!node->back) node->back = std::make_unique<CsgNode>();
            stack.push_back({node->back.get(), std::move(polys), top});
        }
    }
}

std::vector<CsgPolygon> CsgNode::clip_polygons(std::vector<CsgPolygon> list,
                                               const CsgChains* chains) const {
    // Pre-order with the front side first, so pieces come out in the order of the
    // recursive definition: what survives in front, then what survives behind.
    const CsgChains::Impl* index = chains ? &chains->impl() : nullptr;
    auto chain_of = [&](const CsgNode* node) { return index ? index->chain_of(node) : kNoChain; };
    struct Visit {
        const CsgNode* node;
        std::vector<CsgPolygon> polys;
        std::uint32_t chain;  // kNoChain, or the chain of node and its position there
        std::uint32_t at;
    };
    std::vector<CsgPolygon> out;
    std::vector<Visit> stack;
    stack.push_back({this, std::move(list), chain_of(this), 0});
    while (!stack.empty()) {
        Visit visit = std::move(stack.back());
        stack.pop_back();
        const CsgNode* node = visit.node;
        std::vector<CsgPolygon>& polys = visit.polys;
        if (visit.chain != kNoChain) {
            // Where every polygon lies wholly on one side of a node's plane by its ball, the
            // whole list goes on unchanged to the child on that side, and nothing to the
            // other: go straight down the chain to the first node where that fails for some
            // polygon, or to the chain's last node.
            const CsgChains::Impl::Chain& chain = index->chains[visit.chain];
            std::uint32_t reach = static_cast<std::uint32_t>(chain.nodes.size()) - 1;
            for (const CsgPolygon& p : polys) {
                reach = chain.first_stop(p.ball, visit.at, reach);
                if (reach == visit.at) break;
            }
            node = chain.nodes[reach];
            visit.at = reach;
        }
        // The chain and position of a child: the next on this chain, or a chain's head.
        auto child_visit = [&](const CsgNode* child, std::vector<CsgPolygon>&& list) {
            if (visit.chain != kNoChain) {
                const CsgChains::Impl::Chain& chain = index->chains[visit.chain];
                if (visit.at + 1 < chain.nodes.size() && chain.nodes[visit.at + 1] == child) {
                    return Visit{child, std::move(list), visit.chain, visit.at + 1};
                }
            }
            return Visit{child, std::move(list), chain_of(child), 0};
        };
        if (!node->plane.valid) {
            for (CsgPolygon& p : polys) out.push_back(std::move(p));
            continue;
        }
        std::vector<CsgPolygon> f;
        split_list(node->plane, polys, f);
        std::vector<CsgPolygon>& b = polys;
        // Behind a leaf plane is inside: without a back child the back list goes.
        if (node->back && !b.empty()) stack.push_back(child_visit(node->back.get(), std::move(b)));
        if (node->front) {
            if (!f.empty()) stack.push_back(child_visit(node->front.get(), std::move(f)));
        } else {
            for (CsgPolygon& p : f) out.push_back(std::move(p));
        }
    }
    return out;
}

void CsgNode::clip_to(const CsgNode& other) {
    std::vector<CsgNode*> stack{this};
    while (!stack.empty()) {
        CsgNode* node = stack.back();
        stack.pop_back();
        node->polygons = other.clip_polygons(std::move(node->polygons));
        if (node->front) stack.push_back(node->front.get());
        if (node->back) stack.push_back(node->back.get());
    }
}

void CsgNode::invert() {
    std::vector<CsgNode*> stack{this};
    while (!stack.empty()) {
        CsgNode* node = stack.back();
        stack.pop_back();
        node->plane.normal = -node->plane.normal;
        node->plane.w = -node->plane.w;
        for (CsgPolygon& p : node->polygons) {
            std::reverse(p.points.begin(), p.points.end());
            p.plane.normal = -p.plane.normal;
            p.plane.w = -p.plane.w;
        }
        std::swap(node->front, node->back);
        if (node->front) stack.push_back(node->front.get());
        if (node->back) stack.push_back(node->back.get());
    }
}

void CsgNode::all_polygons(std::vector<CsgPolygon>& out) const {
    std::vector<const CsgNode*> stack{this};
    while (!stack.empty()) {
        const CsgNode* node = stack.back();
        stack.pop_back();
        out.insert(out.end(), node->polygons.begin(), node->polygons.end());
        if (node->back) stack.push_back(node->back.get());
        if (node->front) stack.push_back(node->front.get());
    }
}

}  // namespace zelkor
