// Face Maker: finds every closed, flat loop that loose curves of a mesh form and makes one
// face per loop in one undoable step. Curve points are welded at 1e-4; loops are traced per
// candidate plane by turning to the neighbouring segment at every point, so each traced loop
// is one smallest region of that plane's linework. Cost: welding probes 27 cells per point;
// each candidate plane scans the segments once and walks each directed pair at most once.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/commands/command.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct LoopSegment {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::uint64_t curve = 0;
};

// The id of the end of the segment that is not `id`.
std::int32_t segment_other_end(const LoopSegment& segment, std::int32_t id);

// Positions welded at 1e-4: ids are dense from 0 in order of first appearance.
class PointWelder {
  public:
    static constexpr double kCell = 1e-4;
    static constexpr double kTolerance = 1e-4;

    // The first stored point within the tolerance (27 cells probed, x offset outermost,
    // insertion order within a cell), else the position as a new point.
    std::int32_t find_or_add(Vec3 position);
    Vec3 point(std::int32_t id) const { return points[std::size_t(id)]; }

    std::vector<Vec3> points;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells;
};

// The plane normal . x = d with a canonical sign of the unit normal.
struct LoopPlane {
    Vec3 normal;
    float d = 0.0f;
};

// The plane through three points; false when they are (nearly) collinear.
bool plane_through_points(Vec3 a, Vec3 b, Vec3 c, LoopPlane& out);
bool same_loop_plane(const LoopPlane& p, const LoopPlane& q);
bool is_on_loop_plane(const LoopPlane& plane, const PointWelder& welder, std::int32_t id);

struct CurveLoop {
    std::vector<Vec3> points;
    std::vector<std::uint64_t> curves;  // ascending, each once
    double area = 0.0;
    std::vector<std::int32_t> vertex_ids;
};

// Loop keys (ascending point ids): one key per loop whatever its start or direction.
class LoopKeySet {
  public:
    bool insert(std::vector<std::int32_t> key);

  private:
    std::set<std::vector<std::int32_t>> keys_;
};

// Directed pairs (from, to) that a walk has taken.
class DirectedEdgeSet {
  public:
    void insert(std::int32_t from, std::int32_t to) { pairs_.insert(pack(from, to)); }
    bool contains(std::int32_t from, std::int32_t to) const { return pairs_.count(pack(from, to)) > 0; }

  private:
    static std::uint64_t pack(std::int32_t from, std::int32_t to) {
        return std::uint64_t(std::uint32_t(from)) << 32 | std::uint32_t(to);
    }
    std::unordered_set<std::uint64_t> pairs_;
};

struct NewellNormal {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The unnormalised Newell normal of the loop's points.
NewellNormal loop_newell_normal(const CurveLoop& loop);
// Makes loops that share edges run them in opposite directions, horizontal groups face up
// and closed shells face out.
void orient_loops(std::vector<CurveLoop>& loops);

// The closed flat loops the mesh's curves form, starting from the listed curves; largest
// area first. Only reads the mesh.
std::vector<CurveLoop> find_edge_loops(const Mesh& mesh, const std::vector<std::uint64_t>& curves);

class FaceMakerCommand : public Command {
  public:
    FaceMakerCommand(Mesh* mesh, std::vector<std::uint64_t>&& curves)
        : mesh(mesh), curves(std::move(curves)) {}
    std::string label() const override { return "Face Maker"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return created_faces.empty(); }

    Mesh* mesh;
    std::vector<std::uint64_t> curves;
    std::vector<std::unique_ptr<Command>> children;
    std::vector<std::uint32_t> created_faces;
    bool ran = false;
};

}  // namespace zelkor
