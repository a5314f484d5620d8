// Arc and circle resampling. Only the faces that run along the curve are looked at closely:
// a vertex away from the curve's box never matches a curve point, so the cost is one pass
// over the vertices plus the faces near the curve. The arc's and the circle's faces are
// replaced one by one, each from its record (which carries every attribute); every other
// face keeps its id. A refusal after the mesh was touched is taken back by an edit journal
// of its own, so no caller is left with half an edit.
#include "core/edit/curve_resample.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/curve_measure.h"
#include "core/mesh/face_records.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Two positions closer than this, strictly, are taken as the same point.
constexpr float kCoincide = 1e-4f;

const char* const kNotArc = "that is not an arc";
const char* const kNotCircle = "that is not a circle";
const char* const kRadius = "the radius must be more than zero";

// Takes the result by value, so what was filled in before the refusal, such as old_segments, still
// reaches the caller.
CurveResampleResult refuse(CurveResampleResult r, const char* message) {
    r.ok = false;
    r.message = message;
    return r;
}

// The tolerance is relative above a radius of 1 and absolute below it: 5e-5 for a measured radius
// of 50, 1e-6 for one of 0.2. An unchanged radius lets the callers keep existing points exactly
// instead of recomputing them.
bool radius_changed(float radius, float measured) {
    return std::fabs(radius - measured) > std::max(measured, 1.0f) * 1e-6f;
}

// Maps a position to the first curve point it coincides with (-1 when none); positions
// outside the points' box grown by the match distance are answered at once.
class PointMatcher {
  public:
    explicit PointMatcher(const std::vector<Vec3>& points) : points_(points) {
        for (const Vec3& p : points) box_.include_point(p);
        // Twice the match distance, so rounding at the box's border cannot drop a position that
        // index_of would have matched.
        const float g = kCoincide * 2.0f;
        box_.min -= Vec3{g, g, g};
        box_.max += Vec3{g, g, g};
    }
    // Inside the points' grown box: only such a position can coincide with a point.
    bool near(Vec3 p) const {
        return p.x >= box_.min.x && p.x <= box_.max.x && p.y >= box_.min.y && p.y <= box_.max.y &&
               p.z >= box_.min.z && p.z <= box_.max.z;
    }
    // Scans in order and returns the first match, so where two curve points lie within the match
    // distance of a position the lower index wins.
    std::int64_t index_of(Vec3 p) const {
        if (!near(p)) return -1;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            if (distance(p, points_[i]) < kCoincide) return static_cast<std::int64_t>(i);
        }
        return -1;
    }

  private:
    // Held by reference: the vector has to outlive the matcher. Both callers pass a local copy of
    // the curve's points, not the curve's own vector.
    const std::vector<Vec3>& points_;
    Aabb box_;
};

// Retires the candidates that no face and no edge uses any more: one pass over the
// half-edges (an alive half-edge of an alive edge leaves each vertex a face or a loose edge
// still uses), so the cost does not grow with the number of candidates.
void retire_unused_vertices(Mesh& mesh, const std::vector<std::uint32_t>& candidates) {
    const std::uint64_t vc = mesh.vertices().size();
    // One flag per vertex, 1 while the vertex is a candidate with no use found. The half-edge pass
    // clears it for those in use, and what is left is retired.
    std::vector<std::uint8_t> candidate(vc, 0);
    bool any = false;
    for (std::uint32_t v : candidates) {
        if (v < vc && mesh.vertices()[v].alive) {
            candidate[v] = 1;
            any = true;
        }
    }
    if (!any) return;
    const auto& edges = mesh.edges();
    for (const HalfEdge& h : mesh.half_edges()) {
        if (!h.alive || h.vertex >= vc || !candidate[h.vertex]) continue;
        if (h.edge < edges.size() && edges[h.edge].alive) candidate[h.vertex] = 0;
    }
    bool touched = false;
    for (std::uint32_t v : candidates) {
        if (v >= vc || !candidate[v]) continue;
        // Marked dirty once, before the first write, and not at all when every candidate turned
        // out to be in use.
        if (!touched) mesh.touch(kDirtyVertices);
        touched = true;
        mesh.vertices().write(v).alive = 0;
        // Clearing the flag makes a vertex listed twice count once; the callers may pass repeats,
        // as with the ends of edges that share a vertex.
        candidate[v] = 0;
    }
}

}  // namespace

// Checks the request, finds the faces with sides along the arc and replaces that run of corners in
// each with the new points. All refusals but the last come before the journal begins; the last one
// rolls back.
CurveResampleResult resample_arc(Mesh& mesh, std::uint64_t curve, std::uint32_t segments,
                                 float radius) {
    CurveResampleResult r;
    if (curve >= mesh.curves().size() || !mesh.curves()[curve].alive) return refuse(r, kNotArc);
    // Closed circles are sent on before the arc test, because they have their own limits (at least
    // 3 segments, not 2) and may meet other faces at seams.
    if (mesh.curves()[curve].is_closed_bound()) {
        return resample_circle(mesh, curve, segments, radius);
    }
    if (!mesh.curves()[curve].arc) return refuse(r, kNotArc);
    // A copy, since the curve's own points are overwritten at the end while the matcher and the
    // end points still rely on the old ones.
    const Curve old = mesh.curves()[curve];
    const CurveMeasure m = measure_arc(old);
    if (!m.ok) return refuse(r, "the arc's points no longer lie on one circle");
    r.old_segments = m.segments;
    if (segments < 2 || segments > 999) return refuse(r, "segments must be between 2 and 999");
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (!(radius > 1e-4f)) return refuse(r, kRadius);
    const bool changed = radius_changed(radius, m.radius);
    std::vector<Vec3> fresh = arc_points(m, static_cast<std::int32_t>(segments), radius);
    if (fresh.size() < 3) return refuse(r, "could not resample the arc");
    // At the same radius the two ends are taken over exactly, because the faces keep their end
    // vertices and only the points between them get new ones.
    if (!changed) {
        fresh.front() = old.points.front();
        fresh.back() = old.points.back();
    }
    // The number of old segments: an arc of 5 points has k = 4, and its points are numbered 0 to
    // k.
    const std::size_t k = old.points.size() - 1;

    // Faces with sides along the arc must follow the whole arc from one end.
    struct Affected {
        std::size_t record = 0;
        // Ring position where the run along the arc begins: the corner at point 0 when forward, at
        // point k when not.
        std::size_t start = 0;
        bool forward = true;
    };
    // Only a face with a corner near the arc can have a side along it: those faces, taken in
    // id order, are the only records looked at, so the refusals come in the order a walk
    // over every face would meet them.
    const PointMatcher matcher(old.points);
    std::vector<std::uint32_t> near;
    const auto& vertices = mesh.vertices();
    for (std::uint64_t v = 0; v < vertices.size(); ++v) {
        if (matcher.near(vertices[v].position())) {
            near.push_back(static_cast<std::uint32_t>(v));
        }
    }
    std::vector<FaceRecord> records;
    std::vector<std::uint32_t> record_faces;
    // A face without a record is left out; records and record_faces grow together, so one index
    // serves both.
    for (const std::uint32_t f : mesh.faces_using_vertices(near)) {
        FaceRecord rec;
        if (!face_record(mesh, f, rec)) continue;
        records.push_back(std::move(rec));
        record_faces.push_back(f);
    }
    std::vector<Affected> affected;
    std::vector<std::int64_t> mapped;
    for (std::size_t ri = 0; ri < records.size(); ++ri) {
        const std::vector<std::uint32_t>& ring = records[ri].ring;
        const std::size_t n = ring.size();
        mapped.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            mapped[i] = matcher.index_of(mesh.vertices()[ring[i]].position());
        }
        std::size_t sides = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t a = mapped[i];
            const std::int64_t b = mapped[(i + 1) % n];
            // A side lies on the arc when its corners map to consecutive points: 2 and 3 count in
            // either order, 2 and 4 do not. There is no wrap-around, so a side joining the arc's
            // two ends is not counted.
            if (a >= 0 && b >= 0 && (a - b == 1 || b - a == 1)) ++sides;
        }
        if (sides == 0) continue;
        // Another radius would move the arc's ends as well, while the faces hold on to their end
        // vertices, so one side on a face is enough to refuse.
        if (changed) {
            return refuse(r,
                          "the arc already divides a face -- change its Segments, or redraw "
                          "it to change the radius");
        }
        const char* const kCut =
            "the arc is part of a 3D shape now, or something has cut it -- "
            "change its Segments before pushing it";
        bool found = false;
        Affected hit{ri, 0, true};
        // Tries each corner lying on an end of the arc and checks that the next k + 1 corners run
        // through all its points. With k = 4, the mapped ring -1, 0, 1, 2, 3, 4, -1 gives start 1,
        // forward; 4, 3, 2, 1, 0, -1 gives start 0, backward.
        for (std::size_t p = 0; p < n && !found; ++p) {
            if (mapped[p] != 0 && mapped[p] != static_cast<std::int64_t>(k)) continue;
            const bool forward = mapped[p] == 0;
            bool follows = k + 1 <= n;
            for (std::size_t i = 0; i <= k && follows; ++i) {
                const std::int64_t want =
                    forward ? static_cast<std::int64_t>(i) : static_cast<std::int64_t>(k - i);
                follows = mapped[(p + i) % n] == want;
            }
            if (follows) {
                found = true;
                hit.start = p;
                hit.forward = forward;
            }
        }
        // The face must carry the whole arc once. Fewer sides mean that something has cut the arc,
        // and more than k mean that the ring meets it again elsewhere.
        if (!found || sides != k) return refuse(r, kCut);
        affected.push_back(hit);
    }
    // With no face along the arc only the curve's record changes; the mesh needs no journal.
    if (affected.empty()) {
        mesh.curves()[curve].points = std::move(fresh);
        r.ok = true;
        r.faces_redivided = 0;
        r.new_segments = static_cast<std::int32_t>(segments);
        return r;
    }

    MeshEditJournal journal;
    journal.begin(mesh);
    std::vector<std::uint32_t> inner;
    // Made once and shared by all affected faces, so two faces on either side of the arc use the
    // same new vertices and stay joined.
    for (std::size_t i = 1; i + 1 < fresh.size(); ++i) inner.push_back(mesh.add_vertex(fresh[i]));
    std::vector<FaceRecord> redivided;
    std::vector<std::uint32_t> old_faces;
    for (const Affected& a : affected) {
        FaceRecord rec = std::move(records[a.record]);
        // Copied, because the record's own ring is emptied and rebuilt from it: the start corner,
        // the new inner points, the far end, then the corners off the arc. Seven corners with k =
        // 4 become nine for 6 segments: 1 + 5 + 1 + 2.
        const std::vector<std::uint32_t> ring = rec.ring;
        const std::size_t n = ring.size();
        rec.ring.clear();
        rec.ring.push_back(ring[a.start]);
        if (a.forward) {
            rec.ring.insert(rec.ring.end(), inner.begin(), inner.end());
        } else {
            // A ring that meets the arc from its far end takes the inner points in reverse, which
            // preserves the face's winding.
            rec.ring.insert(rec.ring.end(), inner.rbegin(), inner.rend());
        }
        rec.ring.push_back(ring[(a.start + k) % n]);
        for (std::size_t i = k + 1; i < n; ++i) rec.ring.push_back(ring[(a.start + i) % n]);
        rec.edges.clear();
        redivided.push_back(std::move(rec));
        old_faces.push_back(record_faces[a.record]);
    }
    const std::vector<std::uint32_t> made = replace_faces_in_place(mesh, old_faces, redivided);
    // A kNoId entry marks a face that could not be made. One is enough to undo them all, the inner
    // vertices included.
    if (std::find(made.begin(), made.end(), kNoId) != made.end()) {
        journal.rollback(mesh);
        return refuse(r, "the re-divided arc would not make valid faces");
    }
    journal.detach(mesh);
    // The curve is written only after the faces succeeded, so a refusal leaves its points as they
    // were.
    mesh.curves()[curve].points = std::move(fresh);
    r.ok = true;
    r.faces_redivided = affected.size();
    r.new_segments = static_cast<std::int32_t>(segments);
    return r;
}

namespace {

// One face that touches the circle.
struct CircleFace {
    std::uint32_t face = kNoId;
    std::vector<std::uint32_t> ring;
    std::vector<std::int64_t> point;        // old circle point of each ring vertex, or -1
    std::vector<std::uint8_t> circle_side;  // side i joins ring[i] and ring[i + 1]
    // True when every side lies on the circle and the ring has as many corners as the circle has
    // points: the face that fills the circle.
    bool disc = false;
};

// Unlike on an arc, the numbers wrap: with n = 8, points 7 and 0 are neighbours. A corner off the
// circle is -1 and never qualifies.
bool adjacent(std::int64_t a, std::int64_t b, std::int64_t n) {
    return a >= 0 && b >= 0 && ((a + 1) % n == b || (b + 1) % n == a);
}

// Segment counts per seam span, spread by angle; false when no span can give or take.
bool spread_segments(const std::vector<float>& theta, std::uint32_t segments,
                     std::vector<long>& count) {
    const std::size_t s = theta.size();
    count.assign(s, 0);
    long sum = 0;
    for (std::size_t j = 0; j < s; ++j) {
        // Each span gets its rounded share but at least one segment, so neighbouring seams remain
        // separate points. Rounding can miss the total, which the loop below corrects one segment
        // at a time.
        count[j] = std::max(1L, std::lroundf(static_cast<float>(segments) * theta[j] / kFullTurn));
        sum += count[j];
    }
    const long want = static_cast<long>(segments);
    while (sum != want) {
        // To add, the span with the largest angle per segment is chosen; to remove, the one with
        // the smallest that still has more than one. Spans of 20, 20 and 320 degrees with 4
        // segments start as 1, 1, 4 and end as 1, 1, 2. On a tie the first span wins: three equal
        // spans with 4 segments give 2, 1, 1.
        std::size_t best = s;
        float best_ratio = 0.0f;
        for (std::size_t j = 0; j < s; ++j) {
            if (sum > want && count[j] <= 1) continue;
            const float ratio = theta[j] / static_cast<float>(count[j]);
            const bool better = sum > want ? ratio < best_ratio : ratio > best_ratio;
            if (best == s || better) {
                best = j;
                best_ratio = ratio;
            }
        }
        // Reached only when every span is down to one segment and the sum is still too high. The
        // caller rules that out by refusing fewer segments than seams.
        if (best == s) return false;
        count[best] += sum > want ? -1 : 1;
        sum += sum > want ? -1 : 1;
    }
    return true;
}

// Rotation of the point about the axis through the centre along the unit normal.
Vec3 rotate_about(Vec3 point, Vec3 centre, Vec3 n, float phi) {
    // Rodrigues' rotation formula, which needs n to have length one. A quarter turn about the z
    // axis through the origin takes (1, 0, 0) to (0, 1, 0).
    const Vec3 v = point - centre;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    return centre + (v * c + cross(n, v) * s + n * (dot(n, v) * (1.0f - c)));
}

}  // namespace

// Sorts the faces on the circle into the disc that fills it and faces that share only part of it,
// whose meeting points are seams. Seams keep their position and vertex, and the segments are
// spread between them. The new rings are worked out in full before the journal begins, so most
// refusals leave the mesh untouched.
CurveResampleResult resample_circle(Mesh& mesh, std::uint64_t curve, std::uint32_t segments,
                                    float radius) {
    CurveResampleResult r;
    if (curve >= mesh.curves().size() || !mesh.curves()[curve].is_closed_bound()) {
        return refuse(r, kNotCircle);
    }
    const std::vector<Vec3> u = mesh.curves()[curve].points;
    const CurveMeasure m = measure_circle(u);
    if (!m.ok) return refuse(r, "the circle's points no longer lie on one circle");
    const std::int64_t n = static_cast<std::int64_t>(u.size());
    r.old_segments = static_cast<std::int32_t>(n);
    if (segments < 3 || segments > 999) return refuse(r, "segments must be between 3 and 999");
    if (!(radius > 1e-4f)) return refuse(r, kRadius);
    const bool changed = radius_changed(radius, m.radius);
    // Allows a thousandth of the radius plus the match distance: 0.0051 for a radius of 5.
    const float plane_tolerance = m.radius * 0.001f + 1e-4f;

    // Faces on the circle's edges, each once in the order first met.
    const std::vector<std::uint32_t> edges = mesh.curve_edges(curve);
    std::vector<std::uint32_t> touching;
    for (std::uint32_t e : edges) {
        for (std::uint32_t f : mesh.edge_faces(e)) {
            // A face borders the circle along several edges and would otherwise be listed once for
            // each of them.
            if (std::find(touching.begin(), touching.end(), f) == touching.end()) {
                touching.push_back(f);
            }
        }
    }
    const PointMatcher matcher(u);
    // The mesh vertex found at each old circle point, or kNoId. Seams reuse it later, and the
    // others are candidates for retirement.
    std::vector<std::uint32_t> point_vertex(u.size(), kNoId);
    std::vector<std::uint8_t> seam(u.size(), 0);
    std::vector<CircleFace> affected;
    for (std::uint32_t f : touching) {
        CircleFace cf;
        cf.face = f;
        cf.ring = mesh.face_vertices(f);
        const std::size_t k = cf.ring.size();
        if (k < 3) continue;
        for (std::uint32_t v : cf.ring) {
            // Tests every corner of the face, not just those on the circle, so one wall standing
            // on the circle refuses the whole request. A distance that is not a number is refused
            // as well.
            if (!(std::fabs(dot(mesh.vertices()[v].position() - m.centre, m.normal)) <=
                  plane_tolerance)) {
                return refuse(r,
                              "the circle is part of a 3D shape (a cylinder, a recess or a "
                              "hole) -- change its Segments before you Push/Pull it");
            }
        }
        cf.point.resize(k);
        for (std::size_t i = 0; i < k; ++i) {
            cf.point[i] = matcher.index_of(mesh.vertices()[cf.ring[i]].position());
            if (cf.point[i] >= 0 && point_vertex[cf.point[i]] == kNoId) {
                point_vertex[cf.point[i]] = cf.ring[i];
            }
        }
        cf.circle_side.resize(k);
        std::size_t circle_sides = 0;
        for (std::size_t i = 0; i < k; ++i) {
            cf.circle_side[i] = adjacent(cf.point[i], cf.point[(i + 1) % k], n) ? 1 : 0;
            circle_sides += cf.circle_side[i];
        }
        // The face holds one of the edges, but none of its sides joins neighbouring circle points;
        // it then counts as touching, not as affected.
        if (circle_sides == 0) continue;
        cf.disc = circle_sides == k && static_cast<std::int64_t>(k) == n;
        if (!cf.disc) {
            for (std::size_t i = 0; i < k; ++i) {
                if (cf.point[i] < 0) continue;
                // A point where this face's outline joins or leaves the circle becomes a seam. A
                // ring running through points 0 to 4 and back over two outside corners makes seams
                // of 0 and 4, not of 1 to 3.
                if (!cf.circle_side[(i + k - 1) % k] || !cf.circle_side[i]) seam[cf.point[i]] = 1;
            }
        }
        affected.push_back(std::move(cf));
    }

    const std::int32_t count = static_cast<std::int32_t>(segments);
    // The new points without seams: re-divided from the start, which stays put at the same
    // radius.
    auto even_points = [&](std::vector<Vec3>& out) {
        // For a full circle the list must close on itself with one point more than the segments;
        // the repeated last one is dropped, so 25 points become 24.
        out = arc_points(m, count, radius);
        if (out.size() != static_cast<std::size_t>(count) + 1) return false;
        out.pop_back();
        if (!changed) out.front() = u[0];
        return true;
    };

    if (affected.empty()) {
        // Only a circle of loose edges goes on from here. Faces that touch it without a usable
        // side, or a circle with no edges at all, leave nothing to re-divide.
        if (!touching.empty() || edges.empty()) {
            return refuse(r, "the circle has no face to re-divide");
        }
        std::vector<Vec3> fresh;
        if (!even_points(fresh)) return refuse(r, "could not resample the circle");
        MeshEditJournal journal;
        journal.begin(mesh);
        std::vector<std::uint32_t> ring;
        for (const Vec3& p : fresh) ring.push_back(mesh.add_vertex(p));
        // A temporary face is the means of getting the ring's edges made and linked.
        const std::optional<std::uint32_t> face = mesh.add_ngon(ring);
        if (!face) {
            journal.rollback(mesh);
            return refuse(r, "the re-divided circle would not make valid edges");
        }
        mesh.erase_face(*face);  // its ring stays as loose edges
        std::vector<std::uint32_t> ends;
        for (std::uint32_t e : edges) {
            std::uint32_t a = kNoId;
            std::uint32_t b = kNoId;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            ends.push_back(a);
            ends.push_back(b);
            const std::uint32_t h = mesh.edges()[e].half_edge;
            const std::uint32_t t = mesh.half_edges()[h].twin;
            StampedArray<HalfEdge>& half_edges = mesh.mutable_half_edges();
            // No face lies on these edges, as touching is empty here, so both half-edges and the
            // edge can be switched off without relinking a ring.
            half_edges.write(h).alive = 0;
            half_edges.write(t).alive = 0;
            mesh.mutable_edges().write(e).alive = 0;
        }
        // Has to follow the loop above: a vertex counts as used while one of its edges is alive.
        // Ends shared with other geometry are therefore kept.
        retire_unused_vertices(mesh, ends);
        journal.detach(mesh);
        mesh.curves()[curve].points = std::move(fresh);
        r.ok = true;
        r.new_segments = count;
        return r;
    }

    std::vector<std::size_t> seams;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (seam[i]) seams.push_back(i);
    }
    const std::size_t s = seams.size();
    // Seams are corners of other faces and cannot move, so they would be left behind at the old
    // radius.
    if (s > 0 && changed) {
        return refuse(r,
                      "the circle is cut into the face it was drawn on -- change its "
                      "Segments, or redraw it to change the radius");
    }
    // Every seam stays a point of the circle, which takes at least one segment per seam.
    if (segments < s) {
        r.message = "the circle needs at least " + std::to_string(s) +
                    " segments here: other faces meet it at that many points";
        return r;
    }
    std::vector<Vec3> fresh;
    // Position in fresh of each old point that is kept, or -1. Only seams get an entry.
    std::vector<std::int64_t> new_index(u.size(), -1);
    if (s > 0) {
        std::vector<float> theta(s);
        for (std::size_t j = 0; j < s; ++j) {
            const Vec3 a = u[seams[j]] - m.centre;
            const Vec3 b = u[seams[(j + 1) % s]] - m.centre;
            theta[j] = std::atan2(dot(m.normal, cross(a, b)), dot(a, b));
            // atan2 answers between minus and plus half a turn, so a longer span comes out
            // negative: 270 degrees reads as -90 and becomes 270 again after a full turn is added.
            if (theta[j] <= 1e-6f) theta[j] += kFullTurn;
        }
        // A single seam is its own neighbour, and its span is the whole circle.
        if (s == 1) theta[0] = kFullTurn;
        std::vector<long> per_span;
        if (!spread_segments(theta, segments, per_span)) {
            return refuse(r, "could not spread the segments between the seams");
        }
        for (std::size_t j = 0; j < s; ++j) {
            const Vec3 seam_point = u[seams[j]];
            new_index[seams[j]] = static_cast<std::int64_t>(fresh.size());
            // The seam is taken over exactly and only the points between seams are computed. A 90
            // degree span with 3 segments adds points at 30 and 60 degrees, and the next seam
            // closes it.
            fresh.push_back(seam_point);
            for (long i = 1; i < per_span[j]; ++i) {
                const float phi =
                    static_cast<float>(i) * theta[j] / static_cast<float>(per_span[j]);
                fresh.push_back(rotate_about(seam_point, m.centre, m.normal, phi));
            }
        }
    } else if (!even_points(fresh)) {
        return refuse(r, "could not resample the circle");
    }

    // New rings over new-point numbers first (kNoId + 1 + i stands for new point i until the
    // vertices exist), so a face that cannot be re-divided refuses before anything changes.
    const std::int64_t total = static_cast<std::int64_t>(fresh.size());
    std::vector<std::vector<std::int64_t>> rings;  // >= 0: vertex id; < 0: -(new point + 1)
    const char* const kCannot = "the circle's faces meet it in a way that cannot be re-divided";
    for (const CircleFace& cf : affected) {
        std::vector<std::int64_t> ring;
        const std::size_t k = cf.ring.size();
        if (cf.disc) {
            // The direction of the old ring is kept so that the face does not flip. With 6 new
            // points, a decreasing ring reads 0, 5, 4, 3, 2, 1.
            const bool increasing = (cf.point[0] + 1) % n == cf.point[1];
            for (std::int64_t i = 0; i < total; ++i) {
                // New point i is stored as -(i + 1), since 0 is a valid vertex id: point 0 becomes
                // -1 and point 4 becomes -5.
                ring.push_back(-((increasing ? i : (total - i) % total) + 1));
            }
            rings.push_back(std::move(ring));
            continue;
        }
        // Starting where the preceding side is off the circle means that the walk never begins in
        // the middle of a run.
        std::size_t start = 0;
        for (std::size_t i = 0; i < k; ++i) {
            if (!cf.circle_side[(i + k - 1) % k]) {
                start = i;
                break;
            }
        }
        // Corners off the circle are copied, and each run of circle sides is replaced by the new
        // points between its ends. For the ring c, p0, p1, p2, d, c is copied, the run from p0 to
        // p2 becomes the new points from one seam to the other, and d is copied.
        for (std::size_t step = 0; step < k;) {
            const std::size_t i = (start + step) % k;
            if (cf.point[i] < 0 || !cf.circle_side[i]) {
                ring.push_back(cf.ring[i]);
                ++step;
                continue;
            }
            const std::int64_t a = cf.point[i];
            // Tells whether this face goes round the circle with rising or falling point numbers;
            // the new points are walked the same way.
            const std::int64_t dir = (a + 1) % n == cf.point[(i + 1) % k] ? 1 : -1;
            std::size_t end = step;
            while (end < k && cf.circle_side[(start + end) % k]) ++end;
            const std::int64_t b = cf.point[(start + end) % k];
            // Both ends of a run must be kept points and must differ; equal ends would give the
            // walk below nothing to do.
            if (a == b || new_index[a] < 0 || new_index[b] < 0) return refuse(r, kCannot);
            std::int64_t at = new_index[a];
            ring.push_back(-(at + 1));
            for (std::int64_t guard = 0; at != new_index[b] && guard < total; ++guard) {
                // Wraps in both directions: with 8 new points, 7 steps up to 0 and 0 steps down to
                // 7. The guard limits the walk to one round.
                at = ((at + dir) % total + total) % total;
                ring.push_back(-(at + 1));
            }
            // The run's last corner has already been added as a new point, so the walk resumes
            // after it.
            step = end + 1;
        }
        rings.push_back(std::move(ring));
    }

    MeshEditJournal journal;
    journal.begin(mesh);
    std::vector<std::uint32_t> fresh_vertex(fresh.size(), kNoId);
    for (std::size_t j = 0; j < u.size(); ++j) {
        // Seams keep the vertex they had, which is what holds the neighbouring faces to the
        // re-divided ones.
        if (new_index[j] >= 0) fresh_vertex[new_index[j]] = point_vertex[j];
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (fresh_vertex[i] == kNoId) fresh_vertex[i] = mesh.add_vertex(fresh[i]);
    }
    std::vector<FaceRecord> records;
    std::vector<std::uint32_t> old_faces;
    for (std::size_t i = 0; i < affected.size(); ++i) {
        const Face& face = mesh.faces()[affected[i].face];
        FaceRecord rec;
        rec.material = face.material;
        rec.layer = face.layer;
        rec.visible = face.visible;
        for (std::int64_t id : rings[i]) {
            // Undoes the coding of the rings: -5 becomes 4, the index into fresh_vertex.
            rec.ring.push_back(id >= 0 ? static_cast<std::uint32_t>(id) : fresh_vertex[-id - 1]);
        }
        records.push_back(std::move(rec));
        old_faces.push_back(affected[i].face);
    }
    const std::vector<std::uint32_t> made = mesh.replace_faces(old_faces, records, &old_faces);
    if (std::find(made.begin(), made.end(), kNoId) != made.end()) {
        journal.rollback(mesh);
        return refuse(r, "the re-divided circle would not make valid faces");
    }
    std::vector<std::uint32_t> old_vertices;
    for (std::size_t j = 0; j < u.size(); ++j) {
        // Points that had a vertex but are not seams. They are retired only after the faces have
        // been replaced, because until then the old rings still use them.
        if (point_vertex[j] != kNoId && new_index[j] < 0) old_vertices.push_back(point_vertex[j]);
    }
    retire_unused_vertices(mesh, old_vertices);
    journal.detach(mesh);
    // Last of the changes, as for the arc: a rolled-back edit leaves the curve's points alone.
    mesh.curves()[curve].points = std::move(fresh);
    r.ok = true;
    r.faces_redivided = affected.size();
    r.new_segments = count;
    return r;
}

}  // namespace zelkor
