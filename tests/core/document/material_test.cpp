// Material library: lookups, renaming, duplicate naming, removal, categories
// and the default set's contents.
#include "core/document/material.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zelkor {
namespace {

// Checks the material library, a list in which a material is known by its position. get() answers
// a bad index with null, while rename(), the setters and remove() answer it with false, and
// duplicate() appends and returns the new position. Removing a material shifts the later ones
// down, so an index holds only until the next removal. Many tests start from the default set,
// whose 25 rows make 24 the last valid index and 25 the place of the first copy.
Material named(std::string id, std::string name) {
    Material m;
    m.id = std::move(id);
    m.name = std::move(name);
    return m;
}

// Names need not be unique when materials are added, so a lookup settles on the lowest position. A
// name that is not found gives -1.
TEST(MaterialLibrary, FindByNameFirstMatchAndEmpty) {
    MaterialLibrary lib;
    EXPECT_EQ(lib.find_by_name("x"), -1);
    lib.add(named("a", "Same"));
    lib.add(named("b", "Same"));
    EXPECT_EQ(lib.find_by_name("Same"), 0);
    // This is what -1 becomes as an unsigned index, and also what duplicate() returns on failure,
    // so passing such a result on to get() yields null.
    EXPECT_EQ(lib.get(std::numeric_limits<std::uint32_t>::max()), nullptr);
    EXPECT_EQ(lib.get(2), nullptr);
}

TEST(MaterialLibrary, RenameRules) {
    MaterialLibrary lib = default_material_library();
    // Copied, because a reference would follow the later rename to "Oak".
    const std::string own = lib.get(3)->name;
    // Keeping its own name is allowed, so the search for a name already in use must leave out the
    // material itself.
    EXPECT_TRUE(lib.rename(3, own));
    EXPECT_FALSE(lib.rename(3, lib.get(5)->name));
    EXPECT_FALSE(lib.rename(3, ""));
    EXPECT_FALSE(lib.rename(-1, "x"));
    EXPECT_FALSE(lib.rename(25, "x"));
    // None of the refused calls may have changed the name.
    EXPECT_EQ(lib.get(3)->name, own);
    EXPECT_TRUE(lib.rename(3, "Oak"));
    EXPECT_EQ(lib.get(3)->name, "Oak");
}

// The library holds one material, so index 1 is already the first one past the end.
TEST(MaterialLibrary, SettersRefuseBadIndex) {
    MaterialLibrary lib;
    lib.add(Material{});
    EXPECT_FALSE(lib.set_albedo(1, 1, 0, 0));
    EXPECT_FALSE(lib.set_opacity(-1, 0.5f));
    EXPECT_FALSE(lib.set_uv_transform(1, {2, 2}, {0, 0}, 0, 1));
    EXPECT_TRUE(lib.set_uv_transform(0, {0.2f, 0.1f}, {0.5f, 0}, 30, 2));
    EXPECT_TRUE(lib.set_metallic(0, 7.0f));  // values are stored unchecked
    const Material* m = lib.get(0);
    EXPECT_EQ(m->uv_scale[0], 0.2f);
    EXPECT_EQ(m->uv_rotation, 30.0f);
    EXPECT_EQ(m->pattern, 2);
    EXPECT_EQ(m->metallic, 7.0f);
}

// Copies go to the end, and the source row stays at 1. The first takes the suffix "copy"; the
// second finds that name in use and takes "copy2", so the counter starts at 2. The id follows the
// same pattern with an underscore.
TEST(MaterialLibrary, DuplicateNamesCopiesWithCounters) {
    MaterialLibrary lib = default_material_library();
    const std::uint32_t first = lib.duplicate(1);
    const std::uint32_t second = lib.duplicate(1);
    EXPECT_EQ(first, 25u);
    // The literal is split because a hex escape swallows every hex digit after it: the "c" of "ch"
    // would otherwise become part of \xa1.
    EXPECT_EQ(lib.get(first)->name, std::string("G\xe1\xba\xa1"
                                                "ch \xc4\x91\xe1\xbb\x8f copy"));
    EXPECT_EQ(lib.get(first)->id, "mat_brick_red_copy");
    EXPECT_EQ(lib.get(second)->name, std::string("G\xe1\xba\xa1"
                                                 "ch \xc4\x91\xe1\xbb\x8f copy2"));
    EXPECT_EQ(lib.get(second)->id, "mat_brick_red_copy2");
    EXPECT_EQ(lib.duplicate(-1), 0xFFFFFFFFu);
    EXPECT_EQ(lib.duplicate(100), 0xFFFFFFFFu);
    // Textured rows keep their collection and UV transform.
    const std::uint32_t tex = lib.duplicate(22);
    EXPECT_EQ(lib.get(tex)->collection, "Brick and Cladding");
    EXPECT_EQ(lib.get(tex)->uv_scale[1], 0.52f);
}

// An empty id gets no suffix, while the name is still marked as a copy.
TEST(MaterialLibrary, DuplicateKeepsEmptyId) {
    MaterialLibrary lib;
    lib.add(named("", "Plain"));
    const std::uint32_t copy = lib.duplicate(0);
    EXPECT_EQ(lib.get(copy)->id, "");
    EXPECT_EQ(lib.get(copy)->name, "Plain copy");
}

TEST(MaterialLibrary, RemoveShiftsLaterMaterials) {
    MaterialLibrary lib = default_material_library();
    EXPECT_TRUE(lib.remove(24));
    EXPECT_EQ(lib.size(), 24u);
    EXPECT_EQ(lib.get(0)->id, "mat_plaster_white");
    EXPECT_TRUE(lib.remove(0));
    EXPECT_EQ(lib.get(0)->id, "mat_brick_red");
    // Two removals leave 23 materials at 0 to 22, so 23, valid a moment ago, is now refused.
    EXPECT_FALSE(lib.remove(23));
    lib.clear();
    EXPECT_TRUE(lib.empty());
}

// A collection that is not empty decides the category by itself. Otherwise the id is matched from
// its start, with case taken into account: "Mat_wood" and plain "wood" both fall to "Other", while
// "mat_clay_tile_x" matches although more text follows.
TEST(MaterialCategory, PrefixTableAndCollection) {
    struct Case {
        const char* id;
        const char* collection;
        const char* category;
    };
    const Case cases[] = {
        {"mat_floor_wood", "", "Wood"},
        {"mat_tile_ceramic", "", "Tile"},
        {"mat_roof_metal", "", "Roofing"},
        {"mat_clay_tile_x", "", "Tile"},
        {"mat_copper_sheet", "", "Metal"},
        {"mat_fabric", "", "Fabric"},
        {"Mat_wood", "", "Other"},
        {"wood", "", "Other"},
        {"", "", "Other"},
        {"mat_wood", "Custom", "Custom"},
    };
    for (const auto& c : cases) {
        Material m = named(c.id, "");
        m.collection = c.collection;
        EXPECT_EQ(material_category(m), c.category) << c.id;
    }
}

// Compares the order as well as the names. The list is not alphabetical, and each category appears
// once although several rows may share it.
TEST(MaterialLibrary, DefaultCategoriesInOrder) {
    const std::vector<std::string> expected = {"Paint and Plaster",
                                               "Brick and Cladding",
                                               "Concrete",
                                               "Wood",
                                               "Tile",
                                               "Glass and Mirrors",
                                               "Metal",
                                               "Roofing",
                                               "Stone",
                                               "Landscape and Water"};
    EXPECT_EQ(default_material_library().categories(), expected);
}

TEST(DefaultMaterials, RowsAndTexts) {
    const MaterialLibrary lib = default_material_library();
    ASSERT_EQ(lib.size(), 25u);
    const Material& plaster = *lib.get(0);
    EXPECT_EQ(plaster.id, "mat_plaster_white");
    // Written as UTF-8 bytes, so the expected text does not depend on the encoding the source file
    // is read with.
    EXPECT_EQ(plaster.name, "S\xc6\xa1n t\xc6\xb0\xe1\xbb\x9dng tr\xe1\xba\xafng");
    EXPECT_EQ(plaster.albedo, (std::array<float, 3>{0.92f, 0.92f, 0.90f}));
    EXPECT_EQ(plaster.roughness, 0.85f);
    EXPECT_EQ(plaster.albedo_map, "");
    EXPECT_EQ(plaster.collection, "");
    const Material& glass = *lib.get(5);
    EXPECT_EQ(glass.opacity, 0.25f);
    EXPECT_EQ(glass.roughness, 0.05f);
    const Material& steel = *lib.get(17);
    EXPECT_EQ(steel.id, "mat_steel_black");
    EXPECT_EQ(steel.metallic, 0.90f);
    const Material& marble = *lib.get(24);
    EXPECT_EQ(marble.name, "\xc4\x90\xc3\xa1 marble v\xc3\xa2n");
    EXPECT_EQ(marble.albedo_map, "materials/textures/marble_veined.png");
    EXPECT_EQ(marble.albedo, (std::array<float, 3>{0.902f, 0.894f, 0.878f}));
    EXPECT_EQ(marble.collection, "Stone");
    const Material& brick = *lib.get(22);
    EXPECT_EQ(brick.uv_scale, (std::array<float, 2>{0.8f, 0.52f}));
    EXPECT_EQ(brick.roughness, 0.75f);
    // Every name is composed text (no combining marks) and every textured row
    // points into the material texture folder.
    for (std::size_t i = 0; i < lib.size(); ++i) {
        const Material& m = *lib.get(static_cast<std::uint32_t>(i));
        // Combining marks from U+0300 to U+036F start with byte 0xCC or 0xCD in UTF-8. The
        // unsigned type matters: as a signed char, 0xCC would be -52, and the test could never
        // fail.
        for (unsigned char c : m.name) EXPECT_TRUE(c != 0xCC && c != 0xCD) << i;
        EXPECT_EQ(m.uv_offset, (std::array<float, 2>{0, 0}));
        EXPECT_EQ(m.pattern, 0);
        // Checks both directions: rows 0 to 19 must have no texture, and rows 20 to 24 must have
        // one.
        EXPECT_EQ(i >= 20, !m.albedo_map.empty()) << i;
        if (i >= 20) {
            EXPECT_TRUE(m.albedo_map.starts_with("materials/textures/"));
        }
    }
}

}  // namespace
}  // namespace zelkor
