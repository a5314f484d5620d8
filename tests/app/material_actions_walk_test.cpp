// The current material's duplicate and rename keys in the real window, as a user drives them
// on a model opened from a file: Ctrl+Alt+Shift+M copies the current material and makes the
// copy current, Ctrl+Alt+M gives it its systematic name, and the console's `materials` reads
// both back from the model saved by Ctrl+S. Runs on a private Xvfb with synthetic input
// (xdotool); every wait is a bounded retry on a condition.
#include <string>

#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class MaterialActionsWalk : public testing::DrivenDisplayProgram {
  protected:
    // A box on the model's own mesh and the built-in materials.
    void write_model() {
        Document doc;
        const MaterialLibrary materials = default_material_library();
        materials_ = materials.size();
        first_name_ = materials.materials().front().name;
        test::add_box(doc.model_mesh(), {0, 0, 0}, {2, 2, 2});
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    // Ctrl+S (sent again now and then: saving twice is harmless), then the console's
    // `materials` listing of the saved model once it holds WANT; the last listing read.
    std::string saved_materials(const std::string& want) {
        std::string out;
        for (int i = 0; i < 100; ++i) {
            if (i % 25 == 0) xdo("key --clearmodifiers ctrl+s");
            out = test::run_cli_in(root_, {"materials", "--in", (root_ / model_).string()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        return out;
    }

    std::size_t materials_ = 0;
    std::string first_name_;
};

TEST_F(MaterialActionsWalk, DuplicateThenRenameTheCurrentMaterial) {
    model_ = "mats.zelk";
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string n = std::to_string(materials_);

    // The keyboard reaches the window: Ctrl+A, harmless when taken twice.
    std::string status = key_until(
        "ctrl+a", [](const std::string& s) { return s.find("selected") != std::string::npos; });

    status =
        press("ctrl+alt+shift+m", status, is("Material duplicated as " + first_name_ + " copy."));
    const std::string copy_row = n + "\t" + first_name_ + " copy\t";
    std::string listing = saved_materials(copy_row);
    EXPECT_NE(listing.find("materials=" + std::to_string(materials_ + 1) + " "), std::string::npos)
        << listing;
    EXPECT_NE(listing.find(copy_row), std::string::npos) << listing;

    // The copy is the current material: the rename names it after its own place.
    const std::string systematic = "Mat " + std::to_string(materials_ + 1);
    status = press("ctrl+alt+m", status, is("Material renamed to " + systematic + "."));
    const std::string renamed_row = n + "\t" + systematic + "\t";
    listing = saved_materials(renamed_row);
    EXPECT_NE(listing.find(renamed_row), std::string::npos) << listing;
    EXPECT_NE(listing.find("0\t" + first_name_ + "\t"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(first_name_ + " copy"), std::string::npos) << listing;
}

}  // namespace
}  // namespace zelkor
