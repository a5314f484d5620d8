/*
 * Runs the environment, folder and clock helpers against the real process. The folder test makes
 * its own temporary root and points the XDG variables at it; the environment is process-wide, so
 * each variable has to be set before the lookup that depends on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace fs = std::filesystem;
using namespace zelkor::platform;

TEST(Env, ReadsUtf8ValuesAndTellsUnsetFromEmpty) {
    ASSERT_TRUE(set_env("ZELKOR_TEST_VALUE", "Nhà ở"));
    EXPECT_EQ(get_env("ZELKOR_TEST_VALUE").value(), "Nhà ở");
    ASSERT_TRUE(set_env("ZELKOR_TEST_VALUE", ""));
    EXPECT_EQ(get_env("ZELKOR_TEST_VALUE").value(), "");
    ASSERT_TRUE(unset_env("ZELKOR_TEST_VALUE"));
    EXPECT_FALSE(get_env("ZELKOR_TEST_VALUE").has_value());
    // An equals sign cannot be part of a variable name, so the lookup reports unset.
    EXPECT_FALSE(get_env("A=B").has_value());
}

TEST(Paths, ExecutableDirIsTheTestBinaryFolder) {
    fs::path d = executable_dir();
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(fs::is_directory(d));
    EXPECT_TRUE(d.is_absolute());
}

TEST(Paths, UserDirsFollowXdgAndAreCreatedPrivate) {
    std::string tmpl = (fs::temp_directory_path() / "zelkor-xdg-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, which is why it gets the string's own buffer.
    fs::path root = ::mkdtemp(tmpl.data());
    set_env("XDG_CONFIG_HOME", (root / "cfg").string());
    auto cfg = user_dir(UserDir::Config, true);
    ASSERT_TRUE(cfg.has_value());
    EXPECT_EQ(*cfg, root / "cfg" / "zelkor");
    struct stat st{};
    ASSERT_EQ(::stat(cfg->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A relative value is not a valid XDG value: fall back to the home folder.
    set_env("XDG_CONFIG_HOME", "relative/dir");
    set_env("HOME", root.string());
    EXPECT_EQ(user_dir(UserDir::Config).value(), root / ".config" / "zelkor");
    set_env("XDG_STATE_HOME", (root / "state").string());
    unset_env("XDG_RUNTIME_DIR");
    // With no runtime folder set, the lookup falls back to the state folder.
    EXPECT_EQ(user_dir(UserDir::Runtime).value(), root / "state" / "zelkor");
    fs::remove_all(root);
}

TEST(Clock, TickIsMonotonic) {
    auto a = tick_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto b = tick_ms();
    EXPECT_GE(b - a, 19u);
    EXPECT_GE(seconds_since_start(), 0.0);
}
