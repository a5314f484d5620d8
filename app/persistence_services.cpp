#include "app/persistence_services.h"

#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/update_services.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {

void autosave_tick(gui::WindowId, int) {}
bool autosave_running() { return false; }
void finish_autosave(gui::WindowId) {}
void join_background_save() {}
std::uint64_t pending_background_save() { return 0; }
bool offer_recovery(gui::WindowId) { return false; }

bool write_recovery_copies(gui::WindowId, int, const std::string&, std::string* error) {
    if (!app().modified) return true;
    if (error) *error = "Recovery copies cannot be written yet.";
    return false;
}

void discard_autosave_files() {}

}  // namespace zelkor
