// update.json: the seven values the update service keeps between runs, in
// memory for the whole process and in $XDG_CONFIG_HOME/zelkor/update.json,
// beside a copy of the values last read or written so changes can be found.
// Written through the safe writer: a failed save keeps the old file and the
// saved copy, so the next change check writes again. UI thread only.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

struct UpdateSettings {
    bool auto_check = true;
    std::int64_t last_check_unix = 0;
    bool report_crashes = true;
    bool last_check_ok = true;
    std::string install_attempt_version;
    std::int32_t install_attempts = 0;
    std::int64_t install_attempt_unix = 0;
    bool operator==(const UpdateSettings&) const = default;
};

UpdateSettings& update_settings();
// The values last read from or written to the file.
const UpdateSettings& saved_update_settings();

// The file's path; empty when no per-user configuration folder is known (the
// values then live in memory only).
std::string update_settings_path();

// The nine lines of the file for S.
std::string update_settings_text(const UpdateSettings& s);
// The values TEXT gives, each key taken only with its kind and range; the
// defaults for anything else (and for text that is not a JSON object).
UpdateSettings parse_update_settings(const std::string& text);

// Reads the file into both records (defaults when it is missing or damaged).
bool load_update_settings();
// Writes the values; on success the saved copy takes them.
bool save_update_settings();
// Saves when any value differs from the saved copy.
void save_update_settings_if_changed();

}  // namespace zelkor
