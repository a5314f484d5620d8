// Geometry of one decoded SKP entity container: vertices (inches to metres as floats), polygon
// faces in one bulk build, faces with holes cut into convex pieces whose inner cuts are seam
// edges, soft and hidden edges, loose edges as two-point curves, corner texture coordinates
// and the hidden tags. Linear in the container apart from the decomposition of faces with
// holes. Writes only the mesh and counters it is given, so containers build in parallel.
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "exchange/skp_records.h"

namespace zelkor {

// What a model-data material id turned into.
struct SkpMaterialRef {
    std::uint32_t index = 0;   // in the working material library
    bool textured = false;     // its texture image was found (and written, with a folder)
    double x_scale = 0;        // texture width in inches
    double y_scale = 0;        // texture height in inches
};

// The tables geometry building reads; unchanged while definitions are built.
struct SkpLookups {
    std::unordered_map<std::uint64_t, SkpMaterialRef> materials;
    std::unordered_map<std::uint64_t, std::int32_t> layers;  // layer id -> tag index
    std::vector<bool> tag_visible;                           // per document tag
};

struct SkpBuildCounters {
    std::uint64_t faces = 0;
    std::uint64_t faces_with_holes = 0;
    std::uint64_t refused_faces = 0;
    std::uint64_t edges = 0;
    std::uint64_t loose_edges = 0;
    std::uint64_t vertices = 0;
    std::uint64_t textured_faces = 0;
    std::uint64_t fallback_corners = 0;
    std::uint64_t uv_dropped_faces = 0;  // textured faces left without coordinates
};

struct SkpTextureProjection {
    std::array<double, 3> u_axis{1, 0, 0};
    std::array<double, 3> v_axis{0, 1, 0};
    double u_scale = 1;
    double v_scale = 1;
    bool projective = false;
    std::array<double, 9> inverse{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The planar projection of a face with NORMAL (replaced by the mapping's direction when its
// bit 1 is set), with the mapping's inverted matrix when its bit 0 is set and it is not
// singular. Scales in inches; a scale not above 1e-9 counts as 1.
SkpTextureProjection skp_texture_projection(const std::array<double, 3>& normal,
                                            const SkpTextureMapping* mapping, double x_scale,
                                            double y_scale);

// The coordinates of inch point Q under projection P; false when they are not texture
// coordinates (is_texture_coordinate: finite and within 1e12).
bool skp_project_uv(const SkpTextureProjection& p, const std::array<double, 3>& q, Uv& out);

// Builds LIST into MESH, which must be empty (vertex ids then equal vertex record positions).
void build_skp_geometry(const SkpEntityList& list, const SkpLookups& lookups, Mesh& mesh,
                        SkpBuildCounters& counters);

}  // namespace zelkor
