// The size read-out in the real window, as a new user tries it: Model Info chosen from the
// menu bar turns it on, and the mouse moved over a 2400 x 600 x 18 mm board kept as a group
// shows the board's three sizes in the status line. The board is magenta, so a screenshot
// finds it. Runs on a private Xvfb with synthetic input (xdotool); every wait is a bounded
// retry on a condition.
#include <cmath>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::PixelBox;

const std::string kOn = "Model Info: rê chuột lên đối tượng để xem kích thước • bấm lại để tắt";
const std::string kOff = "Model Info: đã tắt";
const std::string kBoard = "Kích thước: 2400 × 600 × 18 mm";

class SizeReadoutWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "board.zelk";
    }
    // The board as a group, every face magenta, seen from straight above in a parallel view
    // 4 m tall centred on it; an empty root mesh around it.
    void write_model() {
        Document doc;
        SceneNode* board = doc.create_group(doc.root(), "Board");
        test::add_box(board->mesh, {-1.2f, -0.3f, 0}, {1.2f, 0.3f, 0.018f});
        board->mesh.link_shared_edges();
        for (std::uint32_t f = 0; f < board->mesh.faces().size(); ++f)
            board->mesh.set_face_material(f, 1);
        testing::look_from_above(doc, 4);
        Mesh root;
        ASSERT_TRUE(
            save_native_model((root_ / model_).string(), doc, testing::magenta_materials(), &root));
    }
};

TEST_F(SizeReadoutWalk, HoveringABoardGroupShowsItsThreeSizes) {
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox board = magenta_on_screen(100);
    ASSERT_GE(board.width(), 100);
    ASSERT_GT(board.width(), 2 * board.height()) << "the board lies along the screen";

    // Model Info turns the read-out on; the command flips it, so a choice that did not
    // arrive is chosen again, and one that arrived twice (off again) once more.
    std::string status;
    for (int choice = 0; choice < 4 && status != kOn; ++choice) {
        choose_menu_item(3336);
        if (HasFatalFailure()) return;
        status = status_once([](const std::string& s) { return s == kOn || s == kOff; });
    }
    ASSERT_EQ(status, kOn);

    // The pointer moved over the board's middle, a few pixels either way until a move is
    // seen: the status line reads the board's three sizes.
    const int cx = (board.left + board.right) / 2, cy = (board.top + board.bottom) / 2;
    for (int move = 0; move < 8 && status != kBoard; ++move) {
        const int dx = (move % 2 == 0 ? 1 : -1) * (move + 1) * 2;
        xdo("mousemove --sync " + std::to_string(cx + dx) + " " + std::to_string(cy));
        status = status_once([](const std::string& s) { return s == kBoard; });
    }
    EXPECT_EQ(status, kBoard);
}

}  // namespace
}  // namespace zelkor
