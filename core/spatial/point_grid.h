// PointGrid: id-tagged points in a uniform grid of about two points per cell (at most 128
// cells per axis, cells widened until the longest axis fits) for radius queries; falls back
// to a scan in insertion order when unbuilt or when a query covers every cell. Build O(n); a
// query costs the cells its range touches.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class PointGrid {
  public:
    struct Item {
        std::uint32_t id = 0;
        Vec3 point;
    };

    void clear();
    // Appends the item, grows the bounds and marks the grid unbuilt.
    void add(std::uint32_t id, Vec3 point);
    // Computes the cells for the current items.
    void build();
    std::uint32_t cell_of(Vec3 point) const;
    // Ids of the items within |radius| of p (squared distance <= r²), in insertion order.
    std::vector<std::uint32_t> within_radius(Vec3 p, float radius) const;

    const std::vector<Item>& items() const { return items_; }
    Vec3 bounds_min() const { return bounds_min_; }
    Vec3 bounds_max() const { return bounds_max_; }
    std::int32_t cells_x() const { return cells_x_; }
    std::int32_t cells_y() const { return cells_y_; }
    std::int32_t cells_z() const { return cells_z_; }
    float inverse_cell_size() const { return inverse_; }
    bool built() const { return built_ != 0; }

  private:
    std::int32_t axis_index(float q, std::int32_t cells) const;

    std::vector<Item> items_;
    Vec3 bounds_min_{1e30f, 1e30f, 1e30f};
    Vec3 bounds_max_{-1e30f, -1e30f, -1e30f};
    std::vector<std::uint32_t> cell_starts_;
    std::vector<std::uint32_t> item_order_;
    std::int32_t cells_x_ = 0;
    std::int32_t cells_y_ = 0;
    std::int32_t cells_z_ = 0;
    Vec3 origin_;
    float inverse_ = 0.0f;
    std::uint8_t built_ = 0;
};

}  // namespace zelkor
