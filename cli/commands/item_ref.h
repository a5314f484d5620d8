// The item a collection verb acts on: a non-empty --name wins (FIND gives the
// first item of that name, -1 when none, and the verb's service then fails),
// then --index; without either the verb's "requires --name or --index" line
// goes to standard error. Cost: one lookup.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>

namespace zelkor {

template <typename Find>
bool resolve_item(const std::string& name, bool index_given, std::int32_t index, const char* verb,
                  Find find, int& out) {
    if (!name.empty()) {
        out = find(name);
        return true;
    }
    if (index_given) {
        out = index;
        return true;
    }
    std::cerr << verb << " requires --name or --index\n";
    return false;
}

}  // namespace zelkor
