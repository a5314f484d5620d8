// COLLADA geometry, building half: polygon records are cleaned, turned to agree with their
// file normals and folded with their reversed twins; degenerate ones are refused; holes,
// self-touching and non-planar polygons are split into simple faces; faces go into the mesh in
// one bulk add (the ids one-by-one adds would give), then the mesh is linked, soft, hidden and
// seam edges are marked and loose line segments become curves. Every lookup is a hash lookup
// on a 64-bit key and merge_triangles_into_rings walks each ring once, so the cost is linear.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/foundation/hash_mix.h"
#include "core/mesh/ring_rules.h"
#include "core/persist/face_uv_store.h"
#include "exchange/dae_geometry_build.h"

namespace zelkor {

namespace {

// Polygon records from a shared DaeGeometryBuild turn into mesh faces, edge flags and curves.
// FaceBuilder::run sets the order: records are cleaned and merged in place, each survivor is
// queued whole or in pieces in PendingFaces, and the queue enters the mesh at once. Splitting also
// notes the edges it invents, as seam or soft diagonals, and the edge pass looks them up after
// linking. That pass collects the keys of edges between two faces, which decide which line
// segments are left over as curves. dae_ring_key, dae_is_reversed_ring and
// merge_triangles_into_rings work on corner lists alone and do not touch the mesh.
struct Vec3dd {
    double x = 0, y = 0, z = 0;
};

// Newell's sum over the ring: the result points along the normal by the right-hand rule, and its
// length is twice the area, so a unit square gives length 2. It uses each corner, so concave and
// slightly bent rings still get a sensible direction. Doubles keep small areas from drowning in
// float rounding.
Vec3dd newell(const Mesh& mesh, const std::uint32_t* ids, std::uint32_t n) {
    Vec3dd r;
    const auto& v = mesh.vertices();
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vertex& a = v[ids[i]];
        const Vertex& b = v[ids[(i + 1) % n]];
        r.x += (double(a.y) - b.y) * (double(a.z) + b.z);
        r.y += (double(a.z) - b.z) * (double(a.x) + b.x);
        r.z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return r;
}


// Faces waiting for the one bulk add, in building order.
struct PendingFaces {
    std::vector<std::uint32_t> ids;
    // Starts with 0 so that face f always occupies ids[offsets[f]] up to ids[offsets[f + 1]], with
    // no special case for the first one.
    std::vector<std::uint32_t> offsets{0};
    std::vector<FaceAttributes> attributes;
    // Runs parallel to uv_first and lists only faces that have UVs. Their number of UVs is not
    // stored, since it equals the corner count from `offsets`.
    std::vector<std::uint32_t> uv_faces;  // index into the pending faces
    std::vector<std::uint64_t> uv_first;  // index into uvs
    std::vector<Uv> uvs;

    void add(const std::uint32_t* ring, const Uv* ring_uvs, std::size_t n, const DaePolygon& p) {
        ids.insert(ids.end(), ring, ring + n);
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        FaceAttributes a;
        a.material = static_cast<std::int32_t>(p.material);
        if (p.back_material >= 0) a.extras.back_material = p.back_material;
        attributes.push_back(a);
        if (p.has_uvs) {
            uv_faces.push_back(static_cast<std::uint32_t>(attributes.size() - 1));
            uv_first.push_back(uvs.size());
            uvs.insert(uvs.end(), ring_uvs, ring_uvs + n);
        }
    }
};

class FaceBuilder {
  public:
    explicit FaceBuilder(DaeGeometryBuild& b) : b_(b), mesh_(b.mesh), r_(b.report) {}
    void run();

  private:
    void clean_ring(std::uint32_t first, std::uint32_t& count);
    void reverse_range(std::uint32_t first, std::uint32_t count);
    void clean_and_merge();
    void build_faces();
    void build_polygon(DaePolygon& p);
    void split_polygon(DaePolygon& p, const std::vector<Vec3>& outer, bool nonplanar);
    // The gate into the pending list: a ring that fails the mesh's ring rules is turned away here,
    // and the caller decides how to count it. A false result leaves the list unchanged.
    bool queue_face(const std::uint32_t* ring, const Uv* uvs, std::size_t n, const DaePolygon& p) {
        if (!ngon_ring_acceptable(ring, n, mesh_.vertices().size())) return false;
        pending_.add(ring, uvs, n, p);
        ++b_.plan.faces_built;
        return true;
    }
    void edge_pass(DaeKeyMap& face_edge_keys);
    void loose_curves(const DaeKeyMap& face_edge_keys);

    DaeGeometryBuild& b_;
    Mesh& mesh_;
    DaeImportReport& r_;
    // Edges that exist only because a polygon was split. They are kept by vertex pair because mesh
    // edge ids do not exist until the faces are linked.
    DaeKeyMap seam_diagonals_, soft_diagonals_;
    PendingFaces pending_;
    std::vector<Vec3> points_;  // the outer ring of the polygon being built
};

// Compacts the ring in place and shortens `count`; the freed slots at the end of its range stay
// unused, so other rings keep their offsets. Corners 5 5 7 9 5 become 5 7 9. The first corner of a
// run keeps its UV.
void FaceBuilder::clean_ring(std::uint32_t first, std::uint32_t& count) {
    std::uint32_t* v = b_.corner_vertices.data() + first;
    Uv* uv = b_.corner_uvs.data() + first;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (kept == 0 || v[i] != v[kept - 1]) {
            v[kept] = v[i];
            uv[kept] = uv[i];
            ++kept;
        }
    }
    while (kept > 1 && v[kept - 1] == v[0]) --kept;
    count = kept;
}

// Vertices and UVs are parallel arrays, so both must turn together or the texture would slide to
// other corners.
void FaceBuilder::reverse_range(std::uint32_t first, std::uint32_t count) {
    std::reverse(b_.corner_vertices.begin() + first, b_.corner_vertices.begin() + first + count);
    std::reverse(b_.corner_uvs.begin() + first, b_.corner_uvs.begin() + first + count);
}

void FaceBuilder::clean_and_merge() {
    for (DaePolygon& p : b_.polygons) {
        clean_ring(p.first_corner, p.corner_count);
        if (p.corner_count < 3) {
            p.dropped = true;
            ++r_.too_few_corners;
        }
        // Holes are cleaned but not dropped here; split_polygon skips those left with fewer than
        // three corners.
        for (std::uint32_t h = 0; h < p.inner_ring_count; ++h) {
            auto& ring = b_.inner_rings[p.first_inner_ring + h];
            clean_ring(ring.first, ring.second);
        }
    }
    for (DaePolygon& p : b_.polygons) {
        if (p.dropped || !p.has_normal || p.corner_count <= 2) continue;
        const Vec3dd n = newell(mesh_, b_.corner_vertices.data() + p.first_corner, p.corner_count);
        const double dot = n.x * p.normal.x + n.y * p.normal.y + n.z * p.normal.z;
        // The ring runs against its file normal. Its holes turn with it, which keeps their
        // direction relative to the outer ring.
        if (dot < 0) {
            reverse_range(p.first_corner, p.corner_count);
            for (std::uint32_t h = 0; h < p.inner_ring_count; ++h) {
                const auto& ring = b_.inner_rings[p.first_inner_ring + h];
                reverse_range(ring.first, ring.second);
            }
            ++r_.rewound;
        }
    }
    // Runs after cleaning and rewinding, because the keys depend on the final corners and their
    // direction.
    DaeKeyMap ring_owner;
    ring_owner.reserve(b_.polygons.size());
    for (std::size_t k = 0; k < b_.polygons.size(); ++k) {
        DaePolygon& p = b_.polygons[k];
        if (p.dropped) continue;
        // The key of p read backwards equals the forward key of a ring that visits the same
        // vertices the other way round, so one lookup finds the opposite side of the same face.
        const std::uint64_t back = dae_ring_key(b_, p, true);
        const std::uint32_t* owner = ring_owner.find(back);
        if (owner != nullptr) {
            DaePolygon& j = b_.polygons[*owner];
            // Equal keys may still be a hash collision, so the corners are compared. An owner that
            // already has a back material accepts no second one.
            if (j.back_material == -1 && dae_is_reversed_ring(b_, j, p)) {
                j.back_material = static_cast<std::int32_t>(p.material);
                p.dropped = true;
                ++r_.back_faces_merged;
                // Once j has its back side, its entry goes, so a further polygon wound like p no
                // longer finds it and stays a face of its own.
                ring_owner.erase(back);
                continue;
            }
        }
        ring_owner.insert(dae_ring_key(b_, p, false), static_cast<std::uint32_t>(k));
    }
}

// Cuts one polygon into simple rings and queues them. `ids` and `uvs` hold the outer corners
// followed by those of each usable hole, the same order in which the points go to the
// triangulator, so an index it returns selects the right vertex and UV.
void FaceBuilder::split_polygon(DaePolygon& p, const std::vector<Vec3>& outer, bool nonplanar) {
    std::vector<std::uint32_t> ids(b_.corner_vertices.begin() + p.first_corner,
                                   b_.corner_vertices.begin() + p.first_corner + p.corner_count);
    std::vector<Uv> uvs(b_.corner_uvs.begin() + p.first_corner,
                        b_.corner_uvs.begin() + p.first_corner + p.corner_count);
    // Holds the polygon's own edges, outer and holes. An edge of a piece that is missing here was
    // made by the split.
    DaeKeyMap boundary;
    auto add_ring_edges = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            boundary.insert(dae_pair_key(ids[from + i], ids[from + (i + 1) % n]), 0);
        }
    };
    add_ring_edges(0, ids.size());
    std::vector<std::vector<Vec3>> holes;
    std::uint32_t kept_holes = 0;
    const auto& verts = mesh_.vertices();
    for (std::uint32_t h = 0; h < p.inner_ring_count; ++h) {
        const auto [first, count] = b_.inner_rings[p.first_inner_ring + h];
        if (count < 3) continue;
        const std::size_t at = ids.size();
        std::vector<Vec3> pts;
        for (std::uint32_t i = 0; i < count; ++i) {
            ids.push_back(b_.corner_vertices[first + i]);
            uvs.push_back(b_.corner_uvs[first + i]);
            pts.push_back(verts[b_.corner_vertices[first + i]].position());
        }
        add_ring_edges(at, count);
        holes.push_back(std::move(pts));
        ++kept_holes;
    }
    std::vector<std::vector<std::uint32_t>> rings;
    // A bent polygon stays as separate triangles, since merging them would give back faces that
    // are not flat.
    if (nonplanar) {
        const std::vector<TriangleIndices> tris = triangulate_polygon3d(outer, holes);
        for (const TriangleIndices& t : tris) rings.push_back({t.a, t.b, t.c});
        ++r_.nonplanar_triangulated;
    } else {
        // The outer ring and its holes must go through the same frame, or the holes would be
        // misplaced against the outline.
        const PlaneFrame frame = PlaneFrame::from_ring(outer);
        std::vector<Vec2> outer2;
        outer2.reserve(outer.size());
        for (const Vec3& q : outer) outer2.push_back(frame.to_local(q));
        std::vector<std::vector<Vec2>> holes2;
        for (const auto& hole : holes) {
            std::vector<Vec2> h2;
            for (const Vec3& q : hole) h2.push_back(frame.to_local(q));
            holes2.push_back(std::move(h2));
        }
        rings = merge_triangles_into_rings(triangulate_with_holes(outer2, holes2), ids);
        if (p.inner_ring_count > 0) {
            r_.holes_kept += kept_holes;
        } else {
            ++r_.self_touching_split;
        }
    }
    // Triangulation gave nothing usable. The outer ring is tried as a single face, which works
    // because its corners come first in `ids`; its holes are then lost and counted as dropped.
    if (rings.empty()) {
        if (queue_face(ids.data(), uvs.data(), p.corner_count, p)) {
            r_.holes_dropped += p.inner_ring_count;
        } else {
            ++r_.zero_area;
        }
        return;
    }
    std::vector<std::uint32_t> ring_ids;
    std::vector<Uv> ring_uvs;
    DaeKeyMap& diagonals = nonplanar ? soft_diagonals_ : seam_diagonals_;
    for (const auto& ring : rings) {
        ring_ids.clear();
        ring_uvs.clear();
        for (const std::uint32_t index : ring) {
            if (index >= ids.size()) break;
            // Compares vertex ids and not indices: a ring that touches itself has several indices
            // for one vertex, and these can become neighbours in a piece.
            if (!ring_ids.empty() && ring_ids.back() == ids[index]) continue;
            ring_ids.push_back(ids[index]);
            ring_uvs.push_back(uvs[index]);
        }
        // The ring is cyclic, so its last corner must not repeat its first one either.
        while (ring_ids.size() > 1 && ring_ids.back() == ring_ids.front()) {
            ring_ids.pop_back();
            ring_uvs.pop_back();
        }
        if (ring_ids.size() < 3) continue;
        // A refused piece records no diagonals, as it adds no edges to the mesh.
        if (!queue_face(ring_ids.data(), ring_uvs.data(), ring_ids.size(), p)) continue;
        for (std::size_t i = 0; i < ring_ids.size(); ++i) {
            const std::uint64_t key =
                dae_pair_key(ring_ids[i], ring_ids[(i + 1) % ring_ids.size()]);
            if (!boundary.contains(key)) diagonals.insert(key, 0);
        }
    }
}

// Chooses the route for one polygon. Flat rings without holes or repeated vertices are queued as
// they are; the others go through split_polygon. A ring with almost no area is counted and left
// out before either.
void FaceBuilder::build_polygon(DaePolygon& p) {
    const std::uint32_t* ids = b_.corner_vertices.data() + p.first_corner;
    const std::uint32_t n = p.corner_count;
    const auto& verts = mesh_.vertices();
    std::vector<Vec3>& pts = points_;
    pts.resize(n);
    Aabb box;
    for (std::uint32_t i = 0; i < n; ++i) {
        pts[i] = verts[ids[i]].position();
        box.include_point(pts[i]);
    }
    const Vec3dd nv = newell(mesh_, ids, n);
    const double a = std::sqrt(nv.x * nv.x + nv.y * nv.y + nv.z * nv.z);
    const double l = std::max({double(box.max.x) - box.min.x, double(box.max.y) - box.min.y,
                               double(box.max.z) - box.min.z});
    // `a` is twice the area and `l` the longest side of the bounding box, so the second test
    // scales with the polygon. At l = 10 the limit is 1e-7, and a strip 10 long and 1e-9 wide,
    // with a = 2e-8, is refused. NaN fails as well. Passing also makes the division by `a` below
    // valid.
    if (!(a > 1e-12 && a > 1e-9 * l * l)) {
        ++r_.zero_area;
        return;
    }
    double d = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double dx = double(pts[i].x) - pts[0].x, dy = double(pts[i].y) - pts[0].y,
                     dz = double(pts[i].z) - pts[0].z;
        // Distance of the corner from the plane through the first corner, with the Newell vector
        // as its normal.
        d = std::max(d, std::fabs((nv.x * dx + nv.y * dy + nv.z * dz) / a));
    }
    // Tolerance grows with size plus a fixed floor: a polygon 10 units wide may be 0.00101 out of
    // plane and still count as flat.
    const bool nonplanar = d > 1e-4 * l + 1e-5;
    bool self_touching = false;
    if (!nonplanar && p.inner_ring_count == 0) {
        // clean_ring removed neighbouring repeats, so a vertex id found twice means the outline
        // comes back to an earlier corner. Up to 16 corners need at most 120 comparisons and no
        // allocation; longer rings are sorted in a copy to avoid the quadratic cost.
        if (n <= 16) {
            for (std::uint32_t i = 0; i < n && !self_touching; ++i) {
                for (std::uint32_t j = i + 1; j < n; ++j) {
                    if (ids[i] == ids[j]) {
                        self_touching = true;
                        break;
                    }
                }
            }
        } else {
            std::vector<std::uint32_t> sorted(ids, ids + n);
            std::sort(sorted.begin(), sorted.end());
            self_touching = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        }
    }
    if (!nonplanar && p.inner_ring_count == 0 && !self_touching) {
        if (!queue_face(ids, b_.corner_uvs.data() + p.first_corner, n, p)) ++r_.too_few_corners;
        return;
    }
    split_polygon(p, pts, nonplanar);
}

void FaceBuilder::build_faces() {
    DaeProfileTimes& t = b_.times;
    const double t0 = dae_clock_seconds();
    pending_.ids.reserve(b_.corner_vertices.size());
    pending_.offsets.reserve(b_.polygons.size() + 1);
    pending_.attributes.reserve(b_.polygons.size());
    for (DaePolygon& p : b_.polygons) {
        if (!p.dropped) build_polygon(p);
    }
    const double t1 = dae_clock_seconds();
    // Taken before the bulk add, because the UV loop finds the mesh face of pending entry f as
    // first_face + f. That holds only while the add creates one face per pending ring, in order.
    const std::uint32_t first_face = static_cast<std::uint32_t>(mesh_.faces().size());
    std::vector<std::uint32_t> made;
    mesh_.add_faces_from_rings(pending_.ids, pending_.offsets, made, &pending_.attributes);
    const double t2 = dae_clock_seconds();
    std::vector<Uv> ring;
    for (std::size_t i = 0; i < pending_.uv_faces.size(); ++i) {
        const std::uint32_t f = pending_.uv_faces[i];
        const std::uint32_t n = pending_.offsets[f + 1] - pending_.offsets[f];
        ring.assign(pending_.uvs.begin() + static_cast<std::ptrdiff_t>(pending_.uv_first[i]),
                    pending_.uvs.begin() + static_cast<std::ptrdiff_t>(pending_.uv_first[i] + n));
        // One unusable coordinate discards the UVs of the whole face, while the face itself stays
        // in the mesh.
        if (!std::all_of(ring.begin(), ring.end(), is_texture_coordinate)) {
            ++r_.uv_dropped_faces;
            continue;
        }
        mesh_.set_face_uvs(first_face + f, ring);
    }
    const double t3 = dae_clock_seconds();
    t.ngon += t2 - t1;
    t.uv += t3 - t2;
    t.faces += t3 - t0;
}

// Gives each edge between two faces at most one flag, by the first rule that applies: seam
// diagonal, soft diagonal, soft by angle, then hidden. It also fills `face_edge_keys`, which
// loose_curves reads afterwards.
void FaceBuilder::edge_pass(DaeKeyMap& face_edge_keys) {
    const bool lines_present = !b_.segment_keys.empty();
    const double cos35 = std::cos(35.0 * std::numbers::pi / 180.0);
    const auto& edges = mesh_.edges();
    const auto& hes = mesh_.half_edges();
    const auto& faces = mesh_.faces();
    const std::uint64_t nh = hes.size(), nf = faces.size();
    for (std::uint64_t e = 0; e < edges.size(); ++e) {
        const Edge& ed = edges[e];
        if (!ed.alive || ed.half_edge >= nh) continue;
        const HalfEdge& h = hes[ed.half_edge];
        if (h.twin >= nh) continue;
        const HalfEdge& t = hes[h.twin];
        // Only edges with a face on each side.
        if (h.face >= nf || t.face >= nf) continue;
        const std::uint64_t key = dae_pair_key(h.vertex, t.vertex);
        face_edge_keys.insert(key, 0);
        ++r_.edges;
        const auto id = static_cast<std::uint32_t>(e);
        // Tested before the angle rule: the pieces of a flat polygon share a plane and a material,
        // so that rule would mark the cut soft instead of seam.
        if (seam_diagonals_.contains(key)) {
            mesh_.set_edge_seam(id, 1);
            continue;
        }
        if (soft_diagonals_.contains(key)) {
            mesh_.set_edge_soft(id, 1);
            ++r_.soft_edges;
            continue;
        }
        const Face& fa = faces[h.face];
        const Face& fb = faces[t.face];
        if (fa.alive && fb.alive) {
            const float c =
                fa.normal.x * fb.normal.x + fa.normal.y * fb.normal.y + fa.normal.z * fb.normal.z;
            // A cosine above 0.9999 means less than about 0.8 degrees, practically coplanar. There
            // the edge is softened only if the materials agree, so a colour border on a flat
            // surface stays visible. From there up to 35 degrees the material does not matter: 20
            // degrees is soft, the 90 degrees of a cube are not.
            const bool soft =
                (c > 0.9999f && fa.material == fb.material) || (c <= 0.9999f && double(c) > cos35);
            if (soft) {
                mesh_.set_edge_soft(id, 1);
                ++r_.soft_edges;
                continue;
            }
        }
        // Hiding needs evidence: if the source lists line segments, an edge missing from them was
        // not meant to be drawn. Without any segments nothing is hidden.
        if (lines_present && !b_.segment_keys.contains(key)) {
            mesh_.set_edge_visible(id, 0);
            ++r_.hidden_edges;
        }
    }
}

// Joins the segments that lie on no collected face edge into polylines, as long as possible. The
// adjacency is stored as offsets into one flat array, and each segment is walked once.
void FaceBuilder::loose_curves(const DaeKeyMap& face_edge_keys) {
    // Loose segments, then an adjacency in insertion order per vertex (compact rows).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loose;
    for (const auto& s : b_.segments) {
        if (!face_edge_keys.contains(dae_pair_key(s.first, s.second))) loose.push_back(s);
    }
    r_.loose_edges += loose.size();
    if (loose.empty()) return;
    std::vector<std::uint32_t> verts;
    verts.reserve(2 * loose.size());
    for (const auto& s : loose) {
        verts.push_back(s.first);
        verts.push_back(s.second);
    }
    std::sort(verts.begin(), verts.end());
    verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
    // Maps a vertex id to its position in the sorted list, so the arrays need room only for
    // vertices that occur in loose segments.
    auto row_of = [&](std::uint32_t v) {
        return static_cast<std::size_t>(std::lower_bound(verts.begin(), verts.end(), v) -
                                        verts.begin());
    };
    // Counts go one place to the right, so the running sum turns them into row starts. Segments
    // (4, 7) and (7, 9) give vertices 4 7 9, starts 0 1 3 4 and neighbours 7 4 9 7.
    std::vector<std::uint32_t> start(verts.size() + 1, 0);
    std::vector<std::size_t> ends(loose.size() * 2);
    for (std::size_t i = 0; i < loose.size(); ++i) {
        ends[2 * i] = row_of(loose[i].first);
        ends[2 * i + 1] = row_of(loose[i].second);
        ++start[ends[2 * i] + 1];
        ++start[ends[2 * i + 1] + 1];
    }
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> neighbour(loose.size() * 2);
    for (std::size_t i = 0; i < loose.size(); ++i) {
        // Each segment is entered at both ends, so a walk can cross it from either side; `visited`
        // stops the second crossing.
        neighbour[fill[ends[2 * i]]++] = loose[i].second;
        neighbour[fill[ends[2 * i + 1]]++] = loose[i].first;
    }
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    DaeKeyMap visited;
    visited.reserve(loose.size());
    const auto& vx = mesh_.vertices();
    // Walks from one vertex along unvisited segments until it is stuck or back at its start, adds
    // the curve, and repeats until no segment is left at that vertex.
    auto chain = [&](std::size_t start_row) {
        const std::uint32_t start_vertex = verts[start_row];
        for (;;) {
            std::vector<Vec3> points{vx[start_vertex].position()};
            std::size_t row = start_row;
            std::uint32_t current = start_vertex;
            bool closed_walk = false;
            for (;;) {
                // Entries before the cursor are visited for good, so each is passed once.
                std::uint32_t& c = cursor[row];
                while (c < start[row + 1] &&
                       visited.contains(dae_pair_key(current, neighbour[c]))) {
                    ++c;
                }
                if (c == start[row + 1]) break;
                const std::uint32_t next = neighbour[c];
                visited.insert(dae_pair_key(current, next), 0);
                points.push_back(vx[next].position());
                current = next;
                row = row_of(next);
                if (next == start_vertex) {
                    closed_walk = true;
                    break;
                }
            }
            if (points.size() == 1) return;
            // A returning walk repeats its first point, so a triangle has four points here.
            // Anything shorter encloses nothing and stays open; for a closed curve the repeated
            // point is removed.
            const bool closed = closed_walk && points.size() > 3;
            if (closed) points.pop_back();
            mesh_.add_curve(std::move(points), closed);
        }
    };
    // Line ends and junctions go first. For 4-7-9, starting at 4 gives one curve; starting at the
    // middle vertex 7 would give two.
    for (std::size_t row = 0; row < verts.size(); ++row) {
        if (start[row + 1] - start[row] != 2) chain(row);
    }
    // What remains has two neighbours at each vertex, so these are plain loops and any vertex can
    // start them.
    for (std::size_t row = 0; row < verts.size(); ++row) chain(row);
}

// The order is binding: edges and twins exist only after linking, and the loose segments are known
// only once the edge pass has collected its keys. t0 and t1 take turns as start and end of a
// phase, so a new phase must keep the alternation.
void FaceBuilder::run() {
    DaeProfileTimes& t = b_.times;
    double t0 = dae_clock_seconds();
    clean_and_merge();
    double t1 = dae_clock_seconds();
    t.clean += t1 - t0;
    build_faces();
    t0 = dae_clock_seconds();
    mesh_.link_shared_edges();
    t1 = dae_clock_seconds();
    t.link += t1 - t0;
    DaeKeyMap face_edge_keys;
    face_edge_keys.reserve(mesh_.edges().size() / 2);
    edge_pass(face_edge_keys);
    t0 = dae_clock_seconds();
    t.flags += t0 - t1;
    if (!b_.segment_keys.empty()) loose_curves(face_edge_keys);
    t1 = dae_clock_seconds();
    t.loose += t1 - t0;
    t.headroom += dae_clock_seconds() - t1;
}

}  // namespace

// Hashes the ring from its smallest vertex id, so the corner at which a file starts the polygon
// makes no difference. Corners 7 3 9 are read as 3 9 7 forwards and 3 7 9 backwards.
std::uint64_t dae_ring_key(const DaeGeometryBuild& b, const DaePolygon& p, bool backwards) {
    const std::uint32_t* v = b.corner_vertices.data() + p.first_corner;
    const std::uint32_t n = p.corner_count;
    std::uint64_t h = 0x84222325cbf29ce4ull ^ n;
    if (n != 0) {
        std::uint32_t start = 0;
        for (std::uint32_t i = 1; i < n; ++i) {
            if (v[i] < v[start]) start = i;
        }
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t i = backwards ? (start + n - k) % n : (start + k) % n;
            h = mix64(h ^ v[i]);
        }
    }
    // The number of holes is part of the key, so a plate with a hole does not look up one without.
    h = mix64(h ^ (std::uint64_t(p.inner_ring_count) << 32));
    // One value marks an empty slot in the map, so a hash that hits it moves to its neighbour.
    // Such a clash is harmless because dae_is_reversed_ring confirms each match.
    return h == DaeKeyMap::kEmpty ? h - 1 : h;
}

// Finds a's first vertex in p, then steps forwards in a and backwards in p. For a = 1 2 3 and p =
// 2 1 3 the match starts at i = 1 and reads 1 2 3. Holes are compared by number only.
bool dae_is_reversed_ring(const DaeGeometryBuild& b, const DaePolygon& a, const DaePolygon& p) {
    const std::uint32_t n = a.corner_count;
    if (n == 0 || n != p.corner_count || a.inner_ring_count != p.inner_ring_count) return false;
    const std::uint32_t* av = b.corner_vertices.data() + a.first_corner;
    const std::uint32_t* bv = b.corner_vertices.data() + p.first_corner;
    std::uint32_t i = 0;
    while (i < n && bv[i] != av[0]) ++i;
    if (i == n) return false;
    for (std::uint32_t j = 0; j < n; ++j) {
        // Adding n before subtracting j keeps the unsigned index from wrapping below zero.
        if (av[j] != bv[(i + n - j) % n]) return false;
    }
    return true;
}

// Grows each unused triangle into a larger ring by absorbing neighbours across shared edges.
// Triangles (0, 1, 2) and (0, 2, 3) become 0 1 2 3. A vertex may occur once per ring, which forces
// a surface around a hole into at least two rings.
std::vector<std::vector<std::uint32_t>> merge_triangles_into_rings(
    const std::vector<TriangleIndices>& triangles, const std::vector<std::uint32_t>& ids) {
    std::vector<std::vector<std::uint32_t>> rings;
    const std::size_t count = triangles.size();
    if (count == 0) return rings;
    DaeKeyMap owner;
    owner.reserve(3 * count);
    auto directed = [](std::uint32_t from, std::uint32_t to) {
        return (std::uint64_t(from) << 32) | to;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const TriangleIndices& t = triangles[i];
        // Edges are stored with their direction. Triangles wound alike run along a shared edge in
        // opposite directions, so the neighbour across d -> e is the owner of e -> d.
        owner.insert(directed(t.a, t.b), static_cast<std::uint32_t>(i));
        owner.insert(directed(t.b, t.c), static_cast<std::uint32_t>(i));
        owner.insert(directed(t.c, t.a), static_cast<std::uint32_t>(i));
    }
    auto vid = [&](std::uint32_t index) { return index < ids.size() ? ids[index] : kNoId; };
    std::vector<std::uint8_t> used(count, 0);
    // The ring number in the key separates the rings, so the map needs no clearing between them.
    DaeKeyMap in_ring;  // (ring number, vertex id)
    // The ring as a linked list of indices: node k holds an index and the next node.
    std::vector<std::uint32_t> node_index, node_next;
    for (std::size_t i = 0; i < count; ++i) {
        if (used[i]) continue;
        used[i] = 1;
        const TriangleIndices& t = triangles[i];
        // Different indices can name the same vertex where an outline touches itself. Such a
        // triangle has no area; it is already marked used and starts no ring.
        if (vid(t.a) == vid(t.b) || vid(t.b) == vid(t.c) || vid(t.a) == vid(t.c)) continue;
        const std::uint64_t ring_no = rings.size();
        auto note = [&](std::uint32_t index) { in_ring.insert((ring_no << 32) | vid(index), 0); };
        auto noted = [&](std::uint32_t index) {
            return in_ring.contains((ring_no << 32) | vid(index));
        };
        node_index = {t.a, t.b, t.c};
        node_next = {1, 2, 0};
        note(t.a);
        note(t.b);
        note(t.c);
        // One walk: an edge that cannot grow now never can (its neighbour stays used or
        // absent, its third vertex stays in the ring), and new edges appear at the walk's
        // position, so repeated passes would add nothing.
        std::uint32_t cur = 0;
        bool wrapped = false;
        while (!wrapped) {
            const std::uint32_t nx = node_next[cur];
            const std::uint32_t d = node_index[cur], e = node_index[nx];
            const std::uint32_t* o = owner.find(directed(e, d));
            if (o != nullptr && !used[*o]) {
                const TriangleIndices& u = triangles[*o];
                std::uint32_t x = u.a;
                if (x == d || x == e) x = u.b;
                if (x == d || x == e) x = u.c;
                // Tested by vertex id, so a ring cannot pass through one mesh vertex twice even
                // under two indices. A neighbour refused here stays free for another ring.
                if (!noted(x)) {
                    used[*o] = 1;
                    note(x);
                    node_index.push_back(x);
                    node_next.push_back(nx);
                    // Splices x between d and e. `cur` stays where it is, so the new edge d -> x
                    // is examined next and x -> e after it.
                    node_next[cur] = static_cast<std::uint32_t>(node_index.size() - 1);
                    continue;  // look at (D, X) next
                }
            }
            cur = nx;
            if (cur == 0) wrapped = true;
        }
        std::vector<std::uint32_t> ring;
        ring.reserve(node_index.size());
        std::uint32_t k = 0;
        // Node 0 is never removed and the list stays circular, so the walk ends after visiting
        // each node once.
        do {
            ring.push_back(node_index[k]);
            k = node_next[k];
        } while (k != 0);
        rings.push_back(std::move(ring));
    }
    return rings;
}

void build_dae_faces(DaeGeometryBuild& b) {
    // The builder lives for this call only; its results remain in the mesh, report, plan and times
    // of `b`, whose polygon records are changed along the way.
    FaceBuilder(b).run();
}

}  // namespace zelkor
