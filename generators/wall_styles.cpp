// Wall-style presets: the JSON reader of the styles file with its fixed refusal texts, the
// file loader and the material lookup by name. Linear in the text.
#include "generators/wall_styles.h"

#include <limits>

#include "core/document/material.h"
#include "core/foundation/json.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// A presets file is a few kilobytes; anything near this is not one.
constexpr std::size_t kMaxPresetsBytes = 16u << 20;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

float WallStyle::total_thickness() const {
    float total = 0.0f;
    for (const WallStyleLayer& layer : layers) total += layer.thickness;
    return total;
}

bool parse_wall_styles(std::string_view text, std::vector<WallStyle>& styles, std::string* error) {
    JsonValue root;
    std::string parse_error;
    if (!json_parse(text, root, &parse_error)) return fail(error, parse_error);
    const JsonValue* list = json_member(root, "styles");
    if (!list || !list->is_array()) return fail(error, "no \"styles\" array");

    std::vector<WallStyle> read;
    read.reserve(list->items.size());
    for (const JsonValue& item : list->items) {
        if (!item.is_object()) return fail(error, "a style is not an object");
        WallStyle style;
        style.id = json_string_member(item, "id", "");
        style.name = json_string_member(item, "name", style.id);
        const JsonValue* layers = json_member(item, "layers");
        if (style.id.empty() || !layers || !layers->is_array()) {
            return fail(error, "style " + in_quotes(style.id) + " has no id or no layers array");
        }
        for (const JsonValue& entry : layers->items) {
            if (!entry.is_object()) {
                return fail(error, "a layer of " + in_quotes(style.id) + " is not an object");
            }
            WallStyleLayer layer;
            layer.id = json_string_member(entry, "id", "");
            layer.name = json_string_member(entry, "name", layer.id);
            // Stored as a 32-bit float: a thickness that rounds to 0 or lies beyond the float
            // range is none.
            const double thickness = json_number_member(entry, "thickness", 0.0);
            if (thickness > 0.0 && thickness <= std::numeric_limits<float>::max()) {
                layer.thickness = static_cast<float>(thickness);
            }
            layer.material = json_string_member(entry, "material", "");
            if (!(layer.thickness > 0.0f)) {
                return fail(error, "layer " + in_quotes(layer.id) + " of " + in_quotes(style.id) +
                                       " has no thickness");
            }
            style.layers.push_back(std::move(layer));
        }
        if (style.layers.empty() || !(style.total_thickness() > 0.0f)) {
            return fail(error, "style " + in_quotes(style.id) + " is empty");
        }
        read.push_back(std::move(style));
    }
    styles = std::move(read);
    return true;
}

bool WallStyleLibrary::load_file(const std::string& path, std::vector<WallStyle>& styles,
                                 std::string* error) {
    std::string text;
    // Paths are UTF-8 bytes on this platform and open as they are.
    if (!platform::read_file(std::filesystem::path(path), text, kMaxPresetsBytes)) {
        return fail(error, "cannot open " + path);
    }
    return parse_wall_styles(text, styles, error);
}

std::uint32_t find_material_by_name(const MaterialLibrary* materials, const std::string& name,
                                    std::uint32_t fallback) {
    if (!materials || materials->empty() || name.empty()) return fallback;
    const int found = materials->find_by_name(name);
    return found < 0 ? fallback : static_cast<std::uint32_t>(found);
}

}  // namespace zelkor
