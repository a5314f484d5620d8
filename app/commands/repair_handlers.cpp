// The repair and clean-up commands beside Fill Holes and Repair Mesh: fixing one class of the
// Solid Check's defects, deleting redundant lines in the selected groups or in the edited mesh,
// and deleting every dimension of the file. Each makes at most one undo step. Cost: the
// inspection and the command, linear in the mesh; the dimension sweep is linear in the nodes
// and definitions.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/solid_check.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/commands/commands_internal.h"
#include "app/commands/mesh_edit_commands.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/command.h"
#include "core/commands/redundant_lines.h"
#include "core/commands/repair_commands.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

void remove_redundant_lines_in_selection() {
    AppState& s = app();
    std::vector<SceneNode*> nodes = selected_nodes(s);
    if (nodes.empty()) {
        s.status_text =
            "X\xc3\xb3\x61 n\xc3\xa9t d\xc6\xb0 th\xe1\xbb\xab\x61: ch\xe1\xbb\x8dn "
            "group/component tr\xc6\xb0\xe1\xbb\x9b\x63";
        return;
    }
    auto* c = static_cast<RemoveRedundantLinesCommand*>(
        run_command(std::make_unique<RemoveRedundantLinesCommand>(&s.document, std::move(nodes))));
    const std::size_t merged = c ? static_cast<std::size_t>(c->edges_healed) : 0;
    const std::size_t loose = c ? static_cast<std::size_t>(c->curves_erased) : 0;
    if (merged == 0 && loose == 0) {
        s.status_text =
            "X\xc3\xb3\x61 n\xc3\xa9t d\xc6\xb0 th\xe1\xbb\xab\x61: kh\xc3\xb4ng c\xc3\xb3 "
            "n\xc3\xa9t d\xc6\xb0 th\xe1\xbb\xab\x61 n\xc3\xa0o";
        return;
    }
    s.status_text = status_format(
        "X\xc3\xb3\x61 n\xc3\xa9t d\xc6\xb0 th\xe1\xbb\xab\x61: g\xe1\xbb\x99p %zu ch\xe1\xbb\x97, "
        "x\xc3\xb3\x61 %zu n\xc3\xa9t r\xe1\xbb\x9di "
        "\xe2\x80\xa2 Ctrl+Z \xc4\x91\xe1\xbb\x83 ho\xc3\xa0n t\xc3\xa1\x63",
        merged, loose);
    s.scene_dirty = true;
}

// After the clean-ups of the whole file: the current tag made valid, the inference rebuilt,
// the picture and the window redrawn.
void finish_file_sweep(AppState& s, gui::WindowId window) {
    ensure_current_tag();
    input_detail::refresh_inference();
    s.scene_dirty = true;
    if (window) backend().invalidate(window);
}

void remove_redundant_lines_in_mesh(gui::WindowId window) {
    AppState& s = app();
    const auto start = std::chrono::steady_clock::now();
    auto command =
        std::make_unique<RemoveRedundantLinesCommand>(&s.document, std::vector<SceneNode*>{});
    command->mesh = &active_mesh(s);
    run_command(std::move(command));
    finish_file_sweep(s, window);
    const double seconds = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count()) /
                           1e9;
    s.status_text =
        "\xc4\x90\xc3\xa3 x\xc3\xb3\x61 \x63\xc3\xa1\x63 line th\xe1\xbb\xab\x61 \xe2\x80\xa2 "
        "Ctrl+Z \xc4\x91\xe1\xbb\x83 ho\xc3\xa0n t\xc3\xa1\x63";
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.5g", seconds);
    show_info_message(std::string("Th\xe1\xbb\x9di gian th\xe1\xbb\xb1\x63 hi\xe1\xbb\x87n: ") +
                      secs + " gi\xc3\xa2y");
}

// The own mesh of every node below NODE, each child before its children, children in order;
// walked with a stack, so a deep tree cannot exhaust the call stack.
void collect_node_meshes(SceneNode& node, std::vector<Mesh*>& out) {
    std::vector<std::pair<SceneNode*, std::size_t>> stack{{&node, 0}};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next >= parent->children.size()) {
            stack.pop_back();
            continue;
        }
        SceneNode* child = parent->children[next++].get();
        out.push_back(&child->mesh);
        stack.emplace_back(child, 0);
    }
}

}  // namespace

void do_delete_all_dimensions(gui::WindowId window) {
    AppState& s = app();
    std::vector<Mesh*> meshes{s.root_mesh};
    collect_node_meshes(*s.document.root(), meshes);
    for (ComponentDefinition& d : s.document.definitions) meshes.push_back(&d.mesh);
    auto compound = std::make_unique<CompoundCommand>("Delete Dimensions");
    for (Mesh* m : meshes)
        if (!m->dimensions().empty()) compound->add(std::make_unique<ClearDimensionsCommand>(m));
    if (compound->children.empty()) {
        s.status_text = "Kh\xc3\xb4ng c\xc3\xb3 Dimension n\xc3\xa0o trong file";
    } else {
        run_command(std::move(compound));
        s.status_text =
            "\xc4\x90\xc3\xa3 x\xc3\xb3\x61 s\xe1\xba\xa1\x63h Dimension trong file \xe2\x80\xa2 "
            "Ctrl+Z \xc4\x91\xe1\xbb\x83 ho\xc3\xa0n t\xc3\xa1\x63";
    }
    finish_file_sweep(s, window);
}

void add_repair_handlers(HandlerTable& table) {
    table.emplace("do_remove_stray_edges",
                  [](gui::WindowId, const std::string&) { remove_redundant_lines_in_selection(); });
    table.emplace("do_purge_stray_lines",
                  [](gui::WindowId w, const std::string&) { remove_redundant_lines_in_mesh(w); });
    table.emplace("do_delete_all_dimensions",
                  [](gui::WindowId w, const std::string&) { do_delete_all_dimensions(w); });
}

}  // namespace zelkor
