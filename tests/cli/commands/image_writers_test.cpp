// The contact sheet's grid and cap and the PPM writer's bytes, including writes that fail.
#include "cli/commands/image_writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/cli_runner.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;

// A W x H frame whose every pixel is (tag, tag, tag, 255).
Image frame(std::int32_t w, std::int32_t h, std::uint8_t tag) {
    Image image;
    image.reset(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = tag;
        image.pixels[i + 3] = 255;
    }
    return image;
}

std::uint8_t red_at(const Image& image, std::int64_t x, std::int64_t y) {
    return image.pixels[static_cast<std::size_t>((y * image.width + x) * 4)];
}

class ImageWriters : public ::testing::Test {
  protected:
    test::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST(ContactSheet, GridFollowsTheFrameCount) {
    struct Row {
        int frames;
        std::int32_t columns;
        std::int32_t want_width, want_height;
    };
    const Row rows[] = {{1, 0, 1600, 450},  {4, 0, 1600, 900},  {5, 0, 2400, 900},
                        {9, 0, 2400, 1350}, {10, 0, 3200, 1350}, {17, 0, 4000, 1800},
                        {5, 5, 4000, 450},  {3, -1, 1600, 900}};
    for (const Row& row : rows) {
        std::vector<Image> frames;
        for (int i = 0; i < row.frames; ++i) frames.push_back(frame(800, 450, 10));
        const Image sheet = compose_contact_sheet(frames, row.columns);
        EXPECT_EQ(sheet.width, row.want_width) << row.frames << " frames";
        EXPECT_EQ(sheet.height, row.want_height) << row.frames << " frames";
        EXPECT_TRUE(sheet.well_formed());
    }
}

TEST(ContactSheet, FramesSitTopLeftInLargestCellsAndTheRestIsBlack) {
    // Frames 0..4 with tags 1..5; frame 2 smaller, frame 3 empty.
    std::vector<Image> frames = {frame(8, 6, 1), frame(8, 6, 2), frame(4, 3, 3), Image{},
                                 frame(8, 6, 5)};
    const Image sheet = compose_contact_sheet(frames, 0);
    ASSERT_EQ(sheet.width, 24);  // 3 columns of 8
    ASSERT_EQ(sheet.height, 12);
    EXPECT_EQ(red_at(sheet, 0, 0), 1);
    EXPECT_EQ(red_at(sheet, 7, 5), 1);
    EXPECT_EQ(red_at(sheet, 8, 0), 2);
    EXPECT_EQ(red_at(sheet, 16, 0), 3);
    EXPECT_EQ(red_at(sheet, 19, 2), 3);
    EXPECT_EQ(red_at(sheet, 20, 2), 0);  // the smaller frame's cell beyond it
    EXPECT_EQ(red_at(sheet, 16, 3), 0);
    EXPECT_EQ(red_at(sheet, 0, 6), 0);  // the empty frame's cell
    EXPECT_EQ(red_at(sheet, 8, 6), 5);
    EXPECT_EQ(red_at(sheet, 16, 6), 0);  // no frame in the last cell
    EXPECT_EQ(sheet.pixels[static_cast<std::size_t>((6 * 24 + 16) * 4 + 3)], 0);
}

TEST(ContactSheet, NothingToComposeOrTooLargeGivesTheBareStartValue) {
    const std::vector<std::vector<Image>> cases = {
        {}, {Image{}, Image{}}, {frame(1, 1, 9)}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The third case asks for a billion columns: 2^30 pixels, above the cap.
        const Image sheet = compose_contact_sheet(cases[i], i == 2 ? (1 << 30) : 0);
        EXPECT_EQ(sheet.width, 1280) << i;
        EXPECT_EQ(sheet.height, 720) << i;
        EXPECT_TRUE(sheet.pixels.empty()) << i;
    }
    // 64 frames of 4096 x 4096 would wrap a 32-bit width times height.
    Image big;
    big.width = 4096;
    big.height = 4096;
    big.pixels.assign(4, 1);  // has pixels, so it sets the cell size without 64 MiB each
    const Image sheet = compose_contact_sheet(std::vector<Image>(64, big), 0);
    EXPECT_TRUE(sheet.pixels.empty());
}

TEST_F(ImageWriters, ContactSheetFileOnlyWhenComposed) {
    const fs::path none = dir_ / "none.bmp";
    EXPECT_FALSE(write_contact_sheet(none.string(), {Image{}}, 0));
    EXPECT_FALSE(fs::exists(none));
    const fs::path sheet = dir_ / "sheet.bmp";
    EXPECT_TRUE(write_contact_sheet(sheet.string(), {frame(4, 2, 7)}, 0));
    EXPECT_EQ(fs::file_size(sheet), 54u + 2u * 24u);  // 8 x 2 pixels, rows of 24 bytes
}

TEST_F(ImageWriters, PpmBytes) {
    Image image;
    image.reset(2, 1);
    image.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    const fs::path path = dir_ / "two.ppm";
    ASSERT_TRUE(write_ppm_image(path.string(), image));
    EXPECT_EQ(test::slurp(path), std::string("P6\n2 1\n255\n\xff\0\0\0\0\xff", 17));
}

TEST_F(ImageWriters, PpmRefusals) {
    Image image;
    image.reset(2, 2);
    Image malformed = image;
    malformed.pixels.pop_back();
    const fs::path ok = dir_ / "ok.ppm";
    EXPECT_FALSE(write_ppm_image(ok.string(), Image{}));
    EXPECT_FALSE(write_ppm_image(ok.string(), malformed));
    EXPECT_FALSE(fs::exists(ok));
    // A folder where the file should be, and a missing parent folder: nothing reported written.
    fs::create_directory(dir_ / "taken.ppm");
    EXPECT_FALSE(write_ppm_image((dir_ / "taken.ppm").string(), image));
    EXPECT_FALSE(write_ppm_image((dir_ / "missing" / "a.ppm").string(), image));
    // A failed write leaves the old file whole.
    std::ofstream(ok) << "old";
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const bool wrote = write_ppm_image(ok.string(), image);
    fs::permissions(dir_, fs::perms::owner_all);
    if (geteuid() != 0) {
        EXPECT_FALSE(wrote);
        EXPECT_EQ(test::slurp(ok), "old");
    }
}

}  // namespace
}  // namespace zelkor
