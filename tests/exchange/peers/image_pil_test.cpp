// Picture files against Pillow (Debian's python3-pil, run by Debian's own interpreter): the
// pictures it writes load with their pixels, and it reads our BMP frames back unchanged.
#include <gtest/gtest.h>

#include "core/foundation/json.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/image_files.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::run_peer;
using test::ScratchDir;

// The name holds a slash, so execvp runs exactly this file and does not search PATH. Another
// python3 that comes earlier on PATH is never picked up.
constexpr const char* kPilPython = "/usr/bin/python3";

std::string probe() { return test::peers_dir() + "/image_pil_probe.py"; }

// The probe's picture: pixel (x, y) is (x, y, x + y, 200 - x).
std::uint8_t expected(int x, int y, int channel) {
    // On the 5 x 3 picture the sums stay at or below 6 and 200 - x runs from 196 to 200, so the
    // narrowing to a byte loses nothing. Pixel (4, 2) is 4, 2, 6, 196.
    const int v[4] = {x, y, x + y, 200 - x};
    return std::uint8_t(v[channel]);
}

TEST(ImagePeers, PillowPicturesLoadWithTheirPixels) {
    ScratchDir dir;
    const test::PeerRun w = run_peer({kPilPython, probe(), "write", dir.path().string()});
    ASSERT_EQ(w.code, 0) << w.err;
    // With alpha set, the fourth byte must be 200 - x; otherwise the loader must have filled in
    // 255. The file names must match those the probe writes into the directory.
    const struct {
        const char* file;
        bool alpha;
        bool exact;
    } cases[] = {{"pattern.png", false, true},
                 {"pattern_rgba.png", true, true},
                 {"pattern.bmp", false, true},
                 {"pattern.tga", true, true},
                 {"pattern.jpg", false, false}};
    for (const auto& c : cases) {
        Image im;
        ASSERT_TRUE(load_texture_image(dir.file(c.file), im)) << c.file;
        ASSERT_EQ(im.width, 5) << c.file;
        ASSERT_EQ(im.height, 3) << c.file;
        // 5 x 3 pixels of four bytes. This has to stop the test on failure, because the loops
        // below read through a bare pointer.
        ASSERT_EQ(im.pixels.size(), 60u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Rows run from the top without padding: pixel (4, 2) starts at byte 4 * 14 = 56,
                // the last four of the 60.
                const std::uint8_t* p = im.pixels.data() + 4 * (y * 5 + x);
                for (int ch = 0; ch < 3; ++ch) {
                    // JPEG is lossy: its colours land near the written ones.
                    const int tolerance = c.exact ? 0 : 12;
                    EXPECT_LE(std::abs(int(p[ch]) - int(expected(x, y, ch))), tolerance)
                        << c.file << " " << x << "," << y << " channel " << ch;
                }
                // Alpha is compared exactly in every case, the JPEG included.
                EXPECT_EQ(p[3], c.alpha ? expected(x, y, 3) : 255) << c.file;
            }
        }
    }
}

TEST(ImagePeers, PillowReadsOurFramesBack) {
    ScratchDir dir;
    // At three bytes a pixel these widths give rows of 3, 9 and 12 bytes, which BMP pads by 1, 3
    // and 0 bytes to a multiple of four.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{4, 5}}) {
        Image im;
        im.width = w;
        im.height = h;
        // The bytes wrap modulo 256, and as 37 is odd, no value repeats within 256 bytes. The
        // largest frame has 80, so a swapped channel, pixel or row cannot go unnoticed.
        for (int i = 0; i < w * h * 4; ++i) im.pixels.push_back(std::uint8_t(37 * i + 11));
        const std::string path = dir.file("frame.bmp");
        ASSERT_TRUE(write_frame_image(path, im));
        const test::PeerRun r = run_peer({kPilPython, probe(), "read", path});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<JsonValue> lines = test::json_lines(r.out, "ZELKOR_PROBE ");
        ASSERT_EQ(lines.size(), 1u) << r.out;
        const JsonValue& p = lines[0];
        EXPECT_EQ(json_member(p, "format")->string, "BMP");
        EXPECT_EQ(json_member(p, "mode")->string, "RGB");
        EXPECT_EQ(json_int_member(p, "width", -1), w);
        EXPECT_EQ(json_int_member(p, "height", -1), h);
        const JsonValue* pixels = json_member(p, "pixels");
        ASSERT_EQ(pixels->items.size(), std::size_t(w * h * 3));
        for (int i = 0; i < w * h; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                // Pillow's list has three numbers a pixel and ours four bytes, so the green of
                // pixel 1 is item 4 there and byte 5 here. Our alpha is not compared.
                EXPECT_EQ(pixels->items[std::size_t(3 * i + ch)].number, im.pixels[std::size_t(4 * i + ch)])
                    << w << "x" << h << " pixel " << i;
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
