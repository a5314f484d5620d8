// Find and Show: a small modeless window (Vietnamese texts) that finds groups
// and component instances by name or by an identifier in their names, selects
// them, and can isolate them (show them, hide everything else) in one undo step
// and later show everything again in one more.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "platform/gui/dialogs.h"

namespace zelkor {

// What the last isolate hid. The nodes and the mesh belong to the document
// that was open then: GENERATION tells whether it still is, and each node is
// checked to be in it before a restore.
struct FindShowHideRecord {
    Mesh* mesh = nullptr;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::uint64_t generation = 0;
    bool empty() const { return nodes.empty() && faces.empty() && edges.empty(); }
};
FindShowHideRecord& find_show_hide_record();
// Another document was adopted (opened, new, recovered): the record names
// nothing of it any more and is emptied.
void forget_find_show_record();
std::uint64_t find_show_document_generation();

inline constexpr std::uint32_t kFindShowPurple = 0x800080;  // 0xRRGGBB
inline constexpr std::uint32_t kFindShowOrange = 0xE67800;

struct FindShowOutcome {
    std::vector<SceneNode*> found;
    std::string result_line;
    std::uint32_t colour = kFindShowPurple;
    bool isolated = false;
};

// One search: selects what QUERY finds (SELECTION is cleared first) and, with
// ISOLATE and a match, shows the found nodes and hides every other top-level
// node and all loose geometry of ROOT_MESH as one step of HISTORY, recording
// what was hidden in RECORD.
FindShowOutcome find_and_show(Document& document, Mesh* root_mesh, CommandHistory& history,
                              std::vector<SceneNode*>& selection, const std::string& query, bool by_identifier,
                              bool isolate, FindShowHideRecord& record);
// Shows again what RECORD names (nodes no longer in DOCUMENT are skipped; a
// record of another document shows nothing) as one step, and empties it.
void restore_find_show(Document& document, CommandHistory& history, FindShowHideRecord& record);

bool find_show_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
// The menu command: creates the window, or brings the open one to the front.
void open_object_search(gui::WindowId window);
gui::DialogHandle* find_show_window();

// The window's selection of nodes. The window's global node selection is not
// part of the shell yet; until it is, the found nodes are kept here.
std::vector<SceneNode*>& find_show_selection();

}  // namespace zelkor
