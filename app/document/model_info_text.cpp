/*
 * Counts what the open document holds and writes one "label, tab, number" row per kind for the
 * Model Info display. Counting walks the whole node tree, so the finished text is cached and
 * handed out again while the scene fingerprint still matches. A mismatch rebuilds text and
 * fingerprint together. The cache is one static object without a lock, so calls must not overlap.
 */
#include "app/document/model_info_text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/view/scene_fingerprint.h"
#include "core/document/document.h"
#include "core/mesh/caches.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

// The Model Info cache: the text, the fingerprint and generation it was built under.
struct ModelInfoCache {
    std::string text;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    bool valid = false;
    std::uint64_t builds = 0;
};

ModelInfoCache& model_info_cache() {
    static ModelInfoCache cache;
    return cache;
}

void append_face_material_ids(const Mesh& mesh, std::vector<std::int32_t>& ids) {
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f)
        if (faces[f].alive) ids.push_back(faces[f].material);
}

}  // namespace

std::string build_model_info_text_uncached() {
    AppState& s = app();
    const Document& d = s.document;
    std::uint64_t edges = 0, faces = 0, guides = 0, dimensions = 0, texts = 0;
    if (Mesh* m = s.root_mesh) {
        std::vector<std::uint32_t> alive;
        const auto& list = m->edges();
        for (std::uint64_t e = 0; e < list.size(); ++e)
            if (list[e].alive) alive.push_back(static_cast<std::uint32_t>(e));
        // The mask holds one entry per alive edge and the sum is the count shown, so edges that
        // the mask treats as repeats add nothing. These five counts come from the root mesh alone
        // and stay 0 without one.
        for (std::uint8_t first : unique_edge_mask(*m, alive)) edges += first;
        faces = m->count_alive_faces();
        guides = m->guides().size();
        dimensions = m->dimension_count();
        texts = m->notes().size();
    }
    // Instances per definition name, counted below the root.
    std::unordered_map<std::string, std::uint64_t> uses;
    std::vector<const SceneNode*> stack;
    if (const SceneNode* root = d.root())
        for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    std::vector<std::int32_t> materials;
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        // The root itself is not on the stack in this walk, only what lies below it. An explicit
        // stack keeps deep trees from using up the call stack.
        if (n->kind == SceneNode::ComponentInstance) ++uses[n->definition_id];
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    // Material ids: every node's own faces and material from the root, then the faces of
    // every used definition; the no-material id counts like any other.
    if (const SceneNode* root = d.root()) stack.push_back(root);
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        append_face_material_ids(n->mesh, materials);
        if (n->material >= 0) materials.push_back(n->material);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    std::uint64_t unused = 0;
    for (const ComponentDefinition& def : d.definitions) {
        const auto found = uses.find(def.id);
        // A definition with no instance in the tree is taken off the definitions row, and its
        // faces add no materials: with 5 definitions, 2 of them unused, the row shows 3.
        if (found == uses.end() || found->second == 0) {
            ++unused;
            continue;
        }
        append_face_material_ids(def.mesh, materials);
    }
    // unique() drops only neighbours that are equal, so the ids must be sorted first: {4, -1, 4,
    // 2} becomes {-1, 2, 4} and counts as 3.
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());

    const std::pair<const char*, std::uint64_t> rows[] = {
        {"Edges", edges},
        {"Faces", faces},
        {"Groups", d.count_groups()},
        {"Component Instances", d.count_instances()},
        {"Component Definitions", d.definitions.size() - unused},
        {"Guides", guides},
        {"Dimensions", dimensions},
        {"Section Planes", d.section_count()},
        {"Text", texts},
        {"Materials", materials.size()},
        {"Tags", d.tag_count()},
    };
    std::string text;
    for (const auto& [label, count] : rows) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s\t%llu\n", label, static_cast<unsigned long long>(count));
        text += buf;
    }
    // Takes off the last line break, so that the text ends with its last row.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string model_info_text() {
    ModelInfoCache& c = model_info_cache();
    AppState& s = app();
    if (c.valid) {
        bool stale = false;
        // The check is made against the generation stored at the last build. Either a stale flag
        // or a different fingerprint sends the call on to a rebuild.
        const std::uint64_t value = scene_fingerprint_checked(s, stale, c.generation);
        if (!stale && value == c.fingerprint) return c.text;
    }
    c.generation = open_block_epoch();
    c.fingerprint = scene_fingerprint(s);
    c.valid = true;
    c.text = build_model_info_text_uncached();
    // Only rebuilds are counted; a call answered from the cache leaves the number unchanged.
    ++c.builds;
    return c.text;
}

std::uint64_t model_info_text_builds() {
    return model_info_cache().builds;
}

}  // namespace zelkor
