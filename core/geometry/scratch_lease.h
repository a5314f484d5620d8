// A function's working arrays kept by each thread from one call to the next, so that a call
// on a small input makes no heap allocations for them. A call that finds them leased already
// (a nested call on the same thread, say from a task the thread runs while it waits on the
// pool) works on arrays of its own, as does one that asks not to keep them.
#pragma once

#include <memory>

namespace zelkor {

template <class T>
class ScratchLease {
  public:
    // keep: whether to work on the thread's kept arrays (callers pass false for inputs so
    // large that the arrays' memory should go back when the call ends).
    explicit ScratchLease(bool keep = true) {
        Slot& s = slot();
        if (keep && !s.busy) {
            s.busy = true;
            held_ = &s;
            value_ = &s.value;
        } else {
            own_ = std::make_unique<T>();
            value_ = own_.get();
        }
    }
    ~ScratchLease() {
        if (held_ != nullptr) held_->busy = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

  private:
    struct Slot {
        T value;
        bool busy = false;
    };
    static Slot& slot() {
        thread_local Slot s;
        return s;
    }
    Slot* held_ = nullptr;
    std::unique_ptr<T> own_;
    T* value_ = nullptr;
};

}  // namespace zelkor
