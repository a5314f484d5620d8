// Deform, deep-unhide, push-face and the named-node tidy commands of the console. Face ids
// reach the operations as typed: the operations skip ids that name no live face, so a dead,
// repeated or out-of-range id changes nothing by itself. Names are resolved before anything
// runs, so an unknown name leaves the model untouched.
#include "cli/commands/tidy_commands.h"

#include <iostream>

#include "cli/commands/command_output.h"
#include "cli/commands/node_command_frame.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "cli/value_parsers.h"
#include "core/commands/definition_commands.h"
#include "core/commands/material_commands.h"
#include "core/commands/redundant_lines.h"
#include "core/commands/reset_axis.h"
#include "core/commands/thicken_commands.h"
#include "core/commands/visibility.h"
#include "generators/deform.h"

namespace zelkor {

std::string_view deform_kind_label(std::int32_t kind) {
    return deform_kind_name(kind);
}

// Splits at the first comma and reads both sides as whole numbers: "3,-1" gives 3 and -1. A text
// without a comma, or with a side that does not read, returns false.
bool parse_material_pair(std::string_view text, std::int64_t& from, std::int64_t& to) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    std::int64_t a = 0, b = 0;
    if (!read_int64_item(text.substr(0, comma), a) || !read_int64_item(text.substr(comma + 1), b)) {
        return false;
    }
    // The results are stored only after both sides have been read, so a failure leaves the
    // caller's values as they were.
    from = a;
    to = b;
    return true;
}

// Builds the frame in layers: fitted to the selection, overridden by what was typed, then checked
// as a whole. Every refusal returns 1 before a vertex moves or a file is written.
int cmd_deform(const std::filesystem::path& in, const std::filesystem::path& out,
               const DeformRequest& request) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    const std::vector<std::uint32_t> faces =
        request.faces.empty() ? m.mesh.alive_faces() : request.faces;
    DeformSpec spec;
    spec.kind = request.kind;
    spec.amount = request.amount;
    spec.clamp = request.clamp;
    // The fit runs first so that typed values can replace its results one at a time: a request
    // with only an extent keeps the fitted axis, up and origin. It must succeed even when all four
    // are typed.
    if (!fit_deform_frame(m.mesh, faces, spec)) {
        std::cerr << "deform: the selection has no bounding box to fit a frame to\n";
        return 1;
    }
    if (request.axis) spec.axis = *request.axis;
    if (request.up) spec.up = *request.up;
    if (request.origin) spec.origin = *request.origin;
    if (request.extent) spec.extent = *request.extent;
    // A typed up along the axis would be swapped for another up without a word, and a frame
    // that cannot be built leaves the deform undefined: both refused before anything moves.
    if (request.up) {
        const Vec3 axis = normalize(spec.axis);
        // Takes away the part of up that lies along the axis and refuses when less than 1e-6 is
        // left (1e-12 squared). With axis 1,0,0 an up of 2,0,0 leaves nothing and is refused,
        // while 1,0,1 leaves 0,0,1 and passes. A typed up of zero length is refused as well.
        if (length_squared(spec.up - axis * dot(spec.up, axis)) < 1e-12f) {
            std::cerr << "deform: --up " << xyz_text(spec.up) << " lies along the axis "
                      << xyz_text(spec.axis)
                      << ", so it names no up for the frame; give an --up across the axis; "
                         "nothing was written\n";
            return 1;
        }
    }
    // Runs after the typed values are in, so it judges the very frame the deform will use.
    if (!resolve_deform_frame(spec).valid) {
        std::cerr << "deform: no frame can be built from extent=" << format_g(spec.extent)
                  << " origin=" << xyz_text(spec.origin) << " axis=" << xyz_text(spec.axis)
                  << " (--extent must be above 1e-9 m); nothing was written\n";
        return 1;
    }
    const std::uint64_t moved = deform_faces(m.mesh, faces, spec);
    if (!save_model(out, m.doc, m.materials, m.mesh)) return 1;
    // The two counts differ in kind: the first is vertices moved, the second is the length of the
    // face list, in which dead or repeated typed ids still count.
    std::cout << deform_kind_label(spec.kind) << ": moved " << moved
              << (moved == 1 ? " vertex" : " vertices") << " of " << faces.size()
              << (faces.size() == 1 ? " face" : " faces") << " (amount=" << format_g(spec.amount)
              << " extent=" << format_g(spec.extent) << " origin=" << xyz_text(spec.origin)
              << " axis=" << xyz_text(spec.axis) << "), saved to " << quoted_path(out) << "\n";
    return 0;
}

// Finding nothing hidden is not an error here: the count is 0 and the model is saved all the same.
// The exit code is that of the save.
int cmd_deep_unhide(const std::filesystem::path& in, const std::filesystem::path& out) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    DeepUnhideAllCommand command(&m.doc, &m.mesh);
    command.redo();
    // Hidden nodes count one each, and the faces and edges of every record are added: 2 nodes plus
    // one record with 3 faces and 1 edge make 6.
    std::uint64_t count = command.hidden_nodes.size();
    for (const HiddenElements& record : command.hidden) {
        count += record.faces.size() + record.edges.size();
    }
    std::cout << "deep-unhide: brought back " << count << " hidden thing(s)\n";
    return m.save(out);
}

// Makes boards as new groups under the root, from the listed faces or from all alive ones. One
// usable face is enough for success: 5 faces with one dead report boards=4 refused=1 and are
// saved.
int cmd_push_face(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::vector<std::uint32_t>& faces, float thickness) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    std::vector<std::uint32_t> selection = faces.empty() ? m.mesh.alive_faces() : faces;
    // Read before the command runs, because the boards are added to this same list; the report
    // shows the growth, such as 1->5 for four boards.
    const std::size_t before = m.doc.root()->children.size();
    PushFacesCommand command(&m.doc, m.doc.root(), &m.mesh, std::move(selection), thickness, "Board", -1);
    command.redo();
    // Only a run without a single board is refused, with code 2 and no save.
    if (command.boards_made == 0) {
        std::cerr << "push-face: no board made (" << command.faces_unusable
                  << " face(s) refused -- zero thickness, or a dead/degenerate face)\n";
        return 2;
    }
    std::cout << "push-face thickness=" << format_g(thickness)
              << " m: boards=" << command.boards_made << " refused=" << command.faces_unusable
              << " groups " << before << "->" << m.doc.root()->children.size() << "\n";
    // These are plain pointers to nodes of the document, so they are read here while both the
    // command and the model are still in scope.
    for (const SceneNode* group : command.groups) {
        std::cout << "  " << group->name << ": faces=" << group->mesh.count_alive_faces()
                  << " naked=" << group->mesh.naked_edge_count()
                  << " volume=" << format_g(group->mesh.compute_volume()) << " m3\n";
    }
    return m.save(out);
}

// The names are turned into nodes during the load, so a bad name ends the command before any line
// is healed. Code 1 is for that or a failed load, 2 for nodes with nothing to clean.
int cmd_remove_lines(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& names) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    RemoveRedundantLinesCommand command(&m.doc, nodes);
    command.redo();
    // An empty list means that no node was changed; the model is then not saved.
    if (command.children.empty()) {
        std::cerr << "remove-lines: nothing redundant\n";
        return 2;
    }
    std::cout << "remove-lines: " << command.edges_healed << " join(s), " << command.curves_erased
              << " loose line(s) erased\n";
    return m.save(out);
}

int cmd_replace_component(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::string& names) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    // The split is at the first comma, so the old name cannot contain one but the target can:
    // "Door,Gate,Left" looks for "Door" and "Gate,Left". Spaces are kept, so "A, B" looks for "
    // B".
    const std::size_t comma = names.find(',');
    if (comma == std::string::npos) {
        std::cerr << "replace-component: --name must be OLD,TARGET\n";
        return 1;
    }
    SceneNode* old_node = m.doc.find_node_by_name(names.substr(0, comma));
    SceneNode* target = m.doc.find_node_by_name(names.substr(comma + 1));
    // Both names must resolve before the command is built, as it is given both nodes.
    if (old_node == nullptr || target == nullptr) {
        std::cerr << "replace-component: no such node\n";
        return 1;
    }
    ReplaceComponentCommand command(&m.doc, {old_node}, target);
    command.redo();
    // Both nodes exist at this point, so a missing instance means the command turned the pair
    // down. That is code 2, against 1 for a bad name.
    if (command.new_instance == nullptr) {
        std::cerr << "replace-component: needs a component to replace and a component target\n";
        return 2;
    }
    // Measured after the swap, so the printed box is that of the new instance in its final place.
    Aabb box;
    m.doc.node_world_bounds(command.new_instance, box);
    std::cout << "replace-component: now " << command.new_instance->definition_id << " over box "
              << xyz_text(box.min) << " .. " << xyz_text(box.max) << "\n";
    return m.save(out);
}

// FROM and TO are material ids, not names. The pair is read after the load, so a malformed one
// also returns 1 and leaves the file unwritten.
int cmd_replace_material(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::string& names) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    std::int64_t from = 0, to = 0;
    if (!parse_material_pair(names, from, to)) {
        std::cerr << "replace-material: --name must be FROM,TO (material ids, -1 = default)\n";
        return 1;
    }
    ReplaceMaterialCommand command(&m.doc, &m.mesh, from, to);
    command.redo();
    // Paint can sit on faces or on nodes, so the command refuses only when both lists are empty. A
    // material found on a single node and on no face is still replaced and saved.
    if (command.face_changes.empty() && command.node_changes.empty()) {
        std::cerr << "replace-material: nothing is painted with " << from << "\n";
        return 2;
    }
    std::cout << "replace-material: " << from << " -> " << to << ": "
              << command.face_changes.size() << " face(s), " << command.node_changes.size()
              << " node(s)\n";
    return m.save(out);
}

// Squares the axes of the named nodes, then lists each node with its resulting red axis and size.
// When no axis needed a change the code is 2 and nothing is saved.
int cmd_reset_axis(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::string& names) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    ResetGroupAxisCommand command(&m.doc, nodes);
    command.redo();
    if (command.resets.empty()) {
        std::cerr << "reset-axis: every axis was already square\n";
        return 2;
    }
    std::cout << "reset-axis: " << command.resets.size() << " re-axed\n";
    // Walks all the named nodes, not only those reset: three names with one crooked axis report "1
    // re-axed" and then print three lines.
    for (SceneNode* node : nodes) {
        const Mesh& own = m.doc.mutable_node_mesh(node);
        Aabb box;
        // Stays 0 x 0 x 0 for a node whose own mesh gives no face box, for example a group that
        // only holds other nodes.
        Vec3 size{0.0f, 0.0f, 0.0f};
        if (own.compute_aabb_of_faces(own.alive_faces(), box)) size = box.max - box.min;
        // The red axis is the node's local x direction carried through its transform: a quarter
        // turn about z shows it as 0,1,0. The size comes from the node's own mesh, so it is
        // measured along the node's axes.
        std::cout << "  " << node->name << ": red axis "
                  << xyz_text(node->transform.transform_vector({1.0f, 0.0f, 0.0f})) << " size "
                  << format_g(size.x) << " x " << format_g(size.y) << " x " << format_g(size.z)
                  << "\n";
    }
    return m.save(out);
}

}  // namespace zelkor
