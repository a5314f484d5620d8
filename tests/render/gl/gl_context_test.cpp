// The viewport's context on a real window under Xvfb (Mesa's software renderer): preparation
// on a worker, adoption on the test thread, the self-test, routes, switches and the GL report.
// Driver overrides are read once per process by Mesa, so those cases run in a child process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "gl_test_support.h"
#include "platform/env.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_test_hooks.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {
namespace {

using test::TestDisplay;
using test::X11TestHost;

std::string read_text(const std::string& path) {
    // A file that can't be opened gives an empty string, not an error, so callers either check for
    // empty text or let their searches fail.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Prepares on a worker thread (surfaceless) and adopts on this thread in mode 2 with 4 samples.
bool prepare_and_adopt(GpuViewport& v, X11TestHost& host, int w = 320, int h = 240) {
    bool prepared = false;
    // A GL context can be current on one thread at a time. The worker must let go of it before it
    // ends, or this thread could not make it current in create(). The join also makes the write to
    // prepared visible here.
    std::thread worker([&] {
        prepared = v.prepare_gl(host.x_display(), 4, 2);
        v.release_current();
    });
    worker.join();
    if (!prepared) return false;
    return v.create(&host, 10, 10, w, h, 4, 2);
}

using test::ScopedEnv;

TEST(GlContext, PreparedContextIsAdoptedAndPassesTheSelfTestFirstTime) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    test::TempDir state;
    // Set before the viewport is made, so its report goes to zelkor/gl-report.txt under this
    // test's own folder, where the path check below expects it.
    ScopedEnv xdg("XDG_STATE_HOME", state.path.c_str());
    X11TestHost host(TestDisplay::get().display, TestDisplay::get().top);
    GpuViewport v;
    std::thread worker([&] {
        // A failed ASSERT leaves only this lambda, not the test; the join and the checks after it
        // still run.
        ASSERT_TRUE(v.prepare_gl(host.x_display(), 4, 2)) << v.error_text;
        EXPECT_EQ(v.prepared, 1);
        EXPECT_NE(v.hglrc, nullptr);
        EXPECT_EQ(v.hdc, nullptr);  // surfaceless until adopted
        v.release_current();
    });
    worker.join();
    ASSERT_TRUE(v.create(&host, 10, 10, 320, 240, 4, 2)) << v.error_text;
    // Adoption uses up the preparation: the flag returns to 0, and the window and its drawing
    // surface, absent until now, exist.
    EXPECT_EQ(v.prepared, 0);
    EXPECT_NE(v.hwnd, 0u);
    EXPECT_NE(v.hdc, nullptr);
    EXPECT_EQ(v.self_test_result, "passed");
    EXPECT_EQ(v.cpu_fallback, 0);
    EXPECT_EQ(v.msaa_samples, 4);  // GL_MAX_SAMPLES is 4 on this driver
    const std::string report = read_text(v.gl_report_path);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(v.gl_report_path, (state.path / "zelkor" / "gl-report.txt").string());
    // Each piece is searched for on its own, so their order in the report is not checked. The
    // single attempt shows that the self-test passed with the first settings, without trying any
    // fallback.
    for (const char* needle :
         {"result: passed\n", "route chosen: indirect (glMultiDrawArraysIndirect, GL 4.3)\n",
          "programs: wide lines yes, thin lines yes, shadow yes, figure yes, ghost yes\n",
          "routes this context has: indirect yes, baseinstance yes, plain yes\n",
          "self-test: 1 attempt(s)", "attempt 1: route indirect, full frame, MSAA 4",
          "present test (blit resolve into the 320x240 window", "-> PASS", "GL_RENDERER: llvmpipe",
          "window pixel format #", "[WINDOW", "in use: route indirect, full frame, MSAA 4\n",
          "== switches (environment, for trying things on this machine) ==\n",
          "ZELKOR_NO_DIRECT_PRESENT=1    draw offscreen, read back, cairo overlays (the 0.2.6 path)\n",
          "  [faces] vertex shader ok", "  [wide lines (geometry stage)] geometry shader ok",
          "(none yet)\n"}) {
        EXPECT_NE(report.find(needle), std::string::npos) << needle << "\n" << report;
    }
    // The About box names the renderer and the report.
    v.gl_enabled = true;
    const std::string about = about_box_text(v);
    EXPECT_NE(about.find("Architectural modeling for Linux.\n"), std::string::npos);
    EXPECT_NE(about.find("Built with GTK, cairo and OpenGL.\n"), std::string::npos);
    EXPECT_NE(about.find("\n\nViewport: GPU (OpenGL)\nllvmpipe"), std::string::npos) << about;
    EXPECT_NE(about.find("\nGL report: " + v.gl_report_path), std::string::npos);
    // The release must clear the handles as well as free what they name, since the checks read the
    // same object afterwards.
    v.release_gl();
    EXPECT_EQ(v.hglrc, nullptr);
    EXPECT_EQ(v.hwnd, 0u);
    EXPECT_EQ(v.face_program, 0u);
    EXPECT_EQ(v.chunk_store, nullptr);
    EXPECT_EQ(v.self_test_result, "passed");  // kept by the release
}

TEST(GlContext, DirectCreationOnTheUiThreadWorksWithoutPreparation) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    test::TempDir state;
    ScopedEnv xdg("XDG_STATE_HOME", state.path.c_str());
    X11TestHost host(TestDisplay::get().display, TestDisplay::get().top);
    GpuViewport v;
    // Mode 1 asks for offscreen drawing with readback. No prepare_gl() comes first, so create()
    // has to do the context and program setup itself on this thread.
    ASSERT_TRUE(v.create(&host, 0, 0, 200, 150, 4, 1)) << v.error_text;
    EXPECT_EQ(v.present_mode, 1);
    EXPECT_EQ(v.window_width, 1);  // offscreen readback: a hidden 1 x 1 child
    EXPECT_EQ(v.window_height, 1);
    EXPECT_FALSE(host.child_shown(v.hwnd));
    // In this mode the child window is not the drawing target, so a new rectangle must leave it at
    // 1 x 1.
    v.set_window_rect(5, 5, 300, 300);
    EXPECT_EQ(v.window_width, 1);
    EXPECT_EQ(v.self_test_result, "passed");
    EXPECT_EQ(v.present_mode_text(), "offscreen (requested)");
    // The first six timings may be 0.0 but not -1.0 or less; the seventh must be above zero.
    for (int i = 0; i < 6; ++i) EXPECT_GT(v.setup_ms[static_cast<std::size_t>(i)], -1.0);
    EXPECT_GT(v.setup_ms[6], 0.0);
}

TEST(GlContext, RefusalsLeaveTheirSentence) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    test::TempDir state;
    ScopedEnv xdg("XDG_STATE_HOME", state.path.c_str());
    X11TestHost host(TestDisplay::get().display, TestDisplay::get().top);
    {
        // ZELKOR_NO_GL: at once, no report line.
        ScopedEnv no_gl("ZELKOR_NO_GL", "1");
        GpuViewport v;
        // Both entry points have to refuse, since create() can also be called without preparation.
        // The refusal comes before any timed work or logging: the first timing is 0 and no report
        // path is set.
        EXPECT_FALSE(v.prepare_gl(host.x_display(), 4, 2));
        EXPECT_EQ(v.error_text, "disabled by ZELKOR_NO_GL");
        EXPECT_EQ(v.setup_ms[0], 0.0);
        EXPECT_FALSE(v.create(&host, 0, 0, 100, 100, 4, 2));
        EXPECT_EQ(v.error_text, "disabled by ZELKOR_NO_GL");
        EXPECT_TRUE(v.self_test_report.empty());
        EXPECT_TRUE(v.gl_report_path.empty());
    }
    {
        ScopedEnv no_gl("ZELKOR_NO_GL", "0");  // "0" disables nothing
        GpuViewport v;
        EXPECT_TRUE(v.create(&host, 0, 0, 100, 100, 4, 1)) << v.error_text;
    }
    {
        // A driver reporting 3.2: refused with the Part's sentence, logged in the report.
        gl::set_version_reader([](int& major, int& minor) {
            // Replaces the version the context reports, so the refusal can be tested on a driver
            // that offers more than 3.2.
            major = 3;
            minor = 2;
        });
        GpuViewport v;
        EXPECT_FALSE(v.create(&host, 0, 0, 100, 100, 4, 2));
        // The reader is not part of the viewport, so it is put back before the checks. The ASSERT
        // below could otherwise leave the test with 3.2 still in force for later viewports.
        gl::set_version_reader(nullptr);
        EXPECT_EQ(v.error_text, "driver returned OpenGL 3.2, below the 3.3 core this viewport needs");
        // The whole text is compared: a refusal at this step leaves one line and no self-test
        // attempts.
        EXPECT_EQ(v.self_test_report,
                  "create() FAILED: driver returned OpenGL 3.2, below the 3.3 core this viewport needs\n");
        EXPECT_EQ(v.hglrc, nullptr);
        EXPECT_EQ(v.hwnd, 0u);
        ASSERT_FALSE(v.gl_report_path.empty());
        EXPECT_NE(read_text(v.gl_report_path).find("create() FAILED: driver returned OpenGL 3.2"),
                  std::string::npos);
    }
    {
        // No parent window: the window step fails and nothing is left behind.
        GpuViewport v;
        EXPECT_FALSE(v.create(nullptr, 0, 0, 100, 100, 4, 2));
        EXPECT_EQ(v.hglrc, nullptr);
    }
}

TEST(GlContext, ShaderFailuresFollowTheBuildOrder) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    test::TempDir state;
    ScopedEnv xdg("XDG_STATE_HOME", state.path.c_str());
    X11TestHost host(TestDisplay::get().display, TestDisplay::get().top);
    struct Case {
        const char* failing;
        bool created;
        const char* programs_line;
    };
    // The first three programs are optional: the viewport is still created, and its notes name
    // what is missing. Losing the wide lines also turns the thin lines off, while the shadow and
    // the ghost go alone. Without the faces or the sky there is no viewport, so those cases have
    // no programs line.
    const Case cases[] = {
        {"wide lines (geometry stage)", true,
         "programs: wide lines NO (GL_LINES fallback), thin lines no, shadow yes, figure yes, ghost yes\n"},
        {"shadow map", true,
         "programs: wide lines yes, thin lines yes, shadow no, figure yes, ghost yes\n"},
        {"transform ghost", true,
         "programs: wide lines yes, thin lines yes, shadow yes, figure yes, ghost no\n"},
        {"faces", false, nullptr},
        {"sky / background", false, nullptr},
    };
    // Static so that the hook can read it without capturing anything. It is written before the
    // worker starts and not changed until the worker has been joined, so the two threads do not
    // race on it.
    static std::string failing;
    for (const Case& c : cases) {
        failing = c.failing;
        gl::set_compile_hook([](const std::string& label, std::string& log) {
            if (label != failing) return true;
            // The odd ending is deliberate test data: error_text must keep the log exactly as
            // given, while build_log shows it indented and without the trailing carriage return
            // and space.
            log = "0:1(1): error: made to fail\r\n ";
            return false;
        });
        bool prepared = false;
        GpuViewport v;
        std::thread worker([&] {
            prepared = v.prepare_gl(host.x_display(), 4, 2);
            v.release_current();
        });
        worker.join();
        // Compiling happens in prepare_gl(), so the hook has done its work by now. The create()
        // below runs without it and must still list the program as missing, which shows that
        // adoption does not build it again.
        gl::set_compile_hook(nullptr);
        EXPECT_EQ(prepared, c.created) << c.failing;
        // A missing required program must fail the preparation itself and leave no context behind,
        // so there is nothing to adopt and the case ends here.
        if (!c.created) {
            EXPECT_EQ(v.error_text, "shader compile failed: 0:1(1): error: made to fail\r\n ");
            EXPECT_EQ(v.hglrc, nullptr);
            EXPECT_EQ(v.prepared, 0);
            EXPECT_NE(v.build_log.find(std::string("  [") + c.failing +
                                       "] vertex shader FAILED:\n      0:1(1): error: made to fail\n"),
                      std::string::npos)
                << v.build_log;
            continue;
        }
        ASSERT_TRUE(v.create(&host, 0, 0, 120, 90, 4, 2)) << v.error_text;
        EXPECT_NE(v.startup_notes.find(c.programs_line), std::string::npos) << v.startup_notes;
        EXPECT_EQ(v.self_test_result, "passed");
    }
}

// Run only as a child process (see below): makes a viewport with whatever the environment
// says and leaves the report in XDG_STATE_HOME.
TEST(GlChild, DISABLED_ReportOfAFreshViewport) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    X11TestHost host(TestDisplay::get().display, TestDisplay::get().top);
    GpuViewport v;
    // The result is not checked: a viewport that failed or fell back is a valid outcome here, and
    // the parent judges it from the two files.
    prepare_and_adopt(v, host, 160, 120);
    // XDG_STATE_HOME must be set, as a std::string can't be made from a null pointer; run_child()
    // sets it. The cast to int makes the flag print as a digit even if its type is a byte.
    std::ofstream(std::string(std::getenv("XDG_STATE_HOME")) + "/facts.txt")
        << "cpu_fallback=" << int(v.cpu_fallback) << "\nerror=" << v.error_text
        << "\npresent_mode=" << v.present_mode << "\n";
}

struct ChildRun {
    std::string report;
    std::string facts;
};

ChildRun run_child(const std::vector<std::string>& env) {
    test::TempDir state;
    std::vector<std::string> all = env;
    // Added after the case's own variables, so that both the GL report and facts.txt land in this
    // run's folder.
    all.push_back("XDG_STATE_HOME=" + state.path.string());
    const int rc = test::run_child_test("GlChild.DISABLED_ReportOfAFreshViewport", all);
    // An EXPECT, because gtest's ASSERT can't be used in a function that returns a value. If the
    // child fails, the texts are still returned, empty where a file is missing, and the caller's
    // searches fail too.
    EXPECT_EQ(rc, 0);
    // Both files are read into strings before the temporary folder goes out of scope, so the
    // result does not depend on it.
    return {read_text((state.path / "zelkor" / "gl-report.txt").string()),
            read_text((state.path / "facts.txt").string())};
}

TEST(GlContext, DriverOverridesGiveThePlainAndBaseInstanceRoutes) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> expected;
    };
    // The first two cases take features away from the driver. With 4.1 and only
    // multi-draw-indirect removed, the base-instance route remains through its extension, although
    // its label says GL 4.2. The rest ask for a route by name: case is ignored, mdi and 4.3 both
    // mean indirect, a route the context lacks falls to plain, and an unknown word is reported and
    // ignored.
    const Case cases[] = {
        {{"MESA_GL_VERSION_OVERRIDE=3.3",
          "MESA_EXTENSION_OVERRIDE=-GL_ARB_base_instance -GL_ARB_multi_draw_indirect"},
         {"routes this context has: indirect no, baseinstance no, plain yes\n",
          "route chosen: plain (glDrawArraysInstanced + per-draw attribute pointers, GL 3.3)\n",
          "result: passed\n", "context: 3.3,"}},
        {{"MESA_GL_VERSION_OVERRIDE=4.1", "MESA_EXTENSION_OVERRIDE=-GL_ARB_multi_draw_indirect"},
         {"routes this context has: indirect no, baseinstance yes, plain yes\n",
          "route chosen: baseinstance (glDrawArraysInstancedBaseInstance, GL 4.2)\n",
          "result: passed\n"}},
        {{"ZELKOR_GL_ROUTE=MDI"},
         {"ZELKOR_GL_ROUTE=mdi -> indirect\n", "route chosen: indirect", "self-test: 1 attempt(s)"}},
        {{"ZELKOR_GL_ROUTE=Plain"},
         {"ZELKOR_GL_ROUTE=plain -> plain\n", "route chosen: plain", "result: passed\n"}},
        {{"MESA_GL_VERSION_OVERRIDE=3.3",
          "MESA_EXTENSION_OVERRIDE=-GL_ARB_base_instance -GL_ARB_multi_draw_indirect",
          "ZELKOR_GL_ROUTE=4.3"},
         {"ZELKOR_GL_ROUTE=4.3 -> plain (the asked route is not available on this context)\n"}},
        {{"ZELKOR_GL_ROUTE=sideways"},
         {"ZELKOR_GL_ROUTE=sideways not understood (indirect|baseinstance|plain); ignored\n",
          "route chosen: indirect"}},
    };
    for (const Case& c : cases) {
        const ChildRun run = run_child(c.env);
        for (const std::string& e : c.expected)
            EXPECT_NE(run.report.find(e), std::string::npos) << e << "\n" << run.report;
    }
}

TEST(GlContext, SelfTestFailuresFallBackOrKeepTheEnvironment) {
    ZELKOR_SKIP_WITHOUT_X_DISPLAY();
    {
        // With every attempt made to fail, the search runs through all its routes and states. The
        // eighteenth and last is the plain route with the most features switched off; only after
        // it does the CPU ray-caster take over.
        const ChildRun run = run_child({"ZELKOR_GL_SELFTEST_FAIL=1"});
        EXPECT_NE(run.report.find("self-test: 18 attempt(s)"), std::string::npos) << run.report;
        EXPECT_NE(run.report.find("attempt 18: route plain, no-sky, keep-msaa, no-poly-offset, "
                                  "no-cull, no-thin, MSAA 4"),
                  std::string::npos);
        EXPECT_NE(run.report.find("result: FAILED on every route and state: CPU ray-caster\n"),
                  std::string::npos);
        EXPECT_NE(run.report.find(" [failed on purpose: ZELKOR_GL_SELFTEST_FAIL]  -> FAIL\n"),
                  std::string::npos);
        EXPECT_NE(run.facts.find("cpu_fallback=1\n"), std::string::npos) << run.facts;
        EXPECT_NE(run.facts.find("error=the GPU self-test drew no faces on llvmpipe"), std::string::npos);
        EXPECT_NE(run.facts.find("; see "), std::string::npos);
        EXPECT_NE(run.facts.find("/zelkor/gl-report.txt\n"), std::string::npos);
    }
    {
        // A switch set by hand pins the settings: one attempt is made, and even its failure keeps
        // the GPU viewport, hence cpu_fallback=0. Someone trying a switch sees its effect and not
        // that of a fallback.
        const ChildRun run = run_child({"ZELKOR_GL_SELFTEST_FAIL=1", "ZELKOR_GL_NO_CULL=1"});
        EXPECT_NE(run.report.find("self-test: 1 attempt(s)"), std::string::npos) << run.report;
        EXPECT_NE(run.report.find(
                      "result: FAILED with the settings from the environment (kept, as asked)\n"),
                  std::string::npos);
        EXPECT_NE(run.report.find("switches from the environment: no-cull\n"), std::string::npos);
        EXPECT_NE(run.facts.find("cpu_fallback=0\n"), std::string::npos);
    }
    {
        const ChildRun run = run_child({"ZELKOR_GL_SELFTEST=0"});
        EXPECT_NE(run.report.find("result: skipped (ZELKOR_GL_SELFTEST=0)\n"), std::string::npos);
    }
    {
        // Only the exact text 0 turns the self-test off, so 00 still runs it. A switch needs no
        // particular value to be on: yes works like 1. Without MSAA the sample count in use is
        // reported as 0.
        const ChildRun run = run_child({"ZELKOR_GL_SELFTEST=00", "ZELKOR_GL_NO_SKY=1",
                                        "ZELKOR_GL_NO_MSAA=yes"});
        EXPECT_NE(run.report.find("result: passed\n"), std::string::npos) << run.report;
        EXPECT_NE(run.report.find("switches from the environment: no-sky, no-msaa\n"), std::string::npos);
        EXPECT_NE(run.report.find("in use: route indirect, no-sky, no-msaa, MSAA 0\n"), std::string::npos);
    }
    {
        // The present test failing on purpose: the viewport stays, offscreen.
        const ChildRun run = run_child({"ZELKOR_GL_PRESENT_SELFTEST_FAIL=1"});
        // The drawing self-test and the present test are judged apart: the first passes, so the
        // GPU stays in use, and only the way to the window changes. The child asked for mode 2 and
        // must end in mode 1.
        EXPECT_NE(run.report.find("result: passed; direct present refused (see the present test), "
                                  "offscreen readback in use\n"),
                  std::string::npos)
            << run.report;
        EXPECT_NE(run.report.find("[failed on purpose: ZELKOR_GL_PRESENT_SELFTEST_FAIL] -> FAIL"),
                  std::string::npos);
        EXPECT_NE(run.report.find("LEFT DIRECT PRESENT, now offscreen + readback: the startup present "
                                  "test found no model in the window's back buffer"),
                  std::string::npos);
        EXPECT_NE(run.facts.find("present_mode=1\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace zelkor
