// The tag, material slot and face layer keys in the real window, as a user drives them on a
// model opened from a file: two new tags, a group put on the second, the tag deleted after
// the question and brought back by Ctrl+Z, a material slot added, every face of the box moved
// to layer 1; the console reads each step back from the saved model. Then a hide-around, a
// fresh model and the same command again. A copy of the default tag, hidden by its key and
// read back from the saved model. Runs on a private Xvfb with synthetic input
// (xdotool); every wait is a bounded retry on a condition.
#include <string>

#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class TagLayerWalk : public testing::DrivenDisplayProgram {
  protected:
    // A box on the model's own mesh, a group "Porch" with a box of its own, and the built-in
    // materials.
    void write_model() {
        Document doc;
        const MaterialLibrary materials = default_material_library();
        materials_ = materials.size();
        test::add_box(doc.model_mesh(), {0, 0, 0}, {2, 2, 2});
        auto porch = std::make_unique<SceneNode>();
        porch->name = "Porch";
        test::add_box(porch->mesh, {3, 0, 0}, {4, 1, 1});
        doc.root()->children.push_back(std::move(porch));
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    // The releases of the keys that opened a modal dialog went to the dialog: the main window
    // is focused again and sees Ctrl and Shift pressed and released.
    void release_modifiers() {
        xdo("windowfocus --sync " + window_);
        xdo("key Control_L Shift_L");
    }
    // Ctrl+S, then the console's answer to ARGS on the saved model once it holds WANT. The
    // save's last line ("Saved …") is waited for too, so the next key starts after the save.
    std::string saved(const std::vector<std::string>& args, const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string out;
        for (int i = 0; i < 100; ++i) {
            std::vector<std::string> full = args;
            full.push_back("--in");
            full.push_back((root_ / model_).string());
            out = test::run_cli_in(root_, full).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        status_once(starts("Saved "));
        return out;
    }

    std::size_t materials_ = 0;
};

TEST_F(TagLayerWalk, TagsMaterialsAndLayersByTheirKeys) {
    model_ = "tags.zelk";
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    std::string status = paint(1);
    status = press("ctrl+shift+n", status, is("Tag “Tag” added."));
    status = press("ctrl+shift+n", status, is("Tag “Tag1” added."));
    // The group, selected through Ctrl+A (the box's faces and the group), goes on "Tag1".
    status = key_until("ctrl+a", has("selected"));
    status = press("ctrl+shift+k", status, starts("Assigned «Porch» → Tag [3/3] Tag1"));
    EXPECT_NE(saved({"tags"}, "2  Tag1  on  nodes=1").find("2  Tag1  on  nodes=1"), std::string::npos);

    // The delete asks; Enter presses "Move contents to Untagged".
    xdo("key --clearmodifiers ctrl+shift+BackSpace");
    ASSERT_TRUE(window_titled_shown("Delete Tag"));
    xdo("key --clearmodifiers Return");
    status = status_once(is("Tag “Tag1” deleted. 1 entity moved to Untagged."));
    release_modifiers();
    EXPECT_EQ(status, "Tag “Tag1” deleted. 1 entity moved to Untagged.");
    EXPECT_EQ(saved({"tags"}, "tags=2").find("Tag1"), std::string::npos);
    status = press("ctrl+z", status, starts("Undo"));
    EXPECT_NE(saved({"tags"}, "2  Tag1  on  nodes=1").find("2  Tag1  on  nodes=1"), std::string::npos);

    // A material slot after the built-in ones.
    const std::string added = "Material Mat " + std::to_string(materials_ + 1) + " added.";
    status = press("ctrl+alt+shift+8", status, is(added));
    EXPECT_NE(saved({"materials"}, "materials=" + std::to_string(materials_ + 1)).find(
                  "materials=" + std::to_string(materials_ + 1)),
              std::string::npos);

    // Every face of the box to layer 1 (no face was above layer 0).
    status = key_until("ctrl+a", has("selected"));
    status = press("ctrl+shift+l", status, is("Moved 6 face(s) to layer 1."));
    EXPECT_NE(saved({"faces-layer", "--layer", "1"}, "count=6").find("count=6 layer=1"), std::string::npos);
}

TEST_F(TagLayerWalk, HideAroundThenAnotherModelNeverRestoresTheOldOne) {
    model_ = "around.zelk";
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    std::string status = key_until("ctrl+a", has("selected"));
    choose_menu_item(3318);
    status = status_once(starts("Ẩn / Hiện xung quanh: đã ẩn"));
    // A fresh model (the question about the hidden change answered by Enter), then the
    // same command.
    xdo("key --clearmodifiers ctrl+n");
    if (window_titled_shown("Zelkor")) xdo("key --clearmodifiers Return");
    ASSERT_TRUE(window_titled_shown("Untitled - Zelkor"));
    release_modifiers();
    ASSERT_EQ(status_once(is("New model.")), "New model.");
    choose_menu_item(3318);
    // The record of the first model is gone with it: the press starts a hide-around of its
    // own in the new model (or refuses), never a restore of the old model's nodes.
    status = status_once(starts("Ẩn / Hiện xung quanh"));
    EXPECT_EQ(status.rfind("Ẩn / Hiện xung quanh", 0), 0u) << status;
    EXPECT_EQ(status.find("hiện lại các đối tượng"), std::string::npos) << status;
    EXPECT_FALSE(paint(1).empty());  // the program still answers
}

TEST_F(TagLayerWalk, DuplicateThenHideAddsAHiddenCopyOfTheTag) {
    model_ = "copy.zelk";
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    std::string status = paint(1);
    // The current tag is the default one: its copy keeps the raw name and becomes current.
    status = press("ctrl+shift+q", status, is("Tag duplicated as “Layer0 copy”."));
    status = press("alt+g", status, is("Tag “Layer0 copy” hidden."));
    const std::string out = saved({"tags"}, "1  Layer0 copy  off  nodes=0");
    EXPECT_NE(out.find("tags=2"), std::string::npos) << out;
    EXPECT_NE(out.find("1  Layer0 copy  off  nodes=0"), std::string::npos) << out;
    // The default tag itself stays shown.
    EXPECT_NE(out.find("0  Layer0  on"), std::string::npos) << out;
}

}  // namespace
}  // namespace zelkor
