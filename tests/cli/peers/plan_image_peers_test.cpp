// The console's plan DXF, PPM and BMP files read by outside programs: ezdxf recovers and
// audits the plan of a small model (entity counts per layer, coordinates equal to the floats
// written, read back as 32-bit floats), netpbm and Pillow read the PPM, and ImageMagick reads what render writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands/image_writers.h"
#include "cli/commands/plan_dxf.h"
#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"
#include "tools/plan.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;
using test::sh;

// The tests write files with the program's own code, have a separate program open them, and
// compare what it prints with text built from the same data. The plan goes from two boxes through
// build_plan and export_plan_dxf to an ezdxf script, the PPM starts as a hand-filled image, and
// the render starts as a saved model passed to the command line. Comparisons are mostly of whole
// output, so an extra entity, layer or printed line fails too.
class PlanImagePeers : public ::testing::Test {
  protected:
    test::ScratchDir scratch_;
    // Bound to scratch_'s path, so scratch_ must stay declared above it: members are initialised
    // in declaration order.
    const fs::path& dir_ = scratch_.path();
};

// The float's bytes as an integer, which survives being written as text exactly; 1.0f becomes
// 1065353216. memcpy avoids the aliasing trouble of a pointer cast.
std::uint32_t bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

// Two rooms of a far-off site (large coordinates, where six digits would move the lines) cut
// at 1.2 m, and two labels.
TEST_F(PlanImagePeers, EzdxfAuditsThePlanAndReadsTheFloatsWritten) {
    ASSERT_EQ(sh("/usr/bin/python3 -c 'import ezdxf'").code, 0)
        << "python3-ezdxf is not installed; scripts/test.sh installs it";
    Mesh m;
    // The first box is 3 high, so the 1.2 m cut passes through it; the second stops at 0.9, below
    // the cut, and is seen beyond it. Together they give lines of kinds 0 and 1.
    test::add_box(m, {512340.25f, 1234.5678f, 0}, {512345.67f, 1240.125f, 3});
    test::add_box(m, {512345.67f, 1234.5678f, 0}, {512349.5f, 1238.0f, 0.9f});
    const PlanDrawing plan = build_plan(m, PlanSettings{});
    std::uint64_t per_kind[3] = {0, 0, 0};
    for (const PlanLine& l : plan.lines) ++per_kind[l.kind];
    // Both kinds must occur, since the script prints no row for a layer without entities and the
    // rows for these two are expected unconditionally below.
    ASSERT_GT(per_kind[0], 0u);
    ASSERT_GT(per_kind[1], 0u);
    TextLabel a{"Living\nroom", {512342, 1236, 0}, 0.3f};
    TextLabel b{"Store", {512347, 1236, 0}, 0.25f};
    const fs::path dxf = dir_ / "plan.dxf";
    ASSERT_TRUE(io::export_plan_dxf(dxf.string(), plan.lines, {a, b}));

    // The expected coordinates as float bit patterns, in file order (cut, beyond, hidden).
    std::ofstream expected(dir_ / "expected.txt");
    // One pass per kind groups the lines as the file does and keeps the plan's order within each
    // group. The script compares lists, so order matters.
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        for (const PlanLine& l : plan.lines) {
            if (l.kind != kind) continue;
            expected << bits(l.x0) << " " << bits(l.y0) << " " << bits(l.x1) << " " << bits(l.y1)
                     << "\n";
        }
    }
    // Closing flushes the buffer, so Python reads the whole list.
    expected.close();
    // The script turns the bit patterns back into floats and narrows ezdxf's doubles to 32 bits
    // before comparing. A decimal such as 1234.5678 read as a double differs slightly from the
    // float it came from, but narrows to the same value. It also collects every z of the lines,
    // which must be just 0.0.
    std::ofstream(dir_ / "check.py")
        << "import struct, sys, ezdxf\n"
           "from ezdxf import recover\n"
           "doc, auditor = recover.readfile(sys.argv[1])\n"
           "audit = doc.audit()\n"
           "msp = doc.modelspace()\n"
           "def f32(b): return struct.unpack('<f', struct.pack('<I', int(b)))[0]\n"
           "want = [list(map(f32, l.split())) for l in open(sys.argv[2])]\n"
           "def as32(x): return struct.unpack('<f', struct.pack('<f', x))[0]\n"
           "got = [[as32(v) for v in (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)] "
           "for e in msp.query('LINE')]\n"
           "zs = set(e.dxf.start.z for e in msp.query('LINE')) | set(e.dxf.end.z for e in "
           "msp.query('LINE'))\n"
           "counts = {}\n"
           "for e in msp: counts[(e.dxftype(), e.dxf.layer)] = counts.get((e.dxftype(), "
           "e.dxf.layer), 0) + 1\n"
           "texts = [(t.dxf.text, t.dxf.height) for t in msp.query('TEXT')]\n"
           "print(len(auditor.errors), len(audit.errors), got == want, sorted(zs))\n"
           "for k in sorted(counts): print(k[0], k[1], counts[k])\n"
           "print(texts)\n";
    const test::Shell r = sh("/usr/bin/python3 " + (dir_ / "check.py").string() + " " +
                             dxf.string() + " " + (dir_ / "expected.txt").string());
    ASSERT_EQ(r.code, 0) << r.out;
    // Rows follow the script's sort by type, then layer: BEYOND, CUT, HIDDEN, then TEXT. The
    // hidden row is expected only when the plan has such lines.
    std::string want = "0 0 True [0.0]\n";
    want += "LINE ZELKOR-BEYOND " + std::to_string(per_kind[1]) + "\n";
    want += "LINE ZELKOR-CUT " + std::to_string(per_kind[0]) + "\n";
    if (per_kind[2] > 0) want += "LINE ZELKOR-HIDDEN " + std::to_string(per_kind[2]) + "\n";
    want += "TEXT ZELKOR-TEXT 2\n";
    // The label's line break must come back as a space, and the height as 0.3, not the
    // 0.30000001192092896 that 0.3f widens to.
    want += "[('Living room', 0.3), ('Store', 0.25)]\n";
    EXPECT_EQ(r.out, want);
}

TEST_F(PlanImagePeers, NetpbmAndPillowReadThePpm) {
    ASSERT_EQ(sh("command -v pamfile").code, 0) << "netpbm is not installed; scripts/test.sh installs it";
    Image image;
    ASSERT_TRUE(image.reset(3, 2));
    // Four bytes per pixel, with red and green changing from pixel to pixel so that a swapped
    // channel or row shows. Pixel 3 starts the second row as (120, 252, 7). The alpha byte has no
    // place in a PPM and must not appear in what Pillow lists.
    for (std::size_t p = 0; p < 6; ++p) {
        image.pixels[p * 4] = static_cast<std::uint8_t>(40 * p);
        image.pixels[p * 4 + 1] = static_cast<std::uint8_t>(255 - p);
        image.pixels[p * 4 + 2] = 7;
        image.pixels[p * 4 + 3] = 255;
    }
    const fs::path ppm = dir_ / "small.ppm";
    ASSERT_TRUE(write_ppm_image(ppm.string(), image));
    const test::Shell info = sh("pamfile " + ppm.string());
    EXPECT_EQ(info.code, 0) << info.out;
    EXPECT_NE(info.out.find("PPM raw, 3 by 2  maxval 255"), std::string::npos) << info.out;
    const test::Shell pil = sh(
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + ppm.string() +
        "'); print(im.format, im.size, im.mode, list(im.getdata()))\"");
    EXPECT_EQ(pil.code, 0) << pil.out;
    EXPECT_EQ(pil.out,
              "PPM (3, 2) RGB [(0, 255, 7), (40, 254, 7), (80, 253, 7), (120, 252, 7), "
              "(160, 251, 7), (200, 250, 7)]\n");
}

TEST_F(PlanImagePeers, RenderFilesReadAs1280By720) {
    ASSERT_EQ(sh("command -v identify").code, 0) << "imagemagick is not installed";
    Mesh box;
    test::add_box(box, {-1, -1, 0}, {1, 1, 2});
    Document doc;
    doc.root()->mesh = box;
    ASSERT_TRUE(save_native_model((dir_ / "box.zelk").string(), doc, default_material_library(),
                                  &box));
    // The files must measure 1280 x 720 even with a supersampling factor of 2; a picture left at
    // 2560 x 1440 would fail below.
    const test::Run r =
        test::run_cli_in(dir_, {"render", "--input", "box.zelk", "--ssaa", "2", "--out", "r"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote r/render_preview.bmp (SSAA 2 preview)\n");
    for (const char* name : {"render_preview.bmp", "render_preview.ppm"}) {
        const fs::path file = dir_ / "r" / name;
        const test::Shell id = sh("identify -format '%m %w %h\\n' " + file.string());
        EXPECT_EQ(id.code, 0) << id.out;
        // "render_preview." is 15 characters long, so index 15 is the first letter of the
        // extension: 'b' for bmp, 'p' for ppm.
        EXPECT_EQ(id.out, std::string(name[15] == 'b' ? "BMP3" : "PPM") + " 1280 720\n") << name;
        // Image.open reads only the header; load() decodes the pixels, so a file cut short fails
        // here.
        const test::Shell pil = sh("/usr/bin/python3 -c \"from PIL import Image; im = "
                                   "Image.open('" + file.string() +
                                   "'); im.load(); print(im.size[0], im.size[1])\"");
        EXPECT_EQ(pil.out, "1280 720\n") << name;
    }
    // Both files hold the same picture.
    const test::Shell same = sh("/usr/bin/python3 -c \"from PIL import Image; a = Image.open('" +
                                (dir_ / "r/render_preview.bmp").string() +
                                "').convert('RGB'); b = Image.open('" +
                                (dir_ / "r/render_preview.ppm").string() +
                                "'); print(a.tobytes() == b.tobytes())\"");
    EXPECT_EQ(same.out, "True\n");
}

}  // namespace
}  // namespace zelkor
