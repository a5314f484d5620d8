// Render targets (model frame, resolve, overlay, draw-resolve texture), the three present
// modes, the start-up present test, the frame guard and the read-back.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empties the GL error queue, so that the next glGetError speaks for the copy under test and not
// for an older call. The limit keeps a context that goes on reporting errors from looping here for
// ever.
void drain(int limit) {
    for (int i = 0; i < limit && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Leaves the new renderbuffer bound and overwrites the name without deleting an old one, so
// callers release theirs first. A sample count below 1 gives plain storage. The result is true in
// every case; whether the storage is usable shows later in the framebuffer status.
bool make_renderbuffer(std::uint32_t& name, GLenum format, int samples, int w, int h) {
    auto& g = gl_entry_points();
    g.glGenRenderbuffers(1, &name);
    g.glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples >= 1)
        g.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        g.glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return true;
}

}  // namespace

void GpuViewport::append_gl_log(const std::string& line) {
    // Caps the log's growth. The length is tested before appending, so the last accepted line may
    // run past 14000 characters; lines after that are dropped until the log is cleared.
    if (gl_log.size() > 14000) return;
    gl_log += line + "\n";
}

bool GpuViewport::create_msaa_targets(int width, int height) {
    auto& g = gl_entry_points();
    // The old objects go first, and their names are zeroed, so a failure further down cannot leave
    // a name that refers to a deleted object.
    for (std::uint32_t* f : {&msaa_fbo, &resolve_fbo})
        if (*f) g.glDeleteFramebuffers(1, f);
    for (std::uint32_t* r : {&msaa_colour_rb, &msaa_depth_rb, &resolve_colour_rb})
        if (*r) g.glDeleteRenderbuffers(1, r);
    msaa_fbo = resolve_fbo = msaa_colour_rb = msaa_depth_rb = resolve_colour_rb = 0;
    make_renderbuffer(msaa_colour_rb, GL_RGBA8, msaa_samples, width, height);
    // Depth and stencil share one renderbuffer in this format, and it must have the same sample
    // count as the colour buffer for the framebuffer to be complete.
    make_renderbuffer(msaa_depth_rb, GL_DEPTH24_STENCIL8, msaa_samples, width, height);
    g.glGenFramebuffers(1, &msaa_fbo);
    g.glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_colour_rb);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                msaa_depth_rb);
    if (g.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_text = "multisample framebuffer incomplete";
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    // Zero samples: glReadPixels cannot read a multisampled framebuffer, so frames are resolved
    // into this one first. It takes colour alone, hence no depth buffer.
    make_renderbuffer(resolve_colour_rb, GL_RGBA8, 0, width, height);
    g.glGenFramebuffers(1, &resolve_fbo);
    g.glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                resolve_colour_rb);
    if (g.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_text = "resolve framebuffer incomplete";
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return true;
}

bool GpuViewport::ensure_overlay_target() {
    auto& g = gl_entry_points();
    // Called for every overlay, so the usual case returns at once. The target is rebuilt when the
    // model frame's size has changed, since begin_overlay copies between the two at equal size.
    if (overlay_fbo && overlay_width == frame_width && overlay_height == frame_height) return true;
    auto drop = [&] {
        if (overlay_fbo) g.glDeleteFramebuffers(1, &overlay_fbo);
        for (std::uint32_t* r : {&overlay_colour_rb, &overlay_depth_rb})
            if (*r) g.glDeleteRenderbuffers(1, r);
        overlay_fbo = overlay_colour_rb = overlay_depth_rb = 0;
        // Zeroing the size along with the names makes the next call try again instead of taking
        // the early return.
        overlay_width = overlay_height = 0;
    };
    drop();
    if (frame_width <= 0 || frame_height <= 0) return false;
    // Formats and sample count repeat those of the model frame. A blit of depth and stencil needs
    // matching formats, and one between two multisampled framebuffers needs equal sample counts.
    make_renderbuffer(overlay_colour_rb, GL_RGBA8, msaa_samples, frame_width, frame_height);
    make_renderbuffer(overlay_depth_rb, GL_DEPTH24_STENCIL8, msaa_samples, frame_width, frame_height);
    g.glGenFramebuffers(1, &overlay_fbo);
    g.glBindFramebuffer(GL_FRAMEBUFFER, overlay_fbo);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                overlay_colour_rb);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                overlay_depth_rb);
    const bool complete = g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!complete) {
        error_text = "overlay framebuffer incomplete";
        drop();
        return false;
    }
    overlay_width = frame_width;
    overlay_height = frame_height;
    return true;
}

bool GpuViewport::ensure_draw_resolve_target(int width, int height) {
    auto& g = gl_entry_points();
    // Cleared by a failed link or an incomplete framebuffer below, so a driver that cannot do this
    // is asked once and not on every frame. reset_present_state sets it again.
    if (!draw_resolve_usable) return false;
    if (!present_program) {
        std::string error;
        const bool was_building = building_programs;
        building_programs = false;  // the present program writes no build log
        // Three vertices at (-1,-1), (3,-1) and (-1,3) make one triangle that covers the whole
        // viewport without a vertex buffer. The fragment shader subtracts the origin from the
        // window position and fetches exactly that texel, so nothing is filtered or scaled, and
        // alpha is written as 1.
        present_program = link_program(
            "#version 330 core\nvoid main() {\n    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, "
            "gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n}\n",
            "#version 330 core\nuniform sampler2D u_tex;\nuniform vec2 u_origin;\nout vec4 o_color;\n"
            "void main() {\n    o_color = vec4(texelFetch(u_tex, ivec2(gl_FragCoord.xy - u_origin), "
            "0).rgb, 1.0);\n}\n",
            error);
        building_programs = was_building;
        if (!present_program) {
            draw_resolve_usable = 0;
            append_gl_log("draw resolve unavailable: " + error);
            return false;
        }
        u_tex_location = g.glGetUniformLocation(present_program, "u_tex");
        u_origin_location = g.glGetUniformLocation(present_program, "u_origin");
    }
    if (resolve_texture_fbo && resolve_texture_width == width && resolve_texture_height == height)
        return true;
    if (resolve_texture_fbo) g.glDeleteFramebuffers(1, &resolve_texture_fbo);
    if (resolve_texture) glDeleteTextures(1, &resolve_texture);
    resolve_texture_fbo = resolve_texture = 0;
    // The caller's texture binding is read here and put back after the set-up, so building the
    // target does not disturb other drawing.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &resolve_texture);
    glBindTexture(GL_TEXTURE_2D, resolve_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The texture has one level, and restricting the range to level 0 makes it complete without
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    g.glGenFramebuffers(1, &resolve_texture_fbo);
    g.glBindFramebuffer(GL_FRAMEBUFFER, resolve_texture_fbo);
    g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolve_texture, 0);
    const bool complete = g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        g.glDeleteFramebuffers(1, &resolve_texture_fbo);
        glDeleteTextures(1, &resolve_texture);
        // A zero framebuffer name defeats the size test above, so the old width and height need no
        // reset.
        resolve_texture_fbo = resolve_texture = 0;
        draw_resolve_usable = 0;
        append_gl_log("draw resolve unavailable: its texture framebuffer is incomplete");
        return false;
    }
    resolve_texture_width = width;
    resolve_texture_height = height;
    return true;
}

namespace {

// The scissor test would cut both blits and clears, the colour mask would hold back channels of
// clears and draws, and sRGB conversion would alter the copied values, which the guard compares
// with their source. Run before each copy.
void reset_raster_state() {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_FRAMEBUFFER_SRGB);
}

// Compares two sets of three sampled rows and returns how many positions were judged, with the
// number of matches in equal. A position matches when red, green and blue each differ by at most
// the tolerance; alpha is ignored. Sets of different size, or empty ones, give 0 judged, which
// callers must not read as success.
int judge(const RowSamples& a, const RowSamples& b, int tolerance, int& equal, bool use_visible) {
    int judged = 0;
    equal = 0;
    if (a.pixels.size() != b.pixels.size() || a.width <= 0) return 0;
    // Takes about 64 positions per row: a width of 1280 gives a step of 20 and 192 positions in
    // all. read_row_samples tests visibility with the same step, so change both together;
    // positions it skips keep their initial value of visible.
    const int step = std::max(1, a.width / 64);
    for (int row = 0; row < 3; ++row) {
        for (int x = 0; x < a.width; x += step) {
            const std::size_t i = static_cast<std::size_t>(row * a.width + x);
            // The visibility of the second set counts, as that is the one read from the window;
            // pixels under another window need not hold what was drawn.
            if (use_visible && !b.visible.empty() && !b.visible[i]) continue;
            ++judged;
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(a.pixels[i * 4 + static_cast<std::size_t>(c)]) -
                             int(b.pixels[i * 4 + static_cast<std::size_t>(c)])) > tolerance)
                    same = false;
            }
            if (same) ++equal;
        }
    }
    return judged;
}

}  // namespace

bool GpuViewport::begin_overlay(int width, int height) {
    auto& g = gl_entry_points();
    present_error.clear();
    // The overlay is a copy of a finished model frame, so the requested size must equal that
    // frame's. A size change needs a new model frame first.
    if (present_mode == 0 || !make_current() || !frame_ready || !msaa_fbo || width != frame_width ||
        height != frame_height)
        return false;
    if (!ensure_overlay_target()) {
        present_error = "overlay framebuffer incomplete";
        return false;
    }
    const bool guarded = present_mode == 2 && guard_active();
    if (guarded) drain(16);
    reset_raster_state();
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo);
    g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, overlay_fbo);
    // The deliberate break leaves the overlay empty, so the check below can be seen to catch it.
    // The self-test capture is exempt.
    if (break_stage == 1 && !self_test_capture) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // Depth goes along with colour, since what is drawn into the overlay later is tested
        // against the model. For multisampled sources the rectangles must be equal in size, which
        // they are here.
        g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                            GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                            GL_NEAREST);
    }
    if (guarded) {
        // Read straight after the blit, before the checking copies below can add errors of their
        // own.
        const GLenum e = glGetError();
        const int count = std::max(1, std::min(window_width, width));
        // The frame hangs from the window's top edge while GL counts rows from the bottom. A
        // 600-row frame in a 700-row window therefore starts at window row 100; a taller frame
        // gives a negative offset.
        const int rows_offset = std::max(1, window_height) - height;
        RowSamples m, c;
        // Both images pass through the same resolve buffer, so the model's rows must be read out
        // before the overlay is resolved over them.
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo);
        g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo);
        g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo);
        read_row_samples(m, width, height, count, rows_offset, false);
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, overlay_fbo);
        g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo);
        g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo);
        read_row_samples(c, width, height, count, rows_offset, false);
        int matches = 0;
        const int judged = judge(m, c, 4, matches, true);
        // At least nine tenths must match: of 192 positions, 173 suffice and 172 do not. Requiring
        // one judged position keeps an empty comparison from passing.
        const bool ok = e == GL_NO_ERROR && judged >= 1 && 10 * matches >= 9 * judged && guard_fail_mode != 3;
        char line[400];
        std::snprintf(line, sizeof line,
                      "guard %d model->overlay copy %dx%d (msaa %d): blit glGetError 0x%04X, rows match "
                      "%d/%d, model %s %s %s, copy %s %s %s%s -> %s",
                      guard_judged_frames + 1, width, height, msaa_samples, static_cast<unsigned>(e),
                      matches, judged, sample_text(m, 0, 2).c_str(), sample_text(m, 1, 5).c_str(),
                      sample_text(m, 2, 8).c_str(), sample_text(c, 0, 2).c_str(),
                      sample_text(c, 1, 5).c_str(), sample_text(c, 2, 8).c_str(),
                      guard_fail_mode == 3 ? " [failed on purpose: ZELKOR_GL_GUARD_FAIL=copy]" : "",
                      ok ? "ok" : "FAILED");
        append_gl_log(line);
        if (!ok) {
            present_error = "the model frame did not reach the overlay target (blit error " +
                            std::to_string(e) + ", " + std::to_string(matches) + "/" +
                            std::to_string(judged) + " samples)";
            write_gl_report();
            g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    g.glBindFramebuffer(GL_FRAMEBUFFER, overlay_fbo);
    glViewport(0, 0, width, height);
    // Tells present and read_frame to take the overlay instead of the bare model frame, and lets
    // draw_transform_ghost run. Set last, after the copy has been accepted.
    overlay_composed = 1;
    return true;
}

void GpuViewport::reset_present_state() {
    resolve = 0;
    resolve_forced = 0;
    draw_resolve_usable = 1;
    present_error.clear();
    offscreen_reason.clear();
    gl_log.clear();
    present_test_done = 0;
    // A test that has not run counts as passed, so a start without a visible window is not taken
    // for a failure.
    present_test_passed = 1;
    // Ten frames are checked whatever they show, and four that contain triangles. If the first ten
    // are empty, checking pauses until a model appears and then covers four more; if all ten show
    // a model, both counts end together.
    guard_frames_left = 10;
    guard_judged_frames = 0;
    guard_model_frames_left = 4;
    guard_covered_frames = 0;
    const std::string res = lower(env_text("ZELKOR_GL_RESOLVE"));
    if (res == "blit" || res == "draw") {
        resolve = res == "draw" ? 1 : 0;
        // A forced choice also stops the guard from switching and limits the startup test to one
        // attempt.
        resolve_forced = 1;
        append_gl_log("ZELKOR_GL_RESOLVE=" + res + ": resolve forced, no automatic switch to the other");
    } else if (!res.empty()) {
        append_gl_log("ZELKOR_GL_RESOLVE=" + res + " not understood (blit|draw); ignored");
    }
    const std::string brk = lower(env_text("ZELKOR_GL_BREAK"));
    // Stage 1 spoils the copy into the overlay, 2 the blit into the window, and 3 the last step of
    // either resolve. Since 2 leaves the draw resolve working, it exercises the automatic switch,
    // while 3 makes both ways fail.
    break_stage = brk == "copy" ? 1 : brk == "blit" ? 2 : brk == "window" ? 3 : 0;
    if (break_stage)
        append_gl_log("ZELKOR_GL_BREAK=" + brk + ": a stage is skipped on purpose (tests of the guard)");
    present_test_fail_on_purpose = env_flag("ZELKOR_GL_PRESENT_SELFTEST_FAIL") ? 1 : 0;
    if (present_test_fail_on_purpose)
        append_gl_log("ZELKOR_GL_PRESENT_SELFTEST_FAIL: the startup present test will fail on purpose");
    const std::string gf = lower(env_text("ZELKOR_GL_GUARD_FAIL"));
    // Mode 1 fails the blit resolve alone, so the switch to drawing can rescue the frame. Mode 3
    // fails the overlay copy, and any other value except 0 gives mode 2, which fails the window
    // check for both resolves.
    guard_fail_mode = (gf.empty() || gf == "0") ? 0 : gf == "blit" ? 1 : gf == "copy" ? 3 : 2;
    if (guard_fail_mode)
        append_gl_log("ZELKOR_GL_GUARD_FAIL=" + gf + ": the frame guard will fail on purpose");
}

std::string GpuViewport::present_mode_text() const {
    if (present_mode == 2) {
        std::string s = std::string("direct (") + (resolve == 1 ? "draw" : "blit") + " resolve";
        if (resolve_forced) s += ", ZELKOR_GL_RESOLVE";
        // Frames still owed by either counter keep the text at checking, even while the guard is
        // pausing for a model.
        s += (guard_frames_left > 0 || guard_model_frames_left > 0) ? ", checking the first frames)"
                                                                    : ", checked)";
        return s;
    }
    if (present_mode == 1) {
        std::string reason = offscreen_reason;
        if (reason.empty())
            reason = env_flag("ZELKOR_NO_DIRECT_PRESENT") ? "ZELKOR_NO_DIRECT_PRESENT=1" : "requested";
        return "offscreen (" + reason + ")";
    }
    return "direct (swap)";
}

// Copies a frame into the back buffer in two steps: into a single-sample target first, then into
// the window. With how at 0 the second step is a blit, with 1 a textured triangle. Returns the
// framebuffer of the first step, which the guard reads back for comparison, or 0 when the draw
// target cannot be made; nothing has reached the window then. It does not swap.
std::uint32_t GpuViewport::resolve_into_window(std::uint32_t source, int width, int height, int how) {
    auto& g = gl_entry_points();
    reset_raster_state();
    const int rows = std::max(1, window_height);
    if (how == 1 && !ensure_draw_resolve_target(width, height)) return 0;
    const std::uint32_t target = how == 1 ? resolve_texture_fbo : resolve_fbo;
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (how == 0) {
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo);
        g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // Stages 2 and 3 both replace this blit with a clear, while the drawing path below reacts
        // to 3 alone.
        if (break_stage < 2) {
            // Aligns the frame with the top of the window: 600 rows in a window of 700 land on
            // rows 100 to 700. When the frame is taller, the start is negative and the rows below
            // the window are clipped.
            g.glBlitFramebuffer(0, 0, width, height, 0, rows - height, width, rows, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
        } else {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return target;
    }
    // These three switches would let the triangle be blended, rejected or culled. Their state is
    // kept here and restored after the draw.
    const bool blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
               cull = glIsEnabled(GL_CULL_FACE);
    GLint texture = 0;
    g.glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, rows - height, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    g.glUseProgram(present_program);
    g.glUniform1i(u_tex_location, 0);
    // gl_FragCoord counts from the window's corner, not the viewport's. With an offset of 100, the
    // lowest fragment at y 100.5 becomes 0.5 and fetches texel row 0.
    g.glUniform2f(u_origin_location, 0.0f, static_cast<float>(rows - height));
    glBindTexture(GL_TEXTURE_2D, resolve_texture);
    // The core profile refuses to draw without a vertex array bound, even when the shader takes no
    // attributes.
    g.glBindVertexArray(empty_vao);
    if (break_stage == 3) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    g.glBindVertexArray(0);
    g.glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    if (blend) glEnable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    return target;
}

// Reads three full-width rows, at 2, 5 and 8 tenths of the frame's height, as BGRA. Without
// from_back_buffer, the caller must already have bound a single-sample framebuffer for reading.
// The count must fit the narrower of window and frame, so both sides yield comparable columns.
void GpuViewport::read_row_samples(RowSamples& s, int width, int height, int count, int rows_offset,
                                   bool from_back_buffer) {
    auto& g = gl_entry_points();
    (void)width;
    s.width = count;
    s.rows = 3;
    s.pixels.assign(static_cast<std::size_t>(3 * count * 4), 0);
    s.visible.assign(static_cast<std::size_t>(3 * count), 1);
    if (from_back_buffer) {
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    } else {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    // Despite its name, W is the window's height.
    const int W = std::max(1, window_height);
    const int tenths[3] = {2, 5, 8};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int k = 0; k < 3; ++k) {
        // The row is picked in the window, clamped, and then mapped back to the frame, so both
        // reads show the same picture line even if the window is shorter. With a height of 600 and
        // an offset of 100, the first is window row 220 and frame row 120; with an offset of -100
        // it is window row 20 and again frame row 120.
        const int window_row = std::clamp(rows_offset + tenths[k] * height / 10, 0, W - 1);
        const int frame_row = std::clamp(window_row - rows_offset, 0, std::max(0, height - 1));
        s.row_y[static_cast<std::size_t>(k)] = frame_row;
        glReadPixels(0, from_back_buffer ? window_row : frame_row, count, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                     s.pixels.data() + static_cast<std::size_t>(k * count * 4));
        if (from_back_buffer && hwnd && host) {
            const int step = std::max(1, count / 64);
            for (int x = 0; x < count; x += step) {
                // Asks the host whether our window is the one at this point. The host counts y
                // from the top, so window row 220 of 700 becomes 479.
                s.visible[static_cast<std::size_t>(k * count + x)] =
                    host->child_at(hwnd, x, W - window_row - 1) ? 1 : 0;
            }
        }
    }
    // Back to GL's default alignment, which other pixel transfers may rely on.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

std::string sample_text(const RowSamples& s, int row, int tenths) {
    if (row < 0 || row >= 3 || s.width <= 0) return "(-)";
    // Tenths pick a column: 5 of a width of 1280 gives 640. The upper clamp keeps 10 tenths on the
    // last pixel.
    const int x = std::min(tenths * s.width / 10, s.width - 1);
    const std::size_t i = static_cast<std::size_t>((row * s.width + x) * 4);
    if (i + 3 >= s.pixels.size()) return "(-)";
    char buf[48];
    // The bytes are stored blue first, so they are printed in reverse to read as red, green, blue.
    std::snprintf(buf, sizeof buf, "(%d,%d,%d)", s.pixels[i + 2], s.pixels[i + 1], s.pixels[i]);
    return buf;
}

// Says whether this frame's copies are to be read back and compared. Reading back makes the CPU
// wait for the GPU, so it is limited to the first frames and to windows where a comparison means
// something: direct, shown, not minimised, opaque and larger than 7 pixels each way.
bool GpuViewport::guard_active() {
    if (present_mode != 2 || !hwnd || self_test_capture) return false;
    // Once the general count is spent, a frame is checked only if it has triangles and model
    // frames are still owed.
    if (!(guard_frames_left > 0 || (frame_triangles != 0 && guard_model_frames_left > 0))) return false;
    if (transparent_background || window_width <= 7 || window_height <= 7) return false;
    if (!host || !host->child_shown(hwnd) || host->root_minimised(hwnd)) return false;
    return true;
}

bool GpuViewport::present(GpuFrameStats& stats) {
    auto& g = gl_entry_points();
    present_error.clear();
    if (present_mode != 2 || !hdc || !make_current() || !msaa_fbo || !frame_ready) return false;
    const int W = frame_width, H = frame_height;
    // Without a composed overlay, the model frame itself is shown.
    const std::uint32_t source = (overlay_composed && overlay_fbo) ? overlay_fbo : msaa_fbo;
    if (!guard_active()) {
        // When the draw target cannot be made, nothing was copied, so the frame is repeated with
        // the blit. Storing 0 keeps later frames on the blit as well.
        if (!resolve_into_window(source, W, H, resolve)) {
            resolve = 0;
            resolve_into_window(source, W, H, 0);
        }
    } else {
        const int rows_offset = std::max(1, window_height) - H;
        const int count = std::max(1, std::min(window_width, W));
        bool switched = false;
        // Runs once, or twice when the first try by blit fails and drawing can take over. The
        // switched flag and the change of resolve rule out a third round.
        for (;;) {
            drain(16);
            const std::uint32_t target = resolve_into_window(source, W, H, resolve);
            const GLenum e = glGetError();
            RowSamples a, b;
            if (target) {
                // The rows must be read before the swap, as the back buffer's contents are
                // undefined afterwards.
                g.glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
                read_row_samples(a, W, H, count, rows_offset, false);
                read_row_samples(b, W, H, count, rows_offset, true);
                g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            }
            int equal = 0;
            const int judged_count = judge(a, b, 6, equal, true);
            const bool on_purpose = guard_fail_mode == 2 || (guard_fail_mode == 1 && resolve == 0);
            // Fewer than 8 visible positions say too little, for instance when another window lies
            // on top. A deliberate failure counts as judged so that it takes effect even then.
            const bool judged = judged_count >= 8 || on_purpose;
            // An unjudged frame passes as long as the copy was made without a GL error. For a
            // judged one, nine tenths of the samples must match, so 173 of 192 are enough; small
            // differences up to 6 per channel are tolerated.
            const bool ok = target != 0 && e == GL_NO_ERROR && !on_purpose &&
                            (!judged || 10 * equal >= 9 * judged_count);
            char line[520];
            std::snprintf(line, sizeof line,
                          "guard %d window copy %dx%d via %s into a %dx%d window (rows offset %d): "
                          "glGetError after resolve+copy 0x%04X; resolved frame %s %s %s, back buffer "
                          "%s %s %s; %d/%d samples equal%s%s -> %s",
                          guard_judged_frames + 1, W, H, resolve == 1 ? "draw" : "blit", window_width,
                          window_height, rows_offset, static_cast<unsigned>(e),
                          sample_text(a, 0, 2).c_str(), sample_text(a, 1, 5).c_str(),
                          sample_text(a, 2, 8).c_str(), sample_text(b, 0, 2).c_str(),
                          sample_text(b, 1, 5).c_str(), sample_text(b, 2, 8).c_str(), equal,
                          judged_count,
                          judged ? "" : " (window covered by another window: not judged, checked again next frame)",
                          on_purpose ? " [failed on purpose: ZELKOR_GL_GUARD_FAIL]" : "",
                          ok ? "ok" : "FAILED");
            append_gl_log(line);
            if (!ok) {
                // The switch goes one way, from blit to draw, and needs a working draw target. The
                // frame is then copied again before any swap, so the failed attempt is not shown.
                // With a forced resolve, or when drawing fails too, the frame is given up
                // unswapped.
                if (!switched && resolve == 0 && !resolve_forced && ensure_draw_resolve_target(W, H)) {
                    append_gl_log(
                        "guard: the blit into the window left the model out; switching to the draw "
                        "resolve (textured triangle) and repeating this frame");
                    resolve = 1;
                    switched = true;
                    continue;
                }
                present_error = std::string("the window showed nothing of the model after the ") +
                                (resolve == 1 ? "draw" : "blit") + " resolve";
                write_gl_report();
                return false;
            }
            if (judged) {
                ++guard_judged_frames;
                if (guard_frames_left > 0) --guard_frames_left;
                // Frames with triangles count towards both totals, empty ones towards the general
                // total alone.
                if (guard_model_frames_left > 0 && frame_triangles != 0) --guard_model_frames_left;
                if (guard_frames_left == 0 && guard_model_frames_left == 0) {
                    append_gl_log("guard: every checked frame was right; no more checking");
                    write_gl_report();
                } else if (guard_judged_frames == 1) {
                    write_gl_report();
                }
            } else {
                ++guard_covered_frames;
                // Covered frames use up no checks, so a window that stays hidden would be read
                // back for ever. The 31st covered frame ends the checking.
                if (guard_covered_frames > 30) {
                    guard_frames_left = guard_model_frames_left = 0;
                    append_gl_log("guard: the window stayed covered; no more checking");
                }
            }
            break;
        }
    }
    const double t0 = viewport_clock_ms();
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool swapped = eglSwapBuffers(gl::gl_egl_display(), hdc) == EGL_TRUE;
    // With this set, the measured swap time includes waiting for the GPU to finish.
    if (finish_after_swap) glFinish();
    stats.swap_ms = viewport_clock_ms() - t0;
    stats.readback_ms = 0;
    if (!swapped) present_error = "SwapBuffers failed";
    return swapped;
}

// Copies the composed overlay into the back buffer, reads it back whole before any swap and looks
// for a red face in the middle and a background near the top edge. The overlay must already hold
// such a test picture. A test that cannot be run returns true, with the reason in the report.
bool GpuViewport::run_present_test(int width, int height, std::string& report) {
    auto& g = gl_entry_points();
    present_test_done = 1;
    present_test_passed = 1;
    present_error.clear();
    if (!hwnd || !hdc || present_mode != 2 || !overlay_composed || !overlay_fbo) {
        report += " | present test: not run (no direct window)";
        return true;
    }
    const bool shown = host && host->child_shown(hwnd);
    // All of the frame must fit into the window, because the read below covers every row and
    // column of it. Hidden windows are left to the guard.
    if (!shown || window_width < width || window_height < height) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      " | present test: not run (window %dx%d%s; the first frames are checked instead)",
                      window_width, window_height, shown ? "" : ", not shown");
        report += buf;
        append_gl_log(std::string("startup") + buf);
        return true;
    }
    const int saved_break = break_stage;
    // Deliberate breaks are meant for the guard, so they are suspended here and restored after the
    // attempts.
    break_stage = 0;
    const int rows_offset = std::max(1, window_height) - height;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height * 4));
    bool passed = false;
    const int attempts = resolve_forced ? 1 : 2;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // The second attempt uses the other resolve, and whichever passes stays selected for the
        // frames that follow.
        if (attempt == 1) resolve = resolve == 0 ? 1 : 0;
        drain(16);
        const std::uint32_t target = resolve_into_window(overlay_fbo, width, height, resolve);
        const GLenum e1 = glGetError();
        GLenum e2 = GL_NO_ERROR;
        bool read = false;
        // Clears what the first attempt read, so a failed second read cannot pass on old pixels.
        std::fill(px.begin(), px.end(), 0);
        if (target) {
            g.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, rows_offset, width, height, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            e2 = glGetError();
            g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            read = e2 == GL_NO_ERROR;
        }
        auto at = [&](int x, int y) {
            const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
            // Turns the BGRA bytes into red, green, blue. Row 0 is the bottom of the frame, so
            // height - 3 lies close to its top.
            return std::array<int, 3>{px[i + 2], px[i + 1], px[i]};
        };
        const auto f1 = at(width / 2, height / 2);
        // A second point, 6 pixels away both ways, keeps a single stray pixel from passing for the
        // face.
        const auto f2 = at(width / 2 + 6, height / 2 + 6);
        const auto sky = at(2, height - 3);
        auto red = [](const std::array<int, 3>& c) { return c[0] >= 160 && c[1] <= 110 && c[2] <= 110; };
        const bool face_ok = red(f1) && red(f2);
        // The background must be neither red nor nearly black: (20,20,20) sums to 60 and fails,
        // while (21,20,20) passes. A buffer cleared to zero is thus told apart from a drawn
        // background.
        const bool sky_ok = !(red(sky) || sky[0] + sky[1] + sky[2] < 61);
        const bool pass = target && e1 == GL_NO_ERROR && read && face_ok && sky_ok &&
                          !present_test_fail_on_purpose;
        char buf[600];
        std::snprintf(buf, sizeof buf,
                      " | present test (%s resolve into the %dx%d window, back buffer read BEFORE any "
                      "swap): glGetError after resolve+copy 0x%04X, after read 0x%04X, face (%d,%d,%d) "
                      "(%d,%d,%d) %s, sky (%d,%d,%d) %s%s -> %s",
                      resolve == 1 ? "draw" : "blit", window_width, window_height,
                      static_cast<unsigned>(e1), static_cast<unsigned>(e2), f1[0], f1[1], f1[2], f2[0],
                      f2[1], f2[2], face_ok ? "ok" : "MISSING", sky[0], sky[1], sky[2],
                      sky_ok ? "ok" : "WRONG",
                      present_test_fail_on_purpose
                          ? " [failed on purpose: ZELKOR_GL_PRESENT_SELFTEST_FAIL]"
                          : "",
                      pass ? "PASS" : "FAIL");
        report += buf;
        append_gl_log(std::string("startup") + buf);
        if (pass) {
            passed = true;
            break;
        }
    }
    break_stage = saved_break;
    present_test_passed = passed ? 1 : 0;
    if (!passed) present_error = "the startup present test found no model in the window's back buffer";
    return passed;
}

void GpuViewport::set_present_mode(int mode, const std::string& reason) {
    // Mode 0 can be neither entered nor left here, and asking for the current mode changes
    // nothing, so a repeated request keeps the first reason.
    if (mode == 0 || mode == present_mode || present_mode == 0) return;
    present_mode = mode;
    // An overlay composed under the old mode must not be shown under the new one; begin_overlay
    // has to build it again.
    overlay_composed = 0;
    if (mode == 1) {
        offscreen_reason = reason.empty() ? "not given" : reason;
        append_gl_log("LEFT DIRECT PRESENT, now offscreen + readback: " + offscreen_reason);
        write_gl_report();
        if (hwnd && host) {
            host->show_child(hwnd, false);
            // The hidden child shrinks to one pixel, and the stored window size follows it. Going
            // back to mode 2 shows the child again but does not restore its size here.
            host->place_child(hwnd, 0, 0, 1, 1);
        }
        window_x = window_y = 0;
        window_width = window_height = 1;
    } else if (mode == 2) {
        offscreen_reason.clear();
        if (hwnd && host) host->show_child(hwnd, true);
    }
}

// Delivers the current frame as tightly packed BGRA, bottom row first, with the overlay if one of
// this size is composed. It works in both the direct and the offscreen mode.
bool GpuViewport::read_frame(std::vector<std::uint8_t>& pixels, int width, int height,
                             GpuFrameStats& stats, bool finish) {
    auto& g = gl_entry_points();
    if (present_mode == 0 || !make_current() || !msaa_fbo) return false;
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    // The resolve buffer has the frame's size, so another size is refused instead of being scaled
    // or cropped.
    if (width != frame_width || height != frame_height) return false;
    const double t0 = viewport_clock_ms();
    const std::uint32_t source =
        (overlay_composed && overlay_fbo && overlay_width == width && overlay_height == height)
            ? overlay_fbo
            : msaa_fbo;
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo);
    // glReadPixels cannot take multisampled colour, so the frame is resolved first.
    g.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Widened before multiplying, so a large frame does not overflow int.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (finish) glFinish();
    stats.readback_ms = viewport_clock_ms() - t0;
    return true;
}

}  // namespace zelkor
