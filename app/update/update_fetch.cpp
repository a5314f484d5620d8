/*
 * Works out where the update announcement is read from and moves bytes from there to a caller's
 * sink, over HTTPS or from the local file system. update_manifest_url picks the address and marks
 * it as local or not; update_fetch_text chooses by such a mark between https_get and
 * read_local_file_capped, which the installer download calls as well. Both routes push blocks
 * through a DataSink, stop at a byte cap, can be cancelled, and report failure as false plus a
 * sentence for the user. The replaceable test address is shared state and is guarded by a mutex.
 */
#include "app/update/update_fetch.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "app/update/update.h"
#include "core/update/release_settings.h"
#include "core/update/update_manifest.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/http.h"

namespace zelkor {
namespace {

// Limit for connecting in https_get; https_post uses its caller's time-out for both stages.
constexpr long kConnectTimeoutMs = 10000;

// Guards g_test_address, which one function replaces and another reads, possibly on different
// threads.
std::mutex g_address_mutex;
std::optional<std::string> g_test_address;

// Gives 0 to 15, or -1, by which percent_decode tells an escape from a plain percent sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the string. "%41" gives 4 * 16 + 1 = 65, the letter A, while
        // "%zz" or a "%4" at the end is copied unchanged. "%00" does become a NUL, which
        // file_url_to_path turns down.
        if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// A request of the update service: its user agent, time-outs and cancel flag.
platform::HttpRequest update_request(const std::string& url, long connect_ms, long receive_ms) {
    platform::HttpRequest req;
    req.url = url;
    req.user_agent = update_user_agent();
    req.connect_timeout_ms = connect_ms;
    req.receive_timeout_ms = receive_ms;
    // The function itself is handed over, not its present value, so a cancel that comes after the
    // request was built still counts.
    req.should_stop = update_transfer_cancelled;
    return req;
}

}  // namespace

std::string update_user_agent() { return std::string("Zelkor/") + kAppVersion; }

std::string env_trimmed(const std::string& name) {
    const std::optional<std::string> v = platform::get_env(name);
    if (!v) return {};
    // Quotes are trimmed along with blanks, so a value pasted with its quotes works. The same
    // characters inside the value stay, and a value made of nothing else counts as unset.
    static constexpr std::string_view kTrim = " \t\r\n\"";
    const std::size_t b = v->find_first_not_of(kTrim);
    if (b == std::string::npos) return {};
    const std::size_t e = v->find_last_not_of(kTrim);
    return v->substr(b, e - b + 1);
}

std::string builtin_update_address() {
    std::lock_guard lock(g_address_mutex);
    // The optional tells "no replacement" from a replacement by an empty text. The copy is made
    // while the lock is held.
    return g_test_address ? *g_test_address : std::string(kBuiltinAnnouncementUrl);
}

void set_builtin_update_address_for_tests(const std::string& url) {
    std::lock_guard lock(g_address_mutex);
    g_test_address = url;
}

std::string file_url_to_path(const std::string& url) {
    if (url.size() < 5 || !starts_with_ascii_nocase(url, "file:")) return {};
    const std::string rest = url.substr(5);
    std::string path;
    if (rest.size() > 3 && rest.compare(0, 3, "///") == 0) {
        path = rest.substr(2);
    } else if (starts_with_ascii_nocase(rest, "//localhost/")) {
        path = rest.substr(11);
    } else {
        // Another host, or a relative form: not a file of this machine.
        return {};
    }
    // Decoding comes after the host test, so escapes play no part in that test. The NUL test has
    // to follow the decoding, since system calls would end the path at that byte.
    path = percent_decode(path);
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

UpdateUrls update_manifest_url() {
    UpdateUrls u;
    std::string text = env_trimmed("ZELKOR_UPDATE_URL");
    u.builtin = text.empty();
    if (u.builtin) {
        text = builtin_update_address();
        if (text.empty()) {
            u.error = "This build has no update address.";
            return u;
        }
    }
    if (text.size() > 7 && starts_with_ascii_nocase(text, "https://")) {
        u.manifest = text;
        u.signature = text + ".sig";
        return u;
    }
    const std::string refused =
        "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: " + text + ")";
    if (text.size() > 6 && starts_with_ascii_nocase(text, "http://")) {
        u.error = refused;
        return u;
    }
    const bool file_url = text.size() >= 5 && starts_with_ascii_nocase(text, "file:");
    if (text.size() > 2 && text.find("://") != std::string::npos && !file_url) {
        u.error = refused;
        return u;
    }
    std::string path = file_url ? file_url_to_path(text) : text;
    // Empty when file_url_to_path turned the URL down, for example because it names another host.
    if (path.empty()) {
        u.error = refused;
        return u;
    }
    u.local = true;
    std::error_code ec;
    // A folder stands for the latest.json in it: "/srv/rel" gives "/srv/rel/latest.json" and
    // "/srv/rel/latest.json.sig". Through the error_code form a path that does not exist throws
    // nothing; it stays as given and fails when it is read.
    if (std::filesystem::is_directory(path, ec)) path = (std::filesystem::path(path) / "latest.json").string();
    u.manifest = path;
    u.signature = path + ".sig";
    return u;
}

// CODE is a libcurl result code, whatever the function's name suggests. Related codes share one
// sentence, and the default sentence carries the number.
std::string winhttp_error_text(int code) {
    switch (code) {
        case 28:  // CURLE_OPERATION_TIMEDOUT
            return "The update server did not answer (timed out).";
        case 5:  // CURLE_COULDNT_RESOLVE_PROXY
        case 6:  // CURLE_COULDNT_RESOLVE_HOST
            return "The update server could not be found. Is this computer online?";
        case 7:   // CURLE_COULDNT_CONNECT
        case 52:  // CURLE_GOT_NOTHING
        case 55:  // CURLE_SEND_ERROR
        case 56:  // CURLE_RECV_ERROR
            return "Could not connect to the update server.";
        case 35:  // CURLE_SSL_CONNECT_ERROR
        case 53:  // CURLE_SSL_ENGINE_NOTFOUND
        case 54:  // CURLE_SSL_ENGINE_SETFAILED
        case 58:  // CURLE_SSL_CERTPROBLEM
        case 59:  // CURLE_SSL_CIPHER
        case 60:  // CURLE_PEER_FAILED_VERIFICATION
        case 64:  // CURLE_USE_SSL_FAILED
        case 66:  // CURLE_SSL_ENGINE_INITFAILED
        case 77:  // CURLE_SSL_CACERT_BADFILE
        case 80:  // CURLE_SSL_SHUTDOWN_FAILED
        case 82:  // CURLE_SSL_CRL_BADFILE
        case 83:  // CURLE_SSL_ISSUER_ERROR
        case 90:  // CURLE_SSL_PINNEDPUBKEYNOTMATCH
        case 91:  // CURLE_SSL_INVALIDCERTSTATUS
        case 98:  // CURLE_SSL_CLIENTCERT
            return "The secure (HTTPS) connection to the update server failed.";
        default:
            return "Network error while contacting the update server (code " +
                   std::to_string(static_cast<unsigned>(code)) + ").";
    }
}

bool https_get(const std::string& url, long receive_timeout_ms, std::uint64_t max_bytes,
               std::uint64_t expected_size, const DataSink& on_data, const ProgressSink& on_progress,
               std::string& error) {
    platform::HttpRequest req = update_request(url, kConnectTimeoutMs, receive_timeout_ms);
    req.max_bytes = max_bytes;
    req.on_data = on_data;
    if (on_progress) {
        // The server's length wins; without one (0) the size the caller expects is passed on, and
        // 0 for both leaves the total unknown. Capturing by reference works because the request
        // does not outlive this function.
        req.on_progress = [&](std::uint64_t received, std::uint64_t length) {
            on_progress(received, length != 0 ? length : expected_size);
        };
    }
    const platform::HttpResult r = platform::http_transfer(req);
    // ERROR is left alone on success and gets a sentence for the outcomes below.
    switch (r.outcome) {
        case platform::HttpOutcome::ok:
            return true;
        case platform::HttpOutcome::bad_url:
            error = "Invalid download address: " + url;
            break;
        case platform::HttpOutcome::not_https:
            error = "Updates are only downloaded over https:// (address: " + url + ")";
            break;
        case platform::HttpOutcome::status:
            error = "The update server answered HTTP " + std::to_string(static_cast<unsigned long>(r.http_status)) +
                    " for " + url;
            break;
        case platform::HttpOutcome::too_large:
            error = "The file on the server is unusually large (" +
                    std::to_string(r.content_length.value_or(0) / 1048576) + " MB) and was not downloaded.";
            break;
        case platform::HttpOutcome::too_large_body:
            error = "The file on the server is unusually large; the download was stopped.";
            break;
        case platform::HttpOutcome::write_refused:
            error = "Could not write the download to the temporary folder.";
            break;
        case platform::HttpOutcome::stopped:
            error = "Cancelled.";
            break;
        case platform::HttpOutcome::timed_out:
            // Code 28 borrows the sentence for libcurl's own time-out, so both read the same.
            error = winhttp_error_text(28);
            break;
        case platform::HttpOutcome::transport:
            error = winhttp_error_text(r.curl_code);
            break;
    }
    return false;
}

bool read_local_file_capped(const std::string& path, std::uint64_t max_bytes, const DataSink& on_data,
                            const ProgressSink& on_progress, std::string& error) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        error = "Could not read " + path;
        return false;
    }
    const std::string too_large = "The file is unusually large and was refused: " + path;
    // The cap is tested on the path, again on the opened file, which may be a different one by
    // then, and on the running total.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        error = too_large;
        return false;
    }
    // Regular files only, opened without blocking: a FIFO or device is refused.
    platform::ReadableFile file;
    if (!file.open(path)) {
        error = "Could not open " + path;
        return false;
    }
    const std::uint64_t size = file.size();
    if (size > max_bytes) {
        error = too_large;
        return false;
    }
    std::vector<char> block(65536);
    std::uint64_t total = 0;
    for (;;) {
        // Asked before each block, so a cancel takes effect after at most 64 KiB more.
        if (update_transfer_cancelled()) {
            error = "Cancelled.";
            return false;
        }
        const std::int64_t n = file.read(block.data(), block.size(), path);
        if (n <= 0) break;  // the end, or a read error: what was read is judged by its hash
        total += static_cast<std::uint64_t>(n);
        if (total > max_bytes) {  // the file grew while it was read
            error = too_large;
            return false;
        }
        // Blocks already handed to the sink are not taken back when a later step fails, so the
        // caller has to discard them.
        if (!on_data(block.data(), static_cast<std::size_t>(n))) {
            error = "Could not write the download to the temporary folder.";
            return false;
        }
        if (on_progress) on_progress(total, size);
    }
    return true;
}

bool update_fetch_text(bool local, const std::string& address, std::string& bytes, std::string& error) {
    // Cleared first because the sink appends. After a failure BYTES may hold part of the text, so
    // the return value has to be tested.
    bytes.clear();
    const DataSink append = [&bytes](const char* d, std::size_t n) {
        bytes.append(d, n);
        return true;
    };
    if (local) return read_local_file_capped(address, kAnnouncementCap, append, {}, error);
    return https_get(address, 10000, kAnnouncementCap, 0, append, {}, error);
}

bool https_post(const std::string& url, long timeout_ms) {
    // The same limit is set for connecting and for receiving, so the whole call may take longer
    // than timeout_ms.
    platform::HttpRequest req = update_request(url, timeout_ms, timeout_ms);
    req.post = true;
    return platform::http_transfer(req).ok();
}

}  // namespace zelkor
