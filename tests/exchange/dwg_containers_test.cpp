// The paged containers of DWG files and their LZ schemes: every opcode form, the byte order of
// literal runs, page and section maps, damaged maps and the size bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "exchange/dwg_sections.h"
#include "exchange/dwg_writer.h"

namespace zelkor {
namespace {

using namespace dwg_test;

// Views the string's bytes without copying them, so the string must outlive the pointer and must
// not change while it is in use.
const std::uint8_t* u8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Text with repeats near and far, runs and noise.
std::string sample(std::size_t n, unsigned seed) {
    // The seed alone drives the generator, so equal n and seed give equal bytes, and a failing
    // case can be run again with the same data.
    std::string s;
    std::uint32_t x = seed;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        const unsigned pick = (x >> 16) % 5;
        if (pick == 0 && s.size() > 40) {
            // The size check above keeps s.size() - 20 positive; on a short string the unsigned
            // difference would wrap or be zero. The source starts at least 21 bytes before the
            // end.
            const std::size_t from = (x >> 8) % (s.size() - 20);
            s += s.substr(from, 3 + (x >> 4) % 40);
        } else if (pick == 1) {
            s += std::string(1 + (x >> 5) % 300, static_cast<char>(x >> 24));
        } else {
            s.push_back(static_cast<char>(x >> 13));
        }
    }
    // The last piece can overshoot n, so the surplus is cut.
    s.resize(n);
    return s;
}

TEST(DwgR2007Lz, CompressedStreamsRoundTrip) {
    for (std::size_t n : {1u, 7u, 8u, 23u, 300u, 5000u, 70000u}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::string data = sample(n, seed);
            const std::string packed = lz2007_compress(data);
            std::string out;
            ASSERT_TRUE(decompress_r2007(u8(packed), packed.size(), data.size(), out)) << n << " " << seed;
            ASSERT_EQ(out, data) << n << " " << seed;
        }
    }
}

TEST(DwgR2007Lz, EveryCopyFormDecodes) {
    // The base must be longer than the largest offset in the table, 65,000, or that copy would
    // start before the output.
    const std::string base = sample(70000, 9);
    struct Case {
        std::uint8_t form;
        std::uint32_t offset;
        std::uint32_t length;
    };
    // Each copy follows a literal run and then a copy, so both opcode positions are used.
    const Case cases[] = {{1, 1, 19}, {1, 4000, 50}, {2, 8000, 3}, {2, 1, 18}, {3, 60000, 255},
                          {3, 2, 40}, {4, 65000, 300}, {4, 3, 2000}, {5, 500, 14}, {5, 1, 3}};
    for (const Case& c : cases) {
        for (std::size_t tail_literals : {0u, 3u, 7u, 8u, 300u}) {
            std::vector<Lz2007Token> tokens;
            std::string expected = base;
            // Feeding the base as single literals and naming the form in each copy token fixes the
            // encoding, so the listed forms are used whatever a compressor would have chosen.
            for (char ch : base) tokens.push_back({false, static_cast<std::uint8_t>(ch), 0, 0, 0});
            for (int twice = 0; twice < 2; ++twice) {
                tokens.push_back({true, 0, c.offset, c.length, c.form});
                // The expected bytes are appended one at a time, so a copy may read what it has
                // just written: with offset 1 and length 19 the last byte is repeated 19 times.
                for (std::uint32_t k = 0; k < c.length; ++k) expected.push_back(expected[expected.size() - c.offset]);
            }
            for (std::size_t k = 0; k < tail_literals; ++k) {
                tokens.push_back({false, static_cast<std::uint8_t>(k * 7), 0, 0, 0});
                expected.push_back(static_cast<char>(k * 7));
            }
            const std::string packed = lz2007_encode(tokens);
            std::string out;
            ASSERT_TRUE(decompress_r2007(u8(packed), packed.size(), expected.size(), out))
                << int(c.form) << " " << c.length << " " << tail_literals;
            ASSERT_EQ(out, expected) << int(c.form) << " " << c.length;
        }
    }
}

TEST(DwgR2007Lz, LiteralRunsUseThePublishedByteOrder) {
    std::string source;
    for (int i = 0; i < 35; ++i) source.push_back(static_cast<char>(i));
    std::string out(35, '\0');
    copy_literal_r2007(reinterpret_cast<std::uint8_t*>(out.data()), u8(source), 35);
    std::string expected;
    // The 35 bytes are four groups of eight and three left over. The groups come out last first,
    // 24 to 31 down to 0 to 7, while the order inside a group stays.
    for (int group : {3, 2, 1, 0}) {
        for (int i = 0; i < 8; ++i) expected.push_back(static_cast<char>(group * 8 + i));
    }
    expected += std::string("\x22\x21\x20", 3);  // three left over: reversed
    EXPECT_EQ(out, expected);
    // Every remainder length is a permutation of its bytes.
    for (std::size_t n = 0; n < 64; ++n) {
        std::string src;
        // The bytes 1 to n are distinct and already ascending, so the sorted output equals the
        // source only if each byte was written exactly once.
        for (std::size_t i = 0; i < n; ++i) src.push_back(static_cast<char>(i + 1));
        std::string dst(n, '\0');
        copy_literal_r2007(reinterpret_cast<std::uint8_t*>(dst.data()), u8(src), n);
        std::string sorted = dst;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, src) << n;
    }
}

TEST(DwgR2007Lz, DamagedStreamsFail) {
    std::string out;
    // Empty input fails outright; it does not count as a short result to be filled with zeros.
    EXPECT_FALSE(decompress_r2007(nullptr, 0, 10, out));
    const std::string short_prefix("\x20\x00", 2);
    EXPECT_FALSE(decompress_r2007(u8(short_prefix), 2, 10, out));
    // A literal run longer than the input, and one longer than the output.
    const std::string long_run = std::string(1, '\x05') + "abc";
    EXPECT_FALSE(decompress_r2007(u8(long_run), long_run.size(), 100, out));
    // Opcode 0 announces eight literals, twice the four bytes asked for. The run is refused, not
    // cut to fit.
    const std::string run = std::string(1, '\0') + "abcdefgh";
    EXPECT_FALSE(decompress_r2007(u8(run), run.size(), 4, out));
    // A copy reaching before the output's start.
    std::string far = std::string(1, '\0') + "abcdefgh";
    far += "\x31\xF8";  // offset (0xF8 * 2) + 2 > 8 bytes written
    EXPECT_FALSE(decompress_r2007(u8(far), far.size(), 20, out));
    // An instruction cut short.
    std::string cut = std::string(1, '\0') + "abcdefgh" + "\x12";
    EXPECT_FALSE(decompress_r2007(u8(cut), cut.size(), 20, out));
    // A result shorter than asked for is zero-filled.
    const std::string whole = std::string(1, '\0') + "abcdefgh";
    // The call returns true although the stream ends early, so a caller cannot tell the four added
    // zeros from decoded data by the result.
    ASSERT_TRUE(decompress_r2007(u8(whole), whole.size(), 12, out));
    EXPECT_EQ(out.size(), 12u);
    EXPECT_EQ(out.substr(8), std::string(4, '\0'));
}

TEST(DwgDeinterleave, TakesByteJOfBlockIAtIPlusJTimesK) {
    const std::string data = "adgbehcfi";  // three blocks of three: "abc", "def", "ghi"
    // With three blocks, block 0 takes the bytes at 0, 3 and 6, which are a, b and c.
    EXPECT_EQ(deinterleave_blocks(u8(data), data.size(), 3, 3, 100), "abcdefghi");
    // Input that ends early still gives full blocks: with just "adgbe" there, the places of c, f,
    // h and i become zero.
    EXPECT_EQ(deinterleave_blocks(u8(data), 5, 3, 3, 100), std::string("ab\0de\0g\0\0", 9));
    // The last argument caps the output, here at 4 of 9 bytes.
    EXPECT_EQ(deinterleave_blocks(u8(data), data.size(), 3, 3, 4), "abcd");
}

// ---------------------------------------------------------------------------------------------
// R2004 LZ77

TEST(DwgR2004Lz, EveryOpcodeFormDecodes) {
    // The farthest copy in the table reaches back 30,001 bytes, so the base has to be longer than
    // that.
    const std::string base = sample(40000, 4);
    struct Case {
        std::uint32_t offset;
        std::uint32_t length;
        bool long_form;
    };
    const Case cases[] = {{0, 3, false},      {1023, 14, false},   {100, 33, false}, {16383, 20, false},
                          {5, 34, true},      {200, 600, true},    {16383, 4, false}, {30000, 17, false},
                          {20000, 10, true},  {17000, 900, true}};
    for (const Case& c : cases) {
        for (std::size_t tail : {0u, 1u, 3u, 4u, 18u, 19u, 600u}) {
            std::vector<Lz77Token> tokens;
            std::string expected = base;
            for (char ch : base) tokens.push_back({false, static_cast<std::uint8_t>(ch), 0, 0, false});
            for (int twice = 0; twice < 2; ++twice) {
                tokens.push_back({true, 0, c.offset, c.length, c.long_form});
                for (std::uint32_t k = 0; k < c.length; ++k) {
                    // Offset 0 means the last byte written, hence the extra - 1; in the R2007 test
                    // above the same byte has offset 1.
                    expected.push_back(expected[expected.size() - c.offset - 1]);
                }
            }
            for (std::size_t k = 0; k < tail; ++k) {
                tokens.push_back({false, static_cast<std::uint8_t>(k + 1), 0, 0, false});
                expected.push_back(static_cast<char>(k + 1));
            }
            const std::string packed = lz77_encode(tokens);
            std::string out;
            ASSERT_TRUE(decompress_r2004(u8(packed), packed.size(), expected.size(), out))
                << c.offset << " " << c.length << " " << tail;
            ASSERT_EQ(out, expected) << c.offset << " " << c.length << " " << tail;
        }
    }
    // Here the test compressor picks the tokens itself, while the table above dictates each one.
    for (std::size_t n : {4u, 100u, 5000u, 100000u}) {
        const std::string data = sample(n, 11);
        const std::string packed = lz77_compress(data);
        std::string out;
        ASSERT_TRUE(decompress_r2004(u8(packed), packed.size(), n, out));
        EXPECT_EQ(out, data);
    }
}

TEST(DwgR2004Lz, EdgeCases) {
    std::string out;
    // Only an extended literal length that never ends.
    const std::string zeros(2, '\0');
    EXPECT_FALSE(decompress_r2004(u8(zeros), 2, 10, out));
    // A copy reaching one byte before the output's start fails; offset 0 repeats the last byte.
    std::string before = std::string(1, '\x01') + "abcd";
    before.push_back(static_cast<char>(0x50 | (0 << 2)));  // length 4, offset 4 * b + 0
    before.push_back(1);                                   // offset 4: five back from 4 bytes
    EXPECT_FALSE(decompress_r2004(u8(before), before.size(), 20, out));
    // Four literals and a copy of five from offset 0 repeat the final d five times, which fills
    // exactly the nine bytes asked for. The byte 0x11 ends the stream.
    std::string repeat = std::string(1, '\x01') + "abcd";
    repeat.push_back(0x60);  // length 5, offset 0
    repeat.push_back(0);
    repeat.push_back(0x11);
    ASSERT_TRUE(decompress_r2004(u8(repeat), repeat.size(), 9, out));
    EXPECT_EQ(out, "abcdddddd");
    // A copy longer than what was asked for stops at the expected size.
    std::string runaway = std::string(1, '\x01') + "abcd" + "\x20";
    runaway += std::string(200, '\0');  // a long count of about 51000
    runaway += std::string("\x01\x00\x00", 3);
    // The copy is cut at 50 bytes and the call succeeds: running past the expected size is
    // tolerated, while starting before the output is not.
    ASSERT_TRUE(decompress_r2004(u8(runaway), runaway.size(), 50, out));
    EXPECT_EQ(out.size(), 50u);
    EXPECT_EQ(out.substr(0, 5), "abcdd");
    // An opcode below 0x10 where a copy is expected.
    const std::string bad = std::string(1, '\x01') + "abcd" + "\x05\x05";
    EXPECT_FALSE(decompress_r2004(u8(bad), bad.size(), 20, out));
}

// ---------------------------------------------------------------------------------------------
// R2004-style container

std::vector<Section2004> three_sections() {
    // The order matters, because tests below pick sections by index: 0 is the header, 2 the
    // objects and 4 the preview. The third field is the page size, so the 3,000 header bytes at
    // 0x400 take three pages.
    return {{"AcDb:Header", sample(3000, 1), 0x400},
            {"AcDb:Classes", sample(100, 2)},
            {"AcDb:AcDbObjects", sample(5000, 3), 0x800},
            {"AcDb:Handles", sample(70, 4), 0x7400, false},
            {"AcDb:Preview", sample(900, 5)}};
}

TEST(DwgR2004Container, ReadsTheSectionsItUses) {
    for (int release : {2004, 2010, 2013, 2018}) {
        const std::vector<Section2004> sections = three_sections();
        const std::string file = write_2004_container(release, sections);
        DwgSections out;
        std::string error;
        ASSERT_TRUE(read_r2004_container(file, out, error)) << error;
        EXPECT_EQ(out.size(), 4u);  // the preview is walked past
        for (const Section2004& s : sections) {
            if (s.name == "AcDb:Preview") {
                // A section the importer does not use is absent from the result, not present with
                // empty data.
                EXPECT_EQ(out.count(s.name), 0u);
            } else {
                EXPECT_EQ(out.at(s.name), s.data) << s.name;
            }
        }
    }
}

TEST(DwgR2004Container, Refusals) {
    DwgSections out;
    std::string error;
    std::string file = write_2004_container(2004, three_sections());
    EXPECT_FALSE(read_r2004_container(file.substr(0, 255), out, error));
    EXPECT_EQ(error, "file too short for an R2004+ header");
    std::string bad_id = file;
    bad_id[0x80 + 3] ^= 0x01;
    EXPECT_FALSE(read_r2004_container(bad_id, out, error));
    EXPECT_EQ(error, "encrypted file header did not decrypt (not a DWG, or damaged)");
    // Page map address pointing past the end.
    std::string header(file.substr(0x80, 108));
    auto* raw = reinterpret_cast<std::uint8_t*>(header.data());
    // Scrambling is its own inverse: this call makes the header readable, and the same call on a
    // changed copy puts it back into its stored form. Each case below starts from this readable
    // header, so one field is wrong at a time.
    scramble_r2004_header(raw, header.size());
    std::string moved = header;
    // The file size is the first address past the last byte, the smallest one that lies outside.
    set_u64(moved, 0x54, file.size());
    scramble_r2004_header(reinterpret_cast<std::uint8_t*>(moved.data()), moved.size());
    std::string far = file;
    far.replace(0x80, 108, moved);
    EXPECT_FALSE(read_r2004_container(far, out, error));
    EXPECT_EQ(error, "the page map could not be read (damaged or incomplete file)");
    // Section map id absent from the page map.
    std::string lost = header;
    // The page map is intact, so reading gets one step further before id 999 is looked up; the
    // message therefore names the section map.
    set_u32(lost, 0x5C, 999);
    scramble_r2004_header(reinterpret_cast<std::uint8_t*>(lost.data()), lost.size());
    std::string no_map = file;
    no_map.replace(0x80, 108, lost);
    EXPECT_FALSE(read_r2004_container(no_map, out, error));
    EXPECT_EQ(error, "the section map could not be read (damaged or incomplete file)");
}

TEST(DwgR2004Container, ImpossibleSizesAreRefusedByName) {
    // The first size is one above 0x20000000. The second needs 41 bits and would turn into 0 if it
    // were cut to 32.
    for (std::uint64_t size : {std::uint64_t(0x20000001), std::uint64_t(1) << 40}) {
        Options2004 options;
        options.size_override_section = 2;
        options.size_override = size;
        const std::string file = write_2004_container(2004, three_sections(), options);
        DwgSections out;
        std::string error;
        EXPECT_FALSE(read_r2004_container(file, out, error));
        EXPECT_EQ(error, "section \"AcDb:AcDbObjects\" declares an impossible size (damaged file)");
    }
    // Beyond 256 bytes per byte of file, but below the absolute bound.
    Options2004 options;
    // At 256 bytes per byte of file, 0x10000000 would need a file of 1 MiB, while the five
    // sections hold 9,070 bytes of data in all.
    options.size_override_section = 0;
    options.size_override = 0x10000000;
    const std::string file = write_2004_container(2004, three_sections(), options);
    DwgSections out;
    std::string error;
    EXPECT_FALSE(read_r2004_container(file, out, error));
    EXPECT_EQ(error, "section \"AcDb:Header\" declares an impossible size (damaged file)");
    // A section the importer does not read may announce it: it is walked past.
    options.size_override_section = 4;
    ASSERT_TRUE(read_r2004_container(write_2004_container(2004, three_sections(), options), out, error));
}

TEST(DwgR2004Container, MissingPagesLeaveZerosAndCutTablesKeepWhatCameBefore) {
    Options2004 options;
    options.drop_page = 2;  // the second page of the header section
    const std::vector<Section2004> sections = three_sections();
    const std::string file = write_2004_container(2004, sections, options);
    DwgSections out;
    std::string error;
    ASSERT_TRUE(read_r2004_container(file, out, error)) << error;
    const std::string& header = out.at("AcDb:Header");
    // The header's pages hold 1,024, 1,024 and 952 bytes. Dropping the middle one leaves zeros in
    // its place, so the third keeps its offset. The call still returns true, so the result does
    // not report the loss.
    EXPECT_EQ(header.substr(0, 0x400), sections[0].data.substr(0, 0x400));
    EXPECT_EQ(header.substr(0x400, 0x400), std::string(0x400, '\0'));
    EXPECT_EQ(header.substr(0x800), sections[0].data.substr(0x800));
    // Without a gap entry the offsets still come out right.
    Options2004 plain;
    plain.gap_entry = false;
    // Clearing makes sure that the header compared next comes from this second read.
    out.clear();
    ASSERT_TRUE(read_r2004_container(write_2004_container(2004, sections, plain), out, error));
    EXPECT_EQ(out.at("AcDb:Header"), sections[0].data);
}

// ---------------------------------------------------------------------------------------------
// R2007 container

std::vector<Section2007> sections_2007() {
    // The four sections the importer uses come first and the preview last, so a loop over indices
    // 0 to 3 covers the ones expected in the result.
    return {{"AcDb:Header", sample(3000, 1), 0x400},
            {"AcDb:Classes", sample(100, 2)},
            {"AcDb:AcDbObjects", sample(5000, 3), 0x800, 1},
            {"AcDb:Handles", sample(700, 4), 0x7400, 4, false},
            {"AcDb:Preview", sample(900, 5)}};
}

TEST(DwgR2007Container, ReadsTheSectionsItUses) {
    for (std::uint64_t correction : {0u, 1u, 3u}) {
        for (bool compress_header : {true, false}) {
            Options2007 options;
            options.correction = correction;
            options.compress_header = compress_header;
            // Negative ids follow the header flag, so both settings are run without a third loop.
            options.negative_ids = compress_header;
            const std::vector<Section2007> sections = sections_2007();
            DwgSections out;
            std::string error;
            ASSERT_TRUE(read_r2007_container(write_2007_container(sections, options), out, error)) << error;
            EXPECT_EQ(out.size(), 4u);
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.at(sections[i].name), sections[i].data);
        }
    }
}

TEST(DwgR2007Container, RefusalsAndDamage) {
    DwgSections out;
    std::string error;
    std::string file = write_2007_container(sections_2007());
    EXPECT_FALSE(read_r2007_container(file.substr(0, 1151), out, error));
    EXPECT_EQ(error, "file too short for an R2007 header");
    // A header whose length word is 0.
    std::string data = deinterleave_blocks(u8(file) + 0x80, 765, 3, 239, 717);
    // The 765 bytes at 0x80 are three interleaved blocks of 255, of which the first 239 each carry
    // data, 717 in all. A field can be changed once the blocks are taken apart, and interleave
    // puts them together again.
    std::string zero = data;
    set_u32(zero, 24, 0);
    std::string broken = file;
    broken.replace(0x80, 765, interleave(zero, 3, 239));
    EXPECT_FALSE(read_r2007_container(broken, out, error));
    EXPECT_EQ(error, "the file header could not be read (damaged or incomplete file)");
    // A page map offset past the end.
    Options2007 raw_header;
    // An uncompressed header leaves its fields at fixed places, 32 bytes in plus the field's own
    // offset, so the cases below can overwrite them directly.
    raw_header.compress_header = false;
    std::string plain = write_2007_container(sections_2007(), raw_header);
    std::string head = deinterleave_blocks(u8(plain) + 0x80, 765, 3, 239, 717);
    std::string moved = head;
    set_u64(moved, 32 + 0x38, plain.size());
    std::string far = plain;
    far.replace(0x80, 765, interleave(moved, 3, 239));
    EXPECT_FALSE(read_r2007_container(far, out, error));
    EXPECT_EQ(error, "the page map could not be read (damaged or incomplete file)");
    std::string lost = head;
    // The page map still reads here, so the refusal comes one step later, when page 12345 is not
    // found.
    set_u64(lost, 32 + 0xC0, 12345);
    std::string no_map = plain;
    no_map.replace(0x80, 765, interleave(lost, 3, 239));
    EXPECT_FALSE(read_r2007_container(no_map, out, error));
    EXPECT_EQ(error, "the section map could not be read (damaged or incomplete file)");
    // A correction factor above 64.
    std::string factor = head;
    // 65 is the first whole value over the limit. The refusal carries the page map's message,
    // since the factor belongs to the reading of that map.
    set_u64(factor, 32 + 0x18, 65);
    std::string big = plain;
    big.replace(0x80, 765, interleave(factor, 3, 239));
    EXPECT_FALSE(read_r2007_container(big, out, error));
    EXPECT_EQ(error, "the page map could not be read (damaged or incomplete file)");
}

TEST(DwgR2007Container, SystemPagesMustLieInTheFile) {
    // The numbers passed after the file are the offset, the compressed size, the uncompressed size
    // and the correction factor.
    const std::string file(2000, '\x01');
    std::string out;
    // More data than the file holds after the offset, however the sizes compare.
    EXPECT_FALSE(read_r2007_system_page(file, 1000, 5000, 6000, 1, out));
    // The compressed size is the larger one here, so the page counts as stored and needs 1,001
    // bytes, one more than the 1,000 left after the offset.
    EXPECT_FALSE(read_r2007_system_page(file, 1000, 0x20000000, 1001, 1, out));
    // Sizes beyond the bounds and correction factors above 64.
    EXPECT_FALSE(read_r2007_system_page(file, 0, 0x20000001, 8, 1, out));
    // A file of 2,000 bytes may claim at most 2,000 x 256 = 512,000; this is one byte more.
    EXPECT_FALSE(read_r2007_system_page(file, 0, 8, 2000 * 256 + 1, 1, out));
    EXPECT_FALSE(read_r2007_system_page(file, 0, 8, 8, 65, out));
    EXPECT_FALSE(read_r2007_system_page(file, 2000, 8, 8, 1, out));
    // Stored pages (compressed size not below the uncompressed one) are cut to their size.
    ASSERT_TRUE(read_r2007_system_page(file, 0, 16, 8, 0, out));
    // Of the 16 stored bytes 8 are kept, and a correction factor of 0 is accepted.
    EXPECT_EQ(out, std::string(8, '\x01'));
}

TEST(DwgR2007Container, SectionMapEdgeCases) {
    // A missing page leaves zeros; a section of a name the importer does not use is passed by.
    Options2007 options;
    options.drop_page = 2;
    std::vector<Section2007> sections = sections_2007();
    sections.push_back({"AcDb:\xC3\xA9", sample(10, 6)});
    DwgSections out;
    std::string error;
    ASSERT_TRUE(read_r2007_container(write_2007_container(sections, options), out, error)) << error;
    const std::string& header = out.at("AcDb:Header");
    EXPECT_EQ(header.substr(0x400, 0x400), std::string(0x400, '\0'));
    EXPECT_EQ(header.substr(0, 0x400), sections[0].data.substr(0, 0x400));
    EXPECT_EQ(out.size(), 4u);
    // A section map shorter than 64 bytes yields no sections.
    std::string map_page = write_2007_container({});
    // The map still holds the four sections read above, so it is emptied to let the last check
    // depend on this read alone.
    out.clear();
    ASSERT_TRUE(read_r2007_container(map_page, out, error));
    // Success with an empty result is possible, so a caller has to check for the sections it
    // needs.
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace zelkor
