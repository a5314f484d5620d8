/*
 * Turns the selected edges and curves into the viewport's highlight lines. A caller asks
 * selected_edge_lines_stale first and runs build_selected_edge_lines when it says so; the build
 * gets a mask over the selected edges, chooses the plain or the indexed form, records the key and
 * then sends the lines. The key lives in the application state, while the edge masks and the
 * vertex positions sit in two function-level static caches that outlast a build. The key has to be
 * recorded before sending, since recording raises the generation number that goes out with the
 * lines.
 */
#include "app/view/selected_edge_lines.h"

#include <cmath>

#include "app/app_state.h"
#include "app/services/perf_trace.h"
#include "app/services/ui_scale.h"
#include "core/foundation/parallel.h"
#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"
#include "app/selection/selection_caches.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kPositionChunk = 65536;
// The counting pass and the writing pass must use this same size, because the offsets are looked
// up by chunk number.
constexpr std::uint64_t kIdChunk = 32768;
// Both 32-bit halves are all ones, marking an edge that has no usable vertex pair.
constexpr std::uint64_t kDeadPair = ~std::uint64_t(0);

// The unique-edge masks of the viewport's selected-edge lines.
EdgeMaskCache& edge_line_masks() {
    static EdgeMaskCache cache;
    return cache;
}

// Faces are left out: the lines are drawn from vertices and edge endpoints alone.
bool arrays_written_since(const Mesh& mesh, std::uint32_t stamp) {
    return mesh.vertices().array_stamp() >= stamp || mesh.half_edges().array_stamp() >= stamp ||
           mesh.edges().array_stamp() >= stamp;
}

// Selected curve ids index into this mesh, whereas selected edge ids refer to the root mesh. Null
// when no node is open and there is no root mesh.
Mesh* active_mesh() {
    AppState& s = app();
    return s.open_node ? &s.open_node->mesh : s.root_mesh;
}

// The range test comes first, so an id past the end is rejected without being read; with an empty
// pair list every id is rejected.
bool pair_valid(const std::vector<std::uint64_t>& pairs, std::uint32_t id) {
    return id < pairs.size() && pairs[id] != kDeadPair;
}

// Segments of the selected curves that are alive in the active mesh, in the open node's
// world coordinates.
std::vector<Vec3> selected_curve_points() {
    AppState& s = app();
    std::vector<Vec3> out;
    const Mesh* mesh = active_mesh();
    if (!mesh || s.selected_curve_ids.empty()) return out;
    Mat4 world;
    // Without an open node the transform stays the identity, and the points pass through
    // unchanged.
    if (s.open_node) world = s.document.node_world_transform_or(s.open_node, Mat4{});
    const auto& curves = mesh->curves();
    for (const std::uint64_t id : s.selected_curve_ids) {
        if (id >= curves.size() || !curves[id].alive) continue;
        const std::vector<Vec3>& p = curves[id].points;
        if (p.size() < 2) continue;
        // Each segment stores both its ends, so inner points appear twice. An open curve of 4
        // points gives 3 segments and 6 entries; if it is closed, the segment from last to first
        // below makes it 8.
        for (std::size_t i = 1; i < p.size(); ++i) {
            out.push_back(world.transform_point(p[i - 1]));
            out.push_back(world.transform_point(p[i]));
        }
        if (curves[id].closed) {
            out.push_back(world.transform_point(p.back()));
            out.push_back(world.transform_point(p.front()));
        }
    }
    return out;
}

}  // namespace

std::array<float, 4> selection_line_style() {
    // The width is rounded to whole pixels, halves upwards: a scale of 1.25 gives 2.5 and so 3.
    return {0.0f, 0.8627451f, 1.0f, static_cast<float>(std::lround(2.0f * g_ui_scale))};
}

EdgePositionsCache& edge_positions_cache() {
    static EdgePositionsCache cache;
    return cache;
}

bool selected_edge_lines_stale() {
    AppState& s = app();
    const SelectedEdgeLinesKey& k = s.edge_lines_key;
    if (!k.valid) return true;
    const Mesh* root = s.root_mesh;
    if (root != k.mesh) return true;
    // An equal address is not enough, as a mesh can change in place. Serial, revision and the
    // array stamps must all still agree with the recorded ones.
    if (root && (root->serial() != k.serial || root->revision() != k.revision || arrays_written_since(*root, k.stamp)))
        return true;
    if (s.selected_edges != k.edge_ids) return true;
    if (s.selected_curve_ids != k.curve_ids) return true;
    // Curve segments are stored in world coordinates, so they also depend on the open node's
    // transform, which lies outside the mesh. That is why the open node and the history stamp are
    // compared here. With no curves selected these checks are skipped, and a change of open node
    // alone does not force a rebuild.
    if (!s.selected_curve_ids.empty()) {
        const Mesh* active = active_mesh();
        if (active != k.active_mesh || s.open_node != k.open_node || s.history.stamp() != k.history_state) return true;
        if (active &&
            (active->serial() != k.active_serial || active->revision() != k.active_revision ||
             active->curves().size() != k.active_curve_count ||
             arrays_written_since(*active, k.stamp)))
            return true;
    }
    return false;
}

// Call it once the lines have been gathered and before they are sent. Both id lists are copied
// whole, so the staleness test compares contents and costs time linear in the selection.
void record_edge_line_key() {
    AppState& s = app();
    SelectedEdgeLinesKey& k = s.edge_lines_key;
    const Mesh* active = active_mesh();
    k.valid = true;
    k.mesh = s.root_mesh;
    k.serial = s.root_mesh ? s.root_mesh->serial() : 0;
    k.revision = s.root_mesh ? s.root_mesh->revision() : 0;
    k.edge_ids = s.selected_edges;
    k.curve_ids = s.selected_curve_ids;
    k.active_mesh = active;
    k.active_serial = active ? active->serial() : 0;
    k.active_revision = active ? active->revision() : 0;
    k.active_curve_count = active ? active->curves().size() : 0;
    k.open_node = s.open_node;
    k.history_state = s.history.stamp();
    // Later writes carry a stamp of at least this one, so the staleness test sees them.
    k.stamp = open_block_epoch();
    // Raised on each recording and by send_empty_selection_lines, never set back, so every list
    // sent from here carries a new number.
    ++k.generation;
}

void copy_vertex_positions_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                 gpu::GpuLineVertex* out) {
    const auto& v = mesh.vertices();
    // Written at the vertex's own index, not from the start of the chunk, so parallel chunks fill
    // one array without overlapping.
    for (std::uint64_t i = first; i < last; ++i) out[i] = {v[i].x, v[i].y, v[i].z};
}

std::uint64_t count_selected_edge_pairs_chunk(const std::vector<std::uint32_t>& ids,
                                              const std::vector<std::uint8_t>& mask,
                                              const std::vector<std::uint64_t>& pairs,
                                              std::uint64_t first, std::uint64_t last) {
    std::uint64_t n = 0;
    // This condition must match the one in write_selected_edge_pairs_chunk exactly. If the writer
    // kept more ids than were counted, it would run into the next chunk's range.
    for (std::uint64_t i = first; i < last; ++i) n += (mask[i] && pair_valid(pairs, ids[i])) ? 1 : 0;
    return n;
}

void write_selected_edge_pairs_chunk(const std::vector<std::uint32_t>& ids,
                                     const std::vector<std::uint8_t>& mask,
                                     const std::vector<std::uint64_t>& pairs, std::uint64_t first,
                                     std::uint64_t last, std::uint32_t* out) {
    // Here out already points at this chunk's first slot and moves on only for kept ids, so the
    // output has no gaps.
    for (std::uint64_t i = first; i < last; ++i) {
        if (!mask[i] || !pair_valid(pairs, ids[i])) continue;
        // The low half is the first vertex and the high half the second: 0x0000000700000003 writes
        // 3, then 7.
        const std::uint64_t p = pairs[ids[i]];
        *out++ = static_cast<std::uint32_t>(p & 0xFFFFFFFFu);
        *out++ = static_cast<std::uint32_t>(p >> 32);
    }
}

// Counts first and writes second, so the result can be sized once and filled without locks. The
// mask needs one entry per id. For 70000 ids there are 3 chunks; counts of 10, 0 and 5 become
// offsets 0, 10, 10, 15, the output holds 30 numbers and the third chunk starts at index 20. An
// empty id list gives an empty result.
std::vector<std::uint32_t> selected_edge_pair_indices(const std::vector<std::uint32_t>& ids,
                                                      const std::vector<std::uint8_t>& mask,
                                                      const std::vector<std::uint64_t>& pairs) {
    const std::uint64_t n = ids.size();
    const std::uint64_t chunks = (n + kIdChunk - 1) / kIdChunk;
    std::vector<std::uint64_t> offsets(chunks + 1, 0);
    parallel_chunks(n, kIdChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        // Each chunk writes only its own slot, one place further on, which leaves slot 0 at zero
        // for the running sum.
        offsets[k + 1] = count_selected_edge_pairs_chunk(ids, mask, pairs, first, last);
    });
    for (std::uint64_t k = 0; k < chunks; ++k) offsets[k + 1] += offsets[k];
    std::vector<std::uint32_t> out(2 * offsets[chunks]);
    parallel_chunks(n, kIdChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        write_selected_edge_pairs_chunk(ids, mask, pairs, first, last, out.data() + 2 * offsets[k]);
    });
    return out;
}

// Only the generation changes; the rest of the key is left alone, so selected_edge_lines_stale
// answers the same after this call as before it.
void send_empty_selection_lines() {
    AppState& s = app();
    ++s.edge_lines_key.generation;
    const auto style = selection_line_style();
    s.gpu_viewport.set_selection_lines({}, s.edge_lines_key.generation, style[0], style[1], style[2], style[3]);
}

void build_selected_edge_lines() {
    AppState& s = app();
    const auto style = selection_line_style();
    // Stands in when there is no root mesh or no selected edge. It is never indexed then, because
    // both forms below need a root mesh and the plain loop runs over zero edges.
    static const SharedBytes no_mask = std::make_shared<const std::vector<std::uint8_t>>();
    SharedBytes mask = no_mask;
    {
        PhaseTimer keep("keep");
        if (s.root_mesh && !s.selected_edges.empty())
            mask = cached_unique_edge_mask(edge_line_masks(), *s.root_mesh, s.selected_edges);
    }
    PhaseTimer idx("idx");
    std::vector<Vec3> curve_points = selected_curve_points();
    Mesh* root = s.root_mesh;
    // Curve points are not vertices of the root mesh, so they cannot be given as indices into the
    // position array; one selected curve segment forces the plain form at any size.
    if (root && s.selected_edges.size() >= kIndexedEdgeLinesFrom && curve_points.empty()) {
        EdgePositionsCache& c = edge_positions_cache();
        const std::uint64_t nv = root->vertices().size();
        // The null test must come first, since the last test reads the size through the pointer.
        // When only the selection has changed, none of these hold and both the positions and their
        // version are reused.
        if (!c.positions || c.mesh != root || c.revision != root->revision() ||
            root->vertices().array_stamp() >= c.stamp || c.positions->size() != nv) {
            // A new array is filled instead of the old one being overwritten, so whoever still
            // holds the earlier shared pointer keeps unchanged data.
            auto positions = std::make_shared<std::vector<gpu::GpuLineVertex>>(nv);
            parallel_chunks(nv, kPositionChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                copy_vertex_positions_chunk(*root, first, last, positions->data());
            });
            c.positions = std::move(positions);
            c.mesh = root;
            c.revision = root->revision();
            c.stamp = open_block_epoch();
            ++c.version;
        }
        const std::shared_ptr<std::vector<std::uint64_t>> pairs = root->edge_vertex_pairs();
        static const std::vector<std::uint64_t> no_pairs;
        // If the mesh returns no pair list, the empty one makes each id invalid and an empty index
        // list is sent.
        std::vector<std::uint32_t> indices =
            selected_edge_pair_indices(s.selected_edges, *mask, pairs ? *pairs : no_pairs);
        record_edge_line_key();
        s.gpu_viewport.set_selection_lines_indexed(c.positions, c.version, std::move(indices),
                                                   s.edge_lines_key.generation, style);
        return;
    }
    std::vector<Vec3> points;
    // An upper bound: edges dropped by the mask or without endpoints leave part of it unused.
    points.reserve(curve_points.size() + 2 * s.selected_edges.size());
    if (root) {
        const auto& v = root->vertices();
        for (std::size_t i = 0; i < s.selected_edges.size(); ++i) {
            if (!(*mask)[i]) continue;
            std::uint32_t a = 0, b = 0;
            if (!root->edge_endpoints(s.selected_edges[i], a, b)) continue;
            points.push_back({v[a].x, v[a].y, v[a].z});
            points.push_back({v[b].x, v[b].y, v[b].z});
        }
    }
    points.insert(points.end(), curve_points.begin(), curve_points.end());
    record_edge_line_key();
    s.gpu_viewport.set_selection_lines(std::move(points), s.edge_lines_key.generation, style[0], style[1], style[2],
                                       style[3]);
}

}  // namespace zelkor
