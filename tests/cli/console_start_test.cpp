// Console start-up: the argument store keeps every argument (empty ones too)
// byte for byte, ends with a null entry, and the numeric locale stays "C".
#include "cli/console_start.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace zelkor {
namespace {

TEST(ConsoleStart, ArgumentsSurviveUnchangedWithANullEntry) {
    std::vector<std::string> texts = {"zelkor_cli", "stats", "", "m\xC3\xB4 h\xC3\xACnh.zelk"};
    std::vector<char*> raw;
    for (std::string& t : texts) raw.push_back(t.data());
    raw.push_back(nullptr);
    int argc = static_cast<int>(texts.size());
    char** argv = raw.data();
    utf8_console_args(argc, argv);
    ASSERT_EQ(argc, 4);
    EXPECT_NE(argv, raw.data());  // the store outlives the caller's arrays
    for (int i = 0; i < argc; ++i) EXPECT_STREQ(argv[i], texts[i].c_str());
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
}  // namespace zelkor
