// The plan outline a roof covers and the level it starts at, from what is selected in the
// root mesh: one floor face, or walls that close a room. Writes the refusal into the status
// line. UI thread only; linear in the faces searched.
#pragma once
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

// One alive target face facing up or down (|stored normal z| > 0.5): its ring in plan and its
// highest vertex z ("Roof: that face has no usable ring" under three corners). Otherwise the
// walls among the faces connected to the one target face (or among all target faces; every
// face when none is targeted) that close a room, at the height of their tops. False with the
// status written when there is no footprint; LABEL names the command in that text.
bool roof_footprint_from_selection(std::vector<Vec2>& ring, float& base_level,
                                   const std::string& label);

}  // namespace zelkor
