// ReachGrid: a hash grid over points for the repair scans that pair points lying within a
// small reach of each other. Cells are eight reaches wide, so the points within reach of a
// query lie in at most 8 cells and on average in about 2. Insert and query cost one hash
// probe per cell; memory is one cell record per occupied cell plus 4 bytes per item.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

// The cell arithmetic of the reach grids: integer cell keys of points, their hash, and the
// keys of the cells that can hold a point within reach of a given one.
class ReachCells {
  public:
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };

    // reach: the largest per-axis coordinate difference of any pair that may match (finite
    // and positive); extent: the largest absolute finite coordinate of the points; shift:
    // where the cells start on each axis, in cells from 0 (0 to 1).
    ReachCells(double reach, double extent, double shift = 0.0) : shift_(shift) {
        // The floor on the cell keeps cell indices within 2^36, where double arithmetic
        // still places every point in the right half of its cell.
        cell_ = std::max(reach * 8.0, extent * 0x1p-36);
        inverse_ = 1.0 / cell_;
        // In cell units, with room for the rounding of the products below.
        reach_in_cells_ = reach * inverse_ + 1e-3;
    }

    Key key_of(Vec3 p) const {
        return {floor_of(double(p.x) * inverse_ + shift_),
                floor_of(double(p.y) * inverse_ + shift_),
                floor_of(double(p.z) * inverse_ + shift_)};
    }
    static std::uint64_t hash_of(const Key& k) {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h >> 32);
        return h ^ (h >> 31);
    }

    // key(k) for each of the up to 8 cells that can hold a point within reach of p.
    template <class Visit>
    void for_each_key_near(Vec3 p, Visit&& key) const {
        const double q[3] = {double(p.x) * inverse_ + shift_, double(p.y) * inverse_ + shift_,
                             double(p.z) * inverse_ + shift_};
        std::int64_t lo[3];
        std::int64_t hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = floor_of(q[a] - reach_in_cells_);
            hi[a] = floor_of(q[a] + reach_in_cells_);
        }
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
            for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
                for (std::int64_t z = lo[2]; z <= hi[2]; ++z) key(Key{x, y, z});
            }
        }
    }

    // The whole part of X rounded down, for cell coordinates (within 2^36 as the cell size
    // keeps them): inline, as the weld takes it three times for each of millions of points,
    // where the library's floor is a call.
    static std::int64_t floor_of(double x) {
        const auto whole = static_cast<std::int64_t>(x);
        return static_cast<double>(whole) > x ? whole - 1 : whole;
    }

  private:
    double shift_ = 0.0;
    double cell_ = 1.0;
    double inverse_ = 1.0;
    double reach_in_cells_ = 0.0;
};

class ReachGrid {
  public:
    // reach: the largest per-axis coordinate difference of any pair that may match (finite
    // and positive); extent: the largest absolute finite coordinate of the points; items:
    // the id bound of the items that will be inserted.
    ReachGrid(double reach, double extent, std::uint64_t items)
        : cells_of_(reach, extent), next_(items, kNoId) {
        // Sized for one occupied cell per eight items; grows (doubling) beyond that.
        std::uint64_t cap = 1024;
        while (cap < items / 4) cap *= 2;
        table_.assign(cap, kNoId);
        cells_.reserve(cap / 2);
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
        if (c.head == kNoId) {  // every item was dropped
            c.head = item;
        } else {
            next_[c.tail] = item;
        }
        c.tail = item;
    }

    // Calls visit(item) for the items of each of the up to 8 cells that can hold a point
    // within reach of p, in insertion order per cell; visit returns true to stop that cell.
    template <class Visit>
    void for_each_near(Vec3 p, Visit&& visit) const {
        for_each_cell_near(p, [&](std::uint32_t slot) {
            for (std::uint32_t i = cells_[slot].head; i != kNoId; i = next_[i]) {
                if (visit(i)) break;
            }
        });
    }

    // The same, after dropping for good the items at the front of each cell for which
    // gone(item) holds, so that a scan that retires items in order never walks them again.
    template <class Gone, class Visit>
    void for_each_near_dropping(Vec3 p, Gone&& gone, Visit&& visit) {
        for_each_cell_near(p, [&](std::uint32_t slot) {
            std::uint32_t& head = cells_[slot].head;
            while (head != kNoId && gone(head)) head = next_[head];
            for (std::uint32_t i = head; i != kNoId; i = next_[i]) {
                if (visit(i)) break;
            }
        });
    }

  private:
    using Key = ReachCells::Key;
    struct Cell {
        Key key;
        std::uint32_t head;
        std::uint32_t tail;
    };

    // cell(slot) for each occupied cell within reach of p.
    template <class Cell>
    void for_each_cell_near(Vec3 p, Cell&& cell) const {
        cells_of_.for_each_key_near(p, [&](const Key& k) {
            const std::uint32_t slot = lookup(k);
            if (slot != kNoId) cell(slot);
        });
    }

    Key key_of(Vec3 p) const { return cells_of_.key_of(p); }
    static std::uint64_t hash_of(const Key& k) { return ReachCells::hash_of(k); }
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

    ReachCells cells_of_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> table_;
    std::vector<Cell> cells_;
};

// The largest per-axis difference of two float points whose float squared distance
// (dx*dx + dy*dy + dz*dz), or its float square root squared, is at most limit_sq, with room
// for every rounding on the way. Infinite for an infinite limit.
inline double reach_for_squared_limit(double limit_sq) {
    return std::sqrt(limit_sq * (1.0 + 0x1p-20) + 1e-44) * (1.0 + 0x1p-20);
}

// The largest absolute finite coordinate of the points.
inline double finite_extent(double current, Vec3 p) {
    for (float c : {p.x, p.y, p.z}) {
        if (std::isfinite(c)) current = std::max(current, double(std::fabs(c)));
    }
    return current;
}

}  // namespace zelkor
