/*
 * Runs jobs on threads that the registry owns until they are joined. The entry list is shared
 * under mutex_, and each worker reports its end through an atomic flag that reap and running read.
 * Cancelling is cooperative: a worker sees the request through the callback it registers on entry.
 */
#include "app/services/workers.h"

#include <system_error>

#include "core/foundation/background.h"

namespace zelkor {

WorkerRegistry::~WorkerRegistry() { cancel_and_join_all(); }

bool WorkerRegistry::start(std::string name, platform::ThreadPriority priority, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    // Shared by the entry and the thread, so the flag lives as long as either needs it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Entry e;
    e.name = name;
    e.done = done;
    try {
        e.thread = std::thread([this, priority, body = std::move(body), done] {
            platform::set_current_thread_priority(priority);
            background::enter_worker(
                true, [](void* self) { return static_cast<WorkerRegistry*>(self)->cancel_requested(); }, this);
            try {
                body();
            } catch (const background::Cancelled&) {
                // The job stopped at a safe point; its partial result is dropped.
            } catch (...) {
                // No exception may leave a worker.
            }
            background::leave_worker();
            done->store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // The lists are filled only after the thread exists, so a failed start leaves no trace in
        // them.
        return false;
    }
    names_.push_back(std::move(name));
    entries_.push_back(std::move(e));
    return true;
}

std::size_t WorkerRegistry::reap() {
    std::list<Entry> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->done->load(std::memory_order_acquire)) {
                // Taken before the splice, after which the iterator walks the other list.
                auto next = std::next(it);
                finished.splice(finished.end(), entries_, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock, so waiting for a thread to exit does not block other callers.
    for (auto& e : finished) e.thread.join();
    return finished.size();
}

void WorkerRegistry::cancel_and_join_all() {
    std::list<Entry> all;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex that start takes, so no thread can join the list after the swap. A
        // second call finds the list empty and does nothing more to the threads.
        closed_ = true;
        cancel_.store(true, std::memory_order_release);
        all.swap(entries_);
    }
    // Held workers must be free to reach their safe points and stop.
    background::set_held(false);
    for (auto& e : all)
        if (e.thread.joinable()) e.thread.join();
}

std::size_t WorkerRegistry::running() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e.done->load(std::memory_order_acquire)) ++n;
    return n;
}

std::vector<std::string> WorkerRegistry::started_names() const {
    std::lock_guard lock(mutex_);
    // Names stay after their workers are reaped, so this is a record of successful starts.
    return names_;
}

}  // namespace zelkor
