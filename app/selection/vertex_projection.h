// The viewport pixel of every vertex of a mesh, projected once per mesh state, camera and
// viewport size and shared by every screen-space test (box, lasso). The projection runs as a
// parallel loop in chunks of 32768 vertices; a cached call costs a key comparison. UI thread
// only (the loop's chunks write their own index ranges).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/document/document.h"
#include "core/math/cut_away_plane.h"

namespace zelkor {

class Mesh;
struct ViewFrame;

// Indexed by vertex id, as long as the mesh's vertex array. x and y mean nothing where
// visible is 0 (the vertex is not in front of the eye); visible is 2 for a vertex in front of
// the eye that the section cut takes away, which the box tests pass over.
struct VertexScreenProjection {
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<std::uint8_t> visible;
    // The section's cut in the mesh's coordinates the arrays were made with, when one is on.
    std::optional<CutAwayPlane> cut;
};

inline constexpr std::uint8_t kVertexCutAway = 2;

// What the cached arrays were built from. Camera values are compared exactly, so a NaN
// never matches.
struct VertexProjectionKey {
    bool valid = false;
    const Mesh* mesh = nullptr;
    std::uint64_t serial = 0;
    std::uint32_t stamp = 0;
    std::uint64_t vertex_count = 0;
    Camera camera;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<CutAwayPlane> cut;
};

// The projection of MESH's vertices (dead ones too) with the active camera and the
// application's viewport size, the vertices the active section cuts away marked so: the one
// process-wide cache, valid until the next call.
const VertexScreenProjection& project_mesh_vertices(const Mesh& mesh);

// How often project_mesh_vertices projected rather than reused (for tests and benchmarks).
std::uint64_t vertex_projection_builds();

// The loop body: projects vertices [begin, end) of MESH with FRAME into OUT (already sized,
// its cut set).
void project_vertex_chunk(const ViewFrame& frame, const Mesh& mesh, std::uint64_t begin, std::uint64_t end,
                          VertexScreenProjection& out);

}  // namespace zelkor
