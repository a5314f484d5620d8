// The shared first-index table: many threads adding indices under few keys and under many
// keys leave each key's smallest index, exactly one placing add per key, and the same slot
// for every index of one key.
#include "core/foundation/concurrent_first_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {
namespace {

TEST(ConcurrentFirstIndex, EachKeyKeepsItsSmallestIndexOnAnyThreadCount) {
    struct Case {
        std::uint64_t indices;
        std::uint64_t keys;  // key of index i: (i * 7919) % keys
        bool weak_hash;      // every key hashes alike but for 3 bits: long probe runs
    };
    for (const Case c : {Case{200000, 3, false}, Case{200000, 150000, false}, Case{20000, 500, true}}) {
        SCOPED_TRACE(c.keys);
        std::vector<std::uint64_t> key(c.indices);
        std::map<std::uint64_t, std::uint64_t> first;
        for (std::uint64_t i = 0; i < c.indices; ++i) {
            key[i] = (i * 7919) % c.keys;
            first.try_emplace(key[i], i);
        }
        for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
            std::unique_ptr<ParallelThreadLimit> limit;
            if (threads == 1) limit = std::make_unique<ParallelThreadLimit>(1);
            ConcurrentFirstIndex table(c.indices);
            std::vector<std::uint64_t> slot(c.indices);
            std::atomic<std::uint64_t> placed{0};
            // Indices added from the end, so a later add often replaces a held index.
            parallel_chunks(c.indices, 997, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                for (std::uint64_t j = a; j < b; ++j) {
                    const std::uint64_t i = c.indices - 1 - j;
                    const std::uint64_t hash = c.weak_hash ? (key[i] & 7) * 0x9e3779b97f4a7c15ull
                                                           : key[i] * 0x9e3779b97f4a7c15ull;
                    const auto [s, fresh] = table.add(hash, static_cast<std::uint32_t>(i),
                                                      [&](std::uint32_t held) { return key[held] == key[i]; });
                    slot[i] = s;
                    placed += fresh;
                }
            });
            EXPECT_EQ(placed.load(), first.size());
            for (std::uint64_t i = 0; i < c.indices; ++i) {
                ASSERT_EQ(table.first_at(slot[i]), first[key[i]]) << i;
                ASSERT_EQ(slot[i], slot[first[key[i]]]) << i;
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
