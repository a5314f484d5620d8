// The shell's modal prompts over the main window: the one-line text prompt and
// the Stairs prompt, and the dialog host every template dialog of the shell runs
// on (GTK in the program; tests put a headless host in its place). Each prompt
// copies the caller's values into working copies and hands them back only when
// the user confirms.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/dialogs.h"

namespace zelkor {

// The dialog host of the shell; made for the current backend on first use.
gui::DialogHost& dialog_host();
// Puts HOST in its place (null: made again on next use); returns the previous one.
std::unique_ptr<gui::DialogHost> set_dialog_host(std::unique_ptr<gui::DialogHost> host);

// GetDlgItemInt (unsigned): the number of a control's text, or no value when it
// is empty, not all digits or beyond 32 bits.
bool dialog_item_uint(const gui::DialogHandle& dialog, int id, std::uint32_t& value);

// Asks for one line of text: CAPTION over PROMPT, the edit holding VALUE fully
// selected, the confirming button OK_LABEL and "Cancel". True when confirmed
// (VALUE then receives at most 255 UTF-16 units); false, VALUE unchanged, when
// cancelled or when the dialog cannot be shown.
bool prompt_text(const std::string& caption, const std::string& prompt, std::string& value,
                 const std::string& ok_label);

// The Stairs prompt: HEADER, the rise and width texts (at most 127 UTF-16 units
// each come back) and the climbing direction (0 +X, 1 +Y, 2 -X, 3 -Y). True
// when "Place" was pressed; otherwise all three stay unchanged.
bool prompt_stairs(const std::string& header, std::string& rise, std::string& width, std::int32_t& direction);

}  // namespace zelkor
