// BMP frames out and decoded pictures in.
#include "exchange/image_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/parallel.h"
#include "exchange/import_finish.h"
#include "platform/files.h"

// The decoder is compiled into this file alone, with internal linkage, so no other copy of it
// in the program can clash. Its flip setting is never touched: rows stay top-down. Its blocks
// come zeroed: a damaged JPEG whose scans leave parts of a component unwritten would otherwise
// come back with whatever the heap held there (different from one decode to the next).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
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

// False when BYTES is a JPEG stream with a Huffman table of more than 256 codes. The decoder
// writes such a table's code lengths and symbols past the end of its fixed arrays, over the
// rest of its state, before it looks at them, so the table is refused before the decoder
// sees the file. The walk takes every segment the decoder could take, and a few it would stop
// before: marker bytes where a segment is due are searched for, and each scan's entropy-coded
// bytes run up to the next marker that is not a restart (FF 00 is a stuffed byte).
bool jpeg_huffman_tables_fit(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size && bytes[at] == 0xFF) ++at;
    if (at == 0 || at >= size || bytes[at] != 0xD8) return true;  // not a JPEG stream
    ++at;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) break;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (at + 2 > size) break;
        const std::size_t length = std::size_t(bytes[at]) << 8 | bytes[at + 1];
        const std::size_t end = std::min(size, at + std::max<std::size_t>(length, 2));
        if (marker == 0xC4) {
            // The decoder reads tables while the segment's length lasts, each one's class byte
            // and sixteen counts wherever they lie: past the segment's end in the bytes that
            // follow, and as zeros past the end of the file.
            for (std::size_t t = at + 2; t < at + length && t < size;) {
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16 && t + i < size; ++i) codes += bytes[t + i];
                if (codes > 256) return false;
                t += 17 + codes;
            }
        }
        at = end;
        if (marker == 0xDA) {
            // Entropy-coded bytes: FF 00, FF FF and the restarts FF D0 to FF D7 belong to them.
            while (at + 1 < size) {
                if (bytes[at] == 0xFF) {
                    const std::uint8_t next = bytes[at + 1];
                    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
                }
                ++at;
            }
        }
    }
    return true;
}

// The bytes of a binary PGM or PPM header as the decoder reads it (the magic, three numbers
// with blanks and comments between them, and the one character after the last); 0 for any
// other file. NUMBERS_FIT is false when a number passes INT_MAX, which the decoder's own
// reading of it would overflow.
std::size_t pnm_header_bytes(const std::uint8_t* bytes, std::size_t size, bool& numbers_fit) {
    numbers_fit = true;
    if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return 0;
    std::size_t at = 2;
    const auto next = [&] { return at < size ? char(bytes[at++]) : '\0'; };
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    char c = next();
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (at < size && space(c)) c = next();
            if (at >= size || c != '#') break;
            while (at < size && c != '\n' && c != '\r') c = next();
        }
        std::int64_t value = 0;
        while (at < size && c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > std::numeric_limits<int>::max()) numbers_fit = false;
            if (!numbers_fit) value = 0;
            c = next();
        }
    }
    return at;
}

// BYTES without the empty image-data chunks (IDAT) that come before the first one holding
// data, when BYTES is such a PNG stream; an empty text for any other file. The decoder makes
// its buffer for the image data at the first IDAT that holds some, and copies an empty one
// before it into no buffer at all (a null pointer handed to memcpy, which the sanitizer build
// stops on). An empty IDAT adds nothing to the picture, so without it the file decodes, or is
// refused, as before; an IDAT the decoder refuses where it stands (before IHDR, or before the
// palette of a palette picture) is left, and so is every chunk after it.
std::string png_without_leading_empty_data(const std::uint8_t* bytes, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return {};
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    };
    std::vector<std::size_t> empty;  // where the empty IDATs start
    bool header_seen = false, palette_picture = false;
    std::uint32_t palette_bytes = 0;
    for (std::size_t at = 8; at + 8 <= size;) {
        const std::uint32_t length = be32(at);
        const std::uint8_t* type = bytes + at + 4;
        if (!header_seen) {
            // Only the CgBI mark of the iPhone variant may come before IHDR.
            if (std::memcmp(type, "IHDR", 4) == 0) {
                header_seen = true;
                palette_picture = at + 18 <= size && bytes[at + 17] == 3;
            } else if (std::memcmp(type, "CgBI", 4) != 0) {
                return {};
            }
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            palette_bytes = length;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (length > 0 || (palette_picture && palette_bytes < 3)) break;
            empty.push_back(at);
        }
        if (length > size - at - 8 || size - at - 8 - length < 4) break;
        at += 12 + std::size_t(length);
    }
    if (empty.empty()) return {};
    std::string out;
    std::size_t from = 0;
    for (const std::size_t at : empty) {
        out.append(reinterpret_cast<const char*>(bytes) + from, at - from);
        from = std::min(size, at + 12);
    }
    out.append(reinterpret_cast<const char*>(bytes) + from, size - from);
    return out;
}

// False when BYTES is a Radiance HDR picture of W x H pixels whose pixel data the decoder
// could not read to the end: a flat picture shorter than its pixels (the decoder would keep
// what its stack held for every pixel it cannot read), and a run-length picture whose data
// runs out or holds a count of 0 (the decoder would loop for ever). The walk follows the
// decoder's reading: header lines to an empty line, the resolution line, then flat pixels of
// four bytes for widths below 8 or from 32768 on, else per row a four-byte row header and
// four channels of runs and dumps; a row header that is not one makes the decoder read every
// pixel but the first flat from there. What the decoder refuses by itself is passed.
bool hdr_pixels_fit(const std::uint8_t* bytes, std::size_t size, int w, int h) {
    const auto starts = [&](std::string_view word) {
        return size >= word.size() && std::memcmp(bytes, word.data(), word.size()) == 0;
    };
    if (!starts("#?RADIANCE\n") && !starts("#?RGBE\n")) return true;
    std::size_t at = 0;
    const auto skip_line = [&] {
        const std::size_t from = at;
        while (at < size && bytes[at] != '\n') ++at;
        const std::size_t length = at - from;
        if (at < size) ++at;
        return length;
    };
    skip_line();
    while (at < size && skip_line() != 0) {
    }
    skip_line();  // the resolution line
    const auto left = [&] { return std::uint64_t(size - at); };
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    if (w < 8 || w >= 32768) return left() >= pixels * 4;
    for (int row = 0; row < h; ++row) {
        if (left() < 4) return false;
        const std::uint8_t c1 = bytes[at], c2 = bytes[at + 1], high = bytes[at + 2];
        if (c1 != 2 || c2 != 2 || (high & 0x80) != 0) {
            at += 4;
            return left() >= (pixels - 1) * 4;
        }
        if ((int(high) << 8 | bytes[at + 3]) != w) return true;
        at += 4;
        for (int channel = 0; channel < 4; ++channel) {
            for (int i = 0; i < w;) {
                if (left() < 1) return false;
                int count = bytes[at++];
                if (count > 128) {
                    if (left() < 1) return false;
                    ++at;
                    count -= 128;
                } else {
                    if (count == 0) return false;
                    if (count <= w - i && left() < std::uint64_t(count)) return false;
                    if (count <= w - i) at += std::size_t(count);
                }
                if (count > w - i) return true;
                i += count;
            }
        }
    }
    return true;
}

// Which of the decoder's readers takes a file: it tries them in this order, each by its own
// test of the first bytes (a TGA has no mark of its own, so it is tried last).
enum class DecoderReader { kOther, kBmp, kGif, kPsd, kPic, kTga };

DecoderReader decoder_reader(const stbi_uc* data, int length) {
    stbi__context s;
    stbi__start_mem(&s, data, length);
    if (stbi__png_test(&s)) return DecoderReader::kOther;
    if (stbi__bmp_test(&s)) return DecoderReader::kBmp;
    if (stbi__gif_test(&s)) return DecoderReader::kGif;
    if (stbi__psd_test(&s)) return DecoderReader::kPsd;
    if (stbi__pic_test(&s)) return DecoderReader::kPic;
    if (stbi__jpeg_test(&s) || stbi__pnm_test(&s) || stbi__hdr_test(&s)) return DecoderReader::kOther;
    return stbi__tga_test(&s) ? DecoderReader::kTga : DecoderReader::kOther;
}

// The file's bytes as the decoder reads them: zeros past the end.
struct ByteReader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::uint32_t u8(std::uint64_t at) const { return at < size ? bytes[at] : 0; }
    std::uint32_t le16(std::uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t le32(std::uint64_t at) const { return le16(at) | le16(at + 2) << 16; }
    std::uint32_t be16(std::uint64_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::uint32_t be32(std::uint64_t at) const { return be16(at) << 16 | be16(at + 2); }
    // True when COUNT bytes from AT lie in the file.
    bool holds(std::uint64_t at, std::uint64_t count) const { return at <= size && size - at >= count; }
};

// False when a TGA picture's data runs out before its W x H pixels: the decoder reads zeros
// past the end, so a few bytes claiming a large picture would come back as megabytes of
// pixels the file never held. The walk follows the decoder: the 18-byte header, the ID field,
// for a palette picture the bytes it skips and the palette, then raw pixels or run-length
// packets (a count byte, then one pixel repeated or that many pixels).
bool tga_pixels_fit(const ByteReader& b, std::uint64_t pixels) {
    std::uint64_t at = 18 + b.u8(0);
    const bool indexed = b.u8(1) != 0, run_length = b.u8(2) >= 8;
    const std::uint32_t bits = b.u8(16);
    if (indexed) {
        const std::uint32_t entries = b.le16(5), entry_bits = b.u8(7);
        if (entries == 0) return true;  // the decoder refuses it
        const std::uint32_t entry_bytes = entry_bits == 15 || entry_bits == 16 ? 2 : entry_bits / 8;
        at += b.le16(3) + std::uint64_t(entries) * entry_bytes;
        if (!b.holds(at, 0)) return false;
    }
    const std::uint64_t pixel = (bits + 7) / 8;  // 15-bit pixels take two bytes
    if (!run_length) return b.holds(at, pixels * pixel);
    for (std::uint64_t done = 0; done < pixels;) {
        if (!b.holds(at, 1)) return false;
        const std::uint32_t packet = b.u8(at++);
        const std::uint64_t count = std::min<std::uint64_t>(1 + (packet & 127), pixels - done);
        const std::uint64_t bytes = (packet & 128) != 0 ? pixel : count * pixel;
        if (!b.holds(at, bytes)) return false;
        at += bytes;
        done += count;
    }
    return true;
}

// False when a BMP picture's rows run past the end of the file (the decoder would read zeros
// for them), or when its pixel data would start before the end of its palette: the decoder
// then reads the rows from the end of the file, or with a palette it never filled (what its
// stack held). The last row's padding is not needed: the decoder never uses it.
bool bmp_pixels_fit(const ByteReader& b, std::uint64_t w, std::uint64_t h) {
    const std::int64_t offset = std::int32_t(b.le32(10));
    const std::int64_t header = b.le32(14);
    const std::uint32_t bits = header == 12 ? b.le16(24) : b.le16(28);
    const std::uint32_t compression = header == 12 ? 0 : b.le32(30);
    std::int64_t end = 14 + header;  // where the decoder is once it has read the header
    if ((header == 40 || header == 56) && compression == 3) end += 12;  // the three masks
    const bool palette = header == 12 ? bits < 24 : bits < 16;
    if (palette) {
        // The decoder's own count of palette entries, from the room before the pixels.
        const std::int64_t entries =
            header == 12 ? (offset - (end - header) - 24) / 3 : (offset - (end - header) - header) >> 2;
        if (entries < 0) return false;
        if (entries == 0 || entries > 256) return true;  // the decoder refuses it
        end += entries * (header == 12 ? 3 : 4);
    }
    if (offset < end) return false;
    std::uint64_t row = 0;
    switch (bits) {
        case 1: row = (w + 7) / 8; break;
        case 4: row = (w + 1) / 2; break;
        case 8: row = w; break;
        case 16: row = 2 * w; break;
        case 24: row = 3 * w; break;
        case 32: row = 4 * w; break;
        default: return true;  // the decoder refuses it
    }
    const std::uint64_t stride = (row + 3) / 4 * 4;
    return b.holds(std::uint64_t(offset), (h - 1) * stride + row);
}

// False when a Photoshop picture's channel data runs out before its W x H pixels (the
// decoder would read zeros for the rest). The walk follows the decoder: the 26-byte header,
// three sections it skips by their lengths, the compression, then the first four channels
// raw, or after the rows' byte counts as runs (a count byte, then that many bytes or one byte
// repeated; 128 is nothing).
bool psd_pixels_fit(const ByteReader& b, std::uint64_t w, std::uint64_t h) {
    const std::uint64_t channels = std::min<std::uint32_t>(b.be16(12), 4);
    const std::uint64_t sample = b.be16(22) / 8;
    const std::uint64_t pixels = w * h;
    std::uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (!b.holds(at, 4)) return channels == 0;
        const std::uint32_t length = b.be32(at);
        // A length past INT_MAX makes the decoder skip to the end of the file.
        at += 4 + (length > std::uint32_t(std::numeric_limits<int>::max()) ? b.size : length);
    }
    const std::uint32_t compression = b.be16(at);
    at += 2;
    if (channels == 0 || compression > 1) return true;  // nothing read, or refused
    if (compression == 0) return b.holds(at, channels * pixels * sample);
    at += h * b.be16(12) * 2;
    for (std::uint64_t channel = 0; channel < channels; ++channel) {
        for (std::uint64_t done = 0; done < pixels;) {
            if (!b.holds(at, 1)) return false;
            const std::uint32_t count = b.u8(at++);
            if (count == 128) continue;
            const std::uint64_t run = count < 128 ? count + 1 : 257 - count;
            if (run > pixels - done) return true;  // the decoder refuses it
            const std::uint64_t bytes = count < 128 ? run : 1;
            if (!b.holds(at, bytes)) return false;
            at += bytes;
            done += run;
        }
    }
    return true;
}

// False when a GIF's first picture (the one the decoder reads) is cut by the end of the file
// before the end of its data: the decoder reads zeros past the end, which end the picture
// early, and gives back the background for every pixel it did not reach. The walk takes the
// header, the colour table, extension blocks and the picture's descriptor, colour table and
// data blocks up to the empty block that ends them.
bool gif_picture_whole(const ByteReader& b) {
    std::uint64_t at = 13;
    if ((b.u8(10) & 0x80) != 0) at += 3 * (std::uint64_t(2) << (b.u8(10) & 7));
    const auto skip_blocks = [&] {
        for (;;) {
            if (!b.holds(at, 1)) return false;
            const std::uint32_t length = b.u8(at++);
            if (length == 0) return true;
            at += length;
        }
    };
    for (;;) {
        if (!b.holds(at, 1)) return false;
        const std::uint32_t tag = b.u8(at++);
        if (tag == 0x2C) {
            const std::uint32_t flags = b.u8(at + 8);
            at += 9;
            if ((flags & 0x80) != 0) at += 3 * (std::uint64_t(2) << (flags & 7));
            at += 1;  // the smallest code size
            return skip_blocks();
        }
        if (tag != 0x21) return true;  // the end, or not a GIF: the decoder refuses it
        if (!b.holds(at, 2)) return false;
        const std::uint32_t label = b.u8(at++);
        if (label == 0xF9 && b.u8(at) != 4) {
            // The decoder skips a graphic control block of another size by its size alone.
            at += 1 + b.u8(at);
            continue;
        }
        if (!skip_blocks()) return false;
    }
}

// False when a PIC's packets name none of the four channels the decoder reads (red, green,
// blue, alpha: the top four bits of each packet's channel byte). Such a picture has no pixels:
// the decoder reads none, and a file of a hundred bytes would come back as up to a gigabyte of
// the white it fills its buffer with. The walk takes the packets from byte 104 (a chained
// byte, size, type and channel each) as the decoder does; what it refuses by itself is passed.
bool pic_names_a_channel(const ByteReader& b) {
    std::uint32_t channels = 0;
    for (std::uint64_t at = 104, packets = 0; packets < 10; ++packets, at += 4) {
        if (!b.holds(at, 4)) return true;
        channels |= b.u8(at + 3);
        if (b.u8(at) == 0) break;
    }
    return (channels & 0xF0u) != 0;
}

// False when the picture is a TGA, BMP, Photoshop picture or GIF whose data runs out before
// its W x H pixels are decoded, or a PIC that names no channel.
bool pixel_data_fits(DecoderReader reader, const std::uint8_t* bytes, std::size_t size, int w,
                     int h) {
    const ByteReader b{bytes, size};
    switch (reader) {
        case DecoderReader::kTga: return tga_pixels_fit(b, std::uint64_t(w) * std::uint64_t(h));
        case DecoderReader::kBmp: return bmp_pixels_fit(b, std::uint64_t(w), std::uint64_t(h));
        case DecoderReader::kPsd: return psd_pixels_fit(b, std::uint64_t(w), std::uint64_t(h));
        case DecoderReader::kGif: return gif_picture_whole(b);
        case DecoderReader::kPic: return pic_names_a_channel(b);
        case DecoderReader::kOther: return true;
    }
    return true;
}

}  // namespace

bool write_frame_image(const std::string& path, const Image& image, std::string* why) {
    std::string out;
    if (!frame_image_bytes(image, out, why)) return false;
    const platform::WriteResult written = platform::write_file_atomic(path, out);
    if (!written && why) *why = written.error;
    return written.ok;
}

bool frame_image_bytes(const Image& image, std::string& out, std::string* why) {
    std::string().swap(out);
    const auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (image.pixels.empty() || image.width <= 0 || image.height <= 0) return refuse("the picture is empty");
    const std::uint64_t w = std::uint64_t(image.width);
    const std::uint64_t h = std::uint64_t(image.height);
    // Never read past the pixel list, whatever the sides claim.
    if (image.pixels.size() / 4 / w < h) return refuse("the picture holds fewer pixels than its sides say");
    const std::uint64_t stride = (3 * w + 3) / 4 * 4;
    const std::uint64_t rows = stride * h;
    if (kBmpHeaderBytes + rows > std::numeric_limits<std::uint32_t>::max())
        return refuse("the picture is too large for a BMP file");
    try {
        out.assign(kBmpHeaderBytes + rows, '\0');
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory for the picture's file");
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
    char* const body = out.data() + kBmpHeaderBytes;
    // The rows in runs of about 256 KiB on all threads: a preview's file is made while the
    // command waits for it, and a 1280 x 720 frame is some 2.7 MB to reorder byte by byte.
    const std::uint64_t run = std::max<std::uint64_t>(1, (std::uint64_t{1} << 18) / stride);
    parallel_chunks(h, run, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t r = first; r < last; ++r) {
            const std::uint8_t* src = pixels + (h - 1 - r) * w * 4;
            char* dst = body + r * stride;
            for (std::uint64_t x = 0; x < w; ++x) {
                dst[3 * x] = static_cast<char>(src[4 * x + 2]);
                dst[3 * x + 1] = static_cast<char>(src[4 * x + 1]);
                dst[3 * x + 2] = static_cast<char>(src[4 * x]);
            }
        }
    });
    return true;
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
    if (!jpeg_huffman_tables_fit(bytes, size)) return false;
    bool pnm_numbers_fit = true;
    const std::size_t pnm_header = pnm_header_bytes(bytes, size, pnm_numbers_fit);
    if (!pnm_numbers_fit) return false;
    if (stbi_info_from_memory(data, length, &w, &h, &channels) == 0) return false;
    const DecoderReader reader = decoder_reader(data, length);
    // A BMP of negative height holds its rows top-down: the decoder's header reading gives the
    // height with its sign, its decoding the rows in picture order.
    if (reader == DecoderReader::kBmp && h < 0 && h != std::numeric_limits<int>::min()) h = -h;
    // Refused before decoding: a tiny file can declare gigabytes of pixels.
    const auto acceptable = [](int width, int height) {
        return width >= 1 && height >= 1 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
               std::int64_t(width) * height <= kMaxImagePixels;
    };
    if (!acceptable(w, h)) return false;
    if (!hdr_pixels_fit(bytes, size, w, h)) return false;
    if (!pixel_data_fits(reader, bytes, size, w, h)) return false;
    // A binary PGM or PPM holds its samples as they are: one shorter than its header states
    // would come back with bytes the decoder never wrote, so it is refused. Samples of more
    // than 8 bits are big-endian; the decoder reads them in the machine's order and its
    // conversion to four channels then reads past its buffer, so those files are read here,
    // each sample's high byte (what the decoder keeps of any 16-bit sample) taken.
    if (const std::size_t header = pnm_header; header > 0) {
        const bool wide = stbi_is_16_bit_from_memory(data, length) != 0;
        const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
        if (header + count * std::uint64_t(channels) * (wide ? 2 : 1) > size) return false;
        if (wide) {
            if (channels != 1 && channels != 3) return false;
            try {
                out.pixels.resize(count * 4);
            } catch (const std::bad_alloc&) {
                return false;
            }
            const std::uint8_t* src = bytes + header;
            for (std::size_t i = 0; i < count; ++i, src += 2 * channels) {
                std::uint8_t* dst = out.pixels.data() + i * 4;
                dst[0] = src[0];
                dst[1] = src[channels == 3 ? 2 : 0];
                dst[2] = src[channels == 3 ? 4 : 0];
                dst[3] = 255;
            }
            out.width = w;
            out.height = h;
            return true;
        }
    }
    const std::string png = png_without_leading_empty_data(bytes, size);
    stbi_uc* decoded =
        png.empty() ? stbi_load_from_memory(data, length, &w, &h, &channels, 4)
                    : stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                            static_cast<int>(png.size()), &w, &h, &channels, 4);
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

}  // namespace zelkor
