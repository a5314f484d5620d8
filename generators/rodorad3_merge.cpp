// Merge Coplanar Faces of RodorAd3: the merge test (seams, Newell normals within 0.99999,
// distinct vertex sets, a true corner, materials and texture coordinates, 2.54e-5 flatness)
// and the merge loop with the clean-up of the merged pairs' edge records. The loop keeps its
// candidates current across dissolves (face_merge_sweep.h): the order and results of a fresh
// index and rescan after each merge, at the cost of the dissolves and the blocks they change.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/face_merge_sweep.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kMergeLimit = 200000;

// The test on a candidate's two valid faces across their pair, with the edge records of the
// pair.
bool rings_mergeable(const Mesh& mesh, const MergeCandidate& c, const Rodorad3Options& options,
                     const Rodorad3Context& context) {
    const VertexPair pair = c.pair;
    const std::uint32_t face_a = c.face_a, face_b = c.face_b;
    const std::span<const std::uint32_t> ring_a = c.ring_a, ring_b = c.ring_b;
    if (c.edges) {
        for (const std::uint32_t e : *c.edges) {
            if (e < mesh.edges().size() && mesh.edges()[e].seam) return false;
        }
    }
    const RingPlane pa = c.newell_a(mesh);
    const RingPlane pb = c.newell_b(mesh);
    if (!pa.ok || !pb.ok) return false;
    const auto& n = pa.normal;
    const double d = n[0] * pb.normal[0] + n[1] * pb.normal[1] + n[2] * pb.normal[2];
    if (!((options.merge_ignore_normals ? std::fabs(d) : d) >= 0.99999)) return false;
    // Sorted lists of different lengths are never equal.
    if (ring_a.size() == ring_b.size() &&
        sorted_ids({ring_a.begin(), ring_a.end()}) == sorted_ids({ring_b.begin(), ring_b.end()}))
        return false;
    if (!ring_has_corner(mesh, ring_a) || !ring_has_corner(mesh, ring_b)) return false;
    if (!options.merge_ignore_materials) {
        const Face& a = mesh.faces()[face_a];
        const Face& b = mesh.faces()[face_b];
        if (a.material != b.material || a.extras.back_material != b.extras.back_material)
            return false;
        if (!options.merge_ignore_uv && a.material > 0 && context.materials) {
            const Material* material =
                context.materials->get(static_cast<std::uint32_t>(a.material));
            if (material && !material->albedo_map.empty() &&
                !corner_uvs_match(mesh, face_a, face_b, pair.first, pair.second))
                return false;
        }
    }
    return ring_within_plane(mesh, ring_a, pa, 2.54e-5) &&
           c.b_within_plane(mesh, pa, 2.54e-5);
}

// The corner coordinate of the face at the last ring position of the vertex; false when the
// vertex is not on the ring or the corner has none.
bool corner_uv_at(const Mesh& mesh, std::uint32_t face, std::uint32_t vertex, float& u, float& v) {
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    const std::vector<std::uint32_t> half_edges = mesh.face_half_edges(face);
    for (std::size_t i = std::min(ring.size(), half_edges.size()); i-- > 0;) {
        if (ring[i] == vertex) return mesh.get_corner_uv(half_edges[i], u, v);
    }
    return false;
}

bool same_within_tiles(float a, float b) {
    const double fa = double(a) - std::floor(double(a));
    const double fb = double(b) - std::floor(double(b));
    const double diff = std::fabs(fa - fb);
    return diff < 1e-4 || diff > 0.9999;
}

}  // namespace

bool ring_has_corner(const Mesh& mesh, std::span<const std::uint32_t> ring) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    const auto& verts = mesh.vertices();
    for (const std::uint32_t id : ring) {
        if (id >= verts.size()) return false;
    }
    const auto side = [&](std::size_t i) {
        return verts[ring[(i + 1) % n]].position() - verts[ring[i]].position();
    };
    const auto length = [](Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    const Vec3 e0 = side(0);
    const float l0 = length(e0);
    if (!(l0 >= 1e-9f)) return false;
    for (std::size_t i = 1; i < n; ++i) {
        const Vec3 ei = side(i);
        const float li = length(ei);
        if (!(li >= 1e-9f)) continue;
        const Vec3 c{e0.y * ei.z - e0.z * ei.y, e0.z * ei.x - e0.x * ei.z,
                     e0.x * ei.y - e0.y * ei.x};
        if (length(c) > 1e-4f * l0 * li) return true;
    }
    return false;
}

bool corner_uvs_match(const Mesh& mesh, std::uint32_t face_a, std::uint32_t face_b, std::uint32_t a,
                      std::uint32_t b) {
    for (const std::uint32_t vertex : {a, b}) {
        float ua = 0, va = 0, ub = 0, vb = 0;
        const bool has_a = corner_uv_at(mesh, face_a, vertex, ua, va);
        const bool has_b = corner_uv_at(mesh, face_b, vertex, ub, vb);
        if (has_a != has_b) return false;
        if (has_a && !(same_within_tiles(ua, ub) && same_within_tiles(va, vb))) return false;
    }
    return true;
}

bool rodorad3_faces_mergeable(const Mesh& mesh, const MeshTopologyIndex& index, VertexPair pair,
                              std::uint64_t first, std::uint64_t second,
                              const Rodorad3Options& options, const Rodorad3Context& context) {
    if (first >= index.faces.size() || second >= index.faces.size()) return false;
    const auto edges = index.pair_edges.find(pair);
    return rings_mergeable(mesh,
                           MergeCandidate{pair, index.faces[first], index.rings[first],
                                          index.faces[second], index.rings[second],
                                          edges == index.pair_edges.end() ? nullptr
                                                                          : &edges->second},
                           options, context);
}

std::pair<std::uint64_t, std::uint64_t> rodorad3_merge_faces(Mesh& mesh,
                                                             const Rodorad3Options& options,
                                                             const Rodorad3MeshScope& scope,
                                                             const Rodorad3Context& context) {
    VertexPairSet rejected;
    VertexPairSet merged;
    std::uint64_t empty = 0;
    const auto attempt = [&](const MergeCandidate& c, FaceMergeSweep& sweep) {
        if (!rings_mergeable(mesh, c, options, context)) {
            insert_pair(rejected, c.pair);
            return false;
        }
        // Unless normals are ignored, the test found them facing the same way.
        const PlanarRegionResult result = sweep.dissolve(sweep.region(c.face_a, c.face_b), c.pair,
                                                         !options.merge_ignore_normals);
        if (!result.ok) {
            insert_pair(rejected, c.pair);
            return false;
        }
        insert_pair(merged, c.pair);
        if (result.new_faces.empty()) ++empty;
        return true;
    };
    const FaceMergeSweep::InScope in_scope = [&](VertexPair p) { return scope.contains_pair(p); };
    const ExactMergeTest exact = [&](const MergeCandidate& c) {
        return rings_mergeable(mesh, c, options, context);
    };
    // Faces whose test compares texture coordinates: the batch leaves those to the loop.
    const FaceTest compares_uvs = [&](std::uint32_t f) {
        const Face& face = mesh.faces()[f];
        if (options.merge_ignore_materials || options.merge_ignore_uv || face.material <= 0 ||
            !context.materials)
            return false;
        const Material* material = context.materials->get(static_cast<std::uint32_t>(face.material));
        return material && !material->albedo_map.empty();
    };
    BatchMergeRules rules;
    rules.flat_tolerance = 2.54e-5;
    rules.ignore_normals = options.merge_ignore_normals;
    rules.compare_materials = !options.merge_ignore_materials;
    rules.corner_and_distinct = true;
    const BatchMergeOutcome batch = batch_merge_faces(mesh, in_scope, rejected, merged, kMergeLimit,
                                                      nullptr, rules, exact, compares_uvs);
    const std::uint64_t merges =
        batch.merges + (batch.finished ? 0
                                       : FaceMergeSweep::run(mesh, in_scope, rejected,
                                                             kMergeLimit - batch.merges, nullptr,
                                                             attempt));
    if (merges == 0) return {0, 0};
    // The merged pairs no face and no degenerate ring uses any more lose their edge records.
    mesh.link_shared_edges();
    MeshTopologyIndex index;
    index.build(mesh);
    std::vector<VertexPair> pairs(merged.begin(), merged.end());
    std::sort(pairs.begin(), pairs.end());
    for (const VertexPair& pair : pairs) {
        const auto faces = index.pair_faces.find(pair);
        if (faces != index.pair_faces.end() && !faces->second.empty()) continue;
        if (contains_pair(index.degenerate_pairs, pair)) continue;
        const auto edges = index.pair_edges.find(pair);
        if (edges == index.pair_edges.end()) continue;
        for (const std::uint32_t e : edges->second) mesh.erase_edge(e);
    }
    mesh.touch(kDirtyAll);
    return {merges, empty};
}

}  // namespace zelkor
