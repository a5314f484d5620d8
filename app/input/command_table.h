// The main window's command ids as data: every id the window handles with the
// name of its handler and the argument the dispatch passes, and the shortcut
// key tables (plain, Shift, Ctrl and Ctrl+Shift keys; Alt, Ctrl+Alt and
// Ctrl+Alt+Shift keys) in the same form. The dispatch looks an id up in a
// sorted list (no scan per message); a handler name that has no function yet
// makes its id act as a gap.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelkor {

using CommandId = std::uint16_t;

// One id: the handler's name ("activate_tool", "do_undo", "inline" for a command the
// window procedure carries out itself) and its argument as text ("" for none; "hwnd"
// for the main window).
struct CommandEntry {
    CommandId id = 0;
    std::string handler;
    std::string argument;
};

// Every handled id, ascending.
const std::vector<CommandEntry>& command_table();
// The entry of ID; empty for a gap.
const CommandEntry* find_command(CommandId id);

// One cell of a key table: a handler and its argument; an empty handler is a dash
// (nothing happens), "rule" a key with its own rule in the window procedure.
struct KeyCell {
    std::string handler;
    std::string argument;
    bool empty() const { return handler.empty(); }
};

// The plain key table: the cell of virtual-key code VK for the modifier column
// 0 none, 1 Shift, 2 Ctrl, 3 Ctrl+Shift; empty for a key the table does not hold.
KeyCell shortcut_cell(std::uint32_t vk, int column);
// The system key table: column 0 Alt (Shift or not, Ctrl up), 1 Ctrl+Alt, 2 Ctrl+Alt+Shift.
KeyCell system_key_cell(std::uint32_t vk, int column);
// Every virtual-key code the two tables hold, ascending.
std::vector<std::uint32_t> shortcut_keys();
std::vector<std::uint32_t> system_keys();

}  // namespace zelkor
