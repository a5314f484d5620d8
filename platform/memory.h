// Virtual-memory advice for large arrays.
#pragma once
#include <cstddef>

namespace zelkor::platform {

// Asks the system to back the whole 2 MiB pages inside [p, p + bytes) with huge pages
// when they are first touched. A mesh of a million faces commits hundreds of megabytes
// at once, and committing them 4 KiB at a time costs more than building the mesh. Only
// advice: nothing changes when the system declines, and ranges under 4 MiB are left
// alone (the rounding would waste more than it saves).
void advise_huge_pages(void* p, std::size_t bytes);

}  // namespace zelkor::platform
