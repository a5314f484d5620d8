// One frame of the model into the viewport's render target, pass by pass: target, shadow
// map, backdrop, faces, axes, edges and line lists, overlays, scale figure; and the frame's
// uniform helpers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/cpu/scale_figure.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

// Keeps the sun as a unit vector plus two flags, because the light can be on while shadows are
// off, as when above_horizon is false. A direction that is NaN, infinite or near zero counts as no
// sun, and the vector falls back to +Z.
void GpuViewport::set_sun(bool shadows_on, Vec3 direction, bool above_horizon) {
    const float len = length(direction);
    // An infinite length would pass the 1e-6 test and turn the scaled vector into zeros or NaN, so
    // finiteness is checked as well.
    const bool lit = shadows_on && std::isfinite(len) && len > 1e-6f;
    const Vec3 dir = lit ? direction * (1.0f / len) : Vec3{0, 0, 1};
    const bool cast = lit && above_horizon;
    // Compares with the stored values, so it has to come before they are overwritten below.
    // Switching shadows off needs no new map, since draw_shadow_map then returns early; switching
    // them on does.
    if (length(dir - sun_direction) > 1e-6f || (cast && !sun_shadows)) shadow_dirty = 1;
    sun_light = lit ? 1 : 0;
    sun_shadows = cast ? 1 : 0;
    sun_direction = dir;
}

using gl::gl_entry_points;

// Appends " name=ok", or the error as in " name=0x0502", to the current log. With no log it
// returns before glGetError, so ordinary frames skip that driver round trip and leave errors
// queued; draw_frame drains them before a logged frame.
void GpuViewport::note_pass(const char* name) {
    if (!pass_log) return;
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) {
        *pass_log += std::string(" ") + name + "=ok";
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=0x%04X", name, static_cast<unsigned>(e));
    *pass_log += buf;
    // Empties the remaining error flags so they are not blamed on the next pass. The cap ends the
    // loop if the driver keeps returning errors, as can happen with a lost context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The index picks the uniform locations of one program: 0 faces, 1 wide lines, 2 sky, 3 scale
// figure, 4 thin lines. glUniform calls write to the bound program, so the matching one must
// already be in use. It also reads horizon_row and the shadow members, so within a frame it
// belongs after draw_shadow_map and the horizon calculation.
void GpuViewport::set_post_uniforms(int index, int width, int height, float exposure_value,
                                    float vignette_value) {
    auto& g = gl_entry_points();
    const PostUniformSet& u = post_uniforms[static_cast<std::size_t>(index)];
    g.glUniform1f(u.u_exposure, exposure_value);
    g.glUniform1f(u.u_vignette, vignette_value);
    g.glUniform2f(u.u_resolution, static_cast<float>(width), static_cast<float>(height));
    g.glUniform2f(u.u_sky, horizon_row, static_cast<float>(height));
    g.glUniform1f(u.u_shadow_on, shadow_valid ? 1.0f : 0.0f);
    g.glUniformMatrix4fv(u.u_light_mvp, 1, GL_FALSE, light_mvp.m);
    g.glUniform1f(u.u_shadow_texel, shadow_texel);
}

namespace {

struct PostValues {
    float exposure;
    float vignette;
};

}  // namespace

// Supplies the camera and size that draw_frame stored for this frame, so it must not run before
// those are set. A zero clip normal stands for no active section; outside beauty mode exposure is
// 1 and vignette 0.
bool GpuViewport::use_line_program(bool thin) {
    const Vec3 cn = section_active ? section_normal : Vec3{0, 0, 0};
    return use_line_program_for(thin, frame_view_projection, section_point, cn, frame_eye, frame_fwd, frame_w,
                                frame_h, beauty ? exposure : 1.0f, beauty ? vignette : 0.0f);
}

// Binds a line program and puts its per-pass uniforms back to neutral values. Colour and width are
// not reset, so callers set those afterwards, along with any dash, band or offset. The return
// value tells whether the thin program was really chosen.
bool GpuViewport::use_line_program_for(bool thin, const Mat4& mvp, Vec3 clip_point, Vec3 clip_normal, Vec3 eye,
                                       Vec3 fwd, int width, int height, float exposure_value,
                                       float vignette_value) {
    auto& g = gl_entry_points();
    // A thin request is only a wish: without a thin program, or with kNoThin set, the wide one is
    // used. Later code must therefore test thin_in_use, not what it asked for.
    const bool thin_allowed = thin_line_program && !switches[kNoThin];
    thin_in_use = thin && thin_allowed;
    const std::uint32_t program = thin_in_use ? thin_line_program : line_program;
    // Uniform locations belong to one program, so active_line has to change together with the
    // bound program; otherwise later writes would land on the wrong uniforms.
    active_line = thin_in_use ? &thin_line_uniforms : &line_uniforms;
    g.glUseProgram(program);
    set_post_uniforms(thin_in_use ? 4 : 1, width, height, exposure_value, vignette_value);
    const LineUniforms& u = *active_line;
    g.glUniform2f(u.u_viewport, static_cast<float>(width), static_cast<float>(height));
    g.glUniformMatrix4fv(u.u_mvp, 1, GL_FALSE, mvp.m);
    g.glUniform3f(u.u_clip_point, clip_point.x, clip_point.y, clip_point.z);
    g.glUniform3f(u.u_clip_normal, clip_normal.x, clip_normal.y, clip_normal.z);
    g.glUniform3f(u.u_eye, eye.x, eye.y, eye.z);
    g.glUniform3f(u.u_fwd, fwd.x, fwd.y, fwd.z);
    // Uniform values stay in a program between uses. Resetting them here keeps the dash, depth
    // band or pixel offset of one pass from leaking into the next.
    g.glUniform1f(u.u_profile_pass, -1.0f);
    g.glUniform1f(u.u_has_adj, 0.0f);
    g.glUniform1f(u.u_extend_px, 0.0f);
    g.glUniform2f(u.u_depth_band, 0, 0);
    g.glUniform2f(u.u_dash, 0, 0);
    g.glUniform2f(u.u_offset_px, 0, 0);
    return thin_in_use;
}

// Starts a visible-edge pass; thin lines need both the pass and the edge set to agree. Call it
// before setting the depth band or profile uniform, because the program switch inside resets them.
void GpuViewport::begin_edge_pass(bool thin, bool edges_want_thin) {
    auto& g = gl_entry_points();
    use_line_program(thin && edges_want_thin);
    g.glBindVertexArray(edge_vao);
    const LineUniforms& u = *active_line;
    g.glUniform1f(u.u_has_adj, edge_adjacency ? 1.0f : 0.0f);
    if (extension && !thin_in_use) g.glUniform1f(u.u_extend_px, 5.0f);
    g.glUniform4f(u.u_color, 0, 0, 0, 1.0f);
    // Multisampling follows the chosen program: off for thin lines unless kKeepMsaa is set, on for
    // wide ones. draw_frame turns it back on once the edges are done.
    if (msaa_samples > 0) {
        if (thin_in_use && !switches[kKeepMsaa])
            glDisable(GL_MULTISAMPLE);
        else
            glEnable(GL_MULTISAMPLE);
    }
}

// Width goes to a uniform when the wide program can handle it, otherwise to glLineWidth, clamped
// to the driver's range. Call it after use_line_program, which decides thin_in_use and
// active_line. With max_line_width 1, a request for 3 on the second route yields 1, which is why
// the depth-cue bands have a repeat-and-shift fallback.
void GpuViewport::set_line_width(float w) {
    if (wide_lines && !thin_in_use) {
        gl_entry_points().glUniform1f(active_line->u_width_px, w);
    } else {
        glLineWidth(std::clamp(w, 1.0f, max_line_width));
    }
}

// Sends scratch_vertices to the GPU at 12 bytes per vertex (three floats), so the 12 axis vertices
// take 144 bytes. The buffer grows when needed and never shrinks here.
void GpuViewport::upload_scratch() {
    auto& g = gl_entry_points();
    const std::uint64_t n = scratch_vertices.size() * 12;
    g.glBindBuffer(GL_ARRAY_BUFFER, scratch_buffer);
    if (scratch_capacity < n) {
        g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n), scratch_vertices.data(),
                       GL_STREAM_DRAW);
        scratch_capacity = n;
    } else {
        // Passing null at the same size lets the driver hand out fresh storage instead of waiting
        // for draws that still read the old contents. This matters because axes, guide lines and
        // dimension lines can each refill the buffer within one frame.
        g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_capacity), nullptr,
                       GL_STREAM_DRAW);
        g.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n), scratch_vertices.data());
    }
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Closes the query draw_frame opened, if any, and moves to the next of four slots. Without wait
// the result stays pending and a later draw_frame collects it, so the reported gpu_ms then comes
// from an earlier frame.
void GpuViewport::end_gpu_timer(bool wait, GpuFrameStats& stats) {
    auto& g = gl_entry_points();
    if (timer_begun) {
        g.glEndQuery(GL_TIME_ELAPSED);
        const std::size_t slot = static_cast<std::size_t>(timer_slot);
        timer_pending[slot] = 1;
        // Asking for GL_QUERY_RESULT blocks until the GPU is done. The value is in nanoseconds:
        // 2,500,000 becomes 2.5 ms.
        if (wait) {
            GLuint64 ns = 0;
            g.glGetQueryObjectui64v(timer_queries[slot], GL_QUERY_RESULT, &ns);
            gpu_frame_ms = static_cast<double>(ns) / 1e6;
            timer_pending[slot] = 0;
        }
        timer_slot = (timer_slot + 1) % 4;
        timer_begun = 0;
    }
    stats.gpu_ms = gpu_frame_ms;
}

// Builds the figure's texture and vertex buffer on first use; a non-zero figure_texture marks them
// as built. The texture binding of the active unit is left at 0.
bool GpuViewport::ensure_scale_figure() {
    if (!figure_program) return false;
    if (figure_texture) return true;
    const std::vector<Image>& chain = scale_figure_mips();
    // Checked before any GL object is created, so nothing is left half built and the next call
    // tries again.
    if (chain.empty()) return false;
    auto& g = gl_entry_points();
    glGenTextures(1, &figure_texture);
    glBindTexture(GL_TEXTURE_2D, figure_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, chain[i].width, chain[i].height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, chain[i].pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels actually uploaded. A chain that stops before 1x1 would
    // otherwise be incomplete under a mipmap filter and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    g.glGenVertexArrays(1, &figure_vao);
    g.glGenBuffers(1, &figure_buffer);
    g.glBindVertexArray(figure_vao);
    g.glBindBuffer(GL_ARRAY_BUFFER, figure_buffer);
    // Reserves room for four vertices of 20 bytes: three position floats and two texture
    // coordinates. draw_frame fills it each time the figure is drawn.
    g.glBufferData(GL_ARRAY_BUFFER, 80, nullptr, GL_STREAM_DRAW);
    g.glEnableVertexAttribArray(0);
    g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    g.glEnableVertexAttribArray(1);
    g.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    g.glBindVertexArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Renders depth as seen from the sun and sets shadow_valid only when the map can be used. The map
// is kept between frames and redrawn when shadow_dirty is set or the section changes. The
// framebuffer binding is restored, but the viewport, blending and program are not, so draw_frame
// sets those after this call.
void GpuViewport::draw_shadow_map() {
    auto& g = gl_entry_points();
    shadow_valid = 0;
    // A z below 0.02 means the sun stands less than about 1.15 degrees above the horizontal.
    // shadow_dirty is left alone on this path, so a pending redraw still happens once the
    // conditions are met.
    if (!sun_shadows || !sun_light || !shadow_program || !scene_bounds_valid || frame_triangles == 0 ||
        sun_direction.z < 0.02f)
        return;
    if (!shadow_map) {
        glGenTextures(1, &shadow_map);
        glBindTexture(GL_TEXTURE_2D, shadow_map);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 2048, 2048, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, a lookup returns the result of a depth comparison instead of the
        // raw depth, and linear filtering blends neighbouring results.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        g.glGenFramebuffers(1, &shadow_fbo);
        g.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
        // The framebuffer has no colour attachment, so its draw and read buffers are switched off;
        // with them on, some GL versions report it as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const GLenum status = g.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Dropping the program as well makes the first test of this method fail from now on, so an
        // unsupported setup is not retried on each frame.
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            g.glDeleteFramebuffers(1, &shadow_fbo);
            glDeleteTextures(1, &shadow_map);
            shadow_fbo = shadow_map = 0;
            g.glDeleteProgram(shadow_program);
            shadow_program = 0;
            return;
        }
        // A newly allocated texture has undefined contents and must be rendered before use.
        shadow_dirty = 1;
    }
    // The section plane cuts the shadow casters too, so the map depends on it. While no section is
    // active, moving the plane does not force a redraw.
    const bool section_changed =
        section_active != last_section_active ||
        (section_active && (distance(section_point, last_section_point) > 0 ||
                            distance(section_normal, last_section_normal) > 0));
    // The stored map still matches light_mvp and shadow_texel from its last render. Geometry
    // changes are not detected here, so code that alters the geometry must set shadow_dirty.
    if (!shadow_dirty && !section_changed) {
        shadow_valid = 1;
        return;
    }
    last_section_active = section_active;
    last_section_point = section_point;
    last_section_normal = section_normal;
    ++shadow_renders;
    const Vec3 mn{scene_bounds[0], scene_bounds[1], scene_bounds[2]};
    const Vec3 mx{scene_bounds[3], scene_bounds[4], scene_bounds[5]};
    const float diagonal = std::max(length(mx - mn), 0.001f);
    // The ground lies at z = 0, or at the bottom of the box if the model reaches lower, so no
    // corner is below it.
    const float ground = std::min(mn.z, 0.0f);
    const float reach = 10 * diagonal;
    std::vector<Vec3> points;
    // Collects the eight box corners and the spot where the shadow of each one lands, so that the
    // map covers both. The bits of c choose min or max per axis: c = 5 gives max x, min y, max z.
    for (int c = 0; c < 8; ++c) {
        const Vec3 p{(c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z};
        points.push_back(p);
        // Distance along the sun ray down to the ground. A corner at z = 5 over ground 0 with sun
        // z = 0.5 travels 10 units. The cap of ten diagonals stops a low sun from stretching the
        // map until its texels become too coarse.
        const float t = std::min(reach, (p.z - ground) / std::max(0.001f, sun_direction.z));
        points.push_back(p - sun_direction * t);
    }
    const Vec3 centre = (mn + mx) * 0.5f;
    // look_at needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun switches from Z to Y.
    const Vec3 up = std::fabs(sun_direction.z) > 0.99f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Vec3 eye = centre + sun_direction * (2 * diagonal);
    const Mat4 light_view = look_at(eye, centre, up);
    Vec3 lmin{1e30f, 1e30f, 1e30f}, lmax{-1e30f, -1e30f, -1e30f};
    for (const Vec3& p : points) {
        const Vec3 q = light_view.transform_point(p);
        lmin = {std::min(lmin.x, q.x), std::min(lmin.y, q.y), std::min(lmin.z, q.z)};
        lmax = {std::max(lmax.x, q.x), std::max(lmax.y, q.y), std::max(lmax.z, q.z)};
    }
    const float m = 0.02f * diagonal;
    // The light looks down its negative z axis, so near and far come from the negated bounds: z
    // from -30 to -10 with a margin of 1 gives near 9 and far 31. The margin is 2% of the diagonal
    // and keeps border geometry inside the map.
    light_mvp = ortho_matrix(lmin.x - m, lmax.x + m, lmin.y - m, lmax.y + m, -lmax.z - m, -lmin.z + m) *
                light_view;
    // World size of one shadow texel along the longer side: 40 units across gives about 0.02.
    shadow_texel = std::max(lmax.y - lmin.y, lmax.x - lmin.x) / 2048.0f;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    g.glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, 2048, 2048);
    // The clear obeys the depth mask and scissor test, which draw_frame has reset before calling
    // this method.
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Pushes the stored depth slightly away from the sun, so that lit surfaces do not shadow
    // themselves through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 4);
    g.glUseProgram(shadow_program);
    g.glUniformMatrix4fv(shadow_uniforms[0], 1, GL_FALSE, light_mvp.m);
    g.glUniform3f(shadow_uniforms[1], section_point.x, section_point.y, section_point.z);
    const Vec3 cn = section_active ? section_normal : Vec3{0, 0, 0};
    g.glUniform3f(shadow_uniforms[2], cn.x, cn.y, cn.z);
    g.glBindVertexArray(face_vao);
    if (chunk_store) {
        std::uint64_t total = 0;
        // Culls with the light's matrix. When culling is on, draw_frame culls again for the camera
        // afterwards, so the shadow map has to be drawn before that step.
        cull_draw_lists(1, light_mvp, 1.0f / 512, 1.0f / 512, total);
        draw_list(GL_TRIANGLES, 0);
    }
    g.glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Without this the sky and everything after it would leave the colour buffer untouched.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    shadow_dirty = 0;
    shadow_valid = 1;
}

// Changed line vertices count only in the indexed mode; in the other mode the points themselves
// are uploaded and selection_dirty alone tells of changes.
bool GpuViewport::overlay_lines_waiting() const {
    return selection_dirty != 0 ||
           (selection_uses_line_vertices && selection_vertices_changed != 0);
}

// Brings the selected edges up to date in one of two forms: shared vertices with an index list, or
// plain point pairs. In the indexed form each flag is cleared only after its own upload, so data
// whose buffer does not exist yet stays waiting.
void GpuViewport::upload_overlay_lines(GpuFrameStats& stats) {
    if (!overlay_lines_waiting() || !make_current()) return;
    auto& g = gl_entry_points();
    if (selection_uses_line_vertices) {
        if (selection_vertices_changed && selected_edges_buffer && selection_line_vertices) {
            const std::uint64_t n = selection_line_vertices->size() * 12;
            upload_dynamic(selected_edges_buffer, selection_line_vertices->data(), n,
                           selected_edges_capacity);
            stats.upload_bytes += n;
            selection_vertices_changed = 0;
        }
        if (selection_dirty && selected_edges_index_buffer) {
            // The index buffer binding is part of the vertex array state, so the right vertex
            // array must be bound during the upload; otherwise another one would have its index
            // buffer replaced.
            g.glBindVertexArray(selected_edges_vao);
            const std::uint64_t n = selection_indices.size() * 4;
            upload_dynamic(selected_edges_index_buffer, selection_indices.data(), n,
                           selected_edges_index_capacity, GL_ELEMENT_ARRAY_BUFFER);
            g.glBindVertexArray(0);
            // Counted in segments, so 6 indices make 3 edges; the draw call doubles it again.
            selected_edge_count = selection_indices.size() / 2;
            stats.upload_bytes += n;
            selection_dirty = 0;
        }
    } else if (selection_dirty) {
        const std::uint64_t n = selection_points.size() * 12;
        upload_dynamic(selected_edges_buffer, selection_points.data(), n, selected_edges_capacity);
        selected_edge_count = selection_points.size() / 2;
        stats.upload_bytes += n;
        selection_dirty = 0;
    }
}

// The passes depend on their order: later ones read the matrix, horizon row and shadow state that
// earlier ones store in members. With finish set, the call waits for the GPU. If no render target
// can be made it returns early with frame_ready at 0, and if the context cannot be made current it
// changes nothing.
void GpuViewport::draw_frame(const FrameKey& params, int width, int height, GpuFrameStats& stats,
                             bool finish) {
    if (!make_current()) return;
    auto& g = gl_entry_points();
    // Sizes of zero or less become 1, which keeps the aspect ratio and the cull thresholds from
    // dividing by zero.
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    const double t0 = viewport_clock_ms();
    const Camera& cam = params.camera;
    frame_w = width;
    frame_h = height;

    // Clears obey the depth mask, colour mask and scissor test, so leftover state could block
    // them. The other settings are the baseline that the passes below change and restore.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    // Logs the first frame and then frames with triangles until three have been recorded. A
    // self-test capture uses its own string and does not count towards these.
    const bool logged =
        !self_test_capture && (frames_drawn == 0 || (frame_triangles > 0 && frames_with_triangles < 3));
    std::string frame_pass_log;
    pass_log = self_test_capture ? self_test_capture : logged ? &frame_pass_log : nullptr;
    if (pass_log) {
        // Drops errors raised before this frame, so that the first logged pass reports only its
        // own.
        for (int i = 0; i < 17 && glGetError() != GL_NO_ERROR; ++i) {
        }
    }
    // Queries.
    const bool has_queries = g.glGenQueries && g.glBeginQuery && g.glEndQuery && g.glGetQueryObjectiv;
    if (pass_log && has_queries && !samples_query) g.glGenQueries(1, &samples_query);
    if (gpu_timing && has_queries && g.glGetQueryObjectui64v) {
        if (!timer_queries[0]) g.glGenQueries(4, timer_queries.data());
        // The walk starts at timer_slot, which is the oldest query because it is the next to be
        // reused. It stops at the first unfinished one, as those behind it are newer, and
        // gpu_frame_ms ends up with the latest finished time.
        for (int k = 0; k < 4; ++k) {
            const std::size_t slot = static_cast<std::size_t>((timer_slot + k) % 4);
            if (!timer_pending[slot]) continue;
            GLint available = 0;
            g.glGetQueryObjectiv(timer_queries[slot], GL_QUERY_RESULT_AVAILABLE, &available);
            if (!available) break;
            GLuint64 ns = 0;
            g.glGetQueryObjectui64v(timer_queries[slot], GL_QUERY_RESULT, &ns);
            gpu_frame_ms = static_cast<double>(ns) / 1e6;
            timer_pending[slot] = 0;
        }
        // If the slot is still waiting for its result, this frame goes untimed instead of
        // stalling.
        if (!timer_pending[static_cast<std::size_t>(timer_slot)]) {
            g.glBeginQuery(GL_TIME_ELAPSED, timer_queries[static_cast<std::size_t>(timer_slot)]);
            timer_begun = 1;
        }
    }

    // Must come before the target is bound and the viewport set, since it changes the viewport to
    // the size of the shadow map.
    draw_shadow_map();
    frame_ready = 0;
    overlay_composed = 0;

    // Target.
    if (present_mode != 0) {
        if (!msaa_fbo || frame_width != width || frame_height != height) {
            bool made = create_msaa_targets(width, height);
            // Falls back to targets without multisampling. msaa_samples stays 0 afterwards, so
            // later frames do not ask for it again.
            if (!made && msaa_samples != 0) {
                msaa_samples = 0;
                made = create_msaa_targets(width, height);
            }
            // An open timer query would make the next glBeginQuery fail, so it is closed here.
            // pass_log may point to a string local to this call and must not outlive it.
            if (!made) {
                end_gpu_timer(false, stats);
                pass_log = nullptr;
                return;
            }
            frame_width = width;
            frame_height = height;
        }
        g.glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
    } else {
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, width, height);
    // Only depth is cleared, since the backdrop pass fills the colour.
    glClear(GL_DEPTH_BUFFER_BIT);
    note_pass("target");

    // Matrices and culling.
    frame_view_projection = view_projection(cam, width, height);
    const Mat4& vp = frame_view_projection;
    if (chunk_store) {
        if (switches[kNoCull]) {
            chunk_store->culled_camera = -1;
            std::uint64_t n = 0;
            for (std::size_t l = 0; l < 3; ++l) n += chunk_store->command_records[l].size();
            stats.drawn_pieces = stats.total_pieces = n;
        } else {
            std::uint64_t total = 0;
            stats.drawn_pieces = cull_draw_lists(0, vp, 24.0f / static_cast<float>(width),
                                                 24.0f / static_cast<float>(height), total);
            stats.total_pieces = total;
        }
    }

    // Backdrop.
    const Vec3 f = normalize(cam.target - cam.eye);
    // Builds the camera's right and up vectors. If cam.up is parallel to the view, Z is tried
    // instead; if that fails too, the right vector becomes zero, as normalising it would give NaN.
    Vec3 r = cross(f, cam.up);
    if (length_squared(r) < 1e-12f) r = cross(f, Vec3{0, 0, 1});
    r = length(r) < 1e-12f ? Vec3{0, 0, 0} : normalize(r);
    const Vec3 u = cross(r, f);
    frame_eye = cam.eye;
    frame_fwd = f;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float t = std::tan(cam.fov * 3.1415927f / 180.0f * 0.5f);
    float horizon_ndc;
    // Finds the height on screen where the view ray is level, the y that solves f.z + y * t * u.z
    // = 0. Looking 30 degrees down with a 60 degree field of view gives f.z = -0.5, u.z = 0.866
    // and t = 0.577, so y is about 1, the top edge. When the divisor vanishes, the horizon is
    // placed far above or below.
    if (std::fabs(t * u.z) < 1e-6f)
        horizon_ndc = f.z > 0 ? -1000000.0f : 1000000.0f;
    else
        horizon_ndc = -f.z / (t * u.z);
    // The clamp keeps horizon_row between -1.5 and 2.5 times the height.
    horizon_ndc = std::clamp(horizon_ndc, -4.0f, 4.0f);
    horizon_row = (horizon_ndc * 0.5f + 0.5f) * static_cast<float>(height);
    g.glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, (shadow_valid && shadow_map) ? shadow_map : shadow_dummy);
    g.glActiveTexture(GL_TEXTURE0);
    const float ex = beauty ? exposure : 1.0f;
    const float vg = beauty ? vignette : 0.0f;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (switches[kNoSky]) {
        glClearColor(0.75f, 0.8990196f, 0.9617647f, transparent_background ? 0.0f : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        g.glUseProgram(sky_program);
        set_post_uniforms(2, width, height, ex, vg);
        const SkyUniforms& s = sky_uniforms;
        g.glUniform3f(s.u_right, r.x, r.y, r.z);
        g.glUniform3f(s.u_up, u.x, u.y, u.z);
        g.glUniform3f(s.u_fwd, f.x, f.y, f.z);
        g.glUniform1f(s.u_tan_half, t);
        g.glUniform1f(s.u_aspect, aspect);
        g.glUniform1f(s.u_ortho, cam.ortho ? 1.0f : 0.0f);
        // Half the orthographic height, kept above zero; the half width follows from the aspect
        // ratio.
        const float h = std::max(cam.ortho_height * 0.5f, 1e-6f);
        g.glUniform2f(s.u_ortho_half, h * aspect, h);
        g.glUniform3f(s.u_eye, cam.eye.x, cam.eye.y, cam.eye.z);
        g.glUniform1f(s.u_bg_alpha, transparent_background ? 0.0f : 1.0f);
        // The three vertices use no attributes, yet a core profile still requires a bound vertex
        // array.
        g.glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    note_pass("sky");

    // Faces.
    if (frame_triangles > 0 && !hide_faces) {
        const FaceUniforms& fu = face_uniforms;
        g.glUseProgram(face_program);
        g.glUniformMatrix4fv(fu.u_mvp, 1, GL_FALSE, vp.m);
        g.glUniform3f(fu.u_clip_point, section_point.x, section_point.y, section_point.z);
        const Vec3 cn = section_active ? section_normal : Vec3{0, 0, 0};
        g.glUniform3f(fu.u_clip_normal, cn.x, cn.y, cn.z);
        // Without a sun the light shines from the camera towards the target.
        const Vec3 light = sun_light ? sun_direction : normalize(cam.eye - cam.target);
        g.glUniform3f(fu.u_light, light.x, light.y, light.z);
        float ambient = 0.4f, kd = 0.8f, sq = 1.0f;
        if (beauty) {
            ambient = 0.25f;
            kd = 0.75f;
            sq = 0;
        } else if (sun_light) {
            ambient = 0.5f;
            kd = 0.62f;
            sq = 0;
        }
        g.glUniform1f(fu.u_ambient, ambient);
        g.glUniform1f(fu.u_kd, kd);
        g.glUniform1f(fu.u_shade_sq, sq);
        g.glUniform1f(fu.u_beauty, beauty ? 1.0f : 0.0f);
        g.glUniform4f(fu.u_face_style, xray ? 1.0f : 0.0f, monochrome ? 1.0f : 0.0f,
                      hidden_line ? 1.0f : 0.0f, back_face_colour ? 1.0f : 0.0f);
        float fog_x = 0, fog_y = 0;
        // Fog is scaled by the depth of the farthest box corner along the view direction. If the
        // whole box lies behind the camera, d stays 0 and fog is switched off.
        if (fog_density > 0 && scene_bounds_valid) {
            float d = 0;
            for (int c = 0; c < 8; ++c) {
                const Vec3 p{scene_bounds[(c & 1) ? 3 : 0], scene_bounds[(c & 2) ? 4 : 1],
                             scene_bounds[(c & 4) ? 5 : 2]};
                d = std::max(d, dot(p - cam.eye, f));
            }
            fog_x = d > 1e-4f ? fog_density : 0.0f;
            fog_y = d;
        }
        g.glUniform2f(fu.u_fog, fog_x, fog_y);
        g.glUniform3f(fu.u_eye, cam.eye.x, cam.eye.y, cam.eye.z);
        g.glUniform3f(fu.u_view_fwd, f.x, f.y, f.z);
        set_post_uniforms(0, width, height, ex, vg);
        g.glUniform1f(fu.u_has_texture, underlay_texture ? 1.0f : 0.0f);
        g.glUniform1f(fu.u_has_atlas, atlas_texture ? 1.0f : 0.0f);
        if (atlas_texture) {
            g.glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, atlas_texture);
            g.glActiveTexture(GL_TEXTURE0);
        }
        glBindTexture(GL_TEXTURE_2D, underlay_texture);
        // Moves the faces slightly back in depth, so that edges lying exactly on them pass the
        // depth test instead of flickering.
        if (!switches[kNoPolyOffset]) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1, 1);
        }
        g.glBindVertexArray(face_vao);
        note_pass("face-setup");
        if (!xray) {
            g.glUniform1f(fu.u_pass, 0);
            // Reading the sample count right after the draw stalls until the GPU has finished, so
            // it is done only on frames that are being logged.
            const bool count = samples_query && pass_log;
            if (count) g.glBeginQuery(GL_SAMPLES_PASSED, samples_query);
            draw_list(GL_TRIANGLES, 0);
            if (count) {
                g.glEndQuery(GL_SAMPLES_PASSED);
                GLint samples = 0;
                g.glGetQueryObjectiv(samples_query, GL_QUERY_RESULT, &samples);
                *pass_log += " faces-samples=" + std::to_string(samples);
            }
            note_pass("faces");
        }
        g.glUniform1f(fu.u_pass, 1);
        // Depth writes are off so that one blended face does not hide another drawn after it. In
        // x-ray mode the solid pass was skipped and list 0 is blended here instead of list 3.
        glDepthMask(GL_FALSE);
        draw_list(GL_TRIANGLES, xray ? 0 : 3);
        glDepthMask(GL_TRUE);
        if (xray) {
            // The x-ray faces left no depth behind, so list 0 is drawn again into depth alone. The
            // edge passes below need it to tell hidden parts from visible ones.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            g.glUniform1f(fu.u_pass, 0);
            // Fill the depth buffer: every fragment, whatever its opacity.
            g.glUniform4f(fu.u_face_style, 0.0f, 1.0f, 0.0f, 0.0f);
            draw_list(GL_TRIANGLES, 0);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        note_pass("faces-translucent");
    }

    // Line program defaults.
    g.glUseProgram(line_program);
    // These two must match the program bound just above, because set_line_width and the uniform
    // writes go by them.
    thin_in_use = false;
    active_line = &line_uniforms;
    {
        const LineUniforms& lu = line_uniforms;
        g.glUniform2f(lu.u_viewport, static_cast<float>(width), static_cast<float>(height));
        g.glUniform3f(lu.u_clip_normal, 0, 0, 0);
        g.glUniform1f(lu.u_profile_pass, -1);
        g.glUniform1f(lu.u_has_adj, 0);
        g.glUniform1f(lu.u_extend_px, 0);
        g.glUniform2f(lu.u_depth_band, 0, 0);
        g.glUniform2f(lu.u_dash, 0, 0);
        g.glUniform2f(lu.u_offset_px, 0, 0);
    }

    // Axes.
    if (show_axes) {
        const Vec3 o{axes_transform.m[12], axes_transform.m[13], axes_transform.m[14]};
        // Six times the larger camera distance, and at least 4, so the axes reach well beyond the
        // view at usual zoom levels.
        const float L = std::max(4.0f, 6 * std::max(length(cam.eye - o), length(cam.eye - cam.target)));
        scratch_vertices.clear();
        Vec3 dirs[3];
        for (int i = 0; i < 3; ++i) {
            const Vec3 unit{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
            const Vec3 d = axes_transform.transform_vector(unit);
            dirs[i] = length(d) > 1e-9f ? normalize(d) : unit;
            // Each axis takes four vertices, the positive half and then the negative half. Axis 1
            // therefore has its positive half at 4 and 5 and its negative half at 6 and 7, which
            // the draw offsets below depend on.
            scratch_vertices.push_back(o);
            scratch_vertices.push_back(o + dirs[i] * L);
            scratch_vertices.push_back(o);
            scratch_vertices.push_back(o - dirs[i] * L);
        }
        upload_scratch();
        use_line_program(false);
        g.glBindVertexArray(scratch_vao);
        glDepthMask(GL_FALSE);
        set_line_width(1);
        static const float colours[3][3] = {{0.86f, 0, 0}, {0, 0.62f, 0}, {0, 0, 0.9f}};
        for (int i = 0; i < 3; ++i) {
            // In an orthographic view an axis within about 2 degrees of the view direction would
            // shrink to a dot, so it is skipped.
            if (cam.ortho && std::fabs(dot(dirs[i], f)) > 0.9994f) continue;
            g.glUniform4f(active_line->u_color, colours[i][0], colours[i][1], colours[i][2], 1.0f);
            glDrawArrays(GL_LINES, i * 4, 2);
            g.glUniform4f(active_line->u_color, colours[i][0], colours[i][1], colours[i][2], 0.9f);
            g.glUniform2f(active_line->u_dash, 4, 1);
            glDrawArrays(GL_LINES, i * 4 + 2, 2);
            g.glUniform2f(active_line->u_dash, 0, 0);
        }
        glDepthMask(GL_TRUE);
        note_pass("axes");
    }

    // Edges and line lists.
    const bool edges_on = show_edges && frame_edges > 0;
    if (edges_on || highlight_line_count > 0 || extra_line_count > 0) {
        // Extended lines need the wide program. Thin lines are also ruled out when back edges are
        // shown without adjacency data.
        const bool want_thin = !extension && (edge_adjacency || !back_edges);
        if (edges_on) {
            if (xray || back_edges) {
                use_line_program(want_thin);
                g.glBindVertexArray(edge_vao);
                g.glUniform1f(active_line->u_has_adj, edge_adjacency ? 1.0f : 0.0f);
                // Reversing the depth test draws just the parts of edges that lie behind faces. It
                // has to return to GL_LEQUAL before the visible edges are drawn.
                glDepthFunc(GL_GREATER);
                glDepthMask(GL_FALSE);
                if (xray) {
                    g.glUniform4f(active_line->u_color, 0, 0, 0, 0.5f);
                } else {
                    g.glUniform4f(active_line->u_color, 0.3f, 0.32f, 0.36f, 0.7f);
                    g.glUniform2f(active_line->u_dash, 8, 4);
                }
                set_line_width(1);
                draw_list(GL_LINES, 1);
                g.glUniform2f(active_line->u_dash, 0, 0);
                glDepthMask(GL_TRUE);
                glDepthFunc(GL_LEQUAL);
            }
            glDepthMask(GL_FALSE);
            if (depth_cue && edge_adjacency && scene_bounds_valid) {
                // Splits the depth range of the box into thirds, with nearer edges wider. Depths
                // from 10 to 40 give width 3 up to 20, width 2 from 20 to 30 and width 1 beyond.
                float dmin = 1e30f, dmax = -1e30f;
                for (int c = 0; c < 8; ++c) {
                    const Vec3 p{scene_bounds[(c & 1) ? 3 : 0], scene_bounds[(c & 2) ? 4 : 1],
                                 scene_bounds[(c & 4) ? 5 : 2]};
                    const float d = dot(p - cam.eye, f);
                    dmin = std::min(dmin, d);
                    dmax = std::max(dmax, d);
                }
                const float R = std::max(0.001f, dmax - dmin);
                struct Band {
                    float lo, hi, width;
                    int begin;  // 1 thin, 0 wide, -1 reuse
                };
                // The far band starts a thin pass and the near band a wide one. The middle band
                // has -1 and keeps the near band's program, which is why it comes last.
                const Band bands[3] = {{dmin + 2 * R / 3, 1e30f, 1, 1},
                                       {-1e30f, dmin + R / 3, 3, 0},
                                       {dmin + R / 3, dmin + 2 * R / 3, 2, -1}};
                for (const Band& b : bands) {
                    if (b.begin >= 0) begin_edge_pass(b.begin == 1, want_thin);
                    g.glUniform2f(active_line->u_depth_band, b.lo, b.hi);
                    set_line_width(b.width);
                    const bool wide_in_use = wide_lines && !thin_in_use;
                    // When the driver cannot draw the width asked for, the lines are repeated with
                    // small pixel shifts. With a limit of 1, width 3 is drawn three times at
                    // (0,0), (1,0) and (0,1), and width 2 twice.
                    if (!wide_in_use && b.width > max_line_width + 0.25f) {
                        const int n = std::min(3, static_cast<int>(b.width + 0.5f));
                        const float offsets[3][2] = {{0, 0}, {1, 0}, {0, 1}};
                        for (int k = 0; k < n; ++k) {
                            g.glUniform2f(active_line->u_offset_px, offsets[k][0], offsets[k][1]);
                            draw_list(GL_LINES, 1);
                        }
                    } else {
                        draw_list(GL_LINES, 1);
                    }
                }
                g.glUniform2f(active_line->u_offset_px, 0, 0);
                // Draws the same list twice, at width 1 and at width 2, with u_profile_pass
                // telling the shader which of the two is running; -1 is the neutral value.
                g.glUniform2f(active_line->u_depth_band, 0, 0);
            } else if (profiles && edge_adjacency) {
                begin_edge_pass(true, want_thin);
                g.glUniform1f(active_line->u_profile_pass, 0);
                set_line_width(1);
                draw_list(GL_LINES, 1);
                begin_edge_pass(false, want_thin);
                g.glUniform1f(active_line->u_profile_pass, 1);
                set_line_width(2.0f);
                draw_list(GL_LINES, 1);
                g.glUniform1f(active_line->u_profile_pass, -1);
            } else {
                begin_edge_pass(true, want_thin);
                set_line_width(1);
                draw_list(GL_LINES, 1);
            }
            glDepthMask(GL_TRUE);
            if (msaa_samples > 0) glEnable(GL_MULTISAMPLE);
            note_pass("edges");
        }
        if (extra_line_count > 0) {
            use_line_program(true);
            g.glUniform4f(active_line->u_color, 0.55f, 0.58f, 0.62f, 0.55f);
            set_line_width(1);
            g.glBindVertexArray(extra_line_vao);
            draw_list(GL_LINES, 2);
        }
        if (highlight_line_count > 0) {
            use_line_program(false);
            g.glUniform4f(active_line->u_color, 0, 0, 1, 1);
            set_line_width(1.5f);
            g.glBindVertexArray(highlight_lines_vao);
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * highlight_line_count));
        }
        note_pass("edge-extras");
    }

    // Overlay line sets.
    const Mat4 identity;
    // Draws scratch vertices that are already in normalised device coordinates, hence the identity
    // matrix. It must replace the matrix after use_line_program, which loads the camera's.
    // Exposure 1 and vignette 0 are the same neutral values used outside beauty mode, and with the
    // depth test off the lines lie on top of the model.
    auto draw_scratch_overlay = [&](float cr, float cg, float cb) {
        upload_scratch();
        use_line_program(false);
        set_post_uniforms(1, width, height, 1.0f, 0.0f);
        glDisable(GL_DEPTH_TEST);
        g.glUniformMatrix4fv(active_line->u_mvp, 1, GL_FALSE, identity.m);
        g.glUniform4f(active_line->u_color, cr, cg, cb, 1.0f);
        set_line_width(1);
        g.glBindVertexArray(scratch_vao);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(scratch_vertices.size()));
        glEnable(GL_DEPTH_TEST);
    };
    if (!guide_lines.empty()) {
        scratch_vertices.clear();
        gpu::dash_guide_lines(guide_lines, vp, width, height, scratch_vertices);
        if (!scratch_vertices.empty()) draw_scratch_overlay(0.3450980f, 0.4392157f, 0.5882353f);
    }
    if (!dimension_lines.empty()) {
        scratch_vertices.clear();
        // Points are taken in pairs, so an odd last point is ignored.
        for (std::size_t i = 0; i + 1 < dimension_lines.size(); i += 2) {
            auto clip = [&](Vec3 p) {
                const float* m = vp.m;
                return std::array<float, 4>{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14],
                                            m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
            };
            const auto a = clip(dimension_lines[i]);
            const auto b = clip(dimension_lines[i + 1]);
            // A segment with either end at or behind the camera plane is dropped whole, since
            // dividing by such a w would mirror or blow up the point. In front, x = 2 with w = 4
            // lands at 0.5.
            if (a[3] > 1e-6f && b[3] > 1e-6f) {
                scratch_vertices.push_back({a[0] / a[3], a[1] / a[3], 0});
                scratch_vertices.push_back({b[0] / b[3], b[1] / b[3], 0});
            }
        }
        if (!scratch_vertices.empty()) draw_scratch_overlay(0.0784314f, 0.7843137f, 0.8235294f);
    }

    // Selected edges.
    upload_overlay_lines(stats);
    if (selection_visible && selected_edge_count > 0) {
        use_line_program(false);
        set_post_uniforms(1, width, height, 1.0f, 0.0f);
        glDisable(GL_DEPTH_TEST);
        g.glUniform4f(active_line->u_color, selection_style[0], selection_style[1], selection_style[2],
                      1.0f);
        set_line_width(selection_style[3]);
        g.glBindVertexArray(selected_edges_vao);
        if (selection_uses_line_vertices)
            glDrawElements(GL_LINES, static_cast<GLsizei>(2 * selected_edge_count), GL_UNSIGNED_INT,
                           nullptr);
        else
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * selected_edge_count));
        glEnable(GL_DEPTH_TEST);
    }

    // Scale figure.
    if (show_scale_figure && ensure_scale_figure()) {
        const ScaleFigureQuad q = scale_figure_quad(cam, cam.target, kScaleFigureAnchor);
        // This order, with the corner opposite the origin last, is the one a four-vertex triangle
        // strip needs.
        const Vec3 corners[4] = {q.origin, q.origin + q.width, q.origin + q.height,
                                 q.origin + q.width + q.height};
        bool all_front = true, off_screen = false;
        float fx = 1e30f, gx = -1e30f, fy = 1e30f, gy = -1e30f;
        for (const Vec3& p : corners) {
            const float* m = vp.m;
            const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            // Written as a negated test so that NaN is rejected too. When a corner is not in front
            // of the camera the screen bounds mean nothing, so off_screen stays false and the
            // figure is still drawn.
            if (!(cw > 1e-5f)) {
                all_front = false;
                break;
            }
            fx = std::min(fx, cx / cw);
            gx = std::max(gx, cx / cw);
            fy = std::min(fy, cy / cw);
            gy = std::max(gy, cy / cw);
        }
        if (all_front) off_screen = gx < -1 || fx > 1 || gy < -1 || fy > 1;
        // The edges were drawn without depth writes, so the figure would cover those in front of
        // it. Drawing them again into depth alone lets them hide the figure where they are nearer.
        if (edges_on && !off_screen) {
            if (chunk_store && all_front && gx > fx && gy > fy) {
                // Normalised coordinates span 2 units, so 4 / 800 widens the rectangle by 2 pixels
                // per side along an 800 pixel edge.
                const float grow = 4.0f / static_cast<float>(std::min(width, height));
                const float x0 = fx - grow, x1 = gx + grow, y0 = fy - grow, y1 = gy + grow;
                Mat4 box;  // maps [x0, x1] x [y0, y1] onto [-1, 1]
                // Scales and shifts the figure's rectangle to fill the whole clip range, so
                // culling keeps what lies near it. For x from 0.2 to 0.6 the scale is 5 and the
                // shift -2, taking 0.2 to -1 and 0.6 to 1.
                box.m[0] = 2 / (x1 - x0);
                box.m[5] = 2 / (y1 - y0);
                box.m[12] = -(x0 + x1) / (x1 - x0);
                box.m[13] = -(y0 + y1) / (y1 - y0);
                std::uint64_t total = 0;
                // Replaces the camera's draw lists with this narrower set, so a new pass that
                // needs the full lists has to go before this point.
                cull_draw_lists(1, box * vp, 0, 0, total);
            }
            use_line_program(true);
            g.glUniform2f(active_line->u_dash, 0, 0);
            set_line_width(1);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            g.glBindVertexArray(edge_vao);
            draw_list(GL_LINES, 1);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        if (!off_screen) {
            // Texture v is 1 at the foot and 0 at the top, because the first uploaded image row
            // sits at v = 0.
            const float data[20] = {q.origin.x, q.origin.y, q.origin.z, 0, 1,
                                    corners[1].x, corners[1].y, corners[1].z, 1, 1,
                                    corners[2].x, corners[2].y, corners[2].z, 0, 0,
                                    corners[3].x, corners[3].y, corners[3].z, 1, 0};
            g.glBindBuffer(GL_ARRAY_BUFFER, figure_buffer);
            g.glBufferSubData(GL_ARRAY_BUFFER, 0, 80, data);
            g.glBindBuffer(GL_ARRAY_BUFFER, 0);
            g.glUseProgram(figure_program);
            set_post_uniforms(3, width, height, ex, vg);
            g.glUniformMatrix4fv(figure_u_mvp, 1, GL_FALSE, vp.m);
            glBindTexture(GL_TEXTURE_2D, figure_texture);
            // Treats the figure's colour as already multiplied by its alpha. The usual blend
            // function is put back after the draw.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            g.glBindVertexArray(figure_vao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDepthMask(GL_TRUE);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }

    g.glBindVertexArray(0);
    g.glUseProgram(0);
    note_pass("overlays");
    end_gpu_timer(finish, stats);
    if (finish) glFinish();
    // Measures time on the CPU; it includes the GPU's work only when finish made the call wait.
    stats.draw_ms = viewport_clock_ms() - t0;
    stats.finished = finish ? 1 : 0;
    frame_ready = 1;

    if (logged) {
        // Advances on logged frames alone, so this is not a count of all the frames drawn.
        ++frames_drawn;
        if (frame_triangles > 0) ++frames_with_triangles;
        char head[256];
        const auto& lists = chunk_store ? chunk_store->draw_lists
                                        : std::array<std::vector<DrawCommand>, 4>{};
        std::snprintf(head, sizeof head, "frame %d: %dx%d, %zu triangles, %zu edges, draws %zu/%zu/%zu/%zu, msaa %d, route %s:",
                      frames_drawn, width, height, static_cast<std::size_t>(frame_triangles),
                      static_cast<std::size_t>(frame_edges), lists[0].size(), lists[1].size(),
                      lists[2].size(), lists[3].size(), msaa_samples, route_name(route));
        frame_log += std::string(head) + frame_pass_log + "\n";
    }
    // The string it may point to is local to this call, so the pointer must be cleared before
    // returning.
    pass_log = nullptr;
    if (debug_frames_left > 0 && !self_test_capture) {
        --debug_frames_left;
        // Debug output ends when its frame budget runs out, or sooner, at the first unlogged frame
        // after three with triangles were recorded.
        if (debug_frames_left == 0 || (frames_with_triangles >= 3 && !logged)) {
            set_debug_output(false);
            debug_frames_left = 0;
        }
    }
    if (logged) write_gl_report();
}

}  // namespace zelkor
