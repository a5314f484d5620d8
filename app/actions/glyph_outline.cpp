// Glyph outlines through fontconfig and FreeType (FT_Outline_Decompose).
#include "app/actions/glyph_outline.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <mutex>

namespace zelkor {
namespace {

// An empty path means that no face was found. The index selects one face inside a file that holds
// several.
struct FaceFile {
    std::string path;
    int index = 0;
};

// Describes the font as a fontconfig pattern and reads file and index from the best match. The
// lock is held to the end, so the whole lookup is serialized between threads.
FaceFile match_face(const GlyphFont& font) {
    static std::mutex mutex;  // fontconfig's default configuration is shared
    std::lock_guard<std::mutex> lock(mutex);
    FaceFile out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's substitutions and then the defaults have to be applied before
    // FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        // The string belongs to the match pattern, so it is copied into out.path before that
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            out.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

// Receives the outline while FreeType walks it: the callbacks get it through their user pointer,
// collect the running contour in current and hand it over in finish.
struct Walk {
    std::vector<GlyphContour>* contours = nullptr;
    GlyphContour current;
    GlyphPoint start{};
    GlyphPoint last{};
    bool open = false;
    bool closing_line = false;  // the last segment was a line back to the start
    float scale = 1.0f;

    // FreeType gives coordinates in 26.6 fixed point, so 640 at a scale of 0.5 becomes 640 / 64 *
    // 0.5 = 5.
    GlyphPoint point(const FT_Vector* v) const {
        return {static_cast<float>(v->x / 64.0 * scale), static_cast<float>(v->y / 64.0 * scale)};
    }
    // FreeType reports no end of a contour, so move_to calls this for the contour before it and
    // outline calls it once more for the last. On the first move_to nothing is open and nothing is
    // stored.
    void finish() {
        // The closing line back to the start is implied, as in the system's outlines.
        if (closing_line && !current.empty()) current.pop_back();
        // Counted after the closing point is gone: a triangle closed by a line arrives as 4 points
        // and is kept with 3. The clear below brings the moved-from vector back to a known state.
        if (open && current.size() >= 3) contours->push_back(std::move(current));
        current.clear();
        open = false;
        closing_line = false;
    }
    void add(GlyphPoint p, bool line) {
        current.push_back(p);
        last = p;
        // Exact equality works here because equal fixed-point inputs pass through the same
        // conversion in point().
        closing_line = line && p == start;
    }
};

int move_to(const FT_Vector* to, void* user) {
    Walk& w = *static_cast<Walk*>(user);
    w.finish();
    w.open = true;
    w.start = w.point(to);
    w.current.push_back(w.start);
    w.last = w.start;
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    Walk& w = *static_cast<Walk*>(user);
    w.add(w.point(to), true);
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    Walk& w = *static_cast<Walk*>(user);
    // The start is copied first because add overwrites w.last at every step.
    const GlyphPoint p0 = w.last, p1 = w.point(control), p2 = w.point(to);
    // Starts at 1 since p0 is already in the contour; k = 6 gives u = 0 and lands on p2. For
    // (0,0), (6,12), (12,0) the step k = 3 adds (6,6).
    for (int k = 1; k <= 6; ++k) {
        const float t = static_cast<float>(k) / 6.0f, u = 1.0f - t;
        w.add({u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]},
              false);
    }
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Walk& w = *static_cast<Walk*>(user);
    const GlyphPoint p0 = w.last, p1 = w.point(c1), p2 = w.point(c2), p3 = w.point(to);
    for (int k = 1; k <= 6; ++k) {
        const float t = static_cast<float>(k) / 6.0f, u = 1.0f - t;
        // The four cubic Bernstein weights, which sum to 1; at k = 3 they are 1/8, 3/8, 3/8 and
        // 1/8.
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        w.add({a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]}, false);
    }
    return 0;
}

}  // namespace

std::string glyph_font_file(const GlyphFont& font) { return match_face(font).path; }

GlyphFace::GlyphFace(const GlyphFont& font) {
    // The negated test turns away NaN along with zero and negative heights. The upper bound keeps
    // height * 64 at 64 million or less, which fits a 32-bit FT_F26Dot6.
    if (!(font.height > 0.0) || font.height > 1e6) return;
    const FaceFile file = match_face(font);
    if (file.path.empty()) return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face face = nullptr;
    // Converts to 26.6 with rounding to the nearest unit: a height of 1000 becomes 64000.
    const FT_F26Dot6 em = static_cast<FT_F26Dot6>(font.height * 64.0 + 0.5);
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
        FT_Done_FreeType(library);
        return;
    }
    // At 72 dpi one point equals one pixel, so the em height comes out directly in outline units.
    // The zero width means the same as the height.
    if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, em, 72, 72) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return;
    }
    // The members are set only once everything has succeeded; each earlier failure frees what it
    // had opened, which leaves ok() false and the destructor with nothing to do.
    library_ = library;
    face_ = face;
}

GlyphFace::~GlyphFace() {
    // The face goes first, because closing the library also destroys the faces that belong to it.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool GlyphFace::outline(char32_t character, float scale, std::vector<GlyphContour>& contours,
                        float& advance) const {
    contours.clear();
    advance = 0.0f;
    if (!face_) return false;
    FT_Face face = static_cast<FT_Face>(face_);
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    if (glyph == 0) return false;  // not in this face
    // Hinting would snap points to the pixel grid, and an embedded bitmap would carry no outline
    // to walk.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    advance = static_cast<float>(face->glyph->advance.x / 64.0 * scale);
    Walk walk;
    walk.contours = &contours;
    walk.scale = scale;
    // Value initialization also zeroes shift and delta, so the callbacks get the coordinates
    // unaltered.
    FT_Outline_Funcs funcs{};
    funcs.move_to = move_to;
    funcs.line_to = line_to;
    funcs.conic_to = conic_to;
    funcs.cubic_to = cubic_to;
    const bool ok = FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) == 0;
    // Stores the last contour, which has no following move_to to finish it.
    walk.finish();
    // A walk that broke off may already have stored some contours, so callers get none instead of
    // a part of the glyph.
    if (!ok) {
        contours.clear();
        advance = 0.0f;
    }
    return ok;
}

bool glyph_outline(const GlyphFont& font, char32_t character, float scale, std::vector<GlyphContour>& contours,
                   float& advance) {
    return GlyphFace(font).outline(character, scale, contours, advance);
}

}  // namespace zelkor
