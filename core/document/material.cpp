// Material library operations, the category prefix table and the default
// material set. Cost: linear scans; duplicate is quadratic in the worst case of
// many taken copy names.
#include "core/document/material.h"

#include <string_view>

namespace zelkor {

// Keeps materials in a vector whose positions serve as their indexes: appending leaves earlier
// indexes alone, while removal shifts the later ones. The editing methods check the index first
// and change nothing when it is bad. Duplication picks free texts for the copy and then appends it
// through add, and the default set goes through add as well, so the order of its table rows
// decides the indexes. Categories are not stored for the library but worked out from its materials
// on request.
const std::array<MaterialCategoryPrefix, 23> kMaterialCategoryPrefixes = {{
    {"mat_plaster", "Paint and Plaster"},
    {"mat_stucco", "Paint and Plaster"},
    {"mat_paint", "Paint and Plaster"},
    {"mat_brick", "Brick and Cladding"},
    {"mat_concrete", "Concrete"},
    {"mat_wood", "Wood"},
    {"mat_floor_wood", "Wood"},
    {"mat_bamboo", "Wood"},
    {"mat_tile", "Tile"},
    {"mat_terrazzo", "Tile"},
    {"mat_clay_tile", "Tile"},
    {"mat_glass", "Glass and Mirrors"},
    {"mat_mirror", "Glass and Mirrors"},
    {"mat_metal", "Metal"},
    {"mat_steel", "Metal"},
    {"mat_copper", "Metal"},
    {"mat_roof", "Roofing"},
    {"mat_stone", "Stone"},
    {"mat_marble", "Stone"},
    {"mat_granite", "Stone"},
    {"mat_grass", "Landscape and Water"},
    {"mat_water", "Landscape and Water"},
    {"mat_fabric", "Fabric"},
}};

std::string material_category(const Material& material) {
    // A collection set on the material wins over its id, even when the id matches a row.
    if (!material.collection.empty()) return material.collection;
    const std::string_view id = material.id;
    // The match is at the start of the id and the first hit wins: "mat_roof_tile" is "Roofing",
    // not "Tile". A longer prefix that begins with an existing one must be placed before it, or it
    // is never reached.
    for (const auto& row : kMaterialCategoryPrefixes) {
        if (id.starts_with(row.prefix)) return row.category;
    }
    return "Other";
}

// Names and ids are not checked for duplicates here. The append may reallocate the vector, so
// pointers from get and references from materials() must not be kept across it.
std::uint32_t MaterialLibrary::add(Material material) {
    materials_.push_back(std::move(material));
    return static_cast<std::uint32_t>(materials_.size() - 1);
}

// The index is unsigned, so a -1 converted on the way in becomes a huge number and gives null.
const Material* MaterialLibrary::get(std::uint32_t index) const {
    return index < materials_.size() ? &materials_[index] : nullptr;
}

Material* MaterialLibrary::get(std::uint32_t index) {
    return index < materials_.size() ? &materials_[index] : nullptr;
}

int MaterialLibrary::find_by_name(const std::string& name) const {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        if (materials_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool MaterialLibrary::rename(int index, const std::string& new_name) {
    if (!valid(index) || new_name.empty()) return false;
    // This must come before the search below, which would find the material itself and refuse its
    // own name.
    if (materials_[index].name == new_name) return true;
    if (find_by_name(new_name) >= 0) return false;
    materials_[index].name = new_name;
    return true;
}

// The components are stored as given, with no clamping, so a caller that needs them between 0 and
// 1 has to see to it first. The other setters treat their values the same way.
bool MaterialLibrary::set_albedo(int index, float r, float g, float b) {
    if (!valid(index)) return false;
    materials_[index].albedo = {r, g, b};
    return true;
}

bool MaterialLibrary::set_opacity(int index, float value) {
    if (!valid(index)) return false;
    materials_[index].opacity = value;
    return true;
}

bool MaterialLibrary::set_roughness(int index, float value) {
    if (!valid(index)) return false;
    materials_[index].roughness = value;
    return true;
}

bool MaterialLibrary::set_metallic(int index, float value) {
    if (!valid(index)) return false;
    materials_[index].metallic = value;
    return true;
}

bool MaterialLibrary::set_albedo_map(int index, std::string path) {
    if (!valid(index)) return false;
    materials_[index].albedo_map = std::move(path);
    return true;
}

// The four values that place a texture are replaced together, so a caller changing one passes the
// current values of the rest.
bool MaterialLibrary::set_uv_transform(int index, std::array<float, 2> uv_scale,
                                       std::array<float, 2> uv_offset, float uv_rotation,
                                       std::uint8_t pattern) {
    if (!valid(index)) return false;
    Material& m = materials_[index];
    m.uv_scale = uv_scale;
    m.uv_offset = uv_offset;
    m.uv_rotation = uv_rotation;
    m.pattern = pattern;
    return true;
}

namespace {

// First free text of base + suffix, then base + suffix + N for N = 2, 3, ...
template <typename Taken>
std::string first_free(const std::string& base, const char* suffix, Taken taken) {
    std::string candidate = base + suffix;
    // The number follows the suffix directly: with "Oak copy" taken, the next tries are "Oak
    // copy2" and "Oak copy3". The loop ends because a finite list can hold only finitely many of
    // them.
    for (unsigned n = 2; taken(candidate); ++n) candidate = base + suffix + std::to_string(n);
    return candidate;
}

}  // namespace

std::uint32_t MaterialLibrary::duplicate(int index) {
    if (!valid(index)) return 0xFFFFFFFFu;
    // Working on a copy leaves the source untouched and avoids holding a reference into the vector
    // while add grows it.
    Material copy = materials_[index];
    copy.name =
        first_free(copy.name, " copy", [&](const std::string& s) { return find_by_name(s) >= 0; });
    // An empty id stays empty instead of becoming "_copy". Since the suffix goes at the end,
    // "mat_wood_oak_copy" still matches its category prefix.
    if (!copy.id.empty()) {
        // Ids need a scan of their own, as find_by_name compares names only.
        copy.id = first_free(copy.id, "_copy", [&](const std::string& s) {
            for (const auto& m : materials_)
                if (m.id == s) return true;
            return false;
        });
    }
    return add(std::move(copy));
}

bool MaterialLibrary::remove(int index) {
    if (!valid(index)) return false;
    // Later materials move down by one: after removing 3, the old 4 answers to 3. Indexes stored
    // in faces and nodes are not adjusted here.
    materials_.erase(materials_.begin() + index);
    return true;
}

std::vector<std::string> MaterialLibrary::categories() const {
    std::vector<std::string> out;
    for (const auto& m : materials_) {
        std::string category = material_category(m);
        bool seen = false;
        // A linear search of the result, rather than a sorted set, keeps the order of first
        // appearance.
        for (const auto& c : out) seen = seen || c == category;
        if (!seen) out.push_back(std::move(category));
    }
    return out;
}

namespace {

// There is no collection column, so these materials get their category from the id prefix.
struct PlainRow {
    const char* id;
    const char* name;
    float r, g, b, opacity, roughness, metallic;
};

// The trailing numbers are the indexes the rows get in a new library. A row inserted in the middle
// would renumber those after it, including the textured ones.
const PlainRow kPlainDefaults[] = {
    {"mat_plaster_white", "Sơn tường trắng", 0.92f, 0.92f, 0.90f, 1.0f, 0.85f, 0.0f},  // 0
    {"mat_brick_red", "Gạch đỏ", 0.62f, 0.28f, 0.18f, 1.0f, 0.75f, 0.0f},              // 1
    {"mat_concrete_grey", "Bê tông xám", 0.55f, 0.55f, 0.53f, 1.0f, 0.70f, 0.0f},      // 2
    {"mat_wood_oak", "Gỗ sồi", 0.55f, 0.36f, 0.20f, 1.0f, 0.55f, 0.0f},                // 3
    {"mat_tile_ceramic", "Gạch men", 0.85f, 0.82f, 0.78f, 1.0f, 0.35f, 0.0f},          // 4
    {"mat_glass_clear", "Kính trong", 0.80f, 0.90f, 0.95f, 0.25f, 0.05f, 0.0f},        // 5
    {"mat_metal_alu", "Nhôm cửa", 0.72f, 0.74f, 0.76f, 1.0f, 0.35f, 0.85f},            // 6
    {"mat_roof_tile", "Ngói đỏ", 0.55f, 0.18f, 0.12f, 1.0f, 0.70f, 0.0f},              // 7
    {"mat_stone_granite", "Đá granite", 0.35f, 0.35f, 0.38f, 1.0f, 0.40f, 0.05f},      // 8
    {"mat_paint_warm", "Sơn kem ấm", 0.93f, 0.88f, 0.78f, 1.0f, 0.90f, 0.0f},          // 9
    {"mat_floor_wood", "Sàn gỗ công nghiệp", 0.60f, 0.42f, 0.25f, 1.0f, 0.45f, 0.0f},  // 10
    {"mat_stucco_beige", "Trát tường be", 0.86f, 0.80f, 0.70f, 1.0f, 0.80f, 0.0f},     // 11
    {"mat_paint_navy", "Sơn xanh navy", 0.15f, 0.22f, 0.35f, 1.0f, 0.85f, 0.0f},       // 12
    {"mat_terrazzo", "Terrazzo", 0.78f, 0.76f, 0.72f, 1.0f, 0.30f, 0.0f},              // 13
    {"mat_marble_white", "Đá marble trắng", 0.90f, 0.90f, 0.88f, 1.0f, 0.20f, 0.0f},   // 14
    {"mat_brick_yellow", "Gạch vàng", 0.78f, 0.58f, 0.28f, 1.0f, 0.70f, 0.0f},         // 15
    {"mat_glass_frosted", "Kính mờ", 0.85f, 0.88f, 0.90f, 0.45f, 0.55f, 0.0f},         // 16
    {"mat_steel_black", "Thép đen", 0.08f, 0.08f, 0.09f, 1.0f, 0.40f, 0.90f},          // 17
    {"mat_roof_metal", "Tôn lạnh", 0.55f, 0.58f, 0.60f, 1.0f, 0.35f, 0.70f},           // 18
    {"mat_grass", "Cỏ sân", 0.25f, 0.45f, 0.18f, 1.0f, 0.95f, 0.0f},                   // 19
};

// Opacity and metallic have no column because the loop that reads these rows sets them to 1 and 0.
struct TexturedRow {
    const char* id;
    const char* name;
    const char* albedo_map;
    float r, g, b, roughness, tile_width, tile_height;
    const char* collection;
};

const TexturedRow kTexturedDefaults[] = {
    {"mat_stone_cladding_tex", "Đá ốp kẻ ngang", "materials/textures/stone_cladding.png", 0.647f,
     0.620f, 0.557f, 0.60f, 1.2f, 1.2f, "Stone"},  // 20
    {"mat_wood_planks_tex", "Gỗ ván", "materials/textures/wood_planks.png", 0.596f, 0.369f, 0.196f,
     0.50f, 0.8f, 0.8f, "Wood"},  // 21
    {"mat_brick_exposed_tex", "Gạch trần", "materials/textures/brick_exposed.png", 0.608f, 0.333f,
     0.243f, 0.75f, 0.8f, 0.52f, "Brick and Cladding"},  // 22
    {"mat_granite_tex", "Đá granite hạt", "materials/textures/granite_speckle.png", 0.467f, 0.459f,
     0.467f, 0.35f, 0.6f, 0.6f, "Stone"},  // 23
    {"mat_marble_tex", "Đá marble vân", "materials/textures/marble_veined.png", 0.902f, 0.894f,
     0.878f, 0.20f, 1.0f, 1.0f, "Stone"},  // 24
};

}  // namespace

MaterialLibrary default_material_library() {
    MaterialLibrary library;
    for (const auto& row : kPlainDefaults) {
        Material m;
        m.id = row.id;
        m.name = row.name;
        m.albedo = {row.r, row.g, row.b};
        m.opacity = row.opacity;
        m.roughness = row.roughness;
        m.metallic = row.metallic;
        library.add(std::move(m));
    }
    // This loop has to run second: the twenty plain rows take 0 to 19, so the textured ones start
    // at 20.
    for (const auto& row : kTexturedDefaults) {
        Material m;
        m.id = row.id;
        m.name = row.name;
        m.albedo_map = row.albedo_map;
        m.albedo = {row.r, row.g, row.b};
        m.opacity = 1.0f;
        m.roughness = row.roughness;
        m.metallic = 0.0f;
        // The tile size becomes the scale, so exposed brick repeats every 0.8 m across and 0.52 m
        // up.
        m.uv_scale = {row.tile_width, row.tile_height};
        m.collection = row.collection;
        library.add(std::move(m));
    }
    return library;
}

}  // namespace zelkor
