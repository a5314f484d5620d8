// Scene gathering of the ray-caster: triangles, edges, faded, ghost and outline segments.
#include "render/cpu/raycast_scene.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/position_key.h"
#include "render/cpu/frame_hierarchy.h"

namespace zelkor {

namespace {

bool face_shown_layer(const Mesh& mesh, const Face& f) {
    return f.alive && mesh.is_layer_visible(f.layer);
}

// (M^-1)^T n, normalised: normals stay perpendicular to transformed faces.
Vec3 transform_normal(const Mat4& inverse, Vec3 n) {
    const float* m = inverse.m;
    const Vec3 r{m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
                 m[8] * n.x + m[9] * n.y + m[10] * n.z};
    return normalize(r);
}

using EndKey = std::array<std::int64_t, 6>;

EndKey end_pair_key(Vec3 a, Vec3 b) {
    std::array<std::int64_t, 3> p{quantise_position(a.x), quantise_position(a.y),
                                  quantise_position(a.z)};
    std::array<std::int64_t, 3> q{quantise_position(b.x), quantise_position(b.y),
                                  quantise_position(b.z)};
    if (q < p) std::swap(p, q);
    return {p[0], p[1], p[2], q[0], q[1], q[2]};
}

// Coincident boundary edges of faces that are not linked behave as one shared edge: each
// takes the normal of the first other edge with the same end points.
void pair_boundary_edges(std::vector<RenderEdge>& edges) {
    std::vector<std::pair<EndKey, std::size_t>> keyed;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const RenderEdge& e = edges[i];
        if ((e.has_a != 0) != (e.has_b != 0)) keyed.emplace_back(end_pair_key(e.p0, e.p1), i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::size_t g = 0;
    while (g < keyed.size()) {
        std::size_t end = g + 1;
        while (end < keyed.size() && keyed[end].first == keyed[g].first) ++end;
        if (end - g >= 2) {
            std::vector<Vec3> own;
            for (std::size_t k = g; k < end; ++k) {
                const RenderEdge& e = edges[keyed[k].second];
                own.push_back(e.has_a ? e.normal_a : e.normal_b);
            }
            for (std::size_t k = g; k < end; ++k) {
                const Vec3 other = own[k == g ? 1 : 0];
                RenderEdge& e = edges[keyed[k].second];
                if (e.has_a) {
                    e.normal_b = other;
                    e.has_b = 1;
                } else {
                    e.normal_a = other;
                    e.has_a = 1;
                }
            }
        }
        g = end;
    }
}

}  // namespace

void transform_render_triangle(RenderTriangle& t, const Mat4& m, bool mirrored) {
    t.p0 = m.transform_point(t.p0);
    t.p1 = m.transform_point(t.p1);
    t.p2 = m.transform_point(t.p2);
    if (mirrored) std::swap(t.p1, t.p2);
}

void mesh_render_triangles(RenderTriangleList& out, const Mesh& mesh, std::int32_t highlight_face,
                           const std::vector<std::uint32_t>& selected, bool include_hidden,
                           Aabb* centre_bounds) {
    std::unordered_set<std::uint32_t> marked(selected.begin(), selected.end());
    if (highlight_face != -1) marked.insert(static_cast<std::uint32_t>(highlight_face));
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    const HalfEdge* const half_edges = mesh.half_edges().data();
    const std::uint64_t half_edge_count = mesh.half_edges().size();
    // Scratch of one thread's walk over its faces; the ring's ids are kept in RING's first
    // SIZE places (RING only ever grows, so a face allocates nothing once it is large enough).
    struct FaceWalk {
        std::vector<std::uint32_t> ring;
        std::size_t size = 0;
        std::vector<Vec3> corners;
        std::vector<TriangleIndices> tris;
    };
    // The ring of face I into WALK, read as Mesh::face_vertices_into reads it (a walk that
    // leaves the half-edges or runs past their count is no ring); false when the face is not
    // drawn or its ring is not one: under three corners, or a corner that is no vertex.
    const auto face_ring = [&](std::uint64_t i, FaceWalk& walk) {
        const Face& f = faces[i];
        if (!face_shown_layer(mesh, f)) return false;
        if (!f.visible && !include_hidden) return false;
        const std::uint32_t first = f.first_half_edge;
        if (first >= half_edge_count || !half_edges[first].alive) return false;
        std::size_t n = 0;
        for (std::uint32_t h = first;;) {
            const HalfEdge& he = half_edges[h];
            if (he.vertex >= vertices.size()) return false;
            if (n == walk.ring.size()) walk.ring.resize(std::max<std::size_t>(8, 2 * n));
            walk.ring[n++] = he.vertex;
            if (n > half_edge_count + 1) return false;
            h = he.next;
            if (h == first || h >= half_edge_count) break;
        }
        walk.size = n;
        return n >= 3;
    };
    // The corners of the ring in WALK.
    const auto ring_corners = [&](FaceWalk& walk) {
        walk.corners.resize(walk.size);
        for (std::size_t k = 0; k < walk.size; ++k)
            walk.corners[k] = vertices[walk.ring[k]].position();
    };
    // The triangles of the corners in WALK.
    const auto ring_triangles = [&](FaceWalk& walk) {
        triangulate_ring(walk.corners, walk.tris);
        if (walk.tris.empty()) walk.tris = fan_triangles(walk.corners.size());
    };
    // The faces in chunks on several threads: each chunk's count of triangles first, then each
    // chunk's triangles, in face order, written straight into their places in the list (the
    // list one pass over the faces gives). A face of more than three corners that is convex is
    // marked by the first pass, and the second gives it the fan triangulate_ring gives a convex
    // ring without testing it again; any other is triangulated in both passes, which costs less
    // than a second copy of the list in fresh memory.
    constexpr std::uint64_t kFaceChunk = 16384;
    const std::uint64_t chunks = (faces.size() + kFaceChunk - 1) / kFaceChunk;
    std::vector<std::size_t> at(chunks + 1, 0);
    std::vector<std::uint8_t> convex(faces.size(), 0);
    parallel_chunks(faces.size(), kFaceChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t chunk) {
                        FaceWalk walk;
                        std::size_t count = 0;
                        for (std::uint64_t i = first; i < last; ++i) {
                            if (!face_ring(i, walk)) continue;
                            if (walk.size == 3) {  // always one triangle, so not made here
                                ++count;
                                continue;
                            }
                            if (walk.size == 4 &&
                                is_convex_quad_3d(vertices[walk.ring[0]].position(),
                                                  vertices[walk.ring[1]].position(),
                                                  vertices[walk.ring[2]].position(),
                                                  vertices[walk.ring[3]].position())) {
                                convex[i] = 1;
                                count += 2;
                                continue;
                            }
                            ring_corners(walk);
                            if (is_convex_ring_3d(walk.corners)) {
                                convex[i] = 1;
                                count += walk.corners.size() - 2;
                                continue;
                            }
                            ring_triangles(walk);
                            count += walk.tris.size();
                        }
                        at[chunk + 1] = count;
                    });
    at[0] = out.size();
    for (std::uint64_t k = 0; k < chunks; ++k) at[k + 1] += at[k];
    reserve_large(out, at.back());
    // Every new triangle is written below before anything reads the list.
    out.resize(at.back());
    // Each chunk's bounds of its triangles' centres, taken while they are in the cache; in
    // chunk order they fold to the bounds of one pass over the list (min and max keep the
    // first of equal values either way).
    std::vector<Aabb> chunk_centres(centre_bounds != nullptr ? chunks : 0);
    parallel_chunks(faces.size(), kFaceChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t chunk) {
                        FaceWalk walk;
                        RenderTriangle* dst = out.data() + at[chunk];
                        for (std::uint64_t i = first; i < last; ++i) {
                            if (!face_ring(i, walk)) continue;
                            const Face& f = faces[i];
                            const std::uint8_t highlight =
                                !marked.empty() && marked.count(static_cast<std::uint32_t>(i)) != 0
                                    ? 1
                                    : 0;
                            const std::uint8_t ghost = f.visible ? 0 : 1;
                            if (walk.size == 3) {
                                // A triangle that passes the convexity test is its own fan,
                                // drawn straight from its corners; one that fails it (a
                                // sliver, a corner that is no number) takes the ring's road.
                                const Vec3 a = vertices[walk.ring[0]].position();
                                const Vec3 b = vertices[walk.ring[1]].position();
                                const Vec3 c = vertices[walk.ring[2]].position();
                                if (is_convex_triangle_3d(a, b, c)) {
                                    *dst++ = RenderTriangle{a, b, c, f.material, highlight, ghost};
                                    continue;
                                }
                            } else if (walk.size == 4 && convex[i] != 0) {
                                // A convex quad's fan, straight from its corners.
                                const Vec3 a = vertices[walk.ring[0]].position();
                                const Vec3 b = vertices[walk.ring[1]].position();
                                const Vec3 c = vertices[walk.ring[2]].position();
                                const Vec3 d = vertices[walk.ring[3]].position();
                                *dst++ = RenderTriangle{a, b, c, f.material, highlight, ghost};
                                *dst++ = RenderTriangle{a, c, d, f.material, highlight, ghost};
                                continue;
                            }
                            ring_corners(walk);
                            if (convex[i] != 0) {
                                walk.tris.clear();
                                for (std::uint32_t k = 2; k < walk.corners.size(); ++k)
                                    walk.tris.push_back(TriangleIndices{0u, k - 1, k});
                            } else {
                                ring_triangles(walk);
                            }
                            const std::vector<Vec3>& c = walk.corners;
                            for (const TriangleIndices& t : walk.tris)
                                *dst++ = RenderTriangle{c[t.a],     c[t.b],    c[t.c],
                                                        f.material, highlight, ghost};
                        }
                        if (centre_bounds != nullptr) {
                            Aabb box;
                            for (const RenderTriangle* t = out.data() + at[chunk]; t != dst; ++t)
                                box.include_point(render_triangle_centre(*t));
                            chunk_centres[chunk] = box;
                        }
                    });
    if (centre_bounds != nullptr) {
        Aabb bounds;
        for (std::uint64_t k = 0; k < chunks; ++k)
            if (at[k + 1] != at[k]) bounds.expand(chunk_centres[k]);
        *centre_bounds = bounds;
    }
}

bool inside_edit_context(const Document& document, const SceneNode* edit_context,
                         const SceneNode* node) {
    if (edit_context == nullptr) return true;
    if (node == nullptr) return false;
    if (node == edit_context) return true;
    return document.child_toward(edit_context, node) != nullptr;
}

void scene_render_triangles(RenderTriangleList& out, const std::vector<VisibleMesh>& meshes,
                            const SceneNode* root, std::int32_t highlight_face,
                            const std::vector<std::uint32_t>& selected, const Document& document,
                            const SceneNode* edit_context, bool include_hidden) {
    static const std::vector<std::uint32_t> kNone;
    RenderTriangleList local;
    for (const VisibleMesh& vm : meshes) {
        if (vm.mesh == nullptr) continue;
        const bool inside = inside_edit_context(document, edit_context, vm.node);
        local.clear();
        if (vm.node == root) {
            mesh_render_triangles(local, *vm.mesh, highlight_face, selected, include_hidden);
        } else {
            mesh_render_triangles(local, *vm.mesh, -1, kNone, include_hidden);
        }
        const bool mirrored = vm.world.det3() < 0.0f;
        for (RenderTriangle& t : local) {
            if (!inside) t.highlight = 3;
            if (vm.material >= 0 && t.material == 0) t.material = vm.material;
            transform_render_triangle(t, vm.world, mirrored);
            out.push_back(t);
        }
    }
}

void mesh_render_edges(std::vector<RenderEdge>& out, const Mesh& mesh,
                       std::vector<RenderEdge>* hidden) {
    const auto& edges = mesh.edges();
    const auto& hes = mesh.half_edges();
    const auto& vertices = mesh.vertices();
    const auto& faces = mesh.faces();
    const std::size_t first = out.size();
    enum class Side { none, shown, hidden };
    auto side_of = [&](std::uint32_t face, Vec3& normal) {
        if (face >= faces.size()) return Side::none;
        const Face& f = faces[face];
        if (!face_shown_layer(mesh, f)) return Side::none;
        if (!f.visible) return Side::hidden;
        normal = f.normal;
        return Side::shown;
    };
    for (std::uint64_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.alive || e.soft || e.seam) continue;
        if (e.half_edge >= hes.size()) continue;
        const HalfEdge& h = hes[e.half_edge];
        if (!h.alive || h.twin >= hes.size()) continue;
        const HalfEdge& t = hes[h.twin];
        if (h.vertex >= vertices.size() || t.vertex >= vertices.size()) continue;
        if (!vertices[h.vertex].alive || !vertices[t.vertex].alive) continue;
        RenderEdge r;
        r.p0 = vertices[h.vertex].position();
        r.p1 = vertices[t.vertex].position();
        const Side a = side_of(h.face, r.normal_a);
        const Side b = side_of(t.face, r.normal_b);
        r.has_a = a == Side::shown ? 1 : 0;
        r.has_b = b == Side::shown ? 1 : 0;
        if (!r.has_a) r.normal_a = Vec3{};
        if (!r.has_b) r.normal_b = Vec3{};
        if (e.visible && (r.has_a || r.has_b)) {
            out.push_back(r);
        } else if (hidden != nullptr && (!e.visible || a == Side::hidden || b == Side::hidden)) {
            hidden->push_back(r);
        }
    }
    // Pairing runs over this mesh's own edges only.
    std::vector<RenderEdge> mine(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    pair_boundary_edges(mine);
    std::copy(mine.begin(), mine.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
}

void append_curve_segments(const Mesh& mesh, std::vector<RenderEdge>& out) {
    for (const Curve& c : mesh.curves()) {
        if (!c.alive || c.bound || c.points.size() < 2) continue;
        for (std::size_t i = 1; i < c.points.size(); ++i) {
            RenderEdge r;
            r.p0 = c.points[i - 1];
            r.p1 = c.points[i];
            out.push_back(r);
        }
        if (c.closed) {
            RenderEdge r;
            r.p0 = c.points.back();
            r.p1 = c.points.front();
            out.push_back(r);
        }
    }
}

void scene_render_edges(std::vector<RenderEdge>& out, const std::vector<VisibleMesh>& meshes,
                        const Document& document, const SceneNode* edit_context,
                        std::vector<LineSegment>& faded, std::vector<RenderEdge>* hidden) {
    std::vector<RenderEdge> local;
    std::vector<RenderEdge> local_hidden;
    for (const VisibleMesh& vm : meshes) {
        if (vm.mesh == nullptr) continue;
        const bool inside = inside_edit_context(document, edit_context, vm.node);
        local.clear();
        local_hidden.clear();
        mesh_render_edges(local, *vm.mesh, hidden != nullptr ? &local_hidden : nullptr);
        append_curve_segments(*vm.mesh, local);
        const Mat4 inverse = vm.world.inverse();
        auto place = [&](RenderEdge& e) {
            e.p0 = vm.world.transform_point(e.p0);
            e.p1 = vm.world.transform_point(e.p1);
            if (e.has_a) e.normal_a = transform_normal(inverse, e.normal_a);
            if (e.has_b) e.normal_b = transform_normal(inverse, e.normal_b);
        };
        for (RenderEdge& e : local) {
            place(e);
            if (inside) {
                out.push_back(e);
            } else {
                faded.push_back(LineSegment{e.p0, e.p1});
            }
        }
        if (hidden != nullptr) {
            for (RenderEdge& e : local_hidden) {
                place(e);
                hidden->push_back(e);
            }
        }
    }
}

void face_outline_segments(std::vector<LineSegment>& out, const Mesh& mesh, std::int32_t face) {
    if (face < 0 || static_cast<std::uint64_t>(face) >= mesh.faces().size()) return;
    const auto id = static_cast<std::uint32_t>(face);
    if (!mesh.faces()[id].alive) return;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(id);
    if (ring.size() < 2) return;
    const std::vector<std::uint32_t> hes = mesh.face_half_edges(id);
    const auto& vertices = mesh.vertices();
    const auto& edges = mesh.edges();
    const auto& half_edges = mesh.half_edges();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = ring[i];
        const std::uint32_t b = ring[(i + 1) % n];
        if (a >= vertices.size() || b >= vertices.size()) continue;
        if (!vertices[a].alive || !vertices[b].alive) continue;
        if (i < hes.size() && hes[i] < half_edges.size()) {
            const std::uint32_t e = half_edges[hes[i]].edge;
            if (e < edges.size() && (edges[e].soft || edges[e].seam)) continue;
        }
        out.push_back(LineSegment{vertices[a].position(), vertices[b].position()});
    }
}

}  // namespace zelkor
