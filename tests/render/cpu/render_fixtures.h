// Small scenes for the CPU renderer tests: quads at chosen places, a camera looking along +y,
// pixel access, and the folder where tests leave their renders as PNG files.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/image/png.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"
#include "render/cpu/raycast_scene.h"
#include "render/cpu/raycast_settings.h"
#include "render/cpu/render_bands.h"

namespace zelkor::test {

using Pixel = std::array<std::uint8_t, 4>;

inline Pixel pixel_at(const Image& img, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
    return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]};
}

// A quad p0..p3 as one face (counter-clockwise seen from its front), with a material.
inline std::uint32_t add_quad_face(Mesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3,
                                   std::int32_t material = 0) {
    const std::uint32_t a = mesh.add_vertex(p0);
    const std::uint32_t b = mesh.add_vertex(p1);
    const std::uint32_t c = mesh.add_vertex(p2);
    const std::uint32_t d = mesh.add_vertex(p3);
    const std::uint32_t f = *mesh.add_quad(a, b, c, d);
    mesh.faces().write(f).material = material;
    return f;
}

// A wall in the plane y = at_y facing -y (towards a camera at negative y), half size h,
// centred on x = cx, z = cz.
inline std::uint32_t add_wall(Mesh& mesh, float at_y, float h, std::int32_t material = 0,
                              float cx = 0.0f, float cz = 0.0f) {
    return add_quad_face(mesh, {cx - h, at_y, cz - h}, {cx + h, at_y, cz - h},
                         {cx + h, at_y, cz + h}, {cx - h, at_y, cz + h}, material);
}

// Looking along +y from (0, -10, 0) at the origin; horizontal, so the horizon is the middle.
inline RaycastSettings facing_settings() {
    RaycastSettings s;
    s.camera.eye = {0.0f, -10.0f, 0.0f};
    s.camera.target = {0.0f, 0.0f, 0.0f};
    s.camera.up = {0.0f, 0.0f, 1.0f};
    s.camera.fov = 45.0f;
    s.guides_visible = false;
    s.dims_visible = false;
    return s;
}

// Sets the band count for the life of the object.
struct ThreadOverride {
    explicit ThreadOverride(std::int32_t n) { set_render_thread_override(n); }
    ~ThreadOverride() { set_render_thread_override(0); }
};

// The folder the tests leave their renders in (created on first use).
inline std::filesystem::path render_output_dir() {
    const std::filesystem::path dir = ZELKOR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

inline bool save_render(const Image& img, const std::string& name) {
    return write_png((render_output_dir() / (name + ".png")).string(), img.width, img.height,
                     img.pixels);
}

// The ordered-dither term the sky adds to a pixel.
inline float bayer_dither(std::int32_t x, std::int32_t y) {
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) * 0.0625f;
}

// The triangles' boxes (each the empty box grown by its corners) under their indices in a
// RayBvh, built: the hierarchy the nearest-hit search is defined over.
inline RayBvh render_triangle_bvh(const RenderTriangleList& tris) {
    RayBvh bvh;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        Aabb b;
        b.include_point(tris[i].p0);
        b.include_point(tris[i].p1);
        b.include_point(tris[i].p2);
        bvh.add_item(static_cast<std::uint32_t>(i), b);
    }
    bvh.build();
    return bvh;
}

}  // namespace zelkor::test
