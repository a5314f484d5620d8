// The icon export: files, audit lines and exit codes with painter doubles, the
// size bounds, an unwritable folder, and the real binary without a display.
#include <cairo.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "app/chrome/named_icons.h"
#include "app/chrome/icon_export.h"
#include "app/chrome/toolbar_buttons.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;
namespace fs = std::filesystem;

namespace {

class IconExport : public ShellTest {
  protected:
    // Painters that fill the whole square, except for the listed kinds (drawn blank)
    // and the listed kinds drawn with a sliver below 2 %.
    static IconPainters inked(std::vector<int> blank_tools = {}) {
        IconPainters p;
        p.tool = [blank_tools](cairo_t* cr, ToolKind kind, double x, double y, double size, std::uint32_t ink) {
            for (int b : blank_tools)
                if (b == kind) return;
            cairo_set_source_rgba(cr, ((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0,
                                  (ink >> 24) / 255.0);
            cairo_rectangle(cr, x, y, size, size / 2);
            cairo_fill(cr);
        };
        p.toolbar = [](cairo_t* cr, std::int32_t, double x, double y, double size, std::uint32_t) {
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_rectangle(cr, x, y, size, size);
            cairo_fill(cr);
        };
        return p;
    }
    static int png_count(const fs::path& dir) {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".png") ++n;
        return n;
    }
};

}  // namespace

TEST_F(IconExport, The85IconsAndTheirNames) {
    const auto& icons = exported_icons();
    ASSERT_EQ(icons.size(), 85u);
    EXPECT_STREQ(icons.front().name, "Select");
    EXPECT_STREQ(icons[35].name, "SectionPlaneTool");
    EXPECT_STREQ(icons.back().name, "JppFollow");
    // The audit names icons by their table keys; the stroke drawings have none.
    EXPECT_STREQ(command_icon_name(2008), "Fit");
    EXPECT_STREQ(command_icon_name(2131), "SectionPlane");
    EXPECT_EQ(command_icon_name(2000), nullptr);
    EXPECT_EQ(command_icon_name(2201), nullptr);
}

TEST_F(IconExport, InkedIconsWriteEveryFileAndAnAuditWithoutBlanks) {
    const fs::path dir = root_ / "icons";
    EXPECT_EQ(dump_tool_icons(dir.string(), 16, inked()), 0);
    EXPECT_EQ(png_count(dir), 85);
    const std::string audit = read_file_text(dir / "_audit.txt");
    // 36 enum lines, the 62 buttons of the sixteen toolbars, 10 flyout lines, 24 palette lines.
    EXPECT_EQ(std::count(audit.begin(), audit.end(), '\n'), 133);
    EXPECT_NE(audit.find("toolbar    tool      0 Select              50.0%\n"), std::string::npos) << audit;
    EXPECT_NE(audit.find("toolbar    action 2008 Fit                100.0%\n"), std::string::npos) << audit;
    EXPECT_NE(audit.find("toolbar    action 2217 (hand glyph)       100.0%\n"), std::string::npos) << audit;
    EXPECT_NE(audit.find("enum       tool      0 Select              50.0%\n"), std::string::npos) << audit;
    EXPECT_NE(audit.find("largeset   tool     24 PlaceComponent      50.0%\n"), std::string::npos);
    EXPECT_EQ(audit.substr(audit.size() - 9), "blank: 0\n");
    EXPECT_NE(audit.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
    const std::string check = run_output("pngcheck -q " + (dir / "Select.png").string() + " && echo ok");
    EXPECT_NE(check.find("ok"), std::string::npos) << check;
    EXPECT_EQ(run_output("identify -format '%w %h %[channels]' " + (dir / "Select.png").string()), "16 16 srgba");
}

TEST_F(IconExport, ABlankIconIsMarkedInEveryGroupAndEndsWith5) {
    const fs::path dir = root_ / "icons";
    // Line (1) is listed in the enum, toolbar (the line group's button), flyout and palette
    // groups.
    EXPECT_EQ(dump_tool_icons(dir.string(), 32, inked({1})), 5);
    EXPECT_EQ(png_count(dir), 85);
    const std::string audit = read_file_text(dir / "_audit.txt");
    EXPECT_NE(audit.find("enum       tool      1 Line                 0.0%  BLANK\n"), std::string::npos) << audit;
    EXPECT_NE(audit.find("toolbar    tool      1 Line                 0.0%  BLANK\n"), std::string::npos);
    EXPECT_NE(audit.find("flyout     tool      1 Line                 0.0%  BLANK\n"), std::string::npos);
    EXPECT_NE(audit.find("largeset   tool      1 Line                 0.0%  BLANK\n"), std::string::npos);
    EXPECT_EQ(audit.substr(audit.size() - 9), "blank: 4\n");
}

TEST_F(IconExport, SizesAndUnwritableFolders) {
    struct Case {
        int size;
        int code;
        int files;
    };
    const Case cases[] = {{0, 0, 85}, {-3, 0, 85}, {1025, 4, 0}, {5000, 4, 0}};
    for (const Case& c : cases) {
        const fs::path dir = root_ / ("s" + std::to_string(c.size));
        EXPECT_EQ(dump_tool_icons(dir.string(), c.size, inked()), c.code) << c.size;
        EXPECT_EQ(png_count(dir), c.files) << c.size;
        if (c.files == 0) {
            EXPECT_FALSE(fs::exists(dir)) << c.size;
        }
    }
    // The bound is inclusive: 1024 is drawn.
    EXPECT_DOUBLE_EQ(icon_coverage(IconDumpJob{1024, "", inked(), 0, {}}, true, 2001), 1.0);
    EXPECT_EQ(run_output("identify -format '%w' " + (root_ / "s0" / "Select.png").string()), "128");

    // A folder that cannot be made: no file, 4 without blanks and 5 with.
    const fs::path file = root_ / "a-file";
    std::ofstream(file) << "x";
    EXPECT_EQ(dump_tool_icons((file / "icons").string(), 16, inked()), 4);
    EXPECT_EQ(dump_tool_icons((file / "icons").string(), 16, inked({3})), 5);
    // A folder where the audit cannot be written (a folder stands in its place): 4.
    const fs::path dir = root_ / "audit-blocked";
    fs::create_directories(dir / "_audit.txt");
    EXPECT_EQ(dump_tool_icons(dir.string(), 16, inked()), 4);
    EXPECT_EQ(png_count(dir), 85);
}

TEST_F(IconExport, TheProgramExportsEveryIconInkedWithoutADisplay) {
    const fs::path dir = root_ / "cli";
    const std::string out = run_output("env -u DISPLAY " + std::string(ZELKOR_WIN32_PATH) + " --dump-icons " +
                                       dir.string() + " 64; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    EXPECT_EQ(png_count(dir), 85);
    const std::string audit = read_file_text(dir / "_audit.txt");
    EXPECT_EQ(audit.substr(audit.size() - 9), "blank: 0\n") << audit;
    EXPECT_EQ(audit.find("BLANK"), std::string::npos) << audit;
    EXPECT_NE(audit.find("enum       tool     35 SectionPlane"), std::string::npos) << audit;

    // Every file is a valid 64 x 64 PNG with alpha, and no two are the same picture except
    // the section plane's tool and command icons (pixel signatures, then ImageMagick's
    // count of differing pixels on that pair and on close neighbours).
    const std::string check = run_output("cd " + dir.string() + " && pngcheck -q *.png && echo ok");
    EXPECT_NE(check.find("ok"), std::string::npos) << check;
    const std::string listing =
        run_output("identify -format '%f %w %h %[channels] %#\\n' " + (dir / "*.png").string());
    std::map<std::string, std::vector<std::string>> by_signature;
    int lines = 0;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name, w, h, channels, signature;
        fields >> name >> w >> h >> channels >> signature;
        EXPECT_EQ(w + " " + h + " " + channels, "64 64 srgba") << name;
        by_signature[signature].push_back(name);
        ++lines;
    }
    EXPECT_EQ(lines, 85);
    for (const auto& [signature, names] : by_signature) {
        if (names.size() == 1) continue;
        EXPECT_EQ(names, (std::vector<std::string>{"SectionPlane.png", "SectionPlaneTool.png"}));
    }
    EXPECT_EQ(by_signature.size(), 84u);
    const auto differing = [&](const char* a, const char* b) {
        return run_output("compare -metric AE " + (dir / a).string() + " " + (dir / b).string() + " null: 2>&1");
    };
    EXPECT_EQ(differing("SectionPlane.png", "SectionPlaneTool.png"), "0");
    for (const auto& [a, b] : {std::pair{"Undo.png", "Redo.png"}, {"ViewTop.png", "ViewFront.png"},
                               {"JppThicken.png", "JppExtrude.png"}, {"KelvoTaper.png", "KelvoShear.png"}})
        EXPECT_GT(std::stoi(differing(a, b)), 50) << a << " " << b;

    const fs::path big = root_ / "big";
    const std::string out_big = run_output("env -u DISPLAY " + std::string(ZELKOR_WIN32_PATH) + " --dump-icons " +
                                           big.string() + " 5000; echo rc=$?");
    EXPECT_NE(out_big.find("rc=4"), std::string::npos) << out_big;
    EXPECT_FALSE(fs::exists(big));
}
