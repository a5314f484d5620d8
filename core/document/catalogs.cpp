// Component and material catalog loading. Index entries are resolved inside
// the asset folder (no absolute paths, no "..", no link leading out), only
// regular files are read, each under a size cap; the directory scan does not
// follow links and is bounded in depth and count.
#include "core/document/catalogs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "core/foundation/assets.h"
#include "core/foundation/json.h"
#include "platform/files.h"

namespace zelkor {

namespace fs = std::filesystem;

namespace {

// Depth 0 is a direct child of components/, so an entry at depth 16 is still looked at, but a
// folder at that depth is not entered.
constexpr int kMaxScanDepth = 16;
constexpr std::size_t kMaxScannedFiles = 10000;

struct BoxSize {
    float width, depth, height;
};

// The match is exact and case-sensitive: "Doors" gets the last line's 1 x 0.05 x 1, not the door
// size.
BoxSize default_box_size(const std::string& category) {
    if (category == "doors") return {0.9f, 0.05f, 2.1f};
    if (category == "windows") return {1.2f, 0.05f, 1.4f};
    if (category == "railings") return {1.0f, 0.05f, 0.9f};
    if (category == "stairs") return {1.0f, 3.0f, 3.15f};
    if (category == "sanitary") return {0.4f, 0.7f, 0.75f};
    if (category == "furniture") return {1.6f, 0.85f, 0.75f};
    return {1.0f, 0.05f, 1.0f};
}

// A relative entry of the index, checked to stay inside the asset folder:
// no absolute path, no "..", and its real location under the folder's.
bool resolve_inside(const fs::path& root, const std::string& entry, fs::path& out) {
    // A NUL inside the string would end the path early at the system call, so the name checked and
    // the file opened could differ.
    if (entry.empty() || entry.find('\0') != std::string::npos) return false;
    const fs::path relative(entry);
    // Joining an absolute path onto the root would discard the root. The root-name test also
    // catches drive-relative forms such as "C:x" on Windows.
    if (relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    std::error_code ec;
    // canonical needs an existing path and resolves links. Both sides go through it, so an asset
    // folder that is itself reached through a link still matches.
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return false;
    const fs::path real = fs::canonical(root / relative, ec);
    if (ec) return false;
    auto r = real_root.begin();
    auto p = real.begin();
    // The comparison goes part by part rather than by text: "/data/assets2/x" starts with the
    // characters of "/data/assets" but fails at "assets2".
    for (; r != real_root.end(); ++r, ++p)
        if (p == real.end() || *p != *r) return false;
    if (!fs::is_regular_file(real, ec)) return false;
    out = real;
    return true;
}

// load_text_file answers every failure with an empty string, so an absent, oversized or malformed
// file and a non-object document all end in the same false.
bool parse_object(const std::string& text, JsonValue& out) {
    if (text.empty()) return false;
    return json_parse(text, out) && out.is_object();
}

// "size_m" members replace the default only when positive (and finite as a float).
void apply_size_member(const JsonValue& size, const char* key, float& target) {
    const double v = json_number_member(size, key, 0.0);
    // Narrowing a double beyond float range is undefined, hence the clamp first: 1e300 becomes
    // 3e38. Infinity would clamp to 3e38 too, so the finiteness test looks at v; NaN already fails
    // f > 0.
    const float f = static_cast<float>(std::clamp(v, -3.0e38, 3.0e38));
    if (f > 0.0f && std::isfinite(v)) target = f;
}

// Paths of the component files, relative to the asset folder: the index's
// entries in order, else every .json file found below components/, sorted.
std::vector<std::string> component_paths(const fs::path& root) {
    std::vector<std::string> paths;
    JsonValue index;
    if (parse_object(load_text_file((root / "components" / "index.json").string()), index)) {
        if (const JsonValue* list = json_member(index, "components"); list && list->is_array()) {
            for (const JsonValue& item : list->items)
                if (item.is_string() && !item.string.empty()) paths.push_back(item.string);
        }
    }
    // One usable index entry is enough to suppress the scan, even if the file it names later fails
    // to load.
    if (!paths.empty()) return paths;
    std::error_code ec;
    const fs::path folder = root / "components";
    if (!fs::is_directory(folder, ec)) return paths;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // This has to come before the increment, because the increment is what descends into the
        // folder.
        if (it.depth() >= kMaxScanDepth) it.disable_recursion_pending();
        const fs::directory_entry& entry = *it;
        // is_regular_file follows links, so a linked file would pass without the second test.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        const fs::path& p = entry.path();
        if (p.extension() != ".json" || p.filename() == "index.json") continue;
        // Paths are relative to the asset folder, not to components/, for example
        // "components/doors/a.json", because resolve_inside joins scanned and indexed entries
        // alike onto the root.
        std::string rel = p.lexically_relative(root).generic_string();
        std::replace(rel.begin(), rel.end(), '\\', '/');
        paths.push_back(std::move(rel));
        if (paths.size() >= kMaxScannedFiles) break;
    }
    // Directory order is unspecified; sorting keeps the order of the definitions independent of
    // it.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

std::string load_text_file(const std::string& path) {
    std::error_code ec;
    // Only regular files: a device or pipe could block or never end.
    if (!fs::is_regular_file(fs::path(path), ec)) return {};
    std::string text;
    if (!platform::read_file(path, text, kCatalogFileCap)) return {};
    return text;
}

// The size test is written as a negated "greater than" so that NaN is refused as well; a refused
// size leaves the mesh unchanged.
void build_component_box(Mesh& mesh, float w, float d, float h) {
    // The footprint rectangle at the origin (normal +Z, refused below 1e-4 as
    // a rectangle face is), pushed up by the height.
    if (!(w > 1e-4f && d > 1e-4f)) return;
    // The corners run counter-clockwise seen from above, which gives the +Z normal and makes a
    // positive height push the box upwards.
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({w, 0, 0});
    const std::uint32_t c = mesh.add_vertex({w, d, 0});
    const std::uint32_t e = mesh.add_vertex({0, d, 0});
    const auto face = mesh.add_quad(a, b, c, e);
    if (face) mesh.push_pull(*face, h);
}

bool load_component_catalog(const std::string& assets_folder, Document& document) {
    const fs::path root(assets_folder);
    if (!assets_folder.empty()) {
        for (const std::string& rel : component_paths(root)) {
            fs::path file;
            if (!resolve_inside(root, rel, file)) continue;
            JsonValue component;
            if (!parse_object(load_text_file(file.string()), component)) continue;
            ComponentDefinition def;
            def.id = json_string_member(component, "id", "");
            def.name = json_string_member(component, "name", "");
            def.category = json_string_member(component, "category", "");
            def.default_material = json_string_member(component, "default_material", "");
            // The category must be read before this, since it picks the defaults. Members are
            // replaced one by one: a door giving only width 1.2 becomes 1.2 x 0.05 x 2.1.
            BoxSize size = default_box_size(def.category);
            if (const JsonValue* s = json_member(component, "size_m")) {
                apply_size_member(*s, "width", size.width);
                apply_size_member(*s, "depth", size.depth);
                apply_size_member(*s, "height", size.height);
            }
            // The id is the one required member; name, category and material may stay empty.
            if (def.id.empty()) continue;
            build_component_box(def.mesh, size.width, size.depth, size.height);
            document.add_definition(std::move(def));
        }
    }
    // Definitions present before the call count too, so true does not prove that this call added
    // one.
    return document.definition_count() > 0;
}

bool load_material_catalog(const std::string& assets_folder, MaterialLibrary& library) {
    // Filling a separate library leaves the caller's content untouched until the single assignment
    // at the end.
    MaterialLibrary loaded;
    JsonValue catalog;
    const std::string text =
        assets_folder.empty()
            ? std::string()
            : load_text_file((fs::path(assets_folder) / "materials" / "catalog.json").string());
    if (parse_object(text, catalog)) {
        const JsonValue* list = json_member(catalog, "materials");
        if (list && list->is_array()) {
            for (const JsonValue& item : list->items) {
                if (!item.is_object()) continue;
                Material m;
                m.id = json_string_member(item, "id", "");
                m.name = json_string_member(item, "name", "");
                if (m.id.empty() && m.name.empty()) continue;
                // The colour is taken whole or not at all: two numbers, or three items with one
                // string, leave the default colour of Material in place.
                if (const JsonValue* albedo = json_member(item, "albedo");
                    albedo && albedo->is_array() && albedo->items.size() == 3 &&
                    std::all_of(albedo->items.begin(), albedo->items.end(),
                                [](const JsonValue& v) { return v.is_number(); })) {
                    for (int k = 0; k < 3; ++k)
                        m.albedo[k] = static_cast<float>(albedo->items[k].number);
                }
                m.roughness = static_cast<float>(json_number_member(item, "roughness", 0.6));
                m.metallic = static_cast<float>(json_number_member(item, "metallic", 0.0));
                m.opacity = static_cast<float>(json_number_member(item, "opacity", 1.0));
                m.albedo_map = json_string_member(item, "albedo_map", "");
                m.normal_map = json_string_member(item, "normal_map", "");
                m.collection = json_string_member(item, "collection", "");
                loaded.add(std::move(m));
            }
        }
    }
    library = loaded.empty() ? default_material_library() : std::move(loaded);
    return true;
}

const std::vector<ComponentDefinition>* component_library() {
    // A function-local static is initialised once, with concurrent first callers waiting for it.
    // Later changes in the folder are not seen in this run, and the returned pointer stays owned
    // here.
    static const std::vector<ComponentDefinition> definitions = [] {
        Document scratch;
        load_component_catalog(assets_dir(), scratch);
        return std::vector<ComponentDefinition>(
            std::make_move_iterator(scratch.definitions.begin()),
            std::make_move_iterator(scratch.definitions.end()));
    }();
    return &definitions;
}

}  // namespace zelkor
