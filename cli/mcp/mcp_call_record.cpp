#include "cli/mcp/mcp_call_record.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

#include "cli/mcp/mcp_workspace.h"
#include "platform/files.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The name the server gives its records, by which a command tells one from any other
// descriptor 3 it may have been given.
constexpr const char* kRecordName = "zelkor-mcp-record";
// The most of a record the server reads: far more than the lines of any command.
constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;

enum class Hold { kNone, kBeforeRename, kAfterRename };

int g_record = -1;
Hold g_hold = Hold::kNone;
std::mutex g_record_mutex;  // one line at a time, whichever thread writes

// PATH absolute as the system walks it (links followed), or as written when it cannot be.
fs::path absolute_of(const fs::path& path) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    fs::path resolved;
    int err = 0;
    if (!ec && platform::resolve_path(here, path, resolved, err)) return resolved;
    return fs::absolute(path, ec);
}

// Writes LINE whole to the record; the refusal sentence for WHAT when it cannot.
std::string record_line(const std::string& line, const fs::path& what) {
    const std::lock_guard<std::mutex> lock(g_record_mutex);
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(g_record, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            return "cannot record the write of '" + what.string() + "' for the MCP server (" +
                   std::generic_category().message(err) + "), so it is not made";
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Where a held command says that it holds (a test waits for it), or empty.
std::string g_hold_mark;

[[noreturn]] void hold_for_good() {
    if (!g_hold_mark.empty()) {
        const int fd = ::open(g_hold_mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    for (;;) ::pause();
}

std::string record_temporary(const fs::path& target) {
    return record_line("temporary " + mcp_hex_text(absolute_of(target).native()) + "\n", target);
}

std::string record_replacing(const fs::path& target, std::uint64_t device, std::uint64_t inode) {
    std::string refusal =
        record_line("replacing " + mcp_hex_text(absolute_of(target).native()) + " " +
                        std::to_string(device) + " " + std::to_string(inode) + "\n",
                    target);
    if (refusal.empty() && g_hold == Hold::kBeforeRename) hold_for_good();
    return refusal;
}

void record_replaced(const fs::path&) {
    if (g_hold == Hold::kAfterRename) hold_for_good();
}

bool read_number(std::string_view text, std::uint64_t& out) {
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// The absolute path that HEX gives, or empty.
fs::path path_of(std::string_view hex) {
    std::string bytes;
    if (!mcp_hex_bytes(hex, bytes) || bytes.empty() || bytes[0] != '/') return {};
    return fs::path(bytes);
}

}  // namespace

bool mcp_record_child_writes() {
    const char* which = std::getenv(kMcpChildRecordVariable);
    if (which == nullptr || std::string_view(which) != std::to_string(kMcpChildRecordDescriptor)) {
        return false;
    }
    // Only the server's own record: whatever else a descriptor 3 may be is left alone.
    const std::string link = "/proc/self/fd/" + std::to_string(kMcpChildRecordDescriptor);
    char target[256];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string_view named(target, static_cast<std::size_t>(n));
    if (!named.starts_with(std::string("/memfd:") + kRecordName)) return false;
    // Nothing the command starts inherits it.
    ::fcntl(kMcpChildRecordDescriptor, F_SETFD, FD_CLOEXEC);
    g_record = kMcpChildRecordDescriptor;
    if (const char* hold = std::getenv(kMcpTestHoldVariable)) {
        const std::string_view text = hold;
        const std::string_view mode = text.substr(0, text.find(':'));
        g_hold = mode == "before-rename"  ? Hold::kBeforeRename
                 : mode == "after-rename" ? Hold::kAfterRename
                                          : Hold::kNone;
        if (g_hold != Hold::kNone && mode.size() < text.size()) {
            g_hold_mark = std::string(text.substr(mode.size() + 1));
        }
    }
    platform::WriteWatch watch;
    watch.making_temporary = record_temporary;
    watch.replacing = record_replacing;
    watch.replaced = record_replaced;
    platform::set_write_watch(watch);
    return true;
}

std::string mcp_record_folder(const fs::path& folder) {
    if (g_record < 0) return {};
    return record_line("folder " + mcp_hex_text(absolute_of(folder).native()) + "\n", folder);
}

McpCallRecord::McpCallRecord() {
    fd_ = ::memfd_create(kRecordName, MFD_CLOEXEC);
    if (fd_ < 0) error_ = errno;
}

McpCallRecord::~McpCallRecord() {
    if (fd_ >= 0) ::close(fd_);
}

void McpCallRecord::read() {
    folders_.clear();
    temporaries_.clear();
    replacements_.clear();
    if (fd_ < 0) return;
    std::string text;
    char chunk[65536];
    while (text.size() < kMaxRecordBytes) {
        const ssize_t n = ::pread(fd_, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        // A line cut short (the command was ended inside a write) says nothing sure.
        if (lf == std::string_view::npos) break;
        const std::string_view line = rest.substr(0, lf);
        rest.remove_prefix(lf + 1);
        std::vector<std::string_view> words;
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t space = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
        const fs::path path = words.size() >= 2 ? path_of(words[1]) : fs::path();
        if (path.empty()) continue;
        if (words[0] == "folder" && words.size() == 2) {
            folders_.push_back(path);
        } else if (words[0] == "temporary" && words.size() == 2) {
            temporaries_.push_back(path);
        } else if (words[0] == "replacing" && words.size() == 4) {
            Replacement r{path, 0, 0};
            if (read_number(words[2], r.device) && read_number(words[3], r.inode)) {
                replacements_.push_back(std::move(r));
            }
        }
    }
}

std::vector<fs::path> McpCallRecord::written() const {
    std::vector<fs::path> files;
    for (const Replacement& r : replacements_) {
        struct stat st{};
        if (::lstat(r.target.c_str(), &st) != 0 ||
            static_cast<std::uint64_t>(st.st_dev) != r.device ||
            static_cast<std::uint64_t>(st.st_ino) != r.inode) {
            continue;
        }
        bool listed = false;
        for (const fs::path& f : files) listed = listed || f == r.target;
        if (!listed) files.push_back(r.target);
    }
    return files;
}

void McpCallRecord::remove_leftovers() const {
    // The command has ended, so no temporary of its writes is held any more: the writer's
    // own removal of stale temporaries takes each of them.
    std::vector<fs::path> done;
    for (const fs::path& target : temporaries_) {
        bool seen = false;
        for (const fs::path& d : done) seen = seen || d == target;
        if (seen) continue;
        done.push_back(target);
        platform::remove_stale_temporaries(target);
    }
    // Deepest first (each folder is recorded before the ones inside it); rmdir takes only
    // an empty folder.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace zelkor
