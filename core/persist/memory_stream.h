// In-memory input stream over a whole file text: io::MemoryStreamBuf owns the
// text and serves it in windows of at most 2^30 bytes; MemoryLineReader hands
// out lines straight from the text as views. Nothing is copied; a read costs
// what std::istream costs, a line of MemoryLineReader one memchr.
#pragma once
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace zelkor {
namespace io {

inline constexpr std::uint64_t kMaxStreamWindow = std::uint64_t{1} << 30;

// Read-only stream buffer over an owned text.
class MemoryStreamBuf : public std::streambuf {
  public:
    MemoryStreamBuf(std::string&& text, std::uint64_t window);
    ~MemoryStreamBuf() override = default;
    MemoryStreamBuf(const MemoryStreamBuf&) = delete;
    MemoryStreamBuf& operator=(const MemoryStreamBuf&) = delete;

    // Absolute offset of the next byte to be read.
    std::uint64_t position() const;
    // Moves the read position to OFFSET (clamped to the text size) and makes
    // the get area start there.
    void set_window(std::uint64_t offset);

    const std::string& text() const { return text_; }
    std::uint64_t window() const { return window_; }

    // The number of line feeds before byte OFFSET of the text, counted on from the offset asked
    // for last (so a read that names many lines passes over the text about once).
    std::uint64_t line_feeds_before(std::uint64_t offset) const;

  protected:
    std::streamsize showmanyc() override;
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    std::string text_;
    std::uint64_t window_;
    std::uint64_t window_start_ = 0;
    mutable std::uint64_t counted_offset_ = 0;
    mutable std::uint64_t counted_feeds_ = 0;
};

// An input stream that owns its MemoryStreamBuf (and so the text).
class MemoryIStream : public std::istream {
  public:
    // Takes TEXT over (the source is left empty); WINDOW is clamped to
    // [1, 2^30].
    MemoryIStream(std::string&& text, std::uint64_t window);
    ~MemoryIStream() override = default;

    MemoryStreamBuf& buffer() { return buf_; }

  private:
    MemoryStreamBuf buf_;
};

}  // namespace io

// Direct line access over the text of a MemoryIStream, from the stream's read
// position. The stream is not read while a reader is in use; afterwards the
// user seeks the stream to position().
class MemoryLineReader {
  public:
    explicit MemoryLineReader(io::MemoryIStream& stream);

    // The next line without its LF (the rest of the text when no LF follows);
    // false at the end of the text. A text ending with LF has no empty last line.
    bool next_line(std::string_view& line);

    std::uint64_t position() const { return position_; }
    // Continues from byte OFFSET of the text (clamped to its size).
    void set_position(std::uint64_t offset) { position_ = offset < size_ ? offset : size_; }
    // The whole text the lines are taken from.
    std::string_view text() const { return {text_, size_}; }
    io::MemoryIStream& stream() { return stream_; }

  private:
    io::MemoryIStream& stream_;
    const char* text_;
    std::uint64_t size_;
    std::uint64_t position_;
};

}  // namespace zelkor
