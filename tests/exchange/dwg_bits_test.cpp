// DWG bit codes: alignment, every code's forms, forbidden codes, texts, handles and the
// byte-level variable-length codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "exchange/dwg_bits.h"
#include "exchange/dwg_writer.h"

namespace zelkor {
namespace {

using dwg_test::BitWriter;

// The end is the count of bits written, so padding in the last byte cannot be read as data. Each
// reader starts at bit 0, so one writer can serve several.
DwgBitReader reader_of(const BitWriter& w) {
    return DwgBitReader(w.bytes.data(), w.bytes.size(), 0, w.bits);
}

TEST(DwgBits, RawCharAtAnyBitPositionJoinsTwoBytes) {
    const std::uint8_t bytes[] = {0b10110011, 0b01011100};
    DwgBitReader r(bytes, 2, 3, 16);
    // From bit 3, the char takes 10011 from the first byte and 010 from the second.
    EXPECT_EQ(r.read_raw_char(), 0b10011010);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.position, 11u);
    EXPECT_EQ(r.read_raw_char(), 0);  // only five bits remain
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.position, 16u);
}

TEST(DwgBits, CompressedCodesRoundTripEveryForm) {
    BitWriter w;
    w.bit(1);  // misalign everything that follows
    const std::uint16_t shorts[] = {0, 1, 255, 256, 257, 65535};
    const std::uint32_t longs[] = {0, 7, 255, 256, 0xFFFFFFFFu};
    const double doubles[] = {0.0, 1.0, -2.5, 1e300};
    const std::uint64_t wide[] = {0, 1, 0x1234, 0x00FFFFFFFFFFFFFFull};
    for (auto v : shorts) w.bs(v);
    for (auto v : longs) w.bl(v);
    for (auto v : doubles) w.bd(v);
    for (auto v : wide) w.bll(v);
    // The second argument is the default, and the four pairs share less and less of it: all eight
    // bytes, the top four (0x3FF00000), the top three (0x40C81C), then none. Reading needs the
    // same defaults in the same order.
    w.dd(3.0, 3.0);
    w.dd(1.0000001, 1.0);
    w.dd(12345.678, 12345.0);
    w.dd(-7.0, 1.0);
    w.rd2(4.5, -4.5);
    DwgBitReader r = reader_of(w);
    r.read_bit();
    // The codes carry no type mark, so values must be read back in the order they were written.
    for (auto v : shorts) EXPECT_EQ(r.read_bitshort(), v);
    for (auto v : longs) EXPECT_EQ(r.read_bitlong(), v);
    for (auto v : doubles) EXPECT_EQ(r.read_bitdouble(), v);
    for (auto v : wide) EXPECT_EQ(r.read_bitlonglong(), v);
    EXPECT_EQ(r.read_bitdouble_default(3.0), 3.0);
    EXPECT_EQ(r.read_bitdouble_default(1.0), 1.0000001);
    EXPECT_EQ(r.read_bitdouble_default(12345.0), 12345.678);
    EXPECT_EQ(r.read_bitdouble_default(1.0), -7.0);
    const Vec3d p = r.read_2rawdouble();
    EXPECT_EQ(p.x, 4.5);
    EXPECT_EQ(p.y, -4.5);
    EXPECT_TRUE(r.ok);
}

TEST(DwgBits, CodeThreeIs256ForShortsAndForbiddenForLongsAndDoubles) {
    BitWriter w;
    w.bb(3);
    // All three readers see the same two set bits. The long and the double return zero, so a
    // caller needs ok to tell a refused code from a real zero.
    DwgBitReader s = reader_of(w);
    EXPECT_EQ(s.read_bitshort(), 256);
    EXPECT_TRUE(s.ok);
    DwgBitReader l = reader_of(w);
    EXPECT_EQ(l.read_bitlong(), 0u);
    EXPECT_FALSE(l.ok);
    DwgBitReader d = reader_of(w);
    EXPECT_EQ(d.read_bitdouble(), 0.0);
    EXPECT_FALSE(d.ok);
}

TEST(DwgBits, DefaultDoubleCodeTwoKeepsTheTwoHighestBytes) {
    const double def = 1.0;  // 0x3FF0000000000000
    BitWriter w;
    w.bb(2);
    for (std::uint8_t b : {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}) w.rc(b);
    DwgBitReader r = reader_of(w);
    const double v = r.read_bitdouble_default(def);
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The first two patch bytes fill the middle as 0x2211 and the next four the low end as
    // 0x66554433, each part lowest byte first.
    EXPECT_EQ(bits, 0x3FF0221166554433ull);
}

TEST(DwgBits, ExtrusionAndThicknessChangeShapeWithTheRelease) {
    BitWriter w;
    w.be(2000, 0, 0, 1);
    w.be(2000, 0, 0, -1);
    w.bt(2000, 0.0);
    w.bt(2000, 2.0);
    w.be(14, 0, 0, 1);
    w.bt(14, 0.0);
    DwgBitReader r = reader_of(w);
    EXPECT_EQ(r.read_extrusion(2000).z, 1.0);
    EXPECT_EQ(r.read_extrusion(2000).z, -1.0);
    EXPECT_EQ(r.read_thickness(2000), 0.0);
    EXPECT_EQ(r.read_thickness(2000), 2.0);
    EXPECT_EQ(r.read_extrusion(14).z, 1.0);
    EXPECT_EQ(r.read_thickness(14), 0.0);
    EXPECT_TRUE(r.ok);
    // Ending exactly at the last written bit shows that each release's form was read at its own
    // length.
    EXPECT_EQ(r.position, w.bits);
}

TEST(DwgBits, TextsBecomeUtf8) {
    BitWriter w;
    // The length is given because the literal holds a zero byte. Reading drops that zero and turns
    // 0xE9 into the two bytes C3 A9.
    w.tv(std::string("A\0\xE9", 3));
    // The surrogate pair is one character, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and comes out
    // as four bytes.
    w.tu(u"\xD83D\xDE00x");
    w.tu(std::u16string(u"a\0b", 3));
    w.tu(u"z\xD800");
    DwgBitReader r = reader_of(w);
    EXPECT_EQ(r.read_text(), "A\xC3\xA9");
    EXPECT_EQ(r.read_unicode_text(), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(r.read_unicode_text(), "ab");
    EXPECT_EQ(r.read_unicode_text(), "z\xED\xA0\x80");  // the lone high surrogate is kept
    EXPECT_TRUE(r.ok);
}

TEST(DwgBits, TextThatRunsOutStopsAndClearsOk) {
    BitWriter w;
    w.bs(200);
    w.rc('a');
    w.rc('b');
    DwgBitReader r = reader_of(w);
    // The length says 200 but two characters follow. They are still returned, so ok is the sign
    // that the text was cut.
    EXPECT_EQ(r.read_text(), "ab");
    EXPECT_FALSE(r.ok);
}

TEST(DwgBits, ColourReadsItsBookNamesOnlyBeforeR2007) {
    BitWriter w;
    w.bs(5);
    w.bb(0);
    w.rl(0xC2FF0000u);
    w.rc(3);
    w.tv("book");
    w.tv("name");
    // This byte marks the end of the names: the 2004 reader must land on it, while the 2007 reader
    // stops before the names.
    w.rc(0x7E);
    DwgBitReader r = reader_of(w);
    r.read_color(2004);
    EXPECT_EQ(r.read_raw_char(), 0x7E);
    DwgBitReader later = reader_of(w);
    later.read_color(2007);
    EXPECT_TRUE(later.ok);
    EXPECT_EQ(later.position, 2u + 8u + 2u + 32u + 8u);
}

TEST(DwgBits, HandlesAreBigEndianAndResolveAgainstTheirObject) {
    BitWriter w;
    w.handle(5, 0x1A2B3C);
    w.handle(8, 0);
    DwgBitReader r = reader_of(w);
    const DwgHandleRef a = r.read_handle();
    EXPECT_EQ(a.code, 5);
    EXPECT_EQ(a.value, 0x1A2B3Cu);
    const DwgHandleRef b = r.read_handle();
    EXPECT_EQ(b.value, 0u);
    struct Case {
        std::uint8_t code;
        std::uint64_t value;
        std::uint64_t expected;
    };
    // Against object 0x2F, code 6 gives the next handle and 8 the previous one, 10 adds the value
    // (0x2F + 4 = 0x33), 12 subtracts it, and 4 takes it as it stands.
    const Case cases[] = {{6, 0, 0x30}, {8, 0, 0x2E}, {10, 4, 0x33}, {12, 3, 0x2C}, {4, 0x99, 0x99}};
    for (const Case& c : cases) EXPECT_EQ(resolve_handle({c.code, c.value}, 0x2F), c.expected);
}

TEST(DwgBits, ReaderStopsAtItsEndInsideTheBuffer) {
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    DwgBitReader r(bytes, 4, 0, 12);
    EXPECT_EQ(r.read_raw_char(), 0xFF);
    EXPECT_EQ(r.read_raw_char(), 0);
    EXPECT_FALSE(r.ok);
    // Both fields are set by hand so that the failure seen next comes from read_bit itself and not
    // from the read before it.
    r.ok = true;
    r.position = 12;
    EXPECT_EQ(r.read_bit(), 0);
    EXPECT_FALSE(r.ok);
    DwgBitReader clipped(bytes, 4, 0, 1000);
    EXPECT_EQ(clipped.end, 32u);
}

TEST(DwgBits, ModularCodes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::uint64_t value;
    };
    // Each byte gives seven bits, lowest group first, and its top bit says that more follow: 0x82
    // 0x01 is 2 + (1 << 7) = 130. Nine bytes fill 63 bits and pass.
    const Case unsigned_cases[] = {
        {{0x05}, true, 5},
        {{0x82, 0x01}, true, 130},
        {{0x80}, false, 0},  // ends inside the code
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0x7FFFFFFFFFFFFFFFull},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, 0},  // 70 bits
    };
    for (const Case& c : unsigned_cases) {
        std::size_t at = 0;
        std::uint64_t v = 0;
        EXPECT_EQ(read_modular_char(c.bytes.data(), c.bytes.size(), at, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(at, c.bytes.size());
        }
    }
    const std::uint8_t negative[] = {0x85, 0x41};  // 5 + (1 << 7), sign set
    std::size_t at = 0;
    std::int64_t s = 0;
    ASSERT_TRUE(read_modular_char_signed(negative, 2, at, s));
    EXPECT_EQ(s, -133);
    // Here each two-byte word, low byte first, gives 15 bits and a continue bit: 0x8001 gives 1
    // and goes on, 0x0002 adds 2 << 15.
    const std::uint8_t ms_two[] = {0x01, 0x80, 0x02, 0x00};
    at = 0;
    std::uint64_t ms = 0;
    ASSERT_TRUE(read_modular_short(ms_two, 4, at, ms));
    EXPECT_EQ(ms, 1u + (2u << 15));
    // Five words are refused although their value bits are all 0, so the limit is on the length of
    // the code.
    const std::uint8_t ms_five[] = {0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0};
    at = 0;
    EXPECT_FALSE(read_modular_short(ms_five, sizeof ms_five, at, ms));
}

TEST(DwgBits, ByteWordsRefuseShortBuffers) {
    const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    std::uint32_t a = 9;
    std::uint64_t b = 9;
    EXPECT_TRUE(read_u32_le(bytes, 4, a));
    EXPECT_EQ(a, 0x08070605u);
    EXPECT_FALSE(read_u32_le(bytes, 5, a));
    // A refused read leaves the output as it was.
    EXPECT_EQ(a, 0x08070605u);
    EXPECT_TRUE(read_u64_le(bytes, 0, b));
    EXPECT_FALSE(read_u64_le(bytes, 1, b));
    // Offset plus 8 wraps round to 5 here, so a bounds check that adds first would let this read
    // through.
    EXPECT_FALSE(read_u64_le(bytes, UINT64_MAX - 2, b));
}

}  // namespace
}  // namespace zelkor
