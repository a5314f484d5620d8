#include "platform/files.h"
#include "platform/memory.h"
#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

namespace zelkor::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// Pieces of at least this many bytes go to the file as they are, not through the buffer: a
// large file made in blocks would otherwise be copied once more on its way.
constexpr std::size_t kDirectWrite = 64 << 10;
// A long write hands its dirty pages to the disk every this many bytes, so that the fsync at
// its end waits for the last of them rather than for the whole file.
constexpr off_t kWritebackStep = off_t{8} << 20;
// A replaced file of at least this many bytes on disk is closed by the releaser's thread: the
// last close gives its blocks back, which takes about half a millisecond a megabyte on a
// disk that discards what is freed.
constexpr std::int64_t kReleaseAside = std::int64_t{1} << 20;

// Closes the replaced files handed to it, one after another, on a thread of its own that
// lives from the first hand-over to the end of the process: a writer's commit and its
// destruction then never wait for the freeing, which overlaps whatever the program does next.
// Nothing is lost by the wait's move: the new file is on disk under its name before its
// predecessor is handed over, and what the close frees is only the old file's blocks. The one
// releaser is destroyed at exit, after the files still queued are closed; a write committed
// later than that (by another object's destruction), or in a child forked from the process
// (the thread stays with the parent), closes its replaced file itself.
class ReplacedFileReleaser {
  public:
    ~ReplacedFileReleaser() {
        // A forked child leaves the parent's thread, lock and wake-ups as they are: it has
        // their records but not the thread, and waiting on them (even to destroy them) would
        // wait for ever.
        if (!forked_away() && state_ != nullptr) {
            if (state_->thread.joinable()) {
                {
                    std::lock_guard lock(state_->mutex);
                    state_->stopping = true;
                }
                state_->wake.notify_all();
                state_->thread.join();
            }
            delete state_;
        }
        gone().store(true);
    }

    // The releaser, or null once it has been destroyed at exit.
    static ReplacedFileReleaser* get() {
        if (gone().load()) return nullptr;
        static ReplacedFileReleaser releaser;
        return &releaser;
    }

    // Queues FD to be closed; false when no thread or memory could be had, or in a forked
    // child (the caller closes it then).
    bool hand_over(int fd) {
        if (state_ == nullptr || forked_away()) return false;
        State& st = *state_;
        std::lock_guard lock(st.mutex);
        try {
            if (!st.thread.joinable()) {
                // Marked first: a child forked once the thread may run never takes the lock.
                owner_.store(::getpid());
                st.thread = std::thread([&st] { run(st); });
            }
            st.queued.push_back(fd);
        } catch (const std::exception&) {
            return false;
        }
        st.wake.notify_all();
        return true;
    }

    // Waits until every file handed over so far is closed.
    void settle() {
        if (state_ == nullptr || forked_away()) return;
        State& st = *state_;
        std::unique_lock lock(st.mutex);
        st.settled.wait(lock, [&st] { return st.queued.empty() && !st.closing; });
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable settled;
        std::vector<int> queued;
        bool closing = false;
        bool stopping = false;
        std::thread thread;
    };

    ReplacedFileReleaser() : state_(new (std::nothrow) State) {}

    static std::atomic<bool>& gone() {
        static std::atomic<bool> flag{false};
        return flag;
    }

    // In a child forked after the thread started.
    bool forked_away() const {
        const pid_t owner = owner_.load();
        return owner != 0 && owner != ::getpid();
    }

    static void run(State& st) {
        std::unique_lock lock(st.mutex);
        for (;;) {
            st.wake.wait(lock, [&st] { return st.stopping || !st.queued.empty(); });
            if (st.queued.empty()) return;  // stopping, with nothing left to close
            const int fd = st.queued.front();
            st.queued.erase(st.queued.begin());
            st.closing = true;
            lock.unlock();
            ::close(fd);
            lock.lock();
            st.closing = false;
            if (st.queued.empty()) st.settled.notify_all();
        }
    }

    std::atomic<pid_t> owner_{0};  // the process whose thread closes the files, once started
    State* state_;                 // null when there was no memory for it
};

// Starts the disk write of what FD's last write of N bytes (ending at byte END) finished of a
// whole writeback step, without waiting. Only a start: an error shows at the fsync that every
// commit makes.
void start_writeback(int fd, off_t end, std::size_t n) {
    const off_t begin = end - static_cast<off_t>(n);
    if (begin / kWritebackStep == end / kWritebackStep) return;
    const off_t from = begin / kWritebackStep * kWritebackStep;
    static_cast<void>(::sync_file_range(fd, from, end - from, SYNC_FILE_RANGE_WRITE));
}

std::string errno_text(int err) { return std::strerror(err); }

bool write_all(int fd, const char* p, std::size_t n, int& err) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (w == 0) {
            err = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The file mode creation mask as the kernel reports it in /proc/self/status; when that line
// is missing, by setting and restoring the mask, which is safe only while the program runs
// one thread: it is read so once, before main.
mode_t read_creation_mask() {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Saves run on worker threads: setting the mask there, even for a moment, would give files
// that another thread creates meanwhile the wrong permissions.
const mode_t kCreationMaskAtStart = read_creation_mask();

WriteRule g_write_rule = nullptr;
WriteWatch g_write_watch;

FileKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISFIFO(mode)) return FileKind::pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

ReadProblem problem_of(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return ReadProblem::missing;
        case EACCES:
        case EPERM:
            return ReadProblem::permission;
        default:
            return ReadProblem::failed;
    }
}

// Follows the chain of symbolic links that PATH starts, as far as it goes (a
// link to a file not yet made ends at that name). False with ERR on a link
// that cannot be read or a chain longer than the system's own limit.
bool resolve_links(fs::path& path, int& err) {
    constexpr int kMaxHops = 40;  // the kernel's limit for one path walk
    std::vector<char> buf(PATH_MAX + 1);
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) {
            err = errno;
            return false;
        }
        if (static_cast<std::size_t>(n) >= buf.size()) {
            err = ENAMETOOLONG;
            return false;
        }
        const fs::path link(std::string(buf.data(), static_cast<std::size_t>(n)));
        path = link.is_absolute() ? link : folder_of(path) / link;
    }
    err = ELOOP;
    return false;
}

}  // namespace

void set_write_rule(WriteRule rule) { g_write_rule = rule; }
void set_write_watch(const WriteWatch& watch) {
    g_write_watch = watch;
}

bool resolve_path(const fs::path& base, const fs::path& path, fs::path& out, int& err) {
    constexpr int kMaxHops = 40;  // the kernel's limit for one path walk
    // The parts still to walk, the next one last.
    std::vector<std::string> pending;
    auto push_parts = [&pending](const fs::path& p) {
        std::vector<std::string> parts;
        for (const fs::path& part : p) parts.push_back(part.string());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    push_parts(path.is_absolute() ? path : base / path);
    fs::path resolved = "/";
    bool missing = false;
    int hops = 0;
    std::vector<char> buf(PATH_MAX + 1);
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part.empty() || part == "." || part == "/") continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        fs::path candidate = resolved / part;
        struct stat st{};
        if (missing || ::lstat(candidate.c_str(), &st) != 0) {
            // Nothing there (or nothing this user may look at): no link can redirect the
            // rest, which is then what the system would create or fail to open.
            missing = true;
            resolved = std::move(candidate);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = std::move(candidate);
            continue;
        }
        if (++hops > kMaxHops) {
            err = ELOOP;
            return false;
        }
        const ssize_t n = ::readlink(candidate.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const fs::path link(std::string(buf.data(), static_cast<std::size_t>(n)));
        if (link.is_absolute()) resolved = "/";
        push_parts(link);
    }
    out = std::move(resolved);
    return true;
}

bool path_is_inside(const fs::path& folder, const fs::path& path) {
    const std::string& f = folder.native();
    const std::string& p = path.native();
    if (f == "/") return !p.empty() && p[0] == '/';
    return p.size() >= f.size() && p.compare(0, f.size(), f) == 0 &&
           (p.size() == f.size() || p[f.size()] == '/');
}

FileKind file_kind(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return FileKind::missing;
    return kind_of_mode(st.st_mode);
}

std::string_view file_kind_text(FileKind kind) {
    switch (kind) {
        case FileKind::folder:
            return "a folder";
        case FileKind::pipe:
            return "a pipe (FIFO)";
        case FileKind::device:
            return "a device";
        case FileKind::socket:
            return "a socket";
        case FileKind::missing:
            return "missing";
        case FileKind::regular:
            return "a regular file";
        case FileKind::other:
            break;
    }
    return "not a regular file";
}

ReadableFile::~ReadableFile() { close(); }

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), failure_(other.failure_), error_(std::move(other.error_)) {
    other.fd_ = -1;
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        failure_ = other.failure_;
        error_ = std::move(other.error_);
        other.fd_ = -1;
    }
    return *this;
}

void ReadableFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ReadableFile::refuse(const fs::path& path, ReadProblem problem, int err) {
    failure_.problem = problem;
    failure_.error_number = err;
    const std::string name = "'" + path.string() + "'";
    if (problem == ReadProblem::not_a_file) {
        const FileKind kind = failure_.kind;
        error_ = name + (kind == FileKind::other ? " is not a regular file"
                                                  : " is " + std::string(file_kind_text(kind)) +
                                                        ", not a regular file");
    } else {
        error_ = "cannot open " + name + ": " + errno_text(err);
    }
    return false;
}

bool ReadableFile::open(const fs::path& path) {
    close();
    size_ = 0;
    failure_ = ReadFailure{};
    error_.clear();
    // The kind is looked at before the open, since opening a FIFO or a device
    // can block or act on the device.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        return refuse(path, problem_of(err), err);
    }
    failure_.kind = kind_of_mode(st.st_mode);
    if (failure_.kind != FileKind::regular) return refuse(path, ReadProblem::not_a_file, 0);
    // Non-blocking and without taking a terminal, in case the path was swapped
    // for something else after the look.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        failure_.kind = FileKind::missing;
        return refuse(path, problem_of(err), err);
    }
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return refuse(path, ReadProblem::failed, err);
    }
    failure_.kind = kind_of_mode(st.st_mode);
    if (failure_.kind != FileKind::regular) {
        ::close(fd);
        return refuse(path, ReadProblem::not_a_file, 0);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t ReadableFile::read(char* buffer, std::size_t size, const fs::path& path) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        const int err = errno;
        failure_.problem = ReadProblem::failed;
        failure_.error_number = err;
        error_ = "cannot read '" + path.string() + "': " + errno_text(err);
        return -1;
    }
}

std::int64_t ReadableFile::read_at(char* buffer, std::size_t size, std::uint64_t offset) const {
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

// Commits a long file to disk while it is still being written: each time the writer has
// handed the file another writeback step of bytes, a thread of its own runs fdatasync, so that
// the flush of the disk's cache, which takes time in proportion to what it flushes, is spread
// over the writing instead of all waited for at its end. Only ever more syncs than the commit
// makes alone: the commit's own fsync still follows. The first failed sync's error number is
// kept and stops the syncing: that error is reported once for the open file, so the final
// fsync alone might not see it, and the write must fail with it.
class AtomicFileWriter::EarlySync {
  public:
    explicit EarlySync(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~EarlySync() { stop(); }
    EarlySync(const EarlySync&) = delete;
    EarlySync& operator=(const EarlySync&) = delete;

    // The file now holds BYTES bytes.
    void wrote(std::uint64_t bytes) {
        {
            std::lock_guard lock(mutex_);
            written_ = bytes;
        }
        wake_.notify_one();
    }
    // Waits for the sync under way, if any, and ends the thread; the error number of a failed
    // sync, else 0.
    int stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        return error_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] {
                return stopping_ || written_ - synced_ >= static_cast<std::uint64_t>(kWritebackStep);
            });
            if (stopping_) return;
            const std::uint64_t upto = written_;
            lock.unlock();
            const int err = ::fdatasync(fd_) == 0 ? 0 : errno;
            lock.lock();
            if (err != 0) {
                error_ = err;
                return;
            }
            synced_ = upto;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t written_ = 0;
    std::uint64_t synced_ = 0;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;  // last: it starts once the rest is set up
};

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) {
        error_ = "no file name in '" + target_.string() + "'";
        return;
    }
    // A link stays a link: the file it points to is the one replaced.
    name_ = target_.string();
    const std::string& named = name_;
    int link_err = 0;
    if (!resolve_links(target_, link_err)) {
        fail("cannot follow the link '" + named + "'", link_err);
        return;
    }
    if (target_.filename().empty() || target_.filename() == "." || target_.filename() == "..") {
        error_ = "'" + named + "' does not name a file";
        return;
    }
    // Only a regular file is replaced: a rename over a device, a FIFO or a
    // socket would turn it into a plain file.
    struct stat old{};
    const bool exists = ::lstat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        const FileKind kind = kind_of_mode(old.st_mode);
        error_ = "'" + named + "' is " +
                 (kind == FileKind::other ? std::string("something other than a regular file")
                                          : std::string(file_kind_text(kind))) +
                 ", not a regular file, so it is not replaced";
        return;
    }
    if (g_write_rule != nullptr) {
        std::error_code ec;
        const fs::path here = fs::current_path(ec);
        fs::path resolved;
        int err = 0;
        if (ec || !resolve_path(here, target_, resolved, err)) {
            error_ = "cannot tell where '" + named + "' lies, so it is not written";
            return;
        }
        std::string refusal = g_write_rule(named, resolved, nullptr, 0);
        if (!refusal.empty()) {
            error_ = std::move(refusal);
            return;
        }
        resolved_ = std::move(resolved);
    }
    // A file the user may not write is not replaced behind their back, although the
    // folder would allow the rename.
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        fail("'" + named + "' is not writable", errno);
        return;
    }
    if (g_write_watch.making_temporary != nullptr) {
        std::string refusal = g_write_watch.making_temporary(target_);
        if (!refusal.empty()) {
            error_ = std::move(refusal);
            return;
        }
    }
    int create_err = 0;
    fd_ = create_temporary_file(target_, temp_, create_err);
    if (fd_ < 0) {
        fail("cannot create a temporary file beside '" + name_ + "'", create_err);
        return;
    }
    temp_slot_ = hold_temporary(temp_.c_str());
    remove_stale_temporaries(target_, temp_);
    // Keep the owner, group and permissions of the file being replaced, where
    // the process may (root may give the file back to its owner; anyone may
    // keep a group they belong to). Set-user-id and set-group-id bits are
    // never carried into a file this program wrote. New files get 0644 less
    // the umask.
    mode_t mode;
    if (exists) {
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int kept_group = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
        mode = old.st_mode & 0777;
    } else {
        mode = 0644 & ~kCreationMaskAtStart;
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
}

namespace {
thread_local std::string t_write_failure;
}  // namespace

std::string take_write_failure() {
    return std::exchange(t_write_failure, std::string());
}

AtomicFileWriter::~AtomicFileWriter() {
    early_sync_.reset();  // its thread syncs the descriptor closed below
    if (!committed_ && !error_.empty()) t_write_failure = error_;
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    let_go_of_temporary(temp_slot_);
}

bool AtomicFileWriter::set_permissions(std::uint32_t mode) {
    if (!good()) return false;
    synced_ = false;
    if (::fchmod(fd_, static_cast<mode_t>(mode & 0777)) != 0) {
        fail("cannot set the permissions of '" + name_ + "'", errno);
        return false;
    }
    return true;
}

void AtomicFileWriter::fail(const std::string& what, int err) {
    if (error_.empty()) error_ = what + ": " + errno_text(err);
}

bool AtomicFileWriter::flush_buffer() {
    if (!good()) return false;
    int err = 0;
    if (!buffer_.empty() && !write_all(fd_, buffer_.data(), buffer_.size(), err)) {
        fail("cannot write '" + name_ + "'", err);
        return false;
    }
    wrote_to_file(buffer_.size());
    buffer_.clear();
    return true;
}

void AtomicFileWriter::wrote_to_file(std::size_t n) {
    if (n == 0) return;
    on_file_ += n;
    start_writeback(fd_, static_cast<off_t>(on_file_), n);
    if (early_sync_) {
        early_sync_->wrote(on_file_);
    } else if (on_file_ >= static_cast<std::uint64_t>(kWritebackStep)) {
        try {
            early_sync_ = std::make_unique<EarlySync>(fd_);
            early_sync_->wrote(on_file_);
        } catch (const std::system_error&) {
            // No thread to be had: the commit's fsync does it all.
        }
    }
}

// Ends the early syncing before the final one; false, the writer failed, when a sync failed.
bool AtomicFileWriter::end_early_sync() {
    if (!early_sync_) return true;
    const int err = early_sync_->stop();
    early_sync_.reset();
    if (err != 0) fail("cannot flush '" + name_ + "' to disk", err);
    return good();
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (!good() || committed_) return false;
    if (size > 0) synced_ = false;
    const char* p = static_cast<const char*>(data);
    if (g_write_rule != nullptr && head_.size() < kWriteRuleHeadBytes) {
        head_.append(p, std::min(size, kWriteRuleHeadBytes - head_.size()));
    }
    if (buffer_.size() + size > kBufferSize || size >= kDirectWrite) {
        if (!flush_buffer()) return false;
        if (size >= kDirectWrite) {
            int err = 0;
            if (!write_all(fd_, p, size, err)) {
                fail("cannot write '" + name_ + "'", err);
                return false;
            }
            wrote_to_file(size);
            return true;
        }
    }
    buffer_.append(p, size);
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

bool AtomicFileWriter::sync() {
    if (committed_ || !flush_buffer() || !end_early_sync()) return false;
    if (::fsync(fd_) != 0) fail("cannot flush '" + name_ + "' to disk", errno);
    synced_ = good();
    return synced_;
}

void AtomicFileWriter::let_go_of_replaced(int fd) {
    if (fd < 0) return;
    struct stat st{};
    const bool large = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       static_cast<std::int64_t>(st.st_blocks) * 512 >= kReleaseAside;
    if (large) {
        ReplacedFileReleaser* releaser = ReplacedFileReleaser::get();
        // Without the releaser (at exit, or no thread to be had) the freeing is done here.
        if (releaser != nullptr && releaser->hand_over(fd)) return;
    }
    ::close(fd);
}

void settle_replaced_files() {
    if (ReplacedFileReleaser* releaser = ReplacedFileReleaser::get()) releaser->settle();
}

WriteResult AtomicFileWriter::commit() {
    if (committed_) return {false, "file already committed"};
    // A file synced with nothing written or changed since is on disk already.
    if (good() && flush_buffer() && end_early_sync() && !synced_) {
        if (::fsync(fd_) != 0) fail("cannot flush '" + name_ + "' to disk", errno);
    }
    early_sync_.reset();  // a failed write's syncing ends before the descriptor is closed
    // The rule sees what is about to replace a file that is there now.
    struct stat there{};
    if (good() && g_write_rule != nullptr && ::lstat(target_.c_str(), &there) == 0) {
        std::string refusal = g_write_rule(name_, resolved_, &head_, on_file_);
        if (!refusal.empty()) error_ = std::move(refusal);
    }
    // Told before the rename, so that it knows the file the target will be.
    struct stat mine{};
    if (good() && g_write_watch.replacing != nullptr) {
        std::string refusal;
        if (::fstat(fd_, &mine) != 0) {
            fail("cannot look at the temporary file of '" + name_ + "'", errno);
        } else {
            refusal = g_write_watch.replacing(target_, static_cast<std::uint64_t>(mine.st_dev),
                                              static_cast<std::uint64_t>(mine.st_ino));
        }
        if (!refusal.empty()) error_ = std::move(refusal);
    }
    // The file being replaced is held across the rename, so that the rename only takes its
    // name and its blocks are given back when it is let go (see let_go_of_replaced). A path
    // handle holds it without opening it: nothing is read, and whatever may have taken its
    // place is not opened either.
    const int replaced = good() ? ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    // Renamed while still open, so its lock keeps it from being taken for a stale file.
    if (good() && ::rename(temp_.c_str(), target_.c_str()) != 0)
        fail("cannot replace '" + name_ + "'", errno);
    const bool renamed = good();
    if (renamed && g_write_watch.replaced != nullptr) g_write_watch.replaced(target_);
    if (renamed) let_go_of_temporary(temp_slot_);  // the name is the target's now
    if (renamed) {
        let_go_of_replaced(replaced);
    } else if (replaced >= 0) {
        ::close(replaced);  // still under its name: nothing is freed
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && good()) fail("cannot close '" + name_ + "'", errno);
        fd_ = -1;
    }
    if (renamed) committed_ = true;  // the temporary name is gone either way
    if (!good()) {
        t_write_failure = error_;
        return {false, error_};
    }
    // The rename is durable only once the folder itself is on disk.
    int dfd = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {true, {}};
}

bool commit_together(AtomicFileWriter& first, const fs::path& first_path, AtomicFileWriter& second) {
    if (!first.good() || !second.good()) return false;
    struct stat before{};
    const bool existed = ::lstat(first_path.c_str(), &before) == 0;
    if (!first.commit()) return false;
    if (second.commit()) return true;
    if (!existed) ::unlink(first_path.c_str());
    return false;
}

WriteResult write_file_atomic(const fs::path& target, std::string_view bytes) {
    AtomicFileWriter w(target);
    w.write(bytes);
    return w.commit();
}

bool read_file(const fs::path& path, std::string& out, std::size_t max_bytes, std::string* error,
               ReadFailure* failure) {
    ReadableFile file;
    auto set_error = [&](ReadProblem why, const std::string& s, int err = 0) {
        if (error) *error = s;
        if (failure) *failure = {why, file.kind(), err};
        return false;
    };
    if (failure) *failure = ReadFailure{};
    if (!file.open(path)) {
        if (failure) *failure = file.failure();
        if (error) *error = file.error();
        return false;
    }
    const std::string too_large =
        "'" + path.string() + "' is larger than " + std::to_string(max_bytes) + " bytes";
    if (file.size() > max_bytes) return set_error(ReadProblem::too_large, too_large);
    out.clear();
    out.reserve(static_cast<std::size_t>(file.size()));
    // A large file's text fills fresh memory: in huge pages that is a few hundred page faults
    // instead of one per 4 KiB, which on one thread is much of reading a big mesh file.
    advise_huge_pages(out.data(), out.capacity());
    char buf[65536];
    for (;;) {
        const std::int64_t n = file.read(buf, sizeof buf, path);
        if (n < 0) {
            if (failure) *failure = file.failure();
            if (error) *error = file.error();
            return false;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
            return set_error(ReadProblem::too_large, too_large);
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void ignore_file_size_signal() {
    // Past the file-size limit a write then fails with EFBIG, which the safe
    // writer reports after removing its temporary file, instead of the signal
    // ending the process in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zelkor::platform
