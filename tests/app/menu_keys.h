// The keys a walk types to reach menu items, read from the labels the program builds.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "app/chrome/menu_mnemonics.h"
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

// The keys that reach the menu item ID from ITEMS: each level's marked letter, the top one
// typed with Alt ("" for a level without a letter); false when the item is not there.
inline bool keys_to(const std::vector<gui::MenuItem>& items, int id,
                    std::vector<std::string>& keys) {
    for (const gui::MenuItem& m : items) {
        keys.push_back(access_key(m.label));
        if (m.id == id || keys_to(m.children, id, keys)) return true;
        keys.pop_back();
    }
    return false;
}

// Down-arrow steps from above the first item of ITEMS to the item that is ID or holds it in
// a submenu (separators are skipped by the arrows), or -1 when ITEMS do not hold it.
inline int downs_to(const std::vector<gui::MenuItem>& items, int id) {
    const auto holds = [&](const gui::MenuItem& m, const auto& self) -> bool {
        if (m.id == id) return true;
        for (const gui::MenuItem& c : m.children)
            if (self(c, self)) return true;
        return false;
    };
    int steps = 0;
    for (const gui::MenuItem& item : items) {
        if (item.id == 0 && item.label.empty() && item.children.empty()) continue;
        ++steps;
        if (holds(item, holds)) return steps;
    }
    return -1;
}

}  // namespace zelkor::testing
