// The program's one PNG writer: 8-bit RGBA, no filtering, the pixel rows either wrapped in
// stored (uncompressed) deflate blocks, which is what texture files of imported models get,
// or deflated by zlib, which is what images the user exports get. Time and memory are linear
// in the pixel count.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelkor {

// How the zlib stream of IDAT packs the rows: kPngStored writes stored blocks; 1 (fastest)
// to 9 (smallest) deflate at that zlib level, kPngDeflate at zlib's default level.
inline constexpr int kPngStored = 0;
inline constexpr int kPngDeflate = -1;

// The whole file in memory: signature, IHDR, one IDAT with the zlib stream, IEND. Stored,
// the stream is blocks of at most 65,535 bytes (the last one marked final). Empty when a
// side is below 1, the size is above the image limit, rgba holds fewer than
// width * height * 4 bytes, or zlib fails.
std::vector<std::uint8_t> encode_png(std::int32_t width, std::int32_t height,
                                     std::span<const std::uint8_t> rgba,
                                     int compression = kPngStored);

// Writes encode_png's bytes to the UTF-8 path through a temporary file renamed over it, so
// a failed write leaves any old file whole. True when the whole file was written.
bool write_png(const std::string& path, std::int32_t width, std::int32_t height,
               std::span<const std::uint8_t> rgba, int compression = kPngStored);

// CRC-32 (reflected polynomial 0xEDB88320) and Adler-32, as the PNG and zlib formats use them.
std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size,
                        std::uint32_t crc = 0xFFFFFFFFu);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

}  // namespace zelkor
