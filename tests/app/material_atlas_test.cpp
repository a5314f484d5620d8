// The material atlas steps: tiles averaged from their source blocks and placed by slot,
// small and uneven pictures, refused inputs, and the parallel load of a slot range.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/material_atlas.h"
#include "exchange/image_files.h"

namespace zelkor {
namespace {

constexpr std::size_t kSide = kMaterialAtlasSize;

std::vector<std::uint8_t> blank_atlas() { return std::vector<std::uint8_t>(kSide * kSide * 4, 7); }

const std::uint8_t* atlas_px(const std::vector<std::uint8_t>& atlas, std::size_t x, std::size_t y) {
    return atlas.data() + (y * kSide + x) * 4;
}

Image make_image(int w, int h, void (*fill)(int r, int c, std::uint8_t* p)) {
    Image im;
    EXPECT_TRUE(im.reset(w, h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) fill(r, c, im.pixels.data() + (std::size_t(r) * w + c) * 4);
    return im;
}

TEST(MaterialAtlas, TilesAverageTheirBlocksAtTheSlotsPlace) {
    // 512 x 256: red alternates 100 / 200 by column, green is the row; each tile pixel covers
    // two columns and one row.
    const Image im = make_image(512, 256, [](int r, int c, std::uint8_t* p) {
        p[0] = c % 2 ? 200 : 100;
        p[1] = static_cast<std::uint8_t>(r);
        p[2] = 9;
        p[3] = 255;
    });
    std::vector<std::uint8_t> atlas = blank_atlas();
    downsample_atlas_tile(im, 9, atlas);  // column 1, row 1 of tiles
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{17, 200}, std::pair{255, 255}}) {
        const std::uint8_t* p = atlas_px(atlas, 256 + j, 256 + i);
        EXPECT_EQ(p[0], 150) << i << "," << j;
        EXPECT_EQ(p[1], i);
        EXPECT_EQ(p[2], 9);
        EXPECT_EQ(p[3], 255);
    }
    // Other tiles untouched.
    EXPECT_EQ(atlas_px(atlas, 255, 256)[0], 7);
    EXPECT_EQ(atlas_px(atlas, 512, 256)[0], 7);
    EXPECT_EQ(atlas_px(atlas, 256, 255)[0], 7);
    EXPECT_EQ(atlas_px(atlas, 256, 512)[0], 7);
}

TEST(MaterialAtlas, SmallAndUnevenPicturesCoverTheWholeTile) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{300, 7}, Case{257, 1000}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Image im = make_image(c.w, c.h, [](int, int, std::uint8_t* p) {
            p[0] = 40;
            p[1] = 80;
            p[2] = 120;
            p[3] = 160;
        });
        std::vector<std::uint8_t> atlas = blank_atlas();
        downsample_atlas_tile(im, 63, atlas);  // the last tile: bottom-right corner
        int wrong = 0;
        for (std::size_t y = kSide - 256; y < kSide; ++y)
            for (std::size_t x = kSide - 256; x < kSide; ++x) {
                const std::uint8_t* p = atlas_px(atlas, x, y);
                wrong += p[0] != 40 || p[1] != 80 || p[2] != 120 || p[3] != 160;
            }
        EXPECT_EQ(wrong, 0);
    }
    // A 3 x 1 picture: tile columns map onto its three columns in order.
    const Image three = make_image(3, 1, [](int, int c, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>(10 * (c + 1));
        p[1] = p[2] = 0;
        p[3] = 255;
    });
    std::vector<std::uint8_t> atlas = blank_atlas();
    downsample_atlas_tile(three, 0, atlas);
    EXPECT_EQ(atlas_px(atlas, 0, 0)[0], 10);
    EXPECT_EQ(atlas_px(atlas, 128, 100)[0], 20);
    EXPECT_EQ(atlas_px(atlas, 255, 255)[0], 30);
}

TEST(MaterialAtlas, RefusedInputsLeaveTheAtlasAlone) {
    const Image im = make_image(4, 4, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 200; });
    std::vector<std::uint8_t> atlas = blank_atlas();
    const std::vector<std::uint8_t> before = atlas;
    downsample_atlas_tile(im, -1, atlas);
    downsample_atlas_tile(im, 64, atlas);
    downsample_atlas_tile(Image{}, 0, atlas);
    Image short_pixels = im;
    short_pixels.pixels.resize(10);
    downsample_atlas_tile(short_pixels, 0, atlas);
    EXPECT_EQ(atlas, before);
    std::vector<std::uint8_t> small(1024 * 1024 * 4, 7);
    downsample_atlas_tile(im, 0, small);
    EXPECT_EQ(small[0], 7);
}

TEST(MaterialAtlas, LoadsTheSlotsOfARange) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zelkor_atlas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Image im = make_image(5, 3, [](int, int, std::uint8_t* p) {
        p[0] = 1;
        p[1] = 2;
        p[2] = 3;
        p[3] = 255;
    });
    const std::string good = (dir / "brick.bmp").string();
    ASSERT_TRUE(write_frame_image(good, im));
    std::vector<MaterialTextureSlot> slots(6);
    slots[0].path = good;  // outside the range
    slots[1].path = good;
    slots[2].path = (dir / "missing.png").string();
    slots[3].path = "";
    slots[4].path = dir.string();  // a folder is no picture
    slots[5].path = good;
    load_material_textures_range(slots, 1, 100);
    const int want[6] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slots[i].loaded, want[i]) << i;
    EXPECT_EQ(slots[1].image.width, 5);
    EXPECT_EQ(slots[5].image.height, 3);
    EXPECT_TRUE(slots[0].image.pixels.empty());
    load_material_textures_range(slots, 4, 2);  // an empty range does nothing
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelkor
