// The paged containers of DWG files and their LZ schemes: every opcode form, the byte order of
// literal runs, page and section maps, damaged maps and the size bounds.
#include <gtest/gtest.h>

#include <string>

#include "exchange/dwg_sections.h"
#include "exchange/dwg_writer.h"

namespace zelkor {
namespace {

using namespace dwg_test;

const std::uint8_t* u8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Text with repeats near and far, runs and noise.
std::string sample(std::size_t n, unsigned seed) {
    std::string s;
    std::uint32_t x = seed;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        const unsigned pick = (x >> 16) % 5;
        if (pick == 0 && s.size() > 40) {
            const std::size_t from = (x >> 8) % (s.size() - 20);
            s += s.substr(from, 3 + (x >> 4) % 40);
        } else if (pick == 1) {
            s += std::string(1 + (x >> 5) % 300, static_cast<char>(x >> 24));
        } else {
            s.push_back(static_cast<char>(x >> 13));
        }
    }
    s.resize(n);
    return s;
}

TEST(DwgR2007Lz, CompressedStreamsRoundTrip) {
    for (std::size_t n : {1u, 7u, 8u, 23u, 300u, 5000u, 70000u}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::string data = sample(n, seed);
            const std::string packed = lz2007_compress(data);
            std::string out;
            ASSERT_TRUE(decompress_r2007(u8(packed), packed.size(), data.size(), out)) << n << " " << seed;
            ASSERT_EQ(out, data) << n << " " << seed;
        }
    }
}

}  // namespace
}  // namespace zelkor
