// Find and Show: a small modeless window (Vietnamese texts) that finds groups
// and component instances by name or by an identifier in their names, selects
// them, and can isolate them (show them, hide everything else) in one undo step
// and later show everything again in one more.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/find_show_record.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "platform/gui/dialogs.h"

namespace zelkor {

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
