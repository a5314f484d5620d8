// Header, version and zip directory of a SKP file; stored and deflated entries. Linear in
// the directory and in each entry read; the file is opened per call and never kept open.
#include "exchange/skp_container.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "exchange/zlib_inflate.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// Finds and unpacks the entries of a zip archive that sits behind a short header inside a larger
// file. open_skp_container checks the header strings and the version, locates the end record in
// the file's tail, and turns the central directory into container.entries with absolute offsets.
// find_zip_entry then picks one by name, and read_zip_entry opens the file again by the stored
// path to read it and, if it is deflated, inflate it. Opening must succeed first, since reading
// relies on the path, file size and offsets it stored.
constexpr std::uint64_t kHeaderBytes = 256;
constexpr std::uint64_t kTailBytes = 65557;  // largest comment + the 22-byte end record

// Little-endian, built byte by byte so that P needs no alignment: 0x50 0x4B reads as 0x4B50.
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The bytes are widened before the shift; a plain p[3] << 24 works on a signed int and could reach
// its sign bit.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reads exactly SIZE bytes at OFFSET; false on any shortfall or error.
bool read_at(const platform::ReadableFile& file, std::uint64_t offset, std::uint8_t* out,
             std::uint64_t size) {
    // A size of zero skips the loop and succeeds, so an empty entry is no error.
    while (size > 0) {
        // One request is at most 1 GiB; longer reads, and calls that return less than asked, go
        // round the loop again from where they stopped.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30));
        const ssize_t got = ::pread(file.fd(), out, chunk, static_cast<off_t>(offset));
        // An interrupted call moved nothing and is repeated. A return of 0 is the end of the file,
        // a shortfall because bytes are still owed.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
    return true;
}

// A header string: 0xFF 0xFE 0xFF, a character count n, n UTF-16LE code units, each read as
// its low byte below 128 and "?" otherwise. False when the buffer does not hold it.
bool header_string(const std::vector<std::uint8_t>& buf, std::size_t at, std::string& text,
                   std::size_t& end) {
    if (buf.size() < at + 4) return false;
    if (buf[at] != 0xFF || buf[at + 1] != 0xFE || buf[at + 2] != 0xFF) return false;
    const std::size_t n = buf[at + 3];
    // n comes from one byte, so it is at most 255. "SKP Model" has 9 characters and takes 4 + 18 =
    // 22 bytes, so the string after it starts at 22.
    if (buf.size() < at + 4 + 2 * n) return false;
    text.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t unit = u16(&buf[at + 4 + 2 * i]);
        text.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    }
    end = at + 4 + 2 * n;
    return true;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

std::string skp_damaged_message(const std::string& detail) {
    return "Tệp SKP bị hỏng hoặc không đọc trọn được (" + detail +
           "). Hãy mở lại tệp trong SKP, lưu lại (File ▸ Save As) rồi thử lại.";
}

bool open_skp_container(const std::string& path, SkpContainer& container, std::string& error) {
    platform::ReadableFile file;
    // A system call would see only the part of the path before an embedded NUL, which names a
    // different file.
    if (path.empty() || path.find('\0') != std::string::npos || !file.open(path)) {
        error = "Không mở được tệp (không có quyền đọc, hoặc tệp đang bị chương trình khác khoá).";
        return false;
    }
    container.path = path;
    container.file_size = file.size();
    const std::uint64_t size = container.file_size;

    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(size, kHeaderBytes)));
    std::string first;
    std::size_t after_first = 0;
    // Fewer than four bytes cannot hold the first string (it needs more than 3).
    if (!read_at(file, 0, head.data(), head.size()) || head.size() <= 3 ||
        !header_string(head, 0, first, after_first) || first != "SKP Model") {
        error = "Tệp này không phải mô hình SKP (.skp): phần đầu tệp không đúng định dạng.";
        return false;
    }
    std::string braced;
    std::size_t after_second = 0;
    // The second string starts where the first ended. More than two characters are required so
    // that something is left between the braces.
    if (!header_string(head, after_first, braced, after_second) || braced.size() <= 2 ||
        braced.front() != '{' || braced.back() != '}') {
        error = skp_damaged_message("không đọc được số phiên bản trong phần đầu tệp");
        return false;
    }
    container.version = braced.substr(1, braced.size() - 2);
    // atoi stops at the first character that is no digit: "21.0.339" gives 21. Text without a
    // leading number gives 0 and is refused below with the old versions.
    container.version_major = std::atoi(container.version.c_str());
    if (container.version_major < 21) {
        // Only the message uses this: major 20 is shown as 2020, while 8 stays 8.
        const int year = container.version_major > 12 ? container.version_major + 2000
                                                      : container.version_major;
        error = "Tệp được lưu bằng SKP " + std::to_string(year) + " (phiên bản " +
                container.version +
                "), định dạng cũ trước SKP 2021 mà Zelkor chưa đọc được. Hãy mở tệp trong SKP "
                "2021 trở lên, lưu lại (File ▸ Save As, chọn phiên bản 2021 hoặc mới hơn) rồi mở "
                "lại trong Zelkor.";
        return false;
    }

    const std::uint64_t tail_size = std::min(size, kTailBytes);
    const std::uint64_t tail_at = size - tail_size;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(tail_size));
    if (!read_at(file, tail_at, tail.data(), tail.size())) {
        error = skp_damaged_message("không đọc được phần cuối tệp");
        return false;
    }
    // The last end record in the file: scan backwards from the last place a whole one fits.
    std::int64_t found = -1;
    // A tail shorter than 22 bytes is tested at position 0 only; the k + 4 check keeps the
    // signature compare inside the buffer.
    const std::int64_t from = tail.size() >= 22 ? std::int64_t(tail.size()) - 22 : 0;
    for (std::int64_t i = from; i >= 0; --i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (k + 4 <= tail.size() && tail[k] == 0x50 && tail[k + 1] == 0x4B && tail[k + 2] == 0x05 &&
            tail[k + 3] == 0x06) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        error = skp_damaged_message("thiếu mục lục của phần nén -- tệp có thể bị cắt cụt khi chép");
        return false;
    }
    const std::uint8_t* end_record = tail.data() + found;
    const std::uint64_t E = tail_at + static_cast<std::uint64_t>(found);
    // A record found too close to the end to hold its fields reads them as zero-padded.
    std::uint8_t fields[22] = {};
    std::copy_n(end_record, std::min<std::size_t>(22, tail.size() - std::size_t(found)), fields);
    const std::uint16_t count = u16(fields + 10);
    const std::uint32_t S = u32(fields + 12);
    const std::uint32_t O = u32(fields + 16);
    // The directory must fit in front of its end record; with S > E the unsigned E - S below would
    // wrap.
    if (S == 0xFFFFFFFFu || S > E) {
        error = skp_damaged_message("mục lục phần nén sai kích thước");
        return false;
    }
    // The directory ends where the end record begins, so it starts at E - S in the file, and O is
    // that same start counted from the archive's beginning. The difference is what precedes the
    // archive: E = 5400, S = 300 and O = 5000 give 100.
    const std::int64_t archive_start = std::int64_t(E) - std::int64_t(S) - std::int64_t(O);

    std::vector<std::uint8_t> dir;
    try {
        dir.resize(S);  // S <= E, so at most the file's size
    } catch (const std::bad_alloc&) {
        error = skp_damaged_message("không đọc được mục lục phần nén");
        return false;
    }
    if (!read_at(file, E - S, dir.data(), S)) {
        error = skp_damaged_message("không đọc được mục lục phần nén");
        return false;
    }
    container.entries.clear();
    if (count == 0) return true;
    // An entry takes at least 46 bytes, so S bounds how many there can be, whatever the count
    // field claims.
    container.entries.reserve(std::min<std::size_t>(count, S / 46 + 1));
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The previous entry's lengths can carry at past the directory's end. Testing at <=
        // dir.size() first keeps the unsigned subtraction from wrapping.
        const bool fixed = at <= dir.size() && dir.size() - at >= 46;
        const std::uint8_t* p = fixed ? dir.data() + at : nullptr;
        std::uint16_t name_len = 0;
        std::int64_t local = 0;
        bool ok = fixed && u32(p) == 0x02014B50u;
        if (ok) {
            name_len = u16(p + 28);
            ok = dir.size() - at - 46 >= name_len;
            // Signed, because a damaged O can make archive_start negative; an entry that would
            // then lie before the file's start is refused.
            local = archive_start + std::int64_t(u32(p + 42));
            ok = ok && local >= 0;
        }
        if (!ok) {
            error = skp_damaged_message("mục lục phần nén bị hỏng");
            return false;
        }
        SkpZipEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(p + 46), name_len);
        entry.method = u16(p + 10);
        entry.compressed_size = u32(p + 20);
        entry.uncompressed_size = u32(p + 24);
        entry.local_header_offset = local;
        container.entries.push_back(std::move(entry));
        // The name, extra field and comment follow the 46 fixed bytes, and all three lengths are
        // needed to land on the next entry.
        at += 46u + name_len + u16(p + 30) + u16(p + 32);
    }
    return true;
}

// The pointer refers into container.entries and is valid only while that vector is unchanged.
const SkpZipEntry* find_zip_entry(const SkpContainer& container, const std::string& name) {
    for (const SkpZipEntry& e : container.entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

bool read_zip_entry(const SkpContainer& container, const SkpZipEntry& entry,
                    std::vector<std::uint8_t>& bytes, std::string& error) {
    // The early failure returns below rely on this to leave bytes empty.
    bytes.clear();
    const std::string q = quoted(entry.name);
    platform::ReadableFile file;
    std::uint8_t local[30];
    if (!file.open(container.path) || entry.local_header_offset < 0 ||
        !read_at(file, static_cast<std::uint64_t>(entry.local_header_offset), local, 30) ||
        u32(local) != 0x04034B50u) {
        error = skp_damaged_message("mục " + q + " trong phần nén bị hỏng");
        return false;
    }
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the directory's copy.
    const std::uint64_t data_at = static_cast<std::uint64_t>(entry.local_header_offset) + 30u +
                                  u16(local + 26) + u16(local + 28);
    if (container.file_size < data_at + entry.compressed_size) {
        error = skp_damaged_message("mục " + q + " bị cắt cụt");
        return false;
    }
    constexpr std::uint32_t kLimit = 0x80000000u;
    const bool stored = entry.method == 0;
    const bool deflated =
        entry.method == 8 && entry.compressed_size < kLimit && entry.uncompressed_size < kLimit;
    if (!stored && !deflated) {
        error = skp_damaged_message("mục " + q + " nén theo kiểu chưa hỗ trợ");
        return false;
    }
    // No deflate stream expands past its largest ratio: a larger claim is damage, refused
    // before the output is allocated.
    if (deflated && entry.uncompressed_size > skp_inflate_bound(entry.compressed_size)) {
        error = skp_damaged_message("giải nén mục " + q + " thất bại");
        return false;
    }
    std::vector<std::uint8_t> packed;
    try {
        packed.resize(entry.compressed_size);
    } catch (const std::bad_alloc&) {
        error = skp_damaged_message("không đọc được mục " + q);
        return false;
    }
    if (!read_at(file, data_at, packed.data(), packed.size())) {
        error = skp_damaged_message("không đọc được mục " + q);
        return false;
    }
    // Stored data is already final, so the buffer is handed over without a copy.
    if (stored) {
        bytes.swap(packed);
        return true;
    }
    // The packed bytes are all in memory, so the file is not held open while inflating.
    file.close();
    bool ok = false;
    try {
        bytes.resize(entry.uncompressed_size);
        ok = inflate_raw_exact(packed.data(), packed.size(), bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // clear() would keep the allocation; swapping with an empty vector releases it.
        std::vector<std::uint8_t>().swap(bytes);
        error = skp_damaged_message("giải nén mục " + q + " thất bại");
        return false;
    }
    return true;
}

}  // namespace zelkor
