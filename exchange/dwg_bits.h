// The bit-level encoding of DWG drawing data: one bit cursor (`DwgBitReader`) with the
// format's compressed codes (B, BB, RC, RS, RL, RD, BS, BL, BLL, BD, DD, 3BD, 2RD, BE, BT, H, TV,
// TU, CMC), the byte-level variable-length codes (MC, MS), and the handle arithmetic. Bits are
// read most significant first. No read throws or runs past `end`: a read that cannot be
// completed clears `ok` and yields a neutral value, so callers test `ok` once after a group of
// reads. Every read is constant-time bit arithmetic without allocation, except the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/math/ocs_frame.h"
#include "core/math/vec.h"

namespace zelkor {

// A handle reference: the 4-bit reference code and the value that follows it.
struct DwgHandleRef {
    std::uint8_t code = 0;
    std::uint64_t value = 0;
};

struct DwgBitReader {
    const std::uint8_t* data = nullptr;  // not owned
    std::uint64_t position = 0;          // bit index from the start of `data`
    std::uint64_t end = 0;               // first bit that may not be read (<= 8 x length)
    bool ok = true;

    DwgBitReader() = default;
    // A reader over bits [start_bit, end_bit) of a buffer of `size` bytes (end clipped).
    DwgBitReader(const std::uint8_t* bytes, std::size_t size, std::uint64_t start_bit,
                 std::uint64_t end_bit);

    std::uint64_t remaining() const { return position < end ? end - position : 0; }

    std::uint8_t read_bit();
    std::uint8_t read_bits2();
    std::uint8_t read_raw_char();
    std::uint16_t read_raw_short();
    std::uint32_t read_raw_long();
    double read_raw_double();
    std::uint16_t read_bitshort();
    std::uint32_t read_bitlong();
    std::uint64_t read_bitlonglong();
    double read_bitdouble();
    double read_bitdouble_default(double default_value);
    Vec3d read_3bitdouble();
    Vec3d read_2rawdouble();
    Vec3d read_extrusion(std::int32_t release);
    double read_thickness(std::int32_t release);
    DwgHandleRef read_handle();
    std::string read_text();
    std::string read_unicode_text();
    void read_color(std::int32_t release);
    // Reads one TV and drops it; files of R2007 and later keep their texts elsewhere, so there
    // it reads nothing.
    void skip_text(std::int32_t release);
    // Moves the cursor on by `bits`; passing `end` clears ok and leaves the cursor at `end`.
    void skip_bits(std::uint64_t bits);
};

// Unsigned and signed MC at `offset`; on success the offset moves past the code. False when
// the data ends first or the value would need more than 63 bits.
bool read_modular_char(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                       std::uint64_t& value);
bool read_modular_char_signed(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                              std::int64_t& value);
// MS at `offset` (at most four 15-bit units); the offset moves past it on success.
bool read_modular_short(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                        std::uint64_t& value);

// Little-endian words at a byte offset; false, `value` untouched, when too few bytes remain.
bool read_u32_le(std::string_view bytes, std::uint64_t offset, std::uint32_t& value);
bool read_u64_le(std::string_view bytes, std::uint64_t offset, std::uint64_t& value);

bool is_finite3(const Vec3d& v);
Vec3 to_point(const Vec3d& v);

// The string stream of R2007-and-later data whose has-strings flag is the bit before `end_bit`
// (an object's handle-stream start, or the end of the class list's data), read over the bits
// below `limit` of a buffer of `size` bytes: the flag, the stream's 15- or 30-bit size below it,
// and the strings below that. False when there is none or it does not fit.
bool locate_dwg_string_stream(const std::uint8_t* bytes, std::size_t size, std::uint64_t end_bit,
                              std::uint64_t limit, DwgBitReader& strings);

// The absolute handle that `ref`, found in the data of object `own`, refers to.
std::uint64_t resolve_handle(const DwgHandleRef& ref, std::uint64_t own);

}  // namespace zelkor
