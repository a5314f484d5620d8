// Building massing: plan footprints (an outline with courtyards, a base elevation and a
// height) become closed prisms, one solid per footprint; footprints come from chained site
// linework. Every footprint of a batch is validated before the first is built.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "generators/site_linework.h"

namespace zelkor {

class Mesh;

struct BuildingFootprint {
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> holes;
    float base_z = 0.0f;
    float height = 3.0f;
    std::int64_t source_ring = -1;
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
};

enum class FootprintIssue : std::uint8_t {
    ok = 0,
    too_few_points = 1,
    no_area = 2,
    overflow = 3,
    non_finite = 4,
    outer_self_intersects = 5,
    degenerate_hole = 6,
    hole_self_intersects = 7,
    hole_outside = 8,
    hole_crosses_outer = 9,
    holes_overlap = 10,
    rings_touch = 11,
    bad_height = 12,
};

struct MassingOptions {
    bool skip_invalid = false;
    bool convex_ngon_caps = true;
    bool audit = true;
    bool link_shared_edges = true;
};

struct BuiltMass {
    std::uint64_t footprint = 0;
    std::vector<std::uint32_t> faces;
    std::uint64_t V = 0;
    std::uint64_t E = 0;
    std::uint64_t F = 0;
    std::int32_t euler = 0;
    std::int32_t expected = 2;
    std::uint64_t naked_pairs = 0;
    std::uint64_t nonmanifold_pairs = 0;
    float area = 0.0f;
    float volume = 0.0f;
};

struct MassingResult {
    bool ok = false;
    const char* message = "";
    std::int64_t failed_footprint = -1;
    std::uint8_t issue = 0;
    std::vector<BuiltMass> buildings;
    std::vector<std::uint64_t> skipped;
    std::vector<std::uint8_t> skipped_issues;
    std::uint64_t faces = 0;
    float area = 0.0f;
    float volume = 0.0f;
    std::uint64_t unsound = 0;
};

// Every ring that is not a hole becomes a footprint; the holes whose parent it is become its
// courtyards.
std::vector<BuildingFootprint> footprints_from_rings(const std::vector<LineworkRing>& rings,
                                                     float base_z, float height);
FootprintIssue validate_footprint(const BuildingFootprint& footprint, float tol);
const char* footprint_issue_name(std::uint8_t code);
MassingResult generate_buildings(Mesh& mesh, const std::vector<BuildingFootprint>& footprints,
                                 const MassingOptions& options);
// Counts the vertices, edges and faces of a set of faces and their naked and non-manifold
// edges.
void audit_mass_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces, BuiltMass& mass);

}  // namespace zelkor
