// Drawn-run closing: the loop, the path of other drawn curves back to the start, the stroke
// healer, and the dry-run scope.
#include "tools/drawn_run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <unordered_set>

#include "core/commands/cut_commands.h"
#include "core/commands/history.h"
#include "core/commands/shape_commands.h"
#include "core/edit/close_stroke.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

// The limit itself counts as near, and a NaN distance compares false, so such points never match.
bool near_point(Vec3 a, Vec3 b) {
    return distance(a, b) <= kRunPointTolerance;
}

// Guards the cell arithmetic: a NaN would pass through floor and clamp, and converting it to an
// integer is undefined.
bool finite_point(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The ends of the open drawn curves, filed by cell: a point within the tolerance of a query
// lies in one of the 27 cells around it, since a cell is twice the tolerance wide.
class CurveEndIndex {
  public:
    // Files each usable curve twice, once per end. The entries hold curve indices and the mesh is
    // kept by reference, so the mesh must outlive the index and its curves mustn't change while it
    // is in use.
    explicit CurveEndIndex(const Mesh& mesh) : mesh_(mesh) {
        const std::vector<Curve>& curves = mesh.curves();
        for (std::uint64_t i = 0; i < curves.size(); ++i) {
            const Curve& c = curves[i];
            if (!usable(c)) continue;
            add(c.points.front(), i);
            add(c.points.back(), i);
        }
        std::sort(entries_.begin(), entries_.end());
    }

    // The usable curves with an end within the tolerance of p, ascending, without repeats.
    void near(Vec3 p, std::vector<std::uint64_t>& out) const {
        out.clear();
        if (!finite_point(p)) return;
        const Cell c = cell_of(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const Cell k{c.x + dx, c.y + dy, c.z + dz};
                    // Id 0 is the smallest, so this entry sorts before or level with every real
                    // one in cell k, and the scan starts at the first of them.
                    auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{k, 0});
                    for (; it != entries_.end() && it->cell == k; ++it) {
                        const Curve& curve = mesh_.curves()[it->id];
                        // Tests the real distance, since a shared or neighbouring cell only makes
                        // a curve a candidate. Both ends are tested whichever one was filed here,
                        // so a short curve can be pushed twice; the sort and unique below remove
                        // the repeat.
                        if (near_point(curve.points.front(), p) ||
                            near_point(curve.points.back(), p)) {
                            out.push_back(it->id);
                        }
                    }
                }
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

  private:
    struct Cell {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t z = 0;
        // Compares x, then y, then z. The sort and lower_bound depend on this order, which keeps
        // the entries of one cell next to each other.
        auto operator<=>(const Cell&) const = default;
    };
    struct Entry {
        Cell cell;
        std::uint64_t id = 0;
        auto operator<=>(const Entry&) const = default;
    };

    // A closed curve has no free end to join, and a curve needs two points to lead anywhere.
    static bool usable(const Curve& c) {
        return c.alive && !c.closed && c.points.size() >= 2 && finite_point(c.points.front()) &&
               finite_point(c.points.back());
    }
    // Cells are 0.0002 wide: 0.0005 gives 2.5 and so cell 2, while -0.0001 gives -0.5 and so cell
    // -1. Floor rather than truncation keeps the cells around zero the same width. The clamp stays
    // well inside the 64-bit range, so the cast and the +1 and -1 steps in near() can't overflow.
    static std::int64_t coordinate_cell(float v) {
        const double q = std::floor(double(v) / (2.0 * kRunPointTolerance));
        // Far coordinates share the end cells; the distance test still decides.
        return std::int64_t(std::clamp(q, -4.0e18, 4.0e18));
    }
    static Cell cell_of(Vec3 p) {
        return {coordinate_cell(p.x), coordinate_cell(p.y), coordinate_cell(p.z)};
    }
    void add(Vec3 p, std::uint64_t id) { entries_.push_back({cell_of(p), id}); }

    const Mesh& mesh_;
    std::vector<Entry> entries_;
};

// State of one search. `visits` and `exhausted` are shared by the whole recursion, while `points`
// and `ids` are the current path, grown and cut back in place.
struct PathSearch {
    const Mesh& mesh;
    const CurveEndIndex& index;
    const std::unordered_set<std::uint64_t>& left_out;
    Vec3 to;
    std::uint64_t visits = 0;
    bool exhausted = false;

    bool step(Vec3 from, std::vector<Vec3>& points, std::vector<std::uint64_t>& ids) {
        if (ids.size() >= kCurvePathMaxCurves) return false;
        std::vector<std::uint64_t> candidates;
        index.near(from, candidates);
        for (std::uint64_t id : candidates) {
            // Counts each candidate looked at, also those skipped below, over the whole search and
            // not per level.
            if (++visits > kCurvePathBudget) {
                exhausted = true;
                return false;
            }
            // `ids` doubles as the visited list: a curve may appear once in a path, which stops
            // the search from going round in circles.
            if (left_out.count(id) != 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) {
                continue;
            }
            const std::vector<Vec3>& cp = mesh.curves()[id].points;
            const std::size_t before = points.size();
            if (near_point(cp.front(), from)) {
                // The joining point is already the last one on the path, so it is left out. From
                // B, a curve stored as C-D-B is walked backwards and appends D, C.
                points.insert(points.end(), cp.begin() + 1, cp.end());
            } else if (near_point(cp.back(), from)) {
                points.insert(points.end(), cp.rbegin() + 1, cp.rend());
            } else {
                continue;
            }
            ids.push_back(id);
            if (near_point(points.back(), to)) return true;
            if (step(points.back(), points, ids)) return true;
            // Returns without undoing this step; find_curve_path() cuts both lists back to their
            // old sizes.
            if (exhausted) return false;
            // Dead end: takes this curve and its points off again before the next candidate is
            // tried.
            ids.pop_back();
            points.resize(before);
        }
        return false;
    }
};

// Takes over the loop and the ids. With a history the command does the whole edit; without one the
// face is closed directly, and the curves are retired only once at least one face exists, so a
// failure leaves them alive.
bool made_loop_face(ToolContext& context, std::vector<Vec3>&& loop,
                    std::vector<std::uint64_t>&& ids, const std::string& label) {
    Mesh& mesh = *context.mesh;
    if (context.history != nullptr) {
        auto command = make_loop_face_command(mesh, std::move(loop), std::move(ids), label);
        CloseLoopIntoFaceCommand* raw = command.get();
        context.history->execute(std::move(command));
        return raw->face != -1;
    }
    const std::vector<std::uint32_t> faces =
        mesh.close_loop_into_faces(loop, kRunPointTolerance, kRunPointTolerance);
    if (faces.empty()) return false;
    for (std::uint64_t id : ids) {
        if (id < mesh.curves().size()) mesh.set_curves_alive(id, id + 1, false);
    }
    return true;
}

}  // namespace

std::unique_ptr<CloseLoopIntoFaceCommand> make_loop_face_command(
    Mesh& mesh, std::vector<Vec3> points, std::vector<std::uint64_t> curve_ids,
    const std::string& label) {
    return std::make_unique<CloseLoopIntoFaceCommand>(&mesh, std::move(points),
                                                      std::move(curve_ids), std::string(label), true);
}

void finish_tool_edit(ToolContext& context) {
    if (context.inference == nullptr || context.mesh == nullptr) return;
    rebuild_inference_with_index(*context.inference, *context.mesh);
    context.inference->anchor.reset();
}

bool find_curve_path(const Mesh& mesh, Vec3 from, Vec3 to,
                     const std::vector<std::uint64_t>& left_out, std::vector<Vec3>& path_points,
                     std::vector<std::uint64_t>& path_ids) {
    const CurveEndIndex index(mesh);
    const std::unordered_set<std::uint64_t> out(left_out.begin(), left_out.end());
    PathSearch search{mesh, index, out, to};
    const std::size_t points_before = path_points.size();
    const std::size_t ids_before = path_ids.size();
    // The caller's lists are extended during the search, so on failure they are trimmed to the
    // sizes noted above rather than cleared, which keeps what they held before.
    if (search.step(from, path_points, path_ids)) return true;
    path_points.resize(points_before);
    path_ids.resize(ids_before);
    return false;
}

bool heal_stroke_into_face(ToolContext& context, const std::vector<Vec3>& points,
                           const std::string& label) {
    if (context.mesh == nullptr || points.size() < 2) return false;
    bool made = false;
    if (context.history != nullptr) {
        auto command = std::make_unique<HealFacesCommand>(
            context.mesh, std::vector<Vec3>(points), std::string(label));
        HealFacesCommand* raw = command.get();
        context.history->execute(std::move(command));
        made = raw->result.ok;
    } else {
        made = close_stroke_into_face(*context.mesh, points).ok;
    }
    // Inference is rebuilt only after a successful heal, so callers needn't call
    // finish_tool_edit() again.
    if (made) finish_tool_edit(context);
    return made;
}

void orient_loop_to_face(Mesh& mesh, std::vector<Vec3>& loop) {
    if (loop.size() <= 2) return;
    // The Newell sum points along the loop's normal by its winding. If it points up while the
    // face's normal points down, the dot product below is negative and the loop is reversed.
    const Vec3 n = newell_sum(loop.data(), loop.size());
    // A loop without area has no direction to compare, so it keeps its order.
    if (length_squared(n) < 1e-12f) return;
    Aabb box;
    // One point is enough for the query: a face that holds the whole loop also holds its first
    // point.
    box.include_point(loop.front());
    for (std::uint32_t f : mesh.faces_touching_aabb(box)) {
        if (!mesh.face_alive(f)) continue;
        const bool holds = std::all_of(loop.begin(), loop.end(), [&](Vec3 p) {
            return mesh.face_contains_point(f, p, kRunPointTolerance);
        });
        if (!holds) continue;
        if (dot(n, mesh.face_normal(f).normal) < 0.0f) std::reverse(loop.begin(), loop.end());
        return;
    }
}

// Tries three ways in order: the run closes on itself, other drawn curves lead from its end back
// to its start, or the stroke healer takes it.
bool try_close_drawn_run(ToolContext& context, const std::vector<Vec3>& run,
                         const std::vector<std::uint64_t>& own_ids, const std::string& label) {
    if (context.mesh == nullptr || run.size() < 2) return false;
    std::vector<std::uint64_t> ids = own_ids;
    std::vector<Vec3> loop;
    const std::size_t n = run.size();
    // Four points are the least for a closed run: A-B-C-A gives the loop A-B-C. The repeated last
    // point is dropped, as the loop closes implicitly.
    if (n > 3 && near_point(run.back(), run.front())) {
        loop.assign(run.begin(), run.end() - 1);
    } else {
        std::vector<Vec3> path{run.back()};
        std::vector<std::uint64_t> path_ids;
        // The run's own curves are left out, or the search could simply walk back along them.
        if (find_curve_path(*context.mesh, run.back(), run.front(), own_ids, path, path_ids)) {
            loop.assign(run.begin(), run.end() - 1);
            // Each part gives up its last point, which the next one starts with. For a run A-B-C
            // and a curve C-D-A the path is C, D, A, and the loop becomes A, B, C, D.
            loop.insert(loop.end(), path.begin(), path.end() - 1);
            // The joining curves are consumed along with the run's own once the face is made.
            ids.insert(ids.end(), path_ids.begin(), path_ids.end());
        } else {
            return heal_stroke_into_face(context, run, label);
        }
    }
    if (loop.size() <= 2) return false;
    // Must come before the loop is moved into the command, which takes the winding as given.
    orient_loop_to_face(*context.mesh, loop);
    const bool made = made_loop_face(context, std::move(loop), std::move(ids), label);
    if (made) finish_tool_edit(context);
    return made;
}

DryRunScope::DryRunScope(Mesh& mesh) : mesh_(mesh) {
    journal_.begin(mesh);
}

// Rolls back on every way out of the scope, so a tool must copy any result it wants before then.
// The mesh has to outlive the scope.
DryRunScope::~DryRunScope() {
    journal_.rollback(mesh_);
}

}  // namespace zelkor
