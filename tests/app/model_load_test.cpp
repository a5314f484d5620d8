// Opening a native model on a worker: the status line says what is being opened, the shown
// model stays and takes no edits until the read model replaces it, and a read that fails or a
// close during the read leaves the shown model as it was.
#include "app/document/model_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/document/document_files.h"
#include "app/services/shell_state.h"
#include "app/shell/chrome_services.h"
#include "app/view/view_frame.h"
#include "core/mesh/caches.h"
#include "core/persist/mesh_block.h"
#include "core/persist/native_file.h"
#include "shell_fixture.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class BackgroundOpen : public testing::ShellTest {
  protected:
    BackgroundOpen() {
        window_ = create_main_window();
        state_.main_window = window_;
    }
    ~BackgroundOpen() override { wait_for_model_load(); }

    // A native file holding FACES unit squares side by side.
    std::string saved_model(const std::string& name, int faces) {
        Document doc;
        Mesh mesh;
        for (int i = 0; i < faces; ++i) {
            const float x = static_cast<float>(2 * i);
            mesh.add_quad(mesh.add_vertex({x, 0, 0}), mesh.add_vertex({x + 1, 0, 0}),
                          mesh.add_vertex({x + 1, 1, 0}), mesh.add_vertex({x, 1, 0}));
        }
        const std::string path = (root_ / name).string();
        EXPECT_TRUE(save_native_model(path, doc, default_material_library(), &mesh));
        return path;
    }
    void add_square() {
        Mesh& m = *app().root_mesh;
        m.add_quad(m.add_vertex({0, 0, 5}), m.add_vertex({1, 0, 5}), m.add_vertex({1, 1, 5}),
                   m.add_vertex({0, 1, 5}));
        app().modified = true;
    }
    // Lets the reading thread end, then delivers its message as the window's loop would.
    void finish_through_the_loop() {
        join_model_load();
        backend_.pump();
    }

    gui::WindowId window_ = 0;
};

TEST_F(BackgroundOpen, TheShownModelStaysAndTakesNoEditsUntilTheReadModelReplacesIt) {
    const std::string path = saved_model("grid.zelk", 3);
    add_square();
    open_or_import_file(window_, path);
    EXPECT_TRUE(model_load_pending());
    EXPECT_EQ(app().status_text, "Opening grid.zelk...");
    // New (a command), a key and a click are held back while the file is read.
    backend_.send_message(window_, gui::WM_COMMAND, 1001, 0);
    backend_.send_message(window_, gui::WM_KEYDOWN, 'L', 0);
    backend_.send_message(window_, gui::WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    EXPECT_TRUE(app().modified);
    finish_through_the_loop();
    EXPECT_FALSE(model_load_pending());
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 3u);
    EXPECT_EQ(app().document_path, path);
    EXPECT_FALSE(app().modified);
    EXPECT_EQ(app().status_text, "Loaded grid.zelk");
}

// A notice the window writes while the file is read (the view's GL set-up, say) stays on the
// status line after a successful load; a failed read's own line replaces it.
TEST_F(BackgroundOpen, ANoticeWrittenDuringTheReadOutlivesTheLoadedLine) {
    const std::string notice = "GPU viewport unavailable (test) \u2014 staying on the CPU raster";
    open_or_import_file(window_, saved_model("noted.zelk", 2));
    app().status_text = notice;
    finish_through_the_loop();
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 2u);
    EXPECT_EQ(app().status_text, notice);

    open_or_import_file(window_, (root_ / "absent.zelk").string());
    app().status_text = notice;
    finish_through_the_loop();
    EXPECT_EQ(app().status_text.rfind("Could not open the file: ", 0), 0u) << app().status_text;
}

// A file in which an earlier save left the edge two triangles share as a loose edge beside
// theirs opens mended, and the status line says so after the load's own words (after a notice
// written meanwhile as well). This build's save leaves such an edge out.
TEST_F(BackgroundOpen, ALeftoverLooseEdgeIsDroppedAndTheStatusLineSaysSo) {
    Mesh mesh;
    const std::uint32_t v[4] = {mesh.add_vertex({0, 0, 0}), mesh.add_vertex({1, 0, 0}),
                                mesh.add_vertex({1, 1, 0}), mesh.add_vertex({0, 1, 0})};
    mesh.add_triangle(v[0], v[1], v[2]);
    mesh.add_triangle(v[0], v[2], v[3]);
    ASSERT_TRUE(add_loose_edge(mesh, v[0], v[2]));
    const std::string path = (root_ / "old.zelk").string();
    ASSERT_TRUE(save_native_model(path, Document{}, default_material_library(), &mesh));
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(text.find("LOOSE_EDGES"), std::string::npos) << text;
    const std::size_t end = text.rfind("ENDMESH\n");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "LOOSE_EDGES 1\n0 2 0 1 0\n");
    std::ofstream(path, std::ios::binary) << text;
    const std::string note =
        "; 1 edge saved as loose lies along an edge between two faces; it was dropped";
    open_or_import_file(window_, path);
    finish_through_the_loop();
    EXPECT_EQ(app().status_text, "Loaded old.zelk" + note);
    EXPECT_EQ(app().root_mesh->count_alive_edges(), 5u);
    EXPECT_FALSE(has_loose_edge(*app().root_mesh));

    open_or_import_file(window_, path);
    app().status_text = "A notice";
    finish_through_the_loop();
    EXPECT_EQ(app().status_text, "A notice" + note);
}

// The window's open gives the model the console's read gives, record for record, with the
// headroom for edits and the inference's spatial index made on the loading thread: the
// adoption on the UI thread hashes no block and moves no array to make them.
TEST_F(BackgroundOpen, TheOpenedModelIsTheConsolesWithItsIndexMadeWhileReading) {
    const std::string path = saved_model("many.zelk", 20000);  // read in parallel chunks
    Document doc;
    MaterialLibrary materials;
    Mesh console;
    ASSERT_TRUE(read_native_model_file(path, doc, materials, console, nullptr, false));
    open_or_import_file(window_, path);
    join_model_load();
    const std::uint64_t hashed = rehashed_block_total();
    backend_.pump();
    EXPECT_EQ(rehashed_block_total(), hashed);
    const Mesh& shown = *app().root_mesh;
    EXPECT_EQ(&shown, &app().document.model_mesh());
    EXPECT_TRUE(testing_fixtures::same_elements(shown, console));
    EXPECT_EQ(app().inference.index, app().root_mesh->caches().spatial_index);
    EXPECT_NE(app().inference.index, nullptr);
    EXPECT_GT(shown.half_edges().capacity(), shown.half_edges().size());
    EXPECT_GT(shown.faces().capacity(), shown.faces().size());
    EXPECT_EQ(app().materials.size(), default_material_library().size());
    EXPECT_EQ(app().status_text, "Loaded many.zelk");
}

TEST_F(BackgroundOpen, AFileThatBreaksOffHalfWayLeavesTheShownModelUnchanged) {
    const std::string whole = saved_model("whole.zelk", 50);
    const std::string cut = (root_ / "cut.zelk").string();
    {
        const std::string bytes = testing::read_file_text(whole);
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    add_square();
    app().modified = false;
    app().document_path = (root_ / "shown.zelk").string();
    open_or_import_file(window_, cut);
    finish_through_the_loop();
    ASSERT_FALSE(backend_.message_boxes().empty());
    EXPECT_EQ(backend_.message_boxes().back().rfind("Open|Zelkor could not open\n" + cut, 0), 0u);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    EXPECT_EQ(app().document_path, (root_ / "shown.zelk").string());
    EXPECT_FALSE(app().modified);
}

TEST_F(BackgroundOpen, ClosingDuringAReadDropsTheReadModel) {
    const std::string path = saved_model("late.zelk", 2);
    add_square();
    open_or_import_file(window_, path);
    // The shown model has changes: the close asks, and Cancel keeps the window.
    backend_.script_message_box(gui::IDCANCEL);
    backend_.send_message(window_, gui::WM_CLOSE, 0, 0);
    EXPECT_TRUE(backend_.is_window(window_));
    EXPECT_FALSE(model_load_pending());
    EXPECT_EQ(app().status_text,
              "Opening late.zelk cancelled; the model on screen has not been changed.");
    finish_through_the_loop();
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    EXPECT_TRUE(app().modified);
    EXPECT_TRUE(app().document_path.empty());
}

TEST_F(BackgroundOpen, OnlyClicksKeysAndCommandsAreHeldBack) {
    for (std::uint32_t m : {gui::WM_KEYDOWN, gui::WM_CHAR, gui::WM_SYSKEYUP, gui::WM_COMMAND,
                            gui::WM_LBUTTONDOWN, gui::WM_MBUTTONUP, gui::WM_MOUSEWHEEL})
        EXPECT_TRUE(is_user_input_message(m)) << m;
    for (std::uint32_t m : {gui::WM_PAINT, gui::WM_SIZE, gui::WM_TIMER, gui::WM_CLOSE,
                            gui::WM_MOUSEMOVE, kMsgModelLoaded})
        EXPECT_FALSE(is_user_input_message(m)) << m;
}

// A saved view keeps its way up when the model is opened: seen from straight above, the
// saved up direction points up the screen (not the orbit's default, which would turn the
// picture), and an ordinary view keeps the vertical up.
TEST_F(BackgroundOpen, TheSavedViewOpensTheSameWayUp) {
    struct Case {
        const char* name;
        Vec3 eye, target, up;
        bool ortho;
    };
    const Case cases[] = {
        {"from above, +y up", {0, 0, 30}, {0, 0, 0}, {0, 1, 0}, true},
        {"from above, -x up", {2, 1, 30}, {2, 1, 0}, {-1, 0, 0}, true},
        {"perspective, z up", {8, -12, 6}, {0, 0, 0}, {0, 0, 1}, false},
    };
    state_.view_width = 400;
    state_.view_height = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.view_saved = true;
        doc.view.eye = c.eye;
        doc.view.target = c.target;
        doc.view.up = c.up;
        doc.view.ortho = c.ortho;
        doc.view.ortho_height = 8;
        const std::string path = (root_ / "view.zelk").string();
        ASSERT_TRUE(save_native_model(path, doc, default_material_library(), nullptr));
        open_or_import_file(window_, path);
        finish_through_the_loop();
        ASSERT_EQ(app().status_text, "Loaded view.zelk");
        // A point a metre up from the target, across the view, lies straight above it.
        const ViewFrame view;
        const Vec3 forward = normalize(c.target - c.eye);
        const Vec3 up = normalize(c.up - forward * dot(c.up, forward));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(view.project(c.target, x0, y0));
        ASSERT_TRUE(view.project(c.target + up, x1, y1));
        EXPECT_NEAR(x1, x0, 2);
        EXPECT_LT(y1, y0 - 20);
    }
}

}  // namespace
}  // namespace zelkor
