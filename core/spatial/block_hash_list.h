// BlockHashList: the hashes of the 1,024-element blocks of one element array, kept as a
// persistent tree of 64-hash leaves (ChunkTree). A refresh copies only the leaves whose
// hashes it sets and the nodes above them, a copy of the list shares everything, and the
// blocks whose hashes differ between two versions of a list are found by walking only what
// the versions do not share: all three cost the changed blocks, never the whole list.
// Published lists are never modified.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/spatial/chunk_tree.h"

namespace zelkor {

class BlockHashList {
  public:
    static constexpr std::uint32_t kLeafBits = 6;
    static constexpr std::uint64_t kLeafSize = std::uint64_t(1) << kLeafBits;

    // Hashes of blocks [64 s, 64 s + 64) in slot s; 0 past the list's size.
    struct Leaf {
        std::uint64_t hashes[kLeafSize] = {};
    };
    struct NoSummary {
        static NoSummary of(const Leaf&) { return {}; }
        void merge(const NoSummary&) {}
    };
    using Leaves = ChunkTree<Leaf, NoSummary>;
    // A block and its new hash.
    using Change = std::pair<std::uint64_t, std::uint64_t>;

    std::uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The hash of a block below size(). O(depth).
    std::uint64_t operator[](std::uint64_t block) const {
        return leaves_[block >> kLeafBits]->hashes[block & (kLeafSize - 1)];
    }
    const Leaves& leaves() const { return leaves_; }

    // The same size and the same hash in every block.
    friend bool operator==(const BlockHashList& a, const BlockHashList& b) {
        return a.count_ == b.count_ && a.blocks_differing_from(&b).empty();
    }

    // Every hash in block order.
    std::vector<std::uint64_t> to_vector() const {
        std::vector<std::uint64_t> out;
        out.reserve(count_);
        leaves_.for_each([&](std::uint32_t slot, const Leaf& leaf) {
            const std::uint64_t first = std::uint64_t(slot) << kLeafBits;
            for (std::uint64_t j = 0; j < kLeafSize && first + j < count_; ++j) {
                out.push_back(leaf.hashes[j]);
            }
        });
        return out;
    }

    // A list of `count` blocks: this one's hashes with the changes applied (sorted by block,
    // each block once, every block below count) and the blocks from count on dropped. Blocks
    // new past the old size that no change sets read 0. Leaves without a change are shared.
    BlockHashList with_changes(std::uint64_t count, const std::vector<Change>& changes) const {
        BlockHashList out;
        out.count_ = count;
        const std::uint64_t slots = slots_for(count);
        const std::uint64_t old_slots = slots_for(count_);
        // The slot of the last leaf when the list shrinks into it: its entries past count are
        // cleared, so that a list has one form whatever sizes it went through (past the old
        // size they are 0 already).
        const std::uint64_t partial =
            count < count_ && (count & (kLeafSize - 1)) != 0 ? slots - 1 : slots;
        std::vector<Leaves::Change> leaf_changes;
        auto c = changes.begin();
        auto redo = [&](std::uint64_t s) {
            auto leaf = std::make_shared<Leaf>();
            if (s < old_slots) *leaf = *leaves_[s];
            const std::uint64_t first = s << kLeafBits;
            for (; c != changes.end() && c->first < first + kLeafSize; ++c) {
                leaf->hashes[c->first - first] = c->second;
            }
            if (s == partial) {
                for (std::uint64_t j = count - first; j < kLeafSize; ++j) leaf->hashes[j] = 0;
            }
            leaf_changes.emplace_back(static_cast<std::uint32_t>(s), std::move(leaf));
        };
        // Slots with a change, the partial last slot and every slot new past the old list
        // get a leaf; the others are shared.
        constexpr std::uint64_t kNone = ~std::uint64_t{0};
        for (std::uint64_t s = 0; s < slots;) {
            const std::uint64_t changed = c != changes.end() ? c->first >> kLeafBits : kNone;
            const std::uint64_t tail = partial >= s && partial < slots ? partial : kNone;
            const std::uint64_t fresh = std::max(s, old_slots);
            const std::uint64_t next = std::min({changed, tail, fresh});
            if (next >= slots) break;
            redo(next);
            s = next + 1;
        }
        out.leaves_ = leaves_.with_changes(slots, leaf_changes);
        return out;
    }

    // The blocks below either list's size whose hash differs between `old` and this list, or
    // that only one of them has, ascending. `old` null: every block of this list.
    std::vector<std::uint32_t> blocks_differing_from(const BlockHashList* old) const {
        std::vector<std::uint32_t> out;
        const std::uint64_t old_count = old != nullptr ? old->count_ : 0;
        const std::uint64_t both = std::min(count_, old_count);
        if (old != nullptr) {
            leaves_.for_each_difference(
                old->leaves_, [&](std::uint32_t slot, const Leaf* was, const Leaf* is) {
                    const std::uint64_t first = std::uint64_t(slot) << kLeafBits;
                    for (std::uint64_t j = 0; j < kLeafSize && first + j < both; ++j) {
                        if (was == nullptr || is == nullptr || was->hashes[j] != is->hashes[j]) {
                            out.push_back(static_cast<std::uint32_t>(first + j));
                        }
                    }
                });
        }
        // Blocks only one list has, whatever their leaves share.
        const std::uint64_t end = std::max(count_, old_count);
        for (std::uint64_t b = both; b < end; ++b) out.push_back(static_cast<std::uint32_t>(b));
        return out;
    }

  private:
    static std::uint64_t slots_for(std::uint64_t count) {
        return (count + kLeafSize - 1) >> kLeafBits;
    }

    Leaves leaves_;
    std::uint64_t count_ = 0;
};

}  // namespace zelkor
