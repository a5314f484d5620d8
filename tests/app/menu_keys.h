// The keys a walk types to reach menu items, read from the labels the program builds.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "app/menu_mnemonics.h"
#include "platform/gui/backend.h"

namespace zelkor::testing {

// The key typed for the label's marked letter ("" when it has none).
inline std::string access_key(const std::string& label) {
    const ParsedMenuLabel p = parse_menu_label(label);
    if (p.mnemonic < 0) return "";
    const unsigned char c =
        static_cast<unsigned char>(p.display[static_cast<std::size_t>(p.mnemonic)]);
    return c < 0x80 ? std::string(1, static_cast<char>(std::tolower(c))) : "";
}

// The item among ITEMS whose shown text starts with PREFIX.
inline const gui::MenuItem* item_named(const std::vector<gui::MenuItem>& items,
                                       const std::string& prefix) {
    for (const gui::MenuItem& m : items)
        if (parse_menu_label(m.label).display.rfind(prefix, 0) == 0) return &m;
    return nullptr;
}

}  // namespace zelkor::testing
