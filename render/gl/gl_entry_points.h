// The process-wide table of GL entry points newer than OpenGL 1.1 (and the three EGL calls
// the context set-up needs), filled through one resolver that tests can replace, and the
// once-per-process EGL set-up on the X display. Functions of OpenGL 1.1 are called directly
// through libepoxy. Everything here leaves a readable sentence behind on failure.
#pragma once
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

namespace zelkor::gl {

// The table, in its fixed order. Members carry the GL names; libepoxy's header maps those
// names the same way in every file that includes this one.
struct GlEntryPoints {
    PFNGLGENBUFFERSPROC glGenBuffers = nullptr;                          // 1
    PFNGLDELETEBUFFERSPROC glDeleteBuffers = nullptr;                    // 2
    PFNGLBINDBUFFERPROC glBindBuffer = nullptr;                          // 3
    PFNGLBUFFERDATAPROC glBufferData = nullptr;                          // 4
    PFNGLBUFFERSUBDATAPROC glBufferSubData = nullptr;                    // 5
    PFNGLGENVERTEXARRAYSPROC glGenVertexArrays = nullptr;                // 6
    PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays = nullptr;          // 7
    PFNGLBINDVERTEXARRAYPROC glBindVertexArray = nullptr;                // 8
    PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer = nullptr;        // 9
    PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray = nullptr;    // 10
    PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray = nullptr;  // 11
    PFNGLCREATESHADERPROC glCreateShader = nullptr;                      // 12
    PFNGLSHADERSOURCEPROC glShaderSource = nullptr;                      // 13
    PFNGLCOMPILESHADERPROC glCompileShader = nullptr;                    // 14
    PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;                        // 15
    PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;              // 16
    PFNGLDELETESHADERPROC glDeleteShader = nullptr;                      // 17
    PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;                    // 18
    PFNGLATTACHSHADERPROC glAttachShader = nullptr;                      // 19
    PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;                        // 20
    PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;                      // 21
    PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;            // 22
    PFNGLUSEPROGRAMPROC glUseProgram = nullptr;                          // 23
    PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;                    // 24
    PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;          // 25
    PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv = nullptr;              // 26
    PFNGLUNIFORM2FPROC glUniform2f = nullptr;                            // 27
    PFNGLUNIFORM3FPROC glUniform3f = nullptr;                            // 28
    PFNGLUNIFORM4FPROC glUniform4f = nullptr;                            // 29
    PFNGLUNIFORM1FPROC glUniform1f = nullptr;                            // 30
    PFNGLUNIFORM1IPROC glUniform1i = nullptr;                            // 31
    PFNGLACTIVETEXTUREPROC glActiveTexture = nullptr;                    // 32
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;                // 33
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;          // 34
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;                // 35
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;    // 36
    PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;  // 37
    PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;              // 38
    PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;        // 39
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;              // 40
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;        // 41
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC glRenderbufferStorageMultisample = nullptr;  // 42
    PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;                // 43
    PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;      // 44
    PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor = nullptr;        // 45
    PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced = nullptr;        // 46
    PFNGLVERTEXATTRIB4FPROC glVertexAttrib4f = nullptr;                  // 47
    PFNGLCOPYBUFFERSUBDATAPROC glCopyBufferSubData = nullptr;            // 48 optional
    PFNGLDRAWARRAYSINSTANCEDBASEINSTANCEPROC glDrawArraysInstancedBaseInstance = nullptr;  // 49
    PFNGLMULTIDRAWARRAYSINDIRECTPROC glMultiDrawArraysIndirect = nullptr;  // 50
    PFNGLGENQUERIESPROC glGenQueries = nullptr;                          // 51
    PFNGLDELETEQUERIESPROC glDeleteQueries = nullptr;                    // 52
    PFNGLBEGINQUERYPROC glBeginQuery = nullptr;                          // 53
    PFNGLENDQUERYPROC glEndQuery = nullptr;                              // 54
    PFNGLGETQUERYOBJECTIVPROC glGetQueryObjectiv = nullptr;              // 55
    PFNGLGETQUERYOBJECTUI64VPROC glGetQueryObjectui64v = nullptr;        // 56
    PFNGLGETSTRINGIPROC glGetStringi = nullptr;                          // 57
    PFNGLDEBUGMESSAGECALLBACKPROC glDebugMessageCallback = nullptr;      // 58
    PFNEGLCHOOSECONFIGPROC eglChooseConfig = nullptr;                    // 59 required (set-up)
    PFNEGLCREATECONTEXTPROC eglCreateContext = nullptr;                  // 60 required (set-up)
    PFNEGLSWAPINTERVALPROC eglSwapInterval = nullptr;                    // 61 optional (set-up)
};
inline constexpr int kGlEntryCount = 61;
static_assert(sizeof(GlEntryPoints) == kGlEntryCount * sizeof(void*));

GlEntryPoints& gl_entry_points();
// Whether the last load found every required GL entry (1 to 47).
bool gl_entry_points_loaded();

// The resolver behind gl_proc_address; null restores eglGetProcAddress. Tests pass one that
// hides names (returns null) to stand for a driver without them.
using GlProcResolver = void* (*)(const char* name);
void set_gl_proc_resolver(GlProcResolver resolver);

// The address of one GL or EGL function: the resolver first; null, 1, 2, 3 and -1 count as
// not found and the client library (libOpenGL, then libGL) is asked instead.
void* gl_proc_address(const char* name);

// Stores the address into the slot; a missing name counts and, when the set-up text is still
// empty, becomes "missing GL entry point: <name>". Returns whether it was found.
bool load_required_entry(void** slot, const char* name, int& missing);

// Loads the table with a context current: entries 1-24, 33-44, 25-32, 45-47 required in that
// order, 48-58 optional. True when nothing required is missing; a failure is retried whole
// on the next call.
bool load_gl_entry_points();

// The once-per-process EGL set-up on the X display (eglGetDisplay, eglInitialize, the
// create-context and surfaceless extensions, the three EGL entries of the table). A success
// is kept; a failure is tried again on the next call. The display must be the one that
// later holds the viewport's window.
bool create_bootstrap_context(void* x_display);
EGLDisplay gl_egl_display();
// The EGL version the set-up found ("1.4"), empty before it.
std::string gl_egl_version();

// The text of the last loader or set-up failure (never cleared by this code).
const std::string& gl_setup_error();
// Tests only: forget the loaded table and the set-up result (the EGL display stays open).
void reset_gl_entry_points_for_tests();
void clear_gl_setup_error_for_tests();

}  // namespace zelkor::gl
