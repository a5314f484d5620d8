/*
 * Starts a program as a grandchild: the middle process opens a new session, forks again and exits
 * at once, so the starter has only that short-lived process to wait for. The argument and
 * environment arrays are built before the first fork and point into the caller's strings and the
 * process environment. Failures come back as an errno through a close-on-exec pipe; its end
 * without data, together with a clean exit of the middle process, means success.
 */
#include "platform/detached_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zelkor::platform {

namespace {

// Writes ERR to FD and ends the forked process (async-signal-safe calls only).
[[noreturn]] void fail_child(int fd, int err) {
    ssize_t n = ::write(fd, &err, sizeof err);
    (void)n;
    ::_exit(127);
}

// Compares up to and including the equals sign, so that whole names must match: an extra PATH=/bin
// replaces PATH=/usr/bin but not PATH2=x. An extra entry without an equals sign replaces nothing.
bool env_name_replaced(const char* entry, const std::vector<std::string>& extra) {
    for (const std::string& e : extra) {
        const std::size_t eq = e.find('=');
        if (eq == std::string::npos) continue;
        if (std::strncmp(entry, e.data(), eq + 1) == 0) return true;
    }
    return false;
}

// Closes every descriptor from 3 up except the three given (-1 for none).
void close_all_but(int a, int b, int c) {
    int keep[3] = {a, b, c};
    // Sorted by hand: no library sort after a fork.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (keep[j] < keep[i]) {
                const int t = keep[i];
                keep[i] = keep[j];
                keep[j] = t;
            }
    // With 7, -1 and 5 to keep, the sorted list is -1, 5, 7: the loop closes 3 to 4, then 6, and
    // the last call closes everything from 8 up. Negative, standard and repeated numbers fall
    // below from and are skipped.
    unsigned from = 3;
    for (int k : keep) {
        if (k < static_cast<int>(from)) continue;
        if (static_cast<unsigned>(k) > from) ::close_range(from, static_cast<unsigned>(k) - 1, 0);
        from = static_cast<unsigned>(k) + 1;
    }
    ::close_range(from, ~0u, 0);
}

}  // namespace

bool spawn_detached(const DetachedSpawn& spawn, int* error) {
    auto fail = [&](int e) {
        if (error) *error = e;
        return false;
    };
    if (spawn.argv.empty() || (spawn.program.empty() && spawn.exec_fd < 0)) return fail(EINVAL);
    // A zero byte would end the C string early and silently shorten the argument.
    for (const std::string& a : spawn.argv)
        if (a.find('\0') != std::string::npos) return fail(EINVAL);
    // Everything the forked processes need is built before the fork.
    std::vector<char*> argv;
    for (const std::string& a : spawn.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (!env_name_replaced(*e, spawn.env)) envp.push_back(*e);
    for (const std::string& e : spawn.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(errno);
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(e);
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child < 0) fail_child(report[1], errno);
        if (child > 0) ::_exit(0);
        // The program: default signals, an empty mask, only the descriptors meant for it.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        // The report pipe stays open so that a failed chdir or exec can still be told. It keeps
        // its close-on-exec flag, while the next two lines clear that flag on the descriptors
        // meant for the program.
        close_all_but(report[1], spawn.keep_fd, spawn.exec_fd);
        if (spawn.keep_fd >= 0) ::fcntl(spawn.keep_fd, F_SETFD, 0);
        if (spawn.exec_fd >= 0) ::fcntl(spawn.exec_fd, F_SETFD, 0);
        // Done before the exec, so a relative program path is looked up from the new folder.
        if (!spawn.working_dir.empty() && ::chdir(spawn.working_dir.c_str()) != 0) fail_child(report[1], errno);
        if (spawn.exec_fd >= 0)
            ::fexecve(spawn.exec_fd, argv.data(), envp.data());
        else
            ::execve(spawn.program.c_str(), argv.data(), envp.data());
        fail_child(report[1], errno);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The exec closes the report pipe; an error number arrives only when it failed.
    int child_error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &child_error, sizeof child_error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Looked at before the exit status, so that a failed second fork reports its own errno rather
    // than ECHILD.
    if (n == static_cast<ssize_t>(sizeof child_error)) return fail(child_error);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(ECHILD);
    return true;
}

}  // namespace zelkor::platform
