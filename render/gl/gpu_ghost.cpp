/*
 * Redraws the placements of moving nodes, and optionally the active node's, through a pending
 * matrix over an overlay that already holds the model's colour and depth. The node list becomes
 * one byte per placement, and a command record finds its byte through its base instance, so
 * records and placements must be of the same revision. Faces go first, then edges, then selection
 * lines. Faces, and lines not set to draw on top, go out twice: dimmed where the model covers
 * them, then at full alpha where it does not. Depth writes stay off meanwhile, so both passes test
 * against the model.
 */
#include "render/gl/gpu_ghost.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "render/gl/gl_entry_points.h"

namespace zelkor {

void set_instance_attributes(std::uint64_t first_instance);
using gl::gl_entry_points;

namespace {

// Counted in line segments, not vertices; a larger batch asks for the thin line program.
constexpr std::uint64_t kThinAbove = 20000;

// Column-major product: element (row, column) sits at m[column * 4 + row], and a * b applies b
// first.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// A zero vector comes back unchanged, which avoids a division by zero and NaNs in the uniforms.
Vec3 unit(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

Vec3 cross3(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// One instance of a record, its base instance being the placement's index.
void draw_ghost_piece(GpuViewport& v, GLenum mode, const CommandRecord& r) {
    auto& g = gl_entry_points();
    const DrawCommand& c = r.command;
    // Route 2, or a missing entry point, takes the fallback below, which shifts the instance
    // attributes to the placement instead of passing a base instance.
    if (v.route != 2 && v.route_available[1] && g.glDrawArraysInstancedBaseInstance) {
        g.glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count), 1,
                                            c.base_instance);
        return;
    }
    g.glBindBuffer(GL_ARRAY_BUFFER, v.chunk_store->instance_buffer);
    set_instance_attributes(c.base_instance);
    g.glDrawArraysInstanced(mode, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count), 1);
    // Put the attributes back at instance 0, so a later draw through the same vertex array does
    // not start at this placement.
    set_instance_attributes(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::uint8_t mark_of(const std::vector<std::uint8_t>& marks, const CommandRecord& r) {
    // An index beyond the marks counts as unmarked, so such a record is skipped rather than read
    // out of range.
    return r.command.base_instance < marks.size() ? marks[r.command.base_instance] : 0;
}

// The line program with the ghost's matrix, no clip plane and neutral post values.
bool use_ghost_line_program(GpuViewport& v, bool thin, const Mat4& mvp, Vec3 eye, Vec3 fwd, int w, int h) {
    return v.use_line_program_for(thin, mvp, {0, 0, 0}, {0, 0, 0}, eye, fwd, w, h, 1.0f, 0.0f);
}

void set_ghost_line_width(GpuViewport& v, const GhostLineStyle& style) {
    // Reads thin_in_use and active_line, so the line program must be chosen before this call.
    // Without wide lines, a width of 3 with a maximum of 1 is drawn at 1.
    if (!v.wide_lines || v.thin_in_use)
        glLineWidth(v.thin_in_use ? 1.0f : std::clamp(style.width, 1.0f, v.max_line_width));
    else
        gl_entry_points().glUniform1f(v.active_line->u_width_px, style.width);
}

// Draws LINES with the style: once on top, or hidden then visible.
template <class Draw>
void two_passes(GpuViewport& v, const GhostLineStyle& style, float hidden_factor, Draw draw) {
    auto& g = gl_entry_points();
    const LineUniforms& u = *v.active_line;
    if (style.on_top) {
        glDisable(GL_DEPTH_TEST);
        g.glUniform4f(u.u_color, style.colour[0], style.colour[1], style.colour[2], style.alpha);
        draw();
        glEnable(GL_DEPTH_TEST);
        return;
    }
    // GL_GREATER and GL_LEQUAL split the fragments between them without overlap. An alpha of 1
    // with a hidden factor of 0.35 gives 0.35 behind the model and 1 in front.
    glDepthFunc(GL_GREATER);
    g.glUniform4f(u.u_color, style.colour[0], style.colour[1], style.colour[2], style.alpha * hidden_factor);
    draw();
    glDepthFunc(GL_LEQUAL);
    g.glUniform4f(u.u_color, style.colour[0], style.colour[1], style.colour[2], style.alpha);
    draw();
}

}  // namespace

std::vector<std::uint8_t> ghost_marks(const std::vector<gpu::ChunkPlacement>& placements,
                                      const std::vector<std::uint64_t>& nodes, bool include_active_selection) {
    std::vector<std::uint64_t> sorted = nodes;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint8_t> marks(placements.size(), 0);
    for (std::size_t i = 0; i < placements.size(); ++i) {
        // A node's identity is its address as an integer, the same form the caller's list must
        // use.
        const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(placements[i].node));
        // Tested first, so an active node that is also moving gets 2 and is drawn whole, not as a
        // selection.
        if (std::binary_search(sorted.begin(), sorted.end(), id))
            marks[i] = 2;
        else if (include_active_selection && placements[i].is_active)
            marks[i] = 1;
    }
    return marks;
}

bool draw_transform_ghost(GpuViewport& v, const Camera& camera, int width, int height, const TransformGhost& ghost) {
    if (!v.overlay_composed || !v.ghost_program || !v.chunk_store || !v.scene_chunks || !v.make_current())
        return false;
    GpuChunkStore& store = *v.chunk_store;
    // Marks are indexed by the current placements but looked up with base instances stored in the
    // command lists. With stale lists, the wrong pieces would be drawn.
    if (store.lists_dirty || store.placement_revision != v.scene_chunks->placement_revision()) return false;
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    const std::vector<std::uint8_t> marks =
        ghost_marks(v.scene_chunks->placements(), ghost.nodes, ghost.include_active_selection != 0);
    const bool any_mark = std::any_of(marks.begin(), marks.end(), [](std::uint8_t m) { return m != 0; });
    const bool moving = std::any_of(marks.begin(), marks.end(), [](std::uint8_t m) { return m == 2; });
    const bool lines = ghost.show_selection_lines && (v.highlight_line_count > 0 || v.selected_edge_count > 0);
    if (!any_mark && !lines) return false;

    auto& g = gl_entry_points();
    const Mat4 vp = view_projection(camera, width, height);
    const Vec3 f = unit(camera.target - camera.eye);
    Vec3 r = cross3(f, camera.up);
    if (r.x * r.x + r.y * r.y + r.z * r.z < 1e-12f) r = {f.y, -f.x, 0};
    r = unit(r);
    const Vec3 u = unit(cross3(r, f));
    // Built from the camera's axes: mostly from above, partly from the viewer's side and a little
    // from the left, so the shading follows the view.
    const Vec3 light = unit(Vec3{0.75f * u.x - 0.45f * f.x - 0.35f * r.x, 0.75f * u.y - 0.45f * f.y - 0.35f * r.y,
                                 0.75f * u.z - 0.45f * f.z - 0.35f * r.z});

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The overlay's depth must stay the model's own; otherwise the first pass would change what
    // the second one tests against.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    if (any_mark && v.frame_triangles > 0) {
        const auto& gu = v.ghost_uniforms;  // u_mvp u_ghost u_filter u_light u_fwd u_alpha
        g.glUseProgram(v.ghost_program);
        g.glUniformMatrix4fv(gu[0], 1, GL_FALSE, vp.m);
        g.glUniformMatrix4fv(gu[1], 1, GL_FALSE, ghost.transform.m);
        g.glUniform3f(gu[3], light.x, light.y, light.z);
        g.glUniform3f(gu[4], f.x, f.y, f.z);
        g.glBindVertexArray(v.face_vao);
        for (int pass = 0; pass < 2; ++pass) {
            glDepthFunc(pass == 0 ? GL_GREATER : GL_LEQUAL);
            // With the default alpha of 0.5 and factor of 0.35, covered faces are drawn at 0.175.
            g.glUniform1f(gu[5], pass == 0 ? ghost.hidden_factor * ghost.alpha : ghost.alpha);
            int last = -1;
            for (const CommandRecord& rec : store.command_records[0]) {
                const std::uint8_t m = mark_of(marks, rec);
                if (!m || !rec.valid) continue;
                // The filter uniform is sent only when the mark changes between records; -1
                // matches no mark, so the first record drawn sets it.
                if (m != last) {
                    g.glUniform1f(gu[2], m == 1 ? 1.0f : 0.0f);
                    last = m;
                }
                draw_ghost_piece(v, GL_TRIANGLES, rec);
            }
        }
        g.glBindVertexArray(0);
    }

    // The ghost transform acts first, then the camera. The face program gets the two matrices
    // separately instead.
    const Mat4 line_mvp = multiply(vp, ghost.transform);
    if (moving && v.frame_edges > 0) {
        std::uint64_t n = 0;
        for (const CommandRecord& rec : store.command_records[1])
            if (rec.valid && mark_of(marks, rec) == 2) n += rec.command.count / 2;
        use_ghost_line_program(v, n > kThinAbove, line_mvp, camera.eye, f, width, height);
        set_ghost_line_width(v, ghost.edge_style);
        g.glBindVertexArray(v.edge_vao);
        two_passes(v, ghost.edge_style, ghost.hidden_factor, [&] {
            for (const CommandRecord& rec : store.command_records[1])
                if (rec.valid && mark_of(marks, rec) == 2) draw_ghost_piece(v, GL_LINES, rec);
        });
    }

    if (lines) {
        // Both sets share one program and style, so their sum decides between thin and wide.
        const std::uint64_t n = v.highlight_line_count + v.selected_edge_count;
        use_ghost_line_program(v, n > kThinAbove, line_mvp, camera.eye, f, width, height);
        set_ghost_line_width(v, ghost.selection_style);
        two_passes(v, ghost.selection_style, ghost.hidden_factor, [&] {
            if (v.highlight_line_count > 0) {
                g.glBindVertexArray(v.highlight_lines_vao);
                glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * v.highlight_line_count));
            }
            if (v.selected_edge_count > 0) {
                g.glBindVertexArray(v.selected_edges_vao);
                if (v.selection_uses_line_vertices)
                    glDrawElements(GL_LINES, static_cast<GLsizei>(2 * v.selected_edge_count), GL_UNSIGNED_INT,
                                   nullptr);
                else
                    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * v.selected_edge_count));
            }
        });
    }

    g.glBindVertexArray(0);
    g.glUseProgram(0);
    glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask, so leaving it off would keep a later frame from clearing its
    // depth.
    glDepthMask(GL_TRUE);
    return true;
}

}  // namespace zelkor
