// Unix-socket channel between processes of one user: frames are read with a
// deadline so a stalled peer cannot hold the window.
#include "platform/gui/channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace zelkor::gui {
namespace {

// Appends the low BYTES bytes of V, lowest first, so the frame doesn't depend on the host's byte
// order: put_le(out, 0x1234, 4) appends 34 12 00 00. get_le is the inverse, and both sides must
// use the same widths.
void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Does no bounds check: the caller must make sure that AT + BYTES lies within IN, as
// decode_channel_payload does by testing the header size first.
std::uint64_t get_le(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // The cast to unsigned char comes first because a plain char may be signed; a byte such as
    // 0xFF would then widen to all ones and overwrite the higher bytes of V.
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}
void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Waits for FD to be ready for EVENTS until DEADLINE_MS of the monotonic clock.
bool wait_fd(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeout_ms);
        // poll also returns a positive count for a hangup or a socket error, so true means only
        // that the next recv or send won't wait; that call then reports what happened.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A stream socket may deliver a frame in pieces, so this loops until SIZE bytes are in. On false,
// DATA may be partly filled and must not be used.
bool read_exact(int fd, char* data, std::size_t size, int timeout_ms) {
    std::size_t got = 0;
    while (got < size) {
        if (!wait_fd(fd, POLLIN, timeout_ms)) return false;
        ssize_t r = ::recv(fd, data + got, size - got, 0);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the peer closed its end before the full count arrived, which counts as a
        // failure just like an error.
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size, int timeout_ms) {
    std::size_t sent = 0;
    while (sent < size) {
        if (!wait_fd(fd, POLLOUT, timeout_ms)) return false;
        // MSG_NOSIGNAL turns a write to a peer that has gone into an EPIPE error; without it
        // SIGPIPE would by default end the whole program.
        ssize_t r = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

bool make_address(const std::filesystem::path& path, sockaddr_un& addr, std::string* error) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    // The test is >= because the terminating NUL needs a place too: with a 108-byte sun_path, a
    // path of 107 bytes fits and one of 108 is refused.
    if (s.empty() || s.size() >= sizeof addr.sun_path) {
        set_error(error, "the channel path is too long: " + s);
        return false;
    }
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

// Layout: message at 0 (4 bytes), wparam at 4 (8), lparam at 12 (8), then the text up to the end
// with no terminator. An empty result means the request can't be encoded; a valid payload always
// holds the fixed fields, so the two can't be confused.
std::string encode_channel_payload(const ChannelRequest& request) {
    if (request.text.size() > kMaxChannelPayload - kChannelHeader ||
        request.text.find('\0') != std::string::npos)
        return {};
    std::string out;
    put_le(out, request.message, 4);
    put_le(out, request.wparam, 8);
    put_le(out, static_cast<std::uint64_t>(request.lparam), 8);
    out += request.text;
    return out;
}

// Applies the same limits as the encoder, since the bytes come from another process. The size
// tests must stay ahead of the get_le calls, which read at fixed offsets.
std::optional<ChannelRequest> decode_channel_payload(std::string_view payload, std::string* error) {
    if (payload.size() < kChannelHeader) {
        set_error(error, "the request is shorter than its header");
        return std::nullopt;
    }
    if (payload.size() > kMaxChannelPayload) {
        set_error(error, "the request is longer than 4096 bytes");
        return std::nullopt;
    }
    ChannelRequest r;
    r.message = static_cast<std::uint32_t>(get_le(payload, 0, 4));
    r.wparam = get_le(payload, 4, 8);
    r.lparam = static_cast<LPARAM>(get_le(payload, 12, 8));
    r.text.assign(payload.substr(kChannelHeader));
    if (r.text.find('\0') != std::string::npos) {
        set_error(error, "the request text holds a NUL byte");
        return std::nullopt;
    }
    return r;
}

std::optional<std::filesystem::path> channel_folder(bool create) {
    auto dir = platform::user_dir(platform::UserDir::Runtime, create);
    if (!dir) return std::nullopt;
    if (create) {
        // The folder must be ours and closed to others, whoever made it.
        struct stat st {};
        // lstat doesn't follow a symbolic link, so a link in place of the folder fails the S_ISDIR
        // test instead of passing on its target's owner and mode.
        if (::lstat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return std::nullopt;
        if ((st.st_mode & 0777) != 0700 && ::chmod(dir->c_str(), 0700) != 0) return std::nullopt;
    }
    return dir;
}

ChannelServer::~ChannelServer() { close(); }

// Any socket already open is closed first, so a failed call leaves the server closed. fd_ and
// path_ are set only once the socket listens under its final name.
bool ChannelServer::open(const std::filesystem::path& folder, const std::string& name,
                         std::string* error) {
    close();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0) {
        set_error(error, "the channel folder is not a private folder of this user: " + folder.string());
        return false;
    }
    if (name.empty() || name.find('/') != std::string::npos) {
        set_error(error, "bad channel name");
        return false;
    }
    sockaddr_un addr{};
    const auto path = folder / name;
    if (!make_address(path, addr, error)) return false;
    // The socket is bound and made to listen under a hidden name first and then given its
    // own: a client that finds the name can always connect. Bound under its own name, a
    // socket exists a moment before it listens, and a client that connects then is refused.
    // (Only a name too long for the hidden form is bound where it stays.)
    const auto bound = folder / ("." + name);
    sockaddr_un bound_addr{};
    // The hidden name is one byte longer, so a path that just fits has no hidden form. The null
    // error keeps that case from being reported as a failure.
    const bool hidden = make_address(bound, bound_addr, nullptr);
    if (!hidden) bound_addr = addr;
    const std::filesystem::path& first = hidden ? bound : path;
    // Non-blocking, so that accept4 in serve_one returns at once when no client is waiting.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        set_error(error, std::string("socket failed: ") + std::strerror(errno));
        return false;
    }
    ::unlink(path.c_str());  // a socket left by a process with our pid that died
    // bind fails on a name that already exists, so a leftover hidden socket has to go first.
    if (hidden) ::unlink(bound.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound_addr), sizeof bound_addr) != 0 ||
        ::chmod(first.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
        (hidden && ::rename(bound.c_str(), path.c_str()) != 0)) {
        // The message is built before the cleanup calls below, which may change errno.
        set_error(error, std::string("the channel could not listen: ") + std::strerror(errno));
        ::close(fd);
        ::unlink(first.c_str());
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

// Can be called repeatedly: fd_ is the mark of an open server, and the socket file is removed only
// while it is set.
void ChannelServer::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        path_.clear();
    }
}

// Handles at most one connection. False means that none was taken; true means that one was, even
// if it was refused, with the reason in ERROR. A refused client gets no reply, only a closed
// connection, which channel_send_raw reports as no answer.
bool ChannelServer::serve_one(const Handler& handler, int timeout_ms, std::string* error) {
    if (fd_ < 0) return false;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{c};
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's user id, so it is checked before a single byte of the request
    // is read.
    if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        set_error(error, "a peer of another user was refused");
        return true;
    }
    char head[4];
    if (!read_exact(c, head, 4, timeout_ms)) {
        set_error(error, "the request frame did not arrive");
        return true;
    }
    const auto size = static_cast<std::size_t>(get_le(std::string_view(head, 4), 0, 4));
    // SIZE counts the payload without its 4-byte prefix. It is the peer's claim, so it is bounded
    // before the buffer is allocated.
    if (size < kChannelHeader || size > kMaxChannelPayload) {
        set_error(error, "the request frame has a bad size");
        return true;
    }
    std::string payload(size, '\0');
    if (!read_exact(c, payload.data(), size, timeout_ms)) {
        set_error(error, "the request frame was cut short");
        return true;
    }
    auto request = decode_channel_payload(payload, error);
    if (!request) return true;
    auto result = handler(*request);
    // An empty result is a refusal, whereas a result of 0 is a normal answer and is sent as eight
    // zero bytes.
    if (!result) {
        set_error(error, "the request was refused");
        return true;
    }
    std::string reply;
    put_le(reply, static_cast<std::uint64_t>(*result), 8);
    write_all(c, reply.data(), reply.size(), timeout_ms);
    return true;
}

// Sends BYTES exactly as given, so the caller supplies the length prefix, then waits for the
// 8-byte result.
std::optional<LRESULT> channel_send_raw(const std::filesystem::path& path, const std::string& bytes,
                                        int timeout_ms, std::string* error) {
    sockaddr_un addr{};
    if (!make_address(path, addr, error)) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        set_error(error, std::string("no window listens at ") + path.string());
        return std::nullopt;
    }
    if (!write_all(fd, bytes.data(), bytes.size(), timeout_ms)) {
        set_error(error, "the request could not be sent");
        return std::nullopt;
    }
    char reply[8];
    if (!read_exact(fd, reply, 8, timeout_ms)) {
        set_error(error, "the window did not answer");
        return std::nullopt;
    }
    // The cast restores the sign: a handler's -1 travels as eight FF bytes and comes out as -1
    // again.
    return static_cast<LRESULT>(get_le(std::string_view(reply, 8), 0, 8));
}

std::optional<LRESULT> channel_send(const std::filesystem::path& path, const ChannelRequest& request,
                                    int timeout_ms, std::string* error) {
    const std::string payload = encode_channel_payload(request);
    if (payload.empty()) {
        set_error(error, "the request is too long");
        return std::nullopt;
    }
    std::string frame;
    // The prefix is the payload size alone: a 5-byte text after the 20 bytes of fixed fields gives
    // 25, and 29 bytes are sent.
    put_le(frame, payload.size(), 4);
    frame += payload;
    return channel_send_raw(path, frame, timeout_ms, error);
}

std::vector<std::filesystem::path> list_channel_sockets() {
    std::vector<std::filesystem::path> out;
    auto dir = channel_folder(false);
    if (!dir) return out;
    std::error_code ec;
    // With EC given, a folder that can't be opened yields an empty range, and so an empty list.
    for (const auto& e : std::filesystem::directory_iterator(*dir, ec)) {
        // A hidden name is a socket not yet listening (see ChannelServer::open).
        const std::string file = e.path().filename().string();
        if (file.front() != '.' && e.path().extension() == ".sock" && e.is_socket(ec))
            out.push_back(e.path());
    }
    // Directory order is unspecified; sorting gives callers the same order for the same set of
    // sockets.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zelkor::gui
