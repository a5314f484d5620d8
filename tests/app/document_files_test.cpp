// The window's document commands on native files through the dispatch and the headless
// backend's scripted dialogs: Save, Save As, Save a Copy As, Open, the recent files and the
// document's names.
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "document_commands_fixture.h"

namespace zelkor {
namespace {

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

// A Save As that fails leaves the document as it was: its path, its title and its modified
// mark, saved or not, on a worker or here; the status line and a box name the writer's reason,
// no file is made, and the next Save writes the document's own file.
TEST_F(DocumentCommands, AFailedSaveAsKeepsThePathTitleAndModifiedMark) {
    add_square();
    const std::string own = file("main.zelk");
    const std::string target = (root_ / "no-such-folder" / "x.zelk").string();
    const std::string why =
        "cannot create a temporary file beside '" + target + "': No such file or directory";
    struct Case {
        const char* what;
        const char* path;  // the document's path before ("" untitled)
        bool modified;
        bool background;
    };
    for (const Case c : {Case{"untitled, here", "", true, false}, Case{"untitled, worker", "", true, true},
                         Case{"saved file, here", "main.zelk", false, false},
                         Case{"saved file, worker", "main.zelk", false, true},
                         Case{"modified file, worker", "main.zelk", true, true}}) {
        SCOPED_TRACE(c.what);
        app().document_path = *c.path ? file(c.path) : std::string();
        app().modified = c.modified;
        update_window_title();
        const std::string title = backend_.window_text(window_);
        const std::size_t boxes = backend_.message_boxes().size();
        const std::vector<std::string> recent = recent_files();
        backend_.script_file_dialog(target);
        do_save_as(window_, c.background);
        join_background_save(window_);
        EXPECT_EQ(app().status_text, "Save As failed: " + why);
        ASSERT_EQ(backend_.message_boxes().size(), boxes + 1);
        EXPECT_EQ(backend_.message_boxes().back(),
                  "Save As|Zelkor could not save\n" + target + "\n\n" + why + "\n\nNo file was changed.");
        EXPECT_EQ(app().document_path, *c.path ? file(c.path) : std::string());
        EXPECT_EQ(backend_.window_text(window_), title);
        EXPECT_EQ(app().modified, c.modified);
        EXPECT_EQ(recent_files(), recent);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);
    }
    // The next Save writes the document's own file.
    app().modified = true;
    do_save(window_, true);
    join_background_save(window_);
    EXPECT_EQ(app().status_text, "Saved main.zelk");
    EXPECT_EQ(faces_in_native(own), 1u);
    EXPECT_EQ(app().document_path, own);
    // A Save right behind a Save As that is still being written goes to the new file.
    add_square(1.0f);
    const std::string renamed = file("renamed.zelk");
    backend_.script_file_dialog(renamed);
    do_save_as(window_, true);
    add_square(2.0f);
    do_save(window_, true);
    join_background_save(window_);
    EXPECT_EQ(app().document_path, renamed);
    EXPECT_EQ(faces_in_native(renamed), 3u);
    EXPECT_EQ(faces_in_native(own), 1u);
    EXPECT_FALSE(app().modified);
    EXPECT_NE(backend_.window_text(window_).find("renamed.zelk"), std::string::npos);
}

// A failed save says why, as the writer gives it, in the status line and, for the commands
// the user gave (Save, Save As, Save a Copy As, here or on a worker, and Yes to the question
// before the model is replaced), in a box over the window; what was there stays and the
// document stays modified.
TEST_F(DocumentCommands, AFailedSaveSaysWhyInTheStatusAndInABox) {
    add_square();
    // A folder where the file should be: the write cannot replace it.
    const std::string path = file("taken.zelk");
    fs::create_directories(fs::path(path) / "inside");
    const std::string why = "'" + path + "' is a folder, not a regular file, so it is not replaced";
    struct Case {
        const char* what;
        std::function<void()> save;
        const char* failure;
        const char* caption;
    };
    const Case cases[] = {
        {"Save, here", [&] { do_save(window_, false); }, "Save failed", "Save"},
        {"Save, worker", [&] { do_save(window_, true); }, "Save failed", "Save"},
        {"Save As, here",
         [&] {
             backend_.script_file_dialog(path);
             do_save_as(window_, false);
         },
         "Save As failed", "Save As"},
        {"Save a Copy As, worker",
         [&] {
             backend_.script_file_dialog(path);
             do_save_copy_as(window_, true);
         },
         "Save a Copy As failed", "Save a Copy As"},
        {"the question before the model is replaced, Yes",
         [&] {
             backend_.script_message_box(gui::IDYES);
             EXPECT_FALSE(confirm_save_changes(window_));
         },
         "Save failed", "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app().document_path = path;
        app().modified = true;
        const std::size_t boxes = backend_.message_boxes().size();
        c.save();
        join_background_save(window_);
        EXPECT_EQ(app().status_text, std::string(c.failure) + ": " + why);
        ASSERT_GT(backend_.message_boxes().size(), boxes);
        EXPECT_EQ(backend_.message_boxes().back(), std::string(c.caption) + "|Zelkor could not save\n" + path +
                                                       "\n\n" + why + "\n\nNo file was changed.");
        EXPECT_TRUE(app().modified);
        EXPECT_TRUE(fs::is_directory(fs::path(path) / "inside"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator{}), 1);
}

// Past the file-size limit the writer's reason is the system's "File too large", which the
// save names; the old file stays whole.
TEST_F(DocumentCommands, ASaveStoppedByTheSystemNamesTheSystemsReason) {
    add_square();
    const std::string path = file("small.zelk");
    app().document_path = path;
    do_save(window_, false);
    ASSERT_EQ(app().status_text, "Saved small.zelk");
    const std::string before = testing::read_file_text(path);
    add_square(1.0f);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    do_save(window_, false);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(app().status_text, "Save failed: cannot write '" + path + "': File too large");
    EXPECT_EQ(testing::read_file_text(path), before);
    EXPECT_TRUE(app().modified);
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

// The question before a model is replaced names the document as the title does: its file's
// name, or an untitled document's own name (a recovered "plan", an imported file's name).
TEST_F(DocumentCommands, TheSavePromptNamesTheDocumentAsTheTitleDoes) {
    struct Case {
        const char* path;
        const char* untitled;
        const char* name;
    };
    for (const Case c : {Case{"/models/plan.zelk", "", "plan.zelk"}, Case{"", "plan", "plan"},
                         Case{"", "", "Untitled"}, Case{"/models/plan.zelk", "other", "plan.zelk"}}) {
        SCOPED_TRACE(c.name);
        app().document_path = c.path;
        app().untitled_name = c.untitled;
        app().modified = true;
        update_window_title();
        EXPECT_EQ(backend_.window_text(window_), "*" + std::string(c.name) + " - Zelkor");
        backend_.script_message_box(gui::IDCANCEL);
        EXPECT_FALSE(confirm_save_changes(window_));
        EXPECT_EQ(backend_.message_boxes().back(), "Zelkor|Save changes to “" + std::string(c.name) + "”?");
        EXPECT_EQ(document_display_name(), c.name);
    }
}

}  // namespace
}  // namespace zelkor
