// Materials and the material library of a model: the ordered list that face
// and node material ids index, the category rules and the built-in default set
// of twenty-five architectural materials. Cost: linear scans over the list.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

struct Material {
    std::string id;    // key, e.g. "mat_plaster_white"; not required to be unique
    std::string name;  // display name; rename keeps it unique
    std::array<float, 3> albedo{0.8f, 0.8f, 0.8f};
    float opacity = 1.0f;
    float roughness = 0.6f;
    float metallic = 0.0f;
    std::string normal_map;
    std::string albedo_map;  // built-in values are "materials/textures/<file>.png"
    std::array<float, 2> uv_scale{1.0f, 1.0f};   // tile width and height in metres
    std::array<float, 2> uv_offset{0.0f, 0.0f};  // in tiles
    float uv_rotation = 0.0f;                    // degrees in the face plane
    std::uint8_t pattern = 0;                    // 0 none, 1 checker, 2 brick
    std::string collection;                      // category; empty: follows from id

    friend bool operator==(const Material&, const Material&) = default;
};

struct MaterialCategoryPrefix {
    const char* prefix;
    const char* category;
};
// The 23 (id prefix, category) rows, searched in order.
extern const std::array<MaterialCategoryPrefix, 23> kMaterialCategoryPrefixes;

// The category of a material: its collection, else the first matching id
// prefix, else "Other".
std::string material_category(const Material& material);

class MaterialLibrary {
  public:
    std::uint32_t add(Material material);
    // Null when the index is at or past the end.
    const Material* get(std::uint32_t index) const;
    Material* get(std::uint32_t index);
    // First material whose name equals the text exactly, or -1.
    int find_by_name(const std::string& name) const;
    bool rename(int index, const std::string& new_name);
    bool set_albedo(int index, float r, float g, float b);
    bool set_opacity(int index, float value);
    bool set_roughness(int index, float value);
    bool set_metallic(int index, float value);
    bool set_albedo_map(int index, std::string path);
    bool set_uv_transform(int index, std::array<float, 2> uv_scale, std::array<float, 2> uv_offset,
                          float uv_rotation, std::uint8_t pattern);
    // Appends a copy under fresh " copy"/"_copy" names; the new index, or
    // 0xFFFFFFFF for a bad index.
    std::uint32_t duplicate(int index);
    bool remove(int index);
    void clear() { materials_.clear(); }
    // Distinct categories in order of first appearance.
    std::vector<std::string> categories() const;

    std::size_t size() const { return materials_.size(); }
    bool empty() const { return materials_.empty(); }
    const std::vector<Material>& materials() const { return materials_; }

  private:
    bool valid(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < materials_.size();
    }
    std::vector<Material> materials_;
};

// A new library holding the default set, in its fixed order.
MaterialLibrary default_material_library();

}  // namespace zelkor
