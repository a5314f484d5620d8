// create-instance, instance-array, make-group, explode and mirror-node: one
// edit of the document tree, run once without a history, then written. The
// first three write the root node's own mesh; explode and mirror-node write
// the working mesh. Cost: one load, the operation, one safe write.
#include <iostream>
#include <string>

#include "cli/commands/document_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/arrays.h"
#include "core/commands/explode.h"
#include "core/commands/make_group.h"

namespace zelkor {
namespace {

const char* plural_s(std::uint64_t n) {
    return n == 1 ? "" : "s";
}

std::string not_found_text(const char* command, const std::string& id) {
    return std::string(command) + ": definition \"" + id +
           "\" not found in document (use 'zelkor_cli defs --in file.zelk' to list available "
           "ids, or run place-door/place-window first to create a fallback definition)\n";
}

}  // namespace

int cmd_create_instance(const std::filesystem::path& in, const std::filesystem::path& out,
                        const std::string& def_id, const std::string& name, Vec3 at) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // Looked up before the tree is touched. create_instance can still give null, and that is
    // reported with the same text.
    if (!doc.find_definition(def_id)) {
        std::cerr << not_found_text("create-instance", def_id);
        return 1;
    }
    SceneNode* node = doc.create_instance(doc.root(), def_id, name.empty() ? "Instance" : name,
                                          Mat4::translation(at), true);
    if (!node) {
        std::cerr << not_found_text("create-instance", def_id);
        return 1;
    }
    // The working mesh is not handed over, as nothing here changed it. The count and the result
    // line come after the write, so a failed write prints no success.
    if (!save_document_only(out, doc, materials)) return 1;
    const std::uint64_t total = doc.count_instances();
    std::cout << "Created instance \"" << node->name << "\" of \"" << def_id << "\", " << total
              << " total instance" << plural_s(total) << ", saved to " << quoted_path(out)
              << "\n";
    return 0;
}

int cmd_instance_array(const std::filesystem::path& in, const std::filesystem::path& out,
                       const std::string& def_id, std::int32_t count, Vec3 step) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // There is no lookup beforehand as in create-instance: the command's executed flag alone
    // decides between the refusal and the write.
    ArrayInstancesCommand command(&doc, doc.root(), def_id, count, step, Mat4{});
    command.redo();
    if (!command.executed) {
        std::cerr << not_found_text("instance-array", def_id);
        return 1;
    }
    if (!save_document_only(out, doc, materials)) return 1;
    // This counts the whole document, earlier instances included: adding 3 to a model that held 2
    // prints 3 new instances and 5 in total.
    const std::uint64_t total = doc.count_instances();
    std::cout << "Arrayed " << command.count
              << (command.count == 1 ? " new instance" : " new instances") << " of \"" << def_id
              << "\", " << total << " total instance" << plural_s(total) << ", saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_make_group(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& faces, const std::string& name) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The faces are taken from the root node's own mesh, not from the local working mesh, because
    // save_document_only is given the document and not MESH; a group cut out of MESH would leave
    // the root's faces as they were.
    MakeGroupFromFacesCommand command(&doc, doc.root(), &doc.root()->mesh, faces, name, -1);
    command.redo();
    if (!command.executed || command.group == nullptr) {
        std::cerr << "make-group: no valid faces to group (all --faces ids invalid/dead, or the "
                     "resulting subset failed to duplicate)\n";
        return 1;
    }
    if (!save_document_only(out, doc, materials)) return 1;
    // Two counts are shown because the listed ids may not all move: with 3 ids of which 1 is dead,
    // the line reads from 2 faces (3 input faces).
    std::cout << "Made group \"" << command.group->name << "\" from " << command.faces_moved
              << (command.faces_moved == 1 ? " face" : " faces") << " (" << faces.size()
              << (faces.size() == 1 ? " input face" : " input faces") << "), saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_explode(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
                std::uint64_t index) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The count is taken first so that a document with nothing to explode gets explodables=0 on
    // standard output, and an index out of range can be answered with the number there is.
    const std::uint64_t count = doc.count_explodables();
    if (count == 0) {
        std::cout << "explodables=0\n";
        return 1;
    }
    SceneNode* node = doc.explodable_at(index);
    if (!node) {
        std::cerr << "explode: index " << index << " out of range (explodables=" << count
                  << ")\n";
        return 1;
    }
    SceneNode* parent = doc.parent_of(node);
    if (!parent) {
        std::cerr << "explode: parent not found for index " << index << "\n";
        return 1;
    }
    // The placement is read before the command runs, while the node still hangs under its parent.
    Mat4 world;
    doc.node_world_transform(node, world);
    // MESH becomes a copy of the root's mesh, and the command is given this copy to work on. The
    // same copy goes to write_model_reported, so it must be made before the redo: made afterwards,
    // it would overwrite the added faces.
    mesh = doc.root()->mesh;
    ExplodeInstanceCommand command(parent, node, &mesh, world, &doc);
    command.redo();
    if (!command.executed) {
        std::cerr << "explode: failed\n";
        return 1;
    }
    std::cout << "faces_added=" << command.faces_added << "\n";
    // The face count above is already printed if choosing the target or writing it then fails with
    // exit code 1.
    std::filesystem::path target;
    if (!write_back_target(in, out, out_given, target)) return 1;
    return write_model_reported(target, doc, materials, mesh) ? 0 : 1;
}

int cmd_mirror_node(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& name, Vec3 normal, bool point_given, Vec3 point) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    SceneNode* node = doc.find_node_by_name(name);
    if (!node) {
        std::cerr << "No node named " << name << "\n";
        return 1;
    }
    const bool mirrored = point_given ? mirror_node_about_plane(doc, node, point, normal)
                                      : doc.mirror_node(node, normal);
    if (!mirrored) {
        std::cerr << "mirror_node failed\n";
        return 1;
    }
    if (!save_model(out, doc, materials, mesh)) return 1;
    // flip tells the handedness the node ends with, not whether it was mirrored. An identity
    // transform with x negated has determinant -1 and gives 1; mirroring such a node again makes
    // the determinant positive and gives 0.
    std::cout << "mirrored=1 name=" << name << " flip=" << (node->transform.det3() < 0.0f ? 1 : 0)
              << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
