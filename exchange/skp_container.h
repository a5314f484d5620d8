// The container of a SKP model file: a two-string header (the "SKP Model" mark and the
// version in braces) followed by a zip archive of the model data, the material descriptions
// and the texture images. Opening reads only the first 256 and the last 65,557 bytes; each
// entry is then read once (and inflated straight into a buffer of its final size). Every
// failure is one Vietnamese sentence, shown to the user unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// One central-directory entry, in directory order.
struct SkpZipEntry {
    std::string name;  // the stored name bytes, unconverted
    std::uint16_t method = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;
    std::int64_t local_header_offset = 0;  // absolute file offset
};

struct SkpContainer {
    std::string path;
    std::uint64_t file_size = 0;
    std::string version;     // e.g. 21.0.339
    std::int32_t version_major = 0;
    std::vector<SkpZipEntry> entries;
};

// "Tệp SKP bị hỏng ..." around DETAIL: every archive-level failure, and damaged model data.
std::string skp_damaged_message(const std::string& detail);

// Opens PATH, checks the header and the version (refusing versions before 21, with
// version and version_major already set) and reads the entry list. False with one sentence
// in ERROR.
bool open_skp_container(const std::string& path, SkpContainer& container, std::string& error);

// The first entry whose name equals NAME byte for byte; null when none.
const SkpZipEntry* find_zip_entry(const SkpContainer& container, const std::string& name);

// Reads one entry (stored or deflated) into BYTES (replaced). A deflated entry that claims
// more than deflate's largest ratio of its compressed size is refused before anything is
// allocated; an allocation failure is a failure like any other. False with ERROR set and
// BYTES empty.
bool read_zip_entry(const SkpContainer& container, const SkpZipEntry& entry,
                    std::vector<std::uint8_t>& bytes, std::string& error);

// The longest output one deflate input of COMPRESSED bytes can yield (1032:1 plus a margin).
inline std::uint64_t skp_inflate_bound(std::uint64_t compressed) {
    return compressed * 1032u + 64u;
}

}  // namespace zelkor
