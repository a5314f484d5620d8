// Wall runs: checks, band offsets by justification, one extrusion (plain run or a style's
// thickest layer) or one per layer, and the finish: relinking, softening the gently turning
// side edges, the footprint and the volume.
#include "generators/wall_runs.h"

#include <cmath>

#include "core/document/material.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "generators/wall_extrusion.h"

namespace zelkor {
namespace {

// Distances of a band's two edges from the drawn axis, positive to the left of the direction of
// travel. In what offsets_for returns, left minus right equals the thickness.
struct BandOffsets {
    float left = 0.0f;
    float right = 0.0f;
};

// For a thickness of 0.3 the pair is (0, -0.3) for justification 0, (0.3, 0) for 2 and (0.15,
// -0.15) for any other value, so an unknown code centres the band instead of being refused.
BandOffsets offsets_for(std::int32_t justification, float thickness) {
    if (justification == 0) return {0.0f, -thickness};
    if (justification == 2) return {thickness, 0.0f};
    const float half = thickness * 0.5f;
    return {half, -half};
}

// Returns the caller's own result by reference so that a refusal fits in one return statement.
// Only the pointer is stored, so the message must outlive the result; faces and counters already
// recorded stay in it.
WallRunResult& refuse(WallRunResult& result, const char* message) {
    result.ok = false;
    result.message = message;
    return result;
}

// A non-finite height, thickness or coordinate would pass the size checks and build
// vertices at infinity.
bool run_numbers_finite(const std::vector<WallSegment>& segments, float height, float thickness) {
    // This has to run before the other checks: infinity passes the "greater than 1e-4" tests, and
    // a NaN height difference compares false in check_segments, so it would count as level.
    if (!std::isfinite(height) || !std::isfinite(thickness)) return false;
    for (const WallSegment& s : segments) {
        if (!is_finite(s.start) || !is_finite(s.end)) return false;
    }
    return true;
}

// The text of the first failed segment check, or null.
const char* check_segments(const std::vector<WallSegment>& segments) {
    if (segments.empty()) return "no segments";
    const float z0 = segments.front().start.z;
    for (const WallSegment& s : segments) {
        // Both ends are compared with the first start point, not with the previous segment, so a
        // run climbing 0.8 mm per segment is refused at the second one instead of drifting
        // upwards. The builders use that same first z as the base of the whole run.
        if (std::fabs(s.start.z - z0) > 0.001f || std::fabs(s.end.z - z0) > 0.001f) {
            return "run is not level";
        }
    }
    return nullptr;
}

// Joint counters add up over the layers, but node_count and max_degree are overwritten: each layer
// band is traced from the same segments, so summing them would count the same nodes once per
// layer. Outlines and the ok flag are left to the caller.
void add_band_counters(WallBandsResult& into, const WallBandsResult& band) {
    into.bevelled += band.bevelled;
    into.straight_through += band.straight_through;
    into.steps += band.steps;
    into.pinched_segments += band.pinched_segments;
    into.node_count = band.node_count;
    into.max_degree = band.max_degree;
}

WallRunResult& finish_run(Mesh& mesh, float height, const WallRunOptions& options,
                          WallRunResult& result) {
    // Softening finds the neighbouring face through half-edge twins, so it follows the linking and
    // is skipped together with it.
    if (options.relink_edges) {
        result.edges_linked = mesh.link_shared_edges();
        soften_wall_side_edges(mesh, result.faces);
    }
    mesh.touch(kDirtyAll);
    float area = 0.0f;
    // Courts run clockwise and so contribute negative area, which leaves the net footprint without
    // a separate hole pass. A 4 x 3 outer outline with a 3.4 x 2.4 court gives 12 - 8.16 = 3.84,
    // and at height 2.5 a volume of 9.6.
    for (const std::vector<Vec2>& outline : result.bands.outlines) area += signed_area_2d(outline);
    result.footprint_area = area;
    result.volume = area * height;
    result.ok = true;
    result.message = "";
    return result;
}

}  // namespace

WallRunResult build_wall_run(Mesh& mesh, const std::vector<WallSegment>& segments, float height,
                             float thickness, std::int32_t justification,
                             const WallRunOptions& options) {
    WallRunResult result;
    if (!run_numbers_finite(segments, height, thickness)) {
        return refuse(result, "a number is not finite");
    }
    if (!(height > 1e-4f)) return refuse(result, "height must be positive");
    if (!(thickness > 1e-4f)) return refuse(result, "thickness must be positive");
    if (const char* message = check_segments(segments)) return refuse(result, message);
    const BandOffsets off = offsets_for(justification, thickness);
    // The bands go into the result before they are checked, so a refused run still hands back its
    // joint counters with the message.
    result.bands = wall_bands(segments, off.left, off.right, options.mitre_limit);
    if (!result.bands.ok) return refuse(result, result.bands.message);
    const float base = segments.front().start.z;
    if (!extrude_wall_outlines(mesh, result.bands, base, height, options.material, options.layer,
                               result)) {
        return refuse(result, "extrusion failed");
    }
    result.bands_built = 1;
    return finish_run(mesh, height, options, result);
}

WallRunResult build_layered_wall_run(Mesh& mesh, const std::vector<WallSegment>& segments,
                                     const WallStyle& style, float height,
                                     std::int32_t justification, const MaterialLibrary* materials,
                                     const WallRunOptions& options) {
    WallRunResult result;
    const float total = style.total_thickness();
    if (!run_numbers_finite(segments, height, total)) {
        return refuse(result, "a number is not finite");
    }
    if (style.layers.empty() || !(total > 1e-4f)) return refuse(result, "style has no thickness");
    if (!(height > 1e-4f)) return refuse(result, "height must be positive");
    if (const char* message = check_segments(segments)) return refuse(result, message);
    const BandOffsets off = offsets_for(justification, total);
    WallBandsResult whole = wall_bands(segments, off.left, off.right, options.mitre_limit);
    if (!whole.ok) {
        // The message is read from result.bands after the move, because `whole` has given up its
        // contents by then.
        result.bands = std::move(whole);
        return refuse(result, result.bands.message);
    }
    const float base = segments.front().start.z;

    // The full-thickness trace serves first as a test: it proves the outer band can be built and
    // supplies the highest junction degree. A style with one layer also skips this branch, since
    // `whole` already is its band.
    if (whole.max_degree < 3 && style.layers.size() >= 2) {
        // No junction of three: each layer gets its own band, left edge first.
        float left = off.left;
        // Each right edge becomes the next left edge, so neighbouring layers meet at exactly the
        // same offset. Layers of 0.1, 0.2 and 0.05, centred, start at 0.175 and cover 0.175 to
        // 0.075, 0.075 to -0.125 and -0.125 to -0.175. A failure on a later layer leaves the
        // earlier layers' faces in the mesh.
        for (const WallStyleLayer& layer : style.layers) {
            const float right = left - layer.thickness;
            WallBandsResult band = wall_bands(segments, left, right, options.mitre_limit);
            if (!band.ok) return refuse(result, band.message);
            const std::uint32_t material =
                find_material_by_name(materials, layer.material, options.material);
            if (!extrude_wall_outlines(mesh, band, base, height, material, options.layer, result)) {
                return refuse(result, "extrusion failed");
            }
            ++result.bands_built;
            add_band_counters(result.bands, band);
            // Outlines are moved out only after the extrusion has read them; finish_run needs
            // those of all layers to sum the footprint.
            for (std::vector<Vec2>& outline : band.outlines) {
                result.bands.outlines.push_back(std::move(outline));
            }
            left = right;
        }
        // The merged bands were filled by hand, so their ok flag has to be set here.
        result.bands.ok = true;
        return finish_run(mesh, height, options, result);
    }

    // Junctions would tangle separate layer bands: one band in the thickest layer's material.
    const WallStyleLayer* thickest = &style.layers.front();
    for (const WallStyleLayer& layer : style.layers) {
        // The strict comparison lets the earliest layer win when several are equally thick.
        if (layer.thickness > thickest->thickness) thickest = &layer;
    }
    const std::uint32_t material =
        find_material_by_name(materials, thickest->material, options.material);
    result.bands = std::move(whole);
    if (!extrude_wall_outlines(mesh, result.bands, base, height, material, options.layer, result)) {
        return refuse(result, "extrusion failed");
    }
    result.bands_built = 1;
    return finish_run(mesh, height, options, result);
}

void soften_wall_side_edges(Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    const StampedArray<Face>& face_array = mesh.faces();
    const StampedArray<HalfEdge>& he = mesh.half_edges();
    const StampedArray<Vertex>& vertices = mesh.vertices();
    // One flag per mesh face makes the membership test constant time; ids outside the face array
    // are ignored.
    std::vector<std::uint8_t> listed(face_array.size(), 0);
    for (std::uint32_t f : faces) {
        if (f < face_array.size()) listed[f] = 1;
    }
    const auto vertical = [&](std::uint32_t f) {
        return f < face_array.size() && listed[f] && face_array[f].alive &&
               std::fabs(face_array[f].normal.z) <= 0.001f;
    };
    for (std::uint32_t f : faces) {
        if (!vertical(f)) continue;
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            const std::uint32_t t = he[h].twin;
            if (t >= he.size()) continue;
            const std::uint32_t g = he[t].face;
            // Handling a pair only from its lower-numbered face visits each shared edge once and
            // rules out a face paired with itself.
            if (g <= f || !vertical(g)) continue;
            const float d = dot(face_array[f].normal, face_array[g].normal);
            // 0.9396926 is the cosine of 20 degrees. A round wall of 24 sides turns 15 degrees at
            // each edge (dot 0.966) and is softened; one of 12 sides turns 30 degrees (0.866) and
            // is not. The negated form also rejects a NaN dot.
            if (!(d >= 0.9396926f && d <= 0.99999f)) continue;
            const std::uint32_t a = he[h].vertex;
            const std::uint32_t b = he[t].vertex;
            if (a >= vertices.size() || b >= vertices.size()) continue;
            // Twins run in opposite directions, so a and b are the two ends of the edge; equal x
            // and y mean it stands upright. Level edges between two vertical faces are left alone.
            if (std::fabs(vertices[a].x - vertices[b].x) > 1e-5f ||
                std::fabs(vertices[a].y - vertices[b].y) > 1e-5f) {
                continue;
            }
            // Both half-edges' edge ids are marked, so the flag reaches both sides even where the
            // two ids differ.
            mesh.set_edge_soft(he[h].edge, 1);
            mesh.set_edge_soft(he[t].edge, 1);
        }
    }
}

}  // namespace zelkor
