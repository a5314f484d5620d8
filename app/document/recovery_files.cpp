/*
 * Keeps track of who wrote each autosave copy and picks the copies that may be offered for
 * recovery. The writer's process id, session and document go into a small text marker beside the
 * copy; listing reads that marker back and lets the caller's alive test, or the copy's age when no
 * id can be read, decide. A declined copy is renamed into a subfolder, and its marker is deleted
 * only after the rename worked. Nothing is held in memory between calls, so the file system is the
 * only shared state.
 */
#include "app/document/recovery_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/no_replace.h"

namespace zelkor {

namespace fs = std::filesystem;

namespace {

// A marker holds a process id, a session and a path (a path of 4096 bytes takes at most three
// times that written out); more is not ours.
constexpr std::size_t kMaxMarkerBytes = 16384;

// Whether anything (a link included, dangling or not) stands at PATH; a
// status query that fails counts as nothing.
bool present(const fs::path& path) {
    // symlink_status looks at the link itself, so a dangling link still counts as present.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The unsigned decimal number at the start of TEXT (white space skipped); 0 when there is
// none or it passes 32 bits.
std::uint32_t leading_pid(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // 64 bits wide and tested after each digit, so the sum cannot wrap: it stops at the first
    // value above 4294967295.
    std::uint64_t n = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
        digits = true;
        if (n > 0xFFFFFFFFull) return 0;
    }
    return digits ? static_cast<std::uint32_t>(n) : 0;
}

// A line of a marker: '%', line feed and carriage return written as %25, %0A and %0D.
std::string encode_line(const std::string& text) {
    // A line feed in a path would otherwise start a new marker line. '%' is escaped too, so that
    // decoding is exact: a name holding the characters "%0A" is written "%250A".
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
    return out;
}

std::string decode_line(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One pass from left to right, so "%250A" gives "%0A" and not a line feed. Any other '%'
        // is kept as it stands; near the end substr just returns fewer characters, which match no
        // code.
        const std::string_view code = text.substr(i, 3);
        if (code == "%25" || code == "%0A" || code == "%0D") {
            out += code == "%25" ? '%' : code == "%0A" ? '\n' : '\r';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool is_zelk_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext == ".zelk";
}

}  // namespace

fs::path owner_marker_path(const fs::path& path) {
    fs::path marker = path;
    // Appended, not put in place of the extension: house.zelk gets house.zelk.owner, whose
    // extension is .owner, so the listing does not take a marker for a copy.
    marker += ".owner";
    return marker;
}

bool write_owner_marker(const fs::path& path, const CopyOwner& owner) {
    std::string text = std::to_string(owner.pid) + "\n";
    if (!owner.session.empty()) text += "session " + encode_line(owner.session) + "\n";
    if (!owner.document.empty()) text += "document " + encode_line(owner.document) + "\n";
    return platform::write_file_atomic(owner_marker_path(path), text).ok;
}

CopyOwner read_owner_marker(const fs::path& path) {
    CopyOwner owner;
    std::string text;
    if (!platform::read_file(owner_marker_path(path), text, kMaxMarkerBytes)) return owner;
    owner.pid = leading_pid(text);
    if (owner.pid == 0) return owner;
    std::string_view rest = text;
    // Each turn drops the text up to the next line feed, the first one removing the id line. Lines
    // with another prefix are ignored, a repeated one overwrites the earlier value, and a last
    // line without a line feed is still read.
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        rest.remove_prefix(end + 1);
        const std::string_view line = rest.substr(0, rest.find('\n'));
        if (line.rfind("session ", 0) == 0) owner.session = decode_line(line.substr(8));
        if (line.rfind("document ", 0) == 0) owner.document = decode_line(line.substr(9));
    }
    return owner;
}

bool remove_with_owner_marker(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(owner_marker_path(path), ec);
    // Judged by what is left on disk, not by the error codes, so files that were already gone
    // count as removed.
    return !present(path) && !present(owner_marker_path(path));
}

std::vector<RecoveryCandidate> list_recovery_candidates(const fs::path& folder, const AliveTest& alive,
                                                        std::int64_t now, std::int64_t max_age) {
    std::vector<RecoveryCandidate> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        // lstat: a link in the folder is never taken for a copy.
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || !is_zelk_extension(p))
            continue;
        const std::int64_t written = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        const CopyOwner owner = read_owner_marker(p);
        // A readable id settles the matter without the age: a running owner hides the copy, an
        // ended one leaves it on offer however old. With an empty ALIVE every owner counts as
        // ended.
        if (owner.pid != 0) {
            if (alive && alive(owner)) continue;
        } else if (now - written > max_age) {
            continue;
        }
        out.push_back({p, written, recovery_display_name(p), owner.document});
    }
    std::sort(out.begin(), out.end(), [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
        if (a.written_unix != b.written_unix) return a.written_unix > b.written_unix;
        return a.path < b.path;
    });
    return out;
}

std::string recovery_display_name(const fs::path& path) {
    std::string name = path.filename().stem().string();
    if (name.empty()) return "Untitled";
    // Only the last dash counts, and any run of hex digits after it is cut: "my-house-c0ffee"
    // gives "my-house" and "house-2" gives "house", while "house-plan" stays whole because 'p' is
    // no hex digit.
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= name.size()) return name;
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return name;
    }
    return name.substr(0, dash);
}

fs::path move_to_discarded(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    const fs::path folder = path.parent_path() / "discarded";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A link named "discarded" is refused, so copies are not moved to wherever it leads.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return {};
    const std::string stem = path.filename().stem().string();
    const std::string ext = path.filename().extension().string();
    for (int n = 1; n <= 9999; ++n) {
        const fs::path target = n == 1 ? folder / path.filename() : folder / (stem + " (" + std::to_string(n) + ")" + ext);
        // Never replaces: a name taken meanwhile by another process is skipped.
        if (platform::rename_without_replacing(path, target)) {
            fs::remove(owner_marker_path(path), ec);
            return target;
        }
        // errno still belongs to the rename here. Only a taken name is worth another number; any
        // other error ends the search with the copy and its marker in place.
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace zelkor
