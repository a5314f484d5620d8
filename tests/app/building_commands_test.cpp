// The Draw menu's building generators and the Tools menu's automatic dimensions in the window:
// each refuses with its line and no undo step, or builds one undo step on the root mesh and
// reports what its generator made.
#include "app/commands/building_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app/actions/opening_settings.h"
#include "app/dialogs/dialogs.h"
#include "core/document/dimension_builders.h"
#include "generators/generator_commands.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "app/actions/tool_switching.h"
#include "tools/opening_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using gui::HeadlessDialog;

// Passed as the tile seed clock, so random tile colours start from the same value in each run of
// these tests. It has to be a plain function because its address is what gets registered.
std::uint32_t fixed_seed() {
    return 4242;
}

// Fixture for the tests below. It puts the process-wide pieces the commands consult (dialog host,
// tile seed clock, opening settings) into a known state and undoes that at the end. Tests set up a
// mesh and a selection in state_, start a command through run() and then read back status_text,
// the history and the mesh.
class BuildingCommands : public testing::WindowInput {
  protected:
    BuildingCommands() {
        auto host = std::make_unique<gui::HeadlessDialogHost>();
        // The raw pointer has to be taken before the move two lines on, since the moved-from
        // unique_ptr is null afterwards. Ownership goes to the registered host slot; host_ only
        // observes.
        host_ = host.get();
        set_dialog_host(std::move(host));
        set_tile_seed_clock_for_testing(&fixed_seed);
        // opening_settings() hands out a shared object that outlives a single test, so it is reset
        // here and again in the destructor. Otherwise a grid or glazing flag set by one joinery
        // test would show up in the next.
        opening_settings() = OpeningSettings{};
        state_.main_window = window_;
    }
    ~BuildingCommands() override {
        // Unregisters the scripted host and the seed function so that neither stays in use after
        // the fixture is gone. host_ must not be used from here on.
        set_dialog_host(nullptr);
        set_tile_seed_clock_for_testing(nullptr);
        opening_settings() = OpeningSettings{};
    }

    Mesh& mesh() { return *state_.root_mesh; }
    // Looks the handler up by name and calls it with the text a menu item would carry. The ASSERT
    // leaves only this helper, not the calling test, so after an unknown name the caller goes on
    // and its own checks fail as well.
    void run(const char* handler, const std::string& argument = "") {
        const CommandHandler* h = find_handler(handler);
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
    // A level quad from (x0, y0) to (x1, y1) at height z, facing up.
    std::uint32_t floor_face(float x0, float y0, float x1, float y1, float z = 0.0f) {
        Mesh& m = mesh();
        // The corners run counter-clockwise seen from above: first along +x, then along +y, and x
        // cross y is +z. Swapping x0 and x1 alone would turn the face downwards.
        return *m.add_quad(m.add_vertex({x0, y0, z}), m.add_vertex({x1, y0, z}),
                           m.add_vertex({x1, y1, z}), m.add_vertex({x0, y1, z}));
    }
    // A wall quad in the plane y = 0 from x0 to x1 and z0 to z1, facing -y.
    std::uint32_t wall_face(float x0, float x1, float z0, float z1) {
        Mesh& m = mesh();
        // The order is along +x and then up +z; x cross z is -y, which is the front that the
        // facade screen test measures from.
        return *m.add_quad(m.add_vertex({x0, 0, z0}), m.add_vertex({x1, 0, z0}),
                           m.add_vertex({x1, 0, z1}), m.add_vertex({x0, 0, z1}));
    }
    // Makes an edge with exactly these ends by adding a triangle whose third corner lies 1 m from
    // a along +y, then finding the wanted side among its edges. The points must differ, and b must
    // not lie straight along y from a, or the triangle has no area. The helper leaves one extra
    // face in the mesh, so face counts are taken after it.
    std::uint32_t edge_between(Vec3 a, Vec3 b) {
        Mesh& m = mesh();
        const auto f =
            m.add_triangle(m.add_vertex(a), m.add_vertex(b), m.add_vertex({a.x, a.y + 1.0f, a.z}));
        for (std::uint32_t e : m.face_edges(*f)) {
            std::uint32_t p = 0, q = 0;
            m.edge_endpoints(e, p, q);
            const Vec3 pp = m.vertices()[p].position(), qq = m.vertices()[q].position();
            // An edge may store its ends in either order, so both are tried. Exact comparison is
            // enough because the positions are the same values that were just put in.
            if ((pp == a && qq == b) || (pp == b && qq == a)) return e;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // execution continues. The 0 is only a filler and may equal a real edge id.
        ADD_FAILURE() << "no edge";
        return 0;
    }
    // Gives the recorded command at a position as type C, or null when there is none or it is of
    // another type. One null check in a test therefore covers both "nothing was recorded" and "the
    // wrong builder ran". The pointer belongs to the history, so it must not be used after the
    // history is cleared.
    template <class C>
    const C* recorded(std::uint64_t position = 0) {
        return dynamic_cast<const C*>(state_.history.command_at(position));
    }

    // Not owned: the registered dialog host slot holds the object. Tests queue answers on it and
    // check that they were used.
    gui::HeadlessDialogHost* host_ = nullptr;
};

// ---------------------------------------------------------------- railings

TEST_F(BuildingCommands, RailingAlongTheEdgeReportsWhatTheGeneratorBuilt) {
    const std::uint32_t edge = edge_between({0, 0, 0}, {5, 0, 0});
    const std::uint64_t faces_before = mesh().count_alive_faces();
    state_.selected_edges = {edge, edge};  // a repeat is the same edge
    run("do_railing_along_edge", "1");
    const auto* railing = recorded<BuildRailingCommand>();
    ASSERT_NE(railing, nullptr);
    const RailingResult& r = railing->result;
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(railing->has_profile());  // the catalogue's handrail
    char expected[256];
    // The counts come from the command's own result, so this comparison pins the wording and
    // rounding of the line. The values themselves are checked separately below.
    std::snprintf(expected, sizeof expected,
                  "Railing (vertical-bars): 5.00 m, %zu posts, %zu bars, 0 panels \u2014 widest "
                  "opening %.0f mm (%s)",
                  static_cast<std::size_t>(r.posts), static_cast<std::size_t>(r.bars),
                  static_cast<double>(r.max_clear_gap) * 1000.0,
                  r.gap_ok ? "within 110 mm" : "OVER 110 mm");
    EXPECT_EQ(state_.status_text, expected);
    // 5 m / 1.2 m is 4.17, rounded up to 5 bays of 1 m each. An open run has one post more than it
    // has bays, hence 6.
    EXPECT_EQ(r.posts, 6u);  // 1.2 m spacing evened out over 5 m: five bays
    EXPECT_TRUE(r.gap_ok);
    EXPECT_EQ(state_.history.size(), 1u);
    // One undo must take the whole railing away again, leaving only the helper triangle that
    // faces_before counted.
    state_.history.undo();
    EXPECT_EQ(mesh().count_alive_faces(), faces_before);
}

TEST_F(BuildingCommands, GlassRailingCountsPanels) {
    state_.selected_edges = {edge_between({0, 0, 0}, {3, 0, 0})};
    run("do_railing_along_edge", "3");
    const auto* railing = recorded<BuildRailingCommand>();
    ASSERT_NE(railing, nullptr);
    EXPECT_GT(railing->result.panels, 0u);
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    // The post and panel figures after the length are left open.
    EXPECT_EQ(state_.status_text.rfind("Railing (glass-panel): 3.00 m, ", 0), 0u)
        << state_.status_text;
}

TEST_F(BuildingCommands, RailingRoundAFaceIsAClosedPathOfItsRing) {
    Mesh& m = mesh();
    const auto tri =
        m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({4, 0, 0}), m.add_vertex({0, 3, 0}));
    state_.selected_faces = {*tri};
    run("do_railing_round_face", "1");
    const auto* railing = recorded<BuildRailingCommand>();
    ASSERT_NE(railing, nullptr);
    const RailingResult& r = railing->result;
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.closed);
    // The triangle has sides 4, 3 and 5, so a closed path round it measures 12 m. If the closing
    // side were missed, the length would fall short of that.
    EXPECT_NEAR(r.length, 12.0f, 1e-4f);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Railing round face (vertical-bars): 12.00 m closed, %zu bays, %zu posts, %zu "
                  "bars \u2014 widest "
                  "opening %.0f mm (within 110 mm)",
                  static_cast<std::size_t>(r.bays), static_cast<std::size_t>(r.posts),
                  static_cast<std::size_t>(r.bars), static_cast<double>(r.max_clear_gap) * 1000.0);
    EXPECT_EQ(state_.status_text, expected);
}

// Each row rebuilds the scene from nothing, makes a selection the command must turn down, and then
// checks three things: the exact status line, an empty history and an unchanged face count. The
// zero-length row passes the selection check and is refused only by the generator, which is why
// its text differs in kind.
TEST_F(BuildingCommands, RailingRefusalsBuildNothing) {
    struct Case {
        const char* what;
        const char* handler;
        int edges;        // selected edges
        int faces;        // selected faces
        bool coincident;  // the edge's two ends at one point
        const char* status;
    };
    const Case cases[] = {
        {"no edge", "do_railing_along_edge", 0, 0, false, "Select an edge first."},
        {"two edges", "do_railing_along_edge", 2, 0, false,
         "Select just one edge, then try again."},
        {"no face", "do_railing_round_face", 0, 0, false,
         "Railing: select exactly 1 face to guard round its perimeter"},
        {"two faces", "do_railing_round_face", 0, 2, false,
         "Railing: select exactly 1 face to guard round its perimeter"},
        {"zero-length edge", "do_railing_along_edge", 1, 0, true,
         "Railing: a railing needs two distinct path points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selections are cleared together with the mesh because they hold plain ids, which
        // would otherwise carry over from the previous row into a newly filled mesh.
        mesh().clear();
        state_.history.clear();
        state_.selected_edges.clear();
        state_.selected_faces.clear();
        // The two quads are 1 m apart and share no vertex, so ea[0] and eb[0] are truly different
        // edges. The railing test above selects the same edge twice, and that counts as one.
        const std::uint32_t a = floor_face(0, 0, 2, 2), b = floor_face(3, 0, 5, 2);
        const auto ea = mesh().face_edges(a), eb = mesh().face_edges(b);
        if (c.edges >= 1) state_.selected_edges.push_back(ea[0]);
        if (c.edges >= 2) state_.selected_edges.push_back(eb[0]);
        if (c.faces >= 1) state_.selected_faces.push_back(a);
        if (c.faces >= 2) state_.selected_faces.push_back(b);
        if (c.coincident) {
            std::uint32_t p = 0, q = 0;
            // Moves end q onto end p by their difference: with p at (0,0,0) and q at (2,0,0) the
            // shift is (-2,0,0). The edge keeps its id and two separate vertices but has no
            // length.
            mesh().edge_endpoints(ea[0], p, q);
            mesh().translate_vertices(
                {q}, mesh().vertices()[p].position() - mesh().vertices()[q].position());
        }
        // Counted after the scene is complete, so a difference can only come from the command.
        const std::uint64_t faces_before = mesh().count_alive_faces();
        run(c.handler, "1");
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(mesh().count_alive_faces(), faces_before);
    }
}

// ---------------------------------------------------------------- roofs

TEST_F(BuildingCommands, FlatRoofOnAFloorFaceAddsUpItsVolumes) {
    state_.selected_faces = {floor_face(0, 0, 6, 4, 3.0f)};
    run("do_flat_roof");
    const auto* roof = recorded<BuildFlatRoofCommand>();
    ASSERT_NE(roof, nullptr);
    const RoofResult& r = roof->result;
    ASSERT_TRUE(r.ok) << r.message;
    // The parts must add up to the reported total, so a part left out or counted twice shows here.
    // For the slab alone, the overhang applies on both sides: (6 + 2 * 0.3) * (4 + 2 * 0.3) * 0.12
    // = 3.643 cubic metres.
    EXPECT_NEAR(r.slab + r.parapet + r.fascia, r.volume, 1e-3f);
    // The slab over the plan grown by the 0.3 m overhang, 0.12 m thick.
    EXPECT_NEAR(r.slab, 6.6f * 4.6f * 0.12f, 0.01f);
    char expected[256];
    std::snprintf(
        expected, sizeof expected,
        "Flat Roof: %zu solids, %s roofed, slab %.3f + parapet %.3f + fascia %.3f = %.3f m\u00b3",
        static_cast<std::size_t>(r.solids), format_area_m2(r.roofed).c_str(),
        static_cast<double>(r.slab), static_cast<double>(r.parapet), static_cast<double>(r.fascia),
        static_cast<double>(r.volume));
    EXPECT_EQ(state_.status_text, expected);
    // A roof that was built empties the selection. A refused one keeps it, as the fallback test
    // below relies on.
    EXPECT_TRUE(state_.selected_faces.empty());
    Aabb box;
    ASSERT_TRUE(mesh().compute_aabb(box));
    // Stacked from the floor face's own level: 3.0 + 0.12 slab + 0.9 parapet = 4.02 m. A roof
    // built from z = 0 instead would top out at 1.02.
    EXPECT_NEAR(box.max.z, 3.0f + 0.12f + 0.9f,
                1e-4f);  // the parapet on the slab on the floor's level
}

// Builds the same roof twice, without and with developer_info. The first sentence is the same in
// both; the flag only appends the facet, apex, split and flatness figures.
TEST_F(BuildingCommands, HipRoofSentencesFollowDeveloperInfo) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        mesh().clear();
        state_.history.clear();
        state_.developer_info = developer;
        state_.selected_faces = {floor_face(0, 0, 6, 4)};
        run("do_hip_roof");
        const auto* roof = recorded<BuildSkeletonRoofCommand>();
        ASSERT_NE(roof, nullptr);
        const RoofResult& r = roof->result;
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(skeleton_roof_succeeded());
        if (!developer) {
            EXPECT_EQ(state_.status_text, "Roof created: 30\u00b0 pitch.");
            continue;
        }
        char expected[256];
        // planarity is scaled by 1e6 to go from metres to micrometres. The singular "split" is
        // used for exactly one, so zero takes the plural too.
        std::snprintf(expected, sizeof expected,
                      "Roof created: 30\u00b0 pitch. %zu facets, apex %.3f m, %zu split%s, flat to "
                      "%.1f \u00b5m.",
                      static_cast<std::size_t>(r.facets), static_cast<double>(r.apex_height),
                      static_cast<std::size_t>(r.split_events), r.split_events == 1 ? "" : "s",
                      static_cast<double>(r.planarity) * 1e6);
        EXPECT_EQ(state_.status_text, expected);
        // A rectangle's skeleton has no split events: the plural.
        EXPECT_NE(state_.status_text.find(", 0 splits,"), std::string::npos);
    }
}

TEST_F(BuildingCommands, PitchedRoofKeepsTheHipRoofWhenTheSkeletonWorks) {
    state_.selected_faces = {floor_face(0, 0, 6, 4)};
    run("do_pitched_roof");
    EXPECT_EQ(state_.status_text, "Roof created: 30\u00b0 pitch.");
    // Exactly one undo step, and of the skeleton type: the stepped builder must not have run on
    // top of a hipped roof that succeeded.
    ASSERT_EQ(state_.history.size(), 1u);
    EXPECT_NE(recorded<BuildSkeletonRoofCommand>(), nullptr);
}

TEST_F(BuildingCommands, PitchedRoofFallsBackToTheSteppedRoofWhenTheSkeletonRefuses) {
    // A disc of more corners than a skeleton roof takes: the hipped roof refuses, the stepped
    // one builds.
    Mesh& m = mesh();
    std::vector<std::uint32_t> ring;
    // One corner past the limit. The refusal text below names 65536, so the ring has 65537
    // corners, and on a 12 m radius each side is only about 1.15 mm long.
    const int n = static_cast<int>(kSkeletonRoofMaxPoints) + 1;
    for (int i = 0; i < n; ++i) {
        // The angle grows counter-clockwise, so the disc faces up like the other floor faces. It
        // is computed in double because neighbouring corners differ by less than 0.0001 radian.
        const double a = 2.0 * 3.14159265358979 * i / n;
        ring.push_back(m.add_vertex(
            {static_cast<float>(12.0 * std::cos(a)), static_cast<float>(12.0 * std::sin(a)), 0}));
    }
    const auto disc = m.add_ngon(ring);
    ASSERT_TRUE(disc);
    state_.selected_faces = {*disc};
    run("do_hip_roof");
    // This answers for the latest skeleton attempt, so it must turn false on a refusal and not
    // keep the true of an earlier roof.
    EXPECT_FALSE(skeleton_roof_succeeded());
    EXPECT_EQ(state_.status_text,
              "Could not build a roof on that outline: a skeleton roof takes at most 65536 "
              "footprint points.");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(state_.selected_faces.size(), 1u);  // kept for another try

    // The pitched command then runs the stepped builder, whose own answer replaces the hipped
    // roof's (this dense a ring is too fine for its offsets).
    run("do_pitched_roof");
    EXPECT_FALSE(skeleton_roof_succeeded());
    EXPECT_EQ(state_.status_text,
              "Could not build a roof on that outline: the offset crosses itself.");
    EXPECT_EQ(state_.history.size(), 0u);
    // A refused command adds no undo step, so recorded() cannot find it; last_noop() still gives
    // access to it. The cast shows that the stepped builder gave the final answer, since the
    // status line alone does not name its source.
    const auto* stepped = dynamic_cast<const BuildPitchedRoofCommand*>(state_.history.last_noop());
    ASSERT_NE(stepped, nullptr);
    EXPECT_FALSE(stepped->result.ok);
}

// Covers outlines that cannot be found. With nothing selected the flat roof searches the whole
// model, which here is one lone wall and encloses no room. With the wall selected, it is neither a
// floor face nor a set of walls that closes a room. Each handler puts its own name in front of the
// line.
TEST_F(BuildingCommands, RoofFootprintRefusals) {
    struct Case {
        const char* what;
        const char* handler;
        bool wall_selected;  // else nothing
        const char* status;
    };
    const Case cases[] = {
        {"nothing, no room", "do_flat_roof", false,
         "Flat Roof: no closed room of walls here \u2014 select a floor face or a wall run"},
        {"a lone wall", "do_hip_roof", true,
         "Roof: select 1 floor face, or walls that close a room"},
        {"a lone wall, pitched", "do_pitched_roof", true,
         "Pitched Roof: select 1 floor face, or walls that close a room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mesh().clear();
        state_.history.clear();
        // The wall is added in the "nothing" row too, so the search there runs over a model that
        // is not empty and the final face count is 1 in each row.
        const std::uint32_t wall = wall_face(0, 4, 0, 3);
        state_.selected_faces.clear();
        if (c.wall_selected) state_.selected_faces = {wall};
        run(c.handler);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(mesh().count_alive_faces(), 1u);
    }
}

TEST_F(BuildingCommands, RoofOnTheWallsOfAClosedRoom) {
    // Four 0.2 m walls, 3 m high, round a 6 x 4 room; nothing selected: the whole model is
    // searched for the room.
    test::add_box(mesh(), {0, 0, 0}, {6, 0.2f, 3});
    // The long walls span the full 6 m and the short ones fit between them, from y = 0.2 to 3.8,
    // so the four boxes touch without overlapping. The outer outline is 6 x 4 m, the space inside
    // 5.6 x 3.6 m.
    test::add_box(mesh(), {0, 3.8f, 0}, {6, 4, 3});
    test::add_box(mesh(), {0, 0.2f, 0}, {0.2f, 3.8f, 3});
    test::add_box(mesh(), {5.8f, 0.2f, 0}, {6, 3.8f, 3});
    run("do_flat_roof");
    const auto* roof = recorded<BuildFlatRoofCommand>();
    ASSERT_NE(roof, nullptr) << state_.status_text;
    EXPECT_TRUE(roof->result.ok);
    Aabb box;
    ASSERT_TRUE(mesh().compute_aabb(box));
    // -0.3 shows that the overhang starts at the outer side of the walls, x = 0. Measured from the
    // inner side, x = 0.2, it would end at -0.1.
    EXPECT_NEAR(box.min.x, -0.3f, 1e-3f);  // the overhang past the walls
    EXPECT_NEAR(box.max.z, 3.0f + 0.12f + 0.9f, 1e-3f);
}

// ---------------------------------------------------------------- tile face

TEST_F(BuildingCommands, TilePromptDefaultsAndText) {
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(0)), "306, 306, 6, 0, Corner, Plain");
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(5)), "312, 312, 12, 0, Center, Plain");
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(11)), "2003, 103, 3, 0, Corner, Plain");
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(16)), "300, 300, 12, 0, Center, Plain");
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(17)), "600, 600, 3, 0, Corner, Plain");
    EXPECT_EQ(tile_prompt_text(tile_prompt_defaults(-1)), "600, 600, 3, 0, Corner, Plain");
}

// Checks how prompt text overrides a set of defaults, field by field. A field that is missing,
// empty or does not start with a number keeps its default: "250" changes the length alone and
// leaves 306, 6 and 0. The parser does not judge the numbers, so -6 and infinity pass through and
// the command has to refuse them.
TEST_F(BuildingCommands, TilePromptParser) {
    struct Case {
        const char* text;
        double length, width, joint, rotation;
        bool centre, random;
    };
    // 1e999 is beyond the largest double, about 1.8e308, and reads as positive infinity, which
    // compares equal to HUGE_VAL.
    const double inf = HUGE_VAL;
    // Both comma and semicolon separate fields, and blanks round a number are ignored. In "1, 2 x
    // 3" the x is no separator, so the 3 is never reached and the joint stays 6. In "200, 100, 12,
    // 15, Random" the word stands in the origin field, where it means nothing, and with no sixth
    // field the colour stays plain. "ce" is enough for a centred origin, and "yes" counts as
    // random.
    const Case cases[] = {
        {"306, 306, 6, 0, Corner, Plain", 306, 306, 6, 0, false, false},
        {"250", 250, 306, 6, 0, false, false},
        {"200, 100, 12, 15, Center, Random", 200, 100, 12, 15, true, true},
        // The colour word is read only after the origin field.
        {"200, 100, 12, 15, Random", 200, 100, 12, 15, false, false},
        {"1;2;3;4;ce;yes", 1, 2, 3, 4, true, true},
        {"\t300 ;\t 200 , 5", 300, 200, 5, 0, false, false},
        {", 400", 306, 400, 6, 0, false, false},
        // The fifth separator is where the origin is looked for.
        {"306;;;;;Center", 306, 306, 6, 0, false, false},
        {"abc", 306, 306, 6, 0, false, false},
        {"", 306, 306, 6, 0, false, false},
        {"-6", -6, 306, 6, 0, false, false},
        {"1e999, 0", inf, 0, 6, 0, false, false},
        {"1, 2 x 3", 1, 2, 6, 0, false, false},
    };
    TilePromptValues defaults = tile_prompt_defaults(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TilePromptValues v = parse_tile_prompt(c.text, defaults);
        EXPECT_EQ(v.length, c.length);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.joint, c.joint);
        EXPECT_EQ(v.rotation, c.rotation);
        EXPECT_EQ(v.centre, c.centre);
        EXPECT_EQ(v.random, c.random);
    }
    // A centred default is turned to the corner by "CO" in any case.
    defaults.centre = true;
    EXPECT_FALSE(parse_tile_prompt("1, 2, 3, 4, cO", defaults).centre);
    // "Cx" is neither origin, so the default is kept. As that default is now centred, the result
    // is true, whereas with the corner default it would have been false.
    EXPECT_TRUE(parse_tile_prompt("1, 2, 3, 4, Cx", defaults).centre);
}

TEST_F(BuildingCommands, StackTilesOnAFaceAnsweredWithEnter) {
    const std::uint32_t face = floor_face(0, 0, 3, 3);
    state_.selected_faces = {face};
    // The answer has to be queued before run(), because the command opens its dialog and waits for
    // the answer inside that call. The checks in the script run while the dialog is open.
    host_->script([](HeadlessDialog& d) {
        EXPECT_EQ(d.layout().title, "Tile Face");
        EXPECT_EQ(d.control(100).text,
                  u"Length, Width, Gap (mm), Rotation (degrees), Origin (Corner or Center), Colour "
                  u"(Plain or Random):");
        EXPECT_EQ(d.control(101).text, u"306, 306, 6, 0, Corner, Plain");
        EXPECT_EQ(d.control(1).text, u"Tile");
        d.press_enter();
    });
    run("do_tile_face", "0");
    // Zero scripts left proves that the prompt really opened. Without this check, the expectations
    // inside the script could be skipped unnoticed.
    EXPECT_EQ(host_->scripts_left(), 0u);
    const auto* tiles = recorded<TileFaceCommand>();
    ASSERT_NE(tiles, nullptr);
    const TileLayoutResult& r = tiles->result;
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(tiles->new_faces().size(), r.whole + r.trimmed);
    // 3000 / 306 = 9.8, so nine full steps fit each way, 81 cells in all; 60 is a loose lower
    // bound. The remaining 0.8 of a step is why trimmed tiles must exist too.
    EXPECT_GT(r.whole, 60u);  // 3 m holds 9.8 tiles of 306 mm each way
    EXPECT_GT(r.trimmed, 0u);
    char expected[192];
    std::snprintf(expected, sizeof expected,
                  "Tile Face (stack): %zu tiles (%zu whole, %zu trimmed) over %s",
                  tiles->new_faces().size(), static_cast<std::size_t>(r.whole),
                  static_cast<std::size_t>(r.trimmed), format_area_m2(r.covered).c_str());
    EXPECT_EQ(state_.status_text, expected);
    // Plain tiles take the face's material.
    for (std::uint32_t f : tiles->new_faces())
        EXPECT_EQ(mesh().faces()[f].material, mesh().faces()[face].material);
}

// Tiles the same face twice with random colours. The first run appends six materials; the second
// must find them again by name and not append six more. The selection is made only once, so the
// first run also has to leave one usable face selected.
TEST_F(BuildingCommands, RandomColoursAddTheSixMaterialsOnce) {
    state_.selected_faces = {floor_face(0, 0, 1, 1)};
    const std::size_t before = state_.materials.size();
    for (int run_no = 0; run_no < 2; ++run_no) {
        host_->script([](HeadlessDialog& d) {
            d.type(101, "306, 306, 6, 0, Corner, Random");
            d.press_enter();
        });
        run("do_tile_face", "0");
        ASSERT_EQ(state_.materials.size(), before + 6) << "run " << run_no;
    }
    for (int n = 1; n <= 6; ++n) {
        // The index is signed because a name that is not found gives a negative value. It is
        // checked before the cast to unsigned, which would turn -1 into a huge index.
        const int index = state_.materials.find_by_name("Tile Colour " + std::to_string(n));
        ASSERT_GE(index, 0);
        EXPECT_EQ(state_.materials.get(static_cast<std::uint32_t>(index))->id,
                  "tile_colour_" + std::to_string(n));
    }
    // The six are appended at the end, so the old size is the index of the first one.
    EXPECT_EQ(state_.materials.get(static_cast<std::uint32_t>(before))->albedo,
              (std::array<float, 3>{0.8f, 0.35f, 0.3f}));
    // Position 1 is the second run. Its tiles must use the indices from before up to before + 5,
    // which shows that the reused materials are really applied.
    const auto* tiles = recorded<TileFaceCommand>(1);
    ASSERT_NE(tiles, nullptr);
    for (std::uint32_t f : tiles->new_faces()) {
        const std::uint32_t m = mesh().faces()[f].material;
        EXPECT_GE(m, before);
        EXPECT_LT(m, before + 6);
    }
}

TEST_F(BuildingCommands, TileFaceRefusals) {
    struct Case {
        const char* what;
        std::int32_t pattern;
        int faces;
        const char* answer;  // null: cancelled; "" with faces != 1: no prompt expected
        const char* status;
    };
    // The rows follow the order of the checks: face count, then the prompt, then the numbers, then
    // the layout's own rules. 1e300 fits a double but not a float, whose limit is about 3.4e38.
    // Herringbone with 210 and 100 fails because 2 * 100 is 200.
    const Case cases[] = {
        {"no face", 0, 0, "", "Tile Face (stack): select exactly 1 face"},
        {"two faces", 2, 2, "", "Tile Face (herringbone): select exactly 1 face"},
        {"cancelled", 0, 1, nullptr, "Tile Face: cancelled"},
        {"negative length", 0, 1, "-6",
         "Tile Face: length and width must be positive and the gap not negative"},
        {"negative joint", 0, 1, "306, 306, -1",
         "Tile Face: length and width must be positive and the gap not negative"},
        {"past any float", 0, 1, "1e999, 0",
         "Tile Face: length and width must be positive and the gap not negative"},
        {"a rotation past any float", 0, 1, "306, 306, 6, 1e300",
         "Tile Face: length and width must be positive and the gap not negative"},
        {"herringbone off its rule", 2, 1, "210, 100",
         "Tile Face (herringbone): herringbone and basketweave need length == 2 * width"},
        {"joint as wide as the tile", 0, 1, "6, 6, 6",
         "Tile Face (stack): joint is at least as wide as the tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mesh().clear();
        state_.history.clear();
        state_.selected_faces.clear();
        for (int i = 0; i < c.faces; ++i)
            state_.selected_faces.push_back(floor_face(2.0f * i, 0, 2.0f * i + 1, 1));
        // A script is queued only when exactly one face is selected, because the count is checked
        // before the dialog opens. One queued for the other rows would stay unused and fail the
        // scripts_left check.
        const bool prompted = c.faces == 1;
        if (prompted) {
            // The lambda runs later, inside run(), so it takes its own copy of the pointer. The
            // text it points to is a string literal and stays valid.
            const char* answer = c.answer;
            host_->script([answer](HeadlessDialog& d) {
                if (!answer) {
                    d.press_escape();
                    return;
                }
                d.type(101, answer);
                d.press_enter();
            });
        }
        const std::uint64_t faces_before = mesh().count_alive_faces();
        run("do_tile_face", std::to_string(c.pattern));
        EXPECT_EQ(host_->scripts_left(), 0u);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(mesh().count_alive_faces(), faces_before);
    }
}

TEST_F(BuildingCommands, ClapboardOnAWall) {
    state_.selected_faces = {wall_face(0, 2, 0, 1.5f)};
    run("do_clapboard");
    const auto* boards = recorded<ClapboardCommand>();
    ASSERT_NE(boards, nullptr);
    ASSERT_TRUE(boards->result.ok);
    char expected[192];
    std::snprintf(expected, sizeof expected, "Clapboard: %zu boards (%zu faces)",
                  static_cast<std::size_t>(boards->result.boards),
                  static_cast<std::size_t>(boards->result.faces));
    EXPECT_EQ(state_.status_text, expected);
    // 1.5 m / 0.137 m is 10.9 courses, so a wall covered to the top needs at least ten boards.
    EXPECT_GT(boards->result.boards, 9u);  // 1.5 m at 137 mm exposure

    state_.history.clear();
    state_.selected_faces.clear();
    run("do_clapboard");
    EXPECT_EQ(state_.status_text, "Clapboard: select exactly 1 face");
    EXPECT_EQ(state_.history.size(), 0u);
}

// ---------------------------------------------------------------- facade screen

TEST_F(BuildingCommands, FacadeScreenStandsOneMillimetreInFrontOfTheFace) {
    const std::uint32_t wall = wall_face(0, 3, 0, 2.4f);
    state_.selected_faces = {wall};
    // This is the size of the face array, dead entries included, and not the count of live faces.
    // It therefore marks the index from which the screen's faces are appended, where the loop
    // below starts.
    const std::size_t faces_before = mesh().faces().size();
    run("do_facade_screen", "horizontal, 0.15, 30");
    const auto* screen = recorded<FacadeScreenCommand>();
    ASSERT_NE(screen, nullptr);
    const FacadeScreenResult& r = screen->result;
    ASSERT_TRUE(r.ok) << r.message;
    char expected[224];
    std::snprintf(
        expected, sizeof expected, "Facade Screen: %d blades, %zu faces, %.0f%% open over %s",
        r.blades, static_cast<std::size_t>(r.total_faces),
        static_cast<double>(r.open_fraction) * 100.0, format_area_m2(r.panel_area).c_str());
    EXPECT_EQ(state_.status_text, expected);
    // The 50 mm frame is taken off at both sides: (3 - 0.1) * (2.4 - 0.1) = 2.9 * 2.3 = 6.67
    // square metres.
    EXPECT_NEAR(r.panel_area, 2.9f * 2.3f, 1e-4f);  // inside the 50 mm frame
    // Every new face lies in front of the wall (its normal is -y), the nearest 1 mm off it.
    float nearest = -1e9f;
    for (std::size_t f = faces_before; f < mesh().faces().size(); ++f) {
        if (!mesh().faces()[f].alive) continue;
        EXPECT_EQ(mesh().faces()[f].material, 6u);
        for (std::uint32_t v : mesh().face_vertices(static_cast<std::uint32_t>(f)))
            nearest = std::max(nearest, mesh().vertices()[v].position().y);
    }
    EXPECT_NEAR(nearest, -0.001f, 1e-5f);
}

// The item text gives direction, blade spacing in metres and angle in degrees. Blades 80 mm apart
// at 90 degrees must leave a smaller open share than blades 150 mm apart at 30.
TEST_F(BuildingCommands, PrivacyBladesLeaveLessOpenThanLouvres) {
    float open[2] = {0, 0};
    const char* items[2] = {"horizontal, 0.15, 30", "horizontal, 0.08, 90"};
    for (int i = 0; i < 2; ++i) {
        mesh().clear();
        state_.history.clear();
        state_.selected_faces = {wall_face(0, 3, 0, 2.4f)};
        run("do_facade_screen", items[i]);
        const auto* screen = recorded<FacadeScreenCommand>();
        ASSERT_NE(screen, nullptr);
        open[i] = screen->result.open_fraction;
    }
    EXPECT_LT(open[1], open[0]);
}

// The item's 0.15 m appears as 150 mm in the line. A wall 0.09 m wide is less than the two 50 mm
// frame members together, 0.10 m, so nothing is left between them and the generator refuses.
TEST_F(BuildingCommands, FacadeScreenRefusals) {
    struct Case {
        const char* what;
        const char* item;
        int faces;
        float width;
        const char* status;
    };
    const Case cases[] = {
        {"two faces", "horizontal, 0.15, 30", 2, 3.0f,
         "Facade Screen (horizontal 150 mm, 30\u00b0): select exactly 1 face"},
        {"nothing", "vertical, 0.1, 30", 0, 3.0f,
         "Facade Screen (vertical 100 mm, 30\u00b0): select exactly 1 face"},
        {"narrower than the frame", "horizontal, 0.15, 30", 1, 0.09f,
         "Facade Screen: the frame members leave no aperture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mesh().clear();
        state_.history.clear();
        state_.selected_faces.clear();
        for (int i = 0; i < c.faces; ++i)
            state_.selected_faces.push_back(wall_face(4.0f * i, 4.0f * i + c.width, 0, 2.4f));
        const std::uint64_t faces_before = mesh().count_alive_faces();
        run("do_facade_screen", c.item);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(mesh().count_alive_faces(), faces_before);
    }
    mesh().clear();
    // The mesh is empty, so id 7 names no face. The selection still holds one entry and passes the
    // count check, which leaves the command to find out that the face does not exist.
    state_.selected_faces = {7};
    run("do_facade_screen", "horizontal, 0.15, 30");
    EXPECT_EQ(state_.status_text, "Facade Screen: that face is gone");
}

// ---------------------------------------------------------------- opening joinery

TEST_F(BuildingCommands, JoineryCommandsSetTheOpeningTool) {
    const OpeningTool* tool = nullptr;
    // Fetches the active tool anew, as a command may have replaced the tool object and left the
    // old pointer dangling. It gives false when another tool is active, so each use is an ASSERT
    // before tool is read.
    const auto opening_tool = [&] {
        tool = state_.active_tool_kind == kToolOpening
                   ? dynamic_cast<const OpeningTool*>(state_.active_tool.get())
                   : nullptr;
        return tool != nullptr;
    };
    // A door: the first grid turns joinery on, solid.
    run("do_opening_joinery_grid", "2, 2");
    EXPECT_EQ(state_.status_text, "Opening joinery: 2 x 2 lights");
    ASSERT_TRUE(opening_tool());
    EXPECT_TRUE(tool->with_joinery);
    EXPECT_EQ(tool->joinery.cols, 2);
    EXPECT_EQ(tool->joinery.rows, 2);
    EXPECT_FALSE(tool->joinery.glazed);
    EXPECT_FALSE(tool->joinery.sill);

    // With joinery already on, a grid keeps the glazing flags as they are.
    opening_settings().joinery.glazed = true;
    // glazed was just set by hand in the remembered settings, against the door kind. The second
    // grid must carry it over to the tool and change only columns and rows.
    run("do_opening_joinery_grid", "2, 3");
    ASSERT_TRUE(opening_tool());
    EXPECT_TRUE(tool->joinery.glazed);
    EXPECT_EQ(tool->joinery.rows, 3);

    // The toggle always resets them from the kind.
    run("do_toggle_opening_joinery");
    EXPECT_EQ(state_.status_text, "Opening: cutting a bare hole (no joinery)");
    ASSERT_TRUE(opening_tool());
    EXPECT_FALSE(tool->with_joinery);
    EXPECT_FALSE(opening_settings().joinery.glazed);

    // Kind 1 is the window: turning joinery on now sets both glazing and sill. The 2 x 3 grid
    // survived being switched off.
    state_.typing.opening_kind = 1;
    run("do_toggle_opening_joinery");
    EXPECT_EQ(state_.status_text, "Opening: fitting 2 x 3 glazed joinery into the next window");
    ASSERT_TRUE(opening_tool());
    EXPECT_TRUE(tool->with_joinery);
    EXPECT_TRUE(tool->joinery.glazed);
    EXPECT_TRUE(tool->joinery.sill);

    state_.typing.opening_kind = 0;
    // Joinery is on at this point, so the first toggle turns it off and the second turns it on
    // again, now with the solid fill of a door.
    run("do_toggle_opening_joinery");
    run("do_toggle_opening_joinery");
    EXPECT_EQ(state_.status_text, "Opening: fitting 2 x 3 solid joinery into the next door");
    EXPECT_EQ(state_.history.size(), 0u);
}

// Each start of the Opening tool hands it the remembered joinery (grid and fit flag), not the
// tool's own; a change of kind sets the remembered glazing and sill flags for a window and
// clears them for a door.
TEST_F(BuildingCommands, TheOpeningToolStartsWithTheRememberedJoinery) {
    run("do_opening_joinery_grid", "2, 3");
    activate_tool(kToolSelect);
    const struct {
        std::int32_t kind;
        bool glazed;
    } starts[] = {{0, false}, {1, true}, {1, true}, {0, false}};
    // The sequence door, window, window, door covers a change in both directions and a repeat
    // without a change. The glazed column is also the expected sill value, since the two flags go
    // together here.
    for (const auto& start : starts) {
        start_opening_tool(start.kind);
        const auto* tool = dynamic_cast<const OpeningTool*>(state_.active_tool.get());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->opening_kind, start.kind);
        EXPECT_TRUE(tool->with_joinery);
        EXPECT_EQ(tool->joinery.cols, 2);
        EXPECT_EQ(tool->joinery.rows, 3);
        EXPECT_EQ(tool->joinery.glazed, start.glazed) << start.kind;
        EXPECT_EQ(tool->joinery.sill, start.glazed) << start.kind;
        EXPECT_EQ(opening_settings().joinery.glazed, start.glazed) << start.kind;
        // Leaves the Opening tool so that the next round is a real start and the remembered
        // joinery has to be handed over again.
        activate_tool(kToolSelect);
    }
}

// ---------------------------------------------------------------- auto dimensions

TEST_F(BuildingCommands, AutoDimensionOfTheWholeBoxIsOneUndoStep) {
    test::add_box(mesh(), {0, 0, 0}, {2, 1, 1});
    run("do_auto_dimension", "1, 0, 0");
    // Bottom, top, front and back reach along X, and the overall span.
    ASSERT_EQ(mesh().dimensions().size(), 5u);
    EXPECT_EQ(state_.history.size(), 1u);
    ASSERT_NE(state_.history.command_at(0), nullptr);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Auto Dimension");
    // regex_match needs the whole line to fit, so the span count is fixed at 5 while the number of
    // rows is left open.
    EXPECT_EQ(std::regex_match(
                  state_.status_text,
                  std::regex(
                      "Auto-dimensioned 5 span\\(s\\) on [0-9]+ row\\(s\\) \\(Ctrl\\+Z undoes\\)")),
              true)
        << state_.status_text;
    // All five dimensions must go with a single undo, and nothing may be left to undo after it.
    state_.history.undo();
    EXPECT_EQ(mesh().dimensions().size(), 0u);
    EXPECT_FALSE(state_.history.can_undo());
}

TEST_F(BuildingCommands, AutoDimensionRefusals) {
    struct Case {
        const char* what;
        int quads;         // separate unit quads along X
        bool select_side;  // a face across the axis selected
        const char* status;
    };
    const Case cases[] = {
        {"empty model", 0, false, "Auto-dimension: empty selection"},
        {"faces across the axis", 0, true,
         "Auto-dimension: no face in the selection has extent along measure_dir"},
        {"too many spans for the whole model", 201, false,
         "Auto-dimension: 202 spans over the whole model \u2014 too many to read. Select the faces "
         "to dimension first "
         "(nothing selected = every face, and this model has 201)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mesh().clear();
        state_.history.clear();
        state_.selected_faces.clear();
        // Quad i covers x from 2i to 2i + 1, so no two touch and each one gives its own span. 201
        // quads plus the overall span make the 202 in the message.
        for (int i = 0; i < c.quads; ++i) floor_face(2.0f * i, 0, 2.0f * i + 1, 1);
        if (c.select_side) state_.selected_faces = {test::add_box(mesh(), {0, 0, 0}, {1, 1, 1})[4]};
        run("do_auto_dimension", "1, 0, 0");
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(mesh().dimensions().size(), 0u);
    }
    // Selected, the same 201 faces are all dimensioned.
    state_.selected_faces = mesh().alive_faces();
    run("do_auto_dimension", "1, 0, 0");
    EXPECT_EQ(mesh().dimensions().size(), 202u);
    EXPECT_EQ(state_.history.size(), 1u);
}

TEST_F(BuildingCommands, UpdateDimensionsFollowsMovedGeometry) {
    const auto box = test::add_box(mesh(), {0, 0, 0}, {2, 1, 1});
    run("do_auto_dimension", "1, 0, 0");
    ASSERT_EQ(mesh().dimensions().size(), 5u);
    const std::uint64_t history_before = state_.history.size();

    // Cleared by hand so that the next check shows whether the command set it. An update that
    // finds nothing to change must not mark the scene as changed.
    state_.scene_dirty = false;
    run("do_update_dimensions");
    EXPECT_EQ(state_.status_text, "Every dimension already matches the model.");
    EXPECT_FALSE(state_.scene_dirty);

    // The side goes from x = 2 to 2.5 directly on the mesh, without a command, so the dimensions
    // are out of date while the history stays as it was.
    mesh().translate_faces({box[5]}, {0.5f, 0, 0});  // the right side moves
    run("do_update_dimensions");
    EXPECT_TRUE(std::regex_match(
        state_.status_text, std::regex("Updated [1-9][0-9]* dimension\\(s\\) to the model\\.")))
        << state_.status_text;
    EXPECT_TRUE(state_.scene_dirty);
    EXPECT_EQ(state_.history.size(), history_before);  // not an undo step
}

// ---------------------------------------------------------------- an open group

TEST_F(BuildingCommands, CommandsOnSelectedIdsRefuseWhileAGroupIsOpen) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "Group");
    ASSERT_NE(group, nullptr);
    const std::uint32_t face = floor_face(0, 0, 3, 3);
    // The face and edge selected here would be acceptable to the commands, so the open group is
    // the only ground for refusing. No dialog answer is queued either: the tile command has to
    // refuse before it prompts.
    state_.selected_faces = {face};
    state_.selected_edges = {mesh().face_edges(face)[0]};
    state_.open_node = group;
    struct Case {
        const char* handler;
        const char* argument;
        const char* command;
    };
    const Case cases[] = {
        {"do_railing_along_edge", "1", "Railing"},
        {"do_railing_round_face", "1", "Railing"},
        {"do_flat_roof", "", "Flat Roof"},
        {"do_hip_roof", "", "Roof"},
        {"do_pitched_roof", "", "Pitched Roof"},
        {"do_tile_face", "0", "Tile Face"},
        {"do_clapboard", "", "Clapboard"},
        {"do_facade_screen", "horizontal, 0.15, 30", "Facade Screen"},
        {"do_auto_dimension", "1, 0, 0", "Auto-dimension"},
    };
    const std::uint64_t faces_before = mesh().count_alive_faces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        run(c.handler, c.argument);
        EXPECT_EQ(state_.status_text,
                  std::string(c.command) +
                      ": a group or component is open, and this command works on the model's own "
                      "geometry \u2014 close the group first, then select again");
        EXPECT_EQ(state_.history.size(), 0u);
    }
    EXPECT_EQ(mesh().count_alive_faces(), faces_before);
    EXPECT_EQ(mesh().dimensions().size(), 0u);
    state_.open_node = nullptr;
}

// ---------------------------------------------------------------- the menu ids

TEST_F(BuildingCommands, MenuIdsReachTheirCommands) {
    state_.selected_faces = {floor_face(0, 0, 6, 4)};
    // Goes in by menu id and not by handler name, so it also checks that the id is tied to the
    // right handler and argument.
    command(1849);
    EXPECT_EQ(state_.status_text.rfind("Flat Roof: 3 solids", 0), 0u) << state_.status_text;
    // Cleared so that position 0 is the dimension command below and not the roof. The emptied
    // selection then makes that command measure the whole box.
    state_.history.clear();
    mesh().clear();
    test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    state_.selected_faces.clear();
    command(1802);
    ASSERT_NE(state_.history.command_at(0), nullptr);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Auto Dimension");
    command(1864);
    // 1 x 1, solid and a door are the values of freshly reset opening settings, so this line
    // depends on the reset in the fixture's constructor.
    EXPECT_EQ(state_.status_text, "Opening: fitting 1 x 1 solid joinery into the next door");
}

}  // namespace
}  // namespace zelkor
