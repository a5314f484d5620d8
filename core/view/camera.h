// Camera math shared by every world-to-screen conversion: the view basis, the prepared
// projection of world points to pixels, the ray through a pixel, the world size of a pixel
// and the crossing of a ray with the ground plane. Pixel (0, 0) is the top-left pixel, y grows
// downwards and pixel centres lie at +0.5. Every function is O(1) and allocation-free.
#pragma once
#include <cstdint>

#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

// A camera prepared for many projections. The default has zero vectors, the five float
// fields 1 and the orthographic flag off.
struct ScreenProjection {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    float aspect = 1.0f;
    float tan_half_fov = 1.0f;
    float ortho_half_height = 1.0f;
    float width = 1.0f;
    float height = 1.0f;
    bool orthographic = false;

    // Pixel position and view depth of a world point; false (outputs untouched) when the
    // depth is 1e-4 or less (behind the eye or on the eye plane).
    bool project(Vec3 point, float& pixel_x, float& pixel_y, float& depth) const;
    // The ray through a pixel position: from the eye along a unit direction (perspective),
    // or along forward from a point of the image plane (orthographic).
    Ray ray(float pixel_x, float pixel_y) const;
    // The ray in its parts: the column's share and the row's share of the ray, and the ray
    // they make, ray(pixel_x, pixel_y) bit for bit. A frame works out each share once, where
    // ray() works out both, with their divisions, for every pixel.
    Vec3 column_share(float pixel_x) const;
    Vec3 row_share(float pixel_y) const;
    Ray ray_of_shares(Vec3 column, Vec3 row) const {
        if (orthographic) return Ray{eye + column + row, forward};
        return Ray{eye, normalize(forward + column + row)};
    }
};

// tan(fov / 2) with the angle in degrees and pi taken as the float 3.1415927.
float tan_half_fov_degrees(float fov_degrees);

// The view basis and viewport of a camera. The viewport size is not checked: callers refuse
// an empty viewport first.
ScreenProjection make_screen_projection(const Camera& camera, std::int32_t width,
                                        std::int32_t height);

// The ray through a pixel position (unit direction). An empty viewport gives the ray from
// the eye along the view direction.
Ray ray_through_pixel(const Camera& camera, std::int32_t width, std::int32_t height, float pixel_x,
                      float pixel_y);

// World length of one pixel at a point times the factor, clamped to [0.001, 5]. Callers pass
// the viewport height as the pixel count.
float pixel_world_size(const Camera& camera, Vec3 point, std::int32_t pixel_count, float factor);

// Crossing of the ray with the plane z = 0 at t >= 0; false for a ray within 1e-5 of
// horizontal or pointing away. Outputs are written only on success, each when given.
bool hit_ground(const Ray& ray, Vec3* out_point = nullptr, float* out_t = nullptr);

}  // namespace zelkor
