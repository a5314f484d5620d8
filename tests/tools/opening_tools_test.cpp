// Opening and Place component through recorded clicks: a door cut into the townhouse's wall
// and undone in one step, the wall found from a floor click, refusals with their prompts,
// the preview kept off a fresh opening, joinery in one undo group, the setters, and doors
// and windows stood against walls or at the cursor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/document/document.h"
#include "core/foundation/units.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "generators/demo_buildings.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/opening_tools.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

std::string len(float v) {
    return format_length_approx(v, kUnitMetres);
}

struct Townhouse {
    ToolReplay r{std::make_unique<OpeningTool>()};
    std::int32_t front = -1;
    Townhouse() {
        TownhouseSpec spec;
        spec.door = false;
        spec.windows = false;
        r.mesh() = make_townhouse_shell(spec, 0.2f, nullptr);
        rebuild_inference_with_index(r.inference, r.mesh());
        front = nearest_wall_face(r.mesh(), {2.5f, -0.5f, 1.5f}, 3);
    }
    OpeningTool& tool() { return static_cast<OpeningTool&>(*r.tool); }
};

TEST(OpeningTool, AClickOnTheTownhousesWallCutsADoorAndOneUndoRestoresIt) {
    Townhouse t;
    ASSERT_GE(t.front, 0);
    EXPECT_EQ(t.r.tool->prompt(), "Click the wall face to cut a " + len(0.9f) + " x " + len(2.1f) + " door");
    const std::uint64_t faces = t.r.mesh().alive_faces().size();
    t.r.play({exact_click({2.5f, 0, 1.0f}, false, false, false, t.front)});
    ASSERT_EQ(t.tool().status, 1);
    EXPECT_EQ(t.r.status, "Cut a " + len(0.9f) + " x " + len(2.1f) +
                              " door \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face");
    EXPECT_NE(t.r.mesh().alive_faces().size(), faces);
    EXPECT_EQ(t.tool().last_face, t.front);
    ASSERT_EQ(t.tool().last_outline.size(), 4u);
    EXPECT_NEAR(distance(t.tool().last_outline[0], t.tool().last_outline[1]), 0.9f, 1e-4f);
    EXPECT_NEAR(distance(t.tool().last_outline[1], t.tool().last_outline[2]), 2.1f, 1e-4f);
    EXPECT_EQ(t.r.history.size(), 1u);
    t.r.history.undo();
    EXPECT_EQ(t.r.mesh().alive_faces().size(), faces);
}

TEST(OpeningTool, AFloorClickCutsTheNearestWallAndAFreshOpeningHidesThePreview) {
    // A wall 0.2 thick along x and a floor behind it.
    ToolReplay r(std::make_unique<OpeningTool>());
    const auto wall = test::add_box(r.mesh(), {0, 0, 0}, {4, 0.2f, 3});
    r.mesh().link_shared_edges();
    const std::uint32_t floor_face = test::add_square(r.mesh(), {0, 0.2f, 0}, 4);
    auto& tool = static_cast<OpeningTool&>(*r.tool);
    // Without a hovered wall the wall face whose centre is nearest to the click is cut.
    r.play({exact_click({2, 0.5f, 0}, false, false, false, std::int32_t(floor_face))});
    ASSERT_EQ(tool.status, 1);
    EXPECT_EQ(tool.last_face, std::int32_t(wall[3]));  // the face at y = 0.2
    EXPECT_TRUE(tool.hide_preview_near_cut);
    ASSERT_EQ(tool.last_outline.size(), 4u);
    const Vec3 mid = (tool.last_outline[0] + tool.last_outline[2]) * 0.5f;
    EXPECT_TRUE(r.tool->preview(r.context, mid + Vec3{0.25f, 0, 0}).segments.empty());
    EXPECT_TRUE(tool.hide_preview_near_cut);
    // Beyond it the nearest wall face is the wall's narrow end, and the preview speaks again.
    const ToolPreview away = r.tool->preview(r.context, {30, 0.2f, 1});
    EXPECT_FALSE(tool.hide_preview_near_cut);
    EXPECT_EQ(away.message, "Door: it does not fit that wall face \xe2\x80\x94 try a smaller size or sill");
}

// A click on a floor (no wall under it) cuts the nearest wall the section leaves shown, never
// one it cuts away, which the view, and the preview's outline on it, would not show.
TEST(OpeningTool, AFloorClickPassesOverTheWallsASectionCutsAway) {
    struct Case {
        const char* name;
        std::optional<CutAwayPlane> cut;
        int wall;  // 0 the near wall, 1 the far one, -1 none
    };
    const Case cases[] = {
        {"no cut", std::nullopt, 0},
        {"the near wall cut away", CutAwayPlane{{0, 1, 0}, {0, -1, 0}}, 1},
        {"both walls cut away", CutAwayPlane{{0, 5, 0}, {0, -1, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolReplay r(std::make_unique<OpeningTool>());
        const auto near = test::add_box(r.mesh(), {0, 0, 0}, {4, 0.2f, 3});
        const auto far = test::add_box(r.mesh(), {0, 3, 0}, {4, 3.2f, 3});
        r.mesh().link_shared_edges();
        const std::uint32_t floor_face = test::add_square(r.mesh(), {0, 0.2f, 0}, 4);
        auto& tool = static_cast<OpeningTool&>(*r.tool);
        const std::uint64_t faces = r.mesh().count_alive_faces();
        r.context.cut = c.cut;
        EXPECT_EQ(r.tool->preview(r.context, {2, 0.5f, 0}).segments.empty(), c.wall < 0);
        r.context.cut = c.cut;
        r.play({exact_click({2, 0.5f, 0}, false, false, false, std::int32_t(floor_face))});
        if (c.wall < 0) {
            EXPECT_EQ(tool.status, 4);
            EXPECT_EQ(r.mesh().count_alive_faces(), faces);
            EXPECT_EQ(r.history.size(), 0u);
            continue;
        }
        ASSERT_EQ(tool.status, 1);
        // The near wall's face towards the floor, or the far wall's front.
        EXPECT_EQ(tool.last_face, std::int32_t(c.wall == 0 ? near[3] : far[2]));
    }
}

TEST(OpeningTool, RefusalsLeaveTheModelAndSayWhy) {
    Townhouse t;
    t.tool().set_width(50);
    const std::uint64_t faces = t.r.mesh().alive_faces().size();
    t.r.play({exact_click({2.5f, 0, 1.0f}, false, false, false, t.front)});
    EXPECT_EQ(t.tool().status, 2);
    EXPECT_EQ(t.r.status, "No door cut \xe2\x80\x94 that is not a wall face the " + len(50) + " x " +
                              len(2.1f) + " opening fits");
    EXPECT_EQ(t.r.mesh().alive_faces().size(), faces);
    EXPECT_EQ(t.r.history.size(), 0u);
    EXPECT_EQ(t.r.tool->preview(t.r.context, {2.5f, 0, 1}).message,
              "Door: it does not fit that wall face \xe2\x80\x94 try a smaller size or sill");
    t.tool().opening_kind = 1;
    EXPECT_EQ(t.r.tool->preview(t.r.context, {2.5f, 0, 1}).message,
              "Window: it does not fit that wall face \xe2\x80\x94 try a smaller size or sill");

    ToolReplay flat(std::make_unique<OpeningTool>());
    ASSERT_TRUE(flat.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                                 1e-4f, 1e-4f));
    flat.play({exact_click({1, 1, 0}, false, false, false, 0)});
    EXPECT_EQ(static_cast<OpeningTool&>(*flat.tool).status, 4);
    EXPECT_EQ(flat.status, "No door cut \xe2\x80\x94 that click was not on a wall face");
    EXPECT_TRUE(flat.tool->preview(flat.context, {1, 1, 0}).ok);
}

TEST(OpeningTool, JoineryJoinsTheCutInOneUndoStepAndAFailedCutLeavesNoEntry) {
    Townhouse t;
    t.tool().with_joinery = true;
    t.tool().opening_kind = 1;
    t.tool().set_sill(0.9f);
    t.tool().set_width(1.2f);
    t.tool().set_height(1.4f);
    EXPECT_EQ(t.r.tool->prompt(), "Click the wall face to cut a " + len(1.2f) + " x " + len(1.4f) +
                                      " window and fit 1 x 1 glazing");
    const std::size_t nodes = t.r.document.root()->children.size();
    t.r.play({exact_click({2.5f, 0, 1.5f}, false, false, false, t.front)});
    ASSERT_EQ(t.tool().status, 1);
    EXPECT_FALSE(t.tool().definition_id.empty());
    EXPECT_TRUE(t.tool().last_fit.ok);
    EXPECT_EQ(t.r.document.root()->children.size(), nodes + 1);
    EXPECT_EQ(t.r.history.size(), 1u);
    EXPECT_EQ(test::undo_label(t.r.history), "Window + joinery");
    // A cut that fails leaves the group empty: undo still takes the window back.
    t.tool().set_width(50);
    t.r.play({exact_click({2.5f, 0, 1.5f}, false, false, false, t.front)});
    EXPECT_EQ(t.tool().status, 2);
    EXPECT_STREQ(t.tool().last_fit.message, "the opening did not fit the wall face");
    EXPECT_TRUE(t.tool().definition_id.empty());
    EXPECT_EQ(t.r.history.size(), 1u);
    t.r.history.undo();
    EXPECT_EQ(t.r.document.root()->children.size(), nodes);
}

// The faces of a mesh facing -y (the wall's street side).
std::vector<std::uint32_t> front_faces(const Mesh& mesh) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t f : mesh.alive_faces())
        if (mesh.faces()[f].normal.y < -0.99f) out.push_back(f);
    return out;
}

// The volume of the mesh and whether it is closed (no side of a face left without its
// neighbour), read on a linked copy.
std::pair<float, bool> solid(const Mesh& mesh) {
    Mesh copy = mesh;
    copy.link_shared_edges();
    bool closed = true;
    for (std::uint32_t e : copy.naked_edges()) closed = closed && copy.edge_faces(e).empty();
    return {copy.signed_volume(), closed};
}

// The face of the wall's street side under the point.
std::int32_t front_face_at(Mesh& mesh, Vec3 p) {
    for (std::uint32_t f : front_faces(mesh)) {
        std::vector<Vec3> ring;
        for (std::uint32_t v : mesh.face_vertices(f)) ring.push_back(mesh.vertices()[v].position());
        std::vector<Vec2> flat;
        for (Vec3 q : ring) flat.push_back({q.x, q.z});
        if (ring_contains_point({p.x, p.z}, flat)) return std::int32_t(f);
    }
    return -1;
}

// With the default depth a door and a window cut through a 0.2 m wall to its far face, each
// where the cursor is; the wall's face stays one face round its openings, so a second door
// fits beside the first; a typed depth deeper than the wall stops at its far face.
TEST(OpeningTool, OpeningsGoThroughTheWallWhereClickedAndFitSideBySide) {
    ToolReplay r(std::make_unique<OpeningTool>());
    const auto wall = test::add_box(r.mesh(), {0, 0, 0}, {10, 0.2f, 3});
    r.mesh().link_shared_edges();
    auto& tool = static_cast<OpeningTool&>(*r.tool);
    const float whole = 10 * 0.2f * 3;
    const float door = 0.9f * 2.1f * 0.2f;
    const float window = 1.2f * 1.4f * 0.2f;
    const auto click = [&](Vec3 p) {
        const std::int32_t hovered = front_face_at(r.mesh(), p);
        ASSERT_GE(hovered, 0);
        // A preview shows before every click: the outline and the depth it will cut.
        r.context.has_hover = true;
        r.context.hover_face = hovered;
        const ToolPreview shown = r.tool->preview(r.context, p);
        EXPECT_TRUE(shown.ok) << shown.message;
        EXPECT_EQ(shown.segments.size(), 12u);
        r.play({exact_click(p, false, false, false, hovered)});
    };

    click({3, 0, 1});
    ASSERT_EQ(tool.status, 1);
    ASSERT_EQ(tool.last_outline.size(), 4u);
    EXPECT_NEAR(tool.last_outline[0].x, 2.55f, 1e-5f);
    EXPECT_NEAR(tool.last_outline[1].x, 3.45f, 1e-5f);
    EXPECT_FALSE(r.mesh().faces()[wall[3]].alive);  // the far face was cut too
    EXPECT_NEAR(solid(r.mesh()).first, whole - door, 1e-4f);
    EXPECT_TRUE(solid(r.mesh()).second);

    click({5, 0, 1});
    ASSERT_EQ(tool.status, 1) << r.status;
    EXPECT_NEAR(solid(r.mesh()).first, whole - 2 * door, 1e-4f);
    EXPECT_EQ(front_faces(r.mesh()).size(), 1u);  // one face round both doors

    tool.opening_kind = 1;
    tool.set_sill(0.9f);
    tool.set_width(1.2f);
    tool.set_height(1.4f);
    click({8, 0, 1.5f});
    ASSERT_EQ(tool.status, 1) << r.status;
    EXPECT_NEAR(solid(r.mesh()).first, whole - 2 * door - window, 1e-4f);

    tool.set_depth(2.1f);
    click({1, 0, 1.5f});
    ASSERT_EQ(tool.status, 1) << r.status;
    EXPECT_NEAR(solid(r.mesh()).first, whole - 2 * door - 2 * window, 1e-4f);
    EXPECT_TRUE(solid(r.mesh()).second);
    EXPECT_EQ(r.history.size(), 4u);
}

// A size typed after a cut is for the next opening: the prompt no longer says "Cut" with the
// new size, and a value equal to the current one changes nothing.
TEST(OpeningTool, ATypedSizeAfterACutPromptsTheNextOpening) {
    Townhouse t;
    t.r.play({exact_click({2.5f, 0, 1.0f}, false, false, false, t.front)});
    ASSERT_EQ(t.tool().status, 1);
    t.tool().set_height(2.1f);
    t.tool().set_depth(0.0f);
    EXPECT_EQ(t.tool().status, 1);
    t.tool().set_width(1.0f);
    EXPECT_EQ(t.tool().status, 0);
    EXPECT_EQ(t.tool().prompt(), "Click the wall face to cut a " + len(1.0f) + " x " + len(2.1f) + " door");
    EXPECT_NEAR(distance(t.tool().last_outline[0], t.tool().last_outline[1]), 0.9f, 1e-4f);
}

TEST(OpeningTool, SettersKeepSensibleValues) {
    OpeningTool tool;
    tool.set_depth(0.00005f);
    EXPECT_EQ(tool.depth, 0.0f);
    tool.set_depth(0.3f);
    EXPECT_EQ(tool.depth, 0.3f);
    tool.set_sill(-0.1f);
    EXPECT_EQ(tool.sill, 0.0f);
    tool.set_sill(0.8f);
    EXPECT_EQ(tool.sill, 0.8f);
    tool.set_width(0);
    EXPECT_EQ(tool.width, 0.9f);
    tool.set_height(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(tool.height, 2.1f);
    EXPECT_EQ(tool.prompt(), "Click the wall face to cut a " + len(0.9f) + " x " + len(2.1f) +
                                 " door through it");
}

TEST(PlaceComponentTool, StandsAgainstAWallOrAtTheCursor) {
    ToolReplay r(std::make_unique<PlaceComponentTool>());
    auto& tool = static_cast<PlaceComponentTool&>(*r.tool);
    EXPECT_EQ(tool.prompt(), "Place: Door " + len(0.9f) + " x " + len(2.1f));
    // No wall face and no hover: nothing.
    ToolContext bare = r.context;
    bare.has_hover = false;
    EXPECT_TRUE(tool.preview(bare, {1, 1, 1}).segments.empty());
    tool.on_click(bare, {1, 1, 1});
    EXPECT_EQ(r.history.size(), 0u);
    // Hovering over nothing: a door at the cursor facing -Y.
    bare.has_hover = true;
    bare.hover_face = -1;
    const ToolPreview p = tool.preview(bare, {1, 1, 1});
    ASSERT_EQ(p.segments.size(), 4u);
    EXPECT_EQ(p.segments[0][0], (Vec3{0.55f, 1, 1}));
    r.play({exact_click({1, 1, 1})});
    EXPECT_EQ(r.history.size(), 1u);
    EXPECT_EQ(test::undo_label(r.history), "Place door");
    EXPECT_EQ(r.document.root()->children.size(), 1u);

    // A window against the nearest wall, 0.85 above the wall's foot.
    const auto faces = test::add_box(r.mesh(), {0, 0, 0}, {4, 4, 3});
    tool.place_kind = 1;
    EXPECT_EQ(tool.prompt(), "Place: Window " + len(1.2f) + " x " + len(1.4f));
    const WallPlacement at = wall_placement(r.mesh(), std::int32_t(faces[2]), {2, -1, 2}, 0.85f);
    ASSERT_TRUE(at.ok);
    EXPECT_EQ(at.point, (Vec3{2, 0, 0.85f}));
    EXPECT_EQ(at.normal, (Vec3{0, -1, 0}));
    EXPECT_FALSE(wall_placement(r.mesh(), std::int32_t(faces[0]), {2, 2, 0}, 0).ok);  // a floor
    EXPECT_FALSE(wall_placement(r.mesh(), 999, {2, 2, 0}, 0).ok);
    EXPECT_EQ(nearest_wall_face(r.mesh(), {2, -1, 1}, 3), std::int32_t(faces[2]));
    bare.has_hover = false;
    tool.on_click(bare, {2, -1, 2});
    EXPECT_EQ(r.document.root()->children.size(), 2u);
    EXPECT_EQ(test::undo_label(r.history), "Place window");
}

}  // namespace
}  // namespace zelkor
