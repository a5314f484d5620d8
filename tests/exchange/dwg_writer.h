// A small DWG encoder for the tests, written from the published format: a bit writer for the
// format's codes, objects of every release (headers, common data, handle and string streams),
// the object map, the class list and the header section, R13-R2000 files with their section
// locators, R2004-style files (scrambled header, page and section maps, LZ77 streams) and R2007
// files (interleaved blocks, R2007 LZ). It makes small fixtures at test time; nothing here is
// part of the programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/dwg_sections.h"

namespace zelkor::dwg_test {

// ---------------------------------------------------------------------------------------------
// Bits, most significant first.

struct BitWriter {
    // The last byte is padded with zero bits while `bits` is not a multiple of eight, so this
    // holds `bits` / 8 rounded up.
    std::vector<std::uint8_t> bytes;
    // Count of bits written and the position of the next one. Callers save it to patch a size
    // later or to measure a stream.
    std::uint64_t bits = 0;

    // A fresh byte starts at zero, so a zero bit needs no write of its own. With `bits` at 9 the
    // mask is 0x80 >> 1 = 0x40, the second bit of the second byte.
    void bit(unsigned b) {
        if (bits % 8 == 0) bytes.push_back(0);
        if (b & 1u) bytes.back() |= static_cast<std::uint8_t>(0x80u >> (bits % 8));
        ++bits;
    }
    // Sends the low `count` bits, highest first, and drops whatever lies above them: put(2, 2)
    // writes 1 then 0.
    void put(std::uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) bit(static_cast<unsigned>((value >> i) & 1u));
    }
    void bb(unsigned code) { put(code, 2); }
    void rc(std::uint8_t v) { put(v, 8); }
    // Low byte first, while the bits inside a byte still go highest first. The bytes may straddle
    // the byte boundaries of the buffer.
    void rs(std::uint16_t v) {
        rc(static_cast<std::uint8_t>(v));
        rc(static_cast<std::uint8_t>(v >> 8));
    }
    void rl(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) rc(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Copies the bit pattern into an integer and shifts it out, so the byte order of the host does
    // not matter here.
    void rd(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) rc(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The two-bit code tells how much follows: nothing for 0 and 256, one byte for 1 to 255, two
    // bytes otherwise. So 256 costs 2 bits, 7 costs 10 and 300 costs 18.
    void bs(std::uint16_t v) {
        if (v == 0) {
            bb(2);
        } else if (v == 256) {
            bb(3);
        } else if (v < 256) {
            bb(1);
            rc(static_cast<std::uint8_t>(v));
        } else {
            bb(0);
            rs(v);
        }
    }
    // Unlike bs(), this has no short code for 256, which goes out in full as 34 bits.
    void bl(std::uint32_t v) {
        if (v == 0) {
            bb(2);
        } else if (v < 256) {
            bb(1);
            rc(static_cast<std::uint8_t>(v));
        } else {
            bb(0);
            rl(v);
        }
    }
    // The byte count has three bits, so at most seven bytes follow and values must stay below
    // 2^56. Zero is the count alone; 0x40 is a count of 1 and one byte.
    void bll(std::uint64_t v) {
        unsigned n = 0;
        while (n < 7 && (v >> (8 * n)) != 0) ++n;
        put(n, 3);
        for (unsigned i = 0; i < n; ++i) rc(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void bd(double v) {
        if (v == 1.0) {
            bb(1);
        } else if (v == 0.0 && !std::signbit(v)) {
            // Negative zero compares equal to 0.0, so the sign is tested too; -0.0 is written in
            // full and keeps its sign.
            bb(2);
        } else {
            bb(0);
            rd(v);
        }
    }
    // Writes `v` as a change to `def`, comparing bit patterns rather than values, so 0.0 and -0.0
    // differ. The byte indices take the host to be little-endian: a[0] to a[3] are the low half
    // and a[6] and a[7] hold the sign and exponent.
    void dd(double v, double def) {
        std::uint8_t a[8];
        std::uint8_t d[8];
        std::memcpy(a, &v, 8);
        std::memcpy(d, &def, 8);
        if (std::memcmp(a, d, 8) == 0) {
            bb(0);
        } else if (std::memcmp(a + 4, d + 4, 4) == 0) {
            bb(1);
            for (int i = 0; i < 4; ++i) rc(a[i]);
        } else if (std::memcmp(a + 6, d + 6, 2) == 0) {
            bb(2);
            // In this form bytes 4 and 5 come before the low four, so the order is not that of a
            // plain RD.
            rc(a[4]);
            rc(a[5]);
            for (int i = 0; i < 4; ++i) rc(a[i]);
        } else {
            bb(3);
            rd(v);
        }
    }
    void bd3(double x, double y, double z) {
        bd(x);
        bd(y);
        bd(z);
    }
    void rd2(double x, double y) {
        rd(x);
        rd(y);
    }
    // From R2000 a single set bit stands for the direction (0, 0, 1), and any other vector follows
    // a clear bit. Earlier releases have no such bit and store three BD.
    void be(int release, double x, double y, double z) {
        if (release >= 2000) {
            const bool unit_z = x == 0.0 && y == 0.0 && z == 1.0;
            bit(unit_z ? 1 : 0);
            if (unit_z) return;
        }
        bd3(x, y, z);
    }
    // From R2000 a set bit alone means zero; R13 and R14 store the BD without a flag.
    void bt(int release, double t) {
        if (release >= 2000) {
            bit(t == 0.0 ? 1 : 0);
            if (t == 0.0) return;
        }
        bd(t);
    }
    // Four bits of code, four bits of byte count, then the value with its highest byte first, the
    // reverse of rs() and rl(). handle(5, 0x1234) gives 5, 2, 0x12, 0x34, and a zero handle has no
    // value bytes.
    void handle(unsigned code, std::uint64_t value) {
        unsigned n = 0;
        while (n < 8 && (value >> (8 * n)) != 0) ++n;
        put(code, 4);
        put(n, 4);
        for (unsigned i = n; i-- > 0;) rc(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // TV from Latin-1 bytes.
    void tv(const std::string& latin1) {
        // The length is cut to 16 bits while the loop writes the whole text, so the text must be
        // shorter than 65536 characters.
        bs(static_cast<std::uint16_t>(latin1.size()));
        for (char c : latin1) rc(static_cast<std::uint8_t>(c));
    }
    // The length counts UTF-16 units, not bytes, so a surrogate pair counts as two.
    void tu(const std::u16string& text) {
        bs(static_cast<std::uint16_t>(text.size()));
        for (char16_t c : text) rs(static_cast<std::uint16_t>(c));
    }
    // CMC with a plain colour index.
    void cmc(int release, std::uint16_t index) {
        bs(index);
        // The later form adds a BL of zero, which is just the code 2, and a zero byte.
        if (release >= 2004) {
            bb(2);
            rc(0);
        }
    }
    // Copies bit by bit because the end of this stream need not lie on a byte boundary. The zero
    // padding in the last byte of `other` is left out.
    void append(const BitWriter& other) {
        for (std::uint64_t i = 0; i < other.bits; ++i) {
            bit((other.bytes[i / 8] >> (7 - i % 8)) & 1u);
        }
    }
    // Overwrites 32 bits (an RL) at a bit position already written.
    void patch_rl(std::uint64_t at, std::uint32_t v) {
        // `k` runs in written order: k / 8 picks the value's byte, lowest first, and 7 - k % 8 the
        // bit inside it. So k = 0 takes bit 7 of `v` and k = 8 takes bit 15. Going by bits lets
        // the field start inside a byte.
        for (int k = 0; k < 32; ++k) {
            const std::uint64_t p = at + static_cast<std::uint64_t>(k);
            const unsigned byte_bit = (v >> (8 * (k / 8) + (7 - k % 8))) & 1u;
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (p % 8));
            if (byte_bit) {
                bytes[p / 8] |= mask;
            } else {
                // Zero bits are cleared explicitly, so the old contents need not be zero and a
                // field can be patched twice.
                bytes[p / 8] &= static_cast<std::uint8_t>(~mask);
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Byte-level codes.

inline void put_u16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
// Appends low byte first, whatever the host's order.
inline void put_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void put_u64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
// Overwrites in place without growing the string, which must already reach `at` + 4 bytes.
inline void set_u32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void set_u64(std::string& s, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Seven bits per byte, lowest group first, with 0x80 set while more follow: 300 becomes 0xAC 0x02.
// The loop tests at its end so that zero still yields one byte.
inline void put_mc(std::string& s, std::uint64_t v) {
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        if (v != 0) b |= 0x80;
        s.push_back(static_cast<char>(b));
    } while (v != 0);
}
// Like put_mc(), but the last byte holds six value bits, since 0x40 is the sign there: -5 becomes
// 0x45. The value 64 therefore needs two bytes, 0xC0 0x00.
inline void put_mc_signed(std::string& s, std::int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest 64-bit value from overflowing.
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    while (v >= 0x40) {
        s.push_back(static_cast<char>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    s.push_back(static_cast<char>(v | (negative ? 0x40 : 0)));
}
// Fifteen bits per 16-bit unit, lowest group first, with 0x8000 set while more follow: 40000
// becomes 0x9C40 and then 0x0001.
inline void put_ms(std::string& s, std::uint64_t v) {
    do {
        std::uint16_t unit = v & 0x7FFF;
        v >>= 15;
        if (v != 0) unit |= 0x8000;
        put_u16(s, unit);
    } while (v != 0);
}

// Encloses the header variables in encode_header(); the class section has its own pair of byte
// strings.
inline const std::string kSentinel(16, '\x5A');

// ---------------------------------------------------------------------------------------------
// Objects.

struct ObjectSpec {
    // Also decides the type's encoding from R2010 on, where small values and those from 0x1F0 to
    // 0x2EF take one byte.
    std::int32_t type = 0;
    std::uint64_t handle = 0;
    // Selects the layout of the common data and handles. The mode, owner, layer and colour are
    // used for entities, the name for other objects as far as the data before R2007 goes.
    bool entity = true;
    // Two bits in the record. Mode 0 is the one that makes encode_object() write the `owner`
    // handle.
    std::int32_t entity_mode = 2;  // entities
    std::uint64_t owner = 0;       // entity mode 0
    std::uint64_t layer = 0;       // layer handle (0: none in the map)
    // R2004 and later: the colour's flags and index. 0x2000 adds a transparency; 0x4000 is a
    // colour-book colour (a handle, and the colour name with 0x0100 and the book name with
    // 0x0200); 0x8000 otherwise adds an RGB value.
    std::uint16_t colour = 256;
    // A count; entities get that many handles in the handle stream, all with the value 1.
    std::uint32_t reactors = 0;
    bool has_name = false;  // table entries: the name comes first
    std::u16string name;
    // Must not write the object's handles: the handle stream starts where this ends, after the
    // string stream from R2007 on. They belong in `extra_handles`.
    std::function<void(BitWriter&)> body;           // after the common data (and the name)
    std::function<void(BitWriter&)> extra_handles;  // after the common handles
};

// One object record: MS size, (R2010+) MC handle-stream bits, data, two check bytes.
inline std::string encode_object(const ObjectSpec& o, int release) {
    BitWriter w;
    // From R2010 two bits choose the form of the type: 0 for one byte, 1 for one byte counted from
    // 0x1F0, 2 for two bytes. Type 0x1F2 becomes code 1 and byte 2.
    if (release >= 2010) {
        if (o.type < 256) {
            w.bb(0);
            w.rc(static_cast<std::uint8_t>(o.type));
        } else if (o.type >= 0x1F0 && o.type < 0x2F0) {
            w.bb(1);
            w.rc(static_cast<std::uint8_t>(o.type - 0x1F0));
        } else {
            w.bb(2);
            w.rs(static_cast<std::uint16_t>(o.type));
        }
    } else {
        w.bs(static_cast<std::uint16_t>(o.type));
    }
    // Bit position of the RL that gives the size of the data before the handles. It follows the
    // type in R2000 to R2007 and the extended data in R13 and R14. From R2010 there is none, and
    // UINT64_MAX marks that.
    std::uint64_t size_at = UINT64_MAX;
    if (release >= 2000 && release <= 2007) {
        size_at = w.bits;
        w.rl(0);
    }
    w.handle(0, o.handle);
    w.bs(0);  // no extended data
    if (!o.entity) {
        if (release <= 14) {
            size_at = w.bits;
            w.rl(0);
        }
        w.bl(o.reactors);
        if (release >= 2004) w.bit(1);
        if (release >= 2013) w.bit(0);
        // Before R2007 the name stands in the data as Latin-1, and each unit is cut to its low
        // byte. Later releases take it from the string stream written further down.
        if (o.has_name && release < 2007) {
            std::string latin1;
            for (char16_t c : o.name) latin1.push_back(static_cast<char>(c));
            w.tv(latin1);
        }
    } else {
        w.bit(0);  // no graphics
        if (release <= 14) {
            size_at = w.bits;
            w.rl(0);
            w.bb(static_cast<unsigned>(o.entity_mode));
            w.bs(static_cast<std::uint16_t>(o.reactors));
            w.bit(1);  // line type by layer
            w.bit(1);  // no links
            w.bs(256);
            w.bd(1.0);
            w.bs(0);
        } else {
            w.bb(static_cast<unsigned>(o.entity_mode));
            w.bl(o.reactors);
            // This set bit says that no extension dictionary handle follows, so the handle part
            // below writes one just for releases before R2004.
            if (release >= 2004) w.bit(1);
            if (release >= 2013) w.bit(0);
            if (release == 2000) w.bit(1);
            if (release == 2000) {
                w.bs(256);
            } else {
                w.bs(o.colour);
                if ((o.colour & 0x2000) != 0) w.bl(0x02000080);
                // A colour-book colour is tested first, so 0x8000 together with 0x4000 adds no RGB
                // value. The transparency comes before both.
                if ((o.colour & 0x4000) != 0) {
                    if ((o.colour & 0x0100) != 0) w.tv("Deep Blue 12");
                    if ((o.colour & 0x0200) != 0) w.tv("Sample Book");
                } else if ((o.colour & 0x8000) != 0) {
                    w.bl(0xC2FF8000);
                }
            }
            w.bd(1.0);
            w.bb(0);
            w.bb(0);
            if (release >= 2007) {
                w.bb(0);
                w.rc(0);
            }
            if (release >= 2010) {
                w.bit(0);
                w.bit(0);
                w.bit(0);
            }
            w.bs(0);
            w.rc(0);
        }
    }
    if (o.body) o.body(w);
    // The string stream is found backwards from the start of the handles: a last bit tells whether
    // it exists, before that come 16 bits with its length, and before those the text. The name
    // "AB" makes 10 bits of length and 32 of characters, so 42 is stored. The count must fit in
    // those 16 bits.
    if (release >= 2007) {
        if (o.has_name) {
            BitWriter strings;
            strings.tu(o.name);
            w.append(strings);
            w.rs(static_cast<std::uint16_t>(strings.bits));
            w.bit(1);
        } else {
            w.bit(0);
        }
    }
    const std::uint64_t handle_start = w.bits;
    // The size can be filled in just now, because it counts the bits from the record's start
    // through the body and string stream.
    if (size_at != UINT64_MAX) w.patch_rl(size_at, static_cast<std::uint32_t>(handle_start));
    if (o.entity) {
        // The order of handles is fixed: owner, reactors, extension dictionary, book colour,
        // layer. A reader takes them by position, guided by the mode, count and flags written in
        // the data.
        if (o.entity_mode == 0) w.handle(4, o.owner);
        for (std::uint32_t i = 0; i < o.reactors; ++i) w.handle(4, 1);
        if (release < 2004) w.handle(3, 0);  // extension dictionary (none)
        if (release >= 2004 && (o.colour & 0x4000) != 0) w.handle(5, 0x77);
        w.handle(5, o.layer);
    } else {
        // Other objects get one null handle here. `owner`, `layer` and the reactor handles are
        // written for entities alone, so whatever else an object needs comes from `extra_handles`.
        w.handle(4, 0);
    }
    if (o.extra_handles) o.extra_handles(w);
    // Whole bytes, including the zero bits that pad the last one. The MS itself, the MC after it
    // and the two check bytes are not counted.
    const std::uint64_t size = w.bytes.size();
    std::string out;
    put_ms(out, size);
    // The handle stream is measured to the end of the padded data: with 20 bytes and the handles
    // starting at bit 130 it is 160 - 130 = 30 bits.
    if (release >= 2010) put_mc(out, size * 8 - handle_start);
    out.append(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
    // The same two bytes end each record whatever its data.
    put_u16(out, 0xC0C1);
    return out;
}

// The object map of objects at `offsets` (handle -> location), in sections of at most ~2000 bytes.
inline std::string encode_object_map(const std::map<std::uint64_t, std::int64_t>& offsets) {
    std::string out;
    std::string section;
    std::uint64_t last_handle = 0;
    std::int64_t last_location = 0;
    // Closes a section: its size goes high byte first and counts its own two bytes but not the two
    // check bytes after the data, so 100 bytes of pairs give 0x00 0x66. Both running values return
    // to zero because the differences start afresh in each section.
    auto flush = [&] {
        const auto size = static_cast<std::uint16_t>(section.size() + 2);
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(size & 0xFF));
        out += section;
        out.push_back('\0');
        out.push_back('\0');
        section.clear();
        last_handle = 0;
        last_location = 0;
    };
    // The map iterates in ascending handle order, so the unsigned difference cannot wrap.
    // Locations may go down, which is why they use the signed code.
    for (const auto& [handle, location] : offsets) {
        put_mc(section, handle - last_handle);
        put_mc_signed(section, location - last_location);
        last_handle = handle;
        last_location = location;
        // Tested after a pair is added, so no pair is split; a pair takes at most 20 bytes, and a
        // section ends at 2020 bytes or fewer.
        if (section.size() > 2000) flush();
    }
    if (!section.empty()) flush();
    // A section of size 2, holding nothing but its size, ends the map, followed by two check
    // bytes. An empty map consists of just these four.
    out.push_back('\0');
    out.push_back('\x02');
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

struct ClassSpec {
    // Number by which objects of this class give their type. Lists must be in ascending order, as
    // encode_class_list() takes the last entry's number for the highest.
    std::int32_t number = 500;
    std::string dxf_name;
};

// The sentinels around the class section.
inline const std::string kClassSentinel("\x8D\xA1\xC4\xB8\xC4\xA9\xF8\xC5\xC0\xDC\xF4\x5F\xE7\xCF\xB6\x8A", 16);
inline const std::string kClassEndSentinel("\x72\x5E\x3B\x47\x3B\x56\x07\x3A\x3F\x23\x0B\xA0\x18\x30\x49\x75", 16);

// The class section. From R2007 the texts go to a string stream at the data's end and an RL
// gives the data's bit size after the byte size and, where the release carries one, the size's
// second word: the stream ends that many bits past the RL's start in R2007 and R2010 files and
// 192 bits past the section's start from R2013 on. From R2004 each record ends in five BL: the
// instance count, the release and maintenance numbers that made the class (the maintenance
// number, given here as `maintenance_word`, can pass 255) and two zeros.
inline std::string encode_class_list(const std::vector<ClassSpec>& classes, int release,
                                     std::uint8_t maintenance = 0,
                                     std::uint32_t maintenance_word = 0) {
    BitWriter w;
    // Gathers the texts of all classes from R2007 on, to be appended once the records are
    // complete. Before that it stays empty.
    BitWriter strings;
    const auto text = [&](const std::string& t) {
        if (release < 2007) {
            w.tv(t);
            return;
        }
        // Each char becomes one UTF-16 unit, so the names are expected to be ASCII.
        strings.tu(std::u16string(t.begin(), t.end()));
    };
    if (release >= 2004) {
        // The highest class number in use. With no classes it is 499, one below the first number
        // of a class.
        w.bs(static_cast<std::uint16_t>(classes.empty() ? 499 : classes.back().number));
        w.rc(0);
        w.rc(0);
        w.bit(1);
    }
    for (const ClassSpec& c : classes) {
        w.bs(static_cast<std::uint16_t>(c.number));
        w.bs(0);
        // The three texts go in the order application, class name, record name, whether they land
        // in the record or in the string stream.
        text("ObjectDBX Classes");
        text("AcDb" + c.dxf_name);
        text(c.dxf_name);
        w.bit(0);
        w.bs(0x1F2);
        if (release >= 2004) {
            w.bl(1);
            w.bl(31);
            w.bl(maintenance_word);
            w.bl(0);
            w.bl(0);
        }
    }
    std::string out = kClassSentinel;
    if (release >= 2007) {
        // Same ending as in an object record: texts, their bit count in 16 bits, then a set bit to
        // say that there are texts. This is written even for an empty list.
        w.append(strings);
        w.rs(static_cast<std::uint16_t>(strings.bits));
        w.bit(1);
        const bool second_word = dwg_has_second_size_word(release, maintenance);
        // The extra 4 counts the RL with the bit size, which stands between the size words and the
        // data.
        put_u32(out, static_cast<std::uint32_t>(w.bytes.size() + 4));
        if (second_word) put_u32(out, 0);
        // Byte position of that RL: 16 for the sentinel and 4 for the size, plus 4 more where
        // there is a second size word.
        const std::uint64_t size_word = second_word ? 24 : 20;
        const std::uint64_t origin = release >= 2013 ? 192 : size_word * 8;
        // Takes the end of the stream as a bit position in the section and makes it relative to
        // `origin`. With 500 bits of data R2007 gives 24 * 8 + 500 - 160 = 532. R2013 also gives
        // 532 with a second word (224 + 500 - 192), but 500 without one.
        put_u32(out, static_cast<std::uint32_t>((size_word + 4) * 8 + w.bits - origin));
    } else {
        put_u32(out, static_cast<std::uint32_t>(w.bytes.size()));
    }
    out.append(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
    put_u16(out, 0);
    out += kClassEndSentinel;
    return out;
}

// The header section with every variable before INSUNITS at a neutral value.
inline std::string encode_header(int release, std::uint16_t insunits, std::uint8_t maintenance = 0) {
    BitWriter w;
    const int v = release;
    // These helpers write runs of variables of one kind. The fields vary in width: a short of 7
    // takes 10 bits, a long of 300 takes 34, a double of 0.25 takes 66. One field too many or too
    // few therefore moves INSUNITS for a reader that walks the variables in order.
    auto bits = [&](int n) { for (int i = 0; i < n; ++i) w.bit(0); };
    auto shorts = [&](int n) { for (int i = 0; i < n; ++i) w.bs(7); };
    auto longs = [&](int n) { for (int i = 0; i < n; ++i) w.bl(300); };
    auto doubles = [&](int n) { for (int i = 0; i < n; ++i) w.bd(0.25); };
    auto points = [&](int n) { for (int i = 0; i < n; ++i) w.bd3(1.5, 0.0, 1.0); };
    // From R2007 texts and handles do not stand among the data, so both this helper and `handles`
    // write nothing there. Calls made for those releases merely keep the place of the variable in
    // the sequence.
    auto texts = [&](int n) {
        if (v >= 2007) return;
        for (int i = 0; i < n; ++i) w.tv("ab");
    };
    auto handles = [&](int n) {
        if (v >= 2007) return;
        for (int i = 0; i < n; ++i) w.handle(5, 0x1234);
    };
    auto colour = [&] { w.cmc(v, 256); };
    std::uint64_t size_at = UINT64_MAX;
    // From R2007 the data starts with its own size in bits, filled in once INSUNITS is written.
    if (v >= 2007) {
        size_at = w.bits;
        w.rl(0);
    }
    if (v >= 2013) w.bll(0x40);
    doubles(4);
    texts(4);
    longs(2);
    if (v < 2004) handles(1);
    bits(2);
    bits(7);
    if (v >= 2004) bits(1);
    bits(4);
    bits(2);
    bits(3);
    bits(2);
    shorts(1);
    shorts(5);
    shorts(2);
    if (v >= 2004) longs(3);
    shorts(19);
    doubles(21);
    if (v <= 2004) texts(1);
    longs(4);
    if (v >= 2004) longs(3);
    longs(4);
    colour();
    // Written directly and not through `handles`, because this handle stays in the data on every
    // release, R2007 and later included.
    w.handle(0, 0x20000);
    handles(3);
    // Has no effect on the bits, since `handles` returns at once from R2007 on; the same holds for
    // the like calls below.
    if (v >= 2007) handles(1);
    handles(2);
    doubles(1);
    // The same run of variables occurs twice in a row, once for each space. The two RD pairs are
    // raw doubles of 128 bits each, unlike the BD points around them.
    for (int space = 0; space < 2; ++space) {
        points(3);
        w.rd2(0.0, 0.0);
        w.rd2(12.0, 9.0);
        doubles(1);
        points(3);
        handles(1);
        handles(1);
        shorts(1);
        handles(1);
        points(6);
    }
    texts(2);
    doubles(9);
    if (v >= 2007) {
        doubles(2);
        shorts(1);
        colour();
    }
    bits(6);
    shorts(3);
    if (v >= 2007) shorts(1);
    doubles(8);
    doubles(1);
    bits(1);
    shorts(1);
    bits(4);
    colour();
    colour();
    colour();
    shorts(11);
    bits(2);
    shorts(4);
    bits(1);
    shorts(1);
    if (v >= 2007) bits(1);
    // Adds one bit and two doubles to the data; the texts between them are skipped by their
    // helper.
    if (v >= 2010) {
        bits(1);
        doubles(1);
        texts(1);
        doubles(1);
        texts(1);
    }
    handles(5);
    if (v >= 2007) handles(3);
    shorts(2);
    handles(9);
    if (v <= 2000) handles(1);
    handles(3);
    shorts(2);
    texts(2);
    handles(3);
    if (v >= 2004) handles(2);
    if (v >= 2007) handles(1);
    if (v >= 2013) handles(1);
    w.bl(0x2A1D);
    // The last variable written: the section ends here, and a reader cannot go beyond it.
    w.bs(insunits);
    // Counts from the start of the RL, so its own 32 bits are included.
    if (size_at != UINT64_MAX) w.patch_rl(size_at, static_cast<std::uint32_t>(w.bits));
    std::string out = kSentinel;
    // Counts the padded bytes of the data; the sentinels, the size words and the check bytes stay
    // outside.
    put_u32(out, static_cast<std::uint32_t>(w.bytes.size()));
    // The high word of the size; the variables follow it.
    if (dwg_has_second_size_word(release, maintenance)) put_u32(out, 0);
    out.append(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
    put_u16(out, 0);
    out += kSentinel;
    return out;
}

// Releases go by year from 2000 on, and by number for R13 and R14. Any value not listed, such as
// 2018, gets the newest tag. The file writers copy exactly six characters of it.
inline const char* release_tag(int release) {
    switch (release) {
        case 13: return "AC1012";
        case 14: return "AC1014";
        case 2000: return "AC1015";
        case 2004: return "AC1018";
        case 2007: return "AC1021";
        case 2010: return "AC1024";
        case 2013: return "AC1027";
        default: return "AC1032";
    }
}

// A drawing's parts, ready to be put into any container.
struct DrawingParts {
    int release = 2000;
    std::uint8_t maintenance = 0;
    // Complete with sentinels, size words and check bytes, as is `classes`, so a container can
    // store either one unchanged.
    std::string header;
    std::string classes;
    std::string objects;  // object records, back to back
    // Handle to location, counted from the start of `objects`. write_flat_file() turns these into
    // file positions, while the other containers use them as they are.
    std::map<std::uint64_t, std::int64_t> offsets;
};

// Encodes the parts once, in the layout of `release`. Object order is kept in `objects`; if two
// objects share a handle, both records are there but the map points to the later one.
inline DrawingParts make_parts(int release, const std::vector<ObjectSpec>& objects,
                               std::uint16_t insunits, const std::vector<ClassSpec>& classes = {},
                               std::uint8_t maintenance = 0) {
    DrawingParts p;
    p.release = release;
    p.maintenance = maintenance;
    p.header = encode_header(release, insunits, maintenance);
    p.classes = encode_class_list(classes, release, maintenance);
    for (const ObjectSpec& o : objects) {
        // Must be taken before the record is appended, while the length of `objects` is still the
        // record's start.
        p.offsets[o.handle] = static_cast<std::int64_t>(p.objects.size());
        p.objects += encode_object(o, release);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// R13, R14 and R2000 files: header, locators, then the sections laid out directly.

inline std::string write_flat_file(const DrawingParts& p) {
    // 25 fixed bytes, three locators of 9, two check bytes and a 16-byte sentinel make 70, and the
    // first section starts right there.
    std::string file(25 + 9 * 3 + 2 + 16, '\0');
    std::memcpy(file.data(), release_tag(p.release), 6);
    file[11] = static_cast<char>(p.maintenance);
    file[12] = 1;
    // The number of locators, which a reader needs in order to find the end of the table.
    set_u32(file, 21, 3);
    file.replace(25 + 27 + 2, 16, "\x95\xA0\x4E\x28\x99\x82\x1A\xE5\x5E\x41\xE0\x5F\x9D\x3A\x4D\x00", 16);
    const std::size_t header_at = file.size();
    file += p.header;
    const std::size_t classes_at = file.size();
    file += p.classes;
    const std::size_t objects_at = file.size();
    file += p.objects;
    std::map<std::uint64_t, std::int64_t> absolute;
    // In a flat file the map holds positions from the start of the file, so it can be encoded only
    // once the place of the objects is known.
    for (const auto& [h, off] : p.offsets) absolute[h] = off + static_cast<std::int64_t>(objects_at);
    const std::size_t map_at = file.size();
    const std::string map = encode_object_map(absolute);
    file += map;
    const std::size_t locations[3][2] = {{header_at, p.header.size()},
                                         {classes_at, p.classes.size()},
                                         {map_at, map.size()}};
    // A locator is its number in one byte, then start and size in four bytes each. Number 1 lies
    // at byte 34, its start at 35 and its size at 39. The objects have no locator, being reached
    // through the map.
    for (int j = 0; j < 3; ++j) {
        file[25 + 9 * j] = static_cast<char>(j);
        set_u32(file, 25 + 9 * j + 1, static_cast<std::uint32_t>(locations[j][0]));
        set_u32(file, 25 + 9 * j + 5, static_cast<std::uint32_t>(locations[j][1]));
    }
    if (file.size() < 128) file.resize(128, '\0');
    return file;
}

// ---------------------------------------------------------------------------------------------
// The R2004 LZ77 scheme.

// A copy of `length` bytes from `offset` + 1 bytes back, or a literal byte.
struct Lz77Token {
    // Selects which fields count: `offset` and `length` for a copy, `literal` otherwise.
    bool copy = false;
    std::uint8_t literal = 0;
    // One less than the distance back, so 0 repeats the byte just written. Lz2007Token stores the
    // distance itself.
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    // Forces the long form (0x10 / 0x20) where a short one would do.
    bool long_form = false;
};

inline void lz77_literal_length(std::string& out, std::uint64_t n) {
    // n >= 4
    if (n <= 18) {
        out.push_back(static_cast<char>(n - 3));
        return;
    }
    out.push_back('\0');
    // Dividing n - 19 and not n - 18 keeps the last byte from being zero, which would read as
    // another 255. For 300 there is one such zero and the last byte is 27: 18 + 255 + 27.
    const std::uint64_t zeros = (n - 19) / 255;
    for (std::uint64_t i = 0; i < zeros; ++i) out.push_back('\0');
    out.push_back(static_cast<char>(n - 18 - 255 * zeros));
}

// A count of 1 to 255 is one byte; above that, zeros stand for 255 each before the rest. 600 gives
// 0, 0, 90. `c` must be at least 1, as the subtraction below would wrap on zero.
inline void lz77_long_count(std::string& out, std::uint64_t c) {
    if (c >= 1 && c <= 255) {
        out.push_back(static_cast<char>(c));
        return;
    }
    out.push_back('\0');
    const std::uint64_t zeros = (c - 256) / 255;
    for (std::uint64_t i = 0; i < zeros; ++i) out.push_back('\0');
    out.push_back(static_cast<char>(c - 255 * (1 + zeros)));
}

// Encodes tokens; literal runs between copies of 1-3 bytes ride in the copy's low bits. The
// first run must hold at least four bytes.
inline std::string lz77_encode(const std::vector<Lz77Token>& tokens) {
    std::string out;
    std::size_t i = 0;
    // Collects literals up to the next copy or the end, moving `i` past them.
    auto take_literals = [&](std::string& run) {
        while (i < tokens.size() && !tokens[i].copy) run.push_back(static_cast<char>(tokens[i++].literal));
    };
    std::string run;
    take_literals(run);
    if (!run.empty()) {
        lz77_literal_length(out, run.size());
        out += run;
    }
    while (i < tokens.size()) {
        const Lz77Token t = tokens[i++];
        std::string next;
        take_literals(next);
        // The copy's two low bits can announce 1 to 3 literals. A longer run leaves them at zero
        // and gets a length code of its own after the copy.
        const unsigned lc = next.size() <= 3 ? static_cast<unsigned>(next.size()) : 0;
        // Two bytes for near, short copies. Length 5 at offset 6 with two literals gives 0x60 |
        // 0x08 | 2 = 0x6A and then 6 >> 2 = 1. Lengths 3 to 14 fill the opcodes from 0x40 up.
        if (t.offset <= 1023 && t.length >= 3 && t.length <= 14 && !t.long_form) {
            out.push_back(static_cast<char>(((t.length + 1) << 4) | ((t.offset & 3) << 2) | lc));
            out.push_back(static_cast<char>(t.offset >> 2));
        } else if (t.offset <= 16383) {
            // Lengths 3 to 33 become opcodes 0x21 to 0x3F. 0x20 itself announces a count on top of
            // 33, so a token with `long_form` needs a length of at least 34 here.
            if (t.length <= 33 && !t.long_form) {
                out.push_back(static_cast<char>(t.length + 0x1E));
            } else {
                out.push_back(0x20);
                lz77_long_count(out, t.length - 0x21);
            }
            out.push_back(static_cast<char>(((t.offset & 63) << 2) | lc));
            out.push_back(static_cast<char>(t.offset >> 6));
        } else {
            // Far offsets are stored less 0x3FFF, and the 14 bits available set the limit of the
            // window in lz77_tokens().
            const std::uint32_t o = t.offset - 0x3FFF;
            // Length 3 would give 0x11, the end code, so a far copy must have at least 4 bytes.
            // The long form counts from 9 and needs at least 10.
            if (t.length <= 17 && !t.long_form) {
                out.push_back(static_cast<char>(0x10 | (t.length - 2)));
            } else {
                out.push_back(0x10);
                lz77_long_count(out, t.length - 9);
            }
            out.push_back(static_cast<char>(((o & 63) << 2) | lc));
            out.push_back(static_cast<char>(o >> 6));
        }
        if (lc == 0 && !next.empty()) lz77_literal_length(out, next.size());
        out += next;
    }
    // Ends the stream, even when there are no tokens.
    out.push_back(0x11);
    return out;
}

// Greedy matching over a window of 32 KiB; good enough for fixtures.
inline std::vector<Lz77Token> lz77_tokens(const std::string& data) {
    std::vector<Lz77Token> tokens;
    // Most recent position of each three-byte sequence. Keeping one position per key makes
    // matching quick but does not find the longest match.
    std::unordered_map<std::uint32_t, std::size_t> last;
    std::size_t i = 0;
    // Reads three bytes, so callers first check that `at` + 3 does not pass the end.
    auto key = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(data[at])) | (std::uint32_t(std::uint8_t(data[at + 1])) << 8) |
               (std::uint32_t(std::uint8_t(data[at + 2])) << 16);
    };
    while (i < data.size()) {
        std::size_t best_length = 0;
        std::size_t best_from = 0;
        // The first four bytes stay literals, because the opening run cannot be shorter in this
        // scheme.
        if (i >= 4 && i + 3 <= data.size()) {
            const auto found = last.find(key(i));
            if (found != last.end() && i - found->second <= 0x3FFF + 16383) {
                // The source may run into the bytes being produced, which a bytewise copy
                // reproduces. Ten equal bytes become four literals and a copy of 6 at offset 0.
                std::size_t n = 0;
                while (i + n < data.size() && n < 600 && data[found->second + n] == data[i + n]) ++n;
                best_length = n;
                best_from = found->second;
            }
        }
        const std::size_t distance = i - best_from;
        // Without a match `best_from` is zero and this value means nothing, but then the length
        // test below fails first.
        const bool far = distance - 1 > 16383;
        if (best_length >= 3 && !(far && best_length < 4)) {
            tokens.push_back({true, 0, static_cast<std::uint32_t>(distance - 1),
                              static_cast<std::uint32_t>(best_length), false});
            // Positions inside the copy are recorded too, so later data can match from the middle
            // of it.
            for (std::size_t k = 0; k < best_length; ++k) {
                if (i + k + 3 <= data.size()) last[key(i + k)] = i + k;
            }
            i += best_length;
        } else {
            if (i + 3 <= data.size()) last[key(i)] = i;
            tokens.push_back({false, static_cast<std::uint8_t>(data[i]), 0, 0, false});
            ++i;
        }
    }
    return tokens;
}

// Non-empty data needs at least four bytes, as a shorter first run has no length code. Both
// callers store shorter data as it is.
inline std::string lz77_compress(const std::string& data) { return lz77_encode(lz77_tokens(data)); }

// ---------------------------------------------------------------------------------------------
// R2004-style container.

struct Section2004 {
    // Must fit the 64-byte name field of the section map; a longer name would shift what follows
    // it.
    std::string name;
    std::string data;
    // Page k holds the data from k * page_size on. Must not be zero, or the splitting loop would
    // not advance.
    std::uint32_t page_size = 0x7400;  // maximum decompressed page size
    bool compressed = true;
};

// Options for damaged files.
struct Options2004 {
    bool gap_entry = true;        // a free gap in the page map
    // Numbers start at 1 and run through the data pages in section order, then the section map and
    // the page map.
    std::int32_t drop_page = -1;  // page number left out of the page map
    // Index into the section list; the default matches none. The pages keep their true sizes, so
    // the section then disagrees with them.
    std::uint64_t size_override_section = UINT64_MAX;  // description index whose size is replaced
    std::uint64_t size_override = 0;
};

// A system page has a 20-byte header: type, full size, stored size, compression (2 for LZ77, 1 for
// none) and a zero checksum field.
inline std::string system_page(std::uint32_t type, const std::string& data) {
    std::string out;
    const bool pack = data.size() >= 4;
    const std::string body = pack ? lz77_compress(data) : data;
    put_u32(out, type);
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    put_u32(out, pack ? 2 : 1);
    put_u32(out, 0);
    out += body;
    return out;
}

inline std::string write_2004_container(int release, const std::vector<Section2004>& sections,
                                        const Options2004& options = {}, std::uint8_t maintenance = 0) {
    // The first 0x100 bytes are set aside. The scrambled header is placed at 0x80 at the very end,
    // when the positions it names are known.
    std::string file(0x100, '\0');
    std::memcpy(file.data(), release_tag(release), 6);
    // The maintenance release in byte 11, where the importer reads it, and in byte 18, where
    // the DWG peer does (real saves of R2010 and R2013 have numbers above 3 in both).
    file[11] = static_cast<char>(maintenance);
    file[12] = 3;
    file[18] = static_cast<char>(maintenance);
    // Pages: (number, size) in file order from 0x100.
    std::vector<std::pair<std::int32_t, std::uint32_t>> page_map;
    std::int32_t next_page = 1;
    if (options.gap_entry) {
        // The gap must take up real bytes, since page positions follow from adding up the sizes in
        // the page map.
        file += std::string(0x40, '\0');
        page_map.push_back({-1, 0x40});
    }
    std::string section_map;
    // Five words precede the descriptions, with the number of sections in the first and the last.
    put_u32(section_map, static_cast<std::uint32_t>(sections.size()));
    put_u32(section_map, 0x02);
    put_u32(section_map, 0x7400);
    put_u32(section_map, 0);
    put_u32(section_map, static_cast<std::uint32_t>(sections.size()));
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const Section2004& sec = sections[s];
        std::vector<std::string> pages;
        // The second condition gives an empty section one empty page; without it the section would
        // have none.
        for (std::size_t at = 0; at < sec.data.size() || (at == 0 && pages.empty()); at += sec.page_size) {
            pages.push_back(sec.data.substr(at, sec.page_size));
            if (sec.data.empty()) break;
        }
        std::string description;
        put_u64(description, s == options.size_override_section ? options.size_override : sec.data.size());
        put_u32(description, static_cast<std::uint32_t>(pages.size()));
        put_u32(description, sec.page_size);
        put_u32(description, 0);
        put_u32(description, sec.compressed ? 2 : 1);
        // The section's number; the page headers carry the same one, which ties the pages to this
        // description.
        put_u32(description, static_cast<std::uint32_t>(s));
        put_u32(description, 0);
        std::string name(64, '\0');
        name.replace(0, sec.name.size(), sec.name);
        description += name;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const std::int32_t number = next_page++;
            // Each page is compressed by itself, so no copy reaches back into an earlier page.
            const std::string body = sec.compressed && pages[k].size() >= 4 ? lz77_compress(pages[k]) : pages[k];
            const std::uint64_t a = file.size();
            std::string head;
            // The eight words of the page header are masked with a value made from the page's own
            // file position. The position must therefore be taken before anything is appended: at
            // 0x140 the mask is 0x4164522B. A page moved afterwards would no longer decode.
            const std::uint32_t mask = 0x4164536Bu ^ static_cast<std::uint32_t>(a);
            put_u32(head, 0x4163043Bu ^ mask);
            put_u32(head, static_cast<std::uint32_t>(s) ^ mask);
            put_u32(head, static_cast<std::uint32_t>(body.size()) ^ mask);
            put_u32(head, static_cast<std::uint32_t>(pages[k].size()) ^ mask);
            put_u32(head, static_cast<std::uint32_t>(k * sec.page_size) ^ mask);
            put_u32(head, 0 ^ mask);
            put_u32(head, 0 ^ mask);
            put_u32(head, 0 ^ mask);
            file += head;
            file += body;
            // Pages end on a 32-byte boundary.
            while ((file.size() - 0x100) % 32 != 0) file.push_back('\0');
            // The size covers header, body and padding, because the next page's position is the
            // sum of those before it.
            page_map.push_back({number, static_cast<std::uint32_t>(file.size() - a)});
            // A page entry is 16 bytes: number, stored size and the page's start in the section's
            // data. The file position is left to the page map.
            put_u32(description, static_cast<std::uint32_t>(number));
            put_u32(description, static_cast<std::uint32_t>(body.size()));
            put_u64(description, k * sec.page_size);
        }
        section_map += description;
    }
    const std::int32_t section_map_id = next_page++;
    {
        const std::uint64_t a = file.size();
        file += system_page(0x4163003B, section_map);
        page_map.push_back({section_map_id, static_cast<std::uint32_t>(file.size() - a)});
    }
    const std::int32_t page_map_id = next_page++;
    const std::uint64_t page_map_at = file.size();
    std::string entries;
    // The page map lists itself last with size 0; its real size is not known before its entries
    // are packed, and no later page depends on it.
    page_map.push_back({page_map_id, 0});
    for (const auto& [number, size] : page_map) {
        if (number == options.drop_page) {
            // Keep the running offsets: the page turns into a gap.
            put_u32(entries, static_cast<std::uint32_t>(-2));
            // Keeping the size leaves the positions of the following pages correct, so just the
            // one page is lost.
            put_u32(entries, size);
            entries += std::string(16, '\0');
            continue;
        }
        put_u32(entries, static_cast<std::uint32_t>(number));
        put_u32(entries, size);
        // Entries with a negative number are gaps and carry 16 more bytes, so a reader must look
        // at the sign before stepping on.
        if (number < 0) entries += std::string(16, '\0');
    }
    file += system_page(0x41630E3B, entries);
    std::string header(108, '\0');
    std::memcpy(header.data(), "AcFssFcAJMB", 12);
    std::uint32_t gaps = 0;
    // Counted from the list as built: a page left out through `drop_page` still counts as a page.
    for (const auto& [number, size] : page_map) gaps += number < 0 ? 1 : 0;
    const auto pages = static_cast<std::uint32_t>(page_map.size()) - gaps;
    set_u32(header, 0x0C, 0);
    set_u32(header, 0x10, 0x6C);
    set_u32(header, 0x14, 0x04);
    set_u32(header, 0x24, 1);
    set_u32(header, 0x28, static_cast<std::uint32_t>(page_map_id));
    set_u64(header, 0x2C, file.size());
    set_u32(header, 0x3C, gaps);
    set_u32(header, 0x40, pages);
    set_u32(header, 0x44, 0x20);
    set_u32(header, 0x48, 0x80);
    set_u32(header, 0x4C, 0x40);
    set_u32(header, 0x50, static_cast<std::uint32_t>(page_map_id));
    // Positions here are relative to 0x100, where the pages begin.
    set_u64(header, 0x54, page_map_at - 0x100);
    set_u32(header, 0x5C, static_cast<std::uint32_t>(section_map_id));
    set_u32(header, 0x60, pages);
    set_u32(header, 0x64, gaps);
    auto* raw = reinterpret_cast<std::uint8_t*>(header.data());
    // Must come after the last field is set, as it transforms the whole header in place.
    scramble_r2004_header(raw, header.size());
    file.replace(0x80, 108, header);
    return file;
}

// Small object pages by default, so that fixtures span many pages.
inline std::string write_2004_file(const DrawingParts& p, const Options2004& options = {},
                                   std::uint32_t object_page_size = 0x100) {
    std::vector<Section2004> sections;
    sections.push_back({"AcDb:Header", p.header});
    sections.push_back({"AcDb:Classes", p.classes});
    sections.push_back({"AcDb:AcDbObjects", p.objects, object_page_size});
    // The offsets are used unchanged, because in this container a location counts within the
    // objects section and not from the start of the file.
    sections.push_back({"AcDb:Handles", encode_object_map(p.offsets)});
    // Stored without compression, so that a file also contains pages of that kind.
    sections.push_back({"AcDb:Preview", std::string(64, 'p'), 0x7400, false});
    return write_2004_container(p.release, sections, options, p.maintenance);
}

// ---------------------------------------------------------------------------------------------
// The R2007 LZ scheme.

struct Lz2007Token {
    bool copy = false;
    std::uint8_t literal = 0;
    std::uint32_t offset = 0;  // distance back, >= 1
    std::uint32_t length = 0;
    std::uint8_t form = 0;  // 0 = shortest; else the opcode group to use: 1 (<0x10), 2 (0x1X),
                            // 3 (0x20-0x27), 4 (0x28-0x2F), 5 (>= 0x30)
};

// The bytes to store for a literal run so that the format's copy order yields `run`.
inline std::string lz2007_literal_bytes(const std::string& run) {
    std::string out(run.size(), '\0');
    // Works in pieces of 256 because the positions are tracked in single bytes.
    for (std::size_t block = 0; block < run.size(); block += 256) {
        // The order repeats every 32 bytes; indices below 256 suffice per chunk.
        const std::size_t n = std::min<std::size_t>(256, run.size() - block);
        std::vector<std::uint8_t> ids(n);
        for (std::size_t k = 0; k < n; ++k) ids[k] = static_cast<std::uint8_t>(k);
        std::vector<std::uint8_t> moved(n);
        // Running the positions themselves through the real copy shows where each output byte
        // comes from.
        copy_literal_r2007(moved.data(), ids.data(), n);
        // This inverts the copy: if output byte 0 is read from position 24, the first byte of the
        // run is stored at 24.
        for (std::size_t k = 0; k < n; ++k) out[block + moved[k]] = run[block + k];
    }
    return out;
}

inline void lz2007_literal_opcode(std::string& out, std::uint64_t n) {
    // n >= 8: opcode byte (and extension) giving the length.
    if (n <= 22) {
        out.push_back(static_cast<char>(n - 8));
        return;
    }
    out.push_back(0x0F);
    std::uint64_t rest = n - 23;
    if (rest < 0xFF) {
        out.push_back(static_cast<char>(rest));
        return;
    }
    out.push_back(static_cast<char>(0xFF));
    rest -= 0xFF;
    // A word of 0xFFFF means that another follows, so the final word is below that and may be
    // zero.
    while (rest >= 0xFFFF) {
        put_u16(out, 0xFFFF);
        rest -= 0xFFFF;
    }
    put_u16(out, static_cast<std::uint16_t>(rest));
}

// Tries the forms from two bytes up to five and takes the first that fits. A form set in the token
// is returned unchecked, so its offset and length must suit that form.
inline std::uint8_t lz2007_pick(const Lz2007Token& t) {
    if (t.form != 0) return t.form;
    const std::uint32_t o = t.offset - 1;
    // Length 15 would make an opcode of 0xF0 or more, which means another form after a copy.
    if (t.length >= 3 && t.length <= 14 && o < 512) return 5;
    if (t.length >= 3 && t.length <= 18 && o < 8192) return 2;
    if (t.length >= 19 && t.length <= 50 && o < 4096) return 1;
    if (t.length < 256) return 3;
    return 4;
}

// Literal runs of 1-7 bytes after a copy ride in its low bits; the stream must start with a
// literal run.
inline std::string lz2007_encode(const std::vector<Lz2007Token>& tokens) {
    std::string out;
    std::size_t i = 0;
    auto take = [&](std::string& run) {
        while (i < tokens.size() && !tokens[i].copy) run.push_back(static_cast<char>(tokens[i++].literal));
    };
    std::string run;
    take(run);
    // A first run below 8 has no length opcode; it is written as 0x20, two zero bytes and the
    // length, which also serves for empty input.
    if (run.size() < 8) {
        out.push_back(0x20);
        out.push_back(0);
        out.push_back(0);
        out.push_back(static_cast<char>(run.size()));
    } else {
        lz2007_literal_opcode(out, run.size());
    }
    out += lz2007_literal_bytes(run);
    // Tells how an opcode below 0x10 must be written; true at the start because a literal run
    // comes first.
    bool after_literal = true;
    while (i < tokens.size()) {
        const Lz2007Token t = tokens[i++];
        std::string next;
        take(next);
        // Three low bits announce 1 to 7 literals. At zero, either another opcode follows directly
        // or a run of 8 or more with its own length.
        const unsigned lit = next.size() <= 7 ? static_cast<unsigned>(next.size()) : 0;
        const std::uint32_t o = t.offset - 1;
        const std::uint8_t form = lz2007_pick(t);
        auto opcode = [&](std::uint8_t g) {
            // Directly after a copy, a byte below 0x10 would be taken for a literal length. Such
            // an opcode is written with 0xF0 set instead: length 20 becomes 0xF1 and not 0x01.
            if (!after_literal && g < 0x10) g |= 0xF0;
            out.push_back(static_cast<char>(g));
        };
        switch (form) {
            case 1: {
                // Four opcode bits cover lengths 19 to 34, and the top bit of the last byte adds
                // 16. Length 40 at distance 300 gives 0x05, 0x2B, 0x88 after a literal run without
                // further literals.
                const bool extra = t.length >= 35;
                opcode(static_cast<std::uint8_t>(t.length - 19 - (extra ? 16 : 0)));
                out.push_back(static_cast<char>(o & 0xFF));
                out.push_back(static_cast<char>((extra ? 0x80 : 0) | ((o >> 8) << 3) | lit));
                break;
            }
            case 2:
                opcode(static_cast<std::uint8_t>(0x10 | (t.length - 3)));
                out.push_back(static_cast<char>(o & 0xFF));
                out.push_back(static_cast<char>(((o >> 8) << 3) | lit));
                break;
            case 3:
                opcode(static_cast<std::uint8_t>(0x20 | (t.length & 7)));
                // This form stores the distance itself, while the others store it less one.
                out.push_back(static_cast<char>(t.offset & 0xFF));
                out.push_back(static_cast<char>(t.offset >> 8));
                out.push_back(static_cast<char>((t.length & 0xF8) | lit));
                break;
            case 4: {
                // The length above 256 is spread over three places: 3 bits in the opcode, 8 in the
                // fourth byte and 5 in the last. That is 16 bits, enough for the limit in
                // lz2007_tokens().
                const std::uint32_t l = t.length - 256;
                opcode(static_cast<std::uint8_t>(0x28 | (l & 7)));
                out.push_back(static_cast<char>(o & 0xFF));
                out.push_back(static_cast<char>(o >> 8));
                out.push_back(static_cast<char>((l >> 3) & 0xFF));
                out.push_back(static_cast<char>(((l >> 11) << 3) | lit));
                break;
            }
            default:
                // Length in the high half, the low four bits of the offset in the low half, the
                // other five in the next byte. Length 5 at distance 20 gives 0x53 and 0x08.
                opcode(static_cast<std::uint8_t>((t.length << 4) | (o & 0x0F)));
                out.push_back(static_cast<char>(((o >> 4) << 3) | lit));
                break;
        }
        after_literal = false;
        if (!next.empty()) {
            if (lit == 0) lz2007_literal_opcode(out, next.size());
            out += lz2007_literal_bytes(next);
            // An opcode after a literal run is written as it is.
            after_literal = true;
        }
    }
    // No end code is written, unlike in lz77_encode(), so the reader must know the sizes from
    // elsewhere.
    return out;
}

// Same matching as lz77_tokens(), with other limits: copies may begin after one literal, because a
// short first run has a form here.
inline std::vector<Lz2007Token> lz2007_tokens(const std::string& data) {
    std::vector<Lz2007Token> tokens;
    std::unordered_map<std::uint32_t, std::size_t> last;
    auto key = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(data[at])) | (std::uint32_t(std::uint8_t(data[at + 1])) << 8) |
               (std::uint32_t(std::uint8_t(data[at + 2])) << 16);
    };
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t n = 0;
        std::size_t from = 0;
        if (i >= 1 && i + 3 <= data.size()) {
            const auto found = last.find(key(i));
            // The widest offset fields have 16 bits, which limits the distance to 65535.
            if (found != last.end() && i - found->second <= 65535) {
                while (i + n < data.size() && n < 60000 && data[found->second + n] == data[i + n]) ++n;
                from = found->second;
            }
        }
        if (n >= 3) {
            tokens.push_back({true, 0, static_cast<std::uint32_t>(i - from), static_cast<std::uint32_t>(n), 0});
            for (std::size_t k = 0; k < n; ++k) {
                if (i + k + 3 <= data.size()) last[key(i + k)] = i + k;
            }
            i += n;
        } else {
            if (i + 3 <= data.size()) last[key(i)] = i;
            tokens.push_back({false, static_cast<std::uint8_t>(data[i]), 0, 0, 0});
            ++i;
        }
    }
    return tokens;
}

inline std::string lz2007_compress(const std::string& data) { return lz2007_encode(lz2007_tokens(data)); }

// ---------------------------------------------------------------------------------------------
// R2007 container.

// `data` split into `k` blocks of `n` data bytes plus parity, interleaved: byte j of block i at
// i + j * k; the parity bytes are zeros.
inline std::string interleave(const std::string& data, std::uint64_t k, std::uint64_t n) {
    std::string out(k * 255, '\0');
    for (std::uint64_t i = 0; i < k; ++i) {
        // With 3 blocks of 239, data byte 240 is byte 1 of block 1 and lands at 1 + 1 * 3 = 4.
        // Places beyond the end of the data stay zero.
        for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint64_t at = i * n + j;
            if (at < data.size()) out[i + j * k] = data[at];
        }
    }
    return out;
}

struct Section2007 {
    std::string name;
    std::string data;
    std::uint64_t page_size = 0x7400;
    // 4 interleaves the blocks of a page; with another value they are laid out one after the
    // other.
    std::uint64_t encoding = 4;
    // Allows compression, but a page that would not shrink is stored plain.
    bool compressed = true;
};

struct Options2007 {
    // Number of copies of the stored data in a system page. Zero still makes one copy, though the
    // file header then records zero.
    std::uint64_t correction = 1;  // of both system pages
    bool compress_header = true;
    std::int64_t drop_page = -1;  // page id left out of the page map
    bool negative_ids = false;    // ids stored negated (read by their absolute value)
};

inline std::string r2007_system_page(const std::string& data, std::uint64_t correction,
                                     std::uint64_t& compressed) {
    const std::string body = lz2007_compress(data);
    // Packed data is used only if it is smaller, so equal sizes can mark plain data for the
    // reader. `compressed` returns the stored size without padding or copies.
    const bool pack = body.size() < data.size();
    const std::string stored = pack ? body : data;
    compressed = stored.size();
    const std::uint64_t f = std::max<std::uint64_t>(correction, 1);
    // Each copy is padded to a multiple of 8 before it is repeated: 13 bytes become 16.
    const std::uint64_t padded = (stored.size() + 7) & ~std::uint64_t(7);
    std::string repeated;
    for (std::uint64_t r = 0; r < f; ++r) {
        std::string copy = stored;
        copy.resize(padded, '\0');
        repeated += copy;
    }
    // Rounded up: 100 bytes with three copies are 3 * 104 = 312, which needs 2 blocks of 239, thus
    // 510 bytes before the final padding to 512.
    const std::uint64_t blocks = (f * padded + 238) / 239;
    std::string out = interleave(repeated, blocks, 239);
    while (out.size() % 8 != 0) out.push_back('\0');
    return out;
}

inline std::string write_2007_container(const std::vector<Section2007>& sections,
                                        const Options2007& options = {}) {
    // The pages start at 0x480; the file header goes into the space before them at the end.
    std::string file(0x480, '\0');
    std::memcpy(file.data(), release_tag(2007), 6);
    file[12] = 3;
    std::vector<std::pair<std::int64_t, std::uint64_t>> page_map;  // (id, size)
    std::int64_t next_id = 1;
    std::string section_map;
    for (const Section2007& sec : sections) {
        std::vector<std::string> pages;
        // An empty section gets no pages at all here, unlike in the R2004-style container.
        for (std::size_t at = 0; at < sec.data.size(); at += sec.page_size) {
            pages.push_back(sec.data.substr(at, sec.page_size));
        }
        std::u16string name16(sec.name.begin(), sec.name.end());
        std::string description;
        // Eight 64-bit fields, then the name, then the page records. The name's length decides
        // where those records begin.
        put_u64(description, sec.data.size());
        put_u64(description, sec.page_size);
        put_u64(description, 0);
        // The hash code by which other readers find the section.
        const std::map<std::string, std::uint64_t> hashes{{"AcDb:Header", 0x32B803D9},
                                                          {"AcDb:Classes", 0x3F54045F},
                                                          {"AcDb:Handles", 0x3F6E0450},
                                                          {"AcDb:AcDbObjects", 0x674C05A9}};
        const auto hash = hashes.find(sec.name);
        put_u64(description, hash == hashes.end() ? 0x12345 : hash->second);
        // In bytes and with the closing zero unit: "AcDb:Header" has 11 characters and gives 24.
        put_u64(description, (name16.size() + 1) * 2);
        put_u64(description, 0);
        put_u64(description, sec.encoding);
        put_u64(description, pages.size());
        for (char16_t c : name16) put_u16(description, static_cast<std::uint16_t>(c));
        put_u16(description, 0);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const std::int64_t id = next_id++;
            const std::string packed = lz2007_compress(pages[k]);
            const bool pack = sec.compressed && packed.size() < pages[k].size();
            const std::string stored = pack ? packed : pages[k];
            // The size is rounded up to 8 before the blocks are counted, which can add a block:
            // 250 bytes count as 256 and take 2.
            const std::uint64_t blocks = (((stored.size() + 7) & ~std::uint64_t(7)) + 250) / 251;
            std::string raw;
            if (sec.encoding == 4) {
                raw = interleave(stored, blocks, 251);
            } else {
                for (std::uint64_t b = 0; b < blocks; ++b) {
                    // That added block may start past the end of the data, where substr() would
                    // throw; the minimum turns it into an empty block.
                    std::string block = stored.substr(std::min<std::size_t>(stored.size(), b * 251), 251);
                    block.resize(255, '\0');
                    raw += block;
                }
            }
            while (raw.size() % 0x20 != 0) raw.push_back('\0');
            file += raw;
            // The size after padding, as positions again follow from adding up the sizes in this
            // list.
            page_map.push_back({id, raw.size()});
            // A page record is seven 64-bit fields. It holds the size on disk, the plain size and
            // the stored size, so a reader can tell whether the page is compressed.
            put_u64(description, k * sec.page_size);
            put_u64(description, raw.size());
            put_u64(description, static_cast<std::uint64_t>(id));
            put_u64(description, pages[k].size());
            put_u64(description, stored.size());
            put_u64(description, 0);
            put_u64(description, 0);
        }
        section_map += description;
    }
    const std::int64_t section_map_id = next_id++;
    std::uint64_t sm_compressed = 0;
    {
        const std::string page = r2007_system_page(section_map, options.correction, sm_compressed);
        file += page;
        page_map.push_back({section_map_id, page.size()});
    }
    const std::uint64_t page_map_at = file.size();
    std::string entries;
    // As in the R2004-style page map, the map lists itself last with size 0.
    page_map.push_back({next_id++, 0});
    for (const auto& [id, size] : page_map) {
        // Size first and then id, the reverse of the R2004-style order.
        put_u64(entries, size);
        const std::int64_t stored = options.negative_ids ? -id : id;
        // A dropped page keeps its size under an id that no section refers to, so the pages after
        // it stay in place. The comparison uses the positive id, even when ids are stored negated.
        put_u64(entries, static_cast<std::uint64_t>(id == options.drop_page ? 999999 : stored));
    }
    std::uint64_t pm_compressed = 0;
    file += r2007_system_page(entries, options.correction, pm_compressed);
    file += std::string(0x100, '\0');

    std::string header(272, '\0');
    set_u64(header, 0x18, options.correction);
    // Relative to 0x480, where the pages begin.
    set_u64(header, 0x38, page_map_at - 0x480);
    // The stored sizes come from r2007_system_page() and so are known only after both system pages
    // are built. Together with the full sizes they tell whether each one is compressed.
    set_u64(header, 0x50, pm_compressed);
    set_u64(header, 0x58, entries.size());
    set_u64(header, 0xB0, sm_compressed);
    set_u64(header, 0xC0, static_cast<std::uint64_t>(section_map_id));
    set_u64(header, 0xC8, section_map.size());
    set_u64(header, 0xD8, options.correction);
    // Three blocks of 239 data bytes. The header's stored length stands at 24 and the header
    // itself from 32 on.
    std::string data(717, '\0');
    if (options.compress_header) {
        const std::string packed = lz2007_compress(header);
        set_u32(data, 24, static_cast<std::uint32_t>(packed.size()));
        data.replace(32, packed.size(), packed);
    } else {
        // A negative length marks a header stored without compression, here -272.
        set_u32(data, 24, static_cast<std::uint32_t>(-static_cast<std::int32_t>(header.size())));
        data.replace(32, header.size(), header);
    }
    // 3 * 255 = 765 bytes, parity included, which end before the pages begin at 0x480.
    file.replace(0x80, 765, interleave(data, 3, 239));
    return file;
}

inline std::string write_2007_file(const DrawingParts& p, const Options2007& options = {}) {
    std::vector<Section2007> sections;
    sections.push_back({"AcDb:Header", p.header});
    sections.push_back({"AcDb:Classes", p.classes});
    // Small pages, so that even a short list of objects can span several.
    sections.push_back({"AcDb:AcDbObjects", p.objects, 0x200});
    // Uses the other block layout, so a file contains both interleaved and consecutive blocks.
    sections.push_back({"AcDb:Handles", encode_object_map(p.offsets), 0x7400, 1});
    return write_2007_container(sections, options);
}

// Any release.
inline std::string write_file(const DrawingParts& p) {
    // R13 to R2000 share the flat layout and R2007 has its own container; R2004 and releases from
    // R2010 on share the remaining one.
    if (p.release <= 2000) return write_flat_file(p);
    if (p.release == 2007) return write_2007_file(p);
    return write_2004_file(p);
}

}  // namespace zelkor::dwg_test
