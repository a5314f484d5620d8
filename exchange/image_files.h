// Picture files: rendered frames go out as uncompressed 24-bit BMP, and picture files (PNG,
// JPEG, BMP, TGA, PSD and the decoder's other formats) come in as 8-bit RGBA. Both are linear
// in the pixel count; neither keeps state between calls, so both run on any thread.
#pragma once
#include <string>

#include "core/image/image.h"

namespace zelkor {

// The largest side of a picture that load_texture_image decodes.
inline constexpr std::int32_t kMaxTextureSide = 32768;

// Writes IMAGE as a BMP file: 54 header bytes, then the rows bottom-up, three bytes per pixel
// (blue, green, red) padded to a multiple of four. False, with no file touched, for an empty
// image, one whose pixel list is shorter than width x height x 4 or one too large for the
// format's 32-bit sizes; false too when the write fails, which leaves the old file whole.
// After false, WHY (when given) says in a plain sentence what went wrong.
bool write_frame_image(const std::string& path, const Image& image, std::string* why = nullptr);

// The bytes write_frame_image writes for IMAGE, into BYTES, for a caller that writes them
// itself (beside other work). False, with BYTES empty and WHY (when given) saying why, where
// write_frame_image refuses the image before writing.
bool frame_image_bytes(const Image& image, std::string& bytes, std::string* why = nullptr);

// Decodes the picture file at PATH into OUT (rows top-down, alpha 255 where the file has
// none). Only regular files are read. A picture whose header declares a side above
// kMaxTextureSide or more than kMaxImagePixels pixels is refused before any pixel is decoded.
// True when OUT is well formed; after false OUT is empty (0 x 0, no pixels).
bool load_texture_image(const std::string& path, Image& out);

// The same for a picture already in memory (at most INT_MAX bytes), with the same limits.
bool decode_texture_image(const std::uint8_t* data, std::size_t size, Image& out);

}  // namespace zelkor
