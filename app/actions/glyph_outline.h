// Closed polygon contours of one character, for 3-D text: the face that
// fontconfig matches for a font description, its unhinted outline at the
// description's height, curves flattened at six points each (t = 1/6 .. 6/6).
// Coordinates are outline units (y up from the baseline) times a scale.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace zelkor {

// What the 3-D text command asks for: a family ("Arial" matches an alike face),
// the em height in outline units, the weight (400 regular, 700 bold) and slant.
struct GlyphFont {
    std::string family = "Arial";
    double height = 1000.0;
    int weight = 400;
    bool italic = false;
};

using GlyphPoint = std::array<float, 2>;
using GlyphContour = std::vector<GlyphPoint>;

// One matched face kept open for many characters (a whole text): the match and the
// face's loading are paid once. Not shared between threads.
class GlyphFace {
  public:
    explicit GlyphFace(const GlyphFont& font);
    ~GlyphFace();
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    // False when no face could be found or loaded.
    bool ok() const { return face_ != nullptr; }
    // As glyph_outline below, with this face.
    bool outline(char32_t character, float scale, std::vector<GlyphContour>& contours, float& advance) const;

  private:
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face, sized to the font's height
};

// False when no face can be found or loaded, the face has no glyph for the character
// (the font's missing-glyph box is not the character) or the outline cannot be read.
// A character without outline (a space) gives true, its advance and no contour.
// Contours keep the font's own orientation; those under 3 points are dropped.
bool glyph_outline(const GlyphFont& font, char32_t character, float scale, std::vector<GlyphContour>& contours,
                   float& advance);

// The font file fontconfig picks for FONT (empty when none).
std::string glyph_font_file(const GlyphFont& font);

}  // namespace zelkor
