// The temporary files of the safe writer: their names with the writer's mark, their creation,
// the ones a termination signal removes, and the removal of those that killed writes left
// behind (only files that carry the mark: a user's file named alike stays).
#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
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

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kRandomChars = 6;
constexpr std::size_t kMarkChars = 6;
// A temporary file's name holds at most this much of its target's name, so that it stays
// within the 255 bytes a name may have whatever the target is called.
constexpr std::size_t kTargetBytes = 255 - 1 - kTemporaryInfix.size() - kRandomChars - kMarkChars;

// The part of TARGET's name that its temporary files' names hold.
std::string name_part(const fs::path& target) {
    std::string name = target.filename().string();
    if (name.size() > kTargetBytes) name.resize(kTargetBytes);
    return name;
}
constexpr std::string_view kNameChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool is_name_char(char c) { return kNameChars.find(c) != std::string_view::npos; }

// The mark of a temporary file of TARGET_NAME whose random part is RANDOM: six characters
// hashed from both, so that a file named like a temporary file that the writer did not make
// carries them only by a chance of one in 62^6 (about 5.7e10).
std::string mark_of(std::string_view target_name, std::string_view random) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto add = [&h](std::string_view text) {
        for (const unsigned char c : text) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        h ^= 0xff;  // ends the part, so no two splits of one text hash alike
        h *= 0x100000001b3ull;
    };
    add("zelkor temporary file");
    add(target_name);
    add(random);
    // Every bit of the hash moves the remainders: 62 is no power of two.
    std::string mark;
    for (std::size_t i = 0; i < kMarkChars; ++i) {
        mark += kNameChars[h % kNameChars.size()];
        h /= kNameChars.size();
    }
    return mark;
}

// Six characters of 0-9, A-Z and a-z from the system's random source (a mix of a counter,
// the clock and the process id when it has none to give).
std::string random_name_chars() {
    unsigned char bytes[kRandomChars];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t x = counter.fetch_add(1) ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 20);
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string out;
    for (const unsigned char b : bytes) out += kNameChars[b % kNameChars.size()];
    return out;
}

// Removes the temporary files in FOLDER that killed writes left behind: the names that carry
// the writer's mark, of a target whose name WANTED accepts, except KEEP; regular files of this
// user that no writer holds locked. How many were removed.
template <class Wanted>
std::uint64_t remove_stale_in(const fs::path& folder, const std::string& keep, const Wanted& wanted) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    const int dfd = ::dirfd(dir);
    std::uint64_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == keep) continue;
        const std::string target = temporary_target_name(name);
        if (target.empty() || !wanted(target)) continue;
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

}  // namespace

std::string temporary_prefix(const fs::path& target) {
    // Built by appending: a sum that opens with a literal inserts at the front of the next
    // string, which GCC 12's -O2 bounds analysis takes for an overflowing copy.
    std::string prefix = ".";
    prefix += name_part(target);
    prefix += kTemporaryInfix;
    return prefix;
}

std::string temporary_name(const fs::path& target, std::string_view random) {
    std::string name = temporary_prefix(target);
    name += random;
    name += mark_of(name_part(target), random);
    return name;
}

std::string temporary_target_name(std::string_view name) {
    const std::size_t tail = kTemporaryInfix.size() + kRandomChars + kMarkChars;
    // A dot, at least one character of the target's name, the infix, the random part, the mark.
    if (name.size() < 2 + tail || name[0] != '.') return {};
    const std::size_t infix_at = name.size() - tail;
    if (name.substr(infix_at, kTemporaryInfix.size()) != kTemporaryInfix) return {};
    const std::string_view random = name.substr(infix_at + kTemporaryInfix.size(), kRandomChars);
    const std::string_view mark = name.substr(name.size() - kMarkChars);
    for (const char c : name.substr(infix_at + kTemporaryInfix.size()))
        if (!is_name_char(c)) return {};
    const std::string_view target = name.substr(1, infix_at - 1);
    if (mark != mark_of(target, random)) return {};
    return std::string(target);
}

int create_temporary_file(const fs::path& target, fs::path& temp, int& err) {
    const fs::path folder = folder_of(target);
    // A name taken already, or a file a removal of stale ones took between its creation and
    // its lock (the name then names another file or none), is made again under a new name.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = folder / temporary_name(target, random_name_chars());
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            err = errno;
            return -1;
        }
        // Locked for as long as it is being written: the lock tells a later removal of stale
        // temporary files that a writer still holds it.
        struct stat mine{}, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            temp = name;
            return fd;
        }
        ::close(fd);
    }
    err = EEXIST;
    return -1;
}

std::uint64_t remove_stale_temporaries(const fs::path& target, const fs::path& keep) {
    const std::string target_name = name_part(target);
    return remove_stale_in(folder_of(target), keep.filename().string(),
                           [&](const std::string& name) { return name == target_name; });
}

std::uint64_t remove_stale_temporaries_in(const fs::path& folder) {
    return remove_stale_in(folder, std::string(), [](const std::string&) { return true; });
}

}  // namespace zelkor::platform
