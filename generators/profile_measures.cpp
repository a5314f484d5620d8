// Measures of a profile's section (net area and area centroid, from the ring sums of its
// outline and holes) and the category filter of a library. Linear in the ring points or the
// profiles.
#include <algorithm>
#include <cmath>

#include "generators/profile_catalog.h"

namespace zelkor {

float Profile::section_area() const {
    float area = 0.0f, mx = 0.0f, my = 0.0f;
    ring_area_moments(outline, area, mx, my);
    float net = area;
    for (const auto& hole : holes) {
        ring_area_moments(hole, area, mx, my);
        net += area;
    }
    return net;
}

Vec2 Profile::centroid() const {
    double a = 0.0, sx = 0.0, sy = 0.0;
    float ra = 0.0f, rx = 0.0f, ry = 0.0f;
    ring_area_moments(outline, ra, rx, ry);
    a += ra;
    sx += rx;
    sy += ry;
    for (const auto& hole : holes) {
        ring_area_moments(hole, ra, rx, ry);
        a += ra;
        sx += rx;
        sy += ry;
    }
    if (!(std::fabs(a) < 1e-12)) {
        return {static_cast<float>(sx / (6.0 * a)), static_cast<float>(sy / (6.0 * a))};
    }
    if (outline.empty()) return {0.0f, 0.0f};
    float min_x = outline[0].x, max_x = outline[0].x, min_y = outline[0].y, max_y = outline[0].y;
    for (const Vec2 p : outline) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    return {(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f};
}

std::vector<const Profile*> ProfileLibrary::in_category(std::string_view category) const {
    std::vector<const Profile*> found;
    for (const Profile& p : profiles_) {
        if (category.empty() || p.category == category) found.push_back(&p);
    }
    return found;
}

}  // namespace zelkor
