// Safe file writing and checked file reading. Every file the programs write goes
// to a temporary file in the target's folder, is flushed and fsynced, renamed
// over the target, and the folder is fsynced; a failure at any step removes the
// temporary file, leaves the old target whole and is reported. A symbolic link
// is followed (the file it points to is replaced, the link stays); anything but
// a regular file is never replaced. Reads open only regular files, checking the
// kind before and after the open, so a folder, FIFO or device is refused at
// once and never blocks. Cost: one extra rename and two fsyncs per write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace zelkor::platform {

// What a path names, following symbolic links.
enum class FileKind { missing, regular, folder, pipe, device, socket, other };

// The kind of PATH (stat, so links are followed; a path that cannot be looked
// at, or a dangling link, is missing).
FileKind file_kind(const std::filesystem::path& path);

// PATH made absolute against BASE (an absolute folder) as the system would walk it: every
// symbolic link on the way followed (a dangling one to the name it points to), "." and
// ".." taken out. From the first part that does not exist (or cannot be looked at) on,
// the rest is taken as written, so a file not yet made resolves through its existing
// folders. False with ERR when a link cannot be read or links loop (ELOOP). Cost: one
// lstat per part and one readlink per link.
bool resolve_path(const std::filesystem::path& base, const std::filesystem::path& path,
                  std::filesystem::path& out, int& err);

// True when PATH is FOLDER or lies inside it; both resolved (as resolve_path gives them).
bool path_is_inside(const std::filesystem::path& folder, const std::filesystem::path& path);

// "a folder", "a pipe (FIFO)", "a device", "a socket", "not a regular file".
std::string_view file_kind_text(FileKind kind);

// Why a read failed.
enum class ReadProblem {
    none,
    missing,      // no such file (or it vanished before it was opened)
    not_a_file,   // a folder, FIFO, device or socket; see ReadableFile::kind
    permission,   // the file or a folder on its path may not be read
    too_large,    // larger than the caller's limit
    failed,       // any other error of the system (the sentence says which)
};

// A failed read in parts: why, what the path named, and the system's error
// number (0 when the refusal was the program's own).
struct ReadFailure {
    ReadProblem problem = ReadProblem::none;
    FileKind kind = FileKind::missing;
    int error_number = 0;
};

// A regular file open for reading. open() looks at the path's kind first and
// at the opened file's kind again (the path may change in between); the open
// itself never blocks, so a FIFO without a writer is refused at once.
class ReadableFile {
public:
    ReadableFile() = default;
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // False when PATH is not a regular file that can be opened for reading;
    // problem(), kind() and error() then say why.
    bool open(const std::filesystem::path& path);
    void close();

    // Reads up to SIZE bytes at the current offset into BUFFER (an interrupted
    // read is retried): the count read, 0 at the end of the file, or -1 with
    // problem(), error() and failure() saying why. PATH names the file in the
    // sentence.
    std::int64_t read(char* buffer, std::size_t size, const std::filesystem::path& path);

    // Reads up to SIZE bytes from byte OFFSET into BUFFER, leaving the file's offset alone, so
    // that several threads may read one file at once (an interrupted read is retried): the
    // count read, 0 at or past the end, or -1 when the system refuses (nothing is recorded:
    // a caller that wants the reason reads again with read()).
    std::int64_t read_at(char* buffer, std::size_t size, std::uint64_t offset) const;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }  // at the time of the open
    ReadProblem problem() const { return failure_.problem; }
    FileKind kind() const { return failure_.kind; }
    const ReadFailure& failure() const { return failure_; }
    const std::string& error() const { return error_; }

private:
    bool refuse(const std::filesystem::path& path, ReadProblem problem, int err);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    ReadFailure failure_;
    std::string error_;
};

struct WriteResult {
    bool ok = false;
    std::string error;  // a plain sentence when !ok
    explicit operator bool() const { return ok; }
};

// A rule that every AtomicFileWriter asks before it writes anything: given the target as
// the caller named it and the file that would be replaced or made (absolute, links
// resolved), the sentence of a refusal, or an empty text to go ahead. NEW_HEAD is null
// then; the writer asks again at its commit when the rename would replace a file, with
// the first kWriteRuleHeadBytes (or fewer) of the new file in NEW_HEAD and its whole size
// in NEW_SIZE. Set once at start, before any other thread runs; none (the default) lets
// every write go ahead.
using WriteRule = std::string (*)(const std::filesystem::path& named,
                                  const std::filesystem::path& resolved,
                                  const std::string* new_head, std::uint64_t new_size);
inline constexpr std::size_t kWriteRuleHeadBytes = 512;
void set_write_rule(WriteRule rule);

// What a caller that must account for every file it leaves on disk, however the process
// ends, is told of each AtomicFileWriter: TARGET (links resolved, as the writer names it)
// before its temporary file is made, and before the rename that makes the temporary file
// (DEVICE, INODE) the target, and after that rename. A refusal sentence from either of the
// first two fails the write there, nothing made or replaced; an empty text lets it go on.
// Set once at start, before any other thread runs; a null member is not called.
struct WriteWatch {
    std::string (*making_temporary)(const std::filesystem::path& target) = nullptr;
    std::string (*replacing)(const std::filesystem::path& target, std::uint64_t device,
                             std::uint64_t inode) = nullptr;
    void (*replaced)(const std::filesystem::path& target) = nullptr;
};
void set_write_watch(const WriteWatch& watch);

// Streams bytes into a temporary file beside TARGET; commit() makes it the
// target. A TARGET that is a symbolic link is resolved first: the temporary
// file goes beside the file the link points to and replaces that file, so the
// link stays. A target that exists and is not a regular file (folder, device,
// FIFO, socket) is refused. The new file keeps the replaced file's owner and
// group where the process may set them, and its permissions without the
// set-user-id and set-group-id bits. Destroying an uncommitted writer discards
// the temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once any step has failed; error() then says why.
    bool good() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    bool write(std::string_view bytes);
    bool write(const void* data, std::size_t size);

    // Gives the new file the permission bits MODE (of 0777) instead of the
    // replaced file's: a copy of another file keeps that file's mode, so a
    // private file never passes through a wider one.
    bool set_permissions(std::uint32_t mode);

    // Flushes what was written so far and commits it to disk, so that a later commit() is
    // left with little more than the rename: the slow part of a write can run beside other
    // work. False once any step has failed (error() says why, and commit() fails with it).
    // A long file is committed to disk piece by piece while it is written (see EarlySync),
    // so this last commit waits only for the bytes that came after the last piece.
    bool sync();

    // Flushes, fsyncs, renames over the target and fsyncs the folder. A large file that is
    // replaced gives its blocks back to the filesystem on a thread that outlives the writer
    // (see settle_replaced_files), so that neither the rename nor the writer's end waits for
    // the freeing.
    WriteResult commit();

private:
    class EarlySync;

    void fail(const std::string& what, int err);
    bool flush_buffer();
    void wrote_to_file(std::size_t n);
    bool end_early_sync();
    void let_go_of_replaced(int fd);

    std::filesystem::path target_;  // the file that is replaced (links resolved)
    std::filesystem::path resolved_;  // target_ absolute, as the write rule was told it
    std::string head_;                // the first bytes written, while a write rule is set
    std::string name_;              // the target as given, for messages
    std::filesystem::path temp_;
    int temp_slot_ = -1;  // its place among the temporaries a termination signal removes
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
    std::string buffer_;
    std::uint64_t on_file_ = 0;             // bytes handed to the file so far
    bool synced_ = false;                   // on disk by sync(), nothing written or changed since
    std::unique_ptr<EarlySync> early_sync_;  // from the first writeback step on
};

// Waits until every large file that a commit replaced has been closed and its blocks given
// back (they are closed one after another on a thread of their own, which the end of the
// process waits for): for a caller that needs the space or counts its open descriptors.
void settle_replaced_files();

// The sentence of the last AtomicFileWriter of the calling thread that failed (a failed
// commit, or a writer given up after a failed step), emptied by the call. Writers that
// report only true or false (the exporters) leave their reason here: a caller empties it
// before the write and takes it after a failure. Empty when no writer failed since.
std::string take_write_failure();

// The start of the names of TARGET's temporary files: ".", TARGET's file name (its first 237
// bytes when it is longer) and ".tmp-".
std::string temporary_prefix(const std::filesystem::path& target);
// The name of the temporary file of TARGET whose random part is RANDOM (six characters of
// 0-9, A-Z and a-z): temporary_prefix(TARGET), RANDOM and the writer's mark, six such
// characters hashed from TARGET's name and RANDOM, which a file that the writer did not name
// carries only by a chance of one in 62^6.
std::string temporary_name(const std::filesystem::path& target, std::string_view random);
// The part of its target's name that NAME holds when NAME is the name of a temporary file that
// carries the writer's mark; empty for any other name.
std::string temporary_target_name(std::string_view name);
// Creates a new temporary file for TARGET in TARGET's folder, named by temporary_name with a
// random part, mode 0600 (less the creation mask), open for reading and writing and locked
// (flock) until it is closed, which tells a removal of stale temporary files that a writer
// holds it. Its descriptor, with its path in TEMP; -1 with the system's error in ERR.
int create_temporary_file(const std::filesystem::path& target, std::filesystem::path& temp,
                          int& err);

// Removes the temporary files that writes of TARGET left behind when their process was killed:
// in TARGET's folder only, the names that carry the writer's mark for TARGET, regular files of
// this user that no writer holds locked, except KEEP; a file merely named alike stays. Returns
// how many were removed. Every AtomicFileWriter runs it once it holds its own temporary file.
std::uint64_t remove_stale_temporaries(const std::filesystem::path& target,
                                       const std::filesystem::path& keep = {});
// The same for the temporary files of every target in FOLDER.
std::uint64_t remove_stale_temporaries_in(const std::filesystem::path& folder);

// Commits two files that belong together (a model and the file it names): FIRST, written to
// FIRST_PATH, and then SECOND. False when either fails; when SECOND fails after FIRST replaced
// its target, a FIRST_PATH that did not exist before is removed again, so a failed pair leaves
// no new file that names a missing one.
bool commit_together(AtomicFileWriter& first, const std::filesystem::path& first_path,
                     AtomicFileWriter& second);

// Writes BYTES to TARGET through an AtomicFileWriter.
WriteResult write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole regular file (opened as ReadableFile does), refusing anything
// larger than MAX_BYTES. Returns false with a sentence in ERROR and the kind of
// failure in FAILURE on failure.
bool read_file(const std::filesystem::path& path, std::string& out, std::size_t max_bytes,
               std::string* error = nullptr, ReadFailure* failure = nullptr);

// Lets a write past the process's file-size limit (ulimit -f) fail with EFBIG
// instead of ending the program with SIGXFSZ. Both programs call it at start.
void ignore_file_size_signal();

// Makes SIGTERM, SIGINT and SIGHUP remove the temporary files of the writes under way before
// they end the process as they would have (a signal the process ignores stays ignored, and a
// handler installed later replaces this one for its signal): a save stopped by one leaves no
// temporary file beside its target. Both programs call it at start.
void remove_temporaries_on_termination_signals();

}  // namespace zelkor::platform
