// Safe points of background workers: a per-thread worker record (cancel
// predicate, may-hold), the process-wide hold flag set while the user interacts,
// and checkpoint(), which workers pass once per chunk of work. A safe point with
// nothing pending costs one predicate call and one atomic read.
#pragma once
#include <cstdint>

namespace zelkor::background {

// Thrown by value from checkpoint() when the worker's job must stop; workers
// catch it around their job and discard the partial result.
struct Cancelled {};

// Answers true when the worker's job must stop; receives the registered context.
using CancelPredicate = bool (*)(void* context);

// The calling thread's registration; every thread starts with all fields cleared.
struct WorkerRecord {
    bool is_worker = false;            // set while the thread is a registered worker
    bool may_hold = false;             // a safe point waits while the hold flag is set
    CancelPredicate cancel = nullptr;  // may be empty
    void* context = nullptr;           // passed to the predicate
};

// Registers the calling thread as a background worker with these controls.
void enter_worker(bool may_hold, CancelPredicate cancel, void* context);

// Clears the calling thread's record; it is an ordinary thread again.
void leave_worker();

// The calling thread's record (read-only).
const WorkerRecord& worker_record();

// True while the calling thread is a registered worker; loop drivers test it to
// choose their serial branch.
bool is_worker();

// The safe point: throws Cancelled when the predicate answers true; on a worker
// that may hold, waits in 5 ms steps while the hold flag is set (testing the
// predicate after each step). Does nothing on an unregistered thread.
void checkpoint();

// The process-wide hold flag (false at start), written by the UI thread.
void set_held(bool held);
bool is_held();

// How many times a safe point has started waiting on the hold flag; only grows.
std::uint64_t hold_count();

}  // namespace zelkor::background
