/*
 * Decides whether a signed announcement offers a newer version than the running one. evaluate()
 * verifies the signature over the raw announcement text first, and only then parses the JSON,
 * checks the download address and compares versions. Signing and key generation share the same hex
 * helpers, so keys and signatures travel as text and are binary only inside a call. No state is
 * kept between calls.
 */
#include "core/update/update_manifest.h"

#include <unistd.h>

#include <cmath>
#include <cerrno>

#include "core/foundation/json.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace zelkor {
namespace {

constexpr std::size_t kFileBlock = 65536;

bool is_trim_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns -1 for a non-hex character, so callers test the sign before using the value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 9 decimal digits at POS; advances POS.
bool read_number(std::string_view s, std::size_t& pos, std::int32_t& out) {
    std::size_t n = 0;
    std::int32_t v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Tested before the tenth digit is added, so v stays at or below 999999999 and cannot
        // overflow 32 bits.
        if (++n > 9) return false;
        v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    if (n == 0) return false;
    out = v;
    return true;
}

// A '-' or '+' suffix is accepted but plays no part in comparisons: 1.2.3-beta ranks equal to
// 1.2.3. POS must not exceed s.size().
bool ends_or_suffix(std::string_view s, std::size_t pos) {
    return pos == s.size() || s[pos] == '-' || s[pos] == '+';
}

bool starts_with_https(std::string_view url) {
    return url.size() > 8 && starts_with_ascii_nocase(url, "https://");
}

// Compares numbers, not text, so 0.2.12 ranks above 0.2.9.
int compare(const VersionTriple& a, const VersionTriple& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    return 0;
}

// N comes from the destination array, so the text must hold exactly 2 * N digits once trimmed. OUT
// is written only on success, and the temporary copy is wiped because it may be a private key.
template <std::size_t N>
bool decode_into(std::string_view text, std::array<std::uint8_t, N>& out) {
    std::vector<std::uint8_t> bytes;
    if (!hex_decode_exact(text, N, bytes)) return false;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    platform::secure_wipe(bytes.data(), bytes.size());
    return true;
}

}  // namespace

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Only TEXT is folded; an upper-case letter in lower_prefix would never match.
bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_prefix[i]) return false;
    }
    return true;
}

std::string trim_ascii_space(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_trim_space(text[b])) ++b;
    while (e > b && is_trim_space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// N counts characters here, not bytes, and surrounding blanks are not trimmed, both unlike
// hex_decode_exact.
bool is_hex_of_length(std::string_view text, std::size_t n) {
    if (text.size() != n) return false;
    for (char c : text)
        if (hex_value(c) < 0) return false;
    return true;
}

// N is the number of decoded bytes. Decoding goes into a separate vector, so OUT keeps its old
// contents on failure.
bool hex_decode_exact(std::string_view text, std::size_t n, std::vector<std::uint8_t>& out) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_trim_space(text[b])) ++b;
    while (e > b && is_trim_space(text[e - 1])) --e;
    const std::string_view t = text.substr(b, e - b);
    if (t.size() != 2 * n) return false;
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = hex_value(t[2 * i]);
        const int lo = hex_value(t[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            platform::secure_wipe(bytes.data(), bytes.size());
            return false;
        }
        // "7f" gives 7 * 16 + 15 = 127.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    // The move gives up OUT's old buffer, so its contents are cleared while still reachable.
    platform::secure_wipe(out.data(), out.size());
    out = std::move(bytes);
    return true;
}

// Always lower case with the high half first: byte 0x3a becomes "3a".
std::string hex_encode(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

bool parse_version(std::string_view text, VersionTriple& out) {
    const std::string t = trim_ascii_space(text);
    // The view points into t, so t has to stay a named local for as long as s is used.
    const std::string_view s(t);
    std::size_t pos = 0;
    if (pos < s.size() && (s[pos] == 'v' || s[pos] == 'V')) ++pos;
    VersionTriple v;
    if (!read_number(s, pos, v.major)) return false;
    if (pos >= s.size() || s[pos] != '.') return false;
    ++pos;
    if (!read_number(s, pos, v.minor)) return false;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        if (!read_number(s, pos, v.patch)) return false;
    }
    if (!ends_or_suffix(s, pos)) return false;
    out = v;
    return true;
}

// Requires version, url and sha256; size, notes and published may be absent, and other members are
// ignored. Fields collect in a local manifest, so the caller's one is untouched on failure. ERROR
// may be null.
bool parse_update_manifest(std::string_view text, update::Manifest& manifest, std::string* error) {
    auto fail = [&](std::string message) {
        if (error != nullptr) *error = std::move(message);
        return false;
    };
    JsonValue root;
    std::string parse_error;
    if (!json_parse(text, root, &parse_error))
        return fail("latest.json is not valid JSON (" + parse_error + ")");
    if (!root.is_object()) return fail("latest.json is not a JSON object");

    update::Manifest m;
    const JsonValue* version = json_member(root, "version");
    if (version == nullptr || !version->is_string()) return fail("\"version\" is missing or not a string");
    VersionTriple triple;
    if (!parse_version(version->string, triple))
        return fail("\"version\" is not a version number: \"" + version->string + "\"");
    m.version = version->string;

    const JsonValue* url = json_member(root, "url");
    if (url == nullptr || !url->is_string() || url->string.empty()) return fail("\"url\" is missing or empty");
    m.url = url->string;

    const JsonValue* sha = json_member(root, "sha256");
    if (sha == nullptr || !sha->is_string()) return fail("\"sha256\" is missing or not a string");
    std::vector<std::uint8_t> digest;
    if (!hex_decode_exact(sha->string, 32, digest)) return fail("\"sha256\" is not 64 hex characters");
    // Encoding the digest again drops blanks and upper case, so the field has the same form as the
    // text from sha256_fd.
    m.sha256 = hex_encode(digest);

    if (const JsonValue* size = json_member(root, "size")) {
        const double x = size->number;
        // The negated floor test also refuses NaN, which passes both range comparisons. The upper
        // bound is 2^53, up to which a double holds every whole number, and it keeps the cast
        // below in range.
        if (!size->is_number() || x < 0 || !(std::floor(x) == x) || x > 9007199254740992.0)
            return fail("\"size\" is not a whole number of bytes");
        m.size = static_cast<std::uint64_t>(x);
    }
    if (const JsonValue* notes = json_member(root, "notes")) {
        if (!notes->is_string()) return fail("\"notes\" is not a string");
        m.notes = notes->string;
    }
    if (const JsonValue* published = json_member(root, "published")) {
        if (!published->is_string()) return fail("\"published\" is not a string");
        m.published = published->string;
    }
    manifest = std::move(m);
    return true;
}

bool sha256(std::string_view bytes, std::array<std::uint8_t, 32>& digest) {
    platform::Sha256 h;
    // Pieces of at most 1 GiB, as the hashing interface of some systems takes
    // a 32-bit length.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    // Empty input skips the loop and goes straight to finish(); 2.5 GiB is fed as 1, 1 and 0.5
    // GiB.
    for (std::size_t off = 0; off < bytes.size(); off += kPiece) {
        if (!h.update(bytes.data() + off, std::min(kPiece, bytes.size() - off))) return false;
    }
    return h.finish(digest);
}

// Hashes from byte 0 whatever the descriptor's position, and pread leaves that position alone. The
// descriptor must be seekable, and it stays open for the caller.
bool sha256_fd(int fd, std::string& hex) {
    if (fd < 0) return false;
    platform::Sha256 h;
    std::vector<char> block(kFileBlock);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
        if (n < 0) {
            // An interrupted read is repeated at the same offset, so no bytes are skipped or
            // hashed twice.
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        if (!h.update(block.data(), static_cast<std::size_t>(n))) return false;
        // Advances by what was actually read, since a read may return less than a full block.
        offset += n;
    }
    std::array<std::uint8_t, 32> digest{};
    if (!h.finish(digest)) return false;
    hex = hex_encode(digest.data(), digest.size());
    return true;
}

bool sha256_file(const std::string& path, std::string& hex) {
    platform::ReadableFile file;
    if (!file.open(path)) return false;
    return sha256_fd(file.fd(), hex);
}

// The signature covers the exact bytes of MESSAGE, so even reformatting the JSON invalidates it.
// Malformed hex, a hashing failure and a mismatch all return the same false.
bool verify_ecdsa_p256(std::string_view message, std::string_view signature_text,
                       std::string_view public_key_text) {
    platform::P256PublicKey key{};
    platform::P256Signature sig{};
    if (!decode_into(public_key_text, key) || !decode_into(signature_text, sig)) return false;
    platform::Sha256Digest digest{};
    if (!sha256(message, digest)) return false;
    return platform::p256_verify_digest(digest, key, sig);
}

// Hashes MESSAGE itself, so pass the announcement text and not a digest of it.
bool sign_release_digest(std::string_view message, std::string_view private_key_text,
                         std::string& signature_text) {
    platform::P256PrivateKey key{};
    if (!decode_into(private_key_text, key)) return false;
    platform::Sha256Digest digest{};
    platform::P256Signature sig{};
    // The result is held in ok so that the key is wiped on both outcomes before returning.
    const bool ok = sha256(message, digest) && platform::p256_sign_digest(digest, key, sig);
    platform::secure_wipe(key.data(), key.size());
    if (!ok) return false;
    signature_text = hex_encode(sig.data(), sig.size());
    return true;
}

bool generate_release_key_pair(std::string& private_text, std::string& public_text) {
    platform::P256PrivateKey key{};
    if (!platform::p256_generate(key)) return false;
    private_text = hex_encode(key.data(), key.size());
    // The private key array starts with the 64 public bytes, so public_text equals the first 128
    // digits of private_text.
    public_text = hex_encode(key.data(), 64);
    // Clears only the binary copy; private_text still holds the secret and is the caller's to
    // protect.
    platform::secure_wipe(key.data(), key.size());
    return true;
}

UpdateCheckResult evaluate(std::string_view announcement, std::string_view signature_text,
                           std::string_view public_key_text, std::string_view running_version,
                           bool allow_insecure_download) {
    UpdateCheckResult result;
    // Must stay first: nothing from the announcement is parsed until its signature matches.
    if (!verify_ecdsa_p256(announcement, signature_text, public_key_text)) {
        result.error = "the update announcement's signature does not match this build's release key";
        return result;
    }
    std::string reason;
    if (!parse_update_manifest(announcement, result.manifest, &reason)) {
        result.error = "the update announcement could not be read: " + reason;
        return result;
    }
    // On this refusal result.manifest is already filled in, so callers must look at error before
    // using it.
    if (!allow_insecure_download && !starts_with_https(result.manifest.url)) {
        result.error = "the update announcement points at a download that is not https://";
        return result;
    }
    VersionTriple announced;
    VersionTriple running;
    // The return value can be ignored because parse_update_manifest has already accepted this same
    // string.
    parse_version(result.manifest.version, announced);
    // An unreadable running version is not an error; a default VersionTriple is compared instead.
    if (!parse_version(running_version, running)) running = VersionTriple{};
    // Equal and older announcements both give UpToDate, so a correctly signed 0.2.9 is not offered
    // to a running 0.2.12.
    result.verdict = compare(announced, running) > 0 ? UpdateVerdict::Newer : UpdateVerdict::UpToDate;
    return result;
}

}  // namespace zelkor
