// Number and path text of the console front end.
#include "cli/console_text.h"

#include <charconv>

namespace zelkor {

std::string format_g(double value) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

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

}  // namespace zelkor
