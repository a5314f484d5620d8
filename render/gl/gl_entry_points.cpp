/*
 * Fills one process-wide table of OpenGL and EGL function pointers and opens the EGL display that
 * contexts are made on. Names are looked up through a replaceable resolver, by default EGL's own
 * with the client library as a second source. A missing required entry makes the load fail, while
 * a missing optional one leaves a null slot. The display set-up and the GL load are separate
 * steps, each remembered once it succeeds and tried again after a failure. Both report through a
 * shared error text, and this state has no lock, so callers must not run the steps concurrently.
 */
#include "render/gl/gl_entry_points.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace zelkor::gl {
namespace {

GlEntryPoints g_table;
// Set only when every required GL entry was found; a failed load leaves the table partly filled
// with this still false.
bool g_loaded = false;
bool g_bootstrapped = false;
// Kept once initialised, even across the reset for tests, so a later bootstrap needs no X display.
EGLDisplay g_display = EGL_NO_DISPLAY;
std::string g_egl_version;
// Missing entries are recorded only while this is empty, whereas a failed display or extension
// step overwrites it. Success does not clear it.
std::string g_setup_error;
// Null selects egl_resolver.
GlProcResolver g_resolver = nullptr;

void* egl_resolver(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The client library, opened on first need and never closed: it answers for names the
// resolver does not know (plain OpenGL 1.1 names on some drivers).
void* client_library() {
    static void* handle = nullptr;
    static std::once_flag once;
    // Runs once even when both libraries fail to open; the null handle is then final for the
    // process.
    std::call_once(once, [] {
        handle = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) handle = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    });
    return handle;
}

// Small integers and -1 are treated like null, since none of them can be the address of a function
// and calling one would crash.
bool not_found(void* p) {
    const auto v = reinterpret_cast<std::intptr_t>(p);
    return v == 0 || v == 1 || v == 2 || v == 3 || v == -1;
}

// Goes through a plain void pointer because every slot has its own function type; on a miss the
// slot becomes null.
template <class Fn>
bool load_required(Fn& slot, const char* name, int& missing) {
    void* p = nullptr;
    const bool ok = load_required_entry(&p, name, missing);
    slot = reinterpret_cast<Fn>(p);
    return ok;
}

// A miss is neither counted nor reported, so callers must check the slot before calling through
// it.
template <class Fn>
void load_optional(Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(gl_proc_address(name));
}

}  // namespace

// The table is one static object that a reset overwrites in place, so a held reference stays valid
// while the pointers in it may become null.
GlEntryPoints& gl_entry_points() {
    return g_table;
}

bool gl_entry_points_loaded() {
    return g_loaded;
}

// Affects later lookups only: pointers already in the table stay, and a completed load is not
// repeated until it is reset. Null brings back the default resolver.
void set_gl_proc_resolver(GlProcResolver resolver) {
    g_resolver = resolver;
}

void* gl_proc_address(const char* name) {
    GlProcResolver resolver = g_resolver ? g_resolver : egl_resolver;
    void* p = resolver(name);
    if (!not_found(p)) return p;
    // A replaced resolver decides alone: it stands for the whole driver.
    if (g_resolver) return nullptr;
    // Reached only with the default resolver, after it had no answer for the name.
    void* lib = client_library();
    if (!lib) return nullptr;
    p = dlsym(lib, name);
    return not_found(p) ? nullptr : p;
}

// Adds to the caller's count instead of stopping, so one pass tries every name.
bool load_required_entry(void** slot, const char* name, int& missing) {
    *slot = gl_proc_address(name);
    if (*slot) return true;
    ++missing;
    // Only the first missing name is kept; later ones show in the count alone.
    if (g_setup_error.empty()) g_setup_error = std::string("missing GL entry point: ") + name;
    return false;
}

// After a failure the next call looks up every name again, for instance once a different resolver
// is set.
bool load_gl_entry_points() {
    if (g_loaded) return true;
    GlEntryPoints& t = g_table;
    int missing = 0;
    // 1 to 24: buffers, vertex arrays, shaders, programs.
    load_required(t.glGenBuffers, "glGenBuffers", missing);
    load_required(t.glDeleteBuffers, "glDeleteBuffers", missing);
    load_required(t.glBindBuffer, "glBindBuffer", missing);
    load_required(t.glBufferData, "glBufferData", missing);
    load_required(t.glBufferSubData, "glBufferSubData", missing);
    load_required(t.glGenVertexArrays, "glGenVertexArrays", missing);
    load_required(t.glDeleteVertexArrays, "glDeleteVertexArrays", missing);
    load_required(t.glBindVertexArray, "glBindVertexArray", missing);
    load_required(t.glVertexAttribPointer, "glVertexAttribPointer", missing);
    load_required(t.glEnableVertexAttribArray, "glEnableVertexAttribArray", missing);
    load_required(t.glDisableVertexAttribArray, "glDisableVertexAttribArray", missing);
    load_required(t.glCreateShader, "glCreateShader", missing);
    load_required(t.glShaderSource, "glShaderSource", missing);
    load_required(t.glCompileShader, "glCompileShader", missing);
    load_required(t.glGetShaderiv, "glGetShaderiv", missing);
    load_required(t.glGetShaderInfoLog, "glGetShaderInfoLog", missing);
    load_required(t.glDeleteShader, "glDeleteShader", missing);
    load_required(t.glCreateProgram, "glCreateProgram", missing);
    load_required(t.glAttachShader, "glAttachShader", missing);
    load_required(t.glLinkProgram, "glLinkProgram", missing);
    load_required(t.glGetProgramiv, "glGetProgramiv", missing);
    load_required(t.glGetProgramInfoLog, "glGetProgramInfoLog", missing);
    load_required(t.glUseProgram, "glUseProgram", missing);
    load_required(t.glDeleteProgram, "glDeleteProgram", missing);
    // 33 to 44: framebuffers and renderbuffers.
    load_required(t.glGenFramebuffers, "glGenFramebuffers", missing);
    load_required(t.glDeleteFramebuffers, "glDeleteFramebuffers", missing);
    load_required(t.glBindFramebuffer, "glBindFramebuffer", missing);
    load_required(t.glFramebufferRenderbuffer, "glFramebufferRenderbuffer", missing);
    load_required(t.glCheckFramebufferStatus, "glCheckFramebufferStatus", missing);
    load_required(t.glGenRenderbuffers, "glGenRenderbuffers", missing);
    load_required(t.glDeleteRenderbuffers, "glDeleteRenderbuffers", missing);
    load_required(t.glBindRenderbuffer, "glBindRenderbuffer", missing);
    load_required(t.glRenderbufferStorage, "glRenderbufferStorage", missing);
    load_required(t.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisample", missing);
    load_required(t.glBlitFramebuffer, "glBlitFramebuffer", missing);
    load_required(t.glFramebufferTexture2D, "glFramebufferTexture2D", missing);
    // 25 to 32: uniforms and the texture unit.
    load_required(t.glGetUniformLocation, "glGetUniformLocation", missing);
    load_required(t.glUniformMatrix4fv, "glUniformMatrix4fv", missing);
    load_required(t.glUniform2f, "glUniform2f", missing);
    load_required(t.glUniform3f, "glUniform3f", missing);
    load_required(t.glUniform4f, "glUniform4f", missing);
    load_required(t.glUniform1f, "glUniform1f", missing);
    load_required(t.glUniform1i, "glUniform1i", missing);
    load_required(t.glActiveTexture, "glActiveTexture", missing);
    // 45 to 47: instancing.
    load_required(t.glVertexAttribDivisor, "glVertexAttribDivisor", missing);
    load_required(t.glDrawArraysInstanced, "glDrawArraysInstanced", missing);
    load_required(t.glVertexAttrib4f, "glVertexAttrib4f", missing);
    // 48 to 58: optional.
    load_optional(t.glCopyBufferSubData, "glCopyBufferSubData");
    // A pointer found here does not prove that the context supports the call: eglGetProcAddress
    // may return an address for a function the driver lacks, so the GL version or extension has to
    // be checked as well.
    load_optional(t.glDrawArraysInstancedBaseInstance, "glDrawArraysInstancedBaseInstance");
    load_optional(t.glMultiDrawArraysIndirect, "glMultiDrawArraysIndirect");
    load_optional(t.glGenQueries, "glGenQueries");
    load_optional(t.glDeleteQueries, "glDeleteQueries");
    load_optional(t.glBeginQuery, "glBeginQuery");
    load_optional(t.glEndQuery, "glEndQuery");
    load_optional(t.glGetQueryObjectiv, "glGetQueryObjectiv");
    load_optional(t.glGetQueryObjectui64v, "glGetQueryObjectui64v");
    load_optional(t.glGetStringi, "glGetStringi");
    load_optional(t.glDebugMessageCallback, "glDebugMessageCallback");
    // Optional entries never touch the count, so their absence cannot fail the load.
    g_loaded = missing == 0;
    return g_loaded;
}

// Makes no context itself: it opens the display, checks the two extensions and looks up the
// entries needed to create one.
bool create_bootstrap_context(void* x_display) {
    if (g_bootstrapped) return true;
    bool ok = false;
    // Runs once; the loop is there so that any failed step can break to the common end, which
    // records the result.
    do {
        // The X display is required only until an EGL display has been kept.
        if (g_display == EGL_NO_DISPLAY && !x_display) {
            g_setup_error = "no X display";
            break;
        }
        if (g_display == EGL_NO_DISPLAY) {
            // eglGetPlatformDisplay is not reachable through libepoxy on this platform; the
            // plain call on the X display picks the X11 platform.
            EGLDisplay d = eglGetDisplay(static_cast<EGLNativeDisplayType>(x_display));
            if (d == EGL_NO_DISPLAY) {
                g_setup_error = "eglGetDisplay failed";
                break;
            }
            EGLint major = 0, minor = 0;
            if (!eglInitialize(d, &major, &minor)) {
                g_setup_error = "eglInitialize failed";
                break;
            }
            // Stored only after eglInitialize succeeded, so a failed attempt leaves no display
            // behind and the next call starts over.
            g_display = d;
            g_egl_version = std::to_string(major) + "." + std::to_string(minor);
        }
        // The extension lists belong to an initialised display, so these checks must follow the
        // block above.
        if (!epoxy_has_egl_extension(g_display, "EGL_KHR_create_context")) {
            g_setup_error = "EGL_KHR_create_context unavailable";
            break;
        }
        // This extension lets a context be made current without any window or pbuffer surface.
        if (!epoxy_has_egl_extension(g_display, "EGL_KHR_surfaceless_context")) {
            g_setup_error = "EGL_KHR_surfaceless_context unavailable";
            break;
        }
        int missing = 0;
        load_required(g_table.eglChooseConfig, "eglChooseConfig", missing);
        load_required(g_table.eglCreateContext, "eglCreateContext", missing);
        // Optional: without it the slot stays null and the bootstrap still succeeds.
        load_optional(g_table.eglSwapInterval, "eglSwapInterval");
        ok = missing == 0;
        if (!ok && g_setup_error.empty()) g_setup_error = "EGL_KHR_create_context unavailable";
    } while (false);
    g_bootstrapped = ok;
    return ok;
}

EGLDisplay gl_egl_display() {
    return g_display;
}

std::string gl_egl_version() {
    return g_egl_version;
}

// Judge success by what the loaders return, not by this text: it can still hold the message of an
// earlier failed attempt.
const std::string& gl_setup_error() {
    return g_setup_error;
}

// Forgets the pointers and both success flags, so the next calls do the work again; the display,
// its version, the resolver and the error text stay.
void reset_gl_entry_points_for_tests() {
    g_table = GlEntryPoints{};
    g_loaded = false;
    g_bootstrapped = false;
}

// Needed between tests that look at the message, because a missing entry is not recorded while an
// older text is present.
void clear_gl_setup_error_for_tests() {
    g_setup_error.clear();
}

}  // namespace zelkor::gl
