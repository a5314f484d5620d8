// The viewport's pieces that need no context: program texts and the build log, switches,
// matrices and culling, the chunk store's arena bookkeeping and command merging, the entry
// point loader with hidden names, the report texts; and every program source through
// glslangValidator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>

#include "gl_test_support.h"
#include "platform/env.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {
namespace {

// Ties go away from zero: 2.5 with no decimals must give 3, where printf under default rounding
// gives 2. A negative tie moves down, so -0.00005 at four decimals becomes -0.0001, and a value
// too small to show, such as 1e-9 at three decimals, becomes plain zeros.
TEST(GlPrograms, FixedDecimalRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        int n;
        const char* text;
    };
    const Case cases[] = {{0, 4, "0.0000"},          {154, 4, "154.0000"}, {0.05, 4, "0.0500"},
                          {0.4035986, 5, "0.40360"}, {-0.00005, 4, "-0.0001"}, {2.5, 0, "3"},
                          {-2.5, 0, "-3"},           {191.25, 4, "191.2500"}, {1e-9, 3, "0.000"}};
    for (const Case& c : cases) EXPECT_EQ(gl::fixed_decimal(c.value, c.n), c.text) << c.value;
    EXPECT_EQ(gl::glsl_vec3(1, 0.5, -1, 2), "vec3(1.00, 0.50, -1.00)");
}

TEST(GlPrograms, ColourDefinesAndSourceShapes) {
    // The whole text is compared, so the order of the defines and the number of decimals in each
    // are fixed too: the face colours carry five decimals, the others four.
    EXPECT_EQ(gl::colour_defines(),
              "#define SKY_TOP vec3(0.0000, 154.0000, 217.0000)\n"
              "#define SKY_HORIZON vec3(191.2500, 229.2500, 245.2500)\n"
              "#define SKY_OVERSHOOT 0.0500\n"
              "#define GROUND vec3(191.0000, 191.0000, 198.0000)\n"
              "#define GROUND_SHADOW 0.7000\n"
              "#define BACK_FACE vec3(0.40360, 0.51502, 0.60291)\n"
              "#define FRONT_FACE vec3(1.00000, 1.00000, 1.00000)\n"
              "#define SELECT_BLUE vec3(0.0000, 0.0000, 1.0000)\n");
    const std::string frag = gl::fragment_source("void main() {}\n");
    EXPECT_EQ(frag.rfind("#version 330 core\n#define SKY_TOP", 0), 0u);
    EXPECT_NE(frag.find("vec3 zelkor_post("), std::string::npos);
    // The thin program's vertex source differs only by the define after the first line.
    std::string thin = gl::thin_line_vertex_source();
    const std::string define = "#define THIN_LINES 1\n";
    // GLSL wants #version ahead of any other directive, so the define may only follow that line.
    // Its position must equal the length of the first line, 18 characters.
    ASSERT_EQ(thin.find(define), std::string("#version 330 core\n").size());
    // With the define cut out, the two sources must be equal byte for byte, so any other
    // difference between them fails the next check.
    thin.erase(thin.find(define), define.size());
    EXPECT_EQ(thin, gl::line_vertex_source());
    // The wide program's vertex source renames the two varyings and nothing else.
    const std::string wide = gl::wide_line_vertex_source();
    EXPECT_EQ(wide.find("v_world"), std::string::npos);
    EXPECT_EQ(wide.find("v_along"), std::string::npos);
    EXPECT_NE(wide.find("out vec3 g_world;"), std::string::npos);
    // The shadow and ghost fragment stages have no prelude.
    EXPECT_EQ(gl::shadow_fragment_source().find("zelkor_post"), std::string::npos);
    EXPECT_EQ(gl::ghost_fragment_source().find("zelkor_post"), std::string::npos);
    // Attribute locations fixed in the sources.
    const std::string face = gl::face_vertex_source();
    for (const char* loc : {"layout(location = 0) in vec3 a_pos;", "layout(location = 5) in float a_hl;",
                            "layout(location = 10) in vec4 a_inst;"})
        EXPECT_NE(face.find(loc), std::string::npos) << loc;
}

// Writes each source to its own file, runs the validator on it through the shell and shows the
// captured log when the exit status is not zero. A missing validator fails the test instead of
// skipping it.
TEST(GlPrograms, EverySourceIsAcceptedByTheReferenceCompiler) {
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
        GTEST_FAIL() << "glslangValidator missing (glslang-tools)";
    test::TempDir dir;
    std::map<std::string, int> counts;
    for (const gl::ShaderSource& s : gl::all_shader_sources()) {
        // The validator picks the shader stage from the file extension, so the extension has to
        // follow the stage.
        const char* ext = s.stage == gl::ShaderStage::Vertex     ? "vert"
                          : s.stage == gl::ShaderStage::Fragment ? "frag"
                                                                 : "geom";
        const std::string path =
            (dir.path / ("s" + std::to_string(counts[ext]++) + "." + ext)).string();
        // The stream is a temporary that closes at the end of this statement, which puts the text
        // on disk before the validator opens the file.
        std::ofstream(path) << s.text;
        const std::string cmd = "glslangValidator " + path + " > " + path + ".log 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream log(path + ".log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rc, 0) << s.label << " " << ext << "\n" << text;
    }
}

TEST(GlPrograms, BuildLogLinesKeepTheirShape) {
    // Lines are recorded only while building_programs is set. An empty log becomes a note on the
    // stage's own line; a log with text is split and each line indented by six spaces, and the
    // trailing carriage return, newline and blank leave no extra line behind.
    GpuViewport v;
    v.building_programs = true;
    v.current_program_label = "faces";
    v.write_build_log("vertex shader", true, "");
    v.write_build_log("link", false, "0:1(2): error: one\n0:3(4): warning: two\r\n ");
    EXPECT_EQ(v.build_log,
              "  [faces] vertex shader ok (empty log)\n"
              "  [faces] link FAILED:\n"
              "      0:1(2): error: one\n"
              "      0:3(4): warning: two\n");
    v.building_programs = false;
    v.write_build_log("link", true, "ignored");
    EXPECT_EQ(v.build_log.find("ignored"), std::string::npos);
}

TEST(GlSwitches, FlagsTextsAndRouteNames) {
    struct Case {
        const char* value;
        bool on;
    };
    // Only an empty value and exactly "0" mean off. Other text switches the flag on, even "00" and
    // "no", and an unset variable counts as off.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"00", true}, Case{"no", true},
                          Case{"", false}}) {
        platform::set_env("ZELKOR_GL_NO_SKY", c.value);
        EXPECT_EQ(env_flag("ZELKOR_GL_NO_SKY"), c.on) << '"' << c.value << '"';
    }
    platform::unset_env("ZELKOR_GL_NO_SKY");
    EXPECT_FALSE(env_flag("ZELKOR_GL_NO_SKY"));
    EXPECT_EQ(switch_text({0, 0, 0, 0, 0, 0}), "full frame");
    // The names follow the positions in the array, not the order of setting: positions 3 and 5
    // give no-msaa and no-thin.
    EXPECT_EQ(switch_text({0, 0, 0, 1, 0, 1}), "no-msaa, no-thin");
    EXPECT_EQ(switch_text({1, 1, 1, 1, 1, 1}), "no-sky, keep-msaa, no-poly-offset, no-msaa, no-cull, no-thin");
    platform::set_env("ZELKOR_GL_NO_MSAA", "1");
    platform::set_env("ZELKOR_GL_NO_THIN", "yes");
    GpuViewport v;
    v.read_switches();
    EXPECT_EQ(v.startup_notes, "switches from the environment: no-msaa, no-thin\n");
    platform::unset_env("ZELKOR_GL_NO_MSAA");
    platform::unset_env("ZELKOR_GL_NO_THIN");
    // A viewport that finds no switch set writes no note at all, not even the heading.
    GpuViewport quiet;
    quiet.read_switches();
    EXPECT_EQ(quiet.startup_notes, "");
    EXPECT_STREQ(route_name(0), "indirect");
    EXPECT_STREQ(route_name(1), "baseinstance");
    EXPECT_STREQ(route_name(2), "plain");
    // A number outside the known routes gives a placeholder text.
    EXPECT_STREQ(route_name(7), "?");
}

TEST(GlSun, DirectionIsNormalisedAndAShadowRefreshIsOwedOnlyForAChange) {
    GpuViewport v;
    // Shadows off, or a direction too short to point anywhere: unlit, straight up, no casting.
    const std::pair<bool, Vec3> unlit[] = {{false, {0.3f, 0.4f, 0.5f}}, {true, {0, 0, 0}}, {true, {1e-7f, 0, 0}}};
    for (const auto& [on, d] : unlit) {
        // A vector of length 1e-7 is treated like a zero one, which avoids dividing by a length
        // near zero. The sun then falls back to straight up instead of keeping an earlier
        // direction.
        v.set_sun(on, d, true);
        EXPECT_EQ(v.sun_light, 0);
        EXPECT_EQ(v.sun_shadows, 0);
        EXPECT_EQ(v.sun_direction.x, 0.0f);
        EXPECT_EQ(v.sun_direction.z, 1.0f);
    }
    // Cleared by hand so that the check below sees only what the next call sets; the calls in the
    // loop may have left it raised.
    v.shadow_dirty = 0;
    // Shadows on with the sun up: lit, casting, normalised, one refresh.
    v.set_sun(true, {0, 3, 4}, true);
    EXPECT_EQ(v.sun_light, 1);
    EXPECT_EQ(v.sun_shadows, 1);
    // The length of {0, 3, 4} is 5, which gives 0.6 and 0.8.
    EXPECT_FLOAT_EQ(v.sun_direction.y, 0.6f);
    EXPECT_FLOAT_EQ(v.sun_direction.z, 0.8f);
    EXPECT_EQ(v.shadow_dirty, 1);
    v.shadow_dirty = 0;
    // The same sun at another length owes nothing; a moved one does.
    v.set_sun(true, {0, 6, 8}, true);
    EXPECT_EQ(v.shadow_dirty, 0);
    v.set_sun(true, {0, 0.8f, 0.6f}, true);
    EXPECT_EQ(v.shadow_dirty, 1);
    // Below the horizon: lit, not casting; casting on again owes a refresh.
    v.shadow_dirty = 0;
    // The last argument decides about casting, not the sign of z, which is still positive here.
    // Turning casting off owes no refresh.
    v.set_sun(true, {0, 0.8f, 0.6f}, false);
    EXPECT_EQ(v.sun_light, 1);
    EXPECT_EQ(v.sun_shadows, 0);
    EXPECT_EQ(v.shadow_dirty, 0);
    // The direction is the same as before, so the refresh is owed purely to casting going from off
    // to on.
    v.set_sun(true, {0, 0.8f, 0.6f}, true);
    EXPECT_EQ(v.sun_shadows, 1);
    EXPECT_EQ(v.shadow_dirty, 1);
}

TEST(GlMatrices, NearPlaneAndDegenerateProjections) {
    struct Case {
        float distance;
        float near_z;
    };
    // The expected values fit a quarter of the distance from eye to target, held between 0.002 and
    // 0.05: 0.04 gives 0.01, 100 would give 25 and is capped, and 0.004 would give 0.001 and is
    // raised.
    for (const Case& c : {Case{0.04f, 0.01f}, Case{100, 0.05f}, Case{0.004f, 0.002f}}) {
        Camera cam;
        cam.eye = {0, 0, 0};
        cam.target = {0, c.distance, 0};
        cam.fov = 60;
        const Mat4 vp = view_projection(cam, 100, 100);
        // A point on the near plane maps to depth -1.
        const Vec3 p{0, c.near_z, 0};
        // The matrix is stored by columns, so the depth row is at elements 2, 6, 10 and 14 and the
        // w row at 3, 7, 11 and 15.
        const float z = vp.m[2] * p.x + vp.m[6] * p.y + vp.m[10] * p.z + vp.m[14];
        const float w = vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15];
        EXPECT_NEAR(z / w, -1.0f, 1e-3f) << c.distance;
    }
    Camera flat;
    flat.eye = {0, -10, 0};
    flat.target = {0, 0, 0};
    flat.ortho = true;
    // A view height of zero would otherwise divide by zero; the result must still hold finite
    // numbers only.
    flat.ortho_height = 0;
    const Mat4 m = view_projection(flat, 10, 10);
    for (float e : m.m) EXPECT_TRUE(std::isfinite(e));
    // An empty range has no usable projection, so the default matrix is returned. The same holds
    // for a zero in either of the first two perspective arguments.
    EXPECT_EQ(ortho_matrix(1, 1, 0, 1, 0, 1), Mat4{});
    EXPECT_EQ(perspective_matrix(0, 1, 0.1f, 10), Mat4{});
    EXPECT_EQ(perspective_matrix(1, 0, 0.1f, 10), Mat4{});
    // Looking straight down the up vector still gives a right vector.
    const Mat4 down = look_at({0, 0, 10}, {0, 0, 0}, {0, 0, 1});
    EXPECT_NE(down, Mat4{});
    // With the eye on the target there is no view direction at all, and the default matrix comes
    // back.
    EXPECT_EQ(look_at({1, 1, 1}, {1, 1, 1}, {0, 0, 1}), Mat4{});
}

TEST(GlCulling, BoxesAgainstTheFrustum) {
    Camera cam;
    cam.eye = {0, -10, 0};
    cam.target = {0, 0, 0};
    cam.fov = 60;
    // The eye is at y = -10 looking along +y with a 60 degree field of view, so at depth d the
    // view reaches d * tan(30) to each side: about 5.77 at y = 0 and 5.83 at y = 0.1. A box
    // starting at x = 5.9 is therefore just outside.
    const Mat4 vp = view_projection(cam, 100, 100);
    EXPECT_TRUE(box_in_frustum(vp, 0, 0, {-1, -1, -1}, {1, 1, 1}));
    EXPECT_FALSE(box_in_frustum(vp, 0, 0, {-1, -30, -1}, {1, -20, 1}));  // wholly behind the eye
    EXPECT_TRUE(box_in_frustum(vp, 0, 0, {-1, -12, -1}, {1, 5, 1}));    // straddles the near plane
    EXPECT_FALSE(box_in_frustum(vp, 0, 0, {40, 0, -1}, {41, 1, 1}));    // far to the right
    // The guard keeps a box just outside the side.
    EXPECT_FALSE(box_in_frustum(vp, 0, 0, {5.9f, 0, -0.1f}, {6.0f, 0.1f, 0.1f}));
    // The same box as in the check before; only the two guard values differ, so they alone bring
    // it back in.
    EXPECT_TRUE(box_in_frustum(vp, 0.5f, 0.5f, {5.9f, 0, -0.1f}, {6.0f, 0.1f, 0.1f}));
}

TEST(GlChunkStore, CommandsOfTouchingRangesMergeAndCulledPiecesKeepThemApart) {
    std::vector<DrawCommand> list;
    // The values are vertex count, instance count, first vertex and placement. The first command
    // ends at 0 + 10 = 10, where the second begins with the same placement 3, so the two become
    // {15, 1, 0, 3}. The third touches too, but has placement 4. It ends at 15 + 5 = 20, so the
    // fourth, starting at 30, leaves a gap and stays separate.
    merge_draw_command(list, {10, 1, 0, 3});
    merge_draw_command(list, {5, 1, 10, 3});   // touches, same placement
    merge_draw_command(list, {5, 1, 15, 4});   // another placement
    merge_draw_command(list, {5, 1, 30, 4});   // a gap
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (DrawCommand{15, 1, 0, 3}));
    EXPECT_EQ(list[1], (DrawCommand{5, 1, 15, 4}));

    // Culling merges what stays; a culled piece between two keeps them apart.
    GpuViewport v;
    v.chunk_store = std::make_unique<GpuChunkStore>();
    // Route 2 is the one that route_name calls plain.
    v.route = 2;
    auto& records = v.chunk_store->command_records[0];
    auto record = [](DrawCommand c, Vec3 mn, Vec3 mx) {
        CommandRecord r;
        r.command = c;
        r.min = mn;
        r.max = mx;
        r.valid = true;
        return r;
    };
    // The three records cover vertices 0 to 6, 6 to 12 and 12 to 18 with one placement, so only
    // the visibility of the middle one decides whether they can merge.
    records.push_back(record({6, 1, 0, 0}, {-1, -1, -1}, {1, 1, 1}));
    records.push_back(record({6, 1, 6, 0}, {50, 50, 50}, {51, 51, 51}));  // out of view
    records.push_back(record({6, 1, 12, 0}, {-1, -1, -1}, {1, 1, 1}));
    Camera cam;
    cam.eye = {0, -10, 0};
    cam.target = {0, 0, 0};
    std::uint64_t total = 0;
    // The return value counts the pieces that stay, here 2, while total counts the pieces looked
    // at, here 3.
    EXPECT_EQ(v.cull_draw_lists(0, view_projection(cam, 100, 100), 0, 0, total), 2u);
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(v.chunk_store->culled_lists[0][0].size(), 2u);
    EXPECT_EQ(v.chunk_store->culled_camera, 0);
    // Giving the middle piece bounds inside the view closes the gap between its neighbours.
    records[1].min = {-1, -1, -1};
    records[1].max = {1, 1, 1};
    // Three pieces stay but the list holds one command, 6 + 6 + 6 = 18 vertices, so the return
    // value must not be taken for the length of the list.
    EXPECT_EQ(v.cull_draw_lists(0, view_projection(cam, 100, 100), 0, 0, total), 3u);
    ASSERT_EQ(v.chunk_store->culled_lists[0][0].size(), 1u);
    EXPECT_EQ(v.chunk_store->culled_lists[0][0][0], (DrawCommand{18, 1, 0, 0}));
    v.chunk_store.reset();
}

TEST(GlChunkStore, ArenaRangesAreReusedMergedAndLowerTheHighWaterMark) {
    ArenaAllocator a;
    int growths = 0;
    // The callback only counts its calls; the arena's capacity is raised by the allocation
    // function itself.
    auto grow = [&](std::uint64_t) { ++growths; };
    EXPECT_EQ(arena_allocate_with(a, 100, grow), 0u);
    EXPECT_EQ(growths, 1);
    EXPECT_EQ(a.capacity, 65536u);  // never below 65536 elements
    // Without a free range to reuse, an allocation starts at the old high-water mark: 0, 100, then
    // 200, leaving `used` at 300.
    EXPECT_EQ(arena_allocate_with(a, 100, grow), 100u);
    EXPECT_EQ(arena_allocate_with(a, 100, grow), 200u);
    arena_free(a, 100, 100);
    EXPECT_EQ(a.free_ranges.size(), 1u);
    EXPECT_EQ(arena_allocate_with(a, 60, grow), 100u);  // first fit, remainder kept
    // Free ranges are keyed by their start: 60 of the 100 elements at 100 are taken, which leaves
    // 40 at 160.
    EXPECT_EQ(a.free_ranges.at(160), 40u);
    arena_free(a, 100, 60);                             // merges with the following range
    EXPECT_EQ(a.free_ranges.at(100), 100u);
    // This range runs from 200 to 300, so `used` first drops to 200. The free range from 100 to
    // 200 then touches the mark and is absorbed as well, which is why `used` ends at 100 and no
    // free range is left.
    arena_free(a, 200, 100);                            // ends at `used`: used drops
    EXPECT_EQ(a.used, 100u);
    EXPECT_TRUE(a.free_ranges.empty());
    arena_free(a, 0, 100);
    EXPECT_EQ(a.used, 0u);
    // Growth doubles at least.
    arena_allocate_with(a, 65536, grow);
    // One element more needs 65537, but the capacity doubles to 131072. Together with the very
    // first allocation that makes two growths.
    arena_allocate_with(a, 1, grow);
    EXPECT_EQ(a.capacity, 131072u);
    EXPECT_EQ(growths, 2);
}

// Names the resolver below pretends not to find. Only the presence of a key counts; the stored
// bool is not read.
std::map<std::string, bool> g_hidden;
void* hiding_resolver(const char* name) {
    if (g_hidden.count(name)) return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

TEST(GlEntryPoints, HiddenNamesFailInLoadOrderAndOptionalOnesStayNull) {
    // No context is needed to resolve addresses through EGL.
    gl::reset_gl_entry_points_for_tests();
    gl::clear_gl_setup_error_for_tests();
    // Two required names are hidden at once to show which is reported: the error names just the
    // first one that fails in load order.
    g_hidden = {{"glUniform1f", true}, {"glBlitFramebuffer", true}};
    gl::set_gl_proc_resolver(hiding_resolver);
    EXPECT_FALSE(gl::load_gl_entry_points());
    // Framebuffer entries load before the uniform entries.
    EXPECT_EQ(gl::gl_setup_error(), "missing GL entry point: glBlitFramebuffer");
    EXPECT_FALSE(gl::gl_entry_points_loaded());
    EXPECT_NE(gl::gl_entry_points().glGenBuffers, nullptr);  // found entries stay in place
    EXPECT_FALSE(gl::load_gl_entry_points());                // loads everything again
    EXPECT_EQ(gl::gl_setup_error(), "missing GL entry point: glBlitFramebuffer");

    // These three are optional: loading succeeds without them, and their pointers stay null, so a
    // caller has to test them before use.
    g_hidden = {{"glDebugMessageCallback", true}, {"glMultiDrawArraysIndirect", true},
                {"glGenQueries", true}};
    EXPECT_TRUE(gl::load_gl_entry_points());
    EXPECT_EQ(gl::gl_entry_points().glDebugMessageCallback, nullptr);
    EXPECT_EQ(gl::gl_entry_points().glMultiDrawArraysIndirect, nullptr);
    EXPECT_NE(gl::gl_entry_points().glGetStringi, nullptr);
    // Puts the process-wide loader state back. Without the reset, entries resolved through the
    // hiding resolver could carry over into other tests in this process; the load that follows
    // proves that the default resolver finds the required names again.
    gl::set_gl_proc_resolver(nullptr);
    gl::reset_gl_entry_points_for_tests();
    gl::clear_gl_setup_error_for_tests();
    EXPECT_TRUE(gl::load_gl_entry_points());
}

TEST(GlReport, TextsSectionsAndAFailedWrite) {
    test::TempDir dir;
    GpuViewport v;
    // A state folder that is a file: no report, no path.
    const std::string blocker = (dir.path / "file").string();
    std::ofstream(blocker) << "x";
    platform::set_env("XDG_STATE_HOME", blocker);
    v.gl_report_path = "stale";
    v.write_gl_report();
    EXPECT_TRUE(v.gl_report_path.empty());
    platform::set_env("XDG_STATE_HOME", dir.path.string());
    {
        // The debug text is shared by the whole process, so messages from an earlier test would
        // use up the limit checked below. The lock ends with this block, before new messages are
        // sent.
        GlDebugText& t = gl_debug_text();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.text.clear();
        t.count = 0;
    }
    v.debug_output = 1;
    // Messages get ids 0 to 74. The first 60 are kept, so id 59 is the last in the report and id
    // 60 is absent, and the remaining 15 are only counted.
    for (int i = 0; i < 75; ++i)
        on_gl_debug_message(0x8246, 0x824C, static_cast<std::uint32_t>(i), 0x9146, -1, "message", nullptr);
    // A notification is dropped without being counted: were it counted, the report would say 16
    // more instead of 15.
    on_gl_debug_message(0x8246, 0x824C, 1, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "quiet", nullptr);
    v.write_gl_report();
    platform::unset_env("XDG_STATE_HOME");
    ASSERT_EQ(v.gl_report_path, (dir.path / "zelkor" / "gl-report.txt").string());
    std::ifstream in(v.gl_report_path);
    const std::string r((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.rfind("Zelkor GL report, ", 0), 0u);
    EXPECT_NE(r.find("result: not run\n"), std::string::npos);
    EXPECT_NE(r.find("window pixel format: (not chosen here)\n"), std::string::npos);
    EXPECT_NE(r.find("present mode now: direct (swap)\n"), std::string::npos);
    EXPECT_NE(r.find("(no direct frame verified yet)\n"), std::string::npos);
    EXPECT_NE(r.find("(none yet)\n"), std::string::npos);
    EXPECT_NE(r.find("  source 0x8246 type 0x824C id 59 severity 0x9146: message\n"), std::string::npos);
    EXPECT_EQ(r.find("id 60 severity"), std::string::npos);
    EXPECT_EQ(r.find("quiet"), std::string::npos);
    EXPECT_NE(r.find("(15 more not kept)\n"), std::string::npos);
    EXPECT_NE(r.find("(any ZELKOR_GL_ROUTE or ZELKOR_GL_NO_*/KEEP_* switch: the self-test only reports, "
                     "it does not change anything)\n"),
              std::string::npos);

    // Descriptions and the About box.
    v.gl_renderer = "";
    v.gl_version = "3.3";
    v.route = 2;
    EXPECT_EQ(v.describe_renderer(),
              "(no renderer string) | OpenGL 3.3 | draw route plain | self-test not run | Present: direct (swap)");
    v.switches = {1, 0, 0, 1, 0, 0};
    EXPECT_NE(v.describe_renderer().find(" | draw route plain (no-sky, no-msaa) | "), std::string::npos);
    v.present_mode = 1;
    EXPECT_EQ(v.present_mode_text(), "offscreen (requested)");
    // With no report path the About box leaves out its report line altogether.
    v.gl_report_path.clear();
    const std::string about = about_box_text(v);
    EXPECT_NE(about.find("\n\nViewport: CPU ray-caster (Hardware Acceleration is off)"), std::string::npos);
    EXPECT_EQ(about.find("GL report:"), std::string::npos);
    v.gl_enabled = true;
    EXPECT_NE(about_box_text(v).find("Viewport: GPU (OpenGL), not started yet"), std::string::npos);
    // After a failure the viewport is off again, and the error text tells this case from hardware
    // acceleration being switched off by choice.
    v.gl_failed = true;
    v.gl_enabled = false;
    v.error_text = "no OpenGL 3.3 core context";
    EXPECT_NE(about_box_text(v).find("Viewport: CPU ray-caster -- no OpenGL 3.3 core context"),
              std::string::npos);
}

TEST(GlSelectionLines, SameKeyKeepsTheLinesAndFormsSwitch) {
    GpuViewport v;
    v.set_selection_lines({{0, 0, 0}, {1, 0, 0}}, 7, 1, 0, 0, 3);
    EXPECT_EQ(v.selection_dirty, 1);
    v.selection_dirty = 0;
    // Key 7 is unchanged, so the new points are ignored and nothing is marked dirty. A caller that
    // changes the points must therefore change the key too.
    v.set_selection_lines({{5, 5, 5}, {6, 6, 6}}, 7, 0, 1, 0, 2);
    EXPECT_EQ(v.selection_dirty, 0);
    EXPECT_EQ(v.selection_points[0].x, 0.0f);
    EXPECT_EQ(v.selection_style[1], 1.0f);  // the style is taken anyway
    auto verts = std::make_shared<std::vector<gpu::GpuLineVertex>>(4);
    // There are two keys here: 11 for the shared vertices and 7 for the index list. Although 7
    // equals the key of the points set before, the change of form alone makes the call take
    // effect, and the points are emptied.
    v.set_selection_lines_indexed(verts, 11, {0, 1}, 7, {0, 0, 1, 2});
    EXPECT_EQ(v.selection_uses_line_vertices, 1);
    EXPECT_EQ(v.selection_vertices_changed, 1);
    EXPECT_TRUE(v.selection_points.empty());
    v.selection_vertices_changed = 0;
    auto other = std::make_shared<std::vector<gpu::GpuLineVertex>>(8);
    // The vertices key is still 11, so the old vertex array stays in place and `other` is ignored,
    // while the new key 8 brings in the new indices. Changed vertices need a new vertices key to
    // be noticed.
    v.set_selection_lines_indexed(other, 11, {2, 3}, 8, {0, 0, 1, 2});
    EXPECT_EQ(v.selection_line_vertices, verts);  // same vertices key: kept
    EXPECT_EQ(v.selection_vertices_changed, 0);
    EXPECT_EQ(v.selection_indices, (std::vector<std::uint32_t>{2, 3}));
    v.set_selection_lines({{1, 1, 1}, {2, 2, 2}}, 8, 0, 0, 0, 2);  // same key, other form
    EXPECT_EQ(v.selection_uses_line_vertices, 0);
    EXPECT_TRUE(v.selection_indices.empty());
    EXPECT_EQ(v.selection_points.size(), 2u);
}

}  // namespace
}  // namespace zelkor
