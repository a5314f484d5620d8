/*
 * Hands out one current ShellState: the program's own static one, or the one a ScopedShellState
 * has put in its place. Scopes must end in reverse order, since each restores the pointer it
 * found.
 */
#include "app/services/shell_state.h"

namespace zelkor {

ShellState::ShellState() = default;

ShellState::~ShellState() {
    // At exit the preparation thread is released and joined if still joinable.
    if (gl_release_event) gl_release_event->set();
    if (gl_prepare_thread.joinable()) gl_prepare_thread.join();
}

namespace {
ShellState* g_current = nullptr;
}

ShellState& shell() {
    static ShellState program_shell;
    return g_current ? *g_current : program_shell;
}

gui::Backend& backend() { return *shell().backend; }

ScopedShellState::ScopedShellState(ShellState& state) : previous_(g_current) { g_current = &state; }
ScopedShellState::~ScopedShellState() { g_current = previous_; }

bool gl_prepare_pending() {
    const ShellState& s = shell();
    return s.gl_prepare_started && s.gl_ready_event && !s.gl_ready_event->is_set();
}

void join_gl_prepare_thread() {
    ShellState& s = shell();
    // The release comes before the join, since a thread still waiting for that event would never
    // end.
    if (s.gl_release_event) s.gl_release_event->set();
    if (s.gl_prepare_thread.joinable()) s.gl_prepare_thread.join();
    s.gl_prepare_started = false;
}

}  // namespace zelkor
