// Solid booleans. Every caller goes through csg_boolean (or the three named operations), which
// corefines the operands (corefine.h) and keeps this BSP path as the reference and as the
// fallback for contacts the corefinement does not place. The BSP path works over a tree of
// planar polygons. The tree takes the first polygon of
// each list as its splitter (no balancing), so its depth can reach the number of distinct
// planes; every walk (build, clip, invert, collect, destroy) keeps its own stack instead of
// recursing. Results are those of the plain recursive definitions. The booleans convert
// both operands to polygons, run a fixed clip/invert sequence and weld the surviving
// polygons back into a triangle mesh. Operands are meant to be closed and outward-wound.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/solid/corefine.h"

namespace zelkor {

class Mesh;
struct CsgPolygon;

// n.p = w on the plane; the default plane is not valid.
struct CsgPlane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float w = 0.0f;
    std::uint8_t valid = 0;

    // Appends the polygon, or its pieces, to the list of its side; a coplanar polygon goes
    // to coplanar_front when its own normal agrees with this plane's, else coplanar_back.
    // The same list may serve several roles.
    void split_polygon(const CsgPolygon& polygon, std::vector<CsgPolygon>& coplanar_front,
                       std::vector<CsgPolygon>& coplanar_back, std::vector<CsgPolygon>& front,
                       std::vector<CsgPolygon>& back) const;
    // The same, taking the polygon over (moved into its list when it stays whole).
    void split_polygon(CsgPolygon&& polygon, std::vector<CsgPolygon>& coplanar_front,
                       std::vector<CsgPolygon>& coplanar_back, std::vector<CsgPolygon>& front,
                       std::vector<CsgPolygon>& back) const;
};

// A ball around a polygon's points and the largest magnitude of their coordinates: a split
// places a polygon that lies beyond the epsilon band by more than the ball's radius and the
// rounding of the point classes without reading its points. Unknown (known 0) where not
// set: then every point is read.
struct CsgBall {
    Vec3 centre;
    float radius = 0.0f;
    float largest = 0.0f;
    std::uint8_t known = 0;
};

// The ball of the points; unknown when a coordinate is not finite.
CsgBall csg_ball_of(const std::vector<Vec3>& points);

// A planar polygon (three or more points) with the plane of the polygon it came from, and
// the ball of its points (set where the polygons are made; whoever changes the points of a
// polygon that has one makes it again or resets it).
struct CsgPolygon {
    std::vector<Vec3> points;
    CsgPlane plane;
    CsgBall ball;
};

// Point classes against a plane (epsilon 1e-5, the band's edges coplanar).
inline constexpr int kCsgCoplanar = 0;
inline constexpr int kCsgFront = 1;
inline constexpr int kCsgBack = 2;
inline constexpr int kCsgSpanning = 3;
inline constexpr float kCsgEpsilon = 1e-5f;

// Newell plane of the points; invalid below three points or for a Newell vector shorter
// than 1e-12.
CsgPlane plane_from_points(const std::vector<Vec3>& points);

class CsgNode;

// The chains of a tree: paths down from the root and from every child that is not the next
// node of its parent's path, each node leading on to its back child where it has one, else to
// its front child, with every plane's ball test kept in order along the path. A clip given
// them moves a list that lies wholly on the path's side of a stretch of planes past the whole
// stretch in one scan (a convex solid's tree is one chain of back children, inverted one of
// front children). They describe the tree as it was when made: made again after it changes.
class CsgChains {
  public:
    explicit CsgChains(const CsgNode& tree);
    ~CsgChains();
    CsgChains(const CsgChains&) = delete;
    CsgChains& operator=(const CsgChains&) = delete;

    struct Impl;
    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

class CsgNode {
  public:
    CsgNode() = default;
    ~CsgNode();
    CsgNode(const CsgNode&) = delete;
    CsgNode& operator=(const CsgNode&) = delete;

    // Inserts the polygons (consumed) into the subtree.
    void build(std::vector<CsgPolygon> polygons);
    // The list with the parts inside this tree's solid removed (front pieces first). With
    // the tree's back chains the same list comes out sooner.
    std::vector<CsgPolygon> clip_polygons(std::vector<CsgPolygon> polygons,
                                          const CsgChains* chains = nullptr) const;
    // Replaces the polygons of every node here by other.clip_polygons of them.
    void clip_to(const CsgNode& other);
    // Turns the solid inside out.
    void invert();
    // Appends own polygons, then the front subtree's, then the back subtree's.
    void all_polygons(std::vector<CsgPolygon>& out) const;

    CsgPlane plane;
    std::unique_ptr<CsgNode> front;
    std::unique_ptr<CsgNode> back;
    std::vector<CsgPolygon> polygons;
};

// The faces of a mesh as polygons (ascending face id; faces under three points or without
// a usable plane left out).
std::vector<CsgPolygon> mesh_to_polygons(const Mesh& mesh);
// Fan triangles of the polygons, welded, split at T-junctions, linked and stitched.
Mesh polygons_to_mesh(const std::vector<CsgPolygon>& polygons);

// A boolean's result and the path that made it.
struct CsgResult {
    Mesh mesh;
    // The corefinement refused the operands (fallback_reason says why) and the BSP path made
    // the result.
    bool bsp_fallback = false;
    std::string fallback_reason;
};

// Target and tool are read only; subtract is target minus tool. Corefinement first, the BSP
// path when the corefinement refuses.
CsgResult csg_boolean(const Mesh& target, const Mesh& tool, CsgOp op);
// The BSP path alone: the fixed clip/invert sequence of the operation.
Mesh csg_bsp_boolean(const Mesh& target, const Mesh& tool, CsgOp op);

// csg_boolean's mesh.
Mesh csg_union(const Mesh& target, const Mesh& tool);
Mesh csg_subtract(const Mesh& target, const Mesh& tool);
Mesh csg_intersect(const Mesh& target, const Mesh& tool);

}  // namespace zelkor
