// Merging abutting building masses of one mesh into one solid: coincident vertices are welded,
// back-to-back face pairs (party walls) retired and coincident naked edges linked. Roof counts
// and volumes before and after show that the outlines survived; opposite coplanar faces that
// touch over part of their area are reported, not cut.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct MergeBuildingsOptions {
    float weld_tolerance = 1e-4f;
    bool weld = true;
    bool report_overlaps = true;
    float coplanar_tolerance = 1e-4f;
    float top_face_angle = 1.0f;  // degrees from straight up
};

struct MergeBuildingsResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t welded_vertices = 0;
    std::uint64_t retired_faces = 0;
    std::uint64_t linked_pairs = 0;
    std::uint64_t partial_overlaps = 0;
    std::vector<std::uint32_t> overlap_faces;  // ascending, each once
    std::uint64_t top_faces_before = 0;
    std::uint64_t top_faces_after = 0;
    float volume_before = 0.0f;
    float volume_after = 0.0f;
};

struct FacePlane {
    std::uint32_t face = 0;
    std::vector<Vec3> points;
    Vec3 origin;
    Vec3 normal;
    Vec3 centroid;
    Vec3 min;
    Vec3 max;
};

MergeBuildingsResult merge_solid_buildings(Mesh& mesh, const MergeBuildingsOptions& options);
// One record per alive face with three or more vertices and a usable plane, in id order.
std::vector<FacePlane> collect_face_planes(const Mesh& mesh);
std::uint64_t count_top_faces(const Mesh& mesh, float min_cos);

}  // namespace zelkor
