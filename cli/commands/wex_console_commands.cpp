// The console's clean-up toolset and quick node and tag commands. Every name of a list is
// resolved before the command runs, so an unknown name changes nothing; origins are the
// full product of a node's transform with the zero point, so a broken matrix shows.
#include "cli/commands/wex_console_commands.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include "cli/commands/command_output.h"
#include "cli/commands/node_command_frame.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/arrays.h"
#include "core/commands/explode.h"
#include "core/commands/make_group.h"
#include "core/commands/visibility.h"
#include "core/commands/wex_commands.h"
#include "core/commands/wex_names.h"

namespace zelkor {
namespace {

// The parentheses matter: a braced list would build a two-character string from n and the blank
// instead of n blanks.
std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

// The point (0, 0, 0) carried through the node's local transform.
std::string origin_text(const SceneNode& node) {
    // Only the node's own transform is applied, so the origin of a nested node is given relative
    // to its parent, not in world space.
    return xyz_text(node.transform.transform_point({0.0f, 0.0f, 0.0f}));
}

}  // namespace

// Builds the text only and prints nothing. The runs of blanks are fixed, not computed from the
// width of a count, so a longer number just pushes the words after it to the right.
std::string wex_purge_report(std::uint64_t components, std::uint64_t tags,
                             std::uint64_t materials, std::uint64_t styles, double seconds) {
    const std::uint64_t total = components + tags + materials + styles;
    // The limits are inclusive: counts of 4, 3, 2 and 1 make 10 and still get the middle remark,
    // while 11 gets the last one.
    const char* remark = total == 0    ? "Chà, dọn dẹp sạch dữ"
                         : total <= 10 ? "Chà, cũng siêng dọn dẹp đấy"
                                       : "Chà, rác gì lắm thế";
    char time[64];
    // Five significant digits: 12.345678 becomes "12.346" and 0.0 becomes "0". snprintf takes its
    // decimal point from LC_NUMERIC, which the console start-up holds at "C".
    std::snprintf(time, sizeof time, "%.5g", seconds);
    std::string text = "\n" + spaces(6) + "^.6" + spaces(5);
    text += remark;
    text += ": @@~\n\n" + spaces(6) + "Components:" + spaces(18) + std::to_string(components);
    text += " đã xóa.\n" + spaces(6) + "Layers-Tags:" + spaces(20) + std::to_string(tags);
    text += " đã xóa.\n" + spaces(6) + "Material:" + spaces(25) + std::to_string(materials);
    text += " đã xóa.\n" + spaces(6) + "Styles:" + spaces(29) + std::to_string(styles);
    text += " đã xóa.\n\n" + spaces(6) + "Thời gian thực thi:" + spaces(2) + time;
    text += " giây.\n\n" + spaces(6) + "Nên đặt phím tắt để dọn rác liên tục nhé!\n" + spaces(44) +
            "Orlathen\n";
    return text;
}

int cmd_wex_delete_tagged(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::string& tags) {
    // The model is declared before the command, which keeps pointers into it, so it is destroyed
    // after the command. The other functions here keep the same order.
    WorkingModel m;
    if (!m.load(in)) return 1;
    std::vector<std::string> names = tags.empty() ? wex_rodorad_tag_names() : split_name_list(tags);
    WexDeleteTaggedCommand command(&m.doc, &m.mesh, std::move(names));
    command.redo();
    // The command fills its children during redo, so this test has meaning only after it.
    // Returning here skips the save, and OUT is not written.
    if (command.children.empty()) {
        std::cerr << "wex-delete-tagged: nothing on those tags\n";
        return 2;
    }
    std::cout << "wex-delete-tagged: " << command.groups_removed << " group(s), "
              << command.tags_deleted << " tag(s) deleted\n";
    // The summary is already printed when the save runs, so the exit code, not the text, tells
    // whether OUT was written.
    return m.save(out);
}

int cmd_wex_explode(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    // Names are turned into nodes during the load. A failure ends the run before any command
    // exists, so the model is never half edited.
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    WexExplodeCommand command(&m.doc, &m.mesh, nodes);
    command.redo();
    if (command.children.empty()) {
        std::cerr << "wex-explode: nothing to unwrap or re-axe\n";
        return 2;
    }
    std::cout << "wex-explode: " << command.groups_exploded << " container group(s) exploded, "
              << command.innermost_groups.size() << " leaf group(s) re-axed\n";
    // The leaf groups come from the command after redo, so the origins printed are those of the
    // new axes. The list belongs to the command and must be read while it lives.
    for (const SceneNode* leaf : command.innermost_groups) {
        std::cout << "  " << leaf->name << ": origin " << origin_text(*leaf) << "\n";
    }
    return m.save(out);
}

// Has no nothing-to-do outcome: when nothing had to be hidden it prints zeros, still saves and
// returns the result of the save.
int cmd_wex_isolate(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    // The console names nodes only, so the last two lists are passed empty.
    HideOthersCommand command(m.doc.root(), &m.mesh, nodes, {}, {});
    command.redo();
    std::cout << "wex-isolate: hid " << command.nodes_hidden.size() << " node(s), "
              << command.faces_hidden.size() << " face(s), " << command.edges_hidden.size()
              << " edge(s)\n";
    return m.save(out);
}

int cmd_wex_purge(const std::filesystem::path& in, const std::filesystem::path& out) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    // The materials are handed over beside the document and the mesh because the working model
    // holds them separately, and the purge counts removals there too.
    WexPurgeUnusedCommand command(&m.doc, &m.mesh, &m.materials);
    command.redo();
    // The console has no styles and does not time the purge.
    std::cout << wex_purge_report(command.definitions_removed, command.tags_removed,
                                  command.materials_removed, 0, 0.0);
    // A purge that removed nothing is still saved; its total of 0 only selects the first remark.
    return m.save(out);
}

int cmd_wex_rename(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::string& mode) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    // Each accepted mode sets the number again, and any other word returns before the number is
    // used. The model is loaded first, so an unreadable model is reported ahead of a bad mode.
    std::int32_t number = 0;
    if (mode == "lv0") {
        number = 0;
    } else if (mode == "abf") {
        number = 1;
    } else if (mode == "oc") {
        number = 2;
    } else {
        std::cerr << "wex-rename: --name must be lv0, abf or oc\n";
        return 1;
    }
    WexRenameGroupsCommand command(&m.doc, number);
    command.redo();
    // Success is judged by names that really changed, so a run that leaves each name as it was
    // ends with 2 and writes nothing.
    if (command.renames.empty()) {
        std::cerr << "wex-rename: no group name changed\n";
        return 2;
    }
    std::cout << "wex-rename: " << command.renames.size() << " group(s) renamed\n";
    return m.save(out);
}

int cmd_explode_all(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& names) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    // The node list is passed without a move because the report below walks the same nodes again.
    ExplodeAllInsideCommand command(&m.doc, nodes);
    command.redo();
    if (command.children.empty()) {
        std::cerr << "explode-all: nothing inside to explode\n";
        return 2;
    }
    std::cout << "explode-all: " << command.children.size() << " child node(s) exploded\n";
    for (SceneNode* node : nodes) {
        // Both figures are read after the explode and describe the named node itself: faces in its
        // own mesh, and direct children only, not deeper descendants.
        std::cout << "  " << node->name << ": " << m.doc.mutable_node_mesh(node).count_alive_faces()
                  << " face(s), " << node->children.size() << " child node(s)\n";
    }
    return m.save(out);
}

int cmd_loose_to_groups(const std::filesystem::path& in, const std::filesystem::path& out) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    // The root and the root's mesh are passed together. After redo the same mesh holds what stayed
    // behind, which is why the summary counts its faces.
    LooseToGroupsCommand command(&m.doc, m.doc.root(), &m.mesh, {}, {});
    command.redo();
    if (command.groups.empty()) {
        std::cerr << "loose-to-groups: nothing loose to group\n";
        return 2;
    }
    std::cout << "loose-to-groups: " << command.groups.size() << " group(s), root left with "
              << m.mesh.count_alive_faces() << " face(s)\n";
    for (SceneNode* group : command.groups) {
        // Each new group has its own mesh, so these counts cover the geometry of that group and
        // not of the whole model.
        const Mesh& own = m.doc.mutable_node_mesh(group);
        std::cout << "  " << group->name << ": origin " << origin_text(*group) << ", "
                  << own.count_alive_faces() << " face(s), " << own.count_alive_curves()
                  << " line(s)\n";
    }
    return m.save(out);
}

int cmd_quick_rotate(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& names, std::int32_t axis, float angle, bool copy) {
    WorkingModel m;
    std::vector<SceneNode*> nodes;
    if (!m.load_with_nodes(in, names, nodes)) return 1;
    QuickRotateNodesCommand command(&m.doc, nodes, axis, angle, copy);
    command.redo();
    if (command.rotated.empty()) {
        std::cerr << "quick-rotate: nothing turned\n";
        return 2;
    }
    static constexpr const char* kAxisLetters[] = {"X", "Y", "Z"};
    // The range test protects the array index of the label only: an axis of 5 would print X, while
    // the command has already received the 5 unchanged.
    std::cout << "quick-rotate axis=" << kAxisLetters[axis >= 0 && axis <= 2 ? axis : 0]
              << " degrees=" << format_g(angle) << " copy=" << (copy ? 1 : 0)
              << ": turned=" << command.rotated.size() << "\n";
    for (const SceneNode* node : command.rotated) {
        Aabb box;
        // A node without bounds gets no line of its own but is still included in the turned count
        // above.
        if (!m.doc.node_world_bounds(node, box)) continue;
        // The box is aligned to the world axes and measured after the turn. Corners (0, 0, 0) and
        // (2, 4, 6) give centre (1, 2, 3) and extent 2 x 4 x 6.
        const Vec3 centre = (box.min + box.max) * 0.5f;
        const Vec3 extent = box.max - box.min;
        std::cout << "  " << node->name << ": centre " << xyz_text(centre) << " extent "
                  << format_g(extent.x) << " x " << format_g(extent.y) << " x "
                  << format_g(extent.z) << "\n";
    }
    return m.save(out);
}

int cmd_quick_tags(const std::filesystem::path& in, const std::filesystem::path& out) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    WexQuickTagsCommand command(&m.doc);
    command.redo();
    // Zero added tags is a normal result here: the model is saved all the same.
    std::cout << "quick-tags: " << command.created_count << " tag(s) added\n";
    return m.save(out);
}

int cmd_toggle_tags(const std::filesystem::path& in, const std::filesystem::path& out) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    // The tag list counts Untagged as an entry, so a size of 1 means no tag to toggle. Checking
    // first also keeps the size minus one below at 1 or more: 4 entries are reported as 3.
    if (m.doc.tags.size() <= 1) {
        std::cerr << "toggle-tags: no tags besides Untagged\n";
        return 2;
    }
    WexToggleTagsCommand command(&m.doc);
    command.redo();
    // The value is read after redo, which decides it; one value stands for all the toggled tags,
    // so they end up alike.
    std::cout << "toggle-tags: every tag " << (command.value != 0 ? "shown" : "hidden") << " ("
              << m.doc.tags.size() - 1 << ", Untagged left alone)\n";
    return m.save(out);
}

}  // namespace zelkor
