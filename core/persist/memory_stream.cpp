// The in-memory input stream of the native loader.
#include "core/persist/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace zelkor {
namespace io {

// Serves one owned text both as an input stream, a window at a time, and as direct views of its
// lines. The read position is window_start_ plus the consumed part of the get area; reading past a
// window opens the next one at that offset, and a seek opens one at its target. MemoryLineReader
// copies the position once and then advances its own, so neither follows the other afterwards.
MemoryStreamBuf::MemoryStreamBuf(std::string&& text, std::uint64_t window)
    : text_(std::move(text)), window_(std::clamp<std::uint64_t>(window, 1, kMaxStreamWindow)) {
    // A moved-from string may still hold characters, so it is emptied explicitly.
    text.clear();
    set_window(0);
}

std::uint64_t MemoryStreamBuf::position() const {
    return window_start_ + static_cast<std::uint64_t>(gptr() - eback());
}

void MemoryStreamBuf::set_window(std::uint64_t offset) {
    const std::uint64_t size = text_.size();
    window_start_ = std::min(offset, size);
    const std::uint64_t end = std::min(window_start_ + window_, size);
    char* base = text_.data();
    // The get area begins at the read position itself, so right after a seek or a refill no
    // character can be put back.
    setg(base + window_start_, base + window_start_, base + end);
}

std::uint64_t MemoryStreamBuf::line_feeds_before(std::uint64_t offset) const {
    offset = std::min<std::uint64_t>(offset, text_.size());
    // The running count only goes forward; an earlier offset starts it again from byte 0.
    if (offset < counted_offset_) {
        counted_offset_ = 0;
        counted_feeds_ = 0;
    }
    counted_feeds_ += static_cast<std::uint64_t>(
        std::count(text_.data() + counted_offset_, text_.data() + offset, '\n'));
    counted_offset_ = offset;
    return counted_feeds_;
}

std::streamsize MemoryStreamBuf::showmanyc() {
    const std::uint64_t pos = position();
    if (pos >= text_.size()) return -1;
    return static_cast<std::streamsize>(text_.size() - pos);
}

// position() is the end of the used-up window here, so the next one continues without a gap.
// window_ is at least 1, so a position before the end yields at least one readable byte.
MemoryStreamBuf::int_type MemoryStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::uint64_t pos = position();
    if (pos >= text_.size()) return traits_type::eof();
    set_window(pos);
    return traits_type::to_int_type(*gptr());
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const auto size = static_cast<std::int64_t>(text_.size());
    std::int64_t base = 0;
    if (dir == std::ios_base::cur) {
        base = static_cast<std::int64_t>(position());
    } else if (dir == std::ios_base::end) {
        base = size;
    }
    const std::int64_t off = static_cast<std::int64_t>(offset);
    // Refuse targets outside [0, size] without overflowing the sum.
    if ((off < 0 && base < -off) || (off > 0 && off > size - base)) return pos_type(off_type(-1));
    const std::int64_t target = base + off;
    // A plain tell (offset 0 from cur) comes through here too and restarts the window at the
    // unchanged position.
    set_window(static_cast<std::uint64_t>(target));
    return pos_type(off_type(target));
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type position,
                                                   std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

MemoryIStream::MemoryIStream(std::string&& text, std::uint64_t window)
    : std::istream(nullptr), buf_(std::move(text), window) {
    // The base is built before buf_ exists and so starts with a null buffer, which sets badbit;
    // rdbuf() attaches the real one and clears the state.
    rdbuf(&buf_);
}

}  // namespace io

MemoryLineReader::MemoryLineReader(io::MemoryIStream& stream)
    : stream_(stream),
      text_(stream.buffer().text().data()),
      size_(stream.buffer().text().size()),
      position_(stream.buffer().position()) {}

bool MemoryLineReader::next_line(std::string_view& line) {
    if (position_ >= size_) return false;
    const char* start = text_ + position_;
    const std::uint64_t left = size_ - position_;
    const void* lf = std::memchr(start, '\n', left);
    if (lf == nullptr) {
        line = std::string_view(start, left);
        position_ = size_;
    } else {
        const auto len = static_cast<std::uint64_t>(static_cast<const char*>(lf) - start);
        line = std::string_view(start, len);
        // Steps over the LF. When it is the last byte, position_ equals size_ and the next call
        // returns false.
        position_ += len + 1;
    }
    return true;
}

}  // namespace zelkor
