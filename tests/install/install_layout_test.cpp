// cmake --install into a scratch prefix: the files and where they go, a desktop
// entry that desktop-file-validate accepts, the file type that the desktop's MIME
// database gives .zelk and .varne files, and installed programs that read the
// installed catalogues.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace zelkor::testing;

class InstallLayout : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = make_scratch("zelkor-install");
        prefix_ = root_ / "prefix";
        installed_ = install_build(prefix_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void SetUp() override { ASSERT_TRUE(installed_); }

    static fs::path root_, prefix_;
    static ::testing::AssertionResult installed_;
};

fs::path InstallLayout::root_, InstallLayout::prefix_;
::testing::AssertionResult InstallLayout::installed_ = ::testing::AssertionFailure();

}  // namespace

TEST_F(InstallLayout, PutsEveryFileInItsPlace) {
    // The icon goes with the file type, which names it, with or without the window program.
    std::vector<std::string> files = {"bin/zelkor_cli", "share/zelkor/assets/components/index.json",
                                      "share/zelkor/assets/profiles/catalog.json", "share/zelkor/assets/icons/zelkor.png",
                                      "share/mime/packages/zelkor.xml",
                                      "share/icons/hicolor/48x48/apps/zelkor.png",
                                      "share/icons/hicolor/128x128/apps/zelkor.png",
                                      "share/icons/hicolor/256x256/apps/zelkor.png"};
    if (kBuiltWithWindow) files.insert(files.end(), {"bin/zelkor_win32", "share/applications/zelkor.desktop"});
    for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;
    for (const char* program : {"bin/zelkor_cli", "bin/zelkor_win32"}) {
        if (!fs::exists(prefix_ / program)) continue;
        EXPECT_NE(fs::status(prefix_ / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
    }
    // The desktop files are installed in the desktop's folders, not among the catalogues.
    EXPECT_FALSE(fs::exists(prefix_ / "share/zelkor/assets/desktop"));
    for (unsigned size : {48u, 128u, 256u}) {
        const fs::path icon = prefix_ / ("share/icons/hicolor/" + std::to_string(size) + "x" +
                                         std::to_string(size) + "/apps/zelkor.png");
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    EXPECT_NE(slurp(prefix_ / "share/mime/packages/zelkor.xml").find("<icon name=\"zelkor\"/>"), std::string::npos);
}

TEST_F(InstallLayout, DesktopEntryValidatesAndStartsTheInstalledWindow) {
    if (!kBuiltWithWindow) GTEST_SKIP() << "this build has no window program";
    const fs::path entry = prefix_ / "share/applications/zelkor.desktop";
    const auto check = sh("desktop-file-validate " + quoted(entry));
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, "");
    const std::string text = slurp(entry);
    EXPECT_EQ(line_starting(text, "Exec="), "Exec=" + (prefix_ / "bin/zelkor_win32").string() + " %f");
    EXPECT_EQ(line_starting(text, "MimeType="), "MimeType=application/x-zelkor;");
    EXPECT_EQ(line_starting(text, "Icon="), "Icon=zelkor");
    EXPECT_EQ(line_starting(text, "Categories="), "Categories=Graphics;3DGraphics;Engineering;");
    EXPECT_EQ(line_starting(text, "Name="), "Name=Zelkor");
}

TEST_F(InstallLayout, DesktopEntryQuotesAPrefixWithBlanksAndQuotes) {
    if (!kBuiltWithWindow) GTEST_SKIP() << "this build has no window program";
    const fs::path odd = root_ / "odd prefix \"q\" $HOME";
    ASSERT_TRUE(install_build(odd));
    const fs::path entry = odd / "share/applications/zelkor.desktop";
    const auto check = sh("desktop-file-validate " + quoted(entry));
    EXPECT_EQ(check.code, 0) << check.out;
    // The argument is quoted (\" and \$ inside), and each backslash doubled by the value's escapes.
    EXPECT_EQ(line_starting(slurp(entry), "Exec="),
              "Exec=\"" + root_.string() + "/odd prefix \\\\\"q\\\\\" \\\\$HOME/bin/zelkor_win32\" %f");
}

TEST_F(InstallLayout, InstalledProgramsReadTheInstalledCatalogues) {
    // The installed profile catalogue is marked; the console program started from the
    // prefix, with no assets folder named, lists the marked name.
    const fs::path catalog = prefix_ / "share/zelkor/assets/profiles/catalog.json";
    std::string text = slurp(catalog);
    const std::string name = "\"Handrail 60 x 45\"";
    ASSERT_NE(text.find(name), std::string::npos);
    text.replace(text.find(name), name.size(), "\"Handrail of the installed copy\"");
    write_text(catalog, text);
    const auto listed = sh(clean_env(root_) + quoted(prefix_ / "bin/zelkor_cli") + " list-profiles");
    EXPECT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find("Handrail of the installed copy"), std::string::npos) << listed.out;
    if (kBuiltWithWindow) {
        // The installed window program draws its icons without a display.
        const auto icons = sh(clean_env(root_) + quoted(prefix_ / "bin/zelkor_win32") + " --dump-icons " +
                              quoted(root_ / "icons") + " 48");
        EXPECT_EQ(icons.code, 0) << icons.out;
        EXPECT_EQ(png_size(root_ / "icons" / "PushPull.png"), std::make_pair(48u, 48u));
    }
}

TEST_F(InstallLayout, FileTypeNamesModelsByTheirNameOrTheirFirstBytes) {
    if (sh("command -v update-mime-database && command -v gio").code != 0)
        GTEST_SKIP() << "shared-mime-info or gio is not installed";
    const fs::path data = root_ / "mime-data";
    fs::create_directories(data / "mime/packages");
    fs::copy_file(prefix_ / "share/mime/packages/zelkor.xml", data / "mime/packages/zelkor.xml");
    const auto db = sh("update-mime-database " + quoted(data / "mime"));
    ASSERT_EQ(db.code, 0) << db.out;
    struct Case {
        const char* name;
        const char* bytes;
        const char* type;
    };
    const Case cases[] = {
        {"house.zelk", "ZELKOR 0.1\nENDZELKOR\n", "application/x-zelkor"},
        {"HOUSE.ZELK", "a model in the making\n", "application/x-zelkor"},
        {"old.varne", "VARNE 0.1\nENDVARNE\n", "application/x-zelkor"},
        {"no-extension", "ZELKOR 0.1\nMESH\nENDMESH\nENDZELKOR\n", "application/x-zelkor"},
        {"old-no-extension", "VARNE 0.1\nENDVARNE\n", "application/x-zelkor"},
        {"notes.txt", "ZELKOR is a name\n", "text/plain"},
        {"plain", "ZELKORS\n", "text/plain"},
    };
    for (const Case& c : cases) {
        write_text(root_ / "files" / c.name, c.bytes);
        const auto info = sh(clean_env(root_, "XDG_DATA_HOME=" + quoted(data) + " XDG_DATA_DIRS=/usr/share") +
                             "gio info -a standard::content-type " + quoted(root_ / "files" / c.name));
        EXPECT_EQ(info.code, 0) << info.out;
        EXPECT_NE(info.out.find(std::string("standard::content-type: ") + c.type + "\n"), std::string::npos)
            << c.name << "\n"
            << info.out;
    }
}

// The release build that scripts/run.sh, window.sh and package.sh configure has the window
// program whenever GTK 3 is there, as this test build has it, and builds every program it
// installs; without GTK it is the console alone. cmake and pkg-config are stand-ins here
// that note what they were asked, so nothing is configured or built.
TEST(ReleaseBuild, HasTheWindowProgramWhenGtkIsThere) {
    const fs::path root = make_scratch("zelkor-release-config");
    for (const bool gtk : {true, false}) {
        const fs::path build = root / (gtk ? "with-gtk" : "without-gtk");
        const std::string script =
            "source " + quoted(std::string(ZELKOR_SOURCE_DIR) + "/scripts/common.sh") + "\n" +
            "pkg-config() { " + (gtk ? "[ \"$*\" = '--exists gtk+-3.0' ]" : "return 1") + "; }\n"
            "cmake() {\n"
            "  if [ \"$1\" = -S ]; then d=$4; shift 6; mkdir -p \"$d\"; : >\"$d/build.ninja\";\n"
            "    printf 'ZELKOR_GUI:BOOL=OFF\\n' >\"$d/CMakeCache.txt\"; echo \"configured $*\" >&2;\n"
            "  elif [ \"$2\" = -DZELKOR_GUI=ON ]; then printf 'ZELKOR_GUI:BOOL=ON\\n' >\"$1/CMakeCache.txt\";\n"
            "  fi\n"
            "}\n"
            "configure_release " + quoted(build) + "\n"
            "release_programs " + quoted(build) + "\n"
            "configure_release " + quoted(build) + "\n"
            "release_programs " + quoted(build) + "\n";
        write_text(root / "probe.sh", script);
        const auto r = sh("bash " + quoted(root / "probe.sh") + " 2>&1");
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string programs = gtk ? "zelkor_cli\nzelkor_win32\n" : "zelkor_cli\n";
        // Configured once, as a Release build without the tests; a second call keeps it.
        EXPECT_EQ(r.out, "configured -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF\n" + programs + programs)
            << (gtk ? "with GTK" : "without GTK");
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
