// The main window on the headless backend, with helpers that send its input messages.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/chrome/scene_tabs.h"
#include "app/chrome/chrome_layout.h"
#include "app/shell/chrome_services.h"
#include "app/input/window_input.h"
#include "core/view/camera.h"
#include "shell_fixture.h"

namespace zelkor::testing {

using namespace gui;

class WindowInput : public ShellTest {
  protected:
    WindowInput() {
        reset_input_state();
        window_ = create_main_window();
        state_.view_camera.fov = 35.0f;
    }
    ~WindowInput() override { reset_input_state(); }

    LRESULT send(std::uint32_t message, WPARAM w = 0, LPARAM l = 0) {
        return backend_.send_message(window_, message, w, l);
    }
    void command(CommandId id) { send(WM_COMMAND, id, 0); }
    void key(std::uint32_t vk, bool down = true) { send(down ? WM_KEYDOWN : WM_KEYUP, vk, down ? 1 : 0xC0000001); }
    void tap(std::uint32_t vk) {
        key(vk, true);
        key(vk, false);
    }
    // Ctrl+Alt (and Shift) with a key, as the keyboard sends it: Alt arrives as a system key.
    void ctrl_alt(std::uint32_t vk, bool shift = false) {
        key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        if (shift) key(VK_SHIFT);
        key(vk);
        if (shift) key(VK_SHIFT, false);
        key(VK_CONTROL, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    }
    void press(int x, int y, WPARAM extra = 0) { send(WM_LBUTTONDOWN, MK_LBUTTON | extra, make_lparam(x, y)); }
    void release(int x, int y, WPARAM extra = 0) { send(WM_LBUTTONUP, extra, make_lparam(x, y)); }
    void move(int x, int y, WPARAM buttons = 0) { send(WM_MOUSEMOVE, buttons, make_lparam(x, y)); }
    void wheel(int delta, int x = 700, int y = 400) {
        send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16, make_lparam(x, y));
    }
    // Section Cut on, with one active plane through POINT cutting away what lies along NORMAL.
    void cut_with_section(Vec3 point, Vec3 normal) {
        SectionPlane plane;
        plane.point = point;
        plane.normal = normal;
        plane.active = true;
        state_.document.sections.push_back(plane);
        state_.section_cut_on = true;
    }
    // The window pixel of a world point (the viewport starts at the top of the client area).
    std::array<int, 2> pixel_of(Vec3 p) {
        const ScreenProjection sp = make_screen_projection(state_.view_camera, state_.view_width, state_.view_height);
        float x = 0, y = 0, depth = 0;
        EXPECT_TRUE(sp.project(p, x, y, depth));
        return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }

    WindowId window_ = 0;
};

// The window's scene tabs as a paint of the top chrome draws them (the hit tests read
// the tabs of the last paint).
inline std::vector<SceneTab> painted_scene_tabs() {
    gui::ImagePaintSurface surface(std::max(1, chrome_client_width()), std::max(1, toolbar_area_height() + 1));
    paint_scene_tabs(surface);
    std::vector<SceneTab> tabs;
    for (const SceneTabHit& hit : scene_tab_hits()) tabs.push_back({hit.rect, static_cast<std::int32_t>(hit.scene)});
    return tabs;
}

}  // namespace zelkor::testing
