// Stepped pitched roof: validation, the eaves contour, fresh inward offsets of it per step
// until one dies, the ridge bisection, then soffit, fascia, bands and the flat top.
#include "generators/pitched_roof.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/skeleton_roof.h"

namespace zelkor {
namespace {

// The stepping loop and the ridge bisection share this test, so both agree on where the roof dies.
// An offset with an edge under 1 mm counts as dead even when the offset itself succeeded.
bool contour_accepted(const RingOffsetResult& offset) {
    return offset.ok && offset.min_edge_length >= 0.001f;
}

}  // namespace

RoofResult build_pitched_roof(Mesh& mesh, const std::vector<Vec2>& footprint,
                              const PitchedRoofSpec& spec, const RoofOptions& options) {
    RoofResult result;
    auto refuse = refused_roof;
    if (const char* refusal = check_footprint_and_pitch(footprint, spec.pitch)) return refuse(refusal);
    if (!std::isfinite(spec.step) || !(spec.step > 1e-6f))
        return refuse("step must be finite and positive");
    // Negated comparisons let a NaN fail here too.
    if (!(spec.overhang >= 0.0f) || !(spec.fascia >= 0.0f))
        return refuse("overhang and fascia depth must not be negative");
    if (!std::isfinite(spec.overhang) || !std::isfinite(spec.fascia) ||
        !std::isfinite(spec.base_z))
        return refuse("base_z, overhang and fascia depth must be finite");
    if (spec.max_contours <= 1) return refuse("max_contours must be at least 2");

    result.footprint = std::fabs(signed_area_2d(footprint));
    const float k = roof_slope(spec.pitch);
    const RingOffsetResult eaves_offset =
        offset_ring(footprint, spec.overhang, options.mitre_limit);
    if (!eaves_offset.ok) return refuse(offset_message(eaves_offset));
    count_roof_offset(result, eaves_offset);
    result.roofed = std::fabs(signed_area_2d(eaves_offset.ring));
    std::vector<Vec2> eaves = eaves_offset.ring;
    // From here on the eaves have positive signed area, and every inner contour is an offset of
    // this one ring.
    if (signed_area_2d(eaves) < 0.0f) std::reverse(eaves.begin(), eaves.end());

    std::vector<std::vector<Vec2>> contours = {eaves};
    double points = double(eaves.size());
    bool died = false;
    for (std::uint64_t i = 1; i < spec.max_contours; ++i) {
        // Each contour is offset from the eaves, not from the previous contour, so errors do not
        // build up from step to step. With step 0.25, contour 3 is inset by 0.75.
        const RingOffsetResult inner =
            offset_ring(eaves, -static_cast<float>(i) * spec.step, options.mitre_limit);
        if (!contour_accepted(inner)) {
            if (inner.reversed_edges != 0) result.collapsed_offsets += 1;
            // Reaching max_contours leaves this false; the ridge search is then skipped, since no
            // refused inset bounds it from above.
            died = true;
            break;
        }
        result.bevelled += inner.bevelled_corners;
        // The cap is tested while contours are still plain lists, before any vertex enters the
        // mesh.
        points += double(inner.ring.size());
        if (points > kPitchedRoofMaxContourPoints)
            return refuse("the roof would need more than 4000000 contour points");
        contours.push_back(inner.ring);
    }
    if (contours.size() < 2)
        return refuse("the first inward step consumed the plan (is it thinner than 2 * step?)");
    const std::size_t c = contours.size();
    result.contours = c;
    result.apex_inset = static_cast<float>(c - 1) * spec.step;
    result.apex_height = result.apex_inset * k;
    if (died) {
        // Invariant: lo is an accepted inset and hi a refused one. A 0.25 step needs 12 halvings
        // to get below 1e-4. The limit of 40 ends the loop when large insets leave floats too
        // coarse to close the gap. The result is only reported; the mesh still ends at the last
        // whole contour.
        float lo = result.apex_inset, hi = lo + spec.step;
        for (int steps = 0; steps < 40 && hi - lo > 1e-4f; ++steps) {
            const float mid = (lo + hi) / 2.0f;
            if (contour_accepted(offset_ring(eaves, -mid, options.mitre_limit))) lo = mid;
            else hi = mid;
        }
        result.ridge_inset_deviation = lo - result.apex_inset;
        result.ridge_deviation = result.ridge_inset_deviation * k;
    }

    // Vertices are added once per contour and looked up by index, so the bands above and below a
    // contour share them.
    std::vector<std::vector<std::uint32_t>> ids(c);
    for (std::size_t j = 0; j < c; ++j) {
        const float z = spec.base_z + static_cast<float>(j) * spec.step * k;
        for (const Vec2& p : contours[j]) ids[j].push_back(mesh.add_vertex({p.x, p.y, z}));
    }
    emit_soffit_and_fascia(mesh, result, options, eaves, ids[0], spec.base_z, spec.fascia);
    auto record = [&](std::optional<std::uint32_t> face) {
        record_roof_face(mesh, result, options, face);
    };
    for (std::size_t j = 0; j + 1 < c; ++j) {
        const auto count = static_cast<std::uint32_t>(contours[j].size());
        // The triangulation numbers the outer ring's points first and the hole's after them. With
        // 4 outer points, index 5 is point 1 of the next contour.
        auto vertex = [&](std::uint32_t index) {
            return index < count ? ids[j][index] : ids[j + 1][index - count];
        };
        for (const TriangleIndices& t : triangulate_with_holes(contours[j], {contours[j + 1]}))
            record(mesh.add_triangle(vertex(t.a), vertex(t.b), vertex(t.c)));
    }
    // The last contour has no hole, so its triangles form the flat cap, whether the offsets died
    // or the contour limit was reached.
    for (const TriangleIndices& t : triangulate_with_holes(contours[c - 1], {}))
        record(mesh.add_triangle(ids[c - 1][t.a], ids[c - 1][t.b], ids[c - 1][t.c]));

    return finish_roof_shell(mesh, result, options);
}

}  // namespace zelkor
