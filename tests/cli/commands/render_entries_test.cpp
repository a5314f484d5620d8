// The console's render entries: the fast path-trace reset, the mesh trace with the tracer's
// own section, and the activation of the first section plane.
#include "cli/commands/render_entries.h"

#include <gtest/gtest.h>

#include "support/box_mesh.h"

namespace zelkor {
namespace {

TEST(FastPathTraceSettings, KeepsTheSizeAndResetsEverythingElse) {
    struct Row {
        std::int32_t width, height, want_width, want_height;
    };
    for (const Row row : {Row{0, 0, 1, 1}, Row{-5, 7, 1, 7}, Row{640, 480, 640, 480}}) {
        PathTraceSettings s(10, 10);
        s.width = row.width;
        s.height = row.height;
        s.samples_per_pixel = 64;
        s.mood = LightingMood::night;
        s.denoise = false;
        s.fast = false;
        s.time_budget_seconds = 9.0;
        s.region_x = 3;
        s.region_y = 4;
        s.region_width = 5;
        s.region_height = 6;
        apply_fast_path_trace_settings(s);
        EXPECT_EQ(s.width, row.want_width) << row.width;
        EXPECT_EQ(s.height, row.want_height) << row.height;
        EXPECT_EQ(s.samples_per_pixel, 4);
        EXPECT_EQ(s.mood, LightingMood::exterior_sun);
        EXPECT_TRUE(s.denoise);
        EXPECT_TRUE(s.fast);
        EXPECT_EQ(s.time_budget_seconds, 0.5);
        EXPECT_EQ(s.region_x, 0);
        EXPECT_EQ(s.region_y, 0);
        EXPECT_EQ(s.region_width, 0);
        EXPECT_EQ(s.region_height, 0);
    }
}

TEST(EnsureActiveSection, ActivatesTheFirstPlaneOrAddsOne) {
    Document empty;
    SectionPlane& added = ensure_active_section(empty);
    ASSERT_EQ(empty.sections.size(), 1u);
    EXPECT_EQ(&added, &empty.sections[0]);
    EXPECT_EQ(added.name, "Section 1");
    EXPECT_EQ(added.point, (Vec3{0, 6, 0}));
    EXPECT_EQ(added.normal, (Vec3{0, 1, 0}));
    EXPECT_TRUE(added.active);

    Document three;
    for (const char* name : {"A", "B", "C"}) three.sections.push_back(SectionPlane{name});
    three.sections[2].active = true;
    SectionPlane& first = ensure_active_section(three);
    EXPECT_EQ(&first, &three.sections[0]);
    ASSERT_EQ(three.sections.size(), 3u);
    EXPECT_TRUE(three.sections[0].active);
    EXPECT_FALSE(three.sections[1].active);
    EXPECT_FALSE(three.sections[2].active);
    EXPECT_EQ(three.active_section(), &three.sections[0]);
}

// The mesh trace uses the tracer's plane as given: with none the box is drawn even though a
// document might hold an active plane, and a plane that cuts the whole box away leaves the
// frame the trace of an empty mesh gives.
TEST(PathTraceOnMesh, UsesTheTracersOwnSectionOnly) {
    Mesh box;
    test::add_box(box, {-1, -1, 0}, {1, 1, 2});
    Mesh nothing;
    Camera camera = default_view_camera();
    camera.eye = {6, -8, 5};
    camera.target = {0, 0, 1};
    PathTraceSettings settings(24, 16);
    settings.time_budget_seconds = 0.0;

    PathTracer plain;
    Image with_box, empty_frame;
    ASSERT_TRUE(run_path_trace_on_mesh(plain, with_box, box, nullptr, camera, settings));
    ASSERT_TRUE(run_path_trace_on_mesh(plain, empty_frame, nothing, nullptr, camera, settings));
    EXPECT_EQ(with_box.width, 24);
    EXPECT_EQ(with_box.height, 16);
    EXPECT_NE(with_box.pixels, empty_frame.pixels);

    SectionPlane away{"cut", {0, 0, -5}, {0, 0, 1}, true};  // discards everything above z = -5
    PathTracer cutting;
    cutting.section = &away;
    Image cut;
    ASSERT_TRUE(run_path_trace_on_mesh(cutting, cut, box, nullptr, camera, settings));
    EXPECT_EQ(cut.pixels, empty_frame.pixels);
}

}  // namespace
}  // namespace zelkor
