// Loft: validation and bounds, resampling, alignment (candidates scored in parallel, picked in
// candidate order), the ring seam, orientation, the skin strips and caps, then normals, linking
// and soft diagonals.
#include "generators/loft.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/parallel.h"
#include "core/geometry/path_sampling.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Skins a mesh surface across a series of section polylines. Sections are checked and resampled to
// one common point count, so that points can be paired by index. Each one is then shifted or
// reversed by best_section_alignment() to follow its predecessor, and strips of quads join
// neighbouring rings. loft_polylines() makes its refusals before it adds the first vertex, so a
// refused loft leaves the mesh as it was. Later steps rely on the earlier order: faces are
// collected skin first, then caps, and diagonals are softened after linking.
std::vector<Vec3> reorder(const std::vector<Vec3>& points, std::uint64_t shift, int direction) {
    const std::size_t n = points.size();
    std::vector<Vec3> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero. With 5
        // points and shift 2, forward reads 2, 3, 4, 0, 1 and reverse reads 2, 1, 0, 4, 3.
        const std::size_t from = direction > 0 ? (shift + i) % n : (shift + n - i % n) % n;
        out[i] = points[from];
    }
    return out;
}

}  // namespace

Vec3 mean_point(const std::vector<Vec3>& points) {
    // Avoids a division by zero; an empty list yields the origin.
    if (points.empty()) return {0.0f, 0.0f, 0.0f};
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (const Vec3& p : points) sum += p;
    const float n = static_cast<float>(points.size());
    return {sum.x / n, sum.y / n, sum.z / n};
}

float pairing_distance(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // Points beyond the shorter list are ignored. The sum is of squared distances, so it ranks
    // pairings but is not a length.
    const std::size_t n = std::min(a.size(), b.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += length_squared(a[i] - b[i]);
    return sum;
}

float section_length(const std::vector<Vec3>& points, bool closed) {
    if (points.size() < 2) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) sum += distance(points[i - 1], points[i]);
    // A closed section does not repeat its first point, so the closing segment is added
    // separately.
    if (closed) sum += distance(points.back(), points.front());
    return sum;
}

std::pair<std::uint64_t, int> best_section_alignment(std::size_t count, bool closed,
                                                     const std::vector<Vec3>& a,
                                                     const std::vector<Vec3>& b) {
    // Too few points for the requested count falls back to the identity: no shift, forward.
    if (count == 0 || a.size() < count || b.size() < count) return {0, 1};
    const Vec3 ma = mean_point(a), mb = mean_point(b);
    std::vector<Vec3> ca(count), cb(count);
    double scale = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Both sections are centred on their means, so the match depends on shape and not on how
        // far apart they lie.
        ca[i] = a[i] - ma;
        cb[i] = b[i] - mb;
        // The squared size of the first section sets the tie tolerance below, which makes the
        // tolerance follow the model's scale.
        scale += double(length_squared(ca[i]));
    }
    struct Candidate {
        std::uint64_t shift;
        int direction;
    };
    std::vector<Candidate> candidates;
    if (closed) {
        // The identity comes first and forward shifts precede reversed ones. The selection below
        // favours earlier entries, so this order is part of the result.
        for (std::size_t s = 0; s < count; ++s) candidates.push_back({s, 1});
        for (std::size_t s = 0; s < count; ++s) candidates.push_back({s, -1});
    } else {
        candidates.push_back({0, 1});
        // An open section has two possible matches: as it is, or end to end, where index i reads
        // count - 1 - i.
        candidates.push_back({count - 1, -1});
    }
    // Each score is one sum in index order, whatever thread computes it.
    std::vector<double> scores(candidates.size());
    // Scoring one candidate takes count products, so a chunk holds roughly 65536 of them: 65
    // candidates at 1000 points, and one at a time for very long sections.
    const std::uint64_t chunk = std::max<std::uint64_t>(1, 65536 / std::max<std::size_t>(count, 1));
    parallel_chunks(candidates.size(), chunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t c = first; c < last; ++c) {
            const Candidate k = candidates[c];
            // Index order as written, with the wrap taken out of the inner loop.
            double score = 0.0;
            const std::size_t s = static_cast<std::size_t>(k.shift);
            if (k.direction > 0) {
                // Maximising the sum of dot products minimises the summed squared distance,
                // because the lengths of the centred vectors do not depend on the pairing. The two
                // loops visit the same indices as reorder(), split where s + i reaches count.
                for (std::size_t i = 0; i < count - s; ++i) score += double(dot(ca[i], cb[s + i]));
                for (std::size_t i = count - s; i < count; ++i)
                    score += double(dot(ca[i], cb[s + i - count]));
            } else {
                // Reversed pairing counts down from s to 0 and then continues from the last point,
                // again matching reorder().
                for (std::size_t i = 0; i <= s; ++i) score += double(dot(ca[i], cb[s - i]));
                for (std::size_t i = s + 1; i < count; ++i)
                    score += double(dot(ca[i], cb[s + count - i]));
            }
            // Each candidate has its own slot, so the threads need no lock.
            scores[c] = score;
        }
    });
    double best = -1e300;
    Candidate chosen{0, 1};
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        // A later candidate must win by a margin relative to scale. On a regular polygon, where
        // many shifts score the same apart from rounding, this keeps the earliest one instead of a
        // random twist.
        if (scores[c] > best + scale * 1e-6) {
            best = scores[c];
            chosen = candidates[c];
        }
    }
    return {chosen.shift, chosen.direction};
}

LoftResult loft_polylines(Mesh& mesh, const std::vector<LoftSection>& sections,
                          const LoftOptions& options) {
    LoftResult r;
    r.sections = sections.size();
    // Builds a fresh result, so that counts already stored in r do not leak into a refusal.
    auto refuse = [&](const char* message) {
        LoftResult refused;
        refused.sections = sections.size();
        refused.message = message;
        return refused;
    };
    if (sections.size() < 2) return refuse("a loft needs at least 2 sections");
    // Two sections skinned as a ring would put a second skin back to back with the first.
    if (options.closed && sections.size() < 3) return refuse("a ring loft needs at least 3 sections");
    // The first section decides whether the loft is of closed or open sections, and the loop holds
    // the others to it.
    const bool closed = sections[0].closed;
    std::size_t largest = 0;
    for (const LoftSection& s : sections) {
        for (const Vec3& p : s.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return refuse("a section has a non-finite point");
        if (s.closed != closed) return refuse("sections must be all closed or all open");
        if (closed && s.points.size() < 3) return refuse("a closed section has fewer than 3 points");
        if (!closed && s.points.size() < 2) return refuse("an open section has fewer than 2 points");
        // Written as a negation so that a NaN length is refused too.
        if (!(section_length(s.points, s.closed) > 0.0f))
            return refuse("a section has zero length (every point coincident)");
        largest = std::max(largest, s.points.size());
    }
    // Zero samples means the point count of the largest section. The next line raises a count that
    // is too small to at least a triangle or a segment.
    std::uint64_t n = options.samples != 0 ? options.samples : largest;
    n = std::max<std::uint64_t>(n, closed ? 3 : 2);
    if (n > kMaxLoftSamples) return refuse("sample count exceeds kMaxLoftSamples");
    // The products are formed in double because 64-bit integers could overflow before the limits
    // are compared. Alignment work is sections times candidates times samples: 10 closed sections
    // at 1000 samples cost 10 * 2000 * 1000 = 20 million.
    const double S = double(sections.size());
    const double candidates = closed ? 2.0 * double(n) : 2.0;
    if (S * double(n) > kMaxLoftVertices ||
        (options.align && S * candidates * double(n) > kMaxLoftAlignmentWork))
        return refuse("the loft is too large (sections times samples)");
    r.samples = n;
    std::vector<std::vector<Vec3>> rings;
    rings.reserve(sections.size());
    for (const LoftSection& s : sections) {
        rings.push_back(resample_polyline(s.points, n, s.closed));
        if (rings.back().size() != n)
            return refuse("resampling a section did not produce the requested point count");
    }

    for (std::size_t k = 1; k < rings.size(); ++k) {
        r.index_cost += pairing_distance(rings[k - 1], rings[k]);
        if (!options.align) continue;
        // The predecessor has already been reordered, so the alignment carries on from ring to
        // ring. Running these steps out of order would pair against stale indices.
        const auto [shift, direction] = best_section_alignment(n, closed, rings[k - 1], rings[k]);
        if (direction < 0) ++r.reversed;
        if (closed && shift != 0) ++r.rotated;
        if (shift != 0 || direction != 1) rings[k] = reorder(rings[k], shift, direction);
    }
    for (std::size_t k = 1; k < rings.size(); ++k) r.pairing_cost += pairing_distance(rings[k - 1], rings[k]);
    if (options.closed && rings.size() > 2) {
        if (closed && options.align) {
            // The first ring cannot be reordered any more, since the second is already aligned to
            // it. The shift is kept in seam_shift and applied when the closing strip is indexed. A
            // reversed best match is merely flagged and leaves the shift at 0.
            const auto [shift, direction] = best_section_alignment(n, closed, rings.back(), rings.front());
            if (direction < 0) r.seam_reversed = true;
            else r.seam_shift = shift;
        }
        r.seam_cost = pairing_distance(rings.back(), reorder(rings.front(), r.seam_shift, 1));
        r.index_cost += pairing_distance(rings.back(), rings.front());
        r.pairing_cost += r.seam_cost;
    }
    if (closed && options.orient) {
        const Vec3 normal = newell_vector(rings[0]);
        // Compares the first ring's winding with the direction to the second. When they oppose,
        // the skin would face inwards, so the rings are reversed together, which preserves their
        // pairing.
        if (dot(normal, mean_point(rings[1]) - mean_point(rings[0])) < 0.0f) {
            for (auto& ring : rings) std::reverse(ring.begin(), ring.end());
            r.flipped = true;
            // Reversal turns index i into n - 1 - i, which negates the seam offset: with 8 samples
            // a shift of 3 becomes 5. The modulo keeps 0 at 0.
            r.seam_shift = (n - r.seam_shift) % n;
        }
    }

    // One vertex per sample, shared by the strips on both sides of a ring.
    std::vector<std::vector<std::uint32_t>> ids(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (const Vec3& p : rings[k]) ids[k].push_back(mesh.add_vertex(p));
    // Takes the optional face from the mesh. A face that was not created is skipped and reported
    // as false, so the callers' counters cover created faces alone.
    auto stamp = [&](std::optional<std::uint32_t> face) {
        if (!face) return false;
        mesh.touch(kDirtyFaces);
        mesh.set_face_material(*face, static_cast<std::int32_t>(options.material));
        mesh.touch(kDirtyFaces);
        mesh.set_face_layer(*face, static_cast<std::int32_t>(options.layer));
        r.faces.push_back(*face);
        return true;
    };
    // A split is remembered by its two vertex ids, because the edge itself is looked up after
    // linking.
    struct Diagonal {
        std::uint32_t face, a, b;
    };
    std::vector<Diagonal> diagonals;
    // A ring loft has one more pair, from the last section back to the first.
    const std::size_t pairs = rings.size() - 1 + (options.closed ? 1 : 0);
    // Open sections have one strip fewer than samples, so for them the modulo below has no effect
    // unless a seam shift is present.
    const std::size_t strips = closed ? n : n - 1;
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::size_t next = (k + 1) % rings.size();
        // The seam offset applies to the closing pair alone, the only one whose next ring is 0.
        const std::uint64_t K = next == 0 ? r.seam_shift : 0;
        for (std::size_t j = 0; j < strips; ++j) {
            const std::uint32_t a0 = ids[k][j], a1 = ids[k][(j + 1) % n];
            const std::uint32_t b1 = ids[next][(j + 1 + K) % n], b0 = ids[next][(j + K) % n];
            const Vec3 pa0 = rings[k][j], pa1 = rings[k][(j + 1) % n];
            const Vec3 pb1 = rings[next][(j + 1 + K) % n], pb0 = rings[next][(j + K) % n];
            const Vec3 newell = newell_vector({pa0, pa1, pb1, pb0});
            // A cell with almost no area has no usable normal, so it skips the plane test and is
            // tried as a quad.
            bool flat = true;
            if (length_squared(newell) > 1e-20f) {
                const Vec3 unit = normalize(newell);
                const Vec3 centre = (pa0 + pa1 + pb1 + pb0) * 0.25f;
                // Flat means that each corner lies within 1e-4 model units of the plane through
                // the centre. This is an absolute distance that does not grow with the cell.
                for (const Vec3& p : {pa0, pa1, pb1, pb0})
                    if (std::fabs(dot(p - centre, unit)) > 1e-4f) flat = false;
            }
            if (flat) {
                if (stamp(mesh.add_quad(a0, a1, b1, b0))) ++r.quads;
                continue;
            }
            bool made = false;
            auto triangle = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t d0,
                                std::uint32_t d1) {
                const auto face = mesh.add_triangle(x, y, z);
                if (stamp(face)) {
                    diagonals.push_back({*face, d0, d1});
                    made = true;
                }
            };
            // Splits along the shorter diagonal, with a tie going to a0-b1. Both variants keep the
            // winding a0, a1, b1, b0, so neighbouring cells face the same way.
            if (distance(pa0, pb1) <= distance(pa1, pb0)) {
                triangle(a0, a1, b1, a0, b1);
                triangle(a0, b1, b0, a0, b1);
            } else {
                triangle(a0, a1, b0, a1, b0);
                triangle(a1, b1, b0, a1, b0);
            }
            // A split cell counts once in quads, even if just one of its two triangles was
            // created.
            if (made) {
                ++r.quads;
                ++r.split_quads;
            }
        }
    }
    // Marks where the skin ends in r.faces, so that the area sum below leaves out the caps.
    const std::size_t skin_faces = r.faces.size();
    // Open sections enclose no area to cap, and a ring loft has no free ends.
    if (closed && options.caps && !options.closed) {
        // The first cap runs backwards and the last one forwards, so both pass along their rim
        // opposite to the skin and face away from the loft's interior once it is oriented.
        std::vector<std::uint32_t> first(ids.front().rbegin(), ids.front().rend());
        if (stamp(mesh.add_ngon(first))) ++r.caps;
        if (stamp(mesh.add_ngon(ids.back()))) ++r.caps;
    }
    for (std::uint32_t f : r.faces) mesh.update_face_normal(f);
    for (std::size_t i = 0; i < skin_faces; ++i) r.skin_area += mesh.face_area(r.faces[i]);
    if (options.link) {
        r.linked = mesh.link_shared_edges();
        r.naked = mesh.naked_edge_count();
    }
    // Without linking, the two triangles have separate edges along the split, so each triangle has
    // its own entry and softens its own side.
    for (const Diagonal& d : diagonals) {
        const auto half_edges = mesh.face_half_edges(d.face);
        for (std::size_t i = 0; i < half_edges.size() && i < 3; ++i) {
            const std::uint32_t h = half_edges[i];
            const std::uint32_t from = mesh.half_edges()[h].vertex;
            const std::uint32_t to = mesh.half_edges()[mesh.half_edges()[h].next].vertex;
            // The diagonal may run either way, since the two triangles of a cell traverse it in
            // opposite directions.
            if ((from == d.a && to == d.b) || (from == d.b && to == d.a)) {
                mesh.set_edge_soft(mesh.half_edges()[h].edge, 1);
                break;
            }
        }
    }
    // Success depends on skin cells, not on caps.
    r.ok = r.quads > 0;
    if (!r.ok) r.message = "no quads were built";
    return r;
}

}  // namespace zelkor
