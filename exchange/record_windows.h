// Long record lists made on the thread pool and handed to the safe writer in order, a window
// of blocks at a time. Each block's text is kept from window to window, so an export touches
// the memory of one window, reused, instead of a fresh allocation per block (whose first
// touches cost more than making the bytes). The bytes are those of one serial pass for any
// thread count. Cost: linear in the records; memory of one window of texts.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

// Records per block and blocks per window of write_record_windows.
inline constexpr std::uint64_t kRecordBlock = 16384;
inline constexpr std::uint64_t kWindowBlocks = 16;

// Reused block texts for write_record_windows; one set serves every list of one export.
struct RecordWindowTexts {
    std::vector<std::string> blocks = std::vector<std::string>(kWindowBlocks);
};

// FILL(first, last, text) appends the bytes of records [first, last) to TEXT. The records
// 0 .. N-1 go to OUT in order, in blocks of BLOCK records made in parallel, one window of
// kWindowBlocks blocks at a time. False as soon as a write fails. Exceptions of FILL
// (exhausted memory) are passed on once the window's blocks have run.
template <class Fill>
bool write_record_windows(platform::AtomicFileWriter& out, RecordWindowTexts& texts,
                          std::uint64_t n, std::uint64_t block, Fill&& fill) {
    if (block == 0) block = kRecordBlock;
    const std::uint64_t window = block * kWindowBlocks;
    for (std::uint64_t start = 0; start < n; start += window) {
        const std::uint64_t count = std::min(window, n - start);
        parallel_chunks_passing_errors(
            count, block, [&](std::uint64_t first, std::uint64_t last, std::uint64_t b) {
                std::string& text = texts.blocks[b];
                text.clear();
                fill(start + first, start + last, text);
            });
        const std::uint64_t used = (count + block - 1) / block;
        for (std::uint64_t b = 0; b < used; ++b) {
            if (!out.write(texts.blocks[b])) return false;
        }
    }
    return true;
}

}  // namespace zelkor
