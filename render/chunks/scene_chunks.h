// The CPU-side cache of everything the viewport draws: one chunk per distinct (mesh, serial,
// inherited material, shadow flags), one placement per shown node that uses it, blocks of
// 1024 faces and 2048 edges rebuilt only where an edit touched them, the selection highlight
// and outline, and the guide and dimension segments. Revisions tell the GPU store what to
// upload again. Runs on the thread that owns the document; no GL.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vec.h"
#include "render/chunks/chunk_rebuild.h"
#include "render/chunks/gpu_records.h"

namespace zelkor {

class Document;
struct SceneNode;

namespace gpu {

inline constexpr std::size_t kRetiredChunkLimit = 32;

// Counts and milliseconds of one sync (all zero at its start).
struct SceneSyncStats {
    std::uint64_t full_rebuilds = 0;
    std::uint64_t face_chunks = 0;
    std::uint64_t edge_chunks = 0;
    std::uint64_t faces_built = 0;
    std::uint64_t edges_built = 0;
    std::uint64_t pending = 0;
    double total_ms = 0;
    double mark_ms = 0;
    double prep_ms = 0;
    double prep_faces_ms = 0;
    double prep_edges_ms = 0;
    double prep_keys_ms = 0;
    double emit_ms = 0;
    double sel_mark_ms = 0;
    double sel_highlight_ms = 0;
    double sel_lines_ms = 0;
};
static_assert(sizeof(SceneSyncStats) == 16 * 8);

// One mesh as drawn with one inherited material and one pair of shadow flags.
struct MeshChunk {
    std::uint64_t id = 0;
    const Mesh* mesh = nullptr;
    std::uint64_t mesh_serial = 0;
    std::int32_t material = -1;
    bool casts_shadows = true;
    bool receives_shadows = true;
    bool textured = false;
    std::vector<ChunkBlock> face_blocks;
    std::vector<ChunkBlock> edge_blocks;
    ChunkBlock loose_block;
    std::array<float, 6> bounds{0, 0, 0, 0, 0, 0};
    bool bounds_valid = false;
};

// One shown node drawing a chunk.
struct ChunkPlacement {
    std::uint32_t chunk_index = 0;
    std::uint64_t chunk_id = 0;
    Mat4 world;
    const SceneNode* node = nullptr;
    bool is_active = false;
    bool outside_open = false;
};

struct RetiredChunk {
    std::unique_ptr<MeshChunk> chunk;
    std::unique_ptr<ChunkBuildState> state;
    std::uint64_t retired_at = 0;
};

// Which faces have an outline segment and which edges are hard, for large selections.
struct OutlineCache {
    std::vector<std::uint8_t> face_has_outline;
    std::vector<std::uint8_t> hard_edge;
    std::uint64_t hard_edge_count = 0;
    bool complete = true;
};
OutlineCache build_outline_cache(const Mesh& mesh);
// The outline segments of the marked faces (selected faces and the focus face) in mesh space:
// hard ring edges not themselves selected; empty when every hard outline edge is selected.
void build_selection_lines(const Mesh& mesh, std::int32_t focus_face,
                           const std::vector<std::uint32_t>* selected_faces,
                           std::vector<Vec3>& out,
                           const std::vector<std::uint32_t>* selected_edges,
                           const OutlineCache* cache);

// Dashes (10 pixels, 6 on) of world segments in normalised device coordinates, phase anchored
// at each segment's unclipped start, clipped to the viewport grown by 8 pixels.
void dash_guide_lines(const std::vector<Vec3>& segments, const Mat4& view_projection,
                      std::int32_t width, std::int32_t height, std::vector<Vec3>& out);

class SceneChunks {
  public:
    SceneChunks();
    ~SceneChunks();
    SceneChunks(const SceneChunks&) = delete;
    SceneChunks& operator=(const SceneChunks&) = delete;

    // Mirrors the document (root_mesh, when given, stands in for the root node's mesh);
    // budget_ms > 0 lets never-built blocks spread over later syncs.
    SceneSyncStats sync(const Document& document, const Mesh* root_mesh,
                        const MeshBuildOptions& options, double budget_ms);
    // The selection-only refresh: false when no active placement draws this mesh.
    bool update_selection(const Mesh& mesh, std::int32_t focus_face,
                          const std::vector<std::uint32_t>* selected_faces, const Mat4& world,
                          const std::vector<std::uint32_t>* selected_edges);

    // Whether the last sync put off some preparation of blocks never built (see
    // continue_chunk_preparation), and its going on, on the calling thread, until STOP is
    // set, with the options of the last sync. While it runs, the chunks, their blocks,
    // placements and lines may be read on another thread (the GPU upload does); nothing else
    // of this object may be used there, and the mesh must not change.
    bool preparation_left() const;
    void continue_preparation(const std::atomic<bool>& stop, SceneSyncStats& stats);

    const std::vector<std::unique_ptr<MeshChunk>>& chunks() const;
    const std::vector<ChunkPlacement>& placements() const;
    std::uint64_t placement_revision() const;
    const std::vector<Vec3>& selection_lines() const;
    const std::vector<Vec3>& guide_lines() const;
    const std::vector<Vec3>& dimension_lines() const;
    std::uint64_t overlay_revision() const;
    bool has_pending_work() const;
    float built_fraction() const;
    SceneSyncStats selection_stats() const;
    bool world_bounds(Vec3& min, Vec3& max) const;
    std::size_t retired_count() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace gpu
}  // namespace zelkor
