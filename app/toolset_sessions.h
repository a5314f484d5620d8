// The window's records of the grip-box scaling (Kelvo Scale) and surface (Didov Ovazov)
// sessions, and the DivoDavu session's typed text and handle gestures. The toolsets that
// open these sessions and do their work are not part of this program yet: the records
// hold what the window's routing reads, and the gestures are the least forms that keep a
// session consistent (nothing can open a Kelvo Scale or Didov Ovazov session, so their
// gestures do nothing). UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zelkor {

struct KelvoScaleSession {
    bool active = false;
    std::int32_t mode = 0;  // box state: 0 waiting, 1 dragging, 2 committed
    std::int32_t hovered_grip = -1;
    bool captured = false;
    std::array<std::int32_t, 2> press{0, 0};
    std::string typed_text;
};
KelvoScaleSession& kelvo_scale_session();
// True while a session is open; a session that lost its model is cancelled first.
bool kelvo_scale_session_valid();
void cancel_kelvo_scale_session();
std::int32_t kelvo_scale_grip_at(std::int32_t x, std::int32_t y);
// A press in the open session; true when it started a grip drag (the caller captures).
bool kelvo_scale_press(std::int32_t x, std::int32_t y);
void kelvo_scale_drag(std::int32_t x, std::int32_t y);
void commit_kelvo_scale();
void apply_kelvo_scale_typed_value();
void escape_kelvo_scale();

struct DidovOvazovGesture {
    bool active = false;
};
DidovOvazovGesture& didovovazov_session();
bool didovovazov_session_active();
// Ends an open session (nothing is applied).
void end_didovovazov_session();
void didovovazov_click(std::int32_t x, std::int32_t y);
void didovovazov_move(std::int32_t x, std::int32_t y);
// A key inside the session; true when the session used it.
bool didovovazov_key(std::uint32_t key, bool repeat);

// DivoDavu: the text typed during the session (emptied whenever the session is not valid).
std::string& divodavu_typed_text();
// A press on the bend handle; true when it grabbed one (the caller captures the mouse).
bool divodavu_press(std::int32_t x, std::int32_t y);
void divodavu_release();
// The bend distance the handle gives at a point while dragging; false when it gives none.
bool divodavu_drag_distance(std::int32_t x, std::int32_t y, double& distance);
void apply_divodavu_typed_value();

}  // namespace zelkor
