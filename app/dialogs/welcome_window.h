// The Welcome window: three templates for a new model, the recent files that
// still exist, "Open a file…" and the switch that keeps it from showing at
// start-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/units.h"
#include "platform/gui/backend.h"
#include "platform/gui/dialogs.h"

namespace zelkor {

struct WelcomeTemplate {
    const char* title;
    const char* note;
    LengthUnit unit;
};
extern const WelcomeTemplate kWelcomeTemplates[3];

// The exchange record. Choice 0 a template, 1 a recent file, 2 the Open
// dialog, 3 closed without a choice (Close, Esc or the close box).
struct WelcomeState {
    std::int32_t choice = 3;
    std::int32_t template_index = 0;
    std::string path;
    bool dont_show = false;
    std::vector<std::string> recent_paths;
};

// The list entry of a recent file: "name   —  folder", or the name alone.
std::string welcome_recent_entry(const std::string& path);

// The Welcome window over OWNER, and what its choice does.
void show_welcome_window(gui::WindowId owner);

bool welcome_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
void end_welcome_dialog(gui::DialogHandle& dialog, WelcomeState& state);

}  // namespace zelkor
