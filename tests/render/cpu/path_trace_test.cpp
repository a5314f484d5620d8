// The path tracer: settings and render lights, moods, the frame's thread independence and
// regions, the budget, fast mode, the filter and exposure, hits and ties, section cuts,
// unknown materials and the single-light terms.
#include "render/cpu/path_trace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/material.h"
#include "generators/demo_buildings.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::pixel_at;
using test::Pixel;

// Camera of the shared facing fixture. It is the default of trace_mesh, so a scene seen from
// elsewhere has to pass its own camera.
Camera facing_camera() {
    return test::facing_settings().camera;
}

// The constructor turns on fast mode, the filter and a half-second budget; this turns all three
// off. Without the budget an image can't depend on how fast the machine is, so exact bytes can be
// compared. Tests of the filter or fast mode switch them back on.
PathTraceSettings quiet_settings(std::int32_t w, std::int32_t h) {
    PathTraceSettings s(w, h);
    s.fast = false;
    s.denoise = false;
    s.time_budget_seconds = 0.0;
    return s;
}

// Sizes below one are raised to one, so 0 x -5 becomes 1 x 1, while usable sizes pass unchanged. A
// region width of zero stands for the whole frame.
TEST(PathTraceSettings, ConstructorSizesAndDefaults) {
    struct Case {
        std::int32_t w;
        std::int32_t h;
        std::int32_t ew;
        std::int32_t eh;
    };
    for (const Case c : {Case{0, -5, 1, 1}, Case{2, 1, 2, 1}, Case{640, 360, 640, 360}}) {
        const PathTraceSettings s(c.w, c.h);
        EXPECT_EQ(s.width, c.ew);
        EXPECT_EQ(s.height, c.eh);
    }
    const PathTraceSettings s(4, 4);
    EXPECT_EQ(s.samples_per_pixel, 4);
    EXPECT_EQ(s.mood, LightingMood::exterior_sun);
    EXPECT_TRUE(s.denoise);
    EXPECT_TRUE(s.fast);
    EXPECT_EQ(s.time_budget_seconds, 0.5);
    EXPECT_EQ(s.region_width, 0);
}

// Mood numbers outside the presets still give usable values: 7 has a sun straight overhead and -1
// a fixed blue-grey sky. For exterior_sun, blue falls from 0.95 at height 1 to half of that,
// 0.475, at height -1.
TEST(LightingMoods, SunAndSkyOfEveryMood) {
    EXPECT_NEAR(length(mood_sun_direction(LightingMood::exterior_sun)), 1.0f, 1e-6f);
    EXPECT_EQ(mood_sun_direction(static_cast<LightingMood>(7)), Vec3(0, 0, 1));
    const auto unknown = mood_sky_colour(static_cast<LightingMood>(-1), 0.3f);
    EXPECT_EQ(unknown, (std::array<float, 3>{0.5f, 0.6f, 0.8f}));
    const auto up = mood_sky_colour(LightingMood::exterior_sun, 1.0f);
    EXPECT_FLOAT_EQ(up[2], 0.95f);
    const auto down = mood_sky_colour(LightingMood::exterior_sun, -1.0f);
    EXPECT_FLOAT_EQ(down[2], 0.475f);
    EXPECT_FLOAT_EQ(mood_sky_colour(LightingMood::dusk, 0.0f)[0], 0.22f);
    EXPECT_EQ(mood_sky_colour(LightingMood::night, 0.5f), (std::array<float, 3>{0.02f, 0.03f, 0.06f}));
}

// Four of the six lights can't contribute and are dropped: one disabled, one of zero intensity,
// one black, and one panel of zero width. The point light and the spot remain, in their original
// order, as out[0] and out[1].
TEST(RenderLights, UsableLightsOnly) {
    std::vector<Light> lights(6);
    lights[0].enabled = false;
    lights[1].intensity = 0.0f;
    lights[2].colour = {0.0f, 0.0f, 0.0f};
    lights[3].kind = kLightRect;
    lights[3].size = {0.0f, 2.0f};
    lights[4].direction = {0, 0, 0};  // a point light: kept, travelling along -z
    lights[5].kind = kLightSpot;
    // The inner cone is wider than the outer one, so it is narrowed to 30 degrees and both cosines
    // come out equal.
    lights[5].cone_inner = 50.0f;
    lights[5].cone_outer = 30.0f;
    const auto out = build_render_lights(&lights);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, kLightPoint);
    EXPECT_EQ(out[0].direction, Vec3(0, 0, -1));
    EXPECT_EQ(out[0].area, 0.0f);
    EXPECT_FLOAT_EQ(out[1].cos_inner, out[1].cos_outer);
    EXPECT_NEAR(out[1].cos_outer, std::cos(30.0 * 3.14159265 / 180.0), 1e-6);
    EXPECT_TRUE(build_render_lights(nullptr).empty());
    Light wide;
    wide.kind = kLightSpot;
    // Outer angles are limited to 89.9 degrees, which keeps the cone's cosine above zero.
    wide.cone_outer = 120.0f;
    const std::vector<Light> one{wide};
    const auto w = build_render_lights(&one);
    EXPECT_NEAR(w[0].cos_outer, std::cos(89.9f * 3.1415927f / 180.0f), 1e-7f);
}

// The returned axes are half the panel's size, measured from its centre. With n = (0, 0, -1), up x
// n is (-1, 0, 0), and half the width of 4 makes it (-2, 0, 0). The direction's length of 2 has no
// effect.
TEST(RenderLights, RectPanelAxes) {
    Light l;
    l.kind = kLightRect;
    l.direction = {0, 0, -2};
    l.up = {0, 1, 0};
    l.size = {4.0f, 2.0f};
    const auto [u, v] = rect_light_axes(l);
    EXPECT_EQ(v, Vec3(0, 1, 0));   // height along the up vector
    EXPECT_EQ(u, Vec3(-2, 0, 0));  // width along up x n
    // An up vector parallel to the direction: a reference axis gives the panel.
    l.up = {0, 0, 1};
    const auto [u2, v2] = rect_light_axes(l);
    // Any reference axis will do, so just the half lengths 2 and 1 and the right angle between
    // them are checked, not where they point.
    EXPECT_NEAR(length(u2), 2.0f, 1e-6f);
    EXPECT_NEAR(length(v2), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(u2, v2), 0.0f, 1e-6f);
    const std::vector<Light> list{l};
    const auto rl = build_render_lights(&list);
    ASSERT_EQ(rl.size(), 1u);
    // Four times the product of the half lengths, 4 * 2 * 1, which equals the full 4 by 2 panel.
    EXPECT_FLOAT_EQ(rl[0].area, 8.0f);
}

// With nothing to hit, all pixels get the same night sky, (0.02, 0.03, 0.06). Scaling blue by 255
// alone would give 15, so the expected 14 also pins the compression applied before colours become
// bytes.
TEST(PathTrace, EmptySceneShowsTheMoodsSky) {
    Document doc;
    PathTraceSettings s = quiet_settings(8, 6);
    s.mood = LightingMood::night;
    PathTracer tracer;
    Image out;
    ASSERT_TRUE(tracer.run_path_trace(out, doc, nullptr, facing_camera(), s));
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel_at(out, x, y), (Pixel{5, 7, 14, 255}));
}

TEST(PathTrace, RefusesOversizedRegionsAndBadCameras) {
    Document doc;
    PathTracer tracer;
    Image out;
    // One row more than a 16384 square, 268,451,840 pixels. The size check applies to the region
    // to be rendered, so the same frame is accepted once a 100 x 2 region is set.
    PathTraceSettings big = quiet_settings(16384, 16385);
    EXPECT_FALSE(tracer.run_path_trace(out, doc, nullptr, facing_camera(), big));
    EXPECT_TRUE(out.pixels.empty());
    big.region_width = 100;  // a small region of a huge frame is fine
    big.region_height = 2;
    EXPECT_TRUE(tracer.run_path_trace(out, doc, nullptr, facing_camera(), big));
    EXPECT_EQ(out.width, 100);
    Camera bad = facing_camera();
    // The image still holds the 100 x 2 result here, so finding it empty afterwards shows that a
    // refused call clears old pixels.
    bad.fov = std::nanf("");
    EXPECT_FALSE(tracer.run_path_trace(out, doc, nullptr, bad, quiet_settings(4, 4)));
    EXPECT_TRUE(out.pixels.empty());
}

TEST(PathTrace, RegionSizes) {
    Document doc;
    PathTracer tracer;
    struct Case {
        std::int32_t rx, ry, rw, rh;
        std::int32_t w, h;
    };
    // In a 40 x 30 frame, a region from (10, 10) is cut at the far edges to 30 x 20. A zero width
    // selects the whole frame, whatever the other values. An origin outside is moved inside before
    // the size is cut: x = -3 becomes 0 and keeps its width of 4, y = 99 becomes 29 and leaves one
    // row.
    for (const Case c : {Case{10, 10, 50, 50, 30, 20}, Case{5, 5, 0, 10, 40, 30},
                         Case{-3, 99, 4, 4, 4, 1}}) {
        PathTraceSettings s = quiet_settings(40, 30);
        s.region_x = c.rx;
        s.region_y = c.ry;
        s.region_width = c.rw;
        s.region_height = c.rh;
        Image out;
        ASSERT_TRUE(tracer.run_path_trace(out, doc, nullptr, facing_camera(), s));
        EXPECT_EQ(out.width, c.w);
        EXPECT_EQ(out.height, c.h);
    }
}

// A furnished scene with a panel and a spot added, for comparing renders of the same content. The
// library must be declared before the document, because members are initialised in that order and
// the document's initialiser takes its address.
struct LitScene {
    MaterialLibrary lib = default_material_library();
    Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &lib, true);
    LitScene() {
        Light rect;
        rect.kind = kLightRect;
        rect.position = {2.5f, -3.0f, 4.0f};
        rect.direction = {0.0f, 1.0f, -0.5f};
        rect.size = {2.0f, 1.0f};
        rect.intensity = 3.0f;
        doc.add_light(rect);
        Light spot;
        spot.kind = kLightSpot;
        spot.position = {0.0f, -4.0f, 3.0f};
        spot.direction = {0.3f, 1.0f, -0.4f};
        doc.add_light(spot);
    }
    // The thread override is a local object, so it lasts for this one render. A new tracer each
    // time keeps state of an earlier render out of the comparison.
    Image render(const PathTraceSettings& s, std::int32_t threads) const {
        test::ThreadOverride force(threads);
        PathTracer tracer;
        Image out;
        EXPECT_TRUE(tracer.run_path_trace(out, doc, &lib, doc.view, s));
        return out;
    }
};

// Equal bytes need the random samples to depend on the pixel and sample, not on which thread takes
// a row or when. Both full and fast mode are checked.
TEST(PathTrace, SameBytesOnAnyThreadCountAndRegionsEqualTheirCrop) {
    const LitScene scene;
    PathTraceSettings s = quiet_settings(128, 72);
    s.samples_per_pixel = 3;
    s.denoise = true;
    const Image one = scene.render(s, 1);
    EXPECT_TRUE(test::save_render(one, "townhouse_path_trace"));
    for (const std::int32_t n : {3, 16}) EXPECT_TRUE(scene.render(s, n).pixels == one.pixels) << n;
    PathTraceSettings fast = s;
    fast.fast = true;
    const Image fast_one = scene.render(fast, 1);
    EXPECT_TRUE(scene.render(fast, 16).pixels == fast_one.pixels);
    // A region is its crop of the full frame, one filtered pixel in from its border.
    PathTraceSettings region = s;
    // Region pixel (1, 1) is frame pixel (41, 21). They match only if rays and random samples
    // follow frame coordinates instead of region ones. The border is left out because the filter
    // reads neighbours there that the region doesn't hold.
    region.region_x = 40;
    region.region_y = 20;
    region.region_width = 50;
    region.region_height = 30;
    const Image part = scene.render(region, 4);
    ASSERT_EQ(part.width, 50);
    for (std::int32_t y = 1; y < 29; ++y)
        for (std::int32_t x = 1; x < 49; ++x)
            ASSERT_EQ(pixel_at(part, x, y), pixel_at(one, x + 40, y + 20)) << x << "," << y;
}

// The budget is turned off because a time limit could end the two renders at different rows and
// make them differ for another reason.
TEST(PathTrace, FastModeCapsSamplesAtFour) {
    const LitScene scene;
    PathTraceSettings four(64, 36);
    four.time_budget_seconds = 0.0;
    four.samples_per_pixel = 4;
    PathTraceSettings many = four;
    many.samples_per_pixel = 32;
    EXPECT_TRUE(scene.render(four, 2).pixels == scene.render(many, 2).pixels);
    // With fast mode off, 4 and 32 samples must differ. Otherwise the equality above would also
    // hold if the sample count were ignored.
    many.fast = false;
    four.fast = false;
    EXPECT_FALSE(scene.render(four, 2).pixels == scene.render(many, 2).pixels);
}

// Calls the row loop directly, with a clock that has already run out, so where it stops is exact.
// The scene is empty, and alpha tells the rows apart: 255 where a row was rendered, 0 where it was
// not.
TEST(PathTrace, BudgetStopsAtRowsThatAreMultiplesOfFour) {
    std::vector<TraceTriangle> tris;
    RayBvh bvh;
    bvh.build();
    Image out;
    out.reset(4, 12);
    std::atomic<bool> stop{false};
    TraceContext ctx;
    ctx.triangles = &tris;
    ctx.bvh = &bvh;
    ctx.forward = {0, 1, 0};
    ctx.right = {1, 0, 0};
    ctx.up = {0, 0, 1};
    ctx.width = 4;
    ctx.height = 12;
    ctx.frame_width = 4;
    ctx.frame_height = 12;
    ctx.has_budget = true;
    ctx.budget_seconds = 1.0;
    ctx.start_ns = 0;  // the clock's epoch: the budget ran out long ago
    ctx.stop = &stop;
    ctx.out = &out;
    path_trace_rows(ctx, 1, 6);  // rows 1..3 render, row 4 stops
    EXPECT_TRUE(stop.load());
    for (std::int32_t y = 0; y < 12; ++y)
        EXPECT_EQ(pixel_at(out, 0, y)[3], (y >= 1 && y <= 3) ? 255 : 0) << y;
    // The flag stays set once the budget has run out. It is cleared so that the clock, not the
    // flag, is what stops the next call at row 8.
    stop = false;
    path_trace_rows(ctx, 8, 12);  // starts on a multiple of 4: nothing
    EXPECT_EQ(pixel_at(out, 0, 8)[3], 0);
    stop = true;
    // Without a budget, and starting at a row that is not a multiple of four, the flag alone can
    // stop this call.
    ctx.has_budget = false;
    path_trace_rows(ctx, 9, 12);  // the stop flag is read before every row
    EXPECT_EQ(pixel_at(out, 0, 9)[3], 0);
}

// The result is the bytes of the empty night sky, 5, 7 and 14, doubled exactly, while alpha stays
// 255. Exposure therefore scales finished bytes, not the colours they came from.
TEST(PathTrace, ExposureAfterTheFilterOnBytes) {
    Document doc;
    PathTraceSettings s = quiet_settings(4, 4);
    s.mood = LightingMood::night;
    PathTracer tracer;
    tracer.exposure = 2.0f;
    Image out;
    ASSERT_TRUE(tracer.run_path_trace(out, doc, nullptr, facing_camera(), s));
    EXPECT_EQ(pixel_at(out, 1, 1), (Pixel{10, 14, 28, 255}));
}

// In a one-row image the neighbours are just left and right. Bytes 4 and 8 are the red of pixels 1
// and 2, the two sides of the hard edge; byte 11 is an alpha, which the filter copies.
TEST(DenoiseBilateral, KeepsHardEdgesSmoothsSmallSteps) {
    Image img;
    img.reset(4, 1);
    const std::uint8_t values[4] = {0, 0, 255, 255};
    for (int x = 0; x < 4; ++x) {
        for (int c = 0; c < 3; ++c) img.pixels[x * 4 + c] = values[x];
        img.pixels[x * 4 + 3] = 77;
    }
    const Image hard = denoise_bilateral(img);
    EXPECT_EQ(hard.pixels[4], 0);
    EXPECT_EQ(hard.pixels[8], 255);  // the black side weighs exp(-41): nothing
    EXPECT_EQ(hard.pixels[11], 77);
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) img.pixels[x * 4 + c] = static_cast<std::uint8_t>(100 + 4 * x);
    // Steps of 4 are small enough for neighbours to count, so the ends of 100, 104, 108, 112 are
    // pulled inwards: the first rises and the last falls.
    const Image soft = denoise_bilateral(img);
    EXPECT_GT(soft.pixels[0], 100);
    EXPECT_LT(soft.pixels[12], 112);
    const Image empty = denoise_bilateral(Image{});
    EXPECT_TRUE(empty.pixels.empty());
}

// The stored normal is +z. A ray travelling along +z meets the back, so the normal is returned
// flipped; one from above gets it unchanged. Shading can then rely on a normal that faces the ray.
TEST(TraceTriangle, BackFacesTurnTowardsTheRay) {
    const TraceTriangle tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0};
    float t = 0.0f;
    Vec3 n;
    ASSERT_TRUE(intersect_trace_triangle({0.2f, 0.2f, -3}, {0, 0, 1}, tri, t, n));
    EXPECT_EQ(n, Vec3(0, 0, -1));
    ASSERT_TRUE(intersect_trace_triangle({0.2f, 0.2f, 3}, {0, 0, -1}, tri, t, n));
    EXPECT_EQ(n, Vec3(0, 0, 1));
    // A hit this near to the origin is rejected, which keeps a ray that starts on a surface from
    // hitting that same surface through rounding.
    EXPECT_FALSE(intersect_trace_triangle({0.2f, 0.2f, 0.00005f}, {0, 0, -1}, tri, t, n));
}

// Renders a bare mesh without a document. The library and the section may both be null; a null
// section leaves the mesh whole.
Image trace_mesh(const Mesh& m, const MaterialLibrary* lib, const SectionPlane* cut,
                 PathTraceSettings s, const Camera& cam = facing_camera()) {
    PathTracer tracer;
    Image out;
    EXPECT_TRUE(path_trace_render(tracer, out, m, lib, cam, s, cut, nullptr));
    return out;
}

TEST(PathTrace, LowerIndexWinsAnEqualDistanceAndUnknownMaterialsAreGrey) {
    MaterialLibrary lib;
    // A plain material takes index 0, so red is 1 and blue is 2, the numbers given to the walls
    // below.
    lib.add(Material{});
    Material red;
    red.albedo = {1, 0, 0};
    lib.add(red);
    Material blue;
    blue.albedo = {0, 0, 1};
    lib.add(blue);
    PathTraceSettings s = quiet_settings(9, 9);
    s.samples_per_pixel = 1;
    s.fast = true;  // pixel centres only
    s.denoise = false;
    // Both walls lie in the same place, so every hit is a tie and the wall added first must show.
    // Swapping the order swaps the colour, which rules out a result that depends on the material
    // or on traversal order.
    for (const auto& [first, second, red_wins] : {std::tuple{1, 2, true}, std::tuple{2, 1, false}}) {
        Mesh m;
        test::add_wall(m, 0.0f, 3.0f, first);
        test::add_wall(m, 0.0f, 3.0f, second);
        const Pixel p = pixel_at(trace_mesh(m, &lib, nullptr, s), 4, 4);
        EXPECT_EQ(p[0] > p[2], red_wins);
    }
    Mesh grey;
    // Index 99 is past the library's three entries. The wall must come out neutral and not black.
    test::add_wall(grey, 0.0f, 3.0f, 99);
    const Pixel g = pixel_at(trace_mesh(grey, &lib, nullptr, s), 4, 4);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    EXPECT_GT(g[0], 0);
}

// A point is cut away when it lies strictly on the side the normal points to. With the plane moved
// to y = 1 and the normal along -y, the wall at y = 0 is at distance +1 and disappears.
TEST(PathTrace, SectionHidesAndUnshadowsTheCutSide) {
    PathTraceSettings s = quiet_settings(9, 9);
    s.samples_per_pixel = 1;
    s.fast = true;
    s.denoise = false;
    s.mood = LightingMood::overcast;
    Mesh m;
    test::add_wall(m, 0.0f, 3.0f);
    SectionPlane plane;
    plane.point = {0, 0, 0};
    plane.normal = {0, -1, 0};
    plane.active = true;
    // The wall lies in the plane: still visible.
    const Image in_plane = trace_mesh(m, nullptr, &plane, s);
    EXPECT_EQ(pixel_at(in_plane, 4, 4), pixel_at(trace_mesh(m, nullptr, nullptr, s), 4, 4));
    // On the normal's side it is gone, showing the sky.
    plane.point = {0, 1, 0};
    const Image cut = trace_mesh(m, nullptr, &plane, s);
    EXPECT_EQ(pixel_at(cut, 4, 4), pixel_at(trace_mesh(Mesh{}, nullptr, nullptr, s), 4, 4));
    // A roof between the sun and a floor shadows it, unless the section cuts the roof away.
    Mesh shade;
    test::add_quad_face(shade, {-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0});
    test::add_quad_face(shade, {-5, -5, 3}, {-5, 5, 3}, {5, 5, 3}, {5, -5, 3});
    Camera down;
    // The eye is below the roof at z = 3, so the roof can't hide the floor from the camera and
    // affects the picture through its shadow alone.
    down.eye = {0, 0, 2};
    down.target = {0, 0, 0};
    down.up = {0, 1, 0};
    const Pixel shadowed = pixel_at(trace_mesh(shade, nullptr, nullptr, s, down), 4, 4);
    SectionPlane roof_cut;
    // The roof is 0.5 beyond this plane and is cut; the floor is 2.5 behind it and stays. The
    // floor brightens only if shadow rays ignore cut geometry as camera rays do.
    roof_cut.point = {0, 0, 2.5f};
    roof_cut.normal = {0, 0, 1};
    roof_cut.active = true;
    const Pixel open = pixel_at(trace_mesh(shade, nullptr, &roof_cut, s, down), 4, 4);
    EXPECT_GT(open[0], shadowed[0]);
}

TEST(SampleLight, ZeroCasesAndTheLitTerms) {
    std::vector<TraceTriangle> tris;
    RayBvh bvh;
    bvh.build();
    const Vec3 p{0, 0, 0};
    const Vec3 n{0, 0, 1};
    RenderLight point;
    point.kind = kLightPoint;
    // Such a light gives nothing, since dividing by a squared distance near zero would give a huge
    // value.
    point.position = {0, 0, 0.00005f};  // closer than 1e-4
    EXPECT_EQ(sample_light(point, p, n, tris, bvh, nullptr, 1, 0, 0, 1), (std::array<float, 3>{}));
    point.position = {0, 0, 2};
    const auto lit = sample_light(point, p, n, tris, bvh, nullptr, 1, 0, 0, 1);
    EXPECT_FLOAT_EQ(lit[0], 0.25f);  // cos 1 over distance squared 4
    // Copied from the point light, so it hangs straight above p. Its axis is at a right angle to
    // the way down, cosine 0, well outside the outer cone's cosine of about 0.88.
    RenderLight spot = point;
    spot.kind = kLightSpot;
    spot.direction = {1, 0, 0};  // pointing away from p
    spot.cos_outer = std::cos(0.5f);
    spot.cos_inner = std::cos(0.3f);
    EXPECT_EQ(sample_light(spot, p, n, tris, bvh, nullptr, 1, 0, 0, 1), (std::array<float, 3>{}));
    RenderLight rect;
    rect.kind = kLightRect;
    rect.position = {0, 0, 2};
    rect.direction = {0, 0, 1};  // emits upwards: p sees its back
    // Half axes of 0.5 make a 1 x 1 panel, so the area set below has to be 1 to agree with them.
    rect.half_axis_u = {0.5f, 0, 0};
    rect.half_axis_v = {0, 0.5f, 0};
    rect.area = 1.0f;
    EXPECT_EQ(sample_light(rect, p, n, tris, bvh, nullptr, 7, 0, 0, 4), (std::array<float, 3>{}));
    rect.direction = {0, 0, -1};
    EXPECT_GT(sample_light(rect, p, n, tris, bvh, nullptr, 7, 0, 0, 4)[0], 0.0f);
    // Light from a direction has no distance to fall off with, so facing it squarely gives the
    // full 1.0.
    RenderLight sun;
    sun.direction = {0, 0, -1};
    EXPECT_FLOAT_EQ(sample_light(sun, p, n, tris, bvh, nullptr, 1, 0, 0, 1)[1], 1.0f);
    // An occluder between the point and the light blocks it.
    tris.push_back({{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, {0, 0, 1}, 0});
    // The first hierarchy was built empty and would not find the new triangle, so a second one is
    // built. Item number 0 must be the triangle's index in the list. The triangle crosses the line
    // from p to the light at z = 1, halfway up.
    RayBvh blocked;
    Aabb box;
    box.include_point(tris[0].p0);
    box.include_point(tris[0].p1);
    box.include_point(tris[0].p2);
    blocked.add_item(0, box);
    blocked.build();
    EXPECT_EQ(sample_light(point, p, n, tris, blocked, nullptr, 1, 0, 0, 1), (std::array<float, 3>{}));
    // Zero maps to itself, so a zero seed stays zero until something else is mixed in.
    EXPECT_EQ(mix_hash32(0), 0u);
    EXPECT_NE(mix_hash32(1), mix_hash32(2));
}

}  // namespace
}  // namespace zelkor
