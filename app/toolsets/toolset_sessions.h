// The window's side of the grip-box deformation (Kelvo Scale) and of the bend along a curve
// (Didov Ovazov): their records, starting them on the selection, the pointer and key
// gestures, the typed values and the commits through the history. The box, its grips, the
// typed-value grammar, the texts and the commands are the toolsets' (generators/kelvo_*,
// generators/didovovazov_session.h). Every call is O(1) apart from the grip projection
// (27 points), the commits (the commands' own cost) and the hover (the curves of the edited
// mesh). UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/kelvo_grip_state.h"

namespace zelkor {

struct SceneNode;
class DidovOvazovSession;

// --- Kelvo Scale ------------------------------------------------------------------------

struct KelvoScaleSession {
    bool active = false;
    std::unique_ptr<KelvoGripState> box;
    bool targets_are_nodes = false;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint64_t> curves;
    Mat4 frame;  // box space to world
    bool own_frame = false;
    std::int32_t hovered_grip = -1;  // 0-25 a grip, 26 the centre
    std::string typed_text;
    bool captured = false;
    std::int32_t press_x = 0, press_y = 0;
    bool has_live_factors = false;
    std::array<float, 3> live_factors{1.0f, 1.0f, 1.0f};
    double live_angle = 0.0;
    bool live_command = false;  // the last commit is the newest history entry
    std::uint64_t live_stamp = 0;
};
KelvoScaleSession& kelvo_scale_session();

inline constexpr std::int32_t kKelvoCentreGrip = 26;

// Commands 3550-3553: a session in MODE on the selected nodes, else the faces and curves a
// command acts on; refused (the Select tool and the mode's "Select entities" status) when
// nothing can be measured or the box's frame cannot be inverted.
void start_kelvo_scale(std::int32_t mode);
// True while a session with a box is open and every target node is still in the document;
// anything else cancels the session.
bool kelvo_scale_session_valid();
void cancel_kelvo_scale_session();
// The box's status text; empty without a box.
std::string kelvo_status_text();
// The grip under a viewport pixel: 0-25, 26 the centre, -1 none.
std::int32_t kelvo_grip_at_screen(std::int32_t x, std::int32_t y);
// A left press in the viewport while a session is open; true when consumed (always, with a
// valid session). The caller captures the mouse when `captured` became true.
bool kelvo_press(std::int32_t x, std::int32_t y);
void kelvo_drag(std::int32_t x, std::int32_t y);
// Ends a drag, committing its result when it changes something.
void kelvo_finish_drag();
// Enter with typed text.
void kelvo_apply_typed();
bool kelvo_escape();
// Runs one deformation as a command; right after a commit whose history entry is still the
// newest it replaces that commit, and after a foreign history change it ends the session.
void kelvo_commit(const KelvoScaleParams& result);

// --- Didov Ovazov -------------------------------------------------------------------------

struct DidovOvazovGesture {
    bool active = false;
    SceneNode* node = nullptr;
    std::unique_ptr<DidovOvazovSession> session;
    bool hover_took_selection = false;
    DidovOvazovGesture();
    ~DidovOvazovGesture();
    DidovOvazovGesture(DidovOvazovGesture&&) noexcept;
    DidovOvazovGesture& operator=(DidovOvazovGesture&&) noexcept;
};
DidovOvazovGesture& didovovazov_gesture();

// Command 3530.
void start_didovovazov();
// True while the gesture, its node and its session exist and the node is in the document;
// otherwise the gesture ends.
bool didovovazov_active();
void end_didovovazov_session();
// The session's prompt for its state; empty without a session.
std::string didovovazov_prompt();
void didovovazov_hover(std::int32_t x, std::int32_t y);
void didovovazov_click(std::int32_t x, std::int32_t y);
// A key down (REPEAT: it was already down); true when the gesture consumed it.
bool didovovazov_key(std::uint32_t key, bool repeat);

}  // namespace zelkor
