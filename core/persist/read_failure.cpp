// The per-thread failure text of the native reader and the block checks.
#include "core/persist/read_failure.h"

#include "core/persist/memory_stream.h"

namespace zelkor {

std::string& read_failure_message() {
    thread_local std::string message;
    return message;
}

bool record_read_failure(std::string_view message) {
    std::string& m = read_failure_message();
    if (m.empty()) m.assign(message);
    return false;
}

std::uint64_t stream_bytes_left(std::istream& stream) {
    std::streambuf* buf = stream.rdbuf();
    if (buf == nullptr) return 0;
    if (auto* mem = dynamic_cast<io::MemoryStreamBuf*>(buf)) {
        const std::uint64_t size = mem->text().size();
        const std::uint64_t pos = mem->position();
        return pos < size ? size - pos : 0;
    }
    const std::streamsize avail = buf->in_avail();
    return avail > 0 ? static_cast<std::uint64_t>(avail) : 0;
}

bool check_block_size(std::istream& stream, std::uint64_t count, std::string_view name) {
    const std::uint64_t left = stream_bytes_left(stream);
    if (count <= left) return true;
    std::string m = "The file is damaged: its ";
    m.append(name);
    m += " block declares " + std::to_string(count) + " entries, but only " + std::to_string(left) +
         " bytes of the file follow.";
    return record_read_failure(m);
}

bool report_truncated_block(std::string_view name) {
    std::string m = "The file is truncated: it ends inside the ";
    m.append(name);
    m += " block. It was probably cut off while it was being copied or saved.";
    return record_read_failure(m);
}

}  // namespace zelkor
