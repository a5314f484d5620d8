#include "platform/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelkor::platform {
namespace fs = std::filesystem;

bool rename_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        errno = err;
        return false;
    }
    return true;
}

WriteResult write_new_file(const fs::path& target, std::string_view bytes, unsigned mode) {
    const std::string name = target.string();
    auto failed = [&](const std::string& what, int err) {
        errno = err;
        return WriteResult{false, what + ": " + std::strerror(err)};
    };
    if (target.filename().empty()) return failed("no file name in '" + name + "'", EINVAL);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Created 0600 and locked, so that no removal of stale temporary files takes it while it is
    // written; it only ever gets narrower here.
    fs::path temp;
    int create_err = 0;
    const int fd = create_temporary_file(target, temp, create_err);
    if (fd < 0) return failed("cannot create a temporary file beside '" + name + "'", create_err);
    auto discard = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failed(what, err);
    };
    if (::fchmod(fd, static_cast<mode_t>(mode & 0600)) != 0) return discard("cannot set the mode of '" + name + "'", errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return discard("cannot write '" + name + "'", w < 0 ? errno : EIO);
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0) return discard("cannot flush '" + name + "' to disk", errno);
    // Renamed while still open, so its lock keeps it from being taken for a stale file.
    if (!rename_without_replacing(temp, target)) return discard("cannot create '" + name + "'", errno);
    if (::close(fd) != 0) {
        // The new file is in place but its last write may be lost: nothing stood there before.
        const int err = errno;
        ::unlink(target.c_str());
        return failed("cannot close '" + name + "'", err);
    }
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {true, {}};
}

}  // namespace zelkor::platform
