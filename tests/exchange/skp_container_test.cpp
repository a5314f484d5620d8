// The SKP container: header and version rules, the zip directory (found through comments,
// with absolute or relative offsets), stored and deflated entries, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/skp_container.h"
#include "exchange_fixtures.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

// Expected when the first header string is not exactly the model name. Once that name matches, an
// unreadable version counts as damage and gets the other message.
const std::string kNotModel =
    "Tệp này không phải mô hình SKP (.skp): phần đầu tệp không đúng định dạng.";

// The sentence is spelled out here instead of calling skp_damaged_message, so a change to the
// wording there makes the refusal tests fail.
std::string damaged(const std::string& detail) {
    return "Tệp SKP bị hỏng hoặc không đọc trọn được (" + detail +
           "). Hãy mở lại tệp trong SKP, lưu lại (File ▸ Save As) rồi thử lại.";
}

// Offset of the first central-directory record.
std::size_t directory_at(const std::string& file) {
    // Takes the first match of the signature bytes, so it holds only while no header or entry data
    // before the directory contains those four bytes.
    return file.find(std::string("PK\x01\x02", 4));
}
// Overwrites four bytes in place, lowest byte first as zip fields are stored: 0x0000012C becomes
// 2C 01 00 00. The file must already reach at + 3.
void put_u32(std::string& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(SkpContainer, DamagedMessageWrapsTheDetail) {
    EXPECT_EQ(skp_damaged_message("x y"),
              "Tệp SKP bị hỏng hoặc không đọc trọn được (x y). Hãy mở lại tệp trong SKP, lưu lại "
              "(File ▸ Save As) rồi thử lại.");
}

// A refusal for age still reports the version and major it read, while a header that cannot be
// read leaves them as "" and 0. The table checks both kinds.
TEST(SkpContainer, HeaderAndVersionRules) {
    struct Case {
        std::string header;
        std::string error;  // empty: opens
        std::string version;
        int major;
    };
    // The year is passed separately because it is not always the first part of the version: major
    // 20 is shown as 2020, major 8 stays 8, and a version without a number is shown as 0.
    const auto old = [](const std::string& year, const std::string& version) {
        return "Tệp được lưu bằng SKP " + year + " (phiên bản " + version +
               "), định dạng cũ trước SKP 2021 mà Zelkor chưa đọc được. Hãy mở tệp trong SKP 2021 "
               "trở lên, lưu lại (File ▸ Save As, chọn phiên bản 2021 hoặc mới hơn) rồi mở lại "
               "trong Zelkor.";
    };
    // 20.x against 21.x marks the border between refused and accepted. A version without braces,
    // with empty braces or absent is damage, and a name one letter off or one letter short means
    // the file is not a model at all.
    const std::vector<Case> cases = {
        {skp::file_header("21.0.339"), "", "21.0.339", 21},
        {skp::file_header("24.0.484"), "", "24.0.484", 24},
        {skp::file_header("20.0.363"), old("2020", "20.0.363"), "20.0.363", 20},
        {skp::file_header("20.1.229"), old("2020", "20.1.229"), "20.1.229", 20},
        {skp::file_header("8.0.1"), old("8", "8.0.1"), "8.0.1", 8},
        {skp::file_header("x"), old("0", "x"), "x", 0},
        {skp::header_string(u"SKP Model") + skp::header_string(u"21.0.339"),
         damaged("không đọc được số phiên bản trong phần đầu tệp"), "", 0},
        {skp::header_string(u"SKP Model") + skp::header_string(u"{}"),
         damaged("không đọc được số phiên bản trong phần đầu tệp"), "", 0},
        {skp::header_string(u"SKP Model"), damaged("không đọc được số phiên bản trong phần đầu tệp"),
         "", 0},
        {skp::header_string(u"SKP Modél") + skp::header_string(u"{21.0.1}"), kNotModel, "", 0},
        {skp::header_string(u"SKP Mode") + skp::header_string(u"{21.0.1}"), kNotModel, "", 0},
        {"\xFF\xFE\xFF", kNotModel, "", 0},
        {"PK\x03\x04", kNotModel, "", 0},
        // The first string claims more code units than the file holds.
        {std::string("\xFF\xFE\xFF\x09S\0K\0", 8), kNotModel, "", 0},
    };
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "m.skp";
    // Offsets relative to the archive start: one archive serves behind every header.
    ASSERT_TRUE(skp::write_container(path, "", {{"model.dat", "x", false}}, {true, false, 0}));
    // Read into memory before the loop, because every case overwrites the same path.
    const std::string archive = read_bytes(path.string());
    for (const Case& c : cases) {
        write_bytes(path.string(), c.header + archive);
        // Declared inside the loop so that the "" and 0 expected from an unreadable header cannot
        // be values left by the case before.
        SkpContainer container;
        std::string error;
        const bool ok = open_skp_container(path.string(), container, error);
        EXPECT_EQ(ok, c.error.empty()) << c.version;
        // Compared on success too: opening a good file must leave the message empty.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(container.version, c.version);
        EXPECT_EQ(container.version_major, c.major);
        if (ok) {
            EXPECT_EQ(container.path, path.string());
            EXPECT_EQ(container.file_size, std::filesystem::file_size(path));
            ASSERT_EQ(container.entries.size(), 1u);
        }
    }
}

TEST(SkpContainer, EntriesReadTheSameWhateverThePacking) {
    const std::string model(5000, 'm');
    std::string picture;
    // Only the low eight bits are kept, so i = 37 gives 259, stored as 3. As 7 and 256 share no
    // factor, each run of 256 steps yields every byte value, zero included, which catches code
    // that treats entry data as text.
    for (int i = 0; i < 3000; ++i) picture.push_back(static_cast<char>(i * 7));
    // The order matters: results are compared index by index, and the lookup below expects the
    // picture at index 2. The last entry is marked deflated yet holds no data, so its stream must
    // unpack to zero bytes.
    const std::vector<skp::Entry> entries = {{"model.dat", model, true},
                                             {"materials/Brick/material.xml", "<x/>", false},
                                             {"materials/Brick/b.png", picture, true},
                                             {"empty", "", true}};
    struct Case {
        skp::Packing packing;
        std::int64_t archive_start;  // 0 for absolute offsets
    };
    const std::string header = skp::file_header("22.0.354");
    // The first flag selects offsets relative to the archive start, and the last number is the
    // comment length, up to the most a 16-bit field can hold.
    const std::vector<Case> cases = {{{false, false, 0}, 0},
                                     {{true, false, 0}, std::int64_t(header.size())},
                                     {{false, true, 0}, 0},
                                     {{true, true, 100}, std::int64_t(header.size())},
                                     {{false, false, 65535}, 0}};
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::filesystem::path path = dir.path() / "p.skp";
        ASSERT_TRUE(skp::write_container(path, header, entries, c.packing));
        SkpContainer container;
        std::string error;
        ASSERT_TRUE(open_skp_container(path.string(), container, error)) << error;
        ASSERT_EQ(container.entries.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SkpZipEntry& e = container.entries[i];
            EXPECT_EQ(e.name, entries[i].name);
            // Zip method 8 is deflate and 0 is stored.
            EXPECT_EQ(e.method, entries[i].deflate ? 8 : 0);
            EXPECT_EQ(e.uncompressed_size, entries[i].data.size());
            // Starts with three stray bytes, so a read that appended instead of replacing would
            // fail, most plainly on the empty entry.
            std::vector<std::uint8_t> bytes{1, 2, 3};
            ASSERT_TRUE(read_zip_entry(container, e, bytes, error)) << error;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), entries[i].data);
        }
        // Comparing addresses shows that the result points into container.entries and is not a
        // copy, so it must not be used after that vector changes.
        EXPECT_EQ(find_zip_entry(container, "materials/Brick/b.png"), &container.entries[2]);
        // Names match by exact case and whole length: neither a different capital nor a leading
        // part of a name is enough.
        EXPECT_EQ(find_zip_entry(container, "materials/brick/b.png"), nullptr);
        EXPECT_EQ(find_zip_entry(container, "model.da"), nullptr);
        // Local headers are where the directory says, whichever way offsets were written.
        const std::string file = read_bytes(path.string());
        // The offset kept in an entry counts from the start of the file. With relative packing the
        // reader has to add the length of the header in front, or these four bytes would come from
        // the wrong place.
        EXPECT_EQ(file.substr(static_cast<std::size_t>(container.entries[0].local_header_offset), 4),
                  std::string("PK\x03\x04", 4));
        (void)c.archive_start;
    }
}

TEST(SkpContainer, DirectoryEdgeCases) {
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "d.skp";
    const std::string header = skp::file_header("21.0.339");
    SkpContainer container;
    std::string error;

    // No entries at all.
    ASSERT_TRUE(skp::write_container(path, header, {}));
    EXPECT_TRUE(open_skp_container(path.string(), container, error)) << error;
    EXPECT_TRUE(container.entries.empty());

    // Two entries with one name: the first in directory order is found.
    ASSERT_TRUE(skp::write_container(path, header, {{"a", "first", true}, {"a", "second", false}}));
    ASSERT_TRUE(open_skp_container(path.string(), container, error));
    ASSERT_EQ(container.entries.size(), 2u);
    // Both duplicates stay in the list; only the lookup by name prefers the earlier one.
    EXPECT_EQ(find_zip_entry(container, "a"), &container.entries[0]);

    // A 65,535-byte comment still lets the end record be found; one byte more hides it.
    ASSERT_TRUE(skp::write_container(path, header, {{"a", "x", true}}, {false, false, 65535}));
    EXPECT_TRUE(open_skp_container(path.string(), container, error)) << error;
    // The end record has 22 fixed bytes, so with the longest comment it starts 22 + 65535 = 65557
    // bytes before the end of the file. The added byte makes that 65558, out of reach of the
    // search.
    write_bytes(path.string(), read_bytes(path.string()) + "c");
    EXPECT_FALSE(open_skp_container(path.string(), container, error));
    EXPECT_EQ(error, damaged("thiếu mục lục của phần nén -- tệp có thể bị cắt cụt khi chép"));

    // A 300-byte file with a valid header and no end record.
    write_bytes(path.string(), header + std::string(300 - header.size(), 'z'));
    EXPECT_FALSE(open_skp_container(path.string(), container, error));
    EXPECT_EQ(error, damaged("thiếu mục lục của phần nén -- tệp có thể bị cắt cụt khi chép"));
}

// Each case patches its own copy of one good file, so a single fault is present at a time and the
// message can be tied to it.
TEST(SkpContainer, DamagedDirectoriesAreRefused) {
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "d.skp";
    const std::string header = skp::file_header("21.0.339");
    // The 40-byte comment leaves room for the forged 22-byte end record written into it below.
    ASSERT_TRUE(skp::write_container(path, header, {{"model.dat", "abc", true}, {"b", "d", false}},
                                     {false, false, 40}));
    const std::string good = read_bytes(path.string());
    // Later offsets count from this position: 10 is the total number of entries, 12 the
    // directory's size, and 22 the first byte of the comment.
    const std::size_t end = good.rfind(std::string("PK\x05\x06", 4));
    const std::size_t cd = directory_at(good);
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    std::vector<Case> cases;
    {
        std::string f = good;
        put_u32(f, end + 12, 0xFFFFFFFFu);
        cases.push_back({"size all ones", f, damaged("mục lục phần nén sai kích thước")});
    }
    {
        std::string f = good;
        // Only end bytes lie before the end record, so a directory of end + 1 bytes would have to
        // begin at -1. It is the smallest size that cannot fit.
        put_u32(f, end + 12, static_cast<std::uint32_t>(end + 1));
        cases.push_back({"size beyond E", f, damaged("mục lục phần nén sai kích thước")});
    }
    {
        std::string f = good;
        f[cd + 1] = 'X';
        cases.push_back({"bad signature", f, damaged("mục lục phần nén bị hỏng")});
    }
    {
        std::string f = good;
        // Changes the low byte of the total; the high byte is already zero. The directory runs out
        // before a third record can be read.
        f[end + 10] = 3;  // three entries announced, two present
        cases.push_back({"count too high", f, damaged("mục lục phần nén bị hỏng")});
    }
    {
        std::string f = good;
        // Bytes 28 and 29 of a directory record hold the name length, so "model.dat" now claims
        // 65535 bytes instead of 9.
        f[cd + 28] = static_cast<char>(0xFF);  // the name runs out of the directory
        f[cd + 29] = static_cast<char>(0xFF);
        cases.push_back({"long name", f, damaged("mục lục phần nén bị hỏng")});
    }
    {
        // An end record hidden in the comment is the last one and is taken: its zero-size
        // directory at offset 0 names an archive start beyond the real one.
        std::string f = good;
        // The explicit lengths keep the zero bytes, which would otherwise end each literal early.
        // The pieces add up to 4 + 6 + 2 + 4 + 4 + 2 = 22 bytes, a full end record announcing one
        // entry.
        const std::string fake = std::string("PK\x05\x06", 4) + std::string(6, '\0') +
                                 std::string("\x01\x00", 2) + std::string(4, '\0') +
                                 std::string("\x00\x00\x00\x00", 4) + std::string(2, '\0');
        // Replaces 22 of the 40 comment bytes, so the file keeps its length and the real end
        // record stays intact in front of the forged one.
        f.replace(end + 22, fake.size(), fake);
        cases.push_back({"end record in comment", f, damaged("mục lục phần nén bị hỏng")});
    }
    for (const Case& c : cases) {
        write_bytes(path.string(), c.file);
        SkpContainer container;
        std::string error;
        EXPECT_FALSE(open_skp_container(path.string(), container, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }

    SkpContainer container;
    std::string error;
    EXPECT_FALSE(open_skp_container((dir.path() / "missing.skp").string(), container, error));
    EXPECT_EQ(error,
              "Không mở được tệp (không có quyền đọc, hoặc tệp đang bị chương trình khác khoá).");
    // A folder exists but cannot be read as a file, and it must give the same message as a missing
    // path.
    EXPECT_FALSE(open_skp_container(dir.path().string(), container, error));
    EXPECT_EQ(error,
              "Không mở được tệp (không có quyền đọc, hoặc tệp đang bị chương trình khác khoá).");
}

// Most cases leave the file good and alter a copy of an entry, since read_zip_entry works from the
// entry it is handed. The last part does the reverse: a true entry over damaged bytes.
TEST(SkpContainer, DamagedEntriesAreRefused) {
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "e.skp";
    const std::string data(4000, 'q');
    ASSERT_TRUE(skp::write_container(path, skp::file_header("21.0.339"),
                                     {{"d", data, true}, {"s", "stored!", false}}));
    const std::string good = read_bytes(path.string());
    SkpContainer container;
    std::string error;
    ASSERT_TRUE(open_skp_container(path.string(), container, error));
    const SkpZipEntry deflated = container.entries[0];
    const SkpZipEntry stored = container.entries[1];
    std::vector<std::uint8_t> bytes;

    struct Case {
        const char* what;
        SkpZipEntry entry;
        std::string error;
    };
    std::vector<Case> cases;
    // e is set afresh from an untouched entry before each change, so faults do not pile up from
    // case to case.
    SkpZipEntry e = deflated;
    e.uncompressed_size += 1;  // the stream yields one byte fewer
    cases.push_back({"short stream", e, damaged("giải nén mục \"d\" thất bại")});
    e = deflated;
    // The stream still yields 4000 bytes against a declared 3999. The extra byte is an error, not
    // something to cut off quietly.
    e.uncompressed_size -= 1;
    cases.push_back({"long stream", e, damaged("giải nén mục \"d\" thất bại")});
    e = deflated;
    e.uncompressed_size = 0x7FFFFFFFu;  // a bomb: refused before anything is allocated
    cases.push_back({"bomb", e, damaged("giải nén mục \"d\" thất bại")});
    e = deflated;
    // One more than the largest size the bound allows for this many compressed bytes, so the limit
    // is tried at its very edge.
    e.uncompressed_size = static_cast<std::uint32_t>(skp_inflate_bound(e.compressed_size) + 1);
    cases.push_back({"past the ratio", e, damaged("giải nén mục \"d\" thất bại")});
    e = deflated;
    e.method = 12;
    cases.push_back({"method", e, damaged("mục \"d\" nén theo kiểu chưa hỗ trợ")});
    e = deflated;
    // The first value too big for a signed 32-bit integer; held in one it would turn negative and
    // could slip past a check against the file size.
    e.compressed_size = 0x80000000u;
    cases.push_back({"huge size", e, damaged("mục \"d\" bị cắt cụt")});
    e = deflated;
    // One byte on, the read begins at the K of the signature, so the local header is not
    // recognised.
    e.local_header_offset += 1;
    cases.push_back({"local header", e, damaged("mục \"d\" trong phần nén bị hỏng")});
    e = deflated;
    e.local_header_offset = std::int64_t(good.size()) + 10;
    cases.push_back({"beyond the end", e, damaged("mục \"d\" trong phần nén bị hỏng")});
    e = stored;
    e.compressed_size = 1000000;
    cases.push_back({"cut", e, damaged("mục \"s\" bị cắt cụt")});
    for (const Case& c : cases) {
        // Filled beforehand so that the emptiness check below proves a failed read clears the
        // buffer, leaving a caller no stale bytes.
        bytes.assign(5, 1);
        EXPECT_FALSE(read_zip_entry(container, c.entry, bytes, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }

    // A stored entry comes back with its compressed size, whatever the other size says.
    e = stored;
    e.uncompressed_size = 99;
    // The first 3 of the 7 bytes in "stored!" come back, and the 99 has no effect.
    e.compressed_size = 3;
    ASSERT_TRUE(read_zip_entry(container, e, bytes, error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sto");

    // A damaged stream of the right length fails the same way.
    std::string broken = good;
    // A local header has 30 fixed bytes, followed here by the one-byte name "d" and no extra
    // field. A longer name or an extra field would move the data and this sum with it.
    const std::size_t data_at = static_cast<std::size_t>(deflated.local_header_offset) + 30 + 1;
    // Ones in the lowest three bits announce a final block of the reserved type, which no deflate
    // stream may contain, so unpacking fails at the first byte.
    for (std::size_t i = 0; i < 8; ++i) broken[data_at + i] = static_cast<char>(0xFF);
    write_bytes(path.string(), broken);
    // The container was opened before the file was damaged. The failure shows that entry data is
    // read from the file at this call, not kept from the opening.
    EXPECT_FALSE(read_zip_entry(container, deflated, bytes, error));
    EXPECT_EQ(error, damaged("giải nén mục \"d\" thất bại"));
}

}  // namespace
}  // namespace zelkor
