// What the tools snap to outside the mesh being edited: the curves of every other visible
// group and component as straight segments in the open edit context's coordinates, and the
// centres of their open arcs, which go to the inference engine as "Center" candidates.
// Rebuilt in full after every command; the generation tells readers when to take the list
// again. Cost: one walk of the visible meshes and their curve points. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;

struct CurveSegment {
    Vec3 a;
    Vec3 b;
};

// Replaces STATE's curve segments and the engine's extra centre points, and raises the
// generation by one.
void refresh_curve_snap_data(AppState& state);
void refresh_curve_snap_data();

}  // namespace zelkor
