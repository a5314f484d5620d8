// Healing rounds, hairline-gap snapping (a hash grid of tolerance-sized cells keeps the
// snapping near linear with the results of the plain pairwise scan), face merging and side
// softening.
#include "core/solid/solid_healing.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/edit/local_topology.h"
#include "core/edit/t_junctions.h"
#include "core/geometry/polygon2d.h"
#include "core/math/ocs_frame.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/solid/face_probes.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

void add_polygon_triangles(Mesh& mesh, const std::vector<Vec3>& ring) {
    if (ring.size() < 3 || !(ring_area(ring) > 1e-9f)) return;
    const std::uint32_t first = mesh.add_vertex(ring[0]);
    for (std::size_t k = 1; k < ring.size(); ++k) mesh.add_vertex(ring[k]);
    if (ring.size() == 3) {
        mesh.add_triangle(first, first + 1, first + 2);
        return;
    }
    for (const TriangleIndices& t : triangulate_polygon3d(ring, {})) {
        if (t.a >= ring.size() || t.b >= ring.size() || t.c >= ring.size()) continue;
        const Vec3 pi = ring[t.a], pj = ring[t.b], pk = ring[t.c];
        if (!(length(cross(pk - pi, pj - pi)) > 2e-9f)) continue;
        mesh.add_triangle(first + t.a, first + t.b, first + t.c);
    }
}

std::uint64_t erase_degenerate_faces(Mesh& mesh) {
    std::vector<std::uint32_t> doomed;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        bool bad = ring.size() < 3;
        if (!bad) {
            std::sort(ring.begin(), ring.end());
            bad = std::adjacent_find(ring.begin(), ring.end()) != ring.end();
        }
        if (!bad) bad = mesh.face_area(f) <= 1e-9f;
        if (bad) doomed.push_back(f);
    }
    for (std::uint32_t f : doomed) mesh.erase_face(f);
    return doomed.size();
}

int heal_rounds(Mesh& mesh, float weld_tolerance, int max_rounds) {
    int changed = 0;
    // Each split after the first goes on from the one before: it looks again only where the
    // weld, the erasing, the linking and the stitching wrote.
    TJunctionScanMark mark;
    for (int round = 0; round < max_rounds; ++round) {
        const std::uint64_t welded = mesh.weld_vertices(weld_tolerance);
        const std::uint64_t erased = erase_degenerate_faces(mesh);
        const std::uint64_t split = split_edges_at_t_junctions(mesh, 0.0001f, 100000, &mark);
        mesh.link_shared_edges();
        const std::uint64_t stitched = mesh.stitch_naked_edges(0.0001f);
        if (welded == 0 && erased == 0 && split == 0 && stitched == 0) break;
        ++changed;
    }
    return changed;
}

void heal_solid(Mesh& mesh) {
    heal_rounds(mesh, 0.00001f, 6);
}

std::uint64_t inspected_naked_edges(const Mesh& mesh) {
    return solid_naked_edges(mesh).size();
}

std::uint64_t close_hairline_gaps(Mesh& mesh, float tolerance) {
    const std::vector<std::uint32_t> naked = solid_naked_edges(mesh);
    if (naked.empty()) return 0;
    std::vector<std::uint32_t> ends;
    for (std::uint32_t e : naked) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        ends.push_back(a);
        ends.push_back(b);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

    // Cells of the tolerance's size: a partner lies in one of the 27 cells around a point.
    // Non-finite points and points beyond the cell range take no part.
    const auto& verts = mesh.vertices();
    const double cell = tolerance > 0.0f ? double(tolerance) : 1.0;
    const float tol2 = tolerance * tolerance;
    auto cell_of = [&](Vec3 p, std::int64_t out[3]) {
        const double c[3] = {p.x / cell, p.y / cell, p.z / cell};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k]) || std::fabs(c[k]) > 1e15) return false;
            out[k] = static_cast<std::int64_t>(std::floor(c[k]));
        }
        return true;
    };
    auto key_of = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(z) * 0x165667B19E3779F9ull;
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid;  // key -> indices in ends
    for (std::uint32_t i = 0; i < ends.size(); ++i) {
        std::int64_t c[3];
        if (cell_of(verts[ends[i]].position(), c)) grid[key_of(c[0], c[1], c[2])].push_back(i);
    }
    std::vector<std::uint32_t> target(ends.size(), kNoId);
    std::uint64_t snapped = 0;
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 0; i < ends.size(); ++i) {
        if (target[i] != kNoId) continue;
        const Vec3 p = verts[ends[i]].position();
        std::int64_t c[3];
        if (!cell_of(p, c)) continue;
        near.clear();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = grid.find(key_of(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it == grid.end()) continue;
                    near.insert(near.end(), it->second.begin(), it->second.end());
                }
            }
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (std::uint32_t j : near) {
            if (j <= i || target[j] != kNoId) continue;
            if (length_squared(verts[ends[j]].position() - p) <= tol2) {
                target[j] = ends[i];
                ++snapped;
            }
        }
    }
    if (snapped == 0) return 0;
    std::unordered_map<std::uint32_t, std::uint32_t> to;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (target[i] != kNoId) to[ends[i]] = target[i];
    }
    std::vector<FaceRecord> records = mesh.face_records();
    std::vector<FaceRecord> kept;
    kept.reserve(records.size());
    for (FaceRecord& r : records) {
        bool changed = false;
        for (std::uint32_t& v : r.ring) {
            const auto it = to.find(v);
            if (it != to.end()) {
                v = it->second;
                changed = true;
            }
        }
        if (changed) {
            dedupe_ring(r.ring);
            r.edges.clear();
        }
        if (r.ring.size() >= 3) kept.push_back(std::move(r));
    }
    mesh.rebuild_faces(kept);
    return snapped;
}

namespace {

// One face of merge_result_faces while its dissolves are decided: the distinct vertices of
// its ring (every dissolve keeps both ends of the edge, so a merged ring holds the union of
// its parts' vertices), its Newell sum and vertex sum (both add up over a dissolve, so the
// merged face's plane costs nothing), and a reference plane with the largest distance and
// the largest reach of its vertices from that plane, which bound the distance to any nearby
// plane without walking the ring again.
struct MergingFace {
    std::vector<std::uint32_t> vertices;
    std::unordered_set<std::uint32_t> lookup;  // the same vertices, once there are many
    Vec3d newell{0, 0, 0};
    Vec3d sum{0, 0, 0};
    Vec3d ref_normal{0, 0, 0};
    Vec3d ref_point{0, 0, 0};
    double ref_deviation = 0.0;
    double ref_reach = 0.0;
    bool has_ref = false;
    bool usable = false;  // a closed ring of at least three distinct vertices
    std::uint32_t first_half_edge = kNoId;
    bool changed = false;
};

constexpr std::size_t kLookupFrom = 32;

Vec3d to_d(Vec3 p) {
    return {double(p.x), double(p.y), double(p.z)};
}
Vec3d add_d(Vec3d a, Vec3d b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3d sub_d(Vec3d a, Vec3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot_d(Vec3d a, Vec3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

class FaceMerger {
  public:
    explicit FaceMerger(Mesh& mesh) : mesh_(mesh) {}

    void run(float tolerance) {
        const auto& hes = mesh_.half_edges();
        const std::uint64_t nf = mesh_.faces().size();
        faces_.resize(nf);
        root_.resize(nf);
        ring_start_.assign(nf + 1, 0);
        for (std::uint32_t f = 0; f < nf; ++f) {
            root_[f] = f;
            load(f);
            ring_start_[f + 1] = static_cast<std::uint32_t>(rings_.size());
        }
        const std::uint64_t ec = mesh_.edges().size();
        bool touched = false;
        for (int pass = 0; pass < 64; ++pass) {
            bool any = false;
            for (std::uint64_t e = 0; e < ec; ++e) {
                if (!mesh_.edges()[e].alive) continue;
                const std::uint32_t h = mesh_.edges()[e].half_edge;
                if (h >= hes.size() || !hes[h].alive) continue;
                const std::uint32_t t = hes[h].twin;
                if (t >= hes.size() || !hes[t].alive) continue;
                // Half-edges keep their first face until the end; the merged face is its root.
                const std::uint32_t fh = hes[h].face, ft = hes[t].face;
                if (fh >= nf || ft >= nf) continue;
                const std::uint32_t a = find(fh), b = find(ft);
                if (a == b) continue;
                const std::uint32_t kept = std::min(a, b), removed = std::max(a, b);
                if (!can_join(kept, removed, fh, ft, hes[h].vertex, hes[t].vertex, tolerance)) {
                    continue;
                }
                if (!touched) {
                    mesh_.touch(kDirtyHalfEdges | kDirtyEdges | kDirtyFaces);
                    touched = true;
                }
                join(static_cast<std::uint32_t>(e), find(fh) == kept ? h : t,
                     find(fh) == kept ? t : h, kept, removed);
                any = true;
            }
            if (!any) break;
        }
        if (!touched) return;
        // The merged faces take their half-edges and the start of their ring from the last
        // dissolve that kept them.
        auto& hes_w = mesh_.half_edges();
        for (std::uint32_t f = 0; f < nf; ++f) {
            MergingFace& g = faces_[f];
            if (!g.changed || root_[f] != f) continue;
            mesh_.faces().write(f).first_half_edge = g.first_half_edge;
            std::uint32_t h = g.first_half_edge;
            for (std::uint64_t steps = 0; steps < hes_w.size() && h < hes_w.size(); ++steps) {
                if (hes_w[h].face != f) hes_w.write(h).face = f;
                h = hes_w[h].next;
                if (h == g.first_half_edge) break;
            }
            mesh_.update_face_normal(f);
        }
    }

  private:
    std::uint32_t find(std::uint32_t x) {
        while (root_[x] != x) x = root_[x] = root_[root_[x]];
        return x;
    }

    bool contains(const MergingFace& g, std::uint32_t v) const {
        if (!g.lookup.empty()) return g.lookup.count(v) != 0;
        return std::find(g.vertices.begin(), g.vertices.end(), v) != g.vertices.end();
    }

    void load(std::uint32_t f) {
        MergingFace& g = faces_[f];
        const std::vector<std::uint32_t> ring = face_half_edge_ring(mesh_, f);
        if (ring.size() < 3) return;
        const auto& hes = mesh_.half_edges();
        const auto& verts = mesh_.vertices();
        for (const std::uint32_t h : ring) {
            const std::uint32_t v = hes[h].vertex;
            if (v >= verts.size()) return;
            g.vertices.push_back(v);
        }
        std::vector<std::uint32_t> sorted = g.vertices;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;
        rings_.insert(rings_.end(), g.vertices.begin(), g.vertices.end());
        const std::size_t n = g.vertices.size();
        for (std::size_t k = 0; k < n; ++k) {
            const Vec3d a = to_d(verts[g.vertices[k]].position());
            const Vec3d b = to_d(verts[g.vertices[(k + 1) % n]].position());
            g.newell = add_d(g.newell, {(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x),
                                        (a.x - b.x) * (a.y + b.y)});
            g.sum = add_d(g.sum, a);
        }
        if (n >= kLookupFrom) g.lookup.insert(g.vertices.begin(), g.vertices.end());
        g.usable = true;
    }

    // The largest distance of the face's vertices from the plane, walking them all; the
    // plane becomes the face's reference.
    double measure(MergingFace& g, const Vec3d& normal, const Vec3d& point) {
        const auto& verts = mesh_.vertices();
        double deviation = 0.0, reach = 0.0;
        for (const std::uint32_t v : g.vertices) {
            const Vec3d d = sub_d(to_d(verts[v].position()), point);
            const double off = std::fabs(dot_d(d, normal));
            if (off > deviation) deviation = off;  // a NaN distance never raises it
            const double r = std::sqrt(dot_d(d, d));
            if (r > reach) reach = r;
        }
        g.ref_normal = normal;
        g.ref_point = point;
        g.ref_deviation = deviation;
        g.ref_reach = reach;
        g.has_ref = true;
        return deviation;
    }

    // Whether every vertex of the face lies within the tolerance of the plane: first by the
    // bound from its reference plane, else by walking its vertices.
    bool within(MergingFace& g, const Vec3d& normal, const Vec3d& point, double tolerance) {
        if (g.has_ref) {
            const Vec3d dn = sub_d(normal, g.ref_normal);
            const double bound = std::fabs(dot_d(sub_d(g.ref_point, point), normal)) +
                                 g.ref_deviation + std::sqrt(dot_d(dn, dn)) * g.ref_reach;
            if (bound <= tolerance) return true;
        }
        return measure(g, normal, point) <= tolerance;
    }

    bool ring_within(std::uint32_t face, const Vec3d& normal, const Vec3d& point,
                     double tolerance) const {
        const auto& verts = mesh_.vertices();
        for (std::uint32_t k = ring_start_[face]; k < ring_start_[face + 1]; ++k) {
            const Vec3d d = sub_d(to_d(verts[rings_[k]].position()), point);
            if (std::fabs(dot_d(d, normal)) > tolerance) return false;
        }
        return true;
    }

    // The checks of a dissolve between the merged faces `kept` and `removed` across the edge
    // u-v whose sides lay on the original faces fa and fb: a usable kept plane, every vertex
    // of both within the tolerance of it, and no vertex but u and v in both rings.
    bool can_join(std::uint32_t kept, std::uint32_t removed, std::uint32_t fa, std::uint32_t fb,
                  std::uint32_t u, std::uint32_t v, float tolerance) {
        MergingFace& k = faces_[kept];
        MergingFace& r = faces_[removed];
        if (!k.usable || !r.usable) return false;
        const double len = std::sqrt(dot_d(k.newell, k.newell));
        if (!(len >= 1e-12)) return false;
        const Vec3d normal{k.newell.x / len, k.newell.y / len, k.newell.z / len};
        const double count = double(k.vertices.size());
        const Vec3d point{k.sum.x / count, k.sum.y / count, k.sum.z / count};
        const double tol = double(tolerance);
        // The two faces at the edge first: a fold between the faces is found at once.
        if (!ring_within(fa, normal, point, tol) || !ring_within(fb, normal, point, tol)) {
            return false;
        }
        if (!within(k, normal, point, tol) || !within(r, normal, point, tol)) return false;
        const MergingFace& small = k.vertices.size() <= r.vertices.size() ? k : r;
        const MergingFace& large = &small == &k ? r : k;
        for (const std::uint32_t w : small.vertices) {
            if (w != u && w != v && contains(large, w)) return false;
        }
        return contains(small, u) && contains(small, v) && contains(large, u) && contains(large, v);
    }

    void join(std::uint32_t edge, std::uint32_t kept_half_edge, std::uint32_t removed_half_edge,
              std::uint32_t kept, std::uint32_t removed) {
        auto& hes = mesh_.half_edges();
        const std::uint32_t p = hes[kept_half_edge].prev;
        const std::uint32_t n = hes[kept_half_edge].next;
        const std::uint32_t p2 = hes[removed_half_edge].prev;
        const std::uint32_t n2 = hes[removed_half_edge].next;
        hes.write(p).next = n2;
        hes.write(n2).prev = p;
        hes.write(p2).next = n;
        hes.write(n).prev = p2;
        hes.write(kept_half_edge).alive = 0;
        hes.write(removed_half_edge).alive = 0;
        mesh_.edges().write(edge).alive = 0;
        mesh_.faces().write(removed).alive = 0;
        root_[removed] = kept;

        MergingFace& k = faces_[kept];
        MergingFace& r = faces_[removed];
        const auto& verts = mesh_.vertices();
        const Vec3d pu = to_d(verts[hes[kept_half_edge].vertex].position());
        const Vec3d pv = to_d(verts[hes[removed_half_edge].vertex].position());
        // The larger vertex set stays and takes the smaller one's vertices.
        if (r.vertices.size() > k.vertices.size()) {
            std::swap(k.vertices, r.vertices);
            std::swap(k.lookup, r.lookup);
            std::swap(k.ref_normal, r.ref_normal);
            std::swap(k.ref_point, r.ref_point);
            std::swap(k.ref_deviation, r.ref_deviation);
            std::swap(k.ref_reach, r.ref_reach);
            std::swap(k.has_ref, r.has_ref);
        }
        const std::uint32_t u = hes[kept_half_edge].vertex, v = hes[removed_half_edge].vertex;
        for (const std::uint32_t w : r.vertices) {
            if (w == u || w == v) continue;
            k.vertices.push_back(w);
            if (!k.lookup.empty()) k.lookup.insert(w);
            if (k.has_ref) {
                const Vec3d d = sub_d(to_d(verts[w].position()), k.ref_point);
                k.ref_deviation = std::max(k.ref_deviation, std::fabs(dot_d(d, k.ref_normal)));
                k.ref_reach = std::max(k.ref_reach, std::sqrt(dot_d(d, d)));
            }
        }
        if (k.lookup.empty() && k.vertices.size() >= kLookupFrom) {
            k.lookup.insert(k.vertices.begin(), k.vertices.end());
        }
        k.newell = add_d(k.newell, r.newell);
        k.sum = sub_d(sub_d(add_d(k.sum, r.sum), pu), pv);
        k.first_half_edge = n;
        k.changed = true;
        r = MergingFace{};
    }

    Mesh& mesh_;
    std::vector<MergingFace> faces_;
    std::vector<std::uint32_t> root_;
    // The vertex rings of the faces as they came (usable ones only), end to end.
    std::vector<std::uint32_t> rings_;
    std::vector<std::uint32_t> ring_start_;
};

}  // namespace

// The edge-by-edge dissolve of the passes below, decided on merged-face summaries (vertex
// sets, plane sums, reference planes) so that no dissolve walks the growing face again: the
// same edges go in the same order, and each merged ring is relinked and labelled once at the
// end. Cost near linear in the faces (small vertex sets join the large ones).
void merge_result_faces(Mesh& mesh) {
    FaceMerger(mesh).run(0.0001f);
    // Edges that stayed between two faces in one plane become soft seams; each face's
    // normal and first point are taken once.
    std::vector<std::uint8_t> known(mesh.faces().size(), 0);
    std::vector<Vec3> normal(mesh.faces().size()), first(mesh.faces().size());
    auto facts = [&](std::uint32_t f) {
        if (known[f] == 0) {
            const std::vector<Vec3> ring = face_positions(mesh, f);
            known[f] = ring.size() < 3 ? 2 : 1;
            if (known[f] == 1) {
                normal[f] = ring_unit_normal(ring);
                first[f] = ring[0];
            }
        }
        return known[f] == 1;
    };
    const std::uint64_t ec = mesh.edges().size();
    for (std::uint64_t e = 0; e < ec; ++e) {
        const std::uint32_t id = static_cast<std::uint32_t>(e);
        if (!mesh.edges()[id].alive) continue;
        const std::vector<std::uint32_t> faces = mesh.edge_faces(id);
        if (faces.size() != 2) continue;
        const std::uint32_t a = faces[0], b = faces[1];
        if (a >= known.size() || b >= known.size() || !facts(a) || !facts(b)) continue;
        if (!(dot(normal[b], normal[a]) > 0.9999f &&
              std::fabs(dot(first[b] - first[a], normal[a])) < 0.001f)) {
            continue;
        }
        mesh.set_edge_soft(id, 1);
        mesh.set_edge_seam(id, 1);
    }
}

void soften_parallel_side_edges(Mesh& mesh, Vec3 d) {
    const std::uint64_t ec = mesh.edges().size();
    for (std::uint64_t e = 0; e < ec; ++e) {
        const std::uint32_t id = static_cast<std::uint32_t>(e);
        const Edge& edge = mesh.edges()[id];
        if (!edge.alive || edge.soft) continue;
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(id, a, b)) continue;
        const Vec3 v = mesh.vertices()[b].position() - mesh.vertices()[a].position();
        const float len = length(v);
        if (!(len >= 0.000001f)) continue;
        if (!(std::fabs(dot(v * (1.0f / len), d)) >= 0.999f)) continue;
        const std::vector<std::uint32_t> faces = mesh.edge_faces(id);
        if (faces.size() != 2) continue;
        const Vec3 na = ring_unit_normal(face_positions(mesh, faces[0]));
        const Vec3 nb = ring_unit_normal(face_positions(mesh, faces[1]));
        if (std::fabs(dot(na, d)) <= 0.001f && std::fabs(dot(nb, d)) <= 0.001f &&
            dot(na, nb) >= 0.9396926f) {
            mesh.set_edge_soft(id, 1);
        }
    }
}

}  // namespace zelkor
