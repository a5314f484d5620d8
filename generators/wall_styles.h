// Wall styles: named stacks of layers (thickness and material name) read from the presets
// file, their total thickness, and the lookup of a layer's material by name. Reading is
// linear in the file; the list is a plain value owned by whoever loaded it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

class MaterialLibrary;

struct WallStyleLayer {
    std::string id;
    std::string name;        // the layer id when the file gives none
    float thickness = 0.0f;  // metres, above 0
    std::string material;    // a material name of the document; empty: the caller's default
};

struct WallStyle {
    std::string id;    // never empty
    std::string name;  // the id when the file gives none
    // The build-up in file order; the first layer lies on the wall's left band edge.
    std::vector<WallStyleLayer> layers;

    // The layers' thicknesses summed in list order; 0 for no layers.
    float total_thickness() const;
};

// Reads the "styles" array of a presets text. On success the list is replaced by the styles
// in file order; on failure it is left as it was and `error` (when given) says why.
bool parse_wall_styles(std::string_view text, std::vector<WallStyle>& styles,
                       std::string* error = nullptr);

struct WallStyleLibrary {
    // Reads a presets file whole and parses it; "cannot open <path>" when it cannot be read.
    static bool load_file(const std::string& path, std::vector<WallStyle>& styles,
                          std::string* error = nullptr);
};

// The index of the first material whose name equals `name` byte for byte; the fallback when
// the library is absent or empty, the name is empty or nothing matches.
std::uint32_t find_material_by_name(const MaterialLibrary* materials, const std::string& name,
                                    std::uint32_t fallback);

}  // namespace zelkor
