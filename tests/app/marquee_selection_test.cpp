// The Select tool's box and lasso through the window: a box dragged left to right takes what
// lies wholly inside, right to left what it touches; the modifiers at the release replace,
// add, toggle or subtract; a box over empty space empties the selection; a lasso needs three
// points.
#include "app/marquee_selection.h"

#include <gtest/gtest.h>

#include "app/selection_ops.h"
#include "support/box_mesh.h"
#include "tools/select_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class Marquee : public testing::WindowInput {
  protected:
    Marquee() {
        faces_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
        state_.root_mesh->link_shared_edges();
        // The box's pixel bounds, with a margin.
        for (int i = 0; i < 8; ++i) {
            const auto p = pixel_of({(i & 1) ? 2.0f : 0.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 2.0f : 0.0f});
            lo_[0] = std::min(lo_[0], p[0] - 10);
            lo_[1] = std::min(lo_[1], p[1] - 10);
            hi_[0] = std::max(hi_[0], p[0] + 10);
            hi_[1] = std::max(hi_[1], p[1] + 10);
        }
    }
    void drag(std::array<int, 2> from, std::array<int, 2> to, WPARAM modifiers = 0) {
        press(from[0], from[1], modifiers);
        move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2, MK_LBUTTON | modifiers);
        move(to[0], to[1], MK_LBUTTON | modifiers);
        release(to[0], to[1], modifiers);
    }
    std::vector<std::uint32_t> faces_;
    std::array<int, 2> lo_{100000, 100000};
    std::array<int, 2> hi_{-100000, -100000};
};

TEST_F(Marquee, AWindowBoxTakesWhatLiesInsideAndACrossingBoxWhatItTouches) {
    drag(lo_, hi_);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    EXPECT_EQ(state_.selected_edges.size(), 12u);
    EXPECT_EQ(state_.status_text, "18 entities selected");
    // The same box short of the right side by a third takes nothing whole that reaches
    // that side; dragged the other way it touches every face.
    const std::array<int, 2> short_hi{hi_[0] - (hi_[0] - lo_[0]) / 3, hi_[1]};
    drag(lo_, short_hi);
    EXPECT_LT(state_.selected_faces.size(), 6u);
    drag(short_hi, lo_);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    // A box over empty space, without modifiers, empties the whole selection.
    state_.selected_curve_ids = {0};
    state_.node_selection = {state_.document.create_group(state_.document.root(), "Kitchen")};
    drag({5, 5}, {40, 40});
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    EXPECT_TRUE(state_.selected_vertices.empty());
    EXPECT_TRUE(state_.selected_curve_ids.empty());
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_EQ(state_.status_text, "Nothing selected");
}

TEST_F(Marquee, TheModifiersAtTheReleaseDecide) {
    // Start from the top face alone; the whole box then joins by the rule of the modifiers.
    struct Case {
        WPARAM modifiers;
        std::size_t faces;
        bool top_selected;
    };
    for (const Case c : {Case{0, 6, true}, Case{MK_CONTROL, 6, true}, Case{MK_SHIFT, 5, false},
                         Case{MK_SHIFT | MK_CONTROL, 0, false}}) {
        set_selection(state_, {faces_[1]}, {});
        drag(lo_, hi_, c.modifiers);
        EXPECT_EQ(state_.selected_faces.size(), c.faces) << c.modifiers;
        EXPECT_EQ(std::count(state_.selected_faces.begin(), state_.selected_faces.end(), faces_[1]) == 1,
                  c.top_selected)
            << c.modifiers;
        EXPECT_EQ(static_cast<SelectTool&>(*state_.active_tool).faces, state_.selected_faces) << c.modifiers;
    }
}

TEST_F(Marquee, ALassoNeedsThreePoints) {
    command(1619);  // Lasso Select
    set_selection(state_, {faces_[1]}, {});
    press(lo_[0], lo_[1]);
    release(lo_[0], lo_[1]);
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{faces_[1]});
    // A loop round the whole box, drawn left to right: every face inside it.
    press(lo_[0], lo_[1]);
    move(hi_[0], lo_[1], MK_LBUTTON);
    move(hi_[0], hi_[1], MK_LBUTTON);
    move(lo_[0] + 5, hi_[1], MK_LBUTTON);
    release(lo_[0] + 5, hi_[1]);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
}

TEST(MarqueeNodes, JoinByTheModifierRule) {
    AppState s;
    SceneNode* a = s.document.create_group(s.document.root(), "A");
    SceneNode* b = s.document.create_group(s.document.root(), "B");
    SceneNode* c = s.document.create_group(s.document.root(), "C");
    struct Case {
        bool shift;
        bool ctrl;
        std::vector<SceneNode*> after;
    };
    for (const Case& k : {Case{false, false, {b, c}}, Case{false, true, {a, b, c}}, Case{true, false, {a, c}},
                          Case{true, true, {a}}}) {
        s.node_selection = {a, b};
        apply_marquee_nodes(s, {b, c}, k.shift, k.ctrl);
        EXPECT_EQ(s.node_selection, k.after) << k.shift << k.ctrl;
    }
}

}  // namespace
}  // namespace zelkor
