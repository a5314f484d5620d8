// The Select tool through recorded clicks: pick order, smooth surfaces, modifier modes and
// the prompt; the id-list update and the lasso test.
#include <gtest/gtest.h>

#include <memory>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/tool_replay.h"
#include "tools/select_tool.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// Two level quads joined by a soft edge at x = 1 (one smooth surface) and a lone quad
// further off.
struct SelectScene {
    ToolReplay r{std::make_unique<SelectTool>()};
    std::uint32_t left = 0, right = 0, lone = 0, soft_edge = 0;

    SelectScene() {
        Mesh& m = r.mesh();
        std::uint32_t v[6];
        for (int i = 0; i < 6; ++i) v[i] = m.add_vertex(Vec3{float(i % 3), float(i / 3), 0});
        left = *m.add_quad(v[0], v[1], v[4], v[3]);
        right = *m.add_quad(v[1], v[2], v[5], v[4]);
        m.link_shared_edges();
        soft_edge = m.find_edge_at(Vec3{1, 0.5f, 0}, 0.01f);
        m.set_edge_soft(soft_edge, 1);
        const std::uint32_t a = m.add_vertex({5, 0, 0}), b = m.add_vertex({6, 0, 0}),
                            c = m.add_vertex({6, 1, 0}), d = m.add_vertex({5, 1, 0});
        lone = *m.add_quad(a, b, c, d);
    }
    SelectTool& tool() { return static_cast<SelectTool&>(*r.tool); }
};

TEST(SelectTool, AVertexWinsOverTheEdgeItEnds) {
    SelectScene s;
    s.r.play({exact_click({0.04f, 0, 0})});
    EXPECT_EQ(s.tool().vertices.size(), 1u);
    EXPECT_TRUE(s.tool().edges.empty());
    EXPECT_EQ(s.r.status, "1 point selected.");
    s.r.play({exact_click({0.5f, 0.03f, 0})});  // beyond 0.6 r of a vertex, within 0.5 r of an edge
    EXPECT_TRUE(s.tool().vertices.empty());
    EXPECT_EQ(s.tool().edges.size(), 1u);
    EXPECT_EQ(s.r.status, "1 edge selected.");
}

TEST(SelectTool, ASoftEdgeUnderAHoveredFaceGivesWayToTheSmoothSurface) {
    SelectScene s;
    s.r.play({exact_click({1, 0.5f, 0}, false, false, false, std::int32_t(s.right))});
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{s.right, s.left}));
    EXPECT_EQ(s.tool().primary_face, std::int32_t(s.right));
    EXPECT_TRUE(s.tool().edges.empty());
    EXPECT_EQ(s.r.status, "2 faces selected.");
    // Without a hovered face the soft edge itself is picked.
    s.r.play({exact_click({1, 0.5f, 0})});
    EXPECT_EQ(s.tool().edges, (std::vector<std::uint32_t>{s.soft_edge}));
    EXPECT_TRUE(s.tool().faces.empty());
}

TEST(SelectTool, ModifiersAddRemoveAndToggleWholeSurfaces) {
    SelectScene s;
    const auto on = [&](std::uint32_t f, bool shift, bool ctrl) {
        const Vec3 p = f == s.lone ? Vec3{5.5f, 0.5f, 0} : Vec3{0.5f, 0.5f, 0};
        return exact_click(p, shift, ctrl, false, std::int32_t(f));
    };
    s.r.play({on(s.lone, false, false)});
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{s.lone}));
    s.r.play({on(s.left, true, false)});  // toggle an unselected surface: added whole
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{s.lone, s.left, s.right}));
    s.r.play({on(s.right, true, false)});  // toggle a selected one: removed whole
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{s.lone}));
    s.r.play({on(s.lone, true, false)});  // single-face surface toggles alone
    EXPECT_TRUE(s.tool().faces.empty());
    EXPECT_EQ(s.tool().primary_face, -1);
    s.r.play({on(s.left, false, true), on(s.left, false, true)});  // add twice: no repeats
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{s.left, s.right}));
    EXPECT_EQ(s.tool().primary_face, std::int32_t(s.left));
    s.r.play({exact_click({9, 9, 0}, true, true)});  // Ctrl+Shift on empty space
    EXPECT_EQ(s.tool().faces.size(), 2u);
    s.r.play({on(s.right, true, true)});  // remove
    EXPECT_TRUE(s.tool().faces.empty());
    // Stale ids from an earlier model stay put while the surface is added around them.
    s.tool().set_selection({999, s.left}, {});
    s.r.play({on(s.right, false, true)});
    EXPECT_EQ(s.tool().faces, (std::vector<std::uint32_t>{999, s.left, s.right}));
    s.r.play({exact_click({9, 9, 0})});  // a plain click on nothing clears
    EXPECT_TRUE(s.tool().faces.empty());
    EXPECT_EQ(s.r.status,
              "Click or drag to select objects. Shift = Add/Subtract. Ctrl = Add. Shift + Ctrl "
              "= Subtract.");
}

TEST(SelectTool, PromptCountsWhatIsSelected) {
    SelectTool tool;
    tool.set_selection({1, 2, 3}, {4, 5});
    EXPECT_EQ(tool.prompt(), "2 edges selected.");
    tool.set_selection({1, 2, 3}, {});
    EXPECT_EQ(tool.prompt(), "3 faces selected.");
    EXPECT_EQ(tool.primary_face, 1);
    tool.vertices = {7};
    EXPECT_EQ(tool.prompt(), "1 point selected.");
    tool.reset();
    EXPECT_EQ(tool.primary_face, -1);
    EXPECT_EQ(count_selected_text(0, "face", "faces"), "0 faces selected.");
}

TEST(SelectTool, ToggleIdFollowsItsMode) {
    struct Case {
        std::vector<std::uint32_t> list;
        std::uint32_t id;
        SelectMode mode;
        std::vector<std::uint32_t> after;
        bool in;
    };
    const Case cases[] = {
        {{1, 2}, 3, kSelectReplace, {1, 2, 3}, true},  {{1, 2}, 2, kSelectAdd, {1, 2}, true},
        {{2, 1, 2}, 2, kSelectRemove, {1, 2}, false},  {{1}, 5, kSelectRemove, {1}, false},
        {{1, 2}, 1, kSelectToggle, {2}, false},        {{1, 2}, 4, kSelectToggle, {1, 2, 4}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> list = c.list;
        EXPECT_EQ(toggle_id(list, c.id, c.mode), c.in) << c.id << " " << c.mode;
        EXPECT_EQ(list, c.after) << c.id << " " << c.mode;
    }
    EXPECT_EQ(select_mode(true, true), kSelectRemove);
    EXPECT_EQ(select_mode(true, false), kSelectAdd);
    EXPECT_EQ(select_mode(false, true), kSelectToggle);
}

TEST(SelectTool, LassoWindowAndCrossingRules) {
    // A concave lasso: a square 0..10 with a notch cut down from the top to y = 4 at x 4..6.
    const std::vector<Vec2> lasso{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}};
    struct Case {
        bool crossing;
        float x0, y0, x1, y1;
        bool expected;
    };
    const Case cases[] = {
        {false, 1, 1, 2, 2, true},    // wholly inside
        {true, 1, 1, 2, 2, true},
        {false, 3, 3, 7, 7, false},   // the notch crosses the box though corners lie inside
        {true, 3, 3, 7, 7, true},
        {true, 4.5f, 3.5f, 5.5f, 4.5f, true},  // a lasso edge runs through
        {false, 12, 12, 13, 13, false},
        {true, 12, 12, 13, 13, false},
        {true, 9.5f, 9.5f, 11, 11, true},      // holds the lasso vertex (10, 10)
        {true, 4.5f, 6, 5.5f, 7, false},       // inside the notch, touching nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lasso_box_test(c.crossing, lasso, c.x0, c.y0, c.x1, c.y1), c.expected)
            << c.crossing << " " << c.x0 << "," << c.y0;
    }
    EXPECT_FALSE(lasso_box_test(true, {{0, 0}, {1, 1}}, 0, 0, 1, 1));
    EXPECT_FALSE(polygon_contains({{0, 0}, {1, 0}}, {0.5f, 0}));
    EXPECT_TRUE(polygon_contains({{0, 0}, {2, 0}, {0, 2}}, {0.5f, 0.5f}));
    EXPECT_FALSE(polygon_contains({{0, 0}, {2, 0}, {0, 2}}, {1.5f, 1.5f}));
}

TEST(SelectTool, WithoutAMeshAClickIsIgnored) {
    SelectTool tool;
    tool.set_selection({4}, {});
    ToolContext context;
    tool.on_click(context, {0, 0, 0});
    EXPECT_EQ(tool.faces.size(), 1u);
}

TEST(SelectTool, ReplacingTheFacesClearsEdgesVerticesAndThePrimaryFace) {
    SelectTool tool;
    tool.set_selection({4, 2}, {7});
    tool.vertices = {1};
    ASSERT_EQ(tool.primary_face, 4);
    tool.replace_faces({9, 3});
    EXPECT_EQ(tool.faces, (std::vector<std::uint32_t>{9, 3}));
    EXPECT_TRUE(tool.edges.empty());
    EXPECT_TRUE(tool.vertices.empty());
    EXPECT_EQ(tool.primary_face, -1);
    tool.replace_faces({});
    EXPECT_TRUE(tool.faces.empty());
}

}  // namespace
}  // namespace zelkor
