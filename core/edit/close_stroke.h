// Closing an open freehand stroke into faces: the stroke and the edges and curves around it
// form a stroke graph; in up to six candidate planes the empty rings through the stroke are
// traced by the smallest turn and made into faces, the faces along an edge that a stroke end
// lies inside take a vertex there, and curves the new faces use up are erased. The edit is
// not rolled back by itself: callers run it under a journal. Cost: the linework near the
// stroke (lazy graph expansion); each trace is bounded at 3000 steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;
class StrokeGraph;

struct CloseStrokeResult {
    bool ok = false;
    std::vector<std::int32_t> faces;
    std::int64_t split_faces = 0;
    std::string message;
};

// A candidate plane: unit normal, in-plane axes (v = n x u) and origin.
struct StrokePlane {
    Vec3 n;
    Vec3 u;
    Vec3 v;
    Vec3 o;
    float signed_distance(Vec3 p) const { return dot(p - o, n); }
    Vec2 to_local(Vec3 p) const { return {dot(p - o, u), dot(p - o, v)}; }
};

struct TracedRing {
    std::vector<std::int32_t> nodes;
    std::vector<std::int32_t> edges;
};

// Adds the plane of the normal (any length) through the point unless it is tiny, already
// listed (within 0.9999 and 5e-4) or six planes are listed.
void add_candidate_plane(std::vector<StrokePlane>& planes, Vec3 normal, Vec3 point);
// Half the shoelace sum, accumulated in double precision; positive counter-clockwise.
float polygon_signed_area(const std::vector<Vec2>& ring);

CloseStrokeResult close_stroke_into_face(Mesh& mesh, const std::vector<Vec3>& stroke);

}  // namespace zelkor
