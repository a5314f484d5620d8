/*
 * Builds the RodorAd³ options dialog from the option table, turns the chosen scope into a target
 * and runs the clean-up through the document history. The template and the dialog procedure share
 * no layout data: they agree only through control ids computed from the table index. The dialog
 * edits a copy of the options, which the menu command saves and runs only after the dialog was
 * accepted. The other menu commands skip the dialog and go straight to the run with the stored
 * options and a scope taken from the current selection. After a run the selection, current tag and
 * snapping index are brought in line with the changed document before any result is reported.
 */
#include "app/toolsets/rodorad3_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/actions/interactive_ops.h"
#include "app/dialogs/dialogs.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"
#include "generators/rodorad3_command.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/messages.h"

namespace zelkor {

namespace {

constexpr int kGroupBoxId = 90;
constexpr int kScopeLabelId = 99;
constexpr int kNumberLabelId = 98;
// The three scope buttons take the ids 300 to 302, so the scope value is the offset from this
// base, both when checking a button and when reading it back.
constexpr int kScopeRadioId = 300;
// A row's control id is this base plus its index in the option table: row 5 is control 405.
// Filling, tooltips and reading back all rely on it.
constexpr int kOptionId = 400;
constexpr int kTooltipWidth = 320;

// Only newlines at the end go; those inside the help text stay. Text made of newlines alone
// becomes empty, and the dialog then adds no tooltip for it.
std::string without_trailing_newlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

// Lays the dialog out from top to bottom, with y as the top of the next group frame. The height
// starts as 0 and is set at the end, once all rows are placed.
std::vector<std::uint16_t> rodorad3_dialog_template() {
    using gui::DialogClass;
    gui::DialogTemplate t(u"RodorAd\u00b3", 250, 0);
    const std::vector<Rodorad3Option>& table = rodorad3_options();
    // The group names in order of first appearance; a name met again adds to its first group.
    std::vector<std::string> groups;
    for (const Rodorad3Option& o : table)
        if (std::find(groups.begin(), groups.end(), o.group) == groups.end()) groups.push_back(o.group);
    int y = 7;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int n = 0;
        for (const Rodorad3Option& o : table) n += groups[g] == o.group ? 1 : 0;
        // Each row takes 12 units and the frame 15 more: three rows give 51, and with the gap of 3
        // a group at 7 is followed by one at 61.
        const int cy = 12 * n + 15;
        t.add_counted_dialog_item(gui::BS_GROUPBOX, 7, static_cast<std::int16_t>(y), 236, static_cast<std::int16_t>(cy),
                                  static_cast<std::uint16_t>(kGroupBoxId + g), DialogClass::Button,
                                  utf8_to_utf16(groups[g]));
        int row = y + 11;
        // Walks the whole table for each group instead of a filtered list, so i stays the table
        // index that the control id needs, even where a group's rows are not adjacent.
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Rodorad3Option& o = table[i];
            if (groups[g] != o.group) continue;
            const auto ry = static_cast<std::int16_t>(row);
            const auto id = static_cast<std::uint16_t>(kOptionId + i);
            const std::u16string label = utf8_to_utf16(o.label);
            if (o.kind == 0) {
                t.add_counted_dialog_item(gui::kLabelStyle, 14, static_cast<std::int16_t>(row + 1), 30, 10, kScopeLabelId,
                                          DialogClass::Static, label);
                // WS_GROUP on the first button alone starts one radio group for all three, so
                // choosing one clears the others.
                for (int k = 0; k < 3; ++k)
                    t.add_counted_dialog_item(gui::BS_AUTORADIOBUTTON | gui::WS_TABSTOP | (k == 0 ? gui::WS_GROUP : 0),
                                              static_cast<std::int16_t>(46 + 62 * k), ry, 58, 10,
                                              static_cast<std::uint16_t>(kScopeRadioId + k), DialogClass::Button,
                                              utf8_to_utf16(rodorad3_scope_name(k)));
            } else if (o.kind == 1) {
                t.add_counted_dialog_item(gui::kCheckBoxStyle, 14, ry, 222, 10, id, DialogClass::Button, label);
            } else {
                t.add_counted_dialog_item(gui::kLabelStyle, 14, static_cast<std::int16_t>(row + 2), 120, 10,
                                          kNumberLabelId, DialogClass::Static, label);
                t.add_counted_dialog_item(gui::kEditStyle, 140, ry, 50, 12, id, DialogClass::Edit, u"");
            }
            row += 12;
        }
        y += cy + 3;
    }
    const auto buttons = static_cast<std::int16_t>(y + 1);
    t.add_counted_dialog_item(gui::kDefaultButtonStyle, 135, buttons, 50, 14, gui::IDOK, DialogClass::Button, u"RodorAd");
    t.add_counted_dialog_item(gui::kButtonStyle, 189, buttons, 50, 14, gui::IDCANCEL, DialogClass::Button, u"Cancel");
    // The buttons end at y + 15, which leaves a margin of 7 below them.
    t.set_cy(static_cast<std::int16_t>(y + 22));
    return t.words();
}

bool rodorad3_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    const std::vector<Rodorad3Option>& table = rodorad3_options();
    if (message == gui::WM_INITDIALOG) {
        auto* param = reinterpret_cast<Rodorad3DialogParam*>(lparam);
        // Only WM_INITDIALOG carries the parameter, so it is stored for the OK command, which
        // arrives later.
        dialog.set_user_data(param);
        if (!param || !param->settings) return true;
        const Rodorad3Options& o = *param->settings;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const int id = kOptionId + static_cast<int>(i);
            // The table holds pointers to members, so one loop serves every flag and number; the
            // scope row is set separately below.
            if (table[i].kind == 1) dialog.check_button(id, o.*table[i].flag);
            if (table[i].kind == 2) dialog.set_item_text(id, rodorad3_number_text(o.*table[i].number).substr(0, 32));
        }
        dialog.check_radio_button(kScopeRadioId, kScopeRadioId + 2, kScopeRadioId + o.scope);
        if (dialog.create_tooltips(kTooltipWidth)) {
            for (std::size_t j = 0; j < table.size() && j < param->tooltips.size(); ++j)
                if (!param->tooltips[j].empty()) dialog.add_tooltip(kOptionId + static_cast<int>(j), param->tooltips[j]);
        }
        return true;
    }
    // False leaves the message to the dialog's default handling.
    if (message != gui::WM_COMMAND) return false;
    const int id = gui::command_id(wparam);
    if (id == gui::IDCANCEL) {
        dialog.end_dialog(gui::IDCANCEL);
        return true;
    }
    if (id != gui::IDOK) return false;
    auto* param = static_cast<Rodorad3DialogParam*>(dialog.user_data());
    if (param && param->settings) {
        Rodorad3Options& o = *param->settings;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const int control = kOptionId + static_cast<int>(i);
            if (table[i].kind == 1) o.*table[i].flag = dialog.is_checked(control);
            if (table[i].kind != 2) continue;
            // Empty means 0; text that reads as a finite number not below 0 is taken; anything
            // else keeps the previous value.
            const std::string text = dialog.item_text(control, 64);
            std::size_t used = 0;
            const std::optional<double> value = read_c_double(text, used);
            if (text.empty())
                o.*table[i].number = 0.0;
            else if (value && std::isfinite(*value) && *value >= 0.0)
                o.*table[i].number = *value;
        }
        // If no scope button is checked, the scope keeps its former value.
        for (int k = 0; k < 3; ++k) {
            if (!dialog.is_checked(kScopeRadioId + k)) continue;
            o.scope = k;
            break;
        }
    }
    dialog.end_dialog(gui::IDOK);
    return true;
}

// The dialog works on locals through a raw pointer, which holds because dialog_box returns only
// with the dialog's result. The caller's settings are written after OK alone.
bool show_rodorad3_dialog(gui::WindowId owner, Rodorad3Options& settings) {
    Rodorad3Options edited = settings;
    Rodorad3DialogParam param;
    param.settings = &edited;
    // One entry is pushed for every table row, empty or not, so tooltip j belongs to option j.
    for (const Rodorad3Option& o : rodorad3_options()) param.tooltips.push_back(without_trailing_newlines(o.help));
    if (dialog_host().dialog_box(owner, rodorad3_dialog_template(), rodorad3_dialog_proc,
                                 reinterpret_cast<gui::LPARAM>(&param)) != gui::IDOK)
        return false;
    settings = edited;
    return true;
}

bool rodorad3_something_selected(AppState& s) {
    if (!target_faces().empty() || !s.selected_edges.empty() || !selected_curves(s).empty())
        return true;
    for (const SceneNode* n : s.node_selection)
        if (n && n != s.open_node) return true;
    return false;
}

Rodorad3ScopeKind window_rodorad3_scope(AppState& s) {
    return default_rodorad3_scope(!rodorad3_something_selected(s), s.open_node != nullptr);
}

// A scope that has nothing to work on widens to the whole model: Local with no open node, or
// Selected with neither nodes nor loose elements.
Rodorad3Scope make_rodorad3_target(AppState& s, Rodorad3ScopeKind scope) {
    Rodorad3Scope t;
    if (scope == 1) {
        if (s.open_node)
            t.nodes.push_back(s.open_node);
        else
            t.whole_model = true;
    } else if (scope == 2) {
        for (SceneNode* n : s.node_selection)
            if (n && n != s.open_node) t.nodes.push_back(n);
        t.selected_only = true;
        std::vector<std::uint32_t> faces = target_faces();
        std::vector<std::uint64_t> curves = selected_curves(s);
        if (!faces.empty() || !s.selected_edges.empty() || !curves.empty()) {
            // Loose faces, edges and curves belong to the mesh being edited, the open node's or
            // else the root's. The mesh is named only when such elements exist, and run_rodorad3
            // reads that to decide whether to clear the selection.
            t.mesh = s.open_node ? &s.document.mutable_node_mesh(s.open_node) : s.root_mesh;
            t.restricted = true;
            t.faces = std::move(faces);
            t.edges = s.selected_edges;
            t.curves = std::move(curves);
        }
        if (t.nodes.empty() && !t.mesh) t.whole_model = true;
    } else {
        t.whole_model = true;
    }
    return t;
}

void run_rodorad3(AppState& s, const Rodorad3Options& settings, std::int32_t mode) {
    if (!s.root_mesh) return;
    Rodorad3Scope target = make_rodorad3_target(s, settings.scope);
    // Read now, because target is moved into the command below.
    const bool names_mesh = target.mesh != nullptr;
    // A dynamic_cast of null gives null, so the check below covers a command that did not go
    // through. The pointer is needed afterwards for the counters and the statistics.
    auto* run = dynamic_cast<Rodorad3Command*>(
        run_command(s, std::make_unique<Rodorad3Command>(&s.document, s.root_mesh, &s.materials,
                                                         std::move(target), settings, mode)));
    if (!run) return;  // it failed; the status line says so
    // Element ids and nodes the run may have removed are not kept selected.
    if (!run->is_noop() &&
        (names_mesh || run->mesh_steps != 0 || run->counters.hidden_entities_erased != 0))
        clear_selection();
    // A merge may have dropped the current tag; the snaps follow the cleaned mesh.
    ensure_current_tag();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
    // A single pass stops here, so the statistics and validate settings have no effect on modes 1
    // to 6.
    if (mode >= 1 && mode <= 6) {
        s.status_text = rodorad3_status_text(mode, run->counters);
        return;
    }
    if (settings.statistics) show_info_message(run->statistics_text());
    if (const std::uint64_t errors = run->counters.face_merging_errors)
        show_info_message(rodorad3_error_text(errors, errors));
    // Stays as the final text unless validation is on and finds problems left.
    s.status_text = "Done!";
    if (!settings.validate) return;
    if (const std::uint64_t left = count_remaining_problems(s.document)) {
        // The fixed text has 57 characters and a 64-bit count at most 20 digits, so 78 bytes with
        // the terminator fit.
        char text[96];
        std::snprintf(text, sizeof text,
                      "Done! %zu problem(s) remain (Tools > Solid Check lists them)",
                      static_cast<std::size_t>(left));
        s.status_text = text;
    }
}

bool rodorad3_menu_command(AppState& s, gui::WindowId owner, int id) {
    if (id < 3700 || id > 3707) return false;
    Rodorad3Options options = load_rodorad3_options();
    // The stored scope is replaced by one that fits the present selection, also as the dialog's
    // starting choice.
    options.scope = window_rodorad3_scope(s);
    if (id == 3700) {
        // True here means that the command was handled, even when the dialog was cancelled and
        // nothing ran.
        if (!show_rodorad3_dialog(owner, options)) return true;
        save_rodorad3_options(options);
        run_rodorad3(s, options, 0);
        return true;
    }
    // 3701 is the whole clean-up, mode 0; from 3702 the offset gives the pass, so 3704 runs pass
    // 3.
    run_rodorad3(s, options, id == 3701 ? 0 : id - 3701);
    return true;
}

}  // namespace zelkor
