// The start-up self-test: a red square with one dark edge in front of the sky, drawn through
// the real frame at 64 x 64 and read back, over routes and switch states until one passes;
// nothing passing hands the view to the CPU ray-caster.
#include <cstdio>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

namespace {

// The eye looks along +y at the centre of the square, 5 units away. Half the view height there is
// 5 x tan(17.5 degrees), about 1.58, so the square's half side of 1 reaches about 20 pixels from
// the centre and covers roughly pixels 12 to 52 both ways. The sample points in
// run_self_test_attempt rely on this.
Camera self_test_camera() {
    Camera c;
    c.eye = {5, 0, 5};
    c.target = {5, 5, 5};
    c.up = {0, 0, 1};
    c.fov = 35;
    c.ortho = false;
    c.ortho_height = 20;
    return c;
}

// Holds the display settings that an attempt overrides. A further setting that can change the test
// image needs a place here, in save_display, in restore_display and among the overrides of
// run_self_test_attempt.
struct DisplayState {
    std::uint8_t show_axes, show_scale_figure, beauty, show_edges, xray, monochrome, hidden_line,
        back_face_colour, hide_faces, profiles, back_edges, extension, depth_cue;
    float fog_density, exposure, vignette;
    std::uint8_t section_active, sun_light, sun_shadows, transparent_background, selection_visible;
};

DisplayState save_display(const GpuViewport& v) {
    // The values go in by position, so they must keep the field order of DisplayState; two swapped
    // flags of the same type would still compile.
    return {v.show_axes, v.show_scale_figure, v.beauty, v.show_edges, v.xray, v.monochrome,
            v.hidden_line, v.back_face_colour, v.hide_faces, v.profiles, v.back_edges, v.extension,
            v.depth_cue, v.fog_density, v.exposure, v.vignette, v.section_active, v.sun_light,
            v.sun_shadows, v.transparent_background, v.selection_visible};
}

void restore_display(GpuViewport& v, const DisplayState& s) {
    v.show_axes = s.show_axes;
    v.show_scale_figure = s.show_scale_figure;
    v.beauty = s.beauty;
    v.show_edges = s.show_edges;
    v.xray = s.xray;
    v.monochrome = s.monochrome;
    v.hidden_line = s.hidden_line;
    v.back_face_colour = s.back_face_colour;
    v.hide_faces = s.hide_faces;
    v.profiles = s.profiles;
    v.back_edges = s.back_edges;
    v.extension = s.extension;
    v.depth_cue = s.depth_cue;
    v.fog_density = s.fog_density;
    v.exposure = s.exposure;
    v.vignette = s.vignette;
    v.section_active = s.section_active;
    v.sun_light = s.sun_light;
    v.sun_shadows = s.sun_shadows;
    v.transparent_background = s.transparent_background;
    v.selection_visible = s.selection_visible;
}

}  // namespace

// Replaces the store's buffers and draw lists with the test scene and empties them at the end, so
// real scene data has to be uploaded again afterwards. The display settings and present mode are
// put back, but route and switches stay as passed in: gpu_self_test settles their final values.
// The result rests on the two face samples alone; the edge and sky verdicts only reach the report.
bool GpuViewport::run_self_test_attempt(int route_to_use, const Switches& state, std::string& report) {
    auto& g = gl_entry_points();
    // Returns before any member has changed, so there is nothing to restore.
    if (!chunk_store) {
        report = " no chunk store";
        return false;
    }
    GpuChunkStore& s = *chunk_store;
    route = route_to_use;
    switches = state;
    if (msaa_samples >= 1)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    // The sample count can differ between attempts while the size stays 64 x 64, so an equal size
    // alone would not show that held targets are out of date.
    frame_width = frame_height = overlay_width = overlay_height = 0;
    // Mode 0 runs as mode 1 during the attempt; the saved value later decides whether the present
    // test runs, and is then put back.
    const int saved_mode = present_mode;
    if (present_mode == 0) present_mode = 1;
    const DisplayState saved = save_display(*this);
    // Settings that would tint, hide or fade the square are switched off, because the colour
    // limits below expect a plainly drawn red face with its edge.
    show_axes = 1;
    show_edges = 1;
    profiles = 1;
    show_scale_figure = beauty = xray = monochrome = hidden_line = back_face_colour = 0;
    hide_faces = back_edges = extension = depth_cue = 0;
    section_active = sun_light = sun_shadows = transparent_background = selection_visible = 0;
    fog_density = 0;
    exposure = 1;
    vignette = 0;

    // The test scene.
    gpu::GpuVertex face[6];
    // Two triangles, counter-clockwise as seen from the eye at y = 0, which agrees with the normal
    // (0, -1, 0) pointing back at it.
    const Vec3 pos[6] = {{4, 5, 4}, {6, 5, 4}, {6, 5, 6}, {4, 5, 4}, {6, 5, 6}, {4, 5, 6}};
    for (int i = 0; i < 6; ++i) {
        gpu::GpuVertex& vx = face[i];
        vx.px = pos[i].x;
        vx.py = pos[i].y;
        vx.pz = pos[i].z;
        vx.nx = 0;
        vx.ny = -1;
        vx.nz = 0;
        vx.r = 255;
        vx.g = 0;
        vx.b = 0;
        vx.a = 255;
        vx.roughness = 0x99;
        vx.metallic = 0x00;
        vx.opacity = 0xFF;
        vx.pad = 0x00;
    }
    const std::uint8_t highlight[6] = {0, 0, 0, 0, 0, 0};
    // The line lies in the face's own plane, half a unit below its centre, and stops 0.1 short of
    // each side.
    const Vec3 edge[2] = {{4.1f, 5.0f, 4.5f}, {5.9f, 5.0f, 4.5f}};
    // Two records of 20 floats, 160 bytes in all. Record 1 starts at float 20 with an identity
    // matrix, its ones at 20, 25, 30 and 35. Record 0 stays zero, so a route that fetched it
    // instead of the base instance 1 named in the draw commands would show no square.
    float instances[40] = {};
    instances[20] = instances[25] = instances[30] = instances[35] = 1.0f;
    g.glBindVertexArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, face_vertex_buffer);
    g.glBufferData(GL_ARRAY_BUFFER, sizeof face, face, GL_DYNAMIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, face_highlight_buffer);
    g.glBufferData(GL_ARRAY_BUFFER, sizeof highlight, highlight, GL_DYNAMIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, edge_position_buffer);
    g.glBufferData(GL_ARRAY_BUFFER, sizeof edge, edge, GL_DYNAMIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, s.instance_buffer);
    g.glBufferData(GL_ARRAY_BUFFER, sizeof instances, instances, GL_DYNAMIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    s.instance_buffer_size = 160;
    // The arenas' buffers were just replaced: their capacity is gone.
    for (auto& a : s.arenas) a.capacity = 0;
    // The test scene supplies only positions, face attributes and highlights. The remaining arrays
    // are disabled so that the draws do not fetch from buffers that were not filled for these
    // vertices.
    edge_adjacency = 0;
    face_uvs = 0;
    g.glBindVertexArray(edge_vao);
    for (GLuint a = 1; a <= 3; ++a) g.glDisableVertexAttribArray(a);
    g.glBindVertexArray(face_vao);
    g.glDisableVertexAttribArray(4);
    g.glBindVertexArray(0);

    for (auto& l : s.draw_lists) l.clear();
    for (auto& l : s.command_records) l.clear();
    // Each command goes into both containers, which keeps draw_lists and command_records parallel,
    // entry for entry.
    auto add = [&](int list, DrawCommand c) {
        s.draw_lists[static_cast<std::size_t>(list)].push_back(c);
        CommandRecord r;
        r.command = c;
        s.command_records[static_cast<std::size_t>(list)].push_back(r);
    };
    add(0, {6, 1, 0, 1});
    add(1, {2, 1, 0, 1});
    add(3, {6, 1, 0, 1});
    std::vector<DrawCommand> combined;
    // Joins the lists end to end and notes where each begins. With one command in lists 0, 1 and 3
    // and none in list 2, the starts are 0, 1, 2 and 2.
    for (std::size_t l = 0; l < 4; ++l) {
        s.list_start[l] = combined.size();
        combined.insert(combined.end(), s.draw_lists[l].begin(), s.draw_lists[l].end());
    }
    if (route_available[0]) {
        const std::uint64_t size = combined.size() * sizeof(DrawCommand) / 16 * 16;
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, s.indirect_buffer);
        g.glBufferData(GL_DRAW_INDIRECT_BUFFER, static_cast<GLsizeiptr>(size), combined.data(),
                       GL_DYNAMIC_DRAW);
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        s.indirect_buffer_size = size;
    }
    // -1 equals no route number, so the state remembered from an earlier attempt cannot match this
    // one.
    s.last_route = -1;
    s.culled_camera = -1;
    frame_triangles = 2;
    frame_edges = 1;
    const std::uint64_t saved_extra = extra_line_count, saved_highlight = highlight_line_count;
    extra_line_count = highlight_line_count = 0;
    // Discards errors left by earlier calls, so that they are not blamed on this frame. The limit
    // of 16 ends the loop even if glGetError keeps returning an error.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }

    std::string capture;
    // The member points at a local string, so it must be null again before this function returns.
    self_test_capture = &capture;
    FrameKey params;
    params.camera = self_test_camera();
    GpuFrameStats stats;
    draw_frame(params, 64, 64, stats, false);
    const bool composed = begin_overlay(64, 64);
    GLenum e = glGetError();
    char buf[64];
    if (!composed) {
        capture += " compose=skipped";
    } else if (e == GL_NO_ERROR) {
        capture += " compose=ok";
    } else {
        std::snprintf(buf, sizeof buf, " compose=0x%04X", static_cast<unsigned>(e));
        capture += buf;
    }
    std::vector<std::uint8_t> px;
    const bool read = read_frame(px, 64, 64, stats, false);
    e = glGetError();
    if (!read) {
        capture += " readback=FAILED";
    } else if (e == GL_NO_ERROR) {
        capture += " readback=ok";
    } else {
        std::snprintf(buf, sizeof buf, " readback=0x%04X", static_cast<unsigned>(e));
        capture += buf;
    }
    self_test_capture = nullptr;

    bool face_ok = false;
    std::string findings;
    // 16384 is 64 x 64 pixels of 4 bytes; a shorter buffer would let the samples read past its
    // end.
    if (read && px.size() >= 16384) {
        auto at = [&](int x, int y) {
            // Pixels are stored blue first, so the bytes are swapped into red, green, blue. Pixel
            // (32, 32) starts at byte (32 x 64 + 32) x 4 = 8320.
            const std::size_t i = static_cast<std::size_t>((y * 64 + x) * 4);
            return std::array<int, 3>{px[i + 2], px[i + 1], px[i]};
        };
        // The limits leave room for shading: (200, 60, 40) passes, while white or a light grey
        // fails on green and blue.
        auto red = [](const std::array<int, 3>& c) { return c[0] >= 160 && c[1] <= 110 && c[2] <= 110; };
        // Two points well inside the square and above the edge line, and one near a corner of the
        // image, outside the square.
        const auto f1 = at(32, 32), f2 = at(38, 38), sky = at(2, 61);
        face_ok = red(f1) && red(f2);
        // Blue must exceed red by more than 20: red 120 with blue 140 is wrong, with 141 it is
        // fine. With the sky switched off, only a red sample counts as wrong.
        const bool sky_wrong = red(sky) || (sky[0] + 20 >= sky[2] && !state[kNoSky]);
        // Projects the middle of the edge to find its row, counted from the bottom. Its height is
        // about -0.317 in clip space after the division, so r = 21 and rows 19 to 23 are searched,
        // which allows for small rasterisation differences.
        const Mat4 vp = view_projection(params.camera, 64, 64);
        const Vec3 p{5, 5, 4.5f};
        const float cy = vp.m[1] * p.x + vp.m[5] * p.y + vp.m[9] * p.z + vp.m[13];
        const float cw = vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15];
        const int r = static_cast<int>((cy / cw * 0.5f + 0.5f) * 64);
        std::array<int, 3> darkest{255, 255, 255};
        int darkest_max = 256;
        for (int y = std::max(r - 2, 0); y <= std::min(r + 2, 63); ++y) {
            const auto c = at(32, y);
            // The largest channel is compared, not the average: a face pixel of (200, 0, 0)
            // averages only 67 and would pass for a dark edge, but its maximum of 200 does not.
            const int m = std::max({c[0], c[1], c[2]});
            if (m < darkest_max) {
                darkest_max = m;
                darkest = c;
            }
        }
        const bool edge_ok = darkest_max < 90;
        char text[256];
        std::snprintf(text, sizeof text, " | face (%d,%d,%d) (%d,%d,%d) %s, edge (%d,%d,%d) %s, sky (%d,%d,%d) %s",
                      f1[0], f1[1], f1[2], f2[0], f2[1], f2[2], face_ok ? "ok" : "MISSING", darkest[0],
                      darkest[1], darkest[2], edge_ok ? "ok" : "MISSING", sky[0], sky[1], sky[2],
                      sky_wrong ? "WRONG" : "ok");
        findings = text;
    } else {
        findings = " | nothing read back";
    }
    report = capture + findings;
    // Reset for each attempt, so that gpu_self_test sees the present result of the last one only.
    present_test_done = 0;
    present_test_passed = 1;
    if (face_ok && saved_mode == 2) run_present_test(64, 64, report);

    // Clean up.
    clear_store(s);
    s.overlay_revision = ~std::uint64_t(0);
    s.instance_buffer_size = 0;
    s.indirect_buffer_size = 0;
    frame_triangles = frame_edges = 0;
    extra_line_count = saved_extra;
    highlight_line_count = saved_highlight;
    frame_ready = overlay_composed = 0;
    present_mode = saved_mode;
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    restore_display(*this, saved);
    return face_ok;
}

// Returns true when the GPU view is to be used, which includes a skipped test and a failure under
// forced settings; false comes together with cpu_fallback = 1.
bool GpuViewport::gpu_self_test() {
    cpu_fallback = 0;
    self_test_report.clear();
    {
        GlDebugText& t = gl_debug_text();
        // Unless debug output is synchronous, the driver may call the message callback from
        // another thread, so the text is cleared under its lock.
        std::lock_guard<std::mutex> lock(t.mutex);
        t.text.clear();
        t.count = 0;
    }
    if (env_text("ZELKOR_GL_SELFTEST") == "0") {
        self_test_result = "skipped (ZELKOR_GL_SELFTEST=0)";
        return true;
    }
    set_debug_output(true);
    debug_frames_left = 8;
    const double start = viewport_clock_ms();
    bool any_switch = false;
    for (std::uint8_t b : switches) any_switch = any_switch || b;
    const bool env_forced = route_forced || any_switch;
    const bool fail_on_purpose = env_flag("ZELKOR_GL_SELFTEST_FAIL");
    const int remembered_msaa = msaa_samples;
    const int remembered_route = route;
    const Switches remembered = switches;
    // Without forced settings the remembered switches are all zero, so the full frame is tried
    // first and the reduced states follow.
    std::vector<Switches> states{remembered};
    if (!env_forced) {
        auto only = [](int i) {
            Switches s{0, 0, 0, 0, 0, 0};
            s[static_cast<std::size_t>(i)] = 1;
            return s;
        };
        states.push_back(only(kKeepMsaa));
        states.push_back(only(kNoSky));
        states.push_back(only(kNoPolyOffset));
        states.push_back(only(kNoMsaa));
        // Every switch but kNoMsaa, as the last resort.
        states.push_back(Switches{1, 1, 1, 0, 1, 1});
    }
    int attempts = 0;
    bool passed = false;
    int pass_route = remembered_route;
    Switches pass_state = remembered;
    // All routes from the remembered one up to 2 are tried before the next state, so a slower
    // route is preferred to a reduced frame. Six states over three available routes give at most
    // 18 attempts.
    for (const Switches& state : states) {
        for (int r = remembered_route; r <= 2 && !passed; ++r) {
            if (!route_available[static_cast<std::size_t>(r)]) continue;
            // Taken from the remembered count, because an earlier state with kNoMsaa may have left
            // msaa_samples at 0.
            msaa_samples = state[kNoMsaa] ? 0 : remembered_msaa;
            std::string text;
            const double t0 = viewport_clock_ms();
            bool ok = run_self_test_attempt(r, state, text);
            const double ms = viewport_clock_ms() - t0;
            // The attempt has really run by now; only its verdict is overturned, which exercises
            // the failure path with a complete report.
            if (fail_on_purpose) {
                ok = false;
                text += " [failed on purpose: ZELKOR_GL_SELFTEST_FAIL]";
            }
            ++attempts;
            char head[160];
            std::snprintf(head, sizeof head, "attempt %d: route %s, %s, MSAA %d, %.1f ms:", attempts,
                          route_name(r), switch_text(state).c_str(), msaa_samples, ms);
            self_test_report += head + text + (ok ? "  -> PASS\n" : "  -> FAIL\n");
            if (ok) {
                passed = true;
                pass_route = r;
                pass_state = state;
            }
            // Forced settings get a single attempt, since trying others would override what was
            // asked for.
            if (env_forced) break;
        }
        if (passed || env_forced) break;
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, "self-test: %d attempt(s), %.1f ms\n", attempts,
                  viewport_clock_ms() - start);
    self_test_report += tail;
    if (passed) {
        route = pass_route;
        switches = pass_state;
        msaa_samples = pass_state[kNoMsaa] ? 0 : remembered_msaa;
        self_test_result = attempts == 1 ? "passed"
                                         : "passed after " + std::to_string(attempts) + " attempts (route " +
                                               route_name(route) + ", " + switch_text(switches) + ")";
    } else {
        route = remembered_route;
        switches = remembered;
        if (env_forced) {
            msaa_samples = remembered[kNoMsaa] ? 0 : remembered_msaa;
            self_test_result = "FAILED with the settings from the environment (kept, as asked)";
        } else {
            msaa_samples = remembered_msaa;
            cpu_fallback = 1;
            self_test_result = "FAILED on every route and state: CPU ray-caster";
            error_text = "the GPU self-test drew no faces on " +
                         (gl_renderer.empty() ? std::string("this GPU") : gl_renderer) + "; see " +
                         gl_report_file_path();
        }
    }
    if (msaa_samples >= 1)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    if (passed || env_forced) {
        // present_test_done stays 0 if no present test ran, and then the mode is left alone. A
        // failed present test does not fail the self-test; it only moves presentation from mode 2
        // to mode 1.
        if (present_test_done && !present_test_passed && present_mode == 2) {
            set_present_mode(1, present_error.empty() ? "the startup present test failed" : present_error);
            self_test_result += "; direct present refused (see the present test), offscreen readback in use";
        }
        return true;
    }
    return false;
}

}  // namespace zelkor
