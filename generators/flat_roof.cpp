// Flat roof: validation, the eaves, parapet and fascia rings, every part's extrusion check, then
// slab, parapet and fascia.
#include "generators/flat_roof.h"

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The negated comparison also catches NaN, for which every ordered comparison is false. Positive
// infinity passes here and is left to the finite checks.
bool negative_or_nan(float v) { return !(v >= 0.0f); }

}  // namespace

// Nothing touches the mesh before the slab is extruded, so a refusal from the input, offset or
// extrusion checks leaves it as it was. Each refusal returns a result made from the message alone:
// areas and offset counts gathered so far are dropped.
RoofResult build_flat_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                           const FlatRoofSpec& spec, const RoofOptions& options) {
    RoofResult result;
    auto refuse = refused_roof;
    const char* message = "";
    if (!check_footprint(footprint, &message)) return refuse(message);
    if (!std::isfinite(spec.base_z) || !std::isfinite(spec.slab) || !(spec.slab > 1e-6f))
        return refuse("slab thickness must be finite and positive");
    if (negative_or_nan(spec.overhang) || negative_or_nan(spec.parapet) ||
        negative_or_nan(spec.parapet_inset) || negative_or_nan(spec.fascia) ||
        negative_or_nan(spec.fascia_thick))
        return refuse("overhang, parapet and fascia dimensions must not be negative");
    // A height of 1e-6 or less means the part is left out, and its thickness then need not be
    // positive. NaN heights have already been refused, so these comparisons can be relied on.
    const bool has_parapet = spec.parapet > 1e-6f;
    const bool has_fascia = spec.fascia > 1e-6f;
    // The parapet thickness is the one size the negative check passed over, so it is tested here
    // for NaN as well as infinity, but only when a parapet is built.
    if (!std::isfinite(spec.overhang) || !std::isfinite(spec.parapet) ||
        !std::isfinite(spec.parapet_inset) || !std::isfinite(spec.fascia) ||
        !std::isfinite(spec.fascia_thick) || (has_parapet && !std::isfinite(spec.parapet_thick)))
        return refuse("overhang, parapet and fascia dimensions must be finite");
    if (has_parapet && !(spec.parapet_thick > 1e-6f))
        return refuse("a parapet needs a positive thickness");
    if (has_fascia && !(spec.fascia_thick > 1e-6f))
        return refuse("a fascia needs a positive thickness");

    result.footprint = std::fabs(signed_area_2d(footprint));
    // The eaves ring is the slab outline and the base of each later offset. A 10 by 8 footprint
    // with an overhang of 0.5 and full mitred corners gives a footprint area of 80 and a roofed
    // area of 11 * 9 = 99.
    const RingOffsetResult eaves = offset_ring(footprint, spec.overhang, options.mitre_limit);
    count_roof_offset(result, eaves);
    if (!eaves.ok) return refuse(offset_message(eaves));
    result.roofed = std::fabs(signed_area_2d(eaves.ring));

    std::vector<std::vector<Vec2>> parapet_rings, fascia_rings;
    if (has_parapet) {
        // Negative distances move inward, and both rings are measured from the eaves, not from
        // each other. An inset of 0.1 and a thickness of 0.2 put them 0.1 and 0.3 inside the slab
        // edge.
        const RingOffsetResult outer =
            offset_ring(eaves.ring, -spec.parapet_inset, options.mitre_limit);
        count_roof_offset(result, outer);
        if (!outer.ok) return refuse("the parapet inset consumed the plan");
        const RingOffsetResult inner = offset_ring(
            eaves.ring, -(spec.parapet_inset + spec.parapet_thick), options.mitre_limit);
        count_roof_offset(result, inner);
        if (!inner.ok) return refuse("the parapet is thicker than the plan can carry");
        parapet_rings = {outer.ring, inner.ring};
    }
    if (has_fascia) {
        const RingOffsetResult inner =
            offset_ring(eaves.ring, -spec.fascia_thick, options.mitre_limit);
        count_roof_offset(result, inner);
        if (!inner.ok) return refuse("the fascia is thicker than the plan can carry");
        // The eaves ring itself is the outer face, so the fascia is flush with the slab edge and
        // its thickness goes inward.
        fascia_rings = {eaves.ring, inner.ring};
    }

    // Every part is checked before the first is built, so a roof is either whole or refused.
    const float top = spec.base_z + spec.slab;
    if (const char* m = check_extrusion({eaves.ring}, spec.base_z, spec.slab)) return refuse(m);
    if (has_parapet)
        if (const char* m = check_extrusion(parapet_rings, top, spec.parapet)) return refuse(m);
    // The band starts its own depth below the slab and rises to the underside: with base_z 3 and
    // fascia 0.2 it spans 2.8 to 3.
    if (has_fascia)
        if (const char* m = check_extrusion(fascia_rings, spec.base_z - spec.fascia, spec.fascia))
            return refuse(m);

    ExtrudeOptions extrude;
    extrude.material = options.material;
    extrude.layer = options.layer;
    extrude.convex_ngon_caps = true;
    extrude.caps = true;
    const ExtrudeResult slab = extrude_ring(mesh, eaves.ring, spec.base_z, spec.slab, extrude);
    if (!slab.ok) return refuse(slab.message);
    append_part(result, slab, result.body_faces);
    result.slab = slab.volume;
    if (has_parapet) {
        const ExtrudeResult part = extrude_rings(mesh, parapet_rings, top, spec.parapet, extrude);
        if (part.ok) {
            append_part(result, part, result.parapet_faces);
            result.parapet = part.volume;
        }
    }
    if (has_fascia) {
        const ExtrudeResult part =
            extrude_rings(mesh, fascia_rings, spec.base_z - spec.fascia, spec.fascia, extrude);
        if (part.ok) {
            append_part(result, part, result.fascia_faces);
            result.fascia = part.volume;
        }
    }
    // The parapet stands on the slab and the fascia hangs below it, so the solids share no volume
    // and the sum counts nothing twice.
    result.volume = result.parapet + result.slab + result.fascia;
    // Linking waits until the last part is in, so one call covers the edges of them all.
    if (options.link_shared_edges) result.linked_edges = mesh.link_shared_edges();
    mesh.touch(kDirtyAll);
    result.ok = true;
    return result;
}

}  // namespace zelkor
