// The tool cursors on the real program under its own Xvfb, read back from the X server with
// XFixes: the Line tool's pencil over the view (32 x 32, hotspot 7, 7), the orbit cursor while
// orbiting (hotspot 16, 16), the system arrow over the chrome, and at UI scale 2 the pencil
// at 64 x 64 with hotspot 14, 14. Every wait is a bounded retry on a condition.
#include <cstdint>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace zelkor {
namespace {

struct ShownCursor {
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::uint64_t pixels_hash = 0;
    bool operator==(const ShownCursor&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownCursor& c) {
    return out << c.width << "x" << c.height << " hot " << c.hot_x << "," << c.hot_y;
}

class ToolCursorWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "cursor.zelk";
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    void open_with(const std::vector<std::string>& env) {
        start({}, env);
        const std::string loaded = paint_until_prefix("Loaded " + model_);
        ASSERT_EQ(loaded.rfind("Loaded " + model_, 0), 0u) << loaded;
        for (int i = 0; i < 100 && (window_ = main_window_id()).empty(); ++i) ::usleep(100 * 1000);
        ASSERT_FALSE(window_.empty());
        xdo("windowfocus --sync " + window_);
        const std::string geometry = testing::run_output("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " +
                                                         window_ + " 2>/dev/null");
        const auto field = [&](const std::string& name) {
            const auto at = geometry.find(name + "=");
            return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
        };
        x_ = field("X"), y_ = field("Y"), width_ = field("WIDTH"), height_ = field("HEIGHT");
        ASSERT_GT(width_, 200);
        ASSERT_GT(height_, 200);
    }
    ShownCursor cursor_now() {
        ShownCursor shown;
        Display* d = XOpenDisplay(display_.c_str());
        if (!d) return shown;
        int event_base = 0, error_base = 0;
        if (XFixesQueryExtension(d, &event_base, &error_base)) {
            if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
                shown = {image->width, image->height, image->xhot, image->yhot, 1469598103934665603ull};
                for (int i = 0; i < image->width * image->height; ++i)
                    shown.pixels_hash = (shown.pixels_hash ^ static_cast<std::uint64_t>(image->pixels[i])) *
                                        1099511628211ull;
                XFree(image);
            }
        }
        XCloseDisplay(d);
        return shown;
    }
    // Moves the pointer to (X, Y) in the window (two steps, so the window sees a motion)
    // and returns the cursor once WANTED holds for it (up to about five seconds).
    ShownCursor cursor_at(int x, int y, const std::function<bool(const ShownCursor&)>& wanted) {
        xdo("mousemove --sync " + std::to_string(x_ + x + 1) + " " + std::to_string(y_ + y));
        xdo("mousemove --sync " + std::to_string(x_ + x) + " " + std::to_string(y_ + y));
        ShownCursor c;
        for (int i = 0; i < 50; ++i) {
            c = cursor_now();
            if (wanted(c)) break;
            xdo("mousemove_relative --sync 0 1");
            xdo("mousemove_relative --sync 0 -1");
            ::usleep(100 * 1000);
        }
        return c;
    }
    static std::function<bool(const ShownCursor&)> sized(int size, int hot) {
        return [=](const ShownCursor& c) {
            return c.width == size && c.height == size && c.hot_x == hot && c.hot_y == hot;
        };
    }
    int view_x() const { return width_ / 2; }
    int view_y() const { return height_ / 2; }

    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

TEST_F(ToolCursorWalk, TheLineToolsPencilTheOrbitCursorAndTheArrowOverTheChrome) {
    open_with({});
    // The Select tool's arrow over the view is the tool cursor (hotspot 2, 2).
    const ShownCursor select = cursor_at(view_x(), view_y(), sized(32, 2));
    EXPECT_TRUE(sized(32, 2)(select)) << select;
    // Over the status bar at the bottom: the system arrow, no tool cursor.
    const ShownCursor chrome = cursor_at(view_x(), height_ - 6, [&](const ShownCursor& c) { return !(c == select); });
    EXPECT_GT(chrome.width, 0);
    EXPECT_FALSE(chrome == select) << chrome;

    xdo("key --clearmodifiers l");
    const ShownCursor line = cursor_at(view_x(), view_y(), sized(32, 7));
    EXPECT_TRUE(sized(32, 7)(line)) << line;

    // Orbiting (O): the orbit cursor.
    xdo("key --clearmodifiers o");
    const ShownCursor orbit = cursor_at(view_x() + 20, view_y(), sized(32, 16));
    EXPECT_TRUE(sized(32, 16)(orbit)) << orbit;
    EXPECT_NE(orbit.pixels_hash, line.pixels_hash);

    // Back over the chrome: the arrow again.
    const ShownCursor back = cursor_at(view_x(), height_ - 6, [&](const ShownCursor& c) { return c == chrome; });
    EXPECT_EQ(back, chrome);
}

TEST_F(ToolCursorWalk, AtUiScaleTwoThePencilIsSixtyFourPixels) {
    open_with({"ZELKOR_UI_SCALE=2"});
    xdo("key --clearmodifiers l");
    const ShownCursor line = cursor_at(view_x(), view_y(), sized(64, 14));
    EXPECT_TRUE(sized(64, 14)(line)) << line;
}

}  // namespace
}  // namespace zelkor
