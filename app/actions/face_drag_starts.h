// The press that starts Push/Pull's and Offset's press, drag and press: the face under the
// cursor in the edited context becomes the pending face (Offset also takes the face edge
// nearest the pick and the direction into the face across it); mouse moves then set the live
// distance, and the second press or a typed distance applies it. Also the reset of every
// pending mouse drag. Each press is one screen pick; UI thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// POINT packs the viewport pixel: x in the low 32 bits, y in the high 32 bits. True when a
// face of the edited context was picked (the drag state is then filled; on false untouched).
bool start_push_pull_drag(std::uint64_t point);
bool start_offset_drag(std::uint64_t point);
// The live distance of a pending push (along the face normal, stopped at the far side of the
// solid behind the face) or offset (across the picked edge, positive into the face) for the
// cursor at viewport pixel (X, Y).
void update_push_pull_drag(std::int32_t x, std::int32_t y);
void update_offset_drag(std::int32_t x, std::int32_t y);
// Ends every mouse drag in progress (the pending push and offset, the Scale grip drag, the
// Select tool's pending clicks, the window's dragging flag) and releases the capture.
void cancel_tool_drags();

// The pixel packed for the press routines.
inline std::uint64_t pack_cursor_point(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32);
}

}  // namespace zelkor
