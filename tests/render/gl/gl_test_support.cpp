/*
 * Gives the GL tests an X display, scratch folders, child test processes and an offscreen
 * framebuffer. The first request for the display takes a server name from the environment or
 * starts Xvfb, publishes the name in DISPLAY and opens the one connection that later requests
 * share. Since the name stays in the environment, a child test process inherits it and joins the
 * parent's server. The framebuffer code needs loaded entry points and a current context. Its
 * read-back has the bottom row first, and saving a frame turns the rows over.
 */
#include "gl_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <string_view>

#include "core/image/image.h"
#include "core/image/png.h"
#include "render/gl/gl_entry_points.h"

extern char** environ;

namespace zelkor::test {
namespace {

pid_t g_server = 0;

// Runs at exit. The wait reaps the server so that no zombie is left, and zeroing the pid makes a
// second call do nothing.
void stop_server() {
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}

// Starts Xvfb on a display number it picks itself (-displayfd); the display name, or empty.
std::string start_private_server() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // The child inherits the write end under the same descriptor number, so that number can be
    // passed as text for Xvfb to write its display number to.
    const std::string fd = std::to_string(fds[1]);
    std::string exe = "Xvfb";
    std::string a1 = "-displayfd", a3 = "-screen", a4 = "0", a5 = "1600x1000x24", a6 = "-nolisten",
                a7 = "tcp", a8 = "-terminate";
    std::string a2 = fd;
    char* argv[] = {exe.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(),
                    a6.data(), a7.data(), a8.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end. Otherwise the read loop below would never see end of
    // file when Xvfb exits without writing a number, and would block.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return {};
    }
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // No digits means that the server ended or closed the pipe before it was ready, so it is
    // stopped and reaped here, before any exit handler is registered.
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return {};
    }
    g_server = pid;
    // Registered only in the process that started the server; a child that inherited the name
    // leaves g_server at 0 and cannot stop its parent's server.
    std::atexit(stop_server);
    return ":" + number;
}

}  // namespace

TestDisplay& TestDisplay::get() {
    static TestDisplay d = [] {
        TestDisplay t;
        std::string name;
        // Set by a parent test process; a non-empty value skips starting another server.
        if (const char* own = std::getenv("ZELKOR_TEST_PRIVATE_X")) name = own;
        if (name.empty()) name = start_private_server();
        if (!name.empty()) {
            setenv("DISPLAY", name.c_str(), 1);
            setenv("ZELKOR_TEST_PRIVATE_X", name.c_str(), 1);
        }
        // Without a private server an outer DISPLAY still serves. With neither, the null display
        // makes the skip macro skip the test.
        if (name.empty() && !std::getenv("DISPLAY")) return t;
        t.display = XOpenDisplay(nullptr);
        if (t.display) t.top = gui::x11_create_top_level(t.display, 0, 0, 800, 600);
        return t;
    }();
    return d;
}

std::string save_frame_png(const std::string& name, const std::vector<std::uint8_t>& bgra, int width,
                           int height) {
    const std::filesystem::path dir = ZELKOR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    Image img;
    img.reset(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row y of the image is row height - 1 - y of the frame: with height 600, image row 0
            // comes from frame row 599.
            const Rgb c = pixel_at(bgra, width, x, height - 1 - y);
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4;
            img.pixels[o] = static_cast<std::uint8_t>(c.r);
            img.pixels[o + 1] = static_cast<std::uint8_t>(c.g);
            img.pixels[o + 2] = static_cast<std::uint8_t>(c.b);
            img.pixels[o + 3] = 255;
        }
    }
    const std::string path = (dir / (name + ".png")).string();
    write_png(path, img.width, img.height, img.pixels);
    return path;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id separates programs running side by side, and the counter separates folders
    // within one process.
    path = std::filesystem::temp_directory_path() /
           ("zelkor-gl-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

int run_child_test(const std::string& filter, const std::vector<std::string>& env) {
    // The given settings replace inherited ones of the same name: getenv finds the
    // first entry, so an inherited XDG_STATE_HOME would otherwise win.
    std::vector<std::string> envs = env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // The '=' is kept in the name so that FOO= does not match a given FOOBAR=1.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : env) replaced = replaced || given.rfind(name, 0) == 0;
        if (!replaced) envs.emplace_back(entry);
    }
    std::vector<char*> envp;
    // Pointers are taken only after the last string is added, because growing the vector could
    // move the strings and leave the pointers dangling.
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    // This process's own image, even when the program file was rebuilt since it started.
    std::string self = "/proc/self/exe";
    std::string filter_arg = "--gtest_filter=" + filter;
    std::string also = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter_arg.data(), also.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and gives -1, the same as a failed start or
    // wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TestFramebuffer::create(int width, int height, bool with_depth) {
    auto& g = gl::gl_entry_points();
    g.glGenRenderbuffers(1, &colour);
    g.glBindRenderbuffer(GL_RENDERBUFFER, colour);
    g.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    if (with_depth) {
        g.glGenRenderbuffers(1, &depth);
        g.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    }
    g.glGenFramebuffers(1, &fbo);
    g.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (with_depth) g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE);
}

TestFramebuffer::~TestFramebuffer() {
    if (!fbo) return;
    auto& g = gl::gl_entry_points();
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glDeleteFramebuffers(1, &fbo);
    g.glDeleteRenderbuffers(1, &colour);
    if (depth) g.glDeleteRenderbuffers(1, &depth);
}

std::vector<std::uint8_t> TestFramebuffer::read_rgba(int width, int height) const {
    gl::gl_entry_points().glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
    // Rows are packed without padding, matching the width * height * 4 buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace zelkor::test
