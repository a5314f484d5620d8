// The fixture of the window's document command tests: the headless backend's main window,
// a folder for the files the tests write, and small helpers that add geometry and read
// saved models back.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/actions/definition_actions.h"
#include "app/actions/opening_settings.h"
#include "app/actions/tool_switching.h"
#include "app/view/view_camera.h"
#include "app/chrome/chrome_mouse.h"
#include "app/document/autosave.h"
#include "app/shell/chrome_services.h"
#include "app/document/document_export.h"
#include "app/document/document_files.h"
#include "app/commands/file_menu_handlers.h"
#include "app/document/document_import.h"
#include "app/document/find_show_record.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/match_photo_session.h"
#include "app/document/model_load.h"
#include "app/document/run_command.h"
#include "app/document/settings_store.h"
#include "app/input/window_input.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/welcome_window.h"
#include "app/hud/hud_frame.h"
#include "app/selection/screen_picking.h"
#include "exchange/image_files.h"
#include "platform/gui/headless_dialogs.h"
#include "core/commands/tree_edits.h"
#include "core/foundation/units.h"
#include "core/image/png.h"
#include "core/persist/native_file.h"
#include "exchange/dxf_reader.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_import.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "tools/opening_tools.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {

namespace fs = std::filesystem;

// Gives each test a main window on the headless backend and a files folder under the shell
// fixture's root. Tests put geometry into the model, queue the answers to dialogs and message
// boxes, run a command, then check the model, the status text and the recorded boxes. Answers must
// be queued before the command that asks for them.
class DocumentCommands : public testing::ShellTest {
  protected:
    DocumentCommands() {
        window_ = create_main_window();
        state_.main_window = window_;
        files_ = root_ / "files";
        // The folder must exist before a test writes, since an output stream creates a file but
        // not its parent folders.
        fs::create_directories(files_);
    }

    // A unit square face in the root mesh, added as the window's command road does.
    void add_square(float z = 0.0f) {
        // The mesh is edited directly, so the undo history gets no entry: this call followed by
        // add_group_through_history leaves a history of size 1.
        Mesh& m = *app().root_mesh;
        const auto a = m.add_vertex({0, 0, z});
        const auto b = m.add_vertex({1, 0, z});
        const auto c = m.add_vertex({1, 1, z});
        const auto d = m.add_vertex({0, 1, z});
        m.add_quad(a, b, c, d);
        // Set by hand because no command ran; without it New would see an unchanged model and ask
        // nothing.
        app().modified = true;
        app().modified_since_autosave = true;
    }
    // A group under the root, made through the history (so the history is not empty).
    void add_group_through_history() {
        run_command(app(), std::make_unique<CreateGroupCommand>(&app().document, app().document.root(), "G", -1));
    }
    std::string file(const std::string& name) const { return (files_ / name).string(); }
    void write_text(const std::string& path, const std::string& text) {
        // Binary mode keeps line ends as given, and the stream closes on return, so a command can
        // read the file at once.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::size_t faces_in_native(const std::string& path) {
        Document doc;
        MaterialLibrary mats;
        Mesh mesh;
        std::string message;
        // Zero means either an unreadable file or a root mesh without faces; faces inside groups
        // are not counted.
        if (!read_native_model_file(path, doc, mats, mesh, &message, false)) return 0;
        return mesh.count_alive_faces();
    }
    bool box_shown(const std::string& caption, const std::string& fragment) const {
        // Boxes are recorded as "caption|text". The added bar makes the caption match whole, so
        // "Export" does not match "Export 3D Model|...". Earlier boxes of the same test count too.
        for (const std::string& b : backend_.message_boxes())
            if (b.rfind(caption + "|", 0) == 0 && b.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::size_t root_children() const { return app().document.root()->children.size(); }

    gui::WindowId window_ = 0;
    fs::path files_;
};

}  // namespace zelkor
