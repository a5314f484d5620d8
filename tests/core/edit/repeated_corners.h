// Triangles over listed points as a file gives them, for comparing welds: a grid whose
// corners are listed once and shared by their cells, except for some cells whose corners are
// listed again (at the same point, a hair within a 1e-4 weld's reach away, just beyond it, or
// at -0 where the shared corner holds +0). Made in code; about (side + 1)^2 * 1.4 points.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor::testing_fixtures {

struct ListedTriangles {
    std::vector<Vec3> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// SPACING: the grid's step, centred on the origin. UNINDEXED lists every corner of every
// triangle as a point of its own.
inline ListedTriangles shared_and_repeated_triangles(std::uint32_t side, float spacing,
                                                     bool unindexed) {
    ListedTriangles t;
    const float half = float(side / 2) * spacing;
    for (std::uint32_t r = 0; r <= side; ++r) {
        for (std::uint32_t c = 0; c <= side; ++c) {
            t.points.push_back({float(c) * spacing - half, float(r) * spacing - half, 0.0f});
        }
    }
    for (std::uint32_t r = 0; r < side; ++r) {
        for (std::uint32_t c = 0; c < side; ++c) {
            const std::uint32_t a = r * (side + 1) + c;
            std::array<std::uint32_t, 4> q = {a, a + 1, a + side + 2, a + side + 1};
            const std::uint32_t kind = (r * 7 + c * 3) % 11;
            if (kind < 4) {
                for (std::uint32_t& v : q) {
                    Vec3 p = t.points[v];
                    if (kind == 1) p = {p.x + 3e-5f, p.y, p.z - 2e-5f};
                    if (kind == 2) p.y += 1.5e-4f;
                    if (kind == 3)
                        p = {p.x == 0.0f ? -0.0f : p.x, p.y == 0.0f ? -0.0f : p.y, -0.0f};
                    v = static_cast<std::uint32_t>(t.points.size());
                    t.points.push_back(p);
                }
            }
            t.triangles.push_back({q[0], q[1], q[2]});
            t.triangles.push_back({q[0], q[2], q[3]});
        }
    }
    if (!unindexed) return t;
    ListedTriangles loose;
    for (const auto& tri : t.triangles) {
        std::array<std::uint32_t, 3> own{};
        for (int k = 0; k < 3; ++k) {
            own[k] = static_cast<std::uint32_t>(loose.points.size());
            loose.points.push_back(t.points[tri[k]]);
        }
        loose.triangles.push_back(own);
    }
    return loose;
}

}  // namespace zelkor::testing_fixtures
