// Outside programs on the SKP files and the PNG files of the import: Debian's unzip lists and
// tests the containers the tests write, pngcheck accepts our PNGs, and Pillow decodes them to
// the same RGBA bytes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/png.h"
#include "exchange/image_files.h"
#include "exchange/skp_container.h"
#include "exchange/skp_import.h"
#include "peer_tools.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using test::run_peer;
using test::ScratchDir;

// Pillow's RGBA bytes of a picture file, rows from the top.
std::string pillow_rgba(const std::string& path) {
    // The script writes raw bytes, zeros included, and run_peer reads them back whole from its
    // scratch file.
    const test::PeerRun r = run_peer(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\n"
         "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
         path});
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failure the caller still gets whatever was printed.
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

TEST(SkpPeers, UnzipListsAndTestsOurContainers) {
    ZELKOR_REQUIRE_PROGRAM("unzip");
    ScratchDir dir;
    const std::vector<skp::Entry> entries = {{"model.dat", std::string(3000, 'm'), true},
                                             {"materials/Brick/material.xml", "<x/>", false},
                                             {"materials/Brick/b.bmp", skp::bmp(2, 2, 1, 2, 3), true}};
    // The four combinations reuse one path, so each container replaces the one before it.
    for (const bool relative : {false, true}) {
        for (const bool descriptors : {false, true}) {
            const std::string path = dir.file("c.skp");
            ASSERT_TRUE(skp::write_container(path, skp::file_header("21.0.339"), entries,
                                             {relative, descriptors, 300}));
            // Our own reader opens the container first, and its entry names are then looked up in
            // unzip's listing, so both readers have to agree.
            SkpContainer container;
            std::string error;
            ASSERT_TRUE(open_skp_container(path, container, error)) << error;
            const test::PeerRun list = run_peer({"unzip", "-l", path});
            std::set<std::string> listed;
            for (const SkpZipEntry& e : container.entries) {
                // The blanks in front and the line feed behind pin the whole name: "b.bmp" alone
                // would not match the line of "materials/Brick/b.bmp".
                EXPECT_NE(list.out.find("   " + e.name + "\n"), std::string::npos) << e.name;
                listed.insert(e.name);
            }
            // Without this, a reader that found no entries would pass, since the loop above would
            // check nothing.
            EXPECT_EQ(listed.size(), entries.size());
            // The -t option unpacks each entry in memory and compares its checksum.
            const test::PeerRun check = run_peer({"unzip", "-t", path});
            // unzip exits with 1 when it has a warning but could still process the archive; real
            // errors give higher codes.
            if (relative) {
                // The header bytes in front of the archive are reported, nothing else.
                EXPECT_EQ(check.code, 1) << check.out << check.err;
                // The two outputs are joined, so it does not matter on which of them unzip prints
                // the warning.
                EXPECT_NE((check.out + check.err).find("extra bytes at beginning"), std::string::npos)
                    << check.out << check.err;
            } else {
                EXPECT_EQ(check.code, 0) << check.out << check.err;
            }
            EXPECT_NE(check.out.find("No errors detected"), std::string::npos) << check.out;
        }
    }
}

TEST(SkpPeers, PngcheckAndPillowAcceptOurPngs) {
    ZELKOR_REQUIRE_PROGRAM("pngcheck");
    ScratchDir dir;
    // 1 x 1 (one stored block), 128 x 128 (two blocks, 65,535 + 129 bytes), and a narrow one.
    struct Size {
        int w, h;
    };
    // PNG puts a filter byte before each row, so 128 x 128 packs 128 * (1 + 512) = 65,664 bytes,
    // 129 more than one stored block can hold. The narrow picture gives 7 * 13 = 91.
    for (const Size s : {Size{1, 1}, Size{128, 128}, Size{3, 7}}) {
        std::vector<std::uint8_t> rgba(std::size_t(s.w) * s.h * 4);
        // The values wrap modulo 256 and vary in alpha too; the first pixel is 11, 48, 85, 122.
        // Colours changed according to their alpha would fail the comparison below.
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // The widths differ, so each picture gets its own file.
        const std::string path = dir.file("p" + std::to_string(s.w) + ".png");
        ASSERT_TRUE(write_png(path, s.w, s.h, rgba));
        const test::PeerRun check = run_peer({"pngcheck", path});
        EXPECT_EQ(check.code, 0) << check.out << check.err;
        EXPECT_EQ(pillow_rgba(path), std::string(rgba.begin(), rgba.end()));
    }

    // The recoloured texture of an import.
    skp::Entities top;
    skp::Attr attr;
    // This number has to equal the one in the material record below; it ties the square to
    // "Brick". That name also returns in the container's folder and in the name of the written
    // PNG.
    attr.material = 3;
    skp::square(top, 10, 0, attr);
    const std::string model = skp::model_data(
        top.record(1), skp::materials_section(skp::material_record(3, "Brick")));
    const std::string path = dir.file("m.skp");
    ASSERT_TRUE(skp::write_skp(
        path, model,
        {{"materials/Brick/material.xml",
          skp::material_xml("type=\"2\" colorRed=\"30\" colorGreen=\"90\" colorBlue=\"200\" "
                            "hasTexture=\"1\"",
                            "xScale=\"10\" yScale=\"10\"", "path=\"./b.bmp\""),
          true},
         {"materials/Brick/b.bmp", skp::bmp(5, 4, 200, 120, 40), false}}));
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    io::SkpImportReport report;
    io::SkpImportOptions options;
    // The import writes its pictures here; the test does not create the directory itself.
    options.texture_dir = dir.file("tex");
    ASSERT_TRUE(io::import_skp(path, doc, library, mesh, &report, options)) << report.error;
    const std::string png = dir.file("tex/Brick.png");
    const test::PeerRun check = run_peer({"pngcheck", png});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    Image ours;
    ASSERT_TRUE(load_texture_image(png, ours));
    // No fixed colours are expected: the check is that our decoder and Pillow get the same bytes
    // from the imported texture.
    EXPECT_EQ(pillow_rgba(png), std::string(ours.pixels.begin(), ours.pixels.end()));
}

}  // namespace
}  // namespace zelkor
