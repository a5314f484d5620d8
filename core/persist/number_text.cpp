// Locale-free number conversion for the native model format.
#include "core/persist/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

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

// std::from_chars in base 10, written out: after the blanks, a minus sign for signed targets
// only, then the longest run of digits, refused when there is none or its value does not fit
// (the cursor then stays at the word). The library's call is inlined or not depending on what
// else its unit instantiates, which doubled the cost of a face line's count; this loop costs
// the same wherever it is built. The digits gather in 64 bits, which hold every run shorter
// than the longest value of the target's width, so only a run of that length is checked digit
// by digit.
template <class T>
void read_integer(LineCursor& c, T& target) {
    if (c.failed) return;
    using U = std::make_unsigned_t<T>;
    static_assert(sizeof(U) <= sizeof(std::uint64_t));
    constexpr std::ptrdiff_t kMaxDigits = std::numeric_limits<U>::digits10 + 1;
    const char* p = c.text;
    const char* const end = c.text + c.length;
    while (p != end && is_blank(*p)) ++p;
    const char* const word = p;
    bool negative = false;
    if constexpr (std::is_signed_v<T>) {
        negative = p != end && *p == '-';
        if (negative) ++p;
    }
    const char* const digits = p;
    while (p != end && *p == '0') ++p;
    const char* const significant = p;
    std::uint64_t value = 0;
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d > 9) break;
        value = value * 10 + d;
    }
    const std::ptrdiff_t count = p - significant;
    bool fits = p != digits && count <= kMaxDigits;
    if (fits && count == kMaxDigits && sizeof(U) == sizeof(std::uint64_t)) {
        value = 0;
        for (const char* q = significant; fits && q != p; ++q) {
            fits = !__builtin_mul_overflow(value, std::uint64_t{10}, &value) &&
                   !__builtin_add_overflow(value, std::uint64_t(*q - '0'), &value);
        }
    }
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    if (!fits || value > limit) {
        target = 0;
        c.failed = true;
        c.text = word;
        c.length = static_cast<std::uint64_t>(end - word);
        return;
    }
    const U magnitude = static_cast<U>(value);
    target = static_cast<T>(negative ? static_cast<U>(U{0} - magnitude) : magnitude);
    c.text = p;
    c.length = static_cast<std::uint64_t>(end - p);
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
