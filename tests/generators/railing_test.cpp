// Railing: the post layout on open and closed paths, bar, rail and glass infills with their
// widest openings, the handrail on top, slopes, and the refusals before anything is built.
#include "generators/railing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// This rectangle is 45 mm wide, centred on x = 0, and stands on y = 0, so its full 0.06 height
// comes off the posts when it is fitted. The 0.84 and 0.856 figures in the tests below depend on
// that height.
Profile handrail_60() {
    Profile p;
    p.id = "tay_vin_cau_thang_60";
    p.outline = {{-0.0225f, 0}, {0.0225f, 0}, {0.0225f, 0.06f}, {-0.0225f, 0.06f}};
    return p;
}

TEST(Railing, ThreeMetresOfBars) {
    RailingSpec spec;
    spec.handrail = false;
    Mesh mesh;
    const RailingResult r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    // The default spec cuts 3 m into three 1 m bays. An open path has a post at both ends, hence
    // one post more than bays, and 21 bars means seven in a bay.
    EXPECT_EQ(r.bays, 3u);
    EXPECT_EQ(r.posts, 4u);
    EXPECT_EQ(r.bars, 21u);
    EXPECT_FLOAT_EQ(r.post_spacing, 1.0f);
    // A 1 m bay less a 0.04 post leaves 0.96 clear. Seven bars of 0.016 take 0.112, and the
    // remaining 0.848 is shared by eight gaps: 0.848 / 8 = 0.106.
    EXPECT_NEAR(r.max_clear_gap, 0.106f, 1e-5f);
    EXPECT_TRUE(r.gap_ok);
    EXPECT_FALSE(r.handrail);
    EXPECT_STREQ(r.handrail_message, "not requested");
    // Members are the posts and bars together: 4 + 21.
    EXPECT_EQ(r.members, 25u);
    EXPECT_FLOAT_EQ(r.length, 3.0f);
    Aabb box;
    mesh.compute_aabb(box);
    EXPECT_NEAR(box.max.z, 0.9f, 1e-6f) << "no handrail: members reach the full height";
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(Railing, HandrailSitsOnThePosts) {
    RailingSpec spec;
    Mesh mesh;
    const Profile rail = handrail_60();
    const RailingResult r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, &rail);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.handrail);
    EXPECT_STREQ(r.handrail_message, "");
    // The 25 members of the bar railing plus one handrail, which counts once for the whole path
    // and not once per bay.
    EXPECT_EQ(r.members, 26u);
    float post_top = 0.0f;
    // The post top is found from the geometry, as the highest upward quad that is not part of the
    // handrail. The 0.89 cut leaves out the handrail's own top face at 0.9; without it the search
    // would return 0.9 and say nothing about the posts.
    for (std::uint32_t f : r.faces) {
        if (mesh.faces()[f].normal.z > 0.99f && mesh.face_vertices(f).size() == 4) {
            const float z = mesh.face_center(f).z;
            if (z < 0.89f) post_top = std::max(post_top, z);
        }
    }
    EXPECT_NEAR(post_top, 0.84f, 1e-5f);
    Aabb box;
    mesh.compute_aabb(box);
    EXPECT_NEAR(box.max.z, 0.9f, 1e-5f);

    // A handrail is requested by default, so a missing or unusable profile is not an error: the
    // railing is still built and handrail_message gives the reason. Both calls add to the same
    // mesh, which does no harm because the mesh is not inspected.
    RailingSpec no_profile;
    Mesh other;
    const RailingResult missing = build_railing(other, {{0, 0, 0}, {3, 0, 0}}, no_profile, nullptr);
    EXPECT_TRUE(missing.ok);
    EXPECT_STREQ(missing.handrail_message, "no profile given");
    Profile thin;
    thin.outline = {{0, 0}, {1, 0}};
    EXPECT_STREQ(build_railing(other, {{0, 0, 0}, {3, 0, 0}}, no_profile, &thin).handrail_message,
                 "profile has fewer than three points");
}

TEST(Railing, HorizontalRailsUnderAHandrail) {
    RailingSpec spec;
    spec.infill = kInfillHorizontalRails;
    const Profile rail = handrail_60();
    Mesh mesh;
    const RailingResult r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, &rail);
    ASSERT_TRUE(r.ok) << r.message;
    // Rails run the length of the path, so this is 6 and not 6 for each of the three bays.
    EXPECT_EQ(r.rails, 6u);
    // Six rails of 0.016 under the 0.84 post top leave seven gaps: (0.84 - 6 * 0.016) / 7 =
    // 0.10629. The expression is the same sum written as pitch less rail thickness.
    EXPECT_NEAR(r.max_clear_gap, 0.856f / 7.0f - 0.016f, 1e-6f);  // 0.106 m
    EXPECT_TRUE(r.gap_ok);
}

TEST(Railing, NoInfillAndGlass) {
    RailingSpec spec;
    spec.handrail = false;
    spec.infill = kInfillNone;
    Mesh mesh;
    RailingResult r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, nullptr);
    ASSERT_TRUE(r.ok);
    // With nothing between the posts the opening is the whole clear bay, 1.0 - 0.04. The railing
    // is still built; an opening that is too wide clears gap_ok and leaves ok set.
    EXPECT_NEAR(r.max_clear_gap, 0.96f, 1e-5f);
    EXPECT_FALSE(r.gap_ok);

    spec.infill = kInfillGlassPanel;
    r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.panels, 3u);
    // A panel fills its bay up to the edge gap, so that gap is the widest opening left.
    EXPECT_NEAR(r.max_clear_gap, 0.01f, 1e-6f);
    EXPECT_TRUE(r.gap_ok);

    spec.glass_edge_gap = 0.6f;  // wider than half a bay: no panel, the whole bay is open
    r = build_railing(mesh, {{0, 0, 0}, {3, 0, 0}}, spec, nullptr);
    ASSERT_TRUE(r.ok);
    // The panel would be 0.96 - 2 * 0.6 wide, which is negative, so it is dropped and the build
    // goes on.
    EXPECT_EQ(r.panels, 0u);
    EXPECT_NEAR(r.max_clear_gap, 0.96f, 1e-5f);
}

TEST(Railing, ClosedPerimeterSharesItsFirstPost) {
    RailingSpec spec;
    spec.closed = true;
    spec.handrail = false;
    Mesh mesh;
    const RailingResult r = build_railing(
        mesh, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}, spec, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.closed);
    EXPECT_FLOAT_EQ(r.length, 14.0f);
    EXPECT_EQ(r.bays, 12u);
    // The last post would fall on the first, so a closed path has as many posts as bays. The path
    // repeats its first point at the end and the length is still 14, the plain perimeter 2 * (4 +
    // 3).
    EXPECT_EQ(r.posts, 12u);
    EXPECT_GT(r.bars, 0u);
    EXPECT_TRUE(r.gap_ok);
}

TEST(Railing, SlopeAllowanceOnAStair) {
    RailingSpec spec;
    spec.handrail = false;
    spec.infill = kInfillNone;
    Mesh mesh;
    const RailingResult r = build_railing(mesh, {{0, 0, 0}, {4, 0, 2}}, spec, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    // The first post stands at the foot: 0.9 plus 0.02 * 0.5 of allowance.
    float top = 0.0f;
    for (std::uint32_t f : r.faces) {
        const Vec3 c = mesh.face_center(f);
        // With no infill, the upward faces this close to x = 0 belong to the first post.
        if (c.x < 0.05f && mesh.faces()[f].normal.z > 0.99f) top = std::max(top, c.z);
    }
    EXPECT_NEAR(top, 0.91f, 1e-5f);
    // The second argument holds the path length reached at each point, here 0 and the slope length
    // sqrt(4 * 4 + 2 * 2). The direction is a unit vector that keeps its rise, so z is 2 /
    // sqrt(20), about 0.447.
    const std::vector<float> lengths = {0.0f, std::sqrt(20.0f)};
    const Vec3 d = railing_direction_at({{0, 0, 0}, {4, 0, 2}}, lengths, false, 1.0f);
    EXPECT_NEAR(d.z, 2.0f / std::sqrt(20.0f), 1e-6f);
}

TEST(Railing, RefusalsBeforeAnythingIsBuilt) {
    struct Case {
        const char* name;
        std::vector<Vec3> path;
        RailingSpec spec;
        // Set for the rows about the handrail's scale and height, which need a profile to measure;
        // the other rows pass null.
        bool with_profile;
        const char* message;
    };
    auto with = [](auto change) {
        RailingSpec s;
        change(s);
        return s;
    };
    const std::vector<Vec3> line = {{0, 0, 0}, {3, 0, 0}};
    // Several rows sit close to a limit. Points 5e-6 apart count as one, while 0.0005 apart they
    // are distinct but too short a path. A height of 0.06 equals the handrail section, so equality
    // is refused too. A spacing of 0.1 over 10000.1 m gives 100001 bays and one post more, just
    // past the post limit.
    const Case cases[] = {
        {"infinite height", line, with([](RailingSpec& s) { s.height = INFINITY; }), false,
         "a railing spec value is not finite"},
        {"infinite gap", line, with([](RailingSpec& s) { s.max_gap = INFINITY; }), false,
         "a railing spec value is not finite"},
        {"nan point", {{0, 0, 0}, {NAN, 0, 0}}, {}, false, "path has a non-finite point"},
        {"one point", {{0, 0, 0}, {5e-6f, 0, 0}}, {}, false,
         "a railing needs two distinct path points"},
        {"closed two", line, with([](RailingSpec& s) { s.closed = true; }), false,
         "a closed railing needs three distinct path points"},
        {"zero post", line, with([](RailingSpec& s) { s.post_width = 0; }), false,
         "height, spacing, sections and max gap must all be positive"},
        {"glass", line, with([](RailingSpec& s) {
             s.infill = kInfillGlassPanel;
             s.glass_edge_gap = -0.1f;
         }),
         false, "a glass panel needs a positive thickness and a non-negative edge gap"},
        {"short", {{0, 0, 0}, {0.0005f, 0, 0}}, {}, false, "path is shorter than a millimetre"},
        {"vertical", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}}, {}, false,
         "path has a vertical segment (a railing has no plan direction there)"},
        {"scale", line, with([](RailingSpec& s) { s.handrail_scale = 0; }), true,
         "handrail scale must be positive"},
        {"tall handrail", line, with([](RailingSpec& s) { s.height = 0.06f; }), true,
         "the handrail section is as tall as the whole railing"},
        {"tiny spacing", {{0, 0, 0}, {2000, 0, 0}}, with([](RailingSpec& s) { s.post_spacing = 0.001f; }),
         false, "spacing is too small for this length (millimetres given as metres?)"},
        {"too many posts", {{0, 0, 0}, {10000.1f, 0, 0}}, with([](RailingSpec& s) { s.post_spacing = 0.1f; }),
         false, "the railing would need more than 100000 posts"},
        {"too many bars", {{0, 0, 0}, {1e5f, 0, 0}},
         with([](RailingSpec& s) {
             // Wide bays keep the posts near 10001, well under their own limit, so the member
             // limit is the one reached: bars and gaps of 1e-5 put roughly 500000 bars in a 10 m
             // bay.
             s.post_spacing = 10.0f;
             s.bar_width = 1e-5f;
             s.max_gap = 1e-5f;
         }),
         false, "the railing would need more than 10000000 members and rail points"},
    };
    const Profile rail = handrail_60();
    for (const Case& c : cases) {
        // A new mesh for each row, so that the zero vertex count below proves the refusal came
        // before any geometry was added.
        Mesh mesh;
        const RailingResult r = build_railing(mesh, c.path, c.spec, c.with_profile ? &rail : nullptr);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
    }
}

TEST(Railing, NamesAndBarProfile) {
    EXPECT_STREQ(railing_infill_name(1), "vertical-bars");
    EXPECT_STREQ(railing_infill_name(2), "horizontal-rails");
    EXPECT_STREQ(railing_infill_name(3), "glass-panel");
    // A number that is no known infill falls back to the name for no infill.
    EXPECT_STREQ(railing_infill_name(7), "none");
    const Profile bar = make_bar_profile(0.02f, 0.04f);
    EXPECT_EQ(bar.id, "railing_bar");
    // The area is signed, so this checks the winding of the outline as well as its size, 0.02 *
    // 0.04.
    EXPECT_FLOAT_EQ(signed_area_2d(bar.outline), 0.0008f);
    EXPECT_FLOAT_EQ(bar.height(), 0.04f);
}

}  // namespace
}  // namespace zelkor
