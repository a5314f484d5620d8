// The temporary files of the safe writer: their names, the ones a termination signal
// removes, and the removal of those that killed writes left behind.
#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zelkor::platform {
namespace fs = std::filesystem;

fs::path folder_of(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

namespace {

// The temporary files of the writes under way, for the termination handler: lock-free
// pointers to their names, so that the handler can read them whatever the process was doing.
// A write that finds every slot taken is left to the stale-file removal of the next save.
constexpr int kTemporarySlots = 64;
std::atomic<const char*> g_temporaries[kTemporarySlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

// Only async-signal-safe calls: unlink, then the signal's default action.
extern "C" void remove_temporaries_and_end(int sig) {
    for (auto& slot : g_temporaries) {
        if (const char* name = slot.load()) ::unlink(name);
    }
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

}  // namespace

int hold_temporary(const char* name) {
    for (int i = 0; i < kTemporarySlots; ++i) {
        const char* expected = nullptr;
        if (g_temporaries[i].compare_exchange_strong(expected, name)) return i;
    }
    return -1;
}

void let_go_of_temporary(int& slot) {
    if (slot >= 0) g_temporaries[slot].store(nullptr);
    slot = -1;
}

void remove_temporaries_on_termination_signals() {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa{};
        sa.sa_handler = remove_temporaries_and_end;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

std::string temporary_prefix(const fs::path& target) {
    // Built by appending: a sum that opens with a literal inserts at the front of the next
    // string, which GCC 12's -O2 bounds analysis takes for an overflowing copy.
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

std::uint64_t remove_stale_temporaries(const fs::path& target, const fs::path& keep) {
    const std::string prefix = temporary_prefix(target);
    const std::string kept = keep.filename().string();
    const fs::path folder = folder_of(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    const int dfd = ::dirfd(dir);
    std::uint64_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The names mkostemp makes: the prefix and six characters.
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix ||
            name == kept) {
            continue;
        }
        const int fd = ::openat(dfd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st{}, named{};
        // Only this user's regular files, and only those no writer holds.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev &&
            ::unlinkat(dfd, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace zelkor::platform
