// HTTPS transfers against a local server on 127.0.0.1 with a test authority:
// bodies, statuses, redirects (https only, at most 10), the size cap with and
// without Content-Length, short bodies, stalls, stopping, and peer checks.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "support/https_server.h"

namespace zelkor::platform {
namespace {
namespace fs = std::filesystem;

// Transfers run synchronously against one local HTTPS server that lives for the whole suite,
// serving a temporary folder with a single small file. Before each test the accepted authority is
// set again and the server's request log is cleared, so a test can compare the complete log and
// may change the authority midway. Most checks go through a small GET helper that collects the
// body; the others fill in a request themselves to control stopping, writes, method or URL.
class Http : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the XXXXXX in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/zelkor_http_root_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = new fs::path(folder);
        // These 13 bytes are the length that the tests expect for every complete transfer of the
        // file. It is written before the server starts.
        std::ofstream(*root_ / "hello.txt", std::ios::binary) << "hello, world\n";
        server_ = new test::HttpsTestServer(*root_);
    }
    static void TearDownTestSuite() {
        // The server goes first, because it serves files from the folder removed next.
        delete server_;
        fs::remove_all(*root_);
        delete root_;
    }
    void SetUp() override {
        set_http_ca_file_for_tests(test::test_certificates().ca_file());
        server_->clear_requests();
    }
    void TearDown() override { set_http_ca_file_for_tests(""); }

    // A null body discards the data but still accepts each chunk, since returning false would end
    // the transfer as a refused write. A max of 0 does not mean a cap of zero bytes: the plain GET
    // test receives its 13 bytes with it.
    HttpResult get(const std::string& path, std::string* body = nullptr, std::uint64_t max = 0) {
        HttpRequest r;
        r.url = server_->url(path);
        r.user_agent = "Zelkor/0.2.12";
        r.max_bytes = max;
        r.receive_timeout_ms = 10000;
        r.on_data = [body](const char* d, std::size_t n) {
            if (body) body->append(d, n);
            return true;
        };
        return http_transfer(r);
    }

    // gtest builds a new fixture object for each test, so state shared by the suite has to be
    // static.
    static fs::path* root_;
    static test::HttpsTestServer* server_;
};
fs::path* Http::root_ = nullptr;
test::HttpsTestServer* Http::server_ = nullptr;

TEST_F(Http, GetsABodyAndLogsTheRequest) {
    std::string body;
    const HttpResult r = get("/hello.txt?v=1&os=linux", &body);
    EXPECT_EQ(r.outcome, HttpOutcome::ok);
    EXPECT_EQ(r.http_status, 200);
    EXPECT_EQ(body, "hello, world\n");
    ASSERT_TRUE(r.content_length.has_value());
    EXPECT_EQ(*r.content_length, 13u);
    EXPECT_EQ(r.received, 13u);
    // An entry holds the method, the path with its query, and the user agent.
    EXPECT_EQ(server_->requests(), std::vector<std::string>{"GET /hello.txt?v=1&os=linux Zelkor/0.2.12"});
}

TEST_F(Http, OutcomesOfMisbehavingServers) {
    // The cap is inclusive: 262144 bytes pass and 262145 fail, with or without a declared length.
    const std::uint64_t cap = 262144;
    const struct {
        const char* path;
        HttpOutcome outcome;
        int curl_code;  // -1: not checked
        long status;    // -1: not checked
        // The table uses -1u for "not checked". It widens to 4294967295 both there and in the
        // comparison below, so the two match.
        std::uint64_t received;
    } cases[] = {
        {"/status/404", HttpOutcome::status, 0, 404, 0},
        {"/status/500", HttpOutcome::status, 0, 500, 0},
        {"/missing.txt", HttpOutcome::status, 0, 404, 0},
        {"/redirect/3/hello.txt", HttpOutcome::ok, 0, 200, 13},
        {"/redirect/10/hello.txt", HttpOutcome::ok, 0, 200, 13},
        {"/redirect/11/hello.txt", HttpOutcome::transport, 47, -1, 0},  // CURLE_TOO_MANY_REDIRECTS
        {"/redirect-loop", HttpOutcome::transport, 47, -1, 0},
        {"/redirect-http/hello.txt", HttpOutcome::transport, 1, -1, 0},  // CURLE_UNSUPPORTED_PROTOCOL
        {"/claim/262144", HttpOutcome::ok, 0, 200, 262144},
        {"/claim/262145", HttpOutcome::too_large, -1, 200, 0},
        {"/claim/99999999999", HttpOutcome::too_large, -1, 200, 0},
        {"/nolength/262144", HttpOutcome::ok, 0, 200, 262144},
        {"/nolength/262145", HttpOutcome::too_large_body, -1, 200, -1u},
        {"/short/hello.txt", HttpOutcome::transport, 18, 200, 13},  // CURLE_PARTIAL_FILE
    };
    // A declared length over the cap is refused before any data is delivered, hence 0 received.
    // Without one, the excess shows only while data arrives, so the count is left open and just
    // has to stay within the cap. A short body still hands over its 13 bytes before failing, so
    // received data is not proof of a complete file.
    for (const auto& c : cases) {
        std::string body;
        const HttpResult r = get(c.path, &body, cap);
        EXPECT_EQ(r.outcome, c.outcome) << c.path << " curl " << r.curl_code;
        if (c.curl_code >= 0) {
            EXPECT_EQ(r.curl_code, c.curl_code) << c.path;
        }
        if (c.status >= 0) {
            EXPECT_EQ(r.http_status, c.status) << c.path;
        }
        if (c.received != -1u) {
            EXPECT_EQ(r.received, c.received) << c.path;
        }
        // Holds for failures too: what is counted is exactly what the callback was given, and the
        // page of an error status is not passed on.
        EXPECT_EQ(body.size(), r.received) << c.path;
        EXPECT_LE(body.size(), cap) << c.path;
    }
}

TEST_F(Http, NoByteForTheReceiveTimeOutEndsTheTransfer) {
    HttpRequest r;
    r.url = server_->url("/stall");
    // Kept short because the test waits for it to run out.
    r.receive_timeout_ms = 300;
    const HttpResult result = http_transfer(r);
    EXPECT_EQ(result.outcome, HttpOutcome::timed_out);
}

TEST_F(Http, StopAndRefusedWrites) {
    HttpRequest r;
    r.url = server_->url("/hello.txt");
    // True from the start, so the transfer has to ask before it connects.
    r.should_stop = [] { return true; };
    EXPECT_EQ(http_transfer(r).outcome, HttpOutcome::stopped);
    EXPECT_TRUE(server_->requests().empty());  // nothing was sent

    // Stopped during the body: the flag is raised by the first chunk.
    std::atomic<bool> stop{false};
    HttpRequest big;
    big.url = server_->url("/claim/5000000");
    big.should_stop = [&] { return stop.load(); };
    std::uint64_t got = 0;
    big.on_data = [&](const char*, std::size_t n) {
        got += n;
        stop = true;
        // Accepting the chunk makes sure that the end comes from should_stop and not from a
        // refused write.
        return true;
    };
    const HttpResult stopped = http_transfer(big);
    EXPECT_EQ(stopped.outcome, HttpOutcome::stopped);
    // Less than the full 5000000 bytes shows that the body was cut off, not read to its end first.
    EXPECT_LT(got, 5000000u);

    HttpRequest refused;
    refused.url = server_->url("/hello.txt");
    refused.on_data = [](const char*, std::size_t) { return false; };
    const HttpResult w = http_transfer(refused);
    EXPECT_EQ(w.outcome, HttpOutcome::write_refused);
    // A chunk that the callback refuses is not counted as received.
    EXPECT_EQ(w.received, 0u);
}

TEST_F(Http, OnlyHttpsAndOnlyTrustedPeers) {
    HttpRequest r;
    // These have a valid host but the wrong scheme, which is matched regardless of case.
    for (const char* url : {"http://127.0.0.1/hello.txt", "HTTP://127.0.0.1/", "ftp://127.0.0.1/x"}) {
        r.url = url;
        EXPECT_EQ(http_transfer(r).outcome, HttpOutcome::not_https) << url;
    }
    // These yield no host and so count as malformed. The file URL belongs here and not above,
    // because nothing stands between its slashes.
    for (const char* url : {"", "not a url", "https://", "/just/a/path", "file:///etc/passwd"}) {
        r.url = url;
        EXPECT_EQ(http_transfer(r).outcome, HttpOutcome::bad_url) << url;
    }
    std::string scheme;
    // The scheme comes back in lower case, while the host keeps its spelling and loses port and
    // path.
    EXPECT_EQ(http_url_host("HTTPS://Example.test:8443/a?b", &scheme), std::optional<std::string>("Example.test"));
    EXPECT_EQ(scheme, "https");

    // The system store does not know the test authority: the peer is refused.
    set_http_ca_file_for_tests("");
    std::string body;
    const HttpResult untrusted = get("/hello.txt", &body);
    EXPECT_EQ(untrusted.outcome, HttpOutcome::transport);
    EXPECT_EQ(untrusted.curl_code, 60);  // CURLE_PEER_FAILED_VERIFICATION
    // The peer is checked during the TLS handshake, before any HTTP data can flow.
    EXPECT_TRUE(body.empty());
    // A certificate for 127.0.0.1 does not cover "localhost".
    set_http_ca_file_for_tests(test::test_certificates().ca_file());
    // Same server, port and authority as in the working tests, so only the name can cause the
    // failure.
    r.url = "https://localhost:" + std::to_string(server_->port()) + "/hello.txt";
    const HttpResult wrong_name = http_transfer(r);
    EXPECT_EQ(wrong_name.outcome, HttpOutcome::transport);
    EXPECT_EQ(wrong_name.curl_code, 60);
}

TEST_F(Http, PostWithAnEmptyBody) {
    HttpRequest r;
    r.url = server_->url("/loi/0.2.12");
    r.post = true;
    r.user_agent = "Zelkor/0.2.12";
    const HttpResult ok = http_transfer(r);
    EXPECT_EQ(ok.outcome, HttpOutcome::ok);
    // 204 has no content and still counts as success.
    EXPECT_EQ(ok.http_status, 204);
    r.url = server_->url("/status/500");
    EXPECT_EQ(http_transfer(r).outcome, HttpOutcome::status);
    // The second request reuses the same object and stays a POST. Its 500 appears once, so a
    // failed POST is not sent again.
    EXPECT_EQ(server_->requests(),
              (std::vector<std::string>{"POST /loi/0.2.12 Zelkor/0.2.12", "POST /status/500 Zelkor/0.2.12"}));
}

}  // namespace
}  // namespace zelkor::platform
