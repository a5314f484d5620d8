// Calls a console handler in this process inside a fresh folder and captures its exit code
// and both streams, for the handlers that are tested before the binary dispatches to them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands/node_command_frame.h"

namespace zelkor::test {

struct HandlerRun {
    int code = -1;
    std::string out;
    std::string err;
};

template <class Call>
HandlerRun capture_handler(Call call) {
    HandlerRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.code = call();
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// One call of a handler that saves to one output path, and what it must give back: OUT is
// standard output without the saved line that every exit 0 ends with.
struct HandlerCase {
    std::string label;
    std::function<int()> call;
    int code;
    std::string out;
    std::string err;
};

// Runs each case with OUTPUT removed first; the file must exist afterwards exactly when
// the case exits 0.
inline void check_cases(const std::vector<HandlerCase>& cases,
                        const std::filesystem::path& output) {
    for (const HandlerCase& c : cases) {
        std::filesystem::remove(output);
        const HandlerRun r = capture_handler(c.call);
        EXPECT_EQ(r.code, c.code) << c.label;
        const std::string saved = c.code == 0 ? "  saved to \"" + output.string() + "\"\n" : "";
        EXPECT_EQ(r.out, c.out + saved) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
        EXPECT_EQ(std::filesystem::exists(output), c.code == 0) << c.label;
    }
}

// The model a handler saved, read back the way the handlers load it.
inline WorkingModel read_back(const std::filesystem::path& path) {
    WorkingModel m;
    EXPECT_TRUE(m.load(path)) << path;
    return m;
}

// A folder of its own for each test, removed afterwards.
class HandlerFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor_handler_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    std::filesystem::path dir_;
};

}  // namespace zelkor::test
