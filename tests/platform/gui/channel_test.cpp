/*
 * Checks a request channel over Unix sockets, from the payload bytes up to the files that servers
 * leave in a folder. Tests that need a reply go through round_trip, which runs a client on a
 * second thread while the test's own thread serves one connection and hands the request to a
 * handler. The handler's value travels back as the client's reply; an empty value, or a frame that
 * fails its checks, leaves the client without one. Each socket test works in a fresh temporary
 * folder and removes it at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/gui/channel.h"

namespace fs = std::filesystem;
using namespace zelkor::gui;

namespace {

// mkdtemp replaces the X's in place, so it needs a writable std::string rather than a literal. The
// path copies the result before the buffer goes away. Mode 0700 matters because open turns down a
// folder that others can enter.
fs::path private_dir() {
    std::string tmpl = (fs::temp_directory_path() / "zch-XXXXXX").string();
    fs::path p = ::mkdtemp(tmpl.data());
    ::chmod(p.c_str(), 0700);
    return p;
}

// Puts the payload's length in front as four bytes, lowest byte first: "abc" becomes 03 00 00 00
// followed by the text. The length is not checked here, so tests can build frames that the server
// must reject.
std::string frame_of(std::string payload) {
    std::string f;
    const auto n = payload.size();
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return f + payload;
}

// Runs the client on a thread and serves exactly one connection here.
std::optional<LRESULT> round_trip(ChannelServer& server, const std::function<std::optional<LRESULT>()>& client,
                                  const ChannelServer::Handler& handler, std::string* server_error = nullptr) {
    std::optional<LRESULT> reply;
    std::thread t([&] { reply = client(); });
    // The client connects at some point; accept blocks only on readiness.
    for (;;) {
        pollfd p{server.fd(), POLLIN, 0};
        // A timeout or an interrupted poll gives zero or less and simply waits again, so serve_one
        // starts with a connection already pending.
        if (::poll(&p, 1, 5000) > 0) break;
    }
    server.serve_one(handler, 2000, server_error);
    // The join must come before reply is read, since the client thread writes it.
    t.join();
    return reply;
}

}  // namespace

// The text follows the header with no terminator, so "/tmp/shot" adds exactly 9 bytes. The
// negative lparam shows that the sign survives the trip. The size limit covers header and text
// together: a text of kMaxChannelPayload bytes alone is already too much to encode.
TEST(ChannelPayload, RoundTripsAndRefusesBadPayloads) {
    ChannelRequest r{0x8CA0, 7, -3, "/tmp/shot"};
    const std::string p = encode_channel_payload(r);
    ASSERT_EQ(p.size(), kChannelHeader + 9);
    auto back = decode_channel_payload(p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message, 0x8CA0u);
    EXPECT_EQ(back->wparam, 7u);
    EXPECT_EQ(back->lparam, -3);
    EXPECT_EQ(back->text, "/tmp/shot");

    std::string error;
    EXPECT_FALSE(decode_channel_payload(p.substr(0, 19), &error));
    EXPECT_EQ(error, "the request is shorter than its header");
    EXPECT_FALSE(decode_channel_payload(std::string(kMaxChannelPayload + 1, 'a'), &error));
    EXPECT_FALSE(decode_channel_payload(p + std::string(1, '\0'), &error));
    EXPECT_EQ(error, "the request text holds a NUL byte");
    // Encoding refuses what decoding would refuse.
    EXPECT_TRUE(encode_channel_payload({1, 0, 0, std::string(kMaxChannelPayload, 'x')}).empty());
    // The explicit length of 3 keeps the embedded NUL; without it the string would end after "a"
    // and encode normally.
    EXPECT_TRUE(encode_channel_payload({1, 0, 0, std::string("a\0b", 3)}).empty());
}

TEST(ChannelServer, AnswersARequestOfThisUserSynchronously) {
    const fs::path dir = private_dir();
    ChannelServer server;
    std::string error;
    ASSERT_TRUE(server.open(dir, "w.sock", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(server.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ChannelRequest seen;
    auto reply = round_trip(
        server, [&] { return channel_send(server.path(), {0xC000, 1, 2, "hello"}, 2000); },
        [&](const ChannelRequest& r) {
            // Copies the request so that it can be checked after serving has finished.
            seen = r;
            return std::optional<LRESULT>(42);
        });
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, 42);
    EXPECT_EQ(seen.text, "hello");
    // Nothing waiting: serve_one returns at once.
    EXPECT_FALSE(server.serve_one([](const ChannelRequest&) { return std::optional<LRESULT>(0); }, 10));
    // The path is copied first so the check below does not depend on what path() returns after
    // close.
    const fs::path sock = server.path();
    server.close();
    EXPECT_FALSE(fs::exists(sock));
    fs::remove_all(dir);
}

TEST(ChannelServer, BadFramesAndRefusedRequestsGetNoReply) {
    const fs::path dir = private_dir();
    ChannelServer server;
    ASSERT_TRUE(server.open(dir, "w.sock", nullptr));
    int calls = 0;
    // Shared by all the malformed cases; the count must stay at zero, which shows that bad input
    // is rejected before a handler sees it.
    auto handler = [&](const ChannelRequest&) {
        ++calls;
        return std::optional<LRESULT>(1);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // "cut short" promises 40 bytes but keeps 20 of the frame: 4 of length and 16 of payload. "nul
    // text" appends its NUL after encoding, because the encoder would refuse such a text itself.
    const std::vector<Case> cases = {
        {"oversize", frame_of(std::string(kMaxChannelPayload + 1, 'a')), "the request frame has a bad size"},
        {"undersize", frame_of("abc"), "the request frame has a bad size"},
        {"cut short", frame_of(std::string(40, 'a')).substr(0, 20), "the request frame was cut short"},
        {"no frame", "", "the request frame did not arrive"},
        {"nul text", frame_of(encode_channel_payload({1, 0, 0, "ab"}) + std::string(1, '\0')),
         "the request text holds a NUL byte"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the comparison.
        std::string server_error;
        auto reply = round_trip(
            server,
            [&] {
                // Close the write side after sending so a short frame ends.
                return channel_send_raw(server.path(), c.bytes, 300);
            },
            handler, &server_error);
        EXPECT_FALSE(reply) << c.what;
        EXPECT_EQ(server_error, c.error) << c.what;
    }
    EXPECT_EQ(calls, 0);
    std::string server_error;
    // This request is well formed and does reach its handler; the empty result is what refuses it.
    auto refused = round_trip(
        server, [&] { return channel_send(server.path(), {5, 0, 0, ""}, 2000); },
        [](const ChannelRequest&) { return std::optional<LRESULT>(); }, &server_error);
    EXPECT_FALSE(refused);
    EXPECT_EQ(server_error, "the request was refused");
    fs::remove_all(dir);
}

TEST(ChannelServer, RefusesAFolderOpenToOthersAndOverlongPaths) {
    const fs::path dir = private_dir();
    ::chmod(dir.c_str(), 0755);
    ChannelServer server;
    std::string error;
    EXPECT_FALSE(server.open(dir, "w.sock", &error));
    EXPECT_NE(error.find("not a private folder"), std::string::npos);
    ::chmod(dir.c_str(), 0700);
    // The folder is private again by now, so this failure comes from the name: 200 characters do
    // not fit in a Unix socket address.
    EXPECT_FALSE(server.open(dir, std::string(200, 'n'), &error));
    EXPECT_NE(error.find("too long"), std::string::npos);
    EXPECT_FALSE(server.open(dir, "a/b", &error));
    EXPECT_FALSE(channel_send(dir / "nobody.sock", {1, 0, 0, ""}, 100, &error));
    EXPECT_NE(error.find("no window listens"), std::string::npos);
    fs::remove_all(dir);
}

TEST(ChannelFolder, IsMadePrivateUnderTheRuntimeFolder) {
    const fs::path root = private_dir();
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    auto dir = channel_folder(true);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, root / "zelkor");
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opened in reverse name order, so finding window-1 first shows that the list is sorted by
    // name, not by creation.
    ChannelServer a, b;
    ASSERT_TRUE(a.open(*dir, "window-2.sock", nullptr));
    ASSERT_TRUE(b.open(*dir, "window-1.sock", nullptr));
    const auto list = list_channel_sockets();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].filename(), "window-1.sock");
    fs::remove_all(root);
}

// A window's socket takes its name only once it listens: a client that sees the name
// appear and connects at once is never refused (bound under its own name, the socket would
// exist a moment before listening). The hidden name it is bound under is never listed and
// never left behind; a name too long for the hidden form is bound where it stays.
TEST(ChannelServer, TheNameAppearsOnlyOnceTheSocketListens) {
    const fs::path root = private_dir();
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    const auto dir = channel_folder(true);
    ASSERT_TRUE(dir);
    const fs::path name = *dir / "window-7.sock";
    // The gap between binding and listening would be tiny, so one attempt could easily miss it;
    // many rounds give the watcher more chances to land inside.
    for (int round = 0; round < 1000; ++round) {
        std::atomic<bool> refused{false};
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            for (;;) {
                std::error_code ec;
                if (!fs::exists(name, ec)) {
                    // Lets the watcher end if open fails and the name does not appear. It may also
                    // leave without connecting when open finishes just after the existence check,
                    // so a round does not guarantee a probe.
                    if (stop) return;
                    continue;
                }
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::memcpy(addr.sun_path, name.c_str(), name.string().size() + 1);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                // A listening Unix socket accepts a connect into its queue without anyone calling
                // accept, so a refusal means the name came too early. errno is tested before
                // fs::exists, whose system calls could overwrite it.
                if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                    errno == ECONNREFUSED && fs::exists(name, ec)) {
                    refused = true;
                }
                ::close(fd);
                return;
            }
        });
        ChannelServer server;
        // The result is kept and asserted after the join: a failed ASSERT returns from the test,
        // and destroying a thread that is still joinable ends the process.
        const bool opened = server.open(*dir, "window-7.sock", nullptr);
        stop = true;
        watcher.join();
        ASSERT_TRUE(opened) << round;
        EXPECT_FALSE(refused) << round;
        EXPECT_FALSE(fs::exists(*dir / ".window-7.sock")) << round;
        // Removes the name for the next round; a leftover socket file would be seen at once and
        // refuse the watcher.
        server.close();
    }
    {
        // A hidden socket in the folder (one being opened) is not a window's.
        ChannelServer shown;
        ASSERT_TRUE(shown.open(*dir, "window-1.sock", nullptr));
        ChannelServer hidden;
        ASSERT_TRUE(hidden.open(*dir, ".window-2.sock", nullptr));
        const auto list = list_channel_sockets();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].filename(), "window-1.sock");
    }
    // The longest name that fits, with no room for the hidden form, still opens and answers.
    const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1 - (dir->string().size() + 1);
    // With a 108-byte sun_path and a 30-character folder path, room is 108 - 1 - 31 = 76. The full
    // path then takes 107 bytes plus its NUL, leaving no byte for the leading dot of the hidden
    // name.
    const std::string longest(room, 'w');
    ChannelServer server;
    std::string error;
    ASSERT_TRUE(server.open(*dir, longest, &error)) << error;
    EXPECT_EQ(server.path(), *dir / longest);
    const auto reply = round_trip(
        server, [&] { return channel_send(server.path(), {0xC000, 0, 0, "x"}, 2000); },
        [](const ChannelRequest&) { return std::optional<LRESULT>(7); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, 7);
    server.close();
    fs::remove_all(root);
}
