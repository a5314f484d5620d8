// io::import_skp on whole files made by the tests' writer: the document it builds, its
// report and warnings, the refusals, the expansion limits and thread independence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/persist/native_file.h"
#include "exchange/skp_import.h"
#include "exchange_fixtures.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using skp::Bytes;
using skp::dbl;
using skp::rec;
using skp::ref;
using test::read_bytes;
using test::ScratchDir;

std::string damaged_import(const std::string& detail) {
    return "Tệp SKP bị hỏng hoặc không đọc trọn được (" + detail +
           "). Hãy mở lại tệp trong SKP, lưu lại (File ▸ Save As) rồi thử lại.";
}

// A definition record around an entity container with one square face (or none).
Bytes def(std::uint64_t id, const std::string& name, std::int32_t kind = 0,
          const std::vector<skp::Place>& places = {}, bool face = true, const Bytes& guid = {}) {
    skp::Entities e(id * 1000);
    if (face) skp::square(e, 10);
    for (const skp::Place& p : places) e.instance(p);
    return skp::definition({e.record(id), name, guid, kind});
}

Bytes top_with(const std::vector<skp::Place>& places, bool face = false) {
    skp::Entities e(9000000);
    if (face) skp::square(e, 1);
    for (const skp::Place& p : places) e.instance(p);
    return e.record(1);
}

struct SkpImported {
    bool ok = false;
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    io::SkpImportReport report;
};

SkpImported import_file(const std::filesystem::path& path,
                        const io::SkpImportOptions& options = {}) {
    SkpImported r;
    r.ok = io::import_skp(path.string(), r.doc, r.library, r.mesh, &r.report, options);
    return r;
}

SkpImported import_model(const ScratchDir& dir, const Bytes& model,
                         std::vector<skp::Entry> more = {},
                         const std::string& version = "21.0.339") {
    const auto path = dir.path() / "m.skp";
    EXPECT_TRUE(skp::write_skp(path, model, std::move(more), version));
    return import_file(path);
}

std::string brick_xml() {
    return skp::material_xml(
        "name=\"*3\" type=\"2\" colorRed=\"200\" colorGreen=\"30\" colorBlue=\"30\" hasTexture=\"1\" "
        "colorizeType=\"1\"",
        "xScale=\"20\" yScale=\"10\"", "path=\"./brick.bmp\"");
}

// The test model: a face with a hole on the top level (textured material), a component
// placed twice, a group placed once on a hidden layer, a scene, the view, inch units.
Bytes test_model() {
    skp::Entities top(9000000);
    skp::Attr textured;
    textured.material = 3;
    skp::face_with_hole(top, textured);
    std::vector<double> moved = {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0, 1};
    top.instance({50, "left", {}, {}, 0});
    top.instance({50, "", moved, {4, 3, 7, {}}, 0});  // hidden
    top.group({60, "box", {}, {0, 2, 6, {}}, 0});
    const Bytes sections =
        skp::materials_section(skp::material_record(3, "Brick") + skp::material_record(4, "Plain")) +
        skp::layers_section(skp::layer_record(1, "Layer0") + skp::layer_record(2, "Hidden", true) +
                            skp::layer_record(3, "Shown")) +
        skp::definitions_section(def(50, "Chair", 0, {}, true, Bytes(16, '\x11')) +
                                 def(60, "Box", 1)) +
        rec(506, skp::camera({100, -200, 50}, {0, 0, 0}, {0, 0, 1})) +
        rec(507, skp::view_flags(true, false)) + skp::units_section(0, 0) +
        skp::scenes_section(skp::scene_record("Front", skp::camera({0, -100, 10}, {0, 0, 10}, {0, 0, 1},
                                                                   false, 35, 500),
                                              {2}, skp::view_flags(false, true)));
    return skp::model_data(top.record(1), sections);
}

std::vector<skp::Entry> test_entries() {
    return {{"materials/Brick/material.xml", brick_xml(), true},
            {"materials/Brick/brick.bmp", skp::bmp(4, 2, 10, 200, 30), false},
            {"materials/Plain/material.xml",
             skp::material_xml("colorRed=\"255\" colorGreen=\"0\" colorBlue=\"128\" useTrans=\"1\" "
                               "trans=\"0.25\""),
             true}};
}

TEST(SkpImport, TheTestModel) {
    ScratchDir dir;
    const auto path = dir.path() / "m.skp";
    ASSERT_TRUE(skp::write_skp(path, test_model(), test_entries()));
    io::SkpImportOptions options;
    options.texture_dir = (dir.path() / "tex").string();
    const SkpImported r = import_file(path, options);
    ASSERT_TRUE(r.ok) << r.report.error;
    const io::SkpImportReport& rep = r.report;
    EXPECT_EQ(rep.version, "21.0.339");
    EXPECT_EQ(rep.version_major, 21);
    EXPECT_EQ(rep.error, "");
    EXPECT_EQ(rep.definitions, 2u);
    EXPECT_EQ(rep.groups, 1u);
    EXPECT_EQ(rep.placement_records, 3u);
    EXPECT_EQ(rep.placements, 3u);
    EXPECT_EQ(rep.faces, 3u);
    EXPECT_EQ(rep.holes, 1u);
    EXPECT_EQ(rep.refused, 0u);
    EXPECT_EQ(rep.edges, 16u);
    EXPECT_EQ(rep.vertices, 16u);
    EXPECT_EQ(rep.world_faces, 3u);
    EXPECT_EQ(rep.materials, 2u);
    EXPECT_EQ(rep.textures, 1u);
    EXPECT_EQ(rep.textured_faces, 1u);
    EXPECT_EQ(rep.layers, 3u);
    EXPECT_EQ(rep.scenes, 1u);
    EXPECT_EQ(rep.component_definitions, 1u);
    EXPECT_EQ(rep.nodes, 3u);
    EXPECT_TRUE(rep.show_edges);
    EXPECT_FALSE(rep.show_profiles);
    EXPECT_TRUE(rep.warnings.empty()) << rep.warnings[0];
    EXPECT_GE(rep.total_seconds, rep.read_seconds);

    // Materials: the default library first, then Brick (colorized, textured) and Plain.
    const std::size_t base = default_material_library().size();
    ASSERT_EQ(r.library.size(), base + 2);
    const Material& brick = *r.library.get(static_cast<std::uint32_t>(base));
    EXPECT_EQ(brick.id, "skp:Brick");
    EXPECT_EQ(brick.name, "Material3");
    EXPECT_EQ(brick.albedo_map, options.texture_dir + "/Brick.png");
    EXPECT_FLOAT_EQ(brick.uv_scale[0], static_cast<float>(20 * 0.0254));
    const Material& plain = *r.library.get(static_cast<std::uint32_t>(base + 1));
    EXPECT_EQ(plain.albedo[0], 1.0f);
    EXPECT_EQ(plain.opacity, 0.25f);
    EXPECT_EQ(plain.albedo_map, "");
    const std::string png = read_bytes(brick.albedo_map);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // Document: tags, one shared definition, two instances and a plain group.
    ASSERT_EQ(r.doc.tags.size(), 3u);
    EXPECT_EQ(r.doc.tags[1].name, "Hidden");
    EXPECT_FALSE(r.doc.tags[1].visible);
    ASSERT_EQ(r.doc.definition_count(), 1u);
    EXPECT_EQ(r.doc.definitions[0].id, "skp:11111111-1111-1111-1111-111111111111");
    EXPECT_EQ(r.doc.definitions[0].name, "Chair");
    EXPECT_EQ(r.doc.definitions[0].category, "skp");
    EXPECT_EQ(r.doc.count_instances(), 2u);
    EXPECT_EQ(r.doc.count_groups(), 1u);
    const auto& kids = r.doc.root()->children;
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->name, "left");
    EXPECT_EQ(kids[1]->name, "Chair");
    EXPECT_EQ(kids[1]->tag, 2);
    EXPECT_FALSE(kids[1]->visible);
    EXPECT_EQ(kids[1]->material, static_cast<std::int32_t>(base + 1));
    EXPECT_EQ(kids[1]->transform.m[12], static_cast<float>(100 * 0.0254));
    EXPECT_EQ(kids[2]->name, "box");
    EXPECT_EQ(kids[2]->tag, 1);
    EXPECT_EQ(kids[2]->mesh.count_alive_faces(), 1u);
    // The root mesh holds the face with a hole, cut into textured convex pieces.
    EXPECT_GE(r.mesh.count_alive_faces(), 2u);
    EXPECT_GT(r.mesh.valid_uv_count(), 0u);

    // Scene, view and units.
    ASSERT_EQ(r.doc.scenes.size(), 1u);
    const Scene& s = r.doc.scenes[0];
    EXPECT_EQ(s.name, "Front");
    EXPECT_TRUE(s.props.saved);
    EXPECT_TRUE(s.props.ortho);
    EXPECT_FLOAT_EQ(s.props.ortho_height, static_cast<float>(500 * 0.0254));
    EXPECT_EQ(s.props.style_flags, 7202u);
    EXPECT_EQ(s.props.hidden_tags, (std::vector<std::string>{"Hidden"}));
    EXPECT_FLOAT_EQ(s.eye.y, static_cast<float>(-100 * 0.0254));
    EXPECT_TRUE(r.doc.view_saved);
    EXPECT_FLOAT_EQ(r.doc.view.eye.x, static_cast<float>(100 * 0.0254));
    EXPECT_FALSE(r.doc.view.ortho);
    EXPECT_EQ(r.doc.length_unit, 3);

    // The native writer takes the result.
    EXPECT_TRUE(save_native_model((dir.path() / "m.zelk").string(), r.doc, r.library, &r.mesh));
}

TEST(SkpImport, RefusalsLeaveTheCallersObjectsAlone) {
    ScratchDir dir;
    const std::string newer =
        "Tệp được lưu bằng SKP phiên bản 24.0.1, mới hơn các phiên bản Zelkor đã kiểm chứng "
        "(2021–2022), và không đọc được. Hãy lưu lại trong SKP ở phiên bản 2021 hoặc 2022 (File ▸ "
        "Save As) rồi mở lại.";
    struct Case {
        const char* what;
        std::vector<skp::Entry> entries;
        std::string version;
        std::string error;
    };
    const Bytes good = skp::model_data(top_with({}, true));
    const std::vector<Case> cases = {
        {"no model data", {{"other", "x", true}}, "21.0.339",
         damaged_import("thiếu phần dữ liệu mô hình \"model.dat\"")},
        {"not a root record", {{"model.dat", rec(501, ""), true}}, "22.0.1",
         damaged_import("phần dữ liệu mô hình không đúng cấu trúc")},
        {"newer structure", {{"model.dat", rec(501, ""), true}}, "24.0.1", newer},
        {"empty model data", {{"model.dat", "", false}}, "21.0.1",
         damaged_import("phần dữ liệu mô hình không đúng cấu trúc")},
        {"no model section", {{"model.dat", rec(500, rec(503, "")), true}}, "21.0.1",
         damaged_import("phần dữ liệu mô hình bị cắt cụt")},
        {"cut root", {{"model.dat", rec(500, good.substr(6) + Bytes("\x01\x02\x03", 3)), true}},
         "21.0.1", damaged_import("phần dữ liệu mô hình bị cắt cụt")},
        {"old version", {{"model.dat", good, true}}, "20.0.363",
         "Tệp được lưu bằng SKP 2020 (phiên bản 20.0.363), định dạng cũ trước SKP 2021 mà Zelkor "
         "chưa đọc được. Hãy mở tệp trong SKP 2021 trở lên, lưu lại (File ▸ Save As, chọn phiên bản "
         "2021 hoặc mới hơn) rồi mở lại trong Zelkor."},
    };
    for (const Case& c : cases) {
        const auto path = dir.path() / "r.skp";
        ASSERT_TRUE(skp::write_container(path, skp::file_header(c.version), c.entries));
        Document doc;
        doc.tags.push_back(Tag{"keep", true});
        MaterialLibrary library;
        Mesh mesh;
        mesh.add_vertex({1, 2, 3});
        io::SkpImportReport report;
        report.faces = 99;
        EXPECT_FALSE(io::import_skp(path.string(), doc, library, mesh, &report)) << c.what;
        EXPECT_EQ(report.error, c.error) << c.what;
        EXPECT_EQ(report.faces, 0u);
        EXPECT_EQ(doc.tags.size(), 2u);
        EXPECT_EQ(library.size(), 0u);
        EXPECT_EQ(mesh.vertices().size(), 1u);
        if (c.version != "20.0.363") {
            EXPECT_EQ(report.version, c.version);
        }
    }
    // A newer file whose data has the tested structure imports.
    const SkpImported r = import_model(dir, good, {}, "24.0.1");
    EXPECT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.report.version_major, 24);
    // A deflate bomb as model data fails with the entry's sentence, and a null report works.
    const auto bomb = dir.path() / "bomb.skp";
    ASSERT_TRUE(skp::write_skp(bomb, good));
    std::string file = read_bytes(bomb.string());
    const std::size_t cd = file.find(std::string("PK\x01\x02", 4));
    file[cd + 24] = file[cd + 25] = file[cd + 26] = '\xFF';
    file[cd + 27] = '\x7F';
    test::write_bytes(bomb.string(), file);
    SkpImported b = import_file(bomb);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.report.error, damaged_import("giải nén mục \"model.dat\" thất bại"));
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    EXPECT_FALSE(io::import_skp(bomb.string(), doc, lib, mesh, nullptr));
    EXPECT_TRUE(io::import_skp((dir.path() / "m.skp").string(), doc, lib, mesh, nullptr));
}

TEST(SkpImport, GroupsComponentsAndNesting) {
    ScratchDir dir;
    // A group placed twice becomes a "skp-group" definition with two instances.
    SkpImported r =
        import_model(dir, skp::model_data(top_with({{60, "", {}, {}, 0}, {60, "", {}, {}, 0}}),
                                          skp::definitions_section(def(60, "Box", 1))));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.definition_count(), 1u);
    EXPECT_EQ(r.doc.definitions[0].category, "skp-group");
    EXPECT_EQ(r.doc.definitions[0].id, "skp:60");
    EXPECT_EQ(r.doc.count_instances(), 2u);

    // A component with a nested placement placed twice: two groups, each with an instance of
    // the component's own geometry and its own copy of the nested node.
    r = import_model(dir, skp::model_data(
                              top_with({{70, "", {}, {}, 0}, {70, "", {}, {}, 0}}),
                              skp::definitions_section(def(70, "Outer", 0, {{71, "", {}, {}, 0}}) +
                                                       def(71, "Inner"))));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.definition_count(), 2u);
    EXPECT_EQ(r.doc.count_groups(), 2u);
    EXPECT_EQ(r.doc.count_instances(), 4u);
    EXPECT_EQ(r.report.placements, 4u);
    EXPECT_EQ(r.report.nodes, 6u);
    const SceneNode& g = *r.doc.root()->children[0];
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_EQ(g.children[0]->definition_id, "skp:70");
    EXPECT_EQ(g.children[1]->definition_id, "skp:71");

    // Same GUID twice: the second id gets "_"; weight 0 is neither defined nor placed; a
    // missing definition and a self-placement are counted.
    const Bytes guid(16, '\x22');
    r = import_model(dir,
                     skp::model_data(top_with({{80, "", {}, {}, 0}, {80, "", {}, {}, 0},
                                               {81, "", {}, {}, 0}, {81, "", {}, {}, 0},
                                               {999, "", {}, {}, 0}, {83, "", {}, {}, 0}}),
                                     skp::definitions_section(
                                         def(80, "A", 0, {}, true, guid) + def(81, "B", 0, {}, true, guid) +
                                         def(82, "Unused") + def(83, "Self", 0, {{83, "", {}, {}, 0}}))));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.definition_count(), 3u);
    EXPECT_EQ(r.doc.definitions[0].id, "skp:22222222-2222-2222-2222-222222222222");
    EXPECT_EQ(r.doc.definitions[1].id, "skp:22222222-2222-2222-2222-222222222222_");
    EXPECT_EQ(r.doc.definitions[2].id, "skp:83");
    EXPECT_EQ(r.report.warnings,
              (std::vector<std::string>{
                  "1 vị trí đặt component tự chứa chính nó đã bị bỏ qua.",
                  "1 vị trí đặt trỏ tới định nghĩa không có trong tệp đã bị bỏ qua."}));

    // A in B and B in A, A listed first and placed once: A and B are placed, A's inner
    // placement is refused.
    r = import_model(dir, skp::model_data(top_with({{90, "", {}, {}, 0}}),
                                          skp::definitions_section(
                                              def(90, "A", 0, {{91, "", {}, {}, 0}}) +
                                              def(91, "B", 0, {{90, "", {}, {}, 0}}))));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report.placements, 2u);
    // Weights A 2 and B 1: A becomes a definition, B (weight 1, a component) too.
    EXPECT_EQ(r.doc.definition_count(), 2u);
    ASSERT_FALSE(r.report.warnings.empty());
    EXPECT_EQ(r.report.warnings[0], "1 vị trí đặt component tự chứa chính nó đã bị bỏ qua.");
}

TEST(SkpImport, DeepChainsStopAtDepth64) {
    ScratchDir dir;
    Bytes defs;
    for (std::uint64_t i = 0; i < 70; ++i) {
        std::vector<skp::Place> inner;
        if (i + 1 < 70) inner.push_back({100 + i + 1, "", {}, {}, 0});
        defs += def(100 + i, "D" + std::to_string(i), 0, inner, false);
    }
    const SkpImported r = import_model(
        dir, skp::model_data(top_with({{100, "", {}, {}, 0}}), skp::definitions_section(defs)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report.placements, 65u);  // depths 0 to 64
    EXPECT_EQ(r.report.warnings[0], "1 vị trí đặt component tự chứa chính nó đã bị bỏ qua.");
    std::size_t depth = 0;
    const SceneNode* n = r.doc.root();
    while (!n->children.empty()) {
        n = n->children[0].get();
        ++depth;
    }
    EXPECT_EQ(depth, 65u);
}

TEST(SkpImport, PlacementTransformsTagsAndVisibility) {
    ScratchDir dir;
    const std::vector<double> halved = {2, 4, 6, 8, 10, 12, 14, 16, 18, 100, 200, 300, 2};
    const std::vector<double> zero_w = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 0};
    const SkpImported r = import_model(
        dir,
        skp::model_data(
            top_with({{50, "", halved, {0, 1, 6, {}}, 0}, {50, "", zero_w, {0, 2, 7, {}}, 0}}),
            skp::layers_section(skp::layer_record(1, "Layer0") + skp::layer_record(2, "Walls")) +
                skp::definitions_section(def(50, "C"))));
    ASSERT_TRUE(r.ok);
    const SceneNode& a = *r.doc.root()->children[0];
    const SceneNode& b = *r.doc.root()->children[1];
    const float expected[16] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, float(100 * 0.0254 / 2),
                                float(200 * 0.0254 / 2), float(300 * 0.0254 / 2), 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.transform.m[i], expected[i]) << i;
    EXPECT_EQ(a.tag, -1);  // Layer0 leaves the tag unset
    EXPECT_TRUE(a.visible);
    EXPECT_FLOAT_EQ(b.transform.m[12], float(10 * 0.0254));
    EXPECT_EQ(b.tag, 1);
    EXPECT_FALSE(b.visible);
}

TEST(SkpImport, ExpansionLimit) {
    ScratchDir dir;
    // Images count in the weights but make no nodes: 1999 placements of E, each placing the
    // image 2000 times, plus C direct placements of the image.
    const auto model = [](int direct) {
        std::vector<skp::Place> top(1999, skp::Place{200, "", {}, {}, 0});
        for (int i = 0; i < direct; ++i) top.push_back({201, "", {}, {}, 0});
        return skp::model_data(
            top_with(top), skp::definitions_section(
                               def(200, "E", 0, std::vector<skp::Place>(2000, {201, "", {}, {}, 0})) +
                               def(201, "Image", 2)));
    };
    SkpImported r = import_model(dir, model(1));  // 1999 + 1999 * 2000 + 1 = 4,000,000
    EXPECT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.report.placements, 1999u);
    r = import_model(dir, model(2));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.report.error,
              "the model asks for 4,000,001 placements, more than the 4,000,000 an import may "
              "place");
    EXPECT_EQ(r.report.nodes, 0u);
}

TEST(SkpImport, ScenesUnitsAndWarnings) {
    ScratchDir dir;
    const double inf = std::numeric_limits<double>::infinity();
    const Bytes scenes = skp::scenes_section(
        skp::scene_record("Bad", skp::camera({inf, 0, 0}, {0, 0, 0}, {0, 0, 1})) +
        skp::scene_record("NoCamera", {}) +
        skp::scene_record("Good", skp::camera({1, 1, 1}, {0, 0, 0}, {0, 0, 1}, true, 200), {77}));
    struct Unit {
        Bytes section;
        int expected;
    };
    for (const Unit& u : {Unit{skp::units_section(0, 1), 5}, Unit{skp::units_section(1, 0), 4},
                          Unit{skp::units_section(1, 1), 5}, Unit{skp::units_section(2, 0), 0},
                          Unit{skp::units_section(3, 0), 1}, Unit{skp::units_section(5, 0), 4},
                          Unit{skp::units_section(4, 0), 2}, Unit{skp::units_section(0, 0, "Other"), 2},
                          Unit{Bytes(), 2}}) {
        const SkpImported r =
            import_model(dir, skp::model_data(top_with({}, true), scenes + u.section));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.doc.length_unit, u.expected);
        ASSERT_EQ(r.report.scenes, 1u);
        EXPECT_EQ(r.doc.scenes[0].name, "Good");
        EXPECT_EQ(r.doc.scenes[0].fov, 35.0f);  // 200 is out of range
        EXPECT_EQ(r.doc.scenes[0].props.style_flags, 7203u);
        EXPECT_TRUE(r.doc.scenes[0].props.hidden_tags.empty());
        EXPECT_FALSE(r.doc.view_saved);
    }

    // Forty materials without descriptions, and more problems: 32 warnings are kept.
    Bytes materials;
    for (int i = 0; i < 40; ++i) materials += skp::material_record(10 + i, "M" + std::to_string(i));
    const SkpImported r = import_model(dir, skp::model_data(top_with({{999, "", {}, {}, 0}}, true),
                                                            skp::materials_section(materials)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report.warnings.size(), 32u);
    EXPECT_EQ(r.report.warnings[0], "Vật liệu \"M0\" không có mô tả màu; dùng màu xám.");
    EXPECT_EQ(r.report.materials, 40u);
}

TEST(SkpImport, TexturesAreWrittenSafely) {
    ScratchDir dir;
    const Bytes jpg = "not really a picture";
    struct Case {
        std::string material;
        std::string path;  // image path in the description
        std::string entry;
        std::string file;  // expected written file name; empty: untextured
    };
    const std::vector<Case> cases = {
        {"Wood", "./img.jpg", "materials/Wood/img.jpg", "Wood.jpg"},
        {"a/b:c.", "img.JPEG", "materials/a/b:c./img.JPEG", "a_b_c.JPEG"},
        {"Up", "../../x.y/evil", "../../x.y/evil", "Up.png"},
        {"Long", "p.abcdefghi", "materials/Long/p.abcdefghi", "Long.png"},
        {"Sym", "p.a-b", "materials/Sym/p.a-b", "Sym.png"},
        {"Missing", "./none.png", "materials/Missing/other.png", ""},
    };
    Bytes records;
    std::vector<skp::Entry> entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        records += skp::material_record(10 + i, c.material);
        entries.push_back({"materials/" + c.material + "/material.xml",
                           skp::material_xml("hasTexture=\"1\"", "xScale=\"1\"",
                                             "path=\"" + c.path + "\""),
                           true});
        entries.push_back({c.entry, jpg, false});
    }
    const auto path = dir.path() / "t.skp";
    ASSERT_TRUE(skp::write_skp(path, skp::model_data(top_with({}, true), skp::materials_section(records)),
                               entries));
    io::SkpImportOptions options;
    options.texture_dir = (dir.path() / "out" / "tex").string();
    SkpImported r = import_file(path, options);
    ASSERT_TRUE(r.ok) << r.report.error;
    const std::size_t base = default_material_library().size();
    std::size_t written = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Material& m = *r.library.get(static_cast<std::uint32_t>(base + i));
        if (cases[i].file.empty()) {
            EXPECT_EQ(m.albedo_map, "") << cases[i].material;
            continue;
        }
        ++written;
        EXPECT_EQ(m.albedo_map, options.texture_dir + "/" + cases[i].file);
        EXPECT_EQ(read_bytes(m.albedo_map), jpg);
    }
    EXPECT_EQ(r.report.textures, written);
    std::size_t files = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir.path() / "out")) {
        files += f.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, written);  // nothing landed outside the texture folder

    // Without a texture folder textured materials keep their sizes but get no path.
    r = import_file(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report.textures, 0u);
    EXPECT_EQ(r.library.get(static_cast<std::uint32_t>(base))->albedo_map, "");
    EXPECT_FLOAT_EQ(r.library.get(static_cast<std::uint32_t>(base))->uv_scale[0], 0.0254f);
}

TEST(SkpImport, SameResultOnAnyThreadCount) {
    ScratchDir dir;
    Bytes defs;
    std::vector<skp::Place> top;
    for (std::uint64_t i = 0; i < 40; ++i) {
        skp::Entities e(100000 * (i + 1));
        for (std::uint64_t k = 0; k <= i % 7; ++k) skp::square(e, 1 + double(k), double(k));
        defs += skp::definition({e.record(300 + i), "D" + std::to_string(i), {}, int(i % 3 == 0)});
        top.push_back({300 + i, "", {}, {}, 0});
        if (i % 2 == 0) top.push_back({300 + i, "", {}, {}, 0});
    }
    const auto path = dir.path() / "p.skp";
    ASSERT_TRUE(skp::write_skp(path, skp::model_data(top_with(top, true),
                                                     skp::definitions_section(defs))));
    const auto saved = [&](bool parallel, std::size_t threads) {
        ParallelThreadLimit limit(threads);
        io::SkpImportOptions options;
        options.parallel = parallel;
        const SkpImported r = import_file(path, options);
        EXPECT_TRUE(r.ok);
        const auto out = dir.path() / "out.zelk";
        EXPECT_TRUE(save_native_model(out.string(), r.doc, r.library, &r.mesh));
        return read_bytes(out.string());
    };
    const std::string one = saved(true, 1);
    EXPECT_EQ(saved(true, 8), one);
    EXPECT_EQ(saved(false, 8), one);
}

}  // namespace
}  // namespace zelkor
