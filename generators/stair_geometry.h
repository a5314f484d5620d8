// Stair geometry: riser boards, treads, sawtooth or housed stringers and a landing slab for a
// solved stair, each a separate closed prism extruded from a profile in a flight's vertical
// plane; coincident edges are linked afterwards. Linear in the risers.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "generators/stair_solver.h"

namespace zelkor {

class MaterialLibrary;

// A vertical profile plane: the point (x, y) at side offset w lies at
// origin + x run + w side + (0, 0, y).
struct StairFrame {
    Vec3 origin{0.0f, 0.0f, 0.0f};
    Vec3 run{1.0f, 0.0f, 0.0f};   // unit plan direction of climbing
    Vec3 side{0.0f, 1.0f, 0.0f};  // up x run: the climber's left
};

struct StairFlight {
    StairFrame frame;
    std::int32_t first_riser = 0;  // stair-wide index of the flight's first riser
    std::int32_t riser_count = 0;
};

struct StairLayout {
    std::vector<StairFlight> flights;
    bool has_landing = false;
    StairFrame landing;
    float landing_width = 0.0f;
};

// Fixed material ids of the stair's parts in the built-in material order.
inline constexpr std::uint32_t kStairTreadMaterial = 3;
inline constexpr std::uint32_t kStairRiserMaterial = 9;
inline constexpr std::uint32_t kStairHousedMaterial = 2;
inline constexpr std::uint32_t kStairSawtoothMaterial = 17;

// The built stair; empty for an unsolved stair or one of fewer than two risers. Faces get the
// fixed material ids only when a library is given and holds that id.
Mesh build_stair_mesh(const StairSpec& spec, const StairSolution& solution,
                      const MaterialLibrary* materials);
StairLayout plan_stair_flights(const StairSpec& spec, const StairSolution& solution);
void build_stair_flight(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                        const StairFlight& flight, const MaterialLibrary* materials);
bool add_stair_block(Mesh& mesh, const StairFrame& frame, float x0, float x1, float y0, float y1,
                     float offset, float thickness, const MaterialLibrary* materials,
                     std::uint32_t material);
void add_housed_stringer(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                         const StairFlight& flight, float offset, float thickness,
                         const MaterialLibrary* materials);
void add_sawtooth_stringer(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                           const StairFlight& flight, float offset, float thickness,
                           const MaterialLibrary* materials);
// A prism of the profile between side offsets offset and offset + thickness; triangles, when
// given, triangulate a concave profile (indices into it). False when nothing was added.
bool extrude_stair_profile(Mesh& mesh, const StairFrame& frame, std::vector<Vec2> profile,
                           std::vector<TriangleIndices> triangles, float offset, float thickness,
                           const MaterialLibrary* materials, std::uint32_t material);

}  // namespace zelkor
