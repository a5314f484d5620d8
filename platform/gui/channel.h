// The per-user channel through which other processes of the same user address
// a window of the interactive program (the prepare-for-update request, the
// capture request). One Unix socket per window, in the 0700 folder
// $XDG_RUNTIME_DIR/zelkor; peers of another user id are refused (SO_PEERCRED);
// frames are bounded and every accepted request gets one synchronous reply.
//
// Frame: a 4-byte little-endian payload length (at most kMaxChannelPayload),
// then the payload: message (u32 LE), wParam (u64 LE), lParam (i64 LE) and a
// UTF-8 text that fills the rest (no NUL byte). Reply: the 8-byte LE result.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/messages.h"

namespace zelkor::gui {

inline constexpr std::size_t kChannelHeader = 20;
inline constexpr std::size_t kMaxChannelPayload = 4096;

struct ChannelRequest {
    std::uint32_t message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::string text;
};

// Payload bytes of a request (no length prefix); empty when it would not fit.
std::string encode_channel_payload(const ChannelRequest& request);
// The request in a payload; nullopt (with a sentence) when the payload is shorter
// than its header, longer than the limit, or its text holds a NUL byte.
std::optional<ChannelRequest> decode_channel_payload(std::string_view payload,
                                                     std::string* error = nullptr);

// The folder of the channel sockets, created 0700; nullopt when there is none.
std::optional<std::filesystem::path> channel_folder(bool create);

// The listening side, owned by one window.
class ChannelServer {
  public:
    ChannelServer() = default;
    ~ChannelServer();
    ChannelServer(const ChannelServer&) = delete;
    ChannelServer& operator=(const ChannelServer&) = delete;

    // Listens on FOLDER/NAME (FOLDER must be owned by this user with mode 0700).
    bool open(const std::filesystem::path& folder, const std::string& name, std::string* error);
    void close();
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Accepts one waiting connection (none waiting: false at once), checks the
    // peer's user id, reads one frame within TIMEOUT_MS, asks HANDLER and writes
    // its result. A refused peer or a bad frame gets no reply. HANDLER answers
    // nullopt to refuse a request it does not take.
    using Handler = std::function<std::optional<LRESULT>(const ChannelRequest&)>;
    bool serve_one(const Handler& handler, int timeout_ms, std::string* error = nullptr);

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// The client side: sends one request to the socket at PATH and waits up to
// TIMEOUT_MS for the reply.
std::optional<LRESULT> channel_send(const std::filesystem::path& path,
                                    const ChannelRequest& request, int timeout_ms,
                                    std::string* error = nullptr);

// The channel sockets that exist now (one per open window), sorted.
std::vector<std::filesystem::path> list_channel_sockets();

// Sends raw bytes (tests of malformed frames); the reply when one comes.
std::optional<LRESULT> channel_send_raw(const std::filesystem::path& path, const std::string& bytes,
                                        int timeout_ms, std::string* error = nullptr);

}  // namespace zelkor::gui
