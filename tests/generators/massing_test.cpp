// Building footprints, massing and merging abutting masses.
#include "generators/massing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/merge_buildings.h"

namespace zelkor {
namespace {

// The corners run counter-clockwise when x0 < x1 and y0 < y1, and the first corner is not repeated
// at the end, so the closing side is implied.
std::vector<Vec2> rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

BuildingFootprint footprint(std::vector<Vec2> outer, std::vector<std::vector<Vec2>> holes = {},
                            float height = 3.0f) {
    BuildingFootprint f;
    f.outer = std::move(outer);
    f.holes = std::move(holes);
    f.height = height;
    return f;
}

// Four walls, a floor and a roof over eight corners give V - E + F = 8 - 12 + 6 = 2, the Euler
// number of a closed surface without a tunnel.
TEST(Massing, SquareBuildsOneSoundMass) {
    Mesh mesh;
    const MassingResult r = generate_buildings(mesh, {footprint(rect(0, 0, 10, 10))}, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.buildings.size(), 1u);
    const BuiltMass& m = r.buildings[0];
    EXPECT_EQ(m.faces.size(), 6u);
    EXPECT_EQ(m.V, 8u);
    EXPECT_EQ(m.E, 12u);
    EXPECT_EQ(m.F, 6u);
    EXPECT_EQ(m.euler, 2);
    EXPECT_EQ(m.expected, 2);
    EXPECT_EQ(m.naked_pairs, 0u);
    EXPECT_EQ(m.nonmanifold_pairs, 0u);
    EXPECT_EQ(r.unsound, 0u);
    EXPECT_FLOAT_EQ(r.area, 100.0f);
    EXPECT_FLOAT_EQ(r.volume, 300.0f);
    // The mesh works the volume out from its own faces. The sign matters too: faces wound inward
    // would give -300.
    EXPECT_NEAR(mesh.signed_volume(), 300.0f, 1e-3f);
}

// A courtyard makes a ring-shaped solid with one tunnel, so the Euler number is 2 - 2 * 1 = 0. The
// expected value has to follow the footprint's holes, or a correct courtyard would be reported as
// unsound. The area is 100 - 4 * 4 = 84.
TEST(Massing, CourtyardIsSound) {
    Mesh mesh;
    const MassingResult r =
        generate_buildings(mesh, {footprint(rect(0, 0, 10, 10), {rect(3, 3, 7, 7)})}, {});
    ASSERT_TRUE(r.ok) << r.message;
    const BuiltMass& m = r.buildings[0];
    EXPECT_EQ(m.expected, 0);
    EXPECT_EQ(m.euler, 0);
    EXPECT_EQ(r.unsound, 0u);
    EXPECT_FLOAT_EQ(r.area, 84.0f);
}

TEST(Massing, FootprintIssuesTable) {
    struct Case {
        const char* name;
        BuildingFootprint f;
        FootprintIssue issue;
    };
    BuildingFootprint flat = footprint(rect(0, 0, 1, 1));
    flat.height = 0.0f;
    BuildingFootprint nan_base = footprint(rect(0, 0, 1, 1));
    nan_base.base_z = NAN;
    // The outer bow-tie crosses itself at (10/3, 10/3) but still has a signed area of -25, so it
    // is not a case of no_area. The overflowing square has finite coordinates, yet its width of
    // 6e38 is beyond the float maximum of about 3.4e38. For holes the kind of contact decides: the
    // triangle with one corner at (5, 0) gives rings_touch, while the rectangle lying on the outer
    // side from (2, 0) to (4, 0) gives hole_crosses_outer. A hole nested in another hole counts as
    // an overlap.
    const std::vector<Case> cases = {
        {"square", footprint(rect(0, 0, 10, 10)), FootprintIssue::ok},
        {"zero height", flat, FootprintIssue::bad_height},
        {"nan base", nan_base, FootprintIssue::bad_height},
        {"nan point", footprint({{0, 0}, {NAN, 0}, {1, 1}}), FootprintIssue::non_finite},
        {"two points", footprint({{0, 0}, {1, 0}, {1, 0}}), FootprintIssue::too_few_points},
        {"collinear", footprint({{0, 0}, {1, 0}, {2, 0}}), FootprintIssue::no_area},
        {"overflowing area", footprint(rect(-3e38f, -3e38f, 3e38f, 3e38f)), FootprintIssue::overflow},
        {"bow-tie", footprint({{0, 0}, {10, 10}, {10, 0}, {0, 5}}),
         FootprintIssue::outer_self_intersects},
        {"degenerate hole", footprint(rect(0, 0, 10, 10), {{{2, 2}, {3, 3}, {4, 4}}}),
         FootprintIssue::degenerate_hole},
        {"bow-tie hole", footprint(rect(0, 0, 10, 10), {{{2, 2}, {4, 4}, {4, 2}, {2, 3}}}),
         FootprintIssue::hole_self_intersects},
        {"hole touching a corner", footprint(rect(0, 0, 10, 10), {rect(0, 0, 3, 3)}),
         FootprintIssue::hole_crosses_outer},
        {"hole at one corner point", footprint(rect(0, 0, 10, 10), {{{5, 0}, {7, 3}, {3, 3}}}),
         FootprintIssue::rings_touch},
        {"hole sharing an edge stretch", footprint(rect(0, 0, 10, 10), {rect(2, 0, 4, 3)}),
         FootprintIssue::hole_crosses_outer},
        {"hole outside", footprint(rect(0, 0, 10, 10), {rect(20, 20, 22, 22)}),
         FootprintIssue::hole_outside},
        {"hole crossing", footprint(rect(0, 0, 10, 10), {rect(8, 4, 12, 6)}),
         FootprintIssue::hole_crosses_outer},
        {"holes sharing a corner", footprint(rect(0, 0, 10, 10), {{{2, 5}, {5, 5}, {2, 8}}, {{8, 2}, {8, 5}, {5, 5}}}),
         FootprintIssue::rings_touch},
        {"holes overlapping", footprint(rect(0, 0, 10, 10), {rect(2, 2, 6, 6), rect(4, 4, 8, 8)}),
         FootprintIssue::holes_overlap},
        {"hole inside a hole", footprint(rect(0, 0, 10, 10), {rect(2, 2, 8, 8), rect(4, 4, 6, 6)}),
         FootprintIssue::holes_overlap},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(validate_footprint(c.f, 1e-6f)), static_cast<int>(c.issue))
            << c.name;
    }
    EXPECT_STREQ(footprint_issue_name(5), "self-intersecting outer ring");
    EXPECT_STREQ(footprint_issue_name(12), "height must be finite and positive");
    EXPECT_STREQ(footprint_issue_name(13), "unknown");
}

TEST(Massing, BatchRefusesOrSkips) {
    const std::vector<BuildingFootprint> batch = {
        footprint(rect(0, 0, 10, 10)), footprint({{0, 0}, {10, 10}, {10, 0}, {0, 5}}),
        footprint(rect(20, 0, 30, 10))};
    Mesh mesh;
    // By default one bad footprint refuses the whole batch, and the mesh must be left without a
    // face, even though the square at index 0 is valid and comes first.
    MassingResult r = generate_buildings(mesh, batch, {});
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message, "self-intersecting outer ring");
    EXPECT_EQ(r.failed_footprint, 1);
    EXPECT_EQ(r.issue, 5u);
    EXPECT_EQ(mesh.count_alive_faces(), 0u);

    MassingOptions skip;
    skip.skip_invalid = true;
    r = generate_buildings(mesh, batch, skip);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.buildings.size(), 2u);
    // footprint holds the index in the input, not in buildings: the second mass came from input 2,
    // because input 1 was skipped. skipped and skipped_issues run in parallel, pairing index 1
    // with issue 5.
    EXPECT_EQ(r.buildings[1].footprint, 2u);
    EXPECT_EQ(r.skipped, std::vector<std::uint64_t>{1});
    EXPECT_EQ(r.skipped_issues, std::vector<std::uint8_t>{5});
    EXPECT_EQ(r.faces, 12u);

    Mesh none;
    // With nothing left to build, skipping turns into a failure that reports the first bad
    // footprint, the bow-tie now at index 0, and not the later one with height -1. An empty batch
    // is told apart by its own message.
    r = generate_buildings(none, {batch[1], footprint(rect(0, 0, 1, 1), {}, -1.0f)}, skip);
    EXPECT_STREQ(r.message, "every footprint was invalid");
    EXPECT_EQ(r.failed_footprint, 0);
    EXPECT_EQ(r.issue, 5u);
    EXPECT_STREQ(generate_buildings(none, {}, {}).message, "no footprints");
}

// Three nested squares with sides 20, 16 and 12: the outermost becomes an outline, the next its
// hole, and the innermost a separate building standing in the courtyard.
TEST(Massing, FootprintsFromNestedRings) {
    std::vector<LineworkSegment> segs;
    for (const float s : {0.0f, 2.0f, 4.0f}) {
        const std::vector<Vec2> r = rect(s, s, 20 - s, 20 - s);
        for (std::size_t k = 0; k < 4; ++k) segs.push_back({r[k], r[(k + 1) % 4]});
    }
    const LineworkChainResult chain = chain_linework_to_rings(segs, {});
    ASSERT_TRUE(chain.ok) << chain.message;
    const std::vector<BuildingFootprint> fps = footprints_from_rings(chain.rings, 1.0f, 4.0f);
    ASSERT_EQ(fps.size(), 2u);
    // The test does not rely on the order of the two footprints; the one with a hole is the outer
    // building. The areas below go through fabs so that the ring direction does not matter either.
    const BuildingFootprint& outer = fps[0].holes.empty() ? fps[1] : fps[0];
    const BuildingFootprint& inner = fps[0].holes.empty() ? fps[0] : fps[1];
    ASSERT_EQ(outer.holes.size(), 1u);
    EXPECT_FLOAT_EQ(std::fabs(signed_area_2d(outer.outer)), 400.0f);
    EXPECT_FLOAT_EQ(std::fabs(signed_area_2d(outer.holes[0])), 256.0f);
    EXPECT_FLOAT_EQ(std::fabs(signed_area_2d(inner.outer)), 144.0f);
    EXPECT_EQ(inner.base_z, 1.0f);
    EXPECT_EQ(inner.height, 4.0f);
    EXPECT_GE(inner.source_ring, 0);
    Mesh mesh;
    const MassingResult r = generate_buildings(mesh, fps, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.unsound, 0u);
    EXPECT_NEAR(r.volume, (400.0f - 256.0f + 144.0f) * 4.0f, 1e-2f);
}

MergeBuildingsOptions merge_options() {
    return MergeBuildingsOptions{};
}

// The walls at x = 10 have the same outline and face each other, so both are retired. The volume
// stays at 300 + 300, and no edge may be left naked where the walls were, so the edges around the
// opening have to be linked across the two boxes. The roofs are not joined into one face, so the
// top count stays 2.
TEST(MergeBuildings, AbuttingBoxesLoseTheirPartyWall) {
    Mesh mesh;
    ASSERT_TRUE(generate_buildings(mesh, {footprint(rect(0, 0, 10, 10)), footprint(rect(10, 0, 20, 10))},
                                   {})
                    .ok);
    MergeBuildingsResult r = merge_solid_buildings(mesh, merge_options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.retired_faces, 2u);
    EXPECT_GT(r.welded_vertices, 0u);
    EXPECT_GT(r.linked_pairs, 0u);
    EXPECT_EQ(r.top_faces_before, 2u);
    EXPECT_EQ(r.top_faces_after, 2u);
    EXPECT_FLOAT_EQ(r.volume_before, r.volume_after);
    EXPECT_NEAR(r.volume_after, 600.0f, 1e-2f);
    EXPECT_EQ(r.partial_overlaps, 0u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);

    // Merging a merged mesh must change nothing, so the same mesh can go through again.
    r = merge_solid_buildings(mesh, merge_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.welded_vertices, 0u);
    EXPECT_EQ(r.retired_faces, 0u);
    EXPECT_EQ(r.linked_pairs, 0u);
}

// The walls at x = 10 lie in one plane but are 3 and 6 high. Retiring both would leave the taller
// solid open above 3, so they stay and are counted as one partial overlap, with both faces listed.
TEST(MergeBuildings, LowerMassAgainstTallerOneIsReported) {
    Mesh mesh;
    ASSERT_TRUE(generate_buildings(mesh,
                                   {footprint(rect(0, 0, 10, 10), {}, 3.0f),
                                    footprint(rect(10, 0, 20, 10), {}, 6.0f)},
                                   {})
                    .ok);
    const MergeBuildingsResult r = merge_solid_buildings(mesh, merge_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.retired_faces, 0u);
    EXPECT_EQ(r.partial_overlaps, 1u);
    ASSERT_EQ(r.overlap_faces.size(), 2u);
    for (const std::uint32_t f : r.overlap_faces) {
        EXPECT_NEAR(std::fabs(mesh.faces()[f].normal.x), 1.0f, 1e-6f);
    }
}

TEST(MergeBuildings, RoofAngleAndWeldSwitch) {
    // A roof tilted by 0.5 degrees still counts as a top face at 1 degree; by 2 it does not.
    for (const float tilt : {0.5f, 2.0f}) {
        Mesh mesh;
        // The rise over the 10-unit width is about 0.087 at 0.5 degrees and 0.349 at 2. Both
        // corners at x = 10 get it, so the quad stays planar.
        const float rise = 10.0f * std::tan(tilt * 3.14159265f / 180.0f);
        std::vector<std::uint32_t> v = {mesh.add_vertex({0, 0, 0}), mesh.add_vertex({10, 0, rise}),
                                        mesh.add_vertex({10, 10, rise}), mesh.add_vertex({0, 10, 0})};
        ASSERT_TRUE(mesh.add_ngon(v).has_value());
        const MergeBuildingsResult r = merge_solid_buildings(mesh, merge_options());
        EXPECT_EQ(r.top_faces_before, tilt < 1.0f ? 1u : 0u) << tilt;
    }
    // With welding off, corners 1e-5 apart stay apart.
    Mesh mesh;
    ASSERT_TRUE(generate_buildings(mesh, {footprint(rect(0, 0, 10, 10)), footprint(rect(10.00001f, 0, 20, 10))},
                                   {})
                    .ok);
    MergeBuildingsOptions no_weld = merge_options();
    no_weld.weld = false;
    const MergeBuildingsResult r = merge_solid_buildings(mesh, no_weld);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.welded_vertices, 0u);
}

TEST(MergeBuildings, Refusals) {
    Mesh box;
    ASSERT_TRUE(generate_buildings(box, {footprint(rect(0, 0, 1, 1))}, {}).ok);
    struct Case {
        const char* name;
        MergeBuildingsOptions o;
        bool empty;
        const char* message;
    };
    // Starts from the default options and changes one of them, so a refusal can be traced to that
    // field alone.
    auto with = [](auto edit) {
        MergeBuildingsOptions o;
        edit(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"nan weld", with([](auto& o) { o.weld_tolerance = NAN; }), false,
         "weld tolerance must be finite and non-negative"},
        {"negative coplanar", with([](auto& o) { o.coplanar_tolerance = -1; }), false,
         "coplanar tolerance must be finite and non-negative"},
        {"infinite angle", with([](auto& o) { o.top_face_angle = INFINITY; }), false,
         "top face angle must be finite and non-negative"},
        {"empty mesh", {}, true, "mesh has no alive faces"},
    };
    for (const Case& c : cases) {
        Mesh mesh = c.empty ? Mesh() : box;
        const MergeBuildingsResult r = merge_solid_buildings(mesh, c.o);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
    }
}

}  // namespace
}  // namespace zelkor
