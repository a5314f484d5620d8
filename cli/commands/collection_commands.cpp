// defs and tags: list the component definitions or the tags, look one up, or
// apply one edit, saved when --out is given (before its result line). Cost:
// one load; a listing counts every definition's instances and every tag's
// nodes in one walk of the tree.
#include <iostream>
#include <string>

#include "cli/commands/document_handlers.h"
#include "cli/commands/item_ref.h"
#include "cli/commands/model_files.h"
#include "core/commands/tag_commands.h"
#include "core/document/purge_report.h"
#include "core/document/tree_walk.h"

namespace zelkor {
namespace {

int fail(const std::string& line) {
    std::cerr << line;
    return 1;
}

// Sets the visibility of face layer LAYER in the model mesh, every node mesh and every
// definition mesh.
void set_layer_visible_everywhere(Document& doc, Mesh& model, std::int32_t layer, bool visible) {
    model.set_layer_visible(layer, visible);
    if (doc.root() != nullptr) {
        doc.root()->mesh.set_layer_visible(layer, visible);
        detail::for_each_below(doc.root(), [&](const SceneNode* n) {
            const_cast<SceneNode*>(n)->mesh.set_layer_visible(layer, visible);
            return true;
        });
    }
    for (ComponentDefinition& d : doc.definitions) d.mesh.set_layer_visible(layer, visible);
}

// Moves the layer visibilities above LAYER down one place in MESH, as the layers move.
void drop_layer_visibility(Mesh& mesh, std::int32_t layer, std::int32_t count) {
    for (std::int32_t l = layer; l + 1 < count; ++l) {
        mesh.set_layer_visible(l, mesh.is_layer_visible(l + 1));
    }
    if (count > layer) mesh.set_layer_visible(count - 1, true);
}

// Deletes tag TAG as the window does: refused while a node uses it; its faces move to the
// first layer and the layers above it move down one in every mesh, their visibility with
// them; an emptied list gets "Layer0" back.
bool delete_tag_and_layer(Document& doc, Mesh& model, std::int32_t tag) {
    if (tag < 0 || static_cast<std::size_t>(tag) >= doc.tags.size()) return false;
    if (doc.count_nodes_with_tag(tag) > 0) return false;
    const std::int32_t count = static_cast<std::int32_t>(doc.tags.size());
    DeleteTagCommand command(&doc, tag, tag > 0, &model);
    command.redo();
    if (!command.deleted) return false;
    if (tag > 0) {
        drop_layer_visibility(model, tag, count);
        if (doc.root() != nullptr && &doc.root()->mesh != &model) {
            drop_layer_visibility(doc.root()->mesh, tag, count);
        }
        detail::for_each_below(doc.root(), [&](const SceneNode* n) {
            drop_layer_visibility(const_cast<SceneNode*>(n)->mesh, tag, count);
            return true;
        });
        for (ComponentDefinition& d : doc.definitions) drop_layer_visibility(d.mesh, tag, count);
    }
    return true;
}

// True when deleting tag TAG would leave the document as it is: TAG is its only tag, a
// visible "Layer0" that no label uses, and the emptied list gets just that tag back.
bool deleting_tag_changes_nothing(const Document& doc, std::int32_t tag) {
    if (tag != 0 || doc.tags.size() != 1) return false;
    if (doc.tags[0].name != "Layer0" || !doc.tags[0].visible) return false;
    for (const TextLabel& label : doc.labels) {
        if (label.tag_index == 0) return false;
    }
    return true;
}

}  // namespace

int cmd_defs(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, const std::string& rename,
             bool delete_entry, bool duplicate, bool category_given, const std::string& category) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;

    // The dispatcher has refused a run that asks for two edits.
    const bool has_rename = !rename.empty();
    const int index = doc.find_definition_index(name);
    if (has_rename) {
        if (name.empty()) return fail("--rename requires --name\n");
        if (!doc.rename_definition(index, rename)) return fail("rename_definition failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "renamed=1 id=" << doc.definitions[index].id << " name=" << rename << "\n";
        return 0;
    }
    if (delete_entry) {
        if (name.empty()) return fail("--delete requires --name\n");
        if (index < 0) return fail("delete_definition failed\n");
        const std::string id = doc.definitions[index].id;
        if (!doc.delete_definition(index)) return fail("delete_definition failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "deleted=1 id=" << id << "\n";
        return 0;
    }
    if (duplicate) {
        if (name.empty()) return fail("--duplicate requires --name\n");
        const int copy = doc.duplicate_definition(index);
        if (copy < 0) return fail("duplicate_definition failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "duplicated=1 definition_index=" << copy << " id=" << doc.definitions[copy].id
                  << " name=" << doc.definitions[copy].name << "\n";
        return 0;
    }
    if (category_given) {
        if (name.empty()) return fail("--category requires --name\n");
        if (!doc.set_definition_category(index, category)) {
            return fail("set_definition_category failed\n");
        }
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "category_set=1 id=" << doc.definitions[index].id << " category=" << category
                  << "\n";
        return 0;
    }
    if (!name.empty()) {
        std::cout << "definition_index=" << index << "\n";
        return 0;
    }
    const NodeUsage usage = count_node_usage(doc);
    std::uint64_t unused = 0;
    for (const ComponentDefinition& d : doc.definitions) {
        if (usage.instances_of(d.id) == 0) ++unused;
    }
    std::cout << "defs=" << doc.definition_count() << " unused=" << unused << "\n";
    for (std::size_t i = 0; i < doc.definitions.size(); ++i) {
        const ComponentDefinition& d = doc.definitions[i];
        std::cout << i << "  " << d.id << "  " << d.name << "  " << d.category
                  << "  faces=" << d.mesh.count_alive_faces()
                  << "  instances=" << usage.instances_of(d.id) << "\n";
    }
    return 0;
}

int cmd_tags(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
             std::int32_t index, bool add, bool visible_given, bool visible,
             const std::string& rename, bool delete_entry, bool duplicate) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;

    const auto find = [&](const std::string& n) { return doc.find_tag(n); };

    int tag = -1;
    if (add) {
        if (name.empty()) return fail("--add requires --name\n");
        // A tag of that name is found, not added: nothing changes.
        if (const int held = doc.find_tag(name); held >= 0) {
            std::cerr << "tags: the model already has a tag named \"" << name << "\" (tag_index="
                      << held << "); nothing was added and nothing was written\n";
            return 2;
        }
        tag = doc.ensure_tag(name);
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "added=1 tag_index=" << tag << " name=" << doc.tags[tag].name << "\n";
        return 0;
    }
    if (visible_given) {
        if (!resolve_item(name, index_given, index, "--visible", find, tag)) return 1;
        if (!doc.set_tag_visible(tag, visible)) return fail("set_tag_visible failed\n");
        // The tag's faces follow it: its index is their layer in every mesh.
        set_layer_visible_everywhere(doc, mesh, tag, visible);
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "visible=" << (visible ? 1 : 0) << "\n";
        return 0;
    }
    if (!rename.empty()) {
        if (!resolve_item(name, index_given, index, "--rename", find, tag)) return 1;
        if (!doc.rename_tag(tag, rename)) return fail("rename_tag failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "renamed=1 name=" << rename << "\n";
        return 0;
    }
    if (delete_entry) {
        if (!resolve_item(name, index_given, index, "--delete", find, tag)) return 1;
        if (deleting_tag_changes_nothing(doc, tag)) {
            std::cerr << "tags: Layer0 is the model's only tag, and a model always keeps one: "
                         "deleting it changes nothing; nothing was written\n";
            return 2;
        }
        if (!delete_tag_and_layer(doc, mesh, tag)) return fail("delete_tag failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "deleted=1\n";
        return 0;
    }
    if (!duplicate) {
        if (!name.empty()) {
            tag = doc.find_tag(name);
            std::cout << "tag_index=" << tag
                      << " nodes=" << (tag < 0 ? 0 : doc.count_nodes_with_tag(tag)) << "\n";
            return 0;
        }
        const NodeUsage usage = count_node_usage(doc);
        std::cout << "tags=" << doc.tag_count() << " unused=" << usage.unused_tags() << "\n";
        for (std::size_t i = 0; i < doc.tags.size(); ++i) {
            std::cout << i << "  " << doc.tags[i].name << "  "
                      << (doc.tags[i].visible ? "on" : "off") << "  nodes=" << usage.tag_users[i]
                      << " faces=" << usage.tag_faces[i] << "\n";
        }
        return 0;
    }
    if (!resolve_item(name, index_given, index, "--duplicate", find, tag)) return 1;
    const int copy = doc.duplicate_tag(tag);
    if (copy < 0) return fail("duplicate_tag failed\n");
    if (!save_edit(out, doc, materials, mesh)) return 1;
    std::cout << "duplicated=1 tag_index=" << copy << " name=" << doc.tags[copy].name << "\n";
    return 0;
}

}  // namespace zelkor
