// Picture files: the bytes of the BMP frame (headers, stride padding, bottom-up rows), what
// the writer refuses and how it fails; the loader's formats, alpha, side and pixel limits,
// refused files, and loads on several threads at once.
#include "exchange/image_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/foundation/parallel.h"
#include "exchange_fixtures.h"

// Fixtures in the other formats come from the encoder of the same library.
#include "picture_encoder.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

std::uint32_t image_u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint32_t u16_at(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8);
}

// A picture whose pixel (x, y) is (x, y, x + y, 200 - x).
Image pattern(int w, int h) {
    Image im;
    im.width = w;
    im.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (const int v : {x, y, x + y, 200 - x}) im.pixels.push_back(std::uint8_t(v));
        }
    }
    return im;
}

// ---------------- BMP frames ----------------

TEST(FrameImage, OnePixelGivesThe58ByteFile) {
    ScratchDir dir;
    Image im;
    im.width = 1;
    im.height = 1;
    im.pixels = {10, 20, 30, 40};
    ASSERT_TRUE(write_frame_image(dir.file("one.bmp"), im));
    const std::string b = read_bytes(dir.file("one.bmp"));
    ASSERT_EQ(b.size(), 58u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    const std::pair<std::size_t, std::uint32_t> fields32[] = {
        {2, 58}, {6, 0}, {10, 54}, {14, 40}, {18, 1}, {22, 1}, {30, 0},
        {34, 4}, {38, 2835}, {42, 2835}, {46, 0}, {50, 0}};
    for (const auto& [at, value] : fields32) EXPECT_EQ(image_u32_at(b, at), value) << at;
    EXPECT_EQ(u16_at(b, 26), 1u);
    EXPECT_EQ(u16_at(b, 28), 24u);
    EXPECT_EQ(b.substr(54), std::string("\x1e\x14\x0a\x00", 4));  // B G R, one zero byte
}

TEST(FrameImage, RowsArePaddedAndStoredBottomUp) {
    const struct {
        int width;
        std::uint32_t stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    ScratchDir dir;
    for (const auto& c : cases) {
        const Image im = pattern(c.width, 3);
        ASSERT_TRUE(write_frame_image(dir.file("p.bmp"), im));
        const std::string b = read_bytes(dir.file("p.bmp"));
        ASSERT_EQ(b.size(), 54u + 3 * c.stride) << c.width;
        EXPECT_EQ(image_u32_at(b, 2), b.size());
        EXPECT_EQ(image_u32_at(b, 34), 3 * c.stride);
        for (std::uint32_t r = 0; r < 3; ++r) {
            const std::uint32_t y = 2 - r;  // the file's first row is the picture's bottom row
            const std::size_t row = 54 + r * c.stride;
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(b[row + 3 * x], char(x + y)) << c.width;
                EXPECT_EQ(b[row + 3 * x + 1], char(y)) << c.width;
                EXPECT_EQ(b[row + 3 * x + 2], char(x)) << c.width;
            }
            for (std::uint32_t p = 3 * c.width; p < c.stride; ++p) EXPECT_EQ(b[row + p], '\0');
        }
    }
}

// Frames of many rows are reordered in runs of rows on several threads: the bytes are those of
// one pass row by row, bottom-up, with each row's padding, on one thread and on many.
TEST(FrameImage, LargeFramesGiveTheBytesOfOnePassRowByRow) {
    const struct {
        int width, height;
    } cases[] = {{1280, 720}, {1283, 301}, {1, 200001}, {70000, 3}};
    for (const auto& c : cases) {
        Image im;
        ASSERT_TRUE(im.reset(c.width, c.height));
        for (std::size_t i = 0; i < im.pixels.size(); ++i)
            im.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        const std::size_t w = std::size_t(c.width);
        const std::size_t h = std::size_t(c.height);
        const std::size_t stride = (3 * w + 3) / 4 * 4;
        std::string expected(stride * h, '\0');
        for (std::size_t r = 0; r < h; ++r) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t* px = im.pixels.data() + ((h - 1 - r) * w + x) * 4;
                for (int k = 0; k < 3; ++k) expected[r * stride + 3 * x + k] = char(px[2 - k]);
            }
        }
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const ParallelThreadLimit limit(threads);
            std::string bytes;
            ASSERT_TRUE(frame_image_bytes(im, bytes));
            ASSERT_EQ(bytes.size(), 54 + expected.size());
            EXPECT_TRUE(bytes.compare(54, std::string::npos, expected) == 0)
                << c.width << " x " << c.height << ", " << threads << " threads";
        }
    }
}

TEST(FrameImage, RefusedImagesTouchNoFile) {
    Image empty;
    Image no_width = pattern(2, 2);
    no_width.width = 0;
    Image negative = pattern(2, 2);
    negative.height = -2;
    Image short_pixels = pattern(2, 2);
    short_pixels.pixels.pop_back();
    Image lying = pattern(1, 1);
    lying.width = 1 << 30;
    lying.height = 1 << 30;
    ScratchDir dir;
    for (const Image* im : {&empty, &no_width, &negative, &short_pixels, &lying}) {
        std::string why;
        EXPECT_FALSE(write_frame_image(dir.file("x.bmp"), *im, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
    }
    const Image good = pattern(2, 2);
    // A failed write says which file and why.
    std::string why;
    EXPECT_FALSE(write_frame_image(dir.file("no-such-folder/x.bmp"), good, &why));
    EXPECT_NE(why.find("no-such-folder"), std::string::npos) << why;
    test::expect_failed_writes_keep_old_files(
        [&](const std::string& path) { return write_frame_image(path, good); });
}

// ---------------- texture pictures ----------------

std::vector<std::uint8_t> channels_of(const Image& im, int comp) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < im.pixels.size(); ++i) {
        if (int(i % 4) < comp) out.push_back(im.pixels[i]);
    }
    return out;
}

TEST(TextureImage, LosslessFormatsLoadTopRowFirst) {
    ScratchDir dir;
    const Image im = pattern(5, 3);
    ASSERT_TRUE(write_frame_image(dir.file("ours.bmp"), im));
    const std::vector<std::uint8_t> rgb = channels_of(im, 3);
    ASSERT_TRUE(stbi_write_png(dir.file("rgba.png").c_str(), 5, 3, 4, im.pixels.data(), 20));
    ASSERT_TRUE(stbi_write_png(dir.file("rgb.png").c_str(), 5, 3, 3, rgb.data(), 15));
    ASSERT_TRUE(stbi_write_tga(dir.file("rgba.tga").c_str(), 5, 3, 4, im.pixels.data()));
    const struct {
        const char* file;
        bool alpha;  // the file keeps alpha; otherwise every A is 255
    } cases[] = {{"ours.bmp", false}, {"rgba.png", true}, {"rgb.png", false}, {"rgba.tga", true}};
    for (const auto& c : cases) {
        Image got;
        ASSERT_TRUE(load_texture_image(dir.file(c.file), got)) << c.file;
        EXPECT_EQ(got.width, 5);
        EXPECT_EQ(got.height, 3);
        Image expect = im;
        if (!c.alpha) {
            for (std::size_t i = 3; i < expect.pixels.size(); i += 4) expect.pixels[i] = 255;
        }
        EXPECT_EQ(got.pixels, expect.pixels) << c.file;
    }
}

// A damaged JPEG (found by fuzzing) whose scans leave parts of a component unwritten decodes
// to the same pixels whatever the heap held before: the decoder's blocks start zeroed.
TEST(TextureImage, ADamagedJpegDecodesTheSameWhateverTheHeapHeld) {
    const std::string bytes = read_bytes(std::string(ZELKOR_SOURCE_DIR) +
                                         "/tests/fuzz/corpus_picture/jpeg-unwritten-component.jpg");
    ASSERT_FALSE(bytes.empty());
    const auto decode_after_heap_of = [&](unsigned char fill) {
        // Blocks of the sizes the decoder asks for, filled and given back, so that its
        // allocations are likely to reuse them.
        std::vector<void*> blocks;
        for (std::size_t size = 16; size <= 8192; size += 16)
            for (int k = 0; k < 4; ++k) {
                void* b = std::malloc(size);
                std::memset(b, fill, size);
                blocks.push_back(b);
            }
        for (void* b : blocks) std::free(b);
        Image image;
        EXPECT_TRUE(decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size(), image));
        return image;
    };
    const Image a = decode_after_heap_of(0xAB), b = decode_after_heap_of(0x11);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(a.pixels, b.pixels);
}

// A Radiance picture cut short, or holding a run count of 0, is refused before it is decoded:
// a flat one would come back with pixels the decoder never read (what its stack held), and a
// run-length one would keep the decoder looping. Whole pictures of both kinds still load.
TEST(TextureImage, CutOrEndlessRadiancePicturesAreRefused) {
    ScratchDir dir;
    std::vector<float> light(16 * 2 * 3);
    for (std::size_t i = 0; i < light.size(); ++i) light[i] = 0.25f * float(i % 5);
    ASSERT_TRUE(stbi_write_hdr(dir.file("flat.hdr").c_str(), 4, 3, 3, light.data()));  // below 8 wide
    ASSERT_TRUE(stbi_write_hdr(dir.file("runs.hdr").c_str(), 16, 2, 3, light.data()));
    for (const char* name : {"flat.hdr", "runs.hdr"}) {
        SCOPED_TRACE(name);
        const std::string whole = read_bytes(dir.file(name));
        const std::size_t data = whole.find("+X ");
        ASSERT_NE(data, std::string::npos);
        const std::size_t pixels_from = whole.find('\n', data) + 1;
        const auto decodes = [](const std::string& bytes) {
            Image image;
            return decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                        image);
        };
        EXPECT_TRUE(decodes(whole));
        for (std::size_t cut = pixels_from; cut < whole.size(); ++cut) {
            EXPECT_FALSE(decodes(whole.substr(0, cut))) << "cut at " << cut << " of " << whole.size();
        }
    }
    // A run-length row whose first count is 0.
    std::string zero = read_bytes(dir.file("runs.hdr"));
    const std::size_t row = zero.find('\n', zero.find("+X ")) + 1;
    ASSERT_EQ(zero.substr(row, 4), std::string("\x02\x02\x00\x10", 4));
    zero[row + 4] = 0;
    Image image;
    EXPECT_FALSE(decode_texture_image(reinterpret_cast<const std::uint8_t*>(zero.data()), zero.size(), image));
}

// A TGA of one palette (3 x 2 pixels, 8-bit indices into two 24-bit colours), raw or in
// runs: PACKETS follows the palette.
std::string palette_tga(bool runs, const std::string& packets) {
    std::string b("\0\1\1\0\0\2\0\x18\0\0\0\0\3\0\2\0\x08\x20", 18);
    if (runs) b[2] = 9;
    return b + std::string("\x10\x20\x30\xf0\xe0\xd0", 6) + packets;
}

// An 8-bit BMP of 3 x 2 pixels with two palette colours, its pixels at OFFSET.
std::string palette_bmp(std::uint32_t offset) {
    std::string b(54, '\0');
    b[0] = 'B', b[1] = 'M';
    b[10] = char(offset), b[14] = 40, b[18] = 3, b[22] = 2, b[26] = 1, b[28] = 8;
    b += std::string("\x10\x20\x30\0\xf0\xe0\xd0\0", 8);  // the two colours
    return b + std::string("\0\1\0\0\1\1\0\0", 8);         // two rows of 3, each padded to 4
}

// The top-down twin of a bottom-up BMP with ROWS rows of STRIDE bytes from OFFSET: the same
// pixels, the rows stored in the reverse order under a negative height.
std::string top_down_bmp(const std::string& bmp, std::size_t offset, std::size_t stride, int rows) {
    std::string out = bmp.substr(0, offset);
    const std::uint32_t height = std::uint32_t(-rows);
    for (int i = 0; i < 4; ++i) out[22 + i] = char(height >> (8 * i));
    for (int r = rows - 1; r >= 0; --r) out += bmp.substr(offset + std::size_t(r) * stride, stride);
    return out + bmp.substr(offset + std::size_t(rows) * stride);
}

// A Photoshop picture of 2 x 2 pixels in three 8-bit channels, each channel one run.
std::string runs_psd() {
    std::string b("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\2\0\0\0\2\0\x08\0\3", 26);
    b += std::string(12, '\0') + std::string("\0\1", 2);  // three empty sections; runs
    b += std::string(2 * 3 * 2, '\0');                     // the rows' byte counts, not read
    return b + std::string("\xfd\x11\xfd\x22\xfd\x33", 6);
}

// A TGA, BMP, Photoshop picture or GIF whose data runs out before its pixels are decoded is
// refused: the decoder reads zeros past the end, so 79 bytes (found by fuzzing) came back as
// a 28672 x 8192 picture of 940 MB. Every cut of a whole picture, up to where its pixels end,
// is refused; what follows (a BMP's last row padding, a GIF's trailer) may be missing.
TEST(TextureImage, PicturesWhoseDataRunsOutBeforeTheirPixelsAreRefused) {
    ScratchDir dir;
    const Image im = pattern(5, 3);
    ASSERT_TRUE(write_frame_image(dir.file("ours.bmp"), im));
    ASSERT_TRUE(stbi_write_tga(dir.file("runs.tga").c_str(), 5, 3, 4, im.pixels.data()));
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga(dir.file("raw.tga").c_str(), 5, 3, 4, im.pixels.data()));
    const std::vector<std::uint8_t> grey(15, 77);
    ASSERT_TRUE(stbi_write_tga(dir.file("grey.tga").c_str(), 5, 3, 1, grey.data()));
    stbi_write_tga_with_rle = 1;
    const std::string corpus = std::string(ZELKOR_SOURCE_DIR) + "/tests/fuzz/corpus_picture/";
    const struct {
        const char* name;
        std::string bytes;
        std::size_t pixels_end;  // every cut before it is refused, every cut from it decodes
    } cases[] = {
        {"24-bit BMP", read_bytes(dir.file("ours.bmp")), 54 + 16 * 2 + 15},
        {"8-bit BMP", palette_bmp(62), 62 + 4 + 3},
        {"top-down 24-bit BMP", top_down_bmp(read_bytes(dir.file("ours.bmp")), 54, 16, 3), 54 + 16 * 2 + 15},
        {"top-down 8-bit BMP", top_down_bmp(palette_bmp(62), 62, 4, 2), 62 + 4 + 3},
        {"run-length RGBA TGA", read_bytes(dir.file("runs.tga")), read_bytes(dir.file("runs.tga")).size()},
        {"raw RGBA TGA", read_bytes(dir.file("raw.tga")), 18 + 15 * 4},
        {"raw grey TGA", read_bytes(dir.file("grey.tga")), 18 + 15},
        {"raw palette TGA", palette_tga(false, std::string("\0\1\0\1\1\0", 6)), 30},
        // A run of two, then a raw packet of five indices, of which the last four pixels take four.
        {"run-length palette TGA", palette_tga(true, std::string("\x81\0\x04\1\1\0\1", 7)), 31},
        {"raw Photoshop picture", read_bytes(corpus + "rgb.psd"), 52},
        {"run-length Photoshop picture", runs_psd(), 58},
        {"GIF", read_bytes(corpus + "two.gif"), 43},
    };
    const auto decodes = [](const std::string& bytes, Image& image) {
        return decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.pixels_end, c.bytes.size());
        Image whole;
        ASSERT_TRUE(decodes(c.bytes, whole));
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            Image image;
            const bool ok = decodes(c.bytes.substr(0, cut), image);
            EXPECT_EQ(ok, cut >= c.pixels_end) << "cut at " << cut << " of " << c.bytes.size();
            if (ok) {
                EXPECT_EQ(image.pixels, whole.pixels) << "cut at " << cut;
            }
        }
    }
    Image image;
    ASSERT_TRUE(decodes(palette_tga(true, std::string("\x81\0\x04\1\1\0\1", 7)), image));
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 255, 0x30, 0x20, 0x10, 255, 0xd0,
                                                        0xe0, 0xf0, 255, 0xd0, 0xe0, 0xf0, 255, 0x30,
                                                        0x20, 0x10, 255, 0xd0, 0xe0, 0xf0, 255}));
    // An 8-bit BMP whose pixels would start inside its palette: the decoder took its palette
    // count as negative and coloured the pixels from a palette it never filled.
    EXPECT_FALSE(decodes(palette_bmp(20), image));
    EXPECT_TRUE(image.pixels.empty());
    const std::string found = read_bytes(corpus + "tga_pixels_past_the_end.tga");
    ASSERT_EQ(found.size(), 79u);
    EXPECT_FALSE(decodes(found, image));
    EXPECT_TRUE(image.pixels.empty());
}

// A PIC of W x H pixels: the 104-byte header, then PACKETS (four bytes each) and DATA.
std::string pic_file(int w, int h, const std::string& packets, const std::string& data) {
    std::string b(104, '\0');
    b.replace(0, 4, "\x53\x80\xF6\x34");
    b.replace(88, 4, "PICT");
    b[92] = char(w >> 8), b[93] = char(w), b[94] = char(h >> 8), b[95] = char(h);
    return b + packets + data;
}

// A PIC whose packets name none of the red, green, blue and alpha channels holds no pixels:
// the decoder read none and made a picture of the stated size, all white, from 109 bytes.
TEST(TextureImage, PicturesWhosePacketsNameNoChannelAreRefused) {
    const auto decodes = [](const std::string& bytes, Image& image) {
        return decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
    };
    const std::string no_channel = pic_file(16384, 16384, std::string("\0\x08\0\0", 4), "x");
    ASSERT_EQ(no_channel.size(), 109u);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::uint8_t> pixels;  // empty: refused
    } cases[] = {
        {"one packet, no channel", no_channel, {}},
        {"two packets naming only bits the decoder reads no channel for",
         pic_file(2, 1, std::string("\1\x08\0\x0f\0\x08\0\0", 8), "abcdef"), {}},
        {"red, green and blue", pic_file(2, 1, std::string("\0\x08\0\xe0", 4), "abcdef"),
         {'a', 'b', 'c', 255, 'd', 'e', 'f', 255}},
        {"alpha alone, in a second packet",
         pic_file(2, 1, std::string("\1\x08\0\0\0\x08\0\x10", 8), "pq"),
         {255, 255, 255, 'p', 255, 255, 255, 'q'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_EQ(decodes(c.bytes, image), !c.pixels.empty());
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

// A BMP of negative height stores its rows top-down: it loads like its bottom-up twin, top
// row first.
TEST(TextureImage, TopDownBmpsLoadLikeTheirBottomUpTwins) {
    ScratchDir dir;
    const Image im = pattern(5, 3);
    ASSERT_TRUE(write_frame_image(dir.file("ours.bmp"), im));
    const std::string ours = read_bytes(dir.file("ours.bmp"));
    const struct {
        const char* name;
        std::string bottom_up, top_down;
        int width, height;
    } cases[] = {
        {"24-bit", ours, top_down_bmp(ours, 54, 16, 3), 5, 3},
        {"8-bit with a palette", palette_bmp(62), top_down_bmp(palette_bmp(62), 62, 4, 2), 3, 2},
    };
    const auto decodes = [](const std::string& bytes, Image& image) {
        return decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image up, down;
        ASSERT_TRUE(decodes(c.bottom_up, up));
        ASSERT_TRUE(decodes(c.top_down, down));
        EXPECT_EQ(down.width, c.width);
        EXPECT_EQ(down.height, c.height);
        EXPECT_EQ(down.pixels, up.pixels);
    }
    Image down;
    ASSERT_TRUE(decodes(cases[0].top_down, down));
    Image expect = im;
    for (std::size_t i = 3; i < expect.pixels.size(); i += 4) expect.pixels[i] = 255;
    EXPECT_EQ(down.pixels, expect.pixels);
}

TEST(TextureImage, JpegLoadsAtItsSize) {
    ScratchDir dir;
    const Image im = pattern(16, 8);
    ASSERT_TRUE(stbi_write_jpg(dir.file("p.jpg").c_str(), 16, 8, 4, im.pixels.data(), 95));
    Image got;
    ASSERT_TRUE(load_texture_image(dir.file("p.jpg"), got));
    EXPECT_EQ(got.width, 16);
    EXPECT_EQ(got.height, 8);
    ASSERT_EQ(got.pixels.size(), 16u * 8 * 4);
    EXPECT_EQ(got.pixels[3], 255);
}

// A PNG of one grey pixel whose header then claims WIDTH x HEIGHT.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    ScratchDir dir;
    const std::uint8_t grey = 7;
    stbi_write_png(dir.file("g.png").c_str(), 1, 1, 1, &grey, 1);
    std::string b = read_bytes(dir.file("g.png"));
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);  // big-endian IHDR fields
        b[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return b;
}

TEST(TextureImage, SideAndPixelLimitsAreCheckedBeforeDecoding) {
    ScratchDir dir;
    std::vector<std::uint8_t> row(32769 * 3, 90);
    ASSERT_TRUE(stbi_write_png(dir.file("wide.png").c_str(), 32768, 1, 3, row.data(), 32768 * 3));
    ASSERT_TRUE(stbi_write_png(dir.file("wider.png").c_str(), 32769, 1, 3, row.data(), 32769 * 3));
    Image got;
    ASSERT_TRUE(load_texture_image(dir.file("wide.png"), got));
    EXPECT_EQ(got.width, 32768);
    EXPECT_EQ(got.height, 1);
    EXPECT_EQ(got.pixels.size(), 32768u * 4);
    EXPECT_FALSE(load_texture_image(dir.file("wider.png"), got));
    EXPECT_EQ(got.width, 0);
    EXPECT_TRUE(got.pixels.empty());
    // Tiny files that claim 4 GiB or 2^28 + 32768 pixels of RGBA give false at once.
    for (const auto& [w, h] : {std::pair{32768u, 32768u}, std::pair{32768u, 8193u}, std::pair{1u, 40000u}}) {
        write_bytes(dir.file("claim.png"), png_claiming(w, h));
        EXPECT_FALSE(load_texture_image(dir.file("claim.png"), got)) << w << "x" << h;
        EXPECT_TRUE(got.pixels.empty());
    }
}

// An empty image-data chunk (IDAT, with its CRC) of a PNG stream.
const std::string kEmptyIdat("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);

// Empty IDATs before the image data add nothing: the picture decodes as without them, and a
// stream whose only IDATs are empty, or that ends inside one, is refused (the decoder once
// copied them into no buffer at all).
TEST(TextureImage, EmptyImageDataChunksBeforeTheDataChangeNothing) {
    ScratchDir dir;
    const Image want = pattern(4, 3);
    ASSERT_TRUE(stbi_write_png(dir.file("p.png").c_str(), 4, 3, 4, want.pixels.data(), 16));
    const std::string png = read_bytes(dir.file("p.png"));
    const std::size_t data = 8 + 25;  // the signature and IHDR
    ASSERT_EQ(png.substr(data + 4, 4), "IDAT");
    const std::string header = png.substr(0, data);
    const std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    ASSERT_EQ(png.substr(png.size() - 12), iend);
    const struct {
        std::string bytes;
        bool decodes;
    } cases[] = {
        {header + kEmptyIdat + png.substr(data), true},
        {header + kEmptyIdat + kEmptyIdat + kEmptyIdat + png.substr(data), true},
        {header + kEmptyIdat + iend, false},
        {header + kEmptyIdat.substr(0, 8), false},  // ends after its header (as the fuzzer found it)
        {header + kEmptyIdat.substr(0, 10), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Image got = pattern(2, 2);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(cases[i].bytes.data());
        ASSERT_EQ(decode_texture_image(bytes, cases[i].bytes.size(), got), cases[i].decodes) << i;
        if (cases[i].decodes) {
            EXPECT_EQ(got.width, 4) << i;
            EXPECT_EQ(got.height, 3) << i;
            EXPECT_EQ(got.pixels, want.pixels) << i;
        } else {
            EXPECT_TRUE(got.pixels.empty()) << i;
        }
    }
}

std::string encoder_jpeg() {
    ScratchDir dir;
    const Image im = pattern(8, 8);
    stbi_write_jpg(dir.file("p.jpg").c_str(), 8, 8, 4, im.pixels.data(), 90);
    return read_bytes(dir.file("p.jpg"));
}

// The encoder's JPEG with the code counts of its first Huffman table summing to COUNT (the
// table's symbols are not grown to match, so the segment stays as long as it was).
std::string jpeg_with_table_of(std::size_t count) {
    std::string b = encoder_jpeg();
    const std::size_t dht = b.find("\xff\xc4");
    if (dht == std::string::npos || count < 16) return {};
    for (std::size_t i = 0; i < 16; ++i) {
        b[dht + 5 + i] = char(i < 15 ? 1 : count - 15);
    }
    return b;
}

TEST(TextureImage, JpegHuffmanTablesOfMoreThan256CodesAreRefused) {
    ScratchDir dir;
    Image got;
    for (const std::size_t count : {std::size_t(257), std::size_t(270)}) {
        write_bytes(dir.file("t.jpg"), jpeg_with_table_of(count));
        EXPECT_FALSE(load_texture_image(dir.file("t.jpg"), got)) << count;
        EXPECT_TRUE(got.pixels.empty());
    }
    // The same files behind leading fill bytes, which the decoder skips as well.
    write_bytes(dir.file("t.jpg"), "\xff\xff" + jpeg_with_table_of(300));
    EXPECT_FALSE(load_texture_image(dir.file("t.jpg"), got));
    // The walk reaches a table that follows the first scan's coded bytes (FF 00 stuffing
    // and restarts inside them), as a progressive file has.
    const std::string good = encoder_jpeg();
    Image plain;
    ASSERT_TRUE(decode_texture_image(reinterpret_cast<const std::uint8_t*>(good.data()),
                                     good.size(), plain));
    const std::string scan = std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10) +
                             std::string("\x12\xff\x00\x34\xff\xd0\x56", 7);
    const std::string bad_table = std::string("\xff\xc4\x00\x13\x00", 5) + std::string(15, '\x01') +
                                  std::string("\xff", 1);
    std::string late = good.substr(0, good.size() - 2) + scan + bad_table + "\xff\xd9";
    write_bytes(dir.file("late.jpg"), late);
    EXPECT_FALSE(decode_texture_image(reinterpret_cast<const std::uint8_t*>(late.data()),
                                      late.size(), got));
}

// The decoder reads a Huffman table's counts wherever they lie: a table whose counts the end
// of the file cuts (the rest read as zeros), and one whose counts run past the end of its
// segment into the bytes after it, are counted the same and refused past 256 codes.
TEST(TextureImage, HuffmanTablesCutByTheirSegmentOrTheFileAreCountedToo) {
    const std::string good = encoder_jpeg();
    const std::size_t dht = good.find("\xff\xc4");
    ASSERT_NE(dht, std::string::npos);
    const std::string head = good.substr(0, dht);  // the markers before the tables
    // One table of one code, and a segment one byte longer: the class byte of a second table.
    const std::string one_code = std::string("\x00\x01", 2) + std::string(15, '\0') + "\x05";
    const std::string short_segment = std::string("\xff\xc4\x00\x15", 4) + one_code + "\x01";
    const std::string cases[] = {
        std::string("\xff\xd8\xff\xc4\x01\x00\x02\x8a\x30\x60", 10),  // as the fuzzer found it
        head + std::string("\xff\xc4\x01\xa2\x00\xff\xff", 7),
        head + short_segment + std::string("\xff\xfe\x00\x12", 4) + std::string(14, '\xff') + good.substr(dht),
    };
    for (const std::string& bytes : cases) {
        Image got = pattern(2, 2);
        EXPECT_FALSE(decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), got))
            << bytes.size();
        EXPECT_TRUE(got.pixels.empty());
    }
}

TEST(TextureImage, BinaryPgmAndPpmOfEitherDepthLoadWholeOrNotAtAll) {
    const struct {
        const char* name;
        std::string file;
        bool ok;
        std::vector<std::uint8_t> pixels;
    } cases[] = {
        {"8-bit grey", std::string("P5 2 1 255\n\x10\xf0", 13), true, {16, 16, 16, 255, 240, 240, 240, 255}},
        {"16-bit grey", std::string("P5 2 1 65535\n\x12\x34\xab\xcd", 17), true,
         {0x12, 0x12, 0x12, 255, 0xab, 0xab, 0xab, 255}},
        {"16-bit colour, a comment", std::string("P6\n# c\n1 1\n65535\n\x01\x02\x03\x04\x05\x06", 23), true,
         {0x01, 0x03, 0x05, 255}},
        {"8-bit colour one byte short", std::string("P6 2 1 255\n\x01\x02\x03\x04\x05", 16), false, {}},
        {"16-bit grey one byte short", std::string("P5 2 1 65535\n\x12\x34\xab", 16), false, {}},
        {"samples missing altogether", "P6 4096 4096 255\n", false, {}},
        {"a width past INT_MAX", std::string("P5 3333333330 1 255\n\x10", 21), false, {}},
        {"a maximum past INT_MAX", std::string("P5 1 1 99999999999\n\x10", 20), false, {}},
    };
    for (const auto& c : cases) {
        Image got;
        const bool ok = decode_texture_image(reinterpret_cast<const std::uint8_t*>(c.file.data()),
                                             c.file.size(), got);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(got.pixels, c.pixels) << c.name;
    }
}

TEST(TextureImage, UnreadableFilesLeaveTheImageEmpty) {
    ScratchDir dir;
    write_bytes(dir.file("text.png"), "this is no picture\n");
    write_bytes(dir.file("cut.png"), png_claiming(1, 1).substr(0, 40));
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("text.png"), dir.file("cut.png"), dir.file("absent.png"),
                                   dir.path().string(), dir.file("pipe.png"), std::string()}) {
        Image im = pattern(2, 2);
        EXPECT_FALSE(load_texture_image(path, im)) << path;
        EXPECT_EQ(im.width, 0) << path;
        EXPECT_EQ(im.height, 0) << path;
        EXPECT_TRUE(im.pixels.empty()) << path;
    }
}

TEST(TextureImage, LoadsOnSeveralThreadsAtOnce) {
    ScratchDir dir;
    std::vector<Image> pictures;
    for (int k = 0; k < 8; ++k) {
        pictures.push_back(pattern(3 + k, 2 + k));
        ASSERT_TRUE(write_frame_image(dir.file(std::to_string(k) + ".bmp"), pictures.back()));
    }
    std::vector<Image> got(8);
    std::vector<int> ok(8, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round) {
                ok[k] += load_texture_image(dir.file(std::to_string(k) + ".bmp"), got[k]) ? 1 : 0;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ok[k], 20);
        EXPECT_EQ(got[k].width, 3 + k);
        EXPECT_EQ(channels_of(got[k], 3), channels_of(pictures[k], 3));
    }
}

}  // namespace
}  // namespace zelkor
