// UTF-8 / UTF-16 conversion and the UTF-8 file and environment entry points.
#include "core/persist/text_files.h"

#include <cstdint>

#include "core/foundation/utf8.h"
#include "platform/env.h"

namespace zelkor {

std::u16string widen_utf8(std::string_view text) {
    std::u16string out;
    // UTF-16 never takes more units than UTF-8 takes bytes (four bytes give two units), so the
    // buffer need not grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t cp = decode_utf8(text, i);
        // The decoder moves i itself; one bad sequence discards everything converted so far.
        if (cp < 0) return {};
        append_utf16(static_cast<char32_t>(cp), out);
    }
    return out;
}

std::string narrow_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    auto put = [&out](std::uint32_t cp) { append_utf8(cp, out); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            put(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            // Steps past the low half, which would otherwise come out again as U+FFFD.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}

std::FILE* open_file_utf8(std::string_view path, const char* mode) {
    if (path.empty() || mode == nullptr) return nullptr;
    if (path.find('\0') != std::string_view::npos) return nullptr;
    // A view need not end in a zero byte, which fopen requires, hence the copy.
    const std::string p(path);
    return std::fopen(p.c_str(), mode);
}

std::string env_utf8(const char* name) {
    if (name == nullptr) return {};
    return platform::get_env(name).value_or(std::string());
}

}  // namespace zelkor
