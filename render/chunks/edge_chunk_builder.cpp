/*
 * Turns ranges of mesh edges into line segments, and into key records that describe each edge's
 * ends and shown sides. The two paths meet in the coincident-edge table: build_edge_chunk_keys
 * gathers sides for it, and build_chunk_edges looks there when just one side of an edge is shown.
 * Both judge a side with face_normal_if_shown and hash segments with segment_position_key, so
 * lookups match what was recorded. run_chunk_job picks the face or edge path for one chunk; the
 * table is only read here, so it has to be up to date before edge jobs start.
 */
#include "render/chunks/edge_chunk_builder.h"

#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor::gpu {

namespace {

void pack_normal(Vec3 n, std::int8_t out[3]) {
    out[0] = pack_normal_byte(n.x);
    out[1] = pack_normal_byte(n.y);
    out[2] = pack_normal_byte(n.z);
}

// The first side in the table, on the same segment, of an edge other than `edge`.
const AdjacencyEntry* coincident_side(const CoincidentEdges& table, std::uint64_t key,
                                      std::uint32_t edge) {
    if (table.keys == nullptr || table.entries == nullptr) return nullptr;
    std::int32_t at = table.keys->find(key);
    const std::vector<AdjacencyEntry>& entries = *table.entries;
    // Chains are only appended to and relinked, but a bound keeps a damaged one finite.
    for (std::uint64_t steps = 0; at >= 0 && static_cast<std::uint64_t>(at) < entries.size() &&
                                  steps <= entries.size();
         ++steps) {
        const AdjacencyEntry& entry = entries[static_cast<std::size_t>(at)];
        // The edge's own shown side may sit in the same chain, and taking it would pair the edge
        // with its own normal.
        if (entry.edge != edge) return &entry;
        if (entry.next == 0xFFFFFFFFu) break;
        at = static_cast<std::int32_t>(entry.next);
    }
    return nullptr;
}

}  // namespace

// Classifies by stages: an id past the end or a dead face leaves every flag false, a face on a
// hidden layer sets only present, and on a visible layer the face's own flag chooses between shown
// and hidden. build_chunk_edges needs present to tell a loose edge from one whose faces are merely
// not drawn.
FaceSide face_normal_if_shown(const Mesh& mesh, std::uint32_t face) {
    FaceSide side;
    const auto& faces = mesh.faces();
    if (face >= faces.size()) return side;
    const Face& f = faces[face];
    if (!f.alive) return side;
    side.present = true;
    if (!mesh.is_layer_visible(f.layer)) return side;
    if (f.visible) {
        side.shown = true;
        side.normal = f.normal;
    } else {
        side.hidden = true;
    }
    return side;
}

void build_chunk_edges(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t first,
                       std::uint32_t end, ChunkBlock& block, const CoincidentEdges& table) {
    const auto& edges = mesh.edges();
    const auto& hes = mesh.half_edges();
    const auto& vertices = mesh.vertices();
    end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, edges.size()));
    for (std::uint32_t e = first; e < end; ++e) {
        const Edge& edge = edges[e];
        // Soft and seam edges give neither a drawn nor a ghost segment, even with show_hidden set.
        if (!edge.alive || edge.soft || edge.seam) continue;
        const std::uint32_t h = edge.half_edge;
        if (h >= hes.size() || !hes[h].alive) continue;
        const std::uint32_t t = hes[h].twin;
        // Even a loose edge needs a twin, because the segment's second end is the twin's origin.
        if (t >= hes.size()) continue;
        const std::uint32_t va = hes[h].vertex;
        const std::uint32_t vb = hes[t].vertex;
        if (va >= vertices.size() || vb >= vertices.size()) continue;
        if (!vertices[va].alive || !vertices[vb].alive) continue;
        const FaceSide side_a = face_normal_if_shown(mesh, hes[h].face);
        const FaceSide side_b = face_normal_if_shown(mesh, hes[t].face);
        const Vec3 pa = vertices[va].position();
        const Vec3 pb = vertices[vb].position();
        const bool faceless = !side_a.present && !side_b.present;
        // Drawn wins over ghost: a visible edge between a shown and a hidden face lands here once
        // and is not repeated among the ghost lines.
        if (edge.visible && (side_a.shown || side_b.shown || faceless)) {
            block.edge_positions.push_back(pa);
            block.edge_positions.push_back(pb);
            if (!options.edge_adjacency) continue;
            EdgeAdjacency record;
            const Vec3 mid = (pa + pb) * 0.5f;
            record.mx = mid.x;
            record.my = mid.y;
            record.mz = mid.z;
            bool has_a = side_a.shown;
            bool has_b = side_b.shown;
            if (has_a) pack_normal(side_a.normal, record.normal_a);
            if (has_b) pack_normal(side_b.normal, record.normal_b);
            // Borrowing needs exactly one shown side: with two nothing is missing, and a faceless
            // edge has no normal to pair with.
            if (has_a != has_b) {
                // An unwelded neighbour lying on the same segment counts as the other side.
                const AdjacencyEntry* other =
                    coincident_side(table, segment_position_key(pa, pb), e);
                if (other != nullptr) {
                    std::int8_t* target = has_a ? record.normal_b : record.normal_a;
                    target[0] = other->normal[0];
                    target[1] = other->normal[1];
                    target[2] = other->normal[2];
                    has_a = has_b = true;
                }
            }
            // This byte tells whether both normals are filled: 127 with two sides, own or
            // borrowed, and 0 with one or none.
            record.normal_a[3] = has_a && has_b ? 127 : 0;
            record.normal_b[3] = 0;
            // Pushed twice to keep one record per position: the edge at positions 6 and 7 has its
            // records at 6 and 7.
            block.edge_adjacency.push_back(record);
            block.edge_adjacency.push_back(record);
        } else if (options.show_hidden && (!edge.visible || side_a.hidden || side_b.hidden)) {
            // Ghost segments get no adjacency record, since records pair with edge_positions
            // alone.
            block.ghost_lines.push_back(pa);
            block.ghost_lines.push_back(pb);
        }
    }
}

// A dead or incomplete edge still gets a record, with no keys or sides, so it compares unequal to
// one made while the edge had them.
EdgeKeyRecord build_edge_key_record(const Mesh& mesh, const MeshBuildOptions& options,
                                    std::uint32_t edge_id) {
    EdgeKeyRecord record;
    record.edge = edge_id;
    const auto& edges = mesh.edges();
    const auto& hes = mesh.half_edges();
    const auto& vertices = mesh.vertices();
    if (edge_id >= edges.size()) return record;
    const Edge& edge = edges[edge_id];
    record.alive = edge.alive;
    const std::uint32_t h = edge.half_edge;
    const bool h_valid = h < hes.size();
    const std::uint32_t t = h_valid ? hes[h].twin : kNoId;
    const bool t_valid = t < hes.size();
    if (h_valid) {
        record.vertex_a = hes[h].vertex < vertices.size() ? hes[h].vertex : kNoId;
        record.vertex_b = t_valid && hes[t].vertex < vertices.size() ? hes[t].vertex : kNoId;
    }
    const bool ends_valid = record.vertex_a != kNoId && record.vertex_b != kNoId;
    if (edge.alive && edge.soft && h_valid && t_valid && ends_valid &&
        record.vertex_a != record.vertex_b) {
        // The ends differ here, so the larger id is at least 1 and the key of a real pair is never
        // 0; 0 is free to mean no soft key.
        record.soft_key = soft_edge_key(record.vertex_a, record.vertex_b);
    }
    // The soft key above does not depend on the options, but sides are gathered only when
    // adjacency is wanted, and an edge that is itself hidden lends no normal.
    if (options.edge_adjacency && edge.alive && edge.visible && h_valid && hes[h].alive &&
        t_valid && ends_valid) {
        const std::uint32_t sides[2] = {h, t};
        for (int s = 0; s < 2; ++s) {
            const FaceSide side = face_normal_if_shown(mesh, hes[sides[s]].face);
            if (!side.shown) continue;
            // Slots fill in order, at most two: when only the twin's face is shown, it sits in
            // sides[0] with side 2.
            AdjacencyEntry& entry = record.sides[record.side_count++];
            entry.edge = edge_id;
            entry.next = 0xFFFFFFFFu;
            pack_normal(side.normal, entry.normal);
            entry.side = static_cast<std::uint8_t>(s + 1);
        }
        if (record.side_count > 0) {
            record.segment_hash = segment_position_key(vertices[record.vertex_a].position(),
                                                       vertices[record.vertex_b].position());
        }
    }
    return record;
}

// Groups are counted from the mesh's first edge, not the chunk's: with 2048 edges a chunk, chunk 1
// starts at group 32. A group past the end of the touched list counts as untouched. Skipped groups
// leave no records, so a record's place in the output does not give its edge id.
void build_edge_chunk_keys(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t k,
                           const std::vector<std::uint8_t>& edge_group_touched, bool whole_chunk,
                           std::vector<EdgeKeyRecord>& out) {
    out.clear();
    const std::uint64_t count = mesh.edges().size();
    const std::uint64_t first = static_cast<std::uint64_t>(k) * kEdgesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kEdgesPerChunk, count);
    for (std::uint64_t group_start = first; group_start < end; group_start += 64) {
        const std::uint64_t group = group_start / 64;
        if (!whole_chunk &&
            (group >= edge_group_touched.size() || edge_group_touched[group] == 0)) {
            continue;
        }
        const std::uint64_t group_end = std::min<std::uint64_t>(group_start + 64, end);
        for (std::uint64_t e = group_start; e < group_end; ++e) {
            out.push_back(build_edge_key_record(mesh, options, static_cast<std::uint32_t>(e)));
        }
    }
}

// A job lacking its inputs or with an index out of range does nothing. It writes only the entries
// at its own index, so jobs with different indexes can run side by side while the outer vectors
// keep their size.
void run_chunk_job(const ChunkJobContext& context, const ChunkJob& job) {
    if (context.mesh == nullptr || context.options == nullptr) return;
    const Mesh& mesh = *context.mesh;
    if (!job.edges) {
        if (context.face_chunks == nullptr || context.used_materials == nullptr) return;
        if (job.index >= context.face_chunks->size() ||
            job.index >= context.used_materials->size()) {
            return;
        }
        build_face_chunk(mesh, *context.options, job.index, (*context.face_chunks)[job.index],
                         (*context.used_materials)[job.index], context.params, context.smoothing);
        return;
    }
    if (context.edge_chunks == nullptr || job.index >= context.edge_chunks->size()) return;
    ChunkBlock& block = (*context.edge_chunks)[job.index];
    // Cleared before the range test, so a chunk that now lies past the mesh's end becomes empty
    // instead of keeping old segments.
    block.edge_positions.clear();
    block.edge_adjacency.clear();
    block.ghost_lines.clear();
    const std::uint64_t first = static_cast<std::uint64_t>(job.index) * kEdgesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kEdgesPerChunk, mesh.edges().size());
    if (first >= end) return;
    // The upper bound is two positions an edge, 4096 for a full chunk, so the list does not regrow
    // during the build.
    block.edge_positions.reserve(2 * (end - first));
    if (context.options->edge_adjacency) block.edge_adjacency.reserve(2 * (end - first));
    build_chunk_edges(mesh, *context.options, static_cast<std::uint32_t>(first),
                      static_cast<std::uint32_t>(end), block, context.coincident);
}

}  // namespace zelkor::gpu
