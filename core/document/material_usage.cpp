// The material-used walk: meshes first (model, then definitions), then the nodes below the
// root with their own meshes, in tree order.
#include "core/document/material_usage.h"

#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

// Searches faces and nodes for material indexes, either for one index with an early stop or for a
// whole range in a single pass. Both searches take the model mesh, then the definitions, then the
// nodes below the root, and skip faces that are not alive. A face counts through its front or its
// back material.
bool mesh_uses(const Mesh& mesh, std::int32_t index) {
    for (const Face& f : mesh.faces()) {
        if (!f.alive) continue;
        if (f.material == index || f.extras.back_material == index) return true;
    }
    return false;
}

}  // namespace

bool wex_material_used(const Document& document, const Mesh* model, std::int32_t index) {
    if (index < 0) return false;
    if (mesh_uses(model ? *model : document.root()->mesh, index)) return true;
    for (const ComponentDefinition& def : document.definitions)
        if (mesh_uses(def.mesh, index)) return true;
    bool used = false;
    detail::for_each_below(document.root(), [&](const SceneNode* n) {
        // Plain assignment is enough, since the walk ends at the first true and no later node can
        // overwrite it.
        used = n->material == index || mesh_uses(n->mesh, index);
        return !used;
    });
    return used;
}

std::vector<std::uint8_t> wex_materials_used(const Document& document, const Mesh* model,
                                             std::size_t count) {
    std::vector<std::uint8_t> used(count, 0);
    const auto mark = [&](std::int32_t index) {
        // Negative indexes and those at or past count are dropped, which keeps the write inside
        // the vector.
        if (index >= 0 && static_cast<std::size_t>(index) < count) used[index] = 1;
    };
    const auto mark_mesh = [&](const Mesh& mesh) {
        for (const Face& f : mesh.faces()) {
            if (!f.alive) continue;
            mark(f.material);
            mark(f.extras.back_material);
        }
    };
    mark_mesh(model ? *model : document.root()->mesh);
    for (const ComponentDefinition& def : document.definitions) mark_mesh(def.mesh);
    detail::for_each_below(document.root(), [&](const SceneNode* n) {
        mark(n->material);
        mark_mesh(n->mesh);
        return true;
    });
    return used;
}

}  // namespace zelkor
