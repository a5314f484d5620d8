// Least forms of the toolset sessions' gestures: they keep the records consistent and
// report nothing done until the toolsets that open and drive the sessions exist.
#include "app/toolset_sessions.h"

#include "app/app_state.h"
#include "app/shell.h"
#include "app/divodavu_start.h"
#include "platform/gui/backend.h"

namespace zelkor {

namespace {

KelvoScaleSession g_kelvo;
DidovOvazovGesture g_didov;
std::string g_divodavu_typed;

}  // namespace

KelvoScaleSession& kelvo_scale_session() { return g_kelvo; }

bool kelvo_scale_session_valid() { return g_kelvo.active; }

// Capture is released before the record is replaced, since the replacement clears the flag that
// says it is held.
void cancel_kelvo_scale_session() {
    if (!g_kelvo.active) return;
    if (g_kelvo.captured) backend().release_capture();
    g_kelvo = KelvoScaleSession{};
}

std::int32_t kelvo_scale_grip_at(std::int32_t, std::int32_t) { return -1; }

// Records the point but returns false, so the caller has no drag to capture the mouse for.
bool kelvo_scale_press(std::int32_t x, std::int32_t y) {
    g_kelvo.press = {x, y};
    return false;
}

void kelvo_scale_drag(std::int32_t, std::int32_t) {}

void commit_kelvo_scale() { g_kelvo.mode = 0; }

void apply_kelvo_scale_typed_value() { g_kelvo.typed_text.clear(); }

// Unlike a cancel, this leaves the session active and keeps the last press point; just the gesture
// and its typed text are dropped.
void escape_kelvo_scale() {
    g_kelvo.typed_text.clear();
    if (g_kelvo.captured) backend().release_capture();
    g_kelvo.captured = false;
    g_kelvo.hovered_grip = -1;
    g_kelvo.mode = 0;
}

DidovOvazovGesture& didovovazov_session() { return g_didov; }

bool didovovazov_session_active() { return g_didov.active; }

void end_didovovazov_session() { g_didov.active = false; }

void didovovazov_click(std::int32_t, std::int32_t) {}

void didovovazov_move(std::int32_t, std::int32_t) {}

bool didovovazov_key(std::uint32_t, bool) { return false; }

// The text is emptied lazily, when someone asks for it with no active session. A reference kept
// from an earlier call can therefore still show old text until the next call.
std::string& divodavu_typed_text() {
    if (!divodavu_session().active) g_divodavu_typed.clear();
    return g_divodavu_typed;
}

bool divodavu_press(std::int32_t, std::int32_t) { return false; }

void divodavu_release() {
    // The dragging flag decides whether capture is given back, so it is read before it is cleared.
    DivoDavuSession& s = divodavu_session();
    if (s.dragging) backend().release_capture();
    s.dragging = false;
}

bool divodavu_drag_distance(std::int32_t, std::int32_t, double&) { return false; }

void apply_divodavu_typed_value() {
    g_divodavu_typed.clear();
    // The prompt is fetched after the clearing, so the status line reflects the emptied entry.
    app().status_text = divodavu_prompt();
}

}  // namespace zelkor
