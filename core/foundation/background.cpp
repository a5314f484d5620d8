// Safe points of background workers: thread-local worker records and the
// process-wide hold flag and hold count (both atomic, no locks).
#include "core/foundation/background.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zelkor::background {
namespace {

std::atomic<bool> g_held{false};
std::atomic<std::uint64_t> g_hold_count{0};
thread_local WorkerRecord t_record;

bool cancel_requested(const WorkerRecord& r) {
    return r.cancel && r.cancel(r.context);
}

}  // namespace

void enter_worker(bool may_hold, CancelPredicate cancel, void* context) {
    t_record.is_worker = true;
    t_record.may_hold = may_hold;
    t_record.cancel = cancel;
    t_record.context = context;
}

void leave_worker() {
    t_record = WorkerRecord{};
}

const WorkerRecord& worker_record() {
    return t_record;
}

bool is_worker() {
    return t_record.is_worker;
}

void checkpoint() {
    const WorkerRecord& r = t_record;
    if (cancel_requested(r)) throw Cancelled{};
    if (!r.may_hold || !g_held.load(std::memory_order_acquire)) return;
    g_hold_count.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        // A released hold returns at once, without asking the predicate again.
        if (!g_held.load(std::memory_order_acquire)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (cancel_requested(r)) throw Cancelled{};
    }
}

void set_held(bool held) {
    g_held.store(held, std::memory_order_release);
}

bool is_held() {
    return g_held.load(std::memory_order_acquire);
}

std::uint64_t hold_count() {
    return g_hold_count.load(std::memory_order_relaxed);
}

}  // namespace zelkor::background
