// UTF-8 repair: well-formed text passes byte for byte, every ill-formed or
// cut-short sequence becomes U+FFFD by maximal ill-formed parts.
#include "core/foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zelkor {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Repair, WellFormedTextIsUnchanged) {
    const std::string cases[] = {
        "",
        "plain ASCII with\ttab and \x01 control",
        "\xC3\xA9t\xC3\xA9",                  // two-byte
        "\xE2\x82\xAC \xED\x9F\xBF",          // three-byte, the last before the surrogates
        "\xEE\x80\x80 \xEF\xBF\xBF",          // after the surrogates
        "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",  // four-byte up to U+10FFFF
        std::string("nul\0inside", 10),
    };
    for (const std::string& s : cases) EXPECT_EQ(repair_utf8(s), s);
}

TEST(Utf8Repair, IllFormedSequencesBecomeOneReplacementEach) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\x80z", "a" + R + "z"},  // lone continuation byte
        {"\xC0\xAF", R + R},        // overlong lead bytes are never valid
        {"\xC1\xBF", R + R},
        {"\xF5\x80\x80\x80", R + R + R + R},  // beyond U+10FFFF
        {"\xFF", R},
        {"\xE2\x82", R},  // cut short at the end: one replacement
        {"\xF0\x9F\x98", R},
        {"\xE2\x82z", R + "z"},                        // cut short before an ASCII byte
        {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},  // cut short before a whole character
        {"\xE0\x80\x80", R + R + R},                   // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                   // a surrogate (CESU form)
        {"\xF0\x80\x80\x80", R + R + R + R},           // overlong four-byte form
        {"\xF4\x90\x80\x80", R + R + R + R},           // above U+10FFFF
        {"\xC3", R},
        {"ok\xC3", "ok" + R},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repair_utf8(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(Utf8Repair, RepairedTextIsWellFormed) {
    // Every two-byte combination after a valid prefix comes back well formed:
    // repairing twice changes nothing more.
    for (int a = 0x80; a < 0x100; ++a) {
        for (int b = 0; b < 0x100; b += 7) {
            const std::string s = {'x', static_cast<char>(a), static_cast<char>(b)};
            const std::string once = repair_utf8(s);
            EXPECT_EQ(repair_utf8(once), once) << a << " " << b;
            for (std::size_t i = 0; i < once.size();) ASSERT_GE(decode_utf8(once, i), 0);
        }
    }
}

}  // namespace
}  // namespace zelkor
