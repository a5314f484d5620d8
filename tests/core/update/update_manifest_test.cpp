// The announcement verifier: signature before parsing, the parser's rules and
// texts, the version grammar and comparison, and the hex helpers. Keys are made
// by the test.
#include "core/update/update_manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/update/release_settings.h"

namespace zelkor {
namespace {

// The hex texts of one P-256 key. pub is X then Y, 64 digits each; priv repeats those 128 digits
// and adds the 64 digits of the secret scalar d, which is why tests cut priv at 128.
struct KeyPair {
    std::string priv;
    std::string pub;
};

// The pair is made on the first call and then shared by the whole process, so a text signed
// through sign() in any test verifies against test_keys().pub.
const KeyPair& test_keys() {
    static const KeyPair k = [] {
        KeyPair p;
        EXPECT_TRUE(generate_release_key_pair(p.priv, p.pub));
        return p;
    }();
    return k;
}

// Signs with the shared key unless told otherwise. EXPECT_TRUE is used because gtest's ASSERT
// macros return without a value and so do not compile in a function that returns a string.
std::string sign(std::string_view text, const KeyPair& k = test_keys()) {
    std::string sig;
    EXPECT_TRUE(sign_release_digest(text, k.priv, sig));
    return sig;
}

// It only has to satisfy the parser's rule of 64 hex characters: no download is hashed against it
// here.
const std::string kDigest(64, 'a');

// Builds a complete document that the parser accepts when version and url are acceptable. Both are
// pasted in without JSON escaping, so callers must not pass quotes or backslashes.
// FieldsAreStoredAsTheRulesSay compares the fixed notes, published and size values, so change them
// together.
std::string announcement(const std::string& version, const std::string& url = "https://example.test/z.run") {
    return "{\n  \"notes\": \"n\",\n  \"published\": \"2025-03-01\",\n  \"sha256\": \"" + kDigest +
           "\",\n  \"size\": 10,\n  \"url\": \"" + url + "\",\n  \"version\": \"" + version + "\"\n}\n";
}

// Compared as a whole string, so a parser message appearing in its place fails the test. That is
// how the tests tell that the signature was judged first.
const std::string kSigMessage = "the update announcement's signature does not match this build's release key";

TEST(UpdateKeys, GeneratedPairHasTheTextForms) {
    const KeyPair& k = test_keys();
    EXPECT_TRUE(is_hex_of_length(k.priv, 192));
    EXPECT_TRUE(is_hex_of_length(k.pub, 128));
    // The private text starts with the public text, so a signer can check that the two halves
    // belong together.
    EXPECT_EQ(k.priv.substr(0, 128), k.pub);
    const std::string sig = sign("hello");
    EXPECT_TRUE(is_hex_of_length(sig, 128));
    // Signatures are written in lower case, though the verifier also reads upper case, as the next
    // test shows.
    for (char c : sig) EXPECT_FALSE(c >= 'A' && c <= 'F');
    EXPECT_TRUE(verify_ecdsa_p256("hello", sig, k.pub));
    EXPECT_FALSE(verify_ecdsa_p256("hellO", sig, k.pub));
}

TEST(UpdateKeys, SignatureTextForms) {
    const KeyPair& k = test_keys();
    const std::string sig = sign("m");
    std::string upper = sig;
    // toupper is only defined for EOF and values that fit an unsigned char, hence the inner cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // r is the first 64 digits and s the last 64. Each is zeroed in turn while the other stays
    // genuine, because ECDSA requires both to be at least 1.
    std::string zero_r = std::string(64, '0') + sig.substr(64);
    std::string zero_s = sig.substr(0, 64) + std::string(64, '0');
    // Every row is checked against the message "m". Blanks, tabs, CR and LF around either text are
    // dropped and letter case is free, but the digits left must number exactly 128: 126 and 130
    // are refused. The last row passes the 192-digit private text, which is refused although it
    // begins with the right public key.
    struct Case {
        std::string sig;
        std::string key;
        bool ok;
    } cases[] = {
        {sig, k.pub, true},
        {sig + "\n", k.pub, true},
        {sig + "\r\n", k.pub, true},
        {" \t" + sig + " ", k.pub, true},
        {upper, k.pub, true},
        {sig, " " + k.pub + "\n", true},
        {sig.substr(0, 126), k.pub, false},
        {sig + "00", k.pub, false},
        {sig.substr(0, 127) + "g", k.pub, false},
        {sig + "\v", k.pub, false},  // a vertical tab is not trimmed
        {zero_r, k.pub, false},
        {zero_s, k.pub, false},
        {sig, std::string(128, '0'), false},
        // X||Y that is not a point of the curve.
        {sig, k.pub.substr(0, 127) + (k.pub[127] == '0' ? "1" : "0"), false},
        {sig, k.priv, false},
    };
    for (const Case& c : cases) EXPECT_EQ(verify_ecdsa_p256("m", c.sig, c.key), c.ok) << c.sig;
}

TEST(UpdateKeys, SignRefusesMalformedOrMismatchedPrivateKeys) {
    const KeyPair& k = test_keys();
    KeyPair other;
    ASSERT_TRUE(generate_release_key_pair(other.priv, other.pub));
    // A marker value: the four refused calls below must all leave it alone, which is checked once
    // after them.
    std::string sig = "unchanged";
    // The public text is only 128 digits long and carries no d.
    EXPECT_FALSE(sign_release_digest("m", k.pub, sig));
    EXPECT_FALSE(sign_release_digest("m", k.priv.substr(0, 190), sig));
    // The public half of another key with this key's d.
    EXPECT_FALSE(sign_release_digest("m", other.pub + k.priv.substr(128), sig));
    // Here the public half is right but d is zero, and a private scalar must be at least 1.
    EXPECT_FALSE(sign_release_digest("m", k.pub + std::string(64, '0'), sig));
    EXPECT_EQ(sig, "unchanged");
    // The signer trims surrounding white space too, so a key text that still has its line ending
    // works.
    EXPECT_TRUE(sign_release_digest("m", "  " + k.priv + "\r\n", sig));
}

TEST(UpdateEvaluate, SignatureIsCheckedBeforeAnything) {
    const std::string text = announcement("1.2.3");
    const std::string sig = sign(text);
    const std::string bom = "\xEF\xBB\xBF" + text;
    std::string crlf;
    // Puts a CR before every LF. The signature covers the exact bytes, so even a change of line
    // endings that leaves the JSON meaning alone must be refused.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string flipped = text;
    // Byte 5 is the n of "notes", and n ^ 1 is o. The result is still valid JSON with an unknown
    // member "ootes", which the parser would accept, so only the signature can refuse it.
    flipped[5] ^= 1;
    for (const std::string& changed : {bom, crlf, flipped, text + " ", text.substr(1)}) {
        const UpdateCheckResult r = evaluate(changed, sig, test_keys().pub, "0.0.0", false);
        EXPECT_EQ(r.verdict, UpdateVerdict::Invalid);
        EXPECT_EQ(r.error, kSigMessage);
        // Nothing taken from an unverified text may reach the caller, so the manifest must still
        // equal a default one.
        EXPECT_EQ(r.manifest, update::Manifest{});
    }
    // Even text that is not JSON gets the signature message when unsigned.
    const UpdateCheckResult junk = evaluate("not json", sig, test_keys().pub, "0.0.0", false);
    EXPECT_EQ(junk.error, kSigMessage);
    // A zero key refuses everything.
    EXPECT_EQ(evaluate(text, sig, std::string(128, '0'), "0.0.0", false).error, kSigMessage);
}

TEST(UpdateEvaluate, VerdictsAndTheDownloadRule) {
    // Versions compare as numbers, so 1.2.10 is newer than 1.2.9, and suffixes do not count:
    // 2.0.0+build equals 2.0.0-rc1. A running version that cannot be read behaves like 0.0.0 in
    // these rows: 1.0.0 is newer than "garbage", 0.0.0 is not. The https scheme may be in any case
    // but needs something after it; insecure lifts the rule, even for a plain path.
    struct Case {
        std::string version;
        std::string url;
        std::string running;
        bool insecure;
        UpdateVerdict verdict;
        std::string error;
    } cases[] = {
        {"1.2.3", "https://x.test/a", "0.0.0", false, UpdateVerdict::Newer, ""},
        {"1.2", "https://x.test/a", "1.2.0", false, UpdateVerdict::UpToDate, ""},
        {"v1.3.0-beta", "https://x.test/a", "1.2.9", false, UpdateVerdict::Newer, ""},
        {"1.2.10", "https://x.test/a", "1.2.9", false, UpdateVerdict::Newer, ""},
        {"0.2.12", "https://x.test/a", "0.2.12", false, UpdateVerdict::UpToDate, ""},
        {"0.2.11", "https://x.test/a", "0.2.12", false, UpdateVerdict::UpToDate, ""},
        {"1.0.0", "https://x.test/a", "garbage", false, UpdateVerdict::Newer, ""},
        {"0.0.0", "https://x.test/a", "garbage", false, UpdateVerdict::UpToDate, ""},
        {"0.0", "https://x.test/a", "garbage", false, UpdateVerdict::UpToDate, ""},
        {"2.0.0+build", "https://x.test/a", "2.0.0-rc1", false, UpdateVerdict::UpToDate, ""},
        {"1.0.0", "HTTPS://x.test/a", "0.0.0", false, UpdateVerdict::Newer, ""},
        {"1.0.0", "https://", "0.0.0", false, UpdateVerdict::Invalid,
         "the update announcement points at a download that is not https://"},
        {"1.0.0", "http://x.test/a", "0.0.0", false, UpdateVerdict::Invalid,
         "the update announcement points at a download that is not https://"},
        {"1.0.0", "http://x.test/a", "0.0.0", true, UpdateVerdict::Newer, ""},
        {"1.0.0", "/srv/releases/z.run", "0.0.0", true, UpdateVerdict::Newer, ""},
    };
    for (const Case& c : cases) {
        const std::string text = announcement(c.version, c.url);
        // Each row is signed afresh, so it gets past the signature check and the outcome depends
        // only on the versions, the address and the insecure flag.
        const UpdateCheckResult r = evaluate(text, sign(text), test_keys().pub, c.running, c.insecure);
        EXPECT_EQ(r.verdict, c.verdict) << c.version << " vs " << c.running << " " << c.url;
        EXPECT_EQ(r.error, c.error) << c.version;
        // The parsed manifest stays with the result, also when only the address was refused.
        EXPECT_EQ(r.manifest.version, c.version);
        EXPECT_EQ(r.manifest.url, c.url);
    }
}

TEST(UpdateManifest, ParserRulesAndMessages) {
    const std::string sha = "\"sha256\": \"" + kDigest + "\"";
    auto doc = [&](const std::string& members) { return "{" + members + "}"; };
    // The three required members in valid form. Rows that append to it can only be refused for the
    // member they add.
    const std::string base = "\"version\": \"1.0.0\", \"url\": \"https://x/a\", " + sha;
    // A null counts as missing for "version" and "url". The optional "size", "notes" and
    // "published" may be left out, but when present they must have the right type, so null is
    // refused there. Unknown members are ignored. The size limit is 2^53 after conversion to
    // double: 9007199254740993 rounds down to the limit and passes, while 9007199254740994 is
    // exactly representable and exceeds it.
    struct Case {
        std::string text;
        std::string error;  // empty: accepted
    } cases[] = {
        {"[1]", "latest.json is not a JSON object"},
        {"\"s\"", "latest.json is not a JSON object"},
        {doc("\"url\": \"https://x/a\", " + sha), "\"version\" is missing or not a string"},
        {doc("\"version\": null, \"url\": \"https://x/a\", " + sha), "\"version\" is missing or not a string"},
        {doc("\"version\": 1, \"url\": \"https://x/a\", " + sha), "\"version\" is missing or not a string"},
        {doc("\"version\": \"1.2.3.4\", \"url\": \"https://x/a\", " + sha),
         "\"version\" is not a version number: \"1.2.3.4\""},
        {doc("\"version\": \"1.0.0\", " + sha), "\"url\" is missing or empty"},
        {doc("\"version\": \"1.0.0\", \"url\": \"\", " + sha), "\"url\" is missing or empty"},
        {doc("\"version\": \"1.0.0\", \"url\": null, " + sha), "\"url\" is missing or empty"},
        {doc("\"version\": \"1.0.0\", \"url\": \"https://x/a\""), "\"sha256\" is missing or not a string"},
        {doc("\"version\": \"1.0.0\", \"url\": \"https://x/a\", \"sha256\": 5"),
         "\"sha256\" is missing or not a string"},
        {doc("\"version\": \"1.0.0\", \"url\": \"https://x/a\", \"sha256\": \"abc\""),
         "\"sha256\" is not 64 hex characters"},
        {doc(base + ", \"size\": 12.5"), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"size\": -1"), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"size\": \"123\""), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"size\": null"), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"size\": 9007199254740993"), ""},  // rounds to 2^53 as a double
        {doc(base + ", \"size\": 9007199254740994"), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"size\": 1e300"), "\"size\" is not a whole number of bytes"},
        {doc(base + ", \"notes\": null"), "\"notes\" is not a string"},
        {doc(base + ", \"notes\": []"), "\"notes\" is not a string"},
        {doc(base + ", \"published\": 2025"), "\"published\" is not a string"},
        {doc(base + ", \"extra\": {\"deep\": [1, 2]}"), ""},
        {doc(base), ""},
    };
    for (const Case& c : cases) {
        update::Manifest m;
        // Preset so that a parser which fills the manifest before it has finished checking is
        // caught below.
        m.notes = "keep";
        // Preset as well: a refusal has to replace an old message, not keep it or append to it.
        // Accepted rows do not look at it.
        std::string error = "stale";
        const bool ok = parse_update_manifest(c.text, m, &error);
        EXPECT_EQ(ok, c.error.empty()) << c.text;
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error) << c.text;
            EXPECT_EQ(m.notes, "keep");  // untouched on failure
        }
    }
    std::string error;
    update::Manifest m;
    EXPECT_FALSE(parse_update_manifest("{", m, &error));
    // rfind with position 0 can only match at the start, so this is a prefix test. The byte offset
    // itself is left open and only the closing bracket is checked.
    EXPECT_EQ(error.rfind("latest.json is not valid JSON (at byte ", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
}

TEST(UpdateManifest, FieldsAreStoredAsTheRulesSay) {
    std::string upper(64, 'A');
    update::Manifest m;
    // The doubled backslashes make JSON escapes, so the tab, CR and LF exist only in the decoded
    // value; raw control characters inside a JSON string would be invalid.
    ASSERT_TRUE(parse_update_manifest("{\"version\": \" 1.0 \", \"url\": \"https://x/a\", \"sha256\": \" \\t" +
                                          upper + "\\r\\n\", \"size\": 9007199254740992}",
                                      m));
    // The version is kept exactly as written, blanks included, although checking it ignores them.
    // The digest, by contrast, is stored trimmed and in lower case.
    EXPECT_EQ(m.version, " 1.0 ");
    EXPECT_EQ(m.sha256, std::string(64, 'a'));
    // 2^53 itself is the largest size that is accepted.
    EXPECT_EQ(m.size, 9007199254740992ull);
    EXPECT_EQ(m.notes, "");
    EXPECT_EQ(m.published, "");
    // The same manifest is parsed into again, so the size from the first document must give way to
    // 10.
    ASSERT_TRUE(parse_update_manifest(announcement("2.0.0"), m));
    EXPECT_EQ(m.size, 10u);
    EXPECT_EQ(m.notes, "n");
    EXPECT_EQ(m.published, "2025-03-01");
    // A correctly signed document that is not JSON.
    const std::string text = "{\"version\": ";
    // The signature is valid here, so the parser's own message comes through behind the
    // announcement prefix.
    const UpdateCheckResult r = evaluate(text, sign(text), test_keys().pub, "0.0.0", false);
    EXPECT_EQ(r.error.rfind("the update announcement could not be read: latest.json is not valid JSON (", 0),
              0u)
        << r.error;
}

TEST(UpdateVersion, Grammar) {
    // Two or three numbers separated by dots, with one optional v or V in front and white space
    // around allowed. A missing patch is 0, leading zeros are dropped, and a suffix must start
    // with - or + directly after a number. 999999999 is the largest number shown to pass;
    // 1000000000 is refused.
    struct Case {
        const char* text;
        bool ok;
        int major = 0, minor = 0, patch = 0;
    } cases[] = {
        {"1.2.3", true, 1, 2, 3},        {"v1.2.3", true, 1, 2, 3},     {"V0.2", true, 0, 2, 0},
        {"01.02.03", true, 1, 2, 3},     {"1.2-rc", true, 1, 2, 0},     {"1.2+x", true, 1, 2, 0},
        {"1.2.3-beta/2", true, 1, 2, 3}, {" 1.2.3\r\n", true, 1, 2, 3}, {"999999999.0.1", true, 999999999, 0, 1},
        {"", false},                     {"v", false},                 {"1", false},
        {"1.", false},                   {"1.2.", false},              {"1.2.3.4", false},
        {"1.2x", false},                 {"1..2", false},              {"vv1.2", false},
        {"1000000000.0.0", false},       {"1.2.3x", false},            {"-1.2.3", false},
        {"1.2 .3", false},               {".1.2", false},              {"1.2.-3", false},
    };
    for (const Case& c : cases) {
        // No accepted row contains a 7, so a part that was never written shows up.
        VersionTriple v{7, 7, 7};
        EXPECT_EQ(parse_version(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.major, c.major) << c.text;
            EXPECT_EQ(v.minor, c.minor) << c.text;
            EXPECT_EQ(v.patch, c.patch) << c.text;
        } else {
            EXPECT_EQ(v.major, 7) << c.text;  // written only on success
        }
    }
}

TEST(UpdateHex, HelpersAndTrim) {
    // Starts with one byte so that the next check proves the output is replaced, not appended to.
    std::vector<std::uint8_t> out{9};
    // The 2 counts bytes, so four digits must remain after trimming.
    EXPECT_TRUE(hex_decode_exact(" 00fF\t\r\n", 2, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xff}));
    EXPECT_FALSE(hex_decode_exact("00f", 2, out));
    // Four characters, but the blank is inside the text and only the ends are trimmed.
    EXPECT_FALSE(hex_decode_exact("0 ff", 2, out));
    EXPECT_FALSE(hex_decode_exact("zz00", 2, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xff}));  // replaced only on success
    EXPECT_EQ(hex_encode(out), "00ff");
    // Vertical tab and form feed are not in the trimmed set, so they stay and also shield the
    // blanks behind them. Only the final LF goes.
    EXPECT_EQ(trim_ascii_space("\v x \f\n"), "\v x \f");
    EXPECT_EQ(trim_ascii_space(" \r\n\t"), "");
    EXPECT_TRUE(is_hex_of_length("aB09", 4));
    EXPECT_FALSE(is_hex_of_length("aB0", 4));
    // Unlike hex_decode_exact, this check does not trim: the text has four characters, but a blank
    // is not a digit.
    EXPECT_FALSE(is_hex_of_length("aB0 ", 4));
}

TEST(UpdateHash, DigestsOfBytesAndFiles) {
    std::array<std::uint8_t, 32> d{};
    // "abc" and the empty message are well-known SHA-256 test vectors. They anchor sha256 before
    // it serves as the reference for sha256_file below.
    ASSERT_TRUE(sha256("abc", d));
    EXPECT_EQ(hex_encode(d.data(), d.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_TRUE(sha256("", d));
    EXPECT_EQ(hex_encode(d.data(), d.size()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("update_hash_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A file larger than one block, not a multiple of it.
    std::string body(65536 * 3 + 17, '\0');
    std::mt19937 rng(7);
    for (char& c : body) c = static_cast<char>(rng());
    {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before it is hashed.
        std::ofstream(dir / "f.bin", std::ios::binary) << body;
    }
    std::string hex;
    ASSERT_TRUE(sha256_file((dir / "f.bin").string(), hex));
    ASSERT_TRUE(sha256(body, d));
    EXPECT_EQ(hex, hex_encode(d.data(), d.size()));
    hex = "unchanged";
    EXPECT_FALSE(sha256_file((dir / "missing").string(), hex));
    EXPECT_FALSE(sha256_file(dir.string(), hex));  // a folder
    EXPECT_EQ(hex, "unchanged");
    std::filesystem::remove_all(dir);
}

TEST(UpdateEvaluate, RandomDamageNeverCrashesOrPasses) {
    // Mutations of a signed announcement and of its signature: none verifies,
    // none crashes; the untouched pair still does.
    const std::string text = announcement("3.1.4");
    const std::string sig = sign(text);
    // The seed is fixed, so the same kinds and places of damage come up on every run.
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        std::string t = text;
        std::string s = sig;
        const int what = static_cast<int>(rng() % 4);
        if (what == 0) {
            // The mask lies between 1 and 255, never 0, so the byte always changes.
            t[rng() % t.size()] ^= static_cast<char>(1 + rng() % 255);
        } else if (what == 1) {
            t.insert(t.begin() + static_cast<long>(rng() % t.size()), static_cast<char>(rng()));
        } else if (what == 2) {
            std::size_t at = rng() % s.size();
            // A 0 becomes 1 and any other digit becomes 0. The signature always changes yet stays
            // 128 hex digits, so its form alone cannot get it refused.
            s[at] = s[at] == '0' ? '1' : '0';
        } else {
            // erase stops at the end of the text, and the start is always inside it, so at least
            // one byte goes.
            t.erase(rng() % t.size(), 1 + rng() % 8);
        }
        const UpdateCheckResult r = evaluate(t, s, test_keys().pub, "0.0.0", false);
        EXPECT_EQ(r.verdict, UpdateVerdict::Invalid);
        EXPECT_EQ(r.error, kSigMessage);
    }
    // Signed garbage of every shape parses to a refusal, never a crash.
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 0 to 199, so the empty text can occur too.
        std::string t(rng() % 200, '\0');
        const char alphabet[] = "{}[]\":,0123456789.-+eE \n\tnulltruefalse\\uversionurlsha256size";
        // The minus 1 leaves out the terminating NUL of the alphabet.
        for (char& c : t) c = alphabet[rng() % (sizeof alphabet - 1)];
        // Signing each text takes it past the signature check, so the parser really sees it.
        const UpdateCheckResult r = evaluate(t, sign(t), test_keys().pub, "0.0.0", false);
        EXPECT_EQ(r.verdict, UpdateVerdict::Invalid) << t;
        EXPECT_EQ(r.error.rfind("the update announcement could not be read: ", 0), 0u) << t;
    }
    // The control case: the undamaged pair still passes, so the refusals above come from the
    // damage and not from a bad key or text.
    EXPECT_EQ(evaluate(text, sig, test_keys().pub, "0.0.0", false).verdict, UpdateVerdict::Newer);
}

TEST(UpdateEvaluate, BuiltInKeyIsWellFormed) {
    EXPECT_TRUE(is_hex_of_length(kReleasePublicKeyHex, 128));
    // Ties the accessor to the constant, so the form checked here is also what its callers get.
    EXPECT_EQ(release_public_key_hex(), std::string(kReleasePublicKeyHex));
    for (const char* p = kReleasePublicKeyHex; *p; ++p) EXPECT_FALSE(*p >= 'A' && *p <= 'F');
}

}  // namespace
}  // namespace zelkor
