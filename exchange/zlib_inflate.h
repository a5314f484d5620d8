// Inflating a zlib stream (RFC 1950) into a buffer of known size, with the picture decoder's
// inflater (compiled once, in image_files.cpp). Linear in the output.
#pragma once
#include <cstddef>
#include <string_view>

namespace zelkor {

// Inflates IN into OUT; true only when the stream is sound and yields exactly OUT_SIZE bytes.
// Both sizes must stay at most INT_MAX (false otherwise).
bool inflate_zlib_exact(std::string_view in, char* out, std::size_t out_size);

}  // namespace zelkor
