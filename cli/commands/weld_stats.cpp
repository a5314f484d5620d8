// Welded statistics in one walk over the faces. Each vertex record is welded once (its index
// is kept per vertex id, since equal positions give equal keys); new keys get the next index
// in order of first appearance through an open-addressing table over the distinct keys, and
// the welded edges go into an open-addressing set that doubles as it fills.
#include "cli/commands/weld_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "core/view/scene_pick.h"

namespace zelkor {
namespace {

constexpr std::uint32_t kEmpty = 0xffffffffu;

std::uint64_t spread(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

std::uint64_t hash_weld_key(const WeldKey& k) {
    std::uint64_t h = 0;
    for (const std::int64_t v : k) h = hash_combine(h, static_cast<std::uint64_t>(v));
    return spread(h);
}

// Welded index of a key: an existing one, or the next free one.
class WeldIndex {
  public:
    explicit WeldIndex(std::size_t most_keys)
        : slots_(std::bit_ceil(std::max<std::size_t>(most_keys * 2, 16)), kEmpty) {}

    std::uint32_t find_or_add(const WeldKey& key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(hash_weld_key(key)) & mask;
        while (slots_[slot] != kEmpty) {
            if (keys_[slots_[slot]] == key) return slots_[slot];
            slot = (slot + 1) & mask;
        }
        slots_[slot] = static_cast<std::uint32_t>(keys_.size());
        keys_.push_back(key);
        return slots_[slot];
    }
    std::uint64_t size() const { return keys_.size(); }

  private:
    std::vector<std::uint32_t> slots_;  // at most half full: one key per vertex record at most
    std::vector<WeldKey> keys_;
};

// A set of (smaller index, larger index) pairs packed in 64 bits; all ones marks a free slot
// (no pair packs to it, since the two indices differ).
class PairSet {
  public:
    void insert(std::uint64_t pair) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        if (place(slots_, pair)) ++count_;
    }
    std::uint64_t size() const { return count_; }

  private:
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};
    static bool place(std::vector<std::uint64_t>& slots, std::uint64_t pair) {
        const std::size_t mask = slots.size() - 1;
        std::size_t slot = static_cast<std::size_t>(spread(pair)) & mask;
        while (slots[slot] != kFree) {
            if (slots[slot] == pair) return false;
            slot = (slot + 1) & mask;
        }
        slots[slot] = pair;
        return true;
    }
    void grow() {
        std::vector<std::uint64_t> bigger(std::max<std::size_t>(slots_.size() * 2, 64), kFree);
        for (const std::uint64_t p : slots_) {
            if (p != kFree) place(bigger, p);
        }
        slots_.swap(bigger);
    }
    std::vector<std::uint64_t> slots_;
    std::uint64_t count_ = 0;
};

}  // namespace

WeldKey weld_key(Vec3 p) {
    return {std::llround(static_cast<double>(p.x) * 100000.0),
            std::llround(static_cast<double>(p.y) * 100000.0),
            std::llround(static_cast<double>(p.z) * 100000.0)};
}

bool weld_key_less(const WeldKey& a, const WeldKey& b) {
    return a < b;
}

MeshWeldStats mesh_weld_stats(const Mesh& mesh) {
    MeshWeldStats stats;
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    WeldIndex index(vertices.size());
    std::vector<std::uint32_t> welded_of(vertices.size(), kEmpty);
    PairSet edges;
    std::vector<std::uint32_t> ring;
    std::vector<std::uint64_t> welded;
    bool first = true;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        ++stats.faces;
        welded.clear();
        for (const std::uint32_t v : ring) {
            if (v >= vertices.size()) continue;  // a broken ring reads nothing out of range
            const Vec3 p = vertices[v].position();
            if (welded_of[v] == kEmpty) welded_of[v] = index.find_or_add(weld_key(p));
            welded.push_back(welded_of[v]);
            if (first) {
                stats.bounds_min = stats.bounds_max = p;
                first = false;
            } else {
                stats.bounds_min = {std::min(stats.bounds_min.x, p.x),
                                    std::min(stats.bounds_min.y, p.y),
                                    std::min(stats.bounds_min.z, p.z)};
                stats.bounds_max = {std::max(stats.bounds_max.x, p.x),
                                    std::max(stats.bounds_max.y, p.y),
                                    std::max(stats.bounds_max.z, p.z)};
            }
        }
        for (std::size_t i = 0; i < welded.size(); ++i) {
            const std::uint64_t a = welded[i];
            const std::uint64_t b = welded[(i + 1) % welded.size()];
            if (a == b) continue;
            edges.insert((std::min(a, b) << 32) | std::max(a, b));
        }
    }
    stats.vertices = index.size();
    stats.edges = edges.size();
    return stats;
}

}  // namespace zelkor
