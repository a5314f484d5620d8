// Element records of a Mesh (vertex, half-edge, edge, face, corner UV) and its annotation
// records (guide, curve, text note), the appended-range marks and the face attributes of the
// bulk builder. Element records are compared and hashed byte by byte, so every padding byte
// is an explicit field that starts, and stays, zero.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// Unset link or "no element": all bits set.
inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
// The invalid layer id.
inline constexpr std::int32_t kInvalidLayer = -1;
// Layer ids above this keep no visibility bit (they always show): a stray id
// from a file or a flag must not grow the bit list to hundreds of megabytes.
inline constexpr std::int32_t kMaxLayerBit = 65535;

struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t alive = 1;
    std::uint8_t pad[3] = {0, 0, 0};

    Vec3 position() const { return {x, y, z}; }
    void set_position(Vec3 p) {
        x = p.x;
        y = p.y;
        z = p.z;
    }
};
static_assert(sizeof(Vertex) == 16);

struct HalfEdge {
    std::uint32_t vertex = kNoId;  // the vertex it leaves
    std::uint32_t twin = kNoId;
    std::uint32_t next = kNoId;
    std::uint32_t prev = kNoId;
    std::uint32_t face = kNoId;  // kNoId for a face-less twin
    std::uint32_t edge = kNoId;
    std::uint8_t alive = 1;
    std::uint8_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(HalfEdge) == 28);

struct Edge {
    std::uint32_t half_edge = kNoId;
    std::uint8_t soft = 0;
    std::uint8_t visible = 1;
    std::uint8_t alive = 1;
    std::uint8_t seam = 0;
};
static_assert(sizeof(Edge) == 8);

// Back material (-1: none), casts shadows, receives shadows; copied and set as one unit.
struct FaceExtras {
    std::int32_t back_material = -1;
    std::uint8_t casts_shadows = 1;
    std::uint8_t receives_shadows = 1;
    std::uint8_t pad[2] = {0, 0};

    bool operator==(const FaceExtras& o) const {
        return back_material == o.back_material && casts_shadows == o.casts_shadows &&
               receives_shadows == o.receives_shadows;
    }
};
static_assert(sizeof(FaceExtras) == 8);

struct Face {
    std::uint32_t first_half_edge = kNoId;
    Vec3 normal;  // cached unit Newell normal of the ring
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    std::uint8_t alive = 1;
    std::uint8_t pad[2] = {0, 0};
    FaceExtras extras;
};
static_assert(sizeof(Face) == 36);

// Texture coordinates of the face corner at a half-edge's vertex (indexed by half-edge id).
struct CornerUv {
    float u = 0.0f;
    float v = 0.0f;
    std::uint8_t valid = 0;
    std::uint8_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(CornerUv) == 12);

// A construction guide: the segment a-b (infinite 0) or the endless line through them.
struct Guide {
    Vec3 a;
    Vec3 b;
    std::uint8_t infinite = 0;
};

// A polyline or arc drawn in the mesh.
struct Curve {
    std::vector<Vec3> points;
    std::uint8_t closed = 0;
    std::uint8_t alive = 1;
    std::uint8_t arc = 0;
    std::uint8_t bound = 0;  // made together with mesh edges along the same points

    // A circle or polygon outline: alive, closed and bound with more than two points.
    bool is_closed_bound() const;
    // A loose run that a pick may take: alive, not bound, two or more points, all finite.
    bool is_selectable() const;
    // The points; a closed bound curve repeats its first point at the end.
    std::vector<Vec3> polyline_points() const;
    // The length of the polyline through the points, with the segment from the last point
    // back to the first when the curve is closed; 0 for fewer than two points.
    float length() const;
};

// A text note; a screen text stays at (screen_x, screen_y), fractions of the viewport.
struct TextNote {
    Vec3 anchor;
    Vec3 position;
    std::string text;
    std::uint8_t alive = 1;
    std::uint8_t screen_text = 0;
    float screen_x = 0.0f;
    float screen_y = 0.0f;
};

// One half-open id range [first, end) of one element array.
struct IdRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

// What one command appended: vertex, half-edge, edge and face ranges, in that order. The
// dead lists hold the appended ids that were already dead when the marks were closed (the
// edit retired them itself), so that a redo by marks leaves them dead.
struct AppendedRanges {
    IdRange vertices;
    IdRange half_edges;
    IdRange edges;
    IdRange faces;
    std::vector<std::uint32_t> dead_vertices;
    std::vector<std::uint32_t> dead_half_edges;
    std::vector<std::uint32_t> dead_edges;
    std::vector<std::uint32_t> dead_faces;
};

// Per-face input of the bulk builder. A layer of -1 keeps the default layer 0.
struct FaceAttributes {
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
};

// Per-corner edge flags of the bulk builder: soft, visible, seam.
struct EdgeFlagTriple {
    std::uint8_t soft = 0;
    std::uint8_t visible = 1;
    std::uint8_t seam = 0;
};
static_assert(sizeof(EdgeFlagTriple) == 3);

// A corner's texture coordinates as returned by the ring queries.
struct Uv {
    float u = 0.0f;
    float v = 0.0f;
};

}  // namespace zelkor
