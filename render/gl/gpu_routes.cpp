// The context's capabilities, the three draw routes of the chunk store's lists, frustum
// culling of the lists, and the camera and light matrices.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

// The plain route in draw_list depends on this: it is called before each draw to move the
// per-instance attributes to the command's first instance, and once more with 0 at the end.
void set_instance_attributes(std::uint64_t first_instance);

const char* route_name(int route) {
    switch (route) {
        case 0: return "indirect";
        case 1: return "baseinstance";
        case 2: return "plain";
        default: return "?";
    }
}

namespace {

// glGetString returns null on failure, and building a std::string from null is undefined, so a
// placeholder goes into the notes instead.
std::string gl_string(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "(null)";
}

const char* route_description(int route) {
    switch (route) {
        case 0: return "glMultiDrawArraysIndirect, GL 4.3";
        case 1: return "glDrawArraysInstancedBaseInstance, GL 4.2";
        default: return "glDrawArraysInstanced + per-draw attribute pointers, GL 3.3";
    }
}

const char* present_mode_name(int mode) {
    switch (mode) {
        case 0: return "direct";
        case 1: return "offscreen";
        case 2: return "direct-resolve";
        default: return "?";
    }
}

// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold for non-ASCII text.
std::string route_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Needs a current context and loaded entry points. It also reports the present mode, sample count,
// line width and program flags as they stand, so those must be set beforehand for the notes to be
// right. The route picked here decides how draw_list issues draws and whether cull_draw_lists
// uploads a buffer.
void GpuViewport::probe_capabilities() {
    auto& g = gl_entry_points();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Packs the version into one comparable number: 4.3 becomes 43 and 3.3 becomes 33.
    const int v = major * 10 + minor;
    has_mdi_extension = has_base_instance_extension = 0;
    bool khr_debug = false;
    GLint extension_count = 0;
    std::string noted;
    // Extensions are read one by one through the indexed query, as core profiles reject the
    // single-string form. Without the entry point both extension flags stay 0, and the version
    // alone decides the routes.
    if (g.glGetStringi) {
        glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
        static const char* of_note[] = {"GL_ARB_multi_draw_indirect", "GL_ARB_base_instance",
                                        "GL_KHR_debug", "GL_ARB_draw_indirect",
                                        "GL_ARB_shader_draw_parameters", "GL_ARB_robustness",
                                        "GL_ARB_copy_buffer", "GL_ARB_timer_query"};
        for (GLint i = 0; i < extension_count; ++i) {
            const GLubyte* e = g.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (!e) continue;
            const std::string name = reinterpret_cast<const char*>(e);
            if (name == "GL_ARB_multi_draw_indirect") has_mdi_extension = 1;
            if (name == "GL_ARB_base_instance") has_base_instance_extension = 1;
            if (name == "GL_KHR_debug") khr_debug = true;
            for (const char* n : of_note)
                if (name == n) noted += " " + name;
        }
    } else {
        extension_count = 0;
    }
    // Indirect drawing also needs base-instance support, because each command carries its
    // base_instance in the buffer and GL honours that field only from 4.2 or with the extension. A
    // 4.1 context with just the multi-draw extension gives v = 41, fails the second test and falls
    // to a later route.
    route_available[0] = g.glMultiDrawArraysIndirect && (v >= 43 || has_mdi_extension) &&
                         (v >= 42 || has_base_instance_extension);
    route_available[1] = g.glDrawArraysInstancedBaseInstance && (v >= 42 || has_base_instance_extension);
    route_available[2] = 1;
    debug_output = g.glDebugMessageCallback && (v >= 43 || khr_debug);
    route = route_available[0] ? 0 : route_available[1] ? 1 : 2;
    route_forced = 0;

    std::string override_note;
    const std::string asked = route_lower(env_text("ZELKOR_GL_ROUTE"));
    if (!asked.empty()) {
        int want = -1;
        if (asked == "indirect" || asked == "mdi" || asked == "4.3") want = 0;
        if (asked == "baseinstance" || asked == "base" || asked == "4.2") want = 1;
        if (asked == "plain" || asked == "3.3") want = 2;
        if (want < 0) {
            override_note = "ZELKOR_GL_ROUTE=" + asked +
                            " not understood (indirect|baseinstance|plain); ignored";
        } else {
            // An unavailable request moves towards the simpler routes and not back up. Asking for
            // indirect on a 4.2 context without the multi-draw extension steps from 0 to 1; on a
            // bare 3.3 context it reaches 2, which needs no check and so ends the search.
            int r = want;
            while (r < 2 && !route_available[static_cast<std::size_t>(r)]) ++r;
            route = r;
            route_forced = 1;
            override_note = "ZELKOR_GL_ROUTE=" + asked + " -> " + route_name(route);
            if (route != want) override_note += " (the asked route is not available on this context)";
        }
    }

    std::string& n = startup_notes;
    n += "GL_VENDOR:   " + gl_string(GL_VENDOR) + "\n";
    n += "GL_RENDERER: " + gl_string(GL_RENDERER) + "\n";
    n += "GL_VERSION:  " + gl_string(GL_VERSION) + "\n";
    n += "GLSL:        " + gl_string(GL_SHADING_LANGUAGE_VERSION) + "\n";
    GLint profile = 0, flags = 0, max_samples = 0, attribs = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    // Clears errors left by the queries above, so that later checks do not blame them on other
    // calls. The cap of 16 keeps a context that reports an error on every call from looping
    // forever.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "context: %d.%d, profile mask 0x%X, flags 0x%X; present %s; MSAA %d (max %d); line "
                  "width up to %.0f; vertex attributes %d\n",
                  major, minor, static_cast<unsigned>(profile), static_cast<unsigned>(flags),
                  present_mode_name(present_mode), msaa_samples, max_samples,
                  static_cast<double>(max_line_width), attribs);
    n += line;
    auto yn = [](bool b) { return b ? "yes" : "no"; };
    n += std::string("programs: wide lines ") + (wide_lines ? "yes" : "NO (GL_LINES fallback)") +
         ", thin lines " + yn(thin_line_program) + ", shadow " + yn(shadow_program) + ", figure " +
         yn(figure_program) + ", ghost " + yn(ghost_program) + "\n";
    n += "extensions: " + std::to_string(extension_count) + (noted.empty() ? " (none of note)" : ";" + noted) +
         "\n";
    auto found = [](const void* p) { return p ? "found" : "missing"; };
    n += std::string("optional entry points: glMultiDrawArraysIndirect ") +
         found(reinterpret_cast<const void*>(g.glMultiDrawArraysIndirect)) +
         ", glDrawArraysInstancedBaseInstance " +
         found(reinterpret_cast<const void*>(g.glDrawArraysInstancedBaseInstance)) +
         ", glCopyBufferSubData " + found(reinterpret_cast<const void*>(g.glCopyBufferSubData)) +
         ", queries " + found(reinterpret_cast<const void*>(g.glGenQueries)) + ", glGetStringi " +
         found(reinterpret_cast<const void*>(g.glGetStringi)) + ", glDebugMessageCallback " +
         found(reinterpret_cast<const void*>(g.glDebugMessageCallback)) + "\n";
    n += std::string("routes this context has: indirect ") + yn(route_available[0]) +
         ", baseinstance " + yn(route_available[1]) + ", plain yes\n";
    if (!override_note.empty()) n += override_note + "\n";
    n += std::string("route chosen: ") + route_name(route) + " (" + route_description(route) + ")\n";
}

// Tests a world-space box against the six clip planes taken from the rows of M, which is stored by
// column. The test is conservative: false means the box lies wholly outside one plane, while true
// can still be returned for a box beyond a frustum corner. gx and gy widen the sides as a fraction
// of w, so gx = 0.1 accepts x up to 1.1 w; near and far are not widened.
bool box_in_frustum(const Mat4& M, float gx, float gy, Vec3 mn, Vec3 mx) {
    auto row = [&](int r) {
        return std::array<float, 4>{M.m[r], M.m[4 + r], M.m[8 + r], M.m[12 + r]};
    };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<std::array<float, 4>, 6> planes;
    for (int k = 0; k < 4; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        planes[0][i] = (1 + gx) * r3[i] + r0[i];
        planes[1][i] = (1 + gx) * r3[i] - r0[i];
        planes[2][i] = (1 + gy) * r3[i] + r1[i];
        planes[3][i] = (1 + gy) * r3[i] - r1[i];
        planes[4][i] = r3[i] + r2[i];
        planes[5][i] = r3[i] - r2[i];
    }
    for (const auto& p : planes) {
        // Picks the box corner farthest along the plane's normal; if even that one is behind, the
        // whole box is. For plane (1, 0, 0, 1) and a box spanning x from -3 to -2, the corner is x
        // = -2, giving -1, so the box is rejected.
        const float x = p[0] >= 0 ? mx.x : mn.x;
        const float y = p[1] >= 0 ? mx.y : mn.y;
        const float z = p[2] >= 0 ? mx.z : mn.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

// Extends the last command when the new one starts at the vertex where it ends and shares its base
// instance: first 0, count 36 followed by first 36, count 12 becomes first 0, count 48. Only the
// last entry is examined, so input order decides how much merges.
void merge_draw_command(std::vector<DrawCommand>& list, const DrawCommand& c) {
    if (!list.empty()) {
        DrawCommand& last = list.back();
        if (last.base_instance == c.base_instance && last.first + last.count == c.first) {
            last.count += c.count;
            return;
        }
    }
    list.push_back(c);
}

// Rebuilds the four culled lists of one set and makes that set the one draw_list reads. The return
// value and total count records before merging, and only for lists 0 to 2; list 3 is culled and
// drawn but left out of both figures.
std::uint64_t GpuViewport::cull_draw_lists(int set, const Mat4& matrix, float gx, float gy,
                                           std::uint64_t& total) {
    total = 0;
    if (!chunk_store) return 0;
    GpuChunkStore& s = *chunk_store;
    const std::size_t si = static_cast<std::size_t>(set);
    s.culled_commands.clear();
    std::uint64_t visible = 0;
    for (std::size_t l = 0; l < 4; ++l) {
        auto& out = s.culled_lists[si][l];
        out.clear();
        if (l < 3) total += s.command_records[l].size();
        for (const CommandRecord& r : s.command_records[l]) {
            // A record whose bounds are not valid skips the test and is kept, so it is drawn
            // rather than lost.
            if (r.valid && !box_in_frustum(matrix, gx, gy, r.min, r.max)) continue;
            if (l < 3) ++visible;
            merge_draw_command(out, r.command);
        }
        // The start is counted in commands, not bytes, and must be taken before the append. Lists
        // of 3, 0, 5 and 2 commands start at 0, 3, 3 and 8.
        s.culled_start[si][l] = s.culled_commands.size();
        s.culled_commands.insert(s.culled_commands.end(), out.begin(), out.end());
    }
    // Only the indirect route reads commands from a GL buffer. With nothing visible the old
    // contents may stay, since draw_list returns early on an empty list.
    if (route == 0 && !s.culled_commands.empty()) {
        auto& g = gl_entry_points();
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, s.culled_indirect_buffer[si]);
        g.glBufferData(GL_DRAW_INDIRECT_BUFFER,
                       static_cast<GLsizeiptr>(s.culled_commands.size() * sizeof(DrawCommand)),
                       s.culled_commands.data(), GL_STREAM_DRAW);
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }
    // From here draw_list uses this set's lists; a negative value selects the unculled ones.
    s.culled_camera = set;
    return visible;
}

// Issues one list by the chosen route. It binds no program or vertex array, so the caller must
// have both in place.
void GpuViewport::draw_list(std::uint32_t mode, int list) {
    if (!chunk_store) return;
    GpuChunkStore& s = *chunk_store;
    const std::size_t li = static_cast<std::size_t>(list);
    const bool culled = s.culled_camera >= 0;
    const std::vector<DrawCommand>& cmds =
        culled ? s.culled_lists[static_cast<std::size_t>(s.culled_camera)][li] : s.draw_lists[li];
    if (cmds.empty()) return;
    auto& g = gl_entry_points();
    if (route == 1) {
        for (const DrawCommand& c : cmds)
            g.glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(c.first),
                                                static_cast<GLsizei>(c.count),
                                                static_cast<GLsizei>(c.instance_count), c.base_instance);
    } else if (route == 2) {
        // Attribute pointers take their buffer from the GL_ARRAY_BUFFER binding at the time they
        // are set, so this must come before the loop.
        g.glBindBuffer(GL_ARRAY_BUFFER, s.instance_buffer);
        for (const DrawCommand& c : cmds) {
            set_instance_attributes(c.base_instance);
            g.glDrawArraysInstanced(mode, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count),
                                    static_cast<GLsizei>(c.instance_count));
        }
        // Attribute pointers persist after the draw, so they are put back to instance 0; otherwise
        // the next draw would start from the last command's offset.
        set_instance_attributes(0);
        g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        const std::uint64_t start =
            culled ? s.culled_start[static_cast<std::size_t>(s.culled_camera)][li] : s.list_start[li];
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER,
                       culled ? s.culled_indirect_buffer[static_cast<std::size_t>(s.culled_camera)]
                              : s.indirect_buffer);
        // With an indirect buffer bound, the pointer argument is a byte offset. Each command is
        // four 32-bit values, 16 bytes, so a start of 3 means byte 48. The final 0 tells GL the
        // commands are tightly packed, which DrawCommand's size must match.
        g.glMultiDrawArraysIndirect(mode, reinterpret_cast<const void*>(16 * start),
                                    static_cast<GLsizei>(cmds.size()), 0);
        g.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }
}

// --- matrices ------------------------------------------------------------------------------

Mat4 ortho_matrix(float l, float r, float b, float t, float n, float f) {
    Mat4 m;
    // A volume with no extent on some axis would divide by zero, so the default Mat4 is returned
    // instead.
    if (std::fabs(r - l) < 1e-12f || std::fabs(t - b) < 1e-12f || std::fabs(f - n) < 1e-12f) return m;
    m.m[0] = 2 / (r - l);
    m.m[5] = 2 / (t - b);
    m.m[10] = -2 / (f - n);
    m.m[12] = -(l + r) / (r - l);
    m.m[13] = -(b + t) / (t - b);
    m.m[14] = -(f + n) / (f - n);
    m.m[15] = 1;
    return m;
}

Mat4 perspective_matrix(float fov_y, float aspect, float n, float f) {
    Mat4 id;
    // Writing the test as !(fov_y > 0) also catches NaN, which a plain fov_y <= 0 would let
    // through.
    if (std::fabs(aspect) < 1e-12f || std::fabs(f - n) < 1e-12f || !(fov_y > 0) || !std::isfinite(fov_y))
        return id;
    const float e = std::tan(fov_y / 2);
    // Rejects angles past 180 degrees, where the tangent of the half angle turns negative: 200
    // degrees gives about -5.7.
    if (!(e >= 1e-12f) || !std::isfinite(e)) return id;
    Mat4 m;
    m.m[0] = 1 / e / aspect;
    m.m[5] = 1 / e;
    m.m[10] = (n + f) / (n - f);
    // Puts -z into clip w, which makes the later divide shrink distant points; element 15 must be
    // 0 so nothing is added to that w.
    m.m[11] = -1;
    m.m[14] = 2 * f * n / (n - f);
    m.m[15] = 0;
    return m;
}

// Builds a right-handed view matrix: the eye goes to the origin and the target onto the negative z
// axis. If eye and target nearly coincide there is no direction to look in, and the default Mat4
// is returned.
Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up) {
    Mat4 id;
    const Vec3 d = target - eye;
    if (length_squared(d) < 1e-12f) return id;
    const Vec3 f = d * (1.0f / length(d));
    Vec3 s = cross(f, up);
    // The cross product vanishes when up is parallel to the view direction. Looking straight down,
    // f is (0, -1, 0), so the y axis is no use and x is taken, giving s = (0, 0, 1).
    if (length_squared(s) < 1e-12f) {
        up = std::fabs(f.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        s = cross(f, up);
        if (length_squared(s) < 1e-12f) return id;
    }
    s = normalize(s);
    const Vec3 u = cross(s, f);
    Mat4 m;
    m.m[0] = s.x;
    m.m[1] = u.x;
    m.m[2] = -f.x;
    m.m[3] = 0;
    m.m[4] = s.y;
    m.m[5] = u.y;
    m.m[6] = -f.y;
    m.m[7] = 0;
    m.m[8] = s.z;
    m.m[9] = u.z;
    m.m[10] = -f.z;
    m.m[11] = 0;
    m.m[12] = -dot(s, eye);
    m.m[13] = -dot(u, eye);
    m.m[14] = dot(f, eye);
    m.m[15] = 1;
    return m;
}

Mat4 view_projection(const Camera& camera, int width, int height) {
    const Mat4 view = look_at(camera.eye, camera.target, camera.up);
    // Clamping both sizes to 1 avoids a zero divisor or zero aspect when the window has no area.
    const float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    Mat4 proj;
    if (camera.ortho) {
        const float h = std::max(camera.ortho_height * 0.5f, 0.000001f);
        proj = ortho_matrix(-h * aspect, h * aspect, -h, h, 0.05f, 500.0f);
    } else {
        const float d = distance(camera.eye, camera.target) * 0.25f;
        // The near plane is a quarter of the eye-to-target distance, held between 0.002 and 0.05,
        // so close views do not clip their target. A distance of 0.1 gives 0.025; a distance of 10
        // gives 0.05.
        const float near_z = std::max(d < 0.05f ? d : 0.05f, 0.002f);
        proj = perspective_matrix(camera.fov * 3.1415927f / 180.0f, aspect, near_z, 500.0f);
    }
    // The view applies first, then the projection; swapping the factors would give a different
    // matrix.
    return proj * view;
}

}  // namespace zelkor
