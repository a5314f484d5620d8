// Where the update announcement lives and how the service fetches: the
// built-in address or ZELKOR_UPDATE_URL (an https address, a file: URL or a
// local path), HTTPS GET and POST over the platform's https-only client, and
// a capped reader of local files. Errors are the sentences the user sees.
// Memory stays bounded by one 64 KiB buffer per transfer plus what the
// caller's on_data keeps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zelkor {

struct UpdateUrls {
    bool local = false;     // read from the file system
    std::string manifest;   // address or path of latest.json
    std::string signature;  // manifest + ".sig"
    std::string error;      // non-empty: a refused form; nothing is fetched
    bool builtin = false;   // ZELKOR_UPDATE_URL unset or blank
};

using DataSink = std::function<bool(const char* data, std::size_t size)>;
using ProgressSink = std::function<void(std::uint64_t so_far, std::uint64_t expected)>;

constexpr std::uint64_t kAnnouncementCap = 262144;     // 256 KiB
constexpr std::uint64_t kInstallerCap = 209715200;     // 200 MiB
// The product name, a slash and the program version.
std::string update_user_agent();

// The variable's value without blanks, tabs, CR, LF and double quotes at
// either end; empty when unset.
std::string env_trimmed(const std::string& name);

UpdateUrls update_manifest_url();

// The built-in announcement address (a build setting); tests replace it.
std::string builtin_update_address();
void set_builtin_update_address_for_tests(const std::string& url);

// "file:///p" and "file://localhost/p" (percent escapes decoded) give "/p";
// any other form, or a path holding a NUL, gives an empty path.
std::string file_url_to_path(const std::string& url);

// An announcement or its signature, at most 256 KiB.
bool update_fetch_text(bool local, const std::string& address, std::string& bytes, std::string& error);

bool https_get(const std::string& url, long receive_timeout_ms, std::uint64_t max_bytes,
               std::uint64_t expected_size, const DataSink& on_data, const ProgressSink& on_progress,
               std::string& error);

bool read_local_file_capped(const std::string& path, std::uint64_t max_bytes, const DataSink& on_data,
                            const ProgressSink& on_progress, std::string& error);

// POST with an empty body; true for a 2xx answer.
bool https_post(const std::string& url, long timeout_ms);

// The user's sentence for a transfer failure with libcurl's code.
std::string winhttp_error_text(int code);

}  // namespace zelkor
