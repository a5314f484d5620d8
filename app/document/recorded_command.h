// Commands that the window's history keeps only when they did something, and the status
// line's printf-style text. Beside run_command, the one road of every edit, so that menu
// handlers, tools and panel actions build their edits the same way. UI thread only.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/run_command.h"

namespace zelkor {

struct AppState;

// A status line printed from FORMAT (at most 255 bytes).
template <class... Values>
std::string printed(const char* format, Values... values) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// Whether a command's result field says it did something: a set flag, a non-empty list.
inline bool did_something(bool flag) { return flag; }
template <class T>
bool did_something(const std::vector<T>& list) {
    return !list.empty();
}

// A command that the history keeps only when it did something: the result field FLAG, read
// right after its first run, tells whether it did (many commands leave their no-op test to
// the caller).
template <class C, auto Flag>
class RecordedIf : public C {
  public:
    using C::C;
    bool is_noop() const override { return !did_something(this->*Flag) || C::is_noop(); }
};

// Builds the command, runs it through the window's history and hands it back (null when
// it threw; the status line then says why). A command that did nothing is not recorded but
// stays readable until the next command runs.
template <class C, auto Flag, class... Args>
C* run_recorded(AppState& state, Args&&... args) {
    return static_cast<C*>(
        run_command(state, std::make_unique<RecordedIf<C, Flag>>(std::forward<Args>(args)...)));
}

}  // namespace zelkor
