// Linux priorities: setpriority on the process group of threads (PRIO_PROCESS
// with pid 0 covers the calling thread only for thread levels, via its tid).
#include "platform/priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zelkor::platform {
namespace {
std::atomic<int> g_requested{static_cast<int>(ProcessPriority::Normal)};
int g_base_nice = [] {
    errno = 0;
    int n = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? n : 0;
}();
}  // namespace

int nice_offset(ProcessPriority priority) { return priority == ProcessPriority::AboveNormal ? -5 : 0; }

int nice_offset(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::BelowNormal: return 5;
        case ThreadPriority::Lowest: return 10;
        case ThreadPriority::AboveNormal: return -2;
        default: return 0;
    }
}

bool set_process_priority(ProcessPriority priority) {
    g_requested.store(static_cast<int>(priority), std::memory_order_relaxed);
    return setpriority(PRIO_PROCESS, 0, g_base_nice + nice_offset(priority)) == 0;
}

ProcessPriority requested_process_priority() {
    return static_cast<ProcessPriority>(g_requested.load(std::memory_order_relaxed));
}

long current_thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

bool set_thread_priority(long thread_id, ThreadPriority priority) {
    // On Linux a nice value belongs to the thread id.
    if (thread_id <= 0) return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), g_base_nice + nice_offset(priority)) == 0;
}

bool set_current_thread_priority(ThreadPriority priority) {
    return set_thread_priority(current_thread_id(), priority);
}

}  // namespace zelkor::platform
