// The planar polygon kernel: plane frames and ring measures, the principal-axis box fit,
// triangulation of rings with holes, ring offset, the planar face rebuild from 2-D segments and
// the split of regions with holes into simple polygons. Every function is pure (values in,
// values out, no state kept); costs are stated beside each entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// A 2-D point or vector in plane coordinates.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Maps between a 3-D plane and 2-D plane coordinates. Valid when normal's squared length > 0.5;
// the builders return the default frame (zero normal) when they cannot make one.
struct PlaneFrame {
    Vec3 origin{0.0f, 0.0f, 0.0f};
    Vec3 normal{0.0f, 0.0f, 0.0f};
    Vec3 u{1.0f, 0.0f, 0.0f};
    Vec3 v{0.0f, 1.0f, 0.0f};

    // Frame of the plane through point; u follows world X (or Y for planes facing X).
    static PlaneFrame from_plane(Vec3 point, Vec3 normal);
    // Frame of a 3-D ring: Newell mean and normal, u along the first usable edge.
    static PlaneFrame from_ring(const std::vector<Vec3>& points);
    Vec2 to_local(Vec3 p) const;
    Vec3 to_world(Vec2 q) const;
    // True when the frame has a usable normal (squared length above 0.5).
    bool has_normal() const;
    // (p - origin) . normal in 32-bit floats: the signed distance from the plane.
    float signed_distance(Vec3 p) const { return dot(p - origin, normal); }
};

// Principal-axis box: axis0 has the largest spread, the axes form a right-handed frame.
struct OrientedBox {
    Vec3 centre{0.0f, 0.0f, 0.0f};
    Vec3 axis0{0.0f, 0.0f, 0.0f};
    Vec3 axis1{0.0f, 0.0f, 0.0f};
    Vec3 axis2{0.0f, 0.0f, 0.0f};
    Vec3 half_extents{0.0f, 0.0f, 0.0f};

    // Per-axis factors that bring the full extents to target (axes with target <= 0, a target
    // that is not a number, or an extent not above epsilon keep factor 1).
    Vec3 scale_to_size(Vec3 target, float epsilon) const;
};

// Signed area of a ring (positive counter-clockwise); products summed in doubles.
float signed_area_2d(const std::vector<Vec2>& ring);
// Signed area of one triangle in floats; positive when a, b, c run counter-clockwise.
float triangle_signed_area_2d(Vec2 a, Vec2 b, Vec2 c);
// Fits the principal-axis box of count points; false (box untouched) for fewer than three
// points, points without spread or a failed eigen decomposition.
bool fit_oriented_box(const Vec3* points, size_t count, OrientedBox& out);
// Eigen decomposition of a symmetric 3x3 matrix (nine floats, row by row) by cyclic Jacobi
// rotations; eigenvalues largest first. False when an element is infinite or not a number.
bool symmetric_eigen3(const float matrix[9], float eigenvalues[3], Vec3 eigenvectors[3]);
// Same plane: normals (not normalised here) agree within 0.999999 and offsets within 1e-4.
bool planes_equal(Vec3 normal_a, float w_a, Vec3 normal_b, float w_b);

// One triangle as indices into the outer ring's points followed by each hole ring's points.
struct TriangleIndices {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    friend bool operator==(const TriangleIndices&, const TriangleIndices&) = default;
};

// Strictly convex ring test (either orientation); the fan shortcuts use it.
bool is_convex_ring_2d(const std::vector<Vec2>& ring);
bool is_convex_ring_3d(const std::vector<Vec3>& ring);
// is_convex_ring_3d of the ring (a, b, c), or (a, b, c, d): the same answer without the
// ring's storage.
bool is_convex_triangle_3d(Vec3 a, Vec3 b, Vec3 c);
bool is_convex_quad_3d(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
// Ear clipping of an outer ring with holes; triangles run in the outer ring's rotational sense.
// Empty when nothing can be triangulated. Near n log n on large inputs (reflex-vertex grid).
std::vector<TriangleIndices> triangulate_with_holes(const std::vector<Vec2>& outer,
                                                    const std::vector<std::vector<Vec2>>& holes);
// Flattens a 3-D outer ring and its holes into the ring's frame and triangulates them; frame,
// when given, receives the frame used (the default frame when none could be built).
std::vector<TriangleIndices> triangulate_polygon3d(const std::vector<Vec3>& outer,
                                                   const std::vector<std::vector<Vec3>>& holes,
                                                   PlaneFrame* frame = nullptr);
// Triangulates one 3-D ring into out (cleared first); a convex ring gives the fan.
void triangulate_ring(const std::vector<Vec3>& ring, std::vector<TriangleIndices>& out);
// The triangles an export writes for one face ring (into out, cleared first): triangulate_ring;
// for a quad it clips to fewer than two triangles (one that crosses itself), both triangles of
// the diagonal whose two triangles have the larger total area (the diagonal from the first
// corner on a tie); otherwise the fan when it yields nothing.
void triangulate_face_for_export(const std::vector<Vec3>& ring, std::vector<TriangleIndices>& out);
// The fan (0, i - 1, i) for i = 2 .. count - 1; empty below three points.
std::vector<TriangleIndices> fan_triangles(std::size_t count);
// The same fan into out (cleared first), which keeps its room from one ring to the next.
void fan_triangles_into(std::size_t count, std::vector<TriangleIndices>& out);
// triangulate_polygon3d without holes, or the fan over all points when it yields nothing.
std::vector<TriangleIndices> triangulate_or_fan(const std::vector<Vec3>& points);

// Result of offset_ring; counts and areas a step filled stay filled when a later step fails.
struct RingOffsetResult {
    bool ok = false;
    std::string message;
    std::vector<Vec2> ring;
    uint64_t bevelled_corners = 0;
    uint64_t parallel_corners = 0;
    uint64_t reversed_edges = 0;
    float min_edge_length = 0.0f;
    float input_area = 0.0f;
    float output_area = 0.0f;
};

// Moves every edge outward (positive distance) or inward (negative) and joins them with mitres
// up to mitre_limit * |distance|, cut square beyond it. Linear in the ring's length.
RingOffsetResult offset_ring(const std::vector<Vec2>& ring, float distance, float mitre_limit);
// Drops points within 1e-6 of the last kept point, then a tail that returns to the first point.
void clean_ring_2d(std::vector<Vec2>& ring);
// Moves every corner of a closed planar ring along its inner angle bisector so that both
// sides at the corner move by the distance (inward for a ring counter-clockwise about the
// unit normal and a positive distance). False when a side is shorter than 1e-6, a corner's
// bisector makes a cosine below min_cos with its side normals, or a moved side runs
// backwards or shrinks below 1e-6; out is then partly written.
bool bisector_offset_ring(const std::vector<Vec3>& points, Vec3 normal, float distance,
                          float min_cos, std::vector<Vec3>& out);
// The area of the ring's fan from its first point projected on the normal: positive when
// the ring runs counter-clockwise seen from the normal's side; 0 below three points.
float ring_signed_area(const std::vector<Vec3>& points, Vec3 normal);

// A 2-D segment for the planar face rebuild; the tag is the caller's number.
struct PlanarSegment {
    Vec2 a;
    Vec2 b;
    uint32_t tag = 0;
};

// An edge of the rebuilt arrangement: point ids and the ascending, unique tags covering it.
struct PlanarEdge {
    uint32_t a = 0;
    uint32_t b = 0;
    std::vector<uint32_t> tags;
};

// A region: counter-clockwise outer cycle, clockwise hole cycles, an inside point, net area.
struct PlanarFace {
    std::vector<uint32_t> outer;
    std::vector<std::vector<uint32_t>> holes;
    Vec2 label_point;
    float area = 0.0f;
};

struct PlanarFaceRebuild {
    std::vector<Vec2> points;
    std::vector<PlanarEdge> edges;  // ascending (smaller id, larger id)
    std::vector<PlanarFace> faces;
    std::vector<PlanarEdge> dangling_edges;

    // The record of edges joining a and b in either order, or null. Logarithmic.
    const PlanarEdge* find_edge(uint32_t a, uint32_t b) const;
};

// A 2-D point in 64-bit floats, as the rebuild works internally.
struct Point2d {
    double x = 0.0;
    double y = 0.0;
};

// Key of an undirected edge: smaller id in the high 32 bits, larger in the low 32 bits.
uint64_t edge_key(uint32_t a, uint32_t b);
// Even-odd crossing test; a ring of fewer than three points contains nothing.
bool ring_contains_point(Vec2 point, const std::vector<Vec2>& ring);
// The same test for a 64-bit point against a loop of ids into points (empty loop: false).
bool loop_contains_point(Point2d point, const std::vector<uint32_t>& loop,
                         const std::vector<Point2d>& points);

// How a welder matches: Radius takes a stored point within the tolerance (cells by floor);
// Square takes one within the tolerance in x and in y (cells by the nearest integer of
// coordinate / tolerance), the lowest such id, as the plan drawing welds.
enum class WeldRule : uint8_t { Radius, Square };

// Welds 2-D points through a hash grid of cells as large as the tolerance, searching the 3x3
// cells around a point's cell; the first point of a cluster stays its representative and ids
// run in order of first arrival. Up to kListedPoints points there is no grid: a pass over the
// points finds the one the grid's search would (the first match in the order of the cells).
class PointWelder2d {
  public:
    explicit PointWelder2d(double tolerance, WeldRule rule = WeldRule::Radius);
    uint32_t find_or_add(Point2d point);
    // Makes room for this many points, each in a cell of its own, so that adding them
    // never regrows the grid (the ids and matches stay those of a welder grown as it goes).
    void reserve(std::size_t points);
    // Starts again with no points and this tolerance, keeping the memory.
    void clear(double tolerance);
    const std::vector<Point2d>& points() const { return points_; }

  private:
    static constexpr std::size_t kListedPoints = 32;
    // A cell of the grid: its key and the first and last of its points, which are chained
    // through next_ in order of arrival. An empty slot has no first point.
    struct Cell {
        uint64_t key = 0;
        uint32_t first = UINT32_MAX;
        uint32_t last = UINT32_MAX;
    };
    int32_t cell_of(double value) const;
    // The search while there is no grid, and the grid made of the points so far.
    uint32_t find_listed(Point2d point) const;
    void make_grid();
    // Moves every cell into a table of `slots` slots (a power of two).
    void regrow(std::size_t slots);
    // The slot of the cell, or UINT32_MAX when the grid has none.
    uint32_t find_cell(uint64_t key) const;
    void add_to_cell(uint64_t key, uint32_t id);
    double cell_;
    double tolerance_squared_;
    WeldRule rule_;
    std::vector<Point2d> points_;
    std::vector<uint32_t> next_;  // per point: the next point of its cell
    std::vector<Cell> cells_;     // open addressing, a power of two long
    std::size_t cells_used_ = 0;
    bool gridded_ = false;  // whether the points are in the grid (past kListedPoints)
    // One bit per hashed cell key, eight bits a slot of the table, set for every cell that
    // holds points: most of the eight neighbours a search visits hold none, and the bits (a
    // few cache lines for the three cells of a column) say so without reaching the table.
    std::vector<uint64_t> occupied_;
    std::size_t occupied_bit(uint64_t key) const;
};

// Finds the regions a set of segments encloses (tolerance <= 0 means 1e-4). Crossings are
// searched among segments whose boxes meet, so the cost follows the number of close pairs.
PlanarFaceRebuild rebuild_planar_faces(const std::vector<PlanarSegment>& segments, float tolerance);

// Cuts a region with holes into simple polygons of indices into the outer ring followed by
// each hole ring; without holes, the outer ring itself. Close to n log n in the triangles.
std::vector<std::vector<uint32_t>> split_region_into_polygons(
    const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes);

}  // namespace zelkor
