// Duplicating faces into another mesh: the listed rings are gathered (in parallel chunks of
// 4,096 ids from 16,384 ids on; the result equals the single pass), then built through the
// bulk builder in as few batches as possible. A batch ends only at a ring with repeated
// neighbouring corners, which is built as triangles. Linear in the corners gathered.
#include <algorithm>
#include <unordered_map>

#include "core/geometry/polygon2d.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {
namespace {

constexpr std::uint64_t kParallelGatherFrom = 16384;

struct GatheredFace {
    std::uint64_t start = 0;  // first corner in the flat lists
    std::uint32_t count = 0;
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
};

// Writes the corners and side flags of one face whose ring length is already known.
void write_gathered(const Mesh& mesh, std::uint32_t face, std::uint32_t count,
                    std::uint64_t start, std::vector<std::uint32_t>& corners,
                    std::vector<EdgeFlagTriple>& flags, GatheredFace& out) {
    const auto& hes = mesh.half_edges();
    const auto& edges = mesh.edges();
    const Face& f = mesh.faces()[face];
    std::uint32_t h = f.first_half_edge;
    for (std::uint32_t k = 0; k < count; ++k) {
        corners[start + k] = hes[h].vertex;
        const std::uint32_t e = hes[h].edge;
        EdgeFlagTriple t;
        if (e < edges.size()) t = {edges[e].soft, edges[e].visible, edges[e].seam};
        flags[start + k] = t;
        h = hes[h].next;
    }
    out.start = start;
    out.count = count;
    out.material = f.material;
    out.layer = f.layer;
    out.visible = f.visible;
    out.extras = f.extras;
}

bool has_neighbour_repeat(const std::vector<std::uint32_t>& ring) {
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (ring[k] == ring[(k + 1) % n]) return true;
    }
    return false;
}

bool fewer_than_three_distinct(const std::vector<std::uint32_t>& ring) {
    for (std::size_t k = 1; k < ring.size(); ++k) {
        if (ring[k] == ring[0]) continue;
        for (std::size_t j = k + 1; j < ring.size(); ++j) {
            if (ring[j] != ring[0] && ring[j] != ring[k]) return false;
        }
        return true;
    }
    return true;
}

}  // namespace

std::vector<std::uint32_t> Mesh::duplicate_faces(const std::vector<std::uint32_t>& ids,
                                                 Mesh& subset) const {
    std::vector<std::uint32_t> result;
    if (ids.empty()) return result;

    // Gather: corner counts, their running sums, then corners, flags and attributes.
    const std::uint64_t n = ids.size();
    std::vector<std::uint32_t> counts(n, 0);
    const bool parallel = n >= kParallelGatherFrom;
    const std::vector<std::uint64_t> starts = range_starts(n, kRingLengthsStep);
    if (parallel) {
        parallel_ranges_yielding(starts,
                                 [&](std::uint64_t s) { ring_lengths_chunk(*this, ids, s, counts); });
    } else {
        for (std::uint64_t s : starts) ring_lengths_chunk(*this, ids, s, counts);
    }
    std::vector<std::uint64_t> corner_start(n + 1, 0);
    std::vector<std::uint64_t> face_index(n + 1, 0);
    for (std::uint64_t p = 0; p < n; ++p) {
        corner_start[p + 1] = corner_start[p] + counts[p];
        face_index[p + 1] = face_index[p] + (counts[p] != 0 ? 1 : 0);
    }
    const std::uint64_t corner_total = corner_start[n];
    const std::uint64_t face_total = face_index[n];
    if (face_total == 0) return result;
    std::vector<std::uint32_t> corners(corner_total);
    std::vector<EdgeFlagTriple> flags(corner_total);
    std::vector<GatheredFace> gathered(face_total);
    auto write_range = [&](std::uint64_t first) {
        const std::uint64_t last = std::min(first + kRingLengthsStep, n);
        for (std::uint64_t p = first; p < last; ++p) {
            if (counts[p] == 0) continue;
            write_gathered(*this, ids[p], counts[p], corner_start[p], corners, flags,
                           gathered[face_index[p]]);
        }
    };
    if (parallel) {
        parallel_ranges_yielding(starts, write_range);
    } else {
        for (std::uint64_t s : starts) write_range(s);
    }

    subset.reserve_more(corner_total, 2 * corner_total, corner_total, face_total);
    result.reserve(face_total);

    // Build: map corners to subset vertices, batch rings for the bulk builder.
    const std::uint64_t source_vertices = vertices_.size();
    // A copy that is small against the source maps its vertices through a hash map: one
    // group made from a few faces of a large mesh (thousands of times in a row when loose
    // geometry is split into groups) must not clear a map of the whole vertex array.
    const bool sparse = corner_total < source_vertices / 16;
    std::vector<std::uint32_t> vertex_map(sparse ? 0 : source_vertices, kNoId);
    std::unordered_map<std::uint32_t, std::uint32_t> sparse_map;
    if (sparse) sparse_map.reserve(corner_total);
    auto mapped = [&](std::uint32_t v) -> std::uint32_t& {
        return sparse ? sparse_map.try_emplace(v, kNoId).first->second : vertex_map[v];
    };
    std::vector<std::uint32_t> batch_ids, batch_offsets{0};
    std::vector<FaceAttributes> batch_attributes;
    std::vector<EdgeFlagTriple> batch_flags;
    auto flush = [&] {
        if (batch_offsets.size() > 1) {
            subset.add_faces_from_rings(batch_ids, batch_offsets, result, &batch_attributes,
                                        &batch_flags);
        }
        batch_ids.clear();
        batch_offsets.assign(1, 0);
        batch_attributes.clear();
        batch_flags.clear();
    };
    std::vector<std::uint32_t> ring;
    for (const GatheredFace& g : gathered) {
        ring.clear();
        bool readable = true;
        for (std::uint32_t k = 0; k < g.count; ++k) {
            const std::uint32_t v = corners[g.start + k];
            if (v >= source_vertices || !vertices_[v].alive) {
                readable = false;
                break;
            }
            std::uint32_t& target = mapped(v);
            if (target == kNoId) target = subset.add_vertex(vertices_[v].position());
            ring.push_back(target);
        }
        if (!readable || ring.size() < 3) continue;
        // The bulk builder refuses a layer below -1 for the whole batch; the layer setter
        // leaves such a face on layer 0, as the bulk builder does for -1.
        const std::int32_t layer = g.layer < kInvalidLayer ? 0 : g.layer;
        if (ring.size() != 4 && has_neighbour_repeat(ring)) {
            flush();
            if (ring.size() < 5) continue;
            std::vector<Vec3> points;
            points.reserve(ring.size());
            for (std::uint32_t v : ring) points.push_back(subset.vertices()[v].position());
            for (const TriangleIndices& t : triangulate_or_fan(points)) {
                const auto made = subset.add_triangle(ring[t.a], ring[t.b], ring[t.c]);
                if (!made) continue;
                subset.set_face_material(*made, g.material);
                subset.set_face_layer(*made, layer);
                subset.set_face_extras(*made, g.extras);
                if (!g.visible) subset.hide_face(*made);
                result.push_back(*made);
            }
            continue;
        }
        // A four-corner ring goes in unchanged, but one over fewer than three distinct
        // vertices cannot be built and would make the bulk builder refuse the whole batch.
        if (ring.size() == 4 && fewer_than_three_distinct(ring)) continue;
        batch_ids.insert(batch_ids.end(), ring.begin(), ring.end());
        batch_offsets.push_back(static_cast<std::uint32_t>(batch_ids.size()));
        batch_attributes.push_back({g.material, layer, g.visible, g.extras});
        batch_flags.insert(batch_flags.end(), flags.begin() + g.start,
                           flags.begin() + g.start + g.count);
        if (batch_ids.size() >= (std::uint64_t(1) << 30)) flush();
    }
    flush();
    return result;
}

}  // namespace zelkor
