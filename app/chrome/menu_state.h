// The menu bar's state, set each time one of its popups is about to open: check marks
// and greyed items from the live application state, the Undo and Redo labels after the
// commands they would undo or redo, and the File menu's recent files. Items are found
// by command id within the popup that opens and its submenus; ids it does not hold are
// left alone, so one call serves every popup. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

struct AppState;
struct WindowInputState;

// Each checkable id with whether its check mark is set under the given state.
std::vector<std::pair<int, bool>> menu_check_marks(const AppState& state, const WindowInputState& input);
// Each id that can be greyed with whether it is greyed under the given state.
std::vector<std::pair<int, bool>> menu_grayed_items(const AppState& state, const WindowInputState& input);
// Whether ID is among the ids menu_check_marks decides (built as check items).
bool menu_id_checkable(int id);

// "&Undo <label>\tCtrl+Z" / "&Redo <label>\tCtrl+Y" from the history (the label as it is,
// "&Undo" / "&Redo" alone when it is empty), each with whether it is enabled.
std::pair<std::string, bool> undo_menu_label(const AppState& state);
std::pair<std::string, bool> redo_menu_label(const AppState& state);

// Sets the check marks, the greyed items and the Undo and Redo labels of MENU.
void update_menu_state(gui::MenuHandle menu);
// Replaces the text of the item with ID in MENU (or its submenus) and enables or greys
// it; nothing when there is no such item.
void set_menu_item_label(gui::MenuHandle menu, int id, const std::string& text, bool enabled);

// The label of recent file I (from 0): "&<i+1> <file name>", the name's '&' doubled.
std::string recent_file_menu_label(std::size_t index, const std::string& path);
inline constexpr std::size_t kRecentFilesShown = 9;
// When MENU holds Exit (1005): rebuilds the recent-file items (3280-3288, or the greyed
// "(no recent files)" 3289) just above the separator before Exit.
void refresh_recent_files_menu(gui::MenuHandle menu);

}  // namespace zelkor
