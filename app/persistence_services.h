// The settings store, autosave, background save and recovery as the shell
// calls them. Their full form belongs to the persistence layer; this holds the
// least the shell needs: the settings file with the keys the application
// object keeps, and empty autosave and recovery steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/json.h"
#include "platform/gui/messages.h"

namespace zelkor {

// The values of "settings.json": one JSON object, key by key.
struct Settings {
    JsonValue values = json_object({});
    bool operator==(const Settings& other) const;
};

// The process-wide values kept outside the application object.
extern bool show_welcome;
std::vector<std::string>& recent_files();
Settings& last_saved_settings();

// $XDG_CONFIG_HOME/zelkor/settings.json; empty when there is no per-user folder.
std::string settings_path();
Settings load_settings(const std::string& path);
bool save_settings(const Settings& settings, const std::string& path);
// Live values into the record, and back.
void capture_settings(Settings& settings);
void apply_settings(const Settings& settings);
// settings.json into the last-saved copy and the live values, then update.json.
void load_startup_settings();
// Writes update.json and settings.json when they differ from what was saved.
void save_settings_if_changed();

void autosave_tick(gui::WindowId window, int synchronous);
bool autosave_running();
void finish_autosave(gui::WindowId window);
void join_background_save();
// The generation of the background save waiting for its message; 0 when none.
std::uint64_t pending_background_save();
bool offer_recovery(gui::WindowId window);
// True when the window's work is kept for a restart: with nothing modified there
// is nothing to keep; modified work cannot be kept until the recovery store exists.
bool write_recovery_copies(gui::WindowId window, int keep, const std::string& version,
                           std::string* error);
void discard_autosave_files();

struct UpdateCheckRecord {
    std::int64_t last_check_unix = 0;
    bool last_check_ok = false;
};
// A check is due when never made, dated after now, failed, or INTERVAL old.
bool update_check_due(const UpdateCheckRecord& record, std::int64_t now, std::int64_t interval);

}  // namespace zelkor
