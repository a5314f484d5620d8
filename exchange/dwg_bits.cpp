// DWG bit codes. Every read checks `end` before touching a byte.
#include "exchange/dwg_bits.h"

#include <cmath>
#include <cstring>

#include "core/foundation/utf8.h"

namespace zelkor {

// Only `end` is clipped here: 4 bytes with an `end_bit` of 100 give an `end` of 32. `start_bit` is
// taken as given, and a start at or past `end` leaves `remaining()` at 0, so the first read clears
// `ok`.
DwgBitReader::DwgBitReader(const std::uint8_t* bytes, std::size_t size, std::uint64_t start_bit,
                           std::uint64_t end_bit)
    : data(bytes), position(start_bit) {
    const std::uint64_t limit = std::uint64_t(size) * 8u;
    end = end_bit < limit ? end_bit : limit;
}

std::uint8_t DwgBitReader::read_bit() {
    if (position >= end) {
        ok = false;
        return 0;
    }
    const std::uint8_t byte = data[position >> 3];
    // Bit 0 of a byte is its top bit: position 10 is byte 1, shifted right by 5.
    const std::uint8_t bit = (byte >> (7u - (position & 7u))) & 1u;
    ++position;
    return bit;
}

std::uint8_t DwgBitReader::read_bits2() {
    // `end < 2` is tested first because `end - 2` is unsigned and would wrap. On failure the
    // cursor goes to `end`, so a last single bit can't be handed to a later read as if it were in
    // step.
    if (end < 2 || position > end - 2) {
        ok = false;
        position = end;
        return 0;
    }
    // The high bit is read in its own statement because C++ doesn't fix which operand of `|` is
    // evaluated first.
    const std::uint8_t hi = read_bit();
    return static_cast<std::uint8_t>((hi << 1) | read_bit());
}

std::uint8_t DwgBitReader::read_raw_char() {
    if (end < 8 || position > end - 8) {
        ok = false;
        position = end;
        return 0;
    }
    const std::uint64_t byte = position >> 3;
    const unsigned shift = static_cast<unsigned>(position & 7u);
    std::uint8_t value;
    if (shift == 0) {
        value = data[byte];
    } else {
        // At shift 3 the low five bits of this byte are joined with the top three of the next. The
        // next byte is within bounds, since an unaligned code that ends by `end` has its last bit
        // there.
        value = static_cast<std::uint8_t>((data[byte] << shift) | (data[byte + 1] >> (8u - shift)));
    }
    position += 8;
    return value;
}

// Bits run from the top down, but bytes come low first: 34 12 gives 0x1234.
std::uint16_t DwgBitReader::read_raw_short() {
    const std::uint16_t lo = read_raw_char();
    const std::uint16_t hi = read_raw_char();
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t DwgBitReader::read_raw_long() {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v |= std::uint32_t(read_raw_char()) << (8 * i);
    return v;
}

double DwgBitReader::read_raw_double() {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= std::uint64_t(read_raw_char()) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    // `ok` is sticky, so a failure before this call also turns the result into 0.0.
    return ok ? d : 0.0;
}

// Selector 0 means a full short follows, 1 an unsigned byte, 2 the value 0 and 3 the value 256. A
// selector that can't be read arrives as 0, and the short read after it then fails too because the
// cursor is at `end`.
std::uint16_t DwgBitReader::read_bitshort() {
    switch (read_bits2()) {
        case 0: return read_raw_short();
        case 1: return read_raw_char();
        case 2: return 0;
        default: return ok ? 256 : 0;
    }
}

std::uint32_t DwgBitReader::read_bitlong() {
    switch (read_bits2()) {
        case 0: return read_raw_long();
        case 1: return read_raw_char();
        case 2: return 0;
        // Unlike the short form, selector 3 has no value here and counts as bad data.
        default: ok = false; return 0;
    }
}

std::uint64_t DwgBitReader::read_bitlonglong() {
    unsigned n = 0;
    // Three bits give the byte count, 0 to 7, and the bytes follow low first: count 2 with 10 27
    // gives 10000.
    for (int i = 0; i < 3; ++i) n = (n << 1) | read_bit();
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n && ok; ++i) v |= std::uint64_t(read_raw_char()) << (8 * i);
    return ok ? v : 0;
}

double DwgBitReader::read_bitdouble() {
    switch (read_bits2()) {
        case 0: return read_raw_double();
        case 1: return 1.0;
        case 2: return 0.0;
        default: ok = false; return 0.0;
    }
}

// The result is the default with some of its bytes replaced. Selector 1 replaces the low four,
// selector 2 the low six, and selector 3 reads a whole new double. `b[0]` is taken as the least
// significant byte in memory. After a failed read the result means nothing, so `ok` has to be
// tested.
double DwgBitReader::read_bitdouble_default(double default_value) {
    std::uint8_t b[8];
    std::memcpy(b, &default_value, sizeof b);
    switch (read_bits2()) {
        case 0: return default_value;
        case 1:
            for (int i = 0; i < 4; ++i) b[i] = read_raw_char();
            break;
        case 2:
            // Bytes 4 and 5 are stored ahead of bytes 0 to 3, so these reads can't be reordered.
            b[4] = read_raw_char();
            b[5] = read_raw_char();
            for (int i = 0; i < 4; ++i) b[i] = read_raw_char();
            break;
        default: return read_raw_double();
    }
    double d;
    std::memcpy(&d, b, sizeof d);
    return d;
}

Vec3d DwgBitReader::read_3bitdouble() {
    Vec3d v;
    v.x = read_bitdouble();
    v.y = read_bitdouble();
    v.z = read_bitdouble();
    return v;
}

Vec3d DwgBitReader::read_2rawdouble() {
    Vec3d v;
    v.x = read_raw_double();
    v.y = read_raw_double();
    return v;
}

Vec3d DwgBitReader::read_extrusion(std::int32_t release) {
    if (release >= 2000) {
        // A set bit stands for the whole vector, and nothing more is consumed. With a clear bit,
        // or before 2000, the three doubles follow.
        if (read_bit() == 1) return Vec3d{0.0, 0.0, 1.0};
    }
    return read_3bitdouble();
}

double DwgBitReader::read_thickness(std::int32_t release) {
    if (release >= 2000) {
        if (read_bit() == 1) return 0.0;
    }
    return read_bitdouble();
}

DwgHandleRef DwgBitReader::read_handle() {
    DwgHandleRef ref;
    std::uint8_t code = 0;
    for (int i = 0; i < 4; ++i) code = static_cast<std::uint8_t>((code << 1) | read_bit());
    std::uint8_t count = 0;
    for (int i = 0; i < 4; ++i) count = static_cast<std::uint8_t>((count << 1) | read_bit());
    ref.code = code;
    std::uint64_t value = 0;
    // Handle bytes come high first, unlike the raw integers: 52 01 2C is code 5, two bytes, value
    // 300.
    for (unsigned i = 0; i < count && ok; ++i) value = (value << 8) | read_raw_char();
    ref.value = ok ? value : 0;
    return ref;
}

std::string DwgBitReader::read_text() {
    const std::uint16_t n = read_bitshort();
    std::string out;
    if (!ok) return out;
    // Never more than the bits that remain could hold.
    out.reserve(std::min<std::uint64_t>(n, remaining() / 8) * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t c = read_raw_char();
        // Text read before the data ran out is returned, with `ok` cleared.
        if (!ok) break;
        if (c == 0) continue;
        append_utf8(static_cast<char32_t>(c), out);
    }
    return out;
}

std::string DwgBitReader::read_unicode_text() {
    const std::uint16_t n = read_bitshort();
    std::string out;
    if (!ok) return out;
    out.reserve(std::min<std::uint64_t>(n, remaining() / 16));
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t unit = read_raw_short();
        if (!ok) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
            const std::uint32_t low = read_raw_short();
            if (!ok) break;
            // `n` counts 16-bit units, not characters, so the second half of a pair uses one up.
            // D83D DE00 gives 61 * 1024 + 512 + 0x10000 = 0x1F600.
            ++i;
            unit = (unit - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
        }
        if (unit == 0) continue;
        // A lone high surrogate (the last unit) is kept as its three-byte form.
        append_utf8(static_cast<char32_t>(unit & 0x1FFFFFu), out);
    }
    return out;
}

// The colour is dropped; the reads serve to leave the cursor on the field behind it. From 2004 on,
// a selected value and a flag byte follow the index, and flag bits 0 and 1 each announce a text.
void DwgBitReader::read_color(std::int32_t release) {
    read_bitshort();
    if (release < 2004) return;
    switch (read_bits2()) {
        case 0: read_raw_long(); break;
        case 1: read_raw_char(); break;
        case 2: break;
        default: ok = false; return;
    }
    const std::uint8_t flags = read_raw_char();
    if ((flags & 1) != 0) skip_text(release);
    if ((flags & 2) != 0) skip_text(release);
}

void DwgBitReader::skip_text(std::int32_t release) {
    if (release >= 2007) return;
    const std::uint16_t n = read_bitshort();
    if (ok) skip_bits(std::uint64_t(n) * 8u);
}

void DwgBitReader::skip_bits(std::uint64_t bits) {
    if (bits > remaining()) {
        ok = false;
        position = end;
        return;
    }
    position += bits;
}

bool read_modular_char(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                       std::uint64_t& value) {
    std::uint64_t v = 0;
    unsigned shift = 0;
    std::size_t at = offset;
    while (true) {
        // Nine groups hold 63 bits; a tenth would need more.
        if (at >= size || shift >= 63) return false;
        const std::uint8_t b = data[at++];
        // Groups come low first, seven bits each: E5 8E 26 gives 101 + 14 * 128 + 38 * 16384 =
        // 624485. `value` and `offset` are written only on success.
        v |= std::uint64_t(b & 0x7F) << shift;
        shift += 7;
        if ((b & 0x80) == 0) break;
    }
    value = v;
    offset = at;
    return true;
}

bool read_modular_char_signed(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                              std::int64_t& value) {
    std::uint64_t v = 0;
    unsigned shift = 0;
    std::size_t at = offset;
    bool negative = false;
    while (true) {
        if (at >= size || shift >= 63) return false;
        const std::uint8_t b = data[at++];
        if ((b & 0x80) != 0) {
            if (shift + 7 > 63) return false;
            v |= std::uint64_t(b & 0x7F) << shift;
            shift += 7;
            continue;
        }
        if (shift + 6 > 63) return false;
        v |= std::uint64_t(b & 0x3F) << shift;
        // The last byte holds six value bits, with its 0x40 bit as the sign: 85 41 is 5 + 128 =
        // 133, negated to -133.
        negative = (b & 0x40) != 0;
        break;
    }
    const auto magnitude = static_cast<std::int64_t>(v);
    value = negative ? -magnitude : magnitude;
    offset = at;
    return true;
}

bool read_modular_short(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                        std::uint64_t& value) {
    std::uint64_t v = 0;
    std::size_t at = offset;
    for (unsigned unit = 0; unit < 4; ++unit) {
        if (size < 2 || at > size - 2) return false;
        const std::uint32_t w = std::uint32_t(data[at]) | (std::uint32_t(data[at + 1]) << 8);
        at += 2;
        // The low unit comes first: words 0x8001 and 0x0002 give 1 + 2 * 32768 = 65537. A fourth
        // unit that still has its top bit set is refused.
        v |= std::uint64_t(w & 0x7FFF) << (15 * unit);
        if ((w & 0x8000) == 0) {
            value = v;
            offset = at;
            return true;
        }
    }
    return false;
}

bool read_u32_le(std::string_view bytes, std::uint64_t offset, std::uint32_t& value) {
    // Comparing with `size() - 4` instead of adding to `offset` keeps a huge offset from wrapping
    // past the test.
    if (bytes.size() < 4 || offset > bytes.size() - 4) return false;
    std::uint32_t v = 0;
    // The cast to an unsigned byte stops values from 0x80 up being sign-extended where `char` is
    // signed.
    for (unsigned i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(bytes[offset + i])) << (8 * i);
    value = v;
    return true;
}

bool read_u64_le(std::string_view bytes, std::uint64_t offset, std::uint64_t& value) {
    if (bytes.size() < 8 || offset > bytes.size() - 8) return false;
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(bytes[offset + i])) << (8 * i);
    value = v;
    return true;
}

bool is_finite3(const Vec3d& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Narrowing to float loses digits on large coordinates: 16777217 becomes 16777216.
Vec3 to_point(const Vec3d& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The stream is found backwards from its end. With `end_bit` 1000 and a size word of 200, the flag
// is bit 999, the size starts at bit 983 and the strings fill bits 783 to 982. `strings` is
// assigned only on success.
bool locate_dwg_string_stream(const std::uint8_t* bytes, std::size_t size, std::uint64_t end_bit,
                              std::uint64_t limit, DwgBitReader& strings) {
    const std::uint64_t e = end_bit;
    if (e < 17 || e - 1 >= limit) return false;
    DwgBitReader probe(bytes, size, 0, limit);
    probe.position = e - 1;
    if (probe.read_bit() == 0) return false;
    probe.position = e - 17;
    std::uint64_t s = probe.read_raw_short();
    std::uint64_t f = e - 17;
    // A set top bit means another word lies 16 bits lower, holding the size above its low 15 bits;
    // the strings then end at `e - 33`.
    if ((s & 0x8000) != 0) {
        if (f < 16) return false;
        probe.position = e - 33;
        const std::uint64_t high = probe.read_raw_short();
        s = high * 32768 + (s & 0x7FFF);
        f = e - 33;
    }
    if (!probe.ok || f < s) return false;
    strings = DwgBitReader(bytes, size, f - s, f);
    return true;
}

// Codes 6, 8, 10 and 12 are relative to `own`: for object 0x50, code 12 with value 3 gives 0x4D.
// Other codes carry the handle itself.
std::uint64_t resolve_handle(const DwgHandleRef& ref, std::uint64_t own) {
    switch (ref.code) {
        case 6: return own + 1;
        case 8: return own - 1;
        case 10: return own + ref.value;
        case 12: return own - ref.value;
        default: return ref.value;
    }
}

}  // namespace zelkor
