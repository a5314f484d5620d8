// The program commands beside the document handlers: the About box and the
// workspace switch (which menus the bar shows).
#pragma once
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

// The About box over WINDOW (its text is the viewport's about_box_text).
void show_about_box(gui::WindowId window);
// What a workspace leaves off the menu bar, and where those menus went.
std::string workspace_menu_note(int kind);
// KIND 0 all tools, 1 architecture, 2 interior / furniture, 3 general modelling.
void do_set_workspace(gui::WindowId window, int kind);

}  // namespace zelkor
