// The viewport's cached world-space lines of the curves that lie outside the mesh
// being edited: segments of every visible node's curves other than the edit
// context's, and the centres of their open arcs. Rebuilt after every command;
// the change counter tells the painter when to take the lists again.
// Cost: one walk of the visible nodes and their curves.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;

struct CurveOverlay {
    std::vector<Vec3> segments;    // pairs of world-space end points
    std::vector<Vec3> arc_centres;  // world-space centres of open arcs of three or more points
    std::uint64_t changes = 0;      // bumped by every rebuild
};

CurveOverlay& curve_overlay();

// Rebuilds the overlay from STATE's document and edit context and bumps its counter.
void refresh_curve_overlay(AppState& state);
void refresh_curve_overlay();

}  // namespace zelkor
