// Long record lists made on the thread pool and handed to the safe writer in order, a window
// of blocks at a time, each window written while the next one is made. Each block's text is
// kept from window to window, so an export touches the memory of two windows, reused, instead
// of a fresh allocation per block (whose first touches cost more than making the bytes). The
// bytes are those of one serial pass for any thread count. Cost: linear in the records;
// memory of two windows of texts.
#pragma once
#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

// Records per block and blocks per window of write_record_windows.
inline constexpr std::uint64_t kRecordBlock = 16384;
inline constexpr std::uint64_t kWindowBlocks = 16;

// Reused block texts for write_record_windows (two windows: one being written, one being
// made); one set serves every list of one export.
struct RecordWindowTexts {
    std::vector<std::string> blocks = std::vector<std::string>(2 * kWindowBlocks);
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
    // The previous window's write, on a thread of its own while this window is made; its
    // destructor waits for it, so it never outlives OUT or the texts, even when FILL throws.
    std::future<bool> pending;
    std::uint64_t w = 0;
    for (std::uint64_t start = 0; start < n; start += window, ++w) {
        const std::uint64_t count = std::min(window, n - start);
        std::string* set = texts.blocks.data() + (w % 2) * kWindowBlocks;
        parallel_chunks(
            count, block, [&](std::uint64_t first, std::uint64_t last, std::uint64_t b) {
                std::string& text = set[b];
                text.clear();
                fill(start + first, start + last, text);
            });
        if (pending.valid() && !pending.get()) return false;
        const std::uint64_t used = (count + block - 1) / block;
        pending = std::async(std::launch::async, [&out, set, used] {
            for (std::uint64_t b = 0; b < used; ++b) {
                if (!out.write(set[b])) return false;
            }
            return true;
        });
    }
    return !pending.valid() || pending.get();
}

}  // namespace zelkor
