// Landing vertices on surfaces, setting them to a level and projecting them onto a plane.
#include "generators/vertex_landing.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/document/document.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Moves selected mesh vertices to new positions: down or up onto another mesh or the document's
// visible geometry, to one height, or onto a plane. Each entry point checks its input, reduces the
// selection to live, distinct vertices, gathers the moves and hands them to the mesh in one batch,
// so a refusal leaves the mesh as it was. Both landing forms share one routine and differ in the
// ray cast they pass to it. For visible geometry, nodes are prepared once and filed in a plan
// grid, then each ray is taken into a node's own space and the hit brought back to world space.
constexpr const char* kBadEpsilon = "move epsilon is negative or not a number";
constexpr const char* kNoValidVertex = "every selected vertex is dead or out of range";

bool usable_epsilon(float e) {
    // NaN fails the first comparison and infinity the second test. Zero is allowed and means that
    // any change at all counts as a move.
    return e >= 0.0f && std::isfinite(e);
}

// Sets the refusal text on a result record and hands it back.
template <typename Result>
Result refuse_landing(Result& r, const char* message) {
    r.message = message;
    return r;
}

// Where a vertical ray meets a surface: its distance along the ray and the height of the
// surface's plane at the ray's plan point.
struct SurfaceHit {
    float distance = 0.0f;
    float z = 0.0f;
};

// The height at (x, y) of the plane of FACE, its corners placed by WORLD (when given). A face
// whose corners share one height gives that height exactly, so a vertex dropped onto a level
// plane lands on it and not a rounding step above it; a sloped face's height is worked out in
// double from its Newell normal. FALLBACK for a vertical face or a ring that cannot be read.
float height_on_face(const Mesh& mesh, std::uint32_t face, const Mat4* world, double x, double y,
                     float fallback) {
    // The two buffers stay with the thread, so a run of many rays does not allocate anew for each
    // hit.
    thread_local std::vector<std::uint32_t> ring;
    mesh.face_vertices_into(face, ring);
    if (ring.size() < 3) return fallback;
    thread_local std::vector<Vec3> points;
    points.clear();
    for (std::uint32_t v : ring) {
        if (v >= mesh.vertices().size()) return fallback;
        const Vec3 p = mesh.vertices()[v].position();
        // Corners are placed in world space before the normal is summed, so the plane and the
        // query point x, y share one space even when the node is rotated or scaled.
        points.push_back(world ? world->transform_point(p) : p);
    }
    const float level = points[0].z;
    if (std::all_of(points.begin(), points.end(), [&](Vec3 p) { return p.z == level; })) {
        return level;
    }
    // Newell's sum runs over every edge, so it copes with rings whose first corners are collinear.
    // The coordinates are widened before subtracting, to keep the small differences of large
    // values.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 a = points[i], b = points[(i + 1) % points.size()];
        nx += (double(a.y) - b.y) * (double(a.z) + b.z);
        ny += (double(a.z) - b.z) * (double(a.x) + b.x);
        nz += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    // The limit is relative to the normal's length, so the face's size does not matter. The
    // negated form also sends a zero-area ring (0 > 0) and a NaN sum to the fallback.
    if (!(std::fabs(nz) > 1e-9 * std::sqrt(nx * nx + ny * ny + nz * nz))) return fallback;
    const Vec3 q = points[0];
    // Solves the plane equation for z. With normal (-1, 0, 1) through the origin, x = 2 gives z =
    // 0 - (-2) / 1 = 2.
    const double z = q.z - (nx * (x - q.x) + ny * (y - q.y)) / nz;
    return std::isfinite(z) ? static_cast<float>(z) : fallback;
}

// The landing shared by the two forms; cast gives the hit on a surface or nothing.
DrapeResult land(Mesh& mesh, const std::vector<std::uint32_t>& vertices, const DrapeOptions& o,
                 const std::function<std::optional<SurfaceHit>(Vec3, Vec3)>& cast) {
    DrapeResult r;
    if (vertices.empty()) {
        r.message = "no vertices selected";
        return r;
    }
    // The comparisons are negated so that NaN is refused too; the isfinite test then catches
    // infinity. These checks come before any cast, as the callers have already built their reach
    // from the same options.
    if (!(o.search_offset >= 0.0f) || !std::isfinite(o.search_offset)) {
        r.message = "search offset is negative or not a number";
        return r;
    }
    if (!(o.search_distance > 0.0f) || !std::isfinite(o.search_distance)) {
        r.message = "search distance is not a positive number";
        return r;
    }
    if (!usable_epsilon(o.move_epsilon)) return refuse_landing(r, kBadEpsilon);
    const std::vector<std::uint32_t> valid = valid_vertex_ids(mesh, vertices);
    if (valid.empty()) return refuse_landing(r, kNoValidVertex);
    // Counted after dead, out-of-range and repeated ids are gone, so it can be smaller than the
    // selection.
    r.considered = valid.size();
    const float d = o.up ? 1.0f : -1.0f;
    const Vec3 direction{0.0f, 0.0f, d};
    std::vector<VertexMove> moves;
    bool hit_any = false;
    for (const std::uint32_t v : valid) {
        const Vec3 p = mesh.vertices()[v].position();
        // A vertex without finite coordinates has no ray to cast. It is counted as missed and the
        // others still land.
        if (!is_finite(p)) {
            ++r.missed;
            continue;
        }
        // The ray starts behind the vertex, against the direction of travel. Going down from z = 5
        // with an offset of 2 it starts at z = 7, so a surface at 6, just above the vertex, can
        // still catch it.
        const Vec3 start{p.x, p.y, p.z - d * o.search_offset};
        const std::optional<SurfaceHit> hit = cast(start, direction);
        if (!hit) {
            ++r.missed;
            continue;
        }
        const float h = hit->z;
        if (!hit_any) {
            // The height range takes in every hit, including vertices that turn out to be in place
            // already. The first hit sets both ends, so the zero defaults do not leak into the
            // range.
            r.hit_z_min = r.hit_z_max = h;
            hit_any = true;
        } else {
            r.hit_z_min = std::min(r.hit_z_min, h);
            r.hit_z_max = std::max(r.hit_z_max, h);
        }
        const float change = std::fabs(h - p.z);
        // A change equal to the epsilon counts as in place. With an epsilon of 0 only an exact
        // match stays.
        if (!(change > o.move_epsilon)) {
            ++r.already_on_target;
            continue;
        }
        moves.push_back({v, {p.x, p.y, h}});
        r.max_move = std::max(r.max_move, change);
    }
    // Failure means that no ray hit anything. If rays hit but all the vertices were already on
    // target, the call succeeds with moved = 0.
    if (!hit_any) {
        r.message = o.up ? "no selected vertex has any surface above it"
                         : "no selected vertex has any surface below it";
        r.max_move = 0.0f;
        return r;
    }
    // Positions are written only after the last ray, so no vertex's landing depends on another's
    // move.
    mesh.apply_vertex_moves(moves);
    r.moved = moves.size();
    r.ok = true;
    return r;
}

}  // namespace

// Returns ids sorted and without repeats, so each vertex is moved and counted once and the order
// of the selection has no effect.
std::vector<std::uint32_t> valid_vertex_ids(const Mesh& mesh,
                                                   const std::vector<std::uint32_t>& vertices) {
    std::vector<std::uint32_t> out;
    out.reserve(vertices.size());
    for (const std::uint32_t v : vertices) {
        if (v < mesh.vertices().size() && mesh.vertices()[v].alive) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

DrapeResult land_on_target(Mesh& mesh, const std::vector<std::uint32_t>& vertices, Mesh& target,
                           const DrapeOptions& o) {
    DrapeResult r;
    if (&target == &mesh) {
        r.message = "target is the mesh being draped";
        return r;
    }
    if (target.count_alive_faces() == 0) {
        r.message = "target has no faces to land on";
        return r;
    }
    // The search distance is meant from the vertex, but the ray starts the offset further back, so
    // both are added. A distance of 10 with an offset of 2 gives a reach of 12, ending 10 past the
    // vertex.
    const float reach = o.search_distance + o.search_offset;
    return land(mesh, vertices, o, [&](Vec3 origin, Vec3 direction) -> std::optional<SurfaceHit> {
        float t = -1.0f;
        const std::uint32_t face = target.pick_face(origin, direction, &t);
        if (face == kNoId) return std::nullopt;
        // A hit practically at the ray's start is not taken, nor is a NaN distance. A hit exactly
        // at the reach still counts.
        if (!(t > 0.0001f) || t > reach) return std::nullopt;
        const float along = origin.z + direction.z * t;
        // No world matrix is passed, because the target's coordinates are used as they are, in the
        // same space as the draped mesh. The height along the ray is the fallback when the face's
        // plane gives none.
        return SurfaceHit{t, height_on_face(target, face, nullptr, origin.x, origin.y, along)};
    });
}

namespace {

// One node readied for vertical rays: its inverse is taken once, not once per ray.
struct PreparedNode {
    Mat4 world;
    Mat4 inverse;
    Mesh* mesh = nullptr;
    Aabb local;
};

// Each item's mesh must be non-null, as it is dereferenced unchecked. Nodes without bounds are
// left out, so the result can be shorter than the input and its indices need not match.
std::vector<PreparedNode> prepare_nodes(const std::vector<VisibleMesh>& items) {
    std::vector<PreparedNode> out;
    out.reserve(items.size());
    for (const VisibleMesh& item : items) {
        // The spatial index is built on first use; the node's geometry itself is not changed.
        Mesh& mesh = const_cast<Mesh&>(*item.mesh);
        Aabb box;
        if (!mesh.indexed_bounds(box)) continue;  // nothing in it can be hit
        out.push_back({item.world, item.world.inverse(), &mesh, box});
    }
    return out;
}

// The world distance along the ray to the node's surface, and the height there, when it is
// nearer than best.
std::optional<SurfaceHit> cast_into_node(const PreparedNode& node, Vec3 origin, Vec3 direction,
                                         float best) {
    const Vec3 lo = node.inverse.transform_point(origin);
    // The direction is not brought back to unit length, so a scaled node gives local distances
    // that differ from world ones; the world distance is measured again further down.
    const Vec3 ld = node.inverse.transform_vector(direction);
    // A transform that squashes the direction to almost nothing leaves no usable ray.
    if (length_squared(ld) < 1e-24f) return std::nullopt;
    // The ray is cut against the box's three pairs of planes, keeping the stretch inside all of
    // them, so that a node it misses costs no face search.
    float enter = -1e30f, leave = 1e30f;
    bool apart = false;
    const Aabb& box = node.local;
    const float o3[3] = {lo.x, lo.y, lo.z}, d3[3] = {ld.x, ld.y, ld.z};
    const float lo3[3] = {box.min.x, box.min.y, box.min.z}, hi3[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3 && !apart; ++k) {
        // The ray runs parallel to this pair of planes. It can meet the box only if it starts
        // between them, and dividing by the tiny component is avoided.
        if (std::fabs(d3[k]) < 1e-12f) {
            apart = o3[k] < lo3[k] || o3[k] > hi3[k];
            continue;
        }
        float t0 = (lo3[k] - o3[k]) / d3[k], t1 = (hi3[k] - o3[k]) / d3[k];
        // A ray going the negative way meets the far plane first. From z = 10 downwards into a box
        // from 0 to 4, t0 = 10 and t1 = 6 are swapped to enter at 6 and leave at 10.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        apart = enter > leave;
    }
    // A negative leave puts the whole box behind the start. A start inside the box has a negative
    // enter but still goes on to the face search.
    if (apart || leave < 0.0f) return std::nullopt;
    float t = -1.0f;
    const std::uint32_t face = node.mesh->pick_face(lo, ld, &t);
    if (face == kNoId) return std::nullopt;
    const Vec3 world_hit = node.world.transform_point(lo + ld * t);
    // Distances from nodes of different scale can be compared only in world units. The dot product
    // gives that length when the direction has length 1.
    const float distance = dot(world_hit - origin, direction);
    // The hit must be strictly nearer than best, so on a tie the node tried first stays, and a hit
    // exactly at the starting limit is refused.
    if (!(distance > 0.0001f) || !(distance < best)) return std::nullopt;
    return SurfaceHit{distance,
                      height_on_face(*node.mesh, face, &node.world, origin.x, origin.y, world_hit.z)};
}

// Nodes filed by the plan cells their world boxes cover, so a vertical ray tests only the
// nodes above and below its own point. The answer is the nearest distance, which does not
// depend on the order the candidates are tried in, so it is the plain scan's answer.
class VerticalRayGrid {
public:
    explicit VerticalRayGrid(std::vector<PreparedNode> nodes) : nodes_(std::move(nodes)) {
        std::vector<Aabb> boxes(nodes_.size());
        Aabb all;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            boxes[i] = padded_world_box(nodes_[i]);
            if (!boxes[i].is_empty()) all.expand(boxes[i]);
        }
        const std::size_t n = nodes_.size();
        // The grid has about as many cells as there are nodes: 100 nodes give 10 by 10. The clamp
        // keeps at least one cell and at most 1024 to a side.
        side_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(double(n))), 1, 1024);
        if (all.is_empty()) {
            for (std::size_t i = 0; i < n; ++i) everywhere_.push_back(std::uint32_t(i));
            // A side of zero tells cast that there are no cells to look in; all nodes are then on
            // the everywhere list.
            side_ = 0;
            return;
        }
        min_x_ = all.min.x;
        min_y_ = all.min.y;
        // The floor keeps the cell size above zero, since cell_of divides by it.
        cell_x_ = std::max((double(all.max.x) - min_x_) / double(side_), 1e-30);
        cell_y_ = std::max((double(all.max.y) - min_y_) / double(side_), 1e-30);
        cells_.assign(side_ * side_, {});
        // A node covering more than a quarter of the cells goes on the everywhere list instead of
        // being copied into them all. On a 10 by 10 grid the limit is 25: a node over 5 by 6 cells
        // is listed, one over 4 by 4 is filed. The minimum of 16 means that grids up to 4 by 4
        // file every bounded node.
        const std::size_t wide = std::max<std::size_t>(side_ * side_ / 4, 16);
        for (std::size_t i = 0; i < n; ++i) {
            const Aabb& b = boxes[i];
            if (b.is_empty()) {
                everywhere_.push_back(std::uint32_t(i));
                continue;
            }
            const std::size_t x0 = cell_of(b.min.x, min_x_, cell_x_), x1 = cell_of(b.max.x, min_x_, cell_x_);
            const std::size_t y0 = cell_of(b.min.y, min_y_, cell_y_), y1 = cell_of(b.max.y, min_y_, cell_y_);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > wide) {
                everywhere_.push_back(std::uint32_t(i));
                continue;
            }
            for (std::size_t y = y0; y <= y1; ++y) {
                // A node may be in many cells, but a ray reads one cell, and no node is both in a
                // cell and on the everywhere list, so no node is tested twice for a vertical ray.
                for (std::size_t x = x0; x <= x1; ++x) cells_[y * side_ + x].push_back(std::uint32_t(i));
            }
        }
    }

    // Each accepted hit lowers best, so later nodes must beat it.
    std::optional<SurfaceHit> cast(Vec3 origin, Vec3 direction, float max_distance) const {
        float best = max_distance;
        std::optional<SurfaceHit> found;
        const auto take = [&](std::uint32_t i) {
            if (const std::optional<SurfaceHit> h = cast_into_node(nodes_[i], origin, direction, best)) {
                best = h->distance;
                found = h;
            }
        };
        // Only a vertical ray keeps one plan point for its whole length and so stays in one cell.
        // Any other direction, or a plan point that is not finite, falls back to testing all the
        // nodes.
        const bool vertical = direction.x == 0.0f && direction.y == 0.0f;
        if (!vertical || !std::isfinite(origin.x) || !std::isfinite(origin.y)) {
            for (std::uint32_t i = 0; i < nodes_.size(); ++i) take(i);
        } else {
            for (const std::uint32_t i : everywhere_) take(i);
            // Outside the grid no filed box can be met, so only the everywhere list counts.
            // Without this test cell_of would clamp the point into a border cell for no gain.
            if (side_ > 0 && inside(origin.x, min_x_, cell_x_) && inside(origin.y, min_y_, cell_y_)) {
                const std::size_t x = cell_of(origin.x, min_x_, cell_x_);
                const std::size_t y = cell_of(origin.y, min_y_, cell_y_);
                for (const std::uint32_t i : cells_[y * side_ + x]) take(i);
            }
        }
        return found;
    }

private:
    // The world box of the node's local box, widened so that rounding in the transforms can
    // never put a hit outside it; a box that is not finite means "test this node always".
    static Aabb padded_world_box(const PreparedNode& node) {
        Aabb b = node.local.transformed(node.world);
        // The empty box is the signal for the constructor to put the node on the everywhere list.
        if (!is_finite(b.min) || !is_finite(b.max)) return Aabb{};
        const float scale = std::max({std::fabs(b.min.x), std::fabs(b.max.x), std::fabs(b.min.y),
                                      std::fabs(b.max.y), std::fabs(b.min.z), std::fabs(b.max.z)});
        // The padding grows with the coordinates, as float rounding does: values up to 1000 give
        // 0.1001. The constant part still widens a box at the origin or a perfectly flat one.
        const float pad = scale * 1e-4f + 1e-4f;
        b.min = b.min - Vec3{pad, pad, pad};
        b.max = b.max + Vec3{pad, pad, pad};
        return b;
    }
    bool inside(float v, double lo, double cell) const {
        // The far edge counts as inside; cell_of then places it in the last cell.
        return double(v) >= lo && double(v) <= lo + cell * double(side_);
    }
    std::size_t cell_of(float v, double lo, double cell) const {
        const double k = std::floor((double(v) - lo) / cell);
        // Negative values, NaN and the first cell all end here, before the cast to an unsigned
        // type. At the other end, with 10 cells of size 2 from 0, v = 20 gives k = 10, cut to 9.
        // The side must not be zero, or side_ - 1 would wrap round.
        if (!(k > 0.0)) return 0;
        return std::min(static_cast<std::size_t>(k), side_ - 1);
    }

    // Cells and the everywhere list hold indices into this vector, so its order must not change
    // after construction.
    std::vector<PreparedNode> nodes_;
    // Row by row: cell (x, y) is at y * side_ + x.
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> everywhere_;
    std::size_t side_ = 0;
    double min_x_ = 0.0, min_y_ = 0.0, cell_x_ = 1.0, cell_y_ = 1.0;
};

}  // namespace

// Casts one ray by trying every node, preparing them all again on each call, so many rays are
// better served by the grid. The direction should be vertical and of unit length, because the
// height is read at the origin's plan point. The height is left untouched when nothing is hit.
std::optional<float> cast_vertical_ray_through_nodes(const std::vector<VisibleMesh>& items,
                                                     Vec3 origin, Vec3 direction,
                                                     float max_distance, float* height) {
    float best = max_distance;
    std::optional<SurfaceHit> found;
    for (const PreparedNode& node : prepare_nodes(items)) {
        if (const std::optional<SurfaceHit> h = cast_into_node(node, origin, direction, best)) {
            best = h->distance;
            found = h;
        }
    }
    if (!found) return std::nullopt;
    if (height != nullptr) *height = found->z;
    return found->distance;
}

DrapeResult land_on_visible_geometry(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                     const Document& document, const DrapeOptions& o) {
    DrapeResult r;
    std::vector<VisibleMesh> all, items;
    document.collect_visible_meshes(all, o.stands_in_for_root ? &mesh : nullptr);
    for (const VisibleMesh& item : all) {
        // The draped mesh is left out wherever it occurs in the document, so vertices cannot land
        // on their own faces.
        if (item.mesh == nullptr || item.mesh == &mesh || item.mesh->count_alive_faces() == 0) {
            continue;
        }
        items.push_back(item);
    }
    if (items.empty()) {
        r.message = "the document has no other visible geometry to land on";
        return r;
    }
    const float reach = o.search_distance + o.search_offset;
    std::optional<VerticalRayGrid> grid;  // filed on the first ray, after the checks
    return land(mesh, vertices, o, [&](Vec3 origin, Vec3 direction) {
        // Building the grid here means that a call refused by the checks in land does not pay for
        // inverses and boxes. Later rays reuse it.
        if (!grid) grid.emplace(prepare_nodes(items));
        return grid->cast(origin, direction, reach);
    });
}

MoveResult set_vertices_z(Mesh& mesh, const std::vector<std::uint32_t>& vertices, float target_z,
                          float move_epsilon) {
    MoveResult r;
    if (vertices.empty()) {
        r.message = "no vertices selected";
        return r;
    }
    if (!std::isfinite(target_z)) {
        r.message = "target Z is not a number";
        return r;
    }
    if (!usable_epsilon(move_epsilon)) return refuse_landing(r, kBadEpsilon);
    const std::vector<std::uint32_t> valid = valid_vertex_ids(mesh, vertices);
    if (valid.empty()) return refuse_landing(r, kNoValidVertex);
    r.considered = valid.size();
    std::vector<VertexMove> moves;
    for (const std::uint32_t v : valid) {
        // The reference into the mesh stays good because nothing changes the mesh until the batch
        // after the loop.
        const Vertex& p = mesh.vertices()[v];
        const float e = std::fabs(target_z - p.z);
        if (!(e > move_epsilon)) {
            ++r.already_there;
            continue;
        }
        // x and y are copied, never recomputed, so they stay bit for bit.
        moves.push_back({v, {p.x, p.y, target_z}});
        r.max_move = std::max(r.max_move, e);
    }
    // The batch may be empty. A selection already at the level is a success with moved = 0.
    mesh.apply_vertex_moves(moves);
    r.moved = moves.size();
    r.ok = true;
    return r;
}

MoveResult project_vertices_onto_plane(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                       const Plane& plane, bool along_normal, float move_epsilon) {
    MoveResult r;
    if (vertices.empty()) {
        r.message = "no vertices selected";
        return r;
    }
    if (!is_finite(plane.point) || !is_finite(plane.normal)) {
        r.message = "plane has a coordinate that is not a number";
        return r;
    }
    const Vec3 n = plane.normal;
    // The plane normal is expected to have unit length, since v - n * d below lands on the plane
    // only then. This test refuses zero and short normals, up to a length of about 0.707.
    if (!(length_squared(n) > 0.5f)) {
        r.message = "plane normal is degenerate";
        return r;
    }
    if (!usable_epsilon(move_epsilon)) return refuse_landing(r, kBadEpsilon);
    // The vertical form divides by n.z, so a plane this steep would throw vertices about a
    // thousand units up or down for each unit of plan distance. Moving along the normal has no
    // such division.
    if (!along_normal && std::fabs(n.z) < 0.001f) {
        r.message = "plane is within 0.06 degrees of vertical; use along-normal instead";
        return r;
    }
    const std::vector<std::uint32_t> valid = valid_vertex_ids(mesh, vertices);
    if (valid.empty()) return refuse_landing(r, kNoValidVertex);
    r.considered = valid.size();
    const Vec3 p = plane.point;
    std::vector<VertexMove> moves;
    for (const std::uint32_t id : valid) {
        const Vec3 v = mesh.vertices()[id].position();
        Vec3 target;
        if (along_normal) {
            // d is the signed distance from the plane, so vertices on either side move towards it.
            // For the plane z = 3 with normal (0, 0, 1), a vertex at z = 5 has d = 2 and ends at
            // 3.
            const float d = dot(v - p, n);
            target = v - n * d;
        } else {
            // Keeps x and y and solves the plane equation for z. With normal (0.6, 0, 0.8) through
            // the origin, x = 4 gives z = -2.4 / 0.8 = -3.
            target = {v.x, v.y, p.z - ((v.x - p.x) * n.x + (v.y - p.y) * n.y) / n.z};
        }
        const float distance = length(target - v);
        // One vertex without a finite landing point refuses the whole call, unlike land, which
        // counts such a vertex as missed. The moves gathered so far are dropped and the mesh is
        // unchanged, though the counts in the result may already be partly filled.
        if (!is_finite(target) || !std::isfinite(distance)) {
            r.message = "a selected vertex does not land on this plane in finite coordinates";
            return r;
        }
        if (!(distance > move_epsilon)) {
            ++r.already_there;
            continue;
        }
        moves.push_back({id, target});
        r.max_move = std::max(r.max_move, distance);
    }
    mesh.apply_vertex_moves(moves);
    r.moved = moves.size();
    r.ok = true;
    return r;
}

}  // namespace zelkor
