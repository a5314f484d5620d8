// PNG encoding with stored deflate blocks or zlib's deflate, and its safe file write.
#include "core/image/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

#include "core/image/image.h"
#include "platform/files.h"

namespace zelkor {

namespace {

// Entry n is the result of shifting byte n through the CRC bit by bit, which lets png_crc32 take a
// whole byte per lookup.
const std::array<std::uint32_t, 256>& crc_table() {
    // Built once, on first use, by whichever thread gets here first.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Most significant byte first, the order PNG fields and the Adler-32 trailer require: 258 is
// pushed as 0, 0, 1, 2.
void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Appends one chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers the type as well. The type must supply four characters.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
               std::size_t size) {
    put_u32_be(out, static_cast<std::uint32_t>(size));
    // Kept as an index, since the inserts below may move the buffer and leave a pointer dangling.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const std::uint32_t crc = png_crc32(out.data() + type_at, size + 4) ^ 0xFFFFFFFFu;
    put_u32_be(out, crc);
}

}  // namespace

// Returns the running value without the closing inversion, so a result can be passed back in as
// crc to continue over more data; put_chunk applies the inversion itself.
std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const auto& table = crc_table();
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

// b adds up the successive values of a, which makes the sum depend on byte order. The single byte
// 97 gives a = 98 and b = 98, hence 0x00620062; no bytes give 1.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
    while (size > 0) {
        const std::size_t run = size < 5552 ? size : 5552;
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
        data += run;
        size -= run;
    }
    return (b << 16) | a;
}

namespace {

// The stream of stored blocks over RAW.
std::vector<std::uint8_t> stored_stream(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> z;
    // Rounds up: 65535 bytes need one block, 65536 need two. Empty input would round to 0 but
    // still gets one block.
    const std::size_t blocks = raw.empty() ? 1 : (raw.size() + 65534) / 65535;
    // Each block has a five-byte header; the other 6 are the two-byte stream header and the
    // four-byte checksum.
    z.reserve(raw.size() + blocks * 5 + 6);
    z.push_back(0x78);
    z.push_back(0x01);
    std::size_t at = 0;
    // The body runs at least once, so that empty input still produces the final block a valid
    // stream must end with.
    do {
        const std::size_t len = std::min<std::size_t>(raw.size() - at, 65535);
        const bool final = at + len == raw.size();
        // Bit 0 marks the last block and the zero type bits above it mean stored; the rest of the
        // byte is padding, as stored lengths start on a byte boundary.
        z.push_back(final ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(len & 0xFFu));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        // The length is repeated as its complement, which decoders check: 10 is written as 0A 00
        // F5 FF.
        z.push_back(static_cast<std::uint8_t>(~len & 0xFFu));
        z.push_back(static_cast<std::uint8_t>((~len >> 8) & 0xFFu));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
    } while (at < raw.size());
    put_u32_be(z, adler32(raw.data(), raw.size()));
    return z;
}

// RAW deflated by zlib at LEVEL (its header and Adler-32 included); empty when zlib fails.
std::vector<std::uint8_t> deflated_stream(const std::vector<std::uint8_t>& raw, int level) {
    // uLong has 32 bits on some platforms, where the casts below would cut off a larger size.
    if (raw.size() > std::numeric_limits<uLong>::max()) return {};
    // The worst-case size, so compress2 cannot run out of room. It then overwrites size with the
    // length really used, to which z is trimmed.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  level < 0 ? Z_DEFAULT_COMPRESSION : std::min(level, 9)) != Z_OK)
        return {};
    z.resize(size);
    return z;
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::int32_t width, std::int32_t height,
                                     std::span<const std::uint8_t> rgba, int compression) {
    const std::uint64_t bytes = Image::byte_count(width, height);
    // A longer rgba is accepted and its surplus ignored.
    if (bytes == 0 || rgba.size() < bytes) return {};
    const std::size_t row = static_cast<std::size_t>(width) * 4u;
    const std::size_t rows = static_cast<std::size_t>(height);

    std::vector<std::uint8_t> raw;
    raw.reserve(rows * (row + 1));
    for (std::size_t y = 0; y < rows; ++y) {
        // Every row carries its own filter byte, hence row + 1 in the reservation: a 2 x 1 image
        // makes 9 raw bytes.
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                   rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    }
    const std::vector<std::uint8_t> z =
        compression == kPngStored ? stored_stream(raw) : deflated_stream(raw, compression);
    // Only a zlib failure leaves z empty, since a stored stream has at least its headers and
    // checksum.
    if (z.empty()) return {};

    std::vector<std::uint8_t> out;
    // The framing takes 57 bytes: 8 of signature, 25 for IHDR, 12 around the IDAT data and 12 for
    // IEND.
    out.reserve(z.size() + 64);
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<std::uint8_t> ihdr;
    put_u32_be(ihdr, static_cast<std::uint32_t>(width));
    put_u32_be(ihdr, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    // One chunk is enough because the pixel limit keeps the stream under 2^31 bytes, the bound on
    // a PNG chunk length.
    put_chunk(out, "IDAT", z.data(), z.size());
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

bool write_png(const std::string& path, std::int32_t width, std::int32_t height,
               std::span<const std::uint8_t> rgba, int compression) {
    const std::vector<std::uint8_t> file = encode_png(width, height, rgba, compression);
    // Returning before the write leaves an existing file at path untouched.
    if (file.empty()) return false;
    const platform::WriteResult r = platform::write_file_atomic(
        std::filesystem::path(path),
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    return r.ok;
}

}  // namespace zelkor
