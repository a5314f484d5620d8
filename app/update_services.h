// The update service as the shell calls it: the update settings file, the
// crash marker and the service's state (their own headers), and the least the
// shell needs of the checks' schedule, the prepare-for-update request and the
// restore after an update until they land.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "app/crash_report.h"
#include "app/update.h"
#include "app/update_settings.h"
#include "platform/gui/messages.h"

namespace zelkor {

// Set at shutdown; the update check, the download and the update dialog poll it.
extern std::atomic<int> update_abort;

// Starts a background update check; counts the starts (the checker is not here yet).
void begin_update_check(gui::WindowId window, bool interactive);
int update_checks_started();

std::uint32_t prepare_for_update_message();
gui::LRESULT on_prepare_for_update(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
bool restore_after_update(gui::WindowId window, const std::string& entry, bool file_present);

}  // namespace zelkor
