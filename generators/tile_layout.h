// Tiles on a face: a pattern lattice laid in the face's own plane, each tile inset by half a
// joint, clipped to the face's triangles and lifted off the face by the relief; materials
// spread by a hash of the cell, so the same spec lays the same floor. At most 200 000 lattice
// cells and 4 000 000 tiles; a tile is clipped only against the triangles that a grid over
// the face returns for its box, and rows of cells are laid on several threads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "generators/tile_lattice.h"

namespace zelkor {

class Mesh;

// The most lattice cells one layout may walk.
inline constexpr double kTileCellBudget = 200000.0;
// The most tiles (lattice cells times prototiles a cell) one layout may make.
inline constexpr double kTileRecordBudget = 4000000.0;

// One laid tile or trimmed piece.
struct TileRecord {
    std::vector<Vec3> points;  // model space
    std::uint32_t material = 0;
    float area = 0.0f;  // in the pattern plane
    bool trimmed = false;
    std::int32_t j = 0;  // lattice column
    std::int32_t i = 0;  // lattice row
    std::uint32_t k = 0; // prototile index in the cell's list
};

struct TileLayoutResult {
    bool ok = false;
    std::string_view message;
    std::vector<TileRecord> tiles;  // in emission order
    std::uint64_t whole = 0;
    std::uint64_t trimmed = 0;
    float covered = 0.0f;
    float face_area = 0.0f;
    PlaneFrame frame{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
                     {0.0f, 1.0f, 0.0f}};
};

// Computes the tiles without touching the mesh.
TileLayoutResult layout_tiles(const Mesh& mesh, std::uint32_t face, const TileSpec& spec);
// The same layout by the plain loop: every tile clipped against every face triangle whose box
// meets its own, in index order, on one thread. Slow; the reference the tests hold the
// layout to.
TileLayoutResult layout_tiles_by_scan(const Mesh& mesh, std::uint32_t face, const TileSpec& spec);
// Lays the tiles as new faces (vertices of their own, the source face's layer, each record's
// material) and returns their ids; `result`, when given, receives the layout, refusals
// included.
std::vector<std::uint32_t> tile_face(Mesh& mesh, std::uint32_t face, const TileSpec& spec,
                                     TileLayoutResult* result = nullptr);

}  // namespace zelkor
