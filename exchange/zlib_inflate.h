// Inflating a zlib stream (RFC 1950) into a buffer of known size, with the picture decoder's
// inflater (compiled once, in image_files.cpp). Linear in the output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelkor {

// Inflates IN into OUT; true only when the stream is sound and yields exactly OUT_SIZE bytes.
// Both sizes must stay at most INT_MAX (false otherwise).
bool inflate_zlib_exact(std::string_view in, char* out, std::size_t out_size);

// Inflates the raw deflate stream IN (no zlib header, no checksum) into OUT; true only when
// the stream is sound and yields exactly OUT_SIZE bytes. The output never grows: a stream that
// would yield more fails. The decoder reads a little past the last code, so IN gets eight zero
// bytes appended (reserve them to avoid a copy); they are removed again. Both sizes must stay
// at most INT_MAX - 8.
bool inflate_raw_exact(std::vector<std::uint8_t>& in, std::uint8_t* out, std::size_t out_size);

}  // namespace zelkor
