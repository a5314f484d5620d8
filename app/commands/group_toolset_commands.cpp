// The Panel menu's commands on whole groups and instances: group every loose piece, the
// nested explode that also resets axes, the clean-ups of group names and resetting group
// axes (the quick turns are actions/wex_commands').
#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/actions/interactive_ops.h"
#include "app/actions/wex_commands.h"
#include "app/commands/node_commands.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/window_input.h"
#include "core/commands/arrays.h"
#include "core/commands/make_group.h"
#include "core/commands/reset_axis.h"
#include "core/commands/wex_commands.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Closes a status line with the reminder that Ctrl+Z takes the step back. The refusals below
// return before it is added, so a line without it means that nothing was put on the history.
constexpr const char* kUndoHint = " • Ctrl+Z để hoàn tác";

// Does nothing until there is both a shell backend and a main window, so the commands below can
// run without a window and still leave their status line.
void info_box(AppState& s, const std::string& text) {
    if (shell().backend && s.main_window)
        backend().message_box(s.main_window, text, "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
}

}  // namespace

void do_group_loose_pieces() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    // These are ids into the edited mesh, the same mesh that goes to the command below; ids from
    // another mesh would name unrelated faces.
    std::vector<std::uint32_t> faces = target_faces();
    // The faces on both sides of each selected edge count as selected.
    for (std::uint32_t e : s.selected_edges)
        for (std::uint32_t f : mesh.edge_faces(e))
            if (f < mesh.faces().size() && mesh.faces()[f].alive) faces.push_back(f);
    std::vector<std::uint64_t> curves = selected_curves(s);
    // Only groups or instances are selected, so the command refuses. Without this test the two
    // empty lists would go on and stand for every loose piece of the edited mesh, which is right
    // only when no node is selected either.
    if (faces.empty() && curves.empty() && !s.node_selection.empty()) {
        s.status_text = "Group hàng loạt: vùng chọn không có đối tượng rời nào (chỉ có group/component)";
        return;
    }
    // New groups go beside the pieces they take: under the open group while one is being edited,
    // else under the model root.
    SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    auto* c = static_cast<LooseToGroupsCommand*>(run_command(
        s, std::make_unique<LooseToGroupsCommand>(&s.document, parent, &mesh, std::move(faces), std::move(curves))));
    // A null result and a command that made no group are reported alike, and the selection stays
    // as it was.
    if (!c || c->groups.empty()) {
        s.status_text = "Group hàng loạt: không có đối tượng rời nào để group";
        return;
    }
    // The loose pieces are inside the new groups now: the groups are what the user has.
    select_after_edit(s, EditSelection::of_nodes(c->groups));
    rebuild_inference_with_index(s.inference, mesh);
    s.scene_dirty = true;
    s.status_text = printed("Group hàng loạt: tạo %zu group", c->groups.size()) + kUndoHint;
}

void do_wex_explode() {
    AppState& s = app();
    std::vector<SceneNode*> groups;
    // Component instances are passed over here; a selection of instances alone therefore ends in
    // the message box below.
    for (SceneNode* n : listed_nodes(s, true))
        if (n->kind == SceneNode::Group) groups.push_back(n);
    if (groups.empty()) {
        info_box(s, "Vui lòng chọn đối tượng cần Wex Explode");
        return;
    }
    auto* c = static_cast<WexExplodeCommand*>(
        run_command(s, std::make_unique<WexExplodeCommand>(&s.document, s.root_mesh, std::move(groups))));
    // The axis reset is looked for as the last child of the explode. If that child is of another
    // type the cast gives null and the count stays 0.
    std::size_t reset = 0;
    if (c && !c->children.empty())
        if (auto* r = dynamic_cast<ResetGroupAxisCommand*>(c->children.back().get())) reset = r->resets.size();
    // The selection may still hold groups that have just been dissolved, so it is dropped before
    // anything reads it again.
    clear_selection();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    s.status_text = printed("Wex Explode: phá %llu group chứa group, đặt lại trục %zu group",
                            static_cast<unsigned long long>(c ? c->groups_exploded : 0), reset) +
                    kUndoHint;
    request_repaint(s);
    info_box(s, "Đã mồ côi hóa tất cả đối tượng \nĐồng thời reset tọa độ theo trục tọa độ của file.");
}

void do_rename_groups(int mode) {
    AppState& s = app();
    // MODE goes to the command unchecked. Unlike the other commands here this one needs no
    // selection, since it is given the whole document.
    auto* c = static_cast<WexRenameGroupsCommand*>(
        run_command(s, std::make_unique<WexRenameGroupsCommand>(&s.document, mode)));
    s.status_text = printed("Đã đổi tên %zu group", c ? c->renames.size() : std::size_t{0}) + kUndoHint;
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
    // Modes 1 and 2 remove ids, so the user is told to label the parts again; mode 0 ends with the
    // status line alone.
    if (mode == 1) info_box(s, "Đã xóa hết ID của ABF\nHãy tiến hành gán lại nhãn để cập nhật ID.");
    if (mode == 2) info_box(s, "Đã xóa hết ID của OC\nHãy tiến hành gán lại nhãn để cập nhật ID.");
}

void do_reset_group_axis() {
    AppState& s = app();
    // Passing false here, where the nested explode passes true, goes with taking instances as well
    // as groups: the list is used unfiltered.
    std::vector<SceneNode*> nodes = listed_nodes(s, false);
    if (nodes.empty()) {
        s.status_text = "Reset Group Axis: chọn group/component trước";
        return;
    }
    auto* c = static_cast<ResetGroupAxisCommand*>(
        run_command(s, std::make_unique<ResetGroupAxisCommand>(&s.document, std::move(nodes))));
    // Axes that already stand right give an empty list of resets, which is reported as no change
    // and leaves the scene undrawn.
    if (!c || c->resets.empty()) {
        s.status_text = "Reset Group Axis: trục đã đúng sẵn, không có gì thay đổi";
        return;
    }
    s.scene_dirty = true;
    s.status_text = printed("Reset Group Axis: đặt lại trục cho %zu group/component", c->resets.size()) + kUndoHint;
}

}  // namespace zelkor
