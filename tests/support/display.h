// Tests that open real GTK windows need a display (the test command runs them
// under Xvfb) and are skipped under ThreadSanitizer, which cannot see the
// locks inside GTK, GDK and GLib; the shell's own threads are checked headless.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#define ZELKOR_SKIP_WITHOUT_GTK_DISPLAY() GTEST_SKIP() << "GTK under ThreadSanitizer"
#else
#define ZELKOR_SKIP_WITHOUT_GTK_DISPLAY()                                                        \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs these under Xvfb)"
#endif
