// Child processes and pipes: a program started with an argument vector (never
// through a shell), its standard streams on pipes or /dev/null, waits with a
// time-out, and a kill of the child's whole process group. The posix service
// starts children with fork and exec (the child may ask the kernel to end it with
// its starter); the none service starts nothing. Cost: one fork and exec per
// start, one pidfd per child for the waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::platform {

// The reading end of a pipe (or of this process's standard input).
class PipeReader {
  public:
    virtual ~PipeReader() = default;
    // Blocks until bytes arrive; returns their count, 0 once every writing end
    // is closed, -1 when the read fails.
    virtual std::ptrdiff_t read(char* data, std::size_t size) = 0;
};

// The writing end of a pipe (or this process's standard output).
class PipeWriter {
  public:
    virtual ~PipeWriter() = default;
    // Writes every byte, unbuffered. False when the reader has gone (no SIGPIPE
    // is raised) or the write failed.
    virtual bool write_all(std::string_view bytes) = 0;
    // Closes this end, so the reader sees the end of the stream.
    virtual void close() = 0;
    // True when the reading end is known to be closed (a pipe whose reader has gone);
    // false when it is open or cannot be told. Never blocks.
    virtual bool reader_gone() const { return false; }
};

struct Pipe {
    std::unique_ptr<PipeReader> reader;
    std::unique_ptr<PipeWriter> writer;
};

// Where one standard stream of a child goes.
enum class ChildStream : std::uint8_t {
    kNull,     // /dev/null
    kPipe,     // a pipe whose other end the parent holds
    kInherit,  // this process's own stream
};

struct SpawnOptions {
    std::string program;            // the executable's path; no PATH search
    std::vector<std::string> argv;  // the whole argument vector, argv[0] included
    std::string working_dir;        // the child's working folder; empty: this process's own
    ChildStream in = ChildStream::kNull;
    ChildStream out = ChildStream::kPipe;
    ChildStream err = ChildStream::kPipe;
    // The kernel kills the child (SIGKILL) when the thread that started it ends, the
    // end of this process by any signal included; a child whose starter died before it
    // could ask ends at once. Start such a child from a thread that outlives it.
    bool end_with_parent = false;
    // A descriptor of this process that the child gets as its descriptor 3 (this process
    // keeps its own), or -1 for none.
    int pass_fd = -1;
};

// A started child. It leads its own process group, starts with SIGPIPE at its
// default action and an empty signal mask, and holds no descriptor of this
// process but its three standard streams and the one SpawnOptions::pass_fd names.
class ChildProcess {
  public:
    // Closes the pipe ends still held. A child still running is killed with
    // its group and reaped first, so no child outlives its owner.
    virtual ~ChildProcess() = default;

    virtual int id() const = 0;

    // The parent's ends of the pipes asked for (nullptr otherwise); each can
    // be taken once, for instance by a reader thread.
    virtual std::unique_ptr<PipeWriter> take_stdin() = 0;
    virtual std::unique_ptr<PipeReader> take_stdout() = 0;
    virtual std::unique_ptr<PipeReader> take_stderr() = 0;

    // Waits at most TIMEOUT_MS for the child to end (0: only looks); true once
    // it has ended and been reaped.
    virtual bool wait_for(std::uint32_t timeout_ms) = 0;
    // Waits for the child to end, however long it takes.
    virtual void wait() = 0;
    // SIGKILL to the child's process group (the child and whatever it
    // started); nothing once the child has been reaped.
    virtual void kill_group() = 0;

    // The exit status, or 128 + the signal number for a child ended by a
    // signal; 0 until the child has been reaped.
    virtual std::uint32_t exit_code() const = 0;
};

struct SpawnResult {
    enum class Failure : std::uint8_t { kNone, kPipes, kStart };
    std::unique_ptr<ChildProcess> child;  // null on failure
    Failure failure = Failure::kNone;
    int error = 0;  // the errno of the failure (EINVAL for a NUL inside a text)
};

class ProcessService {
  public:
    virtual ~ProcessService() = default;
    virtual SpawnResult spawn(const SpawnOptions& options) = 0;
    // A pipe whose two ends stay in this process (close-on-exec). False with
    // the errno in ERROR when it cannot be made.
    virtual bool make_pipe(Pipe& out, int& error) = 0;
};

// The service of the running program (fork and exec).
ProcessService& process_service();
std::unique_ptr<ProcessService> make_posix_process_service();
// Starts nothing: every spawn and pipe fails with ENOSYS.
std::unique_ptr<ProcessService> make_none_process_service();

// A thread that waits for SIGTERM, SIGINT or SIGHUP. When one arrives it runs ON_SIGNAL
// with the signal's number and then ends the process by that signal, as the signal's
// default action would have. Making the watch blocks those signals in the calling thread,
// so make it before any other thread starts (threads inherit the mask); children started
// by ProcessService start with an empty mask. Destroying the watch stops its thread; the
// signals stay blocked. Null when the watch cannot be set up.
class TerminationWatch {
  public:
    virtual ~TerminationWatch() = default;
};
std::unique_ptr<TerminationWatch> watch_termination(std::function<void(int)> on_signal);

// This process's own standard input and output (closing them is a no-op).
std::unique_ptr<PipeReader> standard_input();
std::unique_ptr<PipeWriter> standard_output();

}  // namespace zelkor::platform
