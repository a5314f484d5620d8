/*
 * Pins down the text helpers with literal byte strings: UTF-8 to UTF-16 and back, opening files by
 * UTF-8 path, and reading environment values. The two directions treat bad input differently:
 * widening gives an empty string, while narrowing substitutes U+FFFD and keeps the rest.
 */
#include "core/persist/text_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/env.h"

using zelkor::env_utf8;
using zelkor::narrow_utf16;
using zelkor::open_file_utf8;
using zelkor::widen_utf8;

TEST(TextHelpers, WidenAndNarrowRoundTripValidText) {
    EXPECT_EQ(widen_utf8(""), u"");
    EXPECT_EQ(narrow_utf16(u""), "");
    EXPECT_EQ(widen_utf8("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(narrow_utf16(u"\u00E9"), "\xC3\xA9");
    // 1 + 3 + 4 + 1 = 9 bytes widen to 5 units, since the emoji takes a surrogate pair.
    const std::string mixed = "a\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, euro sign, emoji, z
    EXPECT_EQ(widen_utf8(mixed), u"a\u20AC\U0001F600z");
    EXPECT_EQ(narrow_utf16(widen_utf8(mixed)), mixed);
}

TEST(TextHelpers, ZeroBytesAreCarriedOver) {
    // The explicit length keeps the bytes after the zero; without it the string would end at "ab".
    const std::string s("ab\0cd", 5);
    std::u16string w = widen_utf8(s);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[2], u'\0');
    EXPECT_EQ(narrow_utf16(w), s);
}

TEST(TextHelpers, InvalidUtf8WidensToEmpty) {
    // In order: cut-off lead byte, stray continuation byte, overlong slash, encoded surrogate,
    // value above U+10FFFF, truncated sequence, five-byte form. "abc\x80" shows that a valid
    // prefix is dropped too.
    for (const char* bad : {"\xE9", "abc\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE2\x82", "\xF8\x88\x80\x80\x80"}) {
        EXPECT_EQ(widen_utf8(bad), u"") << bad;
    }
}

TEST(TextHelpers, UnpairedSurrogatesNarrowToTheReplacementCharacter) {
    EXPECT_EQ(narrow_utf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // The expected literal is split because \xBD followed directly by a would parse as one longer
    // hex escape.
    EXPECT_EQ(narrow_utf16(std::u16string{char16_t(0xDC00), u'a'}),
              "\xEF\xBF\xBD"
              "a");
}

TEST(TextHelpers, OpenFileRefusesBadArgumentsAndMissingFiles) {
    EXPECT_EQ(open_file_utf8("", "rb"), nullptr);
    EXPECT_EQ(open_file_utf8("/etc/hostname", nullptr), nullptr);
    // All 15 bytes count: a C path would end at the zero and name the 13-byte /etc/hostname
    // instead.
    EXPECT_EQ(open_file_utf8(std::string_view("/etc/hostname\0x", 15), "rb"), nullptr);
    EXPECT_EQ(open_file_utf8("/nonexistent/zelkor/none.zelk", "rb"), nullptr);
}

TEST(TextHelpers, OpenFileByANonAsciiPath) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so the template must be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "zelkor-text-XXXXXX").string();
    fs::path dir = ::mkdtemp(tmpl.data());
    const std::string path = (dir / "mod\xC3\xA8le.zelk").string();
    std::FILE* f = open_file_utf8(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    f = open_file_utf8(path, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    fs::remove_all(dir);
}

TEST(TextHelpers, EnvironmentValuesComeBackAsUtf8) {
    zelkor::platform::unset_env("ZELKOR_TEST_UNSET_VALUE");
    EXPECT_EQ(env_utf8("ZELKOR_TEST_UNSET_VALUE"), "");
    zelkor::platform::set_env("ZELKOR_TEST_TEXT_VALUE", "caf\xC3\xA9");
    EXPECT_EQ(env_utf8("ZELKOR_TEST_TEXT_VALUE"), "caf\xC3\xA9");
    zelkor::platform::unset_env("ZELKOR_TEST_TEXT_VALUE");
}
