// Component and material catalogs: index order, directory scan fallback,
// default and given box sizes, entries that try to leave the asset folder,
// material entries and fallbacks, and the shipped asset folder itself.
#include "core/document/catalogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/env.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, named from the process id and the test name, so
// test processes running side by side do not share files.
struct CatalogFolder : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zelkor_catalog_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover folder of the same name would put stray files into the directory scans, so it
        // is cleared before the empty components folder is made.
        fs::remove_all(root);
        fs::create_directories(root / "components");
    }
    void TearDown() override { fs::remove_all(root); }
    // Missing parent folders are created and an existing file is overwritten, which lets a test
    // swap its index between two loads. The temporary stream closes at the end of the statement,
    // so the text is on disk before a load reads it.
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    // The extra text is pasted in just before the closing brace, so it has to begin with a comma.
    // The id is not escaped and must be plain text.
    void component(const std::string& rel, const std::string& id, const std::string& extra = "") {
        write(rel, R"({"id": ")" + id + R"(", "name": "N )" + id + R"(", "category": "doors")" +
                       extra + "}");
    }
    // Each call starts from a fresh document and drops the loader's result, so tests judge by the
    // definitions alone.
    Document load() {
        Document doc;
        load_component_catalog(root.string(), doc);
        return doc;
    }
};

// The maximum starts at zero, so this equals the box size only when the box has its lowest corner
// at the origin and extends in the positive directions.
Vec3 box_size(const Mesh& mesh) {
    Vec3 max{};
    for (const Vertex& v : mesh.vertices()) {
        max.x = std::max(max.x, v.x);
        max.y = std::max(max.y, v.y);
        max.z = std::max(max.z, v.z);
    }
    return max;
}

std::vector<std::string> ids(const Document& doc) {
    std::vector<std::string> out;
    for (const auto& d : doc.definitions) out.push_back(d.id);
    return out;
}

TEST_F(CatalogFolder, IndexOrderIsKept) {
    component("components/doors/b.json", "b");
    component("components/doors/a.json", "a");
    component("components/doors/unlisted.json", "unlisted");
    // The index lists b before a, against name order, so a sorted scan would be noticed. The
    // number 7 and the empty string are skipped, and unlisted.json stays out because the index is
    // in use.
    write("components/index.json",
          R"({"components": ["components/doors/b.json", 7, "", "components/doors/a.json"]})");
    const Document doc = load();
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(doc.definitions[0].name, "N b");
    EXPECT_EQ(doc.definitions[0].category, "doors");
}

TEST_F(CatalogFolder, ScanFallbackSortedAtAnyDepthSkippingIndexFiles) {
    // A list holding no strings counts as no index, so the folder is scanned instead.
    write("components/index.json", R"({"components": [1, 2]})");
    component("components/z/deep/er/c.json", "c");
    component("components/a.json", "a");
    component("components/m/b.json", "b");
    // An index.json in a subfolder is skipped as well, although it carries an id; the text file is
    // left out although its content would parse.
    write("components/m/index.json", R"({"id": "sub_index"})");
    write("components/m/readme.txt", R"({"id": "txt"})");
    const Document doc = load();
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CatalogFolder, BoxSizesByCategoryAndSize) {
    // The numbered file names fix the scan order, so the position of each definition is known
    // below.
    write("components/1.json", R"({"id": "d1", "category": "doors"})");
    // The width of 1.0 replaces the default 0.9, while a height of 0 is not accepted and the
    // default 2.1 stays.
    write("components/2.json",
          R"({"id": "d2", "category": "doors", "size_m": {"width": 1.0, "height": 0}})");
    // Categories match by exact case: "Doors" gets the general 1.0 by 0.05 by 1.0 box, not the
    // door size.
    write("components/3.json", R"({"id": "d3", "category": "Doors"})");
    write("components/4.json", R"({"id": "d4", "category": "stairs", "size_m": {"depth": "x"}})");
    write("components/5.json", R"({"name": "no id", "category": "doors"})");
    // A repeated id is not merged; the second d1 becomes a definition of its own with the window
    // size.
    write("components/6.json", R"({"id": "d1", "category": "windows"})");
    write("components/7.json", R"(["not", "an", "object"])");
    write("components/8.json", R"({"id": "broken")");
    const Document doc = load();
    // This has to stop the test on a mismatch, because the cases below index up to definition 4.
    ASSERT_EQ(ids(doc), (std::vector<std::string>{"d1", "d2", "d3", "d4", "d1"}));
    struct Case {
        std::size_t index;
        Vec3 size;
    };
    const Case cases[] = {{0, {0.9f, 0.05f, 2.1f}},
                          {1, {1.0f, 0.05f, 2.1f}},
                          {2, {1.0f, 0.05f, 1.0f}},
                          {3, {1.0f, 3.0f, 3.15f}},
                          {4, {1.2f, 0.05f, 1.4f}}};
    for (const auto& c : cases) {
        const Mesh& mesh = doc.definitions[c.index].mesh;
        EXPECT_EQ(box_size(mesh), c.size) << c.index;
        EXPECT_EQ(mesh.count_alive_faces(), 6u);
        // Eight vertices for six faces means that the faces share their corners.
        EXPECT_EQ(mesh.count_alive_vertices(), 8u);
        EXPECT_GT(mesh.signed_volume(), 0.0f);  // faces wound outwards
    }
}

TEST_F(CatalogFolder, EntriesLeavingTheFolderAreRefused) {
    // This file lies beside the test folder, not in it, so TearDown does not delete it and the
    // test removes it at its end.
    const fs::path outside = root.parent_path() / (root.filename().string() + "_outside.json");
    std::ofstream(outside) << R"({"id": "outside", "category": "doors"})";
    component("components/ok.json", "ok");
    // The padding alone is as long as the cap, so the JSON around it pushes the file over. The
    // text is otherwise valid, which leaves size as the reason for refusal.
    write("components/big.json",
          R"({"id": "big", "pad": ")" + std::string(kCatalogFileCap, 'x') + "\"}");
    fs::create_symlink(outside, root / "components" / "link.json");
    fs::create_directories(root / "components" / "folder.json");
    // The entries try a parent path, an absolute path, a link, a folder and an oversized file. The
    // dotted path leads back to ok.json, yet ok must appear once.
    write("components/index.json",
          R"({"components": ["../)" + outside.filename().string() + R"(", ")" + outside.string() +
              R"(", "components/link.json", "components/folder.json", "components/big.json",)"
              R"( "components/../components/ok.json", "components/ok.json"]})");
    const Document doc = load();
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"ok"}));
    // The scan does not take links either.
    write("components/index.json", "{}");
    // An index without a list starts the scan, which meets the same link, folder and oversized
    // file and still yields ok alone.
    EXPECT_EQ(ids(load()), (std::vector<std::string>{"ok"}));
    fs::remove(outside);
}

TEST_F(CatalogFolder, MissingFolderGivesNothingAndKeepsEarlierDefinitions) {
    Document doc;
    EXPECT_FALSE(load_component_catalog((root / "nowhere").string(), doc));
    ComponentDefinition earlier;
    earlier.id = "earlier";
    doc.add_definition(std::move(earlier));
    // The same missing folder now gives true, because the document already holds a definition. The
    // result therefore does not tell whether this call added anything.
    EXPECT_TRUE(load_component_catalog((root / "nowhere").string(), doc));
    // The temporary document lives until the end of the full expression, so the reference stays
    // valid during the call.
    EXPECT_FALSE(load_component_catalog("", *std::make_unique<Document>()));
}

TEST_F(CatalogFolder, MaterialEntries) {
    // Four of the six entries survive: one with just a name is enough, but one with neither id nor
    // name is dropped, as is the plain string.
    write("materials/catalog.json", R"({"materials": [
        {"name": "Only name"},
        {"roughness": 0.1},
        {"id": "four", "albedo": [1, 0, 0, 1]},
        {"id": "mixed", "albedo": [1, "0", 0]},
        {"id": "red", "albedo": [1, 0, 0], "roughness": 0.2, "metallic": 0.5, "opacity": 0.7,
         "albedo_map": "materials/textures/x.png", "normal_map": "n.png", "collection": "Mine",
         "uv_scale": [5, 5]},
        "not an object"
    ]})");
    // Starting from the filled default set shows that a load replaces the library; appending would
    // give more than 4.
    MaterialLibrary lib = default_material_library();
    ASSERT_TRUE(load_material_catalog(root.string(), lib));
    ASSERT_EQ(lib.size(), 4u);
    EXPECT_EQ(lib.get(0)->id, "");
    EXPECT_EQ(lib.get(0)->name, "Only name");
    // A colour needs exactly three numbers. Four values, or a string among three, reject the whole
    // array and leave the 0.8 grey, with no part of it used.
    EXPECT_EQ(lib.get(1)->albedo, (std::array<float, 3>{0.8f, 0.8f, 0.8f}));
    EXPECT_EQ(lib.get(2)->albedo, (std::array<float, 3>{0.8f, 0.8f, 0.8f}));
    const Material& red = *lib.get(3);
    EXPECT_EQ(red.albedo, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(red.roughness, 0.2f);
    EXPECT_EQ(red.metallic, 0.5f);
    EXPECT_EQ(red.opacity, 0.7f);
    EXPECT_EQ(red.normal_map, "n.png");
    EXPECT_EQ(red.collection, "Mine");
    // The entry asks for 5 by 5, but this key is not taken from the catalog and the scale stays 1
    // by 1.
    EXPECT_EQ(red.uv_scale, (std::array<float, 2>{1, 1}));
}

TEST_F(CatalogFolder, MaterialFallbacksToDefaultSet) {
    // None of these texts yields a usable material: empty, not JSON, an empty list, a list of the
    // wrong type, entries without id or name, and an array at the top.
    const char* texts[] = {"",
                           "not json",
                           R"({"materials": []})",
                           R"({"materials": {}})",
                           R"({"materials": [{"roughness": 1}, 3]})",
                           R"([1, 2])"};
    for (const char* text : texts) {
        write("materials/catalog.json", text);
        MaterialLibrary lib;
        // Falling back still counts as success, so the result does not show which set was loaded.
        ASSERT_TRUE(load_material_catalog(root.string(), lib));
        EXPECT_EQ(lib.size(), 25u) << text;
        EXPECT_EQ(lib.get(0)->id, "mat_plaster_white");
    }
    MaterialLibrary lib;
    EXPECT_TRUE(load_material_catalog((root / "nowhere").string(), lib));
    EXPECT_EQ(lib.size(), 25u);
}

TEST(LoadTextFile, RegularFilesOnly) {
    EXPECT_EQ(load_text_file("/nonexistent/zelkor"), "");
    // A directory gives the same empty text as a missing path, so a caller cannot tell these apart
    // from an empty file.
    EXPECT_EQ(load_text_file(fs::temp_directory_path().string()), "");
}

// The source folder is a macro set by the build, so the assets are found whatever the working
// directory is.
std::string shipped_assets() {
    return std::string(ZELKOR_SOURCE_DIR) + "/assets";
}

TEST(ShippedAssets, CatalogsLoadAndReferToEachOther) {
    Document doc;
    ASSERT_TRUE(load_component_catalog(shipped_assets(), doc));
    EXPECT_GE(doc.definitions.size(), 6u);
    MaterialLibrary materials;
    load_material_catalog(shipped_assets(), materials);
    // The load result would be true for the fallback too, so the size is the evidence. A shipped
    // catalog that grows to 25 materials would fail here and need another check.
    ASSERT_LT(materials.size(), 25u);  // the catalog's own list, not the fallback
    for (const auto& def : doc.definitions) {
        EXPECT_FALSE(def.name.empty()) << def.id;
        if (def.default_material.empty()) continue;
        bool found = false;
        for (const auto& m : materials.materials()) found = found || m.id == def.default_material;
        EXPECT_TRUE(found) << def.default_material;
    }
    // Every texture named by the catalog or the default set ships.
    const MaterialLibrary defaults = default_material_library();
    // The list type is spelled out because the two addresses differ in constness, and a plain
    // braced list could not deduce one element type.
    for (const MaterialLibrary* lib :
         std::initializer_list<const MaterialLibrary*>{&materials, &defaults}) {
        for (const auto& m : lib->materials()) {
            if (m.albedo_map.empty()) continue;
            EXPECT_TRUE(fs::is_regular_file(shipped_assets() + "/" + m.albedo_map)) << m.albedo_map;
        }
    }
}

TEST(ShippedAssets, ComponentLibraryLoadsOnce) {
    // A folder already set in the environment wins. The variable has to be in place before the
    // first call below, since later calls return the same library.
    if (!platform::get_env("ZELKOR_ASSETS_DIR"))
        platform::set_env("ZELKOR_ASSETS_DIR", shipped_assets());
    const auto* first = component_library();
    const auto* second = component_library();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->empty());
}

}  // namespace
}  // namespace zelkor
