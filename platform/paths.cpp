/*
 * Finds the program's own location, the working directory and the per-user folders, growing
 * buffers as needed and reporting failure as an empty value or nullopt. user_dir picks a base from
 * the XDG variables or the home directory, appends the program's folder and creates it on request.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/env.h"

namespace zelkor::platform {
namespace fs = std::filesystem;

fs::path executable_path() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // A result that exactly fills the buffer may be cut short, so only a shorter one is
        // accepted; otherwise the size doubles, up to 16 MiB.
        if (static_cast<size_t>(n) < buf.size()) {
            return fs::path(std::string(buf.data(), static_cast<size_t>(n)));
        }
        // readlink fills the buffer silently when the path is longer.
        if (buf.size() >= (std::size_t{1} << 24)) return {};
        buf.resize(buf.size() * 2);
    }
}

fs::path executable_dir() {
    return executable_path().parent_path();
}

std::string current_directory_utf8() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
        if (errno != ERANGE || buf.size() >= (std::size_t{1} << 24)) return {};
        buf.resize(buf.size() * 2);
    }
}

namespace {

std::optional<fs::path> home_dir() {
    if (auto h = get_env("HOME"); h && !h->empty() && h->front() == '/') return fs::path(*h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return fs::path(pw->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> xdg_base(const char* var, const char* fallback_below_home) {
    // A relative value is treated as unset: XDG_CONFIG_HOME=cfg leads to .config below home.
    if (auto v = get_env(var); v && !v->empty() && v->front() == '/') return fs::path(*v);
    if (!fallback_below_home) return std::nullopt;
    auto home = home_dir();
    if (!home) return std::nullopt;
    return *home / fallback_below_home;
}

// Climbs to the nearest existing ancestor, then creates downwards with mode 0700. Folders already
// there keep their mode.
bool make_private_dirs(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return true;
    if (p.has_parent_path() && p.parent_path() != p && !make_private_dirs(p.parent_path()))
        return false;
    if (::mkdir(p.c_str(), 0700) == 0) return true;
    // Another process may create the folder between the check and mkdir; that counts as success.
    return errno == EEXIST && fs::is_directory(p, ec);
}

}  // namespace

std::optional<fs::path> user_dir(UserDir kind, bool create) {
    std::optional<fs::path> base;
    switch (kind) {
        case UserDir::Config:
            base = xdg_base("XDG_CONFIG_HOME", ".config");
            break;
        case UserDir::Data:
            base = xdg_base("XDG_DATA_HOME", ".local/share");
            break;
        case UserDir::State:
            base = xdg_base("XDG_STATE_HOME", ".local/state");
            break;
        case UserDir::Runtime:
            base = xdg_base("XDG_RUNTIME_DIR", nullptr);
            // Runtime has no fallback below home, so it shares the State folder when its variable
            // is unusable.
            if (!base) return user_dir(UserDir::State, create);
            break;
    }
    if (!base) return std::nullopt;
    fs::path dir = *base / "zelkor";
    if (create && !make_private_dirs(dir)) return std::nullopt;
    return dir;
}

}  // namespace zelkor::platform
