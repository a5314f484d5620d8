// The main window's procedure: lifecycle messages (creation, sizing, paint,
// closing, session end, settings, cursor, DPI), the timers and the private
// messages that workers post. Every message goes through traced_window_proc.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

gui::LRESULT main_window_proc(gui::WindowId window, std::uint32_t message, gui::WPARAM wparam,
                              gui::LPARAM lparam);
// The class procedure: the performance-traced wrapper around main_window_proc.
gui::LRESULT traced_window_proc(gui::WindowId window, std::uint32_t message, gui::WPARAM wparam,
                                gui::LPARAM lparam);

// The completions of the idle preparation (0x8C15, 0x8C14 and WM_DESTROY): each joins its
// worker and adopts or frees the result; safe to call at any time.
void finish_group_spare();
void finish_warm_tables();

// The capture request: with ZELKOR_CAPTURE on and an absolute base path, writes
// the view image (base + ".png") and the four-line status file (base + ".txt")
// through the safe writer; 1 when the image was written.
gui::LRESULT handle_capture_request(gui::WindowId window, const std::string& base_path);
// The capture switch: ZELKOR_CAPTURE set and not beginning with '0' (read once).
bool capture_enabled();
void reset_capture_switch_for_testing();
// With capture on, ZELKOR_NO_AUTOSAVE_TIMER set (to anything but "0") leaves the 120-second
// autosave timer unset, so that only the 50th change starts an autosave: a test then knows what
// the copy holds however long its steps take.
bool autosave_timer_held();
// With capture on, ZELKOR_ANIMATION_STEP_MS=N makes every animation tick advance exactly N ms
// (0 holds the animation still) instead of the time passed, and the channel's animation step
// request (kMsgAnimationStep, WPARAM ms) advances it by that much: a test then sees the same
// frames however busy the machine is. Empty without capture or the variable.
std::optional<double> fixed_animation_step_s();

// The channel side of a window: the prepare-for-update request, the capture request and
// the animation step (with a fixed step only), nothing else.
std::optional<gui::LRESULT> handle_channel_request(gui::WindowId window, std::uint32_t message,
                                                   gui::WPARAM wparam, gui::LPARAM lparam,
                                                   const std::string& text);

// The minimum tracking size in pixels: 800 by 560 dip, within the work area.
gui::Point minimum_window_size(const gui::Rect& work_area);

}  // namespace zelkor
