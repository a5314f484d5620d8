/*
 * Checks an input stream that owns its string and a line reader that hands out views into that
 * string. The stream works through a window of limited size, which must not change the bytes read
 * or the seeks allowed. The reader starts at the stream's position, and its own position is given
 * back with a seek. Its views point into the stream's text, so they must not outlive the stream.
 */
#include "core/persist/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zelkor::MemoryLineReader;
using zelkor::io::MemoryIStream;

TEST(MemoryIStream, TakesTheTextOverAndClampsTheWindow) {
    std::string text = "abc";
    MemoryIStream s(std::move(text), 0);
    EXPECT_TRUE(text.empty());
    // The window is held between 1 and 2^30 bytes: 0 becomes 1 here, and 2^40 becomes 2^30 below.
    EXPECT_EQ(s.buffer().window(), 1u);
    MemoryIStream big(std::string("x"), std::uint64_t{1} << 40);
    EXPECT_EQ(big.buffer().window(), std::uint64_t{1} << 30);
}

TEST(MemoryIStream, EmptyTextGivesEndOfFileAndOnlySeeksToZero) {
    MemoryIStream s(std::string(), 1 << 30);
    EXPECT_EQ(s.rdbuf()->in_avail(), -1);
    EXPECT_EQ(s.get(), std::char_traits<char>::eof());
    // The read at the end set failbit, and seekg does nothing while that is set.
    s.clear();
    s.seekg(0);
    EXPECT_TRUE(s.good());
    s.seekg(1);
    EXPECT_TRUE(s.fail());
}

// Any window gives the same bytes and lines; a window of one byte refills on
// every read.
TEST(MemoryIStream, EveryWindowReadsTheSameLines) {
    const std::string text = "first line\nsecond\n\nlast without end";
    for (std::uint64_t window : {0ull, 1ull, 3ull, 7ull, 1ull << 30}) {
        MemoryIStream s(std::string(text), window);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(s, line)) lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "", "last without end"}))
            << window;
    }
}

TEST(MemoryIStream, SeeksFromEachDirectionWithinTheText) {
    MemoryIStream s(std::string(20, 'a'), 6);
    // 20 - 5 gives 15, then 3 more gives 18, which leaves 2 bytes to read.
    s.seekg(-5, std::ios_base::end);
    EXPECT_EQ(s.buffer().position(), 15u);
    s.seekg(3, std::ios_base::cur);
    EXPECT_EQ(s.buffer().position(), 18u);
    EXPECT_EQ(s.rdbuf()->in_avail(), 2);
    s.seekg(20);
    EXPECT_TRUE(s.good());
    EXPECT_EQ(s.get(), std::char_traits<char>::eof()) << "seeking to the size reads end-of-file";
    s.clear();
    s.seekg(10);
    // 10 - 11 would land at -1, before the text.
    s.seekg(-11, std::ios_base::cur);
    EXPECT_TRUE(s.fail());
    s.clear();
    EXPECT_EQ(s.buffer().position(), 10u) << "a refused seek keeps the position";
    s.seekg(1, std::ios_base::end);
    EXPECT_TRUE(s.fail());
    // Clearing after each refusal keeps an old failbit from making the next check pass by itself.
    s.clear();
    // The buffer is for input only, so a seek of the output side is refused.
    EXPECT_EQ(s.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::out),
              std::streampos(std::streamoff(-1)));
}

TEST(MemoryLineReader, HandsOutLinesAsViewsAndLeavesNoEmptyLastLine) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb", {"a", "b"}},     {"a\nb\n", {"a", "b"}}, {"\n\n", {"", ""}}, {"", {}},
        {"x\r\ny", {"x\r", "y"}},
    };
    for (const auto& c : cases) {
        MemoryIStream s(std::string(c.text), 1 << 30);
        MemoryLineReader r(s);
        std::vector<std::string> got;
        std::string_view line;
        while (r.next_line(line)) got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(MemoryLineReader, StartsAtTheStreamPositionAndHandsItBack) {
    MemoryIStream s(std::string("head\none\ntwo\nthree\n"), 1 << 30);
    std::string line;
    std::getline(s, line);
    MemoryLineReader r(s);
    std::string_view v;
    ASSERT_TRUE(r.next_line(v));
    EXPECT_EQ(v, "one");
    // "head\n" fills bytes 0 to 4, so "one" starts at 5.
    EXPECT_EQ(static_cast<const void*>(v.data()),
              static_cast<const void*>(s.buffer().text().data() + 5))
        << "no copy";
    ASSERT_TRUE(r.next_line(v));
    // Two lines on, the reader stands at 5 + 4 + 4 = 13, the start of "three".
    s.seekg(static_cast<std::streamoff>(r.position()));
    std::getline(s, line);
    EXPECT_EQ(line, "three");
}
