/*
 * Runs submitted jobs on worker threads started on demand and writes a job's reply once its work
 * returns. A job goes from submit to the queue and from there to the running list, where cancel
 * and end_all can still reach its child. One mutex guards both lists and the flags, and one
 * condition variable wakes idle workers as well as waiting callers. finish lets the queue drain,
 * while end_all empties it and kills; threads are joined only in finish, which the destructor
 * calls.
 */
#include "cli/mcp/mcp_calls.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace zelkor {

std::size_t mcp_job_count(const char* jobs_text, unsigned cores) {
    if (jobs_text != nullptr) {
        const char* end = jobs_text + std::strlen(jobs_text);
        unsigned n = 0;
        const auto [p, ec] = std::from_chars(jobs_text, end, n);
        // from_chars takes no plus sign or leading blank, and p == end refuses a tail: "8" gives
        // 8, while "8x", "+8", "", "0" and "1025" fall through to the core count.
        if (ec == std::errc() && p == end && n >= 1 && n <= 1024) return n;
    }
    return std::max(2u, cores);
}

// One call in flight, guarded by the pool's mutex.
struct McpCalls::State {
    std::string key;
    bool called_off = false;
    // Borrowed: the receiver of spawn's result owns the child and must call ended() before
    // destroying it.
    platform::ChildProcess* child = nullptr;  // while it runs
};

class McpCalls::Guard final : public ChildGuard {
  public:
    Guard(McpCalls& calls, State& state) : calls_(calls), state_(state) {}

    platform::SpawnResult spawn(platform::ProcessService& service,
                                const platform::SpawnOptions& options) override {
        // Started under the lock, so a cancel or the end of the server either comes
        // before (and nothing starts) or finds the child to end.
        const std::lock_guard<std::mutex> lock(calls_.mutex_);
        // The work sees an ordinary failed start; whatever it then returns is dropped, since the
        // same flags suppress the reply in worker().
        if (state_.called_off || calls_.stopping_) {
            platform::SpawnResult none;
            none.failure = platform::SpawnResult::Failure::kStart;
            none.error = ECANCELED;
            return none;
        }
        platform::SpawnResult result = service.spawn(options);
        state_.child = result.child.get();
        return result;
    }

    void ended() override {
        const std::lock_guard<std::mutex> lock(calls_.mutex_);
        state_.child = nullptr;
    }

  private:
    McpCalls& calls_;
    State& state_;
};

McpCalls::McpCalls(platform::PipeWriter& out, std::size_t jobs)
    : out_(out), jobs_(std::max<std::size_t>(1, jobs)) {}

McpCalls::~McpCalls() {
    finish();
}

void McpCalls::write_line(const std::string& line) {
    std::string whole = line;
    whole.push_back('\n');
    const std::lock_guard<std::mutex> lock(out_mutex_);
    out_.write_all(whole);  // a reader that has gone does not stop the server
}

void McpCalls::submit(std::string key, Work work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return;
    auto state = std::make_shared<State>();
    state->key = std::move(key);
    queue_.push_back(Job{std::move(state), std::move(work)});
    if (idle_ == 0 && workers_.size() < jobs_) {
        workers_.emplace_back([this] { worker(); });
    } else {
        // Wakes all, because wait_idle and end_all wait on the same variable and a single wake
        // could go to one of them instead of a worker.
        changed_.notify_all();
    }
}

void McpCalls::cancel(const std::string& key) {
    // Jobs without a key share the empty one, so matching it would call off all of them.
    if (key.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(queue_, [&](const Job& job) { return job.state->key == key; });
    for (const std::shared_ptr<State>& state : running_) {
        if (state->key != key) continue;
        state->called_off = true;
        if (state->child != nullptr) state->child->kill_group();
    }
}

void McpCalls::worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        changed_.wait(lock, [&] { return !queue_.empty() || finishing_ || stopping_; });
        --idle_;
        // While finishing, a non-empty queue still yields jobs, so workers leave only once it is
        // drained; end_all has cleared it, so they leave at once.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Listed before the lock is released, so a job is never missing from both lists when
        // cancel or wait_idle looks.
        running_.push_back(job.state);
        lock.unlock();
        Guard guard(*this, *job.state);
        std::optional<std::string> reply;
        try {
            reply = job.work(guard);
        } catch (const std::exception&) {
            reply.reset();  // the server goes on; this call has no answer to give
        }
        lock.lock();
        std::erase(running_, job.state);
        // Decided under the lock: a cancel that comes later is too late to hold the reply back.
        const bool answer = reply && !job.state->called_off && !stopping_;
        changed_.notify_all();
        if (answer) {
            // Written outside the pool's lock: a client that has stopped reading holds
            // up this worker alone, never a cancel or the end of the server.
            lock.unlock();
            write_line(*reply);
            lock.lock();
        }
    }
}

bool McpCalls::holds(const std::string& key) {
    if (key.empty()) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto same = [&](const State& state) { return state.key == key; };
    return std::any_of(queue_.begin(), queue_.end(), [&](const Job& job) { return same(*job.state); }) ||
           std::any_of(running_.begin(), running_.end(),
                       [&](const std::shared_ptr<State>& state) { return same(*state); });
}

bool McpCalls::wait_idle(std::uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return queue_.empty() && running_.empty(); });
}

void McpCalls::finish() {
    std::vector<std::thread> workers;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
        // Swapped out so that a second finish has nothing to join, and joined without the lock,
        // which workers need in order to leave.
        workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
}

void McpCalls::end_all() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    for (const std::shared_ptr<State>& state : running_) {
        state->called_off = true;
        if (state->child != nullptr) state->child->kill_group();
    }
    changed_.notify_all();
    // The wait releases the mutex, letting workers pass through ended() and take their jobs off
    // the list.
    changed_.wait(lock, [&] { return running_.empty(); });
}

}  // namespace zelkor
