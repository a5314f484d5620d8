// Two readings of the real window that must agree with the model: Select All on a ring of
// walls counts the selection once, the same in the status line and in Entity Info (faces as
// the user sees them, a ring's top one face however many pieces hold it); and a text label
// placed after a Push/Pull outlives the undo and redo of both and is saved. Runs on a private
// Xvfb with synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/commands/modelling_commands.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class CountAndUndoWalk : public testing::DrivenDisplayProgram {
  protected:
    // One capture's texts: the status file and the tray's.
    std::string capture() {
        const std::string base = (root_ / "walk").string();
        const auto reply =
            gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, testing::scaled_wait(20000));
        if (!reply || *reply != 1) return {};
        return testing::read_file_text(base + ".txt") + testing::read_file_text(base + ".tray.txt");
    }
    // The number in front of SUFFIX on a line of the capture that starts with KEY and a tab;
    // -1 when there is none.
    static long count_before(const std::string& text, const std::string& key,
                             const std::string& suffix) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(key + "\t", 0) != 0) continue;
            const std::string value = line.substr(key.size() + 1);
            const auto at = value.find(suffix);
            if (at == std::string::npos || at == 0) continue;
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() + at) return n;
        }
        return -1;
    }
    // The saved model's text once it holds (or, with WANT false, lacks) NEEDLE, for up to about
    // ten seconds after Ctrl+S (the save runs in the background); whether it came to that.
    bool saved_file_holds(const std::string& needle, bool want) {
        xdo("key --clearmodifiers ctrl+s");
        testing::RetryPauses pauses(10000, 100);
        do {
            const std::string text = testing::read_file_text(root_ / model_);
            if (!text.empty() && (text.find(needle) != std::string::npos) == want) return true;
        } while (pauses.wait());
        return false;
    }
};

// A 4 x 3 m block 3 m tall with its top offset 0.2 m in and the inside pushed down through it:
// four walls around a courtyard, the ring on top held by several faces of one plane.
TEST_F(CountAndUndoWalk, SelectAllOnAWallRingGivesOneCountInTheStatusLineAndEntityInfo) {
    model_ = "ring.zelk";
    std::uint64_t faces = 0, surfaces = 0;
    {
        Document doc;
        Mesh& mesh = doc.model_mesh();
        const auto a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({4, 0, 0}),
                   c = mesh.add_vertex({4, 3, 0}), d = mesh.add_vertex({0, 3, 0});
        ASSERT_TRUE(mesh.add_quad(a, b, c, d).has_value());
        PushPullCommand up(&mesh, 0, 3.0f, false);
        up.redo();
        ASSERT_FALSE(up.is_noop());
        // The faces of the top plane facing up: the block's top, then the ring and the inside.
        const auto up_faces_at_top = [&] {
            std::vector<std::uint32_t> out;
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
                if (mesh.face_alive(f) && mesh.faces()[f].normal.z > 0.99f &&
                    std::fabs(mesh.face_normal(f).point.z - 3.0f) < 1e-4f)
                    out.push_back(f);
            return out;
        };
        ASSERT_EQ(up_faces_at_top().size(), 1u);
        OffsetFaceCommand offset(&mesh, up_faces_at_top()[0], 0.2f);
        offset.redo();
        ASSERT_FALSE(offset.is_noop());
        std::uint32_t inside = 0;
        float smallest = 1e9f;
        for (std::uint32_t f : up_faces_at_top())
            if (mesh.face_area(f) < smallest) smallest = mesh.face_area(f), inside = f;
        PushPullCommand down(&mesh, inside, -3.0f, false);
        down.redo();
        ASSERT_FALSE(down.is_noop());
        std::vector<std::uint32_t> alive;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
            if (mesh.face_alive(f)) alive.push_back(f);
        faces = alive.size();
        surfaces = mesh.count_surfaces(alive);
        testing::look_from_above(doc, 8.0f, 2.0f, 1.5f);
        ASSERT_TRUE(save_native_model(file(), doc, MaterialLibrary{}, nullptr));
    }
    open_model();
    if (HasFatalFailure()) return;
    const std::string status = key_until("ctrl+a", has(" entities selected"));
    long in_status = -1, in_info = -1;
    for (int attempt = 0; attempt < 40 && (in_status < 0 || in_info < 0); ++attempt) {
        const std::string text = capture();
        in_status = count_before(text, "status", " entities selected");
        in_info = count_before(text, "entity_info", " Entities");
        if (in_status < 0 || in_info < 0) ::usleep(250 * 1000);
    }
    ASSERT_GT(in_status, 0) << status;
    EXPECT_EQ(in_info, in_status);
    // The ring is a case where the two ways of counting faces part: its top is several face
    // records of one surface. Counted by records, Entity Info would say FACES - SURFACES more.
    EXPECT_LT(surfaces, faces);
}

// The steps on a 2 x 3 m rectangle seen from above: P 3 Enter on it, Tools > Text on
// the box and TX Enter, then Ctrl+Z, Ctrl+Z, Ctrl+Y, Ctrl+Y: the saved file holds the label,
// and Undo then still takes it away.
TEST_F(CountAndUndoWalk, ATextLabelOutlivesTheUndoAndRedoOfThePushPullBeforeItAndIsSaved) {
    model_ = "box.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "2", "--depth", "3", "--in", file(),
                   "--out", file()})
                  .code,
              0);
    {
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        testing::look_from_above(model.document, 4.0f, 1.0f, 1.5f);
        ASSERT_TRUE(model.save_to(file()));
    }
    open_model();
    if (HasFatalFailure()) return;
    key_until("p", starts("Click the face to push or pull"));
    xdo("mousemove --window " + window_ + " 600 450 click 1");
    status_once(starts("Push/Pull \xe2\x80\x94"));
    xdo("type --delay 30 3");
    xdo("key Return");
    EXPECT_EQ(status_once(starts("Click the face to push or pull"))
                  .rfind("Click the face to push or pull", 0),
              0u);

    choose_menu_item(1632);
    EXPECT_EQ(status_once(starts("Click what to attach the text to"))
                  .rfind("Click what to attach the text to", 0),
              0u);
    xdo("mousemove --window " + window_ + " 600 450 click 1");
    status_once(starts("Click where the label sits"));
    xdo("type --delay 30 TX");
    xdo("key Return");
    const std::string placed = status_once(starts("Text placed"));
    ASSERT_EQ(placed.rfind("Text placed", 0), 0u) << placed;
    ASSERT_TRUE(saved_file_holds("NOTES", true));

    std::string status = press("ctrl+z", placed, has("Text"));
    status = press("ctrl+z", status, has("Push/Pull"));
    status = press("ctrl+y", status, has("Push/Pull"));
    status = press("ctrl+y", status, has("Text"));
    EXPECT_EQ(status.rfind("Redo", 0), 0u) << status;
    EXPECT_TRUE(saved_file_holds("NOTES", true)) << "the label was lost by the undo and redo";
    EXPECT_NE(testing::read_file_text(root_ / model_).find("TX"), std::string::npos);
    // Its own undo still takes it away.
    status = press("ctrl+z", status, has("Text"));
    EXPECT_EQ(status.rfind("Undo", 0), 0u) << status;
    EXPECT_TRUE(saved_file_holds("NOTES", false));
}

}  // namespace
}  // namespace zelkor
