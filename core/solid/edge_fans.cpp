// Edge fans (angle order about an edge, wedge pairing) and vertex fans (edge use counts and
// connectivity by union-find). Cost: n log n in the faces of one fan or corners of one vertex.
#include "core/solid/edge_fans.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Decides whether faces and corners that meet at an edge or vertex fit together. resolve_edge_fan
// sorts the faces on one edge by angle, using ring_newell_normal for their normals, and pairs each
// face running hi to lo with the next one running lo to hi. vertex_fan_ok turns the edges of a
// vertex's corners into nodes, counts their uses and joins them through find_root. The caller's
// output and scratch are reset on entry, so they can be reused between calls.
constexpr float kFullTurn = 6.2831855f;

// Shortens the path while climbing: on the chain 3, 2, 1, 0 a query for 3 links 3 to 1, steps
// there and then reaches 0. The links must end in an entry that is its own parent, or the loop
// never stops.
std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

Vec3 ring_newell_normal(const Mesh& mesh, std::span<const std::uint32_t> ring) {
    const std::size_t n = ring.size();
    if (n < 3) return {};
    const auto& verts = mesh.vertices();
    for (std::uint32_t v : ring) {
        if (v >= verts.size()) return {};
    }
    // One buffer per thread keeps its capacity between calls; it still holds the previous ring,
    // hence the clear.
    thread_local std::vector<Vec3> points;
    points.clear();
    for (std::uint32_t v : ring) points.push_back(verts[v].position());
    return newell_sum(points.data(), n);
}

// pairs is filled only after the alternation check, so a false return leaves it empty.
bool resolve_edge_fan(const Mesh& mesh, std::uint32_t lo, std::uint32_t hi,
                      std::span<const std::uint64_t> faces, const PackedRings& rings,
                      std::vector<FacePair>& pairs) {
    pairs.clear();
    const std::size_t n = faces.size();
    // An odd count cannot split into pairs, so four faces is the smallest fan that gets past this
    // line.
    if (n < 3 || n % 2 != 0) return false;
    const auto& verts = mesh.vertices();
    if (lo >= verts.size() || hi >= verts.size()) return false;
    Vec3 a = verts[hi].position() - verts[lo].position();
    const float alen = length(a);
    if (!(alen >= 1e-9f)) return false;  // also refuses a non-finite axis
    a = a * (1.0f / alen);
    // The helper axis must not run nearly parallel to a, or u would shrink to nothing; with a.x
    // under 0.9 in size, u keeps a length above 0.43.
    const Vec3 r = std::fabs(a.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 u = r - a * dot(r, a);
    const float ulen = length(u);
    if (!(ulen >= 1e-9f)) return false;
    u = u * (1.0f / ulen);
    const Vec3 w = cross(a, u);

    std::vector<FanEntry> entries;
    entries.reserve(n);
    for (std::uint64_t f : faces) {
        if (f >= rings.size()) return false;
        const auto ring = rings[f];
        const std::size_t m = ring.size();
        // Stays -1 when the ring has no side between lo and hi, which refuses the whole fan.
        int forward = -1;
        for (std::size_t j = 0; j < m && forward < 0; ++j) {
            const std::uint32_t p = ring[j];
            const std::uint32_t q = ring[(j + 1) % m];
            if (p == lo && q == hi) forward = 1;
            if (p == hi && q == lo) forward = 0;
        }
        if (forward < 0) return false;
        Vec3 nf = ring_newell_normal(mesh, ring);
        const float nlen = length(nf);
        if (!(nlen >= 1e-12f)) return false;
        nf = nf * (1.0f / nlen);
        const Vec3 e = forward ? a : -a;
        // Points from the edge into the face: nf (0, 0, 1) and e (1, 0, 0) give (0, 1, 0), the
        // inner side of a counterclockwise ring.
        Vec3 t = cross(nf, e);
        t = t - a * dot(t, a);
        const float tlen = length(t);
        if (!(tlen >= 1e-9f)) return false;
        t = t * (1.0f / tlen);
        float angle = std::atan2(dot(t, w), dot(t, u));
        if (!std::isfinite(angle)) return false;
        // atan2 answers from -pi to pi, so -1.57 becomes 4.71 and the sort follows one turn about
        // a.
        if (angle < 0.0f) angle += kFullTurn;
        entries.push_back({f, angle, static_cast<std::uint8_t>(forward)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FanEntry& x, const FanEntry& y) { return x.angle < y.angle; });
    // Ties: within 1e-4 of a group's first angle, a wedge that ends closes before the next
    // one opens, so forward entries go ahead of backward ones when a backward one leads.
    for (std::size_t j = 0; j < n;) {
        std::size_t k = j + 1;
        while (k < n && entries[k].angle < entries[j].angle + 1e-4f) ++k;
        if (k - j >= 2) {
            bool backward_seen = false, needs = false;
            for (std::size_t i = j; i < k; ++i) {
                if (!entries[i].forward) backward_seen = true;
                else if (backward_seen) needs = true;
            }
            if (needs) {
                // Backward at 1.00000 and forward at 1.00005 swap, so the forward face closes the
                // wedge opened before this group instead of a sliver between the two. The stable
                // form keeps the angle order on each side.
                std::stable_partition(entries.begin() + j, entries.begin() + k,
                                      [](const FanEntry& x) { return x.forward != 0; });
            }
        }
        j = k;
    }
    // Directions must alternate all the way round, the last entry against the first, or some wedge
    // would have two openings or two ends.
    for (std::size_t k = 0; k < n; ++k) {
        if (entries[k].forward == entries[(k + 1) % n].forward) return false;
    }
    // With normals pointing out of the solid, material lies at rising angles from a backward face,
    // up to the next forward one. Forward 0.2, backward 1.0, forward 2.0, backward 3.0 pairs 1.0
    // with 2.0 and, across the wrap, 3.0 with 0.2.
    for (std::size_t k = 0; k < n; ++k) {
        if (!entries[k].forward) pairs.push_back({entries[k].face, entries[(k + 1) % n].face});
    }
    return 2 * pairs.size() == n;
}

bool vertex_fan_ok(const VertexCorner* corners, std::size_t count, bool split,
                   const SolidContactMap& contacts, VertexFanScratch& scratch) {
    auto& nodes = scratch.nodes;
    nodes.clear();
    // The index of the first contact pair holding the face, or -1 when the edge is not to be
    // split. Four faces on one contact edge thus become two nodes with two uses each, where a
    // single node would have four and fail.
    auto sheet_of = [&](EdgeKey key, std::uint64_t face) -> std::int32_t {
        if (!split) return -1;
        const auto it = contacts.find(key);
        if (it == contacts.end()) return -1;
        for (std::size_t p = 0; p < it->second.size(); ++p) {
            if (it->second[p].first == face || it->second[p].second == face) {
                return static_cast<std::int32_t>(p);
            }
        }
        return -1;
    };
    auto node_of = [&](EdgeKey key, std::uint64_t face) {
        return FanEdgeNode{key.lo, key.hi, sheet_of(key, face)};
    };
    auto less = [](const FanEdgeNode& x, const FanEdgeNode& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        if (x.hi != y.hi) return x.hi < y.hi;
        return x.sheet < y.sheet;
    };
    auto same = [](const FanEdgeNode& x, const FanEdgeNode& y) {
        return x.lo == y.lo && x.hi == y.hi && x.sheet == y.sheet;
    };
    for (std::size_t c = 0; c < count; ++c) {
        nodes.push_back(node_of(corners[c].incoming, corners[c].face));
        nodes.push_back(node_of(corners[c].outgoing, corners[c].face));
    }
    // After sorting and removing duplicates a node's position is its id, which locate finds by
    // binary search. Both passes must build nodes through node_of, or the search could land on a
    // different node.
    std::sort(nodes.begin(), nodes.end(), less);
    nodes.erase(std::unique(nodes.begin(), nodes.end(), same), nodes.end());
    const std::size_t m = nodes.size();
    auto& counts = scratch.counts;
    auto& parent = scratch.parents;
    counts.assign(m, 0);
    parent.resize(m);
    for (std::size_t i = 0; i < m; ++i) parent[i] = static_cast<std::uint32_t>(i);
    auto locate = [&](const FanEdgeNode& x) {
        return static_cast<std::uint32_t>(std::lower_bound(nodes.begin(), nodes.end(), x, less) -
                                          nodes.begin());
    };
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint32_t a = locate(node_of(corners[c].incoming, corners[c].face));
        const std::uint32_t b = locate(node_of(corners[c].outgoing, corners[c].face));
        ++counts[a];
        ++counts[b];
        const std::uint32_t ra = find_root(parent, a);
        const std::uint32_t rb = find_root(parent, b);
        // A corner ties its two edges together, so edges end up under one root when a chain of
        // corners links them.
        if (ra != rb) parent[ra] = rb;
    }
    for (std::size_t i = 0; i < m; ++i) {
        if (counts[i] > 2) return false;
    }
    // Two cones touching only at this vertex have two roots: refused without split, accepted with
    // it. A vertex without corners passes.
    if (split || m == 0) return true;
    const std::uint32_t root = find_root(parent, 0);
    for (std::size_t i = 1; i < m; ++i) {
        if (find_root(parent, static_cast<std::uint32_t>(i)) != root) return false;
    }
    return true;
}

}  // namespace zelkor
