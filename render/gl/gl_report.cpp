// The GL report (a text file rewritten whole at each notable renderer event), the one-line
// renderer description and the About box text; and the viewport's texture and selected-edge
// inputs.
#include <ctime>

#include "core/persist/native_file.h"
#include "core/update/release_settings.h"
#include "platform/paths.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

// Passes false for the state directory where write_gl_report passes true, and gives an empty
// string when there is none. A path from here doesn't prove that a report was written;
// gl_report_path records that.
std::string gl_report_file_path() {
    const auto dir = platform::user_dir(platform::UserDir::State, false);
    if (!dir) return {};
    return (*dir / "gl-report.txt").string();
}

// Gathers the whole report in one string and writes it once at the end, so each call replaces the
// previous report. It reads the logs the viewport has kept so far, and sections with nothing to
// show get a placeholder line.
void GpuViewport::write_gl_report() {
    const auto dir = platform::user_dir(platform::UserDir::State, true);
    if (!dir) {
        // Drops the path of an earlier successful write, so that about_box_text doesn't go on
        // naming it after this failure.
        gl_report_path.clear();
        return;
    }
    const std::string path = (*dir / "gl-report.txt").string();
    std::string r;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own struct instead of a buffer shared by the process. Its
    // years count from 1900 and its months from 0, hence the additions below: tm_year 125 with
    // tm_mon 0 prints as 2025-01.
    localtime_r(&now, &tm);
    char head[96];
    std::snprintf(head, sizeof head, "Zelkor GL report, %04u-%02u-%02u %02u:%02u:%02u\n",
                  static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
                  static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                  static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    r += head;
    if (!version_text.empty()) r += version_text + "\n";
    r += "exe: " + platform::executable_path().string() + "\n";
    // The stored logs are appended as they are, here and in the sections below. Each must end with
    // its own newline, or the next heading loses the blank line before it.
    r += "\n== context ==\n" + startup_notes;
    r += "\n== programs (compile and link info logs, success included) ==\n" + build_log;
    r += "\n== self-test (a red face and one edge through the real frame, read back) ==\n" +
         self_test_report + "result: " + self_test_result + "\n";
    r += std::string("in use: route ") + route_name(route) + ", " + switch_text(switches) + ", MSAA " +
         std::to_string(msaa_samples) + "\n";
    r += "\n== direct present (the window's pixel format, how the frame is resolved into it, and the "
         "first frames read back from each stage) ==\n";
    r += pixel_format_text.empty() ? "window pixel format: (not chosen here)\n" : pixel_format_text;
    r += "present mode now: " + present_mode_text() + "\n";
    r += gl_log.empty() ? "(no direct frame verified yet)\n" : gl_log;
    r += "\n== first frames (glGetError after each pass; faces-samples = samples the opaque face pass "
         "wrote) ==\n";
    r += frame_log.empty() ? "(none yet)\n" : frame_log;
    {
        // The debug text and its counter are read under their mutex. The braces end the lock here,
        // so it isn't held while the file is written.
        GlDebugText& t = gl_debug_text();
        std::lock_guard<std::mutex> lock(t.mutex);
        r += "\n== driver debug messages (KHR_debug, during the self-test and the first frames) ==\n";
        if (debug_output)
            r += t.text.empty() ? "(none)\n" : t.text;
        else
            r += "(KHR_debug not available)\n";
        // Counts the messages beyond the first 60: a count of 75 prints "15 more not kept".
        if (t.count > 60) r += "(" + std::to_string(t.count - 60) + " more not kept)\n";
    }
    // The bound must equal the number of strings. With too few, the remaining entries would be
    // null and the std::string built from each in the loop below would be undefined behaviour.
    // Neighbouring literals without a comma between them form one entry, as in the RESOLVE text.
    static const char* kSwitchLines[16] = {
        "== switches (environment, for trying things on this machine) ==",
        "ZELKOR_NO_GL=1                CPU ray-caster only",
        "ZELKOR_GL_ROUTE=indirect|baseinstance|plain   force the chunk draw route",
        "ZELKOR_GL_NO_SKY=1            flat clear instead of the sky/backdrop pass",
        "ZELKOR_GL_KEEP_MSAA=1         keep multisampling on for the 1-px edges",
        "ZELKOR_GL_NO_POLY_OFFSET=1    faces without polygon offset",
        "ZELKOR_GL_NO_MSAA=1           no multisampling at all",
        "ZELKOR_GL_NO_CULL=1           no per-chunk frustum culling",
        "ZELKOR_GL_NO_THIN=1           every edge through the wide-line program",
        "ZELKOR_NO_DIRECT_PRESENT=1    draw offscreen, read back, cairo overlays (the 0.2.6 path)",
        "ZELKOR_GL_RESOLVE=blit|draw   how the frame is copied into the window (blit = "
        "glBlitFramebuffer, draw = textured triangle); forced, no automatic switch",
        "ZELKOR_GL_PRESENT_SELFTEST_FAIL=1   fail the startup present test on purpose (tests the "
        "fallback to offscreen)",
        "ZELKOR_GL_GUARD_FAIL=blit|all|copy   fail the first frames' check on purpose (blit: the draw "
        "resolve takes over; all: offscreen; copy: the model-to-overlay copy)",
        "ZELKOR_GL_SELFTEST=0          skip the startup self-test",
        "ZELKOR_GL_DEBUG=1             debug GL context (more driver messages above)",
        "(any ZELKOR_GL_ROUTE or ZELKOR_GL_NO_*/KEEP_* switch: the self-test only reports, it does not "
        "change anything)"};
    r += "\n";
    for (const char* line : kSwitchLines) r += std::string(line) + "\n";
    // The report goes through the safe writer: a short or failed write leaves no path behind.
    if (write_file_safely(path, r))
        gl_report_path = path;
    else
        gl_report_path.clear();
}

// Builds the line from stored fields alone and makes no GL call of its own. Its parts are joined
// by " | ", and an empty renderer string gets a placeholder so that the line never starts with a
// bare separator.
std::string GpuViewport::describe_renderer() const {
    std::string s = gl_renderer.empty() ? "(no renderer string)" : gl_renderer;
    s += " | OpenGL " + gl_version;
    s += std::string(" | draw route ") + route_name(route);
    // The switches are bytes, and their text is added in brackets only when at least one is
    // non-zero.
    bool any = false;
    for (std::uint8_t b : switches) any = any || b;
    if (any) s += " (" + switch_text(switches) + ")";
    s += " | self-test " + self_test_result;
    s += " | Present: " + present_mode_text();
    return s;
}

std::string about_box_text(const GpuViewport& v) {
    std::string s =
        std::string("Zelkor\n\nVersion ") + kAppVersion +
        "\n\nArchitectural modeling for Linux.\nhttps://zelkor.example/\n\n"
        "Copyright (c) the Zelkor developers.\n\nBuilt with GTK, cairo and OpenGL.\n"
        "Thanks to everyone whose bug reports shaped this release.\n\n"
        "F1: keyboard shortcuts.  Alt+F1: this window.";
    s += "\n\nViewport: ";
    // The order of the tests decides the text. With a context and prepared clear, the GPU line
    // wins before gl_failed is looked at. A context that is still only prepared falls through:
    // without a failure it reads "not started yet".
    if (v.gl_enabled && v.hglrc && !v.prepared)
        s += "GPU (OpenGL)\n" + v.describe_renderer();
    else if (v.gl_failed)
        s += "CPU ray-caster -- " + v.error_text;
    else if (v.gl_enabled)
        s += "GPU (OpenGL), not started yet";
    else
        s += "CPU ray-caster (Hardware Acceleration is off)";
    if (!v.gl_report_path.empty()) s += "\nGL report: " + v.gl_report_path;
    return s;
}

// --- textures and selected-edge lines ----------------------------------------------------------

namespace {

// Uploads RGBA pixels into the texture called name, or deletes that texture when the pixels are
// null or a side is not positive. The name is a reference to the viewport's own field, where 0
// means no texture. If the context can't be made current, nothing changes.
void set_texture(GpuViewport& v, std::uint32_t& name, const std::uint8_t* pixels, int w, int h) {
    if (!v.make_current()) return;
    if (pixels && w > 0 && h > 0) {
        // The name is generated once and reused. glTexImage2D specifies the storage anew each
        // time, so a later image may have another size.
        if (!name) glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only level 0 is uploaded. The default minifying filter wants mipmaps and would leave the
        // texture incomplete, so a filter without them has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Rows are read without padding, so the buffer must hold w * h * 4 bytes. The alignment
        // then goes back to 4, the GL default, for other uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else if (name) {
        glDeleteTextures(1, &name);
        // Zeroing the name makes the next upload generate a new texture instead of binding a
        // deleted one.
        name = 0;
    }
}

}  // namespace

void GpuViewport::set_underlay_image(const std::uint8_t* pixels, int width, int height) {
    set_texture(*this, underlay_texture, pixels, width, height);
}

// The atlas is square, so size serves as both sides; null pixels or a size of 0 remove it.
void GpuViewport::set_material_atlas(const std::uint8_t* pixels, int size) {
    set_texture(*this, atlas_texture, pixels, size, size);
}

// Takes the selected edges as plain points. The style is stored on every call, but the points are
// replaced only for a new key, so a caller that changes the points must change the key too.
void GpuViewport::set_selection_lines(std::vector<Vec3> points, std::uint64_t key, float red,
                                      float green, float blue, float width) {
    selection_style = {red, green, blue, width};
    // An equal key counts as unchanged only if the points form is already in use; after the
    // indexed form the points were cleared and have to be stored again.
    if (key == selection_key && !selection_uses_line_vertices) return;
    selection_key = key;
    selection_points = std::move(points);
    selection_dirty = 1;
    selection_uses_line_vertices = 0;
    selection_indices.clear();
}

// Takes the selected edges as indices into a shared vertex list. One key stands for the vertices
// and another for the selection, so a new selection over the same vertices replaces only the
// indices: vertices_key 7 kept while key goes from 3 to 4 leaves selection_vertices_changed
// untouched.
void GpuViewport::set_selection_lines_indexed(
    std::shared_ptr<std::vector<gpu::GpuLineVertex>> vertices, std::uint64_t vertices_key,
    std::vector<std::uint32_t> indices, std::uint64_t key, const std::array<float, 4>& style) {
    selection_style = style;
    if (key == selection_key && selection_uses_line_vertices && vertices_key == selection_vertices_key)
        return;
    // The vertices are also taken again after a spell in the points form, even if their key is the
    // same, and when no list is held.
    if (!selection_uses_line_vertices || vertices_key != selection_vertices_key ||
        !selection_line_vertices) {
        selection_line_vertices = std::move(vertices);
        selection_vertices_key = vertices_key;
        selection_vertices_changed = 1;
    }
    selection_key = key;
    selection_indices = std::move(indices);
    selection_dirty = 1;
    selection_uses_line_vertices = 1;
    // Only one form holds data for drawing at a time, as set_selection_lines clears the indices in
    // the same way.
    selection_points.clear();
}

}  // namespace zelkor
