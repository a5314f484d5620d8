// Number and path text of the console front end.
#include "cli/console_text.h"

#include <locale>

namespace zelkor {

std::string quoted_path(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::ostringstream classic_text_stream() {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    return s;
}

}  // namespace zelkor
