// The orthographic drawing set: four elevations (front, back, left, right) by back-face
// culling with a depth per line end, plus the plan of build_plan, for a mesh or for one node
// of a document in world coordinates. Read-only. Exact for a closed convex solid, an
// approximation for anything concave. Cost: linear in the ring edges (duplicates are found
// through a hash table over the quantised line keys, keeping the earliest line of each key).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/plan.h"

namespace zelkor {

enum class OrthoView : std::uint8_t { front = 0, back = 1, left = 2, right = 3, top = 4 };

// "front", "back", "left", "right", "top"; any other value "front".
std::string_view ortho_view_name(OrthoView view);

// One projected line: x = p.r, y = p.u, depth = p.d (larger is farther from the viewer).
struct OrthoLine {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float depth1 = 0.0f, depth2 = 0.0f;
    std::uint32_t face = 0;
};

struct OrthoSheet {
    OrthoView view = OrthoView::front;
    Vec3 d{0.0f, 1.0f, 0.0f};  // the way the viewer looks
    Vec3 r{1.0f, 0.0f, 0.0f};  // screen x
    Vec3 u{0.0f, 0.0f, 1.0f};  // screen y
    std::vector<OrthoLine> lines;
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
    bool has_bounds = false;
    std::uint64_t faces_considered = 0;
    std::uint64_t front = 0;    // n.d below -1e-6
    std::uint64_t back = 0;     // n.d above 1e-6
    std::uint64_t edge_on = 0;  // in between
    std::uint64_t raw_lines = 0;
    std::uint64_t degenerate = 0;
    std::uint64_t duplicate = 0;
    float depth_min = 0.0f, depth_max = 0.0f;
};

struct OrthoSetOptions {
    bool cull_backfaces = true;
    float weld_tol = 0.0001f;  // the degenerate-line threshold and the duplicate grid, metres
    bool include_plan = true;
    PlanSettings plan;  // cut height 1.2 m by default
};

struct OrthoSet {
    bool ok = false;
    std::string_view error;  // the first failed precondition; empty when ok
    OrthoSheet sheets[4];    // front, back, left, right
    PlanDrawing plan;        // build_plan's lines, hatch rings, height and statistics
    bool has_plan = false;
    std::uint64_t source_faces = 0;
    Aabb bounds;  // of the source mesh's alive vertices; the empty box until known

    OrthoSet();
};

OrthoSet build_ortho_set(const Mesh& mesh, const OrthoSetOptions& options);
// The set of NODE's shown geometry (everything below it) placed in world coordinates; the
// views stay on the world axes whatever the node's transform.
OrthoSet build_ortho_set_for_node(const Document& document, const SceneNode* node,
                                  const OrthoSetOptions& options);
// One sheet; a weld tolerance that is not finite or not above 0 counts as 0.0001.
OrthoSheet build_ortho_sheet(const Mesh& mesh, OrthoView view, const OrthoSetOptions& options);

}  // namespace zelkor
