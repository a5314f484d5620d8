// The paged containers of DWG files from release 2004 on, and their LZ decompressors. Only the
// sections the importer reads are assembled; all others are walked past. Each of those is
// bounded by 0x20000000 bytes and by 256 bytes per byte of file, and the four together by four
// times that, so a crafted section table cannot make the importer allocate more than the file
// can justify. Decompression never writes past the size it was asked for.
#include <algorithm>
#include <cstring>

#include "exchange/dwg_bits.h"
#include "exchange/dwg_sections.h"

namespace zelkor {

namespace {

const std::uint8_t* bytes_of(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Largest section (or system page) a file of `file_size` bytes may announce.
std::uint64_t section_bound(std::uint64_t file_size) {
    return std::min<std::uint64_t>(kDwgMaxSectionBytes, file_size * 256u);
}

// Sizes allocated for the sections of one container, against a total of four sections.
struct SectionBudget {
    std::uint64_t bound = 0;
    std::uint64_t used = 0;
    std::uint64_t work = 0;
    bool take(std::uint64_t size) {
        // `used` grows only after this test, so it stays at or below `4 * bound` and the
        // subtraction can't wrap.
        if (size > bound || size > 4 * bound - used) return false;
        used += size;
        return true;
    }
    // Page bytes produced for the sections: a section table that names the same large page
    // over and over stops being served once the pages produced pass four sections' worth.
    bool spend(std::uint64_t size) {
        if (size > 4 * bound - std::min(work, 4 * bound)) return false;
        work += size;
        return true;
    }
};

// Places one page in its section and cuts off what sticks out: in a section of 100 bytes, a
// 32-byte page at 90 gives 10 bytes. The section keeps its size, so parts that no page covers stay
// zero.
void copy_clipped(std::string& section, std::uint64_t start, std::string_view page) {
    if (start >= section.size()) return;
    const std::uint64_t n = std::min<std::uint64_t>(page.size(), section.size() - start);
    std::memcpy(section.data() + start, page.data(), static_cast<std::size_t>(n));
}

}  // namespace

// XORs the bytes with a generated sequence, so the same call both scrambles and restores. The
// sequence restarts at state 1 on each call, which means `bytes` has to begin at the header's
// first byte; that one is XORed with 0x29, since 214013 + 2531011 = 2745024 and its bits from 16
// up are 41.
void scramble_r2004_header(std::uint8_t* bytes, std::size_t count) {
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        bytes[i] ^= static_cast<std::uint8_t>(state >> 16);
    }
}

// Alternates literal runs with copies from earlier output until the end code 0x11, a full output
// or the end of the input. Each copy tells through `next_literal` how many literals follow it. A
// stream that stops in the middle of an instruction is accepted only if the output is already
// full, while one that ends in order may give fewer than `expected` bytes and still return true.
bool decompress_r2004(const std::uint8_t* in, std::size_t length, std::uint64_t expected,
                      std::string& out) {
    out.clear();
    // The output can never exceed `expected`; reserve no more than the input plausibly fills.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, 64u * length + 4096u)));
    std::size_t pos = 0;
    bool ran_out = false;

    // A nonzero first byte gives its value plus 3, so 05 means 8 literals. A zero starts the long
    // form, in which each further zero adds 255: 00 00 05 is 18 + 5 + 255 = 278. Callers make sure
    // that one byte is there to read.
    auto literal_length = [&]() -> std::uint64_t {
        const std::uint8_t first = in[pos++];
        if (first != 0) return std::uint64_t(first) + 3;
        std::uint64_t zeros = 0;
        while (pos < length && in[pos] == 0) {
            ++zeros;
            ++pos;
        }
        if (pos >= length) {
            ran_out = true;
            return 0;
        }
        return 18 + std::uint64_t(in[pos++]) + 255 * zeros;
    };
    // The long form of a copy count. The leading zero already counts 255, unlike in
    // `literal_length`: 00 00 05 is 255 + 255 + 5 = 515. The callers add their own base to it.
    auto long_count = [&]() -> std::uint64_t {
        if (pos >= length) {
            ran_out = true;
            return 0;
        }
        const std::uint8_t first = in[pos++];
        if (first != 0) return first;
        std::uint64_t sum = 255;
        while (pos < length && in[pos] == 0) {
            sum += 255;
            ++pos;
        }
        if (pos >= length) {
            ran_out = true;
            return 0;
        }
        return sum + in[pos++];
    };

    std::uint64_t literal = 0;
    // A first byte from 0x10 up is an instruction, so the stream then starts without literals and
    // the loop's first append is empty.
    if (length > 0 && in[0] < 0x10) literal = literal_length();
    while (!ran_out) {
        if (literal > length - pos) {
            ran_out = true;
            break;
        }
        // `room` drops to 0 once the output is full, so a long literal run is cut at `expected`
        // while `pos` still moves over all of it.
        const std::uint64_t room = expected - std::min<std::uint64_t>(expected, out.size());
        out.append(reinterpret_cast<const char*>(in + pos),
                   static_cast<std::size_t>(std::min(literal, room)));
        pos += static_cast<std::size_t>(literal);
        // Input that ends right after a literal run counts as a regular end, even without the 0x11
        // code.
        if (out.size() >= expected || pos >= length) break;
        const std::uint8_t op = in[pos++];
        if (op == 0x11) break;
        if (op < 0x10) return false;
        std::uint64_t count = 0;
        std::uint64_t offset = 0;
        std::uint8_t next_literal = 0;
        // Below 0x40 the instruction is followed by two offset bytes, after any long count. Short
        // counts sit in the instruction itself: 0x12 to 0x1F copy 4 to 17 bytes, 0x21 to 0x3F copy
        // 3 to 33. 0x10 and 0x20 use the long count, plus 9 and plus 33.
        if (op < 0x40) {
            if (op == 0x10) {
                count = long_count() + 9;
            } else if (op < 0x20) {
                count = (op & 0x0Fu) + 2u;
            } else if (op == 0x20) {
                count = long_count() + 0x21;
            } else {
                count = op - 0x1Eu;
            }
            if (ran_out || length - pos < 2) {
                ran_out = true;
                break;
            }
            const std::uint8_t b1 = in[pos++];
            const std::uint8_t b2 = in[pos++];
            offset = std::uint64_t(b2) * 64 + b1 / 4;
            // The group from 0x10 to 0x1F reaches further back: its smallest offset is 0x3FFF, a
            // distance of 16384 bytes, since `offset` is one less than the distance.
            if (op < 0x20) offset += 0x3FFF;
            next_literal = b1 & 3;
        } else {
            // From 0x40 up, instruction and one more byte hold everything. 57 02 copies 5 - 1 = 4
            // bytes with offset 2 * 4 + 1 = 9, so from 10 bytes back, and 3 literals follow.
            count = op / 16u - 1u;
            if (pos >= length) {
                ran_out = true;
                break;
            }
            const std::uint8_t b = in[pos++];
            offset = std::uint64_t(b) * 4 + ((op / 4u) & 3u);
            next_literal = op & 3;
        }
        // The source has to start inside the output produced so far. Offset 0 means the last byte,
        // so at least one byte has to exist.
        if (out.size() < offset + 1) return false;
        const std::uint64_t copy_room = expected - std::min<std::uint64_t>(expected, out.size());
        const std::uint64_t n = std::min(count, copy_room);
        std::size_t from = out.size() - static_cast<std::size_t>(offset) - 1;
        // Source and target may overlap, so the bytes go one at a time: offset 0 with count 5
        // repeats the last byte five times. A block copy would read bytes that aren't written yet.
        for (std::uint64_t i = 0; i < n; ++i) out.push_back(out[from++]);
        // One to three literals are counted in the instruction's low two bits. With 0 there, a
        // following byte below 0x10 opens a longer run, and a higher one is the next copy
        // instruction.
        if (next_literal != 0) {
            literal = next_literal;
        } else if (pos < length && in[pos] < 0x10) {
            literal = literal_length();
        } else {
            literal = 0;
        }
    }
    if (out.size() > expected) out.resize(static_cast<std::size_t>(expected));
    return !ran_out || out.size() == expected;
}

// A system page has a 20-byte header with the output size at 4, the stored size at 8 and the
// compression type at 12; the data follows at once. The page map and the section map are both read
// this way. Type 2 is decompressed, and other types are taken as stored and cut to the smaller of
// the two sizes.
bool read_r2004_system_page(std::string_view file, std::uint64_t p, std::string& out) {
    std::uint32_t decompressed = 0;
    std::uint32_t compressed = 0;
    std::uint32_t type = 0;
    // This comes before any sum with `p`: once `p` is known to lie in the file, `p + 4` to `p +
    // 20` can't wrap, and the word reads below can't fail, which is why their results aren't
    // tested.
    if (file.size() < 16 || p > file.size() - 16) return false;
    read_u32_le(file, p + 4, decompressed);
    read_u32_le(file, p + 8, compressed);
    if (decompressed > section_bound(file.size())) return false;
    if (file.size() < 20 || p + 20 > file.size() || compressed > file.size() - p - 20) return false;
    // The compression word lies inside the 16 bytes checked first.
    read_u32_le(file, p + 12, type);
    const std::uint8_t* data = bytes_of(file) + p + 20;
    if (type == 2) return decompress_r2004(data, compressed, decompressed, out);
    out.assign(reinterpret_cast<const char*>(data), std::min(compressed, decompressed));
    return true;
}

// The path runs from the scrambled header to the page map, from there to the section map, and from
// that to the pages of each wanted section. Damage in the header or the maps, or an impossible
// section size, fails the call with `error` set. A single bad page is only skipped and leaves
// zeros in its section. Sections finished before an error stay in `sections`.
bool read_r2004_container(std::string_view file, DwgSections& sections, std::string& error) {
    if (file.size() < 256) {
        error = "file too short for an R2004+ header";
        return false;
    }
    std::uint8_t header[108];
    std::memcpy(header, file.data() + 0x80, sizeof header);
    scramble_r2004_header(header, sizeof header);
    if (std::memcmp(header, "AcFssFcAJMB", 11) != 0) {
        error = "encrypted file header did not decrypt (not a DWG, or damaged)";
        return false;
    }
    const std::string_view head(reinterpret_cast<const char*>(header), sizeof header);
    std::uint64_t page_map_address = 0;
    std::uint32_t section_map_id = 0;
    read_u64_le(head, 0x54, page_map_address);
    read_u32_le(head, 0x5C, section_map_id);

    std::string page_map_data;
    // The address is tested alone before 0x100 is added, because a 64-bit value from the file
    // could wrap in the sum and pass.
    if (page_map_address >= file.size() || page_map_address + 0x100 >= file.size() ||
        !read_r2004_system_page(file, page_map_address + 0x100, page_map_data)) {
        error = "the page map could not be read (damaged or incomplete file)";
        return false;
    }
    std::unordered_map<std::int32_t, std::int64_t> pages;
    // The page map holds sizes and no addresses, so a page's place is the sum of the sizes before
    // it: sizes 0x80 and 0x40 put the third page at 0x100 + 0xC0 = 0x1C0.
    std::uint64_t running = 0x100;
    for (std::uint64_t pos = 0; pos + 8 <= page_map_data.size();) {
        std::uint32_t number = 0;
        std::uint32_t size = 0;
        read_u32_le(page_map_data, pos, number);
        read_u32_le(page_map_data, pos + 4, size);
        const auto signed_number = static_cast<std::int32_t>(number);
        // An entry with a negative number isn't recorded as a page, but its size still counts, or
        // every later page would be placed too low. Such an entry is also 24 bytes long instead of
        // 8.
        if (signed_number >= 0) pages[signed_number] = static_cast<std::int64_t>(running);
        running += size;
        pos += signed_number < 0 ? 24 : 8;
    }

    std::string map;
    const auto found = pages.find(static_cast<std::int32_t>(section_map_id));
    if (found == pages.end() ||
        !read_r2004_system_page(file, static_cast<std::uint64_t>(found->second), map)) {
        error = "the section map could not be read (damaged or incomplete file)";
        return false;
    }
    std::uint32_t descriptions = 0;
    read_u32_le(map, 0, descriptions);
    SectionBudget budget{section_bound(file.size())};
    // The descriptions start behind a 20-byte head. Each has 96 bytes, directly followed by 16
    // bytes per page, so `pos` has to pass the page entries of unwanted sections too.
    std::uint64_t pos = 20;
    std::string page;
    for (std::uint32_t d = 0; d < descriptions; ++d) {
        if (map.size() < 96 || pos > map.size() - 96) break;
        std::uint64_t size = 0;
        std::uint32_t page_count = 0;
        std::uint32_t max_page = 0;
        std::uint32_t compressed = 0;
        read_u64_le(map, pos, size);
        read_u32_le(map, pos + 8, page_count);
        read_u32_le(map, pos + 12, max_page);
        read_u32_le(map, pos + 20, compressed);
        const std::string_view raw_name = std::string_view(map).substr(pos + 32, 64);
        // The name field is 64 bytes, padded with zeros; a name that fills it has no zero, and
        // `min` turns the failed search into the full length.
        const std::string name(raw_name.substr(0, std::min(raw_name.find('\0'), raw_name.size())));
        pos += 96;
        // This size test applies to unwanted sections as well, while the budget is charged for
        // wanted ones only.
        if (size > kDwgMaxSectionBytes) {
            error = dwg_impossible_size_error(name);
            return false;
        }
        const bool wanted = is_dwg_section_read(name);
        if (wanted && !budget.take(size)) {
            error = dwg_impossible_size_error(name);
            return false;
        }
        // The buffer starts as zeros in its final size, so a page that is skipped or comes out
        // short leaves zeros instead of moving the data behind it.
        std::string buffer(wanted ? static_cast<std::size_t>(size) : 0u, '\0');
        for (std::uint32_t e = 0; e < page_count; ++e) {
            if (map.size() < 16 || pos > map.size() - 16) break;
            std::uint32_t number = 0;
            std::uint64_t start = 0;
            read_u32_le(map, pos, number);
            read_u64_le(map, pos + 8, start);
            pos += 16;
            if (!wanted) continue;
            const auto at = pages.find(static_cast<std::int32_t>(number));
            if (at == pages.end() || at->second < 0) continue;
            const auto a = static_cast<std::uint64_t>(at->second);
            std::uint32_t masked = 0;
            if (!read_u32_le(file, a + 8, masked)) continue;
            // The stored size is masked with the page's own address and a constant, and the same
            // XOR removes the mask. With a wrong address the result is mostly a meaningless size,
            // so it is checked against the file before use.
            const std::uint64_t c = masked ^ static_cast<std::uint32_t>(a) ^ 0x4164536Bu;
            if (a + 32 > file.size() || c > file.size() - a - 32) continue;
            const std::uint8_t* data = bytes_of(file) + a + 32;
            // The start is tested first, so a page beyond the section costs no budget. The charge
            // is the smaller of the page size and 256 times the input, so a tiny page that
            // announces a large size isn't charged in full.
            if (start >= buffer.size() || !budget.spend(std::min<std::uint64_t>(max_page, c * 256))) {
                continue;
            }
            if (compressed == 2) {
                // Bytes past the section's end would be cut off by the copy anyway.
                const std::uint64_t expected = std::min<std::uint64_t>(max_page, buffer.size() - start);
                if (!decompress_r2004(data, static_cast<std::size_t>(c), expected, page)) continue;
                copy_clipped(buffer, start, page);
            } else {
                copy_clipped(buffer, start,
                             std::string_view(reinterpret_cast<const char*>(data),
                                              static_cast<std::size_t>(c)));
            }
        }
        // If a name occurs twice, the later section replaces the earlier one.
        if (wanted) sections[name] = std::move(buffer);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// R2007

std::string deinterleave_blocks(const std::uint8_t* data, std::uint64_t available,
                                std::uint64_t blocks, std::uint64_t block_length,
                                std::uint64_t wanted) {
    // The product is capped at the largest value when it would overflow. `wanted` then decides the
    // length, so the caller has to keep that within reason. If either factor is 0, the result is
    // empty and the divisions below aren't reached.
    const std::uint64_t total =
        blocks != 0 && block_length > UINT64_MAX / blocks ? UINT64_MAX : blocks * block_length;
    const std::uint64_t n = std::min(wanted, total);
    std::string out(static_cast<std::size_t>(n), '\0');
    for (std::uint64_t o = 0; o < n; ++o) {
        const std::uint64_t i = o / block_length;
        const std::uint64_t j = o % block_length;
        // Byte j of every block is stored together, in block order. With 3 blocks of 239, output
        // byte 240 is byte 1 of block 1 and comes from 1 + 1 * 3 = 4. Positions past `available`
        // stay zero.
        const std::uint64_t at = i + j * blocks;
        if (at < available) out[static_cast<std::size_t>(o)] = static_cast<char>(data[at]);
    }
    return out;
}

// Literals in this format are stored with their groups in a changed order, which depends on the
// length of the run. A run therefore has to be copied in one call with its full length: split in
// two, it would give other bytes. `dst` and `src` must not overlap.
void copy_literal_r2007(std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
    // Whole 32-byte blocks go with their four 8-byte groups last to first.
    while (count >= 32) {
        for (int g = 3; g >= 0; --g) {
            std::memcpy(dst, src + 8 * g, 8);
            dst += 8;
        }
        src += 32;
        count -= 32;
    }
    // The remainder's order for each length: a piece is (offset, length, reversed); pieces
    // of 16 are two groups of 8, the second first.
    struct Piece {
        std::uint8_t offset;
        std::uint8_t length;
    };
    static constexpr Piece kOrders[32][6] = {
        {},
        {{0, 1}},
        {{0, 2}},
        {{0, 3}},
        {{0, 4}},
        {{4, 1}, {0, 4}},
        {{5, 1}, {1, 4}, {0, 1}},
        {{5, 2}, {1, 4}, {0, 1}},
        {{0, 8}},
        {{8, 1}, {0, 8}},
        {{9, 1}, {1, 8}, {0, 1}},
        {{9, 2}, {1, 8}, {0, 1}},
        {{8, 4}, {0, 8}},
        {{12, 1}, {8, 4}, {0, 8}},
        {{13, 1}, {9, 4}, {1, 8}, {0, 1}},
        {{13, 2}, {9, 4}, {1, 8}, {0, 1}},
        {{0, 16}},
        {{9, 8}, {8, 1}, {0, 8}},
        {{17, 1}, {1, 16}, {0, 1}},
        {{16, 3}, {0, 16}},
        {{16, 4}, {0, 16}},
        {{20, 1}, {16, 4}, {0, 16}},
        {{20, 2}, {16, 4}, {0, 16}},
        {{20, 3}, {16, 4}, {0, 16}},
        {{16, 8}, {0, 16}},
        {{17, 8}, {16, 1}, {0, 16}},
        {{25, 1}, {17, 8}, {16, 1}, {0, 16}},
        {{25, 2}, {17, 8}, {16, 1}, {0, 16}},
        {{24, 4}, {16, 8}, {0, 16}},
        {{28, 1}, {24, 4}, {16, 8}, {0, 16}},
        {{28, 2}, {24, 4}, {16, 8}, {0, 16}},
        {{30, 1}, {26, 4}, {18, 8}, {2, 16}, {0, 2}},
    };
    // `count` is below 32 here, so it indexes the table directly. Unfilled entries of a row are
    // zero, and a length of 0 ends it. For 7 bytes abcdefg the row gives gf, then bcde, then a.
    for (const Piece& piece : kOrders[count]) {
        if (piece.length == 0) break;
        const std::uint8_t* from = src + piece.offset;
        if (piece.length == 16) {
            std::memcpy(dst, from + 8, 8);
            std::memcpy(dst + 8, from, 8);
        } else if (piece.length == 2 || piece.length == 3) {
            // Pieces of two or three bytes are reversed byte by byte, and `dst` moves along inside
            // the loop, so the common step at the end is skipped.
            for (int i = piece.length - 1; i >= 0; --i) *dst++ = from[i];
            continue;
        } else {
            std::memcpy(dst, from, piece.length);
        }
        dst += piece.length;
    }
}

// Alternates literal runs with chains of copies. `pending` carries a run of 1 to 7 literals
// announced by the last copy; when it is 0, the run's length comes from `op`. The output is
// allocated in full before any input is examined, so callers have to bound `output_length` first.
// Input may end after a run or a copy, and the rest of the output then stays zero with a result of
// true.
bool decompress_r2007(const std::uint8_t* in, std::size_t length, std::uint64_t output_length,
                      std::string& out) {
    out.assign(static_cast<std::size_t>(output_length), '\0');
    if (length == 0) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    std::uint64_t written = 0;
    std::size_t pos = 1;
    std::uint8_t op = in[0];
    std::uint64_t pending = 0;
    // A stream that opens with 0x20 to 0x2F has a 4-byte start, and the low three bits of its last
    // byte give the first literal count.
    if (in[0] >= 0x20 && in[0] <= 0x2F) {
        if (length < 4) return false;
        pos = 4;
        pending = in[3] & 7u;
    }
    while (true) {
        // Literal run.
        std::uint64_t run = pending;
        if (run == 0) {
            // Values up to 0x0E mean 8 to 22 literals. 0x0F takes a further byte and adds 23, so
            // 0F 05 is 28. A further byte of FF adds 16-bit words, going on while a word is FFFF:
            // 0F FF 10 00 is 255 + 23 + 16 = 294.
            if (op == 0x0F) {
                if (pos >= length) return false;
                const std::uint8_t n = in[pos++];
                run = std::uint64_t(n) + 23;
                if (n == 0xFF) {
                    while (true) {
                        if (length - pos < 2) return false;
                        const std::uint32_t w = in[pos] | (std::uint32_t(in[pos + 1]) << 8);
                        pos += 2;
                        run += w;
                        if (w != 0xFFFF) break;
                    }
                }
            } else {
                run = std::uint64_t(op) + 8;
            }
        }
        pending = 0;
        // Both limits are written as subtractions from the larger side, since `written` and `pos`
        // stay within their totals and a sum with a large `run` could wrap.
        if (run > length - pos || run > output_length - written) return false;
        copy_literal_r2007(dst + written, in + pos, static_cast<std::size_t>(run));
        written += run;
        pos += static_cast<std::size_t>(run);
        if (pos >= length) return true;
        std::uint8_t g = in[pos++];
        // Copy instructions until a literal run follows.
        while (true) {
            // The top bits of `g` choose one of five layouts. In each of them `h` ends up as the
            // last byte read, and its low three bits hold the literal count that follows the copy,
            // so those bits are masked out of the offset or the count.
            std::uint64_t offset = 0;
            std::uint64_t count = 0;
            std::uint8_t h = 0;
            auto need = [&](std::size_t n) { return length - pos >= n; };
            if (g < 0x10) {
                if (!need(2)) return false;
                const std::uint8_t b1 = in[pos], b2 = in[pos + 1];
                pos += 2;
                // With g = 02 and the bytes 10 8B, the offset is 8 * 32 + 1 + 16 = 273, the count
                // 2 + 19 + 16 = 37, and 3 literals follow.
                offset = std::uint64_t(b2 & 0x78u) * 32 + 1 + b1;
                count = (g & 0x0Fu) + 19u + ((b2 & 0x80u) != 0 ? 16u : 0u);
                h = b2;
            } else if (g < 0x20) {
                if (!need(2)) return false;
                const std::uint8_t b1 = in[pos], b2 = in[pos + 1];
                pos += 2;
                offset = std::uint64_t(b2 / 8u) * 256 + 1 + b1;
                count = (g & 0x0Fu) + 3u;
                h = b2;
            } else if (g < 0x30 && (g & 8u) == 0) {
                if (!need(3)) return false;
                const std::uint8_t b1 = in[pos], b2 = in[pos + 1];
                h = in[pos + 2];
                pos += 3;
                offset = std::uint64_t(b2) * 256 + b1;
                count = (h & 0xF8u) + (g & 7u);
            } else if (g < 0x30) {
                if (!need(4)) return false;
                const std::uint8_t b1 = in[pos], b2 = in[pos + 1], b3 = in[pos + 2];
                h = in[pos + 3];
                pos += 4;
                offset = std::uint64_t(b2) * 256 + b1 + 1;
                // The parts of the long count don't overlap: three bits from `g`, eight from `b3`
                // and five from `h`. The base of 256 starts where the layout above ends at 255.
                count = std::uint64_t(h & 0xF8u) * 256 + std::uint64_t(b3) * 8 + (g & 7u) + 256;
            } else {
                if (!need(1)) return false;
                h = in[pos++];
                // The shortest layout reaches 1 to 512 bytes back. Its count is the high half of
                // `g`, from 3 up.
                offset = std::uint64_t(h & 0xF8u) * 2 + (g & 0x0Fu) + 1;
                count = g / 16u;
            }
            // Both tests are needed before the loop: the first keeps the source inside the bytes
            // already written, the second keeps the target inside the buffer.
            if (offset > written || count > output_length - written) return false;
            for (std::uint64_t i = 0; i < count; ++i) {
                // Copied one byte at a time, so an offset smaller than the count repeats the
                // pattern just written: offset 1 repeats a single byte.
                dst[written] = dst[written - offset];
                ++written;
            }
            if ((h & 7u) != 0) {
                pending = h & 7u;
                break;
            }
            if (pos >= length) return true;
            const std::uint8_t c = in[pos++];
            if (c < 0x10) {
                op = c;
                break;
            }
            // After a copy, a byte below 0x10 means a literal run, so the copy layout for `g`
            // below 0x10 is written as F0 to FF here and loses its high half. Directly after a
            // literal run no such prefix is needed, and `g` is taken as it is.
            g = c >= 0xF0 ? static_cast<std::uint8_t>(c & 0x0Fu) : c;
        }
    }
}

bool read_r2007_system_page(std::string_view file, std::uint64_t offset,
                            std::uint64_t compressed, std::uint64_t uncompressed,
                            std::uint64_t correction, std::string& out) {
    // These limits also keep the arithmetic below small: with `correction` at most 64 and
    // `compressed` bounded, the product for the block count can't overflow.
    if (compressed > kDwgMaxSectionBytes || uncompressed > section_bound(file.size()) ||
        correction > 64 || offset >= file.size()) {
        return false;
    }
    // The page's bytes must be in the file: a page announcing more than the file holds after its
    // offset cannot be read (its de-interleaved bytes would be mostly zeros).
    if (std::min(compressed, uncompressed) > file.size() - offset) return false;
    const std::uint64_t factor = std::max<std::uint64_t>(correction, 1);
    // The size is rounded up to a multiple of 8, multiplied by the factor and divided into blocks
    // of 239, rounding up. 100 bytes with a correction of 3 give 104 * 3 = 312, so 2 blocks. The
    // block count sets the spacing of the interleaved bytes, so a wrong one garbles the whole
    // page.
    const std::uint64_t blocks = (factor * ((compressed + 7) & ~std::uint64_t(7)) + 238) / 239;
    // Only the bytes the page uses are taken out of the interleaved blocks.
    const std::string data = deinterleave_blocks(bytes_of(file) + offset, file.size() - offset,
                                                 blocks, 239, std::min(compressed, uncompressed));
    // Equal sizes, or a larger stored size, mean the page isn't compressed.
    if (compressed < uncompressed) {
        return decompress_r2007(bytes_of(data), data.size(), uncompressed, out);
    }
    out = data.substr(0, static_cast<std::size_t>(uncompressed));
    return true;
}

// Follows the same path as the R2004 reader, from header to page map to section map to pages, but
// with 64-bit fields and interleaved blocks. Here too, a fault in the header or the maps ends the
// call, and a bad data page is skipped and leaves zeros.
bool read_r2007_container(std::string_view file, DwgSections& sections, std::string& error) {
    if (file.size() < 0x480) {
        error = "file too short for an R2007 header";
        return false;
    }
    // The header takes three interleaved blocks: of its 765 bytes the first 717, which is 3 * 239,
    // are put back in order.
    const std::string raw = deinterleave_blocks(bytes_of(file) + 0x80, 765, 3, 239, 717);
    std::uint32_t length_word = 0;
    read_u32_le(raw, 24, length_word);
    const auto header_length = static_cast<std::int32_t>(length_word);
    std::string header;
    if (header_length < 0) {
        // A negative length marks a header that is stored uncompressed. The value is widened to 64
        // bits before it is negated, so the smallest 32-bit number works too, and the result is
        // cut to what `raw` holds behind its first 32 bytes.
        const std::uint64_t n = std::min<std::uint64_t>(717 - 32, 0u - std::uint64_t(std::int64_t(header_length)));
        header = raw.substr(32, static_cast<std::size_t>(n));
    } else if (header_length == 0 || std::uint64_t(header_length) > 717 - 32 ||
               !decompress_r2007(bytes_of(raw) + 32, static_cast<std::size_t>(header_length), 272,
                                 header)) {
        error = "the file header could not be read (damaged or incomplete file)";
        return false;
    }
    // Padding to 272 bytes puts every field read below inside the header; a short stored header
    // gives zeros for the missing ones.
    header.resize(std::max<std::size_t>(header.size(), 272), '\0');
    auto word = [&](std::uint64_t at) {
        std::uint64_t v = 0;
        read_u64_le(header, at, v);
        return v;
    };
    const std::uint64_t pm_correction = word(0x18);
    const std::uint64_t pm_offset = word(0x38);
    const std::uint64_t pm_compressed = word(0x50);
    const std::uint64_t pm_uncompressed = word(0x58);
    const std::uint64_t sm_compressed = word(0xB0);
    const std::uint64_t sm_id = word(0xC0);
    const std::uint64_t sm_uncompressed = word(0xC8);
    const std::uint64_t sm_correction = word(0xD8);

    std::string page_map;
    if (pm_offset >= file.size() ||
        !read_r2007_system_page(file, pm_offset + 0x480, pm_compressed, pm_uncompressed,
                                pm_correction, page_map)) {
        error = "the page map could not be read (damaged or incomplete file)";
        return false;
    }
    std::unordered_map<std::uint64_t, std::uint64_t> pages;
    std::uint64_t running = 0x480;
    for (std::uint64_t pos = 0; pos + 16 <= page_map.size(); pos += 16) {
        std::uint64_t size = 0;
        std::uint64_t id = 0;
        read_u64_le(page_map, pos, size);
        read_u64_le(page_map, pos + 8, id);
        // Pages with a negative id are recorded under the id without its sign, unlike in the R2004
        // map, where such entries aren't recorded. The id is negated as an unsigned value, which
        // is defined for each bit pattern.
        const std::uint64_t absolute = static_cast<std::int64_t>(id) < 0 ? 0 - id : id;
        pages[absolute] = running;
        running += size;
    }
    std::string map;
    const auto found = pages.find(sm_id);
    if (found == pages.end() ||
        !read_r2007_system_page(file, found->second, sm_compressed, sm_uncompressed,
                                sm_correction, map)) {
        error = "the section map could not be read (damaged or incomplete file)";
        return false;
    }
    if (map.size() < 64) return true;
    SectionBudget budget{section_bound(file.size())};
    std::uint64_t pos = 0;
    std::string gathered;
    std::string page;
    // `pos` doesn't pass the map's size, because each step is checked against what is left, so
    // this unsigned subtraction can't wrap.
    while (map.size() - pos >= 64) {
        std::uint64_t w[8];
        for (int i = 0; i < 8; ++i) read_u64_le(map, pos + 8 * i, w[i]);
        pos += 64;
        std::string name;
        const std::uint64_t name_length = w[4];
        // The length is in bytes, two per character. A name that would run past the map is left
        // empty, and `pos` doesn't move over it.
        if (name_length != 0 && name_length <= map.size() - pos) {
            if (name_length >= 2) {
                for (std::uint64_t k = 0; k + 1 < name_length; k += 2) {
                    const std::uint32_t unit = std::uint8_t(map[pos + k]) |
                                               (std::uint32_t(std::uint8_t(map[pos + k + 1])) << 8);
                    if (unit == 0) break;
                    // Characters outside ASCII become '?', so the comparison of names works on
                    // plain bytes.
                    name.push_back(unit < 128 ? static_cast<char>(unit) : '?');
                }
            }
            pos += name_length;
        }
        const std::uint64_t data_size = w[0];
        const std::uint64_t encoding = w[6];
        const std::uint64_t page_count = w[7];
        if (data_size > kDwgMaxSectionBytes || page_count > 1000000) {
            error = dwg_impossible_size_error(name);
            return false;
        }
        const bool wanted = is_dwg_section_read(name);
        if (wanted && !budget.take(data_size)) {
            error = dwg_impossible_size_error(name);
            return false;
        }
        std::string buffer(wanted ? static_cast<std::size_t>(data_size) : 0u, '\0');
        for (std::uint64_t e = 0; e < page_count && map.size() - pos >= 56; ++e) {
            std::uint64_t p[7];
            for (int i = 0; i < 7; ++i) read_u64_le(map, pos + 8 * i, p[i]);
            pos += 56;
            if (!wanted) continue;
            const std::uint64_t start = p[0];
            const std::uint64_t uncompressed = p[3];
            const std::uint64_t compressed = p[4];
            const auto at = pages.find(p[2]);
            if (at == pages.end() || compressed > kDwgMaxSectionBytes ||
                uncompressed > kDwgMaxSectionBytes || at->second >= file.size() ||
                start >= buffer.size() || !budget.spend(std::max(compressed, uncompressed))) {
                continue;
            }
            const std::uint64_t offset = at->second;
            const std::uint64_t left = file.size() - offset;
            // Data pages hold 251 bytes per block: 1000 bytes give 1250 / 251, so 4 blocks.
            const std::uint64_t blocks = (((compressed + 7) & ~std::uint64_t(7)) + 250) / 251;
            if (encoding == 4) {
                // Fewer bytes left in the file than the page's data: it cannot be gathered.
                if (compressed > left) continue;
                // With encoding 4 the blocks are interleaved, so one byte of a block lies `blocks`
                // bytes from the next, and the whole page has to be put back in order.
                gathered = deinterleave_blocks(bytes_of(file) + offset, left, blocks, 251, compressed);
            } else {
                gathered.clear();
                for (std::uint64_t b = 0; b < blocks && gathered.size() < compressed; ++b) {
                    // Without interleaving the blocks lie one after another, 255 bytes apart, and
                    // the last 4 bytes of each are left out.
                    const std::uint64_t from = b * 255;
                    if (from >= left) break;
                    const std::uint64_t n = std::min<std::uint64_t>(
                        {251, left - from, compressed - gathered.size()});
                    gathered.append(file.data() + offset + from, static_cast<std::size_t>(n));
                }
            }
            // A page cut short by the end of the file is dropped whole, since the decompressor
            // below would otherwise be given a length larger than the data.
            if (gathered.size() < compressed) continue;
            if (compressed >= uncompressed) {
                copy_clipped(buffer, start,
                             std::string_view(gathered).substr(0, static_cast<std::size_t>(uncompressed)));
                continue;
            }
            // A page never holds more than its section (the page is clipped to it anyway).
            if (uncompressed > budget.bound) continue;
            if (!decompress_r2007(bytes_of(gathered), static_cast<std::size_t>(compressed),
                                  uncompressed, page)) {
                continue;
            }
            copy_clipped(buffer, start, page);
        }
        if (wanted) sections[name] = std::move(buffer);
    }
    return true;
}

}  // namespace zelkor
