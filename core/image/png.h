// The program's one PNG writer: 8-bit RGBA, no filtering, the pixel rows wrapped in stored
// (uncompressed) deflate blocks, so any PNG reader opens the file and no compression library
// is needed. Time and memory are linear in the pixel count.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelkor {

// The whole file in memory: signature, IHDR, one IDAT with a zlib stream of stored blocks of
// at most 65,535 bytes (the last one marked final), IEND. Empty when a side is below 1, the
// size is above the image limit, or rgba holds fewer than width * height * 4 bytes.
std::vector<std::uint8_t> encode_png(std::int32_t width, std::int32_t height,
                                     std::span<const std::uint8_t> rgba);

// Writes encode_png's bytes to the UTF-8 path through a temporary file renamed over it, so
// a failed write leaves any old file whole. True when the whole file was written.
bool write_png(const std::string& path, std::int32_t width, std::int32_t height,
               std::span<const std::uint8_t> rgba);

// CRC-32 (reflected polynomial 0xEDB88320) and Adler-32, as the PNG and zlib formats use them.
std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size,
                        std::uint32_t crc = 0xFFFFFFFFu);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

}  // namespace zelkor
