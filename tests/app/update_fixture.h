// Set-up shared by the update service tests: private per-user folders, a
// clean process state, the test authority trusted, and announcements signed
// with the test release key kept under tests/data (the one the test build
// trusts) or with a key made here.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/update/crash_report.h"
#include "app/update/update.h"
#include "app/update/update_fetch.h"
#include "app/document/update_settings.h"
#include "core/update/release_settings.h"
#include "core/update/update_manifest.h"
#include "platform/http.h"
#include "support/https_server.h"

namespace zelkor::testing {

inline std::string slurp_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string test_release_private_key() {
    return trim_ascii_space(slurp_file(std::string(ZELKOR_TEST_DATA_DIR) + "/update/test_release_key.private"));
}

// True when this build trusts the test release key (scripts/test.sh builds
// so); the tests that need the built-in key skip otherwise.
inline bool build_trusts_test_key() {
    return test_release_private_key().substr(0, 128) == std::string(kReleasePublicKeyHex);
}

// latest.json text for VERSION with URL, SHA and SIZE, as update-sign writes it.
inline std::string announcement_text(const std::string& version, const std::string& url, const std::string& sha,
                                     std::uint64_t size) {
    return "{\n  \"notes\": \"\",\n  \"published\": \"2025-03-01\",\n  \"sha256\": \"" + sha +
           "\",\n  \"size\": " + std::to_string(size) + ",\n  \"url\": \"" + url + "\",\n  \"version\": \"" +
           version + "\"\n}\n";
}

inline std::string sign_with_test_key(const std::string& text) {
    std::string sig;
    EXPECT_TRUE(sign_release_digest(text, test_release_private_key(), sig));
    return sig;
}

inline std::string sha256_hex(const std::string& bytes) {
    std::array<std::uint8_t, 32> d{};
    EXPECT_TRUE(sha256(bytes, d));
    return hex_encode(d.data(), d.size());
}

class UpdateTest : public ::testing::Test {
  protected:
    UpdateTest() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelkor-update-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        for (const char* v : {"ZELKOR_UPDATE_URL", "ZELKOR_LOI_URL", "ZELKOR_DEV"}) ::unsetenv(v);
        update_settings() = UpdateSettings{};
        UpdateUiState& s = update_ui_state();
        s.check_running = false;
        s.download_running = false;
        s.download_cancel = false;
        pending_error_report().clear();
        reset_update_identity_for_tests();
        platform::set_http_ca_file_for_tests(test::test_certificates().ca_file());
        set_builtin_update_address_for_tests("");
        std::filesystem::create_directories(root_ / "www");
    }
    ~UpdateTest() override {
        platform::set_http_ca_file_for_tests("");
        set_builtin_update_address_for_tests(kBuiltinAnnouncementUrl);
        update_ui_state().download_cancel = false;
        reset_update_identity_for_tests();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The local HTTPS server over root_/www, started on first use.
    test::HttpsTestServer& server() {
        if (!server_) server_ = std::make_unique<test::HttpsTestServer>(root_ / "www");
        return *server_;
    }
    std::filesystem::path config_dir() const { return root_ / "config" / "zelkor"; }
    std::filesystem::path state_dir() const { return root_ / "state" / "zelkor"; }

    std::filesystem::path root_;
    std::unique_ptr<test::HttpsTestServer> server_;
};

}  // namespace zelkor::testing
