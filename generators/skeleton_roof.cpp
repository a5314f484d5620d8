// Skeleton roof: validation, eaves offset, skeleton, lifted node vertices, soffit, fascia band,
// one n-gon per skeleton face, the planarity measure and the shell's volume.
#include "generators/skeleton_roof.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/straight_skeleton.h"

namespace zelkor {

// Builds a hip roof shell by raising a flat skeleton of the eaves outline: a node's height is the
// eaves elevation plus its inset times the slope, which is 1 at 45 degrees and about 0.577 at 30.
// Input checks, the eaves offset and the skeleton come first, then vertices, soffit and fascia,
// then one facet per eaves edge. The faces share the vertex ids made for the skeleton nodes, and
// the result record collects counts and measures along the way.
float roof_slope(float pitch_degrees) {
    return std::tan(pitch_degrees * 3.1415927f / 180.0f);
}

// The mesh is first changed when the node vertices are added, so the refusals before that point
// leave it as it was.
RoofResult build_skeleton_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                               const SkeletonRoofSpec& spec, const RoofOptions& options) {
    RoofResult result;
    auto refuse = refused_roof;
    if (const char* refusal = check_footprint_and_pitch(footprint, spec.pitch)) return refuse(refusal);
    if (!std::isfinite(spec.base_z)) return refuse("base_z must be finite");
    // The negated comparisons also catch NaN, while infinity passes them and is left to the
    // finiteness test that follows.
    if (!(spec.overhang >= 0.0f) || !(spec.fascia >= 0.0f))
        return refuse("overhang and fascia depth must not be negative");
    if (!std::isfinite(spec.overhang) || !std::isfinite(spec.fascia))
        return refuse("overhang and fascia depth must be finite");
    if (footprint.size() > kSkeletonRoofMaxPoints)
        return refuse("a skeleton roof takes at most 65536 footprint points");

    result.footprint = std::fabs(signed_area_2d(footprint));
    const float k = roof_slope(spec.pitch);
    // Runs even with no overhang, so its checks and counts apply to that case too, although its
    // ring is then not used.
    const RingOffsetResult eaves = offset_ring(footprint, spec.overhang, options.mitre_limit);
    if (!eaves.ok) return refuse(offset_message(eaves));
    count_roof_offset(result, eaves);
    // With no overhang the eaves are the footprint's own points: joining the unmoved edges
    // again only adds rounding, which tilts edges that are exactly square or in line by a hair
    // and leaves the skeleton nearly parallel fronts to meet.
    const std::vector<Vec2>& eaves_ring = spec.overhang == 0.0f ? footprint : eaves.ring;
    result.roofed = std::fabs(signed_area_2d(eaves_ring));

    SkeletonOptions skeleton_options;
    skeleton_options.time_eps = 1e-6;
    skeleton_options.dist_eps = 1e-5;
    skeleton_options.max_events = 100000;
    const SkeletonResult skeleton = straight_skeleton(eaves_ring, skeleton_options);
    if (!skeleton.ok) return refuse(skeleton.message);
    const std::size_t n = skeleton.outline.size();
    // Facets stand for eaves edges one to one, and n also marks where the outline points end in
    // the node list.
    if (skeleton.faces.size() != n) return refuse("the skeleton returned the wrong number of faces");
    result.apex_inset = skeleton.apex;
    result.apex_height = skeleton.apex * k;
    result.ridge_deviation = 0.0f;
    result.ridge_inset_deviation = 0.0f;
    result.nodes = skeleton.nodes.size();
    result.arcs = skeleton.arcs.size();
    result.facets = skeleton.faces.size();
    result.edge_events = skeleton.edge_events;
    result.split_events = skeleton.split_events;

    std::vector<std::uint32_t> node_vertex(skeleton.nodes.size());
    for (std::size_t i = 0; i < skeleton.nodes.size(); ++i) {
        const Vec3 node = skeleton.nodes[i];
        // z of a skeleton node is its inset, not a height: an inset of 4 at slope 1 over a base of
        // 3 puts the vertex at 7.
        node_vertex[i] = mesh.add_vertex({node.x, node.y, spec.base_z + k * node.z});
    }
    // The first n nodes are the outline points at the eaves.
    const std::vector<std::uint32_t> eaves_ids(node_vertex.begin(), node_vertex.begin() + n);
    emit_soffit_and_fascia(mesh, result, options, skeleton.outline, eaves_ids, spec.base_z,
                           spec.fascia);
    auto record = [&](std::optional<std::uint32_t> face) {
        return record_roof_face(mesh, result, options, face);
    };
    std::size_t facets = 0;
    std::vector<std::uint32_t> ring;
    for (const SkeletonFace& face : skeleton.faces) {
        ring.clear();
        for (std::uint32_t id : face.nodes) ring.push_back(node_vertex[id]);
        if (record(mesh.add_ngon(ring))) ++facets;
    }
    // One missing facet leaves the shell open, so the roof is reported as failed and is not
    // measured.
    if (facets != skeleton.faces.size()) {
        result.faces.clear();
        result.message = "a skeleton facet was rejected by add_ngon";
        return result;
    }
    // The measure is the largest distance of a facet's vertex from the plane of its own ring.
    // Positions are read back from the mesh, so it covers the coordinates as stored. A facet
    // without a normal has no plane to measure against.
    float planarity = 0.0f;
    std::vector<Vec3> points;
    for (const SkeletonFace& face : skeleton.faces) {
        points.clear();
        for (std::uint32_t id : face.nodes) points.push_back(mesh.vertices()[node_vertex[id]].position());
        const PlaneFrame plane = PlaneFrame::from_ring(points);
        if (!plane.has_normal()) continue;
        for (const Vec3& p : points) planarity = std::max(planarity, std::fabs(plane.signed_distance(p)));
    }
    result.planarity = planarity;
    return finish_roof_shell(mesh, result, options);
}

}  // namespace zelkor
