// Tests that open real GTK windows need a display (the test command runs them
// under Xvfb). They run in the thread-sanitizer build too: GTK, GDK, GLib and Mesa are
// not instrumented, and scripts/tsan.supp holds what is reported wholly inside them.
//
// ctest runs every test as its own process, in parallel, and these share one display: a
// window mapped by one test can cover another's, take the keyboard focus from it, or take
// over the PRIMARY selection that a selected entry owns (which clears the entry's
// selection). So a test that uses the display takes turns with the others through a lock
// file named after the display, held until its process ends.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zelkor::testing {

inline void hold_display_turn() {
    static const int fd = [] {
        std::string name = "zelkor-display-tests";
        for (const char* d = std::getenv("DISPLAY"); d && *d; ++d) name += *d == '/' ? '_' : *d;
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        const int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (f >= 0) ::flock(f, LOCK_EX);  // released when the process ends
        return f;
    }();
    (void)fd;
}

}  // namespace zelkor::testing

#define ZELKOR_SKIP_WITHOUT_GTK_DISPLAY()                                                            \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs these under Xvfb)"; \
    ::zelkor::testing::hold_display_turn()
