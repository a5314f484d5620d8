// Find and Show: the search, the isolate and restore steps, and the window.
#include "app/toolsets/find_show.h"

#include <algorithm>
#include <unordered_set>

#include "app/app_state.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/commands/visibility.h"
#include "core/document/name_search.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

// Null while no search window is open. Read it through find_show_window, which drops a handle the
// dialog host no longer knows.
gui::DialogHandle* g_window = nullptr;
// Colour of the last result, kept outside the dialog so that a window opened again starts with it.
std::uint32_t g_result_colour = kFindShowPurple;

// The query's terms as the result line quotes them: the terms "door" and "leg" give "door, leg". A
// query without terms gives an empty string.
std::string joined_terms(const std::string& query) {
    std::string out;
    for (const std::string& t : split_query_terms(query)) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

// "%zu" and "%ls" written into at most 512 characters (the terminator among them).
std::string result_line(const char* before, std::size_t count, const char* middle, const std::string& shown,
                        const char* after) {
    return gui::limit_utf16_units(std::string(before) + std::to_string(count) + middle + shown + after, 511);
}

}  // namespace

// The list does not own its nodes; find_and_show clears and refills it at each search.
std::vector<SceneNode*>& find_show_selection() {
    static std::vector<SceneNode*> selection;
    return selection;
}

// Searches first, then either isolates the matches as one compound history step or only reports
// them. Without a match, ISOLATE has no effect: nothing is run, RECORD stays as it was and the
// result line reports a count of 0.
FindShowOutcome find_and_show(Document& document, Mesh* root_mesh, CommandHistory& history,
                              std::vector<SceneNode*>& selection, const std::string& query, bool by_identifier,
                              bool isolate, FindShowHideRecord& record) {
    FindShowOutcome out;
    out.found = find_nodes_by_query(*document.root(), query, by_identifier);
    const std::string shown = joined_terms(query);
    selection.clear();
    std::unordered_set<const SceneNode*> selected;
    // The set drops null and repeated entries while the selection keeps the order of the search.
    for (SceneNode* n : out.found)
        if (n && selected.insert(n).second) selection.push_back(n);
    if (isolate && !out.found.empty()) {
        auto compound = std::make_unique<CompoundCommand>("Tìm & Hiển thị");
        std::vector<SceneNode*> keep;
        std::unordered_set<const SceneNode*> kept;
        for (SceneNode* n : out.found) {
            // Only a node that is hidden now gets a show command, so undoing the step does not
            // touch the visibility of nodes that were already shown.
            if (!n->visible) compound->add(std::make_unique<SetNodeVisibleCommand>(&document, n));
            // The top-level node above it (itself when it is one): one walk from the root.
            SceneNode* top = document.child_toward(document.root(), n);
            // Hiding works on top-level nodes, so a match deep inside a group keeps the whole
            // branch's top node. Two matches in the same group add that node once.
            if (top && kept.insert(top).second) keep.push_back(top);
        }
        // The two empty lists name no faces or edges to keep, so all loose geometry of the root
        // mesh is hidden.
        auto hide = std::make_unique<HideOthersCommand>(document.root(), root_mesh, keep,
                                                        std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{});
        // Taken before the move: ownership passes to the compound and then to the history, but the
        // command object stays at the same address and can still report what it hid.
        HideOthersCommand* hide_ptr = hide.get();
        compound->add(std::move(hide));
        history.execute(std::move(compound));
        // Read only after execute, since the command knows what it hid once it has run.
        const HiddenSurroundings hidden = hide_ptr->hidden();
        record.mesh = hidden.mesh;
        record.nodes = hidden.nodes;
        record.faces = hidden.faces;
        record.edges = hidden.edges;
        // Ties the record's raw pointers to the present document; restore_find_show ignores them
        // once the generation differs.
        record.generation = find_show_document_generation();
        out.isolated = true;
        out.colour = kFindShowOrange;
        out.result_line = result_line("Chỉ hiện ", out.found.size(), " đối tượng \"", shown, "\" tìm thấy.");
    } else {
        out.colour = kFindShowPurple;
        out.result_line = result_line("Có ", out.found.size(), " đối tượng \"", shown, "\" được tìm thấy.");
    }
    return out;
}

// Builds the list of things to show from RECORD, empties RECORD, and runs a step only if something
// is left to show.
void restore_find_show(Document& document, CommandHistory& history, FindShowHideRecord& record) {
    HiddenSurroundings show;
    // The generation is compared before any recorded pointer is used, because those of another
    // document may point at nodes that no longer exist.
    if (record.generation == find_show_document_generation()) {
        show.mesh = record.mesh;
        for (SceneNode* n : record.nodes)
            if (document.contains_node(n)) show.nodes.push_back(n);
        // The loose geometry belongs to the root's mesh of the same document.
        if (record.mesh == &document.model_mesh()) {
            show.faces = std::move(record.faces);
            show.edges = std::move(record.edges);
        } else {
            // Face and edge indices mean nothing on another mesh, so without a matching mesh only
            // the nodes are shown.
            show.mesh = nullptr;
        }
    }
    // Emptied before the early return, so the window's next press on button 104 searches again
    // even when there was nothing to show.
    record = FindShowHideRecord{};
    if (show.nodes.empty() && show.faces.empty() && show.edges.empty()) return;
    history.execute(std::make_unique<ShowIsolatedCommand>(std::move(show)));
}

namespace {

// Runs one search from the window's controls. Face, edge and curve selections are cleared first,
// so the found nodes replace them as the selection.
void run_find_and_show(gui::DialogHandle& dialog, bool isolate) {
    AppState& s = app();
    const std::string query = dialog.item_text(101, 1023);
    const bool by_id = dialog.is_checked(102);
    // A plain search runs no command and leaves the size alone; a changed size afterwards marks
    // the document modified.
    const std::size_t steps = s.history.size();
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_curve_ids.clear();
    s.hovered_face = -1;
    const FindShowOutcome out = find_and_show(s.document, s.root_mesh, s.history, find_show_selection(), query, by_id,
                                              isolate, find_show_hide_record());
    if (s.history.size() != steps) mark_document_modified();
    // From here button 104 offers to show everything again.
    if (out.isolated) dialog.set_item_text(104, "Hiện lại tất cả");
    g_result_colour = out.colour;
    dialog.set_item_colour(105, g_result_colour);
    dialog.set_item_text(105, out.result_line);
    s.scene_dirty = true;
    if (s.main_window) backend().invalidate(s.main_window);
}

}  // namespace

// Returns true for the messages it handles. Enter (IDOK) and button 103 both run a plain search,
// while button 104 switches between isolating and restoring.
bool find_show_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM) {
    if (message == gui::WM_INITDIALOG) {
        dialog.set_cue_banner(101, "Nhập tên hoặc ID tìm kiếm, phân cách bằng dấu [;]");
        dialog.set_item_colour(105, g_result_colour);
        return true;
    }
    if (message != gui::WM_COMMAND) return false;
    const int id = gui::command_id(wparam);
    AppState& s = app();
    if (id == gui::IDOK || id == 103) {
        run_find_and_show(dialog, false);
        return true;
    }
    if (id == 104) {
        FindShowHideRecord& record = find_show_hide_record();
        // The record decides what the button does, not its label: empty means isolate, filled
        // means restore.
        if (record.empty()) {
            run_find_and_show(dialog, true);
            return true;
        }
        const std::size_t steps = s.history.size();
        restore_find_show(s.document, s.history, record);
        if (s.history.size() != steps) mark_document_modified();
        // A doubled & in a button label is drawn as one; a single & would mark the next character
        // as the access key.
        dialog.set_item_text(104, "Tìm && Hiển thị");
        dialog.set_item_text(105, "");
        s.scene_dirty = true;
        if (s.main_window) backend().invalidate(s.main_window);
        return true;
    }
    if (id == gui::IDCANCEL) {
        dialog.destroy();
        g_window = nullptr;
        return true;
    }
    return false;
}

// The host is asked each time because the window can be gone without having passed through the
// IDCANCEL branch.
gui::DialogHandle* find_show_window() {
    if (g_window && !dialog_host().is_dialog(g_window)) g_window = nullptr;
    return g_window;
}

void open_object_search(gui::WindowId window) {
    if (gui::DialogHandle* open = find_show_window()) {
        open->bring_to_front();
        return;
    }
    std::vector<std::uint16_t> words;
    gui::append_dialog_header(words, 0x90C80840, gui::WS_EX_TOOLWINDOW, 5, 240, 118, u"Tìm kiếm đối tượng", 10,
                              u"Segoe UI");
    using gui::DialogClass;
    // The ids tie the controls to the handlers above: 101 holds the query, 102 the search by ID,
    // 103 searches, 104 isolates or restores, 105 shows the result.
    gui::add_dialog_item(words, gui::kEditStyle, 10, 10, 220, 16, 101, DialogClass::Edit, u"");
    gui::add_dialog_item(words, gui::kCheckBoxStyle, 52, 32, 150, 12, 102, DialogClass::Button,
                         u"Tìm bằng ID [ABF hoặc One Click]");
    gui::add_dialog_item(words, gui::kDefaultButtonStyle, 10, 50, 106, 18, 103, DialogClass::Button, u"Tìm kiếm");
    gui::add_dialog_item(words, gui::kButtonStyle, 124, 50, 106, 18, 104, DialogClass::Button, u"Tìm && Hiển thị");
    gui::add_dialog_item(words, gui::SS_SUNKEN | gui::SS_CENTER, 10, 78, 220, 28, 105, DialogClass::Static, u"");
    g_window = dialog_host().create_dialog(window, words, find_show_dialog_proc, 0);
}

}  // namespace zelkor
