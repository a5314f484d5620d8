// Boards for the joint tests: the default board emitted into a fresh mesh, and a board turned
// off the world axes (so that no joint can lean on world-aligned coordinates).
#pragma once

#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/joinery.h"

namespace zelkor {

inline Mesh emitted_board(const PanelBox& box = PanelBox{}) {
    Mesh mesh;
    const PanelResult emitted = emit_panel(mesh, box, PanelOptions{});
    (void)emitted;
    return mesh;
}

// The default board turned 30 degrees about z and then 20 degrees about its own length axis,
// and moved off the origin.
inline PanelBox turned_board() {
    const float a = 30.0f * 3.1415927f / 180.0f;
    const float b = 20.0f * 3.1415927f / 180.0f;
    const Vec3 x{std::cos(a), std::sin(a), 0.0f};
    const Vec3 y0{-std::sin(a), std::cos(a), 0.0f};
    const Vec3 z0{0.0f, 0.0f, 1.0f};
    PanelBox box;
    box.origin = {1.25f, -0.5f, 2.0f};
    box.x_axis = x;
    box.y_axis = y0 * std::cos(b) + z0 * std::sin(b);
    box.z_axis = z0 * std::cos(b) - y0 * std::sin(b);
    return box;
}

}  // namespace zelkor
