// Welded edge splits: the in-place splice, the whole rebuild for the cases it cannot express,
// and split_edge_welded over one splitter. See welded_split.h for the numbering.
#include "core/edit/welded_split.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/pick_queries.h"

namespace zelkor {
namespace {

Vec3 point_at(const Mesh& mesh, std::uint32_t a, std::uint32_t b, float t) {
    const Vec3 pa = mesh.vertices()[a].position();
    const Vec3 pb = mesh.vertices()[b].position();
    return {pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, pa.z + (pb.z - pa.z) * t};
}

// Every face record whose ring runs along a-b gets w between them (the first such place of
// each ring), then the face set is rebuilt from the records.
void splice_by_rebuild(Mesh& mesh, std::uint32_t a, std::uint32_t b, float t,
                       SplitEdgeWeldedResult& r) {
    const std::uint32_t w = mesh.add_vertex(point_at(mesh, a, b, t));
    std::vector<FaceRecord> records = mesh.face_records();
    for (FaceRecord& rec : records) {
        const std::size_t n = rec.ring.size();
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t x = rec.ring[j];
            const std::uint32_t y = rec.ring[(j + 1) % n];
            if ((x == a && y == b) || (x == b && y == a)) {
                rec.ring.insert(rec.ring.begin() + static_cast<std::ptrdiff_t>(j + 1), w);
                rec.edges.clear();
                ++r.faces_rewritten;
                break;
            }
        }
    }
    // With no ring along the edge the added vertex stays unused.
    if (r.faces_rewritten == 0) return;
    mesh.rebuild_faces(records);
    r.new_vertex = w;
    r.ok = true;
}

// The new corner's UV on the side from `from` (corner of the half-edge) to the next corner,
// at s along it; false when either end has none.
bool corner_uv_between(const Mesh& mesh, std::uint32_t from, std::uint32_t to, float s, Uv& out) {
    Uv p, q;
    if (!mesh.get_corner_uv(from, p.u, p.v) || !mesh.get_corner_uv(to, q.u, q.v)) return false;
    out = {p.u + (q.u - p.u) * s, p.v + (q.v - p.v) * s};
    return true;
}

// True when the faces through the ends are best found around them (through the spatial
// index) rather than by the splitter's pass over every half-edge: the index is current, or
// the mesh keeps one of its own and is large enough that refreshing the few blocks written
// since costs less than the pass. The index finds a vertex's faces by its position, so both
// ends must have finite ones.
bool faces_at_ends_are_local(Mesh& mesh, const std::vector<std::uint32_t>& ends) {
    constexpr std::uint64_t kPassWorthIndex = std::uint64_t(1) << 16;  // half-edges
    if (ends.size() != 2) return false;
    for (const std::uint32_t v : ends) {
        if (v >= mesh.vertices().size()) return false;
        const Vec3 p = mesh.vertices()[v].position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    if (current_spatial_index(mesh) != nullptr) return true;
    const Mesh::CacheSlots& c = mesh.caches();
    if (c.spatial_index == nullptr || c.hash_owner != &mesh ||
        mesh.half_edges().size() < kPassWorthIndex) {
        return false;
    }
    mesh.spatial_index();
    return true;
}

}  // namespace

WeldedEdgeSplitter::WeldedEdgeSplitter(Mesh& mesh, const std::vector<std::uint32_t>& watched,
                                       bool through_faces)
    : mesh_(mesh), through_faces_(through_faces) {
    if (!through_faces_) watched_.assign(mesh.vertices().size(), 0);
    for (const std::uint32_t v : watched) watch(v);
}

void WeldedEdgeSplitter::watch(std::uint32_t vertex) {
    if (vertex == kNoId) return;
    if (through_faces_) {
        if (std::find(watch_list_.begin(), watch_list_.end(), vertex) != watch_list_.end()) return;
        watch_list_.push_back(vertex);
        stale_ = true;
        return;
    }
    if (vertex >= watched_.size()) watched_.resize(std::uint64_t(vertex) + 1, 0);
    if (watched_[vertex]) return;
    watched_[vertex] = 1;
    stale_ = true;
}

void WeldedEdgeSplitter::learn() {
    if (through_faces_) {
        for (const std::uint32_t v : watch_list_) {
            if (!leaving_.contains(v)) learn_through_faces(v);
        }
        stale_ = false;
        return;
    }
    const auto& hes = mesh_.half_edges();
    std::vector<std::uint32_t> found;
    gather_ids_parallel(hes.size(), found, [&](std::uint32_t h) {
        const HalfEdge& x = hes[h];
        return x.alive && x.vertex < watched_.size() && watched_[x.vertex] != 0;
    });
    leaving_.clear();
    for (const std::uint32_t h : found) leaving_[hes[h].vertex].push_back(h);
    stale_ = false;
}

// The alive half-edges leaving the vertex on the rings of the faces through it that belong to
// those faces, ascending. Of the half-edges of live faces leaving it (all the pass learns that
// sides_along reads) this misses only one that names a face whose ring does not reach it.
void WeldedEdgeSplitter::learn_through_faces(std::uint32_t vertex) {
    std::vector<std::uint32_t>& list = leaving_[vertex];
    list.clear();
    const auto& hes = mesh_.half_edges();
    const std::uint64_t nh = hes.size();
    for (const std::uint32_t f : mesh_.faces_using_vertices({vertex})) {
        const std::uint32_t first = mesh_.faces()[f].first_half_edge;
        std::uint32_t h = first;
        for (std::uint64_t steps = 0; steps <= nh && h < nh; ++steps) {
            const HalfEdge& x = hes[h];
            if (x.alive && x.vertex == vertex && x.face == f) list.push_back(h);
            h = x.next;
            if (h == first) break;
        }
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

const std::vector<std::uint32_t>& WeldedEdgeSplitter::leaving(std::uint32_t vertex) {
    static const std::vector<std::uint32_t> kNone;
    if (stale_) learn();
    const auto it = leaving_.find(vertex);
    return it == leaving_.end() ? kNone : it->second;
}

std::vector<std::uint32_t> WeldedEdgeSplitter::sides_along(std::uint32_t a, std::uint32_t b) {
    const auto& hes = mesh_.half_edges();
    std::vector<std::uint32_t> out;
    auto collect = [&](std::uint32_t from, std::uint32_t to) {
        for (const std::uint32_t h : leaving(from)) {
            if (!mesh_.live_half_edge_has_face(h)) continue;
            const std::uint32_t n = hes[h].next;
            if (n < hes.size() && hes[n].alive && hes[n].vertex == to) out.push_back(h);
        }
    };
    collect(a, b);
    collect(b, a);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::uint32_t WeldedEdgeSplitter::edge_between(std::uint32_t a, std::uint32_t b) {
    watch(a);
    watch(b);
    std::uint32_t best = kNoId;
    for (const std::uint32_t h : sides_along(a, b)) {
        const std::uint32_t e = mesh_.half_edges()[h].edge;
        std::uint32_t x = kNoId, y = kNoId;
        if (!mesh_.edge_endpoints(e, x, y)) continue;
        if ((x == a && y == b) || (x == b && y == a)) best = std::min(best, e);
    }
    return best;
}

SplitEdgeWeldedResult WeldedEdgeSplitter::split(std::uint32_t edge, float t) {
    SplitEdgeWeldedResult r;
    Mesh& m = mesh_;
    std::uint32_t a = kNoId, b = kNoId;
    if (edge >= m.edges().size() || !m.edges()[edge].alive) return r;
    if (!(t > 0.0f && t < 1.0f)) return r;
    if (!m.edge_endpoints(edge, a, b) || a == b || a == kNoId || b == kNoId) return r;
    if (!m.vertex_alive(a) || !m.vertex_alive(b)) return r;
    if (m.edge_faces(edge).empty()) return r;
    watch(a);
    watch(b);

    auto& hes = m.half_edges();
    const std::uint32_t h0 = m.edges()[edge].half_edge;
    const std::uint32_t t0 = hes[h0].twin;
    const bool f_live = m.live_half_edge_has_face(h0);
    const bool g_live = m.live_half_edge_has_face(t0);
    std::vector<std::uint32_t> expected;
    if (f_live) expected.push_back(h0);
    if (g_live) expected.push_back(t0);
    std::sort(expected.begin(), expected.end());
    const bool splice = hes[h0].alive && hes[t0].alive && hes[t0].twin == h0 &&
                        hes[h0].edge == edge && hes[t0].edge == edge &&
                        !(f_live && g_live && hes[h0].face == hes[t0].face) &&
                        sides_along(a, b) == expected;
    if (!splice) {
        splice_by_rebuild(m, a, b, t, r);
        if (r.ok) {
            ++rebuilds_;
            stale_ = true;
            // The rebuild renumbered the half-edges: every watched vertex is learned again.
            if (through_faces_) leaving_.clear();
            watch(r.new_vertex);
        }
        return r;
    }

    const HalfEdge h0_was = hes[h0];
    const HalfEdge t0_was = hes[t0];
    const Edge edge_was = m.edges()[edge];
    Uv uv_h1, uv_t1;
    // On the twin's side the ring runs b -> a, so the new corner lies 1 - t along it.
    const bool h1_uv = f_live && corner_uv_between(m, h0, h0_was.next, t, uv_h1);
    const bool t1_uv = g_live && corner_uv_between(m, t0, t0_was.next, 1.0f - t, uv_t1);

    const std::uint32_t w = m.add_vertex(point_at(m, a, b, t));
    const std::uint32_t h1 = m.append_half_edge();
    const std::uint32_t t1 = m.append_half_edge();
    // Each side: x -> [w] -> its old next, both links of the old next's back pointer kept
    // only where it pointed at the side (a face-less side's links may be stale).
    auto insert_after = [&](std::uint32_t side, const HalfEdge& was, std::uint32_t added) {
        HalfEdge& x = hes.write(added);
        x.vertex = w;
        x.face = was.face;
        x.next = was.next;
        x.prev = side;
        if (was.next < hes.size() && hes[was.next].prev == side) hes.write(was.next).prev = added;
        hes.write(side).next = added;
    };
    insert_after(h0, h0_was, h1);
    insert_after(t0, t0_was, t1);
    // h0 (a -> w) and t1 (w -> a) keep the edge's id; h1 (w -> b) and t0 (b -> w) make the
    // new edge.
    const std::uint32_t piece = m.make_edge(h1, t0);
    {
        Edge& x = m.edges().write(piece);
        x.soft = edge_was.soft;
        x.visible = edge_was.visible;
        x.seam = edge_was.seam;
    }
    hes.write(h0).twin = t1;
    HalfEdge& back = hes.write(t1);
    back.twin = h0;
    back.edge = edge;

    if (h1_uv) {
        m.set_corner_uv(h1, uv_h1.u, uv_h1.v);
    } else {
        m.clear_corner_uv(h1);
    }
    if (t1_uv) {
        m.set_corner_uv(t1, uv_t1.u, uv_t1.v);
    } else {
        m.clear_corner_uv(t1);
    }
    if (f_live) m.update_face_normal(h0_was.face);
    if (g_live) m.update_face_normal(t0_was.face);
    m.touch(kDirtyAll);

    // The split learned the index (sides_along), so w's list is known exactly.
    if (through_faces_) {
        watch_list_.push_back(w);
    } else {
        if (w >= watched_.size()) watched_.resize(std::uint64_t(w) + 1, 0);
        watched_[w] = 1;
    }
    leaving_[w] = {h1, t1};
    r.new_vertex = w;
    r.faces_rewritten = (f_live ? 1 : 0) + (g_live ? 1 : 0);
    r.ok = true;
    return r;
}

SplitEdgeWeldedResult split_edge_welded(Mesh& mesh, std::uint32_t edge, float t) {
    const std::uint64_t naked = mesh.kept_naked_edge_count();
    std::vector<std::uint32_t> ends;
    std::uint32_t a = kNoId, b = kNoId;
    if (mesh.edge_endpoints(edge, a, b)) ends = {a, b};
    // A naked edge splits into two naked pieces; a spliced split changes no other edge.
    const bool naked_edge = mesh.is_naked_edge(edge);
    WeldedEdgeSplitter splitter(mesh, ends, faces_at_ends_are_local(mesh, ends));
    SplitEdgeWeldedResult r = splitter.split(edge, t);
    r.naked_before = naked;
    if (!r.ok) {
        r.naked_after = naked;
    } else if (splitter.rebuilds() != 0) {
        r.naked_after = mesh.kept_naked_edge_count();
    } else {
        r.naked_after = naked + (naked_edge ? 1 : 0);
        mesh.keep_naked_edge_count(r.naked_after);
    }
    return r;
}

}  // namespace zelkor
