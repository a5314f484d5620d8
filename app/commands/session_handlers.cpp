// The placement and photo sessions: the window's handlers of this group.
#include <charconv>

#include "app/commands/handler_groups.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/toolsets/stairs_placement.h"
#include "app/toolsets/toolset_sessions.h"

namespace zelkor {

void add_session_handlers(HandlerTable& table) {
    // The argument is the layout number and the kind's name: "1, L-shaped".
    table["do_stairs"] = [](gui::WindowId, const std::string& argument) {
        std::int32_t layout = 0;
        std::from_chars(argument.data(), argument.data() + argument.size(), layout);
        const std::size_t comma = argument.find(',');
        std::string kind = comma == std::string::npos ? std::string() : argument.substr(comma + 1);
        kind.erase(0, kind.find_first_not_of(' '));
        do_stairs(layout, kind);
    };
    // The argument is the place in the menu order of the Joined Push Pull modes.
    table["start_jpp"] = [](gui::WindowId, const std::string& argument) {
        std::size_t place = 0;
        std::from_chars(argument.data(), argument.data() + argument.size(), place);
        const std::vector<std::int32_t> modes = jpp_menu_modes();
        if (place < modes.size()) start_jpp(modes[place]);
    };
    // The argument is the mode number: "0" Box Scaling to "3" Box Stretching.
    table["start_kelvo_scale"] = [](gui::WindowId, const std::string& argument) {
        std::int32_t mode = 0;
        std::from_chars(argument.data(), argument.data() + argument.size(), mode);
        start_kelvo_scale(mode);
    };
    table["start_didovovazov"] = [](gui::WindowId, const std::string&) { start_didovovazov(); };
    table["show_jpp_mode_menu"] = [](gui::WindowId window, const std::string&) { show_jpp_mode_menu(window); };
}

}  // namespace zelkor
