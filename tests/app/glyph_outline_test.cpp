// Glyph outlines against fontTools reading the same font file: contour counts
// and every on-curve point of the font among the flattened contour's points.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/actions/glyph_outline.h"
#include "shell_fixture.h"

using namespace zelkor;

namespace {

struct FontGlyph {
    int contours = 0;
    std::vector<std::vector<std::array<double, 2>>> on_curve;  // per contour, in outline units at 1000 per em
};

// fontTools' reading of the glyph of CH in FILE.
FontGlyph read_with_fonttools(const std::string& file, char32_t ch) {
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1]); upm = f['head'].unitsPerEm\n"
        "g = f['glyf'][f.getBestCmap()[int(sys.argv[2])]]\n"
        "n = max(g.numberOfContours, 0); print(n)\n"
        "start = 0\n"
        "for end in (g.endPtsOfContours if n else []):\n"
        "    pts = [(x * 1000.0 / upm, y * 1000.0 / upm) for i, (x, y) in enumerate(g.coordinates[start:end + 1])"
        " if g.flags[start + i] & 1]\n"
        "    print(' '.join('%.4f,%.4f' % p for p in pts)); start = end + 1\n";
    const std::string out = zelkor::testing::run_output("/usr/bin/python3 - '" + file + "' " +
                                                        std::to_string(static_cast<std::uint32_t>(ch)) +
                                                        " <<'PYEOF'\n" + script + "PYEOF\n");
    FontGlyph g;
    std::istringstream in(out);
    in >> g.contours;
    std::string line;
    std::getline(in, line);
    for (int i = 0; i < g.contours && std::getline(in, line); ++i) {
        std::istringstream ls(line);
        std::string pair;
        std::vector<std::array<double, 2>> pts;
        while (ls >> pair) {
            const auto comma = pair.find(',');
            pts.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
        }
        g.on_curve.push_back(pts);
    }
    return g;
}

}  // namespace

TEST(GlyphOutline, ArialIsMatchedToAnAlikeFace) {
    const std::string file = glyph_font_file(GlyphFont{});
    EXPECT_NE(file.find("LiberationSans-Regular"), std::string::npos) << file;
}

TEST(GlyphOutline, OuterAndInnerRingsAgreeWithTheFontFile) {
    const std::string file = glyph_font_file(GlyphFont{});
    for (char32_t ch : {U'O', U'B', U'8'}) {
        std::vector<GlyphContour> contours;
        float advance = 0;
        ASSERT_TRUE(glyph_outline(GlyphFont{}, ch, 1.0f, contours, advance));
        const FontGlyph ref = read_with_fonttools(file, ch);
        ASSERT_EQ(static_cast<int>(contours.size()), ref.contours) << static_cast<char>(ch);
        EXPECT_GT(advance, 400.0f);
        for (std::size_t c = 0; c < contours.size(); ++c) {
            for (const auto& p : ref.on_curve[c]) {
                bool found = false;
                for (const GlyphPoint& q : contours[c])
                    found = found || (std::abs(q[0] - p[0]) < 0.05 && std::abs(q[1] - p[1]) < 0.05);
                EXPECT_TRUE(found) << static_cast<char>(ch) << " contour " << c << " misses " << p[0] << "," << p[1];
            }
        }
    }
}

TEST(GlyphOutline, TheLetterOIsTwoRingsOfSixPointsPerCurve) {
    std::vector<GlyphContour> contours;
    float advance = 0;
    ASSERT_TRUE(glyph_outline(GlyphFont{}, U'O', 0.01f, contours, advance));
    ASSERT_EQ(contours.size(), 2u);
    for (const GlyphContour& c : contours) {
        // Only curves in an O: six points each, plus the start point.
        EXPECT_EQ((c.size() - 1) % 6, 0u) << c.size();
        EXPECT_GE(c.size(), 25u);
        // The scale applies: an O at scale 0.01 is a few units across.
        for (const GlyphPoint& p : c) EXPECT_LT(std::abs(p[0]) + std::abs(p[1]), 20.0f);
    }
    EXPECT_NEAR(advance, 7.78f, 0.05f);
}

TEST(GlyphOutline, SpacesMissingFamiliesAndRefusals) {
    std::vector<GlyphContour> contours{{}};
    float advance = -1;
    ASSERT_TRUE(glyph_outline(GlyphFont{}, U' ', 1.0f, contours, advance));
    EXPECT_TRUE(contours.empty());
    EXPECT_NEAR(advance, 277.8f, 0.5f);

    // A face that fontconfig cannot match still gives a fallback face; a height that
    // cannot be a font is refused.
    GlyphFont bad;
    bad.height = 0;
    EXPECT_FALSE(glyph_outline(bad, U'O', 1.0f, contours, advance));
    bad.height = -5;
    EXPECT_FALSE(glyph_outline(bad, U'O', 1.0f, contours, advance));
    GlyphFont missing;
    missing.family = "No Such Family 9f3a";
    EXPECT_TRUE(glyph_outline(missing, U'O', 1.0f, contours, advance));
    EXPECT_EQ(contours.size(), 2u);

    // Bold and italic reach other faces of the family.
    GlyphFont bold;
    bold.weight = 700;
    EXPECT_NE(glyph_font_file(bold).find("Bold"), std::string::npos);
}
