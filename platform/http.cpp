/*
 * Runs one blocking GET or POST on a libcurl easy handle, with a Transfer on the stack as the
 * state its three callbacks share. http_transfer turns down unusable requests first; then
 * curl_easy_perform drives on_header, on_body and on_progress. A callback ends the transfer by
 * recording its reason with decide and returning a value that libcurl takes as an abort. That
 * recorded reason outranks libcurl's own code, which would only tell that a callback gave up.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

namespace zelkor::platform {
namespace {

std::mutex g_ca_mutex;
std::string g_ca_file;

// libcurl needs its global setup before other use; call_once makes threads that arrive together
// wait for the first to finish it.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns a copy taken under the lock, so a transfer keeps its path while another thread sets a
// new one.
std::string ca_file() {
    std::lock_guard lock(g_ca_mutex);
    return g_ca_file;
}

// Borrows the request and the handle without owning them; both outlive it inside http_transfer.
struct Transfer {
    const HttpRequest* request = nullptr;
    CURL* curl = nullptr;
    HttpResult result;
    bool decided = false;  // result.outcome was set by a callback
    bool have_length = false;
    std::uint64_t length = 0;
    bool body_checked = false;
    std::chrono::steady_clock::time_point last_byte;

    // A GET takes 200 alone, so 204 or 206 counts as unexpected, while a POST accepts either.
    bool expected_status(long status) const {
        return request->post ? (status >= 200 && status <= 299) : status == 200;
    }
    // The first reason recorded stays; later calls change nothing.
    void decide(HttpOutcome outcome) {
        if (!decided) result.outcome = outcome;
        decided = true;
    }
    long status() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
};

// Only text is folded, so prefix must already be in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// libcurl passes one header line per call, not null-terminated. Returning anything but n makes it
// abort.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    t->last_byte = std::chrono::steady_clock::now();
    if (starts_with_nocase(line, "http/")) {
        // A new response (after a redirect or an interim 1xx): forget the last one's length.
        t->have_length = false;
        t->length = 0;
    } else if (starts_with_nocase(line, "content-length:")) {
        const std::string_view value = trim_blanks(line.substr(15));
        std::uint64_t v = 0;
        if (!value.empty() && value.size() <= 32) {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            // The whole value must be digits: "12x" stops early and leaves the length unknown.
            if (ec == std::errc() && end == value.data() + value.size()) {
                t->have_length = true;
                t->length = v;
            } else if (ec == std::errc::result_out_of_range) {
                // A number beyond 64 bits counts as the largest length, so a smaller cap still
                // refuses it.
                t->have_length = true;
                t->length = UINT64_MAX;
            }
        }
    } else if (trim_blanks(line).empty()) {
        // End of one response's headers: a final answer announcing more than the cap is
        // refused before any of its body is read.
        const long status = t->status();
        // Redirects and interim answers fail this test, so their lengths never reach the result.
        if (t->expected_status(status)) {
            if (t->have_length) t->result.content_length = t->length;
            if (t->have_length && t->request->max_bytes > 0 && t->length > t->request->max_bytes) {
                t->result.http_status = status;
                t->decide(HttpOutcome::too_large);
                return 0;
            }
        }
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t->last_byte = std::chrono::steady_clock::now();
    if (!t->body_checked) {
        // Bodies of followed redirects are not handed over, so the first chunk
        // belongs to the final response.
        t->body_checked = true;
        const long status = t->status();
        t->result.http_status = status;
        if (!t->expected_status(status)) {
            t->decide(HttpOutcome::status);
            return 0;
        }
    }
    // A POST body is read and dropped, without counting towards received or the cap.
    if (t->request->post || n == 0) return n;
    // Checked before on_data sees the chunk: with a cap of 100 and 90 received, a chunk of 20
    // makes 110, is withheld whole, and received stays 90.
    const std::uint64_t total = t->result.received + n;
    if (t->request->max_bytes > 0 && total > t->request->max_bytes) {
        t->decide(HttpOutcome::too_large_body);
        return 0;
    }
    if (t->request->on_data && !t->request->on_data(data, n)) {
        t->decide(HttpOutcome::write_refused);
        return 0;
    }
    t->result.received = total;
    if (t->request->on_progress) t->request->on_progress(total, t->result.content_length.value_or(0));
    return n;
}

// libcurl calls this even while no data moves, which is how a stalled transfer notices a stop or
// its idle limit. A nonzero return aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request->should_stop && t->request->should_stop()) {
        t->decide(HttpOutcome::stopped);
        return 1;
    }
    if (t->request->receive_timeout_ms > 0) {
        const auto idle = std::chrono::steady_clock::now() - t->last_byte;
        if (idle > std::chrono::milliseconds(t->request->receive_timeout_ms)) {
            t->decide(HttpOutcome::timed_out);
            return 1;
        }
    }
    return 0;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

// Schemes libcurl cannot speak are still parsed, which lets http_transfer answer not_https instead
// of bad_url. On an early nullopt, scheme keeps its old value.
std::optional<std::string> http_url_host(const std::string& url, std::string* scheme) {
    global_init();
    std::unique_ptr<CURLU, UrlFree> u(curl_url());
    // c_str() would end at an embedded null, and a shorter URL than the caller's would be parsed.
    if (!u || url.empty() || url.find('\0') != std::string::npos) return std::nullopt;
    // Only absolute URLs: no default scheme is guessed.
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* host = nullptr;
    char* sch = nullptr;
    std::optional<std::string> out;
    if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && *host != 0)
        out = std::string(host);
    if (scheme != nullptr) {
        scheme->clear();
        if (curl_url_get(u.get(), CURLUPART_SCHEME, &sch, 0) == CURLUE_OK && sch != nullptr) {
            *scheme = sch;
            std::transform(scheme->begin(), scheme->end(), scheme->begin(),
                           [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
        }
    }
    // curl_free accepts null, so both are released whichever lookup failed.
    curl_free(host);
    curl_free(sch);
    return out;
}

void set_http_ca_file_for_tests(const std::string& path) {
    std::lock_guard lock(g_ca_mutex);
    g_ca_file = path;
}

HttpResult http_transfer(const HttpRequest& request) {
    global_init();
    Transfer t;
    t.request = &request;
    std::string scheme;
    if (!http_url_host(request.url, &scheme)) {
        t.result.outcome = HttpOutcome::bad_url;
        return t.result;
    }
    if (scheme != "https") {
        t.result.outcome = HttpOutcome::not_https;
        return t.result;
    }
    if (request.should_stop && request.should_stop()) {
        t.result.outcome = HttpOutcome::stopped;
        return t.result;
    }
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        t.result.outcome = HttpOutcome::transport;
        t.result.curl_code = CURLE_FAILED_INIT;
        return t.result;
    }
    t.curl = curl.get();
    CURL* c = curl.get();
    const std::string ca = ca_file();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect to plain http makes libcurl fail, which ends as transport.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
        // Clearing the certificate directory leaves the given file as the only source of trust.
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    // Keeps libcurl from using signals for timeouts; they act on the whole process and would
    // disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
    if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (request.post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // Without explicit empty fields libcurl would ask its read callback for a body, by default
        // from standard input.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this on_progress would never run, and neither
    // stop requests nor idle limits would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // The idle clock starts here, so time spent connecting counts towards receive_timeout_ms too.
    // Left at its default, the first idle check could fire at once.
    t.last_byte = std::chrono::steady_clock::now();

    const CURLcode code = curl_easy_perform(c);
    // on_body never runs for an empty body, so the status is fetched here; it stays 0 when no
    // response came.
    if (t.result.http_status == 0) t.result.http_status = t.status();
    if (t.decided) {
        // For an unexpected status the abort was on_body's own doing, so no libcurl error is
        // reported; other recorded outcomes keep the code.
        t.result.curl_code = t.result.outcome == HttpOutcome::status ? 0 : static_cast<int>(code);
        return t.result;
    }
    if (code == CURLE_OK) {
        // Reached with an unexpected status only when no body arrived, as with a 204 to a GET.
        t.result.outcome = t.expected_status(t.result.http_status) ? HttpOutcome::ok : HttpOutcome::status;
        return t.result;
    }
    t.result.curl_code = static_cast<int>(code);
    // The connect limit is the only timeout given to libcurl; idle timeouts were already decided
    // in on_progress.
    t.result.outcome = code == CURLE_OPERATION_TIMEDOUT ? HttpOutcome::timed_out : HttpOutcome::transport;
    return t.result;
}

}  // namespace zelkor::platform
