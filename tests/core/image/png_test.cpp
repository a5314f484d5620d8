// The PNG writer: the exact stored-block layout, chunk CRCs, Adler-32, the deflated form (the
// same pixels, far smaller), refused inputs, and the safe write (a failed write reports false
// and leaves nothing half written).
#include "core/image/png.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelkor {
namespace {

// Takes encoded PNG files apart by hand and compares the pieces with values worked out separately.
// be32 reads the big-endian numbers, chunks_of cuts a file into chunks and checks each CRC, and
// the tests then walk the stored blocks inside the IDAT data. Without a compression argument
// encode_png gives the stored form, which serves as the reference for the deflated one. A refused
// encode is an empty vector, and chunks_of turns that into an empty list, so the chunk count is
// asserted before chunks are indexed.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
}

// The data is the payload alone, without length, type or CRC. The flag starts false and becomes
// true only when the CRC in the file matches the recomputed one.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crc_ok = false;
};

// The walk starts after the 8-byte signature. A chunk costs 12 bytes besides its data (length,
// type, CRC), so the loop condition still admits an empty IEND at the very end of the file.
std::vector<Chunk> chunks_of(const std::vector<std::uint8_t>& file) {
    std::vector<Chunk> out;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t len = be32(file, at);
        Chunk c;
        c.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + len);
        // png_crc32 returns the running value before the final inversion, so the XOR is left to
        // the caller. The CRC covers type and data but not the length field, hence the start at +
        // 4 and the len + 4 bytes.
        const std::uint32_t crc = png_crc32(file.data() + at + 4, len + 4) ^ 0xFFFFFFFFu;
        c.crc_ok = crc == be32(file, at + 8 + len);
        out.push_back(c);
        // A 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + len;
    }
    return out;
}

TEST(Png, KnownChecksums) {
    const std::string text = "123456789";
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(png_crc32(p, text.size()) ^ 0xFFFFFFFFu, 0xCBF43926u);
    // Two arguments select the function under test; zlib's function of the same name takes a
    // starting value first.
    EXPECT_EQ(adler32(p, text.size()), 0x091E01DEu);
    // Long runs exercise the deferred modulo.
    const std::vector<std::uint8_t> ff(100000, 0xFF);
    // The reference reduces after every byte, so it cannot overflow. Bytes of 0xFF make the sums
    // grow fastest, which shows whether a version that reduces less often still does so in time.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : ff) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    EXPECT_EQ(adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(Png, OnePixelFileLayout) {
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 40};
    const std::vector<std::uint8_t> file = encode_png(1, 1, rgba);
    ASSERT_FALSE(file.empty());
    const std::vector<std::uint8_t> sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(std::equal(sig.begin(), sig.end(), file.begin()));
    const auto chunks = chunks_of(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width and height take four bytes each, big-endian, then come bit depth 8, colour type 6
    // (RGBA) and zeros for compression, filter and interlace.
    EXPECT_EQ(chunks[0].data,
              (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    for (const Chunk& c : chunks) EXPECT_TRUE(c.crc_ok) << c.type;
    const std::vector<std::uint8_t>& z = chunks[1].data;
    // zlib header, one final stored block of LEN 5 / NLEN 0xFFFA, the raw row, Adler-32.
    const std::vector<std::uint8_t> head = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF,
                                            0, 10, 20, 30, 40};
    ASSERT_EQ(z.size(), head.size() + 4);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), z.begin()));
    const std::uint8_t raw[5] = {0, 10, 20, 30, 40};
    // The checksum is taken over the raw row including its leading filter byte, not over the block
    // header. It is stored big-endian, while LEN and NLEN are little-endian.
    EXPECT_EQ(be32(z, head.size()), adler32(raw, 5));
}

TEST(Png, BlocksSplitAt65535WithOnlyTheLastFinal) {
    struct Case {
        std::int32_t w;
        std::int32_t h;
        // The expected LEN of each block in order. A row is one filter byte plus 4 * w, so 128
        // rows of 513 bytes split into 65535 and 129.
        std::vector<std::size_t> blocks;
    };
    // 128 x 128: 65,664 raw bytes; a 16383 x 1 row is exactly 65,533 bytes; 3 rows of 5461
    // pixels are 3 * 21845 = 65,535 bytes: one full final block and no empty one behind it.
    const Case cases[] = {{128, 128, {65535, 129}}, {16383, 1, {65533}}, {5461, 3, {65535}}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> rgba(std::size_t(c.w) * c.h * 4, 7);
        const auto chunks = chunks_of(encode_png(c.w, c.h, rgba));
        ASSERT_EQ(chunks.size(), 3u);
        const std::vector<std::uint8_t>& z = chunks[1].data;
        // Skips the two zlib header bytes.
        std::size_t at = 2;
        std::vector<std::size_t> lens;
        bool final_seen = false;
        while (!final_seen) {
            // Keeps the five header bytes in range and also ends the walk: if no block were marked
            // final, the position would reach the end and the assertion would stop the test.
            ASSERT_LT(at + 5, z.size());
            // The lowest bit marks the last block and the next two give the type, 0 for stored.
            // The padding bits are expected to be zero, so the whole byte is 0 or 1.
            final_seen = z[at] == 1;
            EXPECT_TRUE(z[at] == 0 || z[at] == 1);
            const std::size_t len = z[at + 1] | (z[at + 2] << 8);
            const std::size_t nlen = z[at + 3] | (z[at + 4] << 8);
            // NLEN is the one's complement of LEN, so a LEN of 129 (0x0081) goes with 0xFF7E.
            EXPECT_EQ(len ^ 0xFFFFu, nlen);
            lens.push_back(len);
            at += 5 + len;
        }
        // Exactly the four Adler-32 bytes may follow the final block.
        EXPECT_EQ(at + 4, z.size());
        EXPECT_EQ(lens, c.blocks) << c.w << " x " << c.h;
    }
}

// Deflated, the file has the same header and chunks, and its IDAT inflates to exactly the
// rows the stored form carries: the pixels are the same. A view-like picture (sky, ground,
// a few bands) is a small fraction of its stored size.
TEST(Png, DeflatedFilesHoldTheSamePixelsInFarFewerBytes) {
    struct Case {
        std::int32_t w, h;
        int compression;
        double most_of_stored;  // the deflated file's size over the stored file's, at most
    };
    // The one-pixel case has a loose bound because its raw data is only five bytes, too little for
    // deflate to gain anything.
    const Case cases[] = {{1, 1, kPngDeflate, 10.0},
                          {128, 128, kPngDeflate, 0.1},
                          {1360, 821, kPngDeflate, 0.05},
                          {1360, 821, 1, 0.05},
                          {300, 7, 9, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " level " +
                     std::to_string(c.compression));
        std::vector<std::uint8_t> rgba(std::size_t(c.w) * c.h * 4);
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x) {
                std::uint8_t* p = &rgba[(std::size_t(y) * c.w + x) * 4];
                // With a height of 1 the half is 0, so the one-pixel picture is ground only.
                const bool sky = y < c.h / 2;
                // Bands 40 pixels wide step through 90, 110 and 130: x = 85 is in band 2 and gets
                // 130.
                p[0] = sky ? 170 : std::uint8_t(90 + (x / 40) % 3 * 20);
                p[1] = sky ? 200 : 110;
                // The blue alternates between 230 and 231, so neighbouring sky rows differ and the
                // encoder does not see one repeated row.
                p[2] = sky ? std::uint8_t(230 + y % 2) : 80;
                p[3] = 255;
            }
        const std::vector<std::uint8_t> stored = encode_png(c.w, c.h, rgba);
        const std::vector<std::uint8_t> packed = encode_png(c.w, c.h, rgba, c.compression);
        const auto plain = chunks_of(stored), deflated = chunks_of(packed);
        ASSERT_EQ(deflated.size(), 3u);
        EXPECT_EQ(deflated[0].data, plain[0].data);
        for (const Chunk& k : deflated) EXPECT_TRUE(k.crc_ok) << k.type;
        // The stored stream's rows, and the deflated stream inflated.
        std::vector<std::uint8_t> rows;
        const std::vector<std::uint8_t>& z = plain[1].data;
        // Joins the block contents without their headers. After the last block four bytes remain,
        // at + 4 equals the size and the loop ends.
        for (std::size_t at = 2; at + 4 < z.size();) {
            const std::size_t len = z[at + 1] | (z[at + 2] << 8);
            rows.insert(rows.end(), z.begin() + at + 5, z.begin() + at + 5 + len);
            at += 5 + len;
        }
        // One byte more than expected, so a stream that is one byte too long shows up as a wrong
        // size; a longer one makes uncompress fail.
        std::vector<std::uint8_t> inflated(rows.size() + 1);
        uLongf size = inflated.size();
        ASSERT_EQ(
            uncompress(inflated.data(), &size, deflated[1].data.data(), deflated[1].data.size()),
            Z_OK);
        // uncompress has replaced size with the number of bytes it wrote, and the spare byte must
        // go before the comparison.
        inflated.resize(size);
        EXPECT_EQ(inflated, rows);
        EXPECT_LE(double(packed.size()), c.most_of_stored * double(stored.size())) << packed.size();
    }
}

TEST(Png, RefusesBadSizesAndShortBuffers) {
    const std::vector<std::uint8_t> four(4, 0);
    EXPECT_TRUE(encode_png(0, 1, four).empty());
    EXPECT_TRUE(encode_png(1, -1, four).empty());
    EXPECT_TRUE(encode_png(2, 1, four).empty());  // needs 8 bytes
    // 65536 * 65536 is 2^32, which is 0 in 32 bits. Computed that way, the four-byte buffer would
    // seem long enough.
    EXPECT_TRUE(encode_png(65536, 65536, four).empty());
}

TEST(Png, WriteReplacesTheFileAndFailsInAMissingFolder) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
    // folder's real name is in pattern afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelkor_png_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "out.png").string();
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(write_png(path, 2, 1, rgba));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, encode_png(2, 1, rgba));
    // The writer does not create the parent folder; it reports the failure.
    EXPECT_FALSE(write_png((dir / "missing" / "x.png").string(), 2, 1, rgba));
    // Three pixels need 12 bytes and the buffer has 8, so the call is refused without leaving a
    // file.
    EXPECT_FALSE(write_png((dir / "short.png").string(), 3, 1, rgba));
    EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelkor
