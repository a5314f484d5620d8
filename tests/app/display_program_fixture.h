// The real interactive program on a private Xvfb server of its own (other test programs'
// windows never cover it), opened on a model the test wrote: paints and status lines
// through the capture request, screenshots of the whole screen through ImageMagick's
// import, and the boxes of magenta pixels that locate a model on them.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "app/services/shell_state.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/image/image.h"
#include "exchange/image_files.h"
#include "menu_keys.h"
#include "platform/gui/channel.h"
#include "program_fixture.h"
#include "shell_fixture.h"
#include "support/cli_runner.h"
#include "support/wait_scale.h"

extern char** environ;

namespace zelkor::testing {

inline bool have_tool(const char* name) {
    return !run_output(std::string("command -v ") + name).empty();
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline Rgb pixel(const Image& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// A box of screen pixels; its height is 0 when it holds none.
struct PixelBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
    int width() const { return right < left ? 0 : right - left + 1; }
};

// The box of the magenta pixels of a shot (red and blue well above green, which neither
// the sky, the grid nor the axes are).
inline PixelBox magenta_box(const Image& shot) {
    PixelBox b;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Rgb p = pixel(shot, x, y);
            if (p.r < p.g + 60 || p.b < p.g + 60) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

// The pauses of a bounded retry: 25 ms, doubling up to MAX_STEP_MS, BUDGET_MS in all, after
// which wait() answers false. A condition that holds soon is seen soon, and one that takes
// long gets the same time as with even steps. The budgets given here and below are the
// Release build's; a sanitizer build scales them (support/wait_scale.h).
class RetryPauses {
  public:
    explicit RetryPauses(int budget_ms, int max_step_ms = 250)
        : left_(scaled_wait(budget_ms)), max_(max_step_ms) {}
    bool wait() {
        if (left_ <= 0) return false;
        const int ms = std::min(step_, left_);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        left_ -= ms;
        step_ = std::min(step_ * 2, max_);
        return true;
    }

  private:
    int left_, max_, step_ = 25;
};

class DisplayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_tool("Xvfb") || !have_tool("import") || !have_tool("compare"))
            GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
        root_ = make_private_temp("zelkor-view");
        std::filesystem::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        start_server();
        ASSERT_FALSE(display_.empty());
    }
    void TearDown() override {
        stop_program();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

    void start_server() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                      "-screen",   "0",          "1600x1000x24",
                                      "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = ::posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (rc == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    // Starts the program on root_/model_ (untitled when model_ is empty) with ARGS after it,
    // capture switched on.
    void start(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
        std::vector<std::string> argv;
        if (!model_.empty()) argv.push_back((root_ / model_).string());
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env{"DISPLAY=" + display_, "ZELKOR_CAPTURE=1"};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        pid_ = start_program(root_, argv, env);
        ASSERT_GT(pid_, 0);
        const auto sock = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid_) + ".sock");
        for (int i = 0; i < scaled_wait(600) && !std::filesystem::exists(sock); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        socket_ = sock;
    }
    // Paints the window N times (each capture request paints it) and returns the status
    // line of the last one.
    std::string paint(int n) {
        std::string status;
        for (int i = 0; i < n; ++i) {
            const std::string base = (root_ / ("cap" + std::to_string(i))).string();
            const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, scaled_wait(20000));
            if (!reply || *reply != 1) return "capture failed";
            const std::string text = read_file_text(base + ".txt");
            const auto at = text.find("status\t");
            status =
                at == std::string::npos ? "" : text.substr(at + 7, text.find('\n', at) - at - 7);
        }
        return status;
    }
    // Paints until the status line reads WANT, for up to about twenty seconds: on a loaded
    // machine the view's GL set-up (on a worker) can finish after the first paints, whose
    // status is still the loading one. Returns the last status.
    std::string paint_until(const std::string& want) {
        std::string status;
        RetryPauses pauses(20000, 500);
        do status = paint(1);
        while (status != want && pauses.wait());
        return status;
    }
    // Paints until the status line starts with PREFIX (the model has been read), for up
    // to about ten seconds; the last status.
    std::string paint_until_prefix(const std::string& prefix) {
        std::string status;
        RetryPauses pauses(10000);
        do status = paint(1);
        while (status.rfind(prefix, 0) != 0 && pauses.wait());
        return status;
    }
    // The status line once WANTED holds for it, read back through captures (up to about
    // ten seconds); the last one read.
    std::string status_once(const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        RetryPauses pauses(10000);
        do status = paint(1);
        while (!wanted(status) && pauses.wait());
        return status;
    }
    // Sends KEYS (xdotool key names) until CHECK holds: up to four sends, each followed by
    // about three seconds of checks. Only for keys whose effect does not add up when taken
    // twice (a tool's letter, a view command): a synthetic key sent right after the window
    // showed can be lost. Whether CHECK held in the end.
    bool key_until(const std::string& keys, const std::function<bool()>& check) {
        for (int send = 0; send < 4; ++send) {
            xdo("key --clearmodifiers " + keys);
            RetryPauses pauses(3000);
            do
                if (check()) return true;
            while (pauses.wait());
        }
        return check();
    }
    // Advances the program's animation clock by MS milliseconds (it repaints). Only for a
    // program started with ZELKOR_ANIMATION_STEP_MS, which holds the clock but for these steps:
    // a transition then ends when the walk says, however busy the machine is.
    bool animation_step(int ms) {
        const auto reply = gui::channel_send(
            socket_, {kMsgAnimationStep, static_cast<gui::WPARAM>(ms), 0, ""}, scaled_wait(20000));
        return reply && *reply == 1;
    }
    // The whole screen as a PNG written to FILE; its image.
    Image shoot(const std::filesystem::path& file) {
        run_output("import -display " + display_ + " -window root " + file.string() +
                   " 2>/dev/null");
        Image image;
        load_texture_image(file.string(), image);
        return image;
    }
    // A field of the capture request's text files, the window's and then the tray's ("scene":
    // the current scene index, "palette", "entity_info": the first line of Entity Info); "" when
    // the capture failed or has no such field.
    std::string capture_field(const std::string& key) {
        const std::string base = (root_ / "walk").string();
        const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, scaled_wait(20000));
        if (!reply || *reply != 1) return {};
        const std::string text = read_file_text(base + ".txt") + read_file_text(base + ".tray.txt");
        const auto at = text.find(key + "\t");
        if (at == std::string::npos) return {};
        const auto start = at + key.size() + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // How many pixels of the middle of the screen (inside the viewport, away from the tabs,
    // the status line and the tray) two shots differ in by more than a small tolerance.
    static int middle_differing(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height || a.width == 0) return 1 << 30;
        int n = 0;
        for (int y = a.height * 3 / 10; y < a.height * 7 / 10; ++y)
            for (int x = a.width / 5; x < a.width * 3 / 5; ++x) {
                const Rgb p = pixel(a, x, y), q = pixel(b, x, y);
                n += std::abs(p.r - q.r) > 24 || std::abs(p.g - q.g) > 24 || std::abs(p.b - q.b) > 24;
            }
        return n;
    }
    // The client origin on the screen, found by the first grip dot of the first toolbar
    // (client (3, 12)) on shots taken until one shows it (about ten seconds); the last shot
    // goes to SHOT when given.
    bool find_client_origin(int& ox, int& oy, Image* shot = nullptr) {
        constexpr Rgb kGrip{178, 178, 172};
        for (int attempt = 0; attempt < scaled_wait(40); ++attempt) {
            paint(1);
            Image band = shoot(root_ / "band.png");
            for (int y = 0; y < band.height; ++y)
                for (int x = 0; x < band.width; ++x) {
                    const Rgb p = pixel(band, x, y);
                    if (p.r == kGrip.r && p.g == kGrip.g && p.b == kGrip.b) {
                        ox = x - 3;
                        oy = y - 12;
                        if (shot) *shot = std::move(band);
                        return true;
                    }
                }
            ::usleep(250 * 1000);
        }
        return false;
    }
    // The box of the magenta pixels once DONE(box, the box of the shot before) holds, painting
    // and shooting (into NAME) about four times a second for up to about ten seconds: the
    // first paints can come before the view's GL set-up (on a worker), and the screen can show
    // a frame a little after the capture that painted it. The last box found.
    PixelBox magenta_once(const std::string& name,
                          const std::function<bool(const PixelBox&, const PixelBox&)>& done) {
        PixelBox last, box;
        for (int attempt = 0; attempt < scaled_wait(40); ++attempt) {
            paint(1);
            box = magenta_box(shoot(root_ / name));
            if (done(box, last)) break;
            last = box;
            ::usleep(250 * 1000);
        }
        return box;
    }
    // The box of the magenta pixels once it is at least MIN_WIDTH pixels wide.
    PixelBox magenta_on_screen(int min_width) {
        return magenta_once("magenta.png", [min_width](const PixelBox& box, const PixelBox&) {
            return box.width() >= min_width;
        });
    }
    // The box of the magenta pixels once the screen holds it still: two shots in a row give
    // the same box with magenta in it.
    PixelBox settled_magenta(const std::string& name) {
        return magenta_once(name, [](const PixelBox& box, const PixelBox& last) {
            return box.width() > 0 && box.left == last.left && box.top == last.top &&
                   box.right == last.right && box.bottom == last.bottom;
        });
    }
    // The program's first visible window ("" when there is none yet).
    std::string main_window_id() {
        const std::string out =
            run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --pid " +
                       std::to_string(pid_) + " 2>/dev/null | head -1");
        return out.substr(0, out.find('\n'));
    }
    void xdo(const std::string& args) {
        run_output("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
    }
    // SIGTERM, then SIGKILL when the program has not ended within about five seconds
    // (a modal box left open by a test may hold its session end). SIGTERM is a session end
    // to the program: it leaves its model to be reopened at the next start, which a next
    // start with a model named does in a window of a second process. A walk that starts the
    // program again wants its own window alone, so what was left to reopen goes.
    // In a sanitizer build the program gets thirty seconds to end (its workers are stopped
    // and joined on the way out, which is where a race at closing would show, and the leak
    // check runs at its exit), and an end with the sanitizer's report status fails the walk,
    // with the report.
    void stop_program() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < kEndChecks && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ended == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        if (test::kSanitizerBuild) {
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == test::kSanitizerReportExit)
                << "the window program's sanitizer reported a fault: " << test::sanitizer_report_of(pid_);
        }
        pid_ = -1;
        std::error_code ec;
        std::filesystem::remove_all(root_ / "state" / "zelkor" / "restore-after-update", ec);
    }

    static constexpr int kEndChecks = test::kSanitizerBuild ? 600 : 100;

    std::filesystem::path root_, socket_;
    std::string model_ = "house.zelk";
    std::string display_;
    pid_t server_ = -1;
    pid_t pid_ = -1;
};

// The materials of a walk's model: the default one, then "Magenta" (index 1), the colour that
// magenta_box finds on the screen.
inline MaterialLibrary magenta_materials() {
    MaterialLibrary materials;
    materials.add(Material{});
    Material magenta;
    magenta.name = "Magenta";
    magenta.albedo = {1.0f, 0.0f, 1.0f};
    materials.add(magenta);
    return materials;
}

// A saved orthographic view from straight above (X, Y), HEIGHT metres tall, +Y up the screen.
inline void look_from_above(Document& doc, float height, float x = 0, float y = 0) {
    doc.view_saved = true;
    doc.view.eye = {x, y, 30};
    doc.view.target = {x, y, 0};
    doc.view.up = {0, 1, 0};
    doc.view.ortho = true;
    doc.view.ortho_height = height;
}

// A square of MESH on the ground from (X0, Y0) to (X1, Y1) painted Magenta; its face id.
inline std::optional<std::uint32_t> add_magenta_square(Mesh& mesh, float x0, float y0, float x1,
                                                       float y1) {
    const auto a = mesh.add_vertex({x0, y0, 0}), b = mesh.add_vertex({x1, y0, 0}),
               c = mesh.add_vertex({x1, y1, 0}), d = mesh.add_vertex({x0, y1, 0});
    const auto face = mesh.add_quad(a, b, c, d);
    if (face) mesh.set_face_material(*face, 1);
    return face;
}

// The program driven by synthetic input (xdotool) on the private display: opened on
// root_/model_ with its main window focused.
class DrivenDisplayProgram : public DisplayProgram {
  protected:
    // The console on ARGS in the test's folder, and the model file the program was opened on.
    zelkor::test::Run cli(const std::vector<std::string>& args) {
        return zelkor::test::run_cli_in(root_, args);
    }
    std::string file() const { return (root_ / model_).string(); }
    // Tests of a status line: equal to WANT, holding it, starting with it.
    static std::function<bool(const std::string&)> is(const std::string& want) {
        return [want](const std::string& s) { return s == want; };
    }
    static std::function<bool(const std::string&)> has(const std::string& want) {
        return [want](const std::string& s) { return s.find(want) != std::string::npos; };
    }
    static std::function<bool(const std::string&)> starts(const std::string& want) {
        return [want](const std::string& s) { return s.rfind(want, 0) == 0; };
    }
    void SetUp() override {
        DisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!have_tool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    }
    // Starts the program on the model with ARGS and EXTRA_ENV, waits until it has been read
    // (the status line starts with READY, "Loaded " and the model's name when empty) and
    // focuses the main window.
    void open_model(const std::vector<std::string>& args = {},
                    const std::vector<std::string>& extra_env = {}, std::string ready = {}) {
        if (ready.empty()) ready = "Loaded " + model_;
        start(args, extra_env);
        await_main_window(ready);
    }
    // Waits until the status line starts with READY (at once for an empty READY), then for the
    // program's main window, and focuses it.
    void await_main_window(const std::string& ready) {
        const std::string loaded = paint_until_prefix(ready);
        ASSERT_EQ(loaded.rfind(ready, 0), 0u) << loaded;
        RetryPauses pauses(10000, 100);
        while ((window_ = main_window_id()).empty() && pauses.wait()) {
        }
        ASSERT_FALSE(window_.empty());
        xdo("windowfocus --sync " + window_);
    }
    // Sends KEYS (xdotool key names) until the status line satisfies WANTED, then returns
    // that status (a failure of the test, and the last status read, when it never does). A key sent while the window is
    // still taking the focus, or while the server is busy, can be lost, so only keys whose
    // second press changes nothing belong here (a tool's key, Ctrl+A): up to four sends,
    // each followed by up to about three seconds of captures.
    std::string key_until(const std::string& keys,
                          const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        for (int send = 0; send < 4; ++send) {
            xdo("key --clearmodifiers --delay 60 " + keys);
            RetryPauses pauses(3000);
            do {
                status = paint(1);
                if (wanted(status)) return status;
            } while (pauses.wait());
        }
        ADD_FAILURE() << "the key " << keys << " had no effect; the status reads: " << status;
        return status;
    }
    // KEYS sent once; again only when the status line has not moved from BEFORE within about
    // six seconds (the key was lost, so a key that acts each time it is taken never acts twice),
    // up to three sends. The status that satisfied WANTED. The lines a save writes while it
    // runs and when it ends ("Saving …", "Saved …") come whenever the save does, so neither is
    // taken for the key's answer.
    std::string press(const std::string& keys, const std::string& before,
                      const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        const auto moved = [&] {
            return status != before && status.rfind("Saved ", 0) != 0 && status.rfind("Saving ", 0) != 0;
        };
        for (int send = 0; send < 3; ++send) {
            xdo("key --clearmodifiers --delay 60 " + keys);
            RetryPauses pauses(6000);
            do {
                status = paint(1);
                if (wanted(status)) return status;
                if (moved()) break;
            } while (pauses.wait());
            if (moved()) break;
        }
        ADD_FAILURE() << keys << ": the status reads " << status;
        return status;
    }
    // Chooses the menu bar's item ID as a user at the keyboard would: the top menu by Alt and
    // its marked letter, then on each level the item's marked letter or, where it has none,
    // the arrows from the menu's first item (greyed items are skipped by the arrows; only those
    // the bar itself greys are known here) and Right or Return. Each menu is waited for before
    // the next key. Whatever the item opens is left to the caller to wait for.
    void choose_menu_item(int id) {
        const std::vector<gui::MenuItem> bar = build_menu_bar(MenuBarInputs{});
        std::vector<std::string> keys;
        ASSERT_TRUE(keys_to(bar, id, keys)) << id;
        ASSERT_FALSE(keys[0].empty()) << id;
        xdo("key --clearmodifiers alt+" + keys[0]);
        ASSERT_TRUE(windows_shown(2)) << id;
        const std::vector<gui::MenuItem>* level = nullptr;
        for (const gui::MenuItem& m : bar)
            if (downs_to(m.children, id) > 0) level = &m.children;
        ASSERT_NE(level, nullptr) << id;
        for (std::size_t i = 1; i < keys.size(); ++i) {
            // The item of this level that is ID or holds it.
            const int downs = downs_to(*level, id);
            const gui::MenuItem* at = nullptr;
            int steps = 0, greyed = 0;
            for (const gui::MenuItem& m : *level) {
                if (m.id == 0 && m.label.empty() && m.children.empty()) continue;
                if (++steps == downs) {
                    at = &m;
                    break;
                }
                greyed += m.grayed ? 1 : 0;
            }
            ASSERT_NE(at, nullptr) << id;
            const bool leaf = at->children.empty();
            if (!keys[i].empty()) {
                xdo("key --clearmodifiers " + keys[i]);
            } else {
                std::string arrows;
                for (int k = 1; k < downs - greyed; ++k) arrows += " Down";
                xdo("key --delay 40" + arrows + (leaf ? " Return" : " Right"));
            }
            if (leaf) break;
            ASSERT_TRUE(windows_shown(static_cast<int>(i) + 2)) << id;
            level = &at->children;
        }
    }
    // How many windows of the program are shown (the main one, menus, dialogs).
    int visible_windows() {
        const std::string out =
            run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --pid " +
                       std::to_string(pid_) + " 2>/dev/null");
        int n = 0;
        for (char c : out) n += c == '\n';
        return n;
    }

    // Whether at least N of the program's windows show (EXACTLY: just N) within ten seconds.
    bool windows_shown(int n, bool exactly = false) {
        RetryPauses pauses(10000, 100);
        do {
            const int shown = visible_windows();
            if (shown >= n && (!exactly || shown == n)) return true;
        } while (pauses.wait());
        return false;
    }
    // Whether a window titled exactly TITLE shows within ten seconds.
    bool window_titled_shown(const std::string& title) {
        RetryPauses pauses(10000, 100);
        do {
            const std::string out =
                run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^" +
                           title + "$' 2>/dev/null");
            if (!out.empty()) return true;
        } while (pauses.wait());
        return false;
    }

    // The face, world face, instance and group counts and the size of root_/FILE as
    // `zelkor_cli stats` reports them, as "faces=N world_faces=N instances=N groups=N
    // size=(x,y,z)" ("" when the console cannot read it).
    std::string saved_stats(const std::string& file) {
        const zelkor::test::Run r =
            zelkor::test::run_cli_in(root_, {"stats", "--in", (root_ / file).string()});
        last_stats_run_ = "exit " + std::to_string(r.code) + ", signal " + std::to_string(r.signal) + ": " + r.err;
        if (r.code != 0) return "";
        std::string out;
        for (const char* field : {" faces=", " world_faces=", " instances=", " groups="}) {
            const auto at = r.out.find(field);
            if (at == std::string::npos) return "";
            out += r.out.substr(at + 1, r.out.find(' ', at + 1) - at - 1) + " ";
        }
        const auto size = r.out.find("size=(");
        if (size == std::string::npos) return "";
        return out + r.out.substr(size, r.out.find(')', size) - size + 1);
    }
    // Ctrl+S, then the saved model's counts once they read WANT (the save runs in the
    // background), for up to about ten seconds; the last ones read.
    std::string save_and_read_stats(const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string stats;
        RetryPauses pauses(10000, 100);
        while ((stats = saved_stats(model_)) != want && pauses.wait()) {
        }
        return stats;
    }

    std::string window_;
    // How the last saved_stats run of the console program ended, with its error stream.
    std::string last_stats_run_;
};

}  // namespace zelkor::testing
