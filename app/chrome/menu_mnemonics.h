// Menu mnemonics: the passes that rewrite the labels of the menu bar so that within
// each menu level every Alt letter is unique. Labels are UTF-8 with '&' before the
// mnemonic, "&&" for a literal ampersand and a tab before the shortcut text. Only
// ASCII letters and digits can be mnemonics; they are compared without case.
// Cost: linear in the number of items of a level times the label length.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

struct ParsedMenuLabel {
    std::string display;  // the text before the first tab, single '&' markers removed, "&&" kept
    std::string suffix;   // from the first tab on (the tab included); empty when none
    int mnemonic = -1;    // index in display of the character after the first marker; -1: none
};

ParsedMenuLabel parse_menu_label(std::string_view label);

// Serves the labels matching NAMES first (in the names' order), then the rest in menu
// order, each keeping its marked letter when free or taking the first free one.
std::vector<std::string> priority_mnemonics(const std::vector<std::string>& labels,
                                            const std::vector<std::string>& names);
// Gives every label one unique mnemonic in menu order; with FILL off, labels without a
// marker stay without one.
std::vector<std::string> unique_mnemonics(const std::vector<std::string>& labels, bool fill);

// The most used items of the Tools, Edit and View menus, in the order they are served.
const std::vector<std::string>& menu_priority_names(std::string_view menu);

// Runs priority_mnemonics over the direct items of the bar's Tools, Edit and View menus.
void apply_menu_priorities(std::vector<gui::MenuItem>& bar);
// Runs unique_mnemonics (filling) over every level of MENU, submenus before their parent.
void assign_menu_access_keys(std::vector<gui::MenuItem>& menu);


}  // namespace zelkor
