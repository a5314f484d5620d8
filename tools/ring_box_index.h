// Which rings may hold a point: rings filed by the plan cells their (slightly widened)
// bounding boxes cover, so that giving each hole its enclosing ring looks only at the rings
// whose boxes contain the hole's point instead of at every ring. The candidates come back in
// ascending ring order, so a caller that walks them keeps the plain scan's ties.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelkor {

struct RingBox {
    double lx = 0.0, ly = 0.0, hx = 0.0, hy = 0.0;
    bool finite = false;  // a box that is not finite is offered for every point
};

// The box of a ring of points with x and y members.
template <class Points>
RingBox ring_box(const Points& points) {
    RingBox b;
    bool first = true;
    for (const auto& p : points) {
        const double x = p.x, y = p.y;
        if (!std::isfinite(x) || !std::isfinite(y)) return RingBox{};
        if (first) {
            b.lx = b.hx = x;
            b.ly = b.hy = y;
            first = false;
        } else {
            b.lx = std::fmin(b.lx, x);
            b.hx = std::fmax(b.hx, x);
            b.ly = std::fmin(b.ly, y);
            b.hy = std::fmax(b.hy, y);
        }
    }
    b.finite = !first;
    return b;
}

class RingBoxIndex {
  public:
    explicit RingBoxIndex(const std::vector<RingBox>& boxes);
    // The rings whose boxes hold (x, y), ascending; every ring when the point is not finite.
    const std::vector<std::uint32_t>& candidates(double x, double y);

  private:
    std::vector<RingBox> boxes_;
    std::vector<std::uint32_t> cell_start_, cell_rings_, always_, out_;
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
    std::int64_t nx_ = 0, ny_ = 0;
};

}  // namespace zelkor
