// Helpers of the per-line readers and writers of the native format.
#include "core/persist/line_fields.h"

namespace zelkor {

std::uint64_t header_count(std::string_view header) {
    LineFields f;
    std::string word;
    std::uint64_t count = 0;
    f.reset(header) >> word >> count;
    return count;
}

void append_clean_text(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) {
        char& c = out[i];
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
}

void append_spaced_reals(NumberWriter& w, std::initializer_list<float> values) {
    for (float v : values) {
        w.output->push_back(' ');
        w.write_real(v);
    }
}

std::string_view trim_line_ends(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace zelkor
