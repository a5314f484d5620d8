// Inflating deflate streams into a buffer of known size, through zlib. Linear in the output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelkor {

// Inflates the zlib stream (RFC 1950) IN into OUT; true only when the stream is sound, its
// checksum holds and it yields exactly OUT_SIZE bytes. Both sizes must stay at most INT_MAX
// (false otherwise).
bool inflate_zlib_exact(std::string_view in, char* out, std::size_t out_size);

// Inflates the raw deflate stream (RFC 1951: no header, no checksum) of IN_SIZE bytes at IN
// into OUT; true only when the stream is sound, ends, and yields exactly OUT_SIZE bytes. The
// output never grows: a stream that would yield more fails. Both sizes must stay at most
// INT_MAX (false otherwise).
bool inflate_raw_exact(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                       std::size_t out_size);

}  // namespace zelkor
