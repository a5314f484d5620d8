// Footprints from chained rings, footprint validation, and the batch of prisms with their
// topology audit.
#include "generators/massing.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/geometry/plan_predicates.h"
#include "core/mesh/mesh.h"
#include "generators/extrusion.h"

namespace zelkor {
namespace {

// NaN and both infinities fail, and an empty ring passes. validate_footprint runs this on the raw
// rings first, so the cleaning, area and intersection steps after it work on finite numbers.
bool finite_ring(const std::vector<Vec2>& ring) {
    for (const Vec2& p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
    return true;
}

// The edges of two rings meet: kCross when they cross or share a stretch longer than tol,
// kTouch when they only touch at points, kApart otherwise.
enum class Contact { apart, touch, cross };

Contact ring_contact(const std::vector<Vec2>& inner, const std::vector<Vec2>& other, float tol) {
    // The modulo closes both rings, so the segment from the last point back to the first takes
    // part like the others.
    Contact found = Contact::apart;
    const std::size_t n = inner.size(), m = other.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 c = inner[i], d = inner[(i + 1) % n];
        for (std::size_t j = 0; j < m; ++j) {
            const Vec2 a = other[j], b = other[(j + 1) % m];
            if (!segments_touch_2d(c, d, a, b, tol)) continue;
            // With tol 1e-6, sides running along one line from x 0 to 4 and from 3 to 6 share a
            // length of 1 and count as crossing. If the second ran from 4 to 6 they would share
            // only the point 4, which is a touch.
            if (segments_cross_2d(c, d, a, b, tol) ||
                collinear_overlap_length_2d(a, b, c, d, tol) > tol) {
                return Contact::cross;
            }
            // A touch is only remembered, because a later pair of edges may still cross. A
            // crossing returns at once since nothing outranks it.
            found = Contact::touch;
        }
    }
    return found;
}

bool near_some_edge(Vec2 p, const std::vector<Vec2>& ring, float tol) {
    const std::size_t m = ring.size();
    for (std::size_t k = 0; k < m; ++k) {
        if (point_segment_distance_2d(p, ring[k], ring[(k + 1) % m]) <= tol) return true;
    }
    return false;
}

}  // namespace

// The parent of a hole is an index into this same vector, so the list must not be filtered or
// reordered before the call. With an outline, a hole whose parent is 0 and another outline, the
// result is two footprints with source_ring 0 and 2, the first with one courtyard. A hole whose
// parent is not the index of an outline appears in no footprint.
std::vector<BuildingFootprint> footprints_from_rings(const std::vector<LineworkRing>& rings,
                                                     float base_z, float height) {
    std::vector<BuildingFootprint> out;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].hole) continue;
        BuildingFootprint f;
        f.outer = rings[i].points;
        f.base_z = base_z;
        f.height = height;
        f.source_ring = static_cast<std::int64_t>(i);
        for (const LineworkRing& h : rings) {
            if (h.hole && h.parent == static_cast<std::int64_t>(i)) f.holes.push_back(h.points);
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Returns the first issue met, so the order of the checks decides what is reported. The rings are
// cleaned and measured as copies. The footprint is left as it was, and generate_buildings passes
// its original rings to the extrusion.
FootprintIssue validate_footprint(const BuildingFootprint& f, float tol) {
    if (!std::isfinite(f.base_z) || !std::isfinite(f.height) || !(f.height > 1e-6f)) {
        return FootprintIssue::bad_height;
    }
    if (!finite_ring(f.outer)) return FootprintIssue::non_finite;
    for (const auto& h : f.holes) {
        if (!finite_ring(h)) return FootprintIssue::non_finite;
    }
    std::vector<Vec2> outer = f.outer;
    clean_plan_ring(outer, 1e-6f);
    if (outer.size() < 3) return FootprintIssue::too_few_points;
    const float area = signed_area_2d(outer);
    // Finite input can still overflow float: an area of 1e20 and a height of 1e20 are both finite,
    // but their product exceeds the float maximum of about 3.4e38 and becomes infinite.
    if (!std::isfinite(area) || !std::isfinite(area * f.height)) return FootprintIssue::overflow;
    // The sign of the area gives the winding, which is not restricted here, so the size is
    // compared without its sign.
    if (std::fabs(area) <= 1e-6f) return FootprintIssue::no_area;
    if (!ring_is_simple_2d(outer, tol)) return FootprintIssue::outer_self_intersects;
    std::vector<std::vector<Vec2>> holes;
    for (const auto& h : f.holes) {
        std::vector<Vec2> ring = h;
        clean_plan_ring(ring, 1e-6f);
        if (ring.size() < 3) return FootprintIssue::degenerate_hole;
        const float a = signed_area_2d(ring);
        if (!std::isfinite(a)) return FootprintIssue::overflow;
        if (std::fabs(a) <= 1e-6f) return FootprintIssue::degenerate_hole;
        if (!ring_is_simple_2d(ring, tol)) return FootprintIssue::hole_self_intersects;
        holes.push_back(std::move(ring));
    }
    // Touching is held back to the end so that a crossing, an outside hole or an overlap found
    // later is reported in its place.
    bool touched = false;
    for (const auto& hole : holes) {
        const Contact c = ring_contact(hole, outer, tol);
        if (c == Contact::cross) return FootprintIssue::hole_crosses_outer;
        touched = touched || c == Contact::touch;
        // Once a crossing is ruled out, one hole point clear of the outer boundary settles on
        // which side the hole lies. A point within tol of an edge could fall either way in the
        // containment test, so the loop looks for the first one that is not.
        const Vec2* off = nullptr;
        for (const Vec2& p : hole) {
            if (!near_some_edge(p, outer, tol)) {
                off = &p;
                break;
            }
        }
        // With every hole point on the outer boundary there is no point left to test for
        // containment, and the rings touch in any case.
        if (off == nullptr) return FootprintIssue::rings_touch;
        if (!ring_contains_point(*off, outer)) return FootprintIssue::hole_outside;
    }
    for (std::size_t i = 0; i < holes.size(); ++i) {
        for (std::size_t j = i + 1; j < holes.size(); ++j) {
            const Contact c = ring_contact(holes[j], holes[i], tol);
            if (c == Contact::cross) return FootprintIssue::holes_overlap;
            touched = touched || c == Contact::touch;
            // Nested holes have no crossing edges, so containment must be tested as well, and in
            // both directions. For a 2 by 2 hole inside a 4 by 4 one, only the test of the smaller
            // hole's point against the larger ring succeeds.
            if (ring_contains_point(holes[j][0], holes[i]) ||
                ring_contains_point(holes[i][0], holes[j])) {
                return FootprintIssue::holes_overlap;
            }
        }
    }
    return touched ? FootprintIssue::rings_touch : FootprintIssue::ok;
}

const char* footprint_issue_name(std::uint8_t code) {
    // Indexed by the numeric value of FootprintIssue, so the entries must stay in the order of the
    // enum. A new issue needs its text at the same position; the 13 entries cover codes 0 to 12,
    // and code 13 gives "unknown".
    static const char* const names[] = {
        "ok",
        "fewer than three distinct points",
        "the outer ring encloses no area",
        "the footprint is too large to measure: its area or volume overflowed",
        "a non-finite coordinate",
        "self-intersecting outer ring",
        "a degenerate hole ring",
        "a self-intersecting hole ring",
        "a hole outside its outer ring",
        "a hole crossing its outer ring",
        "two holes overlapping each other",
        "two rings touching at a point: the solid would pinch there",
        "height must be finite and positive",
    };
    return code < sizeof(names) / sizeof(names[0]) ? names[code] : "unknown";
}

// Counts by vertex id, not by position, so two coincident vertices with different ids count as
// two. Only the count fields of mass are written, and earlier values in them are replaced. A
// closed box gives V 8, E 12, F 6 and an Euler number of 2.
void audit_mass_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces, BuiltMass& mass) {
    std::unordered_set<std::uint32_t> vertices;
    std::unordered_map<std::uint64_t, std::uint64_t> uses;
    std::uint64_t rings = 0;
    for (const std::uint32_t face : faces) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
        if (ring.size() < 3) continue;
        ++rings;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            vertices.insert(ring[k]);
            // Counts how many ring steps run along each edge. In a closed solid each edge is used
            // exactly twice; one use means an open border, and more than two means several sheets
            // meet there.
            ++uses[edge_key(ring[k], ring[(k + 1) % ring.size()])];
        }
    }
    mass.V = vertices.size();
    mass.E = uses.size();
    mass.F = rings;
    mass.euler = static_cast<std::int32_t>(static_cast<std::int64_t>(mass.V) -
                                           static_cast<std::int64_t>(mass.E) +
                                           static_cast<std::int64_t>(mass.F));
    mass.naked_pairs = 0;
    mass.nonmanifold_pairs = 0;
    for (const auto& [key, count] : uses) {
        if (count == 1) ++mass.naked_pairs;
        if (count > 2) ++mass.nonmanifold_pairs;
    }
}

MassingResult generate_buildings(Mesh& mesh, const std::vector<BuildingFootprint>& footprints,
                                 const MassingOptions& options) {
    MassingResult r;
    if (footprints.empty()) {
        r.message = "no footprints";
        return r;
    }
    // Validation finishes for the whole batch before any prism is built, so without skip_invalid a
    // bad footprint returns here with the mesh still unchanged.
    std::vector<std::uint8_t> valid(footprints.size(), 0);
    for (std::size_t i = 0; i < footprints.size(); ++i) {
        const auto issue = static_cast<std::uint8_t>(validate_footprint(footprints[i], 1e-6f));
        if (issue == 0) {
            valid[i] = 1;
            continue;
        }
        if (!options.skip_invalid) {
            r.message = footprint_issue_name(issue);
            r.failed_footprint = static_cast<std::int64_t>(i);
            r.issue = issue;
            return r;
        }
        // skipped and skipped_issues are parallel lists: entry k of one belongs to entry k of the
        // other.
        r.skipped.push_back(i);
        r.skipped_issues.push_back(issue);
    }
    if (r.skipped.size() == footprints.size()) {
        r.message = "every footprint was invalid";
        r.failed_footprint = static_cast<std::int64_t>(r.skipped.front());
        r.issue = r.skipped_issues.front();
        return r;
    }
    for (std::size_t i = 0; i < footprints.size(); ++i) {
        if (!valid[i]) continue;
        const BuildingFootprint& f = footprints[i];
        std::vector<std::vector<Vec2>> rings;
        rings.reserve(f.holes.size() + 1);
        // The outline goes first and the holes follow it in the list handed to extrude_rings.
        rings.push_back(f.outer);
        rings.insert(rings.end(), f.holes.begin(), f.holes.end());
        ExtrudeOptions eo;
        eo.material = f.material;
        eo.layer = f.layer;
        eo.convex_ngon_caps = options.convex_ngon_caps;
        eo.caps = true;
        ExtrudeResult ex = extrude_rings(mesh, rings, f.base_z, f.height, eo);
        if (!ex.ok) {
            r.message = ex.message;
            r.failed_footprint = static_cast<std::int64_t>(i);
            // Issue 0 with a failed_footprint set means that the footprint passed validation and
            // the extrusion itself failed; the message then comes from there. Masses built before
            // it stay listed in the result.
            r.issue = 0;
            return r;
        }
        BuiltMass mass;
        mass.footprint = i;
        mass.faces = std::move(ex.faces);
        // Each courtyard runs through the full height and lowers the Euler number of the solid by
        // 2. A square block with one square courtyard, its caps cut into four quads each, has V
        // 16, E 32 and F 16, which gives 0 = 2 - 2 * 1.
        mass.expected = 2 - 2 * static_cast<std::int32_t>(f.holes.size());
        mass.area = ex.area;
        mass.volume = ex.volume;
        if (options.audit) {
            audit_mass_faces(mesh, mass.faces, mass);
            if (mass.euler != mass.expected || mass.naked_pairs > 0 ||
                mass.nonmanifold_pairs > 0) {
                // An unsound mass is counted but kept, and the batch still succeeds, so callers
                // must look at this count as well as ok.
                ++r.unsound;
            }
        } else {
            mass.F = mass.faces.size();
            // Without the audit the Euler number is the expected one, not a measured one, and V
            // and E stay 0.
            mass.euler = mass.expected;
        }
        r.faces += mass.faces.size();
        r.area += mass.area;
        r.volume += mass.volume;
        r.buildings.push_back(std::move(mass));
    }
    // Linking waits until all the masses exist, so it is one pass over the mesh rather than one
    // for each building.
    if (options.link_shared_edges) mesh.link_shared_edges();
    r.ok = true;
    return r;
}

}  // namespace zelkor
