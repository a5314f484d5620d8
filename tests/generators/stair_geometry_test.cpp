// Stair geometry: the parts of each shape and their placement, closed parts, the bounding box
// against the solver's footprint, the sawtooth triangles and their remap on reversal, open
// risers, one-riser flights, and the fixed material ids with and without a library.
#include "generators/stair_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/document/material.h"

namespace zelkor {
namespace {

// A material has a key only if some live face uses it. Tests use this in two ways: at() throws for
// a material that is missing, and size() shows that no unexpected material is present.
std::map<int, int> faces_by_material(const Mesh& mesh) {
    std::map<int, int> count;
    for (std::uint32_t f : mesh.alive_faces()) ++count[mesh.faces()[f].material];
    return count;
}

TEST(StairGeometry, DefaultStraightStairMatchesItsFootprint) {
    const StairSpec spec;
    const StairSolution s = solve_stair(spec);
    ASSERT_TRUE(s.ok);
    const MaterialLibrary library = default_material_library();
    const Mesh mesh = build_stair_mesh(spec, s, &library);
    const auto count = faces_by_material(mesh);
    EXPECT_EQ(count.at(kStairRiserMaterial), 19 * 6);
    // One tread fewer than risers, since the last riser ends at the upper floor. Boards are plain
    // blocks of six faces each.
    EXPECT_EQ(count.at(kStairTreadMaterial), 18 * 6);
    // 2m - 1 triangles per cap and 2m + 1 sides for m = 19 risers.
    EXPECT_EQ(count.at(kStairSawtoothMaterial), 2 * 37 + 39);
    // The housed stringer is a prism with six sides and two caps. Here each cap is a single face,
    // unlike the triangulated caps of the sawtooth stringer.
    EXPECT_EQ(count.at(kStairHousedMaterial), 2 + 6);
    EXPECT_EQ(count.size(), 4u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_NEAR(box.max.x - box.min.x, s.footprint_x, 1e-5f);
    EXPECT_NEAR(box.max.y - box.min.y, s.footprint_y, 1e-5f);
    EXPECT_NEAR(box.min.x, -0.025f, 1e-6f);
    // The stringer is what reaches below y = 0. Without stringers the box starts at exactly 0, as
    // a later test checks.
    EXPECT_NEAR(box.min.y, -0.05f, 1e-6f);
    EXPECT_NEAR(box.min.z, 0.0f, 1e-6f);
    EXPECT_NEAR(box.max.z, 3.3f, 1e-5f);
    // A positive signed volume means that the faces wind outwards. A closed mesh turned inside out
    // would still pass the naked-edge check.
    EXPECT_GT(mesh.signed_volume(), 0.0f);
}

TEST(StairGeometry, LandedShapesMatchTheirFootprints) {
    for (StairShape shape : {kStairL, kStairU}) {
        StairSpec spec;
        spec.shape = shape;
        const StairSolution s = solve_stair(spec);
        ASSERT_TRUE(s.ok);
        // Passing no library affects only the material ids, so the shape can be checked without
        // one.
        const Mesh mesh = build_stair_mesh(spec, s, nullptr);
        EXPECT_EQ(mesh.naked_edge_count(), 0u) << shape;
        Aabb box;
        ASSERT_TRUE(mesh.compute_aabb(box));
        EXPECT_NEAR(box.max.x - box.min.x, s.footprint_x, 1e-5f) << shape;
        EXPECT_NEAR(box.max.y - box.min.y, s.footprint_y, 1e-5f) << shape;
        EXPECT_NEAR(box.max.z, 3.3f, 1e-5f);
        EXPECT_GT(mesh.signed_volume(), 0.0f);
    }
}

TEST(StairGeometry, FlightsAndLandingArePlacedPerShape) {
    StairSpec spec;
    spec.shape = kStairL;
    StairSolution s = solve_stair(spec);
    StairLayout layout = plan_stair_flights(spec, s);
    ASSERT_EQ(layout.flights.size(), 2u);
    EXPECT_TRUE(layout.has_landing);
    EXPECT_EQ(layout.flights[0].riser_count, 10);
    // Riser indices start at 0 and run on across the landing: the first flight holds 0 to 9 and
    // the second begins at 10.
    EXPECT_EQ(layout.flights[1].first_riser, 10);
    EXPECT_EQ(layout.flights[1].riser_count, 9);
    // Ten risers have nine goings between them, because the landing itself takes the place of the
    // tenth tread.
    const float e = 9.0f * s.going;
    EXPECT_FLOAT_EQ(layout.landing.origin.x, e);
    EXPECT_FLOAT_EQ(layout.landing_width, 0.9f);
    // The upper flight climbs along +y and its width runs towards -x, so its origin sits at the
    // far corner of the landing. From there it covers x from e + 0.9 back to e.
    EXPECT_FLOAT_EQ(layout.flights[1].frame.origin.x, 0.9f + e);
    EXPECT_FLOAT_EQ(layout.flights[1].frame.origin.y, 0.9f);
    EXPECT_EQ(layout.flights[1].frame.run.y, 1.0f);
    EXPECT_EQ(layout.flights[1].frame.side.x, -1.0f);

    spec.shape = kStairU;
    // The layout is derived from both the spec and its solution, so a change of shape has to be
    // solved again before the flights are planned.
    s = solve_stair(spec);
    layout = plan_stair_flights(spec, s);
    // The landing spans both flights and the space between them: 0.9 + 0.15 + 0.9. The return
    // flight starts at the outer edge, y = 1.95, and its width runs back to 1.05.
    EXPECT_FLOAT_EQ(layout.landing_width, 1.95f);
    EXPECT_FLOAT_EQ(layout.flights[1].frame.origin.y, 1.95f);
    EXPECT_EQ(layout.flights[1].frame.run.x, -1.0f);
    EXPECT_EQ(layout.flights[1].frame.side.y, -1.0f);

    spec.shape = kStairStraight;
    s = solve_stair(spec);
    layout = plan_stair_flights(spec, s);
    ASSERT_EQ(layout.flights.size(), 1u);
    EXPECT_FALSE(layout.has_landing);
    EXPECT_EQ(layout.flights[0].riser_count, 19);
}

TEST(StairGeometry, LandingTopIsAtItsRiserLevel) {
    StairSpec spec;
    spec.shape = kStairL;
    spec.stringer_left = spec.stringer_right = 0;
    const StairSolution s = solve_stair(spec);
    const MaterialLibrary library = default_material_library();
    const Mesh mesh = build_stair_mesh(spec, s, &library);
    // The landing is the only tread-material block 0.9 wide on both plan axes.
    const float landing_level = 10.0f * 3.3f / 19.0f;
    bool found = false;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].material != int(kStairTreadMaterial)) continue;
        Aabb box;
        mesh.compute_aabb_of_faces({f}, box);
        // Each face is measured on its own. Equal z limits keep only level faces, and the height
        // test then separates the top of the landing from its underside.
        if (std::fabs(box.max.x - box.min.x - 0.9f) < 1e-5f &&
            std::fabs(box.max.y - box.min.y - 0.9f) < 1e-5f && box.max.z == box.min.z &&
            std::fabs(box.max.z - landing_level) < 1e-5f)
            found = true;
    }
    EXPECT_TRUE(found);
}

TEST(StairGeometry, OpenRisersBuildNoRiserBoards) {
    StairSpec spec;
    spec.open_risers = true;
    const StairSolution s = solve_stair(spec);
    const MaterialLibrary library = default_material_library();
    const Mesh mesh = build_stair_mesh(spec, s, &library);
    const auto count = faces_by_material(mesh);
    // Uses count() because at() would throw for a material that has no faces.
    EXPECT_EQ(count.count(kStairRiserMaterial), 0u);
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_NEAR(box.max.x, 18.0f * s.going + 0.01f, 1e-5f);
}

TEST(StairGeometry, OneRiserSecondFlightHasABoardOnly) {
    StairSpec spec;
    spec.shape = kStairL;
    // Stopping after 18 of the 19 risers leaves a single riser for the second flight. The
    // assertion below confirms that the solver kept this request.
    spec.landing_after = 18;
    const StairSolution s = solve_stair(spec);
    ASSERT_EQ(s.landing_after, 18);
    const MaterialLibrary library = default_material_library();
    Mesh mesh;
    const StairLayout layout = plan_stair_flights(spec, s);
    // Only the second flight is built into this mesh, so the counts below owe nothing to the first
    // flight or the landing.
    build_stair_flight(mesh, spec, s, layout.flights[1], &library);
    const auto count = faces_by_material(mesh);
    EXPECT_EQ(count.at(kStairRiserMaterial), 6);
    EXPECT_EQ(count.size(), 1u);
}

TEST(StairGeometry, NoStringersWhenBothSidesAreNone) {
    StairSpec spec;
    spec.stringer_left = spec.stringer_right = 0;
    const StairSolution s = solve_stair(spec);
    const Mesh mesh = build_stair_mesh(spec, s, nullptr);
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_NEAR(box.min.y, 0.0f, 1e-6f);
    EXPECT_NEAR(box.max.y, 0.9f, 1e-6f);
    // 114 riser faces and 108 tread faces, 222 in all. Any stringer face would push the total
    // higher.
    EXPECT_EQ(mesh.count_alive_faces(), std::uint64_t(19 * 6 + 18 * 6));
}

TEST(StairGeometry, MaterialsNeedALibraryThatHoldsTheId) {
    const StairSpec spec;
    const StairSolution s = solve_stair(spec);
    const Mesh plain = build_stair_mesh(spec, s, nullptr);
    const auto none = faces_by_material(plain);
    ASSERT_EQ(none.size(), 1u);
    // Without a library every face keeps id 0.
    EXPECT_EQ(none.begin()->first, 0);
    // A short library holds ids 0 to 9: risers and housed stringers get theirs, the sawtooth
    // stringer (17) keeps the new-face id.
    MaterialLibrary short_library = default_material_library();
    while (short_library.size() > 10) short_library.remove(int(short_library.size()) - 1);
    const Mesh partial = build_stair_mesh(spec, s, &short_library);
    const auto count = faces_by_material(partial);
    EXPECT_EQ(count.count(kStairSawtoothMaterial), 0u);
    EXPECT_EQ(count.at(kStairRiserMaterial), 19 * 6);
    // Material lookup may change ids but must not add or drop faces.
    EXPECT_EQ(plain.count_alive_faces(), partial.count_alive_faces());
}

TEST(StairGeometry, UnsolvedStairBuildsNothing) {
    StairSpec spec;
    spec.total_rise = 0.2f;
    EXPECT_EQ(build_stair_mesh(spec, solve_stair(spec), nullptr).count_alive_faces(), 0u);
    // A solution filled in by hand claims to be ok but has one riser and no solved layout behind
    // it. The builder must check the riser count itself and not rely on the flag alone.
    StairSolution one;
    one.ok = true;
    one.risers = 1;
    one.total_rise = 0.17f;
    EXPECT_EQ(build_stair_mesh(spec, one, nullptr).count_alive_faces(), 0u);
}

TEST(StairProfile, ReversedProfileRemapsItsTriangles) {
    // A clockwise L profile with triangles: once reversed, the remapped caps must still cover
    // the profile's area on both sides and the prism must close.
    const std::vector<Vec2> cw = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    // Six corners give four triangles, with areas of 1, 0.5, 1 and 0.5, which add up to the 3 used
    // in the volume check. They are wound clockwise like the profile.
    const std::vector<TriangleIndices> triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 5}, {3, 4, 5}};
    // The second frame runs along +y with its side towards -x, the same turn the upper flight of
    // an L stair takes.
    for (const StairFrame& frame :
         {StairFrame{}, StairFrame{{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}}}) {
        for (const auto& profile : {cw, std::vector<Vec2>(cw.rbegin(), cw.rend())}) {
            std::vector<TriangleIndices> t = triangles;
            // The reversed list starts at (2, 0), so the first point tells the two orders apart.
            if (profile.front().x != 0.0f || profile.front().y != 0.0f) {
                // Reversal moves corner i to 5 - i, and swapping the last two indices turns the
                // winding to match. {0, 1, 2} becomes {5, 3, 4}, which still names (0, 0), (1, 2)
                // and (0, 2), now counter-clockwise.
                for (auto& x : t) x = {5 - x.a, 5 - x.c, 5 - x.b};
            }
            Mesh mesh;
            ASSERT_TRUE(extrude_stair_profile(mesh, frame, profile, t, 0.5f, 0.25f, nullptr, 0));
            // Linking has to come before the naked-edge count, so that edges shared by two faces
            // are not counted as open.
            mesh.link_shared_edges();
            EXPECT_EQ(mesh.naked_edge_count(), 0u);
            EXPECT_NEAR(mesh.signed_volume(), 3.0f * 0.25f, 1e-5f);
        }
    }
}

TEST(StairProfile, DegenerateInputAddsNothing) {
    Mesh mesh;
    const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // One mesh takes four inputs that are too thin in different ways: the extrusion depth, the
    // height of the profile, one block side of 1e-6 and one of exactly zero. The empty vertex list
    // afterwards shows that none left partial geometry behind.
    EXPECT_FALSE(extrude_stair_profile(mesh, {}, square, {}, 0.0f, 1e-6f, nullptr, 0));
    EXPECT_FALSE(extrude_stair_profile(mesh, {}, {{0, 0}, {1, 0}, {1, 5e-6f}, {0, 0}}, {}, 0.0f,
                                       1.0f, nullptr, 0));
    EXPECT_FALSE(add_stair_block(mesh, {}, 0.0f, 1e-6f, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, 0));
    EXPECT_FALSE(add_stair_block(mesh, {}, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, nullptr, 0));
    EXPECT_EQ(mesh.vertices().size(), 0u);
    // A repeated closing point is cleaned away.
    ASSERT_TRUE(extrude_stair_profile(mesh, {}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {}, 0.0f,
                                      1.0f, nullptr, 0));
    // Four corners on each of two caps. If the repeated point had been kept there would be ten
    // vertices.
    EXPECT_EQ(mesh.vertices().size(), 8u);
    EXPECT_NEAR(mesh.signed_volume(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
