/*
 * Makes a release key pair, signs an update announcement for an installer, and checks such an
 * announcement as a running copy would. Each command first turns its arguments into a ToolArgs,
 * then checks the required flags, and touches files only after that. Signing builds one JSON text,
 * signs exactly those bytes, writes text and signature side by side, and reads both back through
 * the same evaluate call that the verify command uses. The private key lives in as few strings as
 * possible, and these are wiped on the way out, on failures too. Refusals go to the error stream
 * with exit code 1.
 */
#include "cli/commands/release_tools.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <iostream>
#include <system_error>

#include "core/foundation/json.h"
#include "core/update/release_settings.h"
#include "core/update/update_manifest.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/no_replace.h"

namespace zelkor {
namespace fs = std::filesystem;
namespace {

// Key, signature and notes files are small; an announcement is capped at
// 256 KiB by the fetcher, so these bounds only stop a wrong file being loaded whole.
constexpr std::size_t kSmallFileCap = std::size_t(16) << 20;

bool read_small_file(const std::string& path, std::string& out) {
    return platform::read_file(fs::path(path), out, kSmallFileCap);
}

// Moves an index in from each end: "  ab\n" gives b = 2 and e = 4, so "ab"; text of nothing but
// white space gives an empty string. The casts matter because isspace is undefined for negative
// char values, which bytes of UTF-8 text can be.
std::string trim_isspace(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool contains(std::span<const std::string_view> list, std::string_view s) {
    for (std::string_view x : list)
        if (x == s) return true;
    return false;
}

// An absent flag and a flag with an empty value both give an empty string; given() tells them
// apart.
std::string value_of(const ToolArgs& args, const std::string& flag) {
    const auto it = args.values.find(flag);
    return it == args.values.end() ? std::string() : it->second;
}

bool given(const ToolArgs& args, const std::string& flag) { return args.values.count(flag) != 0; }

// The error is dropped on purpose of order: the write that follows fails if the folder is not
// there, and its message names the file. A bare file name has no parent and needs no folder.
void make_parent(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
}

// The bytes must be overwritten before clear(), which only sets the length to 0 and leaves the old
// characters in the buffer; afterwards size() would be 0 and nothing would be wiped.
void wipe(std::string& s) {
    platform::secure_wipe(s.data(), s.size());
    s.clear();
}

// The announcement text: the six members in key order, indent 2, one LF.
std::string announcement_text(const std::string& notes, const std::string& published, const std::string& sha,
                              std::uint64_t size, const std::string& url, const std::string& version) {
    JsonMembers m;
    m["notes"] = json_string(notes);
    m["published"] = json_string(published);
    m["sha256"] = json_string(sha);
    // The number passes through a double, which holds whole byte counts exactly up to 2^53.
    m["size"] = json_number(static_cast<double>(size));
    m["url"] = json_string(url);
    m["version"] = json_string(version);
    std::string out;
    json_write(json_object(std::move(m)), 2, 0, out);
    // The line feed is part of the signed text, so removing it from the file later breaks the
    // signature.
    out += '\n';
    return out;
}

constexpr std::string_view kKeygen = "update-keygen";
constexpr std::string_view kSign = "update-sign";
constexpr std::string_view kVerify = "update-verify";

}  // namespace

// Starts at 2, after the program name and the command word. The argument after a valued flag is
// taken as its value whatever it looks like: "--out --key" stores "--key" under --out. A valued
// flag may appear once, while a repeated switch changes nothing because switches form a set. On
// false, OUT may hold the arguments read so far.
bool parse_tool_args(std::string_view command, int argc, char** argv,
                     std::span<const std::string_view> valued, std::span<const std::string_view> switches,
                     ToolArgs& out) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (contains(valued, arg)) {
            if (i + 1 >= argc) {
                std::cerr << command << ": " << arg << " needs a value\n";
                return false;
            }
            if (out.values.count(arg) != 0) {
                std::cerr << command << ": " << arg << " given twice\n";
                return false;
            }
            out.values[arg] = argv[++i];
        } else if (contains(switches, arg)) {
            out.switches.insert(arg);
        } else {
            std::cerr << command << ": unknown argument " << arg << " (see zelkor_cli with no arguments)\n";
            return false;
        }
    }
    return true;
}

// Goes through the whole list instead of stopping at the first gap, so one run names all missing
// flags. A flag given with an empty value counts as missing.
bool check_required_flags(std::string_view command, const ToolArgs& args,
                          std::span<const std::string_view> required) {
    bool ok = true;
    for (std::string_view flag : required) {
        const auto it = args.values.find(std::string(flag));
        if (it == args.values.end() || it->second.empty()) {
            std::cerr << command << ": " << flag << " is required\n";
            ok = false;
        }
    }
    return ok;
}

bool has_switch(const ToolArgs& args, std::string_view name) {
    return args.switches.count(std::string(name)) != 0;
}

// Climbs from the file's folder to the root and returns the first folder that holds a .git entry,
// or an empty path. The file itself need not exist.
fs::path find_git_work_tree(const fs::path& file) {
    std::error_code ec;
    fs::path folder = fs::absolute(file, ec).parent_path();
    if (ec) return {};
    while (!folder.empty()) {
        // The entry is not required to be a directory, since linked work trees and submodules have
        // a .git file. A folder whose status cannot be read counts as having none, and the climb
        // goes on.
        if (fs::exists(fs::symlink_status(folder / ".git", ec))) return folder;
        const fs::path parent = folder.parent_path();
        // The root is its own parent, so without this test the loop would never end.
        if (parent == folder) break;
        folder = parent;
    }
    return {};
}

// The date is that of the machine's local time zone, not UTC, so near midnight it can differ by a
// day from one taken elsewhere.
std::string today_date_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return std::string(buf, n);
}

// A verdict not listed here reads as Invalid.
std::string_view verdict_name(UpdateVerdict verdict) {
    switch (verdict) {
        case UpdateVerdict::UpToDate:
            return "UpToDate";
        case UpdateVerdict::Newer:
            return "Newer";
        default:
            return "Invalid";
    }
}

// The private key is written before the public one, so a public key file is never left behind by a
// run that could not store its private half.
int cmd_update_keygen(int argc, char** argv) {
    static constexpr std::string_view kValued[] = {"--private-out", "--public-out"};
    ToolArgs args;
    if (!parse_tool_args(kKeygen, argc, argv, kValued, {}, args) ||
        !check_required_flags(kKeygen, args, kValued))
        return 1;
    const std::string priv_path = value_of(args, "--private-out");
    const std::string pub_path = value_of(args, "--public-out");
    std::error_code ec;
    // Compares the paths after making them absolute and folding dots, so "k.txt" and
    // "keys/../k.txt" count as the same file. Without this the public key would be aimed at the
    // private key's path.
    const fs::path priv_abs = fs::absolute(priv_path, ec).lexically_normal();
    const fs::path pub_abs = fs::absolute(pub_path, ec).lexically_normal();
    if (priv_abs == pub_abs) {
        std::cerr << kKeygen << ": --private-out and --public-out are the same file\n";
        return 1;
    }
    // Built once because two places need it: the early check below, and the write itself when the
    // file appeared in between.
    const std::string refusal = std::string(kKeygen) + ": refusing to overwrite the existing private key file " +
                                priv_path +
                                ". A lost or overwritten release key strands every installed copy: they accept "
                                "updates signed by that key only. Move it aside yourself if you really mean to "
                                "replace it.\n";
    // Looks at the entry itself and not at a link's target, so a dangling link also counts as
    // existing. This only refuses early, before a key is made; the rule is enforced by the
    // exclusive write further down.
    const fs::file_status st = fs::symlink_status(priv_path, ec);
    if (!ec && fs::exists(st)) {
        std::cerr << refusal;
        return 1;
    }
    std::string priv_text;
    std::string pub_text;
    const bool made = generate_release_key_pair(priv_text, pub_text);
    // The private text is X, Y and d with 64 hex digits each, 192 in all, and the public text is X
    // and Y, 128. The first 128 digits must therefore agree in both; case is ignored.
    if (!made || !is_hex_of_length(priv_text, 192) || !is_hex_of_length(pub_text, 128) ||
        ascii_lower(priv_text.substr(0, 128)) != ascii_lower(pub_text)) {
        wipe(priv_text);
        std::cerr << kKeygen << ": key generation failed (OpenSSL unavailable or returned a malformed key); "
                                "nothing written\n";
        return 1;
    }
    make_parent(priv_path);
    make_parent(pub_path);
    // The private half is created 0600 under a temporary name and moved into
    // place only if nothing stands there, so an existing key is never replaced,
    // even by a race with another writer.
    const platform::WriteResult wrote = platform::write_new_file(priv_path, priv_text, 0600);
    // Saved at once, because the wipe and the stream output may change errno before it is tested
    // for EEXIST.
    const int err = errno;
    wipe(priv_text);
    if (!wrote) {
        if (err == EEXIST)
            std::cerr << refusal;
        else
            std::cerr << kKeygen << ": cannot write " << priv_path << "; nothing written\n";
        return 1;
    }
    // The private key stays on disk when this fails. The public key is printed so that it can be
    // saved by hand, and it also forms the first 128 digits of the private file.
    if (!platform::write_file_atomic(pub_path, pub_text)) {
        std::cerr << kKeygen << ": wrote the private key " << priv_path << " but cannot write " << pub_path
                  << "; the public key is: " << pub_text << "\n";
        return 1;
    }
    std::cout << "public key: " << pub_text << "\n"
              << "wrote private key " << priv_path << "\n"
              << "wrote public key  " << pub_path << "\n";
    // Runs after the write and only warns; the exit code stays 0.
    const fs::path git = find_git_work_tree(priv_path);
    if (!git.empty())
        std::cout << "WARNING: the private key is INSIDE the git working tree " << git.string()
                  << " -- move it out now, before anything is committed.\n";
    std::cout << "WARNING: keep " << priv_path
              << " safe, backed up and OUT of the repository -- whoever holds it can ship code to every Zelkor "
                 "install, and losing it means no installed copy can be updated again.\n";
    return 0;
}

// Checks the texts and the installer before the key is read. From then on each way out must wipe
// priv_text first, so a new early return placed between reading and signing needs its own wipe.
// The files are written only after signing succeeded, and they are kept only if the self-check
// accepts them.
int cmd_update_sign(int argc, char** argv) {
    static constexpr std::string_view kValued[] = {"--installer", "--version", "--url",       "--key",
                                                   "--out",       "--notes",   "--notes-file"};
    static constexpr std::string_view kRequired[] = {"--installer", "--version", "--url", "--key", "--out"};
    static constexpr std::string_view kSwitches[] = {"--allow-insecure-url"};
    ToolArgs args;
    if (!parse_tool_args(kSign, argc, argv, kValued, kSwitches, args) ||
        !check_required_flags(kSign, args, kRequired))
        return 1;
    const std::string installer = value_of(args, "--installer");
    const std::string version = value_of(args, "--version");
    const std::string url = value_of(args, "--url");
    const std::string key_path = value_of(args, "--key");
    const fs::path out_dir = value_of(args, "--out");
    const bool insecure = has_switch(args, "--allow-insecure-url");
    auto fail = [](const std::string& text) {
        std::cerr << kSign << ": " << text << "\n";
        return 1;
    };
    if (given(args, "--notes") && given(args, "--notes-file")) return fail("give --notes or --notes-file, not both");
    VersionTriple triple;
    if (!parse_version(version, triple))
        return fail("--version \"" + version +
                    "\" is not a version the app can read (expected major.minor.patch, e.g. 0.2.4)");
    if (!insecure && ascii_lower(url.substr(0, 8)) != "https://")
        return fail(
            "--url must start with https:// (the app refuses anything else); --allow-insecure-url is for local "
            "tests only");
    std::error_code ec;
    if (!fs::is_regular_file(installer, ec)) return fail("installer not found: " + installer);
    // An empty installer is refused together with an unreadable size.
    const std::uintmax_t size = fs::file_size(installer, ec);
    if (ec || size == 0) return fail("cannot read the size of " + installer + " (or it is empty)");
    std::string key_file;
    if (!read_small_file(key_path, key_file)) return fail("cannot read the key file " + key_path);
    // Trimming lets a key file end in a line break. The raw copy is wiped right away, which leaves
    // priv_text as the one to look after.
    std::string priv_text = trim_isspace(key_file);
    wipe(key_file);
    if (!is_hex_of_length(priv_text, 192)) {
        wipe(priv_text);
        return fail(key_path +
                    " is not a private key file (expected 192 hex characters, X||Y||d, as update-keygen writes). "
                    "Is it the PUBLIC key?");
    }
    // Taken out now because the private text is gone by the time the self-check and the final key
    // comparison need the public half.
    const std::string public_half = ascii_lower(priv_text.substr(0, 128));
    std::string notes;
    if (given(args, "--notes")) {
        notes = value_of(args, "--notes");
    } else if (given(args, "--notes-file")) {
        const std::string notes_path = value_of(args, "--notes-file");
        if (!read_small_file(notes_path, notes)) {
            wipe(priv_text);
            return fail("cannot read --notes-file " + notes_path);
        }
        // The byte order mark has to go before trimming: its bytes are not white space and would
        // shield any blanks behind it. Notes shorter than three bytes just compare unequal. Text
        // from --notes is used as typed, without either step.
        if (notes.compare(0, 3, "\xEF\xBB\xBF") == 0) notes.erase(0, 3);
        notes = trim_isspace(notes);
    }
    const std::string name = fs::path(installer).filename().string();
    // A name mismatch here or in the url below is only a warning, and signing goes on.
    if (name.find(version) == std::string::npos)
        std::cerr << "WARNING: the installer file name " << name << " does not contain the version " << version
                  << "\n";
    const std::size_t slash = url.rfind('/');
    const std::string segment = slash == std::string::npos ? url : url.substr(slash + 1);
    if (segment != name)
        std::cerr << "WARNING: the url ends in \"" << segment << "\" but the installer is \"" << name
                  << "\" -- make sure the uploaded file is this one\n";
    std::string digest;
    if (!sha256_file(installer, digest) || !is_hex_of_length(digest, 64)) {
        wipe(priv_text);
        return fail("cannot hash " + installer);
    }
    // Lower case in the announcement and in this variable lets the self-check compare against it
    // directly.
    digest = ascii_lower(digest);
    const std::string text = announcement_text(notes, today_date_text(), digest, size, url, version);
    std::string signature;
    // The whole announcement text is passed for signing, not the installer's digest. The installer
    // is covered through the sha256 member inside that text, so changing the notes, the url or the
    // date also calls for a new signature.
    const bool signed_ok = sign_release_digest(text, priv_text, signature);
    wipe(priv_text);
    if (!signed_ok || !is_hex_of_length(signature, 128))
        return fail("signing failed (bad private key, or OpenSSL unavailable); nothing written");

    // The error is not tested here; if the folder is missing, the writes below fail and report it.
    fs::create_directories(out_dir, ec);
    const fs::path manifest_path = out_dir / "latest.json";
    const fs::path sig_path = out_dir / "latest.json.sig";
    if (!platform::write_file_atomic(manifest_path, text) || !platform::write_file_atomic(sig_path, signature))
        return fail("cannot write " + manifest_path.string() + " / " + sig_path.string());

    // An empty reason means success. The steps go from reading back, to comparing bytes, to
    // judging the content, and the first one that fails supplies the text.
    std::string reason;
    std::string text_back;
    std::string sig_back;
    update::Manifest parsed;
    if (!read_small_file(manifest_path.string(), text_back) || !read_small_file(sig_path.string(), sig_back)) {
        reason = "cannot read the written files back";
    } else if (text_back != text || sig_back != signature) {
        reason = "the files on disk differ from what was signed";
    } else {
        // Uses the public half of the key that signed, not the built-in one, so a test key can
        // pass too. The running version 0.0.0 stands in for an old copy, to which the release has
        // to appear as Newer.
        const UpdateCheckResult r = evaluate(text_back, sig_back, public_half, "0.0.0", insecure);
        parsed = r.manifest;
        if (r.verdict != UpdateVerdict::Newer)
            reason = "evaluate() says " + std::string(verdict_name(r.verdict)) + ": " + r.error;
        else if (ascii_lower(r.manifest.sha256) != digest || r.manifest.size != size || r.manifest.url != url ||
                 r.manifest.version != version)
            reason = "the manifest the app reads back does not match what was written";
    }
    if (!reason.empty()) {
        // Both files are removed so that a refused pair is not left ready for upload; errors of
        // the removal are ignored.
        fs::remove(manifest_path, ec);
        fs::remove(sig_path, ec);
        return fail("SELF-CHECK FAILED -- " + reason +
                    ". The app would refuse this release; latest.json and latest.json.sig were removed. Do NOT "
                    "publish.");
    }
    std::cout << "version   " << version << "\n"
              << "url       " << url << "\n"
              << "sha256    " << digest << "\n"
              << "size      " << size << " bytes\n"
              << "published " << parsed.published << "\n"
              << "wrote " << manifest_path.string() << "\n"
              << "wrote " << sig_path.string() << "\n"
              << "self-check: evaluate(running 0.0.0) = Newer, signature verified\n";
    // The self-check cannot notice a foreign key, as it used that key's own public half. This
    // comparison does, but it only warns.
    if (public_half != ascii_lower(kReleasePublicKeyHex))
        std::cout << "WARNING: this key is NOT the release key baked into this build (kReleasePublicKeyHex). "
                     "Copies built from this source will refuse this release as Invalid. Fine for a local test "
                     "key, wrong for a real release.\n";
    // The switch alone is not enough for the warning: with an https url it had no effect on this
    // manifest.
    if (insecure && ascii_lower(url.substr(0, 8)) != "https://")
        std::cout << "WARNING: non-https url -- installed copies will refuse this manifest; it is for local tests "
                     "(ZELKOR_UPDATE_URL) only.\n";
    std::cout << "Upload the installer, latest.json and latest.json.sig unchanged (binary mode).\n";
    return 0;
}

// Judges a manifest and signature without writing files. Exit code 0 covers both UpToDate and
// Newer, so a script that needs to tell them apart must read the verdict line; 1 means Invalid,
// bad arguments or an unreadable file.
int cmd_update_verify(int argc, char** argv) {
    static constexpr std::string_view kValued[] = {"--manifest", "--sig", "--public-key", "--public-key-file",
                                                   "--running"};
    static constexpr std::string_view kRequired[] = {"--manifest", "--sig"};
    static constexpr std::string_view kSwitches[] = {"--allow-insecure-url"};
    ToolArgs args;
    if (!parse_tool_args(kVerify, argc, argv, kValued, kSwitches, args) ||
        !check_required_flags(kVerify, args, kRequired))
        return 1;
    auto fail = [](const std::string& text) {
        std::cerr << kVerify << ": " << text << "\n";
        return 1;
    };
    if (given(args, "--public-key") && given(args, "--public-key-file"))
        return fail("give --public-key or --public-key-file, not both");
    // The label travels with the key so that the output shows which source was used; without a key
    // option the key built into this program applies.
    std::string key;
    std::string label;
    if (given(args, "--public-key")) {
        key = trim_isspace(value_of(args, "--public-key"));
        label = "--public-key";
    } else if (given(args, "--public-key-file")) {
        const std::string path = value_of(args, "--public-key-file");
        std::string text;
        if (!read_small_file(path, text)) return fail("cannot read --public-key-file " + path);
        key = trim_isspace(text);
        label = "--public-key-file";
    } else {
        key = kReleasePublicKeyHex;
        label = "built-in kReleasePublicKeyHex";
    }
    // Without --running the manifest is judged from 0.0.0, as in the signing self-check.
    const std::string running = given(args, "--running") ? value_of(args, "--running") : "0.0.0";
    VersionTriple triple;
    if (!parse_version(running, triple)) return fail("--running \"" + running + "\" is not a version (e.g. 0.2.3)");
    const std::string manifest_path = value_of(args, "--manifest");
    const std::string sig_path = value_of(args, "--sig");
    std::string text;
    std::string sig;
    // Both texts go to evaluate as read, without trimming, because the signature covers the exact
    // bytes of the manifest.
    if (!read_small_file(manifest_path, text)) return fail("cannot read " + manifest_path);
    if (!read_small_file(sig_path, sig)) return fail("cannot read " + sig_path);
    const UpdateCheckResult r = evaluate(text, sig, key, running, has_switch(args, "--allow-insecure-url"));
    std::cout << "verdict   " << verdict_name(r.verdict) << "\n";
    if (!r.error.empty()) std::cout << "reason    " << r.error << "\n";
    // Sixteen digits are enough to recognise a key; a shorter text is printed whole.
    std::cout << "key       " << label << " (" << key.substr(0, 16) << "...)\n"
              << "running   " << running << "\n";
    // Depends on the manifest having a version, not on the verdict, so the details can also appear
    // beside Invalid and help to find the reason.
    if (!r.manifest.version.empty()) {
        std::cout << "version   " << r.manifest.version << "\n"
                  << "url       " << r.manifest.url << "\n"
                  << "sha256    " << r.manifest.sha256 << "\n"
                  << "size      " << r.manifest.size << " bytes\n"
                  << "published " << r.manifest.published << "\n";
        if (!r.manifest.notes.empty()) std::cout << "notes     " << r.manifest.notes << "\n";
    }
    return r.verdict == UpdateVerdict::Invalid ? 1 : 0;
}

}  // namespace zelkor
