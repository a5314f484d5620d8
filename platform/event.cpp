// Manual-reset events: each waiter of wait_any registers a shared wake-up
// record with every event it waits on, so one set() wakes it.
#include "platform/event.h"

#include <algorithm>

namespace zelkor::platform {

// One record per wait_any call. It is shared because a set() may still hold it after that call has
// returned.
struct ManualResetEvent::Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool signalled = false;
};

void ManualResetEvent::set() {
    std::vector<std::shared_ptr<Waiter>> to_wake;
    {
        std::lock_guard lock(mutex_);
        set_ = true;
        // Taking the list out under the lock lets the records be signalled after it is released,
        // so set() never holds an event's mutex and a waiter's together.
        to_wake.swap(waiters_);
    }
    changed_.notify_all();
    for (const auto& w : to_wake) {
        std::lock_guard lock(w->mutex);
        w->signalled = true;
        w->wake.notify_all();
    }
}

void ManualResetEvent::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void ManualResetEvent::wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

std::size_t wait_any(const std::vector<const ManualResetEvent*>& events) {
    if (events.empty()) return 0;
    auto waiter = std::make_shared<ManualResetEvent::Waiter>();
    // Removes every copy of the record, so an event listed twice is handled too. Events that were
    // set have already dropped it.
    auto unregister = [&] {
        for (const ManualResetEvent* e : events) {
            std::lock_guard lock(e->mutex_);
            auto& list = e->waiters_;
            list.erase(std::remove(list.begin(), list.end(), waiter), list.end());
        }
    };
    for (;;) {
        // Register first, then look: a set() after the look wakes the waiter.
        for (const ManualResetEvent* e : events) {
            std::lock_guard lock(e->mutex_);
            e->waiters_.push_back(waiter);
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i]->is_set()) {
                unregister();
                return i;
            }
        }
        {
            std::unique_lock lock(waiter->mutex);
            waiter->wake.wait(lock, [&] { return waiter->signalled; });
            // Cleared for the next round: the event may have been reset before it is looked at
            // again, and the loop then registers anew and goes back to sleep.
            waiter->signalled = false;
        }
        unregister();
    }
}

}  // namespace zelkor::platform
