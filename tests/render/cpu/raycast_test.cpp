// The ray-caster's entries and pipeline: refused sizes and cameras, supersampling, bands and
// their thread independence, the built-in townhouse frame, and the post passes' order.
#include "render/cpu/raycast.h"

#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/document/material.h"
#include "core/view/camera.h"
#include "generators/demo_buildings.h"
#include "render/cpu/raycast_shade.h"
#include "render/cpu/render_bands.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::pixel_at;

// Runs the ray-caster from a Document or a single Mesh to finished pixels, and tests the row
// splitting that spreads work over threads. Most frames start from test::facing_settings, and many
// expected pixels are exact bytes. An entry that refuses its input returns false and leaves the
// image empty, even if it held pixels before. The band tests call run_row_bands and run_row_groups
// directly under a ThreadOverride; the townhouse test uses the same override to show that the
// thread count leaves the picture unchanged.
TEST(RaycastEntries, RefuseSizesWithoutAllocating) {
    Document doc;
    const RaycastSettings s = test::facing_settings();
    struct Case {
        std::int32_t w;
        std::int32_t h;
    };
    // Zero and negative sides come first. 16385 x 16384 is one column past 16384 x 16384, or
    // 268435456 pixels, and 2147483647 x 2 does not fit a signed 32-bit product.
    const Case cases[] = {{0, 10}, {10, 0}, {-1, 5}, {16385, 16384}, {2147483647, 2}};
    for (const Case& c : cases) {
        Image out;
        // Starts with pixels in it, so the empty result below proves that a refusal clears the
        // image rather than leaving it untouched.
        out.reset(2, 2);
        EXPECT_FALSE(raycast_image(s, out, doc, nullptr, c.w, c.h, 1.0f)) << c.w << "x" << c.h;
        EXPECT_TRUE(out.pixels.empty());
        EXPECT_EQ(out.width, 0);
        Image mesh_out;
        EXPECT_FALSE(raycast_mesh_image(s, mesh_out, doc.model_mesh(), c.w, c.h, 1.0f));
        EXPECT_TRUE(mesh_out.pixels.empty());
    }
    // The console's largest frame with 8x supersampling overflows 32-bit sizes: refused.
    Image out;
    // Each side grows to 131072, and their product is 2 to the power 34, which wraps to exactly 0
    // in 32 bits and would slip under an upper limit.
    EXPECT_FALSE(raycast_image_supersampled(s, out, doc, nullptr, 16384, 16384, 8));
    EXPECT_TRUE(out.pixels.empty());
    // 8193 x 8192 is a modest frame by itself; doubled it is 16386 x 16384, so the limit has to be
    // tested on the enlarged size.
    EXPECT_FALSE(raycast_image_supersampled(s, out, doc, nullptr, 8193, 8192, 2));
    // Here a single side times the factor already overflows 32 bits, before any area is formed.
    EXPECT_FALSE(raycast_image_supersampled(s, out, doc, nullptr, 100, 100, 2147483647));
}

TEST(RaycastEntries, RefuseNonFiniteCamerasButDrawDegenerateOnes) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 4; ++k) {
        RaycastSettings s = test::facing_settings();
        // One field is spoiled per round, so each has to be caught by itself. The infinite
        // ortho_height is refused although this test does not turn ortho on.
        if (k == 0) s.camera.eye.x = nan;
        if (k == 1) s.camera.target.z = inf;
        if (k == 2) s.camera.fov = nan;
        if (k == 3) s.camera.ortho_height = inf;
        Image out;
        EXPECT_FALSE(raycast_image(s, out, doc, nullptr, 8, 8, 1.0f)) << k;
        EXPECT_TRUE(out.pixels.empty());
    }
    // Eye on the target, up along the view, zero field of view, huge field of view: finite
    // values draw something sane (every alpha set) without crashing.
    for (int k = 0; k < 4; ++k) {
        RaycastSettings s = test::facing_settings();
        // Edges, axes and the scale figure are switched on so that these extras also meet the
        // degenerate projections, not just the wall.
        s.show_edges = true;
        s.world_axes = true;
        s.scale_figure = true;
        // The view direction has zero length here, so dividing by its length would give NaN.
        if (k == 0) s.camera.target = s.camera.eye;
        // Up parallel to the view makes their cross product zero, which leaves no sideways
        // direction to derive from it.
        if (k == 1) s.camera.up = {0.0f, 1.0f, 0.0f};
        if (k == 2) s.camera.fov = 0.0f;
        // Huge but still finite, so it passes the check that refuses infinity and has to be coped
        // with later.
        if (k == 3) s.camera.fov = 1e30f;
        Image out;
        ASSERT_TRUE(raycast_image(s, out, doc, nullptr, 16, 16, 1.0f)) << k;
        // Pixels are four bytes with alpha last, so the walk starts at byte 3 and steps by 4.
        for (std::size_t i = 3; i < out.pixels.size(); i += 4) EXPECT_EQ(out.pixels[i], 255) << k;
    }
}

TEST(RaycastEntries, OnePixelAndEmptyScenesShowTheSky) {
    Document doc;
    const RaycastSettings s = test::facing_settings();
    Image out;
    ASSERT_TRUE(raycast_image(s, out, doc, nullptr, 3, 3, 1.0f));
    // The middle row lies exactly on the horizon: sky (191.25, 229.25, 245.25) plus the dither.
    for (std::int32_t x = 0; x < 3; ++x) {
        // The dither depends on the pixel's position and is added before the cast cuts off the
        // fraction, so the expected value needs the same x and row.
        const float d = test::bayer_dither(x, 1);
        const test::Pixel p = pixel_at(out, x, 1);
        EXPECT_EQ(p[0], static_cast<int>(191.25f + d)) << x;
        EXPECT_EQ(p[1], static_cast<int>(229.25f + d)) << x;
        EXPECT_EQ(p[2], static_cast<int>(245.25f + d)) << x;
        EXPECT_EQ(p[3], 255);
    }
    // The bottom row looks below the horizon: ground grey.
    EXPECT_EQ(pixel_at(out, 0, 2), (test::Pixel{191, 191, 198, 255}));
    // One by one is the smallest frame accepted, as a zero side is refused.
    Image one;
    ASSERT_TRUE(raycast_image(s, one, doc, nullptr, 1, 1, 1.0f));
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(pixel_at(one, 0, 0)[3], 255);
}

TEST(RaycastEntries, SupersamplingRendersLargerAndAverages) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 1.0f);
    RaycastSettings s = test::facing_settings();
    s.show_edges = true;
    struct Case {
        std::int32_t factor;
        std::int32_t used;
    };
    // A factor of 1 is raised to 2: the 20 x 12 frame is rendered at 40 x 24 and averaged down.
    // Factors 2 and 3 are used as given.
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{3, 3}}) {
        Image big;
        // The last argument is the scale. It matches the enlargement, so marks sized in pixels,
        // such as the selection dots, keep their size after the averaging.
        ASSERT_TRUE(raycast_render(s, big, doc, nullptr, 20 * c.used, 12 * c.used,
                                   static_cast<float>(c.used)));
        Image expected;
        ASSERT_TRUE(downsample_image(expected, big, 20, 12, c.used));
        Image out;
        ASSERT_TRUE(raycast_image_supersampled(s, out, doc, nullptr, 20, 12, c.factor));
        EXPECT_EQ(out.width, 20);
        EXPECT_EQ(out.height, 12);
        // Equal bytes mean the supersampled entry amounts to these two steps, a large render and
        // then the downsampling.
        EXPECT_EQ(out.pixels, expected.pixels) << c.factor;
    }
}

TEST(RaycastCamera, OrthographicRaysAreParallel) {
    Camera cam = test::facing_settings().camera;
    cam.ortho = true;
    cam.ortho_height = 6.0f;
    const ScreenProjection pj = make_screen_projection(cam, 40, 30);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{17, 29}}) {
        const Ray r = pj.ray(static_cast<float>(x), static_cast<float>(y));
        // Compared exactly: in orthographic mode the position of a pixel moves the ray's origin
        // and leaves its direction alone.
        EXPECT_EQ(r.direction, pj.forward);
        // The one-off helper takes the camera and the frame size directly, and has to agree bit
        // for bit with the prepared projection.
        const Ray same = ray_through_pixel(cam, 40, 30, static_cast<float>(x), static_cast<float>(y));
        EXPECT_EQ(same.origin, r.origin);
        EXPECT_EQ(same.direction, r.direction);
    }
    // The top-left pixel's ray starts left and up of the eye by the half extents.
    const Ray corner = pj.ray(0.0f, 0.0f);
    // Half the height is 3, and 40/30 of that gives a half width of 4. Pixel centres lie half a
    // pixel inside the border, so the first ray starts at x = -0.975 x 4 = -3.9 and z = 2.9.
    EXPECT_NEAR(corner.origin.x, -(1.0f - 1.0f / 40.0f) * 4.0f, 1e-5f);
    EXPECT_NEAR(corner.origin.z, (1.0f - 1.0f / 30.0f) * 3.0f, 1e-5f);
}

TEST(RenderBands, SmallFramesStayOnTheCallingThread) {
    // The threshold is 4096 pixels, met exactly by 64 x 64; 64 x 63 has 4032.
    EXPECT_TRUE(frame_is_threaded(64, 64));
    EXPECT_FALSE(frame_is_threaded(64, 63));
    // Enough pixels, but a single row cannot be split into bands. The same count in two rows, 2048
    // x 2, is threaded.
    EXPECT_FALSE(frame_is_threaded(4096, 1));
    EXPECT_FALSE(frame_is_threaded(1, 1));
    EXPECT_TRUE(frame_is_threaded(2048, 2));
}

TEST(RenderBands, BandSizesAndCoverage) {
    struct Case {
        std::int32_t threads;
        std::int32_t rows;
        std::int32_t bands;
        std::int32_t first_size;
    };
    // 64 rows on 8 threads: 8 bands of 8; 10 rows on 4: ceil 3 -> 3, 3, 3, 1; 5 rows on 16:
    // bands of 1, only 5 of them; 0 threads is the hardware count, clamped to [1, 16].
    const Case cases[] = {{8, 64, 8, 8}, {4, 10, 4, 3}, {16, 5, 5, 1}, {1, 64, 1, 64},
                          {40, 64, 16, 4}};
    // In the last case 40 threads are clamped to 16, so 64 rows give 16 bands of 4.
    for (const Case& c : cases) {
        test::ThreadOverride force(c.threads);
        EXPECT_EQ(render_thread_count(), std::min(c.threads, 16));
        // Plain ints are enough while bands do not share rows, since each then writes its own
        // elements. The counts are read right after the call, so run_row_bands must not return
        // before its bands have finished.
        std::vector<int> covered(static_cast<std::size_t>(c.rows), 0);
        std::vector<std::pair<int, int>> seen(16, {-1, -1});
        const std::int32_t n = run_row_bands(c.rows, true, [&](std::int32_t first, std::int32_t end) {
            for (std::int32_t r = first; r < end; ++r) ++covered[static_cast<std::size_t>(r)];
            // Just the band that starts at row 0 writes this slot, so threads do not compete for
            // it.
            if (first == 0) seen[0] = {first, end};
        });
        EXPECT_EQ(n, c.bands) << c.threads << " " << c.rows;
        EXPECT_EQ(seen[0].second, c.first_size);
        for (int v : covered) EXPECT_EQ(v, 1);
    }
    test::ThreadOverride force(8);
    // With threading switched off, all rows go to one band in spite of the override of 8.
    EXPECT_EQ(run_row_bands(64, false, [](std::int32_t, std::int32_t) {}), 1);
    EXPECT_EQ(run_row_bands(0, true, [](std::int32_t, std::int32_t) {}), 0);
    set_render_thread_override(0);
    // The hardware count differs between machines, so just its range can be checked.
    EXPECT_GE(render_thread_count(), 1);
    EXPECT_LE(render_thread_count(), 16);
}

TEST(RenderBands, RowGroupsCoverEveryRowOnce) {
    struct Case {
        std::int32_t threads;
        std::int32_t rows;
        std::int32_t group;
        bool threaded;
    };
    // More groups than threads, fewer groups than threads, a last group cut short, a group of
    // 0 read as 1, and the calling thread alone (one call over all rows).
    const Case cases[] = {{8, 720, 4, true}, {16, 5, 4, true}, {3, 10, 3, true},
                          {4, 9, 0, true},   {1, 64, 4, true}, {8, 64, 4, false}};
    for (const Case& c : cases) {
        test::ThreadOverride force(c.threads);
        // Atomic, so that a row handed to two threads by mistake counts as 2 instead of losing an
        // increment in a race.
        std::vector<std::atomic<int>> covered(static_cast<std::size_t>(c.rows));
        std::atomic<int> calls{0};
        run_row_groups(c.rows, c.threaded, c.group, [&](std::int32_t first, std::int32_t end) {
            for (std::int32_t r = first; r < end; ++r) ++covered[static_cast<std::size_t>(r)];
            ++calls;
        });
        for (const std::atomic<int>& v : covered)
            EXPECT_EQ(v.load(), 1) << c.threads << " " << c.rows;
        const std::int32_t group = std::max(c.group, 1);
        // Rounds up: 720 rows in fours make 180 calls, 5 rows in fours make 2, and 10 rows in
        // threes make 4, the last with a single row. A group of 0 gives 9 calls for 9 rows.
        const int expected = c.threads > 1 && c.threaded ? (c.rows + group - 1) / group : 1;
        EXPECT_EQ(calls.load(), expected) << c.threads << " " << c.rows;
    }
    // With no rows the callback must not run at all, not even with an empty range.
    run_row_groups(0, true, 4, [](std::int32_t, std::int32_t) { ADD_FAILURE(); });
}

// A band that runs out of memory on its own thread hands the failure to the caller, for
// any thread count, instead of ending the process.
TEST(RenderBands, ABandsBadAllocReachesTheCaller) {
    // An exception that leaves a std::thread's function calls std::terminate, so the failure has
    // to be caught on the worker and thrown again on the caller. A count of 1 covers the case
    // without splitting.
    for (const std::int32_t threads : {1, 2, 4, 8}) {
        test::ThreadOverride force(threads);
        EXPECT_THROW(run_row_bands(64, true,
                                   [](std::int32_t first, std::int32_t end) {
                                       // Picks the band holding row 40 however the rows are split:
                                       // 0 to 64 on one thread, 32 to 48 on four. Exactly one band
                                       // throws.
                                       if (first <= 40 && 40 < end) throw std::bad_alloc();
                                   }),
                     std::bad_alloc)
            << threads;
        EXPECT_THROW(run_row_groups(720, true, 4,
                                    [](std::int32_t first, std::int32_t end) {
                                        // Row 36 opens the tenth group of four, so groups before
                                        // and after it finish normally; on one thread the single
                                        // call over all rows throws.
                                        if (first <= 36 && 36 < end) throw std::bad_alloc();
                                    }),
                     std::bad_alloc)
            << threads;
    }
}

// Renders the document's own view with a forced thread count, which stays in force until the
// function returns. The check is an EXPECT because googletest's fatal ASSERT macros cannot be used
// in a function that returns a value.
Image townhouse_frame(const Document& doc, const MaterialLibrary& lib, std::int32_t threads) {
    test::ThreadOverride force(threads);
    RaycastSettings s;
    s.set_materials(lib);
    s.set_camera(doc.view);
    Image out;
    EXPECT_TRUE(raycast_image(s, out, doc, nullptr, 640, 360, 1.0f));
    return out;
}

TEST(RaycastTownhouse, SameBytesOnAnyThreadCount) {
    const MaterialLibrary lib = default_material_library();
    // Built once and shared by all the renders, so the thread count is the one thing that varies.
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &lib, true);
    const Image one = townhouse_frame(doc, lib, 1);
    ASSERT_EQ(one.width, 640);
    ASSERT_EQ(one.height, 360);
    ASSERT_EQ(one.pixels.size(), 640u * 360u * 4u);
    EXPECT_TRUE(test::save_render(one, "townhouse_raycast"));
    // 360 rows do not divide evenly by 16, which brings in bands of unequal size. The final 1
    // repeats the reference count, to catch results that change from run to run.
    for (const std::int32_t n : {3, 16, 1}) {
        const Image again = townhouse_frame(doc, lib, n);
        EXPECT_TRUE(again.pixels == one.pixels) << n << " threads";
    }
    // Every pixel opaque; over a tenth of the frame is building and over a tenth is sky.
    const ScreenProjection pj = make_screen_projection(doc.view, 640, 360);
    const float horizon = horizon_height(pj);
    std::size_t sky = 0;
    std::size_t background = 0;
    for (std::int32_t y = 0; y < 360; ++y) {
        for (std::int32_t x = 0; x < 640; ++x) {
            const test::Pixel p = pixel_at(one, x, y);
            EXPECT_EQ(p[3], 255);
            const auto bg = sky_colour(pj, horizon, 640, 360, x, y);
            // A pixel counts as background when it equals the recomputed sky colour after the same
            // truncation. A surface that matches by chance is counted too, which the loose limits
            // below allow for.
            const bool is_background = p[0] == static_cast<int>(bg[0]) &&
                                       p[1] == static_cast<int>(bg[1]) &&
                                       p[2] == static_cast<int>(bg[2]);
            if (is_background) ++background;
            // sky_colour also gives the ground below the horizon, so its grey is left out of the
            // sky count.
            if (is_background && !(p[0] == 191 && p[1] == 191 && p[2] == 198)) ++sky;
        }
    }
    const std::size_t total = 640u * 360u;
    EXPECT_GT(sky, total / 10);
    EXPECT_GT(total - background, total / 10);
}

TEST(RaycastPipeline, GuidesKeepTheirColourWhateverTheExposure) {
    Document doc;
    doc.model_mesh().add_guide({-3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0);
    RaycastSettings s = test::facing_settings();
    s.guides_visible = true;
    // Exposure, beauty and vignette would all alter the guide's colour if guides were drawn before
    // those passes.
    s.exposure = 2.0f;
    s.beauty = true;
    s.vignette = 1.0f;
    Image out;
    // An odd height puts the centre of row 16 exactly on the view axis, where the guide lies.
    ASSERT_TRUE(raycast_image(s, out, doc, nullptr, 64, 33, 1.0f));
    // The guide runs through the middle row: its first pixels are on (dashes start on).
    const test::Pixel p = pixel_at(out, 32, 16);
    EXPECT_EQ(p, (test::Pixel{88, 112, 150, 255}));
    // Exposure doubled the sky elsewhere (clamped at 255).
    EXPECT_GE(pixel_at(out, 32, 14)[2], 250);
    // The counter-check: without the guide the same pixel differs, so the colour above did come
    // from the guide.
    s.guides_visible = false;
    Image hidden;
    ASSERT_TRUE(raycast_image(s, hidden, doc, nullptr, 64, 33, 1.0f));
    EXPECT_NE(pixel_at(hidden, 32, 16), p);
}

TEST(RaycastMeshImage, OneMeshInItsOwnCoordinates) {
    Mesh m;
    const std::uint32_t f = test::add_wall(m, 0.0f, 1.0f);
    // Placed at z = -2, clear of the wall, so that neither the face nor its dots cover the guide.
    m.add_guide({-3.0f, 0.0f, -2.0f}, {3.0f, 0.0f, -2.0f}, 0);
    RaycastSettings s = test::facing_settings();
    s.beauty = true;
    s.guides_visible = true;
    s.show_edges = true;
    s.set_highlighted_faces({f});
    Image out;
    ASSERT_TRUE(raycast_mesh_image(s, out, m, 48, 48, 1.0f));
    EXPECT_EQ(out.width, 48);
    // The face is selected: blue dots and a blue outline over it; the guide below it.
    int blue = 0;
    int guide = 0;
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 48; ++x) {
            const test::Pixel p = pixel_at(out, x, y);
            blue += (p[0] < 40 && p[1] < 40 && p[2] > 200) ? 1 : 0;
            guide += p == test::Pixel{88, 112, 150, 255} ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 4);
    EXPECT_GT(guide, 5);
    // Beauty without vignette strength, and vignette without beauty, change nothing.
    s.set_highlighted_faces({});
    Image plain;
    ASSERT_TRUE(raycast_mesh_image(s, plain, m, 48, 48, 1.0f));
    s.beauty = false;
    // Vignette strength with beauty off has to match the reference, which has neither: the
    // vignette takes effect just when beauty is on.
    s.vignette = 1.0f;
    Image no_beauty;
    ASSERT_TRUE(raycast_mesh_image(s, no_beauty, m, 48, 48, 1.0f));
    s.vignette = 0.0f;
    Image reference;
    ASSERT_TRUE(raycast_mesh_image(s, reference, m, 48, 48, 1.0f));
    EXPECT_EQ(no_beauty.pixels, reference.pixels);
    EXPECT_NE(plain.pixels, reference.pixels);  // beauty shading differs
}

TEST(RaycastPipeline, GeometryOutsideTheEditContextIsFaded) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 3.0f);
    SceneNode* group = doc.create_group(doc.root(), "G");
    // Kept away from the centre, so pixel 16, 16 shows the root's wall in both renders.
    test::add_wall(group->mesh, -2.0f, 0.2f, 0, 5.0f);  // off to the side
    RaycastSettings s = test::facing_settings();
    s.front_face_colour = {0.25f, 0.25f, 0.25f};
    Image normal;
    ASSERT_TRUE(raycast_image(s, normal, doc, nullptr, 32, 32, 1.0f));
    // Making the group the context puts the root's own mesh outside it, and so the wall in the
    // middle is what fades.
    s.edit_context = group;
    Image faded;
    ASSERT_TRUE(raycast_image(s, faded, doc, nullptr, 32, 32, 1.0f));
    // The root's grey wall (0.25 lit at 1.44 shows sqrt(0.36) = 0.6) fades towards white:
    // 0.25 x 0.32 + 0.6324 lit at 1.44 passes 1.
    const float q = 1.0f * 0.8f + 0.4f;
    // Worked out in float instead of written as 153, because the cast truncates and a product just
    // below 153 would become 152.
    const auto grey = static_cast<std::uint8_t>(std::sqrt(q * q * 0.25f) * 255.0f);
    EXPECT_EQ(pixel_at(normal, 16, 16), (test::Pixel{grey, grey, grey, 255}));
    // The faded colour is 0.08 + 0.6324 = 0.7124, and 1.44 times that is about 1.026, which is
    // clamped to full white.
    EXPECT_EQ(pixel_at(faded, 16, 16), (test::Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace zelkor
