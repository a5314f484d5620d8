// Fuzz target of the picture loaders (libFuzzer): every input is decoded as a texture picture
// from memory and, written to a file in a private folder, loaded from that file. No input may
// crash, hang or throw; a picture that decodes has both sides from 1 to the largest texture
// side, at most the largest pixel count and exactly four bytes per pixel, and loading the file
// gives the same picture; a picture that does not decode leaves the image empty.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/image_files.h"

namespace {

const std::string& file_path() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelkor-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return (std::filesystem::path(pattern) / "in.picture").string();
    }();
    return path;
}

bool well_formed(const zelkor::Image& image) {
    return image.width >= 1 && image.height >= 1 && image.width <= zelkor::kMaxTextureSide &&
           image.height <= zelkor::kMaxTextureSide &&
           std::int64_t(image.width) * image.height <= zelkor::kMaxImagePixels &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
    Image decoded;
    const bool ok = decode_texture_image(data, size, decoded);
    if (ok ? !well_formed(decoded)
           : (decoded.width != 0 || decoded.height != 0 || !decoded.pixels.empty())) {
        __builtin_trap();
    }
    {
        std::ofstream out(file_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Image loaded;
    if (load_texture_image(file_path(), loaded) != ok) __builtin_trap();
    if (ok && (loaded.width != decoded.width || loaded.height != decoded.height ||
               loaded.pixels != decoded.pixels)) {
        __builtin_trap();
    }
    return 0;
}
