// Uniform point grid: a counting sort of the items into cells, then radius queries over the
// cell range of the query box, sorted back into insertion order.
#include "core/spatial/point_grid.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

void PointGrid::clear() {
    *this = PointGrid();
}

// Bounds widen with each point, so build needs no pass over the items to find them.
void PointGrid::add(std::uint32_t id, Vec3 p) {
    items_.push_back(Item{id, p});
    bounds_min_ = {std::min(bounds_min_.x, p.x), std::min(bounds_min_.y, p.y),
                   std::min(bounds_min_.z, p.z)};
    bounds_max_ = {std::max(bounds_max_.x, p.x), std::max(bounds_max_.y, p.y),
                   std::max(bounds_max_.z, p.z)};
    // The cells no longer cover all items, so within_radius tests each item in turn until build
    // runs again.
    built_ = 0;
}

// Clamps a position in cell units to 0 .. cells - 1. The negated test also sends NaN to 0, and
// both range tests come before the cast, so the cast only sees values that fit.
std::int32_t PointGrid::axis_index(float q, std::int32_t cells) const {
    if (!(q > 0.0f)) return 0;
    if (q >= static_cast<float>(cells)) return cells - 1;
    return static_cast<std::int32_t>(q);
}

std::uint32_t PointGrid::cell_of(Vec3 p) const {
    const std::int32_t ix = axis_index((p.x - origin_.x) * inverse_, cells_x_);
    const std::int32_t iy = axis_index((p.y - origin_.y) * inverse_, cells_y_);
    const std::int32_t iz = axis_index((p.z - origin_.z) * inverse_, cells_z_);
    // x varies fastest, so cells adjacent in x have adjacent numbers; within_radius relies on this
    // to read a row of cells as one run.
    return static_cast<std::uint32_t>(ix + cells_x_ * (iy + cells_y_ * iz));
}

void PointGrid::build() {
    cell_starts_.clear();
    item_order_.clear();
    cells_x_ = cells_y_ = cells_z_ = 1;
    origin_ = Vec3{};
    inverse_ = 1.0f;
    built_ = 0;
    // With no items or inverted bounds built_ stays 0, and queries use the plain scan.
    if (items_.empty() || bounds_min_.x > bounds_max_.x || bounds_min_.y > bounds_max_.y ||
        bounds_min_.z > bounds_max_.z) {
        return;
    }
    const float ext[3] = {bounds_max_.x - bounds_min_.x, bounds_max_.y - bounds_min_.y,
                          bounds_max_.z - bounds_min_.z};
    int dims = 0;
    double volume = 1.0;
    // Flat axes are left out of the product, which would otherwise fall to about zero and take the
    // cell size with it.
    for (float e : ext) {
        if (e > 1e-6f) {
            ++dims;
            volume *= static_cast<double>(e);
        }
    }
    const auto n = static_cast<std::uint32_t>(items_.size());
    double s = 1.0;
    if (dims > 0) {
        // Aims at about two items per cell. For 200 points over 10 x 10 x 0: dims 2, target 100,
        // volume 100, so s = 1 and the grid becomes 11 x 11 x 1.
        const double target = std::max(static_cast<double>(n) * 0.5, 1.0);
        s = std::pow(volume / target, 1.0 / dims);
        const double longest = static_cast<double>(std::max({ext[0], ext[1], ext[2]}));
        s = std::max(s, 1e-4 * longest);
        // A cell size below extent / 127 would clamp the axis at 128 cells and pile every
        // point past the last boundary into the border cells, so queries there would scan
        // most items (a flat, wide point set with a thin third axis does this). Widening
        // the cells keeps each query local; the ids returned do not depend on the size.
        s = std::max(s, longest / 127.0);
        if (!(s > 0.0)) s = 1.0;
    }
    origin_ = bounds_min_;
    inverse_ = static_cast<float>(1.0 / s);
    std::int32_t* cells[3] = {&cells_x_, &cells_y_, &cells_z_};
    for (int a = 0; a < 3; ++a) {
        if (ext[a] <= 1e-6f) {
            *cells[a] = 1;
            continue;
        }
        // The extra cell takes points on the upper bound: extent 10 with cell size 1 gives cells 0
        // to 10. The cap of 128 per axis keeps the total within 128^3, which fits in 32 bits.
        const float k = ext[a] * inverse_ + 1.0f;
        if (k >= 128.0f) {
            *cells[a] = 128;
        } else {
            const auto whole = static_cast<std::int32_t>(k);
            *cells[a] = whole < 2 ? 1 : whole;
        }
    }
    const std::uint32_t total = static_cast<std::uint32_t>(cells_x_ * cells_y_ * cells_z_);
    cell_starts_.assign(total + 1, 0);
    std::vector<std::uint32_t> cell(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        cell[j] = cell_of(items_[j].point);
        ++cell_starts_[cell[j]];
    }
    std::uint32_t run = 0;
    // Turns counts into start offsets: counts 2, 0, 1 become 0, 2, 2.
    for (std::uint32_t c = 0; c < total; ++c) {
        const std::uint32_t k = cell_starts_[c];
        cell_starts_[c] = run;
        run += k;
    }
    cell_starts_[total] = n;
    item_order_.resize(n);
    // Each start serves as its cell's write cursor and ends at the next cell's start (0, 2, 2
    // becomes 2, 2, 3). Ascending j keeps insertion order within a cell.
    for (std::uint32_t j = 0; j < n; ++j) item_order_[cell_starts_[cell[j]]++] = j;
    // Shifting up by one restores the starts (0, 2, 2, 3). It runs from the top down so that each
    // entry is read before it is overwritten.
    for (std::uint32_t c = total; c > 0; --c) cell_starts_[c] = cell_starts_[c - 1];
    cell_starts_[0] = 0;
    cell_starts_[total] = n;
    built_ = 1;
}

std::vector<std::uint32_t> PointGrid::within_radius(Vec3 p, float radius) const {
    const float r2 = radius * radius;
    // A negative radius acts as its magnitude, as it does in r2; unsigned here, it keeps lo from
    // passing hi.
    const float a = std::fabs(radius);
    std::vector<std::uint32_t> ids;
    auto near = [&](const Item& it) { return length_squared(it.point - p) <= r2; };
    if (built_) {
        const std::int32_t lo[3] = {axis_index((p.x - a - origin_.x) * inverse_, cells_x_),
                                    axis_index((p.y - a - origin_.y) * inverse_, cells_y_),
                                    axis_index((p.z - a - origin_.z) * inverse_, cells_z_)};
        const std::int32_t hi[3] = {axis_index((p.x + a - origin_.x) * inverse_, cells_x_),
                                    axis_index((p.y + a - origin_.y) * inverse_, cells_y_),
                                    axis_index((p.z + a - origin_.z) * inverse_, cells_z_)};
        const std::int32_t counts[3] = {cells_x_, cells_y_, cells_z_};
        bool partial = false;
        // A box that reaches every cell gains nothing from the grid, so the plain scan below
        // answers it without a sort.
        for (int k = 0; k < 3; ++k) partial = partial || lo[k] > 0 || hi[k] < counts[k] - 1;
        if (partial) {
            std::vector<std::uint32_t> found;
            for (std::int32_t z = lo[2]; z <= hi[2]; ++z) {
                for (std::int32_t y = lo[1]; y <= hi[1]; ++y) {
                    const std::int32_t base = cells_x_ * (y + cells_y_ * z);
                    const std::uint32_t from = cell_starts_[lo[0] + base];
                    // The start of the cell after the last one ends the run; the extra entry at
                    // total makes this valid for the very last cell.
                    const std::uint32_t to = cell_starts_[hi[0] + base + 1];
                    for (std::uint32_t k = from; k < to; ++k) {
                        if (near(items_[item_order_[k]])) found.push_back(item_order_[k]);
                    }
                }
            }
            // Sorting item indices, not ids, gives the same order as the plain scan, whichever
            // path answers.
            std::sort(found.begin(), found.end());
            ids.reserve(found.size());
            for (std::uint32_t j : found) ids.push_back(items_[j].id);
            return ids;
        }
    }
    for (const Item& it : items_) {
        if (near(it)) ids.push_back(it.id);
    }
    return ids;
}

}  // namespace zelkor
