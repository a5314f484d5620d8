// The registry of the shell's worker threads. Every worker is joinable: none
// is detached, so none can outlive the application object or the statics it
// reads. Closing the window cancels them (their safe points throw
// background::Cancelled once cancel is requested) and joins them all.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <memory>

#include "platform/priority.h"

namespace zelkor {

class WorkerRegistry {
  public:
    WorkerRegistry() = default;
    ~WorkerRegistry();  // cancels and joins whatever still runs
    WorkerRegistry(const WorkerRegistry&) = delete;
    WorkerRegistry& operator=(const WorkerRegistry&) = delete;

    // Starts BODY on a new thread at PRIORITY, registered as a cancellable
    // background worker (safe points test cancel_requested()). False when the
    // registry is closed or the thread could not be made.
    bool start(std::string name, platform::ThreadPriority priority, std::function<void()> body);
    // Joins the workers that have finished; returns how many.
    std::size_t reap();
    // Asks every worker to stop at its next safe point, refuses new ones and
    // joins them all.
    void cancel_and_join_all();
    bool cancel_requested() const { return cancel_.load(std::memory_order_acquire); }
    std::size_t running() const;
    // Names of the workers started so far, in order (tests).
    std::vector<std::string> started_names() const;

  private:
    struct Entry {
        std::string name;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::vector<std::string> names_;
    std::atomic<bool> cancel_{false};
    bool closed_ = false;
};

}  // namespace zelkor
