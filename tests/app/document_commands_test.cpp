// The window's document commands through the dispatch and the headless backend's
// scripted dialogs: New, Import, the exports, the demo models, About and F9 (the saves,
// opens and recent files are in document_files_test.cpp).
#include "document_commands_fixture.h"

namespace zelkor {
namespace {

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
