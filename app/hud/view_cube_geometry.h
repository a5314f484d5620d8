// Where the view cube sits in the viewport and how its faces land on the screen: the six
// standard views (one per cube face), the axes across a face, the projection of a point of
// the unit cube into the cube's square, the corners of one of the nine patches of a face, and
// the clicks on the cube (the face, edge or corner under a pixel, and the view it turns to).
// All O(1); UI thread only (they read the orbit angles and the UI scale).
#pragma once
#include <array>
#include <cstdint>

#include "core/math/vec.h"

namespace zelkor {

// A standard view: the orbit direction of the view (the side the eye is on, a unit axis and
// the centre of one face of the view cube), its yaw and pitch, a third angle (always 0) and
// its name.
struct StandardView {
    Vec3 direction;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    const char* name = "";

    // Two unit vectors across the direction: u = normalize(d x h), v = normalize(d x u), h
    // being X when |d.z| > 0.5, else Z.
    void cross_axes(Vec3& u, Vec3& v) const;
    // The face square d - u - v, d + u - v, d + u + v, d - u + v projected to the screen.
    std::array<std::array<float, 2>, 4> face_quad() const;
};

// RIGHT, LEFT, BACK, FRONT, TOP, BOTTOM, with the angles written as the views use them.
extern const StandardView kStandardViews[6];

struct ViewCubeRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// A square of 78 device-independent pixels inset 18 from the viewport's top and right edges.
ViewCubeRect view_cube_rect();

// A point of the unit view cube on the screen (viewport pixels): the rectangle's centre plus
// 0.3 x the scaled side times the point's components along the view's right and up.
std::array<float, 2> view_cube_point(float x, float y, float z);

// One of the 3 x 3 patches of a cube face: sx and sy each -1, 0 or 1.
struct ViewCubePatch {
    std::int32_t face = 0;
    std::int32_t sx = 0;
    std::int32_t sy = 0;

    // The four projected corners of the patch.
    void corners(std::array<std::array<float, 2>, 4>& out) const;
};

// The StandardView row of the view cube face under the pixel, or -1.
std::int32_t view_cube_face_at(std::int32_t x, std::int32_t y);
// The face under the pixel and where on it: u and v each -1, 0 or 1 (the middle 60 % of
// each axis is 0).
struct ViewCubeHit {
    std::int32_t row = -1;
    std::int32_t u = 0;
    std::int32_t v = 0;
};
ViewCubeHit view_cube_hit(std::int32_t x, std::int32_t y);
// A click on the view cube turns the view to the face, edge or corner clicked; false when
// the pixel misses the cube.
bool do_standard_view(std::int32_t x, std::int32_t y);

}  // namespace zelkor
