// What a glTF asset asks of the reader beyond plain glTF 2.0: the kinds of asset it refuses
// (glTF 1.0, required extensions it does not read) and the notes on the extensions it passes
// over. Cost: linear in the JSON tree.
#include "exchange/gltf_extensions.h"

#include <algorithm>
#include <cstdint>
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
    const JsonValue* instancing = ext != nullptr ? json_member(*ext, "EXT_mesh_gpu_instancing") : nullptr;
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

}  // namespace

// Why an asset of another kind than this reader's is not read, empty when it is one: a glTF 1.0
// asset (its meshes, accessors and buffers are keyed objects, not lists), an asset that
// requires the Draco or meshopt compression of its meshes (its geometry is not in plain
// accessors), and one that requires any other extension: the reader builds none, and an asset
// read without an extension it requires would not be the asset its writer meant.
std::string unread_asset_kind(const JsonValue& root) {
    if (const JsonValue* asset = json_member(root, "asset"); asset != nullptr) {
        const std::string version = json_string_member(*asset, "version", "");
        if (version == "1" || version.rfind("1.", 0) == 0) {
            return "the asset is glTF 1.0 (version \"" + version +
                   "\"), which is not read (only glTF 2.0)";
        }
    }
    if (const JsonValue* required = json_member(root, "extensionsRequired");
        required != nullptr && required->is_array()) {
        for (const JsonValue& name : required->items) {
            if (!name.is_string()) continue;
            if (name.string == "KHR_draco_mesh_compression" ||
                name.string == "EXT_meshopt_compression") {
                return "the asset needs the extension " + name.string +
                       " (compressed meshes), which is not read";
            }
        }
    }
    const std::vector<std::string> required = extension_names(root, "extensionsRequired");
    if (required.empty()) return {};
    if (required.size() == 1) return "the asset needs the extension " + required[0] + ", which is not read";
    std::string list;
    const std::size_t named = std::min(required.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) list += i + 1 == named && named == required.size() ? " and " : ", ";
        list += required[i];
    }
    if (named < required.size()) {
        list += " and " + std::to_string(required.size() - named) + " more";
    }
    return "the asset needs the extensions " + list + ", which are not read";
}

// One note per extension the asset uses but does not require, each saying what the reader
// passed over: the instances EXT_mesh_gpu_instancing would have placed (its nodes place their
// mesh once each, as without the extension), and for any other, which lists hold the objects
// that carry it.
std::vector<std::string> passed_over_extensions(const JsonValue& root) {
    std::vector<std::string> notes;
    const std::vector<std::string> used = extension_names(root, "extensionsUsed");
    if (used.empty()) return notes;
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
    const std::size_t named = std::min(used.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& name = used[i];
        std::string note = "the extension " + name + " was not read";
        if (name == "EXT_mesh_gpu_instancing") {
            std::uint64_t nodes = 0;
            std::uint64_t instances = 0;
            if (const JsonValue* list = json_member(root, "nodes"); list != nullptr && list->is_array()) {
                for (const JsonValue& node : list->items) instances += gpu_instances(root, node, nodes);
            }
            if (nodes > 0) {
                note += ": " + grouped_number(instances) + (instances == 1 ? " instance" : " instances") +
                        " on " + grouped_number(nodes) + (nodes == 1 ? " node was" : " nodes were") +
                        " not placed (each node's mesh was placed once)";
            }
            notes.push_back(std::move(note));
            continue;
        }
        const auto places = carried.find(name);
        if (places != carried.end()) {
            note += " (it is on ";
            for (std::size_t k = 0; k < places->second.size(); ++k) {
                const auto& [list, count] = places->second[k];
                if (k > 0) note += k + 1 == places->second.size() ? " and " : ", ";
                note += list.empty() ? std::string("the asset")
                                     : grouped_number(count) + " of the " + std::string(list);
            }
            note += ")";
        }
        notes.push_back(std::move(note));
    }
    if (named < used.size()) {
        notes.push_back(std::to_string(used.size() - named) + " more extensions were not read");
    }
    return notes;
}

}  // namespace zelkor
