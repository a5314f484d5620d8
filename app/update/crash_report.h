// Small services the update service shares: the crash marker (written at
// start, removed at a clean exit; a marker left by an ended process is
// reported once if the user allows it), the error report (an HTTPS POST with
// an empty body), the install id sent with announcement requests, and
// developer mode. Files live beside update.json in $XDG_CONFIG_HOME/zelkor and
// are written through the safe writer; nothing here is shown to the user.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zelkor {

class WorkerRegistry;

struct CrashMarker {
    std::string version;  // empty when the file is missing or not valid
    std::uint32_t pid = 0;
};

// The folder of update.json; empty when unknown.
std::string update_data_folder();
std::string crash_marker_path();

CrashMarker read_crash_marker(const std::string& path);
bool write_crash_marker(const std::string& path, const std::string& version, std::uint32_t pid);
void clear_crash_marker(const std::string& path, std::uint32_t pid);
// The start-up step: a marker naming an ended process becomes the pending
// report; then this process's marker is written.
void arm_crash_marker();

// Three groups of 1 to 5 digits separated by single dots.
bool is_dotted_version(std::string_view text);

std::string error_report_base_url();
std::string error_report_path(const std::string& version);

// The version a marker named at start-up; empty when nothing is to be sent.
// UI thread only.
std::string& pending_error_report();
// Sends the pending report once (when allowed) on a worker of WORKERS; true
// when a POST was started.
bool send_crash_report(WorkerRegistry& workers);

bool is_developer_mode();
bool is_developer_build(const std::filesystem::path& folder, bool flag, const std::filesystem::path& marker);

struct UpdateRequestIdentity {
    std::string version;
    std::string os;
    std::string install_id;
    bool first = false;
    bool dev = false;
};

// "linux-" + the machine name (linux-x86_64).
std::string platform_os_text();

// The query of an announcement request ("?v=...&os=...&m=...[&f=1][&dev=1]").
std::string update_request_identity(const std::string& version);
// Clears the first-check mark once an announcement has arrived.
void clear_update_identity_first_check();
// Forgets the identity worked out so far (tests).
void reset_update_identity_for_tests();

std::string update_query_string(const UpdateRequestIdentity& identity);

using InstallIdSource = std::function<std::array<std::uint8_t, 8>()>;
// The id in PATH, or a new one written there: (id, created now). An empty id
// when the file can neither be read nor written.
std::pair<std::string, bool> load_or_create_install_id(const std::string& path, const InstallIdSource& random);
std::array<std::uint8_t, 8> random_install_id();
std::string install_id_hex(const std::array<std::uint8_t, 8>& bytes);

}  // namespace zelkor
