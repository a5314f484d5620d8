// Preferences: the Welcome window at start-up, circle and arc segments, the
// anti-aliasing factor for stills and the autosave folder (shown only).
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/dialogs.h"

namespace zelkor {

struct PreferencesState {
    bool show_welcome = true;
    std::int32_t shape_segments = 24;
    std::int32_t arc_segments = 12;
    std::int32_t ssaa = 2;
    std::string autosave_folder;
};

bool preferences_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
void show_preferences(gui::WindowId window);

}  // namespace zelkor
