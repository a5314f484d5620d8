// The Move tool: moves the selection (groups and instances by their local transform,
// vertices of the edited mesh, free curves), or what lies under the cursor, by the offset
// of two clicks or a typed distance; with the copy modifier it copies instead, and a copy
// can be turned into an array by a typed count. The moving preview of the ghost mode keeps
// its stretch-edge list cached between frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/tool.h"
#include "tools/transform_ops.h"

namespace zelkor {

struct MoveSegment {
    Vec3 a;
    Vec3 b;
};

class MoveTool : public Tool {
  public:
    // Makes the made lists the selection (nodes, alive faces, curves); the application's
    // selection is reached through this.
    using SelectCallback = SelectMadeCallback;

    ToolKind kind() const override { return kToolMove; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { started = false; }
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return started; }

    bool apply_typed_distance(ToolContext& context, float distance, Vec3 direction);
    bool make_array(ToolContext& context, std::int32_t count, bool divide);
    bool move_selection(ToolContext& context, Vec3 offset);
    bool copy_selection(ToolContext& context, Vec3 offset);
    bool copy_again(ToolContext& context, Vec3 offset);
    bool add_copied_segments(ToolContext& context, const std::vector<MoveSegment>& segments,
                             const Mat4& transform);
    std::vector<MoveSegment> loose_edge_segments(const ToolContext& context) const;
    std::vector<std::uint32_t> vertices_to_move(const Mesh& mesh) const;

    // After a copy or an array: selects what it made (through `select`), asks for the
    // selection lists to be reloaded before the next first click and records the history
    // position that array_from_last_copy requires.
    void select_result(const ToolContext& context);
    // A typed "3x" (divide false) or "/3" (divide true) right after a copy: undoes the copy
    // and builds the array in its place.
    bool array_from_last_copy(ToolContext& context, std::int32_t count, bool divide);

    std::vector<SceneNode*> copy_sources;
    bool copy_had_faces = false;
    bool repeatable = false;
    std::vector<SceneNode*> made_nodes;
    std::vector<std::uint32_t> made_faces;
    std::vector<std::uint64_t> made_curves;
    std::vector<std::uint64_t> copy_curves;
    bool last_move_valid = false;
    Vec3 last_move;
    bool locked_skipped = false;
    // The selection the next move takes: vertices, faces and edges of the edited mesh.
    void set_vertices(std::vector<std::uint32_t> ids) { sel_vertices = std::move(ids); }
    void set_faces(std::vector<std::uint32_t> ids) { sel_faces = std::move(ids); }
    void set_edges(std::vector<std::uint32_t> ids) { sel_edges = std::move(ids); }
    std::vector<std::uint32_t> sel_vertices;
    std::vector<std::uint32_t> sel_faces;
    std::vector<std::uint32_t> sel_edges;
    std::vector<MoveSegment> copy_segments;
    std::vector<std::uint32_t> picked_vertices;
    std::vector<std::uint32_t> picked_faces;
    bool started = false;
    Vec3 start;
    bool multi_copy = false;
    Vec3 last_copy_offset;

    // The ghost preview's cache (mutable: the preview is a const call made every frame).
    mutable const Mesh* cache_mesh = nullptr;
    mutable std::uint64_t cache_serial = 0;
    mutable std::uint32_t cache_stamp = 0;
    mutable std::vector<std::uint32_t> cache_vertices;
    mutable std::vector<std::uint32_t> cache_edges;
    mutable std::vector<bool> cache_first_moves;
    // The selection lists the cached vertex list was gathered from.
    mutable std::vector<std::uint32_t> cache_sel_vertices;
    mutable std::vector<std::uint32_t> cache_sel_faces;
    mutable std::vector<std::uint32_t> cache_picked;
    mutable std::uint64_t cache_rebuilds = 0;  // how often the cache was rebuilt

    SelectCallback select;
    bool reload_selection = false;  // select_result changed the selection
    bool has_result_position = false;
    std::uint64_t result_position = 0;  // the history stamp select_result recorded

  private:
    void finish_edit(ToolContext& context, bool stay);
    // Copies by the offset and makes the copy repeatable when it made something.
    bool copy_and_record(ToolContext& context, Vec3 offset);
    void record_move(bool moved, Vec3 offset);
    void move_vertices(ToolContext& context, Vec3 offset);
    const std::vector<std::uint32_t>& face_source() const {
        return sel_faces.empty() ? picked_faces : sel_faces;
    }
};

}  // namespace zelkor
