// Delete Guides (menu and Ctrl+Shift+T) and Clear Dimensions (Ctrl+Alt+\): one undo step
// each with the count removed; nothing to remove says so and records nothing.
#include "app/actions/clear_annotations.h"

#include <gtest/gtest.h>

#include <functional>

#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

using ClearAnnotations = testing::WindowInput;

// Each row of the table goes through the same sequence: run the command with nothing to remove,
// add two items, run it again, undo, redo. The rows share one mesh and one history, so a row must
// leave no annotations behind and the history size is read afresh for each. The callbacks hide
// whether the command comes from the menu or from key messages.
TEST_F(ClearAnnotations, GuidesAndDimensionsGoInOneUndoStep) {
    Mesh& m = *state_.root_mesh;
    struct Case {
        const char* name;
        std::function<void()> add;
        std::function<std::size_t()> count;
        std::function<void()> run;
        const char* none;
        const char* done;
    };
    const Case cases[] = {
        {"guides by menu", [&] { m.guides().push_back(Guide{{0, 0, 0}, {1, 0, 0}}); }, [&] { return m.guides().size(); },
         [&] { command(1134); }, "There are no guides to erase.", "Cleared 2 guide(s) (Ctrl+Z undoes)"},
        {"guides by key", [&] { m.guides().push_back(Guide{{0, 0, 0}, {0, 1, 0}}); }, [&] { return m.guides().size(); },
         [&] {
             // Modifiers go down before the letter and are released after it, so that none is
             // still held when the next row runs.
             key(VK_CONTROL);
             send(WM_KEYDOWN, VK_SHIFT, 1);
             key('T');
             key(VK_SHIFT, false);
             key(VK_CONTROL, false);
         },
         "There are no guides to erase.", "Cleared 2 guide(s) (Ctrl+Z undoes)"},
        {"dimensions by key",
         [&] {
             Dimension d;
             d.b = {1, 0, 0};
             m.dimensions().items.push_back(d);
         },
         [&] { return m.dimensions().size(); },
         [&] {
             key(VK_CONTROL);
             // Alt arrives as a system key message. Bit 29 of lParam says Alt is down and the low
             // 1 is the repeat count; in the release below, bits 30 and 31 mark a key that was
             // down and is now going up.
             send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
             key(VK_OEM_5);
             key(VK_CONTROL, false);
             send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
         },
         "Nothing selected to erase.", "Cleared 2 dimension(s) (Ctrl+Z undoes)"},
    };
    for (const Case& c : cases) {
        const std::size_t steps = state_.history.size();
        c.run();
        EXPECT_EQ(state_.status_text, c.none) << c.name;
        EXPECT_EQ(state_.history.size(), steps) << c.name;
        // Two items, so that one step per command can be told from one step per item, which would
        // give steps + 2.
        c.add();
        c.add();
        c.run();
        EXPECT_EQ(state_.status_text, c.done) << c.name;
        EXPECT_EQ(c.count(), 0u) << c.name;
        EXPECT_EQ(state_.history.size(), steps + 1) << c.name;
        state_.history.undo();
        EXPECT_EQ(c.count(), 2u) << c.name;
        // Redo also empties the list again, which the second guide row needs for its "no guides"
        // message.
        state_.history.redo();
        EXPECT_EQ(c.count(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace zelkor
