// Asset folder lookup: candidate order, acceptance test, length limits, and the
// once-per-process answer of assets_dir.
#include "core/foundation/assets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"

namespace fs = std::filesystem;
using zelkor::find_assets_dir_from;
using zelkor::has_component_index;

namespace {

class TempTree {
  public:
    TempTree() {
        std::string tmpl = (fs::temp_directory_path() / "zelkor-assets-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
    }
    ~TempTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string path(const std::string& rel) const { return root_.string() + "/" + rel; }
    // Makes REL an asset folder: REL/components/index.json as a file.
    std::string asset_folder(const std::string& rel) const {
        fs::create_directories(path(rel) + "/components");
        std::ofstream(path(rel) + "/components/index.json") << "{}";
        return path(rel);
    }
    // Makes REL hold components/index.json as a folder.
    std::string index_is_folder(const std::string& rel) const {
        fs::create_directories(path(rel) + "/components/index.json");
        return path(rel);
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

const std::string kFallback(zelkor::kFallbackAssetsDir);

}  // namespace

TEST(AssetFolder, ComponentIndexMustBeARegularFile) {
    TempTree t;
    const std::string good = t.asset_folder("good");
    const std::string as_folder = t.index_is_folder("folder");
    fs::create_directories(t.path("empty"));
    EXPECT_TRUE(has_component_index(good));
    EXPECT_TRUE(has_component_index(good + "/"));
    EXPECT_FALSE(has_component_index(as_folder));
    EXPECT_FALSE(has_component_index(t.path("empty")));
    EXPECT_FALSE(has_component_index(t.path("missing")));
    EXPECT_FALSE(has_component_index(""));
}

TEST(AssetFolder, CandidatesAreTriedInOrder) {
    TempTree t;
    const std::string env_good = t.asset_folder("env");
    const std::string env_bad = t.index_is_folder("envbad");
    const std::string exe_a = t.path("a/bin");  // has assets beside it
    t.asset_folder("a/bin/assets");
    const std::string exe_b = t.path("b/bin");  // installed layout only
    fs::create_directories(exe_b);
    t.asset_folder("b/share/zelkor/assets");
    const std::string exe_c = t.path("c/bin");  // nothing at all
    fs::create_directories(exe_c);

    struct Case {
        std::optional<std::string> env;
        std::string exe;
        std::string expected;
    };
    const Case cases[] = {
        {env_good, exe_a, env_good},  // the variable wins over the folder beside the program
        {env_bad, exe_a, exe_a + "/assets"},
        {t.path("nowhere"), exe_a, exe_a + "/assets"},
        {std::string(), exe_a, exe_a + "/assets"},  // set but empty
        {std::nullopt, exe_a, exe_a + "/assets"},
        {std::nullopt, exe_b, exe_b + "/../share/zelkor/assets"},
        {std::nullopt, exe_c, kFallback},
        {env_bad, "", kFallback},  // no executable folder: fallback at once
        {env_good, "", env_good},
        {env_good + "//", exe_c, env_good},  // no trailing separator in the answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "env=" << c.env.value_or("<unset>") << " exe=" << c.exe);
        EXPECT_EQ(find_assets_dir_from(c.env, c.exe), c.expected);
    }
}

// The source tree's folder serves a build run from the tree: after the variable and the
// program's own folders, before the installed fallback, and only when it holds the index.
TEST(AssetFolder, SourceTreeComesAfterTheProgramsFolders) {
    TempTree t;
    const std::string env_good = t.asset_folder("env");
    const std::string tree = t.asset_folder("src/assets");
    const std::string tree_bad = t.path("src/empty");
    fs::create_directories(tree_bad);
    const std::string exe_a = t.path("a/bin");
    t.asset_folder("a/bin/assets");
    const std::string exe_c = t.path("c/bin");
    fs::create_directories(exe_c);
    struct Case {
        std::optional<std::string> env;
        std::string exe;
        std::string tree;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, exe_c, tree, tree},          {std::nullopt, "", tree, tree},
        {env_good, exe_c, tree, env_good},          {std::nullopt, exe_a, tree, exe_a + "/assets"},
        {std::nullopt, exe_c, tree_bad, kFallback}, {std::nullopt, exe_c, "", kFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exe=" << c.exe << " tree=" << c.tree);
        EXPECT_EQ(find_assets_dir_from(c.env, c.exe, c.tree), c.expected);
    }
}

TEST(AssetFolder, VariableLongerThanTheBufferIsIgnored) {
    // Limits count UTF-16 code units: U+1F600 is four UTF-8 bytes and two units.
    TempTree t;
    const std::string exe = t.path("bin");
    t.asset_folder("bin/assets");
    const std::string wide = "\xF0\x9F\x98\x80";
    const std::size_t base = t.root().string().size() + 1;  // root + "/"

    struct Case {
        const char* what;
        std::size_t ascii;   // ASCII characters after the root
        std::size_t emojis;  // four-byte characters after them
        bool accepted;
    };
    // Every folder is a chain of components of at most 200 bytes.
    const Case cases[] = {
        {"1039 units", 1039, 0, true},
        {"1040 units", 1040, 0, false},
        {"1039 units, more bytes", 839, 100, true},
        {"1040 units, fewer code points", 840, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.ascii, base + 1);
        std::string rel(c.ascii - base, 'a');
        for (std::size_t i = 200; i < rel.size(); i += 201) rel[i] = '/';
        ASSERT_NE(rel.back(), '/');
        std::string tail;
        for (std::size_t i = 0; i < c.emojis; ++i) {
            if (i % 40 == 0) tail += "/";
            tail += wide;
        }
        // The separators before the emojis take units too: trade them for letters.
        rel.resize(rel.size() - (c.emojis + 39) / 40);
        const std::string dir = t.asset_folder(rel + tail);
        ASSERT_TRUE(has_component_index(dir));
        EXPECT_EQ(find_assets_dir_from(dir, exe), c.accepted ? dir : exe + "/assets");
    }
}

TEST(AssetFolder, RelativeVariableIsAnchoredAtTheCurrentFolder) {
    TempTree t;
    const std::string dir = t.asset_folder("rel/assets");
    const fs::path before = fs::current_path();
    fs::current_path(t.path("rel"));
    const std::string found = find_assets_dir_from(std::string("assets"), "");
    fs::current_path(before);
    EXPECT_EQ(fs::path(found), fs::canonical(dir));
    EXPECT_TRUE(has_component_index(found));
}

TEST(AssetFolder, FindReadsTheEnvironmentVariable) {
    TempTree t;
    const std::string dir = t.asset_folder("env");
    const auto saved = zelkor::platform::get_env("ZELKOR_ASSETS_DIR");
    zelkor::platform::set_env("ZELKOR_ASSETS_DIR", dir);
    EXPECT_EQ(zelkor::find_assets_dir(), dir);
    if (saved)
        zelkor::platform::set_env("ZELKOR_ASSETS_DIR", *saved);
    else
        zelkor::platform::unset_env("ZELKOR_ASSETS_DIR");
}

TEST(AssetFolder, AnswerIsFoundOnceAndKeptForTheProcess) {
    // A fresh process, so that the concurrent callers really are the first ones.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The verdict is taken inside a scope of its own, so that the folder is removed
            // before the child exits (std::exit runs no destructors of the enclosing block).
            bool same = false;
            {
                TempTree t;
                const std::string first_dir = t.asset_folder("first");
                const std::string second_dir = t.asset_folder("second");
                zelkor::platform::set_env("ZELKOR_ASSETS_DIR", first_dir);
                std::vector<const std::string*> seen(8);
                std::vector<std::thread> threads;
                for (auto& s : seen) threads.emplace_back([&s] { s = &zelkor::assets_dir(); });
                for (auto& th : threads) th.join();
                const std::set<const std::string*> distinct(seen.begin(), seen.end());
                zelkor::platform::set_env("ZELKOR_ASSETS_DIR", second_dir);
                same = distinct.size() == 1 && *seen[0] == first_dir &&
                       &zelkor::assets_dir() == seen[0] && zelkor::assets_dir() == first_dir;
            }
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AssetFolder, Utf16LengthCountsCodeUnits) {
    struct Case {
        const char* text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},  // two-byte characters: one unit each
        {"\xE1\xBB\x87", 1},       // three bytes, one unit
        {"\xF0\x9F\x98\x80"
         "a",
         3},  // four bytes: a surrogate pair
        {"\xFF"
         "a",
         2},                  // a byte that starts nothing
        {"\xC3", 1},          // a cut-off sequence
        {"\xE1\x41\x42", 3},  // a lead byte without its continuations
    };
    for (const Case& c : cases) EXPECT_EQ(zelkor::utf16_length(c.text), c.units) << c.text;
}
