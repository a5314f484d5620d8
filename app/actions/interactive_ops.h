// Small operations of the interactive tools: the points of an arc, the next free tag and
// group names, the amended last ring, the point under the cursor on a face's plane and the
// thicken command. The mesh that tools edit and the repaint request
// live with run_command, included here for the actions' callers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/run_command.h"
#include "core/commands/thicken_commands.h"
#include "core/document/document.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "tools/arc_points.h"

namespace zelkor {

struct AppState;
class CircleTool;
class PolygonTool;

// "Tag", else "Tag1", "Tag2", ...: the first that no tag bears exactly.
std::string next_free_tag_name(const Document& document);

struct FreeGroupName {
    std::string name;
    std::uint64_t number = 0;
};
// "Group n" for the smallest n >= 1 that no node below the root bears.
FreeGroupName next_free_group_name(const Document& document);

// A radius or side count typed right after the Circle (Polygon) tool placed its ring remakes
// that ring: false, with nothing touched, unless the tool holds a placed ring, the history
// still stands at `ring_commit_stamp` and something is done. Otherwise the ring's command is
// undone ("Undo: <label>"), the tool remakes the ring with the new values (the circle refuses
// a radius <= 1e-4 or fewer than 3 sides; the polygon refuses the radius and clamps the sides
// to 3..256), the edit is counted and the document marked modified. Returns the tool's answer;
// only a remade ring moves `ring_commit_stamp`, a refusal leaves the undo done.
bool amend_last_circle(AppState& state, CircleTool& tool, float radius, std::int32_t sides);
bool amend_last_polygon(AppState& state, PolygonTool& tool, float radius, std::int32_t sides);

// The point where the ray ORIGIN + t DIRECTION (t > 0) meets the plane of
// FACE (through its first corner, along its stored normal). False, with OUT
// untouched, for a face past the end or dead, a degenerate normal or ring, a
// ray along the plane (|d . n| < 1e-6) or a plane behind the eye.
bool cursor_point_on_face_plane(const Mesh& mesh, std::uint32_t face, Vec3 origin, Vec3 direction, Vec3& out);

// A thicken command over a copy of FACES whose label is LABEL instead of "Thicken" (the
// Push/Pull tool's "Push/Pull" when a typed distance pushes several faces as one shell).
std::unique_ptr<ThickenFacesCommand> make_thicken_command(Mesh* mesh,
                                                          const std::vector<std::uint32_t>& faces,
                                                          const ThickenOptions& options,
                                                          std::string label);

}  // namespace zelkor
