// What the roof builders share: their options and result records, the footprint check, the
// hand-over of an extruded part into a result, the volume of a set of faces, and the roof
// outline found from the tops of a room's walls.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "generators/extrusion.h"

namespace zelkor {

class Mesh;

struct RoofOptions {
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
    bool link_shared_edges = false;
    float mitre_limit = 4.0f;
};

struct RoofResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> faces;
    std::uint64_t solids = 0;
    std::uint64_t body_faces = 0;
    std::uint64_t parapet_faces = 0;
    std::uint64_t fascia_faces = 0;
    std::uint64_t linked_edges = 0;
    float footprint = 0.0f;
    float roofed = 0.0f;
    float slab = 0.0f;
    float parapet = 0.0f;
    float fascia = 0.0f;
    float volume = 0.0f;
    std::uint64_t bevelled = 0;
    std::uint64_t collapsed_offsets = 0;
    std::uint64_t contours = 0;
    float apex_inset = 0.0f;
    float apex_height = 0.0f;
    float ridge_deviation = 0.0f;
    float ridge_inset_deviation = 0.0f;
    float planarity = 0.0f;
    std::uint64_t nodes = 0;
    std::uint64_t arcs = 0;
    std::uint64_t facets = 0;
    std::uint64_t edge_events = 0;
    std::uint64_t split_events = 0;
};

// True when the footprint has three points, all finite, and an area; else the message is set.
bool check_footprint(const std::vector<Vec2>& footprint, const char** message);
// Appends the part's faces to the result, adds their number to counter and counts a solid.
void append_part(RoofResult& result, const ExtrudeResult& part, std::uint64_t& counter);
// Volume enclosed by the faces (outward windings give a positive value), summed in doubles
// about the centre of their box.
float faces_volume(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
// The outer outline (counter-clockwise, straight-run points removed) of the union of the wall
// tops among the faces (every face when empty) and the tops' height; false without a room.
bool roof_outline_from_walls(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             std::vector<Vec2>& outline, float& top_height);

// Applies the roof's bookkeeping of one offset: bevelled corners and crossing edges counted.
void count_roof_offset(RoofResult& result, const RingOffsetResult& offset);

// A refused roof: every field zero and the message set.
RoofResult refused_roof(const char* message);
// The footprint check and then the pitch check of the sloped roofs: the first refusal, or null.
const char* check_footprint_and_pitch(const std::vector<Vec2>& footprint, float pitch);

// Stamps a made face with the roof's material and layer and lists it; false when not made.
bool record_roof_face(Mesh& mesh, RoofResult& result, const RoofOptions& options,
                      std::optional<std::uint32_t> face);
// The sloped roofs' underside: fascia vertices under the eaves ring at base_z - fascia (when
// fascia > 1e-6), the soffit facing down over them (or over the eaves vertices) and the fascia
// band's outward quads.
void emit_soffit_and_fascia(Mesh& mesh, RoofResult& result, const RoofOptions& options,
                            const std::vector<Vec2>& eaves, const std::vector<std::uint32_t>& eaves_ids,
                            float base_z, float fascia);
// The sloped roofs' last steps: one solid of every face, links, a new revision, the volume.
RoofResult& finish_roof_shell(Mesh& mesh, RoofResult& result, const RoofOptions& options);

// The constant text of a failed offset's sentence (the roof results hold constant texts).
const char* offset_message(const RingOffsetResult& offset);

}  // namespace zelkor
