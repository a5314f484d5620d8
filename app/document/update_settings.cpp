/*
 * Keeps the update preferences in two copies, the live values that callers edit and the values
 * last known to be in update.json. Loading sets both from the file, and a save writes the live
 * copy and then moves the saved one up to it. Comparing the two decides whether a write is needed.
 */
#include "app/document/update_settings.h"

#include <cmath>

#include "core/foundation/json.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {
namespace {

constexpr std::size_t kReadCap = 1 << 20;

// Changed only by a load or a successful save; other code gets it as const through
// saved_update_settings.
UpdateSettings& saved() {
    static UpdateSettings s;
    return s;
}

}  // namespace

UpdateSettings& update_settings() {
    static UpdateSettings s;
    return s;
}

const UpdateSettings& saved_update_settings() { return saved(); }

std::string update_settings_path() {
    const auto dir = platform::user_dir(platform::UserDir::Config, false);
    return dir ? (*dir / "update.json").string() : std::string();
}

// The version is the only free text, so it alone is escaped; the rest are numbers and true or
// false.
std::string update_settings_text(const UpdateSettings& s) {
    auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
    return "{\n  \"auto_check\": " + b(s.auto_check) + ",\n  \"last_check_unix\": " +
           std::to_string(s.last_check_unix) + ",\n  \"report_crashes\": " + b(s.report_crashes) +
           ",\n  \"last_check_ok\": " + b(s.last_check_ok) + ",\n  \"install_attempt_version\": \"" +
           json_escape_string(s.install_attempt_version) + "\",\n  \"install_attempts\": " +
           std::to_string(s.install_attempts) + ",\n  \"install_attempt_unix\": " +
           std::to_string(s.install_attempt_unix) + "\n}\n";
}

// Starts from the defaults, and a key that is missing, wrongly typed or out of range keeps its
// default without affecting the others.
UpdateSettings parse_update_settings(const std::string& text) {
    UpdateSettings s;
    JsonValue root;
    if (text.empty() || !json_parse(text, root) || !root.is_object()) return s;
    auto boolean = [&](const char* key, bool& out) {
        if (const JsonValue* v = json_member(root, key); v && v->is_bool()) out = v->boolean;
    };
    auto number = [&](const char* key, double below, auto& out) {
        const JsonValue* v = json_member(root, key);
        // BELOW is exclusive and a bad number is refused, not clamped: 999999 attempts are
        // accepted, 1000000 are not. Testing before the cast matters, since converting a double
        // the integer can't hold is undefined. Fractions are cut, so 2.9 becomes 2.
        if (v && v->is_number() && v->number >= 0 && v->number < below)
            out = static_cast<std::remove_reference_t<decltype(out)>>(std::trunc(v->number));
    };
    boolean("auto_check", s.auto_check);
    boolean("report_crashes", s.report_crashes);
    boolean("last_check_ok", s.last_check_ok);
    number("last_check_unix", 9e15, s.last_check_unix);
    number("install_attempt_unix", 9e15, s.install_attempt_unix);
    number("install_attempts", 1000000.0, s.install_attempts);
    if (const JsonValue* v = json_member(root, "install_attempt_version"); v && v->is_string())
        s.install_attempt_version = v->string;
    return s;
}

bool load_update_settings() {
    const std::string path = update_settings_path();
    std::string text;
    const bool read = !path.empty() && platform::read_file(path, text, kReadCap);
    // A failed read parses as empty text and so resets the live values to the defaults.
    update_settings() = parse_update_settings(read ? text : std::string());
    saved() = update_settings();
    // Tells whether the file was read, not whether its text parsed.
    return read;
}

bool save_update_settings() {
    const std::string path = update_settings_path();
    if (path.empty() || !platform::user_dir(platform::UserDir::Config, true)) return false;
    const UpdateSettings values = update_settings();
    if (!platform::write_file_atomic(path, update_settings_text(values))) return false;
    // Reached only after the write succeeded, so after a failure the copies still differ and the
    // next change check tries again.
    saved() = values;
    return true;
}

void save_update_settings_if_changed() {
    if (!(update_settings() == saved())) save_update_settings();
}

}  // namespace zelkor
