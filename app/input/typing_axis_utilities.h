// Small routines the window procedure, the tools and the typing texts share: emptying typed
// text, naming axes for the lock texts, the rebuild-cancel test of the background mesh
// build and the bottom of the status strip. O(1) each; UI thread, except
// rebuild_cancel_requested, which the worker thread reads.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace zelkor {

// Empties TEXT.
void clear_wide_text(std::string& text);
// Empties the Move buffer; with the Move tool active its typing status is rewritten.
void clear_move_typed_value();
// "X" for 1, "Y" for 2, "Z" for 3, "None" for anything else; made once, valid until exit.
const std::string& axis_lock_name(int axis);
// The flag the window sets (by an atomic exchange, when it closes) to ask the background mesh
// builds to stop: the shell's one stop flag, which the solid analysis reads as well.
std::atomic<int>& rebuild_cancel_flag();
// Whether that flag is set: the cancel predicate of the build's pause points.
bool rebuild_cancel_requested();
// The window y of the status strip's bottom: the toolbar area, the viewport and the strip
// of 24 x UI scale pixels (rounded).
std::int32_t status_bar_bottom();

}  // namespace zelkor
