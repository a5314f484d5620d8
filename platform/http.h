// HTTPS transfers over libcurl. Only https is spoken, for the request and for
// every redirect (at most 10 are followed); the peer's certificate and host
// name are always checked. The body streams through one 64 KiB buffer into the
// caller's callback, so memory stays bounded whatever the server sends.
// Callers poll a stop predicate (checked before the transfer and at least once
// a second during it) and get the outcome as a kind plus libcurl's code.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelkor::platform {

enum class HttpOutcome {
    ok,               // status 200 (GET) or 2xx (POST) and the whole body read
    bad_url,          // not an absolute URL with a host
    not_https,        // a scheme other than https
    transport,        // libcurl failed: curl_code says how
    timed_out,        // nothing arrived for receive_timeout_ms
    status,           // the final status was not the expected one (http_status)
    too_large,        // Content-Length above max_bytes: refused before the body
    too_large_body,   // the body passed max_bytes while it was read
    write_refused,    // on_data answered false
    stopped,          // the stop predicate answered true
};

struct HttpRequest {
    std::string url;
    bool post = false;  // POST with an empty body, else GET
    std::string user_agent;
    long connect_timeout_ms = 10000;
    // The transfer fails when no byte arrives for this long (0: no limit).
    long receive_timeout_ms = 10000;
    // The largest body accepted; 0 for no cap.
    std::uint64_t max_bytes = 0;
    // Each chunk of the body in order; false stops the transfer. Empty: the
    // body is read and dropped.
    std::function<bool(const char* data, std::size_t size)> on_data;
    // After each chunk on_data took: the bytes so far and the final
    // response's Content-Length (0 when it sent none). Optional.
    std::function<void(std::uint64_t received, std::uint64_t content_length)> on_progress;
    // Polled before the transfer and during it; true stops it.
    std::function<bool()> should_stop;
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::transport;
    int curl_code = 0;      // libcurl's result code (0 when libcurl was not the cause)
    long http_status = 0;   // the final status, 0 when none was read
    // The final response's Content-Length; nullopt when it sent none.
    std::optional<std::uint64_t> content_length;
    std::uint64_t received = 0;  // body bytes handed to on_data
    bool ok() const { return outcome == HttpOutcome::ok; }
};

HttpResult http_transfer(const HttpRequest& request);

// The host of an absolute URL, or nullopt when it cannot be split or names no
// host; SCHEME gets the scheme in lower case.
std::optional<std::string> http_url_host(const std::string& url, std::string* scheme = nullptr);

// Test builds only: trust the certificates in this PEM file (a private test
// authority) instead of the system's store. An empty path goes back to the
// system store. Verification itself stays on.
void set_http_ca_file_for_tests(const std::string& path);

}  // namespace zelkor::platform
