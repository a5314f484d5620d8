// The persistent list of block hashes: it reads as the plain list it stands for through
// growing, shrinking and changing, refreshes share the leaves they do not change, and the
// blocks differing between two versions are exactly those a plain comparison finds.
#include "core/spatial/block_hash_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zelkor {
namespace {

// The blocks a plain comparison of two lists finds: differing hashes below both sizes and
// every block only one list has.
std::vector<std::uint32_t> plainly_differing(const std::vector<std::uint64_t>& old,
                                             const std::vector<std::uint64_t>& now) {
    std::vector<std::uint32_t> out;
    for (std::size_t b = 0; b < std::max(old.size(), now.size()); ++b) {
        if (b >= old.size() || b >= now.size() || old[b] != now[b]) {
            out.push_back(static_cast<std::uint32_t>(b));
        }
    }
    return out;
}

BlockHashList hash_list_of(const std::vector<std::uint64_t>& hashes) {
    std::vector<BlockHashList::Change> all;
    for (std::uint64_t b = 0; b < hashes.size(); ++b) all.emplace_back(b, hashes[b]);
    return BlockHashList{}.with_changes(hashes.size(), all);
}

TEST(BlockHashList, ReadsAsThePlainListThroughGrowthShrinkingAndChanges) {
    // Sizes inside one leaf, across leaves and across the leaf tree's heights (16 and 256
    // leaves), growing and shrinking, with and without changes.
    const std::uint64_t sizes[] = {0,    1,     5,    63,   64,   65,  65,  200,  1023, 1024,
                                   1025, 16385, 16385, 1025, 1000, 999, 64, 63,  1,    0,  70};
    std::mt19937_64 random(5);
    std::vector<std::uint64_t> plain;
    BlockHashList list;
    std::vector<std::pair<BlockHashList, std::vector<std::uint64_t>>> history{{list, plain}};
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(size);
        const std::uint64_t old_size = plain.size();
        plain.resize(size, 0);
        std::vector<BlockHashList::Change> changes;
        for (std::uint64_t b = 0; b < size; ++b) {
            // Every new block is hashed (as a refresh does); old ones change now and then,
            // sometimes to the hash they had.
            if (b >= old_size || random() % 17 == 0) {
                if (b >= old_size || random() % 3 != 0) plain[b] = random();
                changes.emplace_back(b, plain[b]);
            }
        }
        list = list.with_changes(size, changes);
        ASSERT_EQ(list.size(), size);
        EXPECT_EQ(list.to_vector(), plain);
        for (std::uint64_t b = 0; b < size; b += 1 + b / 7) ASSERT_EQ(list[b], plain[b]) << b;
        EXPECT_TRUE(list == hash_list_of(plain));
        // Against the previous version, one three steps back and the empty list.
        for (const std::size_t back : {std::size_t(1), std::size_t(3), history.size()}) {
            if (back > history.size()) continue;
            const auto& [old_list, old_plain] = history[history.size() - back];
            EXPECT_EQ(list.blocks_differing_from(&old_list), plainly_differing(old_plain, plain))
                << back << " back";
            EXPECT_EQ(old_list.blocks_differing_from(&list), plainly_differing(plain, old_plain))
                << back << " back, reversed";
        }
        history.emplace_back(list, plain);
    }
}

TEST(BlockHashList, DifferencesOfSmallLists) {
    const BlockHashList a = hash_list_of({1, 2, 3});
    const BlockHashList b = hash_list_of({1, 9});
    EXPECT_EQ(a.blocks_differing_from(nullptr), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(a.blocks_differing_from(&b), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(b.blocks_differing_from(&a), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(a.blocks_differing_from(&a).empty());
    // Built separately with the same hashes: equal, though they share nothing.
    EXPECT_TRUE(hash_list_of({1, 2, 3}).blocks_differing_from(&a).empty());
    EXPECT_TRUE(hash_list_of({1, 2, 3}) == a);
    EXPECT_FALSE(b == a);
    EXPECT_TRUE(BlockHashList{}.blocks_differing_from(nullptr).empty());
}

TEST(BlockHashList, ARefreshSharesTheLeavesItDoesNotChange) {
    std::vector<std::uint64_t> plain(5000);
    for (std::uint64_t b = 0; b < plain.size(); ++b) plain[b] = b * 0x9e3779b97f4a7c15ull;
    const BlockHashList before = hash_list_of(plain);
    const BlockHashList after = before.with_changes(5000, {{700, 1}});
    EXPECT_EQ(after[700], 1u);
    EXPECT_EQ(before[700], plain[700]);  // the old list is untouched
    for (std::uint32_t s = 0; s < before.leaves().size(); ++s) {
        EXPECT_EQ(after.leaves()[s] == before.leaves()[s], s != 700 / 64) << s;
    }
    EXPECT_EQ(after.blocks_differing_from(&before), (std::vector<std::uint32_t>{700}));
    // Growing into the partial last leaf adds blocks that the old one does not have, even
    // where no change sets them.
    const BlockHashList grown = before.with_changes(5003, {});
    EXPECT_EQ(grown.blocks_differing_from(&before), (std::vector<std::uint32_t>{5000, 5001, 5002}));
    EXPECT_EQ(grown[5001], 0u);
    EXPECT_EQ(grown.leaves()[0], before.leaves()[0]);
    // Growing over whole new leaves without changes: they exist and read 0.
    const BlockHashList wider = before.with_changes(5300, {});
    for (std::uint64_t b = 5000; b < 5300; b += 13) EXPECT_EQ(wider[b], 0u) << b;
    std::vector<std::uint32_t> new_blocks;
    for (std::uint32_t b = 5000; b < 5300; ++b) new_blocks.push_back(b);
    EXPECT_EQ(wider.blocks_differing_from(&before), new_blocks);
    EXPECT_EQ(wider.to_vector().size(), 5300u);
}

}  // namespace
}  // namespace zelkor
