#include "exchange/zlib_inflate.h"

#include <zlib.h>

#include <limits>

namespace zelkor {
namespace {

// One inflate call over the whole input into the whole output. WINDOW_BITS picks the framing:
// 15 a zlib stream with its checksum, -15 a raw deflate stream.
bool inflate_exact(const void* in, std::size_t in_size, void* out, std::size_t out_size,
                   int window_bits) {
    // zlib counts in 32-bit units; the callers' limit keeps both sizes well inside them.
    constexpr std::size_t kMax = std::numeric_limits<int>::max();
    if (in_size > kMax || out_size > kMax) return false;
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK) return false;
    // zlib never writes through next_in; its interface only lacks the const.
    z.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    z.avail_in = static_cast<uInt>(in_size);
    // An empty output still needs a valid pointer: a stream that yields anything then fails.
    Bytef none = 0;
    z.next_out = out_size > 0 ? static_cast<Bytef*>(out) : &none;
    z.avail_out = static_cast<uInt>(out_size);
    const int rc = inflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && z.total_out == out_size;
    inflateEnd(&z);
    return ok;
}

}  // namespace

bool inflate_zlib_exact(std::string_view in, char* out, std::size_t out_size) {
    return inflate_exact(in.data(), in.size(), out, out_size, 15);
}

bool inflate_raw_exact(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                       std::size_t out_size) {
    return inflate_exact(in, in_size, out, out_size, -15);
}

}  // namespace zelkor
