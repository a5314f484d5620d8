// The road and drawing handlers in process: a straight road and the engine's refusals with
// the first bad vertex; the plan of the built-in townhouse with its proof of no change and
// its DXF; the ortho set with and without a plan, culled and not, and an unknown node; the
// plan drafting probe over the townhouse with its snap radius rule and its storey section.
#include "modelling_fixture.h"
#include "site_fixture.h"

namespace zelkor::test {
namespace {

using RoadAndPlan = SiteFolder;

// The empty input file gives the face count its starting 0, so "faces=0->3" in the report comes
// from this road alone.
TEST_F(RoadAndPlan, StraightRoadAndItsRefusals) {
    const std::filesystem::path in = model("empty.zelk", Mesh());
    // The default profile is 7 m wide over a 10 m road, hence 70 of carriageway. Each batter falls
    // 1 over a run of 2, so its sloping width is sqrt(5) and the two together cover 2 * 10 *
    // 2.23607 = 44.7214.
    Outcome r = captured([&] {
        return cmd_road_profile(in, at("r.zelk"), {{0, 0, 0}, {10, 0, 0}}, {});
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "road-profile points=2 half_width=3.5 drop=1 slope=2:1 run=2\n"
              "  faces=3 (carriageway=1 embankment=2) centreline_length=10 carriageway_area=70 "
              "embankment_area=44.7214\n"
              "  sharp_corners=0 reversed_toe_edges=0 coincident_points=0 faces=0->3\n"
              "  saved to \"" +
                  at("r.zelk").string() + "\"\n");

    RoadProfileSpec nothing;
    nothing.left = nothing.right = nothing.carriageway = false;
    RoadProfileSpec flat;
    flat.drop = 0.0f;
    // A zero drop is an error only while a batter is wanted. With both sides switched off the same
    // drop is accepted, which the last row checks with exit code 0.
    RoadProfileSpec flat_alone = flat;
    flat_alone.left = flat_alone.right = false;
    struct Row {
        std::vector<Vec3> path;
        RoadProfileSpec spec;
        int code;
        std::string err;
    } rows[] = {
        {{{0, 0, 0}, {10, 0, 0}},
         nothing,
         2,
         "road-profile: nothing requested: no carriageway and no batter\n"},
        {{{0, 0, 0}, {10, 0, 0}},
         flat,
         2,
         "road-profile: drop is zero: there is no embankment to build\n"},
        {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}},
         {},
         2,
         "road-profile: a closed centreline is not supported: the two ends would overlap at "
         "the seam\n"},
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {20, 0, 5}},
         {},
         2,
         "road-profile: a centreline segment has no horizontal length\n"
         "  first bad centreline vertex: 2\n"},
        {{{0, 0, 0}, {10, 0, 0}}, flat_alone, 0, ""},
    };
    for (const Row& row : rows) {
        // Without this removal a file left by an earlier row could hide whether the current row
        // wrote one. The output must exist exactly when the exit code is 0.
        std::filesystem::remove(at("x.zelk"));
        r = captured([&] { return cmd_road_profile(in, at("x.zelk"), row.path, row.spec); });
        EXPECT_EQ(r.code, row.code) << row.err;
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(std::filesystem::exists(at("x.zelk")), row.code == 0) << row.err;
    }
}

TEST_F(RoadAndPlan, PlanOfTheBuiltInModel) {
    // An empty input path selects the built-in model, and the third argument is the flag that
    // makes the command refuse, as the read-only case below shows.
    Outcome r = captured([&] { return cmd_plan({}, at("plan.dxf"), false, PlanSettings{}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The line count that follows is left open.
    EXPECT_EQ(r.out.rfind("Plan at z=1.2: cut_lines=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" buried_overlaps=7 "), std::string::npos) << r.out;
    EXPECT_NE(lines_starting(r.out, "  poche is "), "");
    EXPECT_NE(r.out.find(", hash MATCH\n"), std::string::npos) << r.out;
    const std::string wrote = lines_starting(r.out, "  wrote ");
    EXPECT_NE(wrote.find(" labels to " + at("plan.dxf").string() + "\n"), std::string::npos)
        << wrote;
    // The DXF holds one LINE per drawn line.
    const std::string dxf = slurp(at("plan.dxf"));
    // The newline on both sides makes LINE a whole line of the DXF, so a longer word that ends in
    // LINE is not counted. The count is then compared with the number the report claims to have
    // written.
    std::size_t count = 0;
    for (std::size_t p = dxf.find("\nLINE\n"); p != std::string::npos;
         p = dxf.find("\nLINE\n", p + 1))
        ++count;
    EXPECT_EQ(wrote.rfind("  wrote " + std::to_string(count) + " lines and ", 0), 0u) << wrote;
    EXPECT_GT(count, 0u);

    // The input does not exist, yet the error speaks only of the command being read-only. That
    // pins the order: the flag is checked before the model is loaded, and nothing is printed to
    // the normal output.
    r = captured([&] { return cmd_plan(at("missing.zelk"), {}, true, PlanSettings{}); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "plan is read-only; use --dxf to write the drawing\n");

    // A DXF that cannot be written fails after the report.
    { std::ofstream(at("blocker")) << "x"; }
    // The parent of this path is a regular file, so the drawing cannot be created. The finished
    // report stays on the normal output while the exit code turns to 1.
    r = captured([&] { return cmd_plan({}, at("blocker/plan.dxf"), false, PlanSettings{}); });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("hash MATCH"), std::string::npos);
    EXPECT_EQ(r.err, "Failed to write " + at("blocker/plan.dxf").string() +
                         test::no_folder_reason(at("blocker/plan.dxf").string()) + "\n");
}

TEST_F(RoadAndPlan, OrthoSetViewsPlansAndNodes) {
    // An empty node name means the model's loose geometry, which the heading spells out.
    Outcome r = captured([&] { return cmd_ortho_set({}, false, "", OrthoSetRequest{}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "ortho-set"),
              "ortho-set node=(the model's loose geometry) cull_backfaces=yes weld_tol=0.0001 "
              "include_plan=yes\n");
    for (const char* view :
         {"  front: lines=", "  back: lines=", "  left: lines=", "  right: lines="})
        EXPECT_NE(lines_starting(r.out, view), "") << view;
    EXPECT_NE(lines_starting(r.out,
                             "  plan (build_plan() verbatim -- the Top frame IS plan "
                             "coordinates): height=1.2 lines="),
              "");
    // lines_starting gives an empty string when no line matches, so this asserts that the hint
    // about empty elevations is absent.
    EXPECT_EQ(lines_starting(r.out, "  every elevation"), "");

    // A single-sided panel facing away from every view but one edge-on pair: culling draws it
    // only from the side it faces.
    Mesh panel;
    // The winding sets the facing: (b - a) x (c - a) = (0,0,1) x (1,0,1) = (0,1,0). Reversing the
    // vertex order would turn the panel towards the front view and break the zero expected there.
    const std::uint32_t a = panel.add_vertex({0, 0, 0}), b = panel.add_vertex({0, 0, 1}),
                        c = panel.add_vertex({1, 0, 1}), d = panel.add_vertex({1, 0, 0});
    panel.add_quad(a, b, c, d);  // faces +y: seen only from the back
    const std::filesystem::path in = model("panel.zelk", panel);
    OrthoSetRequest no_plan;
    no_plan.plan = false;
    r = captured([&] { return cmd_ortho_set(in, false, "", no_plan); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "  plan"), "  plan: not built (--ortho-no-plan)\n");
    // The space after the 0 closes the number, so only a count of exactly zero matches.
    EXPECT_NE(lines_starting(r.out, "  front: lines=0 "), "") << r.out;

    // A floor panel is edge-on to every elevation: culling draws nothing, without it the
    // panel's outline shows.
    Mesh floor;
    add_ground(floor, 0, 0, 4, 3, 0);
    const std::filesystem::path flat = model("floor.zelk", floor);
    // The plan is still requested here, but the hint looks at the elevations alone.
    r = captured([&] { return cmd_ortho_set(flat, false, "", OrthoSetRequest{}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "  every elevation"),
              "  every elevation is EMPTY. Culling is strict and an edge-on face is culled, so a "
              "model of single-sided vertical panels draws nothing -- try --ortho-no-cull\n");
    std::string no_bounds;
    // One such line is expected for each of the four elevations. The comparison is exact, so a
    // fifth one, for instance from the plan, would fail it.
    for (int view = 0; view < 4; ++view) no_bounds += "    no bounds: this view drew nothing\n";
    EXPECT_EQ(lines_starting(r.out, "    no bounds"), no_bounds);
    OrthoSetRequest no_cull;
    no_cull.cull = false;
    // Only the culling option differs from the run above, so the missing hint is due to that
    // option.
    r = captured([&] { return cmd_ortho_set(flat, false, "", no_cull); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "ortho-set"),
              "ortho-set node=(the model's loose geometry) cull_backfaces=no weld_tol=0.0001 "
              "include_plan=yes\n");
    EXPECT_EQ(lines_starting(r.out, "  every elevation"), "");

    // An unknown node is an error of the request and returns 2, with no partial report. The
    // read-only refusal after it returns 1 and again comes before the missing file is noticed.
    r = captured([&] { return cmd_ortho_set({}, false, "no such node", OrthoSetRequest{}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ortho-set: no node named \"no such node\"\n");
    r = captured([&] { return cmd_ortho_set(at("missing.zelk"), true, "", OrthoSetRequest{}); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("ortho-set is read-only; ", 0), 0u);
    // A model with no geometry is refused with 2 as well. Only the prefix of the message is fixed
    // here, so its wording may change freely.
    r = captured(
        [&] { return cmd_ortho_set(model("empty.zelk", Mesh()), false, "", OrthoSetRequest{}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("ortho-set: ", 0), 0u) << r.err;
}

TEST_F(RoadAndPlan, PlanDraftOverTheTownhouse) {
    // The arguments after the settings are the storey's base height, the cursor's x and y, whether
    // a snap radius was given, and the radius. With the flag false the 0 is ignored and a radius
    // of 0.333333 is worked out instead.
    Outcome r = captured(
        [&] { return cmd_plan_draft({}, false, PlanSettings{}, 0.0f, 2.5f, 6.0f, false, 0.0f); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "Plan draft:"),
              "Plan draft: storey base_z=0 section z=1.2 (1.2 above the floor)\n");
    // Two refreshes with one rebuild show that the second refresh reused the cached plan.
    EXPECT_NE(lines_starting(r.out, "  cache: refreshes=2 rebuilds=1 lines="), "") << r.out;
    EXPECT_EQ(lines_starting(r.out, "  cursor="), "  cursor=(2.5, 6) snap_radius=0.333333 m\n");
    // The same cursor gives two heights: the ray down onto the mesh stops at z=6.75, while the
    // work plane pick stays on the storey floor at z=0. The commit must follow the work plane.
    const std::string pick = lines_starting(r.out, "  mesh pick straight down: face=");
    EXPECT_NE(pick.find(" at z=6.75   <-- what screen_to_world would have committed\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lines_starting(r.out, "  work plane pick:"),
              "  work plane pick: plan=(2.5, 6) world=(2.5, 6, 0)   <-- the storey, whatever is "
              "in the way\n");
    EXPECT_NE(lines_starting(r.out, "  COMMIT: plan=("), "");
    EXPECT_NE(lines_starting(r.out, "    line_a="), "");
    EXPECT_NE(lines_starting(r.out, "    line_b="), "");
    EXPECT_NE(r.out.find(", hash MATCH\n"), std::string::npos) << r.out;

    // A given radius is held between 0.001 and 0.5: 2 becomes 0.5 and 0.0001 becomes 0.001, both
    // marked as clamped. The 0.25 lies inside the range and passes through without the mark.
    struct Row {
        bool given;
        float radius;
        std::string line;
    } rows[] = {
        {true, 2.0f, "  cursor=(2.5, 6) snap_radius=0.5 m (CLAMPED)\n"},
        {true, 0.0001f, "  cursor=(2.5, 6) snap_radius=0.001 m (CLAMPED)\n"},
        {true, 0.25f, "  cursor=(2.5, 6) snap_radius=0.25 m\n"},
    };
    for (const Row& row : rows) {
        r = captured([&] {
            return cmd_plan_draft({}, false, PlanSettings{}, 0.0f, 2.5f, 6.0f, row.given,
                                  row.radius);
        });
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(lines_starting(r.out, "  cursor="), row.line);
    }

    // The section height is measured from the storey floor, not from zero: 6.6 + 1.2 = 7.8.
    PlanSettings storey;
    storey.section_z = 1.2f;
    // The cursor at (500, 500) is far off the model, so the mesh pick misses and nothing is near
    // enough to snap to. The commit still succeeds because the work plane has no edge, and it
    // keeps the cursor's x and y at the storey's height of 6.6.
    r = captured(
        [&] { return cmd_plan_draft({}, false, storey, 6.6f, 500.0f, 500.0f, false, 0.0f); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "Plan draft:"),
              "Plan draft: storey base_z=6.6 section z=7.8 (1.2 above the floor)\n");
    EXPECT_EQ(lines_starting(r.out, "  mesh pick"),
              "  mesh pick straight down: MISS (nothing under the cursor)\n");
    EXPECT_NE(r.out.find("  snap: kind=None "), std::string::npos) << r.out;
    EXPECT_EQ(
        lines_starting(r.out, "  COMMIT:"),
        "  COMMIT: plan=(500, 500) world=(500, 500, 6.6)   <-- the snapped point, not the raw "
        "cursor\n");

    r = captured([&] { return cmd_plan_draft(at("missing.zelk"), true, {}, 0, 0, 0, false, 0); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "plan-draft is read-only; it resolves a cursor, it does not edit\n");
    // An infinite base height leaves no plane for the ray to meet, so the command must report that
    // instead of committing a point that is not finite.
    r = captured([&] {
        return cmd_plan_draft({}, false, {}, std::numeric_limits<float>::infinity(), 0, 0, false,
                              0);
    });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "plan-draft: the ray never met the work plane (parallel or not finite)\n");
}

}  // namespace
}  // namespace zelkor::test
