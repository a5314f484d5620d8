// Safe file writing: every file the programs write goes to a temporary file in
// the target's folder, is flushed and fsynced, renamed over the target, and the
// folder is fsynced. A failure at any step removes the temporary file, leaves
// the old target whole and is reported. Cost: one extra rename and two fsyncs.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelkor::platform {

struct WriteResult {
    bool ok = false;
    std::string error;  // a plain sentence when !ok
    explicit operator bool() const { return ok; }
};

// Streams bytes into a temporary file beside TARGET; commit() makes it the
// target. Destroying an uncommitted writer discards the temporary file.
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

    // Flushes, fsyncs, renames over the target and fsyncs the folder.
    WriteResult commit();

private:
    void fail(const std::string& what, int err);
    bool flush_buffer();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
    std::string buffer_;
};

// Writes BYTES to TARGET through an AtomicFileWriter.
WriteResult write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole regular file, refusing anything larger than MAX_BYTES.
// Returns false with a sentence in ERROR on failure.
bool read_file(const std::filesystem::path& path, std::string& out, std::size_t max_bytes,
               std::string* error = nullptr);

}  // namespace zelkor::platform
