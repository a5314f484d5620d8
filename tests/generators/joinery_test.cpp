// The joints on a measured board: grooves, rabbets and lap pairs, tenons and mortises, dowel
// rows and board emission, with their counts, measures, refusals and what the mesh keeps.
#include "generators/joinery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/mesh/mesh.h"
#include "generators/joinery_fixtures.h"

namespace zelkor {
namespace {

// The default board is 0.6 long, 0.4 wide and 0.018 thick, so this is 0.00432. The volume checks
// below add to it or subtract from it what a joint should have changed.
constexpr float kBoardVolume = 0.6f * 0.4f * 0.018f;
const float kInf = std::numeric_limits<float>::infinity();
// NaN compares false with every number, so a plain test such as width <= 0 would let it through.
// The refusal cases use it to show that specs are tested for finite values, not just for range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Counts of a mesh that a refused joint must leave exactly as they were.
struct MeshState {
    // The array sizes show anything appended to the mesh, the alive count shows a face retired or
    // replaced, and the fingerprint covers content. A refused joint has to leave all six equal.
    std::uint64_t vertices;
    std::uint64_t half_edges;
    std::uint64_t edges;
    std::uint64_t faces;
    std::uint64_t alive_faces;
    std::uint64_t fingerprint;
    // The defaulted comparison covers each member in turn, so a count added to this struct joins
    // the before-and-after checks without further work, provided state_of fills it in.
    bool operator==(const MeshState&) const = default;
};

// The values are listed in the member order of MeshState. Five of the six have the same type, so
// swapping two here would still compile.
MeshState state_of(const Mesh& mesh) {
    return {mesh.vertices().size(),    mesh.half_edges().size(), mesh.edges().size(),
            mesh.faces().size(),       mesh.count_alive_faces(), mesh.content_fingerprint()};
}

// Shared final check for a joint that succeeded. It needs the stats of the cut, because the solid
// in them is the board just worked on and not the whole mesh, which may hold other boards.
void expect_closed(const ReringStats& stats, float volume) {
    EXPECT_TRUE(stats.solid.is_solid);
    EXPECT_EQ(stats.solid.open_edges, 0u);
    EXPECT_EQ(stats.solid.nonmanifold, 0u);
    EXPECT_EQ(stats.solid.reversed_pairs, 0u);
    // Vertices minus edges plus faces is 2 for a closed body without a tunnel: 8 - 12 + 6 for the
    // plain board, 16 - 28 + 14 with a tenon. A through hole would make it 0.
    EXPECT_EQ(stats.solid.euler, 2);
    // The tolerance is absolute. It is far below the smallest change checked with it, about 1.1e-6
    // for the default dowel row, so a joint that removed nothing could not pass.
    EXPECT_NEAR(stats.solid.volume, volume, 2e-8);
}

// ---------------- grooves ----------------

TEST(Groove, ThroughStoppedAndBlindOnTheDefaultBoard) {
    // A groove end is open when its stop is zero. Each open end notches one board end, so the
    // expected counts follow from the number of open ends, and the measures follow from 0.6 less
    // the two stops.
    struct Case {
        const char* name;
        float stop_start;
        float stop_end;
        // Alive faces after the cut. A through groove erases the side and both ends and adds seven
        // faces: 6 - 3 + 7 = 10. A blind one erases just the side and adds a floor, four walls and
        // four strips around the mouth: 6 - 1 + 9 = 14.
        std::uint64_t faces;
        std::int32_t open_ends;
        float cut_length;
    };
    const Case cases[] = {
        {"through", 0.0f, 0.0f, 10, 2, 0.6f},
        {"stopped at the start", 0.05f, 0.0f, 10, 1, 0.55f},
        {"stopped at the end", 0.0f, 0.05f, 10, 1, 0.55f},
        {"blind", 0.05f, 0.05f, 14, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board();
        GrooveSpec spec;
        spec.stop_start = c.stop_start;
        spec.stop_end = c.stop_end;
        const GrooveResult r = cut_groove(mesh, PanelBox{}, spec, PanelOptions{});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(r.message.empty());
        EXPECT_EQ(mesh.count_alive_faces(), c.faces);
        EXPECT_EQ(r.open_ends, c.open_ends);
        EXPECT_EQ(r.through, c.open_ends == 2);
        EXPECT_NEAR(r.cut_length, c.cut_length, 1e-6);
        EXPECT_NEAR(r.floor_area, c.cut_length * 0.012f, 1e-7);
        // Length times the default width 0.012 and depth 0.008. With one stop of 0.05 this is 0.55
        // x 0.012 x 0.008 = 5.28e-5.
        EXPECT_NEAR(r.removed_volume, c.cut_length * 0.012f * 0.008f, 1e-9);
        EXPECT_NEAR(r.remaining_thickness, 0.010f, 1e-7);
        // The grooved side itself is always replaced, plus one board end for each end the groove
        // runs out of: 3 faces for through, 2 for a single stop, 1 for blind.
        EXPECT_EQ(r.stats.faces_erased, c.open_ends + 1u);
        EXPECT_EQ(r.stats.new_faces.size(), r.stats.faces_added);
        expect_closed(r.stats, kBoardVolume - r.removed_volume);
    }
}

// Checks the result against fixed numbers, 0.6 x 0.012 = 0.0072 and 0.0072 x 0.008 = 5.76e-5, and
// against the mesh itself. The board is alone in the mesh, so the signed volume and naked edges of
// the whole mesh are those of the board.
TEST(Groove, TheDefaultThroughGrooveRemovesItsVolume) {
    Mesh mesh = emitted_board();
    const GrooveResult r = cut_groove(mesh, PanelBox{}, GrooveSpec{}, PanelOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.floor_area, 0.0072f, 1e-7);
    EXPECT_NEAR(r.removed_volume, 5.76e-5f, 1e-10);
    EXPECT_NEAR(mesh.signed_volume(), kBoardVolume - 5.76e-5f, 2e-8);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_EQ(r.stats.half_edge_naked_edges, 0u);
}

// Each case changes one input so that a single rule refuses it, except where the name speaks of
// order. The exact message matters, since it tells which rule answered.
TEST(Groove, RefusalsLeaveTheMeshAsItWas) {
    struct Case {
        const char* name;
        GrooveSpec spec;
        PanelBox box;
        PanelOptions options;
        std::string message;
    };
    const PanelBox board;
    // Starts from the default spec, which is known to cut, and applies one change. A refusal can
    // then come only from that change.
    const auto groove = [](auto change) {
        GrooveSpec s;
        change(s);
        return s;
    };
    // A box that is not finite is reported as a bad spec value, while a finite box with zero
    // thickness is reported as an invalid box. The finite check therefore has to come before the
    // box check.
    PanelBox infinite = board;
    infinite.length = kInf;
    PanelBox infinite_axis = board;
    infinite_axis.y_axis.x = kInf;
    PanelBox flat = board;
    flat.thickness = 0.0f;
    PanelOptions nan_weld;
    nan_weld.weld_eps = kNaN;
    const Case cases[] = {
        {"NaN offset", groove([](GrooveSpec& s) { s.offset = kNaN; }), board, {},
         "a spec value is not finite"},
        {"infinite extent", GrooveSpec{}, infinite, {}, "a spec value is not finite"},
        {"infinite axis", GrooveSpec{}, infinite_axis, {}, "a spec value is not finite"},
        {"NaN weld tolerance", GrooveSpec{}, board, nan_weld, "a spec value is not finite"},
        {"side 9", groove([](GrooveSpec& s) { s.side = 9; }), board, {},
         "a board side must be a number from 0 to 5"},
        {"run axis 7", groove([](GrooveSpec& s) { s.run = 7; }), board, {},
         "a board axis must be a number from 0 to 2"},
        {"flat box", GrooveSpec{}, flat, {}, "invalid panel box"},
        {"run through the side, before the width check",
         groove([](GrooveSpec& s) {
             // Two faults on purpose: the run axis points through the side and the width is zero.
             // The message names the axis, which pins the order of the two checks.
             s.run = kPanelThickness;
             s.width = 0.0f;
         }),
         board, {}, "groove must run in the plane of the face it is cut into"},
        {"zero width", groove([](GrooveSpec& s) { s.width = 0.0f; }), board, {},
         "groove width must be positive"},
        {"zero depth", groove([](GrooveSpec& s) { s.depth = 0.0f; }), board, {},
         "groove depth must be positive"},
        {"through the board", groove([](GrooveSpec& s) { s.depth = 0.018f; }), board, {},
         "groove depth reaches through the panel"},
        {"negative offset", groove([](GrooveSpec& s) { s.offset = -0.001f; }), board, {},
         "groove falls outside the face"},
        {"offset 0", groove([](GrooveSpec& s) { s.offset = 0.0f; }), board, {},
         "groove flush with an edge is a rabbet -- use cut_rabbet"},
        {"flush with the far edge", groove([](GrooveSpec& s) { s.offset = 0.4f - 0.012f; }),
         board, {}, "groove flush with an edge is a rabbet -- use cut_rabbet"},
        {"negative stop", groove([](GrooveSpec& s) { s.stop_end = -0.01f; }), board, {},
         "groove stop must not be negative"},
        {"stops meet", groove([](GrooveSpec& s) { s.stop_start = s.stop_end = 0.3f; }), board,
         {}, "groove stops leave no length to cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mesh always holds the good default board, even for the cases with a bad box. The
        // refusal is then due to the arguments and not to a board that could not be found.
        Mesh mesh = emitted_board();
        const MeshState before = state_of(mesh);
        const GrooveResult r = cut_groove(mesh, c.box, c.spec, c.options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(state_of(mesh), before);
        // A refused cut also reports no new faces, so a caller that walks the list has nothing to
        // touch.
        EXPECT_TRUE(r.stats.new_faces.empty());
    }
}

// The first through groove splits the side into two strips beside the channel. No single face then
// covers the whole side, and the lookup that a cut starts from fails.
TEST(Groove, ASecondGrooveInTheSameSideFindsNoPlainSide) {
    Mesh mesh = emitted_board();
    ASSERT_TRUE(cut_groove(mesh, PanelBox{}, GrooveSpec{}, PanelOptions{}).ok);
    GrooveSpec second;
    // From 0.2 to 0.212 the groove lies well inside the 0.4 wide side, so its position cannot be
    // the reason for the refusal.
    second.offset = 0.2f;
    const MeshState before = state_of(mesh);
    const GrooveResult r = cut_groove(mesh, PanelBox{}, second, PanelOptions{});
    EXPECT_EQ(r.message, "grooved side is not a plain rectangle of this panel");
    EXPECT_EQ(state_of(mesh), before);
}

TEST(Groove, AThroughGrooveNeedsPlainEndsAndAFarSide) {
    // A first through groove replaces both length ends, so a second one that runs out of
    // them is refused; a board thinner than its box has no far side.
    Mesh mesh = emitted_board();
    // Cutting the underside first leaves the top a plain rectangle. The second cut gets past the
    // side lookup and fails at the notched ends, which is the check wanted here.
    GrooveSpec bottom;
    bottom.side = kThicknessMin;
    ASSERT_TRUE(cut_groove(mesh, PanelBox{}, bottom, PanelOptions{}).ok);
    GrooveSpec top;
    const GrooveResult r = cut_groove(mesh, PanelBox{}, top, PanelOptions{});
    EXPECT_EQ(r.message, "panel end the groove runs out of is not a plain rectangle");

    // This board fills z from 0.008 to 0.018. Its top coincides with the top of the default box,
    // so the side is found, but the underside the box promises at z = 0 is missing.
    PanelBox thin;
    thin.origin.z = 0.008f;
    thin.thickness = 0.010f;
    Mesh thinner = emitted_board(thin);
    // The ends of the thin board do not fit the default box either, so the message also shows that
    // the far side is looked for before the ends.
    const GrooveResult deep = cut_groove(thinner, PanelBox{}, GrooveSpec{}, PanelOptions{});
    EXPECT_EQ(deep.message,
              "the panel is not as deep as the box says -- its far side is not in the mesh");
}

// Kind 7 is not a known kind: its name is "?" and it gets the same 0.012 by 0.008 section as kind
// 0 instead of a refusal. The caller's side, run and offset must come through unchanged and both
// stops must be zero, which makes the groove a through one.
TEST(Groove, HardwareGroovesAndNames) {
    struct Case {
        PanelHardwareKind kind;
        const char* name;
        float width;
        float depth;
    };
    const Case cases[] = {{0, "led-strip", 0.012f, 0.008f},
                          {1, "sliding-door-track", 0.006f, 0.010f},
                          {2, "flush-handle", 0.020f, 0.012f},
                          {7, "?", 0.012f, 0.008f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel_hardware_kind_name(c.kind), c.name);
        const GrooveSpec s = groove_for_hardware(c.kind, kWidthMax, kPanelLength, 0.05f);
        EXPECT_EQ(s.side, kWidthMax);
        EXPECT_EQ(s.run, kPanelLength);
        EXPECT_EQ(s.offset, 0.05f);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.depth, c.depth);
        EXPECT_EQ(s.stop_start, 0.0f);
        EXPECT_EQ(s.stop_end, 0.0f);
    }
}

// ---------------- rabbets ----------------

TEST(Rabbet, TheDefaultRabbetOnTheDefaultBoard) {
    // The default rabbet takes 0.012 off the length and 0.009 off the thickness along the whole
    // 0.4 width, so 0.4 x 0.012 x 0.009 = 4.32e-5 is removed.
    Mesh mesh = emitted_board();
    const RabbetResult r = cut_rabbet(mesh, PanelBox{}, RabbetSpec{}, PanelOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    // The profile of the board becomes an L with six sides. Those six faces and the two notched
    // ends make eight.
    EXPECT_EQ(mesh.count_alive_faces(), 8u);
    EXPECT_NEAR(r.cut_length, 0.4f, 1e-7);
    EXPECT_NEAR(r.remaining_thickness, 0.009f, 1e-7);
    EXPECT_NEAR(r.remaining_width, 0.588f, 1e-7);
    EXPECT_NEAR(r.removed_volume, 4.32e-5f, 1e-10);
    // Both new faces count, the floor and the wall: 0.4 x (0.012 + 0.009) = 0.0084.
    EXPECT_NEAR(r.shoulder_area, 0.0084f, 1e-8);
    // The side, the edge face and the two ends the rabbet runs out of are replaced, so 6 - 4 + 6
    // gives the eight faces above.
    EXPECT_EQ(r.stats.faces_erased, 4u);
    EXPECT_EQ(r.stats.faces_added, 6u);
    // Five edges of the old board lie between two of the four erased faces: the corner being cut
    // away, and the two that each of the side and the edge face share with the ends. Nothing uses
    // them afterwards, so they have to be retired.
    EXPECT_EQ(r.stats.stray_edges_retired, 5u);
    expect_closed(r.stats, kBoardVolume - 4.32e-5f);
}

// Mirrored corners need their notched ends wound differently. A ring turned the wrong way would
// show up in reversed_pairs or the volume, so each corner goes through the full closed check.
TEST(Rabbet, EveryCornerOfTheEndsCanBeCut) {
    // The four side/edge combinations along the width run notch the four corners of the ends.
    const BoardSide sides[] = {kThicknessMin, kThicknessMax};
    const BoardSide edges[] = {kLengthMin, kLengthMax};
    for (BoardSide side : sides) {
        for (BoardSide edge : edges) {
            SCOPED_TRACE(std::to_string(side) + " " + std::to_string(edge));
            Mesh mesh = emitted_board();
            const RabbetResult r =
                cut_rabbet(mesh, PanelBox{}, {side, edge, 0.012f, 0.009f}, PanelOptions{});
            ASSERT_TRUE(r.ok) << r.message;
            // The section and the 0.4 run are the same at each of the four corners, so one volume
            // fits them all.
            expect_closed(r.stats, kBoardVolume - 4.32e-5f);
        }
    }
}

TEST(Rabbet, Refusals) {
    struct Case {
        const char* name;
        RabbetSpec spec;
        std::string message;
    };
    const Case cases[] = {
        {"edge across the same axis", {kThicknessMax, kThicknessMin, 0.012f, 0.009f},
         "rabbet edge must be perpendicular to the face it is sunk from"},
        {"edge 6", {kThicknessMax, 6, 0.012f, 0.009f}, "a board side must be a number from 0 to 5"},
        {"infinite width", {kThicknessMax, kLengthMax, kInf, 0.009f}, "a spec value is not finite"},
        {"zero width", {kThicknessMax, kLengthMax, 0.0f, 0.009f}, "rabbet width must be positive"},
        {"zero depth", {kThicknessMax, kLengthMax, 0.012f, 0.0f}, "rabbet depth must be positive"},
        {"through the board", {kThicknessMax, kLengthMax, 0.012f, 0.018f},
         "rabbet depth reaches through the panel"},
        {"across the board", {kThicknessMax, kLengthMax, 0.6f, 0.009f},
         "rabbet width reaches across the panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board();
        const MeshState before = state_of(mesh);
        const RabbetResult r = cut_rabbet(mesh, PanelBox{}, c.spec, PanelOptions{});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(state_of(mesh), before);
    }
}

// The new rabbet lies at the other end of the board, but it shares the top and the two notched
// ends with the first one, and these are no longer rectangles.
TEST(Rabbet, ASecondRabbetOnAReRingedSideIsRefused) {
    Mesh mesh = emitted_board();
    ASSERT_TRUE(cut_rabbet(mesh, PanelBox{}, RabbetSpec{}, PanelOptions{}).ok);
    const MeshState before = state_of(mesh);
    const RabbetSpec other{kThicknessMax, kLengthMin, 0.012f, 0.009f};
    const RabbetResult r = cut_rabbet(mesh, PanelBox{}, other, PanelOptions{});
    EXPECT_EQ(r.message, "a side the rabbet touches is not a plain rectangle of this panel");
    EXPECT_EQ(state_of(mesh), before);
}

// Two default boards side by side, 0.1 apart along y.
struct TwoBoards {
    PanelBox a;
    PanelBox b;
    Mesh mesh;
    TwoBoards() {
        // The first board ends at y = 0.4. The gap matters, because boards that touch share
        // vertices, and each half of the pair is checked as a closed solid of its own.
        b.origin = {0.0f, 0.5f, 0.0f};
        emit_panel(mesh, a, PanelOptions{});
        emit_panel(mesh, b, PanelOptions{});
    }
};

// The boards stay where they are; the assembled measures describe how the halves would fit. Each
// tongue is 0.018 - 0.009 = 0.009, together they are as thick as one board, and so nothing stands
// proud.
TEST(RabbetPair, TheDefaultPairTonguesAndProud) {
    TwoBoards boards;
    const RabbetPairResult r =
        cut_rabbet_pair(boards.mesh, boards.a, boards.b, RabbetPairSpec{}, PanelOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NEAR(r.tongue_a, 0.009f, 1e-7);
    EXPECT_NEAR(r.tongue_b, 0.009f, 1e-7);
    EXPECT_NEAR(r.assembled_thickness, 0.018f, 1e-7);
    EXPECT_NEAR(r.proud, 0.0f, 1e-7);
    // The slack at the end of the lap is the clearance itself, passed on unchanged, which is why
    // an exact comparison holds.
    EXPECT_EQ(r.end_slack, 0.0002f);
    // B is the female half: its rabbet is the lap plus the clearance wide.
    EXPECT_NEAR(r.a.removed_volume, 0.4f * 0.012f * 0.009f, 1e-10);
    EXPECT_NEAR(r.b.removed_volume, 0.4f * 0.0122f * 0.009f, 1e-10);
    // Each board ends up with eight faces, as after a single default rabbet.
    EXPECT_EQ(boards.mesh.count_alive_faces(), 16u);
    expect_closed(r.a.stats, kBoardVolume - r.a.removed_volume);
    expect_closed(r.b.stats, kBoardVolume - r.b.removed_volume);
}

TEST(RabbetPair, ADeeperFemaleHalfIsSunkAndAMaleBTakesNoClearance) {
    TwoBoards deeper;
    RabbetPairSpec spec;
    // With B cut 0.010 deep its tongue is 0.008. Together with the 0.009 of A that makes 0.017,
    // which is 0.001 less than the board, hence a negative proud.
    spec.b_depth = 0.010f;
    const RabbetPairResult sunk =
        cut_rabbet_pair(deeper.mesh, deeper.a, deeper.b, spec, PanelOptions{});
    ASSERT_TRUE(sunk.ok);
    EXPECT_NEAR(sunk.proud, -0.001f, 1e-7);

    TwoBoards male_b;
    RabbetPairSpec swapped;
    // The clearance follows the female half. With B male, A gets the 0.0122 wide rabbet and B the
    // plain 0.012 lap.
    swapped.b_female = false;
    const RabbetPairResult r =
        cut_rabbet_pair(male_b.mesh, male_b.a, male_b.b, swapped, PanelOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.a.removed_volume, 0.4f * 0.0122f * 0.009f, 1e-10);
    EXPECT_NEAR(r.b.removed_volume, 0.4f * 0.012f * 0.009f, 1e-10);
}

// Both halves are checked before the first is cut. Several cases here are bad for B alone, and the
// mesh must still be untouched, so A may not be cut first and B judged later.
TEST(RabbetPair, RefusalsBeforeAnyCut) {
    struct Case {
        const char* name;
        RabbetPairSpec spec;
        bool same_board;
        std::string message;
    };
    // As with the grooves, one change to a default pair that is known to work.
    const auto pair = [](auto change) {
        RabbetPairSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"NaN clearance", pair([](RabbetPairSpec& s) { s.clearance = kNaN; }), false,
         "a spec value is not finite"},
        {"side 8", pair([](RabbetPairSpec& s) { s.b_side = 8; }), false,
         "a board side must be a number from 0 to 5"},
        {"zero lap", pair([](RabbetPairSpec& s) { s.lap = 0.0f; }), false, "lap must be positive"},
        {"negative clearance", pair([](RabbetPairSpec& s) { s.clearance = -0.001f; }), false,
         "clearance must not be negative"},
        {"zero depth", pair([](RabbetPairSpec& s) { s.b_depth = 0.0f; }), false,
         "lap depth must be positive"},
        {"B's edge on its side's axis", pair([](RabbetPairSpec& s) { s.b_edge = kThicknessMax; }),
         false, "rabbet edge must be perpendicular to the face it is sunk from"},
        {"B through", pair([](RabbetPairSpec& s) { s.b_depth = 0.018f; }), false,
         "rabbet depth reaches through the panel"},
        {"B across", pair([](RabbetPairSpec& s) { s.lap = 0.5999f; }), false,
         "rabbet width reaches across the panel"},
        {"one board", RabbetPairSpec{}, true,
         "both halves of the pair name one board -- cut_rabbet re-rings both end faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoards boards;
        const MeshState before = state_of(boards.mesh);
        // The same box is passed for both halves in the last case. The first rabbet would leave
        // both notched ends no longer plain, so a second one on that board could not follow.
        const PanelBox& b = c.same_board ? boards.a : boards.b;
        const RabbetPairResult r = cut_rabbet_pair(boards.mesh, boards.a, b, c.spec, PanelOptions{});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // A would have been a valid cut in several of these cases. Its result still has to say it
        // was not made.
        EXPECT_FALSE(r.a.ok);
        EXPECT_EQ(state_of(boards.mesh), before);
    }
}

// The checks made up front look at specs and boxes, not at what the mesh holds. The missing board
// is noticed only when B is cut, after A has been changed, and there is no rollback: a caller has
// to read r.a.ok to learn that A is cut.
TEST(RabbetPair, ARefusedSecondHalfLeavesTheFirstCut) {
    Mesh mesh = emitted_board();
    PanelBox missing;
    missing.origin = {5.0f, 5.0f, 5.0f};  // no board there
    const RabbetPairResult r =
        cut_rabbet_pair(mesh, PanelBox{}, missing, RabbetPairSpec{}, PanelOptions{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "a side the rabbet touches is not a plain rectangle of this panel");
    EXPECT_TRUE(r.a.ok);
    EXPECT_FALSE(r.b.ok);
    // Eight faces confirm that the rabbet of A is really in the mesh and not just reported.
    EXPECT_EQ(mesh.count_alive_faces(), 8u);
}

// ---------------- tenons and mortises ----------------

TEST(Tenon, CentredTenonAndMortiseOnTheDefaultBoard) {
    struct Case {
        const char* name;
        float length;
        // A mortise takes its depth from the board, 0.6 - 0.02 = 0.58, while a tenon leaves the
        // full 0.6.
        float remaining;
        float volume;
    };
    const Case cases[] = {{"tenon", 0.02f, 0.6f, kBoardVolume + 5.4e-6f},
                          {"mortise", -0.02f, 0.58f, kBoardVolume - 5.4e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board();
        const TenonSpec spec = centered_tenon(PanelBox{}, kPanelLength, true, 0.03f, 0.009f, c.length);
        // Centring on the 0.4 by 0.018 end gives (0.4 - 0.03) / 2 = 0.185 and (0.018 - 0.009) / 2
        // = 0.0045. The u axis is the width and the v axis the thickness here.
        EXPECT_NEAR(spec.u_offset, 0.185f, 1e-7);
        EXPECT_NEAR(spec.v_offset, 0.0045f, 1e-7);
        const TenonResult r = cut_tenon(mesh, PanelBox{}, spec, PanelOptions{});
        ASSERT_TRUE(r.ok) << r.message;
        // One end face goes and nine come: four strips around the footprint, four cheeks and the
        // tip or floor, so 6 - 1 + 9 = 14.
        EXPECT_EQ(mesh.count_alive_faces(), 14u);
        EXPECT_EQ(r.stats.solid.faces, 14u);
        EXPECT_EQ(r.stats.solid.vertices, 16u);
        EXPECT_EQ(r.stats.solid.edges, 28u);
        EXPECT_EQ(r.is_tenon, c.length > 0.0f);
        EXPECT_NEAR(r.projection, 0.02f, 1e-8);
        EXPECT_NEAR(r.footprint_area, 2.7e-4f, 1e-9);
        // The perimeter of the footprint times the length: 2 x (0.03 + 0.009) x 0.02 = 0.00156.
        // The tip or floor is not counted.
        EXPECT_NEAR(r.cheek_area, 0.00156f, 1e-8);
        EXPECT_NEAR(r.volume_change, c.length > 0.0f ? 5.4e-6f : -5.4e-6f, 1e-11);  // signed
        EXPECT_NEAR(r.remaining_thickness, c.remaining, 1e-6);
        expect_closed(r.stats, c.volume);
    }
}

TEST(Tenon, OnTheMinSideOfEachAxis) {
    for (PanelAxis axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(static_cast<int>(axis));
        Mesh mesh = emitted_board();
        const PanelBox box;
        // The footprint axes follow the tenon axis in cyclic order, so axis 1 has the thickness as
        // u and the length as v. Halving each extent keeps the footprint an island on any of the
        // three faces.
        const float u = box.extent((axis + 1) % 3) / 2.0f;
        const float v = box.extent((axis + 2) % 3) / 2.0f;
        const TenonSpec spec = centered_tenon(box, axis, false, u, v, 0.005f);
        const TenonResult r = cut_tenon(mesh, box, spec, PanelOptions{});
        ASSERT_TRUE(r.ok) << r.message;
        // Each tenon is 0.005 long. On axis 0 the footprint is 0.2 by 0.009, which adds 9e-6 to
        // the volume.
        expect_closed(r.stats, kBoardVolume + u * v * 0.005f);
    }
}

TEST(Tenon, Refusals) {
    struct Case {
        const char* name;
        TenonSpec spec;
        std::string message;
    };
    const PanelBox box;
    // Built on a good axis and changed afterwards, so that the bad number is met by cut_tenon and
    // not by centered_tenon. The NaN size below is set the same way.
    TenonSpec far_axis = centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, 0.02f);
    far_axis.axis = 3;
    TenonSpec nan_size = centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, 0.02f);
    nan_size.u_size = kNaN;
    const Case cases[] = {
        {"NaN size", nan_size, "a spec value is not finite"},
        {"axis 3", far_axis, "a board axis must be a number from 0 to 2"},
        {"length below the weld tolerance",
         centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, 1e-6f),
         "tenon length must not be zero"},
        {"zero side", centered_tenon(box, kPanelLength, true, 0.0f, 0.009f, 0.02f),
         "tenon footprint must have positive sides"},
        {"default offsets", TenonSpec{kPanelLength, true, 0.0f, 0.03f, 0.0f, 0.009f, 0.02f},
         "tenon footprint must be an island -- it touches or crosses the face edge"},
        {"mortise through", centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, -0.6f),
         "mortise reaches through the panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board();
        const MeshState before = state_of(mesh);
        const TenonResult r = cut_tenon(mesh, box, c.spec, PanelOptions{});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(state_of(mesh), before);
    }
    // A tenon is never refused for its length.
    Mesh mesh = emitted_board();
    // Five units out of a board 0.6 long: the limit that stops a mortise at the far side has no
    // counterpart outwards.
    EXPECT_TRUE(
        cut_tenon(mesh, box, centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, 5.0f), {}).ok);
}

// ---------------- dowel rows ----------------

TEST(Dowels, TheDefaultRowInTheEndOfTheDefaultBoard) {
    // The default row is two 8 mm holes of 12 segments each, 0.032 apart and 0.0115 deep, drilled
    // into the far length end.
    Mesh mesh = emitted_board();
    const DowelResult r = drill_dowels(mesh, PanelBox{}, DowelSpec{}, PanelOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.holes, 2);
    EXPECT_NEAR(r.row_length, 0.032f, 1e-8);
    // A rectangle with h polygonal holes of s corners splits into 2 + h x (s + 2) triangles. Two
    // holes of 12 corners give 2 + 2 x 14 = 30.
    EXPECT_EQ(r.mouth_faces, 30u);
    // The plain board loses one face, then gains the 30 mouth triangles and, for each hole, 12
    // walls and a bottom: 5 + 30 + 26 = 61.
    EXPECT_EQ(mesh.count_alive_faces(), 61u);
    // How far the middle of a flat wall falls short of the true circle: 0.004 x (1 - cos 15
    // degrees) = 1.363e-4.
    EXPECT_NEAR(r.chord_sagitta, 1.363e-4f, 1e-7);
    // The area of the 12-sided bore over that of its circle is 6 x sin 30 degrees / pi = 3 / pi =
    // 0.9549. The removed volume below is that of the polygon too: 2 x 3 x 0.004 x 0.004 x 0.0115
    // = 1.104e-6.
    EXPECT_NEAR(r.bore_area_ratio, 0.9549f, 1e-4);
    EXPECT_NEAR(r.removed_volume, 1.104e-6f, 1e-9);
    EXPECT_NEAR(r.remaining_thickness, 0.5885f, 1e-6);
    expect_closed(r.stats, kBoardVolume - r.removed_volume);
}

// The segment count is accepted from 3 to 256, with both ends tested from either side. The pitch
// matters only when there is a second hole, and a pitch equal to the 0.008 diameter is already too
// small.
TEST(Dowels, SegmentBoundsAndTheSingleHole) {
    struct Case {
        const char* name;
        std::int32_t segments;
        std::int32_t count;
        float pitch;
        bool broad;  // one wide bore in the broad face, instead of the default 8 mm row
        bool ok;
        std::string message;
    };
    const Case cases[] = {
        {"2 segments", 2, 2, 0.032f, false, false, "a bore needs at least three segments"},
        {"3 segments", 3, 2, 0.032f, false, true, ""},
        // Fine segments of a small bore make slim mouth triangles, which are judged against
        // their own size: millimetre joinery is not refused as degenerate.
        {"256 segments of an 8 mm bore", 256, 2, 0.032f, false, true, ""},
        {"64 segments of an 8 mm bore", 64, 2, 0.032f, false, true, ""},
        {"256 segments of a wide bore", 256, 1, 0.0f, true, true, ""},
        {"257 segments", 257, 1, 0.0f, true, false, "bore segment count is capped at 256"},
        {"one hole ignores the pitch", 12, 1, 0.0f, false, true, ""},
        {"holes would intersect", 12, 2, 0.008f, false, false,
         "pitch is not larger than the diameter -- the holes would intersect"},
        {"no hole", 12, 0, 0.032f, false, false, "a row needs at least one hole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board();
        DowelSpec spec;
        spec.segments = c.segments;
        spec.count = c.count;
        spec.pitch = c.pitch;
        // One bore of 0.36 in the middle of the 0.6 by 0.4 face. It reaches from 0.02 to 0.38
        // across the width, so it stays clear of the edges, and 0.005 is well within the
        // thickness.
        if (c.broad) {
            spec.side = kThicknessMax;
            spec.row = kPanelLength;
            spec.first = 0.3f;
            spec.row_offset = 0.2f;
            spec.diameter = 0.36f;
            spec.depth = 0.005f;
        }
        const DowelResult r = drill_dowels(mesh, PanelBox{}, spec, PanelOptions{});
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(r.message, c.message);
        if (r.ok) {
            // The triangle count of a rectangle with polygonal holes, checked over the whole
            // range: 12 for two holes of 3 segments, 518 for two of 256.
            EXPECT_EQ(r.mouth_faces, 2u + static_cast<std::uint64_t>(c.count) * (c.segments + 2u));
            EXPECT_TRUE(r.stats.solid.is_solid);
        }
    }
}

TEST(Dowels, Refusals) {
    struct Case {
        const char* name;
        DowelSpec spec;
        PanelBox box;
        std::string message;
    };
    // One change to the default row, as in the other refusal tests, except for the last case,
    // which needs a whole row laid out on a longer board.
    const auto row = [](auto change) {
        DowelSpec s;
        change(s);
        return s;
    };
    PanelBox long_board;
    long_board.length = 100.0f;
    const Case cases[] = {
        {"infinite pitch", row([](DowelSpec& s) { s.pitch = kInf; }), PanelBox{},
         "a spec value is not finite"},
        {"side 6", row([](DowelSpec& s) { s.side = 6; }), PanelBox{},
         "a board side must be a number from 0 to 5"},
        {"row 3", row([](DowelSpec& s) { s.row = 3; }), PanelBox{},
         "a board axis must be a number from 0 to 2"},
        {"row through the side", row([](DowelSpec& s) { s.row = kPanelLength; }), PanelBox{},
         "the row must run in the plane of the face it is drilled into"},
        {"zero diameter", row([](DowelSpec& s) { s.diameter = 0.0f; }), PanelBox{},
         "hole diameter must be positive"},
        {"zero depth", row([](DowelSpec& s) { s.depth = 0.0f; }), PanelBox{},
         "hole depth must be positive"},
        {"through hole", row([](DowelSpec& s) { s.depth = 0.6f; }), PanelBox{},
         "hole depth reaches through the panel -- a through hole is a torus, not this"},
        {"touches the edge", row([](DowelSpec& s) { s.row_offset = 0.004f; }), PanelBox{},
         "a hole falls outside the face or touches its edge"},
        {"runs off the end", row([](DowelSpec& s) { s.count = 12; }), PanelBox{},
         "a hole falls outside the face or touches its edge"},
        {"millions of holes",
         row([](DowelSpec& s) {
             s.side = kThicknessMax;
             s.row = kPanelLength;
             s.row_offset = 0.2f;
             s.first = 0.01f;
             // The pitch is kept just above the diameter and the row spans about 98.99, so it fits
             // the 100 long board and passes the other rules. Only the face budget stops it: 2 +
             // 11000 x 14 = 154002.
             s.pitch = 0.0090001f;
             s.count = 11000;
             s.depth = 0.005f;
         }),
         long_board, "the row would need more than 100000 mouth faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike in the groove and rabbet refusals, the board is emitted from the box of the case,
        // so the long row has a real board to be judged on.
        Mesh mesh = emitted_board(c.box);
        const MeshState before = state_of(mesh);
        const DowelResult r = drill_dowels(mesh, c.box, c.spec, PanelOptions{});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(state_of(mesh), before);
    }
}

// ---------------- emission ----------------

TEST(EmitPanel, TheDefaultBoardIsAClosedSolidFoundByItsSides) {
    // Emission is checked in two ways: by counts, and by finding each side again from its position
    // in space and comparing it with the id that emit_panel returned for it.
    Mesh mesh;
    const PanelResult r = emit_panel(mesh, PanelBox{}, PanelOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(mesh.count_alive_faces(), 6u);
    EXPECT_EQ(mesh.count_alive_vertices(), 8u);
    EXPECT_TRUE(r.solid.is_solid);
    EXPECT_EQ(r.solid.faces, 6u);
    EXPECT_EQ(r.solid.edges, 12u);
    EXPECT_EQ(r.solid.vertices, 8u);
    EXPECT_EQ(r.solid.euler, 2);
    EXPECT_NEAR(r.solid.volume, kBoardVolume, 1e-9);
    for (BoardSide side = 0; side < 6; ++side) {
        // The ids are signed, because -1 stands for no face, while the lookup returns an unsigned
        // index; hence the cast. The index into face_ids is the board side number.
        EXPECT_EQ(find_side_face(mesh, PanelBox{}, side, 1e-5f),
                  static_cast<std::uint32_t>(r.face_ids[side]));
        EXPECT_EQ(mesh.faces()[static_cast<std::uint32_t>(r.face_ids[side])].material, 0);
        EXPECT_EQ(mesh.faces()[static_cast<std::uint32_t>(r.face_ids[side])].layer, 0);
    }
}

TEST(EmitPanel, InvalidBoxesAddNothing) {
    PanelBox flat;
    flat.thickness = 0.0f;
    PanelBox left;
    // Turning z around while x and y keep their defaults makes the frame left-handed. Its lengths
    // are fine, so this box is refused for its axes alone.
    left.z_axis = {0.0f, 0.0f, -1.0f};
    PanelBox endless;
    endless.width = kInf;
    PanelBox nowhere;
    nowhere.origin.x = kNaN;
    for (const PanelBox& box : {flat, left, endless, nowhere}) {
        Mesh mesh;
        const PanelResult r = emit_panel(mesh, box, PanelOptions{});
        EXPECT_FALSE(r.ok);
        // All four boxes get this one message, also those that are not finite. The joints differ
        // here and call such values a spec value that is not finite.
        EXPECT_EQ(r.message, "invalid panel box");
        EXPECT_EQ(mesh.vertices().size(), 0u);
        EXPECT_EQ(mesh.faces().size(), 0u);
        for (std::int32_t id : r.face_ids) EXPECT_EQ(id, -1);
        EXPECT_EQ(r.linked_pairs, 0u);
        EXPECT_FALSE(r.solid.is_solid);
    }
}

TEST(EmitPanel, ASecondBoardAlongTheFirstSharesItsEnd) {
    Mesh mesh = emitted_board();
    PanelBox next;
    // The second board starts where the first one ends, at x = 0.6. The four corners there are
    // welded, so 8 + 8 - 4 = 12 vertices remain.
    next.origin.x = 0.6f;
    const PanelResult r = emit_panel(mesh, next, PanelOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(mesh.count_alive_vertices(), 12u);
}

TEST(EmitPanel, CutMaterialColoursEveryFace) {
    PanelOptions three;
    // In emission the cut material goes to all six faces. In a joint it goes only to the walls and
    // floor of the cut, as the material test further down shows.
    three.cut_material = 3;
    Mesh mesh;
    const PanelResult r = emit_panel(mesh, PanelBox{}, three);
    ASSERT_TRUE(r.ok);
    for (std::int32_t id : r.face_ids) EXPECT_EQ(mesh.faces()[static_cast<std::uint32_t>(id)].material, 3);
}

// ---------------- what every joint keeps ----------------

TEST(Joints, ABoardOnALayerKeepsItThroughEveryJoint) {
    using Joint = bool (*)(Mesh&);
    // These lambdas capture nothing, so they convert to the plain function pointer type, and every
    // joint works on the default box.
    const std::pair<const char*, Joint> joints[] = {
        {"groove", [](Mesh& m) { return cut_groove(m, PanelBox{}, GrooveSpec{}, {}).ok; }},
        {"rabbet", [](Mesh& m) { return cut_rabbet(m, PanelBox{}, RabbetSpec{}, {}).ok; }},
        {"tenon",
         [](Mesh& m) {
             return cut_tenon(m, PanelBox{},
                              centered_tenon(PanelBox{}, kPanelLength, true, 0.03f, 0.009f, 0.02f),
                              {})
                 .ok;
         }},
        {"dowels", [](Mesh& m) { return drill_dowels(m, PanelBox{}, DowelSpec{}, {}).ok; }},
    };
    for (const auto& [name, joint] : joints) {
        SCOPED_TRACE(name);
        Mesh mesh = emitted_board();
        // Layer 3 differs from the 0 that emission gives, so a new face that did not inherit the
        // layer of the board would stand out.
        for (std::uint32_t f : mesh.alive_faces()) mesh.set_face_layer(f, 3);
        ASSERT_TRUE(joint(mesh));
        for (std::uint32_t f : mesh.alive_faces()) EXPECT_EQ(mesh.faces()[f].layer, 3) << f;
    }
}

TEST(Joints, CutFacesTakeTheCutMaterialOrTheSideMaterial) {
    Mesh mesh = emitted_board();
    // The top has to be looked up before the groove is cut. Afterwards the side is split and no
    // single face matches it.
    const std::uint32_t top = find_side_face(mesh, PanelBox{}, kThicknessMax, 1e-5f);
    mesh.set_face_material(top, 7);
    const GrooveResult own = cut_groove(mesh, PanelBox{}, GrooveSpec{}, {});
    ASSERT_TRUE(own.ok);
    // Side strips, walls and floor come from the top; the two notched ends keep 0.
    const std::vector<std::int32_t> want{7, 7, 7, 7, 7, 0, 0};
    // The sizes must match before the loop, which uses positions in want to index new_faces.
    ASSERT_EQ(own.stats.new_faces.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(mesh.faces()[own.stats.new_faces[i]].material, want[i]) << i;

    Mesh other = emitted_board();
    PanelOptions five;
    five.cut_material = 5;
    const GrooveResult cut = cut_groove(other, PanelBox{}, GrooveSpec{}, five);
    ASSERT_TRUE(cut.ok);
    // With a cut material set, only the two walls and the floor take 5. The strips are still part
    // of the old side and the ends part of the old ends, so these keep their own 0.
    const std::vector<std::int32_t> want_cut{0, 0, 5, 5, 5, 0, 0};
    for (std::size_t i = 0; i < want_cut.size(); ++i)
        EXPECT_EQ(other.faces()[cut.stats.new_faces[i]].material, want_cut[i]) << i;
}

TEST(Joints, ABoardBesideAModelOfManyChunks) {
    // A 300 x 300 quad grid (90,000 faces, several scan chunks) with boards after it: the
    // side lookups, the far-side check and the solid check read every chunk.
    Mesh mesh;
    const std::uint32_t n = 300;
    for (std::uint32_t r = 0; r <= n; ++r)
        for (std::uint32_t c = 0; c <= n; ++c) mesh.add_vertex({float(c), float(r), -1.0f});
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            // Vertices are stored row by row, n + 1 to a row. With n = 300 the first quad is 0, 1,
            // 302, 301, which runs counter-clockwise seen from above.
            const std::uint32_t a = r * (n + 1) + c;
            mesh.add_quad(a, a + 1, a + n + 2, a + n + 1);
        }
    }
    mesh.link_shared_edges();
    PanelBox box;
    // The grid starts at y = 0 and lies at z = -1, so a board at y = -5 shares no vertex with it.
    box.origin = {10.0f, -5.0f, 0.0f};
    ASSERT_TRUE(emit_panel(mesh, box, PanelOptions{}).ok);
    const GrooveResult r = cut_groove(mesh, box, GrooveSpec{}, PanelOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    // Ten and not more than 90,000: the solid check counts the body the cut belongs to, not the
    // whole mesh.
    EXPECT_EQ(r.stats.solid.faces, 10u);
    expect_closed(r.stats, kBoardVolume - 5.76e-5f);
    // A second, coincident board: every side is now doubled.
    PanelBox other;
    other.origin = {20.0f, -5.0f, 0.0f};
    ASSERT_TRUE(emit_panel(mesh, other, PanelOptions{}).ok);
    ASSERT_TRUE(emit_panel(mesh, other, PanelOptions{}).ok);
    // With two faces in the same place the lookup gives no id instead of picking one, so a joint
    // cannot cut into only one of a doubled pair.
    EXPECT_EQ(find_side_face(mesh, other, kThicknessMax, 1e-5f), kNoId);
    // The far side only has to exist, so here two matches are as good as one. The same call is
    // false for a box 0.5 higher, where there is no face.
    EXPECT_TRUE(far_side_present(mesh, other, kThicknessMax, 1e-5f));
    PanelBox nowhere;
    nowhere.origin = {20.0f, -5.0f, 0.5f};
    EXPECT_FALSE(far_side_present(mesh, nowhere, kThicknessMax, 1e-5f));
}

// A joint that took a world axis for a board axis would miss the sides of this board or cut the
// wrong volume. The volumes expected are those of the default board, as a turn and a shift change
// none of them.
TEST(Joints, EveryJointWorksOnATurnedBoard) {
    const PanelBox box = turned_board();
    // The axes come from float sines and cosines, so they are at right angles and of unit length
    // only within rounding. A frame that failed here would make the later failures misleading.
    ASSERT_TRUE(box.is_valid(1e-4f));
    struct Case {
        const char* name;
        // Volume taken away, so the tenon, which adds material, has a negative value.
        float removed;
        // These lambdas refer to the turned box and so cannot become function pointers, unlike
        // those of the layer test.
        std::function<bool(Mesh&)> joint;
    };
    const Case cases[] = {
        {"groove", 5.76e-5f, [&](Mesh& m) { return cut_groove(m, box, GrooveSpec{}, {}).ok; }},
        {"rabbet", 4.32e-5f, [&](Mesh& m) { return cut_rabbet(m, box, RabbetSpec{}, {}).ok; }},
        {"mortise", 5.4e-6f,
         [&](Mesh& m) {
             return cut_tenon(m, box, centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, -0.02f),
                              {})
                 .ok;
         }},
        {"tenon", -5.4e-6f,
         [&](Mesh& m) {
             return cut_tenon(m, box, centered_tenon(box, kPanelLength, true, 0.03f, 0.009f, 0.02f),
                              {})
                 .ok;
         }},
        {"dowels", 1.104e-6f, [&](Mesh& m) { return drill_dowels(m, box, DowelSpec{}, {}).ok; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = emitted_board(box);
        ASSERT_EQ(mesh.count_alive_faces(), 6u);
        ASSERT_TRUE(c.joint(mesh));
        const SolidCheck s = check_solid(mesh, mesh.alive_faces().front());
        EXPECT_TRUE(s.is_solid);
        // Summed in float from coordinates near 2 m: a few parts in 1e5.
        EXPECT_NEAR(s.volume, kBoardVolume - c.removed, 2e-7);
    }
}

}  // namespace
}  // namespace zelkor
