#include "app/selection/edit_selection.h"
#include "app/actions/wex_commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/actions/board_reports.h"
#include "app/actions/chrome_queries.h"
#include "app/actions/material_actions.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/actions/tag_actions.h"
#include "app/dialogs/dialogs.h"
#include "app/actions/display_toggles.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/commands/arrays.h"
#include "core/commands/make_group.h"
#include "core/commands/material_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/tag_commands.h"
#include "core/commands/wex_commands.h"
#include "core/commands/wex_names.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

constexpr const char* kUndoHint = " • Ctrl+Z để hoàn tác";

// The label and marker tags the display modes switch.
constexpr const char* kDisplayModeTags[] = {"ABF_Label", "Fuji_label", "Wex_Arrow", "Wex_Del_Scale", "Wex_Del"};

void after_wex_edit(AppState& s) {
    ensure_current_tag();
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace

std::string wex_rodorad_report(std::uint64_t components, std::uint64_t tags, std::uint64_t materials,
                               std::uint64_t styles, double seconds) {
    char time[64];
    std::snprintf(time, sizeof time, "%.5g", seconds);
    const std::uint64_t sum = components + tags + materials + styles;
    const char* opening = sum == 0 ? "Chà, dọn dẹp sạch dữ" : sum >= 11 ? "Chà, rác gì lắm thế" : "Chà, cũng siêng dọn dẹp đấy";
    return std::string("\n      ^.6     ") + opening + ": @@~\n\n      Components:                  " +
           std::to_string(components) + " đã xóa.\n      Layers-Tags:                    " + std::to_string(tags) +
           " đã xóa.\n      Material:                         " + std::to_string(materials) +
           " đã xóa.\n      Styles:                             " + std::to_string(styles) +
           " đã xóa.\n\n      Thời gian thực thi:  " + time +
           " giây.\n\n      Nên đặt phím tắt để dọn rác liên tục nhé!\n                                            Dova Quen\n";
}

void do_wex_toggle_tags() {
    AppState& s = app();
    if (s.document.tags.size() < 2) {
        s.status_text = "Ẩn / Hiện Tags: file chưa có Tag nào (ngoài Untagged)";
        return;
    }
    auto* c = static_cast<WexToggleTagsCommand*>(run_command(std::make_unique<WexToggleTagsCommand>(&s.document)));
    const bool shown = !c || c->value != 0;
    s.status_text = shown ? "Ẩn / Hiện Tags: đã hiện tất cả Tag (trừ Untagged)"
                          : "Ẩn / Hiện Tags: đã ẩn tất cả Tag (trừ Untagged)";
    after_wex_edit(s);
}

void do_wex_select_by_material() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::int32_t m = -1;
    for (SceneNode* n : s.node_selection)
        if (n && n->material >= 0) {
            m = n->material;
            break;
        }
    if (m < 0)
        for (std::uint32_t f : target_faces())
            if (f < mesh.faces().size() && mesh.faces()[f].alive && mesh.faces()[f].material != 0) {
                m = mesh.faces()[f].material;
                break;
            }
    if (m >= 0)
        s.current_material_index = m;
    else
        m = s.current_material_index;
    MaterialUsers users = collect_material_users(s.document, mesh, m);
    clear_selection();
    s.node_selection = users.nodes;
    s.selected_faces = std::move(users.faces);
    s.primary_face = s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    char counts[96];
    std::snprintf(counts, sizeof counts, "\": %zu group/component, %zu mặt", s.node_selection.size(),
                  s.selected_faces.size());
    s.status_text = "Chọn theo vật liệu \"" + material_name(m) + counts;
    s.scene_dirty = true;
    request_repaint(s);
}

void do_wex_replace_material() { begin_replace_material(); }

void do_wex_monochrome() {
    AppState& s = app();
    auto* c = static_cast<ClearTexturesCommand*>(run_command(std::make_unique<ClearTexturesCommand>(&s.materials)));
    char buf[128];
    std::snprintf(buf, sizeof buf, "Màu đơn sắc: đã gỡ texture của %zu vật liệu", c ? c->cleared.size() : std::size_t{0});
    s.status_text = std::string(buf) + kUndoHint;
    after_wex_edit(s);
}

void do_wex_file_rodorad(std::int32_t level) {
    AppState& s = app();
    if (level < 1 || level > 3) return;
    if (level >= 2 && s.open_node) {
        s.status_text = "Dọn rác: hãy thoát khỏi group đang mở trước";
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (level >= 2) clear_selection();
    auto compound = std::make_unique<CompoundCommand>("Dọn rác file SKP");
    WexDeleteTaggedCommand* deleted = nullptr;
    WexPurgeUnusedCommand* purged = nullptr;
    if (level >= 2) {
        auto del = std::make_unique<WexDeleteTaggedCommand>(
            &s.document, s.root_mesh,
            level == 2 ? wex_rodorad_tag_names() : std::vector<std::string>{"ABF_Label"});
        deleted = del.get();
        compound->add(std::move(del));
    }
    if (level <= 2) {
        auto purge = std::make_unique<WexPurgeUnusedCommand>(&s.document, s.root_mesh, &s.materials);
        purged = purge.get();
        compound->add(std::move(purge));
    }
    run_command(std::move(compound));
    after_wex_edit(s);
    s.status_text = std::string("Dọn rác xong") + kUndoHint;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t components =
        (level == 2 && deleted ? deleted->groups_removed : 0) + (purged ? purged->definitions_removed : 0);
    const std::uint64_t tags = (deleted ? deleted->tags_deleted : 0) + (purged ? purged->tags_removed : 0);
    show_info_message(wex_rodorad_report(components, tags, purged ? purged->materials_removed : 0, 0, seconds));
}

void do_wex_quick_tags() {
    AppState& s = app();
    auto* c = static_cast<WexQuickTagsCommand*>(run_command(std::make_unique<WexQuickTagsCommand>(&s.document)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Đã tạo %zu Tag thường dùng", c ? static_cast<std::size_t>(c->created_count) : std::size_t{0});
    s.status_text = std::string(buf) + kUndoHint;
    after_wex_edit(s);
}

void do_wex_custom_lines() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    std::vector<std::uint64_t> curves = selected_curves(s);
    if (faces.empty() && curves.empty()) {
        s.status_text = "Tạo đường tùy biến: chọn nét hoặc mặt rời trước";
        return;
    }
    std::string name = "Wex Tools";
    if (!prompt_text("Wex Tools - Tạo đường tùy biến",
                     "Layer/Tag (Wex Tools, POCKET_Z1_WEX, CUTON_Z1_WEX, CUTIN_Z1_WEX hoặc tên mới):", name,
                     "Tạo đường tùy biến"))
        return;
    if (name.empty()) {
        show_info_message("Vui lòng chọn hoặc nhập một Layer.");
        return;
    }
    SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    std::vector<SceneNode*> groups;
    {
        // The groups, the tag and the groups' tags are one step: undo takes the tag away
        // again and redo brings the groups back tagged.
        CommandGroupScope group(s.history, "Tạo đường tùy biến");
        auto* loose = static_cast<LooseToGroupsCommand*>(run_command(std::make_unique<LooseToGroupsCommand>(
            &s.document, parent, &active_mesh(s), std::move(faces), std::move(curves))));
        if (loose) groups = loose->groups;
        auto* tag = static_cast<EnsureTagCommand*>(run_command(std::make_unique<EnsureTagCommand>(&s.document, name)));
        const std::int32_t index = tag ? tag->index : -1;
        for (SceneNode* g : groups) run_command(std::make_unique<SetNodeTagCommand>(&s.document, g, index));
    }
    select_after_edit(s, EditSelection::of_nodes(groups));
    s.status_text = "Đã tạo đường tùy biến trên Tag \"" + name + "\"";
    after_wex_edit(s);
}

void set_display_mode(std::int32_t mode) {
    AppState& s = app();
    auto compound = std::make_unique<CompoundCommand>("Chế độ hiển thị");
    for (const char* name : kDisplayModeTags) {
        const int index = s.document.find_tag(name);
        if (index > 0) compound->add(std::make_unique<SetTagVisibleCommand>(&s.document, index, mode == 0));
    }
    if (!compound->children.empty()) run_command(std::move(compound));
    s.world_axes = mode == 0;
    set_face_style(s, mode == 1 ? 4 : 2);
    s.status_text = mode == 0 ? "Chế độ Vẽ" : mode == 1 ? "Chế độ DIM — ẩn vật liệu" : "Chế độ DIM — hiện vật liệu";
    ensure_current_tag();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
}

void toggle_model_info_hover() {
    AppState& s = app();
    bool& on = s.edit.size_hover_on;
    on = !on;
    s.status_text = on ? "Model Info: rê chuột lên đối tượng để xem kích thước • bấm lại để tắt"
                       : "Model Info: đã tắt";
}

void show_selection_size(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    const ScreenPick pick = pick_at_screen(x, y);
    Aabb box;
    if (pick.node) {
        if (!s.document.node_world_bounds(pick.node, box)) return;
    } else {
        // The picked face belongs to the mesh being edited (a group's, while one is open),
        // so it is measured there, in that mesh's own coordinates.
        const Mesh& mesh = active_mesh(s);
        if (pick.face < 0 || static_cast<std::size_t>(pick.face) >= mesh.faces().size()) return;
        if (!mesh.compute_aabb_of_faces({static_cast<std::uint32_t>(pick.face)}, box)) return;
    }
    const Vec3 size = box.max - box.min;
    char text[160];
    std::snprintf(text, sizeof text, "Kích thước: %.0f × %.0f × %.0f mm",
                  static_cast<double>(size.x * 1000.0f), static_cast<double>(size.y * 1000.0f),
                  static_cast<double>(size.z * 1000.0f));
    s.status_text = bounded_status(text, 128);
    request_repaint(s);
}

void do_open_nesting_group() { show_info_message("Không có sơ đồ Nesting mà đòi mở ?"); }

// The selected nodes without null entries, optionally without the open container.
std::vector<SceneNode*> listed_nodes(const AppState& s, bool without_open) {
    std::vector<SceneNode*> out;
    for (SceneNode* n : s.node_selection)
        if (n && !(without_open && n == s.open_node)) out.push_back(n);
    return out;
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
    // The copies are what the user made: they become the selection.
    if (copy) select_after_edit(s, EditSelection::of_nodes(c->rotated));
    const char* axis_word = axis == 0 ? "X" : axis == 1 ? "Y" : "Z";
    s.status_text = printf_text("%s %g° quanh trục %s: %zu đối tượng", copy ? "Xoay bản sao" : "Xoay",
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

}  // namespace zelkor
