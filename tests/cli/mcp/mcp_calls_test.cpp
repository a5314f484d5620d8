// The pool of tool calls in-process, with work that waits on the test instead of a child:
// replies go out as each call ends, a queued call that is cancelled never runs, a running
// one that is cancelled is not answered, and the end of the server answers nothing more.
#include "cli/mcp/mcp_calls.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelkor {
namespace {

class Lines final : public platform::PipeWriter {
  public:
    bool write_all(std::string_view bytes) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(bytes);
        return true;
    }
    void close() override {}
    std::vector<std::string> lines() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Work that tells the test it started and then waits for its release.
McpCalls::Work held(std::string reply, std::promise<void>& started, std::shared_future<void> go) {
    return [reply = std::move(reply), &started, go](ChildGuard&) {
        started.set_value();
        go.wait();
        return std::optional<std::string>(reply);
    };
}

TEST(McpCallPool, RepliesAsEachCallEndsAndCancelsOfQueuedCalls) {
    Lines out;
    std::promise<void> release_a;
    std::promise<void> release_b;
    std::promise<void> a_started;
    std::promise<void> b_started;
    {
        McpCalls calls(out, 2);
        calls.submit("a", held("A", a_started, release_a.get_future().share()));
        a_started.get_future().wait();
        calls.submit("b", held("B", b_started, release_b.get_future().share()));
        b_started.get_future().wait();
        // Both slots are taken: this one waits in the queue, and its cancel drops it.
        bool ran = false;
        calls.submit("c", [&ran](ChildGuard&) {
            ran = true;
            return std::optional<std::string>("C");
        });
        calls.cancel("c");
        calls.write_line("ping");
        release_b.set_value();
        while (out.lines().size() < 2) std::this_thread::yield();  // "b" has answered
        release_a.set_value();
        calls.finish();
        EXPECT_FALSE(ran);
    }
    const std::vector<std::string> lines = out.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ping\n");
    // "b" ended first; "a" only once released.
    EXPECT_EQ(lines[1], "B\n");
    EXPECT_EQ(lines[2], "A\n");
}

TEST(McpCallPool, CancelledAndEndedCallsAreNotAnswered) {
    Lines out;
    std::promise<void> release;
    std::promise<void> started;
    McpCalls calls(out, 1);
    calls.submit("x", held("X", started, release.get_future().share()));
    started.get_future().wait();
    calls.cancel("x");
    release.set_value();
    std::promise<void> release_y;
    std::promise<void> started_y;
    calls.submit("y", held("Y", started_y, release_y.get_future().share()));
    started_y.get_future().wait();
    release_y.set_value();
    calls.end_all();
    calls.submit("z", [](ChildGuard&) { return std::optional<std::string>("Z"); });
    calls.finish();
    for (const std::string& line : out.lines()) {
        EXPECT_NE(line, "X\n");
        EXPECT_NE(line, "Z\n");
    }
}

}  // namespace
}  // namespace zelkor
