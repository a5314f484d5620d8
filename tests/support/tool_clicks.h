// Small builders for the tests that drive editing tools: an exact press (no snapping) with
// the hover and modifier state the window would read, and a unit-square face.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"
#include "support/tool_replay.h"

namespace zelkor::test {

inline InputEvent exact_press(Vec3 p, std::int32_t hover = -1, bool ctrl = false) {
    InputEvent e{InputType::Press, p, 0, 0};
    e.exact = true;
    e.hover_face = hover;
    e.ctrl = ctrl;
    return e;
}

// A level square of the given size with its first corner at `at`, facing +Z.
inline std::uint32_t add_square(Mesh& mesh, Vec3 at, float size = 1.0f) {
    const std::uint32_t a = mesh.add_vertex(at);
    const std::uint32_t b = mesh.add_vertex(at + Vec3{size, 0, 0});
    const std::uint32_t c = mesh.add_vertex(at + Vec3{size, size, 0});
    const std::uint32_t d = mesh.add_vertex(at + Vec3{0, size, 0});
    return *mesh.add_quad(a, b, c, d);
}

}  // namespace zelkor::test
