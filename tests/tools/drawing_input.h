// Small helpers of the drawing-tool tests: an exact press with every modifier and the label
// of the command that undo would take back.
#pragma once
#include <string>

#include "core/commands/history.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"

namespace zelkor::test {

inline InputEvent exact_click(Vec3 p, bool shift = false, bool ctrl = false, bool alt = false,
                              std::int32_t hover_face = -1) {
    InputEvent e = exact_press(p, hover_face, ctrl);
    e.shift = shift;
    e.alt = alt;
    return e;
}

inline std::string undo_label(const CommandHistory& history) {
    if (history.index() == 0) return {};
    const Command* top = history.command_at(history.index() - 1);
    return top == nullptr ? std::string() : top->label();
}

}  // namespace zelkor::test
