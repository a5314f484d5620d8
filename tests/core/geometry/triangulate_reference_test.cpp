// The triangulator against a plain, unaccelerated transcription of the same rules (every ear
// test scans every remaining corner, every scan starts at list position 1, bridge pairs come
// from one full sort). The fast engine must give the same triangles in the same order wherever
// those rules use the joined ring up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "core/geometry/polygon2d.h"
#include "core/geometry/triangulate_ring.h"
#include "tests/core/geometry/polygon_fixtures.h"

namespace zelkor {
namespace {

struct P {
    double x, y;
    uint32_t index;
};

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}
double orient(const P& a, const P& b, const P& c) {
    return cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}
double d2(const P& a, const P& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

void clean(std::vector<P>& r) {
    std::vector<P> out;
    for (const P& p : r) {
        if (out.empty() || d2(p, out.back()) > 1e-18) out.push_back(p);
    }
    while (out.size() >= 2 && d2(out.back(), out.front()) <= 1e-18) out.pop_back();
    r = out;
}

double shoelace(const std::vector<P>& r) {
    double s = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const P& a = r[i];
        const P& b = r[(i + 1) % r.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s;
}

bool wedge(const P& a, const P& b, const P& c, const P& p) {
    if (cross(c.x - b.x, c.y - b.y, a.x - b.x, a.y - b.y) >= -1e-12) {
        return cross(p.x - b.x, p.y - b.y, a.x - b.x, a.y - b.y) > 1e-12 &&
               cross(b.x - p.x, b.y - p.y, c.x - p.x, c.y - p.y) > 1e-12;
    }
    return cross(p.x - b.x, p.y - b.y, c.x - b.x, c.y - b.y) < -1e-12 ||
           cross(b.x - p.x, b.y - p.y, a.x - p.x, a.y - p.y) < -1e-12;
}

bool crosses(const P& p1, const P& p2, const P& q1, const P& q2) {
    const double o1 = orient(q1, q2, p1), o2 = orient(q1, q2, p2);
    const double o3 = orient(p1, p2, q1), o4 = orient(p1, p2, q2);
    if (std::fabs(o1) <= 1e-12 || std::fabs(o2) <= 1e-12 || std::fabs(o3) <= 1e-12 ||
        std::fabs(o4) <= 1e-12) {
        return false;
    }
    return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0));
}

bool clear(const std::vector<P>& r, size_t i, const std::vector<P>& h, size_t j,
           const std::vector<std::vector<P>>& obstacles) {
    auto hits = [&](const std::vector<P>& ring, size_t skip) {
        for (size_t e = 0; e < ring.size(); ++e) {
            const size_t f = (e + 1) % ring.size();
            if (e == skip || f == skip) continue;
            if (crosses(r[i], h[j], ring[e], ring[f])) return true;
        }
        return false;
    };
    if (hits(r, i) || hits(h, j)) return false;
    for (const auto& o : obstacles) {
        if (hits(o, static_cast<size_t>(-1))) return false;
    }
    return true;
}

void bridge(std::vector<P>& r, const std::vector<P>& h, const std::vector<std::vector<P>>& obs) {
    const size_t n = r.size(), m = h.size();
    if (n <= 2 || m <= 2) return;
    struct Pair {
        double d;
        uint32_t i, j;
    };
    std::vector<Pair> pairs;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < m; ++j) pairs.push_back({d2(r[i], h[j]), i, j});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.d != b.d) return a.d < b.d;
        if (a.i != b.i) return a.i < b.i;
        return a.j < b.j;
    });
    const Pair* pick = nullptr;
    for (const Pair& p : pairs) {
        if (p.d > 1e-18) break;
        pick = &p;
        break;
    }
    for (size_t k = 0; !pick && k < pairs.size(); ++k) {
        const Pair& p = pairs[k];
        if (wedge(r[(p.i + n - 1) % n], r[p.i], r[(p.i + 1) % n], h[p.j]) &&
            wedge(h[(p.j + m - 1) % m], h[p.j], h[(p.j + 1) % m], r[p.i]) &&
            clear(r, p.i, h, p.j, obs)) {
            pick = &p;
        }
    }
    for (size_t k = 0; !pick && k < pairs.size(); ++k) {
        if (clear(r, pairs[k].i, h, pairs[k].j, obs)) pick = &pairs[k];
    }
    if (!pick) pick = &pairs[0];
    std::vector<P> out(r.begin(), r.begin() + pick->i + 1);
    for (size_t s = 0; s <= m; ++s) out.push_back(h[(pick->j + s) % m]);
    out.push_back(r[pick->i]);
    out.insert(out.end(), r.begin() + pick->i + 1, r.end());
    clean(out);
    r = out;
}

// `cleared` tells whether the ring was used up (the triangles cover it whole).
std::vector<TriangleIndices> clip(const std::vector<P>& ring, bool& cleared) {
    std::vector<TriangleIndices> out;
    const size_t n = ring.size();
    cleared = false;
    if (n < 3) return out;
    std::vector<uint32_t> pos(n);
    for (size_t i = 0; i < n; ++i) pos[i] = static_cast<uint32_t>(i);
    auto at = [&](size_t k) -> const P& { return ring[pos[k]]; };
    uint64_t budget = 4ull * n * n + 64;
    while (pos.size() >= 3 && budget > 0) {
        --budget;
        const size_t k = pos.size();
        bool cut = false;
        for (size_t step = 1; step <= k && !cut; ++step) {
            const size_t c = step % k, a = (c + k - 1) % k, b = (c + 1) % k;
            if (!(orient(at(a), at(c), at(b)) > 1e-12)) continue;
            bool ear = true;
            for (size_t o = 0; o < k && ear; ++o) {
                if (o == a || o == b || o == c) continue;
                const P& q = at(o);
                if (orient(at(a), at(c), q) >= 0 && orient(at(c), at(b), q) >= 0 &&
                    orient(at(b), at(a), q) >= 0 &&
                    !(orient(at((o + k - 1) % k), q, at((o + 1) % k)) > 1e-12)) {
                    ear = false;
                }
            }
            if (ear) {
                out.push_back({at(a).index, at(c).index, at(b).index});
                pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(c));
                cut = true;
            }
        }
        if (cut) continue;
        for (int pass = 0; pass < 2 && !cut; ++pass) {
            for (size_t c = 0; c < k && !cut; ++c) {
                const P& a = at((c + k - 1) % k);
                const P& b = at(c);
                const P& d = at((c + 1) % k);
                if (std::fabs(orient(a, b, d)) > 1e-12) continue;
                const bool repeat = d2(b, a) <= 1e-18 || d2(b, d) <= 1e-18;
                const bool on = (d.x - b.x) * (b.x - a.x) + (d.y - b.y) * (b.y - a.y) > 0;
                if (pass == 1 || repeat || on) {
                    pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(c));
                    cut = true;
                }
            }
        }
        if (cut) continue;
        size_t best = k;
        double best_v = 1e-12;
        for (size_t c = 0; c < k; ++c) {
            const P& a = at((c + k - 1) % k);
            const P& b = at(c);
            const P& d = at((c + 1) % k);
            const double v = orient(a, b, d);
            if (!(v > 1e-12 && v > best_v)) continue;
            bool empty = true;
            for (size_t o = 0; o < k && empty; ++o) {
                if (o == c) continue;
                const P& q = at(o);
                if (orient(a, b, q) > 1e-12 && orient(b, d, q) > 1e-12 && orient(d, a, q) > 1e-12) {
                    empty = false;
                }
            }
            if (empty) {
                best = c;
                best_v = v;
            }
        }
        if (best == k) break;
        out.push_back({at((best + k - 1) % k).index, at(best).index, at((best + 1) % k).index});
        pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(best));
    }
    cleared = pos.size() < 3;
    return out;
}

// The corner of the rings' box and the side of its square: the points are scaled into the
// unit square as (p - corner) / side.
struct Scaling {
    float x0, y0, side;
};
Scaling scaling_of(const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes) {
    float x0 = outer[0].x, x1 = x0, y0 = outer[0].y, y1 = y0;
    auto take = [&](const Vec2& p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const Vec2& p : outer) take(p);
    for (const auto& h : holes) {
        for (const Vec2& p : h) take(p);
    }
    return {x0, y0, std::max(x1 - x0, y1 - y0)};
}

// The written rules; `cleared` is false only where the joined ring could not be used up.
std::vector<TriangleIndices> reference(const std::vector<Vec2>& outer,
                                       const std::vector<std::vector<Vec2>>& holes, bool& cleared) {
    cleared = true;
    if (outer.size() < 3) return {};
    if (holes.empty() && is_convex_ring_2d(outer)) {
        std::vector<TriangleIndices> fan;
        for (uint32_t i = 2; i < outer.size(); ++i) fan.push_back({0, i - 1, i});
        return fan;
    }
    const auto [x0, y0, L] = scaling_of(outer, holes);
    if (!(L > 0)) return {};
    const double s = 1.0 / L;
    uint32_t idx = 0;
    auto prep = [&](const std::vector<Vec2>& r) {
        std::vector<P> out;
        for (const Vec2& p : r)
            out.push_back({(double(p.x) - x0) * s, (double(p.y) - y0) * s, idx++});
        clean(out);
        return out;
    };
    std::vector<P> ring = prep(outer);
    std::vector<std::vector<P>> hs;
    for (const auto& h : holes) hs.push_back(prep(h));
    if (ring.size() < 3) return {};
    const double sum = shoelace(ring);
    if (!(std::fabs(sum) > 1e-12)) return {};
    const bool flip = sum < 0;
    if (flip) std::reverse(ring.begin(), ring.end());
    std::vector<std::vector<P>> kept;
    for (auto& h : hs) {
        if (h.size() < 3) continue;
        const double hsum = shoelace(h);
        if (!(std::fabs(hsum) > 1e-12)) continue;
        if (hsum > 0) std::reverse(h.begin(), h.end());
        kept.push_back(h);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        bridge(ring, kept[k], std::vector<std::vector<P>>(kept.begin() + k + 1, kept.end()));
    }
    std::vector<TriangleIndices> out = clip(ring, cleared);
    if (flip) {
        for (auto& t : out) std::swap(t.b, t.c);
    }
    return out;
}

double signed_area(const std::vector<Vec2>& r) {
    double a = 0.0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Vec2& p = r[i];
        const Vec2& q = r[(i + 1) % r.size()];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2.0;
}

// The triangles' areas add up to the outline's less the holes'.
bool covers(const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes,
            const std::vector<TriangleIndices>& tris) {
    std::vector<Vec2> all = outer;
    double region = std::fabs(signed_area(outer));
    for (const auto& h : holes) {
        all.insert(all.end(), h.begin(), h.end());
        region -= std::fabs(signed_area(h));
    }
    double sum = 0.0;
    for (const TriangleIndices& t : tris) {
        sum += std::fabs(signed_area({all[t.a], all[t.b], all[t.c]}));
    }
    return std::fabs(sum - region) <= 1e-6 * std::fabs(signed_area(outer));
}

bool inside_ring(const std::vector<Vec2>& r, double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Every triangle's centroid lies inside the outline and outside every hole, and the triangles'
// areas add up to no more than the outline's.
bool within(const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes,
            const std::vector<TriangleIndices>& tris) {
    std::vector<Vec2> all = outer;
    for (const auto& h : holes) all.insert(all.end(), h.begin(), h.end());
    double sum = 0.0;
    for (const TriangleIndices& t : tris) {
        const Vec2 a = all[t.a], b = all[t.b], c = all[t.c];
        sum += std::fabs(signed_area({a, b, c}));
        const double x = (double(a.x) + b.x + c.x) / 3.0, y = (double(a.y) + b.y + c.y) / 3.0;
        if (!inside_ring(outer, x, y)) return false;
        for (const auto& h : holes) {
            if (inside_ring(h, x, y)) return false;
        }
    }
    return sum <= std::fabs(signed_area(outer)) * (1.0 + 1e-9);
}

// Random star-shaped rings with holes of random shape and orientation, on a coarse grid so
// that collinear points, repeated points and touching holes occur.
TEST(TriangulateReference, SameTrianglesInTheSameOrder) {
    int uncleared = 0;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 340; ++round) {
        // The last rounds are large, with many holes far from most of the ring; in the very
        // last ones the holes have many points (the pair search measures the points of small
        // holes together and those of larger ones one by one).
        const bool large = round >= 300;
        const bool many_points = round >= 320;
        const int n = large ? 300 : 5 + static_cast<int>(unit(rng) * 60);
        const bool coarse = round % 3 == 0;
        auto snap = [&](double v) { return coarse ? std::round(v * 4.0) / 4.0 : v; };
        std::vector<Vec2> outer;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / n;
            const double r = 6.0 + 4.0 * unit(rng);
            outer.push_back({static_cast<float>(snap(r * std::cos(a))),
                             static_cast<float>(snap(r * std::sin(a)))});
        }
        if (round % 2) std::reverse(outer.begin(), outer.end());
        std::vector<std::vector<Vec2>> holes;
        const int hole_count = large ? 16 : static_cast<int>(unit(rng) * 5);
        for (int h = 0; h < hole_count; ++h) {
            const double cx = large ? -4.5 + 3.0 * (h % 4) : (unit(rng) - 0.5) * 6.0;
            const double cy = large ? -4.5 + 3.0 * (h / 4) : (unit(rng) - 0.5) * 6.0;
            const int m = many_points ? 17 + static_cast<int>(unit(rng) * 24)
                                      : 3 + static_cast<int>(unit(rng) * 6);
            std::vector<Vec2> ring;
            for (int k = 0; k < m; ++k) {
                const double a = 2.0 * M_PI * k / m;
                const double r = large ? 0.4 + 0.6 * unit(rng) : 0.3 + 1.2 * unit(rng);
                ring.push_back({static_cast<float>(snap(cx + r * std::cos(a))),
                                static_cast<float>(snap(cy + r * std::sin(a)))});
            }
            if (unit(rng) < 0.5) std::reverse(ring.begin(), ring.end());
            holes.push_back(ring);
        }
        bool cleared = true;
        const std::vector<TriangleIndices> expected = reference(outer, holes, cleared);
        const std::vector<TriangleIndices> got = triangulate_with_holes(outer, holes);
        if (cleared) {
            ASSERT_EQ(got, expected) << "round " << round;
        } else {
            // Where the written rules leave part of the ring (touching or overlapping holes),
            // the result covers the region whole, or is empty, or (holes that reach out of the
            // outline, where the region is not the outline's area less the holes') lies in the
            // region: no triangle outside the outline or in a hole.
            ++uncleared;
            EXPECT_TRUE(got.empty() || covers(outer, holes, got) || within(outer, holes, got))
                << "round " << round;
        }
    }
    // Most rounds fall under the written rules and must match them exactly (the random
    // holes overlap or touch in about a third of them).
    EXPECT_LT(uncleared, 160);
}

// Star-shaped rings in which a few pairs of neighbouring corners are swapped, so that the
// outline crosses itself in small loops (most of them winding the wrong way, which the
// written rules cannot clear), with holes. Faces that the written rules do clear must keep
// their triangles: the shortcut that sends a face straight to the second attempt must never
// take one of those.
TEST(TriangulateReference, TwistedOutlinesThatTheWrittenRulesClearKeepTheirTriangles) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int cleared_rounds = 0, uncleared_rounds = 0;
    for (int round = 0; round < 200; ++round) {
        const int n = 8 + static_cast<int>(unit(rng) * 50);
        std::vector<Vec2> outer;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / n;
            const double r = 6.0 + 4.0 * unit(rng);
            outer.push_back(
                {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
        }
        const int twists = 1 + static_cast<int>(unit(rng) * 3);
        for (int t = 0; t < twists; ++t) {
            const size_t i = static_cast<size_t>(unit(rng) * (n - 1));
            std::swap(outer[i], outer[i + 1]);
        }
        if (round % 2) std::reverse(outer.begin(), outer.end());
        std::vector<std::vector<Vec2>> holes;
        const int hole_count = 1 + static_cast<int>(unit(rng) * 3);
        for (int h = 0; h < hole_count; ++h) {
            const double cx = -3.0 + 2.5 * h, cy = (unit(rng) - 0.5) * 2.0;
            holes.push_back({{static_cast<float>(cx - 0.5), static_cast<float>(cy - 0.5)},
                             {static_cast<float>(cx + 0.5), static_cast<float>(cy - 0.5)},
                             {static_cast<float>(cx + 0.5), static_cast<float>(cy + 0.5)},
                             {static_cast<float>(cx - 0.5), static_cast<float>(cy + 0.5)}});
        }
        bool cleared = true;
        const std::vector<TriangleIndices> expected = reference(outer, holes, cleared);
        if (cleared) {
            ++cleared_rounds;
            ASSERT_EQ(triangulate_with_holes(outer, holes), expected) << "round " << round;
        } else {
            ++uncleared_rounds;
        }
    }
    // Both kinds occur.
    EXPECT_GT(cleared_rounds, 20);
    EXPECT_GT(uncleared_rounds, 20);
}

// The written rules' joining and clipping of the triangulator alone, on the points scaled and
// oriented as the transcription takes them: their triangles also where they stall.
std::vector<TriangleIndices> written_attempt(const std::vector<Vec2>& outer,
                                             const std::vector<std::vector<Vec2>>& holes,
                                             bool& cleared) {
    using triangulation::TriPoint;
    const auto [x0, y0, side] = scaling_of(outer, holes);
    const double s = 1.0 / side;
    uint32_t idx = 0;
    auto prep = [&](const std::vector<Vec2>& r) {
        std::vector<TriPoint> out;
        for (const Vec2& p : r)
            out.push_back({(double(p.x) - x0) * s, (double(p.y) - y0) * s, idx++});
        triangulation::clean_tri_ring(out);
        return out;
    };
    std::vector<TriPoint> ring = prep(outer);
    std::vector<std::vector<TriPoint>> kept;
    for (const auto& h : holes) kept.push_back(prep(h));
    const bool flip = triangulation::shoelace(ring) < 0.0;
    if (flip) std::reverse(ring.begin(), ring.end());
    std::erase_if(kept, [](const std::vector<TriPoint>& h) {
        return h.size() < 3 || !(std::fabs(triangulation::shoelace(h)) > 1e-12);
    });
    for (auto& h : kept) {
        if (triangulation::shoelace(h) > 0.0) std::reverse(h.begin(), h.end());
    }
    std::vector<TriangleIndices> out = triangulation::clip_joined_ring(
        triangulation::join_holes(ring, kept, false), false, cleared);
    if (flip) {
        for (auto& t : out) std::swap(t.b, t.c);
    }
    return out;
}

// Where the written rules stall with hundreds of corners left (holes that touch each other, a
// bridge that has to cross an edge), the clipper cuts the largest empty ear again and again;
// the triangles up to where it gives up are the written ones, in the same order (the face
// then goes to the second attempt, but a written clip that cleared it would have stood).
TEST(TriangulateReference, WrittenAttemptsThatStallGiveTheWrittenTriangles) {
    for (const char* file : {"touching-holes3.json", "touching-holes5.json", "touching-holes6.json",
                             "self-tangent-4.json"}) {
        SCOPED_TRACE(file);
        const PolygonRings rings = load_polygon_fixture(file);
        const std::vector<std::vector<Vec2>> holes(rings.begin() + 1, rings.end());
        bool expected_cleared = true, cleared = true;
        const std::vector<TriangleIndices> expected = reference(rings[0], holes, expected_cleared);
        EXPECT_FALSE(expected_cleared);
        EXPECT_EQ(written_attempt(rings[0], holes, cleared), expected);
        EXPECT_FALSE(cleared);
    }
}

// Rectilinear rings: one side straight, the opposite one a random skyline of level steps
// (hanging from the top or standing on the bottom). The ears cut from the head are long
// triangles with a level side, and the steps' corners lie close to them.
TEST(TriangulateReference, SkylineRingsGiveTheSameTriangles) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 40; ++round) {
        const int columns = 30 + 10 * (round % 8);
        std::vector<Vec2> skyline;
        int x = 0;
        for (int c = 0; c < columns; ++c) {
            const float height = static_cast<float>(2 + rng() % 12);
            const int width = 1 + static_cast<int>(rng() % 4);
            skyline.push_back({static_cast<float>(x), height});
            skyline.push_back({static_cast<float>(x + width), height});
            x += width;
        }
        std::vector<Vec2> outer{{0.0f, 0.0f}, {static_cast<float>(x), 0.0f}};
        for (auto it = skyline.rbegin(); it != skyline.rend(); ++it) outer.push_back(*it);
        if (round % 2) {
            for (Vec2& p : outer) p.y = -p.y;  // hanging from the top
        }
        if (round % 4 >= 2) std::reverse(outer.begin(), outer.end());
        bool cleared = true;
        const std::vector<TriangleIndices> expected = reference(outer, {}, cleared);
        ASSERT_TRUE(cleared) << "round " << round;
        EXPECT_EQ(triangulate_with_holes(outer, {}), expected) << "round " << round;
    }
}

// A small square hole in the pocket of a C-shaped hole that comes after it (so not yet
// joined when it is): from the square, nearly all of the ring lies behind the pocket's walls,
// and its bridge goes out through the pocket's mouth to the far side of the ring, past
// thousands of nearer pairs whose bridges the walls block. With the mouth open the written
// rules clear the face; with a plug (a further hole) before the mouth no bridge is clear, and
// their clip stalls. Either way the joining must pick the same bridges. Through a narrow mouth
// the ring seen from the square is a thin wedge, whose sides cross cells that the walls shade
// only in part, and the written clip stalls beside it as it does behind a plug.
TEST(TriangulateReference, HolesInPocketsOfLaterHolesGiveTheWrittenTriangles) {
    // The C about (cx, cy), its mouth (of half-width `mouth`) turned by `turn` from +x, with
    // the square inside; and the plug, a square beyond the mouth.
    auto pocket = [](double cx, double cy, double turn, double mouth,
                     std::vector<std::vector<Vec2>>& holes, bool plugged) {
        const double c = std::cos(turn), s = std::sin(turn);
        auto at = [&](double x, double y) {
            return Vec2{static_cast<float>(cx + c * x - s * y),
                        static_cast<float>(cy + s * x + c * y)};
        };
        holes.push_back({at(-0.2, -0.2), at(0.2, -0.2), at(0.2, 0.2), at(-0.2, 0.2)});
        holes.push_back({at(1.0, mouth), at(1.0, 1.0), at(-1.0, 1.0), at(-1.0, -1.0),
                         at(1.0, -1.0), at(1.0, -mouth), at(0.6, -mouth), at(0.6, -0.6),
                         at(-0.6, -0.6), at(-0.6, 0.6), at(0.6, 0.6), at(0.6, mouth)});
        if (plugged) holes.push_back({at(1.2, -0.8), at(1.6, -0.8), at(1.6, 0.8), at(1.2, 0.8)});
    };
    struct Case {
        const char* name;
        int corners;                                 // of the outer circle
        std::vector<std::array<double, 3>> pockets;  // centre and turn of the mouth
        bool plugged;
        double mouth = 0.3;
        bool clears = !plugged;  // by the written rules
    };
    const Case cases[] = {
        {"mouth to the far side", 1200, {{-6.0, 0.0, 0.0}}, false},
        {"mouths every way",
         1000,
         {{-6.0, 0.0, 0.0}, {0.0, 6.0, M_PI / 2}, {0.0, -6.0, M_PI}},
         false},
        {"mouth to the near side", 800, {{6.5, 1.0, 0.3}}, false},
        {"plugged mouth", 900, {{-6.0, 0.0, 0.0}}, true},
        {"narrow mouth", 1200, {{-6.0, 0.5, 0.1}}, false, 0.05, false},
        {"slits every way",
         1100,
         {{-6.0, 0.0, 0.7}, {0.5, 6.0, 2.2}, {0.0, -6.0, 4.0}},
         false,
         0.01,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> outer;
        for (int i = 0; i < c.corners; ++i) {
            const double a = 2.0 * M_PI * i / c.corners;
            outer.push_back(
                {static_cast<float>(10.0 * std::cos(a)), static_cast<float>(10.0 * std::sin(a))});
        }
        std::vector<std::vector<Vec2>> holes;
        for (const auto& [x, y, turn] : c.pockets) pocket(x, y, turn, c.mouth, holes, c.plugged);
        bool expected_cleared = true, cleared = true;
        const std::vector<TriangleIndices> expected = reference(outer, holes, expected_cleared);
        EXPECT_EQ(expected_cleared, c.clears);
        EXPECT_EQ(written_attempt(outer, holes, cleared), expected);
        EXPECT_EQ(cleared, expected_cleared);
        if (expected_cleared) {
            EXPECT_EQ(triangulate_with_holes(outer, holes), expected);
        }
    }
}

}  // namespace
}  // namespace zelkor
