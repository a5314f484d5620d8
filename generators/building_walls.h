// Wall and opening steps of the demo buildings on a Mesh: wall slabs pushed from a face on
// their outer line, the choice of a wall face for a door or a window, and openings cut as
// recesses closed at the back or through the wall. Choosing a wall scans every face once;
// a cut costs what the mesh's opening cut costs.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor {

// Wall slabs of length L, height H and thickness t whose outer face lies on the given line.
// Each returns the pushed (outer) face, the first face when the push failed, or kNoId when
// the face could not be added.
std::uint32_t add_front_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                             float thickness);  // fills y0 .. y0 + t
std::uint32_t add_back_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                            float thickness);  // fills y0 - t .. y0
std::uint32_t add_left_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                            float thickness);  // fills x0 .. x0 + t
std::uint32_t add_right_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                             float thickness);  // fills x0 - t .. x0
// Front and back walls of the full width, left and right walls between them.
void add_storey_walls(Mesh& mesh, float width, float depth, float z, float height, float thickness);

// Width and height of a wall face from its first three corners (the steep side is the
// height); (0, 0) for a face of fewer than four corners.
struct WallFaceSize {
    float width = 0.0f;
    float height = 0.0f;
};
WallFaceSize wall_face_size(const Mesh& mesh, std::uint32_t face);

// The wall face facing +-y for a door (or a front window) of w by h whose centre lies in
// [zmin, zmax]: lowest score, front faces preferred; ties keep the lower id. kNoId if none.
std::uint32_t find_door_wall(const Mesh& mesh, float zmin, float zmax, float width, float height);
// The wall face facing +-x for a window of w by h, other than the excluded face: highest
// score (largest face near the band's middle); ties keep the lower id. kNoId if none.
std::uint32_t find_window_wall(const Mesh& mesh, float zmin, float zmax, float width, float height,
                               std::uint32_t excluded);

// Openings. Every cut does nothing for kNoId.
// A recess of the given depth closed by a back face in the wall's material.
bool cut_opening_with_back(Mesh& mesh, std::uint32_t face, float width, float height, float sill,
                           float depth);
// Each retries once at a reduced size when the first cut fails.
bool cut_door_recess(Mesh& mesh, std::uint32_t face, float width, float height);
bool cut_door_through(Mesh& mesh, std::uint32_t face, float width, float height, float thickness);
bool cut_window_recess(Mesh& mesh, std::uint32_t face, float width, float height, float sill);
bool cut_window_through(Mesh& mesh, std::uint32_t face, float width, float height, float sill,
                        float thickness);

}  // namespace zelkor
