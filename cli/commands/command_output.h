// Output pieces shared by the console's query commands: an id list as
// "key=id0,id1,...\n" and a point as "x,y,z" in the default float notation.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/console_text.h"
#include "core/math/vec.h"

namespace zelkor {

inline void print_id_list(std::ostream& out, std::string_view key,
                          const std::vector<std::uint32_t>& ids) {
    out << key << "=";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) out << ",";
        out << ids[i];
    }
    out << "\n";
}

inline std::string xyz_text(Vec3 p) {
    return format_g(p.x) + "," + format_g(p.y) + "," + format_g(p.z);
}

}  // namespace zelkor
