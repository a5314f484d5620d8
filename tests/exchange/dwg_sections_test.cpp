// DWG releases, section locators, class list, object map and the header's drawing units.
#include "exchange/dwg_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/dwg_bits.h"
#include "exchange/dwg_writer.h"

namespace zelkor {
namespace {

using namespace dwg_test;

TEST(DwgSections, ReleaseTableAndRefusals) {
    struct Case {
        const char* tag;
        std::int32_t release;
        const char* text;
    };
    const Case cases[] = {{"AC1012", 13, "R13"}, {"AC1014", 14, "R14"},   {"AC1015", 2000, "2000"},
                          {"AC1018", 2004, "2004"}, {"AC1021", 2007, "2007"}, {"AC1024", 2010, "2010"},
                          {"AC1027", 2013, "2013"}, {"AC1032", 2018, "2018"}};
    for (const Case& c : cases) {
        EXPECT_EQ(identify_dwg_release(c.tag), c.release);
        EXPECT_EQ(dwg_release_text(c.release), c.text);
    }
    EXPECT_EQ(identify_dwg_release("AC1009"), 0);
    EXPECT_EQ(identify_dwg_release("AC101"), 0);
    EXPECT_EQ(dwg_unknown_tag_error("AC1009"),
              "this is a DWG from before R13 (AC1009); open it in AutoCAD or a free converter and "
              "save it as a newer DWG or DXF");
    EXPECT_EQ(dwg_unknown_tag_error("AC2.10"),
              "this is a DWG from before R13 (AC2.10); open it in AutoCAD or a free converter and "
              "save it as a newer DWG or DXF");
    EXPECT_EQ(dwg_unknown_tag_error("AC1099").find("before R13 (AC1099)") != std::string::npos, true);
    EXPECT_EQ(dwg_unknown_tag_error("ACAD12"),
              "not a DWG file (it does not start with an AutoCAD version tag)");
}

TEST(DwgSections, LocatorsReadAtMostEightRecordsAndLaterOnesReplace) {
    // Records 0..11: record 2 names slot 1 again, records 8..11 name slot 0 (never read).
    std::string file(25 + 9 * 12 + 16, '\0');
    set_u32(file, 21, 12);
    for (int j = 0; j < 12; ++j) {
        const int slot = j == 2 ? 1 : (j >= 8 ? 0 : j);
        file[25 + 9 * j] = static_cast<char>(slot);
        set_u32(file, 25 + 9 * j + 1, 100 + j);
        set_u32(file, 25 + 9 * j + 5, 10 + j);
    }
    file[25 + 9 * 6] = 9;  // a number above 7 is ignored
    const DwgLocatorSlots slots = read_dwg_locators(file);
    EXPECT_EQ(slots.slots[0].seeker, 100u);
    EXPECT_EQ(slots.slots[1].seeker, 102u);
    EXPECT_EQ(slots.slots[1].size, 12u);
    EXPECT_EQ(slots.slots[2].seeker, 0u);
    EXPECT_EQ(slots.slots[6].seeker, 0u);
    EXPECT_EQ(slots.slots[7].seeker, 107u);
    // A file that ends inside the records keeps those before.
    const DwgLocatorSlots cut = read_dwg_locators(file.substr(0, 34 + 9 * 1));
    EXPECT_EQ(cut.slots[1].seeker, 101u);
    EXPECT_EQ(cut.slots[3].seeker, 0u);
}

TEST(DwgSections, ClassListStopsAtTheFirstNumberOutsideItsRange) {
    for (int release : {2000, 2004, 2007, 2010, 2013, 2018}) {
        const std::string list =
            encode_class_list({{500, "ACDBPLACEHOLDER"}, {600, "WIPEOUT"}, {499, "NOPE"}, {700, "LATER"}}, release);
        const DwgClassMap map = read_class_list("xx" + list, 2, release, 0);
        ASSERT_EQ(map.size(), 2u) << release;
        EXPECT_EQ(map.at(600), "WIPEOUT");
        EXPECT_EQ(map.at(500), "ACDBPLACEHOLDER");
    }
    EXPECT_TRUE(read_class_list(std::string(19, '\0'), 0, 2000, 0).empty());
    EXPECT_TRUE(read_class_list(encode_class_list({{10001, "BIG"}}, 2000), 0, 2000, 0).empty());
}

// From R2007 the names lie in the section's string stream, found from the data's bit size: a
// stream whose has-strings flag is clear, or a bit size past the section, gives no classes, and
// a release read with another's layout finds none of them.
TEST(DwgSections, ClassNamesOfLaterReleasesComeFromTheStringStream) {
    for (int release : {2007, 2010, 2013, 2018}) {
        SCOPED_TRACE(release);
        const std::string list = encode_class_list({{500, "WIPEOUT"}, {501, "IMAGE"}}, release);
        const DwgClassMap map = read_class_list(list, 0, release, 0);
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.at(501), "IMAGE");
        // The flag is the bit before the stream's end, which the bit size gives: counted from
        // its own word in R2007 and R2010 files, from bit 192 of the section from R2013 on.
        const std::size_t size_at = release >= 2018 ? 24 : 20;
        std::uint32_t bit_size = 0;
        ASSERT_TRUE(read_u32_le(list, size_at, bit_size));
        const std::uint64_t origin = release >= 2013 ? 192 : size_at * 8;
        const std::uint64_t flag = origin + std::uint64_t(bit_size) - 1;
        ASSERT_NE(list[flag / 8] & (0x80 >> (flag % 8)), 0);
        std::string no_strings = list;
        no_strings[flag / 8] = static_cast<char>(no_strings[flag / 8] & ~(0x80 >> (flag % 8)));
        EXPECT_TRUE(read_class_list(no_strings, 0, release, 0).empty());
        std::string past = list;
        past[size_at + 3] = '\x7F';
        EXPECT_TRUE(read_class_list(past, 0, release, 0).empty());
        EXPECT_TRUE(read_class_list(list, 0, 2004, 0).empty());
    }
}

// The class section's layout by release: the size's second word in R2010 and R2013 files of
// maintenance release 4 on and in every R2018 file, and records that end in five BL from
// R2004, whose maintenance word can pass 255 (read as a short, its BL code would be taken for
// the short's own and the list would fall out of step with every record after it). A file read
// with the other layout of the second word finds no class.
TEST(DwgSections, ClassListLayoutOfEveryReleaseFromR2004) {
    struct Case {
        int release;
        std::uint8_t maintenance;
        bool second_word;
    };
    const Case cases[] = {{2004, 0, false}, {2007, 0, false},  {2007, 9, false},
                          {2010, 0, false}, {2010, 3, false},  {2010, 4, true},
                          {2013, 3, false}, {2013, 125, true}, {2018, 0, true}};
    const std::vector<ClassSpec> classes{
        {500, "ACDBPLACEHOLDER"}, {501, "WIPEOUT"}, {502, "MULTILEADER"}, {503, "ACAD_TABLE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << " maintenance " << int(c.maintenance));
        EXPECT_EQ(dwg_has_second_size_word(c.release, c.maintenance), c.second_word);
        for (const std::uint32_t word : {0u, 255u, 256u, 329u, 70000u}) {
            const std::string list = encode_class_list(classes, c.release, c.maintenance, word);
            const DwgClassMap map = read_class_list(list, 0, c.release, c.maintenance);
            ASSERT_EQ(map.size(), 4u) << word;
            EXPECT_EQ(map.at(503), "ACAD_TABLE") << word;
        }
        if (c.release >= 2010 && c.release < 2018) {
            const std::string list = encode_class_list(classes, c.release, c.maintenance);
            const std::uint8_t other = c.second_word ? 0 : 4;
            EXPECT_TRUE(read_class_list(list, 0, c.release, other).empty());
        }
    }
}

TEST(DwgSections, ObjectMapSumsDeltasPerSectionAndSkipsNegativeLocations) {
    std::string map;
    auto section = [&](const std::string& body) {
        const auto size = static_cast<std::uint16_t>(body.size() + 2);
        map.push_back(static_cast<char>(size >> 8));
        map.push_back(static_cast<char>(size));
        map += body;
        map += std::string(2, '\0');
    };
    std::string first;
    put_mc(first, 5);
    put_mc_signed(first, 100);
    put_mc(first, 1);
    put_mc_signed(first, -150);  // location -50: skipped, sums kept
    put_mc(first, 1);
    put_mc_signed(first, 80);  // location 30
    section(first);
    std::string second;
    put_mc(second, 3);  // sums restart: handle 3
    put_mc_signed(second, 7);
    section(second);
    map += std::string("\x00\x02\x00\x00", 4);
    put_mc(map, 99);  // after the end: never read
    const DwgObjectMap objects = read_object_map(map, 0);
    const DwgObjectMap expected{{3, 7}, {5, 100}, {7, 30}};
    EXPECT_EQ(objects, expected);
    // A code that never ends stops the whole map with what was read.
    std::string broken;
    std::string body;
    put_mc(body, 4);
    put_mc_signed(body, 9);
    body.push_back(static_cast<char>(0x80));
    const auto size = static_cast<std::uint16_t>(body.size() + 2);
    broken.push_back(static_cast<char>(size >> 8));
    broken.push_back(static_cast<char>(size));
    broken += body;
    EXPECT_EQ(read_object_map(broken, 0), (DwgObjectMap{{4, 9}}));
    EXPECT_TRUE(read_object_map(std::string(1, '\0'), 0).empty());
    EXPECT_TRUE(read_object_map(map, map.size() + 10).empty());
}

TEST(DwgSections, HeaderUnitsForEveryRelease) {
    for (int release : {2000, 2004, 2007, 2010, 2013, 2018}) {
        EXPECT_EQ(read_header_insunits(encode_header(release, 4), release, 0), 4) << release;
        EXPECT_EQ(read_header_insunits(encode_header(release, 24), release, 0), 24) << release;
        EXPECT_EQ(read_header_insunits(encode_header(release, 25), release, 0), 0) << release;
    }
    // R2010 and R2013 files of maintenance release 4 and later have a second size word.
    for (int release : {2010, 2013}) {
        EXPECT_EQ(read_header_insunits(encode_header(release, 6, 4), release, 4), 6) << release;
        EXPECT_NE(read_header_insunits(encode_header(release, 6, 4), release, 0), 6) << release;
    }
    EXPECT_EQ(read_header_insunits(encode_header(2000, 4), 14, 0), 0);
    EXPECT_EQ(read_header_insunits(encode_header(2000, 4), 13, 0), 0);
    EXPECT_EQ(read_header_insunits(std::string(23, '\0'), 2000, 0), 0);
    const std::string cut = encode_header(2000, 4);
    EXPECT_EQ(read_header_insunits(cut.substr(0, cut.size() / 2), 2000, 0), 0);
}

}  // namespace
}  // namespace zelkor
