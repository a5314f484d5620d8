#include "app/actions/tray_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/services/chrome_input_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/commands/tag_commands.h"
#include "core/solid/document_inspection.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

namespace {

constexpr const char* kStyleRows[7] = {"Edges", "Profiles",     "Back faces",    "Hidden geometry",
                                       "Axes",  "Scale figure", "Beauty shading"};

bool* style_flag(std::int32_t row) {
    AppState& s = app();
    bool* flags[7] = {&s.show_edges,      &s.profiles,   &s.back_faces_tinted,
                      &s.hidden_geometry, &s.world_axes, &s.scale_figure,
                      &s.beauty};
    return row >= 0 && row < 7 ? flags[row] : nullptr;
}

}  // namespace

const char* style_toggle_name(std::int32_t row) {
    return row >= 0 && row < 7 ? kStyleRows[row] : nullptr;
}

bool style_toggle_flag(std::int32_t row) {
    const bool* flag = style_flag(row);
    return flag && *flag;
}

bool flip_style_toggle(std::int32_t row) {
    bool* flag = style_flag(row);
    if (!flag) return false;
    *flag = !*flag;
    return true;
}

float typed_field_of_view() {
    const float current = app().soften_angle_deg;
    const std::string& typed = typed_buffer(TypedBuffer::Soften);
    if (typed.empty()) return current;
    std::string text = typed;
    for (char& c : text)
        if (c == ',') c = '.';
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Only a text that starts with a number counts; NaN and infinities are no angle.
    if (end == begin || !std::isfinite(v) ||
        !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.' || *begin == '-' ||
          *begin == '+'))
        return current;
    return static_cast<float>(std::clamp(v, 1.0, 180.0));
}

std::int32_t current_scene_index() {
    return chrome_input().current_scene_index;
}

}  // namespace zelkor
