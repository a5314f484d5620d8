/*
 * Decodes and encodes single code points and builds the whole-text conversions on them. The strict
 * decoder decides what is well-formed for the UTF-16 conversion, its length count and the search
 * for the first bad byte; since it does not advance on failure, a caller that goes on must step
 * over the byte itself or loop forever. repair_utf8 does its own byte-range checks instead,
 * because it must know how much of a broken sequence one replacement covers.
 */
#include "core/foundation/utf8.h"

namespace zelkor {

// The caller must ensure i < s.size(), because the lead byte is read before any length check.
std::int32_t decode_utf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    // Written as a subtraction from the size so that it cannot overflow; the bytes left must
    // include the lead and all its continuations.
    if (s.size() - i <= static_cast<std::size_t>(extra)) return -1;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 falls below min, and ED A0 80 decodes
    // to the surrogate D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<std::size_t>(extra) + 1;
    return static_cast<std::int32_t>(cp);
}

std::size_t first_ill_formed_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
        } else if (decode_utf8(text, i) < 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

void append_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void append_utf16(char32_t cp, std::u16string& out) {
    if (cp >= 0x10000) {
        // U+1F600 leaves v = 0xF600, whose top ten bits give D83D and low ten bits DE00.
        const char32_t v = cp - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    // The byte count is enough: one to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t cp = decode_utf8(text, i);
        if (cp < 0) {
            out.push_back(u'\uFFFD');
            ++i;
        } else {
            append_utf16(static_cast<char32_t>(cp), out);
        }
    }
    return out;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t cp = decode_utf8(text, i);
        if (cp < 0) ++i;
        // A failed decode leaves cp at -1 and so counts one unit, matching the single U+FFFD that
        // utf8_to_utf16 writes.
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string repair_utf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Copy the run of ASCII bytes at once.
        std::size_t run = i;
        while (run < n && static_cast<unsigned char>(text[run]) < 0x80) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == n) break;
        // The well-formed byte ranges: the lead byte fixes the count of
        // continuation bytes and the range allowed for the first of them.
        const auto b0 = static_cast<unsigned char>(text[i]);
        int need = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 == 0xE0) {
            need = 2, lo = 0xA0;
        } else if (b0 == 0xED) {
            need = 2, hi = 0x9F;
        } else if (b0 >= 0xE1 && b0 <= 0xEF) {
            need = 2;
        } else if (b0 == 0xF0) {
            need = 3, lo = 0x90;
        } else if (b0 >= 0xF1 && b0 <= 0xF3) {
            need = 3;
        } else if (b0 == 0xF4) {
            need = 3, hi = 0x8F;
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const auto b = static_cast<unsigned char>(text[j]);
            if (b < lo || b > hi) break;
            // Only the first continuation byte has a narrowed range, so the full one is restored
            // for the rest.
            lo = 0x80, hi = 0xBF;
            ++j, ++got;
        }
        if (got == need) {
            out.append(text.data() + i, j - i);
        } else {
            out.append(kReplacement);
        }
        // The byte that broke the sequence is not consumed but examined again as a possible lead:
        // F0 9F 41 becomes one U+FFFD followed by "A". Since j is at least i + 1, the loop always
        // advances.
        i = j;
    }
    return out;
}

}  // namespace zelkor
