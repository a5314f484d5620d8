/*
 * Holds the update service's process state as the shell sees it: the abort flag, a count of
 * started checks, and the handler that marks work as kept and arms timer 5.
 */
#include "app/update_services.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/shell.h"
#include "core/foundation/json.h"
#include "platform/files.h"
#include "platform/gui/backend.h"
#include "platform/paths.h"

namespace zelkor {

std::atomic<int> update_abort{0};

namespace {
int g_checks = 0;
}  // namespace

void begin_update_check(gui::WindowId, bool) {
    ++g_checks;
    UpdateSettings& s = update_settings();
    // The time is saved with the check marked not ok, so the settings already record the attempt.
    s.last_check_unix = static_cast<std::int64_t>(std::time(nullptr));
    s.last_check_ok = false;
    save_update_settings();
}

int update_checks_started() { return g_checks; }

std::uint32_t prepare_for_update_message() {
    static const std::uint32_t id = gui::register_window_message("Zelkor.PrepareForUpdate.v1");
    // The static registers the name once, on the first call.
    return id;
}

gui::LRESULT on_prepare_for_update(gui::WindowId window, gui::WPARAM, gui::LPARAM) {
    shell().work_kept_for_update = true;
    backend().set_timer(window, 5, 1000);
    return 1;
}

bool restore_after_update(gui::WindowId, const std::string&, bool) { return false; }

}  // namespace zelkor
