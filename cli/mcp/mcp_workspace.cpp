#include "cli/mcp/mcp_workspace.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cli/command_registry.h"
#include "cli/console_text.h"
#include "cli/flag_scan.h"
#include "cli/mcp/mcp_file_kinds.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// One path that a call names: how the client wrote it, what names it in a refusal, and
// whether the command may write there.
struct NamedPath {
    std::string text;
    std::string label;
    PathUse use = PathUse::kRead;
};

bool resolved_folder(const fs::path& base, const fs::path& path, fs::path& out) {
    int err = 0;
    if (!platform::resolve_path(base, path, out, err)) return false;
    struct stat st{};
    return ::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void add_unique(std::vector<fs::path>& list, const fs::path& p) {
    for (const fs::path& q : list) {
        if (q == p) return;
    }
    list.push_back(p);
}

// The value after every word of a flag that takes a path, whatever flag the word may be
// the value of itself (so a command that reads its own flags is covered too), and the bare
// argument that the flag scan turns into the model to read.
std::vector<NamedPath> named_paths(const std::vector<std::string>& items) {
    std::vector<NamedPath> paths;
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        const PathUse use = flag_path_use(items[i]);
        if (use != PathUse::kNone) paths.push_back({items[i + 1], items[i], use});
    }
    const std::string& command = items.front();
    const CommandSpec* spec = nullptr;
    for (const CommandSpec& s : command_registry()) {
        if (!s.words.empty() && names_command(s, command)) spec = &s;
    }
    if (spec != nullptr && spec->early == nullptr && spec->positional) {
        const std::vector<std::string> args(items.begin() + 1, items.end());
        CliOptions options;
        options.command = command;
        std::string refusal;
        scan_flags(args, ScanContext{command, is_render_family(command)}, true, options, refusal);
        if (!options.in.empty()) paths.push_back({options.in, "the model", PathUse::kRead});
    }
    return paths;
}

// The hidden entry of a home folder that RESOLVED lies at or inside, when no root lies
// inside that entry (a server started there was given it on purpose).
bool in_hidden_home_entry(const McpWorkspace& w, const fs::path& resolved) {
    for (const fs::path& home : w.homes) {
        if (!platform::path_is_inside(home, resolved) || resolved == home) continue;
        const fs::path rest = resolved.lexically_relative(home);
        if (rest.empty()) continue;
        const std::string first = rest.begin()->string();
        if (first.empty() || first[0] != '.') continue;
        const fs::path entry = home / first;
        bool granted = false;
        for (const fs::path& root : w.roots) granted = granted || platform::path_is_inside(entry, root);
        if (!granted) return true;
    }
    return false;
}

std::string outside(const McpWorkspace& w, const std::string& label, const std::string& text) {
    return label + " " + quoted_path(text) +
           " lies outside the folders this server works in (" + mcp_roots_text(w) +
           "); use a path inside them.";
}

bool inside_a_root(const McpWorkspace& w, const fs::path& resolved) {
    for (const fs::path& root : w.roots) {
        if (platform::path_is_inside(root, resolved)) return true;
    }
    return false;
}

// The hidden folder (".git", ".ssh", ".config") that RESOLVED lies inside, below every
// root that holds it, or empty. RESOLVED itself counts when it is a folder: a command
// would write inside it.
std::string hidden_folder_in_roots(const McpWorkspace& w, const fs::path& resolved, bool is_folder) {
    std::string hidden;
    for (const fs::path& root : w.roots) {
        if (!platform::path_is_inside(root, resolved)) continue;
        const fs::path rest = resolved.lexically_relative(root);
        std::string found;
        std::size_t left = static_cast<std::size_t>(std::distance(rest.begin(), rest.end()));
        for (const fs::path& part : rest) {
            --left;
            const std::string name = part.string();
            if ((left > 0 || is_folder) && name.size() > 1 && name[0] == '.' && name != "..") {
                found = name;
                break;
            }
        }
        if (found.empty()) return {};  // a root that holds it without a hidden folder
        if (hidden.empty()) hidden = found;
    }
    return hidden;
}

constexpr const char* kOwnKindOnly = "; the server writes over a file only with one of its own kind.";

// What a write over RESOLVED (inside the roots) would break, as the end of a sentence that
// starts with the path; nullopt when none. AS_FOLDER: RESOLVED is a folder to be made (or
// one that is there), which counts as a place written in even before it exists.
std::optional<std::string> write_hazard(const McpWorkspace& w, const fs::path& resolved,
                                        bool as_folder) {
    if (in_hidden_home_entry(w, resolved)) {
        return " is a hidden file or folder of a home folder; the server does not write there.";
    }
    struct stat st{};
    const bool exists = ::stat(resolved.c_str(), &st) == 0;
    if (const std::string hidden =
            hidden_folder_in_roots(w, resolved, as_folder || (exists && S_ISDIR(st.st_mode)));
        !hidden.empty()) {
        return " lies in the hidden folder " + quoted_path(hidden) +
               "; the server does not write in hidden folders.";
    }
    // A new file, or a folder (where a file stands the folder cannot be made anyway).
    if (!exists || as_folder) return std::nullopt;
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
            return " is an executable file; the server does not write over programs.";
        }
        platform::ReadableFile file;
        char buffer[platform::kWriteRuleHeadBytes];
        const std::int64_t n =
            file.open(resolved) ? file.read(buffer, sizeof buffer, resolved) : -1;
        if (n < 0) {
            return " cannot be read to tell what it holds (" + file.error() +
                   "); the server does not write over it.";
        }
        const std::string mismatch = mcp_kind_mismatch(
            resolved, std::string_view(buffer, static_cast<std::size_t>(n)), file.size());
        if (!mismatch.empty()) return mismatch + kOwnKindOnly;
        return std::nullopt;
    }
    // A folder is where commands that write several files put them.
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return " is " + std::string(platform::file_kind_text(platform::file_kind(resolved))) +
           "; the server writes only regular files.";
}

// The refusal of one path, or nullopt.
std::optional<std::string> check_path(const McpWorkspace& w, const fs::path& folder,
                                      const NamedPath& p) {
    fs::path resolved;
    int err = 0;
    if (!platform::resolve_path(folder, p.text, resolved, err)) {
        return p.label + " " + quoted_path(p.text) + " cannot be resolved: " +
               std::strerror(err) + ".";
    }
    if (!inside_a_root(w, resolved)) return outside(w, p.label, p.text);
    if (p.use != PathUse::kWrite) return std::nullopt;
    if (std::optional<std::string> hazard = write_hazard(w, resolved, false)) {
        return p.label + " " + quoted_path(p.text) + *hazard;
    }
    return std::nullopt;
}

// The workspace of a command started by the server (when CONFINED), and the folders of
// the program's own per-user files.
bool g_confined = false;
McpWorkspace g_child_workspace;
std::vector<fs::path> g_own_folders;

bool in_own_folder(const fs::path& resolved) {
    for (const fs::path& own : g_own_folders) {
        if (platform::path_is_inside(own, resolved)) return true;
    }
    return false;
}

std::string child_write_rule(const fs::path& named, const fs::path& resolved,
                             const std::string* new_head, std::uint64_t new_size) {
    if (in_own_folder(resolved)) return {};
    if (std::optional<std::string> refusal =
            mcp_write_refusal(g_child_workspace, named.string(), resolved)) {
        return *refusal;
    }
    // About to replace a file of its kind: what replaces it must be of that kind too (an
    // empty file of a kind without a mark is all that such a kind may replace, and no
    // bytes tell what takes its place).
    const McpFileKind* kind = mcp_file_kind(resolved);
    if (new_head != nullptr && (kind == nullptr || kind->holds != nullptr) &&
        !mcp_kind_mismatch(resolved, *new_head, new_size).empty()) {
        return quoted_path(named.string()) + " is " +
               std::string(kind != nullptr ? kind->name : "a file") +
               ", and the command would write something else over it" + kOwnKindOnly;
    }
    return {};
}

}  // namespace

McpWorkspace mcp_workspace(const std::string& server_folder, const char* roots_variable,
                           const char* home_variable, std::vector<std::string>* notes) {
    McpWorkspace w;
    fs::path base;
    if (!server_folder.empty() && resolved_folder("/", server_folder, base)) {
        w.roots.push_back(base);
    }
    w.folder = base.empty() ? fs::path("/") : base;
    if (roots_variable != nullptr) {
        const std::string_view list = roots_variable;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string_view::npos) end = list.size();
            const std::string entry(list.substr(start, end - start));
            start = end + 1;
            if (entry.empty()) continue;
            fs::path root;
            if (!base.empty() || fs::path(entry).is_absolute()) {
                if (resolved_folder(base.empty() ? fs::path("/") : base, entry, root)) {
                    add_unique(w.roots, root);
                    continue;
                }
            }
            if (notes != nullptr) {
                notes->push_back("ZELKOR_MCP_ROOTS: " + quoted_path(entry) +
                                 " is not a folder; left out.");
            }
        }
    }
    std::vector<std::string> homes;
    if (home_variable != nullptr && home_variable[0] == '/') homes.emplace_back(home_variable);
    struct passwd entry{};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        homes.emplace_back(found->pw_dir);
    }
    for (const std::string& home : homes) {
        fs::path resolved;
        int err = 0;
        if (platform::resolve_path("/", home, resolved, err)) add_unique(w.homes, resolved);
    }
    return w;
}

McpWorkspace mcp_workspace_of_process(const std::string& server_folder,
                                      std::vector<std::string>* notes) {
    return mcp_workspace(server_folder, std::getenv("ZELKOR_MCP_ROOTS"), std::getenv("HOME"),
                         notes);
}

std::string mcp_roots_text(const McpWorkspace& workspace) {
    std::string text;
    for (const fs::path& root : workspace.roots) {
        if (!text.empty()) text += ", ";
        text += quoted_path(root);
    }
    return text.empty() ? "none" : text;
}

std::string mcp_hex_text(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

bool mcp_hex_bytes(std::string_view text, std::string& out) {
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    if (text.size() % 2 != 0) return false;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]);
        const int lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

std::string mcp_child_roots_text(const McpWorkspace& workspace) {
    std::string text;
    for (const fs::path& root : workspace.roots) {
        if (!text.empty()) text += ',';
        text += mcp_hex_text(root.native());
    }
    return text;
}

std::optional<std::string> mcp_write_refusal(const McpWorkspace& workspace,
                                             const std::string& named, const fs::path& resolved,
                                             bool as_folder) {
    if (!inside_a_root(workspace, resolved)) return outside(workspace, "", named).substr(1);
    if (std::optional<std::string> hazard = write_hazard(workspace, resolved, as_folder)) {
        return quoted_path(named) + *hazard;
    }
    return std::nullopt;
}

bool mcp_confine_child_writes() {
    const char* text = std::getenv(kMcpChildRootsVariable);
    if (text == nullptr) return false;
    McpWorkspace w = mcp_workspace("", nullptr, std::getenv("HOME"));
    const std::string_view list = text;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view piece = list.substr(start, end - start);
        start = end + 1;
        std::string root;
        // Only whole, absolute roots count; a damaged entry leaves fewer places to write.
        if (mcp_hex_bytes(piece, root) && !root.empty() && root[0] == '/')
            w.roots.emplace_back(root);
    }
    for (const platform::UserDir kind : {platform::UserDir::Config, platform::UserDir::Data,
                                         platform::UserDir::State, platform::UserDir::Runtime}) {
        fs::path resolved;
        int err = 0;
        if (const std::optional<fs::path> own = platform::user_dir(kind, false);
            own && platform::resolve_path("/", *own, resolved, err)) {
            g_own_folders.push_back(resolved);
        }
    }
    g_child_workspace = std::move(w);
    g_confined = true;
    platform::set_write_rule(child_write_rule);
    return true;
}

std::string mcp_child_folder_refusal(const fs::path& folder) {
    if (!g_confined) return {};
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    fs::path resolved;
    int err = 0;
    if (ec || !platform::resolve_path(here, folder, resolved, err)) {
        return "cannot tell where " + quoted_path(folder.string()) +
               " lies, so no folder is made there";
    }
    if (in_own_folder(resolved)) return {};
    return mcp_write_refusal(g_child_workspace, folder.string(), resolved, true).value_or("");
}

std::optional<std::string> mcp_check_run_paths(const McpWorkspace& workspace,
                                               const std::vector<std::string>& items,
                                               const std::string& folder, bool cwd_given) {
    fs::path resolved_cwd;
    int err = 0;
    bool inside = false;
    if (platform::resolve_path(workspace.folder, folder, resolved_cwd, err)) {
        for (const fs::path& root : workspace.roots) {
            inside = inside || platform::path_is_inside(root, resolved_cwd);
        }
    }
    if (!inside) return outside(workspace, cwd_given ? "\"cwd\"" : "The server folder", folder);
    for (const NamedPath& p : named_paths(items)) {
        if (std::optional<std::string> refusal = check_path(workspace, resolved_cwd, p)) {
            return refusal;
        }
    }
    return std::nullopt;
}

}  // namespace zelkor
