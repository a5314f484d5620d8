#include "core/solid/imprint_push_pull.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/solid/face_probes.h"
#include "core/solid/solid_healing.h"
#include "core/solid/solid_inspection.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
using test::grid_top_plate;

// A loose square of side s centred at (cx, cy) lying on z = h, wound counter-clockwise
// seen from above unless reversed.
std::uint32_t add_square(Mesh& m, float cx, float cy, float h, float s, bool reversed = false) {
    const float r = s * 0.5f;
    std::vector<std::uint32_t> ring{m.add_vertex({cx - r, cy - r, h}), m.add_vertex({cx + r, cy - r, h}),
                                    m.add_vertex({cx + r, cy + r, h}), m.add_vertex({cx - r, cy + r, h})};
    if (reversed) std::reverse(ring.begin(), ring.end());
    return *m.add_ngon(ring);
}

// Every alive vertex is used by an alive face.
std::uint64_t faceless_alive_vertices(const Mesh& m) {
    std::vector<std::uint8_t> used(m.vertices().size(), 0);
    for (std::uint32_t f : m.alive_faces()) {
        for (std::uint32_t v : m.face_vertices(f)) used[v] = 1;
    }
    std::uint64_t n = 0;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v) n += m.vertices()[v].alive && !used[v];
    return n;
}

TEST(ImprintPushPull, SquareOnCubeRecessCutThroughAndRaise) {
    struct Case {
        float distance;
        ImprintMode mode;
        float volume_change;  // signed, of the whole mesh
    };
    const Case cases[] = {
        {-0.3f, ImprintMode::recess, -0.3f * 0.16f},
        {-0.9995f, ImprintMode::cut_through, -1.0f * 0.16f},
        {0.2f, ImprintMode::raise, 0.2f * 0.16f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 1, 1});
        const std::uint32_t square = add_square(m, 0.5f, 0.5f, 1.0f, 0.4f);
        const ImprintPushPullResult r = imprint_push_pull(m, {square}, c.distance);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.host_face, 1);
        EXPECT_NEAR(r.thickness, 1.0f, 1e-5f);
        EXPECT_NEAR(r.volume_before, 1.0f, 1e-5f);
        EXPECT_NEAR(r.volume_after, 1.0f + c.volume_change, 1e-4f);
        EXPECT_NEAR(m.signed_volume(), 1.0f + c.volume_change, 1e-4f);  // the square is gone
        EXPECT_EQ(inspected_naked_edges(m), 0u);
        EXPECT_EQ(m.naked_edge_count(), 0u);
        EXPECT_EQ(faceless_alive_vertices(m), 0u);
    }
}

// Vertices with exactly two distinct neighbours in the faces' rings that lie on the line
// between them: extra points on a straight side that nobody drew.
std::vector<Vec3> straight_side_points(const Mesh& m) {
    std::vector<std::vector<std::uint32_t>> next(m.vertices().size());
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const std::uint32_t a = ring[i], b = ring[(i + 1) % ring.size()];
            for (const auto& [u, w] : {std::pair{a, b}, std::pair{b, a}})
                if (std::find(next[u].begin(), next[u].end(), w) == next[u].end())
                    next[u].push_back(w);
        }
    }
    std::vector<Vec3> out;
    for (std::uint32_t v = 0; v < next.size(); ++v) {
        if (next[v].size() != 2) continue;
        const Vec3 p = m.vertices()[v].position();
        const Vec3 a = m.vertices()[next[v][0]].position();
        const Vec3 b = m.vertices()[next[v][1]].position();
        if (length(cross(p - a, b - a)) <= 1e-5f * length(b - a) && dot(p - a, p - b) < 0.0f)
            out.push_back(p);
    }
    return out;
}

// A 10 x 8 x 3 m block with the 9.6 x 7.6 m rectangle of its inside drawn on the top,
// pushed down through: a ring of 0.2 m walls. The cut leaves every straight side in one
// piece (the solid's triangles crossed the push's sides at points such as x = 0.3846) and
// every coordinate on the values the user gave.
// Every alive vertex of the 10 x 8 x 3 ring of 0.2 m walls stands on the values drawn: no
// float noise.
void expect_the_rings_coordinates_only(const Mesh& m) {
    const float given[] = {0.0f, 0.2f, 3.0f, 7.8f, 8.0f, 9.8f, 10.0f};
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        if (!m.vertices()[v].alive) continue;
        const Vec3 p = m.vertices()[v].position();
        for (const float c : {p.x, p.y, p.z}) {
            bool exact = false;
            for (const float g : given) exact = exact || c == g;
            EXPECT_TRUE(exact) << "coordinate " << c << " of vertex " << v << " (" << p.x << ", " << p.y << ", "
                               << p.z << ")";
        }
    }
}

TEST(ImprintPushPull, CutThroughLeavesNoPointsOnStraightSidesAndNoFloatNoise) {
    Mesh m;
    add_box(m, {0, 0, 0}, {10, 8, 3});
    const std::uint32_t ring_face = [&] {
        std::vector<std::uint32_t> r{m.add_vertex({0.2f, 0.2f, 3}), m.add_vertex({9.8f, 0.2f, 3}),
                                     m.add_vertex({9.8f, 7.8f, 3}), m.add_vertex({0.2f, 7.8f, 3})};
        return *m.add_ngon(r);
    }();
    const ImprintPushPullResult r = imprint_push_pull(m, {ring_face}, -3.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.mode, ImprintMode::cut_through);
    EXPECT_NEAR(m.signed_volume(), 240.0f - 9.6f * 7.6f * 3.0f, 1e-2f);
    EXPECT_EQ(m.naked_edge_count(), 0u);
    // Four outer and four inner walls, the top and the bottom ring each as two faces cut
    // from corner to corner: no sliver.
    EXPECT_EQ(m.count_alive_faces(), 12u);
    for (std::uint32_t f : m.alive_faces()) EXPECT_GT(m.face_area(f), 1.0f) << f;
    for (const Vec3& p : straight_side_points(m))
        ADD_FAILURE() << "extra point on a straight side at " << p.x << ", " << p.y << ", " << p.z;
    expect_the_rings_coordinates_only(m);
}

// The same walls made as the window makes them: the top offset 0.2 m inwards, then the inside
// pushed down through the block. The exit corners on the bottom are the drawn corners moved
// by the push exactly, not the boolean's float noise next to them.
TEST(ImprintPushPull, CutThroughAnOffsetTopLeavesTheExitCornersExact) {
    Mesh m;
    add_box(m, {0, 0, 0}, {10, 8, 3});
    std::int32_t top = -1;
    for (std::uint32_t f : m.alive_faces())
        if (m.faces()[f].normal.z > 0.99f) top = static_cast<std::int32_t>(f);
    ASSERT_GE(top, 0);
    const std::optional<std::uint32_t> inside = m.offset_face(static_cast<std::uint32_t>(top), 0.2f);
    ASSERT_TRUE(inside.has_value());
    const ImprintPushPullResult r = imprint_push_pull(m, {*inside}, -3.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.mode, ImprintMode::cut_through);
    EXPECT_EQ(m.naked_edge_count(), 0u);
    expect_the_rings_coordinates_only(m);
}

// Everything a refusal must leave as it was.
struct MeshState {
    std::uint64_t vertices, alive_vertices, faces;
    float volume;
    std::vector<std::vector<std::uint32_t>> rings;
    bool operator==(const MeshState&) const = default;
};
MeshState state_of(const Mesh& m) {
    MeshState s{m.vertices().size(), m.count_alive_vertices(), m.faces().size(), m.signed_volume(), {}};
    for (std::uint32_t f : m.alive_faces()) s.rings.push_back(m.face_vertices(f));
    return s;
}

TEST(ImprintPushPull, Refusals) {
    constexpr const char* kNotOnSolid = "the shape is not drawn on a closed solid";
    constexpr const char* kNotPatch = "not a patch of a closed solid pushed through its whole thickness";
    struct Case {
        const char* name;
        std::uint32_t flip_mask, skip_mask;  // of the 1 m cube
        std::vector<std::uint32_t> faces;    // kNoId stands for the loose square on top
        float distance;
        const char* message;
    };
    const Case cases[] = {
        {"zero distance", 0, 0, {kNoId}, 0.00001f, "zero distance"},
        {"negative zero distance", 0, 0, {kNoId}, -0.00001f, "zero distance"},
        {"no face", 0, 0, {}, -1.0f, kNotPatch},
        {"two faces pulled", 0, 0, {0, 1}, 1.0f, kNotPatch},
        {"top face pushed part way", 0, 0, {1}, -0.5f, kNotOnSolid},
        {"face id out of range", 0, 0, {999}, -0.5f, kNotOnSolid},
        {"open box", 0, 1u << 0, {kNoId}, -0.3f, kNotOnSolid},
        {"inward cube", 63, 0, {kNoId}, -0.3f, "the solid the shape is drawn on is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 1, 1}, c.flip_mask, c.skip_mask);
        const std::uint32_t square = add_square(m, 0.5f, 0.5f, 1.0f, 0.4f);
        std::vector<std::uint32_t> faces = c.faces;
        for (std::uint32_t& f : faces) f = f == kNoId ? square : f;
        const MeshState before = state_of(m);
        const ImprintPushPullResult r = imprint_push_pull(m, faces, c.distance);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(state_of(m) == before);
        EXPECT_EQ(r.volume_after, 0.0f);
        if (std::string(c.message) != "the solid the shape is drawn on is not closed") {
            EXPECT_EQ(r.host_face, -1);
            EXPECT_EQ(r.mode, ImprintMode::none);
        } else {
            EXPECT_LT(r.volume_before, 0.0f);  // found its host, measured the copy
            EXPECT_GE(r.host_face, 0);
        }
    }
}

TEST(ImprintPushPull, CoreRefusalsKeepTheFieldsComputedSoFar) {
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 1});
    const MeshState before = state_of(m);
    // Two distinct points after cleaning (the repeated point and the closing tail go).
    ImprintPushPullResult r = imprint_push_pull_shape(
        m, 1, {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 1}, {0.8f, 0.2f, 1}, {0.2f, 0.2f, 1}}, {}, -0.3f, false, false);
    EXPECT_EQ(r.message, "the shape has no area");
    EXPECT_EQ(r.host_face, 1);
    const std::vector<Vec3> square{{0.3f, 0.3f, 1}, {0.7f, 0.3f, 1}, {0.7f, 0.7f, 1}, {0.3f, 0.7f, 1}};
    r = imprint_push_pull_shape(m, 1, square, {}, -0.3f, true, false);
    EXPECT_EQ(r.message, "only a push through the whole thickness is cut; this one is an ordinary push");
    EXPECT_EQ(r.mode, ImprintMode::recess);
    EXPECT_NEAR(r.thickness, 1.0f, 1e-6f);
    EXPECT_NEAR(r.volume_before, 1.0f, 1e-5f);
    // A prism that leaves the solid through its side removes less than asked for.
    const std::vector<Vec3> overhang{{0.6f, 0.3f, 1}, {1.4f, 0.3f, 1}, {1.4f, 0.7f, 1}, {0.6f, 0.7f, 1}};
    r = imprint_push_pull_shape(m, 1, overhang, {}, -0.3f, false, false);
    EXPECT_EQ(r.message, "the push would cut outside the solid it is drawn on");
    EXPECT_EQ(r.volume_after, 0.0f);
    EXPECT_TRUE(state_of(m) == before);
}

TEST(ImprintPushPull, WriteBackKeepsOtherFacesAndRetiresGhostVertices) {
    Mesh m;
    const std::vector<std::uint32_t> cube = add_box(m, {0, 0, 0}, {1, 1, 1});
    for (std::uint32_t f : cube) m.set_face_material(f, f == 1 ? 3 : 5);
    const std::vector<std::uint32_t> other = add_box(m, {3, 0, 0}, {4, 1, 1});
    m.set_face_material(other[2], 7);
    m.set_face_layer(other[2], 2);
    m.set_face_visible(other[2], 0);
    const std::uint32_t square = add_square(m, 0.5f, 0.5f, 1.0f, 0.4f, true);  // either winding
    const std::uint64_t vertex_count = m.vertices().size();

    const ImprintPushPullResult r = imprint_push_pull(m, {square}, -0.3f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.mode, ImprintMode::recess);
    // The other box: still six faces, its front face as it was, first in the face list.
    std::uint64_t on_other = 0;
    for (std::uint32_t f : m.alive_faces()) on_other += m.face_center(f).x > 2.0f;
    EXPECT_EQ(on_other, 6u);
    EXPECT_EQ(m.faces()[2].material, 7);
    EXPECT_EQ(m.faces()[2].layer, 2);
    EXPECT_EQ(m.faces()[2].visible, 0);
    // New faces on the old sides keep the sides' material; the top around the recess keeps
    // the top's; the recess walls and floor lie on no old face and take the host's.
    for (std::uint32_t f : m.alive_faces()) {
        const Vec3 c = m.face_center(f);
        if (c.x > 2.0f) continue;
        const bool on_side = c.x < 1e-4f || c.x > 1 - 1e-4f || c.y < 1e-4f || c.y > 1 - 1e-4f ||
                             c.z < 1e-4f;
        EXPECT_EQ(m.faces()[f].material, on_side ? 5 : 3) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(m.faces()[f].visible, 1);
    }
    // The cube's and the square's old vertices stay in the array, dead.
    EXPECT_GT(m.vertices().size(), vertex_count);
    for (std::uint32_t v = 0; v < 8; ++v) EXPECT_FALSE(m.vertices()[v].alive) << v;
    for (std::uint32_t v = 8; v < 16; ++v) EXPECT_TRUE(m.vertices()[v].alive) << v;  // other box
    EXPECT_EQ(faceless_alive_vertices(m), 0u);
    EXPECT_EQ(inspected_naked_edges(m), 0u);
}

TEST(ImprintPushPull, FacePatchAndExtension) {
    {
        SCOPED_TRACE("the middle top face pushed through cuts a hole");
        Mesh m;
        grid_top_plate(m);
        ImprintPushPullResult r = imprint_push_pull(m, {4}, -0.5f);
        EXPECT_EQ(r.message, "the shape is not drawn on a closed solid");
        r = imprint_push_pull(m, {4}, -1.0f);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.mode, ImprintMode::cut_through);
        EXPECT_EQ(r.host_face, 4);
        EXPECT_NEAR(m.signed_volume(), 8.0f, 1e-4f);
        EXPECT_EQ(inspected_naked_edges(m), 0u);
        EXPECT_EQ(faceless_alive_vertices(m), 0u);
    }
    {
        SCOPED_TRACE("a patch of two top faces pushed through");
        Mesh m;
        grid_top_plate(m);
        ImprintPushPullResult r = imprint_push_pull(m, {4, 5}, -0.5f);
        EXPECT_EQ(r.message, "not a patch of a closed solid pushed through its whole thickness");
        r = imprint_push_pull(m, {4, 5}, -1.0f);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.mode, ImprintMode::cut_through);
        EXPECT_NEAR(m.signed_volume(), 7.0f, 1e-4f);
        EXPECT_EQ(inspected_naked_edges(m), 0u);
    }
    {
        SCOPED_TRACE("a shape beside the top face extends the box");
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 1, 1});
        std::vector<std::uint32_t> ring{m.add_vertex({1, 0, 1}), m.add_vertex({1.5f, 0, 1}),
                                        m.add_vertex({1.5f, 1, 1}), m.add_vertex({1, 1, 1})};
        const std::uint32_t shape = *m.add_ngon(ring);
        m.link_shared_edges();
        const ImprintPushPullResult r = imprint_push_pull(m, {shape}, -1.0f);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.mode, ImprintMode::extend);
        EXPECT_EQ(r.host_face, 1);
        EXPECT_NEAR(m.signed_volume(), 1.5f, 1e-4f);
        EXPECT_EQ(inspected_naked_edges(m), 0u);
        EXPECT_EQ(faceless_alive_vertices(m), 0u);
    }
}

TEST(ImprintPushPull, RoundRecessWallsAreSoft) {
    Mesh m;
    add_box(m, {0, 0, 0}, {2, 2, 1});
    std::vector<std::uint32_t> ring;
    for (int k = 0; k < 24; ++k) {
        const float a = 2.0f * 3.14159265f * float(k) / 24.0f;
        ring.push_back(m.add_vertex({1 + 0.5f * std::cos(a), 1 + 0.5f * std::sin(a), 1}));
    }
    const std::uint32_t circle = *m.add_ngon(ring);
    const ImprintPushPullResult r = imprint_push_pull(m, {circle}, -0.4f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(inspected_naked_edges(m), 0u);
    // The wall's vertical edges (15 degrees between neighbours) are soft; the box's are not.
    std::uint64_t soft_walls = 0, hard_walls = 0, soft_box = 0;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!m.edges()[e].alive || !m.edge_endpoints(e, a, b)) continue;
        const Vec3 pa = m.vertices()[a].position(), pb = m.vertices()[b].position();
        if (std::fabs(pa.x - pb.x) > 1e-5f || std::fabs(pa.y - pb.y) > 1e-5f) continue;
        const bool wall = std::hypot(pa.x - 1, pa.y - 1) < 0.6f;
        const bool soft = m.edges()[e].soft != 0;
        if (wall) (soft ? soft_walls : hard_walls) += 1;
        if (!wall && soft) ++soft_box;
    }
    EXPECT_GE(soft_walls, 24u);
    EXPECT_EQ(hard_walls, 0u);
    EXPECT_EQ(soft_box, 0u);
}

TEST(ImprintPushAttempt, AnOpenOutcomeIsRefusedWithItsNakedCount) {
    Mesh open;
    add_box(open, {0, 0, 0}, {2, 2, 2}, 0, 1u << 1);  // no top
    ImprintPushPullResult result;
    result.mode = ImprintMode::recess;
    result.volume_before = 8.0f;
    Mesh output;
    ImprintPushAttempt a;
    a.normal = {0, 0, -1};
    a.bottom_offset = -0.2f;
    a.top_offset = 0.02f;
    a.distance = -0.2f;
    a.solid = &open;
    a.area = 1.0f;
    a.thickness = 2.0f;
    a.result = &result;
    a.output = &output;
    const std::vector<Vec3> under{{0.5f, 0.5f, 0}, {0.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {1.5f, 0.5f, 0}};
    EXPECT_FALSE(imprint_push_attempt(under, a));
    EXPECT_THAT(a.message, ::testing::MatchesRegex("the boolean did not come back closed \\([1-9][0-9]* naked\\)"));
    EXPECT_EQ(result.volume_after, 0.0f);
    EXPECT_EQ(output.count_alive_faces(), 0u);
}

TEST(ImprintPushAttempt, PrismAgainstATwoMetreCube) {
    Mesh cube;
    add_box(cube, {0, 0, 0}, {2, 2, 2});
    const std::vector<Vec3> square{{0.5f, 0.5f, 2}, {1.5f, 0.5f, 2}, {1.5f, 1.5f, 2}, {0.5f, 1.5f, 2}};
    struct Case {
        const char* name;
        std::vector<Vec3> outline;
        ImprintMode mode;
        float bottom, top, distance, area;
        bool ok;
        float removed;
        const char* message;
    };
    const Case cases[] = {
        {"recess", square, ImprintMode::recess, -0.2f, 0.02f, -0.2f, 1.0f, true, 0.2f, ""},
        {"through", square, ImprintMode::cut_through, -2.02f, 0.02f, -2.0f, 1.0f, true, 2.0f, ""},
        {"no area", {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}, ImprintMode::recess, -0.2f, 0.02f, -0.2f, 0.0f,
         false, 0, "could not build the push volume"},
        {"past the side",
         {{1.5f, 0.5f, 2}, {2.5f, 0.5f, 2}, {2.5f, 1.5f, 2}, {1.5f, 1.5f, 2}},
         ImprintMode::recess, -0.2f, 0.02f, -0.2f, 1.0f, false, 0,
         "the push would cut outside the solid it is drawn on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImprintPushPullResult result;
        result.mode = c.mode;
        result.volume_before = 8.0f;
        Mesh output;
        ImprintPushAttempt a;
        a.normal = {0, 0, 1};
        a.bottom_offset = c.bottom;
        a.top_offset = c.top;
        a.distance = c.distance;
        a.solid = &cube;
        a.area = c.area;
        a.thickness = 2.0f;
        a.result = &result;
        a.output = &output;
        EXPECT_EQ(imprint_push_attempt(c.outline, a), c.ok);
        EXPECT_EQ(a.message, c.message);
        if (c.ok) {
            EXPECT_NEAR(result.volume_after, 8.0f - c.removed, 1e-4f);
            EXPECT_NEAR(output.signed_volume(), 8.0f - c.removed, 1e-4f);
            EXPECT_EQ(inspected_naked_edges(output), 0u);
        } else {
            EXPECT_EQ(result.volume_after, 0.0f);
            EXPECT_EQ(output.count_alive_faces(), 0u);
        }
    }
}

}  // namespace
}  // namespace zelkor
