// The document-level passes of RodorAd3: identical materials (grouped in buckets of the parts
// the test compares exactly, so a library of equal materials costs one pass; repainted in one
// step, deleted from the end only), duplicate component names (a multiset of the shown names
// with the next number to try per name, so n equal names cost n renames) and unused
// definitions (one walk finds every placed id, deleted from the last index).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/commands/material_commands.h"
#include "core/commands/wex_commands.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "generators/rodorad3_impl.h"
#include "generators/rodorad3_steps.h"

namespace zelkor {

namespace {

// A colour channel as the test compares it: times 255, rounded half away, in single precision.
float channel(float value) {
    return std::round(value * 255.0f) + 0.0f;  // + 0 folds -0 into 0
}

bool close(float a, float b) {
    return std::fabs(a - b) <= 1e-4f;
}

// The exact parts of the test; materials in different buckets are never identical. A part
// that is not a number matches nothing, so such a material gets a bucket of its own.
std::string bucket_key(const Material& m, std::size_t index) {
    const float parts[4] = {channel(m.albedo[0]), channel(m.albedo[1]), channel(m.albedo[2]),
                            channel(m.opacity)};
    std::string key;
    for (const float p : parts) {
        if (std::isnan(p)) return "\x01" + std::to_string(index);
        char bytes[sizeof p];
        std::memcpy(bytes, &p, sizeof p);
        key.append(bytes, sizeof p);
    }
    key += static_cast<char>(m.pattern);
    // Lengths first, so the two paths cannot run into each other.
    key += std::to_string(m.albedo_map.size()) + ":" + m.albedo_map;
    key += std::to_string(m.normal_map.size()) + ":" + m.normal_map;
    return key;
}

}  // namespace

bool materials_identical(const Material& a, const Material& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(channel(a.albedo[i]) == channel(b.albedo[i]))) return false;
    }
    if (!(channel(a.opacity) == channel(b.opacity))) return false;
    if (a.albedo_map != b.albedo_map) return false;
    if (a.pattern != b.pattern) return false;
    if (!close(a.uv_scale[0], b.uv_scale[0]) || !close(a.uv_scale[1], b.uv_scale[1]) ||
        !close(a.uv_offset[0], b.uv_offset[0]) || !close(a.uv_offset[1], b.uv_offset[1]) ||
        !close(a.uv_rotation, b.uv_rotation) || !close(a.roughness, b.roughness) ||
        !close(a.metallic, b.metallic))
        return false;
    return a.normal_map == b.normal_map;
}

std::vector<std::int32_t> group_identical_materials(const MaterialLibrary& library,
                                                    bool /*ignore_attributes*/) {
    const std::vector<Material>& all = library.materials();
    std::vector<std::int32_t> table(all.size(), -1);
    // The candidates of each bucket in ascending order; each bucket runs the pairwise scan on
    // its own members, which is the whole scan restricted to materials that can be equal.
    std::unordered_map<std::string, std::vector<std::size_t>> buckets;
    std::vector<std::vector<std::size_t>*> order;
    for (std::size_t i = 1; i < all.size(); ++i) {
        auto [it, fresh] = buckets.try_emplace(bucket_key(all[i], i));
        if (fresh) order.push_back(&it->second);
        it->second.push_back(i);
    }
    for (std::vector<std::size_t>* members : order) {
        std::vector<std::size_t> left = *members;
        while (!left.empty()) {
            const std::size_t b = left.front();
            std::vector<std::size_t> rest;
            for (std::size_t k = 1; k < left.size(); ++k) {
                const std::size_t i = left[k];
                if (materials_identical(all[i], all[b])) {
                    table[i] = static_cast<std::int32_t>(b);
                } else {
                    rest.push_back(i);
                }
            }
            left = std::move(rest);
        }
    }
    return table;
}

std::uint64_t Rodorad3Command::Impl::merge_materials() {
    if (!materials) return 0;
    const std::vector<std::int32_t> table =
        group_identical_materials(*materials, options.merge_ignore_attributes);
    const auto count = static_cast<std::uint64_t>(
        std::count_if(table.begin(), table.end(), [](std::int32_t t) { return t != -1; }));
    if (count == 0) return 0;
    const auto replaced = [&](std::int32_t m) {
        return m > 0 && static_cast<std::size_t>(m) < table.size() && table[m] != -1;
    };

    // The root mesh, every group met below the root, every definition.
    std::vector<Rodorad3Target> targets;
    targets.push_back({model_mesh, nullptr, {}});
    SceneNode* root = document ? document->root() : nullptr;
    if (root) {
        rodorad3_walk_below(root, [&](SceneNode* node) {
            if (node->kind == SceneNode::Group) targets.push_back({nullptr, node, {}});
            return true;
        });
    }
    if (document) {
        for (const ComponentDefinition& definition : document->definitions) {
            targets.push_back({nullptr, nullptr, definition.id});
        }
    }
    std::vector<MaterialRepaint> repaints;
    for (std::uint64_t t = 0; t < targets.size(); ++t) {
        const Mesh* mesh = resolve_rodorad3_target(document, targets[t]);
        if (!mesh) continue;
        for (const std::uint32_t f : mesh->alive_faces()) {
            const Face& face = mesh->faces()[f];
            if (replaced(face.material)) {
                repaints.push_back({t, nullptr, f, 0, static_cast<std::uint32_t>(face.material),
                                    static_cast<std::uint32_t>(table[face.material])});
            }
            const std::int32_t back = face.extras.back_material;
            if (replaced(back)) {
                repaints.push_back({t, nullptr, f, 1, static_cast<std::uint32_t>(back),
                                    static_cast<std::uint32_t>(table[back])});
            }
        }
    }
    if (root) {
        rodorad3_walk_below(root, [&](SceneNode* node) {
            if (replaced(node->material)) {
                repaints.push_back({0, node, 0, 0, static_cast<std::uint32_t>(node->material),
                                    static_cast<std::uint32_t>(table[node->material])});
            }
            return true;
        });
    }
    if (!repaints.empty()) {
        auto step = std::make_unique<MaterialRepaintStep>(document, std::move(targets),
                                                          std::move(repaints), "Merge Materials");
        step->redo();
        steps.push_back(std::move(step));
    }
    // Duplicates at the end of the library go; the first kept material from the end stops.
    while (materials->size() >= 2 && table[materials->size() - 1] != -1) {
        auto erase = std::make_unique<DeleteMaterialCommand>(
            materials, document, model_mesh, static_cast<std::int32_t>(materials->size() - 1));
        erase->redo();
        if (!erase->executed) break;
        steps.push_back(std::move(erase));
    }
    return count;
}

namespace {

// The shown names of a document's components as a multiset, with the next number worth
// trying per name: a name handed out stays held for the rest of the run, so the search for
// NAME#n never starts below where it last stopped.
class ComponentNames {
  public:
    explicit ComponentNames(const Document& document) {
        for (const ComponentDefinition& d : document.definitions) ++held_[d.name];
    }
    bool held(const std::string& name) const {
        const auto it = held_.find(name);
        return it != held_.end() && it->second > 0;
    }
    void take(const std::string& name) { ++held_[name]; }
    void release(const std::string& name) {
        const auto it = held_.find(name);
        if (it != held_.end() && it->second > 0) --it->second;
    }
    // NAME#n for the first n from where the last search for NAME stopped.
    std::string unique(const std::string& name) {
        std::uint64_t& n = next_[name];
        if (n == 0) n = 1;
        for (;; ++n) {
            std::string candidate = name + "#" + std::to_string(n);
            if (!held(candidate)) return candidate;
        }
    }

  private:
    std::unordered_map<std::string, std::uint64_t> held_;
    std::unordered_map<std::string, std::uint64_t> next_;
};

}  // namespace

std::string unique_component_name(const Document& document, const std::string& name) {
    ComponentNames names(document);
    return names.unique(name);
}

std::uint64_t Rodorad3Command::Impl::fix_duplicate_component_names() {
    if (!document) return 0;
    auto& defs = document->definitions;
    // The components by shown name, ascending. A component is first of its group when it is
    // reached still holding its first name: all later holders of that name are renamed then.
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < defs.size(); ++i) groups[defs[i].name].push_back(i);
    ComponentNames names(*document);
    std::vector<std::uint8_t> done(defs.size(), 0);
    std::vector<DefinitionRename> renames;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (done[i]) continue;
        const std::string name = defs[i].name;
        const auto group = groups.find(name);
        for (const std::size_t j : group->second) {
            done[j] = 1;
            if (j == i) continue;
            std::string fresh = names.unique(name);
            renames.push_back({defs[j].id, defs[j].name, fresh});
            names.release(defs[j].name);
            names.take(fresh);
            defs[j].name = std::move(fresh);
        }
        groups.erase(group);
    }
    if (renames.empty()) return 0;
    const std::uint64_t count = renames.size();
    steps.push_back(std::make_unique<RenameDefsStep>(document, std::move(renames)));
    return count;
}

void Rodorad3Command::Impl::purge_unused_definitions(std::uint64_t& counter) {
    counter += delete_unplaced_definitions(document, steps);
}

}  // namespace zelkor
