// The Panel menu's commands on whole groups and instances: group every loose piece, the
// nested explode that also resets axes, the clean-ups of group names, quick 90-degree turns
// and resetting group axes.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/actions/interactive_ops.h"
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

constexpr const char* kUndoHint = " • Ctrl+Z để hoàn tác";

void info_box(AppState& s, const std::string& text) {
    if (shell().backend && s.main_window)
        backend().message_box(s.main_window, text, "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
}

// The selected nodes without null entries, optionally without the open container.
std::vector<SceneNode*> listed_nodes(const AppState& s, bool without_open) {
    std::vector<SceneNode*> out;
    for (SceneNode* n : s.node_selection)
        if (n && !(without_open && n == s.open_node)) out.push_back(n);
    return out;
}

}  // namespace

void do_group_loose_pieces() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> faces = target_faces();
    // The faces on both sides of each selected edge count as selected.
    for (std::uint32_t e : s.selected_edges)
        for (std::uint32_t f : mesh.edge_faces(e))
            if (f < mesh.faces().size() && mesh.faces()[f].alive) faces.push_back(f);
    std::vector<std::uint64_t> curves = selected_curves(s);
    if (faces.empty() && curves.empty() && !s.node_selection.empty()) {
        s.status_text = "Group hàng loạt: vùng chọn không có đối tượng rời nào (chỉ có group/component)";
        return;
    }
    SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    auto* c = static_cast<LooseToGroupsCommand*>(run_command(
        s, std::make_unique<LooseToGroupsCommand>(&s.document, parent, &mesh, std::move(faces), std::move(curves))));
    if (!c || c->groups.empty()) {
        s.status_text = "Group hàng loạt: không có đối tượng rời nào để group";
        return;
    }
    clear_face_selection(s);
    s.selected_edges.clear();
    s.selected_vertices.clear();
    s.selected_curve_ids.clear();
    rebuild_inference_with_index(s.inference, mesh);
    s.scene_dirty = true;
    s.status_text = printed("Group hàng loạt: tạo %zu group", c->groups.size()) + kUndoHint;
}

void do_wex_explode() {
    AppState& s = app();
    std::vector<SceneNode*> groups;
    for (SceneNode* n : listed_nodes(s, true))
        if (n->kind == SceneNode::Group) groups.push_back(n);
    if (groups.empty()) {
        info_box(s, "Vui lòng chọn đối tượng cần Wex Explode");
        return;
    }
    auto* c = static_cast<WexExplodeCommand*>(
        run_command(s, std::make_unique<WexExplodeCommand>(&s.document, s.root_mesh, std::move(groups))));
    std::size_t reset = 0;
    if (c && !c->children.empty())
        if (auto* r = dynamic_cast<ResetGroupAxisCommand*>(c->children.back().get())) reset = r->resets.size();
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
    auto* c = static_cast<WexRenameGroupsCommand*>(
        run_command(s, std::make_unique<WexRenameGroupsCommand>(&s.document, mode)));
    s.status_text = printed("Đã đổi tên %zu group", c ? c->renames.size() : std::size_t{0}) + kUndoHint;
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
    if (mode == 1) info_box(s, "Đã xóa hết ID của ABF\nHãy tiến hành gán lại nhãn để cập nhật ID.");
    if (mode == 2) info_box(s, "Đã xóa hết ID của OC\nHãy tiến hành gán lại nhãn để cập nhật ID.");
}

bool do_quick_rotate(int axis, float angle, bool copy) {
    AppState& s = app();
    std::vector<SceneNode*> nodes = listed_nodes(s, false);
    if (nodes.empty()) {
        s.status_text = "Xoay: chọn group/component trước (hình rời không xoay được)";
        return false;
    }
    if (refuse_if_selection_locked(s, "Xoay")) return false;
    auto* c = static_cast<QuickRotateNodesCommand*>(
        run_command(s, std::make_unique<QuickRotateNodesCommand>(&s.document, std::move(nodes), axis, angle, copy)));
    if (!c || c->rotated.empty()) {
        s.status_text = "Xoay: không xoay được đối tượng nào";
        return false;
    }
    if (copy) {
        s.node_selection.clear();
        for (SceneNode* n : c->rotated)
            if (std::find(s.node_selection.begin(), s.node_selection.end(), n) == s.node_selection.end())
                s.node_selection.push_back(n);
    }
    const char* axis_word = axis == 0 ? "X" : axis == 1 ? "Y" : "Z";
    s.status_text = printed("%s %g° quanh trục %s: %zu đối tượng", copy ? "Xoay bản sao" : "Xoay",
                            static_cast<double>(angle), axis_word, c->rotated.size()) +
                    kUndoHint;
    s.scene_dirty = true;
    return true;
}

void do_quick_rotate(const std::string& arguments) {
    // "axis, angle, copy", written with a point whatever the locale.
    int axis = 2;
    float angle = 0.0f;
    std::string_view rest = arguments;
    const auto next = [&]() {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        return item;
    };
    const std::string_view a = next(), b = next(), c = next();
    std::from_chars(a.data(), a.data() + a.size(), axis);
    std::from_chars(b.data(), b.data() + b.size(), angle);
    do_quick_rotate(axis, angle, c == "true");
}

void do_reset_group_axis() {
    AppState& s = app();
    std::vector<SceneNode*> nodes = listed_nodes(s, false);
    if (nodes.empty()) {
        s.status_text = "Reset Group Axis: chọn group/component trước";
        return;
    }
    auto* c = static_cast<ResetGroupAxisCommand*>(
        run_command(s, std::make_unique<ResetGroupAxisCommand>(&s.document, std::move(nodes))));
    if (!c || c->resets.empty()) {
        s.status_text = "Reset Group Axis: trục đã đúng sẵn, không có gì thay đổi";
        return;
    }
    s.scene_dirty = true;
    s.status_text = printed("Reset Group Axis: đặt lại trục cho %zu group/component", c->resets.size()) + kUndoHint;
}

}  // namespace zelkor
