// Curve crossings: a new line across an open curve cuts both, parallel overlaps cut nothing,
// the guards, a closed curve opened by its cuts, the order of the pieces (remembered curves
// before the given one), and the pair culling against the full double loop on random curves.
#include "core/edit/curve_crossings.h"

#include <gtest/gtest.h>

#include <random>

#include "core/mesh/curve_split.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Builds small meshes of polyline curves, splits a given curve where it meets the others, and
// checks the piece lists, the crossing count and the points left behind. The first tests have
// their cuts worked out by hand. The last runs split_curves_at_crossings on a random mesh and
// crossings_by_double_loop on a copy of it, then compares the results and both meshes. New pieces
// are appended to the curve list, so the order of the cuts shows in the indices.
TEST(CurveCrossings, LineAcrossAnOpenCurve) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, false);
    const std::uint32_t line = m.add_curve({{1, -1, 0}, {1, 1, 0}}, false);
    const CurveCrossings c = m.split_curves_at_crossings(line, 1e-4f);
    EXPECT_EQ(c.curves, (std::vector<std::uint64_t>{1, 3}));
    // Each pair is a cut curve and its new piece. The crossed curve is cut first and takes index
    // 2, so the line's second half lands at 3.
    EXPECT_EQ(c.pieces, (Pairs{{0, 2}, {1, 3}}));
    EXPECT_EQ(c.crossings, 1u);
    ASSERT_EQ(m.curves().size(), 4u);
    EXPECT_EQ(m.curves()[0].points, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(m.curves()[2].points, (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(m.curves()[1].points, (std::vector<Vec3>{{1, -1, 0}, {1, 0, 0}}));
    EXPECT_EQ(m.curves()[3].points, (std::vector<Vec3>{{1, 0, 0}, {1, 1, 0}}));
}

TEST(CurveCrossings, NothingToCut) {
    struct Case {
        const char* what;
        std::uint64_t index;
    };
    const Case cases[] = {{"parallel overlap", 1}, {"out of range", 9}, {"dead", 2},
                          {"one point", 3}};
    for (const Case& c : cases) {
        Mesh m;
        m.add_curve({{0, 0, 0}, {4, 0, 0}}, false);
        m.add_curve({{1, 0, 0}, {3, 0, 0}}, false);
        m.add_curve({{2, -1, 0}, {2, 1, 0}}, false);
        // Alive, this curve would cross curves 0 and 1 at (2, 0, 0). Dead, it must cut nothing,
        // whether it is the given curve or one of the others.
        m.curves()[2].alive = 0;
        m.add_curve({{2, 0, 0}}, false);
        const std::vector<Curve> before = m.curves();
        const CurveCrossings r = m.split_curves_at_crossings(c.index, 1e-4f);
        // The given index comes back even when it names no curve: 9 gives {9} in a mesh of four
        // curves.
        EXPECT_EQ(r.curves, (std::vector<std::uint64_t>{c.index})) << c.what;
        EXPECT_TRUE(r.pieces.empty()) << c.what;
        EXPECT_EQ(r.crossings, 0u) << c.what;
        ASSERT_EQ(m.curves().size(), before.size()) << c.what;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(m.curves()[i].points, before[i].points) << c.what;
        }
    }
}

TEST(CurveCrossings, ClosedCurveOpensAndOthersAreCutFirst) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true);  // a closed square
    m.add_curve({{3, 1.5f, 0}, {5, 1.5f, 0}}, false);                   // missed
    m.add_curve({{0.5f, -1, 0}, {0.5f, 3, 0}}, false);                  // crosses later
    const std::uint32_t line = m.add_curve({{-1, 1, 0}, {3, 1, 0}}, false);
    const CurveCrossings c = m.split_curves_at_crossings(line, 1e-4f);
    // Curve 0 and 2 are cut (in that order) before the line; the line is cut at three places.
    ASSERT_EQ(c.pieces.size(), 1u + 1u + 3u);
    // Two cuts divide the closed square into two open parts. One stays at index 0, so there is a
    // single new piece, while an open curve gains one piece per cut.
    EXPECT_EQ(c.pieces[0].first, 0u);
    EXPECT_EQ(c.pieces[1].first, 2u);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(c.pieces[i].first, line);
    EXPECT_EQ(c.curves.size(), 4u);
    // Curve 2 also crosses the square at (0.5, 0) and (0.5, 2), but the given line is not part of
    // those meetings, so they do not count.
    EXPECT_EQ(c.crossings, 3u);  // (0, 1), (0.5, 1) and (2, 1), each counted once
    EXPECT_EQ(m.curves()[0].closed, 0);
    EXPECT_EQ(m.curves()[1].points.size(), 2u);
}

// The line passes through point 1 of curve 0, where segment 0 ends and segment 1 starts. The
// meeting must count once and leave no piece of zero length.
TEST(CurveCrossings, CrossingAtAnExistingPointBreaksThere) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    const std::uint32_t line = m.add_curve({{1, -1, 0}, {1, 1, 0}}, false);
    const CurveCrossings c = m.split_curves_at_crossings(line, 1e-4f);
    EXPECT_EQ(c.crossings, 1u);
    EXPECT_EQ(m.curves()[0].points, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(m.curves()[2].points, (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}}));
}

// The full double loop of every segment pair, as the operation must behave.
CurveCrossings crossings_by_double_loop(Mesh& mesh, std::uint64_t curve, float tolerance) {
    CurveCrossings result;
    result.curves.push_back(curve);
    // The index is used without a check, so it must name an existing curve.
    const Curve given = mesh.curves()[curve];
    auto segments = [](const Curve& c) { return c.closed ? c.points.size() : c.points.size() - 1; };
    std::vector<CurveSplitPoint> given_hits;
    std::vector<std::pair<std::uint64_t, std::vector<CurveSplitPoint>>> remembered;
    // Hits are gathered from the whole mesh before the first split. Splitting adds curves and
    // changes points, so doing it here would make the loop visit new pieces and put stored segment
    // numbers out of date.
    for (std::uint64_t k = 0; k < mesh.curves().size(); ++k) {
        const Curve& other = mesh.curves()[k];
        if (k == curve || !other.alive || other.points.size() < 2) continue;
        std::vector<CurveSplitPoint> hits;
        for (std::size_t i = 0; i < segments(given); ++i) {
            for (std::size_t j = 0; j < segments(other); ++j) {
                const Vec3 a0 = given.points[i];
                const Vec3 a1 = given.points[(i + 1) % given.points.size()];
                float s = 0;
                float t = 0;
                if (!segments_closest_approach(a0, a1, other.points[j],
                                               other.points[(j + 1) % other.points.size()],
                                               tolerance, s, t)) {
                    continue;
                }
                // The point is taken on the given curve and stored for both, so their pieces end
                // at the same coordinates even if the segments pass slightly apart within the
                // tolerance.
                const Vec3 p = a0 + (a1 - a0) * s;
                given_hits.push_back({i, s, p});
                hits.push_back({j, t, p});
            }
        }
        if (!hits.empty()) remembered.emplace_back(k, hits);
    }
    // All the splits share this list and its size becomes the crossing count, so a place where two
    // curves are cut must end up in it once.
    std::vector<Vec3> cuts;
    for (auto& [k, hits] : remembered) {
        split_curve_at_points(mesh, k, hits, tolerance, cuts, result.pieces);
    }
    if (!given_hits.empty()) {
        // Passing result.curves here alone keeps that list to the given curve and its own pieces.
        split_curve_at_points(mesh, curve, given_hits, tolerance, cuts, result.pieces,
                              &result.curves);
    }
    result.crossings = cuts.size();
    return result;
}

TEST(CurveCrossings, CulledPairsGiveTheDoubleLoopsHits) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    for (int round = 0; round < 5; ++round) {
        Mesh a;
        for (int c = 0; c < 40; ++c) {
            std::vector<Vec3> pts{{coord(rng), coord(rng), 0}};
            for (int i = 0; i < 12; ++i) {
                pts.push_back(pts.back() + Vec3{step(rng), step(rng), 0});
            }
            // Curves 0, 7, 14 and so on up to 35 are closed, so closing segments are compared too.
            a.add_curve(pts, c % 7 == 0);
        }
        std::vector<Vec3> line{{coord(rng), coord(rng), 0}};
        for (int i = 0; i < 60; ++i) line.push_back(line.back() + Vec3{step(rng), step(rng), 0});
        const std::uint32_t given = a.add_curve(line, false);
        // The copy has to be taken before the split, which changes the mesh in place.
        Mesh b = a;
        const CurveCrossings got = a.split_curves_at_crossings(given, 1e-4f);
        const CurveCrossings want = crossings_by_double_loop(b, given, 1e-4f);
        // Without a crossing, the comparisons below would pass on two empty results.
        EXPECT_GT(want.crossings, 0u);
        EXPECT_EQ(got.curves, want.curves);
        EXPECT_EQ(got.pieces, want.pieces);
        EXPECT_EQ(got.crossings, want.crossings);
        ASSERT_EQ(a.curves().size(), b.curves().size());
        for (std::size_t i = 0; i < a.curves().size(); ++i) {
            EXPECT_EQ(a.curves()[i].points, b.curves()[i].points) << round << " " << i;
            EXPECT_EQ(a.curves()[i].closed, b.curves()[i].closed);
        }
    }
}

}  // namespace
}  // namespace zelkor
