// 3D Text: letters built from the system font's outlines (loops sorted into outer loops
// and holes, checked against the font file as fontTools' ttx reads it), their placement
// by alignment and height, the three ways of building, the inputs that build nothing,
// and the Text tool's Enter in the 3D Text mode through the window.
#include "app/actions/text_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/actions/tool_switching.h"
#include "app/actions/glyph_outline.h"
#include "app/chrome/solid_cache.h"
#include "core/foundation/utf8.h"
#include "core/mesh/mesh.h"
#include "tools/annotation_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

struct Box {
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
};

Box bounds(const Mesh& mesh) {
    Box b;
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) {
        if (!mesh.vertex_alive(v)) continue;
        const Vec3 p = mesh.vertices()[v].position();
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) b.lo[k] = std::min(b.lo[k], c[k]), b.hi[k] = std::max(b.hi[k], c[k]);
    }
    return b;
}

// The sum of the advances of TEXT's characters at HEIGHT metres (the font's own reading).
float advances(const std::u32string& text, float height) {
    float sum = 0;
    for (char32_t ch : text) {
        std::vector<GlyphContour> contours;
        float advance = 0;
        if (glyph_outline(GlyphFont{}, ch, height / 1000.0f, contours, advance)) sum += advance;
    }
    return sum;
}

// Contours per glyph name in the font file, as `ttx -t glyf` dumps them.
std::map<std::string, int> ttx_contour_counts(const std::string& font_file) {
    std::map<std::string, int> counts;
    const std::string dir = ::testing::TempDir() + "/text3d_ttx";
    zelkor::testing::run_output("mkdir -p '" + dir + "'");
    const std::string out = dir + "/glyf.ttx";
    zelkor::testing::run_output("ttx -q -t glyf -o '" + out + "' '" + font_file + "' 2>&1");
    std::ifstream in(out);
    std::string line, current;
    while (std::getline(in, line)) {
        const auto at = line.find("<TTGlyph name=\"");
        if (at != std::string::npos) {
            const auto start = at + 15;
            current = line.substr(start, line.find('"', start) - start);
            counts[current] = 0;
        } else if (!current.empty() && line.find("<contour>") != std::string::npos) {
            ++counts[current];
        }
    }
    return counts;
}

bool have_ttx() { return !zelkor::testing::run_output("command -v ttx").empty(); }

}  // namespace

TEST(Text3d, LoopsAreSortedIntoOuterLoopsAndHolesAsTheFontFileHasThem) {
    if (!have_ttx()) GTEST_SKIP() << "ttx (fonttools) is not installed";
    const std::map<std::string, int> ttx = ttx_contour_counts(glyph_font_file(GlyphFont{}));
    struct Case {
        char32_t ch;
        const char* glyph;  // its name in the font
        std::size_t shapes;
        std::size_t holes;
    };
    const Case cases[] = {{U'O', "O", 1, 1}, {U'i', "i", 2, 0}, {U'B', "B", 1, 2}, {U'8', "eight", 1, 2},
                          {U'Z', "Z", 1, 0}, {U'e', "e", 1, 1}, {U'%', "percent", 3, 2}, {U'j', "j", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph);
        std::vector<GlyphContour> contours;
        float advance = 0;
        ASSERT_TRUE(glyph_outline(GlyphFont{}, c.ch, 0.001f, contours, advance));
        std::vector<std::vector<Vec2>> loops;
        for (const GlyphContour& g : contours) {
            loops.emplace_back();
            for (const GlyphPoint& p : g) loops.back().push_back({p[0], p[1]});
        }
        const std::vector<Text3dShape> shapes = text_3d_shapes(loops);
        std::size_t holes = 0;
        for (const Text3dShape& s : shapes) holes += s.holes.size();
        EXPECT_EQ(shapes.size(), c.shapes);
        EXPECT_EQ(holes, c.holes);
        // Every contour of the font file is one loop found: an outer loop or a hole.
        ASSERT_TRUE(ttx.count(c.glyph));
        EXPECT_EQ(static_cast<int>(shapes.size() + holes), ttx.at(c.glyph));

        // Built as solids, one per outer loop, each closed.
        Mesh mesh;
        std::string utf8;
        append_utf8(c.ch, utf8);
        EXPECT_EQ(build_3d_text(mesh, utf8, {0, 0, 0}, 1.0f, 0.2f, Text3dStyle{}), static_cast<std::int32_t>(c.shapes));
        bool solid = false;
        float volume = 0;
        analyse_solid(mesh, solid, volume);
        EXPECT_TRUE(solid);
        EXPECT_GT(volume, 0.0f);
    }
}

TEST(Text3d, AHoleInsideTwoLoopsIsAnOuterLoopAgain) {
    // A ring (outer and hole) with an island inside the hole: the island is outer again.
    auto square = [](float r) { return std::vector<Vec2>{{-r, -r}, {r, -r}, {r, r}, {-r, r}}; };
    const std::vector<Text3dShape> shapes = text_3d_shapes({square(3), square(2), square(1)});
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].outer[0].x, -3.0f);
    ASSERT_EQ(shapes[0].holes.size(), 1u);
    EXPECT_EQ(shapes[0].holes[0][0].x, -2.0f);
    EXPECT_EQ(shapes[1].outer[0].x, -1.0f);
    EXPECT_TRUE(shapes[1].holes.empty());
}

TEST(Text3d, AlignmentHeightAndDepthPlaceTheLetters) {
    const Vec3 base{10, 5, 2};
    const float width = advances(U"Zelkor", 1.0f);
    ASSERT_GT(width, 2.0f);
    Box boxes[3];
    for (int align = 0; align < 3; ++align) {
        Mesh mesh;
        Text3dStyle style;
        style.align = align;
        ASSERT_EQ(build_3d_text(mesh, "Zelkor", base, 1.0f, 0.2f, style), 6);
        boxes[align] = bounds(mesh);
    }
    // Left starts at the base point; centred and right are the same letters moved back by
    // half and all of the advance width, so right-aligned text ends at the base point.
    EXPECT_GE(boxes[0].lo[0], base.x - 1e-3f);
    EXPECT_LT(boxes[0].lo[0], base.x + 0.1f);
    EXPECT_NEAR(boxes[1].lo[0], boxes[0].lo[0] - width / 2, 1e-3f);
    EXPECT_NEAR(boxes[2].lo[0], boxes[0].lo[0] - width, 1e-3f);
    EXPECT_LE(boxes[2].hi[0], base.x + 1e-3f);
    EXPECT_GT(boxes[2].hi[0], base.x - 0.1f);
    // Lying on the base plane from base z up by the depth; the letters' height is the
    // font's at 1,000 units to the metre: the Z's cap height 1409/2048 of the em.
    EXPECT_FLOAT_EQ(boxes[0].lo[2], 2.0f);
    EXPECT_FLOAT_EQ(boxes[0].hi[2], 2.2f);
    Mesh z;
    ASSERT_EQ(build_3d_text(z, "Z", {0, 0, 0}, 2.0f, 0.5f, Text3dStyle{}), 1);
    const Box zb = bounds(z);
    EXPECT_NEAR(zb.lo[1], 0.0f, 1e-4f);
    EXPECT_NEAR(zb.hi[1], 2.0f * 1409.0f / 2048.0f, 2e-3f);
    EXPECT_NEAR(zb.hi[2], 0.5f, 1e-6f);
}

TEST(Text3d, SpacesAndCharactersWithoutOutlinesTakeTheirRoomOrNone) {
    Mesh joined, spaced, emoji;
    ASSERT_EQ(build_3d_text(joined, "II", {0, 0, 0}, 1.0f, 0.2f, Text3dStyle{}), 2);
    ASSERT_EQ(build_3d_text(spaced, "I I", {0, 0, 0}, 1.0f, 0.2f, Text3dStyle{}), 2);
    // An emoji the face lacks is skipped and does not move the pen.
    ASSERT_EQ(build_3d_text(emoji, "I\xf0\x9f\x98\x80I", {0, 0, 0}, 1.0f, 0.2f, Text3dStyle{}), 2);
    const float space = advances(U" ", 1.0f);
    EXPECT_GT(space, 0.2f);
    EXPECT_NEAR(bounds(spaced).hi[0] - bounds(joined).hi[0], space, 1e-4f);
    EXPECT_FLOAT_EQ(bounds(emoji).hi[0], bounds(joined).hi[0]);
    EXPECT_EQ(emoji.count_alive_faces(), joined.count_alive_faces());
}

TEST(Text3d, FlatAndOutlineLetters) {
    Text3dStyle flat;
    flat.extruded = false;
    Mesh face;
    ASSERT_EQ(build_3d_text(face, "O", {0, 0, 1}, 1.0f, 0.2f, flat), 1);
    const Box fb = bounds(face);
    EXPECT_FLOAT_EQ(fb.lo[2], 1.0f);
    EXPECT_FLOAT_EQ(fb.hi[2], 1.0f);
    EXPECT_GT(face.count_alive_faces(), 0u);

    // Outline only: one shape of ribbons 0.01 m wide around both loops, whatever the
    // extruded flag says.
    for (bool extruded : {false, true}) {
        Text3dStyle outline;
        outline.filled = false;
        outline.extruded = extruded;
        Mesh ribbons;
        ASSERT_EQ(build_3d_text(ribbons, "O", {0, 0, 0}, 1.0f, 0.2f, outline), 1);
        const Box rb = bounds(ribbons);
        Mesh solid;
        build_3d_text(solid, "O", {0, 0, 0}, 1.0f, 0.2f, Text3dStyle{});
        const Box sb = bounds(solid);
        // The ribbons stand half their width outside the letter's outer loop.
        EXPECT_NEAR(rb.hi[0] - sb.hi[0], kText3dRibbonWidth / 2, 2e-3f);
        EXPECT_LT(rb.hi[2] - rb.lo[2], 0.05f);
    }
}

TEST(Text3d, InputsThatBuildNothingLeaveTheMeshAlone) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::string text;
        float height, depth;
        bool extruded;
        Vec3 base;
    };
    const Case cases[] = {
        {"empty text", "", 1.0f, 0.2f, true, {0, 0, 0}},
        {"height 0", "Zelkor", 0.0f, 0.2f, true, {0, 0, 0}},
        {"negative height", "Zelkor", -1.0f, 0.2f, true, {0, 0, 0}},
        {"NaN height", "Zelkor", nan, 0.2f, true, {0, 0, 0}},
        {"infinite height", "Zelkor", INFINITY, 0.2f, true, {0, 0, 0}},
        {"depth 0", "Zelkor", 1.0f, 0.0f, true, {0, 0, 0}},
        {"depth 0, flat", "Zelkor", 1.0f, 0.0f, false, {0, 0, 0}},
        {"NaN depth", "Zelkor", 1.0f, nan, true, {0, 0, 0}},
        {"NaN base", "Zelkor", 1.0f, 0.2f, true, {nan, 0, 0}},
        {"only emoji", "\xf0\x9f\x98\x80\xf0\x9f\x8e\x89", 1.0f, 0.2f, true, {0, 0, 0}},
        {"only spaces", "   ", 1.0f, 0.2f, true, {0, 0, 0}},
        {"broken UTF-8", "\xff\xfe\xc3", 1.0f, 0.2f, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.add_vertex({7, 7, 7});
        const std::uint64_t before = mesh.content_fingerprint();
        Text3dStyle style;
        style.extruded = c.extruded;
        EXPECT_EQ(build_3d_text(mesh, c.text, c.base, c.height, c.depth, style), 0);
        EXPECT_EQ(mesh.content_fingerprint(), before);
        EXPECT_EQ(mesh.count_alive_vertices(), 1u);
    }
}

TEST(Text3d, AFaceNameTheSystemLacksFallsBackToItsDefaultFace) {
    Text3dStyle style;
    style.font = "No Such Family 9f3a";
    Mesh mesh;
    EXPECT_EQ(build_3d_text(mesh, "Zelkor", {0, 0, 0}, 1.0f, 0.2f, style), 6);
}

TEST(Text3d, TenThousandCharactersAreBuiltOneSolidEach) {
    Mesh mesh;
    const std::string text(10000, 'l');
    EXPECT_EQ(build_3d_text(mesh, text, {0, 0, 0}, 0.1f, 0.02f, Text3dStyle{}), 10000);
    bool solid = false;
    float volume = 0;
    analyse_solid(mesh, solid, volume);
    EXPECT_TRUE(solid);
}

// ------------------------------------------------------------------ the window's Enter

class Text3dWindow : public testing::WindowInput {
  protected:
    Text3dWindow() {
        state_.main_window = window_;
        state_.view_camera.eye = {0, -20, 12};
        state_.view_camera.target = {0, 0, 0};
    }
    void arm() {
        command(1633);
        ASSERT_EQ(state_.status_text, "3D Text \xe2\x80\x94 click where it goes, type, then Enter");
    }
    void click(std::array<int, 2> p) {
        move(p[0], p[1]);
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
    void type(const std::string& text) {
        for (unsigned char ch : text) send(WM_CHAR, ch);
    }
    TextTool* tool() { return dynamic_cast<TextTool*>(state_.active_tool.get()); }
    Mesh& mesh() { return *state_.root_mesh; }
};

TEST_F(Text3dWindow, ClickTypeAndEnterPlaceTheTextAsOneUndoStep) {
    arm();
    click(pixel_of({0, 0, 0}));
    ASSERT_TRUE(tool() && tool()->started);
    type("Zelkor");
    EXPECT_EQ(state_.typing.text, "Zelkor");
    const std::uint64_t size = state_.history.size();
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "3D Text \xe2\x80\x94 6 solid(s) placed (Ctrl+Z undoes)");
    EXPECT_EQ(state_.history.size(), size + 1);
    ASSERT_NE(state_.history.command_at(size), nullptr);
    EXPECT_EQ(state_.history.command_at(size)->label(), "3D Text");
    EXPECT_EQ(state_.history.open_group_count(), 0u);
    EXPECT_TRUE(state_.typing.text.empty());
    EXPECT_FALSE(tool()->started);
    EXPECT_TRUE(state_.modified);
    // The window's initial height and depth: 1 m letters, 0.2 m deep.
    const Box b = bounds(mesh());
    EXPECT_NEAR(b.hi[2] - b.lo[2], 0.2f, 1e-5f);
    EXPECT_NEAR(b.hi[1] - b.lo[1], 1.0f, 0.3f);
    bool solid = false;
    float volume = 0;
    analyse_solid(mesh(), solid, volume);
    EXPECT_TRUE(solid);
    // One Ctrl+Z takes all of it away.
    state_.history.undo();
    EXPECT_EQ(mesh().count_alive_faces(), 0u);
}

TEST_F(Text3dWindow, EnterWithoutAPointOrTextRefusesAndBuildingNothingRunsNoCommand) {
    arm();
    const std::uint64_t size = state_.history.size();
    tap(VK_RETURN);  // no point yet
    EXPECT_EQ(state_.status_text, "3D Text: click a point first, and type something");
    click(pixel_of({0, 0, 0}));
    tap(VK_RETURN);  // a point, no text
    EXPECT_EQ(state_.status_text, "3D Text: click a point first, and type something");
    EXPECT_EQ(state_.history.size(), size);

    // Only characters the face cannot outline: the count is 0 and nothing is run.
    send(WM_CHAR, 0xD83D);
    send(WM_CHAR, 0xDE00);
    ASSERT_FALSE(state_.typing.text.empty());
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "3D Text \xe2\x80\x94 0 solid(s) placed (Ctrl+Z undoes)");
    EXPECT_EQ(state_.history.size(), size);
    EXPECT_EQ(mesh().count_alive_faces(), 0u);
    EXPECT_FALSE(state_.modified);
}

TEST_F(Text3dWindow, AClickInTheModeOnlyPlacesTheBasePoint) {
    arm();
    // A click on empty sky would pin a screen text in the plain Text tool.
    click({320, 36});
    ASSERT_TRUE(tool());
    EXPECT_FALSE(tool()->screen_text);
    EXPECT_TRUE(state_.typing.text.empty());
}

}  // namespace zelkor
