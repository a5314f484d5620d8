#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zelkor::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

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

fs::path folder_of(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) {
        error_ = "no file name in '" + target_.string() + "'";
        return;
    }
    // A file the user may not write is not replaced behind their back, although the
    // folder would allow the rename.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
        fail("'" + target_.string() + "' is not writable", errno);
        return;
    }
    std::string pattern = (folder_of(target_) / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot create a temporary file beside '" + target_.string() + "'", errno);
        return;
    }
    temp_ = fs::path(buf.data());
    // Keep the permissions of the file being replaced; new files get 0644 less the umask.
    struct stat st{};
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::fail(const std::string& what, int err) {
    if (error_.empty()) error_ = what + ": " + errno_text(err);
}

bool AtomicFileWriter::flush_buffer() {
    if (!good()) return false;
    int err = 0;
    if (!buffer_.empty() && !write_all(fd_, buffer_.data(), buffer_.size(), err)) {
        fail("cannot write '" + target_.string() + "'", err);
        return false;
    }
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (!good() || committed_) return false;
    const char* p = static_cast<const char*>(data);
    if (buffer_.size() + size > kBufferSize) {
        if (!flush_buffer()) return false;
        if (size >= kBufferSize) {
            int err = 0;
            if (!write_all(fd_, p, size, err)) {
                fail("cannot write '" + target_.string() + "'", err);
                return false;
            }
            return true;
        }
    }
    buffer_.append(p, size);
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

WriteResult AtomicFileWriter::commit() {
    if (committed_) return {false, "file already committed"};
    if (good() && flush_buffer()) {
        if (::fsync(fd_) != 0) fail("cannot flush '" + target_.string() + "' to disk", errno);
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && good()) fail("cannot close '" + target_.string() + "'", errno);
        fd_ = -1;
    }
    if (good() && ::rename(temp_.c_str(), target_.c_str()) != 0)
        fail("cannot replace '" + target_.string() + "'", errno);
    if (!good()) return {false, error_};
    committed_ = true;
    // The rename is durable only once the folder itself is on disk.
    int dfd = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {true, {}};
}

WriteResult write_file_atomic(const fs::path& target, std::string_view bytes) {
    AtomicFileWriter w(target);
    w.write(bytes);
    return w.commit();
}

bool read_file(const fs::path& path, std::string& out, std::size_t max_bytes, std::string* error) {
    auto set_error = [&](const std::string& s) {
        if (error) *error = s;
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return set_error("cannot open '" + path.string() + "': " + errno_text(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return set_error("'" + path.string() + "' is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return set_error("'" + path.string() + "' is larger than " + std::to_string(max_bytes) +
                         " bytes");
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return set_error("cannot read '" + path.string() + "': " + errno_text(err));
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            return set_error("'" + path.string() + "' is larger than " +
                             std::to_string(max_bytes) + " bytes");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace zelkor::platform
