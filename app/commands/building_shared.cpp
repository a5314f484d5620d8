// The building commands' shared refusal, status bound and refresh.
#include "app/app_state.h"
#include "app/commands/building_internal.h"
#include "app/input/input_internal.h"
#include "app/menu_mnemonics.h"

namespace zelkor::command_detail {

bool refuse_while_group_open(const char* command) {
    AppState& s = app();
    if (!s.open_node) return false;
    s.status_text =
        std::string(command) +
        ": close the open group or component first — this command builds on the model's own "
        "geometry, not inside the group.";
    return true;
}

void set_status_bounded(const std::string& text, std::size_t chars) {
    app().status_text = menu_text_in_buffer(text, chars);
}

void refresh_after_build() {
    input_detail::refresh_inference();
    app().scene_dirty = true;
}

}  // namespace zelkor::command_detail
