// The inventory of what a document holds but does not use: tags no node
// carries, definitions no instance places, materials no alive face of any
// mesh is painted with, and subtrees that hold no alive face. It changes
// nothing. Cost: one walk of the tree, one pass over the faces of every mesh
// (root, every node, every definition) and one pass over the definitions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"

namespace zelkor {

enum PurgeItemKind : std::uint8_t {
    kPurgeTag = 0,
    kPurgeDefinition = 1,
    kPurgeMaterial = 2,
};

struct PurgeItem {
    std::uint8_t kind = kPurgeTag;
    std::uint64_t index = 0;
    std::string name;
    std::string id;  // empty for a tag
    std::uint64_t faces = 0;
    std::uint64_t vertices = 0;
};

struct PurgeReport {
    std::vector<PurgeItem> items;  // unused tags, then definitions, then materials
    std::uint64_t tag_count = 0;
    std::uint64_t unused_tags = 0;
    std::uint64_t definition_count = 0;
    std::uint64_t unused_definitions = 0;
    std::uint64_t material_count = 0;
    std::uint64_t unused_materials = 0;
    std::uint64_t faces_past_library = 0;
    std::uint64_t meshes_scanned = 0;
    std::uint64_t definition_faces = 0;
    std::uint64_t definition_vertices = 0;
    std::uint64_t empty_nodes = 0;
};

// Who uses what, from one walk below the root: nodes per tag index (indices
// outside the tag list are not counted) and instances per definition id.
// Tags and face layers are one list: a tag's users are the nodes on it and the alive faces
// whose layer is its index (in the root mesh, every node mesh and every definition mesh).
// This is the one answer to "which tags are used" that the tag listing, the layer listing
// and the purge inventory share: a tag that holds a face is used, the first one included.
struct NodeUsage {
    std::vector<std::uint64_t> tag_users;
    std::vector<std::uint64_t> tag_faces;
    std::unordered_map<std::string, std::uint64_t> placed;

    bool tag_unused(std::size_t tag) const { return tag_users[tag] == 0 && tag_faces[tag] == 0; }
    std::uint64_t unused_tags() const {
        std::uint64_t unused = 0;
        for (std::size_t i = 0; i < tag_users.size(); ++i) unused += tag_unused(i) ? 1 : 0;
        return unused;
    }

    std::uint64_t instances_of(const std::string& definition_id) const {
        const auto it = placed.find(definition_id);
        return it == placed.end() ? 0 : it->second;
    }
};
NodeUsage count_node_usage(const Document& document);

// "definition" (1), "material" (2), "tag" (0 and every other value).
const char* purge_item_kind_name(std::uint8_t kind);

// Appends NODE's own mesh, then the meshes of its subtree, each node before
// its children.
void collect_node_meshes(const SceneNode& node, std::vector<const Mesh*>& out);
// True when NODE's own mesh or the mesh of any node below it has an alive face.
bool subtree_has_faces(const SceneNode& node);
// Counts the topmost subtrees at or below NODE that hold no alive face (NODE
// itself is never counted when DESCEND is set). Given DOCUMENT, a component instance holds
// the faces of its definition.
void count_empty_nodes(const SceneNode& node, bool descend, std::uint64_t& counter,
                       const Document* document = nullptr);

PurgeReport build_purge_report(const Document& document, const MaterialLibrary& materials);

}  // namespace zelkor
