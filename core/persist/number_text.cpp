// Locale-free number conversion for the native model format.
#include "core/persist/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zelkor {

namespace {

template <class T>
NumberWriter& append_number(NumberWriter& w, T value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    w.output->append(buf, r.ptr);
    return w;
}

bool is_blank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

void skip_blanks(LineCursor& c) {
    while (c.length > 0 && is_blank(*c.text)) {
        ++c.text;
        --c.length;
    }
}

template <class T>
void read_integer(LineCursor& c, T& target) {
    if (c.failed) return;
    skip_blanks(c);
    T value{};
    auto r = std::from_chars(c.text, c.text + c.length, value, 10);
    if (r.ec != std::errc{}) {
        target = 0;
        c.failed = true;
        return;
    }
    target = value;
    c.length -= static_cast<std::uint64_t>(r.ptr - c.text);
    c.text = r.ptr;
}

}  // namespace

NumberWriter& NumberWriter::write_int(std::int32_t value) {
    return append_number(*this, value);
}
NumberWriter& NumberWriter::write_uint(std::uint32_t value) {
    char buf[kMaxNumberText];
    output->append(buf, put_uint(buf, value));
    return *this;
}
NumberWriter& NumberWriter::write_size(std::uint64_t value) {
    return append_number(*this, value);
}

NumberWriter& NumberWriter::write_real(float value) {
    if (non_finite != nullptr && !std::isfinite(value)) ++*non_finite;
    char buf[kMaxNumberText];
    output->append(buf, put_real(buf, value));
    return *this;
}

void RealTextCache::make(Entry& e, std::uint32_t bits, float value) {
    char made[kMaxNumberText];
    const auto size = static_cast<std::size_t>(put_real(made, value) - made);
    static_assert(sizeof e.text <= kMaxNumberText);
    std::memcpy(e.text, made, sizeof e.text);  // at most 15 bytes of text (see put_real)
    e.bits = bits;
    e.size = static_cast<std::uint8_t>(size);
}

RealTextCache& thread_real_texts() {
    thread_local RealTextCache texts;
    return texts;
}

std::string format_g(double value) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

void OrderedBlocks::finish(std::size_t b, const std::function<void(std::size_t)>& hand) {
    std::unique_lock lock(mutex_);
    done_[b] = 1;
    if (handing_) return;  // the thread handing on sees this block before it stops
    handing_ = true;
    while (next_ < done_.size() && done_[next_] != 0) {
        const std::size_t k = next_++;
        lock.unlock();
        hand(k);
        lock.lock();
    }
    handing_ = false;
}

NumberWriter& append_text(NumberWriter& writer, std::string_view text) {
    writer.output->append(text);
    return writer;
}

void LineCursor::read_uint(std::uint32_t& target) {
    read_integer(*this, target);
}
void LineCursor::read_size(std::uint64_t& target) {
    read_integer(*this, target);
}
void LineCursor::read_int(std::int32_t& target) {
    read_integer(*this, target);
}

void LineCursor::read_real(float& target) {
    if (failed) return;
    skip_blanks(*this);
    float value = 0.0f;
    auto r = std::from_chars(text, text + length, value, std::chars_format::general);
    if (r.ec != std::errc{} || !std::isfinite(value)) {
        target = 0.0f;
        failed = true;
        return;
    }
    target = value;
    length -= static_cast<std::uint64_t>(r.ptr - text);
    text = r.ptr;
}

}  // namespace zelkor
