// Ring sweep: validation, section coordinates in the first frame, mitred station positions,
// optional reuse of the caller's ring vertices, side quads, caps and the soft-edge pass over a
// hash of vertex pairs.
#include "generators/ring_sweep.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/geometry/path_sampling.h"
#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {
// Sweeps a closed ring, with optional holes, along a polyline and builds the solid's side quads
// and end caps. The path is cleaned and checked, the rings are turned to a common orientation and
// reduced to 2-D section coordinates, and these are placed again at each path point, cut on the
// mitre plane at bends. The resulting positions become vertices, then faces, and a last pass
// softens shallow edges. Ring, station and point index the positions and vertex ids alike, and the
// later steps rely on that order. This overload is the case without holes.
SweepResult sweep_ring_along_polyline(Mesh& mesh, const std::vector<Vec3>& ring,
                                      const std::vector<Vec3>& path, const SweepOptions& options) {
    return sweep_ring_along_polyline(mesh, ring, {}, path, options);
}

// Refusals made before the vertices are added leave the mesh unchanged. The one failure after that
// is a sweep in which no quad could be built.
SweepResult sweep_ring_along_polyline(Mesh& mesh, const std::vector<Vec3>& ring,
                                      const std::vector<std::vector<Vec3>>& holes,
                                      const std::vector<Vec3>& path, const SweepOptions& options) {
    SweepResult r;
    if (ring.size() < 3) {
        r.message = "profile ring needs at least 3 points";
        return r;
    }
    // Infinite or undefined coordinates would reach every vertex of the solid.
    bool finite = all_finite(ring) && all_finite(path);
    for (const auto& hole : holes) finite = finite && all_finite(hole);
    if (!finite) {
        r.message = "a profile or path point is not finite";
        return r;
    }
    std::vector<Vec3> points = drop_repeated_points(path);
    bool closed = options.closed;
    // A path whose ends meet is treated as closed even when the option is off, and then gets no
    // caps. Five points with the last on the first become four stations and four segments.
    if (points.size() > 2 && distance(points.front(), points.back()) <= 1e-4f) {
        closed = true;
        points.pop_back();
    }
    const std::size_t V = points.size();
    if (V < 2) {
        r.message = "path needs at least 2 distinct points";
        return r;
    }
    if (closed && V < 3) {
        r.message = "closed path needs at least 3 distinct points";
        return r;
    }
    const std::size_t S = closed ? V : V - 1;
    std::vector<Vec3> tangents(S);
    std::vector<float> seg_length(S);
    for (std::size_t i = 0; i < S; ++i) {
        const Vec3 d = points[(i + 1) % V] - points[i];
        seg_length[i] = length(d);
        tangents[i] = normalize(d);
        r.path_length += seg_length[i];
    }
    // At a full reversal the two tangents cancel, and their normalized sum, used below as the
    // mitre normal, would have no direction.
    auto joint_ok = [&](std::size_t a, std::size_t b) {
        return dot(tangents[a], tangents[b]) > -0.999999f;
    };
    if (closed) {
        // On a closed path the joint at station 0 lies between the last segment and the first,
        // hence the wrapped index.
        for (std::size_t d = 0; d < V; ++d)
            if (!joint_ok((d + S - 1) % S, d)) {
                r.message = "path doubles back on itself; the mitre plane there is undefined";
                return r;
            }
    } else {
        for (std::size_t d = 1; d + 1 < V; ++d)
            if (!joint_ok(d - 1, d)) {
                r.message = "path doubles back on itself; the mitre plane there is undefined";
                return r;
            }
    }
    const Vec3 newell = newell_vector(ring);
    if (length(newell) < 1e-9f) {
        r.message = "profile ring has no area";
        return r;
    }
    const Vec3 n = normalize(newell);
    // The cosine between the ring's normal and the first segment. Its sign tells which way the
    // ring winds; near zero the section would be seen edge-on and collapse to a line.
    const float c = dot(n, tangents[0]);
    if (std::fabs(c) < 0.001f) {
        r.message = "profile plane is parallel to the first path segment";
        return r;
    }
    std::vector<std::vector<Vec3>> rings;
    rings.push_back(ring);
    // The outer ring is made to wind with its normal along travel and the holes against it. The
    // same quad order then faces outward on the outer wall and into the opening on hole walls.
    if (c < 0.0f) std::reverse(rings[0].begin(), rings[0].end());
    for (const auto& hole : holes) {
        const Vec3 hn = newell_vector(hole);
        // A degenerate hole is counted and left out; the sweep goes on without it.
        if (hole.size() < 3 || length(hn) < 1e-9f) {
            ++r.holes_skipped;
            continue;
        }
        rings.push_back(hole);
        if (dot(normalize(hn), tangents[0]) > 0.0f) std::reverse(rings.back().begin(), rings.back().end());
    }
    r.holes = rings.size() - 1;
    const std::vector<PathFrame> frames = rotation_minimizing_frames(points, closed, n);
    if (frames.size() != S) {
        r.message = "could not build frames along the path";
        return r;
    }

    // Section coordinates in the first frame.
    std::vector<std::vector<Vec2>> sections(rings.size());
    // Only the components along the frame's normal and binormal are kept, so a ring tilted against
    // that plane is flattened into it.
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (const Vec3& p : rings[k]) {
            const Vec3 d = p - points[0];
            sections[k].push_back({dot(d, frames[0].normal), dot(d, frames[0].binormal)});
        }

    // positions[k][d][l]: ring k, station d, point l.
    std::vector<std::vector<std::vector<Vec3>>> positions(rings.size(),
                                                           std::vector<std::vector<Vec3>>(V));
    for (std::size_t d = 0; d < V; ++d) {
        // The two ends of an open path have one neighbouring segment and are cut square to the
        // frame; other stations are mitred.
        const bool mitred = closed || (d >= 1 && d + 1 < V);
        if (!mitred) {
            const PathFrame& f = frames[d == 0 ? 0 : S - 1];
            for (std::size_t k = 0; k < rings.size(); ++k)
                for (const Vec2& s : sections[k])
                    positions[k][d].push_back(points[d] + f.normal * s.x + f.binormal * s.y);
            continue;
        }
        const std::size_t a = (d + S - 1) % S;
        const Vec3 ta = tangents[a], tl = tangents[d % S];
        // The mitre plane passes through the station with normal m, halfway between the two
        // tangents. Each point slides along the incoming segment until it lies on that plane,
        // because dot(m, o - ta * shift) is zero. At a right-angle bend kk is about 0.707, the
        // stretch about 1.414, and a point 0.1 towards the inside moves back by 0.1.
        const Vec3 m = normalize(ta + tl);
        const float kk = dot(m, ta);
        r.mitre_stretch = std::max(r.mitre_stretch, 1.0f / kk);
        float largest = 0.0f;
        for (std::size_t k = 0; k < rings.size(); ++k)
            for (const Vec2& s : sections[k]) {
                const Vec3 o = frames[a].normal * s.x + frames[a].binormal * s.y;
                const float shift = dot(m, o) / kk;
                largest = std::max(largest, std::fabs(shift));
                positions[k][d].push_back(points[d] + o - ta * shift);
            }
        // When a point slides as far as the shorter neighbouring segment is long, the walls there
        // may fold over. This is counted for the caller and not refused.
        const float shorter = std::min(distance(points[d], points[(d + V - 1) % V]),
                                       distance(points[d], points[(d + 1) % V]));
        if (largest >= shorter) ++r.pinched;
    }

    // Reuse needs an open, capped sweep without holes and one id per ring point. If a condition
    // fails, new vertices are made and r.reused stays false.
    const bool reuse = !options.profile_vertices.empty() && !closed && options.caps &&
                       holes.empty() && options.profile_vertices.size() == ring.size() &&
                       (options.cap_reused_start || c > 0.0f);
    std::vector<std::uint32_t> reused_ids;
    if (reuse) {
        reused_ids = options.profile_vertices;
        // The ids must be listed in the order of the caller's ring; when that ring was reversed
        // above they are reversed too, so that index l still names the same point.
        if (c < 0.0f) std::reverse(reused_ids.begin(), reused_ids.end());
        positions[0][0] = rings[0];
        r.reused = true;
    }

    // ids[k][d][l]
    std::vector<std::vector<std::vector<std::uint32_t>>> ids(rings.size(),
                                                              std::vector<std::vector<std::uint32_t>>(V));
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (std::size_t d = 0; d < V; ++d) {
            if (k == 0 && d == 0 && reuse) {
                ids[0][0] = reused_ids;
                continue;
            }
            for (const Vec3& p : positions[k][d]) ids[k][d].push_back(mesh.add_vertex(p));
        }
    // The mesh may decline a face, for which nothing is counted or recorded. face_ids therefore
    // holds just the faces that were made, and the passes below run over it.
    auto stamp = [&](std::optional<std::uint32_t> face, std::uint64_t& counter) {
        if (!face) return;
        ++counter;
        mesh.touch(kDirtyFaces);
        mesh.set_face_material(*face, static_cast<std::int32_t>(options.material));
        mesh.set_face_layer(*face, static_cast<std::int32_t>(options.layer));
        r.face_ids.push_back(*face);
    };
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const std::size_t size = rings[k].size();
        for (std::size_t s = 0; s < S; ++s) {
            // The wrap matters only on a closed path, where the last segment joins station V - 1
            // to station 0. A square ring on an open path of four points asks for 3 x 4 = 12
            // quads.
            const std::size_t s2 = (s + 1) % V;
            for (std::size_t l = 0; l < size; ++l) {
                const std::size_t l2 = (l + 1) % size;
                stamp(mesh.add_quad(ids[k][s][l], ids[k][s][l2], ids[k][s2][l2], ids[k][s2][l]),
                      r.quads);
            }
        }
    }
    if (!closed && options.caps) {
        // Rings wind along travel, which suits the far end; the start cap is reversed so that it
        // faces backwards.
        auto cap = [&](std::size_t d, bool reversed) {
            if (rings.size() == 1) {
                std::vector<std::uint32_t> ring_ids = ids[0][d];
                if (reversed) std::reverse(ring_ids.begin(), ring_ids.end());
                stamp(mesh.add_ngon(ring_ids), r.caps);
                return;
            }
            std::vector<Vec3> outer;
            std::vector<std::vector<Vec3>> hole_points;
            std::vector<std::uint32_t> all;
            // Triangle indices run over the outer ring and then the holes in turn, so the ids are
            // joined in that order: with an outer ring of 4, index 5 is the second point of the
            // first hole. Points and ids are reversed together to stay matched.
            for (std::size_t k = 0; k < rings.size(); ++k) {
                std::vector<Vec3> pts = positions[k][d];
                std::vector<std::uint32_t> vid = ids[k][d];
                if (reversed) {
                    std::reverse(pts.begin(), pts.end());
                    std::reverse(vid.begin(), vid.end());
                }
                all.insert(all.end(), vid.begin(), vid.end());
                if (k == 0) outer = std::move(pts);
                else hole_points.push_back(std::move(pts));
            }
            for (const TriangleIndices& t : triangulate_polygon3d(outer, hole_points)) {
                if (t.a >= all.size() || t.b >= all.size() || t.c >= all.size()) continue;
                stamp(mesh.add_triangle(all[t.a], all[t.b], all[t.c]), r.caps);
            }
        };
        // A reused start ring is left uncapped unless the caller asks for a cap there.
        if (!reuse || options.cap_reused_start) cap(0, true);
        cap(V - 1, false);
    }
    // The soft-edge pass compares these normals, so they have to be current before it runs.
    for (std::uint32_t f : r.face_ids) mesh.update_face_normal(f);
    if (options.link) r.linked = mesh.link_shared_edges();

    // Soft edges: an edge met exactly twice, on two faces within 20 degrees of each other.
    struct Seen {
        std::uint32_t count = 0;
        std::uint32_t half_edge[2] = {0, 0};
        std::uint32_t face[2] = {0, 0};
    };
    std::unordered_map<std::uint64_t, Seen> pairs;
    pairs.reserve(r.face_ids.size() * 4);
    for (std::uint32_t f : r.face_ids) {
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            const std::uint32_t a = mesh.half_edges()[h].vertex;
            const std::uint32_t b = mesh.half_edges()[mesh.half_edges()[h].next].vertex;
            Seen& seen = pairs[edge_key(a, b)];
            // Only the first two uses are stored, but counting goes on, so an edge shared by three
            // or more faces is recognised and skipped below.
            if (seen.count < 2) {
                seen.half_edge[seen.count] = h;
                seen.face[seen.count] = f;
            }
            ++seen.count;
        }
    }
    for (const auto& [key, seen] : pairs) {
        (void)key;
        if (seen.count != 2 || seen.face[0] == seen.face[1]) continue;
        // The limit is the cosine of the angle. Neighbouring walls of a regular 24-sided section
        // differ by 15 degrees (0.966) and turn soft; those of a 16-sided one differ by 22.5
        // degrees (0.924) and stay hard.
        if (dot(mesh.faces()[seen.face[0]].normal, mesh.faces()[seen.face[1]].normal) < 0.9396926f)
            continue;
        // Both half-edges are followed to their edge, so the result holds whether or not linking
        // has made them share one.
        for (std::uint32_t h : seen.half_edge) mesh.set_edge_soft(mesh.half_edges()[h].edge, 1);
    }
    r.stations = V;
    r.ok = r.quads > 0;
    if (!r.ok) r.message = "no quads were built";
    return r;
}

}  // namespace zelkor
