// Tag reference reader.
#include "cli/commands/tag_ref.h"

#include <charconv>

namespace zelkor {
namespace {

// Leading white space and one sign, then digits to the end, within int64.
bool read_whole_int64(const std::string& text, std::int64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Stops an empty text, a lone sign and a second sign such as "+-5".
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    std::uint64_t magnitude = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, magnitude);
    // Trailing characters fail too, so "12a" is looked up as a name.
    if (ec != std::errc{} || end != last) return false;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    // The negative side reaches one further: -9223372036854775808 passes, the same number without
    // the sign does not.
    if (negative ? magnitude > kLimit : magnitude >= kLimit) return false;
    // Negating in unsigned arithmetic avoids signed overflow at that lowest value.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

// Numbers win: a tag named "7" cannot be reached by that name.
bool parse_tag_ref(const Document& document, const std::string& text, std::int32_t& out) {
    std::int64_t value = 0;
    if (read_whole_int64(text, value)) {
        // 4294967297 becomes 1.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xffffffffu));
        return true;
    }
    const int found = document.find_tag(text);
    out = found;
    return found >= 0;
}

}  // namespace zelkor
