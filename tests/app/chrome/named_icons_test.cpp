// The icon table and its drawing: every key drawn with ink, every icon its own picture at
// 16 px, the three icons given in full, the layer rules (default width, equal dash and gap,
// gradients only with two stops), and the stroke drawings of the commands.
#include "app/chrome/named_icons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/chrome/icon_export.h"

namespace zelkor {
namespace {

// An icon drawn into a SIZE x SIZE image; alpha of every pixel, row by row.
struct Drawn {
    std::vector<int> alpha;
    std::vector<gui::Argb> argb;
    int status = 0;
    bool known = false;
};
Drawn draw_key(const char* key, int size) {
    gui::ImagePaintSurface image(size, size);
    IconPainter p = IconPainter::for_rect(&image, 0, 0, static_cast<float>(size), static_cast<float>(size), 0xFF20242A);
    Drawn d;
    d.known = draw_named_icon(p, key);
    d.status = p.graphics.status;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            d.argb.push_back(image.pixel(x, y));
            d.alpha.push_back(static_cast<int>(image.pixel(x, y) >> 24));
        }
    return d;
}
Drawn draw_command(std::int32_t id, int size, gui::Argb tint = 0xFF20242A) {
    gui::ImagePaintSurface image(size, size);
    IconGraphics g{&image};
    Drawn d;
    d.status = draw_command_icon(g, id, 0, 0, static_cast<float>(size), static_cast<float>(size), tint);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) d.alpha.push_back(static_cast<int>(image.pixel(x, y) >> 24));
    return d;
}
double coverage(const std::vector<int>& alpha) {
    int n = 0;
    for (int a : alpha) n += a >= 128 ? 1 : 0;
    return static_cast<double>(n) / static_cast<double>(alpha.size());
}

TEST(NamedIcons, TheTableHoldsTheKeysOfEveryToolAndCommand) {
    const auto& icons = named_icons();
    std::set<std::string> keys;
    for (const NamedIcon& icon : icons) {
        EXPECT_FALSE(icon.parts.empty()) << icon.key;
        keys.insert(icon.key);
    }
    // 36 tool keys and 38 command keys, the section plane's shared.
    EXPECT_EQ(keys.size(), 73u);
    for (ToolKind k = 0; k < kToolKindCount; ++k) EXPECT_TRUE(keys.count(tool_icon_name(k))) << k;
    int commands = 0;
    for (std::int32_t id = 2000; id < 2300; ++id) {
        if (const char* key = command_icon_name(id)) {
            EXPECT_TRUE(keys.count(key)) << id;
            ++commands;
        }
    }
    EXPECT_EQ(commands, 38);
    EXPECT_STREQ(command_icon_name(2131), tool_icon_name(kToolSectionPlane));
}

TEST(NamedIcons, EveryIconIsInkedAndDrawnWithoutAFailure) {
    for (const NamedIcon& icon : named_icons()) {
        const Drawn d = draw_key(icon.key, 64);
        EXPECT_TRUE(d.known) << icon.key;
        EXPECT_EQ(d.status, kIconStatusOk) << icon.key;
        EXPECT_GE(coverage(d.alpha), 0.05) << icon.key;
        EXPECT_LE(coverage(d.alpha), 0.75) << icon.key;  // an icon, not a filled square
        // Nothing outside the icon square (0.82 of the box, 5.76 px each side at 64).
        for (int x = 0; x < 64; ++x) EXPECT_EQ(d.alpha[static_cast<std::size_t>(x)], 0) << icon.key << " top row";
    }
}

TEST(NamedIcons, EveryIconDiffersFromEveryOtherAt16Pixels) {
    // A key is told apart when at least 8 of its 256 pixels differ clearly in a channel
    // (premultiplied, so a pixel with little coverage counts little).
    const auto premultiplied = [](gui::Argb c, int shift) {
        return static_cast<int>(((c >> shift) & 0xFF) * (c >> 24) / 255);
    };
    std::vector<std::pair<const char*, std::vector<gui::Argb>>> drawn;
    for (const NamedIcon& icon : named_icons()) drawn.push_back({icon.key, draw_key(icon.key, 16).argb});
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            int differing = 0;
            for (std::size_t p = 0; p < drawn[i].second.size(); ++p) {
                const gui::Argb a = drawn[i].second[p], b = drawn[j].second[p];
                bool apart = std::abs(static_cast<int>(a >> 24) - static_cast<int>(b >> 24)) > 64;
                for (int shift : {0, 8, 16}) apart = apart || std::abs(premultiplied(a, shift) - premultiplied(b, shift)) > 64;
                differing += apart ? 1 : 0;
            }
            EXPECT_GE(differing, 8) << drawn[i].first << " ~ " << drawn[j].first;
        }
    }
}

TEST(NamedIcons, UnknownKeysDrawNothingAndReportFalse) {
    for (const char* key : {"select", "Selectx", "", "Tool", "KelvoScale"}) {
        const Drawn d = draw_key(key, 24);
        EXPECT_FALSE(d.known) << key;
        EXPECT_EQ(coverage(d.alpha), 0.0) << key;
    }
    gui::ImagePaintSurface image(8, 8);
    IconPainter p = IconPainter::for_rect(&image, 0, 0, 8, 8, 0xFF000000);
    EXPECT_FALSE(draw_named_icon(p, nullptr));
}

TEST(NamedIcons, TheGivenIconsKeepTheirArtwork) {
    const auto find = [](const char* key) -> const NamedIcon& {
        for (const NamedIcon& icon : named_icons())
            if (std::strcmp(icon.key, key) == 0) return icon;
        throw std::runtime_error(key);
    };
    const NamedIcon& select = find("Select");
    ASSERT_EQ(select.parts.size(), 2u);
    EXPECT_EQ(select.parts[0].path, "M 4.7 1.4 L 4.7 20.2 L 9.2 16 L 12.3 22.6 L 15.9 21 L 12.9 14.6 L 19.3 14.6 Z");
    ASSERT_TRUE(select.parts[0].gradient);
    EXPECT_EQ(select.parts[0].gradient->count, 4);
    EXPECT_EQ(select.parts[0].gradient->colours[0], 0xFF6AA6E6u);
    EXPECT_FLOAT_EQ(select.parts[0].gradient->positions[2], 0.868f);
    EXPECT_EQ(select.parts[1].stroke, 0xA3FFFFFFu);
    const NamedIcon& mirror = find("Mirror");
    ASSERT_EQ(mirror.parts.size(), 3u);
    EXPECT_EQ(mirror.parts[2].stroke, 0xFFC9602Cu);
    EXPECT_FLOAT_EQ(mirror.parts[2].dash, 2);
    EXPECT_FLOAT_EQ(mirror.parts[2].gap, 1.5f);
    const NamedIcon& move = find("Move");
    ASSERT_EQ(move.parts.size(), 2u);
    EXPECT_EQ(move.parts[1].fill, 0xFFF6C3A2u);
    EXPECT_EQ(move.parts[1].stroke, 0u);

    // Select at 96 px: the arrow's body is blue, its tip at (4.7, 1.4) units.
    gui::ImagePaintSurface image(96, 96);
    IconPainter p = IconPainter::for_rect(&image, 0, 0, 96, 96, 0xFF000000);
    ASSERT_TRUE(draw_named_icon(p, "Select"));
    const gui::Argb body = image.pixel(static_cast<int>(p.px(8)), static_cast<int>(p.py(12)));
    EXPECT_EQ(body >> 24, 0xFFu);
    EXPECT_GT(body & 0xFF, (body >> 16) & 0xFF);  // more blue than red
    EXPECT_EQ(image.pixel(static_cast<int>(p.px(18)), static_cast<int>(p.py(4))), 0u);
}

// Layers drawn alone, through a one-icon table stand-in: the rules of a part.
TEST(NamedIcons, CommandIconsUseTheirKeyElseTheirStrokeDrawingElseNothing) {
    // A named command icon ignores the tint; a stroke drawing takes it.
    const Drawn fit = draw_command(2008, 48, 0x00000000);
    EXPECT_GT(coverage(fit.alpha), 0.05);
    const Drawn faint = draw_command(2211, 48, 0x00000000);  // zero-alpha tint: nothing shows
    EXPECT_EQ(coverage(faint.alpha), 0.0);
    for (std::int32_t id : {2000, 2010, 2200, 2205, 2210, 2218, -1}) {
        EXPECT_FALSE(command_has_stroke_drawing(id)) << id;
        EXPECT_EQ(coverage(draw_command(id, 32).alpha), 0.0) << id;
    }
}

TEST(NamedIcons, StrokeDrawingsAreCircledLettersAndBoxes) {
    // On a 96 px box the unit is 3.28 px and the grid starts at 8.64 px.
    const IconPainter grid = IconPainter::for_rect(nullptr, 0, 0, 96, 96, 0);
    const auto at = [&](const Drawn& d, float ux, float uy) {
        return d.alpha[static_cast<std::size_t>(static_cast<int>(grid.py(uy)) * 96 + static_cast<int>(grid.px(ux)))];
    };
    const Drawn t = draw_command(2211, 96);
    EXPECT_GT(at(t, 12, 2.5f), 128);   // the circle's top
    EXPECT_GT(at(t, 10, 8.5f), 128);   // the T's bar
    EXPECT_GT(at(t, 12, 14), 128);     // its stem
    EXPECT_EQ(at(t, 9, 14), 0);
    const Drawn x = draw_command(2216, 96);
    EXPECT_GT(at(x, 12, 12.25f), 128);  // the X's crossing
    EXPECT_GT(at(x, 8.5f, 8.1f), 128);
    EXPECT_EQ(at(x, 12, 8.5f), 0);
    const Drawn box = draw_command(2201, 96);
    EXPECT_GT(at(box, 4, 12), 128);   // both rounded rectangles' left edge
    EXPECT_GT(at(box, 16, 4), 128);   // the big one's top
    EXPECT_GT(at(box, 19, 8), 128);   // the arrow corner
    EXPECT_EQ(at(box, 8, 16), 0);     // inside the small one
    for (std::int32_t id : {2201, 2202, 2203, 2204, 2211, 2212, 2213, 2214, 2215, 2216, 2217})
        EXPECT_GT(coverage(draw_command(id, 64).alpha), 0.02) << id;
}

TEST(NamedIcons, ToolIconsFollowTheirKindAndSkipEmptyRectangles) {
    gui::ImagePaintSurface a(32, 32), b(32, 32);
    IconGraphics ga{&a};
    EXPECT_EQ(draw_tool_icon(ga, kToolMeasure, 0, 0, 32, 32, 0xFF000000), kIconStatusOk);
    IconPainter p = IconPainter::for_rect(&b, 0, 0, 32, 32, 0xFF000000);
    draw_named_icon(p, "Measure");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y));
    gui::ImagePaintSurface c(32, 32);
    IconGraphics gc{&c};
    draw_tool_icon(gc, 36, 0, 0, 32, 32, 0xFF000000);
    draw_tool_icon(gc, -1, 0, 0, 32, 32, 0xFF000000);
    draw_tool_icon(gc, kToolLine, 0, 0, 0, 32, 0xFF000000);
    draw_tool_icon(gc, kToolLine, 30, 30, -20, -20, 0xFF000000);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(c.pixel(x, y), 0u);
}

// A part with width 0 is stroked 1.5 units; dash 1.6 with gap 0 gets equal gaps; a gradient
// with fewer than two stops leaves the plain fill; the even-odd flag makes holes.
class IconParts : public ::testing::Test {
  protected:
    gui::ImagePaintSurface image{120, 120};
    IconPainter painter = [this] {
        IconPainter p;
        p.graphics.surface = &image;
        p.scale = 5;  // 5 px per unit, origin (0, 0)
        return p;
    }();
    int alpha(int x, int y) const { return static_cast<int>(image.pixel(x, y) >> 24); }
};

TEST_F(IconParts, AWidthOfZeroIsOneAndAHalfUnits) {
    IconPart part;
    part.path = "M 2 10 L 20 10";
    part.stroke = 0xFF000000;
    part.width = 0;
    draw_icon_part(painter, part);
    // 7.5 px across y = 50: from 46.25 to 53.75.
    EXPECT_EQ(alpha(50, 47), 255);
    EXPECT_EQ(alpha(50, 52), 255);
    EXPECT_EQ(alpha(50, 45), 0);
    EXPECT_EQ(alpha(50, 54), 0);
}

TEST_F(IconParts, AGapOfZeroEqualsTheDashAndDashesEndFlat) {
    IconPart part;
    part.path = "M 0 10 L 24 10";
    part.stroke = 0xFF000000;
    part.width = 1;
    part.dash = 1.6f;  // 8 px on, 8 px off
    draw_icon_part(painter, part);
    std::string run;
    for (int x = 0; x < 48; x += 2) run += alpha(x, 50) > 127 ? '#' : '.';
    EXPECT_EQ(run, "####....####....####....");
}

TEST_F(IconParts, GradientsNeedTwoStopsAndFillModeMakesHoles) {
    IconPart part;
    part.path = "M 2 2 L 22 2 L 22 22 L 2 22 Z M 8 8 L 16 8 L 16 16 L 8 16 Z";
    part.fill = 0xFF00FF00;
    IconGradient one;
    one.count = 1;
    one.colours[0] = 0xFFFF0000;
    part.gradient = one;
    draw_icon_part(painter, part);
    EXPECT_EQ(image.pixel(20, 20), 0xFF00FF00u);  // the plain fill, not the one stop
    EXPECT_EQ(image.pixel(60, 60), 0xFF00FF00u);  // winding: the inner square filled too

    gui::ImagePaintSurface other(120, 120);
    painter.graphics.surface = &other;
    IconGradient two;
    two.x0 = 0, two.y0 = 0, two.x1 = 24, two.y1 = 0;
    two.count = 2;
    two.colours[0] = 0xFFFF0000, two.colours[1] = 0xFF0000FF;
    two.positions[0] = 0, two.positions[1] = 1;
    part.gradient = two;
    part.fill_mode = 1;
    draw_icon_part(painter, part);
    const gui::Argb left = other.pixel(15, 60), right = other.pixel(105, 60);
    EXPECT_GT((left >> 16) & 0xFF, left & 0xFF);    // red at the start
    EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF);  // blue at the end
    EXPECT_EQ(other.pixel(60, 60), 0u);             // even-odd: a hole
}

}  // namespace
}  // namespace zelkor
