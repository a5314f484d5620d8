// Wall runs: a level network of wall axis segments built into one closed solid (plain, or
// from a wall style as one band or one band per layer), with optional relinking to the
// mesh's edges and softening of nearly flush vertical side edges. Cost: the band trace,
// the cap triangulation and one pass over the new faces; relinking scans the naked edges.
#pragma once
#include <cstdint>
#include <vector>

#include "generators/wall_bands.h"
#include "generators/wall_styles.h"

namespace zelkor {

class Mesh;
class MaterialLibrary;

struct WallRunOptions {
    std::uint32_t material = 0;  // every new face; the fallback for layer materials
    std::uint32_t layer = 0;     // every new face
    bool relink_edges = true;
    float mitre_limit = 8.0f;  // handed to wall_bands
};

struct WallRunResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> faces;  // every face created, in creation order
    WallBandsResult bands;             // the outlines extruded and the joint counters
    std::uint64_t bands_built = 0;
    std::uint64_t side_faces = 0;
    std::uint64_t cap_faces = 0;
    std::uint64_t ngon_caps = 0;
    std::uint64_t edges_linked = 0;
    float footprint_area = 0.0f;  // square metres
    float volume = 0.0f;          // cubic metres
};

// Justification: 0 puts the drawn axis on the band's left edge (the wall lies to the right
// of the direction of travel), 2 on its right edge, anything else centres the band.
WallRunResult build_wall_run(Mesh& mesh, const std::vector<WallSegment>& segments, float height,
                             float thickness, std::int32_t justification,
                             const WallRunOptions& options);

// A run from a wall style; layer materials are looked up by name in `materials` (may be
// null), falling back to the options' material.
WallRunResult build_layered_wall_run(Mesh& mesh, const std::vector<WallSegment>& segments,
                                     const WallStyle& style, float height,
                                     std::int32_t justification, const MaterialLibrary* materials,
                                     const WallRunOptions& options);

// Softens the vertical edges between listed, alive, vertical faces that turn by 20 degrees
// or less but are not flush (normals' dot from 0.9396926 to 0.99999).
void soften_wall_side_edges(Mesh& mesh, const std::vector<std::uint32_t>& faces);

}  // namespace zelkor
