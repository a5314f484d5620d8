#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/gui/headless.h"

namespace fs = std::filesystem;
using namespace zelkor::gui;

namespace {

struct Recorder {
    std::vector<std::uint32_t> messages;
    std::vector<std::pair<std::uint32_t, WPARAM>> with_wparam;
    WindowProc proc(HeadlessBackend& b) {
        return [this, &b](WindowId w, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
            messages.push_back(m);
            with_wparam.emplace_back(m, wp);
            if (m == WM_PAINT) {
                if (PaintSurface* s = b.paint_surface(w)) s->fill_rect({0, 0, 4, 4}, 0xFF0000);
                return 0;
            }
            return b.def_window_proc(w, m, wp, lp);
        };
    }
};

}  // namespace

TEST(HeadlessWindow, CreationSendsCreateThenSizeAndCloseDestroys) {
    HeadlessBackend b;
    Recorder r;
    const WindowId w = b.create_window({"ZelkorWin32", "Untitled - Zelkor", 1440, 900, true}, r.proc(b));
    ASSERT_NE(w, 0u);
    ASSERT_GE(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0], WM_CREATE);
    EXPECT_EQ(r.messages[1], WM_SIZE);
    EXPECT_EQ(b.client_rect(w).width(), 1440);
    EXPECT_EQ(b.window_text(w), "Untitled - Zelkor");
    EXPECT_TRUE(b.is_invalid(w));
    b.pump();
    EXPECT_EQ(r.messages.back(), WM_PAINT);
    EXPECT_FALSE(b.is_invalid(w));
    b.send_message(w, WM_CLOSE, 0, 0);  // default handling destroys
    EXPECT_FALSE(b.is_window(w));
    EXPECT_EQ(r.messages.back(), WM_DESTROY);
}

TEST(HeadlessWindow, ACreateRefusalGivesNoWindow) {
    HeadlessBackend b;
    const WindowId w = b.create_window({"C", "t", 10, 10, false},
                                       [](WindowId, std::uint32_t m, WPARAM, LPARAM) -> LRESULT {
                                           return m == WM_CREATE ? -1 : 0;
                                       });
    EXPECT_EQ(w, 0u);
}

TEST(HeadlessQueue, PostedMessagesArriveInOrderFromAnyThread) {
    HeadlessBackend b;
    Recorder r;
    const WindowId w = b.create_window({"C", "t", 100, 100, false}, r.proc(b));
    r.with_wparam.clear();
    std::thread t([&] {
        for (WPARAM i = 0; i < 100; ++i) b.post_message(w, WM_APP + 7, i, 0);
    });
    t.join();
    EXPECT_EQ(b.queued(), 100u);
    Message m;
    ASSERT_TRUE(b.peek_message(w, m));
    EXPECT_EQ(m.message, WM_APP + 7u);
    EXPECT_EQ(b.queue_status(QS_POSTMESSAGE), std::uint32_t{QS_POSTMESSAGE} << 16);
    b.pump();
    ASSERT_EQ(r.with_wparam.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(r.with_wparam[i].second, i);
    EXPECT_FALSE(b.peek_message(0, m));
}

TEST(HeadlessQueue, AnUndeliveredOwnedRecordIsFreed) {
    std::atomic<int> freed{0};
    {
        HeadlessBackend b;
        Recorder r;
        const WindowId w = b.create_window({"C", "t", 100, 100, false}, r.proc(b));
        // Posted to a window that is gone before delivery: freed by the queue.
        b.post_message(w, WM_APP + 1, 0, 0, [&] { ++freed; });
        b.destroy_window(w);
        b.pump();
        EXPECT_EQ(freed.load(), 1);
        // Posting to no window fails and the poster keeps its record.
        EXPECT_FALSE(b.post_message(w, WM_APP + 1, 0, 0, [&] { ++freed; }));
        const WindowId w2 = b.create_window({"C", "t", 100, 100, false}, r.proc(b));
        // Still queued when the program ends: freed too.
        b.post_message(w2, WM_APP + 3, 0, 0, [&] { ++freed; });
    }
    EXPECT_EQ(freed.load(), 2);
}

TEST(HeadlessTimers, FireInTimeOrderOnTheTestClockAndStopWhenKilled) {
    HeadlessBackend b;
    Recorder r;
    const WindowId w = b.create_window({"C", "t", 100, 100, false}, r.proc(b));
    b.set_timer(w, 2, 100);
    b.set_timer(w, 1, 250);
    r.with_wparam.clear();
    b.advance(500);
    std::vector<WPARAM> ids;
    for (auto& [m, wp] : r.with_wparam)
        if (m == WM_TIMER) ids.push_back(wp);
    EXPECT_EQ(ids, (std::vector<WPARAM>{2, 2, 1, 2, 2, 2, 1}));
    EXPECT_TRUE(b.kill_timer(w, 2));
    EXPECT_FALSE(b.kill_timer(w, 2));
    r.with_wparam.clear();
    b.advance(250);
    ASSERT_EQ(r.with_wparam.size(), 1u);
    EXPECT_EQ(r.with_wparam[0].second, 1u);
    // Setting an armed timer again restarts its period.
    b.set_timer(w, 1, 1000);
    EXPECT_EQ(b.timers(w).at(1), 1000u);
    b.destroy_window(w);
    EXPECT_TRUE(b.timers(w).empty());
}

TEST(HeadlessDialogs, MessageBoxesAndPopupsAnswerFromTheScript) {
    HeadlessBackend b;
    b.script_message_box(IDNO);
    EXPECT_EQ(b.message_box(0, "Save?", "Zelkor", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(b.message_box(0, "Save?", "Zelkor", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(b.message_box(0, "Done", "Zelkor", MB_OK), IDOK);
    EXPECT_EQ(b.message_boxes().size(), 3u);
    b.script_popup(1234);
    EXPECT_EQ(b.track_popup_menu(0, {{1234, "Item", {}}}, {0, 0}), 1234);
    EXPECT_EQ(b.track_popup_menu(0, {{1234, "Item", {}}}, {0, 0}), 0);
}

// An item is set by id within the popup given: the first in walk order (a popup's items where
// the popup stands), never one of another popup, and still the right one after items were
// inserted and deleted, a deleted popup's handle setting nothing.
TEST(HeadlessMenus, ItemsAreSetByIdThroughInsertsAndDeletes) {
    HeadlessBackend b;
    Recorder r;
    const WindowId w = b.create_window({"ZelkorWin32", "Untitled - Zelkor", 640, 480, true}, r.proc(b));
    ASSERT_TRUE(b.set_menu_bar(w, {{0, "&File", {{0, "&More", {{10, "Inner"}, {20, "Twenty"}}}, {10, "Outer"}, {30, "Thirty"}}},
                                   {0, "&Edit", {{40, "Forty"}}}}));
    const MenuHandle file = b.open_menu_popup(w, {"File"});
    const MenuHandle more = b.open_menu_popup(w, {"File", "More"});
    ASSERT_NE(file, 0u);
    ASSERT_NE(more, 0u);
    const auto file_items = [&] { return b.menu_bar_items(w)[0].children; };

    EXPECT_TRUE(b.check_menu_item(file, 10, true));
    EXPECT_TRUE(file_items()[0].children[0].checked);  // Inner, ahead of Outer in walk order
    EXPECT_FALSE(file_items()[1].checked);
    EXPECT_FALSE(b.check_menu_item(file, 40, true));  // Edit's item
    EXPECT_FALSE(b.enable_menu_item(file, 0, false));
    EXPECT_FALSE(b.check_menu_item(more, 30, true));  // above the popup given

    // Items inserted ahead of the others move them; each id still reaches its own item.
    ASSERT_TRUE(b.insert_menu_item(file, 0, {50, "Fifty"}));
    ASSERT_TRUE(b.insert_menu_item(more, 2, {60, "Sixty"}));
    EXPECT_TRUE(b.enable_menu_item(file, 50, false));
    EXPECT_TRUE(b.set_menu_item_text(file, 60, "Sixty!"));
    EXPECT_TRUE(b.set_menu_item_text(file, 30, "Thirty!"));
    std::vector<MenuItem> items = file_items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].grayed);
    EXPECT_EQ(items[1].children[2].label, "Sixty!");
    EXPECT_EQ(items[3].label, "Thirty!");

    // With More deleted, id 10 is Outer's, and More's handle sets nothing.
    ASSERT_TRUE(b.delete_menu_item(file, 1));
    EXPECT_TRUE(b.check_menu_item(file, 10, true));
    EXPECT_FALSE(b.check_menu_item(file, 20, true));
    EXPECT_FALSE(b.check_menu_item(more, 20, true));
    items = file_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].label, "Outer");
    EXPECT_TRUE(items[1].checked);
    b.destroy_window(w);
}

TEST(HeadlessCapture, LosingTheCaptureSendsCaptureChanged) {
    HeadlessBackend b;
    Recorder r1, r2;
    const WindowId a = b.create_window({"C", "a", 10, 10, false}, r1.proc(b));
    const WindowId c = b.create_window({"C", "c", 10, 10, false}, r2.proc(b));
    b.set_capture(a);
    EXPECT_EQ(b.get_capture(), a);
    b.set_capture(c);
    EXPECT_EQ(r1.messages.back(), WM_CAPTURECHANGED);
    b.release_capture();
    EXPECT_EQ(r2.messages.back(), WM_CAPTURECHANGED);
    EXPECT_EQ(b.get_capture(), 0u);
}

TEST(HeadlessImage, TheWindowPaintIsWrittenAsAPng) {
    HeadlessBackend b;
    Recorder r;
    const WindowId w = b.create_window({"C", "t", 8, 6, false}, r.proc(b));
    const fs::path p = fs::temp_directory_path() / ("zelkor-headless-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(b.write_window_png(w, p.string(), &error)) << error;
    std::ifstream in(p, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    fs::remove(p);
    EXPECT_FALSE(b.write_window_png(w, "/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(HeadlessPaint, APaintCoversTheInvalidatedRectanglesAndCopiesOnlyThem) {
    HeadlessBackend b;
    std::vector<std::vector<Rect>> regions;
    std::unique_ptr<ImagePaintSurface> back;
    const WindowId w = b.create_window({"C", "t", 40, 30, true}, [&](WindowId id, std::uint32_t m, WPARAM wp,
                                                                     LPARAM lp) -> LRESULT {
        if (m != WM_PAINT) return b.def_window_proc(id, m, wp, lp);
        regions.push_back(b.paint_rects(id));
        if (!back) back = b.create_back_buffer(id, 40, 30);
        back->fill_rect({0, 0, 40, 30}, 0x00FF00);
        for (const Rect& r : regions.back()) b.paint_surface(id)->copy_rect(*back, r);
        return 0;
    });
    b.pump();
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].size(), 1u);
    EXPECT_EQ(regions[0][0].right, 40);
    EXPECT_EQ(regions[0][0].bottom, 30);
    EXPECT_TRUE(b.paint_rects(w).empty());
    b.clear_calls();
    // Rectangles are clipped to the client area; an empty one marks nothing.
    b.invalidate_rect(w, {0, 0, 0, 10});
    EXPECT_FALSE(b.is_invalid(w));
    b.invalidate_rect(w, {30, 20, 60, 50});
    b.invalidate_rect(w, {0, 0, 5, 5});
    b.pump();
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_EQ(regions[1].size(), 2u);
    EXPECT_EQ(regions[1][0].left, 30);
    EXPECT_EQ(regions[1][0].right, 40);
    EXPECT_EQ(regions[1][0].bottom, 30);
    std::vector<std::string> copies;
    for (const std::string& c : b.calls())
        if (c.rfind("copy_rect", 0) == 0 || c.rfind("invalidate_rect", 0) == 0) copies.push_back(c);
    EXPECT_EQ(copies, (std::vector<std::string>{"invalidate_rect 30,20,40,30", "invalidate_rect 0,0,5,5",
                                                "copy_rect 30,20,40,30", "copy_rect 0,0,5,5"}));
    // A whole-window invalidation swallows the rectangles before and after it.
    b.invalidate_rect(w, {0, 0, 5, 5});
    b.invalidate(w);
    b.invalidate_rect(w, {1, 1, 2, 2});
    b.pump();
    ASSERT_EQ(regions.size(), 3u);
    ASSERT_EQ(regions[2].size(), 1u);
    EXPECT_EQ(regions[2][0].width(), 40);
}

TEST(HeadlessPaint, ABlockCopyReplacesOnlyItsRectangle) {
    ImagePaintSurface source(10, 10), target(10, 10);
    source.fill_rect({0, 0, 10, 10}, 0x0000FF);
    target.fill_rect({0, 0, 10, 10}, 0xFF0000);
    target.copy_rect(source, {2, 3, 5, 7});
    EXPECT_EQ(target.pixel(2, 3), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(4, 6), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(5, 6), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(4, 7), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(1, 3), 0xFFFF0000u);
}

TEST(RegisteredMessages, OneIdPerNameFromC000) {
    const auto a = register_window_message("Zelkor.Test.A");
    const auto b = register_window_message("Zelkor.Test.B");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_NE(a, b);
    EXPECT_EQ(register_window_message("Zelkor.Test.A"), a);
}

TEST(SessionEnd, TheQueryAnswerTravelsInTheEndMessage) {
    HeadlessBackend b;
    std::vector<std::pair<std::uint32_t, WPARAM>> seen;
    LRESULT answer = 0;
    const WindowId w = b.create_window({"C", "t", 10, 10, false},
                                       [&](WindowId, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                           if (m == WM_QUERYENDSESSION || m == WM_ENDSESSION) {
                                               EXPECT_EQ(lp, ENDSESSION_CLOSEAPP);
                                               seen.emplace_back(m, wp);
                                           }
                                           return m == WM_QUERYENDSESSION ? answer : 0;
                                       });
    end_session_for_close(b, w);
    answer = 1;
    end_session_for_close(b, w);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], std::make_pair(WM_ENDSESSION, WPARAM{0}));
    EXPECT_EQ(seen[3], std::make_pair(WM_ENDSESSION, WPARAM{1}));
}

TEST(Packing, PointsTravelAsSigned16BitValues) {
    const LPARAM lp = make_lparam(-5, 700);
    EXPECT_EQ(get_x_lparam(lp), -5);
    EXPECT_EQ(get_y_lparam(lp), 700);
    EXPECT_EQ(get_x_lparam(make_lparam(40000, 0)), 40000 - 65536);
    EXPECT_TRUE(is_keyboard_message(0x100));
    EXPECT_TRUE(is_keyboard_message(0x109));
    EXPECT_FALSE(is_keyboard_message(0x10A));
    EXPECT_TRUE(is_mouse_message(0x200));
    EXPECT_TRUE(is_mouse_message(0x20E));
    EXPECT_FALSE(is_mouse_message(0x20F));
}
