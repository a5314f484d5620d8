// The GPU-side mirror of the scene chunks: three sub-allocated arenas (face vertices, edge
// positions, hidden-geometry ghost lines), one record per piece with the stamps last
// uploaded, one 80-byte instance record per placement, and the four lists of indirect draw
// commands with their world bounds for culling.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct ArenaAllocator {
    std::map<std::uint64_t, std::uint64_t> free_ranges;  // offset -> size
    std::uint64_t capacity = 0;
    std::uint64_t used = 0;
};

struct ArenaRange {
    std::uint64_t offset = 0;
    std::uint64_t capacity = 0;
    std::uint64_t count = 0;
};

struct PieceBounds {
    Vec3 min;
    Vec3 max;
    bool valid = false;
    bool operator==(const PieceBounds&) const = default;
};

struct GpuPieceRecord {
    std::uint64_t geometry_stamp = 0;
    std::uint64_t highlight_stamp = 0;
    std::array<ArenaRange, 3> ranges;  // faces, edges, third list
    std::array<PieceBounds, 3> bounds;
    std::uint8_t has_translucent = 0;
    std::uint64_t seen_serial = 0;
};

// The layout glMultiDrawArraysIndirect reads.
struct DrawCommand {
    std::uint32_t count = 0;
    std::uint32_t instance_count = 0;
    std::uint32_t first = 0;
    std::uint32_t base_instance = 0;
    bool operator==(const DrawCommand&) const = default;
};
static_assert(sizeof(DrawCommand) == 16);

struct CommandRecord {
    DrawCommand command;
    Vec3 min;
    Vec3 max;
    bool valid = false;
};

// Piece keys: chunk id << 24 | block, | 0x400000 for edge blocks, | 0x800000 for the loose one.
inline std::uint64_t face_piece_key(std::uint64_t chunk, std::uint64_t block) {
    return (chunk << 24) | block;
}
inline std::uint64_t edge_piece_key(std::uint64_t chunk, std::uint64_t block) {
    return (chunk << 24) | block | 0x400000u;
}
inline std::uint64_t loose_piece_key(std::uint64_t chunk) {
    return (chunk << 24) | 0x800000u;
}

// Appends the command, or grows the list's last command when it has the same base instance
// and ends where this one starts.
void merge_draw_command(std::vector<DrawCommand>& list, const DrawCommand& command);

struct GpuChunkStore {
    // Buffers handed over by the context finish: face vertex, face UV, face highlight, edge
    // position, edge adjacency, extra line.
    std::uint32_t face_vertex_buffer = 0;
    std::uint32_t face_uv_buffer = 0;
    std::uint32_t face_highlight_buffer = 0;
    std::uint32_t edge_position_buffer = 0;
    std::uint32_t edge_adjacency_buffer = 0;
    std::uint32_t extra_line_buffer = 0;

    std::array<ArenaAllocator, 3> arenas;
    std::unordered_map<std::uint64_t, GpuPieceRecord> records;
    std::uint64_t sync_serial = 0;

    std::uint8_t keeps_uvs = 0;
    std::uint8_t keeps_adjacency = 0;
    std::uint8_t clear_requested = 0;
    std::array<std::uint8_t, 3> contents_lost{0, 0, 0};
    std::uint8_t build_pending_seen = 0;
    std::uint8_t lists_dirty = 1;

    std::uint64_t placement_revision = ~std::uint64_t(0);
    std::uint64_t overlay_revision = ~std::uint64_t(0);

    std::array<std::vector<DrawCommand>, 4> draw_lists;
    std::array<std::uint64_t, 4> list_start{0, 0, 0, 0};
    std::array<std::vector<CommandRecord>, 4> command_records;

    std::array<std::array<std::vector<DrawCommand>, 4>, 2> culled_lists;
    std::array<std::array<std::uint64_t, 4>, 2> culled_start{};
    std::array<std::uint32_t, 2> culled_indirect_buffer{0, 0};
    std::vector<DrawCommand> culled_commands;
    std::int32_t culled_camera = -1;

    std::uint32_t instance_buffer = 0;
    std::uint32_t indirect_buffer = 0;
    std::uint64_t instance_buffer_size = 0;
    std::uint64_t indirect_buffer_size = 0;
    std::array<std::uint64_t, 2> culled_indirect_size{0, 0};

    std::vector<float> instance_data;  // 20 floats per placement
    std::vector<std::uint8_t> zero_bytes;

    std::uint64_t growths = 0;
    double growth_ms = 0;
    // The route the indirect buffer was last filled for; -1 none.
    std::int32_t last_route = -1;

    GpuChunkStore();
    GpuChunkStore(const GpuChunkStore&) = delete;
    GpuChunkStore& operator=(const GpuChunkStore&) = delete;
};

// CPU-only arena bookkeeping (no GL), shared by the store's upload and its tests. A growth
// is reported through `grow` (new capacity) before the range is taken from the larger arena.
template <class Grow>
std::uint64_t arena_allocate_with(ArenaAllocator& arena, std::uint64_t count, Grow&& grow) {
    for (auto it = arena.free_ranges.begin(); it != arena.free_ranges.end(); ++it) {
        if (it->second >= count) {
            const std::uint64_t offset = it->first;
            const std::uint64_t size = it->second;
            arena.free_ranges.erase(it);
            if (size > count) arena.free_ranges.emplace(offset + count, size - count);
            return offset;
        }
    }
    if (arena.capacity < arena.used + count) {
        const std::uint64_t cap =
            std::max<std::uint64_t>({2 * arena.capacity, arena.used + count, 65536});
        grow(cap);
        arena.capacity = cap;
    }
    const std::uint64_t offset = arena.used;
    arena.used += count;
    return offset;
}
void arena_free(ArenaAllocator& arena, std::uint64_t offset, std::uint64_t size);

// Empties the records, the arenas' ranges (capacities and GL buffers stay), the lists and
// their records; the lists are marked stale and rebuilt by the next upload.
void clear_store(GpuChunkStore& store);

// The eight corners of the box through the matrix's affine part, their bounds.
void transform_bounds(const Mat4& m, Vec3 min, Vec3 max, Vec3& out_min, Vec3& out_max);

}  // namespace zelkor
