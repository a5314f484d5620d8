// The RodorAd3 option table, its defaults, the options file's text and the reading of its
// lines (what applies and what is skipped), and a save and load through the user's folder.
#include "generators/rodorad3_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"

namespace zelkor {
namespace {

// Most checks compare whole Rodorad3Options values or the complete text, so a change that disturbs
// an unrelated option fails too. The key=value text joins the parts: the parser applies its lines
// on top of a struct the caller supplies, and save and load move it through a file below the
// configuration folder. Environment variables shared by the whole process choose that folder, so
// the file tests redirect them before the first load or save and put them back at the end.
TEST(Rodorad3Options, TheTableHasSeventeenRowsInSixGroups) {
    const auto& table = rodorad3_options();
    ASSERT_EQ(table.size(), 17u);
    std::vector<std::string> groups;
    std::vector<int> sizes;
    for (const Rodorad3Option& o : table) {
        // A new entry starts when the name differs from the previous row's, so a group split into
        // two runs would be listed twice and fail below. Rows of one group must stay adjacent.
        if (groups.empty() || groups.back() != o.group) {
            groups.push_back(o.group);
            sizes.push_back(0);
        }
        ++sizes.back();
        // A row has a flag pointer exactly when its kind is 1 and a number pointer exactly when it
        // is 2; a row of another kind has neither.
        EXPECT_EQ(o.kind == 1, o.flag != nullptr) << o.key;
        EXPECT_EQ(o.kind == 2, o.number != nullptr) << o.key;
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"General", "Optimisations", "Layers", "Materials", "Coplanar Faces",
                                                "Edges"}));
    EXPECT_EQ(sizes, (std::vector<int>{3, 3, 1, 2, 4, 4}));
    // Catches a field that changes the struct's size; one that fits into existing padding passes
    // unnoticed.
    EXPECT_EQ(sizeof(Rodorad3Options), 32u);
    EXPECT_STREQ(rodorad3_scope_name(1), "Local");
    EXPECT_STREQ(rodorad3_scope_name(7), "Model");
}

TEST(Rodorad3Options, TheDefaultsWriteSixteenLines) {
    const std::string text = rodorad3_options_text(Rodorad3Options{});
    EXPECT_EQ(text,
              "validate=1\nstatistics=1\npurge=1\nerase_hidden=0\nremove_duplicate_faces=0\ngeom_to_layer0=0\n"
              "merge_materials=0\nmerge_ignore_attributes=1\nmerge_faces=1\nmerge_ignore_normals=0\n"
              "merge_ignore_materials=0\nmerge_ignore_uv=1\nrepair_split_edges=1\nremove_lonely_edges=1\n"
              "remove_edge_materials=0\nsmooth_angle=0\n");
}

TEST(Rodorad3Options, LinesApplyOrAreSkipped) {
    struct Case {
        const char* text;
        bool applied;
        bool merge_faces;
        double smooth_angle;
    };
    // Spaces and carriage returns after a value are dropped, but a space before the equals sign or
    // before a flag's value makes the line skipped. A number may have a leading space and trailing
    // text: 15deg gives 15. Negative, infinite, overflowing, NaN and empty angles leave the
    // default 0. Keys are case-sensitive, and the last of repeated lines wins, so 4 then 5 gives
    // 5.
    const Case cases[] = {
        {"merge_faces=false\r\n", true, false, 0},
        {"merge_faces=0 \r \r", true, false, 0},
        {"merge_faces =0\n", false, true, 0},
        {"merge_faces= 0\n", false, true, 0},
        {"merge_faces=FALSE\n", false, true, 0},
        {"merge_faces=no\n", false, true, 0},
        {"smooth_angle= 12.5\n", true, true, 12.5},
        {"smooth_angle=15deg", true, true, 15},
        {"smooth_angle=-3\n", false, true, 0},
        {"smooth_angle=inf\n", false, true, 0},
        {"smooth_angle=1e400\n", false, true, 0},
        {"smooth_angle=nan\n", false, true, 0},
        {"smooth_angle=\n", false, true, 0},
        {"scope=2\n", false, true, 0},
        {"Merge_Faces=0\n\n=\nno equals sign\n", false, true, 0},
        {"merge_faces=0\nmerge_faces=1\nsmooth_angle=4\nsmooth_angle=5", true, true, 5},
        {"\xff\xfe garbage \x01=\x02\n", false, true, 0},
    };
    for (const Case& c : cases) {
        Rodorad3Options o;
        EXPECT_EQ(parse_rodorad3_options(c.text, o), c.applied) << c.text;
        EXPECT_EQ(o.merge_faces, c.merge_faces) << c.text;
        EXPECT_EQ(o.smooth_angle, c.smooth_angle) << c.text;
        EXPECT_EQ(o.scope, 0) << c.text;
        EXPECT_TRUE(o.validate) << c.text;
    }
}

TEST(Rodorad3Options, SaveAndLoadKeepEveryFlagAndSixDigitsOfTheAngle) {
    // mkdtemp writes the final name over the six X characters, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelkor-rodorad3-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    const char* old = ::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old is only
    // tested for null.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    EXPECT_EQ(load_rodorad3_options(), Rodorad3Options{});  // no file yet
    Rodorad3Options o;
    o.scope = 2;
    o.validate = false;
    o.erase_hidden = true;
    o.remove_edge_materials = true;
    o.smooth_angle = 12.3456789;
    ASSERT_TRUE(save_rodorad3_options(o));
    Rodorad3Options back = load_rodorad3_options();
    EXPECT_EQ(back.scope, 0);  // the scope is never stored
    // Six significant digits, not six decimals.
    EXPECT_DOUBLE_EQ(back.smooth_angle, 12.3457);
    // Scope and angle are known to differ, so they are copied over and the equality tests the
    // remaining options.
    back.scope = o.scope;
    back.smooth_angle = o.smooth_angle;
    EXPECT_EQ(back, o);
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(root);
}

// A fresh XDG configuration folder (and HOME) for one test, put back afterwards.
class ScratchConfig {
  public:
    ScratchConfig() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelkor-rodorad3-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
        save("XDG_CONFIG_HOME", config_);
        save("HOME", home_);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
    }
    ~ScratchConfig() {
        restore("XDG_CONFIG_HOME", config_);
        restore("HOME", home_);
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path file() const { return root_ / "config" / "zelkor" / "rodorad3.txt"; }
    void write(const std::string& bytes) const {
        // An output stream does not create missing folders. Binary mode keeps \r\n as given, and
        // the temporary stream closes at the end of its statement, so a load that follows sees the
        // bytes.
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << bytes;
    }

  private:
    static void save(const char* name, std::optional<std::string>& slot) {
        // An unset variable leaves the slot empty, which restore tells apart from one set to an
        // empty string.
        if (const char* v = ::getenv(name)) slot = v;
    }
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::filesystem::path root_;
    std::optional<std::string> config_, home_;
};

TEST(Rodorad3OptionsFile, ASavedFileEndedByCrLfTurnsMergingOffAndKeepsTheRest) {
    ScratchConfig scratch;
    EXPECT_EQ(rodorad3_options_path(), scratch.file().string());
    scratch.write("merge_faces=false\r\n");
    Rodorad3Options expected;
    expected.merge_faces = false;
    EXPECT_EQ(load_rodorad3_options(), expected);
}

TEST(Rodorad3OptionsFile, AGarbledOrHugeFileGivesTheDefaults) {
    ScratchConfig scratch;
    // The explicit length is needed because the first byte is NUL: 4 + 3 + 9 = 16 bytes.
    scratch.write(std::string("\0\xff=\n==\nvalidate\n", 16));
    EXPECT_EQ(load_rodorad3_options(), Rodorad3Options{});
    // A sparse 1 GiB file whose first line would apply: too large to read at all.
    scratch.write("merge_faces=0\n");
    std::filesystem::resize_file(scratch.file(), std::uintmax_t{1} << 30);
    // merge_faces is on by default, so reading just the start of the file would turn it off and
    // fail here.
    EXPECT_EQ(load_rodorad3_options(), Rodorad3Options{});
}

TEST(Rodorad3OptionsFile, AFailedSaveLeavesThePreviousFileWhole) {
    ScratchConfig scratch;
    Rodorad3Options first;
    first.smooth_angle = 30;
    ASSERT_TRUE(save_rodorad3_options(first));
    EXPECT_EQ(std::filesystem::status(scratch.file().parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Writing past the limit raises SIGXFSZ, which ends the process by default, so this must come
    // before the limit is lowered.
    platform::ignore_file_size_signal();
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit drops; the unchanged hard limit lets the process raise it again.
    small.rlim_cur = 16;  // shorter than the options text
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Rodorad3Options second;
    second.merge_faces = false;
    // The outcome is kept and the limit restored before any expectation, because the limit covers
    // the whole process, including test output sent to a file.
    const bool saved = save_rodorad3_options(second);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    // The angle of 30 shows the first file is still read, and merging still on shows nothing of
    // the second reached it.
    EXPECT_EQ(load_rodorad3_options(), first);
}

}  // namespace
}  // namespace zelkor
