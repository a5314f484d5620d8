// ReachGrid: a hash grid over points for the repair scans that pair points lying within a
// small reach of each other. Cells are a little over twice the reach wide, so the points
// within reach of a query lie in at most 8 cells (one per axis half). Insert and query cost
// one hash probe per cell; memory is one cell record per occupied cell plus 4 bytes per item.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

class ReachGrid {
  public:
    // reach: the largest per-axis coordinate difference of any pair that may match (finite
    // and positive); extent: the largest absolute finite coordinate of the points; items:
    // the id bound of the items that will be inserted.
    ReachGrid(double reach, double extent, std::uint64_t items) : next_(items, kNoId) {
        // The floor on the cell keeps cell indices within 2^36, where double arithmetic
        // still places every point in the right half of its cell.
        cell_ = std::max(reach * 2.002, extent * 0x1p-36);
        inverse_ = 1.0 / cell_;
        std::uint64_t cap = 64;
        while (cap < items) cap *= 2;
        table_.assign(cap * 2, kNoId);
    }

    // Appends the item to its cell's list; items of one cell are visited in insertion order.
    void insert(Vec3 p, std::uint32_t item) {
        const Key k = key_of(p);
        std::uint32_t& slot = find_slot(k);
        if (slot == kNoId) {
            slot = static_cast<std::uint32_t>(cells_.size());
            cells_.push_back({k, item, item});
            if (cells_.size() * 2 > table_.size()) grow();
            return;
        }
        Cell& c = cells_[slot];
        next_[c.tail] = item;
        c.tail = item;
    }

    // Calls visit(item) for the items of each of the up to 8 cells that can hold a point
    // within reach of p, in insertion order per cell; visit returns true to stop that cell.
    template <class Visit>
    void for_each_near(Vec3 p, Visit&& visit) const {
        const double q[3] = {double(p.x) * inverse_, double(p.y) * inverse_,
                             double(p.z) * inverse_};
        std::int64_t base[3];
        std::int64_t side[3];
        for (int a = 0; a < 3; ++a) {
            const double f = std::floor(q[a]);
            base[a] = static_cast<std::int64_t>(f);
            side[a] = (q[a] - f < 0.5) ? -1 : 1;
        }
        for (int m = 0; m < 8; ++m) {
            const Key k{base[0] + ((m & 1) ? side[0] : 0), base[1] + ((m & 2) ? side[1] : 0),
                        base[2] + ((m & 4) ? side[2] : 0)};
            const std::uint32_t slot = lookup(k);
            if (slot == kNoId) continue;
            for (std::uint32_t i = cells_[slot].head; i != kNoId; i = next_[i]) {
                if (visit(i)) break;
            }
        }
    }

  private:
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Cell {
        Key key;
        std::uint32_t head;
        std::uint32_t tail;
    };

    Key key_of(Vec3 p) const {
        return {static_cast<std::int64_t>(std::floor(double(p.x) * inverse_)),
                static_cast<std::int64_t>(std::floor(double(p.y) * inverse_)),
                static_cast<std::int64_t>(std::floor(double(p.z) * inverse_))};
    }
    static std::uint64_t hash_of(const Key& k) {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h >> 32);
        return h ^ (h >> 31);
    }
    std::uint32_t& find_slot(const Key& k) {
        const std::uint64_t mask = table_.size() - 1;
        for (std::uint64_t i = hash_of(k) & mask;; i = (i + 1) & mask) {
            std::uint32_t& s = table_[i];
            if (s == kNoId || cells_[s].key == k) return s;
        }
    }
    std::uint32_t lookup(const Key& k) const {
        const std::uint64_t mask = table_.size() - 1;
        for (std::uint64_t i = hash_of(k) & mask;; i = (i + 1) & mask) {
            const std::uint32_t s = table_[i];
            if (s == kNoId || cells_[s].key == k) return s;
        }
    }
    void grow() {
        table_.assign(table_.size() * 2, kNoId);
        for (std::uint32_t c = 0; c < cells_.size(); ++c) find_slot(cells_[c].key) = c;
    }

    double cell_ = 1.0;
    double inverse_ = 1.0;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> table_;
    std::vector<Cell> cells_;
};

// The largest per-axis difference of two float points whose float squared distance
// (dx*dx + dy*dy + dz*dz) is at most limit_sq, with room for every rounding on the way.
inline double reach_for_squared_limit(float limit_sq) {
    return std::sqrt(double(limit_sq) * (1.0 + 0x1p-20) + 1e-44) * (1.0 + 0x1p-20);
}

// The largest absolute finite coordinate of the points.
inline double finite_extent(double current, Vec3 p) {
    for (float c : {p.x, p.y, p.z}) {
        if (std::isfinite(c)) current = std::max(current, double(std::fabs(c)));
    }
    return current;
}

}  // namespace zelkor
