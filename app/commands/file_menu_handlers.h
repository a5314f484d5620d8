// The program commands beside the document handlers: the About box and the
// workspace switch (which menus the bar shows).
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

// The About box over WINDOW (its text is the viewport's about_box_text).
void show_about_box(gui::WindowId window);
// Switches the workspace (0 all tools, 1 architecture, 2 interior / furniture, 3 general
// modelling; any other value shows every menu), rebuilds the bar and saves the settings;
// when the new bar cannot be set the previous workspace stays and the status says so.
void set_workspace(gui::WindowId window, std::int32_t kind);

}  // namespace zelkor
