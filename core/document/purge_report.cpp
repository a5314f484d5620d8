// The purge inventory. Users of tags and definitions are counted in one walk
// (the same users the document's delete operations test, one tag or one
// definition at a time), face materials in one pass per mesh.
#include "core/document/purge_report.h"

#include <string_view>
#include <unordered_map>

#include "core/document/tree_walk.h"

namespace zelkor {
namespace {

// Tallies the users of each tag, definition and material, then lists the ones whose tally stayed
// at zero. build_purge_report takes the tag and definition tallies from count_node_usage, makes
// the material tally itself over a list of mesh pointers, and adds the count of faceless subtrees
// from count_empty_nodes. That last count rests on FaceFlags, which settles the answer for every
// node before the counting descent asks for it. Dead faces are skipped throughout, so a material
// found only on dead faces is listed as unused.
bool has_alive_face(const Mesh& mesh) {
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive) return true;
    }
    return false;
}

// Whether the subtree of each node at or below a start node holds an alive
// face, a component instance holding its definition's faces: children are settled before
// their parents by running the pre-order backwards, so the whole table costs one walk.
struct FaceFlags {
    std::unordered_map<const SceneNode*, std::uint8_t> has;

    FaceFlags(const SceneNode& start, const Document* document) {
        // The keys are views into the ids of the document's definitions, valid because the map
        // ends with this constructor. With a null document it stays empty, and an instance is
        // judged by its own mesh and its children alone.
        std::unordered_map<std::string_view, bool> definition_faces;
        if (document != nullptr) {
            for (const ComponentDefinition& d : document->definitions) {
                definition_faces.emplace(d.id, has_alive_face(d.mesh));
            }
        }
        // The walk leaves out its start node, so the start is put in by hand to get a flag too.
        std::vector<const SceneNode*> order{&start};
        detail::for_each_below(&start, [&](const SceneNode* n) {
            order.push_back(n);
            return true;
        });
        has.reserve(order.size());
        // With A over B and C, and D under B, the order is A, B, D, C and is settled as C, D, B,
        // A. A parent settled before its child would read a 0 that the lookup itself had just
        // inserted.
        for (std::size_t i = order.size(); i-- > 0;) {
            const SceneNode* n = order[i];
            bool any = has_alive_face(n->mesh);
            if (!any && n->kind == SceneNode::ComponentInstance) {
                const auto d = definition_faces.find(n->definition_id);
                any = d != definition_faces.end() && d->second;
            }
            for (const SceneNodePtr& child : n->children) {
                if (any) break;
                any = has[child.get()] != 0;
            }
            has[n] = any ? 1 : 0;
        }
    }
};

}  // namespace

const char* purge_item_kind_name(std::uint8_t kind) {
    if (kind == kPurgeDefinition) return "definition";
    if (kind == kPurgeMaterial) return "material";
    return "tag";
}

void collect_node_meshes(const SceneNode& node, std::vector<const Mesh*>& out) {
    out.push_back(&node.mesh);
    detail::for_each_below(&node, [&](const SceneNode* n) {
        out.push_back(&n->mesh);
        return true;
    });
}

// An instance is judged here by its own mesh and the meshes below it; the faces of its definition
// are not looked up.
bool subtree_has_faces(const SceneNode& node) {
    if (has_alive_face(node.mesh)) return true;
    bool found = false;
    detail::for_each_below(&node, [&](const SceneNode* n) {
        // Overwriting is enough: the walk stops at the first hit, so a true value is never
        // replaced.
        found = has_alive_face(n->mesh);
        return !found;
    });
    return found;
}

void count_empty_nodes(const SceneNode& node, bool descend, std::uint64_t& counter,
                       const Document* document) {
    FaceFlags flags(node, document);
    // Visit in the same order as the descent: a node is looked at only when its
    // parent was descended into.
    std::vector<std::pair<const SceneNode*, bool>> stack{{&node, descend}};
    while (!stack.empty()) {
        const auto [n, open] = stack.back();
        stack.pop_back();
        // An empty node is counted and left closed, so an empty group over three empty leaves adds
        // 1; with descend set on that group the leaves add 3. A node with faces adds nothing
        // itself and is opened to look for empty parts below it.
        if (open || flags.has[n]) {
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
                stack.emplace_back(it->get(), false);
            }
        } else {
            ++counter;
        }
    }
}

NodeUsage count_node_usage(const Document& document) {
    NodeUsage usage;
    // Both tallies get the size of the tag list before any return, because tag_unused indexes them
    // without a check.
    usage.tag_users.assign(document.tag_count(), 0);
    usage.tag_faces.assign(document.tag_count(), 0);
    const auto count_faces = [&](const Mesh& mesh) {
        const auto& faces = mesh.faces();
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            const std::int32_t layer = faces[f].layer;
            if (faces[f].alive && layer >= 0 &&
                static_cast<std::size_t>(layer) < usage.tag_faces.size()) {
                ++usage.tag_faces[static_cast<std::size_t>(layer)];
            }
        }
    };
    for (const ComponentDefinition& d : document.definitions) count_faces(d.mesh);
    const SceneNode* root = document.root();
    // Without a root, the faces of the definitions are already counted, while tag users and
    // placements stay at zero.
    if (!root) return usage;
    count_faces(root->mesh);
    // The walk begins below the root, so the root's own tag makes no user, although its faces were
    // counted just above.
    detail::for_each_below(root, [&](const SceneNode* n) {
        count_faces(n->mesh);
        if (n->tag >= 0 && static_cast<std::size_t>(n->tag) < usage.tag_users.size()) {
            ++usage.tag_users[n->tag];
        }
        if (n->kind == SceneNode::ComponentInstance) ++usage.placed[n->definition_id];
        return true;
    });
    return usage;
}

PurgeReport build_purge_report(const Document& document, const MaterialLibrary& materials) {
    PurgeReport report;
    const SceneNode* root = document.root();

    const NodeUsage usage = count_node_usage(document);
    report.tag_count = document.tag_count();
    for (std::size_t i = 0; i < usage.tag_users.size(); ++i) {
        if (!usage.tag_unused(i)) continue;
        report.items.push_back(PurgeItem{kPurgeTag, i, document.tags[i].name, "", 0, 0});
        ++report.unused_tags;
    }

    report.definition_count = document.definition_count();
    for (std::size_t a = 0; a < document.definitions.size(); ++a) {
        const ComponentDefinition& d = document.definitions[a];
        if (usage.instances_of(d.id) != 0) continue;
        const std::uint64_t f = d.mesh.count_alive_faces();
        const std::uint64_t v = d.mesh.count_alive_vertices();
        report.items.push_back(PurgeItem{kPurgeDefinition, a, d.name, d.id, f, v});
        ++report.unused_definitions;
        report.definition_faces += f;
        report.definition_vertices += v;
    }

    report.material_count = materials.size();
    std::vector<const Mesh*> meshes;
    if (root) {
        meshes.push_back(&root->mesh);
        for (const SceneNodePtr& child : root->children) collect_node_meshes(*child, meshes);
    }
    // Each definition mesh goes in once, however often it is placed, so the material tally counts
    // stored faces and not placed ones.
    for (const ComponentDefinition& d : document.definitions) meshes.push_back(&d.mesh);
    report.meshes_scanned = meshes.size();
    std::vector<std::uint64_t> used(report.material_count, 0);
    for (const Mesh* mesh : meshes) {
        const auto& faces = mesh->faces();
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].alive) continue;
            // The cast turns a negative index into a huge one, -1 into 4294967295, so one
            // comparison sends both negative and too large indices to faces_past_library.
            const auto m = static_cast<std::uint32_t>(faces[f].material);
            if (m < report.material_count) {
                ++used[m];
            } else {
                ++report.faces_past_library;
            }
        }
    }
    for (std::size_t e = 0; e < used.size(); ++e) {
        if (used[e] != 0) continue;
        const Material& m = materials.materials()[e];
        report.items.push_back(PurgeItem{kPurgeMaterial, e, m.name, m.id, 0, 0});
        ++report.unused_materials;
    }

    // Starting at the root's children keeps the root itself out of the count; the calls all add to
    // the same counter.
    if (root) {
        for (const SceneNodePtr& child : root->children) {
            count_empty_nodes(*child, false, report.empty_nodes, &document);
        }
    }
    return report;
}

}  // namespace zelkor
