// Inflating zlib and raw deflate streams into buffers of known size: a sound stream gives
// back its bytes exactly; a stream that yields more or fewer bytes than expected, a truncated
// one, or one whose checksum does not hold is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "exchange/zlib_inflate.h"

namespace zelkor {
namespace {

// Repetitive text with some variety, so the stream uses both literals and matches.
std::string sample_text() {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "wall " + std::to_string(i % 97) + " face;";
    return s;
}

// TEXT deflated with WINDOW_BITS framing (15 zlib, -15 raw).
std::string deflated(const std::string& text, int window_bits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool raw(const std::string& packed, std::vector<std::uint8_t>& out) {
    return inflate_raw_exact(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(),
                             out.data(), out.size());
}

TEST(ZlibInflate, ASoundStreamGivesBackItsBytesExactly) {
    const std::string text = sample_text();
    std::string out(text.size(), '\0');
    ASSERT_TRUE(inflate_zlib_exact(deflated(text, 15), out.data(), out.size()));
    EXPECT_EQ(out, text);
    std::vector<std::uint8_t> bytes(text.size());
    ASSERT_TRUE(raw(deflated(text, -15), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // An empty stream into an empty buffer.
    std::vector<std::uint8_t> none;
    EXPECT_TRUE(raw(deflated("", -15), none));
}

TEST(ZlibInflate, AStreamOfAnotherSizeOrDamagedIsRefused) {
    const std::string text = sample_text();
    const std::string z = deflated(text, 15), r = deflated(text, -15);
    struct Case {
        const char* what;
        std::string zlib_stream, raw_stream;
        std::size_t size;
    };
    std::string bad_sum = z;
    bad_sum.back() = static_cast<char>(bad_sum.back() ^ 1);
    const Case cases[] = {
        {"one byte more than the stream yields", z, r, text.size() + 1},
        {"one byte fewer: the output would have to grow", z, r, text.size() - 1},
        {"truncated", z.substr(0, z.size() / 2), r.substr(0, r.size() / 2), text.size()},
        {"empty input", "", "", text.size()},
        {"not a stream", std::string(64, '\xff'), std::string(64, '\xff'), text.size()},
        {"zlib checksum broken (raw stream sound)", bad_sum, r, text.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out(c.size, '\0');
        EXPECT_FALSE(inflate_zlib_exact(c.zlib_stream, out.data(), out.size()));
        std::vector<std::uint8_t> bytes(c.size);
        if (std::string(c.what).find("raw stream sound") == std::string::npos)
            EXPECT_FALSE(raw(c.raw_stream, bytes));
        else
            EXPECT_TRUE(raw(c.raw_stream, bytes));
    }
}

}  // namespace
}  // namespace zelkor
