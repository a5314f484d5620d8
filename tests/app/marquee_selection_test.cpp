// The Select tool's box and lasso through the window: a box dragged left to right takes what
// lies wholly inside, right to left what it touches; the modifiers at the release replace,
// add, toggle or subtract; a box over empty space empties the selection; a lasso needs three
// points.
#include "app/selection/marquee_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/selection/window_selection.h"
#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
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
    // Fewer than three points make no lasso: the release is an ordinary click, here on
    // empty space.
    press(lo_[0], lo_[1]);
    release(lo_[0], lo_[1]);
    EXPECT_TRUE(state_.selected_faces.empty());
    // A loop round the whole box, drawn left to right: every face inside it.
    press(lo_[0], lo_[1]);
    move(hi_[0], lo_[1], MK_LBUTTON);
    move(hi_[0], hi_[1], MK_LBUTTON);
    move(lo_[0] + 5, hi_[1], MK_LBUTTON);
    release(lo_[0] + 5, hi_[1]);
    EXPECT_EQ(state_.selected_faces.size(), 6u);
}

TEST_F(Marquee, TheQueriesAnswerInAscendingIdsAndAnyNonZeroModeIsCrossing) {
    std::vector<std::uint32_t> all = faces_;
    std::sort(all.begin(), all.end());
    const MarqueeRect whole{lo_[0], lo_[1], hi_[0], hi_[1]};
    const MarqueeRect part{lo_[0], lo_[1], hi_[0] - (hi_[0] - lo_[0]) / 3, hi_[1]};
    const MarqueeRect away{5, 5, 40, 40};
    struct Case {
        const MarqueeRect* rect;
        MarqueeMode mode;
        bool all_faces;
        std::size_t edges;  // kNoCount: not checked
    };
    constexpr std::size_t kNoCount = std::numeric_limits<std::size_t>::max();
    for (const Case& c : {Case{&whole, 0, true, 12}, Case{&whole, 1, true, 12}, Case{&part, 7, true, kNoCount},
                          Case{&part, -1, true, kNoCount}, Case{&away, 1, false, 0}}) {
        const std::vector<std::uint32_t> faces = faces_in_marquee(*c.rect, c.mode);
        EXPECT_EQ(faces == all, c.all_faces) << c.mode;
        EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
        const std::vector<std::uint32_t> edges = edges_in_marquee(*c.rect, c.mode);
        if (c.edges != kNoCount) {
            EXPECT_EQ(edges.size(), c.edges) << c.mode;
        }
        EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
    }
    EXPECT_LT(faces_in_marquee(part, 0).size(), 6u) << "a window box takes only what lies wholly inside";
    EXPECT_LT(edges_in_marquee(part, 0).size(), 12u);
    // The lasso: round the whole box every face; two points are no lasso.
    const std::vector<std::array<std::int32_t, 2>> loop{
        {lo_[0], lo_[1]}, {hi_[0], lo_[1]}, {hi_[0], hi_[1]}, {lo_[0], hi_[1]}};
    EXPECT_EQ(faces_in_lasso(loop, 0), all);
    EXPECT_TRUE(faces_in_lasso({loop[0], loop[2]}, 1).empty());
    EXPECT_TRUE(faces_in_lasso({}, 1).empty());
}

TEST_F(Marquee, GroupsGoByTheirWorldBoxesAndOnlyWhileShown) {
    SceneNode* half = state_.document.create_group(state_.document.root(), "Half");
    test::add_box(half->mesh, {1, 0, 0}, {3, 2, 2});
    SceneNode* inside = state_.document.create_group(state_.document.root(), "Inside");
    test::add_box(inside->mesh, {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    SceneNode* empty = state_.document.create_group(state_.document.root(), "Empty");
    (void)empty;
    const MarqueeRect whole{lo_[0], lo_[1], hi_[0], hi_[1]};
    bool reaches_out = false;
    for (int i = 0; i < 8; ++i) {
        const auto p = pixel_of({(i & 1) ? 3.0f : 1.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 2.0f : 0.0f});
        reaches_out = reaches_out || p[0] > whole.right || p[1] > whole.bottom || p[1] < whole.top;
    }
    ASSERT_TRUE(reaches_out) << "the fixture needs a group half outside the box";
    EXPECT_EQ(nodes_in_marquee(whole, 0), (std::vector<SceneNode*>{inside}));
    EXPECT_EQ(nodes_in_marquee(whole, 1), (std::vector<SceneNode*>{half, inside})) << "in child order";
    state_.document.set_node_visible(half, false);
    EXPECT_EQ(nodes_in_marquee(whole, 1), (std::vector<SceneNode*>{inside}));
    EXPECT_TRUE(nodes_in_marquee({5, 5, 40, 40}, 1).empty());
}

// While a section cuts the view, a box passes over what the cut takes away and boxes what
// it leaves of the rest: with the box's upper half cut away (above z = 1), a window box round
// the whole box takes only what lies below, a box round the upper half alone takes nothing
// but the faces and upright edges the cut crosses, which show below it; a group the cut
// takes whole is no part of any box; with Section Cut off everything counts again.
TEST_F(Marquee, ABoxPassesOverWhatTheSectionCutsAway) {
    SceneNode* above = state_.document.create_group(state_.document.root(), "Above");
    test::add_box(above->mesh, {0.5f, 0.5f, 1.5f}, {1.5f, 1.5f, 1.9f});
    cut_with_section({0, 0, 1}, {0, 0, 1});
    const MarqueeRect whole{lo_[0], lo_[1], hi_[0], hi_[1]};
    // Bottom, and the four sides the cut crosses; the top is cut away.
    EXPECT_EQ(faces_in_marquee(whole, 0),
              (std::vector<std::uint32_t>{faces_[0], faces_[2], faces_[3], faces_[4], faces_[5]}));
    // The bottom's four edges and the four upright ones.
    EXPECT_EQ(edges_in_marquee(whole, 0).size(), 8u);
    EXPECT_TRUE(nodes_in_marquee(whole, 1).empty());
    state_.section_cut_on = false;
    EXPECT_EQ(faces_in_marquee(whole, 0).size(), 6u);
    EXPECT_EQ(edges_in_marquee(whole, 0).size(), 12u);
    EXPECT_EQ(nodes_in_marquee(whole, 1), (std::vector<SceneNode*>{above}));
}

// The box and the lasso as they were before the shared projection: every face's and edge's
// corners projected again with the float projection, boxes compared in float pixels, one
// element after the other. The chunked selection must give the same lists.
struct OldScan {
    std::vector<std::uint32_t> faces, edges;
};
OldScan old_scan(const AppState& s, float left, float top, float right, float bottom, bool crossing,
                 const std::vector<Vec2>* lasso) {
    const Mesh& mesh = *s.root_mesh;
    const ScreenProjection sp = make_screen_projection(s.view_camera, s.view_width, s.view_height);
    struct Box {
        float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
        float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
        bool any = false;
    };
    const auto add = [&](Box& b, Vec3 p) {
        float x = 0, y = 0, depth = 0;
        if (!sp.project(p, x, y, depth)) return;
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x),
        b.y1 = std::max(b.y1, y);
        b.any = true;
    };
    const auto in_rect = [&](const Box& b) {
        if (!b.any) return false;
        if (crossing) return b.x1 >= left && b.x0 <= right && b.y1 >= top && b.y0 <= bottom;
        return b.x0 >= left && b.x1 <= right && b.y0 >= top && b.y1 <= bottom;
    };
    OldScan out;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.is_face_visible(f)) continue;
        mesh.face_vertices_into(f, ring);
        Box b;
        for (std::uint32_t v : ring) add(b, mesh.vertices()[v].position());
        const bool caught =
            lasso ? b.any && lasso_box_test(crossing, *lasso, b.x0, b.y0, b.x1, b.y1) : in_rect(b);
        if (caught) out.faces.push_back(f);
    }
    const auto& he = mesh.half_edges();
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (!mesh.is_edge_shown(e)) continue;
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (h >= he.size() || he[h].next >= he.size()) continue;
        Box b;
        add(b, mesh.vertices()[he[h].vertex].position());
        add(b, mesh.vertices()[he[he[h].next].vertex].position());
        if (in_rect(b)) out.edges.push_back(e);
    }
    return out;
}

// A grid of 200 x 200 quads (40,000 faces and 80,400 edges: more than one chunk of each) seen
// straight from above in a parallel view of one unit per pixel, its vertices on pixel
// centres, some faces and edges hidden: the float pixels of the old scan are whole numbers
// there, so both readings of a pixel agree exactly.
class MarqueeAgainstOldScan : public testing::WindowInput {
  protected:
    MarqueeAgainstOldScan() {
        state_.view_width = 1024;
        state_.view_height = 512;
        state_.view_camera = Camera{};
        state_.view_camera.eye = {512, 256, 100};
        state_.view_camera.target = {512, 256, 0};
        state_.view_camera.up = {0, 1, 0};
        state_.view_camera.ortho = true;
        state_.view_camera.ortho_height = 512;
        Mesh& mesh = *state_.root_mesh;
        constexpr int n = 200;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                mesh.add_vertex(
                    {100.5f + 3.0f * i, 20.5f + 2.0f * j, 0.25f * static_cast<float>((i + j) % 3)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint32_t>(j * (n + 1) + i);
                mesh.add_quad(v, v + 1, v + n + 2, v + n + 1);
            }
        mesh.link_shared_edges();
        for (std::uint32_t f = 0; f < mesh.faces().size(); f += 17) mesh.hide_face(f);
        for (std::uint32_t e = 5; e < mesh.edges().size(); e += 29)
            mesh.edges().write(e).visible = 0;
    }
    // Pixel (X, Y) of the grid's vertex (I, J) on the screen.
    static int px(int i) { return 100 + 3 * i; }
    static int py(int j) { return 491 - 2 * j; }
};

TEST_F(MarqueeAgainstOldScan, BoxesSelectTheSameFacesAndEdgesInTheSameOrderAtAnyThreadCount) {
    struct Case {
        std::array<std::int32_t, 2> start, end;
    };
    // Left to right (window) and right to left (crossing); bounds on vertex pixels, between
    // them, over everything, a single pixel, and reaching past the screen.
    const Case cases[] = {
        {{px(10), py(150)}, {px(120), py(20)}},
        {{px(120), py(20)}, {px(10), py(150)}},
        {{px(10) + 1, py(150) - 1}, {px(120) - 1, py(20) + 1}},
        {{px(120) - 1, py(20) + 1}, {px(10) + 1, py(150) - 1}},
        {{0, 0}, {1023, 511}},
        {{px(57), py(57)}, {px(57), py(57)}},
        {{px(57) + 1, py(57)}, {px(57), py(57)}},
        {{-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}},
        {{2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1}},
    };
    std::size_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ::testing::PrintToString(std::vector<int>{c.start[0], c.start[1], c.end[0], c.end[1]}));
        const bool crossing = c.end[0] < c.start[0];
        const OldScan want =
            old_scan(state_, static_cast<float>(std::min(c.start[0], c.end[0])),
                     static_cast<float>(std::min(c.start[1], c.end[1])),
                     static_cast<float>(std::max(c.start[0], c.end[0])),
                     static_cast<float>(std::max(c.start[1], c.end[1])), crossing, nullptr);
        total += want.faces.size();
        for (const std::size_t threads : {1u, 8u}) {
            ParallelThreadLimit limit(threads);
            select_in_marquee(state_, c.start, c.end, false, false);
            EXPECT_EQ(state_.selected_faces, want.faces) << threads;
            EXPECT_EQ(state_.selected_edges, want.edges) << threads;
        }
    }
    EXPECT_GT(total, 40000u);
}

TEST_F(MarqueeAgainstOldScan, LassosSelectTheSameFacesAndEdgesInTheSameOrderAtAnyThreadCount) {
    // Stars round part of the grid, short and long (a long lasso is tested through its
    // indexes of sides), drawn both ways; a thin sliver between vertex rows; a long scribble
    // that crosses itself and runs along vertex rows and columns.
    const auto star_of = [](int points, int wobble) {
        std::vector<std::array<std::int32_t, 2>> star;
        for (int k = 0; k < points; ++k) {
            const double a = k * 6.283185307179586 / points;
            const double r = (k % 2 ? 180 : 90) + (k % 7) * wobble;
            star.push_back({static_cast<std::int32_t>(400 + r * std::cos(a)),
                            static_cast<std::int32_t>(256 + r * std::sin(a))});
        }
        return star;
    };
    const std::vector<std::array<std::int32_t, 2>> star = star_of(40, 0),
                                                   long_star = star_of(2000, 3);
    const std::vector<std::array<std::int32_t, 2>> reversed(star.rbegin(), star.rend());
    const std::vector<std::array<std::int32_t, 2>> long_reversed(long_star.rbegin(),
                                                                 long_star.rend());
    const std::vector<std::array<std::int32_t, 2>> sliver{
        {px(20), py(30) + 1}, {px(90), py(30) + 1}, {px(90), py(30) - 1}, {px(20) - 1, py(30) - 1}};
    std::vector<std::array<std::int32_t, 2>> scribble;
    for (int k = 0; k < 600; ++k) {
        const int i = 15 + (k * 37) % 150, j = 10 + (k * 53) % 170;
        scribble.push_back({k % 3 ? px(i) : px(i) + 1, k % 5 ? py(j) : py(j) - 1});
    }
    const std::vector<std::array<std::int32_t, 2>> scribble_back(scribble.rbegin(),
                                                                 scribble.rend());
    const std::vector<std::array<std::int32_t, 2>>* lassos[] = {
        &star, &reversed, &sliver, &long_star, &long_reversed, &scribble, &scribble_back};
    for (const auto* points : lassos) {
        std::vector<Vec2> lasso;
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const auto& p : *points) {
            const Vec2 q{static_cast<float>(p[0]), static_cast<float>(p[1])};
            lasso.push_back(q);
            left = std::min(left, q.x), right = std::max(right, q.x), top = std::min(top, q.y),
            bottom = std::max(bottom, q.y);
        }
        const bool crossing = points->back()[0] < points->front()[0];
        const OldScan faces = old_scan(state_, left, top, right, bottom, crossing, &lasso);
        const OldScan edges = old_scan(state_, left, top, right, bottom, crossing, nullptr);
        EXPECT_FALSE(faces.faces.empty()) << points->size();
        for (const std::size_t threads : {1u, 8u}) {
            ParallelThreadLimit limit(threads);
            select_in_lasso(state_, *points, false, false);
            EXPECT_EQ(state_.selected_faces, faces.faces) << threads << " " << points->size();
            EXPECT_EQ(state_.selected_edges, edges.edges) << threads << " " << points->size();
        }
    }
}

TEST_F(MarqueeAgainstOldScan, ALassoOfAMillionPointsRoundTheGridTakesEveryShownFace) {
    // A million points on a circle round the whole grid, one pixel apart or less: side by side
    // this would be a million sides for each of 40,000 faces.
    std::vector<std::array<std::int32_t, 2>> circle;
    for (int k = 0; k < 1000000; ++k) {
        const double a = k * 6.283185307179586 / 1000000;
        circle.push_back({static_cast<std::int32_t>(std::lround(400 + 480 * std::cos(a))),
                          static_cast<std::int32_t>(std::lround(290 + 320 * std::sin(a)))});
    }
    select_in_lasso(state_, circle, false, false);
    std::size_t shown = 0;
    for (std::uint32_t f = 0; f < state_.root_mesh->faces().size(); ++f)
        shown += state_.root_mesh->is_face_visible(f);
    EXPECT_EQ(state_.selected_faces.size(), shown);
    EXPECT_TRUE(std::is_sorted(state_.selected_faces.begin(), state_.selected_faces.end()));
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
