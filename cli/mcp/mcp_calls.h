// The tool calls of one MCP connection in flight: a queue and up to a fixed number of
// worker threads, each running one call (and its child process) at a time, so a call that
// runs long holds up no other request. Each reply line is written whole, under one lock,
// when its call ends; a cancelled call gets none. Cancels and the end of the server end
// the children of the calls concerned and wait for them. Cost: one thread per job slot.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/mcp/mcp_tools.h"
#include "platform/process.h"

namespace zelkor {

// The number of calls that run at once: ZELKOR_JOBS_TEXT (the value of ZELKOR_MCP_JOBS, or
// null) when it is a whole number from 1 to 1024, else the number of cores, at least 2.
std::size_t mcp_job_count(const char* jobs_text, unsigned cores);

class McpCalls {
  public:
    // The work of one call: its reply line (without the line feed), or nullopt for none.
    // It runs its child through the guard it is given.
    using Work = std::function<std::optional<std::string>(ChildGuard& guard)>;

    McpCalls(platform::PipeWriter& out, std::size_t jobs);
    // Waits for every call, as finish() does.
    ~McpCalls();
    McpCalls(const McpCalls&) = delete;
    McpCalls& operator=(const McpCalls&) = delete;

    // Writes LINE and a line feed, whole, between the replies of the calls.
    void write_line(const std::string& line);

    // Queues WORK under KEY (the id text of its request; empty: no cancel reaches it).
    void submit(std::string key, Work work);

    // Calls off every call under KEY: a queued one is dropped, a running one has its child
    // ended; none of them is answered.
    void cancel(const std::string& key);

    // True while a call under KEY is queued or running (its answer not yet written).
    bool holds(const std::string& key);

    // Waits at most TIMEOUT_MS until no call is queued or running; true when none is.
    bool wait_idle(std::uint32_t timeout_ms);

    // Runs every queued call to its end, then stops the workers.
    void finish();

    // Drops the queued calls, ends the child of every running one and waits until each
    // has been reaped. No call is answered after this.
    void end_all();

  private:
    struct State;
    class Guard;
    struct Job {
        std::shared_ptr<State> state;
        Work work;
    };
    void worker();

    platform::PipeWriter& out_;
    std::mutex out_mutex_;
    std::size_t jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::shared_ptr<State>> running_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool finishing_ = false;
    bool stopping_ = false;
};

}  // namespace zelkor
