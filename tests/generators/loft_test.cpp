// Loft: turning and reversing sections into correspondence, resampling, rings and their seam,
// orientation, split strips with soft diagonals, the refusals and bounds, and alignment that does
// not depend on the thread count.
#include "generators/loft.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// A unit square at height z, counter-clockwise seen from above. start only changes which corner is
// listed first, so two squares can have the same shape but a different point order.
std::vector<Vec3> square(float z, int start) {
    const std::vector<Vec3> corners = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    std::vector<Vec3> out;
    for (int i = 0; i < 4; ++i) out.push_back(corners[(start + i) % 4]);
    return out;
}

// Evenly spaced points, counter-clockwise, centred on (0.5, 0.5) like the square. turn is in
// radians and shifts the first point round the circle.
std::vector<Vec3> circle(int points, float radius, float z, float turn = 0.0f) {
    std::vector<Vec3> out;
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * float(i) / float(points) + turn;
        out.push_back({0.5f + radius * std::cos(a), 0.5f + radius * std::sin(a), z});
    }
    return out;
}

TEST(Loft, SquaresListedFromDifferentCornersAreTurned) {
    Mesh mesh;
    LoftOptions o;
    // The second square starts at the opposite corner, so pairing by index would join points
    // across the diagonal. Turning it by two places sets each point directly above its partner.
    const LoftResult r = loft_polylines(mesh, {{square(0, 0), true}, {square(1, 2), true}}, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, 4u);
    EXPECT_EQ(r.rotated, 1u);
    EXPECT_EQ(r.reversed, 0u);
    EXPECT_EQ(r.quads, 4u);
    EXPECT_EQ(r.caps, 2u);
    EXPECT_LT(r.pairing_cost, r.index_cost);
    // Four pairs, each 1 apart, give 4.
    EXPECT_FLOAT_EQ(r.pairing_cost, 4.0f);
    EXPECT_EQ(r.naked, 0u);
    // Four walls of 1 by 1; the two caps are not part of the skin area.
    EXPECT_FLOAT_EQ(r.skin_area, 4.0f);
    EXPECT_FALSE(r.flipped);
    EXPECT_NEAR(mesh.signed_volume(), 1.0f, 1e-5f);
}

TEST(Loft, SquareToCircleResamples) {
    Mesh mesh;
    const LoftResult r =
        loft_polylines(mesh, {{square(0, 0), true}, {circle(32, 0.5f, 2), true}}, LoftOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    // The section with more points sets the count, so the square is resampled from 4 points to 32,
    // with one quad per sample in the single strip.
    EXPECT_EQ(r.samples, 32u);
    EXPECT_EQ(r.quads, 32u);
    EXPECT_EQ(r.naked, 0u);
    EXPECT_GT(mesh.signed_volume(), 0.0f);
}

TEST(Loft, OpenSectionsInOppositeDirections) {
    Mesh mesh;
    const LoftResult r = loft_polylines(
        mesh, {{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false}, {{{2, 1, 0}, {1, 1, 0}, {0, 1, 0}}, false}},
        LoftOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.reversed, 1u);
    EXPECT_EQ(r.quads, 2u);
    EXPECT_EQ(r.caps, 0u);
    // Once one line is reversed, its three points pair with the other's at a distance of 1 each.
    // Three open points make two quads, and open sections get no caps.
    EXPECT_FLOAT_EQ(r.pairing_cost, 3.0f);
}

TEST(Loft, RingOfThreeSectionsClosesItsSeam) {
    Mesh mesh;
    LoftOptions o;
    // This closes the run of sections, joining the last to the first. It is separate from the flag
    // in each LoftSection, which closes that section's own outline.
    o.closed = true;
    // Three rings of a solid of revolution with a triangular section; the last starts two
    // points further round and is turned back onto the second.
    std::vector<Vec3> top = circle(8, 1.5f, 2);
    std::rotate(top.begin(), top.begin() + 2, top.end());
    const std::vector<LoftSection> sections = {
        {circle(8, 1.0f, 0), true}, {circle(8, 2.0f, 1), true}, {top, true}};
    const LoftResult r = loft_polylines(mesh, sections, o);
    ASSERT_TRUE(r.ok) << r.message;
    // Three sections make three strips here, because the last also connects back to the first, and
    // each strip has 8 quads. That closing strip takes the place of the caps.
    EXPECT_EQ(r.quads, 3u * 8u);
    EXPECT_EQ(r.caps, 0u);
    EXPECT_EQ(r.naked, 0u);
    EXPECT_FALSE(r.seam_reversed);
    // Once each section is aligned with the one before it, the last one already matches the first,
    // so the seam needs no turn of its own.
    EXPECT_EQ(r.seam_shift, 0u);
    EXPECT_EQ(r.rotated, 1u);
    EXPECT_GE(r.pairing_cost, r.seam_cost);
    EXPECT_LT(r.pairing_cost, r.index_cost);
}

TEST(Loft, ClockwiseStackIsFlipped) {
    auto cw = square(0, 0);
    // Reversing the counter-clockwise square makes it clockwise, so the walls would face inwards.
    // The loft has to turn the skin over for the signed volume to be positive.
    std::reverse(cw.begin(), cw.end());
    auto cw_top = square(1, 0);
    std::reverse(cw_top.begin(), cw_top.end());
    Mesh mesh;
    const LoftResult r = loft_polylines(mesh, {{cw, true}, {cw_top, true}}, LoftOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.flipped);
    EXPECT_NEAR(mesh.signed_volume(), 1.0f, 1e-5f) << "the skin faces out";
}

TEST(Loft, TwistedStripsSplitWithSoftDiagonals) {
    Mesh mesh;
    LoftOptions o;
    // Without alignment the points stay paired by index, so the half radian between the circles
    // remains as a twist in each strip.
    o.align = false;
    const LoftResult r = loft_polylines(
        mesh, {{circle(6, 0.5f, 0), true}, {circle(6, 0.5f, 1, 0.5f), true}}, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.quads, 6u);
    EXPECT_EQ(r.split_quads, 6u);
    std::uint64_t soft = 0;
    // Edges that are no longer alive can still hold a slot in the array, so they are skipped. One
    // soft diagonal is expected for each split quad.
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e)
        if (mesh.edges()[e].alive && mesh.edges()[e].soft) ++soft;
    EXPECT_EQ(soft, 6u);
    EXPECT_EQ(r.naked, 0u);
}

TEST(Loft, Refusals) {
    const LoftSection a{square(0, 0), true}, b{square(1, 0), true};
    struct Case {
        const char* name;
        std::vector<LoftSection> sections;
        LoftOptions options;
        const char* message;
    };
    // Starts from default options and applies one change, so each row of the table shows only the
    // setting it tests.
    auto with = [](auto change) {
        LoftOptions o;
        change(o);
        return o;
    };
    // Each row is meant to hit one refusal, and the messages are compared word for word. The
    // sample limit is tested one past its end, at 20001. The last row keeps to that limit, but 200
    // sections times 20000 samples is 4,000,000, which breaks the bound on the product.
    const Case cases[] = {
        {"one", {a}, {}, "a loft needs at least 2 sections"},
        {"ring of two", {a, b}, with([](LoftOptions& o) { o.closed = true; }),
         "a ring loft needs at least 3 sections"},
        {"mixed", {a, {{{0, 0, 1}, {1, 0, 1}}, false}}, {}, "sections must be all closed or all open"},
        {"closed two", {a, {{{0, 0, 1}, {1, 0, 1}}, true}}, {}, "a closed section has fewer than 3 points"},
        {"open one", {{{{0, 0, 0}}, false}, {{{0, 0, 1}, {1, 0, 1}}, false}}, {},
         "an open section has fewer than 2 points"},
        {"coincident", {a, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, true}}, {},
         "a section has zero length (every point coincident)"},
        {"non-finite", {a, {{{0, 0, 1}, {INFINITY, 0, 1}, {0, 1, 1}}, true}}, {},
         "a section has a non-finite point"},
        {"samples", {a, b}, with([](LoftOptions& o) { o.samples = 20001; }),
         "sample count exceeds kMaxLoftSamples"},
        {"too much work", std::vector<LoftSection>(200, a),
         with([](LoftOptions& o) { o.samples = 20000; }),
         "the loft is too large (sections times samples)"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const LoftResult r = loft_polylines(mesh, c.sections, c.options);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        // A refused loft leaves the mesh empty, so the caller has no partial geometry to remove.
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
    }
    Mesh mesh;
    LoftOptions o;
    // The limit itself is allowed: two sections at 20000 samples make 40,000, which is also within
    // the bound on the product.
    o.samples = 20000;
    EXPECT_TRUE(loft_polylines(mesh, {a, b}, o).ok);
}

TEST(Loft, AlignmentIsTheSameOnAnyThreadCount) {
    const std::vector<Vec3> a = circle(3000, 1.0f, 0);
    // A turn of 2 radians is about 955 of the 3000 steps, so the best shift cannot be 0 and a
    // search that did nothing would be noticed.
    const std::vector<Vec3> b = circle(3000, 1.0f, 1, 2.0f);
    std::pair<std::uint64_t, int> one, many;
    {
        // The limit object lives only to the end of this block, so the second search runs without
        // it.
        ParallelThreadLimit limit(1);
        one = best_section_alignment(3000, true, a, b);
    }
    many = best_section_alignment(3000, true, a, b);
    // The shift and direction must match exactly, so near-equal costs may not be settled by
    // whichever thread finishes first.
    EXPECT_EQ(one, many);
    EXPECT_NE(one.first, 0u);
    EXPECT_EQ(one.second, 1);
}

TEST(Loft, Helpers) {
    // An empty list gives the origin instead of a division by zero.
    EXPECT_EQ(mean_point({}), (Vec3{0, 0, 0}));
    EXPECT_EQ(mean_point({{0, 0, 0}, {2, 4, 6}}), (Vec3{1, 2, 3}));
    // Lists of different lengths are paired only as far as the shorter one, so the point at x = 1
    // adds nothing.
    EXPECT_FLOAT_EQ(pairing_distance({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}}), 1.0f);
    EXPECT_FLOAT_EQ(section_length(square(0, 0), true), 4.0f);
    // An open outline leaves out the closing side from the last point back to the first, hence 3
    // instead of 4.
    EXPECT_FLOAT_EQ(section_length(square(0, 0), false), 3.0f);
    EXPECT_EQ(section_length({{0, 0, 0}}, true), 0.0f);
}

}  // namespace
}  // namespace zelkor
