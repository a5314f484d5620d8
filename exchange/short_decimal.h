// Reading the short decimal numbers that text mesh files are mostly made of ("0.25",
// "-12.5", "1e-3") without the general conversion's cost, to the same float bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/persist/number_text.h"

namespace zelkor {

// Reads the float at P (text up to END) as std::from_chars with chars_format::general reads
// it, for the short form only: an optional minus sign, digits with an optional point (at
// most seven significant digits), and an optional exponent with at least one digit, the
// value being m x 10^k with |k| at most 10. Then m and 10^|k| are exact floats and the
// value is one correctly rounded float operation on them, which is the nearest float that
// from_chars gives. Returns the characters read, or 0 when the text is not of that form
// (the caller then reads it with from_chars).
inline std::size_t read_short_decimal(const char* p, const char* end, float& out) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                        1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr int kMaxDigits = 7;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* s = p;
    const bool negative = s < end && *s == '-';
    if (negative) ++s;
    std::uint32_t m = 0;
    int significant = 0;
    int scale = 0;
    bool any = false;
    const auto take = [&](char c) {
        any = true;
        if (m == 0 && c == '0') return true;  // a leading zero
        if (++significant > kMaxDigits) return false;
        m = m * 10 + static_cast<std::uint32_t>(c - '0');
        return true;
    };
    for (; s < end && digit(*s); ++s) {
        if (!take(*s)) return 0;
    }
    if (s < end && *s == '.') {
        for (++s; s < end && digit(*s); ++s) {
            if (!take(*s)) return 0;
            --scale;
        }
    }
    if (!any) return 0;
    int exponent = 0;
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        const bool below = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+')) ++e;
        if (e >= end || !digit(*e)) return 0;
        for (; e < end && digit(*e); ++e) {
            exponent = exponent * 10 + (*e - '0');
            if (exponent > 1000) return 0;  // far beyond the short form either way
        }
        if (below) exponent = -exponent;
        s = e;
    }
    float v = 0.0f;
    if (m != 0) {
        const int k = scale + exponent;
        if (k < -10 || k > 10) return 0;
        v = static_cast<float>(m);
        v = k < 0 ? v / kPowers[-k] : v * kPowers[k];
    }
    out = negative ? -v : v;
    return static_cast<std::size_t>(s - p);
}

// LineCursor::read_real at C, through read_short_decimal where the text is of its form (a
// text it does not take, a leading blank included, goes to read_real itself).
inline void read_real_quickly(LineCursor& c, float& target) {
    if (c.failed) return;
    float value = 0.0f;
    const std::size_t used = read_short_decimal(c.text, c.text + c.length, value);
    if (used == 0) {
        c.read_real(target);
        return;
    }
    target = value;
    c.text += used;
    c.length -= used;
}

}  // namespace zelkor
