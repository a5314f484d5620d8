// What a glTF asset asks of the reader beyond plain glTF 2.0: the kinds of asset it refuses
// (glTF 1.0, required extensions that change what it builds and that it does not read), the
// texture transforms it applies to the coordinates it keeps, and the notes on the extensions
// it passes over. Cost: linear in the JSON tree.
#include "exchange/gltf_extensions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "exchange/import_report.h"

namespace zelkor {

namespace {

// The distinct strings of ROOT's list NAME ("extensionsUsed", "extensionsRequired"), in order.
std::vector<std::string> extension_names(const JsonValue& root, std::string_view name) {
    std::vector<std::string> names;
    const JsonValue* list = json_member(root, name);
    if (list == nullptr || !list->is_array()) return names;
    for (const JsonValue& v : list->items) {
        if (v.is_string() && std::find(names.begin(), names.end(), v.string) == names.end()) {
            names.push_back(v.string);
        }
    }
    return names;
}

// Most extensions one refusal or one import's notes name; the rest are counted.
constexpr std::size_t kMaxNamedExtensions = 16;

// Adds to FOUND each extension name that VALUE or any value inside it carries in an
// "extensions" object, once each.
void collect_extension_names(const JsonValue& value, std::vector<std::string_view>& found) {
    // The parser nests at most 64 levels: the walk's stack stays small.
    std::vector<const JsonValue*> stack{&value};
    while (!stack.empty()) {
        const JsonValue* v = stack.back();
        stack.pop_back();
        if (v->is_array()) {
            for (const JsonValue& item : v->items) stack.push_back(&item);
            continue;
        }
        if (!v->is_object()) continue;
        for (const auto& [key, member] : v->members) {
            if (key == "extensions" && member.is_object()) {
                for (const auto& [name, body] : member.members) {
                    if (std::find(found.begin(), found.end(), name) == found.end()) {
                        found.push_back(name);
                    }
                }
            }
            stack.push_back(&member);
        }
    }
}

// The instances that EXT_mesh_gpu_instancing asks node N to place: the count of the first of its
// attributes' accessors that states one; NODES counts the nodes that carry the extension.
std::uint64_t gpu_instances(const JsonValue& root, const JsonValue& node, std::uint64_t& nodes) {
    const JsonValue* ext = json_member(node, "extensions");
    const JsonValue* instancing =
        ext != nullptr ? json_member(*ext, "EXT_mesh_gpu_instancing") : nullptr;
    if (instancing == nullptr || !instancing->is_object()) return 0;
    ++nodes;
    const JsonValue* attributes = json_member(*instancing, "attributes");
    const JsonValue* accessors = json_member(root, "accessors");
    if (attributes == nullptr || !attributes->is_object() || accessors == nullptr ||
        !accessors->is_array()) {
        return 0;
    }
    for (const auto& [name, index] : attributes->members) {
        if (!index.is_number() || !(index.number >= 0) ||
            index.number >= static_cast<double>(accessors->items.size())) {
            continue;
        }
        const int count =
            json_int_member(accessors->items[static_cast<std::size_t>(index.number)], "count", -1);
        if (count >= 0) return static_cast<std::uint64_t>(count);
    }
    return 0;
}

// What an extension changes of what the reader builds.
enum class ExtensionEffect : std::uint8_t {
    kUnknown,           // refused when required; named in the notes when used
    kCompressed,        // meshes in a compressed form: refused when required (an asset that only
                        // uses it keeps plain accessors beside, which are read)
    kQuantised,         // positions or coordinates in integer forms: refused when required
    kInstancing,        // copies of a node's mesh, not placed: refused when required, counted
                        // in the notes when used
    kTextureTransform,  // moves a texture's coordinates: applied to the kept ones
    kUnread,            // touches only what the reader does not read: passed over and noted
};

struct ExtensionKind {
    ExtensionEffect effect = ExtensionEffect::kUnknown;
    // What it holds, as a refusal names it; for kUnread, what it changes (which the reader
    // does not read).
    std::string_view what;
};

// The extensions whose effect is known; every KHR_materials_ one changes only materials.
ExtensionKind extension_kind(std::string_view name) {
    using E = ExtensionEffect;
    static constexpr struct {
        std::string_view name;
        ExtensionKind kind;
    } kKnown[] = {
        {"KHR_draco_mesh_compression", {E::kCompressed, "compressed meshes"}},
        {"EXT_meshopt_compression", {E::kCompressed, "compressed meshes"}},
        {"KHR_mesh_quantization", {E::kQuantised, "quantised geometry"}},
        {"EXT_mesh_gpu_instancing", {E::kInstancing, "instances placed by its nodes"}},
        {"KHR_texture_transform", {E::kTextureTransform, "texture coordinates"}},
        {"KHR_techniques_webgl", {E::kUnread, "the materials' shaders"}},
        {"KHR_lights_punctual", {E::kUnread, "the lights"}},
        {"EXT_lights_image_based", {E::kUnread, "the lights"}},
        {"KHR_texture_basisu", {E::kUnread, "the texture images"}},
        {"EXT_texture_webp", {E::kUnread, "the texture images"}},
        {"EXT_texture_avif", {E::kUnread, "the texture images"}},
        {"KHR_xmp_json_ld", {E::kUnread, "the metadata"}},
        {"KHR_animation_pointer", {E::kUnread, "the animations"}},
    };
    for (const auto& known : kKnown) {
        if (known.name == name) return known.kind;
    }
    if (name.rfind("KHR_materials_", 0) == 0) return {E::kUnread, "the materials"};
    return {};
}

// "A, B and C", at most kMaxNamedExtensions of NAMES named and the rest counted.
std::string name_list(const std::vector<std::string>& names) {
    std::string list;
    const std::size_t named = std::min(names.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) list += i + 1 == named && named == names.size() ? " and " : ", ";
        list += names[i];
    }
    if (named < names.size()) list += " and " + std::to_string(names.size() - named) + " more";
    return list;
}

// Member NAME of OBJECT as N numbers into OUT; true when it is absent (OUT kept) or an array
// of exactly N numbers.
bool read_numbers(const JsonValue& object, std::string_view name, std::size_t n, double* out) {
    const JsonValue* member = json_member(object, name);
    if (member == nullptr) return true;
    if (!member->is_array() || member->items.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!member->items[i].is_number()) return false;
        out[i] = member->items[i].number;
    }
    return true;
}

// The KHR_texture_transform object EXT as the map it gives a texture's coordinates, and the
// coordinate set it names in place of its texture's (-1 when it names none). False, with WHY,
// for one that is not well formed (it is then not applied).
bool read_uv_transform(const JsonValue& ext, GltfUvTransform& out, int& tex_coord,
                       std::string& why) {
    tex_coord = -1;
    if (!ext.is_object()) {
        why = "it is not an object";
        return false;
    }
    double offset[2] = {0.0, 0.0};
    double scale[2] = {1.0, 1.0};
    double rotation = 0.0;
    if (!read_numbers(ext, "offset", 2, offset)) {
        why = "its \"offset\" is not two numbers";
        return false;
    }
    if (!read_numbers(ext, "scale", 2, scale)) {
        why = "its \"scale\" is not two numbers";
        return false;
    }
    if (const JsonValue* r = json_member(ext, "rotation"); r != nullptr) {
        if (!r->is_number()) {
            why = "its \"rotation\" is not a number";
            return false;
        }
        rotation = r->number;
    }
    if (const JsonValue* set = json_member(ext, "texCoord"); set != nullptr) {
        if (!set->is_number() || !(set->number >= 0) || set->number != std::trunc(set->number) ||
            set->number > 2147483647.0) {
            why = "its \"texCoord\" is not a set number";
            return false;
        }
        tex_coord = static_cast<int>(set->number);
    }
    // Scale, then rotation, then offset: in a texture's coordinates, where v points down, a
    // positive rotation turns (1, 0) towards (0, -1) as the extension's worked example has it
    // (its lower left quadrant, turned clockwise, from an offset of (0, 1), a quarter turn and
    // a scale of a half).
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    out = GltfUvTransform{scale[0] * c,  scale[1] * s, offset[0],
                          -scale[0] * s, scale[1] * c, offset[1]};
    return true;
}

// What a texture info object INFO of a material does with the kept coordinates: its transform
// (read_uv_transform) and the coordinate set the texture reads, its own "texCoord" unless the
// transform names another. False, with WHY, when INFO carries no transform or a malformed one
// (WHY is empty when it carries none).
bool texture_info_transform(const JsonValue& info, GltfUvTransform& out, int& tex_coord,
                            std::string& why) {
    why.clear();
    const JsonValue* ext = json_member(info, "extensions");
    const JsonValue* transform =
        ext != nullptr ? json_member(*ext, "KHR_texture_transform") : nullptr;
    if (transform == nullptr) return false;
    int named = -1;
    if (!read_uv_transform(*transform, out, named, why)) return false;
    tex_coord = named >= 0 ? named : json_int_member(info, "texCoord", 0);
    return true;
}

// Material M's base colour texture info, or null.
const JsonValue* base_colour_texture(const JsonValue& root, int m) {
    const JsonValue* materials = json_member(root, "materials");
    if (materials == nullptr || !materials->is_array() || m < 0 ||
        static_cast<std::size_t>(m) >= materials->items.size()) {
        return nullptr;
    }
    const JsonValue* pbr =
        json_member(materials->items[static_cast<std::size_t>(m)], "pbrMetallicRoughness");
    const JsonValue* info = pbr != nullptr ? json_member(*pbr, "baseColorTexture") : nullptr;
    return info != nullptr && info->is_object() ? info : nullptr;
}

// The textures of the materials whose KHR_texture_transform is not applied: how many, and the
// first (material M's KEY) with why.
struct UnappliedTransforms {
    std::uint64_t count = 0;
    std::string first;
};

// Every texture info of the materials that carries KHR_texture_transform and is not the base
// colour texture moving TEXCOORD_0 with a well-formed transform.
UnappliedTransforms unapplied_transforms(const JsonValue& root) {
    UnappliedTransforms out;
    const JsonValue* materials = json_member(root, "materials");
    if (materials == nullptr || !materials->is_array()) return out;
    for (std::size_t m = 0; m < materials->items.size(); ++m) {
        const JsonValue* base = base_colour_texture(root, static_cast<int>(m));
        // Depth first through the material, members in key order; the parser nests at most
        // 64 levels.
        struct Step {
            const JsonValue* value;
            std::string_view key;
        };
        std::vector<Step> stack{{&materials->items[m], ""}};
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const JsonValue& v = *step.value;
            if (v.is_array()) {
                for (auto it = v.items.rbegin(); it != v.items.rend(); ++it) {
                    stack.push_back({&*it, step.key});
                }
                continue;
            }
            if (!v.is_object()) continue;
            GltfUvTransform transform;
            int tex_coord = 0;
            std::string why;
            const bool carries = texture_info_transform(v, transform, tex_coord, why);
            if (carries || !why.empty()) {
                if (carries && &v != base) {
                    why = "only the base colour texture's coordinates are kept";
                } else if (carries && tex_coord != 0) {
                    why = "it moves TEXCOORD_" + std::to_string(tex_coord) + ", which is not read";
                }
                if (!why.empty()) {
                    if (out.count++ == 0) {
                        out.first = "material " + std::to_string(m) + "'s " +
                                    std::string(step.key) + ": " + why;
                    }
                }
            }
            for (auto it = v.members.rbegin(); it != v.members.rend(); ++it) {
                // The transform object itself holds no texture info.
                if (it->first == "KHR_texture_transform") continue;
                stack.push_back({&it->second, it->first});
            }
        }
    }
    return out;
}

}  // namespace

Uv GltfUvTransform::apply(Uv uv) const {
    // A result past the float range becomes an infinity, which the import's screen of texture
    // coordinates then counts (a conversion of such a double to float is not defined).
    const auto to_float = [](double x) {
        constexpr double kMax = std::numeric_limits<float>::max();
        if (x > kMax) return std::numeric_limits<float>::infinity();
        if (x < -kMax) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(x);
    };
    const double u = uv.u;
    const double v = uv.v;
    return {to_float(a * u + b * v + c), to_float(d * u + e * v + f)};
}

bool base_colour_uv_transform(const JsonValue& root, int material, GltfUvTransform& out) {
    const JsonValue* info = base_colour_texture(root, material);
    if (info == nullptr) return false;
    int tex_coord = 0;
    std::string why;
    return texture_info_transform(*info, out, tex_coord, why) && tex_coord == 0;
}

// Why an asset of another kind than this reader's is not read, empty when it is one: a glTF 1.0
// asset (its meshes, accessors and buffers are keyed objects, not lists), and one that requires
// an extension that changes what the reader builds and that it does not read: compressed or
// quantised geometry (not in the plain accessors it reads), instancing (copies it does not
// place), or one it does not know (an asset read without an extension it requires would not
// be the asset its writer meant). A required extension that touches only what the reader does
// not read is passed over (and named in the notes), and texture transforms are applied.
std::string unread_asset_kind(const JsonValue& root) {
    if (const JsonValue* asset = json_member(root, "asset"); asset != nullptr) {
        const std::string version = json_string_member(*asset, "version", "");
        if (version == "1" || version.rfind("1.", 0) == 0) {
            return "the asset is glTF 1.0 (version \"" + version +
                   "\"), which is not read (only glTF 2.0)";
        }
    }
    std::vector<std::string> unknown;
    for (const std::string& name : extension_names(root, "extensionsRequired")) {
        const ExtensionKind kind = extension_kind(name);
        switch (kind.effect) {
            case ExtensionEffect::kCompressed:
            case ExtensionEffect::kQuantised:
            case ExtensionEffect::kInstancing:
                return "the asset needs the extension " + name + " (" + std::string(kind.what) +
                       "), which is not read";
            case ExtensionEffect::kUnknown:
                unknown.push_back(name);
                break;
            case ExtensionEffect::kTextureTransform:
            case ExtensionEffect::kUnread:
                break;
        }
    }
    if (unknown.empty()) return {};
    if (unknown.size() == 1)
        return "the asset needs the extension " + unknown[0] + ", which is not read";
    return "the asset needs the extensions " + name_list(unknown) + ", which are not read";
}

// One note per extension the asset uses (or requires) that the reader passes over, each saying
// what was not read: for one that touches only what the reader does not read, what it changes;
// the instances EXT_mesh_gpu_instancing would have placed (its nodes place their mesh once
// each, as without the extension); the textures whose KHR_texture_transform is not applied;
// and for any other, which lists hold the objects that carry it.
std::vector<std::string> passed_over_extensions(const JsonValue& root) {
    std::vector<std::string> notes;
    std::vector<std::string> names = extension_names(root, "extensionsUsed");
    for (std::string& name : extension_names(root, "extensionsRequired")) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    if (names.empty()) return notes;
    // Where each extension is carried: the top-level lists by name, "the asset" for the root.
    std::map<std::string_view, std::vector<std::pair<std::string_view, std::uint64_t>>> carried;
    std::vector<std::string_view> found;
    for (const auto& [key, member] : root.members) {
        if (key == "extensions" && member.is_object()) {
            for (const auto& [name, body] : member.members) carried[name].push_back({"", 1});
            continue;
        }
        if (!member.is_array()) continue;
        for (const JsonValue& item : member.items) {
            found.clear();
            collect_extension_names(item, found);
            for (const std::string_view name : found) {
                auto& places = carried[name];
                if (places.empty() || places.back().first != key) places.push_back({key, 0});
                ++places.back().second;
            }
        }
    }
    // " (it is on 2 of the materials and the asset)", or nothing where it is carried nowhere.
    const auto where = [&](const std::string& name) {
        const auto places = carried.find(name);
        if (places == carried.end()) return std::string();
        std::string text = " (it is on ";
        for (std::size_t k = 0; k < places->second.size(); ++k) {
            const auto& [list, count] = places->second[k];
            if (k > 0) text += k + 1 == places->second.size() ? " and " : ", ";
            text += list.empty() ? std::string("the asset")
                                 : grouped_number(count) + " of the " + std::string(list);
        }
        return text + ")";
    };
    const std::size_t named = std::min(names.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& name = names[i];
        const ExtensionKind kind = extension_kind(name);
        std::string note = "the extension " + name + " was not read";
        if (kind.effect == ExtensionEffect::kTextureTransform) {
            const UnappliedTransforms unapplied = unapplied_transforms(root);
            if (unapplied.count == 0) continue;
            notes.push_back("the extension " + name + " was not applied to " +
                            grouped_number(unapplied.count) + " of the materials' textures (" +
                            (unapplied.count == 1 ? "" : "the first, ") + unapplied.first + ")");
            continue;
        }
        if (kind.effect == ExtensionEffect::kInstancing) {
            std::uint64_t nodes = 0;
            std::uint64_t instances = 0;
            if (const JsonValue* list = json_member(root, "nodes");
                list != nullptr && list->is_array()) {
                for (const JsonValue& node : list->items)
                    instances += gpu_instances(root, node, nodes);
            }
            if (nodes > 0) {
                note += ": " + grouped_number(instances) +
                        (instances == 1 ? " instance" : " instances") + " on " +
                        grouped_number(nodes) + (nodes == 1 ? " node was" : " nodes were") +
                        " not placed (each node's mesh was placed once)";
            }
            notes.push_back(std::move(note));
            continue;
        }
        if (kind.effect == ExtensionEffect::kUnread) {
            note +=
                ": it changes only " + std::string(kind.what) + ", which the import does not read";
        }
        notes.push_back(note + where(name));
    }
    if (named < names.size()) {
        notes.push_back(std::to_string(names.size() - named) + " more extensions were not read");
    }
    return notes;
}

}  // namespace zelkor
