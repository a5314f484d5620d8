#include "app/update/crash_report.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <random>

#include "app/document/autosave.h"
#include "app/services/shell_state.h"
#include "app/update/update_fetch.h"
#include "app/document/update_settings.h"
#include "app/services/workers.h"
#include "core/update/release_settings.h"
#include "core/update/update_manifest.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {
namespace fs = std::filesystem;
namespace {

// Up to MAX bytes of a regular file; false when it cannot be read.
bool read_head(const std::string& path, std::size_t max, std::string& out) {
    platform::ReadableFile file;
    if (path.empty() || !file.open(path)) return false;
    std::string buf(max, '\0');
    std::size_t got = 0;
    while (got < max) {
        const std::int64_t n = file.read(buf.data() + got, max - got, path);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    buf.resize(got);
    out = std::move(buf);
    return true;
}

// Writes a small state file whole, through the safe writer; the folder is made
// first (errors ignored). A failure leaves the old file as it was.
bool write_state_file(const std::string& path, const std::string& text) {
    std::error_code ec;
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    return static_cast<bool>(platform::write_file_atomic(p, text));
}

struct Identity {
    std::mutex mutex;
    bool worked_out = false;
    std::string install_id;
    bool first = false;
    bool dev = false;
};

Identity& identity() {
    static Identity id;
    return id;
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

}  // namespace

std::string update_data_folder() {
    const std::string path = update_settings_path();
    return path.empty() ? std::string() : fs::path(path).parent_path().string();
}

std::string crash_marker_path() {
    const std::string folder = update_data_folder();
    return folder.empty() ? std::string() : (fs::path(folder) / "crash.txt").string();
}

bool is_dotted_version(std::string_view text) {
    int groups = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++digits;
            ++i;
        }
        if (digits < 1 || digits > 5) return false;
        ++groups;
        if (i == text.size()) return groups == 3;
        if (text[i] != '.' || groups == 3) return false;
        ++i;
    }
}

CrashMarker read_crash_marker(const std::string& path) {
    std::string text;
    if (!read_head(path, 128, text)) return {};
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) return {};
    const std::string version = trim_ascii_space(text.substr(0, tab));
    const std::string pid_text = trim_ascii_space(text.substr(tab + 1));
    if (!is_dotted_version(version) || pid_text.empty()) return {};
    if (!all_of(pid_text, [](char c) { return c >= '0' && c <= '9'; })) return {};
    std::uint32_t pid = 0;
    const auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    if (ec != std::errc() || end != pid_text.data() + pid_text.size() || pid == 0) return {};
    return {version, pid};
}

bool write_crash_marker(const std::string& path, const std::string& version, std::uint32_t pid) {
    if (path.empty() || !is_dotted_version(version) || pid == 0) return false;
    return write_state_file(path, version + "\t" + std::to_string(pid) + "\n");
}

void clear_crash_marker(const std::string& path, std::uint32_t pid) {
    if (path.empty() || pid == 0) return;
    if (read_crash_marker(path).pid == pid) {
        std::error_code ec;
        fs::remove(path, ec);
    }
}

void arm_crash_marker() {
    if (env_trimmed("ZELKOR_LOI_URL").empty() && is_developer_mode()) return;
    if (!platform::user_dir(platform::UserDir::Config, true)) return;
    const std::string path = crash_marker_path();
    if (path.empty()) return;
    const CrashMarker m = read_crash_marker(path);
    // A marker of an instance that still runs is its own, not a crash.
    if (!m.version.empty() && !is_instance_running(m.pid)) pending_error_report() = m.version;
    write_crash_marker(path, kAppVersion, static_cast<std::uint32_t>(::getpid()));
}

std::string error_report_base_url() {
    const std::string v = env_trimmed("ZELKOR_LOI_URL");
    return v.empty() ? std::string(kErrorReportBaseUrl) : v;
}

std::string error_report_path(const std::string& version) {
    return is_dotted_version(version) ? "/loi/" + version : std::string();
}

std::string& pending_error_report() {
    static std::string report;
    return report;
}

bool send_crash_report(WorkerRegistry& workers) {
    std::string& pending = pending_error_report();
    if (pending.empty() || !update_settings().report_crashes) return false;
    const std::string version = std::move(pending);
    pending.clear();
    const std::string path = error_report_path(version);
    const std::string base = error_report_base_url();
    // No address, no request: a build without an error-report base sends nothing.
    if (path.empty() || base.empty()) return false;
    const std::string address = base + path;
    return workers.start("error report", platform::ThreadPriority::BelowNormal,
                         [address] { https_post(address, 10000); });
}

bool is_developer_build(const fs::path& folder, bool flag, const fs::path& marker) {
    if (flag) return true;
    std::error_code ec;
    if (!marker.empty() && fs::exists(fs::symlink_status(marker, ec))) return true;
    if (folder.empty()) return false;
    fs::path f = folder;
    for (int i = 0; i < 5; ++i) {
        if (fs::exists(fs::symlink_status(f / "CMakeCache.txt", ec))) return true;
        const fs::path parent = f.parent_path();
        if (parent == f || parent.empty()) break;
        f = parent;
    }
    return false;
}

bool is_developer_mode() {
    const std::string data = update_data_folder();
    const fs::path marker = data.empty() ? fs::path() : fs::path(data) / "dev.txt";
    const char* v = std::getenv("ZELKOR_DEV");
    const std::size_t n = v ? std::char_traits<char>::length(v) : 0;
    const bool flag = n >= 1 && n <= 7 && v[0] != '0';
    return is_developer_build(platform::executable_dir(), flag, marker);
}

std::string platform_os_text() {
    struct utsname u{};
    if (::uname(&u) != 0) return "linux";
    return std::string("linux-") + u.machine;
}

std::string install_id_hex(const std::array<std::uint8_t, 8>& bytes) {
    return hex_encode(bytes.data(), bytes.size());
}

std::array<std::uint8_t, 8> random_install_id() {
    std::random_device rd;
    std::array<std::uint8_t, 8> out{};
    for (int half = 0; half < 2; ++half) {
        const std::uint32_t v = rd();
        for (int b = 0; b < 4; ++b) out[half * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return out;
}

std::pair<std::string, bool> load_or_create_install_id(const std::string& path, const InstallIdSource& random) {
    if (path.empty()) return {"", false};
    std::string text;
    if (read_head(path, 64, text)) {
        const std::string id = trim_ascii_space(text);
        if (id.size() == 16 && all_of(id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            return {id, false};
    }
    const std::string id = install_id_hex(random());
    if (!write_state_file(path, id + "\n")) return {"", false};
    return {id, true};
}

std::string update_query_string(const UpdateRequestIdentity& identity) {
    std::string q;
    auto add = [&q](const char* key, const std::string& value) {
        q += q.empty() ? "?" : "&";
        q += key;
        q += "=";
        q += value;
    };
    if (is_dotted_version(identity.version)) add("v", identity.version);
    if (!identity.os.empty() && identity.os.size() <= 32 &&
        all_of(identity.os, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        }))
        add("os", identity.os);
    const bool id_ok = identity.install_id.size() == 16 &&
                       all_of(identity.install_id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (id_ok) add("m", identity.install_id);
    if (id_ok && identity.first) add("f", "1");
    if (identity.dev) add("dev", "1");
    return q;
}

std::string update_request_identity(const std::string& version) {
    Identity& id = identity();
    std::lock_guard lock(id.mutex);
    if (!id.worked_out) {
        id.worked_out = true;
        const std::string data = update_data_folder();
        if (!data.empty()) {
            platform::user_dir(platform::UserDir::Config, true);
            const auto [install, created] =
                load_or_create_install_id((fs::path(data) / "ma-may.txt").string(), random_install_id);
            id.install_id = install;
            id.first = created;
        }
        const std::string flag = env_trimmed("ZELKOR_DEV");
        const fs::path marker = data.empty() ? fs::path() : fs::path(data) / "dev.txt";
        id.dev = is_developer_build(platform::executable_dir(), !flag.empty() && flag != "0", marker);
    }
    return update_query_string({version, platform_os_text(), id.install_id, id.first, id.dev});
}

void clear_update_identity_first_check() {
    Identity& id = identity();
    std::lock_guard lock(id.mutex);
    id.first = false;
}

void reset_update_identity_for_tests() {
    Identity& id = identity();
    std::lock_guard lock(id.mutex);
    id.worked_out = false;
    id.install_id.clear();
    id.first = false;
    id.dev = false;
}

}  // namespace zelkor
