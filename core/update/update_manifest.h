// The update announcement: its signature check, its parser, the version
// grammar and the hash and hex helpers around them. Shared by both programs:
// the update service judges fetched announcements with evaluate(), and the
// release tools run the very same evaluate() on the files they write. Pure
// computation over byte strings; no settings, no state. Cost: one SHA-256 and
// one signature check per evaluate(); files are hashed in 64 KiB blocks.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/update_verdict.h"

namespace zelkor {

namespace update {

// The parsed announcement.
struct Manifest {
    std::string version;    // as written
    std::string url;        // as written
    std::string sha256;     // 64 lower-case hex digits
    std::uint64_t size = 0; // 0 when the announcement gives none
    std::string notes;
    std::string published;
    bool operator==(const Manifest&) const = default;
};

}  // namespace update

struct UpdateCheckResult {
    UpdateVerdict verdict = UpdateVerdict::Invalid;
    update::Manifest manifest;
    std::string error;  // why the announcement was refused; empty unless Invalid
};

struct VersionTriple {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
};

// The signature first, over the exact bytes; then the parse; then the
// download address (https only unless ALLOW_INSECURE_DOWNLOAD); then the
// versions. The announcement is not looked at before its signature holds.
UpdateCheckResult evaluate(std::string_view announcement, std::string_view signature_text,
                           std::string_view public_key_text, std::string_view running_version,
                           bool allow_insecure_download);

// Parses and checks latest.json; on failure MANIFEST is untouched and ERROR
// (when given) says why.
bool parse_update_manifest(std::string_view text, update::Manifest& manifest,
                           std::string* error = nullptr);

// [v]major.minor[.patch][(-|+)anything], each number 1 to 9 digits. OUT is
// written only on success.
bool parse_version(std::string_view text, VersionTriple& out);

// ECDSA P-256 over SHA-256 of MESSAGE; key and signature as hex texts (X||Y,
// r||s). False for malformed hex, an all-zero key, a point off the curve, an r
// or s of zero, or a signature that does not match.
bool verify_ecdsa_p256(std::string_view message, std::string_view signature_text,
                       std::string_view public_key_text);

// The signature text (128 lower-case hex digits) of MESSAGE by the private key
// text (192 hex digits, X||Y||d). Every copy of the key bytes is wiped.
bool sign_release_digest(std::string_view message, std::string_view private_key_text,
                         std::string& signature_text);

// A new key pair as texts: 192 hex digits (X||Y||d) and 128 (X||Y).
bool generate_release_key_pair(std::string& private_text, std::string& public_text);

bool sha256(std::string_view bytes, std::array<std::uint8_t, 32>& digest);

// SHA-256 of a whole regular file (UTF-8 path) as 64 lower-case hex digits.
bool sha256_file(const std::string& path, std::string& hex);

// SHA-256 of everything an open descriptor holds, read from offset 0 in 64 KiB
// blocks without moving its file offset.
bool sha256_fd(int fd, std::string& hex);

// Exactly N bytes from 2N hex digits (either case) after trim_ascii_space;
// OUT is replaced only on success.
bool hex_decode_exact(std::string_view text, std::size_t n, std::vector<std::uint8_t>& out);
std::string hex_encode(const std::uint8_t* bytes, std::size_t size);
inline std::string hex_encode(const std::vector<std::uint8_t>& bytes) {
    return hex_encode(bytes.data(), bytes.size());
}
// Without leading and trailing blanks, tabs, CR and LF.
std::string trim_ascii_space(std::string_view text);
// 'A' to 'Z' turned into 'a' to 'z', every other byte unchanged.
std::string ascii_lower(std::string text);
// Whether TEXT begins with LOWER_PREFIX (given in lower case), ASCII letters
// compared without regard to case.
bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix);
// Exactly N characters, all hex digits.
bool is_hex_of_length(std::string_view text, std::size_t n);

}  // namespace zelkor
