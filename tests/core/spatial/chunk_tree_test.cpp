// The persistent chunk tree: a tree with changes equals one built from nothing node for node,
// across growing and shrinking slot counts; untouched nodes are shared; nodes hold only the
// entries below the slot count; walks come in slot order and skip the entries their test
// refuses; the differences between two trees are the slots whose chunks differ, found without
// visiting what the trees share.
#include "core/spatial/chunk_tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <vector>

namespace zelkor {
namespace {

struct ToyChunk {
    int value = 0;
};

// The lowest and highest value below an entry and how many chunks it holds.
struct ToySummary {
    int lo = INT_MAX;
    int hi = INT_MIN;
    int count = 0;
    static ToySummary of(const ToyChunk& c) { return ToySummary{c.value, c.value, 1}; }
    void merge(const ToySummary& o) {
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
        count += o.count;
    }
};

using ToyTree = ChunkTree<ToyChunk, ToySummary>;

std::shared_ptr<const ToyChunk> toy(int value) {
    return std::make_shared<const ToyChunk>(ToyChunk{value});
}

bool same_toy_summary(const ToySummary& a, const ToySummary& b) {
    return a.lo == b.lo && a.hi == b.hi && a.count == b.count;
}

// Same shape, same summaries, the same chunk objects in the same slots.
bool same_toy_nodes(const ToyTree::Node* a, const ToyTree::Node* b, std::uint32_t h) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->summaries.size() != b->summaries.size() || a->chunks.size() != b->chunks.size() ||
        a->kids.size() != b->kids.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a->summaries.size(); ++k) {
        if (!same_toy_summary(a->summaries[k], b->summaries[k])) return false;
        if (h == 0 ? a->chunks[k] != b->chunks[k]
                   : !same_toy_nodes(a->kids[k].get(), b->kids[k].get(), h - 1)) {
            return false;
        }
    }
    return true;
}

void expect_same_toy_tree(const ToyTree& got, const ToyTree& want) {
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.height(), want.height());
    EXPECT_TRUE(same_toy_summary(got.summary(), want.summary()));
    EXPECT_TRUE(same_toy_nodes(got.root().get(), want.root().get(), got.height()));
}

// A tree of `chunks.size()` slots built from nothing.
ToyTree fresh_toy_tree(const std::vector<std::shared_ptr<const ToyChunk>>& chunks) {
    std::vector<ToyTree::Change> all;
    for (std::uint32_t s = 0; s < chunks.size(); ++s) all.emplace_back(s, chunks[s]);
    return ToyTree{}.with_changes(chunks.size(), all);
}

TEST(ChunkTree, ChangesEqualAFreshBuildWhileTheSlotCountGrowsAndShrinks) {
    // Counts across the heights: one bottom node (16 slots), two levels (256), three.
    const std::uint32_t counts[] = {0, 1, 5, 16, 17, 255, 256, 257, 300, 4097, 300, 256, 16, 3, 0, 40};
    std::mt19937 random(7);
    std::vector<std::shared_ptr<const ToyChunk>> chunks;
    ToyTree tree;
    int next_value = 0;
    for (const std::uint32_t count : counts) {
        SCOPED_TRACE(count);
        // New slots get chunks; a few old ones get new chunks.
        std::vector<ToyTree::Change> changes;
        const std::uint32_t kept = std::min<std::uint32_t>(count, chunks.size());
        chunks.resize(count);
        for (std::uint32_t s = 0; s < count; ++s) {
            if (s >= kept || random() % 29 == 0) {
                chunks[s] = toy(next_value++ % 1000);
                changes.emplace_back(s, chunks[s]);
            }
        }
        tree = tree.with_changes(count, changes);
        expect_same_toy_tree(tree, fresh_toy_tree(chunks));
        for (std::uint32_t s = 0; s < count; ++s) ASSERT_EQ(tree[s], chunks[s]);
        EXPECT_EQ(tree[count], nullptr);
        EXPECT_EQ(tree.summary().count, static_cast<int>(count));
    }
}

TEST(ChunkTree, OnlyThePathToAChangedSlotIsCopied) {
    std::vector<std::shared_ptr<const ToyChunk>> chunks;
    for (int v = 0; v < 1000; ++v) chunks.push_back(toy(v));
    const ToyTree before = fresh_toy_tree(chunks);
    ASSERT_EQ(before.height(), 2u);  // 1,000 slots: a root over 256-slot subtrees
    const ToyTree after = before.with_changes(1000, {{700, toy(5000)}});
    EXPECT_EQ(after[700]->value, 5000);
    EXPECT_EQ(before[700]->value, 700);  // the old tree is untouched
    EXPECT_EQ(after.summary().hi, 5000);
    EXPECT_EQ(before.summary().hi, 999);
    // 700 = 2 * 256 + 11 * 16 + 12: root entry 2, then entry 11 below it.
    const ToyTree::Node& old_root = *before.root();
    const ToyTree::Node& new_root = *after.root();
    EXPECT_NE(&old_root, &new_root);
    ASSERT_EQ(new_root.kids.size(), 4u);  // only the entries that hold slots below 1,000
    ASSERT_EQ(new_root.kids[2]->kids.size(), 16u);
    for (std::size_t k = 0; k < new_root.kids.size(); ++k) {
        EXPECT_EQ(new_root.kids[k] == old_root.kids[k], k != 2) << k;
    }
    for (std::size_t k = 0; k < new_root.kids[2]->kids.size(); ++k) {
        EXPECT_EQ(new_root.kids[2]->kids[k] == old_root.kids[2]->kids[k], k != 11) << k;
    }
    // A one-slot tree is one node of one entry.
    const ToyTree one = ToyTree{}.with_changes(1, {{0, chunks[0]}});
    EXPECT_EQ(one.height(), 0u);
    EXPECT_EQ(one.root()->summaries.size(), 1u);
    EXPECT_EQ(one.root()->chunks.size(), 1u);
    // The same chunk again changes nothing but the copied path.
    expect_same_toy_tree(before.with_changes(1000, {{3, chunks[3]}}), before);
}

// The slots whose chunks differ between two trees, by looking up every slot.
std::vector<std::uint32_t> differing_toy_slots(const ToyTree& old, const ToyTree& now) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = 0; s < std::max(old.size(), now.size()); ++s) {
        if (old[s] != now[s]) out.push_back(s);
    }
    return out;
}

TEST(ChunkTree, DifferencesAreTheSlotsWhoseChunksDiffer) {
    // Counts across the heights in both directions, random changes each step; the difference
    // is also taken against trees several steps back and against an empty tree.
    const std::uint32_t counts[] = {0, 1, 5, 16, 17, 17, 255, 256, 257, 300, 300, 4097, 4097,
                                    300, 256, 16, 3, 0, 40};
    std::mt19937 random(11);
    std::vector<std::shared_ptr<const ToyChunk>> chunks;
    std::vector<ToyTree> trees{ToyTree{}};
    for (std::uint32_t count : counts) {
        SCOPED_TRACE(count);
        const std::uint32_t old_count = static_cast<std::uint32_t>(chunks.size());
        chunks.resize(count);
        std::vector<ToyTree::Change> changes;
        for (std::uint32_t s = 0; s < count; ++s) {
            // New slots mostly get chunks (some stay empty); old ones change now and then.
            const bool fresh = s >= old_count;
            if ((fresh && random() % 5 != 0) || (!fresh && random() % 23 == 0)) {
                chunks[s] = random() % 9 == 0 ? nullptr : toy(int(random() % 1000));
                changes.emplace_back(s, chunks[s]);
            }
        }
        trees.push_back(trees.back().with_changes(count, changes));
        const ToyTree& now = trees.back();
        for (const std::size_t back : {std::size_t(1), std::size_t(3), trees.size() - 1}) {
            if (back >= trees.size()) continue;
            const ToyTree& old = trees[trees.size() - 1 - back];
            std::vector<std::uint32_t> got;
            now.for_each_difference(old, [&](std::uint32_t slot, const ToyChunk* was,
                                             const ToyChunk* is) {
                EXPECT_EQ(was, old[slot].get());
                EXPECT_EQ(is, now[slot].get());
                got.push_back(slot);
            });
            EXPECT_EQ(got, differing_toy_slots(old, now)) << "against " << back << " back";
        }
    }
}

TEST(ChunkTree, DifferenceOfOneChangeIsThatSlotOnly) {
    std::vector<std::shared_ptr<const ToyChunk>> chunks;
    for (int s = 0; s < 4097; ++s) chunks.push_back(toy(s));
    const ToyTree old = fresh_toy_tree(chunks);
    const ToyTree now = old.with_changes(4097, {{1234, toy(-1)}});
    std::vector<std::uint32_t> got;
    std::size_t visits = 0;
    now.for_each_difference(old, [&](std::uint32_t slot, const ToyChunk*, const ToyChunk*) {
        got.push_back(slot);
        ++visits;
    });
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1234}));
    EXPECT_EQ(visits, 1u);
    // A tree against itself, and a rebuild that put back the same chunk objects, differ
    // nowhere.
    now.for_each_difference(now, [&](std::uint32_t, const ToyChunk*, const ToyChunk*) { ++visits; });
    fresh_toy_tree(chunks).for_each_difference(
        old, [&](std::uint32_t, const ToyChunk*, const ToyChunk*) { ++visits; });
    EXPECT_EQ(visits, 1u);
}

TEST(ChunkTree, WalksComeInSlotOrderAndSkipRefusedEntries) {
    std::vector<std::shared_ptr<const ToyChunk>> chunks;
    for (int s = 0; s < 600; ++s) chunks.push_back(toy((s * 37) % 600));
    chunks[40] = nullptr;  // an empty slot is never visited
    const ToyTree tree = fresh_toy_tree(chunks);
    std::vector<std::uint32_t> all;
    tree.for_each([&](std::uint32_t slot, const ToyChunk& c) {
        EXPECT_EQ(c.value, chunks[slot]->value);
        all.push_back(slot);
    });
    ASSERT_EQ(all.size(), 599u);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]);
    // Values 100..110: the walk enters only entries whose range meets them.
    std::vector<std::uint32_t> found;
    int entered = 0;
    tree.walk(
        [&](const ToySummary& s) {
            ++entered;
            return s.hi >= 100 && s.lo <= 110;
        },
        [&](std::uint32_t slot, const ToyChunk& c) {
            if (c.value >= 100 && c.value <= 110) found.push_back(slot);
        });
    std::vector<std::uint32_t> want;
    for (std::uint32_t s = 0; s < chunks.size(); ++s) {
        if (chunks[s] != nullptr && chunks[s]->value >= 100 && chunks[s]->value <= 110) {
            want.push_back(s);
        }
    }
    EXPECT_EQ(found, want);
    EXPECT_GT(entered, 0);
    // A refused root enters nothing.
    bool visited = false;
    tree.walk([](const ToySummary&) { return false; },
              [&](std::uint32_t, const ToyChunk&) { visited = true; });
    EXPECT_FALSE(visited);
}

}  // namespace
}  // namespace zelkor
