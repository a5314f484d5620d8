// 3D Text: letters of a system font built as geometry (extruded solids, flat filled faces
// or thin outline ribbons) at a base point, and the Text tool's Enter in its 3D Text mode,
// which puts the lettered copy of the edited mesh in place as one undo step. Cost: one
// face match, then per character one outline and one triangulation of its loops (the
// hole test is quadratic in the loops of one character only).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

// How the letters are made: the face name fontconfig matches ("Arial" finds an alike
// face), 0 left / 1 centred / 2 right of the base point, filled or outline only, extruded
// or flat.
struct Text3dStyle {
    std::string font = "Arial";
    std::int32_t align = 0;
    bool filled = true;
    bool extruded = true;
};

// Font outlines are read at 1,000 units to the character height.
inline constexpr float kText3dFontUnits = 1000.0f;
// The width of an outline-only letter's ribbons, in metres.
inline constexpr float kText3dRibbonWidth = 0.01f;

// TEXT (UTF-8) added to MESH with its baseline's start (after alignment) at BASE, letters
// HEIGHT metres high and, when extruded, DEPTH deep. Returns the number of letter shapes
// built (one per outer loop of each character); 0, with the mesh untouched, for an empty
// text, a height or depth not above 0 (NaN included) or a base point that is not finite.
// Characters the face cannot outline (emoji, marks it lacks) are skipped and take no room.
std::int32_t build_3d_text(Mesh& mesh, std::string_view text, Vec3 base, float height, float depth,
                           const Text3dStyle& style);

// A character's loops sorted into outer loops, each with its holes: a loop whose first
// point lies inside an odd number of the other loops is a hole; an outer loop's holes are
// the holes whose first point lies inside it.
struct Text3dShape {
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> holes;
};
std::vector<Text3dShape> text_3d_shapes(const std::vector<std::vector<Vec2>>& loops);

// The Text tool's Enter while its 3D Text mode is on: with a clicked point and a typed
// text, builds the text into a copy of the edited mesh and, when any shape was made,
// puts the copy in place in the history group "3D Text"; resets the tool, clears the
// typed text and writes the count. Without a point or text it writes the refusal.
void commit_3d_text();

}  // namespace zelkor
