// Typing, axis and status-strip utilities.
#include "app/input/typing_axis_utilities.h"

#include <array>
#include <cmath>

#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/input/typed_value.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {

// Holds typed-text clearing, axis names, the worker stop flag and the status strip's bottom edge.
// Clearing the Move text also rewrites its status, but only while Move is active.
void clear_wide_text(std::string& text) {
    text.clear();
}

void clear_move_typed_value() {
    typed_buffer(TypedBuffer::Move).clear();
    if (app().active_tool_kind == kToolMove) update_move_typing_status();
}

const std::string& axis_lock_name(int axis) {
    // Made on first use, thread-safely, and kept until the process ends.
    static const std::array<std::string, 4> names{"None", "X", "Y", "Z"};
    // An axis outside 1 to 3 falls to slot 0: 4 or -1 gives "None".
    return names[axis >= 1 && axis <= 3 ? axis : 0];
}

std::atomic<int>& rebuild_cancel_flag() {
    return shell().table_workers_stop;
}

bool rebuild_cancel_requested() {
    return rebuild_cancel_flag().load(std::memory_order_acquire) != 0;
}

std::int32_t status_bar_bottom() {
    // At scale 1.1 the strip is lround(26.4) = 26 pixels.
    const std::int32_t strip = static_cast<std::int32_t>(std::lround(24.0f * g_ui_scale));
    return toolbar_area_height() + app().view_height + strip;
}

}  // namespace zelkor
