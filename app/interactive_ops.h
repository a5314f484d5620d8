// Small operations of the interactive tools: the points of an arc, the next
// free tag and group names, whether the user is navigating the view, the mesh
// that tools edit, and the point under the cursor on a face's plane.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/thicken_commands.h"
#include "core/document/document.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "tools/arc_points.h"

namespace zelkor {

struct AppState;

// "Tag", else "Tag1", "Tag2", ...: the first that no tag bears exactly.
std::string next_free_tag_name(const Document& document);

struct FreeGroupName {
    std::string name;
    std::uint64_t number = 0;
};
// "Group n" for the smallest n >= 1 that no node below the root bears.
FreeGroupName next_free_group_name(const Document& document);

// True while the middle button drags the view, or the left button drags in a
// view-navigation mode.
bool is_navigating(const AppState& state);

// The mesh the tools edit: the open container's, else the root mesh.
Mesh& active_mesh(AppState& state);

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
