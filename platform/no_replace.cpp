#include "platform/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkostemp creates the file 0600; it only ever gets narrower here.
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return failed("cannot create a temporary file beside '" + name + "'", errno);
    const fs::path temp(buf.data());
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
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failed("cannot close '" + name + "'", err);
    }
    if (!rename_without_replacing(temp, target)) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failed("cannot create '" + name + "'", err);
    }
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {true, {}};
}

}  // namespace zelkor::platform
