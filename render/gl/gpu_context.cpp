// The viewport's context: the EGL config choice, creation on the child window or adoption of
// a context prepared surfaceless on the preparation thread, the finish that makes every
// vertex array and buffer, and the release of all of it. Also the renderer's switches, the
// clock and the driver-message collector.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_test_hooks.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

using gl::gl_entry_points;

namespace {

// While this is null, load_and_check_gl asks the driver for its version. A reader set here
// supplies the numbers instead, and the same 3.3 test is applied to them.
gl::VersionReader g_version_reader = nullptr;

EGLDisplay display() {
    return gl::gl_egl_display();
}

}  // namespace

// Takes effect at the next load_and_check_gl and applies to every viewport in the process. Passing
// null brings back the driver query.
void gl::set_version_reader(VersionReader reader) {
    g_version_reader = reader;
}

// --- switches, clock, collector ------------------------------------------------------------

std::string env_text(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null. An
    // unset variable and an empty one therefore look the same to callers.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Only an unset, empty or exactly "0" value counts as off. Text such as "no" or "00" turns the
// flag on.
bool env_flag(const char* name) {
    const std::string v = env_text(name);
    return !v.empty() && v != "0";
}

// The position in names is the index into the switches, so this table must keep the order of vars
// in read_switches. With entries 0 and 3 set the result is "no-sky, no-msaa"; with none set it is
// "full frame".
std::string switch_text(const Switches& s) {
    static const char* names[6] = {"no-sky", "keep-msaa", "no-poly-offset", "no-msaa", "no-cull",
                                   "no-thin"};
    std::string out;
    for (std::size_t i = 0; i < 6; ++i) {
        if (!s[i]) continue;
        if (!out.empty()) out += ", ";
        out += names[i];
    }
    return out.empty() ? "full frame" : out;
}

// Overwrites all six switches from the environment, so a value set earlier does not survive a new
// context. finish_context calls this before it looks at kNoMsaa.
void GpuViewport::read_switches() {
    static const char* vars[6] = {"ZELKOR_GL_NO_SKY", "ZELKOR_GL_KEEP_MSAA",
                                  "ZELKOR_GL_NO_POLY_OFFSET", "ZELKOR_GL_NO_MSAA",
                                  "ZELKOR_GL_NO_CULL", "ZELKOR_GL_NO_THIN"};
    bool any = false;
    for (std::size_t i = 0; i < 6; ++i) {
        switches[i] = env_flag(vars[i]) ? 1 : 0;
        any = any || switches[i];
    }
    // Appended rather than assigned, because startup_notes may already hold text from earlier in
    // the same start. create() is what empties it.
    if (any) startup_notes += "switches from the environment: " + switch_text(switches) + "\n";
}

// The steady clock never jumps with the wall clock, but its zero point is arbitrary, so only
// differences between two readings mean anything.
double viewport_clock_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One collector serves the whole process. The function-local static is built on first use, and the
// language makes that first use thread-safe.
GlDebugText& gl_debug_text() {
    static GlDebugText text;
    return text;
}

void on_gl_debug_message(std::uint32_t source, std::uint32_t type, std::uint32_t id,
                         std::uint32_t severity, std::int32_t, const char* message, const void*) {
    // Notifications leave before the lock is taken and are not counted, so they cannot use up the
    // 60 messages kept below.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    GlDebugText& t = gl_debug_text();
    std::lock_guard<std::mutex> lock(t.mutex);
    ++t.count;
    // The count goes on rising while the text stops growing: message 61 makes the count 61 and
    // adds no line. A chatty driver thus cannot fill memory, and the true total is still known.
    if (t.count > 60) return;
    // The prefix needs at most 71 characters with 8-digit hex values and a 10-digit id, so it fits
    // in 96. The message itself has no known bound and is appended to the string instead.
    char head[96];
    std::snprintf(head, sizeof head, "  source 0x%X type 0x%X id %u severity 0x%X: ", source, type,
                  id, severity);
    t.text += head;
    t.text += message ? message : "(null)";
    t.text += "\n";
}

namespace {

// The driver calls through the GLAPIENTRY calling convention, which this wrapper carries. The
// plain function behind it can be called without a driver.
void GLAPIENTRY debug_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                               GLsizei length, const GLchar* message, const void* user) {
    on_gl_debug_message(source, type, id, severity, length, message, user);
}

// glGetError hands back one recorded error per call, so clearing them takes a loop. The limit ends
// it on a context that keeps reporting an error, which would otherwise never return GL_NO_ERROR.
void drain_errors(int limit) {
    for (int i = 0; i < limit && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

// --- construction ------------------------------------------------------------------------------

GpuViewport::GpuViewport() : scene_chunks(std::make_unique<gpu::SceneChunks>()) {}

// release_gl makes the context current by itself and tests each handle, so a viewport that was
// never created, or only prepared, can be destroyed the same way.
GpuViewport::~GpuViewport() {
    release_gl();
}

// --- small context operations ------------------------------------------------------------------

bool GpuViewport::make_current() {
    // A context that is only prepared has no surface yet, so this returns false until
    // create_context has given it one.
    if (!hglrc || !hdc) return false;
    // The surface is compared as well as the context, because prepare_gl binds the same context
    // with no surface at all. When both match, the costly rebind is skipped.
    if (eglGetCurrentContext() == hglrc && eglGetCurrentSurface(EGL_DRAW) == hdc) return true;
    // The API binding is per thread: every thread that takes the context binds first.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(display(), hdc, hdc, hglrc) == EGL_TRUE;
}

// Unbinds only when this viewport's context is the current one, leaving another context on the
// thread alone. A context can be current on one thread at a time, so after prepare_gl the
// preparing thread has to let go before another thread can adopt it.
void GpuViewport::release_current() {
    if (hglrc && eglGetCurrentContext() == hglrc)
        eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GpuViewport::set_swap_interval(int interval) {
    // EGL applies the interval to the surface bound to the current context, so the context has to
    // be made current first.
    if (!make_current() || !gl_entry_points().eglSwapInterval) return;
    gl_entry_points().eglSwapInterval(display(), interval);
}

void GpuViewport::set_window_rect(int x, int y, int width, int height) {
    // In mode 1 the child window stays at the 1 by 1 size that create_viewport_window gave it, so
    // later rectangles are ignored.
    if (!hwnd || present_mode == 1 || !host) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    // The window fields hold the last rectangle sent to the host, after clamping. A repeat costs
    // no window-system call, and heights of 0 and 1 count as the same rectangle.
    if (x == window_x && y == window_y && width == window_width && height == window_height) return;
    window_x = x;
    window_y = y;
    window_width = width;
    window_height = height;
    host->place_child(hwnd, x, y, width, height);
}

void GpuViewport::show_window(bool visible) {
    if (!hwnd || !host) return;
    host->show_child(hwnd, visible);
}

// On failure error_text is set, but host has already been stored. The callers answer with
// release_gl, which destroys a child only when both hwnd and host are set.
bool GpuViewport::create_viewport_window(GlWindowHost* parent, int x, int y, int width, int height) {
    // Mode 1 gets a 1 by 1 window whatever was asked. In the other modes only sizes below 2 are
    // raised or kept at 1, so 0 and -5 both become 1.
    if (present_mode == 1 || width < 2) width = 1;
    if (present_mode == 1 || height < 2) height = 1;
    host = parent;
    if (!parent || !parent->x_display()) {
        error_text = "child window creation failed";
        return false;
    }
    hwnd = parent->create_child(x, y, width, height, present_mode != 1);
    if (!hwnd) {
        error_text = "child window creation failed";
        return false;
    }
    window_x = x;
    window_y = y;
    window_width = width;
    window_height = height;
    return true;
}

namespace {

// The EGL surface-type bits named in the pixel-format line, in this order.
struct BitName {
    EGLint bit;
    const char* name;
};
constexpr BitName kSurfaceBits[] = {{EGL_WINDOW_BIT, "WINDOW"},
                                    {EGL_PIXMAP_BIT, "PIXMAP"},
                                    {EGL_PBUFFER_BIT, "PBUFFER"},
                                    {EGL_MULTISAMPLE_RESOLVE_BOX_BIT, "MULTISAMPLE_RESOLVE_BOX"},
                                    {EGL_SWAP_BEHAVIOR_PRESERVED_BIT, "SWAP_BEHAVIOR_PRESERVED"}};

// v starts at 0 so that a query the driver refuses reads as 0 rather than as an uninitialised
// value.
EGLint config_attrib(EGLConfig c, EGLint a) {
    EGLint v = 0;
    eglGetConfigAttrib(display(), c, a, &v);
    return v;
}

}  // namespace

// Returns the id of the chosen EGL config, or 0 when no candidate matches. On success it also
// leaves egl_config, msaa_samples and pixel_format_text set; the context and the window surface
// are both made from that egl_config.
int GpuViewport::choose_pixel_format(int samples) {
    auto& g = gl_entry_points();
    struct Candidate {
        int samples;
        bool depth;
    };
    std::vector<Candidate> candidates;
    // Candidates run from most to least wanted. Mode 0 with 4 samples tries 4 and then 0, both
    // with depth. Mode 2 asks the window for no samples and adds a third try without depth or
    // stencil. Index 2 exists only in mode 2, which the ci == 2 text below relies on.
    candidates.push_back({(present_mode == 2 || samples < 1) ? 0 : samples, true});
    candidates.push_back({0, true});
    if (present_mode == 2) candidates.push_back({0, false});
    for (std::size_t ci = 0; ci < candidates.size(); ++ci) {
        const Candidate& c = candidates[ci];
        // The colour, depth, stencil and sample sizes are minimums to EGL, so a match may have
        // more than asked. The report line therefore reads the real sizes back from the chosen
        // config.
        const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_ALPHA_SIZE, 8,
                                  EGL_DEPTH_SIZE, c.depth ? 24 : 0,
                                  EGL_STENCIL_SIZE, c.depth ? 8 : 0,
                                  EGL_SAMPLE_BUFFERS, c.samples > 0 ? 1 : 0,
                                  EGL_SAMPLES, c.samples,
                                  EGL_NONE};
        EGLConfig configs[16];
        EGLint offered = 0;
        if (!g.eglChooseConfig || !g.eglChooseConfig(display(), attribs, configs, 16, &offered) ||
            offered < 1)
            continue;
        offered = std::min<EGLint>(offered, 16);
        // The first config not marked slow wins. If all the offered ones are slow, configs[0]
        // stays chosen, so a slow config is accepted rather than none.
        EGLConfig chosen = configs[0];
        for (EGLint i = 0; i < offered; ++i) {
            if (config_attrib(configs[i], EGL_CONFIG_CAVEAT) != EGL_SLOW_CONFIG) {
                chosen = configs[i];
                break;
            }
        }
        msaa_samples = c.samples;
        egl_config = chosen;
        const int id = config_attrib(chosen, EGL_CONFIG_ID);
        const EGLint bits = config_attrib(chosen, EGL_SURFACE_TYPE);
        std::string names;
        for (const BitName& b : kSurfaceBits) {
            if (!(bits & b.bit)) continue;
            if (!names.empty()) names += "|";
            names += b.name;
        }
        char line[512];
        std::snprintf(line, sizeof line,
                      "window pixel format #%d (of %d offered): flags 0x%08lX [%s]; colour %d bits "
                      "(R%d G%d B%d A%d), depth %d, stencil %d, samples %d asked%s\n",
                      id, offered, static_cast<unsigned long>(bits), names.c_str(),
                      config_attrib(chosen, EGL_BUFFER_SIZE), config_attrib(chosen, EGL_RED_SIZE),
                      config_attrib(chosen, EGL_GREEN_SIZE), config_attrib(chosen, EGL_BLUE_SIZE),
                      config_attrib(chosen, EGL_ALPHA_SIZE), config_attrib(chosen, EGL_DEPTH_SIZE),
                      config_attrib(chosen, EGL_STENCIL_SIZE), c.samples,
                      ci == 2 ? " (window depth/stencil dropped: the frame is drawn in an FBO)" : "");
        pixel_format_text = line;
        // Outside mode 0 the window's own sample count does not decide, so the caller's request
        // replaces it. With 8 asked in mode 2 the config is requested with 0 samples, yet
        // msaa_samples ends as 8 until load_and_check_gl caps it.
        if (present_mode != 0) msaa_samples = samples < 1 ? 0 : samples;
        return id;
    }
    pixel_format_text = "window pixel format: none found\n";
    return 0;
}

// Needs a current context, and must run after choose_pixel_format because it lowers the
// msaa_samples set there. On failure error_text is set and the caller does the clean-up.
bool GpuViewport::load_and_check_gl() {
    if (!gl::load_gl_entry_points()) {
        error_text = "GL 3.3 entry points missing: " + gl::gl_setup_error();
        return false;
    }
    // glGetString can return null, in which case the text already held is kept.
    if (const GLubyte* s = glGetString(GL_RENDERER)) gl_renderer = reinterpret_cast<const char*>(s);
    if (const GLubyte* s = glGetString(GL_VENDOR)) gl_vendor = reinterpret_cast<const char*>(s);
    if (const GLubyte* s = glGetString(GL_VERSION)) gl_version = reinterpret_cast<const char*>(s);
    // Both ends start at 1, so a driver that does not answer the query leaves a usable maximum
    // width of 1.
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    max_line_width = std::max(1.0f, range[1]);
    if (present_mode != 0 && msaa_samples > 0) {
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        // Caps the request to what the driver's renderbuffers can take: 8 asked with a limit of 4
        // gives 4. Mode 0 is left out because its count came from the window config.
        msaa_samples = std::min(msaa_samples, std::max(0, max_samples));
    }
    GLint major = 0, minor = 0;
    if (g_version_reader) {
        g_version_reader(major, minor);
    } else {
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
    }
    // A driver older than 3.0 does not know the two version queries and records errors for them.
    // They are cleared here so that a later glGetError does not report them.
    drain_errors(16);
    // 3.2 and 2.1 are refused, while 4.0 passes although its minor number is below 3. A major of 0
    // means the query gave no answer, and that is not treated as too old.
    if (major >= 1 && (major < 3 || (major == 3 && minor < 3))) {
        error_text = "driver returned OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                     ", below the 3.3 core this viewport needs";
        return false;
    }
    return true;
}

namespace {

// 3.3 is the least version asked for; the driver may return a later compatible one. The context
// shares objects with no other, so whatever is made in it also ends with it.
EGLContext create_core_context(EGLConfig config) {
    std::vector<EGLint> attribs = {EGL_CONTEXT_MAJOR_VERSION_KHR, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR,
                                   EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT_KHR};
    // A debug context can only be asked for at creation. The pair has to go in before EGL_NONE,
    // which ends the list.
    if (env_flag("ZELKOR_GL_DEBUG")) {
        attribs.push_back(EGL_CONTEXT_FLAGS_KHR);
        attribs.push_back(EGL_CONTEXT_OPENGL_DEBUG_BIT_KHR);
    }
    attribs.push_back(EGL_NONE);
    return gl_entry_points().eglCreateContext(display(), config, EGL_NO_CONTEXT, attribs.data());
}

// Here the first character decides, unlike in env_flag: "01" leaves GL enabled, while env_flag
// would read the same text as on.
bool no_gl_switch() {
    const char* v = std::getenv("ZELKOR_NO_GL");
    return v && v[0] != '\0' && v[0] != '0';
}

}  // namespace

// The common start of a preparation and of a new context: everything released, the mode
// taken, the ZELKOR_NO_GL refusal, the timings zeroed.
static bool begin_setup(GpuViewport& v, int mode) {
    // The release comes first, so a start refused by ZELKOR_NO_GL still takes down whatever
    // context and window the viewport had before.
    v.release_gl();
    v.error_text.clear();
    v.present_mode = mode;
    if (no_gl_switch()) {
        v.error_text = "disabled by ZELKOR_NO_GL";
        return false;
    }
    v.setup_ms.fill(0);
    return true;
}

// Does the slow part that needs no window: config, context, entry points and programs. On success
// the context is still current on the calling thread. Vertex arrays and buffers wait for
// finish_context, after adoption.
bool GpuViewport::prepare_gl(void* x_display, int samples, int mode) {
    if (!begin_setup(*this, mode)) return false;
    auto fail = [&](const char* text) {
        // The first error is kept. Passing an empty text means the step that failed has already
        // described itself in error_text.
        if (error_text.empty()) error_text = text;
        if (hglrc) {
            // EGL puts off destroying a context that is still current, so it is unbound first.
            if (eglGetCurrentContext() == hglrc)
                eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display(), hglrc);
        }
        hglrc = nullptr;
        prepared = 0;
        return false;
    };
    double t = viewport_clock_ms();
    // Adds the time since the previous lap to a slot and restarts the measure, so consecutive laps
    // cover the whole run without gaps or overlap.
    auto lap = [&](int slot) {
        const double now = viewport_clock_ms();
        setup_ms[static_cast<std::size_t>(slot)] += now - t;
        t = now;
    };
    // The API binding is per thread: this worker binds before it creates anything.
    eglBindAPI(EGL_OPENGL_API);
    if (!gl::create_bootstrap_context(x_display)) {
        error_text = "EGL unavailable: " + gl::gl_setup_error();
        lap(0);
        return fail("");
    }
    lap(0);
    lap(1);  // no hidden window: the context is made surfaceless
    const int format = choose_pixel_format(samples);
    lap(2);
    if (!format) return fail("no accelerated pixel format");
    hglrc = create_core_context(static_cast<EGLConfig>(egl_config));
    if (!hglrc) {
        lap(3);
        return fail("no OpenGL 3.3 core context");
    }
    // Binding without a surface depends on the driver's surfaceless support. If it is refused,
    // prepared stays 0 and a later create builds a new context with a window instead.
    if (!eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, hglrc)) {
        lap(3);
        return fail("eglMakeCurrent failed");
    }
    lap(3);
    const bool loaded = load_and_check_gl();
    lap(4);
    if (!loaded) return fail("");
    const bool built = build_programs();
    lap(5);
    if (!built) return fail("");
    // Set only after every step has succeeded. The mode and sample count are remembered because
    // the config was chosen for them, and create_context adopts only when both match.
    prepared = 1;
    prepared_mode = mode;
    prepared_samples = samples;
    prepared_pixel_format = format;
    return true;
}

bool GpuViewport::create(GlWindowHost* parent, int x, int y, int width, int height, int samples,
                         int mode) {
    startup_notes.clear();
    self_test_report.clear();
    frame_log.clear();
    frames_drawn = frames_with_triangles = 0;
    self_test_result = "not run";
    cpu_fallback = 0;
    if (create_context(parent, x, y, width, height, samples, mode)) return true;
    // The refusal is recognised by its exact text, which must stay the same as in begin_setup.
    // Being switched off is not reported as a failure; other errors go into the report.
    if (error_text != "disabled by ZELKOR_NO_GL") {
        self_test_report += "create() FAILED: " + error_text + "\n";
        write_gl_report();
    }
    return false;
}

bool GpuViewport::create_context(GlWindowHost* parent, int x, int y, int width, int height,
                                 int samples, int mode) {
    const double clock = viewport_clock_ms();
    eglBindAPI(EGL_OPENGL_API);
    // If the mode or the sample count differs, the prepared context is not used: begin_setup below
    // releases it and a new one is built.
    if (prepared && hglrc && prepared_mode == mode && prepared_samples == samples) {
        // Adoption: the surfaceless context of the preparation gets its window surface here.
        prepared = 0;
        error_text.clear();
        // The times of the preparation are dropped here, so after an adoption the slots describe
        // only the work done in this call.
        setup_ms.fill(0);
        double t = viewport_clock_ms();
        if (!create_viewport_window(parent, x, y, width, height)) {
            // A failed adoption also destroys the prepared context and returns false. It does not
            // go on to the path for a new context.
            release_gl();
            return false;
        }
        setup_ms[1] += viewport_clock_ms() - t;
        t = viewport_clock_ms();
        hdc = eglCreateWindowSurface(display(), static_cast<EGLConfig>(egl_config),
                                     static_cast<EGLNativeWindowType>(hwnd), nullptr);
        setup_ms[2] += viewport_clock_ms() - t;
        if (hdc == EGL_NO_SURFACE) {
            // Null is how hdc says there is no surface; make_current and release_gl both test for
            // it.
            hdc = nullptr;
            error_text = "eglCreateWindowSurface failed";
            release_gl();
            return false;
        }
        t = viewport_clock_ms();
        if (!eglMakeCurrent(display(), hdc, hdc, hglrc)) {
            error_text = "eglMakeCurrent failed";
            release_gl();
            return false;
        }
        setup_ms[3] += viewport_clock_ms() - t;
        return finish_context(clock);
    }
    if (!begin_setup(*this, mode)) return false;
    double t = viewport_clock_ms();
    auto lap = [&](int slot) {
        const double now = viewport_clock_ms();
        setup_ms[static_cast<std::size_t>(slot)] += now - t;
        t = now;
    };
    if (!gl::create_bootstrap_context(parent ? parent->x_display() : nullptr)) {
        error_text = "EGL unavailable: " + gl::gl_setup_error();
        // Nothing needs releasing yet, since begin_setup has just cleared the viewport and no
        // window exists.
        return false;
    }
    lap(0);
    // release_gl copes with a half-built viewport and leaves error_text alone, so the reason set
    // before this call reaches create().
    auto failed = [&] {
        release_gl();
        return false;
    };
    if (!create_viewport_window(parent, x, y, width, height)) return failed();
    lap(1);
    const int format = choose_pixel_format(samples);
    if (!format) {
        error_text = "no accelerated pixel format";
        return failed();
    }
    hdc = eglCreateWindowSurface(display(), static_cast<EGLConfig>(egl_config),
                                 static_cast<EGLNativeWindowType>(hwnd), nullptr);
    if (hdc == EGL_NO_SURFACE) {
        hdc = nullptr;
        error_text = "eglCreateWindowSurface failed";
        return failed();
    }
    lap(2);
    hglrc = create_core_context(static_cast<EGLConfig>(egl_config));
    if (!hglrc) {
        error_text = "no OpenGL 3.3 core context";
        return failed();
    }
    if (!eglMakeCurrent(display(), hdc, hdc, hglrc)) {
        error_text = "eglMakeCurrent failed";
        return failed();
    }
    lap(3);
    const bool loaded = load_and_check_gl();
    lap(4);
    if (!loaded) return failed();
    const bool built = build_programs();
    lap(5);
    if (!built) return failed();
    return finish_context(clock);
}

namespace {

// One instance record is 80 bytes, five vec4 of 16 bytes at locations 6 to 10. For first_instance
// 3 the offsets begin at 240, and location 7 reads from 256. The pointers go into the bound vertex
// array and refer to the bound array buffer.
void set_instance_attributes_at(std::uint64_t first_instance) {
    auto& g = gl_entry_points();
    for (GLuint i = 0; i < 5; ++i) {
        g.glVertexAttribPointer(6 + i, 4, GL_FLOAT, GL_FALSE, 80,
                                reinterpret_cast<const void*>(first_instance * 80 + i * 16));
    }
}

}  // namespace

// The caller must have bound the vertex array and the instance buffer. Moving the pointers lets a
// draw start at a given record without a base-instance draw call, which GL 3.3 core does not have.
void set_instance_attributes(std::uint64_t first_instance) {
    set_instance_attributes_at(first_instance);
}

// Expects the context to be current and its programs built. If the self test fails, everything is
// released again, including the window, so false leaves nothing behind.
bool GpuViewport::finish_context(double clock_start) {
    auto& g = gl_entry_points();
    auto gen_buffer = [&] {
        GLuint b = 0;
        g.glGenBuffers(1, &b);
        return b;
    };
    auto gen_vao = [&] {
        GLuint v = 0;
        g.glGenVertexArrays(1, &v);
        return v;
    };
    // A core profile refuses to draw with no vertex array bound, even when the shader reads no
    // attributes; this one serves such draws.
    empty_vao = gen_vao();
    // Faces.
    face_vao = gen_vao();
    face_vertex_buffer = gen_buffer();
    face_uv_buffer = gen_buffer();
    face_highlight_buffer = gen_buffer();
    g.glBindVertexArray(face_vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so each buffer must
    // be bound before the pointers that read from it.
    g.glBindBuffer(GL_ARRAY_BUFFER, face_vertex_buffer);
    g.glEnableVertexAttribArray(0);
    // A face vertex takes 32 bytes: three floats at 0, three floats at 12, then four normalised
    // bytes at 24 and four more at 28. Code that fills the buffer must keep this layout.
    g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
    g.glEnableVertexAttribArray(1);
    g.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
    g.glEnableVertexAttribArray(2);
    g.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<const void*>(24));
    g.glEnableVertexAttribArray(3);
    g.glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<const void*>(28));
    g.glBindBuffer(GL_ARRAY_BUFFER, face_uv_buffer);
    g.glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // The pointer is recorded but the array stays off. Until something enables it, attribute 4 has
    // one constant value for all vertices and the UV buffer is not read.
    g.glDisableVertexAttribArray(4);
    g.glBindBuffer(GL_ARRAY_BUFFER, face_highlight_buffer);
    g.glEnableVertexAttribArray(5);
    g.glVertexAttribPointer(5, 1, GL_UNSIGNED_BYTE, GL_TRUE, 1, nullptr);
    // Edges.
    edge_vao = gen_vao();
    edge_position_buffer = gen_buffer();
    edge_adjacency_buffer = gen_buffer();
    g.glBindVertexArray(edge_vao);
    g.glBindBuffer(GL_ARRAY_BUFFER, edge_position_buffer);
    g.glEnableVertexAttribArray(0);
    g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    g.glBindBuffer(GL_ARRAY_BUFFER, edge_adjacency_buffer);
    // An adjacency record takes 20 bytes: three floats, then two groups of four signed bytes,
    // where 127 reads as 1.0. Attributes 1 to 3 are not enabled here, so edges start with
    // positions only.
    g.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(0));
    g.glVertexAttribPointer(2, 4, GL_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(12));
    g.glVertexAttribPointer(3, 4, GL_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
    // Plain position-only line arrays.
    auto line_array = [&](GLuint& vao, GLuint& buffer) {
        vao = gen_vao();
        buffer = gen_buffer();
        g.glBindVertexArray(vao);
        g.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        g.glEnableVertexAttribArray(0);
        g.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    };
    line_array(highlight_lines_vao, highlight_lines_buffer);
    line_array(selected_edges_vao, selected_edges_buffer);
    line_array(extra_line_vao, extra_line_buffer);
    line_array(guide_vao, guide_buffer);
    line_array(scratch_vao, scratch_buffer);
    // Only the name is made. An element-array binding belongs to a vertex array, and none is
    // recorded here for this buffer.
    selected_edges_index_buffer = gen_buffer();
    g.glBindVertexArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);

    // A new store has no records, stale lists and revisions of all ones, so nothing uploaded to an
    // earlier context is mistaken for present in this one.
    chunk_store = std::make_unique<GpuChunkStore>();
    GpuChunkStore& s = *chunk_store;
    // The store gets copies of the six names, while release_gl deletes them through the viewport's
    // own fields. Only the instance and indirect buffers made below are deleted through the store,
    // so no name is deleted twice.
    s.face_vertex_buffer = face_vertex_buffer;
    s.face_uv_buffer = face_uv_buffer;
    s.face_highlight_buffer = face_highlight_buffer;
    s.edge_position_buffer = edge_position_buffer;
    s.edge_adjacency_buffer = edge_adjacency_buffer;
    s.extra_line_buffer = extra_line_buffer;
    s.instance_buffer = gen_buffer();
    s.indirect_buffer = gen_buffer();
    s.culled_indirect_buffer = {gen_buffer(), gen_buffer()};

    for (GLuint vao : {face_vao, edge_vao, extra_line_vao}) {
        g.glBindVertexArray(vao);
        g.glBindBuffer(GL_ARRAY_BUFFER, s.instance_buffer);
        // A divisor of 1 steps these five attributes once per instance, while the lower ones still
        // step per vertex. All vertices of a placement thus read the same record.
        for (GLuint i = 6; i <= 10; ++i) {
            g.glEnableVertexAttribArray(i);
            g.glVertexAttribDivisor(i, 1);
        }
        set_instance_attributes_at(0);
    }
    g.glBindVertexArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Vertex arrays with no instance data read these constants instead: an identity matrix at 6 to
    // 9 and -1 in the first component of 10. The constants belong to the context, not to a vertex
    // array, so setting them once is enough.
    g.glVertexAttrib4f(6, 1, 0, 0, 0);
    g.glVertexAttrib4f(7, 0, 1, 0, 0);
    g.glVertexAttrib4f(8, 0, 0, 1, 0);
    g.glVertexAttrib4f(9, 0, 0, 0, 1);
    g.glVertexAttrib4f(10, -1, 0, 0, 0);

    glEnable(GL_DEPTH_TEST);
    // Equal depth has to pass so that geometry drawn again at the same depth is not rejected, as
    // the default GL_LESS would do.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);

    glGenTextures(1, &shadow_dummy);
    glBindTexture(GL_TEXTURE_2D, shadow_dummy);
    // The single texel holds the farthest depth. With the GL_LEQUAL comparison below, a reference
    // of 0.7 gives 0.7 <= 1.0, so a lookup reports no shadow.
    const float one = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 2 keeps the dummy bound, so a depth-comparing sampler there has a valid texture before
    // any shadow map exists. Unit 0 is made active again so that later binds do not replace it.
    g.glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadow_dummy);
    g.glActiveTexture(GL_TEXTURE0);

    probe_capabilities();
    read_switches();
    reset_present_state();
    // The environment switch overrides both the caller's request and the driver's limit. It has to
    // be applied before the multisample state is set and the self test runs.
    if (switches[kNoMsaa]) msaa_samples = 0;
    if (msaa_samples >= 1)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);

    const bool passed = gpu_self_test();
    // Written before the result is examined, so a failed self test leaves a report too.
    write_gl_report();
    if (!passed) {
        release_gl();
        return false;
    }
    // Slot 6 holds the time of the whole creation since clock_start, so it overlaps the other
    // slots and must not be added to them.
    setup_ms[6] += viewport_clock_ms() - clock_start;
    return true;
}

void GpuViewport::set_debug_output(bool on) {
    if (!debug_output) return;
    auto& g = gl_entry_points();
    if (on) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output makes the driver call back inside the GL call that caused the
        // message, on the same thread, so the message can be matched to its call.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        g.glDebugMessageCallback(debug_callback, this);
    } else {
        g.glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
    }
    drain_errors(16);
}

// Can be called at any stage and repeatedly, since each handle is tested and then cleared. GL
// objects go first, while the context is current, then the context, the surface and last the
// window.
void GpuViewport::release_gl() {
    prepared = 0;
    if (hglrc) {
        eglBindAPI(EGL_OPENGL_API);
        // A context that was prepared but never adopted has no surface, so it is bound without
        // one. If binding fails the deletions are skipped, and the objects end with the context,
        // which shares them with no other.
        const bool current =
            eglMakeCurrent(display(), hdc ? hdc : EGL_NO_SURFACE, hdc ? hdc : EGL_NO_SURFACE, hglrc);
        if (current && gl::gl_entry_points_loaded()) {
            auto& g = gl_entry_points();
            auto del_buffer = [&](std::uint32_t& b) {
                if (b) g.glDeleteBuffers(1, &b);
                b = 0;
            };
            for (std::uint32_t* b :
                 {&face_vertex_buffer, &face_uv_buffer, &face_highlight_buffer, &edge_position_buffer,
                  &edge_adjacency_buffer, &highlight_lines_buffer, &selected_edges_buffer,
                  &selected_edges_index_buffer, &extra_line_buffer, &guide_buffer, &scratch_buffer,
                  &figure_buffer})
                del_buffer(*b);
            if (chunk_store) {
                del_buffer(chunk_store->instance_buffer);
                del_buffer(chunk_store->indirect_buffer);
                del_buffer(chunk_store->culled_indirect_buffer[0]);
                del_buffer(chunk_store->culled_indirect_buffer[1]);
            }
            if (g.glDeleteQueries) {
                for (auto& q : timer_queries)
                    if (q) g.glDeleteQueries(1, &q);
                if (samples_query) g.glDeleteQueries(1, &samples_query);
            }
            for (std::uint32_t* v : {&empty_vao, &face_vao, &edge_vao, &highlight_lines_vao,
                                     &selected_edges_vao, &extra_line_vao, &guide_vao, &scratch_vao,
                                     &figure_vao})
                if (*v) g.glDeleteVertexArrays(1, v);
            for (std::uint32_t* p : {&face_program, &line_program, &thin_line_program, &sky_program,
                                     &shadow_program, &figure_program, &ghost_program,
                                     &present_program})
                if (*p) g.glDeleteProgram(*p);
            for (std::uint32_t* t : {&underlay_texture, &atlas_texture, &shadow_map, &shadow_dummy,
                                     &figure_texture, &resolve_texture})
                if (*t) glDeleteTextures(1, t);
            for (std::uint32_t* f :
                 {&shadow_fbo, &msaa_fbo, &resolve_fbo, &overlay_fbo, &resolve_texture_fbo})
                if (*f) g.glDeleteFramebuffers(1, f);
            for (std::uint32_t* r : {&msaa_colour_rb, &msaa_depth_rb, &resolve_colour_rb,
                                     &overlay_colour_rb, &overlay_depth_rb})
                if (*r) g.glDeleteRenderbuffers(1, r);
            if (debug_frames_left > 0 && debug_output) {
                // The callback was registered with this viewport as its user pointer, so it is
                // removed while the context is still current.
                g.glDebugMessageCallback(nullptr, nullptr);
                glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
                glDisable(GL_DEBUG_OUTPUT);
                drain_errors(16);
            }
            // Waits until the driver has finished the queued work, deletions included, before the
            // context and the window are taken away.
            glFinish();
        }
        // A context that is still current would only be marked for destruction, so it is unbound
        // first.
        eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display(), hglrc);
        hglrc = nullptr;
    }
    // Every name back to 0.
    face_vertex_buffer = face_uv_buffer = face_highlight_buffer = edge_position_buffer = 0;
    edge_adjacency_buffer = highlight_lines_buffer = selected_edges_buffer = 0;
    selected_edges_index_buffer = extra_line_buffer = guide_buffer = scratch_buffer = 0;
    figure_buffer = 0;
    // This part also runs when there was no context or it could not be bound. GL reuses small
    // numbers as names, so an old one left here could match an unrelated object in the next
    // context.
    timer_queries.fill(0);
    timer_pending.fill(0);
    timer_begun = 0;
    samples_query = 0;
    empty_vao = face_vao = edge_vao = highlight_lines_vao = selected_edges_vao = 0;
    extra_line_vao = guide_vao = scratch_vao = figure_vao = 0;
    face_program = line_program = thin_line_program = sky_program = shadow_program = 0;
    figure_program = ghost_program = present_program = 0;
    underlay_texture = atlas_texture = shadow_map = shadow_dummy = figure_texture = 0;
    resolve_texture = 0;
    shadow_fbo = msaa_fbo = resolve_fbo = overlay_fbo = resolve_texture_fbo = 0;
    msaa_colour_rb = msaa_depth_rb = resolve_colour_rb = overlay_colour_rb = overlay_depth_rb = 0;
    // Sizes and capacities are cleared together with the names, because they describe storage that
    // went with the old context.
    frame_width = frame_height = overlay_width = overlay_height = 0;
    resolve_texture_width = resolve_texture_height = 0;
    highlight_lines_capacity = selected_edges_capacity = selected_edges_index_capacity = 0;
    guide_capacity = scratch_capacity = 0;
    shadow_dirty = 1;
    shadow_valid = 0;
    gpu_frame_ms = -1;
    frame_ready = overlay_composed = 0;
    draw_resolve_usable = 1;
    frame_triangles = frame_edges = highlight_line_count = guide_line_count = 0;
    extra_line_count = 0;
    guide_lines.clear();
    dimension_lines.clear();
    // The store declares no destructor that touches GL, so its buffers had to be deleted above,
    // before this reset loses their names.
    chunk_store.reset();
    // The selection itself is kept on the CPU side; only its GPU copy is gone. Marking it dirty
    // gets it uploaded to the next context, and an empty selection has nothing to upload.
    if (selection_uses_line_vertices ? (selection_line_vertices && !selection_indices.empty())
                                     : !selection_points.empty())
        selection_dirty = 1;
    if (selection_uses_line_vertices) selection_vertices_changed = 1;
    selected_edge_count = 0;
    // The surface goes after the context has let go of it and before the window it was made on, so
    // it never refers to a destroyed window.
    if (hdc) eglDestroySurface(display(), hdc);
    hdc = nullptr;
    if (hwnd && host) host->destroy_child(hwnd);
    hwnd = 0;
}

}  // namespace zelkor
