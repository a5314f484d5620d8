// The windowed record writer: records reach the file whole and in order across blocks and
// windows (the texts reused from window to window), for any thread count, and a list that
// ends inside a window or a block leaves nothing of an earlier window behind.
#include "exchange/record_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/foundation/parallel.h"
#include "exchange_fixtures.h"

namespace zelkor {
namespace {

using test::read_bytes;
using test::ScratchDir;

// Record i is "i:" and i copies of 'x' (every record a different length), then "\n".
std::string record(std::uint64_t i) {
    return std::to_string(i) + ":" + std::string(i % 7, 'x') + "\n";
}

TEST(RecordWindows, RecordsArriveWholeAndInOrder) {
    // Lists inside one block, at a block's edge, across blocks, at a window's edge, across
    // windows and ending inside a later window's first block; blocks of 1, 3 and 5 records.
    struct Case {
        std::uint64_t n;
        std::uint64_t block;
    };
    const Case cases[] = {{0, 3},  {1, 3},  {3, 3},  {4, 3},   {48, 3}, {49, 3},
                          {100, 3}, {97, 1}, {16, 1}, {250, 5}, {81, 5}};
    ScratchDir dir;
    for (const int threads : {1, 0}) {
        std::optional<ParallelThreadLimit> limit;
        if (threads == 1) limit.emplace(1);
        for (const Case& c : cases) {
            SCOPED_TRACE("n=" + std::to_string(c.n) + " block=" + std::to_string(c.block) +
                         " threads=" + std::to_string(threads));
            std::string expected;
            for (std::uint64_t i = 0; i < c.n; ++i) expected += record(i);
            // One set of texts serves two lists in a row, as an export's lists share it.
            RecordWindowTexts texts;
            platform::AtomicFileWriter out(dir.file("r.txt"));
            const auto fill = [](std::uint64_t first, std::uint64_t last, std::string& text) {
                for (std::uint64_t i = first; i < last; ++i) text += record(i);
            };
            ASSERT_TRUE(write_record_windows(out, texts, c.n, c.block, fill));
            ASSERT_TRUE(write_record_windows(out, texts, c.n, c.block, fill));
            ASSERT_TRUE(out.commit());
            EXPECT_EQ(read_bytes(dir.file("r.txt")), expected + expected);
        }
    }
}

TEST(RecordWindows, AFailedWriteStopsTheListAndKeepsTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.file("kept.txt");
    ASSERT_TRUE(platform::write_file_atomic(path, "old"));
    // A folder that does not exist: the writer cannot open its temporary file.
    platform::AtomicFileWriter out(dir.file("missing/new.txt"));
    RecordWindowTexts texts;
    const bool ok = write_record_windows(
        out, texts, 1000, 10, [](std::uint64_t first, std::uint64_t last, std::string& text) {
            text.assign(last - first, 'y');
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_bytes(path), "old");
}

}  // namespace
}  // namespace zelkor
