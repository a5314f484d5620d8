// File > Export > 3D Model in the real window with its GTK file chooser, used as a user uses it:
// the name field still holds n.glb while "Wavefront OBJ + MTL" is chosen in the filter list,
// and the export writes an OBJ file named n.obj (no GLB). Runs on a private Xvfb with synthetic
// input (xdotool); every wait is a bounded retry on a condition.
#include <filesystem>
#include <string>

#include "display_program_fixture.h"
#include "exchange/obj_import.h"
#include "walk_models.h"

namespace zelkor {
namespace {

class ExportFormatWalk : public testing::DrivenDisplayProgram {};

TEST_F(ExportFormatWalk, TheFormatChosenInTheDialogIsWrittenUnderItsOwnExtension) {
    model_ = "square.zelk";
    ASSERT_TRUE(testing::save_magenta_square_model(file(), -1, -1, 1, 1, 8, 0, 0));
    open_model();
    if (HasFatalFailure()) return;
    key_until("ctrl+a", has("selected"));

    choose_menu_item(1026);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window_titled_shown("Export 3D Model"));
    const std::string dialog =
        testing::run_output("DISPLAY=" + display_ +
                            " xdotool search --onlyvisible --name '^Export 3D Model$' | head -1");
    const std::string geometry =
        testing::run_output("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " +
                            dialog.substr(0, dialog.find('\n')));
    const auto field = [&](const std::string& key) {
        const auto at = geometry.find(key + "=");
        return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + key.size() + 1));
    };
    const int x = field("X"), y = field("Y"), width = field("WIDTH"), height = field("HEIGHT");
    ASSERT_GT(width, 200) << geometry;
    ASSERT_GT(height, 200) << geometry;
    // The name field has the focus: n.glb in it. Then the filter list at the dialog's lower
    // right, opened by a click, down from GLB to the third entry, and Save.
    xdo("key --clearmodifiers --delay 60 ctrl+a");
    xdo("type --delay 40 n.glb");
    const int shown = visible_windows();
    xdo("mousemove --sync " + std::to_string(x + width - 118) + " " +
        std::to_string(y + height - 70) + " click 1");
    EXPECT_TRUE(windows_shown(shown + 1)) << "the filter list did not open";
    ::usleep(200 * 1000);
    xdo("key --delay 120 Down Down Return");
    // Alt+S goes once the list has closed: sent while it still holds the keyboard, the key
    // would be lost with it.
    EXPECT_TRUE(windows_shown(shown, true)) << "the filter list did not close";
    xdo("key --clearmodifiers alt+s");

    const std::string status = status_once(starts("Exported "));
    ASSERT_EQ(status.rfind("Exported OBJ + MTL (Y-up) (1 faces) to ", 0), 0u) << status;
    const std::string tail = ". Press F9 to open it.";
    ASSERT_GT(status.size(), tail.size());
    const std::string at = "(1 faces) to ";
    const std::string path = status.substr(
        status.find(at) + at.size(), status.size() - tail.size() - status.find(at) - at.size());
    EXPECT_EQ(std::filesystem::path(path).filename(), "n.obj") << status;
    Mesh back;
    EXPECT_TRUE(import_obj(path, back)) << path;
    EXPECT_EQ(back.count_alive_faces(), 1u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).replace_extension(".glb")));
}

}  // namespace
}  // namespace zelkor
