// Closing what the drawing tools draw: a run that ends where it began, or whose ends other
// drawn curves join, becomes a face; otherwise the stroke healer closes it against edges
// that already bound faces. Also the orientation of a new loop to the face it lies on and
// the scope in which a tool tries a mesh edit and rolls it back. UI thread only.
// Costs: find_curve_path indexes the curve ends once per call (O(curves)) and visits at
// most kCurvePathBudget curves; the rest is the commands' own cost.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/journal.h"

namespace zelkor {

class Mesh;
class CloseLoopIntoFaceCommand;
struct ToolContext;

// Points closer than this are one point when runs are closed.
inline constexpr float kRunPointTolerance = 1e-4f;
// The longest chain of drawn curves a path may follow.
inline constexpr std::size_t kCurvePathMaxCurves = 16;
// Curves a path search may look at before it gives up: a dense web of drawn lines split at
// their crossings branches at every junction, so depth alone does not bound the search.
inline constexpr std::uint64_t kCurvePathBudget = 100000;

// True when a face was made from the run (own_ids: the curves the run itself added).
bool try_close_drawn_run(ToolContext& context, const std::vector<Vec3>& run,
                         const std::vector<std::uint64_t>& own_ids, const std::string& label);

// Depth-first search for a chain of alive open drawn curves from `from` to `to`, leaving
// out the given ids. On true, path_points and path_ids hold the path (extended from what
// they held); on false they are as they were.
bool find_curve_path(const Mesh& mesh, Vec3 from, Vec3 to,
                     const std::vector<std::uint64_t>& left_out, std::vector<Vec3>& path_points,
                     std::vector<std::uint64_t>& path_ids);

// Hands the stroke to the healer (through the history when there is one); true when a face
// was made.
bool heal_stroke_into_face(ToolContext& context, const std::vector<Vec3>& points,
                           const std::string& label);

// Reverses the loop when the first alive face that holds all of it faces the other way.
void orient_loop_to_face(Mesh& mesh, std::vector<Vec3>& loop);

// Records every edit of the mesh from construction and takes it all back when it ends,
// also when it is left by an exception.
class DryRunScope {
  public:
    explicit DryRunScope(Mesh& mesh);
    ~DryRunScope();
    DryRunScope(const DryRunScope&) = delete;
    DryRunScope& operator=(const DryRunScope&) = delete;

  private:
    Mesh& mesh_;
    MeshEditJournal journal_;
};

// A command that closes the points into a face, consuming the curves, ordered upward.
std::unique_ptr<CloseLoopIntoFaceCommand> make_loop_face_command(
    Mesh& mesh, std::vector<Vec3> points, std::vector<std::uint64_t> curve_ids,
    const std::string& label);

// Rebuilds the context's inference cache and ends its anchor after a tool made its edit.
void finish_tool_edit(ToolContext& context);

}  // namespace zelkor
