// DWG file layout: the release table, the section locators of R13 to R2000 files, the readers
// of the class list, the object map and the header's drawing units, and the two paged
// containers of later releases (the R2004 style used by 2004, 2010, 2013 and 2018, and the
// interleaved R2007 container) with their LZ decompressors. The containers hand back the
// named sections the importer reads as whole byte buffers. Every size, offset and count read
// from the file is checked against the file before anything is allocated or indexed; each
// section is bounded by 0x20000000 bytes and by 256 bytes per byte of file. Costs are linear in
// the bytes read or written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelkor {

// Named sections of a paged container: name -> assembled bytes.
using DwgSections = std::map<std::string, std::string>;
// Class number -> DXF name.
using DwgClassMap = std::unordered_map<std::int32_t, std::string>;
// Object handle -> byte offset in the object data, ordered by handle.
using DwgObjectMap = std::map<std::uint64_t, std::int64_t>;

struct DwgLocatorSlot {
    std::uint32_t seeker = 0;
    std::uint32_t size = 0;
};
struct DwgLocatorSlots {
    DwgLocatorSlot slots[8];
};

// Largest section, page or object the importer accepts.
inline constexpr std::uint64_t kDwgMaxSectionBytes = 0x20000000u;

// The release number of a tag (13, 14, 2000, 2004, 2007, 2010, 2013, 2018), 0 when unknown.
std::int32_t identify_dwg_release(std::string_view first_six_bytes);
// "R13", "R14", "2000", ... for a release number.
std::string dwg_release_text(std::int32_t release);
// The refusal text for a file whose tag is not in the release table.
std::string dwg_unknown_tag_error(std::string_view first_six_bytes);

// The section locator records of an R13-R2000 file.
DwgLocatorSlots read_dwg_locators(std::string_view file);

// Whether the header and class sections carry a second 32-bit size word after their byte size:
// R2010 and R2013 files of maintenance release 4 and later (every real save at hand), and every
// R2018 file, whose byte 11 is 0.
bool dwg_has_second_size_word(std::int32_t release, std::uint8_t maintenance_release);

// Where a class list's walk stopped: the bits of its records and of its string stream (from
// R2007) left after the last class it stored, both 0 when it read the section to its end (the
// whole section's bits when it found no records).
struct DwgClassListEnd {
    std::uint64_t record_bits = 0;
    std::uint64_t string_bits = 0;
};

// The class list whose section starts at byte `start`: number -> DXF name, as far as it reads.
// Up to R2004 the texts are in the records; from R2007 they are in the section's string stream.
// `left`, when given, receives where the walk stopped.
DwgClassMap read_class_list(std::string_view bytes, std::uint64_t start, std::int32_t release,
                            std::uint8_t maintenance_release, DwgClassListEnd* left = nullptr);
DwgObjectMap read_object_map(std::string_view bytes, std::uint64_t start);
// INSUNITS from the header section (0..24; 0 when absent, unreadable or out of range).
std::int32_t read_header_insunits(std::string_view header, std::int32_t release,
                                  std::uint8_t maintenance_release);

// The sections the importer reads; the containers walk past all others without allocating.
bool is_dwg_section_read(std::string_view name);
// The impossible-size refusal for a section.
std::string dwg_impossible_size_error(std::string_view name);

// R2004-style container (2004, 2010, 2013, 2018).
bool read_r2004_container(std::string_view file, DwgSections& sections, std::string& error);
bool read_r2004_system_page(std::string_view file, std::uint64_t offset, std::string& out);
// The format's LZ77 scheme; `out` holds at most `expected` bytes.
bool decompress_r2004(const std::uint8_t* input, std::size_t length, std::uint64_t expected,
                      std::string& out);
// The pseudo-random byte sequence that scrambles the 108 header bytes at 0x80 (XOR both ways).
void scramble_r2004_header(std::uint8_t* bytes, std::size_t count);

// R2007 container.
bool read_r2007_container(std::string_view file, DwgSections& sections, std::string& error);
bool read_r2007_system_page(std::string_view file, std::uint64_t offset,
                            std::uint64_t compressed, std::uint64_t uncompressed,
                            std::uint64_t correction, std::string& out);
// The first `wanted` bytes of the de-interleaved k x n blocks: byte j of block i is the available
// byte at i + j * k (0 past the available bytes).
std::string deinterleave_blocks(const std::uint8_t* data, std::uint64_t available,
                                std::uint64_t blocks, std::uint64_t block_length,
                                std::uint64_t wanted);
bool decompress_r2007(const std::uint8_t* input, std::size_t length, std::uint64_t output_length,
                      std::string& out);
// Copies a literal run of `count` bytes in the format's byte order.
void copy_literal_r2007(std::uint8_t* destination, const std::uint8_t* source, std::size_t count);

}  // namespace zelkor
