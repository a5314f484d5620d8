// The plan drawing of a storey: faces classified against the level section plane (pass 1),
// duplicate cut segments dropped (pass 2), the spans of cut segments buried by an opposed
// segment on the same line removed (pass 3, a sort per supporting line), the Cut lines
// emitted (pass 4) and chained into poche rings with holes, plus drawn curves and guides
// (pass 5). Maps are keyed by quantised integers under FNV-1a 64; linear apart from sorts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/foundation/hash_mix.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "tools/plan.h"
#include "tools/ring_box_index.h"

namespace zelkor {

namespace {

// One full turn in radians; the ring walk uses it to bring a turn angle into the range just above
// 0 up to a full turn.
constexpr float kPlanTwoPi = 6.2831855f;

// Hashes the raw bytes of the key, so a key type must have no padding and must store equal values
// as equal bytes. LineKey qualifies because it is three 64-bit integers; a float member would
// break this, since 0.0 and -0.0 compare equal but differ in bytes.
struct Fnv1a {
    template <class Key>
    std::size_t operator()(const Key& key) const {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&key);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::size_t i = 0; i < sizeof(Key); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
        return std::size_t(h);
    }
};

// A set of ordered pairs of 32-bit ids below the largest: open addressing over the pair as
// one 64-bit word, sized once for the pairs expected (at most half full, grown if passed).
class IdPairSet {
  public:
    explicit IdPairSet(std::size_t expected) { slots_.assign(capacity_for(expected), kEmpty); }

    // True when the pair was not in the set (and is now).
    bool insert(std::uint32_t a, std::uint32_t b) {
        // Growing before the probe keeps at least half of the slots empty, and the endless loop
        // below relies on that to meet an empty slot.
        if (2 * (used_ + 1) > slots_.size()) grow();
        // The first id takes the high half, so (a, b) and (b, a) are different words and a segment
        // never matches its own reverse.
        const std::uint64_t word = (std::uint64_t{a} << 32) | b;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix64_half(word) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == word) return false;
            if (slots_[i] == kEmpty) {
                slots_[i] = word;
                ++used_;
                return true;
            }
        }
    }

  private:
    // The word of the pair (0xffffffff, 0xffffffff) marks a free slot, which is why that pair
    // can't be stored.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    static std::size_t capacity_for(std::size_t n) {
        // The capacity stays a power of two so that a hash can be masked instead of divided. For
        // 100 expected pairs it must reach 202, so it doubles from 64 to 256.
        std::size_t c = 64;
        while (c < 2 * (n + 1)) c *= 2;
        return c;
    }
    // Doubles the table and files every word again, because its home slot depends on the mask. No
    // equality test is needed here: the words of the old table are already distinct.
    void grow() {
        std::vector<std::uint64_t> old(2 * slots_.size(), kEmpty);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t w : old) {
            if (w == kEmpty) continue;
            std::size_t i = mix64_half(w) & mask;
            while (slots_[i] != kEmpty) i = (i + 1) & mask;
            slots_[i] = w;
        }
    }
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

// Identifies a supporting line whichever way a segment runs along it: r and s are the line's unit
// normal in thousandths, offset its signed distance from the origin in weld units. With a weld of
// 1e-4, the segments (0,3) to (2,3) and (2,3) to (0,3) both give r 0, s 1000, offset 30000.
struct LineKey {
    std::int64_t r = 0;
    std::int64_t s = 0;
    std::int64_t offset = 0;
    bool operator==(const LineKey&) const = default;
};

// The nearest integer of v, saturated for values beyond the 64-bit range (and 0 for NaN).
std::int64_t quantise(double v) {
    // NaN is the one value that differs from itself. It must be caught here, as both range tests
    // below are false for it.
    if (!(v == v)) return 0;
    // The bound lies a little under 2^63, about 9.223e18, so what reaches llround fits its result
    // type.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return std::llround(v);
}

// A directed piece of the cut. The direction carries meaning: it is the face normal turned a
// quarter turn counter-clockwise, so the side the normal points away from lies on the left. Later
// passes must keep it.
struct Segment {
    float x0, y0, x1, y1;
    std::int32_t face;
};

float seg_length(const Segment& s) {
    return std::hypot(s.x1 - s.x0, s.y1 - s.y0);
}

// Pass 1 for one cut face: the crossings sorted along the trace direction, paired.
void cut_face_segments(const Mesh& mesh, std::uint32_t face, const std::vector<std::uint32_t>& ring,
                       float z, float t, std::vector<Vec2>& points, std::vector<Segment>& out) {
    const Vec3 n = mesh.faces()[face].normal;
    const float len = std::hypot(n.x, n.y);
    // A level face has no horizontal normal part and so no trace direction. The negated test also
    // rejects a NaN length.
    if (!(len >= 1e-6f)) return;
    // The normal turned 90 degrees counter-clockwise: a face looking along (1, 0) is traced along
    // (0, 1).
    const float dx = -n.y / len;
    const float dy = n.x / len;
    mesh.section_face_at_plane(ring, z, t, points);
    std::stable_sort(points.begin(), points.end(), [&](const Vec2& a, const Vec2& b) {
        return a.x * dx + a.y * dy < b.x * dx + b.y * dy;
    });
    // Along the trace the face is entered and left in turn, so consecutive crossings bound its
    // solid parts. Crossings at 0, 1, 3 and 4 give the segments 0 to 1 and 3 to 4, leaving the gap
    // between. An unpaired last crossing yields nothing.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        Vec2 a = points[i];
        Vec2 b = points[i + 1];
        if (a.x == b.x && a.y == b.y) continue;
        if ((b.x - a.x) * dx + (b.y - a.y) * dy < 0.0f) std::swap(a, b);
        out.push_back(Segment{a.x, a.y, b.x, b.y, std::int32_t(face)});
    }
}

// Pass 3: removes the spans that opposed segments on one supporting line share.
void remove_buried_spans(std::vector<Segment>& segs, float weld, PlanDrawing& plan) {
    // One segment as an interval on its line: tmin and tmax are positions along the common unit
    // direction (cx, cy), and along tells whether the segment itself runs that way.
    struct Member {
        double tmin, tmax;
        std::uint32_t seg;
        bool along;
        float cx, cy;
    };
    std::unordered_map<LineKey, std::vector<Member>, Fnv1a> lines;
    // Lines are handled in the order first met, so the output doesn't depend on the iteration
    // order of the hash map.
    std::vector<LineKey> order;
    for (std::uint32_t i = 0; i < segs.size(); ++i) {
        const Segment& s = segs[i];
        const float len = seg_length(s);
        // Too short to have a direction; such a segment joins no line and passes through
        // unchanged.
        if (!(len >= 1e-9f)) continue;
        float ux = (s.x1 - s.x0) / len;
        float uy = (s.y1 - s.y0) / len;
        std::int64_t r = quantise(double(-uy) / 0.001);
        std::int64_t q = quantise(double(ux) / 0.001);
        bool along = true;
        // Picks one of the two directions of a line so that opposed segments share a key. For
        // (0,0) to (0,2) the direction is (0,1), giving q 0 and r -1000; it is flipped to (0,-1)
        // with r 1000, and the interval becomes -2 to 0 with along false.
        if (q < 0 || (q == 0 && r < 0)) {
            r = -r;
            q = -q;
            ux = -ux;
            uy = -uy;
            along = false;
        }
        const LineKey key{r, q, quantise((double(ux) * s.y0 - double(uy) * s.x0) / weld)};
        const double t0 = double(ux) * s.x0 + double(uy) * s.y0;
        const double t1 = double(ux) * s.x1 + double(uy) * s.y1;
        auto [it, fresh] = lines.try_emplace(key);
        if (fresh) order.push_back(key);
        it->second.push_back(Member{std::min(t0, t1), std::max(t0, t1), i, along, ux, uy});
    }
    std::vector<std::uint8_t> removed(segs.size(), 0);
    std::vector<Segment> added;
    std::vector<std::pair<double, double>> overlaps;
    for (const LineKey& key : order) {
        const std::vector<Member>& members = lines[key];
        // Per direction, members sorted by start with the running maximum of their ends, so
        // the opposed members reaching into an interval are found without a pairwise scan.
        std::vector<std::uint32_t> by_dir[2];
        for (std::uint32_t m = 0; m < members.size(); ++m) by_dir[members[m].along ? 1 : 0].push_back(m);
        // reach[d][k] is the furthest end among the first k + 1 members. For the intervals 0-10,
        // 1-2 and 3-4 it is 10 throughout, so a search around 5-6 doesn't stop at 3-4 and still
        // finds 0-10.
        std::vector<double> reach[2];
        for (int d = 0; d < 2; ++d) {
            std::stable_sort(by_dir[d].begin(), by_dir[d].end(), [&](std::uint32_t a, std::uint32_t b) {
                return members[a].tmin < members[b].tmin;
            });
            double run = -INFINITY;
            for (std::uint32_t m : by_dir[d]) {
                run = std::max(run, members[m].tmax);
                reach[d].push_back(run);
            }
        }
        for (const Member& m : members) {
            const int other = m.along ? 0 : 1;
            const std::vector<std::uint32_t>& opp = by_dir[other];
            overlaps.clear();
            // Opposed members starting before m ends, walked back while any can still reach m.
            std::size_t j = std::lower_bound(opp.begin(), opp.end(), m.tmax,
                                             [&](std::uint32_t a, double v) {
                                                 return members[a].tmin < v;
                                             }) -
                            opp.begin();
            while (j > 0) {
                --j;
                // No member from here back to the first ends beyond the start of m, so none of
                // them can overlap it.
                if (reach[other][j] <= m.tmin) break;
                const Member& o = members[opp[j]];
                if (o.seg == m.seg) continue;
                const double s = std::max(m.tmin, o.tmin);
                const double e = std::min(m.tmax, o.tmax);
                // Contact no longer than the weld distance, such as two segments meeting end to
                // end, doesn't count as buried.
                if (e - s > weld) overlaps.emplace_back(s, e);
            }
            if (overlaps.empty()) continue;
            // Counts segments that lose a span, not pairs: two equal opposed segments add 2.
            ++plan.buried_overlaps;
            removed[m.seg] = 1;
            std::sort(overlaps.begin(), overlaps.end());
            std::vector<std::pair<double, double>> merged;
            for (const auto& ov : overlaps) {
                // Overlaps that touch or leave a gap of at most the weld distance are joined,
                // which works in one sweep because they are sorted by start.
                if (!merged.empty() && ov.first <= merged.back().second + weld) {
                    merged.back().second = std::max(merged.back().second, ov.second);
                } else {
                    merged.push_back(ov);
                }
            }
            const Segment& src = segs[m.seg];
            // Points on the line: the start point moved along c to parameter t.
            const double base = double(m.cx) * src.x0 + double(m.cy) * src.y0;
            auto at = [&](double t, float& x, float& y) {
                x = float(src.x0 + m.cx * (t - base));
                y = float(src.y0 + m.cy * (t - base));
            };
            auto emit = [&](double a, double b) {
                if (!(b - a > weld)) return;
                Segment g{};
                g.face = src.face;
                // The remaining piece keeps the direction of its source, since the ring walk
                // follows segments from start to end. A segment running against the common
                // direction therefore starts at the larger parameter.
                if (m.along) {
                    at(a, g.x0, g.y0);
                    at(b, g.x1, g.y1);
                } else {
                    at(b, g.x0, g.y0);
                    at(a, g.x1, g.y1);
                }
                added.push_back(g);
            };
            // Emits what lies between the merged overlaps. An interval 0 to 5 with overlaps 1-2
            // and 3-4 leaves 0-1, 2-3 and 4-5; a fully covered one leaves nothing.
            double cur = m.tmin;
            for (const auto& ov : merged) {
                emit(cur, ov.first);
                cur = std::max(cur, ov.second);
            }
            emit(cur, m.tmax);
        }
    }
    std::vector<Segment> kept;
    kept.reserve(segs.size() + added.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (!removed[i]) kept.push_back(segs[i]);
    }
    kept.insert(kept.end(), added.begin(), added.end());
    segs.swap(kept);
}

float angle_of(const Point2d& from, const Point2d& to) {
    return std::atan2(float(to.y - from.y), float(to.x - from.x));
}

double ring_area(const std::vector<PlanPoint>& pts) {
    std::vector<Vec2> ring;
    ring.reserve(pts.size());
    for (const PlanPoint& p : pts) ring.push_back(Vec2{p.x, p.y});
    return signed_area_2d(ring);
}

// Even-odd test: counts the edges crossed by a ray from the point towards positive x. An empty
// ring holds nothing.
bool ring_holds(const std::vector<PlanPoint>& ring, PlanPoint p) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const PlanPoint& a = ring[i];
        const PlanPoint& b = ring[j];
        // The strict comparison puts a vertex at the ray's height on the lower side for both its
        // edges, so passing through it isn't counted twice, and level edges are skipped.
        if ((a.y > p.y) == (b.y > p.y)) continue;
        const double dy = double(b.y) - a.y;
        if (!(std::fabs(dy) > 1e-20)) continue;
        const double x = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / dy;
        if (x > p.x) inside = !inside;
    }
    return inside;
}

// Pass 5.1 to 5.3: the cut segments as a directed graph walked into rings by the smallest
// turn, then holes given their smallest enclosing ring.
void poche_rings(const std::vector<Segment>& segs, float weld, PlanDrawing& plan) {
    PointWelder2d welder(weld, WeldRule::Square);
    welder.reserve(2 * segs.size());
    struct GraphEdge {
        std::uint32_t from, to;
    };
    std::vector<GraphEdge> edges;
    edges.reserve(segs.size());
    for (const Segment& s : segs) {
        const std::uint32_t a = welder.find_or_add(Point2d{s.x0, s.y0});
        const std::uint32_t b = welder.find_or_add(Point2d{s.x1, s.y1});
        // A segment whose ends weld to one node has no direction to walk and would close a ring at
        // once.
        if (a != b) edges.push_back(GraphEdge{a, b});
    }
    const std::vector<Point2d>& nodes = welder.points();
    // Each node's outgoing edges, ascending, as one list cut by offsets.
    std::vector<std::uint32_t> out_first(nodes.size() + 1, 0);
    std::vector<std::uint32_t> touch(nodes.size(), 0);
    for (const GraphEdge& e : edges) {
        ++out_first[e.from + 1];
        ++touch[e.from];
        ++touch[e.to];
    }
    for (std::size_t v = 0; v < nodes.size(); ++v) out_first[v + 1] += out_first[v];
    std::vector<std::uint32_t> outgoing(edges.size());
    {
        std::vector<std::uint32_t> fill(out_first.begin(), out_first.end() - 1);
        for (std::uint32_t e = 0; e < edges.size(); ++e) outgoing[fill[edges[e].from]++] = e;
    }
    // A plain corner is touched twice, by one edge arriving and one leaving; more means that
    // several chains meet there.
    for (std::uint32_t c : touch) plan.junction_nodes += c > 2 ? 1 : 0;

    std::vector<std::uint8_t> walked(edges.size(), 0);
    for (std::uint32_t first = 0; first < edges.size(); ++first) {
        if (walked[first]) continue;
        const std::uint32_t start = edges[first].from;
        std::vector<PlanPoint> pts;
        std::uint32_t cur = first;
        std::size_t steps = 0;
        while (true) {
            walked[cur] = 1;
            const std::uint32_t from = edges[cur].from;
            const std::uint32_t to = edges[cur].to;
            pts.push_back(PlanPoint{float(nodes[from].x), float(nodes[from].y)});
            ++steps;
            // The walk closes on returning to its first node. Rings of fewer than three points
            // have no area and are dropped without being counted as open.
            if (to == start) {
                if (pts.size() >= 3) plan.poche_rings.push_back(PocheRing{std::move(pts), 0, 0});
                break;
            }
            const float back = angle_of(nodes[to], nodes[from]);
            std::uint32_t best = UINT32_MAX;
            float best_turn = 0.0f;
            for (std::uint32_t k = out_first[to]; k < out_first[to + 1]; ++k) {
                const std::uint32_t e = outgoing[k];
                if (walked[e]) continue;
                // The clockwise angle from the way back to the candidate edge. Arriving eastwards,
                // the way back is 3.14; an edge north gives 1.57, east 3.14 and south 4.71, so the
                // sharpest left turn wins. With the solid on the left, this keeps areas that touch
                // at a corner in separate rings. Going straight back gives 0, which is raised to a
                // full turn and so comes last.
                float c = back - angle_of(nodes[to], nodes[edges[e].to]);
                while (c <= 1e-6f) c += kPlanTwoPi;
                while (c > kPlanTwoPi) c -= kPlanTwoPi;
                if (best == UINT32_MAX || c < best_turn) {
                    best = e;
                    best_turn = c;
                }
            }
            // A dead end: the points gathered so far are discarded, and their edges stay marked as
            // walked, so no later walk uses them.
            if (best == UINT32_MAX || steps > edges.size() + 1) {
                ++plan.open_chains;
                break;
            }
            cur = best;
        }
    }

    // Runs parallel to plan.poche_rings, which gains no ring from here on, so one index serves the
    // areas, the boxes and the rings.
    std::vector<double> areas;
    areas.reserve(plan.poche_rings.size());
    for (PocheRing& r : plan.poche_rings) {
        areas.push_back(ring_area(r.points));
        r.hole = areas.back() < 0.0 ? 1 : 0;
    }
    std::vector<RingBox> boxes;
    boxes.reserve(plan.poche_rings.size());
    for (const PocheRing& r : plan.poche_rings) boxes.push_back(ring_box(r.points));
    RingBoxIndex index(boxes);
    for (std::size_t h = 0; h < plan.poche_rings.size(); ++h) {
        PocheRing& hole = plan.poche_rings[h];
        if (!hole.hole) continue;
        std::size_t parent = SIZE_MAX;
        for (const std::size_t o : index.candidates(hole.points[0].x, hole.points[0].y)) {
            if (o == h || plan.poche_rings[o].hole) continue;
            if (!ring_holds(plan.poche_rings[o].points, hole.points[0])) continue;
            // Of nested rings around a hole the innermost is its parent: between areas of 100 and
            // 16, the 16 wins.
            if (parent == SIZE_MAX || std::fabs(areas[o]) < std::fabs(areas[parent])) parent = o;
        }
        if (parent == SIZE_MAX) {
            // With no ring around it, it is kept as an ordinary ring. Since parent 0 is also a
            // valid ring index, readers must look at the hole flag first.
            hole.hole = 0;
        } else {
            hole.parent = parent;
        }
    }
}

}  // namespace

// The order of the passes matters. Duplicates go before the buried spans are sought, and those go
// before the rings are chained, so that the outlines of touching solids join instead of meeting
// along a shared inner line.
PlanDrawing build_plan(const Mesh& mesh, const PlanSettings& settings) {
    PlanDrawing plan;
    plan.section_z = settings.section_z;
    const float level = settings.level_tolerance > 0.0f ? settings.level_tolerance : 1e-6f;
    const float weld = settings.weld_tolerance > 0.0f ? settings.weld_tolerance : 1e-4f;
    const float z = settings.section_z;

    // Pass 1: faces.
    std::vector<Segment> raw;
    std::vector<std::uint32_t> ring;
    std::vector<Vec2> points;
    const auto& vertices = mesh.vertices();
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.is_face_visible(f)) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        bool valid = true;
        // A face with an out-of-range or dead vertex is left out entirely, even from the counts.
        // The range test must come before the vertex is read.
        for (std::uint32_t v : ring) valid = valid && v < vertices.size() && vertices[v].alive;
        if (!valid) continue;
        const std::int32_t cls = mesh.classify_face_against_plane(f, z, level);
        switch (cls) {
            case 0: ++plan.faces_cut; break;
            case 1: ++plan.faces_beyond; break;
            case 2: ++plan.faces_above; break;
            default: ++plan.faces_in_plane; break;
        }
        if (cls == 0) {
            cut_face_segments(mesh, f, ring, z, level, points, raw);
            continue;
        }
        // Faces lying in the section plane follow the setting for faces beyond it and are drawn as
        // Beyond lines.
        const bool draw = cls == 2 ? settings.above != 0 : settings.beyond != 0;
        if (!draw) continue;
        const std::uint8_t kind = cls == 2 ? kPlanLineHidden : kPlanLineBeyond;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vertex& a = vertices[ring[i]];
            const Vertex& b = vertices[ring[(i + 1) % ring.size()]];
            // Measured in plan, so a vertical edge, which shrinks to a point, draws no line.
            if (std::hypot(b.x - a.x, b.y - a.y) > weld) {
                plan.lines.push_back(PlanLine{a.x, a.y, b.x, b.y, kind, std::int32_t(f)});
            }
        }
    }
    plan.raw_cut_segments = raw.size();

    // Pass 2: a directed segment met again (by welded end points) is a duplicate.
    std::vector<Segment> kept;
    {
        PointWelder2d welder(weld, WeldRule::Square);
        welder.reserve(2 * raw.size());
        IdPairSet seen(raw.size());
        kept.reserve(raw.size());
        for (const Segment& s : raw) {
            const std::uint32_t a = welder.find_or_add(Point2d{s.x0, s.y0});
            const std::uint32_t b = welder.find_or_add(Point2d{s.x1, s.y1});
            // The first segment met stays and gives the line its face id. A reversed one counts as
            // new here, as the next pass needs both directions to find buried spans.
            if (!seen.insert(a, b)) {
                ++plan.duplicates_dropped;
                continue;
            }
            kept.push_back(s);
        }
    }

    // Pass 3 and 4.
    remove_buried_spans(kept, weld, plan);
    for (const Segment& s : kept) {
        plan.lines.push_back(PlanLine{s.x0, s.y0, s.x1, s.y1, kPlanLineCut, s.face});
    }

    if (!settings.hatch) return plan;
    poche_rings(kept, weld, plan);

    // Drawn curves and finite guides as Beyond lines.
    auto curve_line = [&](Vec3 a, Vec3 b) {
        if (distance(a, b) > 1e-6f) plan.lines.push_back(PlanLine{a.x, a.y, b.x, b.y, kPlanLineBeyond, -1});
    };
    for (const Curve& c : mesh.curves()) {
        if (!c.alive || c.points.size() < 2) continue;
        for (std::size_t i = 1; i < c.points.size(); ++i) curve_line(c.points[i - 1], c.points[i]);
        if (c.closed) curve_line(c.points.back(), c.points.front());
    }
    for (const Guide& g : mesh.guides()) {
        // An infinite guide has no ends to draw between and is left out.
        if (g.infinite == 0) curve_line(g.a, g.b);
    }
    return plan;
}

}  // namespace zelkor
