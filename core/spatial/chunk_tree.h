// ChunkTree: the chunks of one element kind of the spatial index, slot b holding the chunk of
// block b, kept as a persistent tree of 16-way nodes. Each node entry carries a summary of the
// chunks below it (their boxes and the ranges of blocks they read), so walks skip whole
// subtrees. A refresh copies only the nodes on the paths to the changed slots and shares every
// other node with the tree it came from: it costs the changed slots times the depth (log16 of
// the block count), never the whole list. The shape depends on the slot count alone, so a
// refreshed tree is node for node the one a build from nothing gives. Published trees are
// never modified; walks visit slots in ascending order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zelkor {

// Summary requirements: default-constructed is the summary of nothing; `of(chunk)` summarises
// one chunk; `merge(other)` widens to cover another summary.
template <class Chunk, class Summary>
class ChunkTree {
  public:
    static constexpr std::uint32_t kFanBits = 4;
    static constexpr std::uint32_t kFan = 1u << kFanBits;
    using ChunkPtr = std::shared_ptr<const Chunk>;

    // Up to 16 entries: as many as the node's slot range has ranges of entries below the
    // tree's slot count, so a small mesh's tree is one node of one entry.
    struct Node {
        std::vector<Summary> summaries;                  // per entry; empty where absent
        std::vector<ChunkPtr> chunks;                    // the entries of a bottom node
        std::vector<std::shared_ptr<const Node>> kids;   // the entries of an upper node
    };

    // A slot and the chunk it gets (null clears it).
    using Change = std::pair<std::uint32_t, ChunkPtr>;

    std::uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Levels above the bottom nodes (0: the root holds chunks).
    std::uint32_t height() const { return height_; }
    const std::shared_ptr<const Node>& root() const { return root_; }
    // The summary of every chunk of the tree.
    const Summary& summary() const { return summary_; }

    // The chunk in the slot (null when none). O(depth).
    const ChunkPtr& operator[](std::uint64_t slot) const {
        static const ChunkPtr kNone;
        if (slot >= count_ || root_ == nullptr) return kNone;
        const Node* node = root_.get();
        for (std::uint32_t h = height_; h > 0; --h) {
            const std::uint64_t k = (slot >> (kFanBits * h)) & (kFan - 1);
            if (k >= node->kids.size() || node->kids[k] == nullptr) return kNone;
            node = node->kids[k].get();
        }
        const std::uint64_t k = slot & (kFan - 1);
        return k < node->chunks.size() ? node->chunks[k] : kNone;
    }

    // The same slot count and the same chunk object in every slot.
    friend bool operator==(const ChunkTree& a, const ChunkTree& b) {
        if (a.count_ != b.count_) return false;
        for (std::uint64_t s = 0; s < a.count_; ++s) {
            if (a[s] != b[s]) return false;
        }
        return true;
    }

    // A tree of `count` slots: this one's chunks with the changes applied (sorted by slot,
    // each slot once, every slot below count) and the slots from count on dropped. Nodes off
    // the changed paths are shared with this tree.
    ChunkTree with_changes(std::uint64_t count, const std::vector<Change>& changes) const {
        ChunkTree out;
        out.count_ = count;
        out.height_ = height_for(count);
        if (count == 0) return out;
        // Bring the old root to the new height first: a taller tree puts it in entry 0 of new
        // roots, a shorter one descends through entry 0 (the slots dropped below are cleared
        // by the walk, which treats every slot from count on as changed to nothing).
        std::shared_ptr<const Node> root = root_;
        Summary summary = summary_;
        std::uint32_t h = height_;
        const std::uint64_t old_count = root != nullptr ? count_ : 0;
        if (root != nullptr) {
            while (h < out.height_) {
                auto up = std::make_shared<Node>();
                up->kids.push_back(root);
                up->summaries.push_back(summary);
                root = std::move(up);
                ++h;
            }
            while (h > out.height_ && root != nullptr) {
                root = root->kids.empty() ? nullptr : root->kids[0];
                --h;
            }
        }
        out.root_ = rebuilt(root.get(), out.height_, 0, count, std::min(old_count, span(h + 1)),
                            changes.data(), changes.data() + changes.size(), out.summary_);
        return out;
    }

    // Visits the chunks of the entries whose summaries pass the test, in ascending slot order:
    // visit(slot, chunk). The root's summary is tested first.
    template <class Test, class Visit>
    void walk(Test&& test, Visit&& visit) const {
        if (root_ == nullptr || !test(summary_)) return;
        walk_node(*root_, height_, 0, test, visit);
    }

    // Every chunk in ascending slot order: visit(slot, chunk).
    template <class Visit>
    void for_each(Visit&& visit) const {
        walk([](const Summary&) { return true; }, visit);
    }

    // Every slot whose chunk differs between `old` and this tree (a slot only one of them has
    // counts as differing from null), in ascending slot order: visit(slot, old chunk, this
    // chunk), either pointer null where the tree has none. Subtrees the two trees share are
    // skipped, so after with_changes it costs the changed slots times the depth.
    template <class Visit>
    void for_each_difference(const ChunkTree& old, Visit&& visit) const {
        diff_heights(old.root_.get(), old.height_, root_.get(), height_, visit);
    }

  private:
    // Slots under one entry of a node `h` levels above the bottom: 16^h.
    static std::uint64_t span(std::uint32_t h) { return std::uint64_t(1) << (kFanBits * h); }

    static std::uint32_t height_for(std::uint64_t count) {
        std::uint32_t h = 0;
        while (span(h + 1) < count) ++h;
        return h;
    }

    // The node over slots [base, base + 16^(h+1)) rebuilt from `old` (may be null): entries
    // with a change in [first, last) and entries holding slots at or past `count` that `old`
    // had filled (below old_count) are redone, entries wholly past count dropped, the others
    // shared. Returns null when no slot of the range is below count; writes the node's summary.
    static std::shared_ptr<const Node> rebuilt(const Node* old, std::uint32_t h,
                                               std::uint64_t base, std::uint64_t count,
                                               std::uint64_t old_count, const Change* first,
                                               const Change* last, Summary& summary) {
        summary = Summary{};
        if (base >= count) return nullptr;
        auto node = old != nullptr ? std::make_shared<Node>(*old) : std::make_shared<Node>();
        const std::uint64_t step = span(h);
        const auto entries =
            static_cast<std::size_t>(std::min<std::uint64_t>(kFan, (count - base + step - 1) / step));
        node->summaries.resize(entries);
        if (h == 0) {
            node->chunks.resize(entries);
        } else {
            node->kids.resize(entries);
        }
        const Change* c = first;
        for (std::size_t k = 0; k < entries; ++k) {
            const std::uint64_t lo = base + k * step;
            const std::uint64_t hi = lo + step;
            const Change* end = c;
            while (end != last && end->first < hi) ++end;
            const bool drops = old_count > count && hi > count && lo < old_count;
            if (end != c || drops) {
                if (h == 0) {
                    if (end != c) node->chunks[k] = c->second;
                    node->summaries[k] =
                        node->chunks[k] != nullptr ? Summary::of(*node->chunks[k]) : Summary{};
                } else {
                    const Node* below = node->kids[k].get();
                    node->kids[k] = rebuilt(below, h - 1, lo, count, old_count, c, end,
                                            node->summaries[k]);
                }
            }
            c = end;
            summary.merge(node->summaries[k]);
        }
        return node;
    }

    template <class Test, class Visit>
    static void walk_node(const Node& node, std::uint32_t h, std::uint64_t base, Test& test,
                          Visit& visit) {
        const std::uint64_t step = span(h);
        for (std::size_t k = 0; k < node.summaries.size(); ++k) {
            if (!test(node.summaries[k])) continue;
            const std::uint64_t lo = base + k * step;
            if (h == 0) {
                if (node.chunks[k] != nullptr) visit(static_cast<std::uint32_t>(lo), *node.chunks[k]);
            } else if (node.kids[k] != nullptr) {
                walk_node(*node.kids[k], h - 1, lo, test, visit);
            }
        }
    }

    // Entry k of an upper node, or null.
    static const Node* kid_of(const Node* node, std::size_t k) {
        return node != nullptr && k < node->kids.size() ? node->kids[k].get() : nullptr;
    }
    // Entry k of a bottom node, or null.
    static const Chunk* chunk_of(const Node* node, std::size_t k) {
        return node != nullptr && k < node->chunks.size() ? node->chunks[k].get() : nullptr;
    }
    static std::size_t entries_of(const Node* node) {
        return node != nullptr ? node->summaries.size() : 0;
    }

    // Roots of different heights: the taller one's entry 0 holds the slots of the shorter one,
    // its other entries slots only it has (visited against nothing, after entry 0).
    template <class Visit>
    static void diff_heights(const Node* old, std::uint32_t old_h, const Node* now,
                             std::uint32_t now_h, Visit& visit) {
        if (old_h > now_h) {
            diff_heights(kid_of(old, 0), old_h - 1, now, now_h, visit);
            for (std::size_t k = 1; k < entries_of(old); ++k) {
                diff_node(kid_of(old, k), nullptr, old_h - 1, k * span(old_h), visit);
            }
        } else if (now_h > old_h) {
            diff_heights(old, old_h, kid_of(now, 0), now_h - 1, visit);
            for (std::size_t k = 1; k < entries_of(now); ++k) {
                diff_node(nullptr, kid_of(now, k), now_h - 1, k * span(now_h), visit);
            }
        } else {
            diff_node(old, now, now_h, 0, visit);
        }
    }

    // Two nodes over the same slot range (either may be null).
    template <class Visit>
    static void diff_node(const Node* old, const Node* now, std::uint32_t h, std::uint64_t base,
                          Visit& visit) {
        if (old == now) return;
        const std::uint64_t step = span(h);
        const std::size_t entries = std::max(entries_of(old), entries_of(now));
        for (std::size_t k = 0; k < entries; ++k) {
            const std::uint64_t lo = base + k * step;
            if (h == 0) {
                const Chunk* a = chunk_of(old, k);
                const Chunk* b = chunk_of(now, k);
                if (a != b) visit(static_cast<std::uint32_t>(lo), a, b);
            } else {
                diff_node(kid_of(old, k), kid_of(now, k), h - 1, lo, visit);
            }
        }
    }

    std::shared_ptr<const Node> root_;
    std::uint32_t height_ = 0;
    std::uint64_t count_ = 0;
    Summary summary_;
};

}  // namespace zelkor
