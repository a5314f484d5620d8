// The update service as the shell calls it: the update settings file, the
// crash marker, the schedule's check, the prepare-for-update request and the
// restore after an update. The service itself belongs to its own layer; this
// holds the least the shell needs until it lands.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/gui/messages.h"

namespace zelkor {

// Set at shutdown; the update check, the download and the update dialog poll it.
extern std::atomic<int> update_abort;
extern std::atomic<bool> download_running;
extern bool update_check_running;
extern bool update_dialog_showing;

struct UpdateSettings {
    bool auto_check = true;
    std::int64_t last_check_unix = 0;
    bool report_crashes = true;
    bool last_check_ok = false;
    std::string install_attempt_version;
    std::int32_t install_attempts = 0;
    std::int64_t install_attempt_unix = 0;
    bool operator==(const UpdateSettings&) const = default;
};
UpdateSettings& update_settings();
std::string update_settings_path();
bool load_update_settings();
bool save_update_settings();
void save_update_settings_if_changed();

std::string crash_marker_path();
void arm_crash_marker();
void clear_crash_marker(long pid);

// Starts a background update check; counts the starts (the checker is not here yet).
void begin_update_check(gui::WindowId window, bool interactive);
int update_checks_started();

std::uint32_t prepare_for_update_message();
gui::LRESULT on_prepare_for_update(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
bool restore_after_update(gui::WindowId window, const std::string& entry, bool file_present);

}  // namespace zelkor
