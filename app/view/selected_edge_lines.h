// The selected edges and curves as the viewport's highlight line list: a plain list of
// point pairs for small selections (or whenever selected curves add segments), and for
// 4096 edges or more an index list over one shared array of the root mesh's vertex
// positions, both built with parallel loops in selection order. A key records what the
// lines were built from, so a paint rebuilds them only when they are stale.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/gl/gpu_viewport.h"

namespace zelkor {

class Mesh;
struct SceneNode;

struct SelectedEdgeLinesKey {
    bool valid = false;
    const Mesh* mesh = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t revision = 0;
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> edge_ids;
    std::uint64_t generation = 0;
    std::vector<std::uint64_t> curve_ids;
    const Mesh* active_mesh = nullptr;
    std::uint64_t active_serial = 0;
    std::uint64_t active_revision = 0;
    std::uint64_t active_curve_count = 0;
    const SceneNode* open_node = nullptr;
    std::uint64_t history_state = 0;
};

// Selections from this size on use the indexed form (without curve segments).
inline constexpr std::size_t kIndexedEdgeLinesFrom = 4096;
// Selections from this size on are drawn one timer tick after the click.
inline constexpr std::size_t kDeferredEdgeLinesFrom = 20000;

// The selection colour and the line width (2 pixels times the UI scale).
std::array<float, 4> selection_line_style();

// True when the lines no longer match the key (see the key's fields).
bool selected_edge_lines_stale();
// Rebuilds the lines from the selection, records the key and sends them to the viewport.
void build_selected_edge_lines();
// Sends an empty list (the key's generation raised first), for a deferred large selection.
void send_empty_selection_lines();

// The loop bodies, shared by the build and its benchmark. Positions of vertices
// [first, last) into out[first..last).
void copy_vertex_positions_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                 gpu::GpuLineVertex* out);
// How many ids of [first, last) are kept by the mask and have a live vertex pair.
std::uint64_t count_selected_edge_pairs_chunk(const std::vector<std::uint32_t>& ids,
                                              const std::vector<std::uint8_t>& mask,
                                              const std::vector<std::uint64_t>& pairs,
                                              std::uint64_t first, std::uint64_t last);
// Writes the two vertex ids of each counted id of [first, last) from out onwards.
void write_selected_edge_pairs_chunk(const std::vector<std::uint32_t>& ids,
                                     const std::vector<std::uint8_t>& mask,
                                     const std::vector<std::uint64_t>& pairs, std::uint64_t first,
                                     std::uint64_t last, std::uint32_t* out);
// Records the key from the current selection, mesh and history.
void record_edge_line_key();

// The index list of the indexed form: two vertex ids per kept edge, in id order
// (chunks of 32768 counted and filled in parallel at their prefix-sum offsets).
std::vector<std::uint32_t> selected_edge_pair_indices(const std::vector<std::uint32_t>& ids,
                                                      const std::vector<std::uint8_t>& mask,
                                                      const std::vector<std::uint64_t>& pairs);

// The shared vertex positions of the indexed form and their version (raised on each rebuild).
struct EdgePositionsCache {
    std::shared_ptr<std::vector<gpu::GpuLineVertex>> positions;
    const Mesh* mesh = nullptr;
    std::uint64_t revision = 0;
    std::uint32_t stamp = 0;
    std::uint64_t version = 0;
};
EdgePositionsCache& edge_positions_cache();

}  // namespace zelkor
