// Vertices moved straight along Z: landed on the first surface found by a vertical ray
// (against one target mesh, or every other visible node of a document through its world
// transform), set to a level, or projected onto a plane. Selections are filtered to alive
// vertices once each; every check comes before the first move, and the moves go to the mesh
// in one batch.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;
class Document;
struct VisibleMesh;

struct DrapeOptions {
    bool up = false;
    float search_offset = 0.001f;
    float search_distance = 1000000.0f;
    float move_epsilon = 1e-6f;
    bool stands_in_for_root = true;
};

struct DrapeResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t considered = 0;
    std::uint64_t moved = 0;
    std::uint64_t already_on_target = 0;
    std::uint64_t missed = 0;
    float max_move = 0.0f;
    float hit_z_min = 0.0f;
    float hit_z_max = 0.0f;
};

struct MoveResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t considered = 0;
    std::uint64_t moved = 0;
    std::uint64_t already_there = 0;
    float max_move = 0.0f;
};

DrapeResult land_on_target(Mesh& mesh, const std::vector<std::uint32_t>& vertices, Mesh& target,
                           const DrapeOptions& options);
DrapeResult land_on_visible_geometry(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                     const Document& document, const DrapeOptions& options);
// The nearest world distance along the ray to a surface of the items, below max_distance;
// HEIGHT (when given) receives the height of that surface's plane at the ray's plan point,
// where a landing vertex goes.
std::optional<float> cast_vertical_ray_through_nodes(const std::vector<VisibleMesh>& items,
                                                     Vec3 origin, Vec3 direction,
                                                     float max_distance,
                                                     float* height = nullptr);
// The ids that name alive vertices, ascending, each once.
std::vector<std::uint32_t> valid_vertex_ids(const Mesh& mesh,
                                           const std::vector<std::uint32_t>& vertices);

MoveResult set_vertices_z(Mesh& mesh, const std::vector<std::uint32_t>& vertices, float target_z,
                          float move_epsilon);
MoveResult project_vertices_onto_plane(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                       const Plane& plane, bool along_normal, float move_epsilon);

}  // namespace zelkor
