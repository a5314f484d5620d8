/*
 * Checks number text in both directions against the standard library: written numbers must match
 * std::to_chars byte for byte, and integer reads must accept and refuse what std::from_chars does.
 * Floats are also written and read back through LineCursor to compare their bits. The cache test
 * sends one long stream of values through a single RealTextCache, because what an earlier value
 * left behind is what could spoil a later text. The formatter tests compare block-wise output with
 * a plain loop over one writer. Random inputs come from std::mt19937 with fixed seeds, whose
 * sequence the standard defines, so a failing value turns up again on the next run.
 */
#include "core/persist/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/foundation/parallel.h"

using zelkor::LineCursor;
using zelkor::NumberWriter;

namespace {

// The writer appends through a pointer to s and is a temporary that ends with its statement, so s
// is complete and no longer referred to when it is returned.
std::string real_text(float v) {
    std::string s;
    NumberWriter{&s}.write_real(v);
    return s;
}

}  // namespace

// append_text returns the writer it was given, which is what lets a write follow it in the same
// expression. The two unsigned values are the largest of 32 and 64 bits, so a narrower type on the
// way would change the text.
TEST(NumberWriter, WritesIntegersAndChains) {
    std::string s;
    NumberWriter w{&s};
    w.write_int(-42);
    zelkor::append_text(w, " ").write_uint(4294967295u);
    zelkor::append_text(w, " ").write_size(18446744073709551615ull);
    EXPECT_EQ(s, "-42 4294967295 18446744073709551615");
}

// put_uint (and write_uint through it) gives std::to_chars's text: at every change of digit
// count, at the powers of two and at random values across the whole range.
TEST(NumberWriter, UnsignedTextIsToCharsText) {
    std::vector<std::uint32_t> values = {0, 1, 9, 10, 11, 99, 100, 101, UINT32_MAX, UINT32_MAX - 1};
    // p is 64 bits wide so that the loop can end: after 1000000000 the next power, 10000000000,
    // exceeds UINT32_MAX, while a 32-bit p would never compare greater. The largest value pushed
    // is 1000000001, so the cast loses nothing.
    for (std::uint64_t p = 10; p <= UINT32_MAX; p *= 10) {
        for (const std::uint64_t v : {p - 1, p, p + 1}) values.push_back(static_cast<std::uint32_t>(v));
    }
    // k stops at 31 because shifting a 32-bit value by 32 is undefined. The last round gives
    // 2147483647, 2147483648 and 2147483649, all in range.
    for (int k = 1; k < 32; ++k) {
        const std::uint32_t p = std::uint32_t{1} << k;
        for (const std::uint32_t v : {p - 1, p, p + 1}) values.push_back(v);
    }
    std::mt19937 random(7);
    // The shift by 0 to 31 spreads the draws over every bit length. Unshifted, about three
    // quarters of them would have ten digits and short numbers would hardly appear.
    for (int i = 0; i < 200000; ++i) values.push_back(static_cast<std::uint32_t>(random()) >> (i % 32));
    for (const std::uint32_t v : values) {
        // Ten digits are the most a 32-bit value needs. std::to_chars writes no terminating null,
        // so both texts are measured from the returned end pointers.
        char want[16];
        const char* want_end = std::to_chars(want, want + sizeof want, v).ptr;
        char got[zelkor::kMaxNumberText];
        const char* got_end = zelkor::put_uint(got, v);
        ASSERT_EQ(std::string_view(got, static_cast<std::size_t>(got_end - got)),
                  std::string_view(want, static_cast<std::size_t>(want_end - want)))
            << v;
        std::string s;
        NumberWriter{&s}.write_uint(v);
        ASSERT_EQ(s, std::string_view(want, static_cast<std::size_t>(want_end - want))) << v;
    }
}

TEST(NumberWriter, RealsUseTheShortestRoundTripTextInGeneralLayout) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {2.5f, "2.5"},
        {0.1f, "0.1"},
        {1e-05f, "1e-05"},
        {0.0001f, "0.0001"},
        {100000.f, "100000"},
        {1000000.f, "1e+06"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {123456.7f, "123456.7"},
        {-1.25f, "-1.25"},
        {1234.5678f, "1234.5677"},
    };
    for (const auto& c : cases) EXPECT_EQ(real_text(c.value), c.text) << c.value;
}

// put_real gives std::to_chars's general text for every kind of float: both ends and a
// random spread of every binade (the subnormals, the powers of two whose lower neighbour
// is nearer, the largest), both signs, and decimals with few digits at every scale, where
// the shortest digits and the ties between candidates decide the text.
TEST(NumberWriter, RealsAreTheLibrarysShortestText) {
    std::vector<std::uint32_t> patterns;
    std::mt19937 random(11);
    // Exponent field 255 is left out because it encodes infinities and NaNs, which have their own
    // test. Field 0 gives zero and the subnormals, and field 254 with mantissa 0x7FFFFF is the
    // largest finite float.
    for (std::uint32_t e = 0; e < 255; ++e) {
        for (std::uint32_t m = 0; m < 300; ++m) {
            // The shift binds tighter than the bitwise or, so this joins exponent e to mantissa m.
            // With m = 0 it is a power of two for every normal exponent.
            patterns.push_back(e << 23 | m);
            patterns.push_back(e << 23 | (0x7FFFFFu - m));
        }
        for (int k = 0; k < 1500; ++k) patterns.push_back(e << 23 | (random() & 0x7FFFFFu));
    }
    // The product is formed in double and then rounded to float, so k = 1 at j = -45 becomes the
    // smallest subnormal, about 1.4e-45. Below 100 every k is tried, and from there every seventh.
    for (int j = -45; j <= 38; ++j) {
        for (std::uint32_t k = 1; k < 2000; k += (k < 100 ? 1 : 7)) {
            patterns.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(k * std::pow(10.0, j))));
        }
    }
    for (const std::uint32_t bits : patterns) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float v = std::bit_cast<float>(bits | sign);
            char want[48];
            const char* want_end = std::to_chars(want, want + sizeof want, v, std::chars_format::general).ptr;
            char got[zelkor::kMaxNumberText];
            const char* got_end = zelkor::put_real(got, v);
            ASSERT_EQ(std::string_view(got, static_cast<std::size_t>(got_end - got)),
                      std::string_view(want, static_cast<std::size_t>(want_end - want)))
                << std::hex << (bits | sign);
        }
    }
}

TEST(NumberWriter, NonFiniteRealsAreWrittenAsWordsThatReadBackAsFailures) {
    EXPECT_EQ(real_text(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(real_text(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(real_text(std::numeric_limits<float>::quiet_NaN()), "nan");
    // Both targets start at -1 so that two outcomes can be told apart: the read that fails sets
    // its target to 0, while a read after the failure does not touch its own.
    for (const char* t : {"inf 5", "-inf 5", "nan 5"}) {
        LineCursor c(t);
        float a = -1, b = -1;
        c.read_real(a);
        c.read_real(b);
        EXPECT_EQ(a, 0.0f) << t;
        EXPECT_EQ(b, -1.0f) << t << ": later reads must leave their target";
        EXPECT_TRUE(c.failed);
    }
}

// Every float written and read back gives the same bits: the writer never moves
// geometry, whatever the magnitude.
TEST(NumberWriter, EveryFloatRoundTripsBitForBit) {
    std::mt19937 rng(7);
    // 16777217 is 2^24 + 1, which a float cannot hold, so that literal is already rounded to
    // 16777216 before it is written.
    std::vector<float> values = {123456.7f,
                                 16777217.0f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 -0.0f,
                                 0.1f,
                                 1.0f / 3.0f};
    for (int i = 0; i < 200000; ++i) {
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // Infinities and NaNs are dropped because their words are refused on reading, which would
        // fail the check below.
        if (std::isfinite(f)) values.push_back(f);
    }
    for (float f : values) {
        const std::string t = real_text(f);
        LineCursor c(t);
        float back = 0;
        c.read_real(back);
        ASSERT_FALSE(c.failed) << t;
        // Compared as bits because -0.0f == 0.0f is true, so a lost sign would pass a float
        // comparison.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << t;
        // length counts the characters still unread, so 0 means the read consumed the entire text
        // and not just a valid beginning of it.
        ASSERT_EQ(c.length, 0u);
    }
}

namespace {

// The cache is taken by reference so that entries stored by one call are still there for the next.
std::string cached_text(zelkor::RealTextCache& cache, float v) {
    char buf[zelkor::kMaxNumberText];
    return std::string(buf, cache.put(buf, v));
}

// The slot of the cache's table a value's bits fall in (the top bits of its multiplicative
// hash).
std::uint32_t cache_slot(float v) {
    // The unsigned product wraps modulo 2^32 and the shift keeps its top kTableBits bits; 0.0f,
    // whose bits are all zero, falls in slot 0. Keep this in step with the hash inside
    // RealTextCache, since the pairs that share a slot are picked with it.
    return (std::bit_cast<std::uint32_t>(v) * 0x9E3779B1u) >> (32 - zelkor::RealTextCache::kTableBits);
}

}  // namespace

// A repeated value is copied from the table, so what matters is that a copy is never another
// value's text: values met again, values sharing one slot (a long text after a short one and
// back), -0 beside 0, the widest texts and the words of non-finite values all come out as
// put_real writes them.
TEST(RealTextCache, EveryTextIsPutRealsWhateverCameBefore) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 2.5f,
                                 0.1f,
                                 123456.7f,
                                 1e-05f,
                                 -0.00012345678f,
                                 -1.2345678e-38f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Pairs that share a slot, one short text and one long.
    std::mt19937 rng(11);
    // One float per slot, with 0.0f standing for a slot that has none yet. Random bit patterns
    // rarely have a short decimal form, so what lands here is nearly always a long text.
    std::vector<float> long_in_slot(1u << zelkor::RealTextCache::kTableBits, 0.0f);
    for (int i = 0; i < 400000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(f)) long_in_slot[cache_slot(f)] = f;
    }
    std::size_t shared = 0;
    for (int k = 0; k < 2000; ++k) {
        const float small = static_cast<float>(k);  // short texts: "0" to "1999"
        const float wide = long_in_slot[cache_slot(small)];
        // Skips slots no random value reached, and the case where both values are the same and
        // would not displace each other.
        if (wide == 0.0f || wide == small) continue;
        // The order short, long, short, long makes each value displace the other in both
        // directions, and brings each back after its entry was overwritten.
        for (const float v : {small, wide, small, wide}) values.push_back(v);
        ++shared;
    }
    // Guards the test itself: with few shared slots the loop below would pass without having tried
    // replacement.
    ASSERT_GT(shared, 1000u);
    // Only 700 distinct values, 0 to about 6.99, each met some 71 times, so this part is mainly
    // repeats.
    for (int i = 0; i < 50000; ++i) values.push_back(static_cast<float>(i % 700) * 0.01f);
    zelkor::RealTextCache cache;
    for (const float v : values) ASSERT_EQ(cached_text(cache, v), real_text(v)) << v;
}

// German and French locales write a decimal comma, so text or parsing that followed the locale
// would show up here.
TEST(NumberWriter, OutputDoesNotDependOnTheLocale) {
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};
    for (const char* name : names) {
        // A locale the machine does not have is skipped, so the test passes without checking
        // anything where neither is installed.
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
        }
        // These checks are EXPECT and not ASSERT so that a failure still goes on to the lines that
        // restore the locale; otherwise later tests in the same process would run under it.
        EXPECT_EQ(real_text(1234.5f), "1234.5");
        LineCursor c("2.25");
        float v = 0;
        c.read_real(v);
        EXPECT_EQ(v, 2.25f);
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
}

TEST(LineCursor, ReadsFieldsSkippingBlanksAndStopsAtTheFirstFailure) {
    // Traced: the space and tab are skipped and 12 read up to the vertical tab, then -3, then
    // 4.5e1 as 45. The x makes the fourth read fail and set g to 0, and the 7 is never reached.
    LineCursor c(" \t12\v-3  4.5e1 x 7");
    std::uint32_t a = 9;
    std::int32_t b = 9;
    float f = 9, g = 9;
    std::uint32_t after = 9;
    c.read_uint(a);
    c.read_int(b);
    c.read_real(f);
    c.read_real(g);
    c.read_uint(after);
    EXPECT_EQ(a, 12u);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(f, 45.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(after, 9u) << "a failed cursor leaves later targets alone";
    EXPECT_TRUE(c.failed);
}

// The large integers are each one past a limit: 2^32, 2^31 and 2^64, while 1e39 exceeds the
// largest float, about 3.4e38. Targets start at 5, so finding 0 shows that a refused read clears
// its target.
TEST(LineCursor, RefusesSignsOverflowAndEmptyFields) {
    const struct {
        const char* text;
        int kind;  // 0 uint32, 1 int32, 2 real, 3 uint64
    } refusals[] = {
        {"+1.5", 2}, {"-1", 0},   {"4294967296", 0}, {"2147483648", 1}, {"", 0},
        {"   ", 2},  {"1e39", 2}, {"x1", 2},         {"-", 1},          {"18446744073709551616", 3},
    };
    for (const auto& r : refusals) {
        LineCursor c(r.text);
        std::uint32_t u = 5;
        std::int32_t i = 5;
        float f = 5;
        std::uint64_t z = 5;
        switch (r.kind) {
            case 0:
                c.read_uint(u);
                EXPECT_EQ(u, 0u);
                break;
            case 1:
                c.read_int(i);
                EXPECT_EQ(i, 0);
                break;
            case 2:
                c.read_real(f);
                EXPECT_EQ(f, 0.0f);
                break;
            default:
                c.read_size(z);
                EXPECT_EQ(z, 0u);
                break;
        }
        EXPECT_TRUE(c.failed) << r.text;
    }
}

TEST(LineCursor, FailureLeavesTheCursorInPlace) {
    LineCursor c("1 abc");
    std::uint32_t v = 0;
    c.read_uint(v);
    const char* before = c.text;
    c.read_uint(v);
    // The first read stops at the blank after 1. The failing one steps over that blank and stays
    // on the a, one character further.
    EXPECT_EQ(c.text, before + 1) << "only the blank before the bad field is skipped";
}

namespace {

// What one integer read of TEXT must give, from std::from_chars after the blanks: the value
// (0 on a refusal), whether it failed, and the text left.
template <class T>
void expect_integer_read_as_from_chars(const std::string& text) {
    std::size_t start = 0;
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The bound on
    // size lets a text of blanks alone end with start at its length, where std::from_chars then
    // refuses an empty range.
    while (start < text.size() && (text[start] == ' ' || (text[start] >= 9 && text[start] <= 13))) {
        ++start;
    }
    T want = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + text.size(), want, 10);
    const bool refused = r.ec != std::errc{};
    if (refused) want = 0;
    LineCursor c(text);
    T got = 7;
    // The type picks the read under test. A new type needs its own line here, or got stays 7 and
    // no read takes place.
    if constexpr (std::is_same_v<T, std::uint32_t>) c.read_uint(got);
    if constexpr (std::is_same_v<T, std::uint64_t>) c.read_size(got);
    if constexpr (std::is_same_v<T, std::int32_t>) c.read_int(got);
    EXPECT_EQ(got, want) << '"' << text << '"';
    EXPECT_EQ(c.failed, refused) << '"' << text << '"';
    // On overflow std::from_chars reports the end of the digits, yet the cursor must stay at the
    // start of the field, so a refusal uses start. For "12 34" the end is offset 2 and " 34" is
    // left; a refused "  x" would leave "x".
    const std::size_t left = refused ? start : static_cast<std::size_t>(r.ptr - text.data());
    EXPECT_EQ(std::string(c.text, c.length), text.substr(left)) << '"' << text << '"';
}

template <class T>
void expect_integer_reads_as_from_chars(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) expect_integer_read_as_from_chars<T>(t);
}

}  // namespace

// The integer reads take exactly what std::from_chars takes in base 10: the limits of each
// type and one past them, signs, leading zeros, words glued to the digits, blanks only, and
// random runs of digits of every length up to past the widest type.
TEST(LineCursor, IntegerReadsTakeWhatFromCharsTakes) {
    // In the last entry the literal is split because "\02" would be read as a single octal escape,
    // and the length 3 keeps the characters from the null byte on. Texts are run against every
    // type, so 4294967295 is accepted by both unsigned reads and refused by the signed one.
    std::vector<std::string> texts = {"",
                                      "  ",
                                      "0",
                                      "-0",
                                      "+1",
                                      "-",
                                      "--1",
                                      "- 1",
                                      "007",
                                      "00000000000000000000000042",
                                      " \t12\v-3",
                                      "12abc",
                                      "12 34",
                                      "9x",
                                      "x9",
                                      "1.5",
                                      "4294967295",
                                      "4294967296",
                                      "42949672950",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "-21474836480",
                                      "18446744073709551615",
                                      "18446744073709551616",
                                      "99999999999999999999",
                                      "184467440737095516150",
                                      "\xb9\xb2",
                                      std::string("1\0" "2", 3)};
    std::mt19937 rng(11);
    // Lengths run from 1 to 22 digits, past the 20 of the largest 64-bit value. As 3, 22 and 5
    // share no factor, every length meets every mix of minus sign and trailing " 5" within 330
    // rounds.
    for (int i = 0; i < 3000; ++i) {
        std::string t = (i % 3 == 0) ? "-" : "";
        const int digits = 1 + i % 22;
        for (int k = 0; k < digits; ++k) t.push_back(static_cast<char>('0' + rng() % 10));
        if (i % 5 == 0) t += " 5";
        texts.push_back(t);
    }
    expect_integer_reads_as_from_chars<std::uint32_t>(texts);
    expect_integer_reads_as_from_chars<std::uint64_t>(texts);
    expect_integer_reads_as_from_chars<std::int32_t>(texts);
}

namespace {

// The lines of format_sequential written in chunked blocks; with SINKED the pieces handed
// to a sink, then what the writer's output holds at the end. Every 1,000th line is long, so
// blocks differ in length and a block's text that is used again holds more than the next.
std::string format_all(std::size_t n, bool sinked = false) {
    // Text already in the output before formatting starts must survive and come first, also when a
    // sink takes the pieces.
    std::string out = "head\n";
    std::string pieces;
    const std::function<void(std::string_view)> sink = [&pieces](std::string_view p) {
        pieces.append(p);
    };
    NumberWriter w{&out, nullptr, sinked ? &sink : nullptr};
    // The callback may run on several threads with a writer per block, so it captures nothing and
    // writes only through lw. Its lines must stay the same as those in format_sequential.
    zelkor::format_lines_chunked(w, n, [](NumberWriter& lw, std::size_t i) {
        lw.write_size(i);
        zelkor::append_text(lw, " ").write_real(static_cast<float>(i) * 0.37f);
        if (i % 1000 == 0) zelkor::append_text(lw, std::string(i % 7000, 'x'));
        lw.output->push_back('\n');
    });
    // Without a sink pieces is empty and this is just out. With one, whatever was handed over
    // precedes what remained in out.
    return pieces + out;
}

std::string format_sequential(std::size_t n) {
    std::string out = "head\n";
    NumberWriter w{&out};
    for (std::size_t i = 0; i < n; ++i) {
        w.write_size(i);
        zelkor::append_text(w, " ").write_real(static_cast<float>(i) * 0.37f);
        if (i % 1000 == 0) zelkor::append_text(w, std::string(i % 7000, 'x'));
        out.push_back('\n');
    }
    return out;
}

}  // namespace

TEST(ChunkedFormatter, OutputEqualsTheSequentialOutputForAnyCountAndThreadCount) {
    // 32768 lines are exactly two blocks and 32769 start a third, which is where formatting moves
    // to block texts. The last two counts give 6 and 13 blocks, each ending in a short one.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{32768}, std::size_t{32769},
                          std::size_t{16384 * 5 + 3}, std::size_t{16384 * 12 + 77}}) {
        const std::string expected = format_sequential(n);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which can run
        // to nearly 200000 lines.
        EXPECT_TRUE(format_all(n) == expected) << n;
        EXPECT_TRUE(format_all(n, true) == expected) << n << " through a sink";
        for (int threads : {1, 3}) {
            zelkor::ParallelThreadLimit limit(threads);
            EXPECT_TRUE(format_all(n) == expected) << n << " elements on " << threads << " threads";
            EXPECT_TRUE(format_all(n, true) == expected)
                << n << " elements on " << threads << " threads, through a sink";
        }
    }
}

TEST(ChunkedFormatter, BlocksAreSplitAtSixteenThousandLines) {
    std::vector<std::size_t> firsts;
    std::string out;
    NumberWriter w{&out};
    std::mutex m;
    std::string* main_output = &out;
    std::size_t lines_on_main = 0;
    // Lines of different blocks may be formatted at the same time, hence the lock around the
    // shared vector and counter. Comparing lw.output with the caller's string tells which text a
    // line goes to.
    zelkor::format_lines_chunked(w, 32769, [&](NumberWriter& lw, std::size_t i) {
        std::lock_guard lock(m);
        if (lw.output == main_output) ++lines_on_main;
        if (i % zelkor::kLineBlock == 0) firsts.push_back(i);
    });
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<std::size_t>{0, 16384, 32768}));
    EXPECT_EQ(lines_on_main, 0u) << "three blocks are formatted into block texts";

    std::string small;
    NumberWriter sw{&small};
    std::size_t direct = 0;
    zelkor::format_lines_chunked(sw, 32768, [&](NumberWriter& lw, std::size_t) {
        if (lw.output == &small) ++direct;
    });
    EXPECT_EQ(direct, 32768u) << "two blocks or fewer run on the writer itself";
}

TEST(ChunkedFormatter, AnExceptionInABlockReachesTheCaller) {
    std::string out;
    NumberWriter w{&out};
    EXPECT_THROW(zelkor::format_lines_chunked(w, 100000,
                                              [](NumberWriter&, std::size_t i) {
                                                  if (i == 70000) throw std::bad_alloc();
                                              }),
                 std::bad_alloc);
}
