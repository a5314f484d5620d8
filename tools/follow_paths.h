// Paths for the Follow Me tool: chaining selected edges or segments into one ordered path,
// choosing where a closed path starts, the inside test of a point against a mesh, and the
// carving route (a profile on a solid swept around a closed path on it and subtracted).
// The chaining walks are linear in the pairs (per-point pair lists; segment ends are welded
// through a grid of 1e-4 cells that finds the same first match as a scan).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/math/vec.h"
#include "tools/tool.h"

namespace zelkor {

using PathSegment = std::array<Vec3, 2>;

// The selected edges as one ordered chain of vertex positions; false on branches, on other
// than zero or two ends, on disconnected pieces and when fewer than two points result.
bool chain_edges(const Mesh& mesh, const std::vector<std::uint32_t>& edges, std::vector<Vec3>& points,
                 bool& closed);
// The same for loose segments whose ends weld within 1e-4.
bool chain_segments(const std::vector<PathSegment>& segments, std::vector<Vec3>& points, bool& closed);
// A closed path (cyclic, start not repeated) restarted so the sweep begins where the profile
// touches it; the result repeats its first point at the end.
std::vector<Vec3> orient_closed_path(const std::vector<Vec3>& points, Vec3 normal,
                                     std::optional<Vec3> center);
// Odd number of crossings of a fixed skew ray from the point.
bool point_inside_mesh(Mesh& mesh, Vec3 point);
// Sweeps the profile face around the closed path into a separate solid and subtracts it from
// the mesh in one undoable step; false, with nothing left in the history, when any check
// fails or the subtraction does not remove about the swept volume or leaves the mesh open.
bool carve_along_closed_path(ToolContext& context, std::uint32_t profile, const std::vector<Vec3>& path);

}  // namespace zelkor
