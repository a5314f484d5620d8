// Helpers shared by the measurement box's typing files (typed entry, status texts, the
// box's content, the Text tool's typing).
#pragma once
#include <string>

#include "app/app_state.h"
#include "core/math/vec.h"

namespace zelkor::typing_detail {

// The active tool as T when it is of KIND, else null.
template <class T>
T* active_as(ToolKind kind) {
    AppState& s = app();
    return s.active_tool_kind == kind && s.active_tool ? static_cast<T*>(s.active_tool.get()) : nullptr;
}

bool is_size_separator(char c);
bool arc_tool_angle_phase();
bool two_point_arc_bulge_phase();
std::string prompt_of_active_tool();
bool ctrl_modifier_active();
std::string along_axis_note(Vec3 d);

}  // namespace zelkor::typing_detail
