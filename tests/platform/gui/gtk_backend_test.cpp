// The GTK backend in this process, on the display of the test command (Xvfb):
// windows, the posted queue from other threads, timers, the loop, painting into
// an image, and the native child for GL.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/display.h"
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/gui/backend.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/messages.h"

namespace fs = std::filesystem;
using namespace zelkor::gui;

namespace {

class Gtk : public ::testing::Test {
  protected:
    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
        std::string error;
        backend_ = make_gtk_backend(&error);
        ASSERT_NE(backend_, nullptr) << error;
    }
    std::unique_ptr<Backend> backend_;
};

}  // namespace

TEST_F(Gtk, AWindowRunsItsLoopWithPostsFromAnotherThreadAndTimers) {
    std::vector<std::uint32_t> seen;
    std::vector<WPARAM> posted;
    int ticks = 0;
    Backend& b = *backend_;
    WindowId w = 0;
    w = b.create_window({"ZelkorTest", "Gtk test", 320, 200, true},
                        [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                            seen.push_back(m);
                            if (m == WM_APP + 5) {
                                posted.push_back(wp);
                                if (posted.size() == 50) b.set_timer(win, 3, 10);
                                return 0;
                            }
                            if (m == WM_TIMER && wp == 3 && ++ticks == 3) {
                                b.kill_timer(win, 3);
                                b.post_quit_message(7);
                                return 0;
                            }
                            if (m == WM_PAINT) {
                                if (PaintSurface* s = b.paint_surface(win)) {
                                    s->fill_rect({0, 0, s->width(), s->height()}, 0x336699);
                                    s->draw_text({4, 4, 200, 30}, "Zelkor", b.message_font(), 0xFFFFFF);
                                }
                                return 0;
                            }
                            return b.def_window_proc(win, m, wp, lp);
                        });
    ASSERT_NE(w, 0u);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0], WM_CREATE);
    EXPECT_EQ(b.window_text(w), "Gtk test");
    b.set_window_text(w, "Renamed");
    EXPECT_EQ(b.window_text(w), "Renamed");
    std::thread producer([&] {
        for (WPARAM i = 0; i < 50; ++i) b.post_message(w, WM_APP + 5, i, 0);
    });
    producer.join();
    Message peeked;
    ASSERT_TRUE(b.peek_message(w, peeked));
    EXPECT_EQ(peeked.message, WM_APP + 5u);
    int after = 0;
    EXPECT_EQ(b.run_message_loop([&] { ++after; }), 7);
    ASSERT_EQ(posted.size(), 50u);
    for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(posted[i], i);
    EXPECT_EQ(ticks, 3);
    EXPECT_GT(after, 50);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());

    const fs::path png = fs::temp_directory_path() / ("zelkor-gtk-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(b.write_window_png(w, png.string(), &error)) << error;
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    fs::remove(png);

    EXPECT_GE(b.window_dpi(w), 96u);
    EXPECT_FALSE(b.message_font().family.empty());
    EXPECT_GT(b.message_font().size_px, 0.0);
    EXPECT_GT(b.work_area(w).width(), 0);
    b.send_message(w, WM_CLOSE, 0, 0);  // default handling destroys
    EXPECT_FALSE(b.is_window(w));
    EXPECT_EQ(seen.back(), WM_DESTROY);
}

TEST_F(Gtk, TheGlChildHasItsOwnNativeWindow) {
    Backend& b = *backend_;
    const WindowId w = b.create_window({"ZelkorTest", "GL child", 320, 200, true},
                                       [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                           return b.def_window_proc(win, m, wp, lp);
                                       });
    ASSERT_TRUE(b.create_gl_child(w));
    b.place_gl_child(w, {10, 20, 110, 120});
    b.show_gl_child(w, true);
    EXPECT_NE(b.gl_child_native_handle(w), 0u);
    EXPECT_NE(b.native_display(), nullptr);
    b.show_gl_child(w, false);
    b.destroy_window(w);
    EXPECT_EQ(b.gl_child_native_handle(w), 0u);
}

TEST_F(Gtk, UndeliveredOwnedRecordsAreFreedWhenTheBackendEnds) {
    std::atomic<int> freed{0};
    Backend& b = *backend_;
    const WindowId w = b.create_window({"ZelkorTest", "t", 50, 50, false},
                                       [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                           return b.def_window_proc(win, m, wp, lp);
                                       });
    b.post_message(w, WM_APP + 3, 0, 0, [&] { ++freed; });
    backend_.reset();
    EXPECT_EQ(freed.load(), 1);
}

// A backend that ends with messages still waiting takes their drain off the main loop: a
// later turn of the loop (another backend's, in the same process) never reaches the freed
// backend.
TEST_F(Gtk, AnEndedBackendLeavesNoDrainOnTheMainLoop) {
    Backend& b = *backend_;
    const WindowId w = b.create_window({"ZelkorTest", "t", 50, 50, false},
                                       [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                           return b.def_window_proc(win, m, wp, lp);
                                       });
    ASSERT_TRUE(b.post_message(w, WM_APP + 3, 0, 0, {}));
    void* const gone = backend_.get();
    ASSERT_NE(g_main_context_find_source_by_user_data(nullptr, gone), nullptr);
    backend_.reset();
    EXPECT_EQ(g_main_context_find_source_by_user_data(nullptr, gone), nullptr);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST_F(Gtk, MessageNumbersOfRegisteredMessagesAreShared) {
    EXPECT_EQ(register_window_message("Zelkor.PrepareForUpdate.v1"),
              register_window_message("Zelkor.PrepareForUpdate.v1"));
}

TEST_F(Gtk, PostedMessagesArriveWhileAHandlerRunsAModalDialog) {
    Backend& b = *backend_;
    std::unique_ptr<DialogHost> host = make_gtk_dialog_host(b);
    ASSERT_NE(host, nullptr);
    DialogHandle* open = nullptr;
    std::vector<WPARAM> inside;
    bool timed_out = false;
    std::intptr_t result = 0;
    WindowId w = b.create_window(
        {"ZelkorTest", "Nested", 320, 200, true}, [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_APP + 1) {
                // Runs a nested loop until a later posted message ends the dialog.
                DialogTemplate t(u"Nested", 120, 40);
                t.add_counted_dialog_item(kDefaultButtonStyle, 10, 10, 50, 14, IDOK, DialogClass::Button, u"OK");
                b.set_timer(win, 9, 10000);  // a safety net: the dialog ends anyway
                result = host->dialog_box(
                    win, t.words(),
                    [&](DialogHandle& d, std::uint32_t dm, WPARAM, LPARAM) {
                        if (dm == WM_INITDIALOG) {
                            open = &d;
                            b.post_message(win, WM_APP + 2, 1, 0);
                            b.post_message(win, WM_APP + 2, 2, 0);
                        }
                        return false;
                    },
                    0);
                open = nullptr;
                b.kill_timer(win, 9);
                b.post_quit_message(0);
                return 0;
            }
            if (m == WM_APP + 2) {
                inside.push_back(wp);
                if (wp == 2 && open) open->end_dialog(5);
                return 0;
            }
            if (m == WM_TIMER && wp == 9) {
                timed_out = true;
                if (open) open->end_dialog(-2);
                return 0;
            }
            return b.def_window_proc(win, m, wp, lp);
        });
    ASSERT_NE(w, 0u);
    b.post_message(w, WM_APP + 1, 0, 0);
    b.run_message_loop({});
    EXPECT_FALSE(timed_out);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(inside, (std::vector<WPARAM>{1, 2}));
}

// A modifier released while another window had the keys (a modal dialog opened by a
// shortcut) is delivered as released before the next key whose own state says it is up, so
// that key does not arrive as a shortcut.
TEST_F(Gtk, AModifierReleasedElsewhereIsReleasedBeforeTheNextKey) {
    Backend& b = *backend_;
    std::vector<std::pair<std::uint32_t, WPARAM>> keys;
    const WindowId w = b.create_window({"ZelkorTest", "Keys", 200, 100, true},
                                       [&](WindowId win, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                           if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN ||
                                               m == WM_SYSKEYUP)
                                               keys.push_back({m, wp});
                                           return b.def_window_proc(win, m, wp, lp);
                                       });
    ASSERT_NE(w, 0u);
    auto* widget = static_cast<GtkWidget*>(b.native_toplevel(w));
    ASSERT_NE(widget, nullptr);
    gtk_widget_realize(widget);
    const auto send = [&](GdkEventType type, guint keyval, guint state) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
        e->key.keyval = keyval;
        e->key.state = state;
        gtk_widget_event(widget, e);
        gdk_event_free(e);
    };
    // Ctrl and Shift go down here; their releases never come (another window took them).
    send(GDK_KEY_PRESS, GDK_KEY_Control_L, 0);
    send(GDK_KEY_PRESS, GDK_KEY_Shift_L, GDK_CONTROL_MASK);
    keys.clear();
    // A plain "a" whose state has neither: both are released first, then the key.
    send(GDK_KEY_PRESS, GDK_KEY_a, 0);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::pair<std::uint32_t, WPARAM>{WM_KEYUP, VK_SHIFT}));
    EXPECT_EQ(keys[1], (std::pair<std::uint32_t, WPARAM>{WM_KEYUP, VK_CONTROL}));
    EXPECT_EQ(keys[2], (std::pair<std::uint32_t, WPARAM>{WM_KEYDOWN, 'A'}));
    // A modifier still held (its mask in the state) stays held.
    send(GDK_KEY_PRESS, GDK_KEY_Control_L, 0);
    keys.clear();
    send(GDK_KEY_PRESS, GDK_KEY_b, GDK_CONTROL_MASK);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], (std::pair<std::uint32_t, WPARAM>{WM_KEYDOWN, 'B'}));
    b.destroy_window(w);
}
