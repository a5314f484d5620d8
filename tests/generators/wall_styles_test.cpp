// Wall-style presets: reading styles and layers with their defaults, every refusal text, the
// file loader, the shipped presets and the material lookup by name.
#include "generators/wall_styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/document/material.h"

namespace zelkor {
namespace {

// Feeds JSON text to parse_wall_styles and files to WallStyleLibrary::load_file, then compares the
// resulting list and error text with fixed values. A parsed style holds its layers in order, and
// total_thickness adds them up. A refused call returns false, fills the error string if one is
// passed, and leaves the caller's list alone. The last tests tie layer material names to
// default_material_library through find_material_by_name, which returns a fallback chosen by the
// caller when nothing matches.
TEST(WallStyles, ReadsStylesLayersAndDefaults) {
    // The keys "extra" and "other" mean nothing to the parser and must not cause a refusal. The
    // third layer has neither id nor name, so both end up empty instead of failing the style.
    const char* text = R"({"styles": [
        {"id": "a", "name": "Brick", "layers": [
            {"id": "l1", "name": "Render", "thickness": 0.01, "material": "Gạch đỏ"},
            {"id": "l2", "thickness": 0.2, "material": 5},
            {"thickness": 0.01, "extra": true}]},
        {"id": "b", "name": 12, "layers": [{"id": "x", "thickness": 0.1}]},
        {"id": "a", "layers": [{"id": "y", "thickness": 0.3}]}
    ], "other": 1})";
    std::vector<WallStyle> styles;
    std::string error;
    ASSERT_TRUE(parse_wall_styles(text, styles, &error)) << error;
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0].id, "a");
    EXPECT_EQ(styles[0].name, "Brick");
    ASSERT_EQ(styles[0].layers.size(), 3u);
    EXPECT_EQ(styles[0].layers[0].name, "Render");
    EXPECT_EQ(styles[0].layers[0].material, "Gạch đỏ");
    EXPECT_EQ(styles[0].layers[1].name, "l2");    // the layer id when no name
    EXPECT_EQ(styles[0].layers[1].material, "");  // a number is no material name
    EXPECT_EQ(styles[0].layers[2].id, "");
    EXPECT_EQ(styles[0].layers[2].name, "");
    EXPECT_FLOAT_EQ(styles[0].layers[1].thickness, 0.2f);
    EXPECT_NEAR(styles[0].total_thickness(), 0.22f, 1e-7f);
    EXPECT_EQ(styles[1].name, "b");  // a name that is not a string counts as absent
    // A second style with an id already used stays beside the first.
    EXPECT_EQ(styles[2].id, "a");
    EXPECT_EQ(styles[2].name, "a");
}

TEST(WallStyles, TotalThicknessSumsInListOrder) {
    WallStyle style;
    EXPECT_EQ(style.total_thickness(), 0.0f);
    style.layers = {{"", "", 0.01f, ""}, {"", "", 0.2f, ""}, {"", "", 0.01f, ""}};
    // Float addition rounds at each step, so another grouping may differ in the last bit. The
    // exact comparison pins summing from the first layer to the last.
    EXPECT_EQ(style.total_thickness(), (0.01f + 0.2f) + 0.01f);
    EXPECT_NEAR(style.total_thickness(), 0.22f, 1e-7f);
}

TEST(WallStyles, EmptyStylesArrayIsAnEmptyList) {
    // Starts with two entries, so the empty result shows that success replaces the old content and
    // does not append to it.
    std::vector<WallStyle> styles(2);
    ASSERT_TRUE(parse_wall_styles(R"({"styles": []})", styles));
    EXPECT_TRUE(styles.empty());
}

TEST(WallStyles, RefusalsLeaveTheListAsItWas) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows also fix which check wins: a style with no id and an empty layers array is reported
    // for the missing id, not as empty. In the last row the first style is valid, so a parser that
    // stored styles in the caller's list as it went would leave "ok" behind.
    const Case cases[] = {
        {R"([1, 2])", "no \"styles\" array"},
        {R"({"style": []})", "no \"styles\" array"},
        {R"({"styles": {}})", "no \"styles\" array"},
        {R"({"styles": [3]})", "a style is not an object"},
        {R"({"styles": [{"layers": []}]})", "style \"\" has no id or no layers array"},
        {R"({"styles": [{"id": "s"}]})", "style \"s\" has no id or no layers array"},
        {R"({"styles": [{"id": "s", "layers": {}}]})", "style \"s\" has no id or no layers array"},
        {R"({"styles": [{"id": "s", "layers": ["x"]}]})", "a layer of \"s\" is not an object"},
        {R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": 0}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        {R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": -0.1}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        {R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": "0.1"}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        {R"({"styles": [{"id": "s", "layers": [{"id": "l"}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        // Below the smallest 32-bit float, or beyond the largest: no usable thickness.
        {R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": 1e-60}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        {R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": 1e60}]}]})",
         "layer \"l\" of \"s\" has no thickness"},
        {R"({"styles": [{"id": "ok", "layers": [{"thickness": 1}]}, {"id": "s", "layers": []}]})",
         "style \"s\" is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One marked entry makes a cleared, grown or overwritten list visible after the refusal.
        std::vector<WallStyle> styles(1);
        styles[0].id = "kept";
        // Declared inside the loop, so a message left by the previous case cannot satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(parse_wall_styles(c.text, styles, &error));
        EXPECT_EQ(error, c.message);
        ASSERT_EQ(styles.size(), 1u);
        EXPECT_EQ(styles[0].id, "kept");
        EXPECT_FALSE(parse_wall_styles(c.text, styles));  // no error text asked for
    }
}

TEST(WallStyles, JsonErrorsPassThroughUnchanged) {
    std::vector<WallStyle> styles;
    std::string error;
    EXPECT_FALSE(parse_wall_styles("{\"styles\": [", styles, &error));
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // byte offset and the wording after it stay free to change.
    EXPECT_EQ(error.rfind("at byte ", 0), 0u) << error;
}

TEST(WallStyles, LoadFileReadsAFileAndNamesAMissingOne) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "zelkor_wall_styles";
    std::filesystem::create_directories(dir);
    // The space and the non-ASCII letter check that the path reaches the file system intact.
    const std::string path = (dir / "styles ä.json").string();
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // load_file reads it.
        std::ofstream out(path, std::ios::binary);
        out << R"({"styles": [{"id": "s", "layers": [{"id": "l", "thickness": 0.25}]}]})";
    }
    std::vector<WallStyle> styles;
    std::string error;
    ASSERT_TRUE(WallStyleLibrary::load_file(path, styles, &error)) << error;
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_FLOAT_EQ(styles[0].total_thickness(), 0.25f);

    const std::string missing = (dir / "missing.json").string();
    EXPECT_FALSE(WallStyleLibrary::load_file(missing, styles, &error));
    EXPECT_EQ(error, "cannot open " + missing);
    // The one style comes from the successful load above, so a failed open must not clear it.
    EXPECT_EQ(styles.size(), 1u);
    // On some platforms a directory can be opened as a stream and fails only on reading, yet the
    // caller must get the same message as for a missing file.
    EXPECT_FALSE(WallStyleLibrary::load_file(dir.string(), styles, &error));
    EXPECT_EQ(error, "cannot open " + dir.string());
    std::filesystem::remove_all(dir);
}

TEST(WallStyles, ShippedPresetsLoadAndNameBuiltInMaterials) {
    std::vector<WallStyle> styles;
    std::string error;
    ASSERT_TRUE(WallStyleLibrary::load_file(
        std::string(ZELKOR_SOURCE_DIR) + "/assets/presets/wall_styles.json", styles, &error))
        << error;
    // With an empty list the loops below would check nothing and the test would still pass.
    ASSERT_FALSE(styles.empty());
    const MaterialLibrary library = default_material_library();
    for (const WallStyle& style : styles) {
        EXPECT_GT(style.total_thickness(), 0.0f) << style.id;
        for (const WallStyleLayer& layer : style.layers) {
            // The fallback 0xFFFFFFFF serves as a "not found" mark, since no real index gets that
            // high. An empty material name gives the fallback too, so each shipped layer has to
            // name a material.
            EXPECT_NE(find_material_by_name(&library, layer.material, 0xFFFFFFFFu), 0xFFFFFFFFu)
                << style.id << " " << layer.id << " names " << layer.material;
        }
    }
}

TEST(WallStyles, MaterialLookupByName) {
    const MaterialLibrary library = default_material_library();
    // The fallback 7 differs from the expected indices 1 and 2, so a miss cannot pass for a hit.
    EXPECT_EQ(find_material_by_name(&library, "Gạch đỏ", 7), 1u);
    EXPECT_EQ(find_material_by_name(&library, "Bê tông xám", 7), 2u);
    EXPECT_EQ(find_material_by_name(&library, "gạch đỏ", 7), 7u);  // byte for byte
    EXPECT_EQ(find_material_by_name(&library, "", 7), 7u);
    EXPECT_EQ(find_material_by_name(nullptr, "Gạch đỏ", 7), 7u);
    const MaterialLibrary empty;
    EXPECT_EQ(find_material_by_name(&empty, "Gạch đỏ", 7), 7u);
    // The first of two equal names.
    MaterialLibrary twins;
    Material m;
    m.name = "same";
    twins.add(m);
    twins.add(m);
    // Equal names are both kept, at indices 0 and 1. A search from the back would give 1, and a
    // miss 7.
    EXPECT_EQ(find_material_by_name(&twins, "same", 7), 0u);
}

}  // namespace
}  // namespace zelkor
