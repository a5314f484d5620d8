#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

extern char** environ;

namespace zelkor::platform {
namespace {

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Writes every byte to FD with SIGPIPE blocked in this thread, so a reader that
// has gone away gives EPIPE instead of ending the process. A SIGPIPE raised by
// this write is taken off the pending set before the mask is restored; one that
// was already pending from elsewhere is left alone.
bool write_fd_all(int fd, std::string_view bytes) {
    sigset_t pipe_set;
    sigset_t old_mask;
    sigset_t pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
    bool ok = true;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE && !was_pending) {
                const timespec zero{};
                while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return ok;
}

class FdReader final : public PipeReader {
  public:
    FdReader(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FdReader() override {
        if (owned_) close_fd(fd_);
    }
    std::ptrdiff_t read(char* data, std::size_t size) override {
        if (fd_ < 0) return -1;
        for (;;) {
            const ssize_t n = ::read(fd_, data, size);
            if (n >= 0) return n;
            if (errno != EINTR) return -1;
        }
    }

  private:
    int fd_;
    bool owned_;
};

class FdWriter final : public PipeWriter {
  public:
    FdWriter(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FdWriter() override { close(); }
    bool write_all(std::string_view bytes) override { return fd_ >= 0 && write_fd_all(fd_, bytes); }
    bool reader_gone() const override {
        if (fd_ < 0) return false;
        pollfd p{fd_, 0, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
    }
    void close() override {
        if (owned_) close_fd(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    bool owned_;
};

// A pipe with both ends close-on-exec and above the three standard numbers,
// so that moving an end onto 0, 1 or 2 in a child always clears the flag.
bool open_pipe(int fds[2], int& error) {
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        if (fds[k] > 2) continue;
        const int moved = ::fcntl(fds[k], F_DUPFD_CLOEXEC, 3);
        if (moved < 0) {
            error = errno;
            close_fd(fds[0]);
            close_fd(fds[1]);
            return false;
        }
        ::close(fds[k]);
        fds[k] = moved;
    }
    return true;
}

std::uint32_t code_of_status(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 0;
}

class PosixChild final : public ChildProcess {
  public:
    PosixChild(pid_t pid, int in_fd, int out_fd, int err_fd) : pid_(pid) {
        if (in_fd >= 0) in_ = std::make_unique<FdWriter>(in_fd, true);
        if (out_fd >= 0) out_ = std::make_unique<FdReader>(out_fd, true);
        if (err_fd >= 0) err_ = std::make_unique<FdReader>(err_fd, true);
        // A descriptor that becomes readable when the child ends lets waits
        // sleep in poll; without one (an old kernel) waits look every
        // millisecond.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd_ >= 0) ::fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
    }

    ~PosixChild() override {
        in_.reset();
        out_.reset();
        err_.reset();
        kill_group();
        wait();
        close_fd(pidfd_);
    }

    int id() const override { return pid_; }
    std::unique_ptr<PipeWriter> take_stdin() override { return std::move(in_); }
    std::unique_ptr<PipeReader> take_stdout() override { return std::move(out_); }
    std::unique_ptr<PipeReader> take_stderr() override { return std::move(err_); }

    bool wait_for(std::uint32_t timeout_ms) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (try_reap()) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) return false;
            if (pidfd_ >= 0) {
                pollfd p{pidfd_, POLLIN, 0};
                const int slice = static_cast<int>(std::min<long long>(left, INT_MAX));
                if (::poll(&p, 1, slice) < 0 && errno != EINTR) {
                    close_fd(pidfd_);  // fall back to looking every millisecond
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    void wait() override {
        while (!try_reap()) {
            // Waits for the end without reaping, so that a kill from another thread
            // never meets a process id already given back to the system.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
                errno != EINTR) {
                const std::lock_guard<std::mutex> lock(mutex_);
                reaped_ = true;  // reaped elsewhere; its status is lost
                return;
            }
        }
    }

    void kill_group() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!reaped_) ::kill(-pid_, SIGKILL);
    }

    std::uint32_t exit_code() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return code_;
    }

  private:
    bool try_reap() {
        const std::lock_guard<std::mutex> lock(mutex_);
        while (!reaped_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                finish(status);
            } else if (r == 0) {
                return false;
            } else if (errno != EINTR) {
                reaped_ = true;
            }
        }
        return true;
    }

    void finish(int status) {
        reaped_ = true;
        code_ = code_of_status(status);
    }

    pid_t pid_;
    int pidfd_ = -1;
    // Guards the reaping against a kill of the group from another thread.
    mutable std::mutex mutex_;
    bool reaped_ = false;
    std::uint32_t code_ = 0;
    std::unique_ptr<PipeWriter> in_;
    std::unique_ptr<PipeReader> out_;
    std::unique_ptr<PipeReader> err_;
};

bool holds_nul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// Writes ERR to FD and ends the forked child (async-signal-safe calls only).
[[noreturn]] void fail_in_child(int fd, int err) {
    while (::write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// The forked child up to its exec. Only async-signal-safe calls: the parent may run
// other threads, and what they held locked at the fork stays locked here.
[[noreturn]] void exec_in_child(const SpawnOptions& o, const int fds[3][2],
                                const ChildStream modes[3], char* const* argv, pid_t parent,
                                int report) {
    if (o.end_with_parent) {
        // The kernel ends this process when the thread that started it ends. A parent
        // that died before the request leaves this child with another parent already.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(report, errno);
        if (::getppid() != parent) ::_exit(127);
    }
    // Its own process group, so that one kill reaches whatever it starts.
    if (::setpgid(0, 0) != 0) fail_in_child(report, errno);
    if (!o.working_dir.empty() && ::chdir(o.working_dir.c_str()) != 0) {
        fail_in_child(report, errno);
    }
    for (int s = 0; s < 3; ++s) {
        if (modes[s] == ChildStream::kNull) {
            // Streams below S are in place already, so the new descriptor is S or above.
            const int fd = ::open("/dev/null", s == 0 ? O_RDONLY : O_WRONLY);
            if (fd < 0) fail_in_child(report, errno);
            if (fd != s) {
                if (::dup2(fd, s) < 0) fail_in_child(report, errno);
                ::close(fd);
            }
        } else if (modes[s] == ChildStream::kPipe) {
            if (::dup2(fds[s][s == 0 ? 0 : 1], s) < 0) fail_in_child(report, errno);
        }
    }
    int last_kept = 2;
    if (o.pass_fd >= 0) {
        // The report pipe moves out of the way of descriptor 3 first.
        if (report == 3) {
            const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, 4);
            if (moved < 0) fail_in_child(report, errno);
            report = moved;
        }
        if (o.pass_fd == 3) {
            if (::fcntl(3, F_SETFD, 0) != 0) fail_in_child(report, errno);
        } else if (::dup2(o.pass_fd, 3) < 0) {
            fail_in_child(report, errno);
        }
        last_kept = 3;
    }
    // Nothing but the three standard streams (and the passed descriptor) reaches the
    // program, whatever this process has open without close-on-exec; the report pipe
    // closes at the exec by itself.
    if (report > last_kept + 1) {
        ::close_range(static_cast<unsigned>(last_kept) + 1, static_cast<unsigned>(report) - 1, 0);
    }
    ::close_range(static_cast<unsigned>(report) + 1, ~0u, 0);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(o.program.c_str(), argv, environ);
    fail_in_child(report, errno);
}

class PosixProcessService final : public ProcessService {
  public:
    SpawnResult spawn(const SpawnOptions& o) override {
        SpawnResult result;
        // A text with a NUL inside would reach the child cut short, naming
        // another file, folder or argument than the caller meant.
        if (o.program.empty() || o.argv.empty() || holds_nul(o.program) ||
            holds_nul(o.working_dir) || std::any_of(o.argv.begin(), o.argv.end(), holds_nul)) {
            result.failure = SpawnResult::Failure::kStart;
            result.error = EINVAL;
            return result;
        }
        // fds[stream][0] is the read end, [1] the write end.
        int fds[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
        const ChildStream modes[3] = {o.in, o.out, o.err};
        int report[2] = {-1, -1};
        auto close_all = [&] {
            for (auto& pair : fds) {
                close_fd(pair[0]);
                close_fd(pair[1]);
            }
            close_fd(report[0]);
            close_fd(report[1]);
        };
        for (int s = 0; s < 3; ++s) {
            if (modes[s] != ChildStream::kPipe) continue;
            if (!open_pipe(fds[s], result.error)) {
                close_all();
                result.failure = SpawnResult::Failure::kPipes;
                return result;
            }
        }
        // The child writes its errno here when it cannot start the program; the exec
        // closes the pipe, so an end of file means the program runs.
        if (!open_pipe(report, result.error)) {
            close_all();
            result.failure = SpawnResult::Failure::kPipes;
            return result;
        }

        // Everything the child needs is made before the fork.
        std::vector<char*> argv;
        argv.reserve(o.argv.size() + 1);
        for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        // No signal handler of this process may run in the child before its exec.
        sigset_t all;
        sigset_t old_mask;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old_mask);
        const pid_t pid = ::fork();
        if (pid == 0) exec_in_child(o, fds, modes, argv.data(), parent, report[1]);
        const int fork_error = errno;
        pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

        // The child's ends leave this process at once, so reads end when the
        // child (and whatever it started) has closed them.
        close_fd(fds[0][0]);
        close_fd(fds[1][1]);
        close_fd(fds[2][1]);
        close_fd(report[1]);
        if (pid < 0) {
            close_all();
            result.failure = SpawnResult::Failure::kStart;
            result.error = fork_error;
            return result;
        }
        // The end of the report comes after the child's own setpgid, so a kill of its
        // group from here on reaches it.
        int child_error = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &child_error, sizeof child_error);
        } while (n < 0 && errno == EINTR);
        close_fd(report[0]);
        if (n != 0) {
            // Not started (or its start could not be told): reap the child that failed.
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            close_all();
            result.failure = SpawnResult::Failure::kStart;
            result.error = n == static_cast<ssize_t>(sizeof child_error) ? child_error : EIO;
            return result;
        }
        result.child = std::make_unique<PosixChild>(pid, fds[0][1], fds[1][0], fds[2][0]);
        return result;
    }

    bool make_pipe(Pipe& out, int& error) override {
        int fds[2] = {-1, -1};
        if (!open_pipe(fds, error)) return false;
        out.reader = std::make_unique<FdReader>(fds[0], true);
        out.writer = std::make_unique<FdWriter>(fds[1], true);
        return true;
    }
};

class NoneProcessService final : public ProcessService {
  public:
    SpawnResult spawn(const SpawnOptions&) override {
        SpawnResult result;
        result.failure = SpawnResult::Failure::kStart;
        result.error = ENOSYS;
        return result;
    }
    bool make_pipe(Pipe&, int& error) override {
        error = ENOSYS;
        return false;
    }
};

class SignalWatch final : public TerminationWatch {
  public:
    SignalWatch(int signal_fd, int stop_read, int stop_write, std::function<void(int)> on_signal)
        : signal_fd_(signal_fd), stop_read_(stop_read), stop_write_(stop_write),
          on_signal_(std::move(on_signal)) {
        thread_ = std::thread([this] { run(); });
    }
    ~SignalWatch() override {
        const char byte = 0;
        while (::write(stop_write_, &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        close_fd(signal_fd_);
        close_fd(stop_read_);
        close_fd(stop_write_);
    }

  private:
    void run() {
        for (;;) {
            pollfd p[2] = {{signal_fd_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if ((p[1].revents & POLLIN) != 0) return;
            signalfd_siginfo info{};
            if (::read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
                continue;
            }
            const int signo = static_cast<int>(info.ssi_signo);
            on_signal_(signo);
            // The signal's own default action ends the process, so that whoever sent it
            // sees the process end by it.
            ::signal(signo, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signo);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(signo);
            ::_exit(128 + signo);
        }
    }

    int signal_fd_;
    int stop_read_;
    int stop_write_;
    std::function<void(int)> on_signal_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<TerminationWatch> watch_termination(std::function<void(int)> on_signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return nullptr;
    const int signal_fd = ::signalfd(-1, &set, SFD_CLOEXEC);
    int stop[2] = {-1, -1};
    int error = 0;
    if (signal_fd < 0 || !open_pipe(stop, error)) {
        int fd = signal_fd;
        close_fd(fd);
        return nullptr;
    }
    return std::make_unique<SignalWatch>(signal_fd, stop[0], stop[1], std::move(on_signal));
}

ProcessService& process_service() {
    static PosixProcessService service;
    return service;
}

std::unique_ptr<ProcessService> make_posix_process_service() {
    return std::make_unique<PosixProcessService>();
}

std::unique_ptr<ProcessService> make_none_process_service() {
    return std::make_unique<NoneProcessService>();
}

std::unique_ptr<PipeReader> standard_input() {
    return std::make_unique<FdReader>(0, false);
}

std::unique_ptr<PipeWriter> standard_output() {
    return std::make_unique<FdWriter>(1, false);
}

}  // namespace zelkor::platform
