// Ray-caster pixel shading: the triangle test, nearest hits with ties and section cuts, face
// styles and materials, translucency, the selection dots, shadows, wireframe, sky and fog.
#include "render/cpu/raycast_shade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/document/material.h"
#include "render/cpu/raycast.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::Pixel;
using test::pixel_at;

Image render(const Document& doc, const RaycastSettings& s, std::int32_t w = 32,
             std::int32_t h = 32, float scale = 1.0f) {
    Image out;
    EXPECT_TRUE(raycast_image(s, out, doc, nullptr, w, h, scale));
    return out;
}

MaterialLibrary library_with(std::array<float, 3> colour, float opacity, float metallic = 0.0f) {
    MaterialLibrary lib;
    lib.add(Material{});  // id 0
    Material m;
    m.albedo = colour;
    m.opacity = opacity;
    m.metallic = metallic;
    lib.add(m);  // id 1
    return lib;
}

TEST(IntersectTriangle, HitsMissesAndFrontSide) {
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    float t = 0.0f;
    Vec3 n;
    ASSERT_TRUE(intersect_triangle({0.25f, 0.25f, 5.0f}, {0, 0, -1}, p0, p1, p2, t, n));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_EQ(n, Vec3(0, 0, 1));  // counter-clockwise from +z
    struct Miss {
        Vec3 origin;
        Vec3 direction;
    };
    const Miss misses[] = {
        {{0.8f, 0.8f, 5.0f}, {0, 0, -1}},         // outside: u + v > 1
        {{-0.1f, 0.2f, 5.0f}, {0, 0, -1}},        // u < 0
        {{0.25f, 0.25f, 5.0f}, {1, 0, 0}},        // parallel
        {{0.25f, 0.25f, -5.0f}, {0, 0, -1}},      // behind the origin
        {{0.25f, 0.25f, 0.000001f}, {0, 0, -1}},  // closer than 1e-5
    };
    for (const Miss& m : misses)
        EXPECT_FALSE(intersect_triangle(m.origin, m.direction, p0, p1, p2, t, n));
}

TEST(TraceNearest, NearestWinsAndSectionCutsAway) {
    RenderTriangleList tris;
    // Two triangles across the ray at z = 1 (material 5) and z = 2 (material 6).
    tris.push_back({{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}, 6, 0, 0});
    tris.push_back({{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, 5, 0, 0});
    const RayBvh bvh = test::render_triangle_bvh(tris);
    TraceScratch scratch;
    TraceHit hit;
    ASSERT_TRUE(trace_nearest(tris, bvh, {0, 0, 0}, {0, 0, 1}, CutPlane{}, hit, scratch));
    EXPECT_EQ(hit.material, 5);
    EXPECT_FLOAT_EQ(hit.t, 1.0f);
    EXPECT_TRUE(hit.back);  // seen from below, the front faces +z
    SectionPlane plane;
    plane.point = {0, 0, 1.5f};
    plane.normal = {0, 0, -3};  // cuts away everything below z = 1.5
    plane.active = true;
    ASSERT_TRUE(trace_nearest(tris, bvh, {0, 0, 0}, {0, 0, 1}, CutPlane::of(&plane), hit, scratch));
    EXPECT_EQ(hit.material, 6);
    plane.active = false;
    EXPECT_FALSE(CutPlane::of(&plane).on);
    plane.active = true;
    plane.normal = {0, 0, 0};
    EXPECT_FALSE(CutPlane::of(&plane).on);
}

TEST(RaycastShading, WhiteFaceFacingTheCameraIsFullWhite) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 3.0f, 1);
    const MaterialLibrary lib = library_with({1.0f, 1.0f, 1.0f}, 1.0f);
    RaycastSettings s = test::facing_settings();
    s.set_materials(lib);
    const Image img = render(doc, s);
    EXPECT_EQ(pixel_at(img, 16, 16), (Pixel{255, 255, 255, 255}));
    // Without a library the face takes the front colour (white too).
    RaycastSettings plain = test::facing_settings();
    EXPECT_EQ(pixel_at(render(doc, plain), 16, 16), (Pixel{255, 255, 255, 255}));
}

TEST(RaycastShading, FaceStylesTable) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 3.0f, 1);
    const MaterialLibrary lib = library_with({0.2f, 0.4f, 0.1f}, 0.3f);
    struct Case {
        const char* name;
        void (*set)(RaycastSettings&);
        Pixel expected;
    };
    // Colour c lit at k = 1.44 (camera light, no sun, no beauty) shows sqrt(min(1, 1.44 c)).
    auto shade = [](float c) {
        return static_cast<std::uint8_t>(std::sqrt(std::min(1.0f, 1.44f * c)) * 255.0f);
    };
    const Case cases[] = {
        {"hidden line is opaque white",
         [](RaycastSettings& s) { s.hidden_line = true; },
         {255, 255, 255, 255}},
        {"monochrome uses the front colour, opaque",
         [](RaycastSettings& s) {
             s.monochrome = true;
             s.front_face_colour = {0.25f, 0.25f, 0.25f};
         },
         {shade(0.25f), shade(0.25f), shade(0.25f), 255}},
    };
    for (const Case& c : cases) {
        RaycastSettings s = test::facing_settings();
        s.set_materials(lib);
        c.set(s);
        EXPECT_EQ(pixel_at(render(doc, s), 16, 16), c.expected) << c.name;
    }
}

TEST(RaycastShading, BackFacesTakeTheBackColourAlsoInHiddenLine) {
    Document doc;
    // The same wall turned to face +y: the camera sees its back.
    test::add_quad_face(doc.model_mesh(), {-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3});
    RaycastSettings s = test::facing_settings();
    s.back_faces_coloured = true;
    // Lit at k = 1.44: sqrt(1.44 x (162, 183, 198)^2 / 255^2).
    EXPECT_EQ(pixel_at(render(doc, s), 16, 16), (Pixel{194, 219, 237, 255}));
    // Unlit in hidden-line mode: the stored squares come back through the square root, the
    // green one bit below 183 in single precision.
    s.hidden_line = true;
    EXPECT_EQ(pixel_at(render(doc, s), 16, 16), (Pixel{162, 182, 198, 255}));
    s.back_faces_coloured = false;
    EXPECT_EQ(pixel_at(render(doc, s), 16, 16), (Pixel{255, 255, 255, 255}));
}

TEST(RaycastShading, TranslucencyAndTheFourSurfaceLimit) {
    // Stacked walls of opacity 0.1: the fifth is never reached.
    const MaterialLibrary lib = library_with({1.0f, 0.0f, 0.0f}, 0.1f);
    auto stacked = [&](int n) {
        Document doc;
        for (int i = 0; i < n; ++i)
            test::add_wall(doc.model_mesh(), static_cast<float>(i) * 0.5f, 3.0f, 1);
        RaycastSettings s = test::facing_settings();
        s.set_materials(lib);
        return render(doc, s);
    };
    const Image three = stacked(3);
    const Image four = stacked(4);
    const Image five = stacked(5);
    EXPECT_EQ(four.pixels, five.pixels);
    EXPECT_NE(three.pixels, four.pixels);
    // Opacity 0.5 over the sky: half the shaded red plus half the sky.
    const MaterialLibrary half = library_with({1.0f, 0.0f, 0.0f}, 0.5f);
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 3.0f, 1);
    RaycastSettings s = test::facing_settings();
    s.set_materials(half);
    const Image img = render(doc, s, 32, 33);
    const ScreenProjection pj = make_screen_projection(s.camera, 32, 33);
    const auto sky = sky_colour(pj, horizon_height(pj), 32, 33, 16, 16);
    const Pixel p = pixel_at(img, 16, 16);
    EXPECT_EQ(p[0], static_cast<int>(std::min(1.0f, 0.5f + 0.5f * sky[0] / 255.0f) * 255.0f));
    EXPECT_EQ(p[1], static_cast<int>(0.5f * sky[1] / 255.0f * 255.0f));
    // X-ray caps an opaque face at half opacity: the same pixel as the 0.5 material.
    const MaterialLibrary opaque = library_with({1.0f, 0.0f, 0.0f}, 1.0f);
    s.set_materials(opaque);
    s.xray = true;
    EXPECT_EQ(pixel_at(render(doc, s, 32, 33), 16, 16), p);
}

TEST(RaycastShading, HiddenFacesAreGhostsOnlyWithHiddenGeometry) {
    Document doc;
    const std::uint32_t f = test::add_wall(doc.model_mesh(), 0.0f, 3.0f);
    doc.model_mesh().hide_face(f);
    RaycastSettings s = test::facing_settings();
    const Image none = render(doc, s, 32, 33);
    Document empty;
    EXPECT_EQ(none.pixels, render(empty, s, 32, 33).pixels);
    s.hidden_geometry = true;
    const Image ghost = render(doc, s, 32, 33);
    EXPECT_NE(ghost.pixels, none.pixels);
    // A ghost is at most 0.3 opaque: 0.3 x sqrt(1.44 x (0.3 + 0.434)) plus 0.7 of the sky.
    const ScreenProjection pj = make_screen_projection(s.camera, 32, 33);
    const auto sky = sky_colour(pj, horizon_height(pj), 32, 33, 16, 16);
    const float lit = std::sqrt(std::min(1.0f, 1.44f * (0.3f + 0.434f)));
    EXPECT_EQ(pixel_at(ghost, 16, 16)[0],
              static_cast<int>(std::min(1.0f, 0.3f * lit + 0.7f * sky[0] / 255.0f) * 255.0f));
}

TEST(RaycastShading, SelectedFacesShowBlueDotsScaledByTheCell) {
    Document doc;
    const std::uint32_t f = test::add_wall(doc.model_mesh(), 0.0f, 30.0f);
    RaycastSettings s = test::facing_settings();
    s.set_highlighted_faces({f});
    for (const std::int32_t scale : {1, 3}) {
        const Image img = render(doc, s, 48, 48, static_cast<float>(scale));
        for (std::int32_t y = 0; y < 48; ++y) {
            for (std::int32_t x = 0; x < 48; ++x) {
                const std::int32_t cx = x / scale;
                const std::int32_t cy = y / scale;
                const bool dot = cy % 4 == 0 && (cx - 2 * ((cy / 4) % 2)) % 4 == 0;
                const bool blue = pixel_at(img, x, y) == Pixel{0, 0, 255, 255};
                EXPECT_EQ(blue, dot) << scale << ": " << x << "," << y;
            }
        }
    }
}

TEST(RaycastShading, SectionPlaneRevealsWhatLiesBehind) {
    // Looking along -x at walls facing +x: red at x = 1, green at x = -1.
    const MaterialLibrary lib = [] {
        MaterialLibrary l;
        l.add(Material{});
        Material red;
        red.albedo = {1, 0, 0};
        l.add(red);
        Material green;
        green.albedo = {0, 1, 0};
        l.add(green);
        return l;
    }();
    auto wall_x = [](Mesh& m, float x, std::int32_t mat) {
        test::add_quad_face(m, {x, -3, -3}, {x, 3, -3}, {x, 3, 3}, {x, -3, 3}, mat);
    };
    RaycastSettings s;
    s.camera.eye = {10, 0, 0};
    s.camera.target = {0, 0, 0};
    s.guides_visible = false;
    s.set_materials(lib);
    SectionPlane plane;
    plane.point = {0, 0, 0};
    plane.normal = {1, 0, 0};
    plane.active = true;
    s.section = &plane;
    struct Case {
        float near_x;
        int red;
    };
    for (const Case c : {Case{1.0f, 0}, Case{0.00005f, 255}}) {
        Document doc;
        wall_x(doc.model_mesh(), c.near_x, 1);
        wall_x(doc.model_mesh(), -1.0f, 2);
        const Pixel p = pixel_at(render(doc, s), 16, 16);
        EXPECT_EQ(p[0], c.red) << c.near_x;
        EXPECT_EQ(p[1], 255 - c.red) << c.near_x;
    }
    // The document's active plane is used when the settings name none.
    Document doc;
    wall_x(doc.model_mesh(), 1.0f, 1);
    wall_x(doc.model_mesh(), -1.0f, 2);
    doc.add_section(plane);
    s.section = nullptr;
    EXPECT_EQ(pixel_at(render(doc, s), 16, 16)[1], 255);
}

// The edges of what a section cuts away are not drawn over what it reveals (they lie in front
// of it, so the depth test alone keeps them); an edge across the plane keeps its part on the
// kept side.
TEST(RaycastShading, SectionPlaneTakesTheEdgesOfTheCutAwayPartToo) {
    MaterialLibrary lib;
    lib.add(Material{});
    Material green;
    green.albedo = {0, 1, 0};
    lib.add(green);
    RaycastSettings s;
    s.camera.eye = {10, 0, 0};
    s.camera.target = {0, 0, 0};
    s.guides_visible = false;
    s.show_edges = true;
    s.set_materials(lib);
    SectionPlane plane;
    plane.point = {0, 0, 0};
    plane.normal = {1, 0, 0};
    plane.active = true;
    const auto dark = [](const Image& image, std::int32_t x0, std::int32_t x1) {
        int n = 0;
        for (std::int32_t y = 0; y < image.height; ++y)
            for (std::int32_t x = x0; x < x1; ++x) {
                const Pixel p = pixel_at(image, x, y);
                n += p[0] < 60 && p[1] < 60 && p[2] < 60;
            }
        return n;
    };
    // A green wall at x = -1 filling the view; before it, at x = 1, a square (cut away) and a
    // strip from x = 3 to x = -0.5 in the plane y = 0.
    Document doc;
    test::add_quad_face(doc.model_mesh(), {-1, -20, -20}, {-1, 20, -20}, {-1, 20, 20},
                        {-1, -20, 20}, 1);
    test::add_quad_face(doc.model_mesh(), {1, -2, -2}, {1, -0.5f, -2}, {1, -0.5f, 2}, {1, -2, 2},
                        1);
    test::add_quad_face(doc.model_mesh(), {3, 1, -1}, {-0.5f, 1, -1}, {-0.5f, 1, 1}, {3, 1, 1}, 1);
    const std::int32_t w = 64;
    s.section = nullptr;
    const Image whole = render(doc, s, w, w);
    s.section = &plane;
    const Image cut = render(doc, s, w, w);
    // The square's outline sits left of the middle column, the strip right of it.
    EXPECT_GT(dark(whole, 0, w / 2), 20);
    EXPECT_EQ(dark(cut, 0, w / 2), 0);
    // Of the strip only its far end (x from 0 to -0.5, seen nearly end on) is left: fewer
    // dark pixels, but some.
    const int strip_whole = dark(whole, w / 2, w), strip_cut = dark(cut, w / 2, w);
    EXPECT_GT(strip_cut, 0);
    EXPECT_LT(strip_cut, strip_whole);
}

TEST(RaycastShading, ShadowsDarkenAndIgnoreTheSectionPlane) {
    // A roof above the ground, sun straight up; the camera looks down at the ground below it.
    Document doc;
    test::add_quad_face(doc.model_mesh(), {-2, -2, 2}, {2, -2, 2}, {2, 2, 2}, {-2, 2, 2});
    RaycastSettings s;
    s.camera.eye = {0, -6, 1};
    s.camera.target = {0, 0, 0};
    s.guides_visible = false;
    s.sun_enabled = true;
    s.sun_dir = {0, 0, 1};
    const Image lit = render(doc, s, 32, 32);
    s.shadows = true;
    const Image shaded = render(doc, s, 32, 32);
    // The ground straight ahead lies under the roof: 0.7 of the grey.
    const Pixel p = pixel_at(shaded, 16, 17);
    EXPECT_EQ(pixel_at(lit, 16, 17)[0], 191);
    EXPECT_NEAR(p[0], 191 * 0.7, 1.0);
    // A section that cuts the roof away hides it, but it still casts its shadow.
    SectionPlane cut;
    cut.point = {0, 0, 1};
    cut.normal = {0, 0, 1};
    cut.active = true;
    s.section = &cut;
    const Image cut_img = render(doc, s, 32, 32);
    EXPECT_EQ(pixel_at(cut_img, 16, 17), p);
}

TEST(RaycastShading, WireframeShowsTheBackgroundAndWritesNoDepth) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 30.0f);
    RaycastSettings s = test::facing_settings();
    s.wireframe = true;
    Document empty;
    EXPECT_EQ(render(doc, s, 16, 17).pixels, render(empty, s, 16, 17).pixels);
    s.transparent_background = true;
    EXPECT_EQ(pixel_at(render(doc, s, 16, 17), 3, 3)[3], 0);
}

TEST(RaycastShading, TransparentBackgroundOnlyWhereNothingIsHit) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 1.0f);
    RaycastSettings s = test::facing_settings();
    s.transparent_background = true;
    const Image img = render(doc, s);
    EXPECT_EQ(pixel_at(img, 0, 0)[3], 0);
    EXPECT_EQ(pixel_at(img, 16, 16)[3], 255);
}

TEST(SkyColour, GroundBelowSkyAboveWithDither) {
    RaycastSettings s;
    s.camera.eye = {0, 0, 10};
    s.camera.target = {0, 1, 0};  // steeply down: every pixel looks at the ground
    const ScreenProjection pj = make_screen_projection(s.camera, 16, 16);
    const float horizon = horizon_height(pj);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            const auto c = sky_colour(pj, horizon, 16, 16, x, y);
            EXPECT_FLOAT_EQ(c[0], 191.0f + test::bayer_dither(x, y));
            EXPECT_FLOAT_EQ(c[2], 198.0f + test::bayer_dither(x, y));
        }
    }
    // Looking straight up the whole frame is sky, and the horizon helper gives the far value.
    RaycastSettings up;
    up.camera.eye = {0, 0, 0};
    up.camera.target = {0, 0, 1};
    up.camera.up = {0, 1, 0};
    const ScreenProjection pu = make_screen_projection(up.camera, 8, 8);
    EXPECT_EQ(horizon_height(pu), -1e6f);
    const auto top = sky_colour(pu, horizon_height(pu), 8, 8, 0, 0);
    EXPECT_GT(top[1], 154.0f);
    EXPECT_LT(top[1], 229.25f + 1.0f);
}

// A frame that meets no surface shows the sky pixel for pixel as sky_colour gives it, though
// the bands work out each column's and each row's share of it once: cameras level, tilted,
// rolled and looking straight up or down, every lighting preset's sky and the plain one (also
// for a number that names no preset), frame sizes that do not divide into the bands evenly,
// on one band and on many.
TEST(SkyColour, FramesWithoutSurfacesShowTheSkyOfEveryPixel) {
    const struct {
        Vec3 eye;
        Vec3 target;
        Vec3 up;
        float fov;
    } cameras[] = {
        {{0, -10, 2}, {0, 0, 2}, {0, 0, 1}, 45.0f},     // level: horizon across the middle
        {{3, -8, 6}, {0, 0, 1}, {0, 0, 1}, 60.0f},      // tilted down
        {{0, -10, 1}, {2, 0, 4}, {0.3f, 0, 1}, 35.0f},  // rolled, looking up
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 45.0f},       // straight up
        {{0, 0, 10}, {0, 0.01f, 0}, {0, 1, 0}, 90.0f},  // straight down
    };
    const RenderLists nothing;
    for (const auto& cam : cameras) {
        for (const std::int32_t mood : {-1, 0, 1, 2, 3, 4, 7}) {
            for (const auto& [w, h] : {std::pair{97, 61}, std::pair{64, 64}, std::pair{131, 33}}) {
                for (const std::int32_t threads : {1, 5}) {
                    SCOPED_TRACE(testing::Message() << "mood " << mood << ", " << w << " x " << h
                                                    << ", " << threads << " bands");
                    test::ThreadOverride force(threads);
                    RaycastSettings s;
                    s.camera.eye = cam.eye;
                    s.camera.target = cam.target;
                    s.camera.up = cam.up;
                    s.camera.fov = cam.fov;
                    s.sky_mood = mood;
                    Image out;
                    ASSERT_TRUE(
                        render_scene(out, nothing, s, w, h, 1.0f, nullptr, ShadeOptions(s)));
                    const ScreenProjection pj = make_screen_projection(s.camera, w, h);
                    const float horizon = horizon_height(pj);
                    int wrong = 0;
                    for (std::int32_t y = 0; y < h; ++y) {
                        for (std::int32_t x = 0; x < w; ++x) {
                            const auto sky = sky_colour(pj, horizon, w, h, x, y, mood);
                            const Pixel p = pixel_at(out, x, y);
                            const std::uint8_t want[3] = {
                                static_cast<std::uint8_t>(std::min(sky[0], 255.0f)),
                                static_cast<std::uint8_t>(std::min(sky[1], 255.0f)),
                                static_cast<std::uint8_t>(std::min(sky[2], 255.0f))};
                            if ((p[0] != want[0] || p[1] != want[1] || p[2] != want[2] ||
                                 p[3] != 255) &&
                                ++wrong <= 3) {
                                ADD_FAILURE() << "pixel " << x << "," << y;
                            }
                        }
                    }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
}

TEST(Fog, FarthestTurnsToSkyNearestStays) {
    Image img;
    img.reset(3, 1);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 10;
        img.pixels[i + 1] = 20;
        img.pixels[i + 2] = 30;
        img.pixels[i + 3] = 255;
    }
    const std::vector<float> depth = {1e-3f, 10.0f, 1e30f};
    RaycastSettings s = test::facing_settings();
    apply_fog(img, depth, s, 1.0f);
    const ScreenProjection pj = make_screen_projection(s.camera, 3, 1);
    const auto far = sky_colour(pj, horizon_height(pj), 3, 1, 1, 0);
    EXPECT_EQ(pixel_at(img, 0, 0), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(pixel_at(img, 1, 0)[0], static_cast<int>(far[0]));
    EXPECT_EQ(pixel_at(img, 1, 0)[2], static_cast<int>(far[2]));
    EXPECT_EQ(pixel_at(img, 2, 0), (Pixel{10, 20, 30, 255}));  // no surface: unchanged
    // No amount, or a depth buffer of the wrong size: nothing happens.
    Image copy = img;
    apply_fog(copy, depth, s, 0.0f);
    apply_fog(copy, {1.0f}, s, 1.0f);
    EXPECT_EQ(copy.pixels, img.pixels);
}

}  // namespace
}  // namespace zelkor
