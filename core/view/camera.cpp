// Camera math: view basis, projection, pixel rays, pixel world size, ground crossing. The
// formulas are the binding pixel and NDC conventions; the operation order is kept as written
// so that projection and pixel rays invert each other in single precision.
#include "core/view/camera.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

constexpr float kPi = 3.1415927f;

struct ViewBasis {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

ViewBasis view_basis(const Camera& camera) {
    ViewBasis b;
    b.forward = normalize(camera.target - camera.eye);
    b.right = normalize(cross(b.forward, camera.up));
    b.up = normalize(cross(b.right, b.forward));
    return b;
}

float ortho_half(float ortho_height) {
    return std::max(ortho_height * 0.5f, 1e-6f);
}

}  // namespace

float tan_half_fov_degrees(float fov_degrees) {
    return std::tan(fov_degrees * 0.5f * kPi / 180.0f);
}

ScreenProjection make_screen_projection(const Camera& camera, std::int32_t width,
                                        std::int32_t height) {
    ScreenProjection p;
    const ViewBasis b = view_basis(camera);
    p.eye = camera.eye;
    p.forward = b.forward;
    p.right = b.right;
    p.up = b.up;
    p.width = static_cast<float>(width);
    p.height = static_cast<float>(height);
    p.aspect = p.width / p.height;
    p.tan_half_fov = tan_half_fov_degrees(camera.fov);
    p.ortho_half_height = ortho_half(camera.ortho_height);
    p.orthographic = camera.ortho;
    return p;
}

bool ScreenProjection::project(Vec3 point, float& pixel_x, float& pixel_y, float& depth) const {
    const Vec3 d = point - eye;
    const float z = dot(d, forward);
    if (!(z > 1e-4f)) return false;
    float nx = 0.0f;
    float ny = 0.0f;
    if (orthographic) {
        nx = dot(d, right) / (aspect * ortho_half_height);
        ny = dot(d, up) / ortho_half_height;
    } else {
        nx = dot(d, right) / (z * aspect * tan_half_fov);
        ny = dot(d, up) / (z * tan_half_fov);
    }
    pixel_x = (nx + 1.0f) * 0.5f * width - 0.5f;
    pixel_y = (1.0f - ny) * 0.5f * height - 0.5f;
    depth = z;
    return true;
}

// The ray through a pixel runs from the eye along forward + right * (nx * aspect * s) +
// up * (ny * s) (perspective, s the tangent of half the field of view, normalised), or along
// forward from eye + right * (nx * aspect * s) + up * (ny * s) (orthographic, s half the
// orthographic height), nx and ny the pixel's place in -1 .. 1 across and up the image.
Vec3 ScreenProjection::column_share(float pixel_x) const {
    const float nx = (pixel_x + 0.5f) * 2.0f / width - 1.0f;
    return right * (nx * aspect * (orthographic ? ortho_half_height : tan_half_fov));
}

Vec3 ScreenProjection::row_share(float pixel_y) const {
    const float ny = 1.0f - (pixel_y + 0.5f) * 2.0f / height;
    return up * (ny * (orthographic ? ortho_half_height : tan_half_fov));
}

Ray ScreenProjection::ray(float pixel_x, float pixel_y) const {
    return ray_of_shares(column_share(pixel_x), row_share(pixel_y));
}

Ray ray_through_pixel(const Camera& camera, std::int32_t width, std::int32_t height, float pixel_x,
                      float pixel_y) {
    if (width <= 0 || height <= 0) return Ray{camera.eye, normalize(camera.target - camera.eye)};
    return make_screen_projection(camera, width, height).ray(pixel_x, pixel_y);
}

float pixel_world_size(const Camera& camera, Vec3 point, std::int32_t pixel_count, float factor) {
    float base = 0.0f;
    if (pixel_count > 0) {
        const float count = static_cast<float>(pixel_count);
        if (camera.ortho) {
            base = std::max(camera.ortho_height, 1e-6f) / count;
        } else {
            const Vec3 view = camera.target - camera.eye;
            if (length(view) > 0.0f) {
                const float depth = dot(point - camera.eye, normalize(view));
                if (depth > 0.0f) base = tan_half_fov_degrees(camera.fov) * 2.0f * depth / count;
            }
        }
    }
    const float size = base * factor;
    if (!(size > 0.001f)) return 0.001f;
    return size > 5.0f ? 5.0f : size;
}

bool hit_ground(const Ray& ray, Vec3* out_point, float* out_t) {
    if (!(std::fabs(ray.direction.z) >= 1e-5f)) return false;
    const float t = -ray.origin.z / ray.direction.z;
    if (!(t >= 0.0f)) return false;
    if (out_t != nullptr) *out_t = t;
    if (out_point != nullptr) *out_point = ray.origin + ray.direction * t;
    return true;
}

}  // namespace zelkor
