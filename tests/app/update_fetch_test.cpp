// Where the announcement lives and how it is fetched: ZELKOR_UPDATE_URL forms,
// file: URLs, the capped local reader, HTTPS GET against the local server with
// the user's sentences, and the error texts of transfer codes.
#include "app/update/update_fetch.h"

#include <sys/stat.h>

#include "update_fixture.h"

namespace zelkor::testing {
namespace {
namespace fs = std::filesystem;

using UpdateFetch = UpdateTest;

TEST_F(UpdateFetch, AddressForms) {
    // The folder must exist, because further down it is named without latest.json. The space in
    // its name makes the file: URL form depend on %20 being decoded, while the plain path carries
    // the space as it is.
    fs::create_directories(root_ / "rel dir");
    set_builtin_update_address_for_tests("https://updates.example/update/latest.json");
    const std::string dir = (root_ / "rel dir").string();
    const struct {
        const char* env;  // nullptr: unset
        std::string manifest;
        bool local;
        bool builtin;
        std::string error;
    } cases[] = {
        {nullptr, "https://updates.example/update/latest.json", false, true, ""},
        {"  \t\r\n", "https://updates.example/update/latest.json", false, true, ""},
        {"\"https://h.test/a/latest.json?x=1\"\r\n", "https://h.test/a/latest.json?x=1", false, false, ""},
        {"HTTPS://H.test/l.json", "HTTPS://H.test/l.json", false, false, ""},
        {"http://h.test/l.json", "", false, false,
         "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: http://h.test/l.json)"},
        {"HTTP://h.test/l.json", "", false, false,
         "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: HTTP://h.test/l.json)"},
        {"ftp://h.test/l.json", "", false, false,
         "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: ftp://h.test/l.json)"},
        {"file://server/share/latest.json", "", false, false,
         "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: file://server/share/latest.json)"},
        {"/srv/rel/latest.json", "/srv/rel/latest.json", true, false, ""},
        {"file:///srv/My%20Releases/latest.json", "/srv/My Releases/latest.json", true, false, ""},
        {"file://localhost/srv/l.json", "/srv/l.json", true, false, ""},
    };
    for (const auto& c : cases) {
        // A null row must remove the variable, since the value of the row before would otherwise
        // still be set.
        if (c.env)
            ::setenv("ZELKOR_UPDATE_URL", c.env, 1);
        else
            ::unsetenv("ZELKOR_UPDATE_URL");
        const UpdateUrls u = update_manifest_url();
        EXPECT_EQ(u.error, c.error) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(u.builtin, c.builtin) << (c.env ? c.env : "(unset)");
        if (c.error.empty()) {
            EXPECT_EQ(u.manifest, c.manifest);
            // The suffix goes after the whole address, query included: latest.json?x=1 becomes
            // latest.json?x=1.sig.
            EXPECT_EQ(u.signature, c.manifest + ".sig");
            EXPECT_EQ(u.local, c.local);
        }
    }
    // A folder gets latest.json inside it, named by path or by file: URL.
    ::setenv("ZELKOR_UPDATE_URL", dir.c_str(), 1);
    EXPECT_EQ(update_manifest_url().manifest, dir + "/latest.json");
    ::setenv("ZELKOR_UPDATE_URL", ("file://" + (root_ / "rel%20dir").string()).c_str(), 1);
    EXPECT_EQ(update_manifest_url().signature, dir + "/latest.json.sig");
    // No built-in address: a check fails with its own sentence.
    ::unsetenv("ZELKOR_UPDATE_URL");
    set_builtin_update_address_for_tests("");
    const UpdateUrls none = update_manifest_url();
    // builtin tells where the address was looked for, not that one was found: it stays true next
    // to an error.
    EXPECT_TRUE(none.builtin);
    EXPECT_EQ(none.error, "This build has no update address.");
}

TEST_F(UpdateFetch, FileUrls) {
    // An empty path means the URL is refused. %2E decodes to a dot, but a % without two hex digits
    // after it stays literal, so 100% and %zz come through unchanged. %00 is refused, as a NUL
    // byte would end the path early in a C call. Two slashes are required, which rules out
    // file:/single, and the host may be empty or localhost in either case of letters.
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///a/b.json", "/a/b.json"},
        {"FILE:///a/b%2Ejson", "/a/b.json"},
        {"file:///a/100%", "/a/100%"},
        {"file:///a/%zz", "/a/%zz"},
        {"file://LocalHost/a", "/a"},
        {"file:///a/%00b", ""},
        {"file://server/share/x", ""},
        {"file:relative/x", ""},
        {"file:/single", ""},
        {"file:", ""},
        {"https://x/y", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(file_url_to_path(c.url), c.path) << c.url;
}

TEST_F(UpdateFetch, LocalReaderCapsAndRefusals) {
    const fs::path exact = root_ / "exact.json";
    // 262144 bytes is 256 * 1024 and still passes; one byte more is refused, so the limit is
    // inclusive.
    write_bytes(exact, std::string(262144, 'x'));
    write_bytes(root_ / "over.json", std::string(262145, 'x'));
    std::string bytes;
    std::string error;
    EXPECT_TRUE(update_fetch_text(true, exact.string(), bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 262144u);
    EXPECT_FALSE(update_fetch_text(true, (root_ / "over.json").string(), bytes, error));
    EXPECT_EQ(error, "The file is unusually large and was refused: " + (root_ / "over.json").string());
    EXPECT_FALSE(update_fetch_text(true, (root_ / "none.json").string(), bytes, error));
    EXPECT_EQ(error, "Could not read " + (root_ / "none.json").string());
    // Opening a FIFO for reading normally waits until a writer opens it. None exists here, so a
    // reader that opened it in the plain way would hang the test run.
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(update_fetch_text(true, (root_ / "fifo").string(), bytes, error));  // never blocks
    EXPECT_EQ(error, "Could not open " + (root_ / "fifo").string());

    // Progress reports bytes so far against the file size; cancel ends the read.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::uint64_t got = 0;
    // The limit of 300000 is above the file's 262144 bytes, so size plays no part in these calls.
    // The comma expression adds the chunk's length and then yields true, which tells the reader to
    // go on.
    EXPECT_TRUE(read_local_file_capped(
        exact.string(), 300000, [&](const char*, std::size_t n) { return (got += n, true); },
        [&](std::uint64_t a, std::uint64_t b) { seen.emplace_back(a, b); }, error));
    EXPECT_EQ(got, 262144u);
    // Four reports for 262144 bytes average 65536 bytes each, so this count depends on the
    // reader's chunk size and has to change with it.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.back(), std::make_pair(std::uint64_t(262144), std::uint64_t(262144)));
    // A sink that returns false ends the read with the sentence about the temporary folder,
    // whatever its own reason was.
    EXPECT_FALSE(read_local_file_capped(exact.string(), 300000, [](const char*, std::size_t) { return false; }, {},
                                        error));
    EXPECT_EQ(error, "Could not write the download to the temporary folder.");
    // The flag is shared process state and is looked at before the first chunk is handed over,
    // hence got staying 0. The fixture's destructor clears it again, so the next test is not
    // cancelled.
    update_ui_state().download_cancel = true;
    got = 0;
    EXPECT_FALSE(read_local_file_capped(exact.string(), 300000,
                                        [&](const char*, std::size_t n) { return (got += n, true); }, {}, error));
    EXPECT_EQ(error, "Cancelled.");
    EXPECT_EQ(got, 0u);
}

TEST_F(UpdateFetch, HttpsSentences) {
    write_bytes(root_ / "www/latest.json", "{}");
    test::HttpsTestServer& s = server();
    // Sizes in the sentences are whole megabytes: 262145 bytes is about a quarter of 1048576 and
    // shows as 0 MB, while 10485760 is exactly 10. A claimed size of 262144 passes, the same
    // inclusive limit as for local files.
    const struct {
        std::string url;
        std::string error;  // empty: success
    } cases[] = {
        {s.url("/latest.json"), ""},
        {s.url("/redirect/2/latest.json"), ""},
        {s.url("/status/404"), "The update server answered HTTP 404 for " + s.url("/status/404")},
        {s.url("/claim/262145"), "The file on the server is unusually large (0 MB) and was not downloaded."},
        {s.url("/claim/10485760"), "The file on the server is unusually large (10 MB) and was not downloaded."},
        {s.url("/nolength/262145"), "The file on the server is unusually large; the download was stopped."},
        {s.url("/claim/262144"), ""},
        {s.url("/redirect-http/latest.json"), "Network error while contacting the update server (code 1)."},
        {s.url("/short/latest.json"), "Network error while contacting the update server (code 18)."},
        {"http://127.0.0.1:1/latest.json", "Updates are only downloaded over https:// (address: "
                                           "http://127.0.0.1:1/latest.json)"},
        {"https://", "Invalid download address: https://"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        std::string error;
        const bool local = false;
        EXPECT_EQ(update_fetch_text(local, c.url, bytes, error), c.error.empty()) << c.url << ": " << error;
        EXPECT_EQ(error, c.error) << c.url;
        // Checked on failures too: a transfer cut off for its size may not leave more than the cap
        // in bytes.
        EXPECT_LE(bytes.size(), kAnnouncementCap);
    }
    // The user agent names the product and version.
    const std::vector<std::string> log = s.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "GET /latest.json Zelkor/0.2.12");

    // A set cancel flag ends a transfer before anything is sent.
    s.clear_requests();
    update_ui_state().download_cancel = true;
    std::string bytes, error;
    EXPECT_FALSE(update_fetch_text(false, s.url("/latest.json"), bytes, error));
    EXPECT_EQ(error, "Cancelled.");
    EXPECT_TRUE(s.requests().empty());
    // Left set, the flag would end the next fetch with “Cancelled.” and the certificate case below
    // would not be reached.
    update_ui_state().download_cancel = false;

    // An untrusted peer is a failed secure connection.
    platform::set_http_ca_file_for_tests("");
    // The same address was fetched successfully in the first row; what differs now is that the
    // test authority's file has been taken away.
    EXPECT_FALSE(update_fetch_text(false, s.url("/latest.json"), bytes, error));
    EXPECT_EQ(error, "The secure (HTTPS) connection to the update server failed.");
}

TEST_F(UpdateFetch, ErrorTextsOfTransferCodes) {
    // Codes 5 and 6 share one sentence, as do 7 and 56, and 60 and 35. A code without a sentence
    // of its own gets the general text with its number in it, and so does 0.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {28, "The update server did not answer (timed out)."},
        {6, "The update server could not be found. Is this computer online?"},
        {5, "The update server could not be found. Is this computer online?"},
        {7, "Could not connect to the update server."},
        {56, "Could not connect to the update server."},
        {60, "The secure (HTTPS) connection to the update server failed."},
        {35, "The secure (HTTPS) connection to the update server failed."},
        {47, "Network error while contacting the update server (code 47)."},
        {0, "Network error while contacting the update server (code 0)."},
    };
    for (const auto& c : cases) EXPECT_EQ(winhttp_error_text(c.code), c.text) << c.code;
}

TEST_F(UpdateFetch, EnvTrimmedAndPost) {
    ::setenv("ZELKOR_LOI_URL", " \"https://x\"\n", 1);
    EXPECT_EQ(env_trimmed("ZELKOR_LOI_URL"), "https://x");
    ::setenv("ZELKOR_LOI_URL", "\"\"", 1);
    // A quoted empty value reads the same as an unset variable, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(env_trimmed("ZELKOR_LOI_URL"), "");
    EXPECT_EQ(env_trimmed("ZELKOR_SURELY_UNSET_VARIABLE"), "");
    test::HttpsTestServer& s = server();
    EXPECT_TRUE(https_post(s.url("/loi/0.2.12"), 10000));
    EXPECT_FALSE(https_post(s.url("/status/500"), 10000));
    EXPECT_FALSE(https_post("http://127.0.0.1:" + std::to_string(s.port()) + "/loi/0.2.12", 10000));
    EXPECT_EQ(s.requests(),
              (std::vector<std::string>{"POST /loi/0.2.12 Zelkor/0.2.12", "POST /status/500 Zelkor/0.2.12"}));
}

}  // namespace
}  // namespace zelkor::testing
