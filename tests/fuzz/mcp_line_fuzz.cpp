// Fuzz target of the MCP server's line reader (libFuzzer): every input is a stream of request
// lines, handed to the server loop in reads of varying sizes (lines split anywhere). No input
// may crash, hang or throw; every reply is written whole, as one line of JSON the project's
// parser accepts, and no more replies come than lines went in. A tools/call starts this program
// once more as a child; the child finds the marker in its environment and ends at once, so no
// command ever runs.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/mcp/mcp_server.h"
#include "core/foundation/json.h"

namespace {

constexpr const char* kChildMarker = "ZELKOR_MCP_FUZZ_CHILD";

// Hands out the input in reads of 1, 2, 3, 5, 8, 13, 64 and 4096 bytes in turn.
class SplitReader final : public zelkor::platform::PipeReader {
  public:
    SplitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::ptrdiff_t read(char* out, std::size_t room) override {
        static constexpr std::size_t kSizes[] = {1, 2, 3, 5, 8, 13, 64, 4096};
        const std::size_t n = std::min({room, size_ - at_, kSizes[turn_++ % std::size(kSizes)]});
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::size_t turn_ = 0;
};

class CheckWriter final : public zelkor::platform::PipeWriter {
  public:
    bool write_all(std::string_view bytes) override {
        if (bytes.empty() || bytes.back() != '\n') __builtin_trap();
        const std::string_view reply = bytes.substr(0, bytes.size() - 1);
        if (reply.find('\n') != std::string_view::npos) __builtin_trap();
        zelkor::JsonValue value;
        if (!zelkor::json_parse(reply, value, nullptr)) __builtin_trap();
        ++replies;
        return true;
    }
    void close() override {}
    std::size_t replies = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv(kChildMarker) != nullptr) _exit(0);
    setenv(kChildMarker, "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SplitReader in(data, size);
    CheckWriter out;
    if (zelkor::mcp_serve_streams(in, out, "/nonexistent/zelkor-fuzz") != 0) __builtin_trap();
    const std::size_t lines = std::size_t(std::count(data, data + size, '\n')) + 1;
    if (out.replies > lines) __builtin_trap();
    return 0;
}
