// The undoable joints through the command harness (execute gives the builder's own mesh, undo
// the board before, redo the same ids again), refusals that leave the mesh as it was and are
// retried, labels, the shared result record, the one-board test of the rabbet pair, and a
// paste made after a joint that survives undoing and redoing both.
#include "generators/joinery_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/commands/command_harness.h"
#include "core/commands/face_clipboard.h"
#include "core/commands/history.h"
#include "core/commands/paste_faces.h"
#include "core/commands/site_command.h"
#include "core/mesh/mesh.h"
#include "joinery_fixtures.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::UndoCompare;

// Assigns over the whole mesh, so anything it held before is gone and the case starts from the
// fixture's board alone.
void board(Mesh& mesh) { mesh = emitted_board(); }
// Adds a default panel and a second one shifted 0.5 along y, the start mesh of the rabbet pair
// case. Unlike board(), it appends to the mesh it is given.
void two_boards(Mesh& mesh) {
    PanelBox b;
    b.origin = {0.0f, 0.5f, 0.0f};
    emit_panel(mesh, PanelBox{}, PanelOptions{});
    emit_panel(mesh, b, PanelOptions{});
}
// Must stay equal to the shifted box in two_boards(): the pair command is told of its boards by
// box, and a box that matches no board in the mesh is refused, as a later case checks.
PanelBox second_board() {
    PanelBox b;
    b.origin = {0.0f, 0.5f, 0.0f};
    return b;
}
// The sign of the length picks the joint: 0.03 gives a tenon and -0.01 a mortise, through the same
// command and builder.
TenonSpec tenon(float length) {
    return centered_tenon(PanelBox{}, kPanelLength, true, 0.2f, 0.008f, length);
}

// Each row names a case, prepares a mesh (nullptr leaves that step out), makes the command and,
// where it should succeed, calls the plain builder on the same arguments. The two argument lists
// of a row have to be changed together, or the command is compared with a different joint. An
// empty builder marks a refusal.
TEST(JoineryCommands, ExecuteUndoRedoThroughTheHarness) {
    // Undo restores the whole before copy and keeps the appended slots dead; redo the whole
    // after copy.
    const CommandCase cases[] = {
        {"panel", nullptr,
         [](Mesh& m) { return std::make_unique<EmitPanelCommand>(m, PanelBox{}, PanelOptions{}); },
         [](Mesh& m) { emit_panel(m, PanelBox{}, PanelOptions{}); }, UndoCompare::KeepSlots, 3},
        {"groove", board,
         [](Mesh& m) {
             return std::make_unique<CutGrooveCommand>(m, PanelBox{}, GrooveSpec{}, PanelOptions{});
         },
         [](Mesh& m) { cut_groove(m, PanelBox{}, GrooveSpec{}, PanelOptions{}); },
         UndoCompare::KeepSlots, 3},
        {"rabbet", board,
         [](Mesh& m) {
             return std::make_unique<CutRabbetCommand>(m, PanelBox{}, RabbetSpec{}, PanelOptions{});
         },
         [](Mesh& m) { cut_rabbet(m, PanelBox{}, RabbetSpec{}, PanelOptions{}); },
         UndoCompare::KeepSlots, 2},
        {"rabbet pair", two_boards,
         [](Mesh& m) {
             return std::make_unique<CutRabbetPairCommand>(m, PanelBox{}, second_board(),
                                                           RabbetPairSpec{}, PanelOptions{});
         },
         [](Mesh& m) {
             cut_rabbet_pair(m, PanelBox{}, second_board(), RabbetPairSpec{}, PanelOptions{});
         },
         UndoCompare::KeepSlots, 2},
        {"tenon", board,
         [](Mesh& m) {
             return std::make_unique<CutTenonCommand>(m, PanelBox{}, tenon(0.03f), PanelOptions{});
         },
         [](Mesh& m) { cut_tenon(m, PanelBox{}, tenon(0.03f), PanelOptions{}); },
         UndoCompare::KeepSlots, 2},
        {"mortise", board,
         [](Mesh& m) {
             // Same command class as the tenon row; only the negative length differs.
             return std::make_unique<CutTenonCommand>(m, PanelBox{}, tenon(-0.01f),
                                                      PanelOptions{});
         },
         [](Mesh& m) { cut_tenon(m, PanelBox{}, tenon(-0.01f), PanelOptions{}); },
         UndoCompare::KeepSlots, 2},
        {"dowels", board,
         [](Mesh& m) {
             return std::make_unique<DrillDowelsCommand>(m, PanelBox{}, DowelSpec{},
                                                         PanelOptions{});
         },
         [](Mesh& m) { drill_dowels(m, PanelBox{}, DowelSpec{}, PanelOptions{}); },
         UndoCompare::KeepSlots, 2},
        // Refusals: held aside, the mesh exactly as before.
        {"refused: rabbet pair whose board B is not in the mesh", board,
         [](Mesh& m) {
             // The start mesh holds just the board of the default PanelBox, so board A is found
             // and the refusal is down to board B.
             PanelBox missing;
             missing.origin = {5.0f, 5.0f, 5.0f};
             return std::make_unique<CutRabbetPairCommand>(m, PanelBox{}, missing,
                                                           RabbetPairSpec{}, PanelOptions{});
         },
         {}},
        {"refused: rabbet pair naming one board twice", board,
         [](Mesh& m) {
             // Both boxes are the default one, which is in the mesh, so the refusal comes from the
             // repetition and not from a board that can't be found.
             return std::make_unique<CutRabbetPairCommand>(m, PanelBox{}, PanelBox{},
                                                           RabbetPairSpec{}, PanelOptions{});
         },
         {}},
        {"refused: dowel pitch not above the diameter", board,
         [](Mesh& m) {
             // Takes the limit itself: a pitch equal to the diameter is already refused, not just
             // a smaller one.
             DowelSpec spec;
             spec.pitch = spec.diameter;
             return std::make_unique<DrillDowelsCommand>(m, PanelBox{}, spec, PanelOptions{});
         },
         {}},
        {"refused: invalid panel box", board,
         [](Mesh& m) {
             // Zero thickness alone makes the box invalid; the groove spec and options are the
             // defaults that succeed in the groove row.
             PanelBox flat;
             flat.thickness = 0.0f;
             return std::make_unique<CutGrooveCommand>(m, flat, GrooveSpec{}, PanelOptions{});
         },
         {}},
    };
    for (const CommandCase& c : cases) testing::run_command_case(c);
}

// No command here is executed and the mesh is empty, so a label has to follow from the
// constructor's arguments alone. That is why the pair may name one board twice here, though
// running it would be refused.
TEST(JoineryCommands, LabelsIncludeMortiseForANegativeLength) {
    Mesh mesh;
    EXPECT_EQ(CutTenonCommand(mesh, PanelBox{}, tenon(-0.01f), {}).label(), "Mortise");
    EXPECT_EQ(CutTenonCommand(mesh, PanelBox{}, tenon(0.01f), {}).label(), "Tenon");
    EXPECT_EQ(EmitPanelCommand(mesh, PanelBox{}, {}).label(), "Panel");
    EXPECT_EQ(CutGrooveCommand(mesh, PanelBox{}, {}, {}).label(), "Groove");
    EXPECT_EQ(CutRabbetCommand(mesh, PanelBox{}, {}, {}).label(), "Rabbet");
    EXPECT_EQ(CutRabbetPairCommand(mesh, PanelBox{}, PanelBox{}, {}, {}).label(), "Rabbet Pair");
    EXPECT_EQ(DrillDowelsCommand(mesh, PanelBox{}, {}, {}).label(), "Drill Dowels");
}

TEST(JoineryCommands, ARefusalReachesTheSharedRecordAndIsRetried) {
    Mesh mesh = emitted_board();
    // A full copy, taken before any command runs, that every later comparison is made against.
    const Mesh before = mesh;
    DowelSpec spec;
    spec.pitch = spec.diameter;
    CommandHistory history;
    const auto run = run_site_command<DrillDowelsCommand>(history, mesh, PanelBox{}, spec,
                                                          PanelOptions{});
    EXPECT_FALSE(run.changed);
    EXPECT_FALSE(run.result.ok);
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_FALSE(run.result.message.empty());
    testing::expect_same_mesh(mesh, before);

    // Each redo of a refused command runs the builder again and leaves the mesh unchanged.
    DrillDowelsCommand command(mesh, PanelBox{}, spec, PanelOptions{});
    // redo() is called with no execute() before it, and twice, so a refusal on the first round
    // must not leave state that alters the second.
    for (int i = 0; i < 2; ++i) {
        command.redo();
        EXPECT_TRUE(command.is_noop());
        EXPECT_FALSE(command.executed());
        testing::expect_same_mesh(mesh, before);
    }
}

TEST(JoineryCommands, APasteAfterAGrooveSurvivesUndoingAndRedoingBoth) {
    Mesh mesh = emitted_board();
    CommandHistory history;
    history.execute(
        std::make_unique<CutGrooveCommand>(mesh, PanelBox{}, GrooveSpec{}, PanelOptions{}));
    // One entry shows the groove was recorded. The cycle below undoes exactly twice, so it relies
    // on one entry for the groove and one for the paste.
    ASSERT_EQ(history.size(), 1u);
    const std::uint64_t grooved = mesh.count_alive_faces();
    std::vector<std::uint32_t> alive;
    // Dead faces keep their slots in faces(), so the index range is wider than the set of living
    // faces and has to be filtered before copying.
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
        if (mesh.faces()[f].alive) alive.push_back(f);
    auto clipboard = std::make_shared<const FaceClipboard>(build_face_clipboard(mesh, alive));
    auto paste = std::make_unique<PasteFacesCommand>(&mesh, clipboard, Vec3{2.0f, 0.0f, 0.0f});
    // The raw pointer is taken before the move, as paste is null afterwards. The history owns the
    // command from then on, so pasted must not be used once that entry is dropped.
    PasteFacesCommand* pasted = paste.get();
    history.execute(std::move(paste));
    ASSERT_EQ(history.size(), 2u);
    ASSERT_FALSE(pasted->new_faces.empty());
    const Mesh after_both = mesh;
    // The second cycle starts from a redone state instead of a freshly executed one, so ids that
    // drift on redo would show up.
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        history.undo();
        // Six faces are the plain board's, with both the paste and the groove undone.
        EXPECT_EQ(mesh.count_alive_faces(), 6u);
        history.redo();
        EXPECT_EQ(mesh.count_alive_faces(), grooved);
        history.redo();
        for (std::uint32_t f : pasted->new_faces) {
            // Stops the test before the next line would index past the end of faces().
            ASSERT_LT(f, mesh.faces().size());
            EXPECT_TRUE(mesh.faces()[f].alive) << "pasted face " << f;
        }
        EXPECT_EQ(mesh.count_alive_faces(), grooved + pasted->new_faces.size());
        testing::expect_same_mesh(mesh, after_both);
    }
}

// The offset (3, 4, 0) has length 5, so 4.99 fails although both single axes are below it, and 5
// passes. The values 3, 3.5 and 0.5 are exact in binary, so the row at the tolerance tests true
// equality. A NaN coordinate is never within, and a negative tolerance rejects even identical
// points; comparing squares alone would accept them, since (-1) squared is 1.
TEST(PointsWithin, DistanceAgainstTheTolerance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec3 a;
        Vec3 b;
        float tolerance;
        bool within;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0.0f, true},
        {{1, 2, 3}, {1, 2, 3.5f}, 0.5f, true},  // exactly at the tolerance
        {{0, 0, 0}, {3, 4, 0}, 4.99f, false},   // Euclidean, not per axis
        {{0, 0, 0}, {3, 4, 0}, 5.0f, true},
        {{0, 0, 0}, {nan, 0, 0}, 1.0f, false},
        {{0, 0, 0}, {0, 0, 0}, -1.0f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(points_within(c.a, c.b, c.tolerance), c.within);
}

}  // namespace
}  // namespace zelkor
