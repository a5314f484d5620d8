// The window's document commands through the dispatch and the headless backend's
// scripted dialogs: New, Open, Save, Save As, Save a Copy As, Import, the exports,
// the recent files and F9.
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
namespace {

namespace fs = std::filesystem;

class DocumentCommands : public testing::ShellTest {
  protected:
    DocumentCommands() {
        window_ = create_main_window();
        state_.main_window = window_;
        files_ = root_ / "files";
        fs::create_directories(files_);
    }

    // A unit square face in the root mesh, added as the window's command road does.
    void add_square(float z = 0.0f) {
        Mesh& m = *app().root_mesh;
        const auto a = m.add_vertex({0, 0, z});
        const auto b = m.add_vertex({1, 0, z});
        const auto c = m.add_vertex({1, 1, z});
        const auto d = m.add_vertex({0, 1, z});
        m.add_quad(a, b, c, d);
        app().modified = true;
        app().modified_since_autosave = true;
    }
    // A group under the root, made through the history (so the history is not empty).
    void add_group_through_history() {
        run_command(app(), std::make_unique<CreateGroupCommand>(&app().document, app().document.root(), "G", -1));
    }
    std::string file(const std::string& name) const { return (files_ / name).string(); }
    void write_text(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::size_t faces_in_native(const std::string& path) {
        Document doc;
        MaterialLibrary mats;
        Mesh mesh;
        std::string message;
        if (!read_native_model_file(path, doc, mats, mesh, &message, false)) return 0;
        return mesh.count_alive_faces();
    }
    bool box_shown(const std::string& caption, const std::string& fragment) const {
        for (const std::string& b : backend_.message_boxes())
            if (b.rfind(caption + "|", 0) == 0 && b.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::size_t root_children() const { return app().document.root()->children.size(); }

    gui::WindowId window_ = 0;
    fs::path files_;
};

// --- New -----------------------------------------------------------------------------------

TEST_F(DocumentCommands, NewAsksAboutUnsavedChangesAndCancelKeepsEverything) {
    add_square();
    add_group_through_history();
    backend_.script_message_box(gui::IDCANCEL);
    on_command(window_, 1001);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_TRUE(box_shown("Zelkor", "Save changes to “Untitled”?"));
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    EXPECT_EQ(root_children(), 1u);
    EXPECT_TRUE(app().modified);
    EXPECT_EQ(app().history.size(), 1u);
}

// Every command that puts another model on screen asks about unsaved changes first, and
// Cancel keeps the model: the sample models, a recent file and the Welcome window's
// templates and recent files.
TEST_F(DocumentCommands, CommandsThatReplaceTheModelAskFirstAndCancelKeepsIt) {
    const std::string recent = file("recent.zelk");
    {
        Document doc;
        MaterialLibrary mats = default_material_library();
        Mesh mesh;
        ASSERT_TRUE(save_native_model(recent, doc, mats, &mesh));
    }
    auto owned = std::make_unique<gui::HeadlessDialogHost>();
    gui::HeadlessDialogHost* host = owned.get();
    set_dialog_host(std::move(owned));
    struct Case {
        const char* what;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"Sample Models > Townhouse", [&] { on_command(window_, 1108); }},
        {"Sample Models > Villa", [&] { on_command(window_, 1109); }},
        {"a recent file", [&] {
             recent_files() = {recent};
             on_command(window_, 3280);
         }},
        {"a Welcome template", [&] {
             host->script([](gui::HeadlessDialog& d) { d.click(210); });
             show_welcome_window(window_);
         }},
        {"a Welcome recent file", [&] {
             recent_files() = {recent};
             host->script([](gui::HeadlessDialog& d) { d.click(221); });
             show_welcome_window(window_);
         }},
    };
    add_square();
    for (const Case& c : cases) {
        const std::size_t boxes = backend_.message_boxes().size();
        backend_.script_message_box(gui::IDCANCEL);
        c.choose();
        ASSERT_EQ(backend_.message_boxes().size(), boxes + 1) << c.what;
        EXPECT_EQ(backend_.message_boxes().back(), "Zelkor|Save changes to “Untitled”?") << c.what;
        EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u) << c.what;
        EXPECT_TRUE(app().document.scenes.empty()) << c.what;
        EXPECT_TRUE(app().modified) << c.what;
    }
    set_dialog_host(nullptr);
    // Answered No, the townhouse replaces the model.
    backend_.script_message_box(gui::IDNO);
    on_command(window_, 1108);
    EXPECT_EQ(app().status_text, "Demo townhouse loaded");
    EXPECT_GT(app().root_mesh->count_alive_faces(), 1u);
}

TEST_F(DocumentCommands, NewAfterNoEmptiesTheModelTheHistoryAndThePath) {
    add_square();
    add_group_through_history();
    app().document_path = file("old.zelk");
    app().selected_faces = {0};
    backend_.script_message_box(gui::IDNO);
    on_command(window_, 1001);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 0u);
    EXPECT_EQ(root_children(), 0u);
    EXPECT_EQ(app().history.size(), 0u);
    EXPECT_TRUE(app().document_path.empty());
    EXPECT_TRUE(app().selected_faces.empty());
    EXPECT_FALSE(app().modified);
    ASSERT_FALSE(app().document.tags.empty());
    EXPECT_EQ(app().document.tags[0].name, "Layer0");
    EXPECT_EQ(app().status_text, "New model.");
    EXPECT_EQ(backend_.window_text(window_).find('*'), std::string::npos);
}

TEST_F(DocumentCommands, NewOnAnUnchangedModelAsksNothing) {
    on_command(window_, 1001);
    EXPECT_TRUE(backend_.message_boxes().empty());
    EXPECT_EQ(app().status_text, "New model.");
}

// New puts the tools back as a fresh window has them: typed texts, the armed rectangle size,
// the door and window opening with its joinery, the locks, the section cut, the current layer
// and scene; the window's own settings (polygon sides, copies) stay. An active Opening tool
// takes the fresh values at once, and the door and window tools start at 0.9 x 2.1 again.
TEST_F(DocumentCommands, NewStartsTheToolsAfresh) {
    AppState& s = app();
    TypedValueState& ty = s.typing;
    for (std::string& b : ty.buffers) b = "2.5";
    ty.rectangle_size_armed = true;
    ty.rectangle_width = 2.0f;
    ty.rectangle_height = 3.0f;
    ty.polygon_sides = 9;
    ty.array_copies = 5;
    start_opening_tool(1);  // a window: 1.2 x 1.4 on a 0.9 sill
    ty.opening_width = 1.5f;
    ty.opening_height = 2.5f;
    ty.opening_depth = 0.3f;
    ty.opening_field = 2;
    ty.opening.fit_joinery = true;
    ty.opening.joinery.rows = 3;
    apply_opening_settings();
    s.inference.locked_dir = Vec3{1, 0, 0};
    s.section_cut_on = true;
    s.last_active_section = 2;
    s.current_layer_id = 2;
    chrome_input().current_scene_index = 3;
    s.soften_angle_deg = 45.0f;

    on_command(window_, 1001);
    ASSERT_EQ(s.status_text, "New model.");
    for (const std::string& b : ty.buffers) EXPECT_TRUE(b.empty()) << b;
    EXPECT_FALSE(ty.rectangle_size_armed);
    EXPECT_EQ(ty.rectangle_width, 1.0f);
    EXPECT_EQ(ty.rectangle_height, 1.0f);
    EXPECT_EQ(ty.opening_kind, 0);
    EXPECT_EQ(ty.opening_width, 0.9f);
    EXPECT_EQ(ty.opening_height, 2.1f);
    EXPECT_EQ(ty.opening_sill, 0.0f);
    EXPECT_EQ(ty.opening_depth, 0.0f);
    EXPECT_EQ(ty.opening_field, 0);
    EXPECT_FALSE(ty.opening.fit_joinery);
    EXPECT_EQ(ty.opening.joinery.rows, 1);
    EXPECT_EQ(ty.polygon_sides, 9);
    EXPECT_EQ(ty.array_copies, 5);
    EXPECT_FALSE(s.inference.locked_dir.has_value());
    EXPECT_FALSE(s.section_cut_on);
    EXPECT_EQ(s.last_active_section, -1);
    EXPECT_EQ(s.current_layer_id, 0);
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    EXPECT_EQ(s.soften_angle_deg, 30.0f);
    // The Opening tool that was active has the fresh door, and so has the next one.
    for (int round = 0; round < 2; ++round) {
        const auto* tool = dynamic_cast<const OpeningTool*>(s.active_tool.get());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->opening_kind, 0);
        EXPECT_EQ(tool->width, 0.9f);
        EXPECT_EQ(tool->height, 2.1f);
        EXPECT_EQ(tool->sill, 0.0f);
        EXPECT_EQ(tool->depth, 0.0f);
        EXPECT_FALSE(tool->with_joinery);
        activate_tool(kToolSelect);
        start_opening_tool(0);
    }
}

// --- Save, Save As, Save a Copy As ---------------------------------------------------------

TEST_F(DocumentCommands, SaveAsThenOpenRoundTripsTheModel) {
    add_square();
    add_square(2.0f);
    const std::string path = file("house.zelk");
    backend_.script_file_dialog(path);
    do_save_as(window_, false);
    ASSERT_EQ(backend_.file_dialogs().size(), 1u);
    EXPECT_EQ(backend_.file_dialogs()[0].rfind("save|Save As|", 0), 0u);
    EXPECT_NE(backend_.file_dialogs()[0].find("|Untitled.zelk"), std::string::npos);
    EXPECT_EQ(app().status_text, "Saved house.zelk");
    EXPECT_FALSE(app().modified);
    EXPECT_EQ(app().document_path, path);
    EXPECT_EQ(faces_in_native(path), 2u);
    // No temporary file is left beside the saved one.
    EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator{}), 1);

    do_new_document();
    ASSERT_EQ(app().root_mesh->count_alive_faces(), 0u);
    backend_.script_file_dialog(path);
    EXPECT_TRUE(do_open(window_));
    // The file is read on a worker while the window shows the model it had.
    EXPECT_TRUE(model_load_pending());
    EXPECT_EQ(app().status_text, "Opening house.zelk...");
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 0u);
    wait_for_model_load();
    EXPECT_FALSE(model_load_pending());
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 2u);
    EXPECT_EQ(app().document_path, path);
    EXPECT_EQ(app().status_text, "Loaded house.zelk");
    EXPECT_FALSE(app().modified);
    EXPECT_EQ(app().history.size(), 0u);
    EXPECT_NE(backend_.window_text(window_).find("house.zelk"), std::string::npos);
    ASSERT_FALSE(recent_files().empty());
    EXPECT_EQ(recent_files().front(), path);
    // The folder of the chosen file is where the next model dialog starts.
    EXPECT_EQ(app().last_dir_model, files_.string());
}

// The model's display precision and the viewport's own texture come with the opened file.
// Only an absolute path of a picture file is taken for the texture, the first that loads. New
// drops the texture and keeps the unit options, which the document keeps through its clear.
TEST_F(DocumentCommands, OpeningTakesTheFilesPrecisionAndTextureAndNewDropsTheTexture) {
    const std::string picture = file("brick.png");
    const std::vector<std::uint8_t> rgba(3 * 2 * 4, 200);
    ASSERT_TRUE(write_png(picture, 3, 2, rgba));
    struct Case {
        std::int32_t length_decimals, angle_decimals;
        std::vector<std::string> maps;
        std::int32_t texture_width;
    };
    const Case cases[] = {
        {4, 3, {"", "dae:0", "materials/textures/brick.png", file("missing.png"), picture}, 3},
        {0, 0, {"skp:1", files_.string()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length_decimals);
        Document doc;
        doc.length_precision = c.length_decimals;
        doc.angle_precision = c.angle_decimals;
        MaterialLibrary materials;
        for (const std::string& map : c.maps) {
            Material m;
            m.name = "M" + std::to_string(materials.size());
            m.albedo_map = map;
            materials.add(m);
        }
        Mesh mesh;
        test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
        const std::string path = file("precision.zelk");
        ASSERT_TRUE(save_native_model(path, doc, materials, &mesh));
        backend_.script_file_dialog(path);
        ASSERT_TRUE(do_open(window_));
        wait_for_model_load();
        ASSERT_EQ(app().status_text, "Loaded precision.zelk");
        EXPECT_EQ(length_precision(), c.length_decimals);
        EXPECT_EQ(angle_precision(), c.angle_decimals);
        EXPECT_EQ(app().viewport_texture.width, c.texture_width);
        EXPECT_EQ(app().viewport_texture.height, c.texture_width ? 2 : 0);
        // Room for the edits to come: six faces and 16 more.
        EXPECT_GE(app().root_mesh->faces().capacity(), 22u);
        do_new_document();
        EXPECT_TRUE(app().viewport_texture.empty());
        EXPECT_EQ(app().document.length_precision, c.length_decimals);
        EXPECT_EQ(length_precision(), c.length_decimals);
        EXPECT_EQ(angle_precision(), c.angle_decimals);
    }
    // The process-wide precision goes back to its start for the tests after this one.
    set_length_precision(-1);
    set_angle_precision(1);
}

// An opened model's scene tab is the scene the model was saved looking through (a scene
// reached by a transition ends a rounding away from its own camera); a saved view of no
// scene, or no saved view, gives the first tab, whatever tab the model before had.
TEST_F(DocumentCommands, AnOpenedModelHighlightsTheSceneItWasSavedLookingThrough) {
    struct Case {
        const char* name;
        bool view_saved;
        int view_of;  // the scene whose camera the saved view has, -1 none
        float drift;  // added to the eye's y
        int tab;
    };
    const Case cases[] = {{"third scene's view", true, 2, 0.0f, 2},
                          {"second scene's, after a transition", true, 1, 2e-6f, 1},
                          {"a view of no scene", true, -1, 0.0f, 0},
                          {"no saved view", false, 2, 0.0f, 0}};
    const std::string path = file("scenes.zelk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        for (int i = 0; i < 3; ++i) {
            Scene scene;
            scene.name = "S" + std::to_string(i);
            scene.eye = {8.0f + float(i), -12.0f, 6.0f};
            scene.fov = 40.0f + float(i);
            doc.scenes.push_back(scene);
        }
        doc.view_saved = c.view_saved;
        const Scene& seen = doc.scenes[c.view_of < 0 ? 0 : c.view_of];
        doc.view.eye = c.view_of < 0 ? Vec3{1, 2, 3} : seen.eye + Vec3{0, c.drift, 0};
        doc.view.target = seen.target;
        doc.view.up = seen.up;
        doc.view.fov = seen.fov;
        ASSERT_TRUE(save_native_model(path, doc, MaterialLibrary{}, nullptr));
        chrome_input().current_scene_index = 1;
        backend_.script_file_dialog(path);
        app().modified = false;
        ASSERT_TRUE(do_open(window_));
        wait_for_model_load();
        ASSERT_EQ(app().document.scenes.size(), 3u);
        EXPECT_EQ(chrome_input().current_scene_index, c.tab);
    }
}

// What a saved file holds of the materials: those the file had, those in use, and those the
// user added, duplicated, renamed or edited; the defaults added at the open and never used or
// changed are left out, and the open after gives them back. Both the synchronous and the
// background save.
TEST_F(DocumentCommands, SaveLeavesOutTheUnusedDefaultsButKeepsWhatTheUserMade) {
    const MaterialLibrary defaults = default_material_library();
    ASSERT_GT(defaults.size(), 6u);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "on this thread");
        // A file of three materials whose one face uses the second.
        const std::string path = file(background ? "bg_mats.zelk" : "mats.zelk");
        {
            Document doc;
            MaterialLibrary mats;
            for (const char* name : {"Plaster A", "Brick B", "Glass C"}) {
                Material m;
                m.name = name;
                mats.add(m);
            }
            Mesh& mesh = doc.model_mesh();
            const auto face = mesh.add_quad(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({1, 0, 0}),
                                            mesh.add_vertex({1, 1, 0}), mesh.add_vertex({0, 1, 0}));
            ASSERT_TRUE(face);
            mesh.set_face_material(*face, 1);
            ASSERT_TRUE(save_native_model(path, doc, mats, nullptr));
        }
        open_model_file_in_background(path);
        wait_for_model_load();
        MaterialLibrary& lib = app().materials;
        ASSERT_EQ(lib.size(), 3 + defaults.size());
        // Duplicated, renamed and edited defaults, none of them on a face.
        ASSERT_NE(lib.duplicate(3), 0xFFFFFFFFu);
        ASSERT_TRUE(lib.rename(4, "My stone"));
        ASSERT_TRUE(lib.set_albedo(5, 0.1f, 0.2f, 0.3f));
        const std::string edited = lib.get(5)->name;
        const std::string copy = lib.get(static_cast<std::uint32_t>(lib.size() - 1))->name;
        app().modified = true;
        do_save(window_, background);
        join_background_save(window_);
        ASSERT_EQ(app().status_text, "Saved " + fs::path(path).filename().string());

        Document doc;
        MaterialLibrary saved;
        Mesh mesh;
        std::string message;
        ASSERT_TRUE(read_native_model_file(path, doc, saved, mesh, &message, false)) << message;
        std::vector<std::string> names;
        for (const Material& m : saved.materials()) names.push_back(m.name);
        EXPECT_EQ(names, (std::vector<std::string>{"Plaster A", "Brick B", "Glass C", "My stone", edited, copy}));
        EXPECT_EQ(saved.get(4)->albedo, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
        // The window's library is as it was.
        EXPECT_EQ(lib.size(), 4 + defaults.size());
        // Opened again: the file's six, then the defaults it does not name (the renamed one's
        // old name among them; the edited one keeps its place in the file).
        open_model_file_in_background(path);
        wait_for_model_load();
        EXPECT_EQ(app().materials.size(), 6 + defaults.size() - 1);
        EXPECT_EQ(app().materials.find_by_name(defaults.get(0)->name), 6);
        EXPECT_EQ(app().materials.find_by_name(defaults.get(1)->name), 7);
        EXPECT_EQ(app().materials.get(4)->albedo, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    }
}

// A fresh model saves only the materials its faces use (up to the highest) and none of the
// catalogue definitions nobody placed or changed; the definitions stay in the window at their
// places, and a renamed one or one with an instance is written.
// What a new and an opened model reset above the document's files: the Find and Show
// record of the model before is emptied and the generation moves on (a restore then shows
// nothing of the old model); a new model also gets the library copied in before the
// door/window choice, which therefore names the first door of that library.
TEST_F(DocumentCommands, NewAndOpenedModelsForgetTheIsolateRecordAndANewOneChoosesTheFirstDoor) {
    std::vector<ComponentDefinition> catalog(3);
    const char* ids[] = {"cat-window", "cat-door", "cat-stair"};
    const char* categories[] = {"windows", "doors", "stairs"};
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        catalog[i].id = ids[i];
        catalog[i].category = categories[i];
        catalog[i].mesh.add_vertex({0, 0, static_cast<float>(i)});
    }
    struct LibraryGuard {
        explicit LibraryGuard(const std::vector<ComponentDefinition>* library) {
            set_library_definitions_source(library);
        }
        ~LibraryGuard() { set_library_definitions_source(nullptr); }
    } guard(&catalog);
    struct Case {
        const char* name;
        bool open;
    };
    for (const Case& c : {Case{"new", false}, Case{"open", true}}) {
        app().document.definitions.clear();
        app().edit.place_kind = 1;
        app().edit.place_index = -1;
        FindShowHideRecord& record = find_show_hide_record();
        record.faces = {0};
        record.generation = find_show_document_generation();
        const std::uint64_t before = find_show_document_generation();
        if (c.open) {
            LoadedModel model;
            adopt_opened_document(model, true, file("other.zelk"), 0, 0);
            EXPECT_EQ(app().status_text, "Loaded other.zelk");
        } else {
            do_new_document();
            ASSERT_EQ(app().document.definitions.size(), 3u);
            EXPECT_EQ(app().edit.place_kind, 0);
            EXPECT_EQ(app().edit.place_index, 1) << "the first door of the library just copied";
        }
        EXPECT_TRUE(find_show_hide_record().empty()) << c.name;
        EXPECT_EQ(find_show_document_generation(), before + 1) << c.name;
    }
}

TEST_F(DocumentCommands, AFreshModelSavesOnlyWhatItUses) {
    std::vector<ComponentDefinition> catalog(3);
    const char* ids[] = {"cat-door", "cat-window", "cat-stair"};
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        catalog[i].id = ids[i];
        catalog[i].name = std::string("Name ") + ids[i];
        catalog[i].category = "doors";
        catalog[i].mesh.add_vertex({0, 0, static_cast<float>(i)});
    }
    set_library_definitions_source(&catalog);
    app().document.definitions.clear();
    do_new_document();
    ASSERT_EQ(app().document.definitions.size(), 3u);
    const std::size_t default_count = app().materials.size();
    ComponentDefinition* first = &app().document.definitions[0];
    // The window side's own definition between them, the third renamed, the second placed.
    ComponentDefinition mine;
    mine.id = "mine";
    app().document.definitions.put_back(1, std::make_unique<ComponentDefinition>(mine));
    ASSERT_TRUE(app().document.rename_definition(3, "Long stair"));
    run_command(app(), std::make_unique<CreateInstanceCommand>(&app().document, app().document.root(),
                                                               "cat-window", "W", Mat4{}, -1));
    add_square();
    app().root_mesh->set_face_material(0, 2);
    const std::string path = file("fresh.zelk");
    app().document_path = path;
    do_save(window_, false);
    set_library_definitions_source(nullptr);
    ASSERT_EQ(app().status_text, "Saved fresh.zelk");

    Document doc;
    MaterialLibrary saved;
    Mesh mesh;
    std::string message;
    ASSERT_TRUE(read_native_model_file(path, doc, saved, mesh, &message, false)) << message;
    EXPECT_EQ(saved.size(), 3u);
    std::vector<std::string> written;
    for (const ComponentDefinition& d : doc.definitions) written.push_back(d.id);
    EXPECT_EQ(written, (std::vector<std::string>{"mine", "cat-window", "cat-stair"}));
    // In the window every definition is back at its place, the first one the same object.
    std::vector<std::string> kept;
    for (const ComponentDefinition& d : app().document.definitions) kept.push_back(d.id);
    EXPECT_EQ(kept, (std::vector<std::string>{"cat-door", "mine", "cat-window", "cat-stair"}));
    EXPECT_EQ(&app().document.definitions[0], first);
    EXPECT_EQ(app().materials.size(), default_count);
    // Opened again, the window offers every default.
    open_model_file_in_background(path);
    wait_for_model_load();
    EXPECT_EQ(app().materials.size(), default_count);
    EXPECT_EQ(app().materials_at_load, 3u);
}

TEST_F(DocumentCommands, SaveOfAModelWithAPathWritesItInTheBackground) {
    add_square();
    const std::string path = file("bg.zelk");
    app().document_path = path;
    on_command(window_, 1003);
    join_background_save(window_);
    EXPECT_EQ(app().status_text, "Saved bg.zelk");
    EXPECT_FALSE(app().modified);
    EXPECT_EQ(faces_in_native(path), 1u);
    EXPECT_TRUE(backend_.file_dialogs().empty());
}

TEST_F(DocumentCommands, SaveWithoutAPathAsksLikeSaveAsAndCancelChangesNothing) {
    add_square();
    backend_.script_file_dialog("");
    do_save(window_, true);
    ASSERT_EQ(backend_.file_dialogs().size(), 1u);
    EXPECT_EQ(backend_.file_dialogs()[0].rfind("save|Save As|", 0), 0u);
    EXPECT_TRUE(app().modified);
    EXPECT_TRUE(app().document_path.empty());
}

TEST_F(DocumentCommands, SaveAsIntoAFolderThatCannotBeWrittenReportsAndKeepsTheModelModified) {
    add_square();
    const std::string path = (root_ / "no-such-folder" / "x.zelk").string();
    backend_.script_file_dialog(path);
    do_save_as(window_, false);
    EXPECT_EQ(app().status_text, "Save As failed");
    EXPECT_TRUE(app().modified);
    EXPECT_EQ(app().document_path, path);  // the chosen path stays for the next Save
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
}

TEST_F(DocumentCommands, AFailedSaveOfTheDocumentKeepsItModifiedAndWhatIsThere) {
    add_square();
    // A folder where the file should be: the write cannot replace it.
    const std::string path = file("taken.zelk");
    fs::create_directories(fs::path(path) / "inside");
    app().document_path = path;
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        do_save(window_, background);
        join_background_save(window_);
        EXPECT_EQ(app().status_text, "Save failed");
        EXPECT_TRUE(app().modified);
        EXPECT_TRUE(fs::is_directory(fs::path(path) / "inside"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator{}), 1);
}

TEST_F(DocumentCommands, SaveACopyLeavesThePathTitleAndModifiedMarkAlone) {
    add_square();
    app().document_path = file("main.zelk");
    update_window_title();
    const std::string title = backend_.window_text(window_);
    const std::string copy = file("main copy.zelk");
    backend_.script_file_dialog(copy);
    do_save_copy_as(window_, false);
    EXPECT_NE(backend_.file_dialogs()[0].find("|main copy.zelk"), std::string::npos);
    EXPECT_EQ(app().status_text, "Saved a copy as main copy.zelk");
    EXPECT_EQ(faces_in_native(copy), 1u);
    EXPECT_EQ(app().document_path, file("main.zelk"));
    EXPECT_TRUE(app().modified);
    EXPECT_EQ(backend_.window_text(window_), title);
    ASSERT_FALSE(recent_files().empty());
    EXPECT_EQ(recent_files().front(), copy);
}

TEST_F(DocumentCommands, YesToTheSaveQuestionSavesAnUntitledModelThroughSaveAs) {
    add_square();
    const std::string path = file("asked.zelk");
    backend_.script_message_box(gui::IDYES);
    backend_.script_file_dialog(path);
    EXPECT_TRUE(confirm_save_changes(window_));
    EXPECT_EQ(faces_in_native(path), 1u);
    EXPECT_FALSE(app().modified);
    // Cancelling the save dialog cancels what asked.
    add_square(1.0f);
    app().document_path.clear();
    backend_.script_message_box(gui::IDYES);
    backend_.script_file_dialog("");
    EXPECT_FALSE(confirm_save_changes(window_));
    EXPECT_TRUE(app().modified);
}

// --- Open ------------------------------------------------------------------------------------

TEST_F(DocumentCommands, AFileThatCannotBeReadChangesNothing) {
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
    };
    for (const Case c : {Case{"broken.zelk", "this is not a model\n"}, Case{"gone.zelk", nullptr},
                         Case{"broken.obj", "v 0 0\nf 9 9 9\n"}}) {
        SCOPED_TRACE(c.name);
        add_square();
        add_group_through_history();
        app().document_path = file("current.zelk");
        const std::uint64_t history = app().history.size();
        const std::size_t boxes = backend_.message_boxes().size();
        if (c.content) write_text(file(c.name), c.content);
        open_or_import_file(window_, file(c.name));
        wait_for_model_load();
        ASSERT_EQ(backend_.message_boxes().size(), boxes + 1);
        const std::string box = backend_.message_boxes().back();
        EXPECT_EQ(box.rfind("Open|Zelkor could not open\n" + file(c.name), 0), 0u) << box;
        EXPECT_NE(box.find("The model on screen has not been changed."), std::string::npos);
        EXPECT_EQ(app().document_path, file("current.zelk"));
        EXPECT_EQ(app().history.size(), history);
        EXPECT_TRUE(app().modified);
        EXPECT_GE(app().root_mesh->count_alive_faces(), 1u);
    }
}

TEST_F(DocumentCommands, OpeningAFileWhileAGroupIsOpenLeavesNoGroupOpen) {
    add_square();
    const std::string path = file("a.zelk");
    app().document_path = path;
    do_save(window_, false);
    add_group_through_history();
    app().open_node = app().document.root()->children.front().get();
    app().node_selection = {app().open_node};
    open_or_import_file(window_, path);
    wait_for_model_load();
    EXPECT_EQ(app().open_node, nullptr);
    EXPECT_TRUE(app().node_selection.empty());
    EXPECT_EQ(root_children(), 0u);
}

TEST_F(DocumentCommands, AnExchangeFileOpensAsANewUntitledModel) {
    const std::string path = file("chair.obj");
    write_text(path, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    add_square();
    app().document_path = file("before.zelk");
    app().modified = false;
    open_or_import_file(window_, path);
    EXPECT_TRUE(app().document_path.empty());
    EXPECT_EQ(app().untitled_name, "chair");
    EXPECT_EQ(app().untitled_dir, files_.string());
    EXPECT_TRUE(app().modified);
    EXPECT_EQ(app().history.size(), 0u);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 0u);
    ASSERT_EQ(root_children(), 1u);
    EXPECT_EQ(app().document.root()->children[0]->name, "chair");
    EXPECT_EQ(app().document.root()->children[0]->mesh.count_alive_faces(), 1u);
    // Save As offers the exchange file's name.
    backend_.script_file_dialog("");
    do_save(window_, false);
    EXPECT_NE(backend_.file_dialogs().back().find("|chair.zelk"), std::string::npos);
}

TEST_F(DocumentCommands, ARecentFileThatIsGoneGivesTheWarningAndOpensNothing) {
    add_square();
    const std::string gone = file("moved-away.zelk");
    recent_files() = {gone};
    on_command(window_, 3280);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(backend_.message_boxes()[0], "Open|" + gone + "\n\nThis file has been moved or deleted.");
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    // An id beyond the list does nothing at all.
    on_command(window_, 3281);
    EXPECT_EQ(backend_.message_boxes().size(), 1u);
}

TEST_F(DocumentCommands, RecentFilesKeepTheNewestEightWithoutRepeats) {
    for (int i = 0; i < 10; ++i) add_recent_file(file("m" + std::to_string(i) + ".zelk"));
    add_recent_file(file("m5.zelk"));
    ASSERT_EQ(recent_files().size(), 8u);
    EXPECT_EQ(recent_files()[0], file("m5.zelk"));
    EXPECT_EQ(recent_files()[1], file("m9.zelk"));
    EXPECT_EQ(std::count(recent_files().begin(), recent_files().end(), file("m5.zelk")), 1);
}

TEST_F(DocumentCommands, FileNameHelpers) {
    struct Case {
        const char* path;
        const char* base;
        const char* display;
    };
    for (const Case c : {Case{"/models/.zelk", ".zelk", ".zelk"}, Case{"/models/house.old.zelk", "house.old",
                                                                        "house.old.zelk"},
                         Case{"", "Untitled", "Untitled"}}) {
        SCOPED_TRACE(c.path);
        app().document_path = c.path;
        EXPECT_EQ(document_base_name(), c.base);
        EXPECT_EQ(document_display_name(), c.display);
    }
    app().document_path = "/models/";
    EXPECT_EQ(document_display_name(), "Untitled");
}

// --- Import ----------------------------------------------------------------------------------

TEST_F(DocumentCommands, ImportAddsTheFileAsOneGroupInOneUndoStep) {
    struct Case {
        const char* name;
        const char* text;
        const char* group;
        std::uint64_t faces;
    };
    const Case cases[] = {
        {"chair.obj", "v 0 0 0\nv 1 0 0\nv 1 0 -1\nv 0 0 -1\nf 1 2 3 4\n", "chair", 1},
        {"plate.STL",
         "solid p\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet\n"
         "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid p\n",
         "plate", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        do_new_document();
        add_square();
        const std::string path = file(c.name);
        write_text(path, c.text);
        const std::uint64_t history = app().history.size();
        backend_.script_file_dialog(path);
        do_import(window_);
        ASSERT_EQ(root_children(), 1u) << app().status_text;
        const SceneNode& group = *app().document.root()->children[0];
        EXPECT_EQ(group.name, c.group);
        EXPECT_EQ(group.mesh.count_alive_faces(), c.faces);
        EXPECT_EQ(app().status_text, "Imported " + std::to_string(c.faces) + " face(s), 0 line(s), 0 curve(s) into a group");
        EXPECT_EQ(app().node_selection, std::vector<SceneNode*>{app().document.root()->children[0].get()});
        EXPECT_TRUE(box_shown("Import Results", "Ctrl+Z") || box_shown("Import Results", "File:"));
        EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);  // the model's own geometry is untouched
        EXPECT_EQ(app().history.size(), history + 1);
        app().history.undo();
        EXPECT_EQ(root_children(), 0u);
    }
}

// A drawing that names no unit is read as metres, one unit to the metre, and the window's
// report says so; a drawing in inches is scaled and says nothing of its unit.
TEST_F(DocumentCommands, TheImportReportSaysWhichUnitADrawingWithoutOneWasReadIn) {
    const std::string line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n"
                             "2\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n";
    const std::string inches = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n" + line;
    const std::string note = "the drawing names no unit; read as metres (1 unit = 1 m)";
    const struct {
        const char* name;
        std::string text;
        bool noted;
        float end_x;
    } cases[] = {{"plain.dxf", line, true, 2.0f}, {"inches.dxf", inches, false, 0.0508f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        do_new_document();
        const std::size_t boxes = backend_.message_boxes().size();
        write_text(file(c.name), c.text);
        backend_.script_file_dialog(file(c.name));
        do_import(window_);
        ASSERT_EQ(root_children(), 1u) << app().status_text;
        const Mesh& drawn = app().document.root()->children[0]->mesh;
        float end_x = 0;
        for (const Curve& curve : drawn.curves())
            for (const Vec3& p : curve.points) end_x = std::max(end_x, p.x);
        for (const Guide& g : drawn.guides()) end_x = std::max({end_x, g.a.x, g.b.x});
        EXPECT_FLOAT_EQ(end_x, c.end_x);
        const std::vector<std::string> shown = backend_.message_boxes();
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_EQ(shown.back().rfind("Import Results|", 0), 0u) << shown.back();
        EXPECT_EQ(shown.back().find(note) != std::string::npos, c.noted) << shown.back();
    }
}

TEST_F(DocumentCommands, AnObjIsTurnedFromYUpToZUp) {
    const std::string path = file("up.obj");
    write_text(path, "v 0 0 0\nv 1 0 0\nv 1 2 0\nf 1 2 3\n");
    Mesh mesh;
    std::string summary;
    ASSERT_TRUE(import_into_mesh(path, mesh, &summary));
    float top = 0;
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) top = std::max(top, mesh.vertices()[v].position().z);
    EXPECT_FLOAT_EQ(top, 2.0f);
    EXPECT_TRUE(summary.empty());
}

TEST_F(DocumentCommands, ImportRefusalsChangeNothing) {
    add_square();
    const std::string bad = file("bad.stl");
    write_text(bad, "solid x\nthis is not an stl\n");
    write_text(file("model.zelk"), "anything");
    backend_.script_file_dialog(bad);
    do_import(window_);
    EXPECT_EQ(app().status_text.rfind("Import failed", 0), 0u);
    EXPECT_TRUE(box_shown("Import Results", "Zelkor could not import\n" + bad));
    backend_.script_file_dialog(file("model.zelk"));
    do_import(window_);
    EXPECT_EQ(app().status_text, "Import: pick DXF/DWG/OBJ/glTF/STL/PLY/FBX/DAE/SKP");
    backend_.script_file_dialog("");
    do_import(window_);
    EXPECT_EQ(root_children(), 0u);
    EXPECT_EQ(app().history.size(), 0u);
    EXPECT_EQ(app().last_dir_import, files_.string());
}

TEST_F(DocumentCommands, ExtensionRulesAndGroupNames) {
    EXPECT_TRUE(has_skp_extension("C:/models/house.SKP"));
    EXPECT_TRUE(has_import_extension(".obj"));
    EXPECT_FALSE(has_import_extension("obj"));
    EXPECT_FALSE(has_import_extension("x.zelk"));
    EXPECT_TRUE(is_y_up_import_path("a.GLB"));
    EXPECT_FALSE(joins_coplanar_after_import("a.obj"));
    EXPECT_TRUE(joins_coplanar_after_import("a.ply"));
    EXPECT_EQ(import_group_name("/plans/site.DWG"), "Plan - site.DWG");
    EXPECT_EQ(import_group_name("chair.obj"), "chair");
    EXPECT_EQ(import_group_name("/x/.obj"), ".obj");
    EXPECT_EQ(import_group_name("/x/.hidden.obj"), ".hidden");
    // The stem keeps its case; the hash ignores it.
    const std::string upper = skp_texture_folder("/w/House.skp"), lower = skp_texture_folder("/w/house.SKP");
    EXPECT_NE(upper.find("/skp-textures/House-"), std::string::npos);
    EXPECT_EQ(upper.substr(upper.size() - 8), lower.substr(lower.size() - 8));
    EXPECT_NE(skp_texture_folder("/w/.skp").find("/model-"), std::string::npos);
}

// --- Import Image and Match Photo ----------------------------------------------------------

TEST_F(DocumentCommands, ImportImageArmsThePlacementOrLeavesItAlone) {
    const std::string png = file("plan.png");
    const std::vector<std::uint8_t> rgba(4 * 6 * 4, 200);
    ASSERT_TRUE(write_png(png, 4, 6, rgba));
    backend_.script_file_dialog(png);
    on_command(window_, 2055);
    ASSERT_EQ(backend_.file_dialogs().size(), 1u);
    EXPECT_EQ(backend_.file_dialogs()[0].rfind("open|Import Image|", 0), 0u);
    EXPECT_TRUE(image_placement().active);
    EXPECT_EQ(image_placement().pixel_width, 4);
    EXPECT_EQ(image_placement().pixel_height, 6);
    EXPECT_EQ(app().status_text, "Import Image (4 x 6): click where its corner goes (Esc cancels)");
    EXPECT_EQ(app().last_dir_import, files_.string());
    // A file that is no picture keeps the armed placement as it was.
    write_text(file("notes.png"), "not a picture");
    backend_.script_file_dialog(file("notes.png"));
    do_import_image(window_);
    EXPECT_EQ(app().status_text, "Import Image: could not read that file (PNG, JPEG, BMP, TGA or PSD)");
    EXPECT_TRUE(image_placement().active);
    EXPECT_EQ(image_placement().image_path, png);
    cancel_image_placement("");
}

TEST_F(DocumentCommands, MatchNewPhotoStartsMatchingAndEditNeedsAMatchedView) {
    do_edit_matched_photo();
    EXPECT_EQ(app().status_text, "Edit Matched Photo: go to a scene with a matched photo first");
    write_text(file("blank.jpg"), "not a photo");
    backend_.script_file_dialog(file("blank.jpg"));
    do_match_new_photo(window_);
    EXPECT_EQ(app().status_text, "Match Photo: could not read that file (JPEG, PNG or BMP)");
    EXPECT_FALSE(match_photo().active);
    const std::string png = file("street.png");
    ASSERT_TRUE(write_png(png, 40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 90)));
    backend_.script_file_dialog(png);
    on_command(window_, 2052);
    EXPECT_TRUE(match_photo().active);
    EXPECT_EQ(match_photo().photo_path, png);
    float x = 0, y = 0;
    match_photo_grip(match_photo(), 8, x, y);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 0.78f * 30.0f);
    finish_match_photo(false);
    EXPECT_FALSE(match_photo().active);
    match_photo() = MatchPhotoState{};
}

// --- Export ----------------------------------------------------------------------------------

TEST_F(DocumentCommands, Export3DModelWritesFilesThatReadBack) {
    add_square();
    struct Case {
        const char* name;
        bool (*read)(const std::string&, Mesh&);
    };
    const Case cases[] = {
        {"out.stl", [](const std::string& p, Mesh& m) { return import_stl(p, m); }},
        {"out.ply", [](const std::string& p, Mesh& m) { return import_ply(p, m); }},
        {"out.obj", [](const std::string& p, Mesh& m) { return import_obj(p, m); }},
        {"out.glb", [](const std::string& p, Mesh& m) { return io::import_gltf(p, m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        // The filter shown matches the name, as where the user chose it.
        backend_.script_file_dialog(path, export_format_of_path(path));
        do_export_3d_model(window_);
        EXPECT_EQ(app().last_export_path, path);
        EXPECT_EQ(app().status_text.rfind("Exported ", 0), 0u);
        EXPECT_NE(app().status_text.find("(1 faces) to " + path + ". Press F9 to open it."), std::string::npos);
        Mesh back;
        ASSERT_TRUE(c.read(path, back));
        EXPECT_GE(back.count_alive_faces(), 1u);
    }
    // A DXF drawing comes back as the four lines of the square.
    backend_.script_file_dialog(file("out.dxf"), 6);
    do_export_3d_model(window_);
    Mesh drawing;
    ASSERT_TRUE(import_dxf(file("out.dxf"), drawing, nullptr, nullptr));
    EXPECT_EQ(drawing.count_alive_curves(), 4u);
}

TEST_F(DocumentCommands, Export3DModelTakesTheExtensionOverTheFilterAndRefusesAnEmptyModel) {
    backend_.script_file_dialog(file("empty.glb"));
    do_export_3d_model(window_);
    EXPECT_EQ(app().status_text, "Export: nothing to export (the model is empty)");
    EXPECT_FALSE(fs::exists(file("empty.glb")));
    add_square();
    backend_.script_file_dialog(file("model.GLTF"), 1);
    do_export_3d_model(window_);
    EXPECT_EQ(app().status_text.rfind("Exported glTF (Y-up)", 0), 0u) << app().status_text;
    // A path with none of the six extensions goes by the filter chosen, and is written with
    // the format's extension.
    backend_.script_file_dialog(file("noext"), 4);
    do_export_3d_model(window_);
    EXPECT_EQ(app().status_text.rfind("Exported STL (Z-up)", 0), 0u) << app().status_text;
    Mesh back;
    EXPECT_TRUE(import_stl(file("noext.stl"), back));
    EXPECT_FALSE(fs::exists(file("noext")));
}

// A filter moved away from the one the dialog opened with is the format written, whatever
// extension the name still carries: the name's extension becomes the format's. An existing
// file of that name is replaced only when the user says so.
TEST_F(DocumentCommands, Export3DModelWritesTheFilterChosenUnderTheMatchingName) {
    struct Case {
        const char* path;
        int opened, chosen, format;
        const char* written;
    };
    for (const Case c :
         {Case{"/d/n.glb", 1, 3, 3, "/d/n.obj"}, Case{"/d/n.GLB", 1, 4, 4, "/d/n.stl"},
          Case{"/d/n.glb", 1, 1, 1, "/d/n.glb"}, Case{"/d/model.GLTF", 1, 1, 2, "/d/model.GLTF"},
          Case{"/d/a.b.obj", 3, 2, 2, "/d/a.b.gltf"},
          Case{"/d/house.v2", 1, 1, 1, "/d/house.v2.glb"},
          Case{"/d/house.v2", 1, 5, 5, "/d/house.v2.ply"}, Case{"/d/n.glb", 1, 9, 1, "/d/n.glb"},
          Case{"/d/n.dxf", 0, 6, 6, "/d/n.dxf"}}) {
        SCOPED_TRACE(c.path);
        const ExportChoice choice = export_3d_choice(c.path, c.opened, c.chosen);
        EXPECT_EQ(choice.format, c.format);
        EXPECT_EQ(choice.path, c.written);
    }

    add_square();
    // The dialog opens on GLB (format 1 at start, or what the last export used).
    backend_.script_file_dialog(file("first.glb"), 1);
    do_export_3d_model(window_);
    ASSERT_EQ(app().status_text.rfind("Exported GLB (Y-up)", 0), 0u) << app().status_text;
    backend_.script_file_dialog(file("n.glb"), 3);
    do_export_3d_model(window_);
    EXPECT_EQ(app().status_text.rfind("Exported OBJ + MTL (Y-up)", 0), 0u) << app().status_text;
    EXPECT_EQ(app().last_export_path, file("n.obj"));
    EXPECT_FALSE(fs::exists(file("n.glb")));
    Mesh back;
    EXPECT_TRUE(import_obj(file("n.obj"), back));
    // Opened on OBJ now; STL chosen over an existing n.stl: No keeps it and writes nothing.
    const auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write_text(file("n.stl"), "keep");
    backend_.script_file_dialog(file("n.obj"), 4);
    backend_.script_message_box(gui::IDNO);
    const std::string before = app().status_text;
    do_export_3d_model(window_);
    EXPECT_EQ(contents(file("n.stl")), "keep");
    EXPECT_EQ(app().status_text, before);
    EXPECT_TRUE(box_shown("Export 3D Model", file("n.stl") + " already exists."));
    backend_.script_file_dialog(file("n.obj"), 4);
    backend_.script_message_box(gui::IDYES);
    do_export_3d_model(window_);
    EXPECT_EQ(app().status_text.rfind("Exported STL (Z-up)", 0), 0u) << app().status_text;
    EXPECT_TRUE(import_stl(file("n.stl"), back));
}

TEST_F(DocumentCommands, OneKeyExportsAndTheirFailures) {
    add_square();
    backend_.script_file_dialog(file("k.stl"));
    do_export_stl(window_);
    EXPECT_EQ(app().status_text, "Exported STL: 1 faces -> " + file("k.stl"));
    backend_.script_file_dialog(file("k.ply"));
    do_export_ply(window_);
    EXPECT_EQ(app().status_text, "Exported PLY: 1 faces -> " + file("k.ply"));
    backend_.script_file_dialog(file("k.gltf"));
    do_export_gltf(window_);
    EXPECT_EQ(app().status_text, "Exported " + file("k.gltf") + ". Press F9 to open it.");
    Mesh back;
    EXPECT_TRUE(io::import_gltf(file("k.gltf"), back));
    const std::string blocked = (root_ / "no-folder" / "k.dxf").string();
    backend_.script_file_dialog(blocked);
    do_export_dxf(window_);
    EXPECT_EQ(app().status_text, "Export DXF failed");
    EXPECT_EQ(app().last_export_path, file("k.gltf"));
}

// A model holding a number past its bounds (a light set outside the history) is exported by
// none of the exports; the status line names the value and no file is made.
TEST_F(DocumentCommands, ExportsRefuseAModelPastItsBounds) {
    add_square();
    Light far;
    far.name = "Far";
    far.position = {0, 0, -2e12f};
    app().document.lights.push_back(far);
    const std::string fault =
        ": the light \"Far\"'s position z = -2e+12 m lies past the model's bound of 1e12 m";
    const struct {
        const char* name;
        void (*run)(gui::WindowId);
        const char* failure;
    } cases[] = {
        {"m.obj", do_export_3d_model, "Export failed: OBJ + MTL (Y-up)"},
        {"k.stl", do_export_stl, "Export STL failed"},
        {"k.ply", do_export_ply, "Export PLY failed"},
        {"k.glb", do_export_gltf, "Export glTF failed"},
        {"k.dxf", do_export_dxf, "Export DXF failed"},
    };
    for (const auto& c : cases) {
        // The filter shown matches the name (a one-key export has one filter a format).
        backend_.script_file_dialog(file(c.name), std::max(1, export_format_of_path(file(c.name))));
        c.run(window_);
        EXPECT_EQ(app().status_text, c.failure + fault) << c.name;
        EXPECT_FALSE(fs::exists(file(c.name))) << c.name;
    }
}

// A group holding lines alone is drawn, so the DXF takes it, at its place.
TEST_F(DocumentCommands, DxfExportTakesAGroupOfLooseEdges) {
    add_square();
    SceneNode* group = app().document.create_group(app().document.root(), "Lines");
    group->transform = Mat4::translation({0, 0, 5});
    test::add_loose_square(app().document.mutable_node_mesh(group), 0);
    backend_.script_file_dialog(file("lines.dxf"));
    do_export_dxf(window_);
    Mesh drawing;
    ASSERT_TRUE(import_dxf(file("lines.dxf"), drawing, nullptr, nullptr));
    ASSERT_EQ(drawing.count_alive_curves(), 8u);
    int raised = 0;
    for (const Curve& c : drawing.curves()) raised += c.alive && c.points[0].z == 5.0f;
    EXPECT_EQ(raised, 4);
}

TEST_F(DocumentCommands, ExportSelectionWritesTheTargetFacesOrRefuses) {
    const fs::path old = fs::current_path();
    fs::current_path(files_);
    add_square();
    do_export_selection();
    EXPECT_EQ(app().status_text, "Export selection: no faces selected");
    EXPECT_FALSE(fs::exists(files_ / "zelkor_out"));
    app().selected_faces = {0};
    do_export_selection();
    EXPECT_EQ(app().status_text, "Exported 1 face(s) to zelkor_out/selection.obj");
    Mesh back;
    EXPECT_TRUE(import_obj((files_ / "zelkor_out" / "selection.obj").string(), back));
    fs::current_path(old);
    EXPECT_TRUE(app().last_export_path.empty());
}

TEST_F(DocumentCommands, ImageSizesAreReadAndClampedOrRefusedSayingWhatWasRead) {
    struct Case {
        const char* text;
        int width, height;  // 0 x 0: refused
        const char* message;
    };
    const char* const kNotASize =
        ", not a size \xe2\x80\x94 type two positive whole numbers, width x height (such as 1920 x "
        "1080)";
    const char* const kNotPositive =
        " \xe2\x80\x94 the width and height must be positive whole numbers (such as 1920 x 1080)";
    const std::string long_text(60, '7');
    for (const Case c :
         {Case{"1920x1080", 1920, 1080, ""}, Case{"1920 x 1080", 1920, 1080, ""},
          Case{"1920*1080", 1920, 1080, ""}, Case{"1920,1080", 1920, 1080, ""},
          Case{" 1920 ; 1080 ", 1920, 1080, ""}, Case{"800", 800, 450, ""},
          Case{"20000 x 5", 8000, 16, ""}, Case{"99999999999999999999999 x 1", 8000, 16, ""},
          Case{"abc", 0, 0, "read \"abc\""}, Case{"", 0, 0, "read \"\""},
          Case{"1920 1080", 0, 0, "read \"1920 1080\""},
          Case{"12.5 x 3", 0, 0, "read \"12.5 x 3\""}, Case{"-5 x 3", 0, 0, "read \"-5 x 3\""},
          Case{"1920x1080px", 0, 0, "read \"1920x1080px\""}, Case{"0 x 0", 0, 0, "read 0 x 0"},
          Case{"640 x 0", 0, 0, "read 640 x 0"}, Case{"0", 0, 0, "read 0"}}) {
        SCOPED_TRACE(c.text);
        const ImageSizeRead r = read_image_size(c.text, 1600, 900);
        EXPECT_EQ(r.ok, c.width != 0);
        if (r.ok) {
            EXPECT_EQ(r.width, c.width);
            EXPECT_EQ(r.height, c.height);
            continue;
        }
        const bool numbers = std::string(c.message).find('"') == std::string::npos;
        EXPECT_EQ(r.message, std::string(c.message) + (numbers ? kNotPositive : kNotASize));
    }
    // A long text is quoted by its first forty bytes.
    EXPECT_EQ(read_image_size(long_text + "x", 1600, 900).message,
              "read \"" + long_text.substr(0, 40) + "\xe2\x80\xa6\"" + kNotASize);
}

// The size prompt's refusal ends the export: nothing is written and the status says what was read.
TEST_F(DocumentCommands, Export2DGraphicRefusesASizeThatIsNotTwoPositiveWholeNumbers) {
    add_square();
    app().view_width = 64;
    app().view_height = 48;
    for (const char* typed : {"abc", "0 x 0"}) {
        SCOPED_TRACE(typed);
        backend_.script_file_dialog(file("shot.png"));
        do_export_2d_graphic(window_, [&](const std::string&, const std::string&,
                                          std::string& value, const std::string&) {
            value = typed;
            return true;
        });
        EXPECT_EQ(app().status_text,
                  "Export 2D Graphic: " + read_image_size(typed, 64, 48).message);
        EXPECT_FALSE(fs::exists(file("shot.png")));
    }
}

// Export 2D Graphic: the ray-cast frame with the display's overlays over it where they are
// in the view (the text note, the dimension's value, the dark section cut), the sky above
// the horizon, and everything away from the overlays as the ray-caster made it; a JPEG by
// its filter.
TEST_F(DocumentCommands, Export2DGraphicPaintsTheLabelsAndTheSectionCutOverTheRayCastFrame) {
    AppState& s = app();
    test::add_box(*s.root_mesh, {-3, -3, 0}, {3, 3, 2});
    TextNote note;
    note.anchor = note.position = {-2.5f, -3.0f, 4.5f};
    note.text = "WWWWWW";
    s.root_mesh->notes().push_back(note);
    ASSERT_NE(s.root_mesh->dimensions().add({-3, -3, 2}, {3, -3, 2}, ""), nullptr);
    s.dims_visible = true;
    s.document.sections.push_back(SectionPlane{"Cut", {0, 0, 1}, {0, 0, 1}, true});
    s.section_cut_on = true;
    s.view_width = 240;
    s.view_height = 180;
    // From the front above: eye (0, -14, 6) looking at (0, 0, 1), the horizon in the top rows.
    const Vec3 from_target{0, -14, 5};
    s.orbit_target = {0, 0, 1};
    s.orbit_distance = length(from_target);
    s.orbit_yaw = std::atan2(from_target.y, from_target.x);
    s.orbit_pitch = std::asin(from_target.z / s.orbit_distance);
    s.view_camera.ortho = false;
    s.view_camera.fov = 45;
    update_camera_from_orbit();
    auto owned = std::make_unique<gui::HeadlessDialogHost>();
    gui::HeadlessDialogHost* host = owned.get();
    set_dialog_host(std::move(owned));
    struct Reset {
        ~Reset() {
            set_export_overlay_painter(nullptr);
            set_dialog_host(nullptr);
        }
    } reset;
    const auto shoot = [&](const std::string& name, int filter) {
        host->script([](gui::HeadlessDialog& d) { d.press_enter(); });
        backend_.script_file_dialog(file(name), filter);
        do_export_2d_graphic(window_, prompt_text);
        Image image;
        EXPECT_TRUE(load_texture_image(file(name), image)) << name;
        return image;
    };
    set_export_overlay_painter(nullptr);
    const Image plain = shoot("plain.png", 1);
    set_export_overlay_painter(draw_export_overlays);
    const Image shot = shoot("shot.png", 1);
    EXPECT_EQ(s.status_text, "Exported " + file("shot.png") + " (240 x 180). Press F9 to open it.");
    // Deflated: a view of sky, ground and one box is a small part of its 172,800 pixel bytes.
    EXPECT_LT(fs::file_size(file("shot.png")), 240u * 180u * 4u / 4u);
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 180);
    ASSERT_EQ(plain.width, 240);
    ASSERT_EQ(plain.height, 180);
    const auto at = [](const Image& image, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
        return std::array<int, 3>{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    // The sky: blue above the horizon, in both.
    for (const Image* image : {&plain, &shot}) {
        const auto sky = at(*image, 5, 3);
        EXPECT_GT(sky[2], sky[0] + 20);
    }
    const auto count = [&](const Image& image, int x0, int y0, int x1, int y1, auto wanted) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) n += wanted(at(image, x, y));
        return n;
    };
    const auto dark_text = [](std::array<int, 3> p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
    const auto cut_fill = [](std::array<int, 3> p) {
        return std::abs(p[0] - 0x48) <= 2 && std::abs(p[1] - 0x4A) <= 2 && std::abs(p[2] - 0x50) <= 2;
    };
    // The note's text starts 4 pixels right of its point and about 8 above it.
    float nx = 0, ny = 0;
    ASSERT_TRUE(world_to_screen(note.position, nx, ny));
    const int x = static_cast<int>(nx), y = static_cast<int>(ny);
    EXPECT_GT(count(shot, x + 4, y - 10, x + 60, y + 8, dark_text), 20) << x << ", " << y;
    EXPECT_LT(count(plain, x + 4, y - 10, x + 60, y + 8, dark_text), 5) << x << ", " << y;
    // The dimension's value in its light box, where the ray-cast shows the model.
    const DimensionLayout layout =
        s.root_mesh->dimensions()[0].layout(normalize(s.view_camera.target - s.view_camera.eye));
    float tx = 0, ty = 0;
    ASSERT_TRUE(world_to_screen(layout.text_pos, tx, ty));
    const int bx = static_cast<int>(tx), by = static_cast<int>(ty);
    const auto boxed = [](std::array<int, 3> p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    EXPECT_GT(count(shot, bx - 12, by - 5, bx + 12, by + 5, boxed), 20);
    EXPECT_GT(count(shot, bx - 12, by - 5, bx + 12, by + 5, dark_text), 3);
    // The cut of the box seen from above the plane: dark beside the dimension's box.
    float cx = 0, cy = 0;
    ASSERT_TRUE(world_to_screen({-2.0f, 0.5f, 1.0f}, cx, cy));
    const int mx = static_cast<int>(cx), my = static_cast<int>(cy);
    EXPECT_GT(count(shot, mx - 4, my - 3, mx + 4, my + 3, cut_fill), 40) << mx << ", " << my;
    EXPECT_LT(count(plain, mx - 4, my - 3, mx + 4, my + 3, cut_fill), 10);
    // Away from the overlays the picture is the ray-cast one.
    EXPECT_EQ(at(shot, 5, 3), at(plain, 5, 3));
    EXPECT_EQ(at(shot, 234, 176), at(plain, 234, 176));
    // The JPEG filter with a bare name writes a JPEG.
    host->script([](gui::HeadlessDialog& d) { d.press_enter(); });
    backend_.script_file_dialog(file("shot"), 2);
    do_export_2d_graphic(window_, prompt_text);
    std::ifstream jpeg(file("shot"), std::ios::binary);
    char magic[3] = {};
    jpeg.read(magic, 3);
    EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
}

TEST_F(DocumentCommands, OpenLastExportOpensTheFileElseItsFolder) {
    open_last_export();
    EXPECT_EQ(app().status_text, "No export yet — F5 / F6 / Ctrl+Shift+E/D/B first");
    app().last_export_path = file("x.stl");
    backend_.set_shell_open_result(true);
    open_last_export();
    EXPECT_EQ(app().status_text, "Opened " + file("x.stl"));
    backend_.set_shell_open_result(false);
    open_last_export();
    EXPECT_EQ(app().status_text, "Open export failed — tried folder");
    const auto opens = backend_.shell_opens();
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[2], "explore " + files_.string());
}

// --- Demo, About, workspace ----------------------------------------------------------------

TEST_F(DocumentCommands, LoadingADemoTwiceLeavesOneCopyAndAnEmptyHistory) {
    add_group_through_history();
    // The changed model is not saved: each demo asks, answered No.
    backend_.script_message_box(gui::IDNO);
    backend_.script_message_box(gui::IDNO);
    on_command(window_, 1108);
    const std::uint64_t faces = app().root_mesh->count_alive_faces();
    EXPECT_GT(faces, 0u);
    EXPECT_EQ(app().status_text, "Demo townhouse loaded");
    on_command(window_, 1108);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), faces);
    EXPECT_EQ(app().history.size(), 0u);
    EXPECT_FALSE(app().document.scenes.empty());
}

TEST_F(DocumentCommands, AboutBoxAndWorkspaceSwitch) {
    on_command(window_, 1019);
    EXPECT_TRUE(box_shown("About Zelkor", "Viewport: "));
    on_command(window_, 1963);
    EXPECT_EQ(app().status_text,
              "Workspace: General Modelling — Site and Panel moved to Window ▸ Site Menu / Panel Menu");
    on_command(window_, 1963);
    EXPECT_NE(app().status_text.find("(unchanged)"), std::string::npos);
}

}  // namespace
}  // namespace zelkor
