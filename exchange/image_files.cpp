// BMP frames out and decoded pictures in.
#include "exchange/image_files.h"

#include <cstring>
#include <limits>
#include <new>

#include "exchange/import_finish.h"
#include "exchange/zlib_inflate.h"
#include "platform/files.h"

// The decoder is compiled into this file alone, with internal linkage, so no other copy of it
// in the program can clash; its inflater serves the FBX arrays too. Its flip setting is never touched: rows stay top-down.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace zelkor {

namespace {

constexpr std::uint32_t kBmpHeaderBytes = 54;

void put_u16(std::string& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 0xFFu);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFFu);
}

void put_u32(std::string& out, std::size_t at, std::uint32_t v) {
    put_u16(out, at, v & 0xFFFFu);
    put_u16(out, at + 2, v >> 16);
}

}  // namespace

bool write_frame_image(const std::string& path, const Image& image) {
    if (image.pixels.empty() || image.width <= 0 || image.height <= 0) return false;
    const std::uint64_t w = std::uint64_t(image.width);
    const std::uint64_t h = std::uint64_t(image.height);
    // Never read past the pixel list, whatever the sides claim.
    if (image.pixels.size() / 4 / w < h) return false;
    const std::uint64_t stride = (3 * w + 3) / 4 * 4;
    const std::uint64_t rows = stride * h;
    if (kBmpHeaderBytes + rows > std::numeric_limits<std::uint32_t>::max()) return false;
    std::string out;
    try {
        out.assign(kBmpHeaderBytes + rows, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out, 2, static_cast<std::uint32_t>(kBmpHeaderBytes + rows));
    put_u32(out, 10, kBmpHeaderBytes);
    put_u32(out, 14, 40);
    put_u32(out, 18, static_cast<std::uint32_t>(w));
    put_u32(out, 22, static_cast<std::uint32_t>(h));  // positive: rows bottom-up
    put_u16(out, 26, 1);
    put_u16(out, 28, 24);
    put_u32(out, 34, static_cast<std::uint32_t>(rows));
    put_u32(out, 38, 2835);
    put_u32(out, 42, 2835);
    const std::uint8_t* pixels = image.pixels.data();
    for (std::uint64_t r = 0; r < h; ++r) {
        const std::uint8_t* src = pixels + (h - 1 - r) * w * 4;
        char* dst = out.data() + kBmpHeaderBytes + r * stride;
        for (std::uint64_t x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<char>(src[4 * x + 2]);
            dst[3 * x + 1] = static_cast<char>(src[4 * x + 1]);
            dst[3 * x + 2] = static_cast<char>(src[4 * x]);
        }
    }
    return static_cast<bool>(platform::write_file_atomic(path, out));
}

bool load_texture_image(const std::string& path, Image& out) {
    out.release();
    std::string bytes;
    if (!read_file_bytes(path, bytes)) return false;
    return decode_texture_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                out);
}

bool decode_texture_image(const std::uint8_t* bytes, std::size_t size, Image& out) {
    out.release();
    if (bytes == nullptr || size == 0 || size > std::size_t(std::numeric_limits<int>::max())) {
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes);
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (stbi_info_from_memory(data, length, &w, &h, &channels) == 0) return false;
    // Refused before decoding: a tiny file can declare gigabytes of pixels.
    const auto acceptable = [](int width, int height) {
        return width >= 1 && height >= 1 && width <= kMaxTextureSide &&
               height <= kMaxTextureSide && std::int64_t(width) * height <= kMaxImagePixels;
    };
    if (!acceptable(w, h)) return false;
    stbi_uc* decoded = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (decoded == nullptr) return false;
    bool ok = acceptable(w, h);
    if (ok) {
        try {
            const std::size_t count = std::size_t(w) * std::size_t(h) * 4;
            out.pixels.assign(decoded, decoded + count);
            out.width = w;
            out.height = h;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    stbi_image_free(decoded);
    return ok;
}

bool inflate_zlib_exact(std::string_view in, char* out, std::size_t out_size) {
    // The inflater takes int lengths.
    constexpr std::size_t kMax = std::numeric_limits<int>::max();
    if (in.size() > kMax || out_size > kMax) return false;
    // It reads the stream's two header bytes unchecked: an empty stream is refused here.
    if (in.size() < 2) return false;
    const int got = stbi_zlib_decode_buffer(out, static_cast<int>(out_size), in.data(),
                                            static_cast<int>(in.size()));
    return got >= 0 && std::size_t(got) == out_size;
}

bool inflate_raw_exact(std::vector<std::uint8_t>& in, std::uint8_t* out, std::size_t out_size) {
    constexpr std::size_t kMax = std::numeric_limits<int>::max() - 8;
    if (in.size() > kMax || out_size > kMax) return false;
    const std::size_t in_size = in.size();
    in.insert(in.end(), 8, 0);
    // The decoder fails rather than grow the output past OUT_SIZE.
    char none = 0;
    char* target = out != nullptr ? reinterpret_cast<char*>(out) : &none;
    const int got = stbi_zlib_decode_noheader_buffer(target, static_cast<int>(out_size),
                                                     reinterpret_cast<const char*>(in.data()),
                                                     static_cast<int>(in.size()));
    in.resize(in_size);
    return got >= 0 && std::size_t(got) == out_size;
}

}  // namespace zelkor
