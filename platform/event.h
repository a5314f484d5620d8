// Manual-reset events and a wait for the first of several: the signalling that
// start-up, the GL preparation thread and the model loader share. Once set an
// event stays set, so a late waiter returns at once. Cost: one mutex per call.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace zelkor::platform {

class ManualResetEvent {
  public:
    ManualResetEvent() = default;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void set();
    void reset();
    bool is_set() const;
    // Blocks until the event is set.
    void wait() const;

  private:
    friend std::size_t wait_any(const std::vector<const ManualResetEvent*>& events);
    struct Waiter;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
    mutable std::vector<std::shared_ptr<Waiter>> waiters_;
};

// Blocks until one of the events is set and returns the index of the first set
// one (lowest index when several are). An empty list returns 0 at once.
std::size_t wait_any(const std::vector<const ManualResetEvent*>& events);

}  // namespace zelkor::platform
