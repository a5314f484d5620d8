// Soft edges from face normals: the dihedral-angle pass over the whole mesh and the coplanar
// soft merge of a face list. Both visit the edge array once for twin-linked edges and then
// sort the single-face edges by their vertex pair to join coincident, unlinked copies, so
// each runs in O(E + m log m) for m single-face edges. The merge can start at an edge id, so a
// builder that appended faces with fresh vertices merges only what it made.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The half-edge of an alive edge and its twin, when both ids are in range.
bool edge_sides(const Mesh& mesh, std::uint64_t e, std::uint32_t& h, std::uint32_t& t) {
    const std::uint64_t hc = mesh.half_edges().size();
    h = mesh.edges()[e].half_edge;
    if (h >= hc) return false;
    t = mesh.half_edges()[h].twin;
    return t < hc;
}

// A single-face edge as the coincident phase files it: its unordered vertex pair, the edge
// and its one face.
struct CoincidentPair {
    std::uint64_t key;
    std::uint32_t edge;
    std::uint32_t face;
};

// Files edge e, alive with half-edge h and twin t, as a single-face edge when it has exactly
// one face (the face on one side when the other side has none, or the common face when both
// sides name it) that eligible() accepts.
template <class Eligible>
bool coincident_pair(const Mesh& mesh, std::uint64_t e, std::uint32_t h, std::uint32_t t,
                     Eligible& eligible, CoincidentPair& out) {
    const auto& hes = mesh.half_edges();
    const std::uint32_t fh = hes[h].face;
    const std::uint32_t ft = hes[t].face;
    std::uint32_t face = kNoId;
    if (fh != kNoId && ft == kNoId) {
        face = fh;
    } else if (fh == kNoId && ft != kNoId) {
        face = ft;
    } else if (fh != kNoId && fh == ft) {
        face = fh;
    }
    if (face == kNoId || !eligible(face)) return false;
    const std::uint32_t a = hes[h].vertex;
    const std::uint32_t b = hes[t].vertex;
    out = CoincidentPair{(std::uint64_t(std::min(a, b)) << 32) | std::max(a, b),
                         static_cast<std::uint32_t>(e), face};
    return true;
}

// Phase over coincident single-face edges shared by both passes. PAIRS are the filed edges
// in edge order; sorted by the edge's unordered vertex pair, within each run every two pairs
// whose faces differ and whose stored normals have a dot product of at least threshold
// soften both edges. Returns the number of edges whose soft flag went from clear to set.
std::uint32_t soften_coincident_pairs(Mesh& mesh, float threshold,
                                      std::vector<CoincidentPair>& pairs) {
    std::stable_sort(
        pairs.begin(), pairs.end(),
        [](const CoincidentPair& x, const CoincidentPair& y) { return x.key < y.key; });
    std::uint32_t count = 0;
    auto soften = [&](std::uint32_t e) {
        if (mesh.edges()[e].soft) return;
        mesh.set_edge_soft(e, 1);
        ++count;
    };
    const auto& faces = mesh.faces();
    for (std::size_t begin = 0; begin < pairs.size();) {
        std::size_t end = begin + 1;
        while (end < pairs.size() && pairs[end].key == pairs[begin].key) ++end;
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t j = i + 1; j < end; ++j) {
                if (pairs[i].face == pairs[j].face) continue;
                if (dot(faces[pairs[i].face].normal, faces[pairs[j].face].normal) < threshold) {
                    continue;
                }
                soften(pairs[i].edge);
                soften(pairs[j].edge);
            }
        }
        begin = end;
    }
    return count;
}

// The coincident phase over every edge, filed in edge order.
template <class Eligible>
std::uint32_t soften_coincident_edges(Mesh& mesh, float threshold, Eligible eligible) {
    std::vector<CoincidentPair> pairs;
    CoincidentPair pair{};
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t h = kNoId, t = kNoId;
        if (!mesh.edges()[e].alive || !edge_sides(mesh, e, h, t)) continue;
        if (coincident_pair(mesh, e, h, t, eligible, pair)) pairs.push_back(pair);
    }
    return soften_coincident_pairs(mesh, threshold, pairs);
}

// The coplanar soft merge over the edges from first_edge on, between faces that eligible()
// accepts. The edges are read side by side (the test only reads the mesh) and the flags set
// after, on this thread and in edge order, as each store stamps and may log its block: first
// the linked edges between coplanar faces, then the coincident phase over the single-face
// edges filed in the same pass.
template <class Eligible>
std::uint32_t merge_coplanar_edges(Mesh& mesh, float eps, Eligible eligible,
                                   std::uint64_t first_edge) {
    const Mesh& view = mesh;
    const auto& edges = view.edges();
    const auto& hes = view.half_edges();
    const auto& faces = view.faces();
    const std::uint64_t n = edges.size() > first_edge ? edges.size() - first_edge : 0;
    constexpr std::uint64_t kChunk = 16384;
    const std::uint64_t chunks = n / kChunk + (n % kChunk != 0 ? 1 : 0);
    std::vector<std::vector<std::uint32_t>> linked(chunks);
    std::vector<std::vector<CoincidentPair>> single(chunks);
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        CoincidentPair pair{};
        for (std::uint64_t e = first_edge + first; e < first_edge + last; ++e) {
            std::uint32_t h = kNoId, t = kNoId;
            if (!edges[e].alive || !edge_sides(mesh, e, h, t)) continue;
            const std::uint32_t f = hes[h].face;
            const std::uint32_t g = hes[t].face;
            if (f == kNoId || g == kNoId || f == g) {
                if (coincident_pair(view, e, h, t, eligible, pair)) single[k].push_back(pair);
                continue;
            }
            if (!eligible(f) || !eligible(g)) continue;
            if (dot(faces[f].normal, faces[g].normal) < eps) continue;
            if (edges[e].soft) continue;
            linked[k].push_back(static_cast<std::uint32_t>(e));
        }
    });
    std::uint32_t count = 0;
    std::uint64_t filed = 0;
    for (std::uint64_t k = 0; k < chunks; ++k) {
        for (const std::uint32_t e : linked[k]) mesh.edges().write(e).soft = 1;
        count += static_cast<std::uint32_t>(linked[k].size());
        filed += single[k].size();
    }
    std::vector<CoincidentPair> pairs;
    pairs.reserve(filed);
    for (const std::vector<CoincidentPair>& part : single) {
        pairs.insert(pairs.end(), part.begin(), part.end());
    }
    return count + soften_coincident_pairs(mesh, eps, pairs);
}

}  // namespace

std::int32_t Mesh::soften_edges_by_angle(float angle_degrees) {
    const float c = std::cos(angle_degrees * 3.1415927f / 180.0f);
    const std::uint64_t fc = faces_.size();
    auto usable = [&](std::uint32_t f) { return f != kNoId && f < fc && faces_[f].alive; };
    std::int32_t count = 0;
    for (std::uint64_t e = 0; e < edges_.size(); ++e) {
        if (!edges_[e].alive) continue;
        if (edges_[e].soft) edges_.write(e).soft = 0;
        std::uint32_t h = kNoId, t = kNoId;
        if (!edge_sides(*this, e, h, t)) continue;
        const std::uint32_t a = half_edges_[h].face;
        const std::uint32_t b = half_edges_[t].face;
        if (a == b || !usable(a) || !usable(b)) continue;
        if (dot(faces_[a].normal, faces_[b].normal) >= c) {
            edges_.write(e).soft = 1;
            ++count;
        }
    }
    count += static_cast<std::int32_t>(soften_coincident_edges(*this, c, usable));
    return count;
}

std::uint32_t Mesh::merge_coplanar_faces(const std::vector<std::uint32_t>& faces, float eps) {
    // Membership of the list; a sorted copy answers as the linear search would.
    std::vector<std::uint32_t> listed = faces;
    std::sort(listed.begin(), listed.end());
    const std::uint64_t fc = faces_.size();
    auto eligible = [&](std::uint32_t f) {
        if (f >= fc || !faces_[f].alive) return false;
        return listed.empty() || std::binary_search(listed.begin(), listed.end(), f);
    };
    return merge_coplanar_edges(*this, eps, eligible, 0);
}

std::uint32_t Mesh::merge_coplanar_faces_since(std::uint64_t first_edge, std::uint32_t first_face,
                                               float eps) {
    const std::uint64_t fc = faces_.size();
    auto eligible = [&](std::uint32_t f) { return f >= first_face && f < fc && faces_[f].alive; };
    return merge_coplanar_edges(*this, eps, eligible, first_edge);
}

std::uint32_t Mesh::merge_coplanar_faces(float eps) {
    return merge_coplanar_faces({}, eps);
}

}  // namespace zelkor
