// Byte-wise name rules and the toolset's fixed tag lists.
#include "core/commands/wex_names.h"

namespace zelkor {

namespace {

// Compares against the ASCII range only, so the bytes of a multi-byte UTF-8 character never count
// as digits.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits starting at i (i itself when none).
std::size_t digits_end(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

}  // namespace

std::string collapse_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (char c : text) {
        if (c == ' ') {
            // A space is only remembered here and written before the next other character, so
            // trailing spaces are never written; while the output is still empty it isn't
            // remembered, which drops leading ones. "  a  b " gives "a b".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.push_back(c);
    }
    return out;
}

std::string double_underscore_to_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The third character must exist and not be a space. "a__b" gives "a b" and "a__" stays,
        // while "a___b" gives "a _b", because the scan resumes after the first two underscores.
        if (text[i] == '_' && i + 2 < text.size() && text[i + 1] == '_' && text[i + 2] != ' ') {
            out.push_back(' ');
            i += 2;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string strip_copy_suffix(std::string_view text) {
    constexpr std::string_view kCopy = "copy ";
    std::string dropped;
    dropped.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Without a digit right after the space the text is kept, so "copy of 3" survives. In
        // "Door copy 12" the match runs through the last digit and leaves "Door " for the collapse
        // below.
        if (text.substr(i, kCopy.size()) == kCopy && i + kCopy.size() < text.size() &&
            is_digit(text[i + kCopy.size()])) {
            i = digits_end(text, i + kCopy.size());
            continue;
        }
        dropped.push_back(text[i]);
        ++i;
    }
    // Collapsing must come before the pair search, because a dropped suffix can leave two spaces
    // between words. "copy copy 3 copy" becomes "copy  copy", then "copy copy", and only then
    // matches as a pair.
    const std::string collapsed = collapse_spaces(dropped);
    constexpr std::string_view kTwice = "copy copy";
    std::string once;
    once.reserve(collapsed.size());
    std::size_t j = 0;
    while (j < collapsed.size()) {
        // The scan goes on behind the pair and doesn't look at its own result again, so "copy copy
        // copy" ends as "copy copy".
        if (std::string_view(collapsed).substr(j, kTwice.size()) == kTwice) {
            once += "copy";
            j += kTwice.size();
            continue;
        }
        once.push_back(collapsed[j]);
        ++j;
    }
    return collapse_spaces(once);
}

std::string strip_abf_id(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '_' && i + 1 < text.size() && text[i + 1] == '_') {
            const std::size_t end = digits_end(text, i + 2);
            // At least one digit and the closing dot are both required. "__12.Door" gives "Door";
            // "__12" has no dot, so it is copied and the last step turns it into "12".
            if (end > i + 2 && end < text.size() && text[end] == '.') {
                i = end + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    // The underscore rule has to run after the ids are gone, since it would consume the
    // underscores that mark them.
    return collapse_spaces(double_underscore_to_space(out));
}

std::string strip_oc_id(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            const std::size_t end = digits_end(text, i + 1);
            // The space after the bracket is part of the match: "[12] Door" gives "Door", while
            // "[12]Door" and a name ending in "[12]" keep their brackets.
            if (end > i + 1 && end + 1 < text.size() && text[end] == ']' && text[end + 1] == ' ') {
                i = end + 2;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return collapse_spaces(double_underscore_to_space(out));
}

std::string clean_group_name(int mode, std::string_view text) {
    if (mode == 0) return strip_copy_suffix(text);
    if (mode == 1) return strip_abf_id(text);
    return strip_oc_id(text);
}

const std::vector<QuickTagPreset>& wex_quick_tag_presets() {
    static const std::vector<QuickTagPreset> presets{
        {"Mặt bằng", "Double-dash triple-dot"},
        {"Cánh/MNK", ""},
        {"Acrylic", "Long-dash dash"},
        {"Nhôm Kính", "Long-dash double-dash"},
        {"Đã Sản Xuất", ""},
        {"Không Sản Xuất", "Dot"},
        {"Đang Sửa", ""},
        {"Đã Sửa", ""},
        {"Chưa Sửa", ""},
        {"Phòng Khách", ""},
        {"Phòng Bếp", ""},
        {"Phòng Ngủ 1", ""},
        {"Phòng Ngủ 2", ""},
        {"Phòng Ngủ 3", ""},
        {"Đèn Led", ""},
    };
    return presets;
}

const std::vector<std::string>& wex_rodorad_tag_names() {
    static const std::vector<std::string> names{
        "orvahome_nesting_hidden", "orvahome_dash_lines", "Wex_Del_Scale", "Wex_Del", "Del",
        "Net", "NetD", "rac", "Ray- Xoa", "Wex_Định vị NK",
    };
    return names;
}

}  // namespace zelkor
