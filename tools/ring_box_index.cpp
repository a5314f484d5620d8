// Rings filed by plan cell for point-in-ring candidate queries.
#include "tools/ring_box_index.h"

#include <algorithm>

namespace zelkor {

namespace {

// Cells a ring's box may cover before it is offered for every point instead.
constexpr std::int64_t kMaxCellsPerRing = 64;

// Widens a box so that rounding in a crossing test near its border cannot put a point the
// test counts as inside just outside the box.
RingBox widened(RingBox b) {
    // The pad grows with the largest coordinate, because rounding error does too: a box reaching
    // to 1000 is widened by about 0.01 on each side, and the 1e-9 keeps a box at the origin from
    // getting no pad.
    const double pad = 1e-5 * std::max({std::fabs(b.lx), std::fabs(b.hx), std::fabs(b.ly), std::fabs(b.hy)}) + 1e-9;
    b.lx -= pad;
    b.ly -= pad;
    b.hx += pad;
    b.hy += pad;
    return b;
}

}  // namespace

RingBoxIndex::RingBoxIndex(const std::vector<RingBox>& boxes) {
    // Boxes are stored in input order, so an index into boxes_ is also the ring number handed back
    // by candidates().
    boxes_.reserve(boxes.size());
    double lx = 0.0, ly = 0.0, hx = 0.0, hy = 0.0;
    bool any = false;
    for (const RingBox& b : boxes) {
        boxes_.push_back(b.finite ? widened(b) : b);
        if (!b.finite) continue;
        const RingBox& w = boxes_.back();
        lx = any ? std::min(lx, w.lx) : w.lx;
        ly = any ? std::min(ly, w.ly) : w.ly;
        hx = any ? std::max(hx, w.hx) : w.hx;
        hy = any ? std::max(hy, w.hy) : w.hy;
        any = true;
    }
    // With no finite box there is no extent to divide, so nx_ stays 0 and candidates() takes
    // everything from always_.
    if (!any) {
        for (std::uint32_t i = 0; i < boxes_.size(); ++i) always_.push_back(i);
        return;
    }
    // About sqrt(n) cells along the longer side gives roughly one cell per ring. 100 boxes over 50
    // by 20 give side 10, cell_ 5, nx_ 11 and ny_ 5; the extra cell takes points exactly on the
    // far edge. The 1e-12 floor avoids dividing by zero.
    const double side = std::clamp(std::ceil(std::sqrt(double(boxes_.size()))), 1.0, 1024.0);
    cell_ = std::max(std::max(hx - lx, hy - ly) / side, 1e-12);
    x0_ = lx;
    y0_ = ly;
    nx_ = std::int64_t((hx - lx) / cell_) + 1;
    ny_ = std::int64_t((hy - ly) / cell_) + 1;
    const auto cx = [&](double x) { return std::clamp<std::int64_t>(std::int64_t((x - x0_) / cell_), 0, nx_ - 1); };
    const auto cy = [&](double y) { return std::clamp<std::int64_t>(std::int64_t((y - y0_) / cell_), 0, ny_ - 1); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> filed;  // (cell, ring), rings ascending
    for (std::uint32_t i = 0; i < boxes_.size(); ++i) {
        const RingBox& b = boxes_[i];
        if (!b.finite) {
            always_.push_back(i);
            continue;
        }
        const std::int64_t a = cx(b.lx), c = cx(b.hx), d = cy(b.ly), e = cy(b.hy);
        // A ring goes either into cells or into always_, not both, so the merge in candidates()
        // cannot return it twice.
        if ((c - a + 1) * (e - d + 1) > kMaxCellsPerRing) {
            always_.push_back(i);
            continue;
        }
        for (std::int64_t y = d; y <= e; ++y) {
            for (std::int64_t x = a; x <= c; ++x) filed.emplace_back(std::uint32_t(y * nx_ + x), i);
        }
    }
    const std::size_t cells = std::size_t(nx_ * ny_);
    cell_start_.assign(cells + 1, 0);
    // Counting sort: counts go one slot late, so after the running sum cell c owns cell_rings_
    // from cell_start_[c] up to cell_start_[c + 1]. Filling in filed order keeps the rings of a
    // cell ascending, which the merge relies on.
    for (const auto& f : filed) ++cell_start_[f.first + 1];
    for (std::size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    cell_rings_.resize(filed.size());
    std::vector<std::uint32_t> at(cell_start_.begin(), cell_start_.end() - 1);
    for (const auto& f : filed) cell_rings_[at[f.first]++] = f.second;
}

// The result refers to out_, so the next call overwrites it; copy it to keep it longer.
const std::vector<std::uint32_t>& RingBoxIndex::candidates(double x, double y) {
    out_.clear();
    if (!std::isfinite(x) || !std::isfinite(y)) {
        for (std::uint32_t i = 0; i < boxes_.size(); ++i) out_.push_back(i);
        return out_;
    }
    const auto holds = [&](std::uint32_t i) {
        const RingBox& b = boxes_[i];
        return !b.finite || (x >= b.lx && x <= b.hx && y >= b.ly && y <= b.hy);
    };
    // floor sends a point just left of the grid to -1, where a plain cast would give cell 0. The
    // range test is done in doubles, before the cast, so a far-off point cannot overflow the
    // integer.
    const double fx = std::floor((x - x0_) / cell_), fy = std::floor((y - y0_) / cell_);
    const bool in_grid = nx_ > 0 && fx >= 0.0 && fy >= 0.0 && fx < double(nx_) && fy < double(ny_);
    std::size_t begin = 0, end = 0;
    if (in_grid) {
        const std::size_t cell = std::size_t(std::int64_t(fy) * nx_ + std::int64_t(fx));
        begin = cell_start_[cell];
        end = cell_start_[cell + 1];
    }
    // Both lists are ascending: merge them, keeping the rings whose boxes hold the point.
    std::size_t i = begin, j = 0;
    while (i < end || j < always_.size()) {
        const bool from_cell = j == always_.size() || (i < end && cell_rings_[i] < always_[j]);
        const std::uint32_t r = from_cell ? cell_rings_[i++] : always_[j++];
        if (holds(r)) out_.push_back(r);
    }
    return out_;
}

}  // namespace zelkor
