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
std::atomic<bool> download_running{false};
bool update_check_running = false;
bool update_dialog_showing = false;

namespace {
UpdateSettings g_saved;
int g_checks = 0;

std::string data_file(const char* name) {
    auto dir = platform::user_dir(platform::UserDir::Config, false);
    return dir ? (*dir / name).string() : std::string();
}
}  // namespace

UpdateSettings& update_settings() {
    static UpdateSettings s;
    return s;
}

std::string update_settings_path() { return data_file("update.json"); }

bool load_update_settings() {
    std::string text;
    JsonValue v;
    const std::string path = update_settings_path();
    if (path.empty() || !platform::read_file(path, text, 1u << 20) || !json_parse(text, v) || !v.is_object())
        return false;
    UpdateSettings& s = update_settings();
    auto b = [&](const char* k, bool& out) {
        if (const JsonValue* m = json_member(v, k); m && m->is_bool()) out = m->boolean;
    };
    b("auto_check", s.auto_check);
    b("report_crashes", s.report_crashes);
    b("last_check_ok", s.last_check_ok);
    if (const JsonValue* m = json_member(v, "last_check_unix"); m && m->is_number() && m->number >= 0 && m->number < 9e15)
        s.last_check_unix = static_cast<std::int64_t>(m->number);
    g_saved = s;
    return true;
}

bool save_update_settings() {
    const std::string path = update_settings_path();
    if (path.empty() || !platform::user_dir(platform::UserDir::Config, true)) return false;
    const UpdateSettings& s = update_settings();
    JsonMembers m;
    m["auto_check"] = json_bool(s.auto_check);
    m["last_check_unix"] = json_number(static_cast<double>(s.last_check_unix));
    m["report_crashes"] = json_bool(s.report_crashes);
    m["last_check_ok"] = json_bool(s.last_check_ok);
    m["install_attempt_version"] = json_string(s.install_attempt_version);
    m["install_attempts"] = json_number(s.install_attempts);
    m["install_attempt_unix"] = json_number(static_cast<double>(s.install_attempt_unix));
    const bool ok = static_cast<bool>(platform::write_file_atomic(path, json_to_string(json_object(m), 2) + "\n"));
    if (ok) g_saved = s;
    return ok;
}

void save_update_settings_if_changed() {
    if (!(update_settings() == g_saved)) save_update_settings();
}

std::string crash_marker_path() {
    auto dir = platform::user_dir(platform::UserDir::State, false);
    return dir ? (*dir / "crash-marker.txt").string() : std::string();
}

void arm_crash_marker() {
    if (!platform::user_dir(platform::UserDir::State, true)) return;
    const std::string path = crash_marker_path();
    if (path.empty()) return;
    platform::write_file_atomic(path, std::string(kAppVersion) + " " + std::to_string(::getpid()) + "\n");
}

void clear_crash_marker(long pid) {
    const std::string path = crash_marker_path();
    std::string text;
    if (path.empty() || !platform::read_file(path, text, 4096)) return;
    const auto space = text.find(' ');
    if (space != std::string::npos && std::strtol(text.c_str() + space + 1, nullptr, 10) == pid)
        std::filesystem::remove(path);
}

void begin_update_check(gui::WindowId, bool) {
    ++g_checks;
    UpdateSettings& s = update_settings();
    s.last_check_unix = static_cast<std::int64_t>(std::time(nullptr));
    s.last_check_ok = false;
    save_update_settings();
}

int update_checks_started() { return g_checks; }

std::uint32_t prepare_for_update_message() {
    static const std::uint32_t id = gui::register_window_message("Zelkor.PrepareForUpdate.v1");
    return id;
}

gui::LRESULT on_prepare_for_update(gui::WindowId window, gui::WPARAM, gui::LPARAM) {
    shell().work_kept_for_update = true;
    backend().set_timer(window, 5, 1000);
    return 1;
}

bool restore_after_update(gui::WindowId, const std::string&, bool) { return false; }

}  // namespace zelkor
