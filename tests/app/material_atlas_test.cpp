// The material atlas: tiles averaged from their source blocks (truncated) and placed by slot,
// small and uneven pictures, refused inputs, the parallel load of a slot range; which materials
// the atlas holds; and its rebuild from the window's library: tiles in library order up to 64,
// textures that do not decode or lie outside the asset folder taking none, no rebuild while the
// signature holds, and the buffer kept across rebuilds.
#include "app/view/material_atlas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/document/material.h"
#include "core/foundation/assets.h"
#include "exchange/image_files.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

// The tests' own arithmetic rests on this side being 2048: 8 tiles of 256 pixels across and 8
// down. With four bytes a pixel, a full buffer holds kSide * kSide * 4 bytes.
constexpr std::size_t kSide = kMaterialAtlasSize;

// The fill of 7 is neither zero nor a colour the tests paint, so a byte still at 7 was neither
// written nor cleared.
std::vector<std::uint8_t> blank_atlas() { return std::vector<std::uint8_t>(kSide * kSide * 4, 7); }

// Rows follow one another from the top and X, the column, comes first: callers that hold a row i
// and a column j pass j before i. There is no bounds check, so the buffer must be of full size.
const std::uint8_t* atlas_px(const std::vector<std::uint8_t>& atlas, std::size_t x, std::size_t y) {
    return atlas.data() + (y * kSide + x) * 4;
}

// FILL is a plain function pointer, so the lambdas given here cannot capture anything; whatever
// varies must come from r and c. It must set all four bytes of the pixel.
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
    // Slot 9 is column 9 % 8 = 1 and row 9 / 8 = 1, so its corner is at (256, 256). Here i is the
    // row and j the column inside the tile: red is (100 + 200) / 2 = 150 everywhere, and green
    // equals i because 256 source rows fill 256 tile rows.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{17, 200}, std::pair{255, 255}}) {
        const std::uint8_t* p = atlas_px(atlas, 256 + j, 256 + i);
        EXPECT_EQ(p[0], 150) << i << "," << j;
        EXPECT_EQ(p[1], i);
        EXPECT_EQ(p[2], 9);
        EXPECT_EQ(p[3], 255);
    }
    // Other tiles untouched.
    EXPECT_EQ(atlas_px(atlas, 255, 256)[0], 7);
    // Together the four probes lie one pixel outside the left, right, upper and lower edges, so a
    // tile written one pixel too wide, too high or off its place is caught.
    EXPECT_EQ(atlas_px(atlas, 512, 256)[0], 7);
    EXPECT_EQ(atlas_px(atlas, 256, 255)[0], 7);
    EXPECT_EQ(atlas_px(atlas, 256, 512)[0], 7);
}

TEST(MaterialAtlas, SmallAndUnevenPicturesCoverTheWholeTile) {
    struct Case {
        int w, h;
    };
    // The sizes cover a picture smaller than the tile both ways, one that shrinks across but
    // stretches down (300 x 7), and blocks of unequal size (257 across). With one flat colour
    // every correct average gives that colour back, so a wrong pixel means one left unwritten or a
    // sum divided by the wrong count.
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
                // Adds 1 for a pixel with any wrong channel. Counting gives one failure with a
                // total instead of up to 65536 separate ones.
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
    // The source column is x * 3 / 256 in whole numbers: 0 gives 0, 128 gives 1 and 255 gives 2,
    // hence reds 10, 20 and 30.
    EXPECT_EQ(atlas_px(atlas, 0, 0)[0], 10);
    EXPECT_EQ(atlas_px(atlas, 128, 100)[0], 20);
    EXPECT_EQ(atlas_px(atlas, 255, 255)[0], 30);
}

TEST(MaterialAtlas, RefusedInputsLeaveTheAtlasAlone) {
    const Image im = make_image(4, 4, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 200; });
    std::vector<std::uint8_t> atlas = blank_atlas();
    const std::vector<std::uint8_t> before = atlas;
    // Valid slots run from 0 to 63, so these two calls are the nearest values on either side of
    // the range.
    downsample_atlas_tile(im, -1, atlas);
    downsample_atlas_tile(im, 64, atlas);
    downsample_atlas_tile(Image{}, 0, atlas);
    Image short_pixels = im;
    // The width and height still say 4 x 4, which needs 64 bytes, while 10 are left: the refusal
    // has to compare the buffer with the size, not just look for an empty one.
    short_pixels.pixels.resize(10);
    downsample_atlas_tile(short_pixels, 0, atlas);
    EXPECT_EQ(atlas, before);
    // A quarter of the full buffer. Tile 0 would fit in it even with the atlas's row length, as it
    // ends near byte 2.1 million of 4.2 million, so the refusal goes by the size of the whole
    // buffer and not by where the tile ends.
    std::vector<std::uint8_t> small(1024 * 1024 * 4, 7);
    downsample_atlas_tile(im, 0, small);
    EXPECT_EQ(small[0], 7);
}

TEST(MaterialAtlas, LoadsTheSlotsOfARange) {
    // The process id in the folder's name keeps test programs running at the same time from
    // removing each other's files.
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
    // The second number is an end, not a count, and may lie beyond the slots: 100 is cut to the
    // six there are. The call with 4 and 2 below is empty for the same reason; read as a count it
    // would cover slots 4 and 5.
    load_material_textures_range(slots, 1, 100);
    // Slot 0 stays at 0 although its file is good, since the range starts at 1. A slot that fails
    // does not stop those after it: slot 5 still loads.
    const int want[6] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slots[i].loaded, want[i]) << i;
    EXPECT_EQ(slots[1].image.width, 5);
    EXPECT_EQ(slots[5].image.height, 3);
    EXPECT_TRUE(slots[0].image.pixels.empty());
    load_material_textures_range(slots, 4, 2);  // an empty range does nothing
    std::filesystem::remove_all(dir);
}

TEST(MaterialAtlas, AveragesAreTruncatedAndSmallPicturesRepeatTheirPixels) {
    // 512 x 512 whose 2 x 2 blocks hold red 100, 101, 101, 101: 100.75 is kept as 100.
    const Image big = make_image(512, 512, [](int r, int c, std::uint8_t* p) {
        // One pixel in four holds 100, so a block sums to 403 and 403 / 4 is 100 in whole numbers;
        // rounding to nearest would give 101. Green is the same in both columns of a block, so it
        // shows which column a tile pixel came from.
        p[0] = (r % 2 == 0 && c % 2 == 0) ? 100 : 101;
        p[1] = static_cast<std::uint8_t>(c / 2);
        p[2] = 0;
        p[3] = 255;
    });
    std::vector<std::uint8_t> atlas = blank_atlas();
    downsample_atlas_tile(big, 0, atlas);
    EXPECT_EQ(atlas_px(atlas, 0, 0)[0], 100);
    EXPECT_EQ(atlas_px(atlas, 200, 131)[0], 100);
    EXPECT_EQ(atlas_px(atlas, 200, 131)[1], 200);
    // 100 x 50 (red: the column, green: the row): each tile pixel is one source pixel.
    const Image small = make_image(100, 50, [](int r, int c, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>(c);
        p[1] = static_cast<std::uint8_t>(r);
        p[2] = 0;
        p[3] = 255;
    });
    downsample_atlas_tile(small, 0, atlas);
    for (const auto& [i, j] :
         {std::pair{0, 0}, std::pair{5, 3}, std::pair{128, 200}, std::pair{255, 255}}) {
        const std::uint8_t* p = atlas_px(atlas, j, i);
        // For row 128 and column 200 the source pixel is column 200 * 100 / 256 = 78 and row 128 *
        // 50 / 256 = 25. Blending neighbours, or rounding up, would give other values.
        EXPECT_EQ(p[0], j * 100 / 256) << i << "," << j;
        EXPECT_EQ(p[1], i * 50 / 256) << i << "," << j;
    }
}

TEST(MaterialAtlas, WhichMaterialsTheAtlasHolds) {
    struct Case {
        const char* id;
        const char* name;
        const char* path;
        bool uses;
    };
    // The rows fix the order of the questions. No texture path means no. A "skp:" or "dae:" prefix
    // on the id or the name, in lower case, then means yes whatever the path. Otherwise a path
    // that starts with a slash, a drive with a separator or a double backslash means no.
    // "C:brick.png" and "\tex\brick.png" do not count as absolute here.
    const Case cases[] = {
        {"skp:Brick", "Brick", "C:\\tex\\brick.png", true},  // brought by an imported model
        {"", "skp:Brick", "C:\\tex\\brick.png", true},
        {"dae:Wall", "Wall", "/models/tex/wall.png", true},
        {"mat_brick", "Brick", "C:\\tex\\brick.png", false},  // an absolute path of other origin
        {"mat_brick", "Brick", "/pictures/plan.png", false},
        {"mat_brick", "Brick", "\\\\server\\tex\\brick.png", false},
        {"mat_brick", "Brick", "materials/textures/brick.png", true},
        {"mat_brick", "Brick", "C:brick.png", true},
        {"mat_brick", "Brick", "\\tex\\brick.png", true},
        {"skp:Brick", "Brick", "", false},  // no texture
        {"SKP:Brick", "Brick", "C:\\tex\\brick.png", false},
    };
    for (const Case& c : cases) {
        Material m;
        m.id = c.id;
        m.name = c.name;
        m.albedo_map = c.path;
        EXPECT_EQ(material_uses_atlas(m), c.uses) << c.id << " " << c.name << " " << c.path;
    }
}

// Fixture for the rebuild from the window's library. A test writes pictures, adds materials that
// name them, calls sync_texture_atlas() and reads the slots and pixels back. The atlas state is
// reached through texture_atlas() and outlives a test, so it is reset both before and after each
// one.
class AtlasRebuild : public testing::ShellTest {
  protected:
    AtlasRebuild() {
        texture_atlas() = TextureAtlasState{};
        // Emptying the library makes a material's index equal to its place in the order of add()
        // calls, which the expected slot lists rely on.
        state_.materials.clear();
        dir_ = root_ / "textures";
        std::filesystem::create_directories(dir_);
    }
    ~AtlasRebuild() override { texture_atlas() = TextureAtlasState{}; }
    // A W x H picture of one colour (red R, green G) written under the test's folder; its path.
    std::string picture(const std::string& name, int w, int h, std::uint8_t r, std::uint8_t g) {
        Image im;
        EXPECT_TRUE(im.reset(w, h));
        // Alpha is 255 in every picture, so a pixel with alpha 0 in the atlas was not painted by
        // one. Calling this again with the same name overwrites the file, which the rebuild steps
        // use.
        for (std::size_t i = 0; i < im.pixels.size(); i += 4) {
            im.pixels[i] = r;
            im.pixels[i + 1] = g;
            im.pixels[i + 2] = 9;
            im.pixels[i + 3] = 255;
        }
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(write_frame_image(path, im));
        return path;
    }
    // Writes the bytes as they are, so a file can carry a picture's extension without being one.
    // The stream is a temporary and closes at the end of its statement, so the file is complete on
    // return.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The id doubles as the name, so a "dae:" or "skp:" prefix is present in both until a test
    // renames the material.
    void add(const std::string& id, const std::string& path) {
        Material m;
        m.id = id;
        m.name = id;
        m.albedo_map = path;
        state_.materials.add(m);
    }
    // One entry for each material in library order: its tile, or -1 for none.
    const std::vector<std::int32_t>& slots() const {
        return texture_atlas().atlas_slot_of_material;
    }
    // Pixel (X, Y) of tile T.
    const std::uint8_t* tile_px(int t, int x, int y) const {
        // Tile 37, for example, is column 5 and row 4, so its corner is at (1280, 1024).
        return atlas_px(texture_atlas().pixels, std::size_t(t % 8) * 256 + x,
                        std::size_t(t / 8) * 256 + y);
    }
    std::filesystem::path dir_;
};

TEST_F(AtlasRebuild, SeventyTexturedMaterialsFillSixtyFourTilesInLibraryOrder) {
    add("plain", "");
    std::vector<std::size_t> textured;
    for (int k = 0; k < 70; ++k) {
        if (k == 10) add("untextured", "");
        if (k == 20) add("photo", picture("photo.bmp", 3, 3, 1, 1));  // absolute, not imported
        // Taken before the add, so it is the index the material is about to get. The untiled
        // materials shift it: textured[k] is k + 1 below 10, k + 2 from 10 to 19 and k + 3 from 20
        // on.
        textured.push_back(state_.materials.size());
        add("dae:m" + std::to_string(k),
            picture("m" + std::to_string(k) + ".bmp", 2 + k % 3, 2, k, 200));
    }
    sync_texture_atlas();
    const TextureAtlasState& a = texture_atlas();
    ASSERT_EQ(slots().size(), state_.materials.size());
    EXPECT_TRUE(a.changed);
    ASSERT_EQ(a.pixels.size(), kMaterialAtlasBytes);
    std::vector<std::int32_t> want(state_.materials.size(), -1);
    // The materials for k from 64 to 69 keep -1: they find the atlas full and do not push out an
    // earlier one.
    for (int k = 0; k < 64; ++k) want[textured[k]] = k;
    EXPECT_EQ(slots(), want);
    for (int t : {0, 9, 37, 63}) {
        SCOPED_TRACE(t);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 255}, std::pair{100, 17}}) {
            // Picture k has red k and lands in tile k, so red must equal the tile number; a
            // swapped pair of tiles would show here.
            EXPECT_EQ(tile_px(t, x, y)[0], t);
            EXPECT_EQ(tile_px(t, x, y)[1], 200);
            EXPECT_EQ(tile_px(t, x, y)[3], 255);
        }
    }
}

TEST_F(AtlasRebuild, TexturesThatCannotBeReadTakeNoTile) {
    const std::string good = picture("good.bmp", 4, 4, 50, 60);
    const std::string outside = std::filesystem::relative(good, assets_dir()).string();
    // Checks the test's own premise: the path must start by climbing out of the asset folder, or
    // the "escape" row would prove nothing.
    ASSERT_EQ(outside.rfind("..", 0), 0u) << outside;
    ::mkfifo((dir_ / "pipe.png").c_str(), 0600);
    struct Row {
        std::string id, path;
        std::int32_t tile;
    };
    // A refused row uses up no tile number, so the tiles run 0, 1, 2 over rows far apart. Two
    // materials with the same path get a tile each (0 and 2). The pipe has no writer, and a plain
    // blocking open for reading would hang the test instead of failing it.
    const std::vector<Row> rows = {
        {"dae:a", good, 0},
        {"dae:garbage", file("garbage.png", "not a picture at all"), -1},
        {"dae:empty", file("empty.png", ""), -1},
        {"dae:zero", file("zero.pgm", "P5\n0 0\n255\n"), -1},  // a 0 x 0 picture
        {"dae:missing", (dir_ / "missing.png").string(), -1},
        {"dae:folder", dir_.string(), -1},
        {"dae:pipe", (dir_ / "pipe.png").string(), -1},
        {"escape", outside, -1},                 // relative, leaving the asset folder
        {"skp:drive", "C:\\tex\\good.bmp", -1},  // made elsewhere: nothing here
        {"photo", good, -1},                     // absolute: the model texture's, not ours
        {"catalogue", "materials/textures/brick_exposed.png", 1},
        {"dae:b", good, 2},
    };
    for (const Row& r : rows) add(r.id, r.path);
    sync_texture_atlas();
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(slots()[i], rows[i].tile) << rows[i].id;
    EXPECT_EQ(tile_px(0, 128, 128)[0], 50);
    EXPECT_EQ(tile_px(2, 128, 128)[1], 60);
    // Tile 3 and on stay zero.
    EXPECT_EQ(tile_px(3, 0, 0)[3], 0);
    EXPECT_EQ(tile_px(63, 255, 255)[3], 0);
}

TEST_F(AtlasRebuild, TheAtlasIsRebuiltOnlyWhenTheSignatureOrTheCountChanges) {
    const std::string brick = picture("brick.bmp", 2, 2, 10, 20);
    const std::string stone = picture("stone.bmp", 2, 2, 30, 40);
    add("dae:brick", brick);
    add("photo", stone);
    add("plain", "");
    sync_texture_atlas();
    // Each material adds its path and a "|", but the path is left out when the atlas does not hold
    // the material. Here "photo" and "plain" add just their bars, so the number of bars also
    // carries the number of materials.
    EXPECT_EQ(texture_atlas().signature, brick + "|||");
    EXPECT_EQ(slots(), (std::vector<std::int32_t>{0, -1, -1}));
    struct Step {
        const char* what;
        std::function<void()> edit;
        bool rebuilds;
        std::vector<std::int32_t> slots;
        int tile0_red;  // tile 0's picture: a rebuild reads the files again
    };
    // The steps build on one another: each edit works on the library and files the earlier ones
    // left. The brick rewritten with red 99 thus shows up two steps later, when the rename forces
    // a rebuild. Taking away the first texture moves the second material from tile 1 to tile 0.
    const Step steps[] = {
        {"nothing", [] {}, false, {0, -1, -1}, 10},
        {"a texture rewritten on disk",
         [&] { picture("brick.bmp", 2, 2, 99, 99); },
         false,
         {0, -1, -1},
         10},
        {"a material outside the atlas renamed",
         [&] { state_.materials.rename(2, "plain 2"); },
         false,
         {0, -1, -1},
         10},
        {"an absolute texture renamed in",
         [&] { state_.materials.rename(1, "skp:photo"); },
         true,
         {0, 1, -1},
         99},
        {"a texture path changed",
         [&] { state_.materials.set_albedo_map(0, stone); },
         true,
         {0, 1, -1},
         30},
        {"a material added", [&] { add("plain 3", ""); }, true, {0, 1, -1, -1}, 30},
        {"a texture taken away",
         [&] { state_.materials.set_albedo_map(0, ""); },
         true,
         {-1, 0, -1, -1},
         30},
        {"a material removed", [&] { state_.materials.remove(0); }, true, {0, -1, -1}, 30},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Lowered by hand so that a raised flag can come from this step's sync alone.
        texture_atlas().changed = false;
        ASSERT_EQ(texture_atlas().pixels.size(), kMaterialAtlasBytes);
        // This byte is the red of tile 0's corner, and 77 is none of the reds used (10, 99, 30),
        // so finding it afterwards proves nothing was written. The picture itself is checked at
        // (5, 5), away from the mark.
        texture_atlas().pixels[0] = 77;  // a rebuild clears it
        s.edit();
        sync_texture_atlas();
        EXPECT_EQ(texture_atlas().changed, s.rebuilds);
        EXPECT_EQ(slots(), s.slots);
        ASSERT_EQ(texture_atlas().pixels.size(), kMaterialAtlasBytes);
        EXPECT_EQ(texture_atlas().pixels[0] == 77, !s.rebuilds);
        EXPECT_EQ(tile_px(0, 5, 5)[0], s.tile0_red);
    }
}

TEST_F(AtlasRebuild, TheBufferIsKeptAcrossRebuildsAndNoTileStillSetsTheFlag) {
    // Too small a buffer is replaced by one and a half times its capacity.
    texture_atlas().pixels.reserve(kMaterialAtlasBytes * 3 / 4 + 4);
    texture_atlas().pixels.assign(100, 0xAB);
    const std::string good = picture("good.bmp", 2, 2, 10, 20);
    add("dae:good", good);
    sync_texture_atlas();
    ASSERT_EQ(texture_atlas().pixels.size(), kMaterialAtlasBytes);
    // The start was a capacity of 3/4 of the atlas plus 4 bytes; one and a half times that is 9/8
    // plus 6, just over this bound. Growing to the exact size needed would fail here.
    EXPECT_GE(texture_atlas().pixels.capacity(), kMaterialAtlasBytes * 9 / 8);
    // Kept to compare addresses later: the same address after two more rebuilds shows that the
    // buffer was not allocated again.
    const std::uint8_t* storage = texture_atlas().pixels.data();
    EXPECT_EQ(tile_px(1, 0, 0)[0], 0);
    // A library whose only texture fails: no tile, nothing used, the storage kept, flag set.
    texture_atlas().pixels[256 * 4] = 0xCD;  // tile 1's first pixel
    texture_atlas().changed = false;
    // The path changes, and the signature with it, so this sync does rebuild even though the new
    // file cannot be read.
    state_.materials.set_albedo_map(0, (dir_ / "missing.png").string());
    sync_texture_atlas();
    EXPECT_EQ(slots(), std::vector<std::int32_t>{-1});
    EXPECT_TRUE(texture_atlas().changed);
    EXPECT_TRUE(texture_atlas().pixels.empty());
    EXPECT_GE(texture_atlas().pixels.capacity(), kMaterialAtlasBytes);
    // The next rebuild writes into the same storage, zeroed again.
    state_.materials.set_albedo_map(0, good);
    sync_texture_atlas();
    EXPECT_EQ(texture_atlas().pixels.data(), storage);
    EXPECT_EQ(slots(), std::vector<std::int32_t>{0});
    EXPECT_EQ(tile_px(0, 0, 0)[0], 10);
    // The 0xCD mark was put on this very byte before the failed rebuild. Emptying the vector kept
    // its storage, so a zero here shows that reused memory is cleared beyond the tiles being
    // filled.
    EXPECT_EQ(tile_px(1, 0, 0)[0], 0);
    // An empty library after that: nothing to do but the flag.
    texture_atlas().changed = false;
    // The signature goes from one path to nothing, which still counts as a change. The slot list
    // ends up empty, unlike the single -1 of a library whose one texture failed.
    state_.materials.clear();
    sync_texture_atlas();
    EXPECT_TRUE(slots().empty());
    EXPECT_TRUE(texture_atlas().changed);
}

}  // namespace
}  // namespace zelkor
