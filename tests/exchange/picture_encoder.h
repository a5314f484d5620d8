// The encoder of the picture library (PNG, TGA, JPEG writers and its zlib compressor), compiled
// privately into each test that makes fixtures with it.
#pragma once

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdlib>
#include <string>

namespace zelkor::test {

// DATA as one zlib stream (header, deflate blocks, checksum), as the compressor writes it.
inline std::string zlib_bytes(const std::string& data) {
    int length = 0;
    unsigned char* z = stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())),
                                          int(data.size()), &length, 8);
    std::string out(reinterpret_cast<char*>(z), std::size_t(length));
    std::free(z);
    return out;
}

}  // namespace zelkor::test
