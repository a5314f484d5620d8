// 3D Text in the real window, used as a new user would: Tools > 3D Text from the menu bar,
// a click in the view, "Zelkor" typed and Enter; the saved model's STL export is read back
// by admesh as six closed parts. Runs on a private Xvfb with synthetic input (xdotool);
// every wait is a bounded retry on the status line.
#include <functional>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "exchange/peers/peer_tools.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class Text3dWalk : public testing::DrivenDisplayProgram {
  protected:
    void save_empty_model() {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Mesh mesh;
        testing::look_from_above(doc, 12);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
};

TEST_F(Text3dWalk, TypedTextBecomesClosedSolids) {
    if (!testing::have_tool("admesh")) GTEST_SKIP() << "admesh is not installed";
    model_ = "text.zelk";
    save_empty_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;

    const std::string armed = "3D Text \xe2\x80\x94 click where it goes, type, then Enter";
    std::string status;
    for (int attempt = 0; attempt < 3 && status != armed; ++attempt) {
        xdo("windowfocus --sync " + window_);
        choose_menu_item(1633);
        if (HasFatalFailure()) return;
        status = status_once([&](const std::string& s) { return s == armed; });
    }
    ASSERT_EQ(status, armed);

    // The base point: a click in the middle of the view (sent again until the tool took it).
    const auto clicked = [](const std::string& s) { return s.rfind("Click where the label sits", 0) == 0; };
    for (int attempt = 0; attempt < 3 && !clicked(status); ++attempt) {
        xdo("mousemove --window " + window_ + " --sync 600 460 click 1");
        status = status_once(clicked);
    }
    ASSERT_TRUE(clicked(status)) << status;

    // The text: typed again from empty until every letter arrived.
    const std::string typed = "Text: Zelkor_ \xc2\xb7 Enter commits";
    for (int attempt = 0; attempt < 3 && status != typed; ++attempt) {
        xdo("key --clearmodifiers --delay 40 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
            "BackSpace BackSpace");
        xdo("type --clearmodifiers --delay 80 Zelkor");
        status = status_once([&](const std::string& s) { return s == typed; });
    }
    ASSERT_EQ(status, typed);

    // The new solids' pieces load into the view with "Loading model… N%" in the status line
    // (slow under load or a sanitizer); the tool's answer comes back once they are in.
    const std::string placed = "3D Text \xe2\x80\x94 6 solid(s) placed (Ctrl+Z undoes)";
    const auto answered = [&](const std::string& s) {
        return s != typed && s.rfind("Loading model\xe2\x80\xa6", 0) != 0;
    };
    for (int attempt = 0; attempt < 3 && status == typed; ++attempt) {
        xdo("key --clearmodifiers Return");
        status = status_once(answered);
    }
    ASSERT_EQ(status, placed);

    xdo("key --clearmodifiers ctrl+s");
    std::string stats;
    // Read again while the file still holds the empty model, or a read failed; the save runs
    // in the background.
    for (int i = 0; i < 100; ++i) {
        stats = saved_stats(model_);
        if (!stats.empty() && stats.rfind("faces=0 ", 0) != 0) break;
        ::usleep(100 * 1000);
    }
    ASSERT_FALSE(stats.empty()) << last_stats_run_;
    ASSERT_NE(stats.rfind("faces=0 ", 0), 0u) << stats;

    const test::Run exported = test::run_cli_in(root_, {"export-stl", "--in", model_, "--out", "text.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const test::PeerRun check = test::run_peer({"admesh", (root_ / "text.stl").string()});
    ASSERT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(test::admesh_number(check.out, "Number of parts"), 6) << check.out;
    EXPECT_EQ(test::admesh_number(check.out, "Edges fixed"), 0) << check.out;
    EXPECT_EQ(test::admesh_number(check.out, "Facets added"), 0) << check.out;
    EXPECT_EQ(test::admesh_number(check.out, "Backwards edges"), 0) << check.out;
    EXPECT_GT(test::admesh_number(check.out, "Volume"), 0.1) << check.out;
}

}  // namespace
}  // namespace zelkor
