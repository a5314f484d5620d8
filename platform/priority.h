// Process and thread priorities on top of nice values. Raising a priority needs
// a privilege that ordinary users lack; a refused raise still records the
// requested level, so callers' bookkeeping stays as if it had worked.
#pragma once

namespace zelkor::platform {

enum class ProcessPriority { Normal, AboveNormal };
enum class ThreadPriority { Normal, BelowNormal, Lowest, AboveNormal };

// Requests the priority for the whole process; true when the system took it.
bool set_process_priority(ProcessPriority priority);
// The level last requested (Normal at start), whether or not it was granted.
ProcessPriority requested_process_priority();

// Sets the calling thread's priority (its own nice value); true when taken.
bool set_current_thread_priority(ThreadPriority priority);
// The calling thread's system-wide id, for set_thread_priority from another thread.
long current_thread_id();
// Sets the priority of the thread THREAD_ID names (from current_thread_id); true when taken.
// A return to Normal from a lower level is a raise, which ordinary users may be refused.
bool set_thread_priority(long thread_id, ThreadPriority priority);

// The nice offset that a level maps to: AboveNormal -5 (a thread's -2), BelowNormal 5, Lowest 10.
int nice_offset(ProcessPriority priority);
int nice_offset(ThreadPriority priority);

}  // namespace zelkor::platform
